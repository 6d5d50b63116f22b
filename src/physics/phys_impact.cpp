/*
 * Keeps one sound alias id for each unordered pair of the eight effect surface types, and
 * registers the console variables for impact effects. Filling the table builds alias names from
 * the surface names and stores 0 where no loaded alias is found; lookups afterwards only index the
 * table. The table is static and starts as zeros, so a lookup before the fill gives 0. The
 * variables' pointers start null and are tied to their rows by address, so registration has to
 * come before their use.
 */
#include "physics/phys_impact.h"

#include <cfloat>
#include <cstdio>

#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"

// The position is the surface type number, and the words go into the alias names, so reordering or
// renaming an entry changes which sounds are found.
const char *const g_effectSurfTypeNames[EFFECT_SURF_TYPE_COUNT] = {
    "hard", "soft", "metal", "glass", "water", "wood", "foliage", "flesh",
};

const dvar_t *phys_impact_intensity_limit;
const dvar_t *phys_impact_distance_cutoff;
const dvar_t *phys_impact_fx;

static const EngineDvarRow s_impactDvars[] = {
    {"phys_impact_intensity_limit", DVAR_TYPE_FLOAT, DvarValue{.value = 50.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0, "Lower limit for the intensity of the impact sounds that the engine triggers.", &phys_impact_intensity_limit},
    {"phys_impact_distance_cutoff", DVAR_TYPE_FLOAT, DvarValue{.value = 800.0f}, DvarLimits{.value = {0.0f, FLT_MAX}}, 0x1000, "Disable effects that are further than distance_cutoff value. Uses the distance /in inches/ to the closes active player.", &phys_impact_distance_cutoff},
    {"phys_impact_fx", DVAR_TYPE_BOOL, DvarValue{.enabled = true}, DvarLimits{}, 0x1000, "Enable/Disable the physics impact effects.", &phys_impact_fx},
};

static uint32_t s_impactSounds[NUM_EFFECT_SURF_TYPE_PAIRS];

// An alias that no loaded bank holds has no id.
static uint32_t Phys_LoadedAliasId(const char *name)
{
    // The existence check lets 0 stand for "no sound", which the table fill tests for.
    return SND_AliasExists(name) ? SND_GetAliasId(name) : 0;
}

int Phys_EffectSurfTypePairIndex(int type1, int type2)
{
    // Triangular numbering, larger type first: (2, 5) and (5, 2) both give 2 + 15 = 17, and the
    // last pair (7, 7) gives 7 + 28 = 35.
    if (type1 <= type2)
        return type1 + type2 * (type2 + 1) / 2;
    return type2 + type1 * (type1 + 1) / 2;
}

static uint32_t Phys_LookupImpactAlias(int first, int second)
{
    char name[128];
    snprintf(name, sizeof(name), "phy_impact_%s_%s", g_effectSurfTypeNames[first], g_effectSurfTypeNames[second]);
    return Phys_LoadedAliasId(name);
}

void Phys_EffectsInit()
{
    for (int type1 = 0; type1 < EFFECT_SURF_TYPE_COUNT; ++type1) {
        // Starting at type1 visits each unordered pair once: 8 + 7 + ... + 1 = 36.
        for (int type2 = type1; type2 < EFFECT_SURF_TYPE_COUNT; ++type2) {
            ASSERT(type1 >= 0 && type1 < EFFECT_SURF_TYPE_COUNT);
            ASSERT(type2 >= 0 && type2 < EFFECT_SURF_TYPE_COUNT);
            const int index = Phys_EffectSurfTypePairIndex(type1, type2);
            ASSERT(index >= 0 && index < NUM_EFFECT_SURF_TYPE_PAIRS);
            s_impactSounds[index] = Phys_LookupImpactAlias(type1, type2);
            // The alias may be named in either order: for hard and metal, "phy_impact_hard_metal"
            // is tried first, then "phy_impact_metal_hard".
            if (!s_impactSounds[index])
                s_impactSounds[index] = Phys_LookupImpactAlias(type2, type1);
        }
    }
}

void Phys_EffectsRegisterDvars()
{
    for (const EngineDvarRow &row : s_impactDvars)
        Dvar_RegisterRow(row);
}

bool Phys_ImpactFxEnabled()
{
    return Dvar_GetBool(phys_impact_fx);
}

uint32_t Phys_ImpactSoundAlias(int type1, int type2)
{
    ASSERT(type1 >= 0 && type1 < EFFECT_SURF_TYPE_COUNT);
    ASSERT(type2 >= 0 && type2 < EFFECT_SURF_TYPE_COUNT);
    return s_impactSounds[Phys_EffectSurfTypePairIndex(type1, type2)];
}
