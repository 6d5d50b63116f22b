#include "glass/glass_server.h"

#include <bit>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_pmove.h"
#include "database/db_assettypes.h"
#include "game/g_local.h"
#include "database/db_registry.h"
#include "glass/glass_assets.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    // A shattered pane carries its impact position and direction: six floats.
    GLASS_IMPACT_BITS = 6 * 32,
};

static GlassesServer s_glasses;

static void Glass_TakeFirstAsset(const XAssetEntry *entry, void *data)
{
    const Glasses **found = static_cast<const Glasses **>(data);
    if (!*found)
        *found = entry->asset.header.glasses;
}

// The map's glass set: none while a mod runs or files are loose.
static const Glasses *Glass_GetMapAsset()
{
    const dvar_t *fsGame = Dvar_FindVar("fs_game");
    if ((fsGame && Dvar_GetString(fsGame)[0]) || !useFastFile || !Dvar_GetBool(useFastFile))
        return nullptr;
    const Glasses *found = nullptr;
    DB_ForEachXAssetEntry(ASSET_TYPE_GLASSES, false, Glass_TakeFirstAsset, &found);
    return found;
}

void GlassSv_BindPanes(const Glasses *set)
{
    if (s_glasses.numGlasses || !set)
        return;
    // The set comes from the map's fast file: a count past the records is refused, not trusted.
    if (set->numGlasses >= MAX_GLASSES)
        Com_Error(ERR_DROP, "(glss->numGlasses < MAX_GLASSES)");
    s_glasses.numGlasses = set->numGlasses;
    for (uint32_t i = 0; i < set->numGlasses; ++i) {
        GlassServer *glass = &s_glasses.glasses[i];
        *glass = GlassServer{};
        glass->pane = &set->glasses[i];
        glass->stateWord = (i << GLASS_INDEX_SHIFT) | GLASS_PRISTINE;
        glass->health = static_cast<float>(set->glasses[i].type->maxHealth);
    }
}

void GlassSv_Init()
{
    GlassSv_BindPanes(Glass_GetMapAsset());
    s_glasses.nextShatterTime = 0;
}

void GlassSv_Shutdown()
{
    s_glasses.numGlasses = 0;
}

uint32_t GlassSv_NumGlasses()
{
    return s_glasses.numGlasses;
}

GlassServer *GlassSv_GetPane(uint32_t index)
{
    if (index >= s_glasses.numGlasses)
        Com_Error(ERR_DROP, "Load: Glass out of range (%i)", static_cast<int>(index));
    return &s_glasses.glasses[index];
}

GlassState GlassSv_GetState(const GlassServer *glass)
{
    return static_cast<GlassState>(glass->stateWord & GLASS_STATE_MASK);
}

void GlassSv_SetState(GlassServer *glass, GlassState state, int levelTime, const vec3_t impactPos,
                      const vec3_t impactDir)
{
    glass->stateWord = (glass->stateWord & ~static_cast<uint32_t>(GLASS_STATE_MASK)) | state;
    glass->changeTime = levelTime;
    if (state == GLASS_SHATTERED) {
        Vec3Copy(impactPos, glass->impactPos);
        Vec3Copy(impactDir, glass->impactDir);
    }
}

static bool Glass_TouchesBox(const GlassPane *pane, const vec3_t mins, const vec3_t maxs)
{
    for (int i = 0; i < 3; ++i) {
        if (pane->absmin[i] > maxs[i] || pane->absmax[i] < mins[i])
            return false;
    }
    return true;
}

int GlassSv_AreaQuery(const vec3_t mins, const vec3_t maxs, GlassServer **list, int maxCount)
{
    int count = 0;
    for (uint32_t i = 0; i < s_glasses.numGlasses && count < maxCount; ++i) {
        GlassServer *glass = &s_glasses.glasses[i];
        if (GlassSv_GetState(glass) != GLASS_SHATTERED && Glass_TouchesBox(glass->pane, mins, maxs))
            list[count++] = glass;
    }
    return count;
}

// Touches

// A pane broken in one go by something passing through it.
static void Glass_ShatterAtOnce(GlassServer *glass, const vec3_t impactPos, const vec3_t impactDir)
{
    if (glass->health <= 0.0f)
        return;
    glass->health = 0.0f;
    if (GlassSv_GetState(glass) != GLASS_SHATTERED)
        GlassSv_SetState(glass, GLASS_SHATTERED, level.time, impactPos, impactDir);
}

void GlassSv_EntityTouch(uint32_t glassId, game_entity_t *ent)
{
    GlassServer *glass = GlassSv_GetPane(glassId);
    if (ent->s.eType != ET_PLAYER || !ent->client || !(ent->client->ps.pm_flags & PMF_DIVING))
        return;
    const player_state_t *ps = &ent->client->ps;
    vec3_t dir;
    Vec3NormalizeTo(ps->velocity, dir);
    Glass_ShatterAtOnce(glass, ps->origin, dir);
}

// Writing

static void Glass_WriteFloat(msg_t *msg, float value)
{
    MSG_WriteBits(msg, std::bit_cast<int>(value), 32);
}

static void Glass_WritePaneState(msg_t *msg, const GlassServer *glass)
{
    const GlassState state = GlassSv_GetState(glass);
    MSG_WriteBits(msg, state, GLASS_STATE_BITS);
    if (state != GLASS_SHATTERED)
        return;
    for (float v : glass->impactPos)
        Glass_WriteFloat(msg, v);
    for (float v : glass->impactDir)
        Glass_WriteFloat(msg, v);
}

static void Glass_WriteFullList(msg_t *msg)
{
    MSG_WriteBit1(msg);
    MSG_WriteBit1(msg);
    MSG_WriteBits(msg, static_cast<int>(s_glasses.numGlasses), GLASS_COUNT_BITS);
    for (uint32_t i = 0; i < s_glasses.numGlasses; ++i)
        Glass_WritePaneState(msg, &s_glasses.glasses[i]);
}

static void Glass_WriteDeltaList(msg_t *msg, int baseTime, int changed)
{
    MSG_WriteBit1(msg);
    MSG_WriteBit0(msg);
    MSG_WriteBits(msg, changed, GLASS_COUNT_BITS);
    for (uint32_t i = 0; i < s_glasses.numGlasses; ++i) {
        const GlassServer *glass = &s_glasses.glasses[i];
        if (glass->changeTime < baseTime)
            continue;
        MSG_WriteBits(msg, static_cast<int>(i), GLASS_INDEX_BITS);
        Glass_WritePaneState(msg, glass);
    }
}

static void Glass_WriteEndMarker(msg_t *msg)
{
    MSG_WriteBits(msg, GLASS_END_MARKER, GLASS_COUNT_BITS);
}

void GlassSv_WriteSnapshot(msg_t *msg, int baseTime)
{
    if (!s_glasses.numGlasses)
        return;
    if (baseTime <= 0) {
        Glass_WriteFullList(msg);
        Glass_WriteEndMarker(msg);
        return;
    }
    int shattered = 0;
    int changed = 0;
    int changedShattered = 0;
    for (uint32_t i = 0; i < s_glasses.numGlasses; ++i) {
        const GlassServer *glass = &s_glasses.glasses[i];
        const bool isShattered = GlassSv_GetState(glass) == GLASS_SHATTERED;
        const bool isChanged = glass->changeTime >= baseTime;
        shattered += isShattered;
        changed += isChanged;
        changedShattered += isShattered && isChanged;
    }
    if (!changed) {
        GlassSv_WriteNoChange(msg);
        return;
    }
    const int fullCost = GLASS_STATE_BITS * static_cast<int>(s_glasses.numGlasses) + GLASS_IMPACT_BITS * shattered;
    const int deltaCost = (GLASS_INDEX_BITS + GLASS_STATE_BITS) * changed + GLASS_IMPACT_BITS * changedShattered;
    if (fullCost <= deltaCost)
        Glass_WriteFullList(msg);
    else
        Glass_WriteDeltaList(msg, baseTime, changed);
    Glass_WriteEndMarker(msg);
}

void GlassSv_WriteGamestate(msg_t *msg)
{
    GlassSv_WriteSnapshot(msg, 0);
}

void GlassSv_WriteNoChange(msg_t *msg)
{
    if (!s_glasses.numGlasses)
        return;
    MSG_WriteBit0(msg);
    Glass_WriteEndMarker(msg);
}
