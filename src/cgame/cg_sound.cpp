/*
 * Joins the client game to the sound system. Both sides name an entity by a packed 32-bit handle,
 * which CG_MakeSoundEntHandle builds and the orientation, validity and use-count queries take
 * apart. Single sounds are started at once, at a given origin or at the entity's own. Entity loops
 * gather in a shared batch, which has to be flushed after the last one is added or the remainder
 * stays unplayed. The listener update also sets the ducks and the stance context, and the last
 * subtitle shown is kept for later reading.
 */
#include "cgame/cg_sound.h"

#include "bgame/bg_entity_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_player_sounds.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_main.h"
#include "cgame/cg_tag_cache.h"
#include "cgame/cg_sound.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "bgame/bg_animscript.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_world.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "sound/snd_banks.h"
#include "ui/ui_active.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {

// The key catcher of the menus.
constexpr uint32_t kKeyCatchMenus = 1u << 3;

// Layout of a sound handle from the low end: bits 0 to 11 entity number, 12 to 16 use count, 17
// and 18 local client, 21 to 24 team. Entity 5 with use count 3 and team 2 gives 0x403005 before
// the stationary and kill cam flags are added.
constexpr uint32_t kEntityMask = 0xFFF;
constexpr int kUseCountShift = 12;
constexpr int kLocalClientShift = 17;
constexpr int kTeamShift = 21;
constexpr uint32_t kOtherFlagsKillCam = 2;

// Loops waiting for the next flush; only the first s_loopCount entries are meaningful.
SndLoop s_loops[CG_LOOP_BATCH];
int s_loopCount;
CgSubtitle s_lastSubtitle;
uint32_t s_sprintVocals[2];
// Kept apart from the ids because an id of 0 is a possible lookup result and cannot also mean that
// no lookup was made.
bool s_sprintVocalsLooked;

// One float dvar: its default, the limits it is registered with and its help text.
struct SoundDvarRow {
    const char *name;
    float value;
    float min;
    float max;
    const char *description;
};

// CG_RegisterSoundDvars walks this table, so a new float setting needs only a row. The three
// numbers are default, minimum and maximum, and the default has to lie within the other two.
const SoundDvarRow s_soundDvars[] = {
    {"snd_boat_current_rpm", 2.5f, 0.0f, 10.0f, "scalar value for boat engine"},
    {"snd_boat_rpm_scalar", 1.25f, 0.0f, 10.0f, "scalar value for boat rpm"},
    {"snd_boat_lerp_rpm", 0.8f, 0.0f, 4.0f, "scalar value for boat rpm"},
    {"snd_boat_engine_off", 0.0015f, 0.0f, 1.0f, "value for boat engine low/idle"},
    {"snd_throttle_time_held_down", 4000.0f, 0.0f, 10000.0f,
     "how long (ms) throttle is held before engine vol begins to decrease"},
    {"snd_throttle_reduce_vol", 0.4f, 0.0f, 1.0f, "ammount to reduce engine vol"},
    {"snd_boat_rpm_idle_fout_start", 0.17f, 0.0f, 2.0f, "rpm point where engine_idle begins to fade out"},
    {"snd_boat_rpm_idle_end", 0.46f, 0.0f, 2.0f, "rpm point where engine_idle ends"},
    {"snd_boat_rpm_low_start", 0.05f, 0.0f, 2.0f, "rpm point where engine_low start"},
    {"snd_boat_rpm_low_fin_end", 0.42f, 0.0f, 2.0f, "rpm point where engine_low fade in ends"},
    {"snd_boat_rpm_low_fout_start", 0.71f, 0.0f, 2.0f, "rpm point where engine_low fade out begins"},
    {"snd_boat_rpm_low_end", 0.95f, 0.0f, 2.0f, "rpm point where engine_low ends"},
    {"snd_boat_rpm_med_start", 0.36f, 0.0f, 2.0f, "rpm point where engine_medium start"},
    {"snd_boat_rpm_med_fin_end", 0.66f, 0.0f, 2.0f, "rpm point where engine_med fade in ends"},
    {"snd_boat_rpm_med_fout_start", 0.95f, 0.0f, 2.0f, "rpm point where engine_med fade out begins"},
    {"snd_boat_rpm_med_end", 1.22f, 0.0f, 2.0f, "rpm point where engine_medium ends"},
    {"snd_boat_rpm_high_start", 0.6f, 0.0f, 2.0f, "rpm point where engine_high start"},
    {"snd_boat_rpm_high_fin_end", 1.19f, 0.0f, 2.0f, "rpm point where engine_high fade in begins"},
    {"snd_boat_pitch_idle_min", 0.89f, 0.0f, 2.0f, "boat pitch low min"},
    {"snd_boat_pitch_idle_max", 1.13f, 0.0f, 2.0f, "boat pitch low min"},
    {"snd_boat_pitch_low_min", 0.95f, 0.0f, 2.0f, "boat pitch low min"},
    {"snd_boat_pitch_low_max", 1.19f, 0.0f, 2.0f, "boat pitch low min"},
    {"snd_boat_pitch_med_min", 0.84f, 0.0f, 2.0f, "boat pitch med min"},
    {"snd_boat_pitch_med_max", 1.08f, 0.0f, 2.0f, "boat pitch med max"},
    {"snd_boat_pitch_high_min", 0.87f, 0.0f, 2.0f, "boat pitch high min"},
    {"snd_boat_pitch_high_max", 1.15f, 0.0f, 2.0f, "boat pitch high max"},
    {"snd_boat_water_slow_min", 1.0f, 1.0f, 50.0f, "boat pitch high max"},
    {"snd_boat_water_idle_max", 12.05f, 1.0f, 50.0f, "boat pitch high max"},
    {"snd_boat_water_fast_min", 19.42f, 1.0f, 50.0f, "boat pitch high max"},
    {"snd_boat_water_slow_max", 25.21f, 1.0f, 50.0f, "boat pitch high max"},
    {"snd_boat_water_pitch_max", 1.31f, 0.5f, 2.0f, "boat pitch high max"},
    {"snd_minigun_loop_start", 0.12f, 0.0f, 1.0f, "spin time elapse until loop sound starts playing"},
    {"snd_minigun_pitch_start", 0.69f, 0.0f, 2.0f, "pitch where the loop starts"},
    {"snd_minigun_pitch_end", 1.0f, 0.0f, 2.0f, "pitch where the loop ends"},
    {"snd_jetgun_loop_start", 0.06f, 0.0f, 1.0f, "spin time elapse until loop sound starts playing"},
    {"snd_jetgun_pitch_start", 1.0f, 0.0f, 2.0f, "pitch where the loop starts"},
    {"snd_jetgun_pitch_end", 1.13f, 0.0f, 2.0f, "pitch where the loop ends"},
};

// The handle's entity, or null where the handle names none of this client game's entities.
centity_t *HandleEntity(uint32_t handle)
{
    const int entnum = CG_SoundEntIndex(handle);
    // The 12-bit mask lets numbers up to 4095 through, so the table's bound still has to be
    // tested. Handles of a local client other than 0 are refused, as the lookup below uses client
    // 0.
    if (!cg_entitiesArray || ((handle >> kLocalClientShift) & 3) != 0 || entnum >= CG_MAX_ENTITIES)
        return nullptr;
    return CG_GetEntity(0, entnum);
}

// The origin a sound on the entity plays at when the caller gives none: a mover or door drawn as
// a brush model sounds from the middle of its model, not from its pivot.
void EntitySoundOrigin(int localClientNum, int entnum, vec3_t origin)
{
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    Vec3Copy(cent->pose.origin, origin);
    if (static_cast<uint32_t>(cent->nextState.solid) != CG_SOLID_BMODEL)
        return;
    const int index = static_cast<int>(cent->nextState.index);
    // The index comes from the network; one that names no brush model leaves the sound at the
    // pivot.
    if (index < 0 || index >= R_GetBrushModelCount())
        return;
    if (const GfxBrushModel *bmodel = R_GetBrushModel(index)) {
        // Adds the midpoint of the model's bounds: mins 0 and maxs 128 on an axis move the origin
        // 64 units along it.
        for (int i = 0; i < 3; ++i)
            origin[i] += (bmodel->mins[i] + bmodel->maxs[i]) * 0.5f;
    }
}

// The entity whose trajectories move a sound's emitter: the parent of a linked entity.
const centity_t *TrajectoryEntity(const centity_t *cent)
{
    const int number = cent->nextState.number;
    if (number < 0 || number >= CG_MAX_ENTITIES)
        return cent;
    const int parent = CG_GetLinkParent(0, number);
    // No usable parent, or an entity linked to itself, leaves the entity as its own mover. Only
    // one link is followed, not a whole chain.
    if (parent < 0 || parent >= CG_MAX_ENTITIES || parent == number)
        return cent;
    const centity_t *parentEnt = CG_GetEntity(0, parent);
    // The parent's next state is evaluated by the caller, so a parent without a valid one is
    // passed over in favour of the entity itself.
    return (parentEnt->flags & CENT_FLAG_NEXT_VALID) ? parentEnt : cent;
}

} // namespace

void CG_GetSoundEntityOrientation(uint32_t handle, float origin[3], float axis[3][3], float velocity[3])
{
    // The outputs get their defaults first, so each early return leaves a zero origin, an identity
    // axis and a zero velocity instead of unset memory.
    Vec3Clear(origin);
    AxisClear(axis);
    if (velocity)
        Vec3Clear(velocity);
    centity_t *cent = HandleEntity(handle);
    if (!cent || !Vec3IsFinite(cent->pose.origin) || !Vec3IsFinite(cent->pose.angles))
        return;
    Vec3Copy(cent->pose.origin, origin);
    AnglesToAxis(cent->pose.angles, axis);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Origin and axis are already filled here; without two snapshots only the velocity stays zero.
    if (!velocity || !cgameGlob || !cgameGlob->snap || !cgameGlob->nextSnap)
        return;
    const centity_t *mover = TrajectoryEntity(cent);
    vec3_t from;
    vec3_t to;
    // The mover is evaluated at the times of the two snapshots and the positions are subtracted.
    // The result is the distance covered between them, not divided by the time: 10 units moved in
    // 50 ms give 10.
    BG_EvaluateTrajectoryFast(&mover->prevState.pos, cgameGlob->snap->serverTime, from);
    BG_EvaluateTrajectoryFast(&mover->nextState.lerp.pos, cgameGlob->nextSnap->serverTime, to);
    Vec3Sub(to, from, velocity);
    if (!Vec3IsFinite(velocity))
        Vec3Clear(velocity);
}

// The array is tested here because CG_IsSoundEntValid accepts the numbers of snapshot entities
// without looking at the table.
bool CG_IsSoundEntityValid(uint32_t handle)
{
    return cg_entitiesArray && CG_IsSoundEntValid(handle);
}

int CG_SoundEntSequence(uint32_t handle)
{
    return CG_GetSoundEntUseCount(handle);
}

void CG_ShowSoundSubtitle(int lengthMs, const char *subtitle)
{
    CG_SubtitleCallback(lengthMs, subtitle);
}

int CG_SoundEntIndex(uint32_t handle)
{
    return static_cast<int>(handle & kEntityMask);
}

// Packs the entity's present state into a handle. Use count, team and flags are read at the time
// of the call, so handles made for one entity at different times can differ.
uint32_t CG_MakeSoundEntHandle(int localClientNum, int entnum)
{
    ASSERT(localClientNum == 0);
    ASSERT(entnum >= 0 && entnum < CG_MAX_ENTITIES);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    const centity_t *cent = CG_GetEntity(localClientNum, entnum);
    uint32_t handle = static_cast<uint32_t>(entnum) & kEntityMask;
    // Only the low five bits fit, so the count wraps: 33 is stored as 1.
    handle |= (static_cast<uint32_t>(cent->nextState.lerp.useCount) & 0x1F) << kUseCountShift;
    handle |= static_cast<uint32_t>(localClientNum & 3) << kLocalClientShift;
    // The world and the event entities, whose types start at ET_EVENTS, are marked as not moving.
    if (entnum == ENTITYNUM_WORLD || cent->nextState.eType >= ET_EVENTS)
        handle |= CG_SOUNDENT_STATIONARY;
    // Either sign of a kill cam is enough: the client game's own flag or the bit in the predicted
    // player state.
    if (cgameGlob && (cgameGlob->inKillCam || (cgameGlob->predictedPlayerState.otherFlags & kOtherFlagsKillCam)))
        handle |= CG_SOUNDENT_KILLCAM;
    // Only players carry a team, taken from their client record; for other entities the field
    // stays 0. The mask keeps a bad team from spilling into the bits above.
    if (cgameGlob && cent->nextState.eType == ET_PLAYER && entnum < CG_MAX_CLIENTS)
        handle |= (static_cast<uint32_t>(cgameGlob->clientinfo[entnum].team) & 0xF) << kTeamShift;
    return handle;
}

void CG_PlaySoundAlias(int localClientNum, int entnum, const float *origin, bool notify, int timeShift,
                       float attenuation, uint32_t aliasId)
{
    // Declared outside the block below because origin may point at it until the sound is started.
    vec3_t entityOrigin;
    if (!origin) {
        EntitySoundOrigin(localClientNum, entnum, entityOrigin);
        origin = entityOrigin;
    }
    // Origins come from network trajectories: one that is not finite plays nothing.
    if (!Vec3IsFinite(origin) || !aliasId)
        return;
    (void)timeShift;
    SND_PlayAliasId(aliasId, 0, attenuation, CG_MakeSoundEntHandle(localClientNum, entnum), origin, nullptr, notify);
}

void CG_PlaySoundAliasByName(int localClientNum, int entnum, const float *origin, bool notify, int timeShift,
                             float attenuation, const char *aliasName)
{
    CG_PlaySoundAlias(localClientNum, entnum, origin, notify, timeShift, attenuation, SND_GetAliasId(aliasName));
}

// Plays on the world entity, whose handle is stationary, so the sound belongs to no moving entity.
void CG_PlaySoundAliasAtPosition(int localClientNum, const float *origin, bool notify, int timeShift,
                                 float attenuation, const char *aliasName)
{
    CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, origin, notify, timeShift, attenuation, aliasName);
}

// Like CG_PlaySoundAlias, but returns the playback's id for later control, or -1 when the alias is
// 0 or the origin is not finite. Here too timeShift has no effect.
int32_t CG_StartSoundAliasPlayback(int localClientNum, int entnum, const float *origin, bool notify, int timeShift,
                                   float attenuation, uint32_t aliasId)
{
    vec3_t entityOrigin;
    if (!origin) {
        EntitySoundOrigin(localClientNum, entnum, entityOrigin);
        origin = entityOrigin;
    }
    if (!Vec3IsFinite(origin) || !aliasId)
        return -1;
    (void)timeShift;
    return SND_Playback(aliasId, 0, attenuation, CG_MakeSoundEntHandle(localClientNum, entnum), origin, nullptr,
                        notify, false);
}

int32_t CG_StartSoundAliasPlaybackByName(int localClientNum, int entnum, const float *origin, bool notify,
                                         int timeShift, float attenuation, const char *aliasName)
{
    return CG_StartSoundAliasPlayback(localClientNum, entnum, origin, notify, timeShift, attenuation,
                                      SND_GetAliasId(aliasName));
}

// Returns 1 when a stop was requested, which does not say that the sound was playing, and 0 for a
// zero alias.
int CG_StopSoundAlias(int localClientNum, int entnum, uint32_t aliasId)
{
    if (!aliasId)
        return 0;
    SND_StopSoundAliasOnEnt(CG_MakeSoundEntHandle(localClientNum, entnum), aliasId);
    return 1;
}

void CG_StopZombieSprintVocals(int localClientNum, int entnum)
{
    // The names are looked up on the first call only; later calls reuse the ids.
    if (!s_sprintVocalsLooked) {
        s_sprintVocals[0] = SND_GetAliasId("zmb_vocals_zombie_sprint");
        s_sprintVocals[1] = SND_GetAliasId("zmb_vocals_zombie_sprint_loud");
        s_sprintVocalsLooked = true;
    }
    uint32_t handle = CG_MakeSoundEntHandle(localClientNum, entnum);
    // CG_UpdateClientInfo calls this after storing the client's new team, so the fresh handle
    // carries that one. The team field is cleared and set to 2 instead: with team 1, 0x200000
    // becomes 0x400000.
    handle = (handle & ~(0xFu << kTeamShift)) | (2u << kTeamShift);
    for (uint32_t alias : s_sprintVocals) {
        if (alias)
            SND_StopSoundAliasOnEnt(handle, alias);
    }
}

void CG_FlushEntityLoopSounds()
{
    if (s_loopCount)
        SND_PlayLoops(s_loopCount, s_loops);
    // Emptied after the hand-over, or the next flush would submit the same loops again.
    s_loopCount = 0;
}

void CG_AddEntityLoopSound(int localClientNum, const centity_t *cent)
{
    // A full batch is sent before the new loop is added, so no loop is dropped and the index below
    // stays inside the array.
    if (s_loopCount == CG_LOOP_BATCH)
        CG_FlushEntityLoopSounds();
    SndLoop &loop = s_loops[s_loopCount++];
    // The slot may hold a loop of an earlier batch; clearing it keeps old values out of the fields
    // not set below.
    loop = SndLoop{};
    loop.aliasId = static_cast<uint32_t>(cent->nextState.loopSoundId);
    loop.entHandle = CG_MakeSoundEntHandle(localClientNum, cent->nextState.number);
    Vec3Copy(cent->pose.origin, loop.position);
    loop.fadeMs = cent->nextState.loopSoundFade;
}

// Gives the position of the weapon's tag_flash, or the entity's origin when it has no model object
// or the model lacks the tag.
void CG_GetSoundWeaponOrigin(int localClientNum, centity_t *cent, vec3_t origin)
{
    if (Com_GetClientDObj(cent->nextState.number, localClientNum)) {
        // SL_GetString takes a reference on the string, which has to be given back whether or not
        // the tag is found. The result is therefore kept until after the release.
        const unsigned int tag = SL_GetString("tag_flash", 0);
        const bool found = CachedTag_GetTagPos(cent, tag, origin, 0, false) != 0;
        SL_RemoveRefToString(tag);
        if (found)
            return;
    }
    Vec3Copy(cent->pose.origin, origin);
}

void CG_ClearSoundTracking()
{
    // One local client: the split-screen tracking table is never filled.
}

// Needs a next snapshot and a refdef already set for the frame, as the listener stands at the
// view's origin and axis.
void CG_UpdateListener(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob && cgameGlob->nextSnap);
    const int clientNum = cgameGlob->nextSnap->ps.clientNum;
    // The client number comes from the snapshot; one outside the table gives team 0 instead of a
    // read past clientinfo.
    const int team = clientNum >= 0 && clientNum < CG_MAX_CLIENTS ? cgameGlob->clientinfo[clientNum].team : 0;
    SND_SetListener(localClientNum, clientNum, team, cgameGlob->refdef.vieworg, cgameGlob->refdef.viewaxis);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    // Slots 5 and 6 are written on every call, with the default too, so that a duck ends once its
    // cause is gone. Aiming counts from a weapon fraction above 0.1.
    SND_SetDuck(5, ps.fWeaponPosFrac > 0.1f ? "vrn_ads" : "default", 1.0f);
    // The in-game menu over the match ducks the match.
    const LocalClientState *client = CL_GetLocalClientState(localClientNum);
    const bool inGameMenu =
        client && (client->keyCatchers & kKeyCatchMenus) && UI_GetActiveMenu(localClientNum) == UIMENU_INGAME;
    SND_SetDuck(6, inGameMenu ? "vrn_menu" : "default", 1.0f);
    // Prone is tested first and wins when both stance flags are set.
    const char *stance = (ps.eFlags & EF_PRONE) ? "prone" : (ps.eFlags & EF_CROUCHING) ? "crouch" : "stand";
    SND_SetContext("plr_stance", stance);
}

void CG_ResetSounds()
{
    // Loops still waiting are dropped, not played.
    s_loopCount = 0;
    s_lastSubtitle = CgSubtitle{};
    CG_ResetAmbient();
    CG_ResetPlayerSounds();
}

void CG_RegisterSoundDvars()
{
    for (const SoundDvarRow &row : s_soundDvars)
        Dvar_RegisterFloat(row.name, row.value, row.min, row.max, 0x80, row.description);
    // Registered on its own because the table holds floats only.
    Dvar_RegisterBool("snd_boat_using_lerp_rpm", false, 0x80, "scalar value for boat rpm");
}

bool CG_IsSoundEntValid(uint32_t handle)
{
    const int entnum = CG_SoundEntIndex(handle);
    // Numbers below this limit belong to snapshot entities and pass without a look at their state.
    if (entnum < CG_MAX_SNAPSHOT_ENTITIES)
        return true;
    const centity_t *cent = HandleEntity(handle);
    // Numbers from the limit upwards are fake entities, counted from 0 in their own table: the
    // first one has the number CG_MAX_SNAPSHOT_ENTITIES. It has to be in use and have the lowest
    // render flag clear.
    return cent && !(cent->renderFlags & 1) &&
           CG_FakeEntInUse(0, entnum - CG_MAX_SNAPSHOT_ENTITIES);
}

// Returns the entity's present count in full, while a handle keeps only its low five bits. A
// handle that names no entity gives 0.
int CG_GetSoundEntUseCount(uint32_t handle)
{
    const centity_t *cent = HandleEntity(handle);
    return cent ? cent->nextState.lerp.useCount : 0;
}

// The longer of the sound's length and the minimum: 500 ms with a minimum of 1.5 seconds gives
// 1500, and 3000 ms stays 3000.
int CG_SubtitleDisplayTime(int durationMs, float minSeconds)
{
    const int minMs = static_cast<int>(std::lround(minSeconds * 1000.0f));
    return durationMs > minMs ? durationMs : minMs;
}

void CG_SubtitleCallback(int durationMs, const char *subtitle)
{
    if (!durationMs || !subtitle || com_errorEntered)
        return;
    // The statics array may not exist yet, so it is tested before the lookup.
    const CgameStatic *cgs = cgsArray ? CG_GetLocalClientStatics(0) : nullptr;
    if (!cgs || !Com_LocalClient_IsBeingUsed(Com_LocalClients_GetPrimaryOrFirst()))
        return;
    // The limit is a 4:3 screen: a 16:9 view, about 1.78, takes the widescreen width.
    const dvar_t *width = CG_FindDvar(cgs->viewAspect > 1.3333334f ? "cg_subtitleWidthWidescreen"
                                                                        : "cg_subtitleWidthStandard");
    // The dvar is read according to its registered type, as it may hold a float or an integer;
    // without it there is no minimum.
    const float minSeconds = !cg_subtitleMinTime                            ? 0.0f
                             : cg_subtitleMinTime->type == DVAR_TYPE_FLOAT ? Dvar_GetFloat(cg_subtitleMinTime)
                                                                            : static_cast<float>(Dvar_GetInt(cg_subtitleMinTime));
    // The kept copy is cut to the record's buffer, while the print below receives the whole text.
    I_strlcpy(s_lastSubtitle.text, subtitle, sizeof(s_lastSubtitle.text));
    s_lastSubtitle.width = width ? Dvar_GetInt(width) : 0;
    s_lastSubtitle.displayMs = CG_SubtitleDisplayTime(durationMs, minSeconds);
    CL_SubtitlePrint(Com_LocalClients_GetPrimaryOrFirst(), subtitle, s_lastSubtitle.displayMs, s_lastSubtitle.width);
}

void CG_PlayLocalPlayerSound(int clientNum, uint32_t aliasId)
{
    // Other players' animation sounds reach this client as the server's sound events.
    constexpr int localClientNum = 0;
    if (!aliasId || !CL_LocalClient_IsActive(localClientNum))
        return;
    // The entity table has to exist and the number has to be the local player's, because the null
    // origin makes CG_PlaySoundAlias read that player's entity.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cg_entitiesArray || clientNum != cgameGlob->clientNum || clientNum < 0 ||
        clientNum >= CG_MAX_CLIENTS)
        return;
    CG_PlaySoundAlias(localClientNum, clientNum, nullptr, false, 0, 1.0f, aliasId);
}

// Gives the animation scripts their two sound hooks: one turns a name into an alias id, the other
// plays that id for a client.
void CG_BindAnimScriptSounds(anim_data_t *data)
{
    data->findSound = SND_GetAliasId;
    data->playSound = CG_PlayLocalPlayerSound;
}

// Points at the one static record, which the next subtitle or CG_ResetSounds overwrites; copy it
// to keep it.
const CgSubtitle *CG_GetLastSubtitle()
{
    return &s_lastSubtitle;
}

void CG_SoundServerCommandCallback(int first, int second)
{
    // The command is issued only where this program also runs the server and the primary client is
    // active.
    const dvar_t *running = CG_FindDvar("sv_running");
    const int primary = Com_LocalClients_GetPrimaryOrFirst();
    if (!running || !Dvar_GetBool(running) || !CL_LocalClient_IsActive(primary))
        return;
    char text[64];
    // The arguments go out in reverse order: first 7 and second 3 give "sl 3 7". The newline ends
    // the command in the buffer.
    I_snprintf(text, sizeof(text), "sl %i %i\n", second, first);
    Cbuf_AddText(primary, text);
}

const char *CG_SoundTelemetryText()
{
    // The client game reports nothing of its own to the sound telemetry.
    return "";
}
