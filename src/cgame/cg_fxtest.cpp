/*
 * Lets a developer place and replay one effect from the console, and spawns ripples where players
 * and actors stand in water. The commands fill the first local client's test record;
 * CG_SpawnTestEffect plays it and stamps the time, and CG_UpdateTestEffect compares that stamp
 * with the clock to play it again. The ripple updates share one pattern: a water height that is
 * looked up now and then and kept, and a separate ripple timer that reads the kept height. Times
 * are in the client game's milliseconds, so a zeroed record is due as soon as the clock is above
 * 0.
 */
#include "cgame/cg_fxtest.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_lifecycle.h"
#include "bgame/bg_entity_state.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "bgame/bg_dvars.h"
#include "client/cl_gamestate.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

constexpr int kChannelCgame = 20;
constexpr int kChannelError = 1;
constexpr int kChannelAll = 0;
constexpr int kEffectConfigStrings = 1590;
constexpr int kEffectNames = 196;
// The media effects the two ripple depths play.
constexpr int kWaistRippleMedia = 19;
constexpr int kKneeRippleMedia = 20;
constexpr int kCheckIntervalMs = 200;
constexpr float kCheckDown = 5.0f;
constexpr float kCheckUp = 10.0f;
// Stands for no water: so low that the test against the player's origin fails.
constexpr float kNoWaterHeight = -1000000.0f;
constexpr int kPmSpectator = 1;
// What the ripple settings may ask for, in milliseconds.
constexpr float kMaxRippleMs = 60000.0f;

// A restart time of 0 plays the effect once, and an empty name stops the repeat; both hold for a
// zeroed record, whose position is the world's origin.
struct TestEffect {
    char name[64];
    vec3_t pos;
    int32_t lastSpawnTime;
    int32_t restartTime;
};
TestEffect s_testEffect[MAX_LOCAL_CLIENTS];

// The height is the result of the last look-up and may lag behind the entity's movement. The two
// times run independently of each other.
struct WaterState {
    float height;
    int32_t nextCheckTime;
    int32_t nextRippleTime;
};
WaterState s_localPlayerWater[MAX_LOCAL_CLIENTS];
// Players' and actors' water, by entity number.
WaterState s_entityWater[MAX_LOCAL_CLIENTS][CG_MAX_SNAPSHOT_ENTITIES];

cmd_function_t s_fxSetTestPositionCmd;
cmd_function_t s_fxTestCmd;
cmd_function_t s_printFxNameUsageCmd;

// The client game of the only local client, while it has a snapshot.
CgameGlobals *ActiveGlobals()
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    return cgameGlob && cgameGlob->nextSnap ? cgameGlob : nullptr;
}

// Slowness is tested first, so someone standing still in water gets the long wait and not the
// halved one. With a frequency of 400 and no variance the delay is 1200 below a speed of 5, 200
// when moving in water and 400 when moving out of it.
int NextRippleDelay(float speed, bool inWater)
{
    const int frequency = CG_DvarMilliseconds(cg_waterTrailRippleFrequency, kMaxRippleMs);
    const int variance = CG_DvarMilliseconds(cg_waterTrailRippleVariance, kMaxRippleMs);
    int next = variance > 0 ? CG_RandomInt(frequency, frequency + variance) : frequency;
    if (speed < 5.0f)
        next *= 3;
    else if (inWater)
        next /= 2;
    return next;
}

} // namespace

const char *CG_GetTestEffectName(int localClientNum)
{
    return s_testEffect[localClientNum].name;
}

int CG_GetTestEffectRestartTime(int localClientNum)
{
    return s_testEffect[localClientNum].restartTime;
}

int CG_GetTestEffectLastSpawnTime(int localClientNum)
{
    return s_testEffect[localClientNum].lastSpawnTime;
}

void CG_FxSetTestPosition_f()
{
    CgameGlobals *cgameGlob = ActiveGlobals();
    if (!cgameGlob)
        return;
    TestEffect &test = s_testEffect[0];
    // The position is fixed 100 units along the view's forward axis at this moment; it does not
    // follow the camera afterwards.
    Vec3Mad(cgameGlob->refdef.vieworg, 100.0f, cgameGlob->refdef.viewaxis[0], test.pos);
    Com_Printf(kChannelCgame, "\n\nFX Testing position set to: (%f, %f, %f)\n\n", test.pos[0], test.pos[1],
               test.pos[2]);
}

void CG_FxTest_f()
{
    if (!ActiveGlobals())
        return;
    if (Cmd_Argc() < 2) {
        Com_Printf(kChannelCgame, "Must supply filename from base path.  Optional restart time.\n");
        return;
    }
    TestEffect &test = s_testEffect[0];
    I_strlcpy(test.name, Cmd_Argv(1), sizeof(test.name));
    if (!std::strncmp(test.name, "fx/", 3)) {
        Com_PrintError(kChannelError, "Fx path [%s] must not include \"fx/\" \n", test.name);
        return;
    }
    Com_Printf(kChannelCgame, "Spawning Fx %s\n", test.name);
    CG_SpawnTestEffect(0);
    // Cleared after the first spawn, so a command without a time also ends the repeat of an
    // earlier one.
    test.restartTime = 0;
    if (Cmd_Argc() == 3) {
        // Seconds from the console: a restart time outside what a clock can count is none.
        const double seconds = std::atof(Cmd_Argv(2));
        // Text that is no number reads as 0 and leaves the effect unrepeated. The upper limit
        // keeps the product within an int: "2.5" becomes 2500.
        if (std::isfinite(seconds) && seconds > 0.0 && seconds < INT_MAX / 1000.0)
            test.restartTime = static_cast<int>(seconds * 1000.0);
    }
}

void CG_PrintFxNameUsage_f()
{
    int used = 0;
    for (int i = 0; i < kEffectNames; ++i) {
        char name[256];
        CL_GetConfigString(kEffectConfigStrings + i, name, sizeof(name));
        if (!name[0])
            continue;
        Com_Printf(kChannelAll, "%i: %s\n", i, name);
        ++used;
    }
    Com_Printf(kChannelAll, "Level is using %i/%i effect names.\n", used, kEffectNames);
}

void CG_SpawnTestEffect(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    TestEffect &test = s_testEffect[localClientNum];
    // The effect's first axis points straight up in the world, whatever way the camera faced when
    // the position was set.
    const float axis[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const FxEffectDef *def = FX_Register(test.name);
    if (def && CG_EffectsRunning(localClientNum))
        FX_SpawnOrientedEffect(localClientNum, def, cgameGlob->time, test.pos, axis);
    // Stamped even when nothing was spawned, so an unknown effect is tried again after a whole
    // restart time and not on every frame.
    test.lastSpawnTime = cgameGlob->time;
}

void CG_UpdateTestEffect(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const TestEffect &test = s_testEffect[localClientNum];
    // The comparison is strict: spawned at 10000 with a restart time of 2500, the effect plays
    // again on the first frame later than 12500.
    if (cgameGlob && test.name[0] && test.restartTime >= 1 && cgameGlob->time > test.lastSpawnTime + test.restartTime)
        CG_SpawnTestEffect(localClientNum);
}

void CG_RegisterFxTestCommands()
{
    Cmd_AddCommand("fxSetTestPosition", CG_FxSetTestPosition_f, &s_fxSetTestPositionCmd);
    Cmd_AddCommand("fxTest", CG_FxTest_f, &s_fxTestCmd);
    Cmd_AddCommand("printfxnameusage", CG_PrintFxNameUsage_f, &s_printFxNameUsageCmd);
}

void CG_RemoveFxTestCommands()
{
    Cmd_RemoveCommand("fxSetTestPosition");
    Cmd_RemoveCommand("fxTest");
    Cmd_RemoveCommand("printfxnameusage");
    // The empty names left here keep CG_UpdateTestEffect from spawning anything until fxTest is
    // used again.
    std::memset(s_testEffect, 0, sizeof(s_testEffect));
}

void CG_TrackFxTestMemory()
{
    track_static_alloc(s_testEffect, sizeof(s_testEffect), "s_testEffect", TRACK_MISC);
}

// The limit itself counts as deep: with the origin at height 100, water at 130 is deep and water
// at 129 is shallow. Water below the origin also gives shallow, so callers test for being in water
// first.
int CG_WaterRippleKind(const vec3_t origin, float waterHeight)
{
    return waterHeight - origin[2] >= static_cast<float>(CG_WATER_RIPPLE_DEEP_DEPTH) ? CG_WATER_RIPPLE_DEEP
                                                                                      : CG_WATER_RIPPLE_SHALLOW;
}

int CG_PlayWaterRipple(int localClientNum, const vec3_t origin, float waterHeight)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int kind = CG_WaterRippleKind(origin, waterHeight);
    const FxEffectDef *def = cgMedia.effects[kind == CG_WATER_RIPPLE_DEEP ? kWaistRippleMedia : kKneeRippleMedia];
    if (!cgameGlob || !def || !CG_EffectsRunning(localClientNum))
        return 0;
    // The ripple lies on the water's surface, straight above or below the origin.
    const vec3_t at = {origin[0], origin[1], waterHeight};
    const float axis[3][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    return FX_SpawnOrientedEffect(localClientNum, def, cgameGlob->time, at, axis);
}

void CG_UpdateEntityWaterRipples(int localClientNum, centity_t *cent)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const int number = cent->nextState.number;
    // The number indexes s_entityWater, so it is checked before the record is touched.
    if (!cgameGlob || number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES ||
        (cent->nextState.eType != ET_PLAYER && cent->nextState.eType != ET_ACTOR))
        return;
    if (cent->pose.ragdollHandle || cent->pose.killcamRagdollHandle)
        return;
    if (cent->nextState.eType == ET_PLAYER && (static_cast<uint32_t>(cent->nextState.lerp.eFlags) & EF_VEHICLE))
        return;
    WaterState &water = s_entityWater[localClientNum][number];
    const int time = cgameGlob->time;
    if (water.nextCheckTime < time) {
        // The search reaches from 5 units below the origin to 10 above a standing player's eyes,
        // 70 up when the view height is taken as 60. A height that is not finite falls back to 10.
        const float up = (player_standingViewHeight ? Dvar_GetFloat(player_standingViewHeight) : 60.0f) + kCheckUp;
        water.height = CM_GetWaterHeight(cent->pose.origin, std::isfinite(up) ? up : kCheckUp, kCheckDown);
        int next = kCheckIntervalMs + CG_RandomInt(0, kCheckIntervalMs - 1);
        // Away from water the next look-up may wait twice as long, which saves traces for the
        // entities that stay dry.
        if (water.height < cent->pose.origin[2])
            next *= 2;
        water.nextCheckTime = time + next;
    }
    // The timer also runs on dry ground without spawning anything, so an entity that steps into
    // water first waits out the delay it already had.
    if (water.nextRippleTime < time) {
        const bool inWater = water.height >= cent->pose.origin[2];
        if (inWater)
            CG_PlayWaterRipple(localClientNum, cent->pose.origin, water.height);
        // This is the distance between the entity's two states, not a speed per second, so the
        // limit of 5 in NextRippleDelay means 5 units from one state to the next.
        const float speed = Vec3Distance(cent->nextState.lerp.pos.trBase, cent->prevState.pos.trBase);
        water.nextRippleTime = time + NextRippleDelay(std::isfinite(speed) ? speed : 0.0f, inWater);
    }
}

// Clears the records of all local clients. Times kept from a game with a later clock would hold
// back look-ups and ripples until the new clock had passed them.
void CG_ResetEntityWaterRipples()
{
    std::memset(s_entityWater, 0, sizeof(s_entityWater));
}

void CG_UpdateLocalPlayerWaterRipples(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || cgameGlob->renderingThirdPerson == 1)
        return;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (ps.pm_type == kPmSpectator)
        return;
    WaterState &water = s_localPlayerWater[localClientNum];
    if (ps.waterLevel == 0) {
        // Drops the kept height at once, so a player who leaves the water and comes back gets no
        // ripple from the old height before the next look-up.
        water.height = kNoWaterHeight;
        return;
    }
    if (static_cast<uint32_t>(ps.eFlags) & EF_VEHICLE)
        return;
    const int time = cgameGlob->time;
    if (water.nextCheckTime < time) {
        // Uses the current view height, so the search reaches less far up while the player
        // crouches or lies down.
        water.height = CM_GetWaterHeight(ps.origin, ps.viewHeightCurrent + kCheckUp, kCheckDown);
        water.nextCheckTime = time + kCheckIntervalMs + CG_RandomInt(0, kCheckIntervalMs - 1);
    }
    if (water.nextRippleTime < time) {
        const bool inWater = water.height >= ps.origin[2];
        if (inWater)
            CG_PlayWaterRipple(localClientNum, ps.origin, water.height);
        // Here the speed is the length of the predicted velocity, unlike the distance between
        // states used for entities.
        water.nextRippleTime = time + NextRippleDelay(Vec3Length(ps.velocity), inWater);
    }
}
