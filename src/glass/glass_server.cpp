/*
 * Keeps the server's record of each breakable pane: its state, health and last impact.
 * GlassSv_Init registers the console commands and binds the map's glass set to g_glassesServer,
 * and GlassSv_Shutdown sets the pane count back to zero so that another set can be bound. Each
 * frame GlassSv_Update wears down cracked panes, then runs the timed shattering a console command
 * may have started. State changes go through GlassSv_SetState, except that binding and
 * GlassSv_Load write the state word directly. GlassSv_Load restores states from a saved buffer and
 * needs the same number of panes bound beforehand.
 */
#include "glass/glass_server.h"

#include <cmath>
#include <cstring>

#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_callbacks.h"
#include "glass/glass_assets.h"
#include "glass/glass_server_local.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_main.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

GlassesServer g_glassesServer;

// Passed by address to Cmd_AddCommand, so they have static storage and outlive the call that
// registers them.
static cmd_function_t s_shatterAllGlassCmd;
static cmd_function_t s_resetGlassCmd;

// Enumeration callback: data points at the caller's result pointer, and once that is set later
// entries are ignored.
static void Glass_TakeFirstAsset(const XAssetEntry *entry, void *data)
{
    const Glasses **found = static_cast<const Glasses **>(data);
    if (!*found)
        *found = entry->asset.header.glasses;
}

const Glasses *Glass_GetMapAsset()
{
    // A non-empty "fs_game", or fast files switched off, means no glass set; GlassSv_BindPanes
    // then binds nothing and the frame update returns at once.
    const dvar_t *fsGame = Dvar_FindVar("fs_game");
    if ((fsGame && Dvar_GetString(fsGame)[0]) || !useFastFile || !Dvar_GetBool(useFastFile))
        return nullptr;
    const Glasses *found = nullptr;
    DB_ForEachXAssetEntry(ASSET_TYPE_GLASSES, false, Glass_TakeFirstAsset, &found);
    return found;
}

void GlassSv_BindPanes(const Glasses *set)
{
    // A set already bound stays bound until GlassSv_Shutdown zeroes the count, so a repeated call
    // doesn't reset pane states.
    if (g_glassesServer.numGlasses || !set)
        return;
    // The set comes from the map's fast file: a count past the records is refused, not trusted.
    if (set->numGlasses >= MAX_GLASSES)
        Com_Error(ERR_DROP, "(glss->numGlasses < MAX_GLASSES)");
    g_glassesServer.numGlasses = set->numGlasses;
    for (uint32_t i = 0; i < set->numGlasses; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        *glass = GlassServer{};
        // The pane points into the asset and isn't copied, so the set must stay loaded while panes
        // are bound.
        glass->pane = &set->glasses[i];
        // The pane's index sits above the state bits in the same word; later state writes mask so
        // that the index survives.
        glass->stateWord = (i << GLASS_INDEX_SHIFT) | GLASS_PRISTINE;
        glass->health = static_cast<float>(set->glasses[i].type->maxHealth);
    }
}

static void Glass_ShatterAll_f();
static void Glass_Reset_f();

static void Glass_RegisterOnce()
{
    if (g_glassesServer.inited)
        return;
    g_glassesServer.inited = true;
    Cmd_AddCommand("shatterAllGlass", Glass_ShatterAll_f, &s_shatterAllGlassCmd);
    Cmd_AddCommand("resetGlass", Glass_Reset_f, &s_resetGlassCmd);
    g_glassesServer.damageMultiplier = Dvar_RegisterFloat("glassDamageMultiplier", 1.0f, 0.1f, 10.0f, 0,
                                                          "Multiplier the damage applied to the glass (server).");
}

void GlassSv_Init()
{
    Glass_RegisterOnce();
    GlassSv_BindPanes(Glass_GetMapAsset());
    g_glassesServer.nextShatterTime = 0;
}

void GlassSv_Shutdown()
{
    g_glassesServer.numGlasses = 0;
    // The commands go with the game so that a later start finds the command list as it was.
    if (g_glassesServer.inited) {
        Cmd_RemoveCommand("shatterAllGlass");
        Cmd_RemoveCommand("resetGlass");
        g_glassesServer.inited = false;
    }
}

uint32_t GlassSv_NumGlasses()
{
    return g_glassesServer.numGlasses;
}

GlassServer *GlassSv_GetPane(uint32_t index)
{
    // The index is unsigned, so a negative number passed in turns into a huge one and fails this
    // same test.
    if (index >= g_glassesServer.numGlasses)
        Com_Error(ERR_DROP, "Load: Glass out of range (%i)", static_cast<int>(index));
    return &g_glassesServer.glasses[index];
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
    // The impact vectors are read for a shattered pane alone, which lets Glass_Reset_f pass null;
    // in other states the old impact values remain.
    if (state == GLASS_SHATTERED) {
        Vec3Copy(impactPos, glass->impactPos);
        Vec3Copy(impactDir, glass->impactDir);
    }
}

float Glass_DamageMultiplier()
{
    // Until the dvar is registered the multiplier counts as 1.
    return g_glassesServer.damageMultiplier ? Dvar_GetFloat(g_glassesServer.damageMultiplier) : 1.0f;
}

void Glass_Shatter(GlassServer *glass, const vec3_t hitPos, const vec3_t hitDir)
{
    GScr_GlassSmash(glass->pane->origin, hitDir);
    GlassSv_SetState(glass, GLASS_SHATTERED, level.time, hitPos, hitDir);
}

// The frame

static void Glass_DecayCracked(float multiplier)
{
    static const vec3_t zero = {0.0f, 0.0f, 0.0f};
    // The frame time is in milliseconds. With a 50 ms frame, a crack rate of 10 and a multiplier
    // of 2, a pane loses 10 * 2 * 0.05 = 1 health.
    const float seconds = static_cast<float>(level.frametime) * 0.001f;
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        if (GlassSv_GetState(glass) != GLASS_CRACKED)
            continue;
        glass->health -= glass->crackDamageRate * multiplier * seconds;
        // Health of exactly zero still stands until the next loss. A pane that wears out has no
        // hit behind it, hence the zero position and direction.
        if (glass->health < 0.0f)
            Glass_Shatter(glass, zero, zero);
    }
}

// The n-th pane still standing in index order.
static GlassServer *Glass_NthStanding(int n)
{
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        // The state test comes first, so n drops only on standing panes. For shattered, pristine,
        // cracked and n = 1, pane 0 is skipped, pane 1 takes n to 0 and pane 2 is returned.
        if (GlassSv_GetState(glass) != GLASS_SHATTERED && n-- == 0)
            return glass;
    }
    return nullptr;
}

static int Glass_CountStanding()
{
    int count = 0;
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i)
        count += GlassSv_GetState(&g_glassesServer.glasses[i]) != GLASS_SHATTERED;
    return count;
}

static void Glass_RandomDirection(vec3_t dir)
{
    // The third angle can stay zero: a roll about the forward axis doesn't change the forward
    // vector, the one output asked for.
    const vec3_t angles = {G_RandomFloatRange(0.0f, 360.0f), G_RandomFloatRange(-90.0f, 90.0f), 0.0f};
    AnglesToVectors(angles, dir, nullptr, nullptr);
}

static void Glass_RunTimedShattering()
{
    // Catches up when several intervals have passed: with a next time of 1000, an interval of 100
    // and a server time of 1250, panes are hit for 1000, 1100 and 1200, and the next time becomes
    // 1300. A next time of zero means the mode is off. The interval must be positive for the loop
    // to advance.
    while (g_glassesServer.nextShatterTime > 0 && SV_GetServerTime() > g_glassesServer.nextShatterTime) {
        // Counted again on every pass because the previous hit may have changed the number.
        // Glass_NthStanding applies the same test, so picks from 0 to standing - 1 find a pane.
        const int standing = Glass_CountStanding();
        if (!standing) {
            g_glassesServer.nextShatterTime = 0;
            return;
        }
        GlassServer *glass = Glass_NthStanding(G_RandomIntRange(0, standing));
        vec3_t dir;
        Glass_RandomDirection(dir);
        const int mod = G_RandomFloat() > 0.5f ? MOD_GRENADE : MOD_RIFLE_BULLET;
        GlassSv_Damage(static_cast<int>(glass - g_glassesServer.glasses), 1, mod, glass->pane->origin, dir);
        g_glassesServer.nextShatterTime += g_glassesServer.shatterInterval;
    }
}

void GlassSv_Update()
{
    if (!g_glassesServer.numGlasses)
        return;
    const PixNamedEventScope event("GlassesServer.Update");
    // Decay runs first, so panes that wear out this frame are no longer candidates for the timed
    // hit.
    Glass_DecayCracked(Glass_DamageMultiplier());
    Glass_RunTimedShattering();
}

// Commands

static void Glass_ShatterAll_f()
{
    // With an argument the command just arms the timed mode and leaves the hits to GlassSv_Update.
    // Text that isn't a number reads as 0 and is raised to the minimum interval.
    if (Cmd_Argc() > 1) {
        const int interval = std::atoi(Cmd_Argv(1));
        g_glassesServer.shatterInterval = interval < GLASS_SHATTER_INTERVAL_MIN ? GLASS_SHATTER_INTERVAL_MIN : interval;
        g_glassesServer.nextShatterTime = SV_GetServerTime();
        return;
    }
    int broken = 0;
    // Panes already shattered don't use up the limit; each hit dealt does.
    for (uint32_t i = 0; i < g_glassesServer.numGlasses && broken < GLASS_SHATTER_ALL_MAX; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        if (GlassSv_GetState(glass) == GLASS_SHATTERED)
            continue;
        vec3_t dir;
        Glass_RandomDirection(dir);
        GlassSv_Damage(static_cast<int>(i), 1, MOD_GRENADE, glass->pane->origin, dir);
        ++broken;
    }
}

static void Glass_Reset_f()
{
    for (uint32_t i = 0; i < g_glassesServer.numGlasses; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        // Skipping pristine panes keeps their change time as it was.
        if (GlassSv_GetState(glass) == GLASS_PRISTINE)
            continue;
        GlassSv_SetState(glass, GLASS_PRISTINE, level.time, nullptr, nullptr);
        glass->health = static_cast<float>(glass->pane->type->maxHealth);
    }
}

// Host migration

enum : int {
    // Saved layout: a four-byte pane count, then one state byte per pane, followed by 24 impact
    // bytes if that pane is shattered. Three panes with one shattered take 4 + 3 + 24 = 31 bytes.
    GLASS_LOAD_COUNT_BYTES = 4,
    GLASS_LOAD_IMPACT_BYTES = 6 * 4,
};

// Six impact floats at the offset, all finite (they go to every client in the snapshots).
static bool Glass_LoadedImpactIsFinite(const uint8_t *data)
{
    for (int i = 0; i < GLASS_LOAD_IMPACT_BYTES / 4; ++i) {
        float value;
        // Copied out byte by byte because the one-byte states leave the floats at unaligned
        // offsets.
        std::memcpy(&value, data + 4 * i, sizeof(value));
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

// The size the saved states need, or -1 when a state is not one a server pane can have or its
// impact data is not finite.
static int Glass_LoadedSize(const uint8_t *data, int size, uint32_t count)
{
    int offset = GLASS_LOAD_COUNT_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        if (offset >= size)
            return -1;
        // Bits above the state mask are ignored here and again when GlassSv_Load stores the state.
        const uint32_t state = data[offset++] & GLASS_STATE_MASK;
        if (state > GLASS_SHATTERED)
            return -1;
        if (state != GLASS_SHATTERED)
            continue;
        if (offset + GLASS_LOAD_IMPACT_BYTES > size || !Glass_LoadedImpactIsFinite(data + offset))
            return -1;
        offset += GLASS_LOAD_IMPACT_BYTES;
    }
    return offset;
}

bool GlassSv_Load(const uint8_t *data, int size)
{
    uint32_t count = 0;
    if (size < GLASS_LOAD_COUNT_BYTES)
        return false;
    std::memcpy(&count, data, sizeof(count));
    // Saved states carry no pane index and are matched by order, so the counts must agree. This
    // also bounds the loops below by the bound panes.
    if (count != g_glassesServer.numGlasses) {
        Com_PrintError(CON_CHANNEL_ERROR, "GlassesServer::Load - mismatch number of glasses\n");
        return false;
    }
    // The whole buffer is walked before any pane is written, so a refused load changes nothing.
    // The size must match exactly: both a short buffer and trailing bytes are rejected.
    if (Glass_LoadedSize(data, size, count) != size)
        return false;
    int offset = GLASS_LOAD_COUNT_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        GlassServer *glass = &g_glassesServer.glasses[i];
        // Replaces the state bits and keeps the index that GlassSv_BindPanes stored above them.
        glass->stateWord = (glass->stateWord & ~static_cast<uint32_t>(GLASS_STATE_MASK)) |
                           (data[offset++] & GLASS_STATE_MASK);
        if (GlassSv_GetState(glass) != GLASS_SHATTERED)
            continue;
        // Position comes first, direction right after it, and the offset then moves past both to
        // the next pane's state byte.
        std::memcpy(glass->impactPos, data + offset, sizeof(glass->impactPos));
        std::memcpy(glass->impactDir, data + offset + sizeof(glass->impactPos), sizeof(glass->impactDir));
        offset += GLASS_LOAD_IMPACT_BYTES;
    }
    return true;
}
