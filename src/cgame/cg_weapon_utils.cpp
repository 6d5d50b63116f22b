/*
 * Feeds per-weapon values into shader constants so that a weapon's material can show them. Each
 * constant-set writer first gets its parameter's slot through ParamSlot and writes nothing without
 * one. weaponParam0 is shared: the rangefinder function writes only its z, the state function its
 * x, y and w, so neither overwrites the other. Heat has one source, CG_GetWeaponHeat, and two ways
 * out: a constant set for an entity, or per-piece overrides for a player's weapon models.
 */
#include "cgame/cg_weapon_utils.h"

#include "bgame/bg_entity_state.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_visionsets.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "cgame/cg_weapon_options.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/dvar.h"

namespace {

constexpr int CONST_WEAPON_PARAM3 = 182;
constexpr float HEAT_BYTE_SCALE = 0.003921569f; // 1 / 255
constexpr float HEAT_DVAR_STEP = 0.25f;

DvarLookup s_weaponHeatDvar{"cg_weaponHeat"};

// The slot of a weapon parameter in the set, taken when missing; -1 without a set or a slot.
int ParamSlot(GfxShaderConstantSet *constSet, const char *name)
{
    return constSet ? R_ShaderConstantSetAddConstant(constSet, name) : -1;
}

// A scale of 0 (the sonar view off) gives 0, not an infinite factor.
float Reciprocal(float scale)
{
    return scale != 0.0f ? 1.0f / scale : 0.0f;
}

} // namespace

void CG_SetWeaponRangefinderParam(int localClientNum, GfxShaderConstantSet *constSet)
{
    const int slot = ParamSlot(constSet, "weaponParam0");
    // The lock shows once it has held past the colour-change delay, as on the rangefinder's screen.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without cgame globals the lock is written as 0, so the slot does not keep an earlier value.
    if (slot >= 0)
        R_ShaderConstantSetSetZ(constSet, slot,
                                cgameGlob && CG_RangeFinderDelayElapsed(localClientNum, cgameGlob) ? 1.0f : 0.0f);
}

void CG_SetWeaponStateParams(int localClientNum, GfxShaderConstantSet *constSet, int totalAmmo, float adsFraction)
{
    const int slot = ParamSlot(constSet, "weaponParam0");
    if (slot < 0)
        return;
    R_ShaderConstantSetSetX(constSet, slot, static_cast<float>(totalAmmo));
    R_ShaderConstantSetSetY(constSet, slot, CG_IsEmpActive(localClientNum) ? 1.0f : 0.0f);
    R_ShaderConstantSetSetW(constSet, slot, adsFraction);
}

float CG_GetWeaponHeat(const entity_state_t *es)
{
    float heat = 0.0f;
    // The player's value is scaled from a byte, so 255 becomes about 1.0 and 51 about 0.2; the
    // turret's is used as it stands. Other entity types stay at 0.
    if (es->eType == ET_PLAYER)
        heat = es->lerp.u.player.weaponHeat * HEAT_BYTE_SCALE;
    else if (es->eType == ET_TURRET)
        heat = es->lerp.u.turret.heatVal;
    // The dvar replaces the heat of whatever entity is passed: a setting of 2 gives 2 * 0.25 =
    // 0.5. Zero, a negative value or a missing dvar leaves the entity's own heat.
    if (const dvar_t *forced = Dvar_FindCached(&s_weaponHeatDvar); forced && Dvar_GetInt(forced) > 0)
        heat = static_cast<float>(Dvar_GetInt(forced)) * HEAT_DVAR_STEP;
    return heat;
}

void CG_SetEntityWeaponHeatParam(int, const entity_state_t *es, GfxShaderConstantSet *constSet)
{
    const int slot = ParamSlot(constSet, "weaponParam3");
    if (slot >= 0)
        R_ShaderConstantSetSetX(constSet, slot, CG_GetWeaponHeat(es));
}

void CG_SetPlayerWeaponHeatOverrides(int, const entity_state_t *es, const WeaponDobjInfo *info, int *head)
{
    const float heat = CG_GetWeaponHeat(es);
    for (int i = 0; i < CG_WeaponDobjPieceCount(info); ++i) {
        const WeaponDobjModelMask &piece = info->modelMasks[i];
        // The mask limits the override to this piece's models, so one player can carry a hot
        // weapon in hand and a cold one stowed. Pieces in other slots get no override.
        if (piece.slot == WEAPON_SLOT_HAND)
            R_AddConstantOverride(piece.modelMask, nullptr, CONST_WEAPON_PARAM3, heat, 0.0f, 0.0f, 0.0f, head);
        else if (piece.slot == WEAPON_SLOT_STOWED)
            R_AddConstantOverride(piece.modelMask, nullptr, CONST_WEAPON_PARAM3, 0.0f, 0.0f, 0.0f, 0.0f, head);
    }
}

void CG_SetWeaponSonarParams(int localClientNum, GfxShaderConstantSet *constSet)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int slot = ParamSlot(constSet, "weaponParam4");
    if (!cgameGlob || slot < 0)
        return;
    const float *sonar = cgameGlob->viewEffects.sonarParams;
    // The last two are sent inverted: a scale of 4 goes out as 0.25.
    R_ShaderConstantSetSetFloat4(constSet, slot, sonar[0], sonar[1], Reciprocal(sonar[2]), Reciprocal(sonar[3]));
}
