/*
 * Turns two snapshots and the unacknowledged user commands into one player state for the frame.
 * CG_UpdatePredictedPlayer drives it: CG_PredictPlayerState picks free camera, interpolation or
 * replay, and the result then goes to the player's entities, the aim assist, the user command and
 * the predicted vehicle. ReplayCommands moves predictedPlayerState through the client's pmove
 * record, so ResetMove runs before it and SmoothStep after it. CG_SaveLastPredicted keeps the
 * time, origin and view angles a later replay is measured against. CG_InitPmoveHandlers must have
 * filled the client row before a command is replayed.
 */
#include "cgame/cg_predict.h"

#include "aim_assist/aim_assist.h"
#include "cgame/cg_playerstate.h"
#include "cgame/cg_predict_vehicle.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_weapon_queries.h"
#include "cgame/cg_vehicle.h"

#include "client/cl_cgame.h"
#include "client/cl_input_mp.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_events.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_stance.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_predict.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "qcommon/cm_trace.h"
#include "vehicle/vehicle_def.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

namespace {

constexpr int kPrintChannel = 27;
// The replay looks at the newest command and the 127 before it: with 500 as the newest number,
// that is 373 to 500.
constexpr int kCmdWindow = 127;
constexpr int kTraceMaskAlive = 0x2818011;
constexpr int kTraceMaskDead = 0x810011;
constexpr uint32_t kOtherFlagsAds = 1u << 2;
constexpr uint32_t kOtherFlagsNoAngleLerp = 1u << 8;
constexpr int kPmFrozenFlag = 0x400;
// Bit of the vehicle state's flags. cg_predict_vehicle.cpp tests the same bit through its own
// constant, so the two values must stay equal.
constexpr int kVehicleFlagsPredicted = 4;
// World units a replay may end away from last frame's place before it counts as a miss. Smaller
// differences never reach predictedError.
constexpr float kMissDistance = 0.1f;

// Kept between frames on purpose: ResetMove clears only the front part of a record, and
// CG_GetPredictMove hands out what the last replay left in it.
pmove_t cg_pmove[MAX_LOCAL_CLIENTS];

constexpr int kMaxItemEntities = 512;

// Points at client entities, not at copies, so a pickup marked through this list shows on the
// entity itself. Only the first cg_itemEntityCount slots are meaningful.
centity_t *cg_itemEntities[kMaxItemEntities];
int cg_itemEntityCount;
// The client the list was built for, or -1 when there is no list.
int itemListLocalClient = -1;
// The client time at which an item was last predicted picked up, by entity number.
int s_itemPickupTime[CG_MAX_SNAPSHOT_ENTITIES];

bool SameOrigin(const vec3_t a, const vec3_t b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool InVehicleSeat(const player_state_t &ps)
{
    return (ps.eFlags & EF_VEHICLE) && ps.vehiclePos >= 1 && ps.vehiclePos <= 4;
}

// The shortest way from one angle to the other, by the fraction.
float LerpAngleShortest(float from, float to, float f)
{
    // Whole turns are taken out of the difference, leaving at most half a turn either way. From
    // 350 to 10 the difference is -340, which becomes 20, so the halfway result is 360. The result
    // is not brought back into 0 to 360.
    float delta = to - from;
    delta -= std::round(delta / 360.0f) * 360.0f;
    return from + delta * f;
}

void ClearCursorHint(player_state_t *ps)
{
    // Without a hint, the string and entity that belong to it are set to their "none" values, so
    // stale ones cannot be read as a live hint.
    if (ps->cursorHint)
        return;
    ps->cursorHintString = -1;
    ps->cursorHintEntIndex = ENTITYNUM_NONE;
}

// True when a demo's two snapshots lie on either side of a respawn. Blending them would slide the
// player from the place of death to the spawn point, so the caller then keeps the newer snapshot
// unblended.
bool DemoDeadToAlive(const CgameGlobals *cgameGlob)
{
    return cgameGlob->demoType && cgameGlob->snap->ps.pm_type > PM_LASTSTAND_TRANSITION &&
           cgameGlob->nextSnap->ps.pm_type < PM_LASTSTAND;
}

// Expects predictedPlayerState to be a copy of the next snapshot's state already: on the early
// return the vehicle state stays as that copy has it.
void InterpolateVehicle(CgameGlobals *cgameGlob, float f)
{
    player_state_t *out = &cgameGlob->predictedPlayerState;
    const PlayerVehicleState &prev = cgameGlob->snap->ps.vehicleState;
    const PlayerVehicleState &next = cgameGlob->nextSnap->ps.vehicleState;
    if (next.entity == ENTITYNUM_NONE || !(next.flags & kVehicleFlagsPredicted))
        return;
    PlayerVehicleState &vehicle = out->vehicleState;
    // Two snapshots of the same vehicle can be blended. After a change of vehicle the older state
    // describes another one, so the place is taken from the new vehicle's client entity.
    if (prev.entity == next.entity) {
        Vec3Lerp(prev.origin, next.origin, f, vehicle.origin);
        Vec3Lerp(prev.angVelocity, next.angVelocity, f, vehicle.angVelocity);
        for (int i = 0; i < 3; ++i)
            vehicle.angles[i] = LerpAngleShortest(prev.angles[i], next.angles[i], f);
        for (int i = 0; i < 2; ++i) {
            vehicle.tiltVelocity[i] = Lerp(prev.tiltVelocity[i], next.tiltVelocity[i], f);
            vehicle.tilt[i] = LerpAngleShortest(prev.tilt[i], next.tilt[i], f);
        }
        vehicle.flags = next.flags;
    } else {
        vehicle = PlayerVehicleState{};
        // The vehicle's number came with the snapshot.
        if (next.entity >= 0 && next.entity < CG_MAX_SNAPSHOT_ENTITIES) {
            const centity_t *cent = CG_GetEntity(cgameGlob->localClientNum, next.entity);
            Vec3Copy(cent->pose.origin, vehicle.origin);
            Vec3Copy(cent->pose.angles, vehicle.angles);
        }
    }
    // Set after both branches because the second one has just cleared the whole state, the entity
    // number included.
    vehicle.entity = next.entity;
    cgameGlob->predictedVehicleEntity = next.entity;
}

// The newest command's angles, without a time step.
void GrabViewAngles(int localClientNum, player_state_t *ps)
{
    user_cmd_t cmd{};
    if (CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd))
        PM_UpdateViewAngles(localClientNum, ps, 0, &cmd, PMOVE_HANDLER_CLIENT);
}

float ShowMiss()
{
    return static_cast<float>(CG_DvarInt("cg_showmiss", 0));
}

// The replay reached where the last frame's prediction ended: a different place is a miss.
void CheckPredictionError(CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const bool showMiss = ShowMiss() != 0.0f;
    if (showMiss && !SameOrigin(cgameGlob->lastPredicted.origin, ps.origin))
        Com_Printf(kPrintChannel, "prediction error\n");
    vec3_t delta;
    // The difference points from the new place back to the old one. Added to the new origin it
    // gives the place the player was last shown at, so the view can start there and drift over.
    Vec3Sub(cgameGlob->lastPredicted.origin, ps.origin, delta);
    const float length = Vec3Length(delta);
    // The negated test also returns when the length is not a number, which keeps such a value out
    // of the stored error.
    if (!(length > kMissDistance))
        return;
    if (showMiss)
        Com_Printf(kPrintChannel, "Prediction miss: %f\n", length);
    const float decay = CG_DvarFloat("cg_errorDecay", 100.0f);
    // A decay time of zero drops the older error and also keeps the division below from dividing
    // by zero.
    if (decay == 0.0f) {
        Vec3Clear(cgameGlob->predictedError);
    } else {
        // What is left of the older error fades linearly. With a decay of 100 and 40 ms since the
        // last miss, f is 0.6 and six tenths of it remain; after 100 ms or more nothing does.
        float f = (decay - static_cast<float>(cgameGlob->time - cgameGlob->predictedErrorTime)) / decay;
        if (f < 0.0f)
            f = 0.0f;
        if (showMiss && f > 0.0f)
            Com_Printf(kPrintChannel, "Double prediction decay: %f\n", f);
        Vec3Scale(cgameGlob->predictedError, f, cgameGlob->predictedError);
    }
    // The new miss is added to the faded rest of the old one, so a second miss during the decay
    // does not make the view jump.
    Vec3Add(cgameGlob->predictedError, delta, cgameGlob->predictedError);
    cgameGlob->predictedErrorTime = cgameGlob->oldTime;
}

// One replayed command; in a vehicle seat the turn the move makes goes to the client's angles.
void RunCommand(int localClientNum, CgameGlobals *cgameGlob, pmove_t *pm, int cmdNumber)
{
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    // Nothing predicted yet (the cleared record at time 0) is no place to miss from.
    if (ps->commandTime == cgameGlob->lastPredicted.commandTime && cgameGlob->lastPredicted.commandTime != 0)
        CheckPredictionError(cgameGlob);
    vec3_t oldDeltaAngles;
    // Taken before the move, since it is the only record of what the move turned.
    Vec3Copy(ps->delta_angles, oldDeltaAngles);
    BG_PlayerMove(pm);
    if (InVehicleSeat(*ps)) {
        vec3_t change;
        Vec3Sub(ps->delta_angles, oldDeltaAngles, change);
        // The turn is handed to the client's angles for this command and then taken back out of
        // delta_angles. Left in both places it would be counted twice.
        CL_AdjustUserCmdAngles(localClientNum, cmdNumber, change);
        Vec3Copy(oldDeltaAngles, ps->delta_angles);
    }
}

// A sight whose overlay shows starts off its aim by a random error once each time it comes up.
void UpdateAdsViewError(int localClientNum, CgameGlobals *cgameGlob)
{
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    const Weapon weapon = CG_GetPlayerViewWeapon(&ps, localClientNum);
    const WeaponDef *def = BG_GetKnownWeaponDef(weapon);
    if (!(static_cast<uint32_t>(cgameGlob->nextSnap->ps.otherFlags) & kOtherFlagsAds) || !def ||
        !CG_IsAdsOverlayShown(localClientNum) || def->adsViewErrorMax == 0.0f) {
        // Clearing the mark here is what allows a new error the next time the overlay comes up.
        // While the overlay stays shown the mark holds and the error is not drawn again.
        cgameGlob->adsViewErrorApplied = 0;
        return;
    }
    if (cgameGlob->adsViewErrorApplied)
        return;
    cgameGlob->adsViewErrorApplied = 1;
    const float size = RandomFloatRange(def->adsViewErrorMin, def->adsViewErrorMax);
    // A random direction on the full circle, in radians. The error's size is split by sine and
    // cosine over the first two angles, so it is equally likely on all sides: size 2 at angle 0
    // leaves the first angle alone and adds 2 to the second.
    const float angle = RandomFloat() * 6.2831855f;
    float *error = cgameGlob->adsViewErrorAngles;
    error[0] = AngleNormalize360(error[0] + std::sin(angle) * size);
    error[1] = AngleNormalize360(error[1] + std::cos(angle) * size);
}

// Runs after each replayed command, so an item passed over in the middle of a long frame is still
// met. Other movement types than these two pick nothing up.
void TouchItems(int localClientNum, const CgameGlobals *cgameGlob)
{
    const int pmType = cgameGlob->predictedPlayerState.pm_type;
    if (pmType != PM_NORMAL && pmType != PM_NORMAL_LINKED)
        return;
    for (int i = 0; i < cg_itemEntityCount; ++i) {
        centity_t *cent = cg_itemEntities[i];
        // The list holds entities that were items when it was built. It has to be rebuilt when
        // their next states change, or this fires.
        ASSERT_MSG((cent->nextState.eType == ET_ITEM), "(cent->nextState.eType == ET_ITEM)");
        CG_TouchItem(cent, localClientNum);
    }
}

void ResetMove(int localClientNum, CgameGlobals *cgameGlob, pmove_t *pm)
{
    // The record's scratch stays; the fields movement reads are set anew.
    const uint8_t *end = reinterpret_cast<const uint8_t *>(&pm->playerCollision);
    // Clears by byte range, so the order of fields in pmove_t matters: a field declared before
    // playerCollision starts at zero, while one from there on keeps its value from the last frame.
    std::fill(reinterpret_cast<uint8_t *>(pm), const_cast<uint8_t *>(end), uint8_t{0});
    pm->ps = &cgameGlob->predictedPlayerState;
    pm->localClientNum = localClientNum;
    pm->handler = PMOVE_HANDLER_CLIENT;
    pm->tracemask = cgameGlob->predictedPlayerState.pm_type < PM_DEAD ? kTraceMaskAlive : kTraceMaskDead;
    // For a spectator both masks end up the same: 0x2818011 and 0x810011 each become 0x800811.
    if (cgameGlob->nextSnap->ps.pm_type == PM_SPECTATOR)
        pm->tracemask = (pm->tracemask & static_cast<int>(0xFDFE7FFFu)) | 0x800;
    pm->stepChange = 0.0f;
    // Starting from the last known step time lets SmoothStep tell a new step from none: if the
    // move leaves it alone, the two times are still equal afterwards.
    pm->stepTime = cgameGlob->stepTime;
}

// Smooths the view height over a step up or down the move reported.
void SmoothStep(CgameGlobals *cgameGlob, const pmove_t *pm)
{
    // The setting is in seconds and the clock in milliseconds, so 0.1 gives 100.
    const float T = CG_DvarFloat("cg_viewZSmoothingTime", 0.1f) * 1000.0f;
    const float z = pm->stepChange;
    const int s = pm->stepTime;
    const int pmType = cgameGlob->nextSnap->ps.pm_type;
    const bool smoothable = pmType == PM_NORMAL || pmType == PM_NOCLIP || pmType == PM_UFO;
    // A new step counts only when the move changed the step time, the state was not reset, the
    // snapshot's movement type allows it and the height reaches the minimum. Smaller steps are
    // left unsmoothed.
    if (z != 0.0f && s != cgameGlob->stepTime && !cgameGlob->playerStateReset && smoothable &&
        std::fabs(z) >= CG_DvarFloat("cg_viewZSmoothingMin", 1.0f)) {
        float carry = 0.0f;
        const int since = s - cgameGlob->stepTime;
        // If the last step is still being smoothed, its unfinished part is carried into the new
        // one. With T at 100, an old offset of 8 and 25 ms between the steps, 6 is carried; a new
        // step of 10 makes 16, just at the default limit.
        if (static_cast<float>(cgameGlob->time - cgameGlob->stepTime) < T && since >= 0 &&
            static_cast<float>(since) < T)
            carry = (1.0f - static_cast<float>(since) / T) * cgameGlob->stepOffset;
        const float maxOffset = CG_DvarFloat("cg_viewZSmoothingMax", 16.0f);
        float offset = carry + z;
        if (offset > maxOffset)
            offset = maxOffset;
        if (offset < -maxOffset)
            offset = -maxOffset;
        cgameGlob->stepOffset = offset;
        cgameGlob->stepTime = s;
        return;
    }
    // The smoothing has run its full time, so the old offset must no longer be carried or applied.
    if (static_cast<float>(cgameGlob->time - cgameGlob->stepTime) > T)
        cgameGlob->stepOffset = 0.0f;
}

// Replays every command newer than the state; false when the window no longer holds them.
bool ReplayCommands(int localClientNum, CgameGlobals *cgameGlob, pmove_t *pm, bool *ran)
{
    const int current = CL_GetCurrentCmdNumber(localClientNum);
    // The oldest command held must not be newer than the snapshot, or the commands between are
    // gone and a replay would skip them.
    user_cmd_t oldest;
    // Checked before predictedPlayerState is touched, so on failure last frame's prediction stands
    // as it was.
    if (!CL_GetUserCmd(localClientNum, current - kCmdWindow, &oldest) ||
        oldest.serverTime > cgameGlob->nextSnap->ps.commandTime) {
        if (ShowMiss() != 0.0f)
            Com_Printf(kPrintChannel, "exceeded MAX_PACKET_BACKUP on commands\n");
        return false;
    }
    user_cmd_t latestCmd;
    CL_GetUserCmd(localClientNum, current, &latestCmd);
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    const snapshot_t *next = cgameGlob->nextSnap;
    // Within one snapshot the replay goes on from where the last frame left it and runs only
    // commands added since. A new snapshot starts it over, and so does standing on an entity other
    // than the world, so that all unacknowledged commands are run again.
    if (next->serverTime != cgameGlob->lastPredictedSnapTime ||
        (ps->groundEntityNum != ENTITYNUM_WORLD && ps->groundEntityNum != ENTITYNUM_NONE)) {
        cgameGlob->lastPredictedSnapTime = next->serverTime;
        *ps = next->ps;
    }
    // The snapshot's angles may just have been copied in. For a leaning rider they are replaced by
    // the angles last predicted.
    if ((ps->eFlags & EF_VEHICLE) && ps->vehiclePos >= 1 && ps->vehiclePos <= 4 && ps->leanf > 0.0f)
        Vec3Copy(cgameGlob->lastPredicted.viewangles, ps->viewangles);
    // A rider of a vehicle driven from its seat sits at the seat's tag. On a vehicle the replay
    // moves, that is the seat where the vehicle state the replay starts from has it: the vehicle
    // is drawn where the replay leaves it, and asking its model for the tag now would pose the
    // model at last frame's place for the rest of the frame.
    if (CG_IsPlayerInVehicle(localClientNum, cgameGlob->clientNum) &&
        !CG_IsPlayerInRemoteControlVehicle(localClientNum, cgameGlob->clientNum) &&
        !CG_SeatRiderOnPredictedVehicle(localClientNum, cgameGlob->clientNum, ps))
        CG_GetPlayerVehicleSeatTagForEnt(localClientNum, cgameGlob->clientNum, ps->origin, nullptr);
    // A linked player outside a vehicle starts from a blend of both snapshots. The call rewrites
    // the whole predicted state, command time included, so the replay below begins at the
    // snapshot's last command again.
    if ((ps->pm_type == PM_NORMAL_LINKED || ps->pm_type == PM_DEAD_LINKED ||
         (static_cast<uint32_t>(ps->linkFlags) & CG_LINKFLAGS_LINKED_VIEW)) &&
        !(ps->eFlags & EF_VEHICLE))
        CG_InterpolatePlayerState(localClientNum, false);
    // Comes after the steps that may replace the state, since the clamp values would be
    // overwritten otherwise, and before the move, which starts from this state.
    CG_InterpolateViewAngleClamp(localClientNum, ps);

    // When the snapshot already covers the newest command there is nothing to replay.
    if (next->ps.commandTime < latestCmd.serverTime) {
        for (int number = current - kCmdWindow; number <= current; ++number) {
            CL_GetUserCmd(localClientNum, number, &pm->cmd);
            // Skips commands the state already contains and those stamped later than the newest
            // one. With the state at 1000 and commands at 984, 1000, 1016 and 1032, only the last
            // two run.
            if (ps->commandTime >= pm->cmd.serverTime || pm->cmd.serverTime > latestCmd.serverTime)
                continue;
            // The move gets the command before it as well, so one whose predecessor is no longer
            // held is left out.
            if (!CL_GetUserCmd(localClientNum, number - 1, &pm->oldcmd))
                continue;
            const PixNamedEventScope event(PIXEventName("CL_GetUserCmd %d (%d,%d)", number, ps->commandTime,
                                                        cgameGlob->lastPredicted.commandTime));
            // The order matters: move, then seat the rider, then touch items, so the item test
            // sees the player's final place for this command.
            RunCommand(localClientNum, cgameGlob, pm, number);
            // The server's link seats the rider on the vehicle after every frame.
            CG_SeatRiderOnPredictedVehicle(localClientNum, cgameGlob->clientNum, ps);
            TouchItems(localClientNum, cgameGlob);
            *ran = true;
        }
        GjkCollision_DrawPlayer(pm);
    } else if (!cgameGlob->playerStateReset) {
        // Nothing was replayed, so the state may still hold the snapshot's older view angles.
        // Keeping the last predicted ones stops the view from snapping back; after a reset the
        // snapshot's angles are wanted.
        Vec3Copy(cgameGlob->lastPredicted.viewangles, ps->viewangles);
    }
    return true;
}

} // namespace

const pmove_t *CG_GetPredictMove(int localClientNum)
{
    ASSERT(localClientNum == 0);
    return &cg_pmove[localClientNum];
}

void CG_RegisterPredictMemory()
{
    track_static_alloc(cg_pmove, sizeof(cg_pmove), "cg_pmove", 11);
    track_static_alloc(cg_itemEntities, sizeof(cg_itemEntities), "cg_itemEntities", 11);
}

// Reads the type from the client entities, not from the snapshot's own list, so the entities must
// have received their next states before this is called. Numbers out of range are skipped, and the
// list stops at kMaxItemEntities.
void CG_BuildItemList(int localClientNum, const snapshot_t *nextSnap)
{
    ASSERT((Sys_IsMainThread()));
    cg_itemEntityCount = 0;
    itemListLocalClient = localClientNum;
    for (int i = 0; i < nextSnap->numEntities && cg_itemEntityCount < kMaxItemEntities; ++i) {
        const int number = nextSnap->entities[i].number;
        if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, number);
        if (cent->nextState.eType == ET_ITEM)
            cg_itemEntities[cg_itemEntityCount++] = cent;
    }
}

void CG_ClearItemList()
{
    cg_itemEntityCount = 0;
    itemListLocalClient = -1;
}

// The pickup times go too: one left behind could equal the client time of a later game and
// suppress a pickup there.
void CG_ShutdownPrediction()
{
    CG_ClearItemList();
    for (int &time : s_itemPickupTime)
        time = 0;
}

int CG_GetItemListLocalClient()
{
    return itemListLocalClient;
}

void CG_TouchItem(centity_t *cent, int localClientNum)
{
    if (!CG_DvarBool("cg_predictItems", true))
        return;
    const CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t *ps = &cgameGlob->predictedPlayerState;
    entity_state_t *item = &cent->nextState;
    const int number = item->number;
    if (number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
        return;
    // Several commands may be replayed at the same client time. The stored time lets an item give
    // its pickup event only once in that time.
    if (!BG_PlayerTouchesItem(ps, item, cgameGlob->time) || s_itemPickupTime[number] == cgameGlob->time)
        return;
    // Only an item whose weapon the player already holds is predicted. For a weapon that would be
    // new to him nothing is shown here.
    if (!BG_PlayerHasWeapon(ps, item->weapon) || !BG_CanItemBeGrabbed(item, ps, 1))
        return;
    // The mark is made on the entity's next state, so it hides the item until that state is
    // written again.
    item->lerp.eFlags |= EF_NODRAW;
    s_itemPickupTime[number] = cgameGlob->time;
    CG_PickupEvent(localClientNum, ps->clientNum, EV_ITEM_PICKUP, item->weapon, true);
}

bool CG_UsesViewAngleClamp(const snapshot_t *snapshot)
{
    const player_state_t &ps = snapshot->ps;
    // These three cases clamp whatever else the state says; a plain vehicle rider needs the
    // vehicle's definition looked up below.
    if (ps.pm_type == PM_NORMAL_LINKED || (ps.eFlags & EF_TURRET) ||
        (static_cast<uint32_t>(ps.linkFlags) & CG_LINKFLAGS_LINKED_VIEW))
        return true;
    // A vehicle whose definition clamps its driver's view; the number came with the snapshot.
    const int locked = ps.viewlocked_entNum;
    if (!(ps.eFlags & EF_VEHICLE) || locked < 0 || locked >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    const centity_t *vehicle = CG_GetEntity(0, locked);
    // An entity absent from the next snapshot may still hold an older vehicle's data, so its
    // definition is not asked for.
    if (!(vehicle->flags & CENT_FLAG_NEXT_VALID))
        return false;
    const VehicleDef *def = CG_GetVehicleDef(vehicle);
    return def && def->turretClampPlayerView;
}

void CG_InterpolateViewAngleClamp(int localClientNum, player_state_t *ps)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    // The older snapshot decides. When it has no clamp, ps keeps the values it came with.
    if (!CG_UsesViewAngleClamp(cgameGlob->snap))
        return;
    const float f = cgameGlob->frameInterpolation;
    const player_state_t &prev = cgameGlob->snap->ps;
    const player_state_t &next = cgameGlob->nextSnap->ps;
    for (int i = 0; i < 2; ++i) {
        // The base is a direction and goes the short way round; the range is a width, so it is
        // blended as a plain number.
        ps->viewAngleClampBase[i] = LerpAngleShortest(prev.viewAngleClampBase[i], next.viewAngleClampBase[i], f);
        ps->viewAngleClampRange[i] = Lerp(prev.viewAngleClampRange[i], next.viewAngleClampRange[i], f);
    }
}

void CG_InterpolatePlayerState(int localClientNum, bool grabAngles)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob->snap && cgameGlob->nextSnap);
    const float f = cgameGlob->frameInterpolation;
    const player_state_t &prev = cgameGlob->snap->ps;
    const player_state_t &next = cgameGlob->nextSnap->ps;
    player_state_t *out = &cgameGlob->predictedPlayerState;
    *out = next;
    // For the player's own view the newest command's angles replace the snapshot's, so turning
    // does not wait for the server. The blending of angles further down is then skipped, as it
    // would undo this.
    if (grabAngles)
        GrabViewAngles(localClientNum, out);
    // With no time between the snapshots, or across a demo respawn, the copy of the next state is
    // already the result.
    if (cgameGlob->snap->serverTime >= cgameGlob->nextSnap->serverTime || DemoDeadToAlive(cgameGlob))
        return;
    // The cycle wraps at 256 and always runs forward.
    const int nextBob = next.bobCycle < prev.bobCycle ? next.bobCycle + 256 : next.bobCycle;
    // From 250 to 4 the target becomes 260, so halfway gives 255 and not 127.
    out->bobCycle = prev.bobCycle + static_cast<int>(static_cast<float>(nextBob - prev.bobCycle) * f);
    out->aimSpreadScale = Lerp(prev.aimSpreadScale, next.aimSpreadScale, f);
    Vec3Lerp(prev.origin, next.origin, f, out->origin);
    Vec3Lerp(prev.velocity, next.velocity, f, out->velocity);
    if (!grabAngles && !(static_cast<uint32_t>(next.otherFlags) & kOtherFlagsNoAngleLerp)) {
        for (int i = 0; i < 3; ++i) {
            out->viewangles[i] = LerpAngleShortest(prev.viewangles[i], next.viewangles[i], f);
            out->delta_angles[i] = LerpAngleShortest(prev.delta_angles[i], next.delta_angles[i], f);
        }
        // The link angles are blended only if the older snapshot was linked too. Otherwise its
        // angles mean nothing here and the next snapshot's stay.
        if ((static_cast<uint32_t>(prev.linkFlags) & CG_LINKFLAGS_LINKED_VIEW) || prev.pm_type == PM_NORMAL_LINKED) {
            for (int i = 0; i < 3; ++i)
                out->linkAngles[i] = LerpAngleShortest(prev.linkAngles[i], next.linkAngles[i], f);
        }
    }
    // Without a height change in progress the next snapshot's height is taken at once.
    out->viewHeightCurrent =
        next.viewHeightLerpTime ? Lerp(prev.viewHeightCurrent, next.viewHeightCurrent, f) : next.viewHeightCurrent;
    out->leanf = Lerp(prev.leanf, next.leanf, f);
    // Entering or leaving a vehicle between the snapshots sets exactly one of the two flags. The
    // weapon fraction is then not blended and stays at the next snapshot's value.
    if (!((prev.eFlags ^ next.eFlags) & EF_VEHICLE))
        out->fWeaponPosFrac = Lerp(prev.fWeaponPosFrac, next.fWeaponPosFrac, f);
    ClearCursorHint(out);
    CG_InterpolateViewAngleClamp(localClientNum, out);
    InterpolateVehicle(cgameGlob, f);
}

void CG_PredictPlayerState(int localClientNum)
{
    ASSERT((Sys_IsMainThread()));
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob->nextSnap);
    if (Demo_IsFreeCamera()) {
        // The state is still interpolated, so the player seen from the free camera keeps moving;
        // the newest command steers the camera instead of the player.
        CG_InterpolatePlayerState(localClientNum, false);
        user_cmd_t cmd{};
        if (!Demo_IsCreateHighlightReelMode() &&
            CL_GetUserCmd(localClientNum, CL_GetCurrentCmdNumber(localClientNum), &cmd))
            Demo_MoveFreeCamera(localClientNum, &cmd);
        // The entity the roaming camera may lock onto is searched again each frame from where it now is.
        Demo_UpdateLockCandidate(localClientNum);
        return;
    }
    // Demos and followed players show somebody else's view, so the local command's angles are not
    // used, unlike in the case below.
    if (cgameGlob->demoType || (static_cast<uint32_t>(cgameGlob->nextSnap->ps.otherFlags) & CG_OTHERFLAGS_FOLLOWING)) {
        CG_InterpolatePlayerState(localClientNum, false);
        return;
    }
    if (CG_DvarBool("cg_nopredict", false) || CG_DvarBool("g_synchronousClients", false)) {
        CG_InterpolatePlayerState(localClientNum, true);
        return;
    }
    pmove_t *pm = &cg_pmove[localClientNum];
    ResetMove(localClientNum, cgameGlob, pm);
    bool ran = false;
    // With the commands lost, the hint and the step offset are left as the last frame had them.
    if (!ReplayCommands(localClientNum, cgameGlob, pm, &ran))
        return;
    const int showMiss = CG_DvarInt("cg_showmiss", 0);
    if (showMiss > 1)
        Com_Printf(kPrintChannel, "[%i : %i] ", cgameGlob->lastPredicted.commandTime, cgameGlob->time);
    if (showMiss && !ran)
        Com_Printf(kPrintChannel, "no prediction run\n");
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    if (ps->pm_flags & kPmFrozenFlag)
        CL_SetStance(localClientNum, 0);
    ClearCursorHint(ps);
    SmoothStep(cgameGlob, pm);
}

// Time and origin belong together: the next replay compares places only when it stands at exactly
// this command time. It must therefore be called after the frame's prediction is complete.
void CG_SaveLastPredicted(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    cgameGlob->lastPredicted.commandTime = ps.commandTime;
    Vec3Copy(ps.origin, cgameGlob->lastPredicted.origin);
    Vec3Copy(ps.viewangles, cgameGlob->lastPredicted.viewangles);
    CG_StorePlayerStateTransition(&ps, &cgameGlob->lastPredicted.transition);
}

// The zeroed command time also switches the miss test in RunCommand off until a new prediction is
// saved.
void CG_ClearLastPredicted(int localClientNum)
{
    CG_GetRunningLocalClientGlobals(localClientNum)->lastPredicted = cg_last_predicted_t{};
}

void CG_UpdatePredictedPlayer(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetRunningLocalClientGlobals(localClientNum);
    // This and the weapon fraction have to be read before the prediction overwrites them.
    cgameGlob->prevAimSpreadScale = cgameGlob->predictedPlayerState.aimSpreadScale;
    const float prevWeaponPosFrac = cgameGlob->predictedPlayerState.fWeaponPosFrac;
    CG_PredictPlayerState(localClientNum);
    player_state_t *ps = &cgameGlob->predictedPlayerState;
    // The aim moving into the sight zooms by the weapon's in fraction, moving out by its out
    // fraction; a still aim keeps the last direction.
    if (ps->fWeaponPosFrac > prevWeaponPosFrac)
        cgameGlob->zoomingIn = 1;
    else if (ps->fWeaponPosFrac < prevWeaponPosFrac)
        cgameGlob->zoomingIn = 0;

    // The player's number came with the snapshot.
    if (ps->clientNum < 0 || ps->clientNum >= CG_MAX_CLIENTS)
        return;
    centity_t *own = CG_GetEntity(localClientNum, ps->clientNum);
    Vec3Copy(ps->origin, own->pose.origin);
    BG_EvaluateTrajectoryFast(&own->prevState.apos, cgameGlob->time, own->pose.angles);
    UpdateAdsViewError(localClientNum, cgameGlob);

    centity_t *cent = &cgameGlob->predictedPlayerEntity;
    // In a demo the callback follows a change of movement type between the snapshots. In live play
    // it runs while the player's own entity is not in the next snapshot and he moves normally.
    const bool changed = cgameGlob->demoType ? cgameGlob->snap->ps.pm_type != cgameGlob->nextSnap->ps.pm_type
                                             : (!(own->flags & CENT_FLAG_NEXT_VALID) && ps->pm_type == PM_NORMAL);
    if (changed || cent->nextState.number != ps->clientNum) {
        const PixNamedEventScope event("CScript: localClientChangedCB");
        // The number is set before the callback, so a script that looks at the entity finds the
        // new player.
        cent->nextState.number = ps->clientNum;
        CG_RunClientCallback(localClientNum, CG_SCRIPT_LOCAL_CLIENT_CHANGED, true);
    }
    BG_PlayerStateToEntityStateEx(ps, &cent->nextState, 0, BG_SIDE_CLIENT);
    cent->flags |= CENT_FLAG_NEXT_VALID;
    // Both ends of the interpolation get the same predicted state. Blending them changes nothing,
    // and the entity is drawn exactly where the prediction put it.
    cent->prevState = cent->nextState.lerp;
    if (static_cast<uint32_t>(ps->eFlags2) & EF2_REMOTE_CONTROL) {
        // Written to both states again, since the conversion above has already filled these angles
        // from the player state.
        Vec3Copy(ps->linkAngles, cent->prevState.apos.trBase);
        Vec3Copy(ps->linkAngles, cent->nextState.lerp.apos.trBase);
    }
    AimAssist_UpdatePlayerState(localClientNum, ps);
    // This and the vehicle state below are handed over before CL_SendCmd, so a packet sent there
    // follows this frame's prediction.
    CL_SetUserCmdOrigin(localClientNum, ps->origin, ps->velocity, ps->bobCycle, ps->movementDir);
    CG_PredictPlayerVehicle(localClientNum, ps);
    cgameGlob->predictedVehicleEntity = ps->vehicleState.entity;
    CL_SetPredictedVehicle(localClientNum, &ps->vehicleState, true);
    // The commands just predicted go to the server now when the packet rate lets them.
    CL_SendCmd(localClientNum);
}

namespace {

// The client game's side of the player's sweep: the world as the server traces it, then the
// client entities through the client game's capsule trace (which meets none until the entity
// collision tree exists).
void CG_PmoveTrace(TraceResults *results, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
                   int passEntityNum, int contentMask, IgnoreEntParams *params)
{
    IgnoreEntParams plain;
    if (!params) {
        // Callers may pass no parameters; a local set then stands in for the length of this call.
        // A set that was passed in has its content mask overwritten.
        IgnoreEntParams_InitWithBase(&plain, static_cast<uint32_t>(contentMask));
        params = &plain;
    }
    params->contentmask = static_cast<uint32_t>(contentMask);
    // The two traces order their vectors differently: here the end comes before the bounds, in
    // CG_TraceCapsule after them. All are vec3_t, so a mix-up would still compile.
    CM_BoxTrace(results, start, end, mins, maxs, contentMask, params);
    if (results->fraction != 1.0f) {
        Trace_SetHit(results, TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD);
        return;
    }
    CG_TraceCapsule(results, start, mins, maxs, end, passEntityNum, contentMask);
}

// A driver's command for the vehicle simulation. The vehicle a player drives moves with his own
// movement step, from the same command (the vehicle state of the player state); the client has no
// physics vehicle of its own to hand the command to, as the server's row has none.
void CG_PmoveSetVehDriverInputs(int, player_state_t *, const user_cmd_t *) {}

} // namespace


// The row is emptied first, so handlers not set here are null. ResetMove and GrabViewAngles both
// choose this row, so it must be filled before the first prediction.
void CG_InitPmoveHandlers()
{
    pmoveHandler_t *handler = &pmoveHandlers[PMOVE_HANDLER_CLIENT];
    *handler = {};
    handler->trace = CG_PmoveTrace;
    handler->setVehDriverInputs = CG_PmoveSetVehDriverInputs;
}

// No command may be replayed after this until the row is filled again.
void CG_ShutdownPmoveHandlers()
{
    pmoveHandlers[PMOVE_HANDLER_CLIENT] = {};
}
