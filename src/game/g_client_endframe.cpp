/*
 * Finishes a client's server frame: ClientEndFrame refreshes the flags mirrored from the session,
 * then sends the client by session state down an intermission, spectator or in-play path. The
 * in-play path settles movement type, link, damage feedback and pushing, and builds the entity
 * state and the compass word from the player state. The spectator path overwrites the client's own
 * player state with a followed client's archived one, so a ps.clientNum that differs from the
 * entity number later shows that the client must be spawned again as itself. The touch functions
 * and G_PlayerController are not called from that path.
 */
#include "game/g_client_endframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_item_touch.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_events.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "client/cl_debug.h"
#include "game/g_client.h"
#include "game/g_dvars.h"
#include "game/g_client_think.h"
#include "game/g_client_view.h"
#include "game/g_cmds.h"
#include "game/g_dobj.h"
#include "game/g_hudelem.h"
#include "game/g_main.h"
#include "game/g_player_link.h"
#include "game/g_player_model.h"
#include "game/g_scr_const.h"
#include "game/g_scr_physics_events.h"
#include "game/g_local.h"
#include "qcommon/netadr.h"
#include "game/g_tagging.h"
#include "game/g_use.h"
#include "game/g_vehicle_player.h"
#include "game/sentient.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_spawn.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/cm_world.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "server/sv_antilag.h"
#include "server/sv_game.h"
#include "server/sv_snapshot_archive.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"
#include "turret/turret.h"
#include "turret/turret_use.h"
#include "xanim/dobj.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj_skel.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    CLIENT_FLAG_NOCLIP = 0x1,
    CLIENT_FLAG_UFO = 0x2,
    CLIENT_FLAG_FROZEN = 0x4,
    CLIENT_FLAG_LOOK_ONLY = 0x10,
    PMF_FROZEN_CONTROLS = 1 << 11,
    PMF_PUSHED = 1 << 7,
    SVF_HITBOXES = 0x2,
    LINK_WEAPON_VIEW = 1 << 2,
    DAMAGE_FEEDBACK_MSEC = 500,
    DAMAGE_KICK_DELAY_MSEC = 20,
    SPREAD_SCALE_MAX = 255,
    ARCHIVE_RETRY_STEP_MSEC = 50,
    HUDELEM_UPDATE_ARCHIVAL = 1,
    HUDELEM_UPDATE_CURRENT = 2,
    ARCHIVE_DEPTH_MARGIN_MSEC = 1000,
    // The two limits are uneven so that a delta packs into nine bits as (d + 2) / 4 + 255: -1022
    // gives 0 and 1024 gives 511. Changing either one breaks the word built in
    // G_GetCompassPlayerInfo.
    COMPASS_DELTA_MIN = -1022,
    COMPASS_DELTA_MAX = 1024,
    PUSH_CONTENTS_ALT = 0x4000000,
};

game_client_t *ClientOf(int clientNum)
{
    return &level.clients[clientNum];
}

// Each team owns one bit of noSpectate and a set bit forbids it, so team 2 is watchable while bit
// value 4 is clear. A mask of 0 allows every team.
bool IsTeamWatchable(const game_client_t *client, int team)
{
    return !(client->sess.noSpectate & (1 << team));
}

// Session and level set-up of the frame, before the session decides the rest.
void BeginClientEndFrame(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // The spectator handler is the default for every path; PlayingClientEndFrame replaces it once
    // the entity is an ET_PLAYER.
    ent->handler = ENT_HANDLER_CLIENT_SPECTATOR;
    ps->deltaTime = 0;
    ps->gravity = G_ClientGravity(client, static_cast<int>(Dvar_GetFloat(bg_gravity)));
    ps->moveSpeedScaleMultiplier = client->sess.moveSpeedScaleMultiplier;
    // Clear-then-set mirrors the client flag both ways, so unfreezing a client takes effect at its
    // next end of frame without other code touching pm_flags.
    ps->pm_flags = (ps->pm_flags & ~PMF_FROZEN_CONTROLS) | ((client->clientFlags & CLIENT_FLAG_FROZEN) ? PMF_FROZEN_CONTROLS : 0);
    ps->otherFlags =
        (ps->otherFlags & ~OTHER_FLAG_LOOK_ONLY) | ((client->clientFlags & CLIENT_FLAG_LOOK_ONLY) ? OTHER_FLAG_LOOK_ONLY : 0);
}

// Runs before SetMovementType, which for a dead player takes back part of what is set here. In the
// other order a dead player would be damageable again and sent out as a live one.
void SetInPlay(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    ent->r.svFlags = static_cast<uint8_t>((ent->r.svFlags & ~SVF_NOCLIENT) | SVF_HITBOXES);
    ent->takedamage = 1;
    ps->otherFlags = (ps->otherFlags | OTHER_FLAG_PLAYING) & ~(OTHER_FLAG_CAN_CYCLE | OTHER_FLAG_CAN_FREELOOK);
    ps->viewmodelIndex = client->sess.viewmodelIndex;
    G_UpdatePlayerContents(ent);
    client->spreadScaleFired = 0;
    // The ping mark ends as soon as level.time reaches pingEndTime, so an end time of 5000 clears
    // it in the frame at 5000, not the one after.
    if (client->pingEndTime <= level.time)
        ps->eFlags &= ~EF_PINGED;
}

void SetOutOfPlay(game_entity_t *ent)
{
    ent->r.svFlags = static_cast<uint8_t>((ent->r.svFlags & ~SVF_HITBOXES) | SVF_NOCLIENT);
    ent->takedamage = 0;
}

// The vehicle whose definition a rider's view is locked to, or null.
const VehicleDef *RiddenVehicleDef(const player_state_t *ps)
{
    if (!(ps->eFlags & EF_VEHICLE) ||
        static_cast<unsigned>(ps->viewlocked_entNum) >= static_cast<unsigned>(MAX_GENTITY_COUNT) ||
        !g_entities[ps->viewlocked_entNum].vehicle)
        return nullptr;
    return BG_GetVehicleDef(g_entities[ps->viewlocked_entNum].vehicle->defIndex);
}

// The order of the tests is the priority: noclip and ufo win even over death, death over revive
// and last stand, and those over normal movement. With LINK_WEAPON_VIEW set, a dead player keeps
// whatever pm_type he had.
void SetMovementType(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    const bool linked = ent->tagInfo != nullptr;
    if (client->clientFlags & CLIENT_FLAG_NOCLIP) {
        ps->pm_type = PM_NOCLIP;
    } else if (client->clientFlags & CLIENT_FLAG_UFO) {
        ps->pm_type = PM_UFO;
    } else if (client->sess.sessionState == SESS_STATE_DEAD) {
        if (!(ps->linkFlags & LINK_WEAPON_VIEW))
            ps->pm_type = linked ? PM_DEAD_LINKED : PM_DEAD;
        // A player who dies aboard a helicopter stays in the snapshots with the craft.
        const VehicleDef *ridden = RiddenVehicleDef(ps);
        if (ridden && ridden->type == VEH_TYPE_HELICOPTER) {
            // Only the hit-box flag and damage are dropped here; SVF_NOCLIENT stays clear, which
            // is the difference from SetOutOfPlay.
            ent->r.svFlags = static_cast<uint8_t>(ent->r.svFlags & ~SVF_HITBOXES);
            ent->takedamage = 0;
        } else {
            SetOutOfPlay(ent);
        }
    } else if (client->reviveeFlag) {
        ps->pm_type = PM_REVIVEE;
    } else if (client->lastStandFlag) {
        // PM_LASTSTAND_TRANSITION is kept by the test after this one: with no flag above set,
        // nothing here resets it to normal, so the transition has to be ended by whoever started
        // it.
        ps->pm_type = PM_LASTSTAND;
    } else if (ps->pm_type != PM_LASTSTAND_TRANSITION) {
        ps->pm_type = linked && !(ps->linkFlags & LINK_WEAPON_VIEW) ? PM_NORMAL_LINKED : PM_NORMAL;
    }
}

// For a linked player this has the last word on pm_type: it replaces a revive or last-stand type
// chosen by SetMovementType, unless LINK_WEAPON_VIEW is set. Noclip and ufo return early, which
// also leaves a pending highlightRequest for a later frame.
void UpdateLinkedPlayer(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    if (client->clientFlags & (CLIENT_FLAG_NOCLIP | CLIENT_FLAG_UFO))
        return;
    if (ent->tagInfo) {
        // Reads the health stat, which UpdatePlayerEntityState refreshes from ent->health only
        // later in this frame.
        if (!(ps->linkFlags & LINK_WEAPON_VIEW))
            ps->pm_type = ps->stats[PS_STAT_HEALTH] > 0 ? PM_NORMAL_LINKED : PM_DEAD_LINKED;
        // The link must be updated before the copy: the player state takes its origin from the
        // entity here, and UpdatePlayerEntityState then builds the entity state from that player
        // state.
        G_UpdatePlayerLink(ent);
        Vec3Copy(ent->r.currentOrigin, ps->origin);
    } else {
        client->linkTagQuatValid = 0;
    }
    ps->otherFlags = (ps->otherFlags & ~OTHER_FLAG_HIGHLIGHT) | (ent->highlightRequest ? OTHER_FLAG_HIGHLIGHT : 0);
    // A highlight request is good for one frame; whoever wants the highlight to last must ask
    // again each frame.
    ent->highlightRequest = 0;
}

// A player driving a vehicle from afar keeps the vehicle's turret clamp around the vehicle's
// heading. Gunners are left alone: their seat placement gives their clamp. A rider whose view
// follows his guided missile has no vehicle view to clamp.
void FollowVehicleViewClamp(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    const player_state_t *ps = &client->ps;
    if (static_cast<unsigned>(ps->viewlocked_entNum) >= static_cast<unsigned>(MAX_GENTITY_COUNT) ||
        !g_entities[ps->viewlocked_entNum].vehicle)
        return;
    const game_entity_t *vehicle = &g_entities[ps->viewlocked_entNum];
    const VehicleDef *def = BG_GetVehicleDef(vehicle->vehicle->defIndex);
    ASSERT(def);
    if (def && def->turretClampPlayerView && !G_InPassengerSeat(ps))
        G_UpdatePlayerViewClamp(client, vehicle->r.currentAngles);
}

// Fills the player state first, then rebuilds the entity state from it, then patches what the
// rebuild does not decide: the interrupted flag and, for remote control or a weapon-view link, the
// base angles. Moving a patch above G_UpdateClientEntityState would expose it to being
// overwritten.
void UpdatePlayerEntityState(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    const bool interrupted = level.time - client->lastCmdTime > CONNECTION_INTERRUPTED_MSEC;
    ps->stats[PS_STAT_HEALTH] = ent->health;
    const int team = client->sess.cs.team;
    // The client's own satellite value wins when it is not zero; otherwise the team's applies. The
    // spyplane below follows the same rule.
    ps->satelliteTypeEnabled = client->hasSatellite ? client->hasSatellite : level.teamSatelliteType[team];
    ps->spyplaneTypeEnabled = client->hasSpyplane ? client->hasSpyplane : level.teamSpyplaneType[team];
    // The entity's loop sound survives the rebuild of its state from the player state.
    ps->loopSound = ent->s.loopSoundId;
    ps->loopSoundFade = ent->s.loopSoundFade;
    G_UpdateClientEntityState(ent);
    ent->s.lerp.eFlags =
        (ent->s.lerp.eFlags & ~EF_CONNECTION_INTERRUPTED) | (interrupted ? EF_CONNECTION_INTERRUPTED : 0);
    if ((ent->s.lerp.eFlags & EF_VEHICLE) && (ps->eFlags2 & EF2_REMOTE_CONTROL))
        FollowVehicleViewClamp(ent);
    if ((ps->eFlags2 & EF2_REMOTE_CONTROL) || (ps->linkFlags & LINK_WEAPON_VIEW))
        Vec3Copy(ent->r.currentAngles, ent->s.lerp.apos.trBase);
}

// Names one other player per frame. Remembering the shown client in lastCompassClient makes the
// next search start behind him, so several players take turns; an empty answer resets the memory
// and the next search starts at slot 0.
void UpdateCompass(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    vec3_t eye;
    G_GetPlayerEyeOrigin(ps, eye);
    ps->iCompassPlayerInfo = G_GetCompassPlayerInfo(ent, eye, client->lastCompassClient);
    if (!ps->iCompassPlayerInfo) {
        client->lastCompassClient = ENTITYNUM_NONE;
        return;
    }
    // The low six bits of the compass word are the client number, matching the packing in
    // G_GetCompassPlayerInfo.
    const int shown = ps->iCompassPlayerInfo & 0x3F;
    ASSERT(shown < MAX_GENTITY_CLIENTS);
    client->lastCompassClient = shown;
    const bool highlighted = level.gentities[shown].s.lerp.eFlags & EF_PINGED;
    ps->eFlags = (ps->eFlags & ~EF_COMPASS_CLIENT_PINGED) | (highlighted ? EF_COMPASS_CLIENT_PINGED : 0);
}

// A player on a turret works it this frame.
void RunTurretUser(game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    if (!(ps->eFlags & EF_TURRET) || static_cast<unsigned>(ps->viewlocked_entNum) >= MAX_GENTITY_COUNT)
        return;
    game_entity_t *turret = &g_entities[ps->viewlocked_entNum];
    // The turret runs only for its recorded owner, so a stale view lock on a turret that someone
    // else now holds does not work it.
    const bool owned = turret->r.ownerNum.isDefined() && turret->r.ownerNum.ent() == ent;
    ASSERT(owned);
    if (turret->pTurretInfo && owned)
        Turret_ClientFrame(turret);
}

// Hit-location debugging: a star at the bone of each hit box of the player's model, named with
// the bone and where it is.
void DrawHitBoxes(game_entity_t *ent)
{
    static const float kColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!g_debugLocDamage || !Dvar_GetBool(g_debugLocDamage) || !obj)
        return;
    int firstBone = 0;
    for (int m = 0; m < DObjGetNumModels(obj); ++m) {
        const XModel *model = DObjGetModel(obj, m);
        for (int i = 0; i < model->collSurfCount; ++i) {
            // Surface bone indices count within their own model, while the DObj numbers the bones
            // of all its models in a row. If the first model has 60 bones, bone 3 of the second is
            // bone 63, which is why firstBone grows by numBones after each model.
            const int bone = firstBone + model->collSurfs[i].boneIdx;
            vec3_t pos;
            G_DObjGetWorldBonePos(ent, bone, pos);
            CL_AddDebugStarWithText(pos, kColor, kColor, va("[%i] %.3f, %.3f, %.3f\n", bone, pos[0], pos[1], pos[2]),
                                    1.0f, 0);
        }
        firstBone += model->numBones;
    }
}

// The in-play part of the frame (after the session checks).
void PlayingClientEndFrame(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // SetInPlay gives the living player's defaults and the steps after it narrow them, so it has
    // to stay first.
    SetInPlay(ent);
    SetMovementType(ent);
    // Scales 0..255 to 0..1. It is taken before P_DamageFeedback raises aimSpreadScale, so the
    // spread added by a hit shows up in spreadScale only at the next in-play frame.
    client->spreadScale = ps->aimSpreadScale / 255.0f;
    UpdateLinkedPlayer(ent);
    P_DamageFeedback(ent);
    UpdatePlayerEntityState(ent);
    if (ent->health > 0)
        G_ClientPushPlayers(ent);
    UpdateCompass(ent);
    if (Com_SessionMode_IsZombiesGame())
        G_UpdateCrosshairTarget(ent);
    G_UpdateCursorHint(ent);
    if (ent->s.eType == ET_PLAYER) {
        // The handler decides which touch function the entity has, so a player at zero health or
        // below gets the dead handler in the same frame.
        ent->handler = ent->health <= 0 ? ENT_HANDLER_CLIENT_DEAD : ENT_HANDLER_CLIENT;
        G_UpdatePlayerModel(ent);
    }
    RunTurretUser(ent);
    if (G_InPassengerSeat(ps) && ent->r.ownerNum.isDefined())
        G_VehiclePositionPlayer(ent, ent->r.ownerNum.ent());
    DrawHitBoxes(ent);
    // Saved last so that it holds the finished state. G_GetClientArchivedPlayerState falls back on
    // it once the client has stopped playing and ps may hold somebody else's state.
    client->lastFramePs = *ps;
}

// Spectators

// The followed client's state delay ms ago (0: live), with the spectator's kill-cam entities.
bool GetFollowedState(game_entity_t *ent, int target, int *delay, player_state_t *out)
{
    game_client_t *client = ent->client;
    int health = 0;
    int otherFlags = 0;
    const bool onSpectatorTeam = client->sess.cs.team == TEAM_SPECTATOR;
    if (!SV_GetArchivedClientInfo(target, onSpectatorTeam, delay, out, nullptr, nullptr, &health, &otherFlags))
        return false;
    out->killCamEntity = client->sess.killCamEntity == -1 ? ENTITYNUM_NONE : client->sess.killCamEntity;
    out->killCamTargetEntity = client->sess.killCamTargetEntity;
    ASSERT(out->otherFlags & OTHER_FLAG_PLAYING);
    return true;
}

// The current HUD is the followed player's own for a true spectator watching it live, else the
// spectator's; the archived HUD of the shown state stays only for a delayed kill-cam view.
void ShowFollowedHud(game_entity_t *ent, int target)
{
    game_client_t *client = ent->client;
    const bool fromTarget = client->sess.cs.team == TEAM_SPECTATOR && ClientOf(target)->sess.archiveTime <= 0;
    HudElem_UpdateClient(client, fromTarget ? target : ent->s.number, HUDELEM_UPDATE_CURRENT);
    if (client->sess.archiveTime == 0 || client->sess.killCamEntity == -1)
        HudElem_ClearClientArrays(client, HUDELEM_UPDATE_ARCHIVAL);
}

// Replaces the whole player state, clientNum included; ClientEndFrame relies on that to notice
// when following has ended. The HUD step and the flag changes must come after the copy or they
// would be lost.
void ShowFollowedState(game_entity_t *ent, const player_state_t *shown, int target, bool forced)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    // The vote flag belongs to the watching client, not to the watched one, so it is carried
    // across the copy.
    const int keptEFlags = ps->eFlags & EF_VOTED;
    *ps = *shown;
    ps->eFlags = (ps->eFlags & ~EF_VOTED) | keptEFlags;
    ShowFollowedHud(ent, target);
    // Without clearing OTHER_FLAG_PLAYING, G_GetClientArchivedPlayerState would hand out the
    // followed player's state as this client's own.
    ps->otherFlags = (ps->otherFlags & ~OTHER_FLAG_PLAYING) | OTHER_FLAG_SHOWING_OTHER;
    // A forced follow, or a client limited to local players, gets neither cycling nor free look.
    if (forced || G_SpectatorOnlyLocalPlayers(client)) {
        ps->otherFlags &= ~(OTHER_FLAG_CAN_CYCLE | OTHER_FLAG_CAN_FREELOOK);
        return;
    }
    ps->otherFlags |= OTHER_FLAG_CAN_CYCLE;
    if (client->sess.noSpectate & NO_SPECTATE_FREELOOK)
        ps->otherFlags &= ~OTHER_FLAG_CAN_FREELOOK;
    else
        ps->otherFlags |= OTHER_FLAG_CAN_FREELOOK;
}

// The forced follow of "spectatorclient": back in 50 ms steps until the archive has the target,
// then free spectating. True when a state was shown.
bool RunForcedFollow(game_entity_t *ent, player_state_t *shown)
{
    game_client_t *client = ent->client;
    int target = client->sess.spectatorClient;
    client->currentSpectatingClient = target;
    const int depth = SV_GetEarliestArchivedClientInfoTime();
    for (;;) {
        if (client->sess.archiveTime < 0)
            client->sess.archiveTime = 0;
        int delay = client->sess.archiveTime - client->sess.psOffsetTime;
        // Keeps the view one second inside the archive. With a depth of 20000 ms the delay is
        // capped at 19000, and archiveTime is moved along with it so that the session agrees with
        // what is shown.
        if (delay > depth - ARCHIVE_DEPTH_MARGIN_MSEC) {
            delay = depth - ARCHIVE_DEPTH_MARGIN_MSEC;
            client->sess.archiveTime = client->sess.psOffsetTime + depth - ARCHIVE_DEPTH_MARGIN_MSEC;
        }
        if (GetFollowedState(ent, target, &delay, shown)) {
            if (!IsTeamWatchable(client, G_GetClientState(target)->team))
                return false;
            ShowFollowedState(ent, shown, target, true);
            return true;
        }
        // The last try is at archiveTime 0, which ends the loop. If the depth cap does not step
        // in, a start at 120 tries 120, 70, 20 and then -30 raised to 0 before giving up.
        if (client->sess.archiveTime <= 0) {
            G_StopFollowing(ent);
            return false;
        }
        const int killCamTarget = client->sess.killCamTargetEntity >= 0 && client->sess.killCamTargetEntity < MAX_GENTITY_CLIENTS
                                      ? client->sess.killCamTargetEntity
                                      : ent->s.number;
        // During a kill cam a missing target is swapped for the kill-cam target, or for the
        // spectator himself when that number is no client. The retry uses the same archiveTime,
        // and the swap happens at most once because target then equals killCamTarget.
        if (client->sess.killCamEntity != -1 && killCamTarget != target) {
            target = killCamTarget;
            client->currentSpectatingClient = target;
            continue;
        }
        client->sess.archiveTime -= ARCHIVE_RETRY_STEP_MSEC;
    }
}

bool HasArchivedState(game_entity_t *ent, int target, player_state_t *shown)
{
    int delay = ent->client->sess.psOffsetTime + ent->client->sess.archiveTime;
    return GetFollowedState(ent, target, &delay, shown);
}

void FollowNextPlayer(game_entity_t *ent)
{
    Cmd_FollowCycle_f(ent, 1);
}

void ShowNothing(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    G_StopFollowing(ent);
    ps->otherFlags &= ~OTHER_FLAG_CAN_FREELOOK;
    // Cycling stays on while at least one of these three teams may be watched.
    const bool noTeam = !IsTeamWatchable(client, TEAM_FREE) && !IsTeamWatchable(client, TEAM_ALLIES) &&
                        !IsTeamWatchable(client, TEAM_AXIS);
    if (noTeam)
        ps->otherFlags &= ~OTHER_FLAG_CAN_CYCLE;
    else
        ps->otherFlags |= OTHER_FLAG_CAN_CYCLE;
}

// Touches

enum : int {
    TOUCH_CONTENTS_VEHICLE = 0x8,
    TOUCH_CONTENTS_CLIENT = 0x40000000,
    TOUCH_CONTENTS_SENTIENT = 0x1C0000,
    TOUCH_CONTENTS_OTHER = 0x400000,
};

constexpr float TOUCH_GATHER_MARGIN = 20.0f;

// The order counts: a vehicle is classed as a vehicle whatever else it carries, then a client,
// then a sentient. The mask is used twice, for gathering and again against the contents of each
// entity found.
int TouchContentsMask(const game_entity_t *ent)
{
    if (ent->vehicle)
        return TOUCH_CONTENTS_VEHICLE;
    if (ent->client)
        return TOUCH_CONTENTS_CLIENT;
    return ent->sentient ? TOUCH_CONTENTS_SENTIENT : TOUCH_CONTENTS_OTHER;
}

// The toucher's box, its height raised to its width.
void TouchBox(const game_entity_t *ent, vec3_t mins, vec3_t maxs)
{
    const float *origin = ent->client ? ent->client->ps.origin : ent->r.currentOrigin;
    Vec3Add(origin, ent->r.mins, mins);
    Vec3Add(origin, ent->r.maxs, maxs);
    // A box 30 wide and 20 high is treated as 30 high, growing upwards only. A box already taller
    // than its width is left as it is.
    const float width = maxs[0] - mins[0];
    if (maxs[2] - mins[2] < width)
        maxs[2] = mins[2] + width;
}

bool HasTouch(const game_entity_t *ent)
{
    return entityHandlers[ent->handler].touch != nullptr;
}

bool IsHiddenFromToucher(const game_entity_t *toucher, const game_entity_t *hit)
{
    return toucher->client && ((hit->s.clientMask[0] >> toucher->s.number) & 1);
}

// Both entities hear "touch" with the other one.
void NotifyTouch(game_entity_t *a, game_entity_t *b)
{
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_SERVER))
        return;
    // A string no script ever named has nobody waiting on it.
    const unsigned int touch = SL_FindString("touch");
    if (!touch)
        return;
    // The parameter is pushed right before its own notify, which takes one. Each side therefore
    // needs its own push, and pushing both first would mix up the arguments.
    GScr_AddEntity(b);
    GScr_Notify(a, touch, 1);
    GScr_AddEntity(a);
    GScr_Notify(b, touch, 1);
}

// A use trigger's team selector keeps the actors of other teams (or of its excluded one) out.
bool TriggerKeepsActorOut(const game_entity_t *ent, const game_entity_t *trigger)
{
    return ent->actor && ent->sentient && G_IsUseTrigger(trigger) && G_TriggerTeamBlocks(trigger, ent->sentient->eTeam);
}

} // namespace

// Finds what the entity stands in now, as opposed to ClientImpacts, which is handed a list. A
// client gets through with normal, linked or last-stand movement types; others such as noclip or
// dead touch nothing.
void G_CheckEntityTouches(game_entity_t *ent)
{
    if (ent->client && ent->client->ps.pm_type > PM_NORMAL_LINKED &&
        (ent->client->ps.pm_type < PM_LASTSTAND || ent->client->ps.pm_type > PM_LASTSTAND_TRANSITION))
        return;
    const int mask = TouchContentsMask(ent);
    vec3_t gatherMins, gatherMaxs;
    for (int k = 0; k < 3; ++k) {
        gatherMins[k] = ent->r.absmin[k] - TOUCH_GATHER_MARGIN;
        gatherMaxs[k] = ent->r.absmax[k] + TOUCH_GATHER_MARGIN;
    }
    // The list is static and shared by all calls, so a touch function run from the loop below must
    // not lead back into this one while the list is being read.
    static int touched[MAX_GENTITY_COUNT];
    // A coarse gather with 20 units to spare; the exact test follows per entity. The spare room
    // matters because TouchBox may reach above the entity's own bounds.
    const int count = CM_AreaEntities(gatherMins, gatherMaxs, touched, MAX_GENTITY_COUNT, mask);
    vec3_t mins, maxs;
    TouchBox(ent, mins, maxs);
    for (int i = 0; i < count; ++i) {
        game_entity_t *hit = &level.gentities[touched[i]];
        if (hit == ent || !(hit->r.contents & mask) || hit->s.eType == ET_MISSILE)
            continue;
        // A pair is of interest when either side has a touch function; with none on both sides not
        // even the script notify is sent.
        if ((!HasTouch(hit) && !HasTouch(ent)) || IsHiddenFromToucher(ent, hit) || TriggerKeepsActorOut(ent, hit))
            continue;
        // Only players touch items, by the box around the item's position.
        const bool touches = hit->s.eType == ET_ITEM
                                 ? ent->client && BG_PlayerTouchesItem(&ent->client->ps, &hit->s, level.time)
                                 : SV_EntityTouchesBox(mins, maxs, hit);
        if (!touches)
            continue;
        NotifyTouch(hit, ent);
        if (HasTouch(hit))
            entityHandlers[hit->handler].touch(hit, ent, 1);
        // The entity's own touch function runs here only for actors. A player's runs in
        // ClientImpacts instead.
        if (ent->actor && HasTouch(ent))
            entityHandlers[ent->handler].touch(ent, hit, 1);
    }
}

// Handles the contacts collected for a client. Unlike G_CheckEntityTouches, it sends the script
// notify even when neither side has a touch function, and it runs both sides' functions.
void ClientImpacts(game_entity_t *ent, int touchCount, const int *touchList)
{
    const PixNamedEventScope profile("touchents");
    for (int i = 0; i < touchCount; ++i) {
        const int number = touchList[i];
        // Bad numbers and repeats are dropped by searching the part of the list already handled:
        // in 5, 9, 5 the third entry finds the first one and is skipped, so no entity is touched
        // twice for one move.
        if (number < 0 || number >= MAX_GENTITY_COUNT || std::find(touchList, touchList + i, number) != touchList + i)
            continue;
        game_entity_t *other = &level.gentities[number];
        NotifyTouch(other, ent);
        if (HasTouch(ent))
            entityHandlers[ent->handler].touch(ent, other, 1);
        if (HasTouch(other))
            entityHandlers[other->handler].touch(other, ent, 1);
    }
}

// The aim bones of the player's model, in the order of the controller state.
static const uint16_t scr_const_t::*const kPlayerControllerBones[AIM_BLEND_BONES] = {
    &scr_const_t::back_low, &scr_const_t::back_mid, &scr_const_t::back_up,
    &scr_const_t::neck,     &scr_const_t::head,     &scr_const_t::pelvis,
};

// Turns the aim blend angles into control angles on the server's model, limited to the bones asked
// for in partBits. The entity number doubles as the client number, so this is for player entities
// only; a bone the model lacks is skipped.
void G_PlayerController(const game_entity_t *ent, int *partBits)
{
    const clientinfo_t *ci = &level_bgs.clientinfo[ent->s.number];
    ASSERT(ci->infoValid);
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    const uint32_t *bits = reinterpret_cast<const uint32_t *>(partBits);
    for (int i = 0; i < AIM_BLEND_BONES; ++i) {
        uint8_t bone = DOBJ_BONE_NOT_LOOKED_UP;
        if (DObjGetBoneIndex(obj, scr_const.*kPlayerControllerBones[i], &bone))
            DObjSetControlTagAngles(obj, bits, bone, ci->aimBlend.bones[i]);
    }
}

game_entity_t *G_GetEntityForClient(int clientNum)
{
    return level.gentities + clientNum;
}

// Contents of 0 also take the player out of pushing and touching, since G_IsPushable wants an
// exact contents value and G_CheckEntityTouches masks the contents of whatever it hits.
void G_UpdatePlayerContents(game_entity_t *ent)
{
    const game_client_t *client = ent->client;
    if ((client->clientFlags & (CLIENT_FLAG_NOCLIP | CLIENT_FLAG_UFO)) ||
        client->sess.sessionState == SESS_STATE_DEAD)
        ent->r.contents = 0;
    else
        ent->r.contents = PLAYER_CONTENTS;
}

// Turns the damage gathered in client->damageCount into spread, a view kick and a damage event,
// then zeroes it so that one hit is reported once. Dead movement types return before that and
// leave the sum standing.
void P_DamageFeedback(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    if (ps->pm_type >= PM_DEAD)
        return;
    // Forgets the previous hit after 500 ms. This must come before the ping test further down,
    // which uses a damageCount of 0 to recognise the first hit after a quiet spell.
    if (level.time - client->kickTime > DAMAGE_FEEDBACK_MSEC)
        ps->damageCount = 0;
    if (client->damageCount <= 0 || client->sess.maxHealth <= 0)
        return;
    // Damage becomes a whole percentage of maximum health: 30 of 150 gives 20. One point of 150
    // gives 0, yet still raises the event, with its kick lifted to at least bg_viewKickMin by the
    // clamp.
    int count = client->damageCount * 100 / client->sess.maxHealth;
    if (count > DAMAGE_COUNT_MAX)
        count = DAMAGE_COUNT_MAX;
    ps->aimSpreadScale += static_cast<float>(count);
    if (ps->aimSpreadScale > static_cast<float>(SPREAD_SCALE_MAX))
        ps->aimSpreadScale = static_cast<float>(SPREAD_SCALE_MAX);
    float kick = Dvar_GetFloat(bg_viewKickScale) * static_cast<float>(count);
    if (PM_PlayerOrWeaponHasPerk(ps, BG_GetPerkIndexForName("specialty_bulletflinch")))
        kick *= Dvar_GetFloat(perk_damageKickReduction);
    kick = I_fclamp(kick, Dvar_GetFloat(bg_viewKickMin), Dvar_GetFloat(bg_viewKickMax));
    if (client->damageFromWorld) {
        client->kickAngles[0] = 0.0f;
        client->kickAngles[1] = -kick;
        // Damage from the world has no direction; 255 in both fields stands for that, and the kick
        // is pitch-free.
        ps->damagePitch = 255;
        ps->damageYaw = 255;
        client->damageFromWorld = 0;
    } else {
        vec3_t forward, right, up;
        AnglesToVectors(ps->viewangles, forward, right, up);
        // Left is the negated right axis.
        client->kickAngles[0] = Vec3Dot(client->damageDir, right) * kick;
        client->kickAngles[1] = Vec3Dot(client->damageDir, forward) * kick;
        // Angles are sent in 256ths of a turn, so 90 degrees becomes 64.
        ps->damagePitch = static_cast<int>(Vec3ToPitch(client->damageDir) * 256.0f / 360.0f);
        ps->damageYaw = static_cast<int>(Vec3ToYaw(client->damageDir) * 256.0f / 360.0f);
    }
    ++ps->damageEvent;
    client->kickTime = level.time - DAMAGE_KICK_DELAY_MSEC;
    // With a ping of 80, kickTime ends up at level.time - 20 + 40, or 20 ms ahead. Hits that
    // follow while damageCount is still set are not delayed. The test has to precede the
    // assignment of the new count.
    if (Dvar_GetBool(bg_serverDelayDamageKickForPing) && ps->damageCount == 0)
        client->kickTime += SV_GetClientPing(ent->s.number) / 2;
    ps->damageCount = count;
    client->damageCount = 0;
}

static bool G_IsPushable(const game_entity_t *ent)
{
    // Contents are compared whole, not by bit, so a player with any additional contents bit is not
    // pushed.
    return ent->client && ent->client->sess.sessionState == SESS_STATE_PLAYING &&
           (ent->r.contents == PLAYER_CONTENTS || ent->r.contents == PUSH_CONTENTS_ALT);
}

static bool G_BoundsOverlap(const game_entity_t *a, const game_entity_t *b)
{
    for (int k = 0; k < 3; ++k) {
        if (a->r.absmin[k] > b->r.absmax[k] || b->r.absmin[k] > a->r.absmax[k])
            return false;
    }
    return true;
}

// Vertical speed does not count: a player falling straight down is treated as standing and yields
// 0.
static float G_PushSpeed(const game_entity_t *ent)
{
    const float *v = ent->client->ps.velocity;
    return v[0] != 0.0f || v[1] != 0.0f ? Dvar_GetFloat(g_playerCollisionEjectSpeed) : 0.0f;
}

// Separates the entity from the first living player it overlaps, then returns, so one call settles
// one pair at most. Only horizontal velocity is replaced; falling or jumping goes on undisturbed.
void G_ClientPushPlayers(game_entity_t *ent)
{
    if (!G_IsPushable(ent))
        return;
    for (int i = 0; i < level.maxclients; ++i) {
        game_entity_t *other = &level.gentities[i];
        if (other == ent || !other->r.inuse || !G_IsPushable(other) || other->health <= 0)
            continue;
        if (!(other->client->ps.otherFlags & OTHER_FLAG_PLAYING) || !G_BoundsOverlap(ent, other))
            continue;
        vec3_t dir = {other->r.currentOrigin[0] - ent->r.currentOrigin[0],
                      other->r.currentOrigin[1] - ent->r.currentOrigin[1], 0.0f};
        // After the box test, this treats both players as circles. With maxs[0] of 15 each the
        // limit is 30, so centres 25 apart on both axes, about 35.4 in all, are left alone
        // although their boxes overlap.
        if (Vec2Length(dir) > ent->r.maxs[0] + other->r.maxs[0])
            continue;
        // The random offset gives a direction to push in even when both players stand on exactly
        // the same spot, where the difference is zero.
        dir[0] += G_CRandomFloat();
        dir[1] += G_CRandomFloat();
        Vec3Normalize(dir);
        float selfSpeed = G_PushSpeed(ent);
        float otherSpeed = G_PushSpeed(other);
        // If only one player moves, he alone is thrown back and the other's horizontal velocity
        // becomes zero. If both stand still, nobody would move, so their own ps.speed is used
        // instead.
        if (selfSpeed < 0.0001f && otherSpeed < 0.0001f) {
            selfSpeed = static_cast<float>(ent->client->ps.speed);
            otherSpeed = static_cast<float>(other->client->ps.speed);
        }
        player_state_t *a = &ent->client->ps;
        player_state_t *b = &other->client->ps;
        b->velocity[0] = dir[0] * otherSpeed;
        b->velocity[1] = dir[1] * otherSpeed;
        a->velocity[0] = -dir[0] * selfSpeed;
        a->velocity[1] = -dir[1] * selfSpeed;
        a->pm_time = b->pm_time = PLAYER_PUSH_MSEC;
        a->pm_flags |= PMF_PUSHED;
        b->pm_flags |= PMF_PUSHED;
        return;
    }
}

static int G_CompassDelta(float value)
{
    return static_cast<int>(value + 0.5f);
}

// Packs one player into a word, or returns 0 when there is nobody to show. Candidates are other
// playing clients, of the same team unless enemies are revealed, for whom SV_IsEntityVisible is
// false.
int G_GetCompassPlayerInfo(game_entity_t *ent, const vec3_t eye, int lastClient)
{
    const game_client_t *client = ent->client;
    const int team = client->sess.cs.team;
    if (team == TEAM_SPECTATOR)
        return 0;
    static DvarLookup s_showEnemies{"g_compassShowEnemies"};
    const dvar_t *showEnemies = Dvar_FindCached(&s_showEnemies);
    const bool enemies = (showEnemies && Dvar_GetBool(showEnemies)) || level.teamSatelliteType[team] ||
                         level.teamSpyplaneType[team] || client->hasSatellite || client->hasSpyplane;
    // Without a team there are no mates to show, so unless enemies are revealed the search can be
    // skipped.
    if (team == TEAM_FREE && !enemies)
        return 0;
    const int maxclients = Dvar_GetInt(com_maxclients);
    // After client 5 the search begins at 6, which keeps a low slot from being picked every frame.
    const int first = lastClient == ENTITYNUM_NONE ? 0 : lastClient + 1;
    for (int step = 0; step < maxclients; ++step) {
        const int i = (first + step) % MAX_GENTITY_CLIENTS;
        const game_entity_t *other = &level.gentities[i];
        if (other == ent || !other->r.inuse || !other->client ||
            other->client->sess.sessionState != SESS_STATE_PLAYING)
            continue;
        if (!enemies && other->client->sess.cs.team != team)
            continue;
        if (SV_IsEntityVisible(i))
            continue;
        int dx = G_CompassDelta(other->r.currentOrigin[0] - eye[0]);
        int dy = G_CompassDelta(other->r.currentOrigin[1] - eye[1]);
        // Both deltas are scaled by the larger one, which keeps the direction while bringing a
        // distant player to the rim. A dx of 4096 and dy of 2048 scale by 0.25 to 1024 and 512.
        const int over = std::abs(dx) > std::abs(dy) ? dx : dy;
        if (over < COMPASS_DELTA_MIN || over > COMPASS_DELTA_MAX) {
            const float scale = static_cast<float>(over < 0 ? COMPASS_DELTA_MIN : COMPASS_DELTA_MAX) / over;
            dx = static_cast<int>(dx * scale);
            dy = static_cast<int>(dy * scale);
        }
        // Still needed after scaling because the limits are uneven: dx -1024 with dy 1024 picks
        // dy, which is within range, so nothing is scaled and only this clamp brings dx to -1022.
        dx = dx < COMPASS_DELTA_MIN ? COMPASS_DELTA_MIN : (dx > COMPASS_DELTA_MAX ? COMPASS_DELTA_MAX : dx);
        dy = dy < COMPASS_DELTA_MIN ? COMPASS_DELTA_MIN : (dy > COMPASS_DELTA_MAX ? COMPASS_DELTA_MAX : dy);
        // The mask wraps negative angles: -90 degrees is -64, which becomes 192.
        const int yaw = static_cast<int>(other->client->ps.viewangles[1] * 256.0f / 360.0f) & 0xFF;
        // Bits 0-5 hold the client, 6-14 x, 15-23 y and 24-31 yaw. Deltas of 1024 and 512 are
        // stored as 511 and 383, in steps of four units.
        return i | (((dx + 2) / 4 + 255) << 6) | (((dy + 2) / 4 + 255) << 15) | (yaw << 24);
    }
    return 0;
}

// A team the session forbids can still be followed when the two clients count as local to each
// other: both on a local address, or both on matching addresses. The pointer difference gives the
// spectator's slot, so client must point into level.clients.
bool G_SpectatorCanFollow(const game_client_t *client, const client_state_t *target)
{
    if (target->team == TEAM_SPECTATOR)
        return false;
    if (IsTeamWatchable(client, target->team))
        return true;
    if (client->sess.noSpectate & NO_SPECTATE_LOCALPLAYERS)
        return false;
    const int self = static_cast<int>(client - level.clients);
    const netadr_t *a = SV_GetClientRemoteAddress(&svs.clients[self]);
    const netadr_t *b = SV_GetClientRemoteAddress(&svs.clients[target->clientIndex]);
    return (NET_IsLocalAddress(*a) && NET_IsLocalAddress(*b)) || NET_CompareAdr(*a, *b);
}

// True only when no team from TEAM_ALLIES to TEAM_EIGHT may be watched and local players are not
// forbidden either. TEAM_FREE is not looked at.
bool G_SpectatorOnlyLocalPlayers(const game_client_t *client)
{
    for (int team = TEAM_ALLIES; team <= TEAM_EIGHT; ++team) {
        if (IsTeamWatchable(client, team))
            return false;
    }
    return !(client->sess.noSpectate & NO_SPECTATE_LOCALPLAYERS);
}

// Gives the live state while playing, else the last played one if allowLast permits, else a zeroed
// state and false. The fallback is stamped with the current time, so its age cannot be told from
// commandTime.
bool G_GetClientArchivedPlayerState(int clientNum, player_state_t *out, bool allowLast)
{
    const game_client_t *client = ClientOf(clientNum);
    if (client->ps.otherFlags & OTHER_FLAG_PLAYING) {
        *out = client->ps;
    } else if ((client->lastFramePs.otherFlags & OTHER_FLAG_PLAYING) && allowLast) {
        *out = client->lastFramePs;
        out->commandTime = level.time;
        // The copy carries this frame's objectives, as the live state does.
        G_UpdateObjectiveToClient(clientNum, out);
    } else {
        std::memset(out, 0, sizeof(*out));
        return false;
    }
    return true;
}

// Freezes the client and takes him out of the world without replacing his player state, so his
// origin and view angles stay as they were.
void IntermissionClientEndFrame(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    SetOutOfPlay(ent);
    ent->r.contents = 0;
    ps->otherFlags &= ~(OTHER_FLAG_PLAYING | OTHER_FLAG_CAN_CYCLE | OTHER_FLAG_CAN_FREELOOK);
    ps->eFlags &= ~(EF_FIRING | EF_TALKING);
    ps->pm_type = PM_FROZEN;
    ps->viewmodelIndex = 0;
    ent->s.eType = ET_INVISIBLE;
}

void SpectatorClientEndFrame(game_entity_t *ent)
{
    const PixNamedEventScope profile("SpectatorClientEndFrame");
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    SetOutOfPlay(ent);
    ent->r.contents = 0;
    ps->otherFlags &= ~OTHER_FLAG_PLAYING;
    ent->s.eType = ET_INVISIBLE;
    Vec3Clear(client->aimAngles);
    // Static scratch space that each use fills again through GetFollowedState; nothing carries
    // over between clients.
    static player_state_t shown;
    if (client->sess.spectatorClient >= 0 && RunForcedFollow(ent, &shown))
        return;
    // Two reasons to move on to another player: free look is forbidden and nobody is followed, or
    // the followed client no longer has an archived state. The target is read only after both,
    // since either may change it.
    if (client->currentSpectatingClient < 0 && (client->sess.noSpectate & NO_SPECTATE_FREELOOK))
        FollowNextPlayer(ent);
    if ((ps->otherFlags & OTHER_FLAG_CAN_CYCLE) && client->currentSpectatingClient >= 0 &&
        !HasArchivedState(ent, client->currentSpectatingClient, &shown))
        FollowNextPlayer(ent);
    const int target = client->currentSpectatingClient;
    // The state is fetched again because the target may be new, and the right to follow is checked
    // each frame, so a target who changes to a forbidden team is dropped.
    if (target >= 0 && HasArchivedState(ent, target, &shown) && G_SpectatorCanFollow(client, G_GetClientState(target))) {
        ShowFollowedState(ent, &shown, target, false);
        return;
    }
    ShowNothing(ent);
}

void ClientEndFrame(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    BeginClientEndFrame(ent);
    // Changed looks rebuild the model instance in the in-play step.
    if (G_UpdateClientInfo(ent))
        level_bgs.clientinfo[ent->s.number].dobjDirty = 1;
    if (client->sess.connected == CON_CONNECTED) {
        if (Demo_IsRecording())
            Demo_SetClientSessionState(ent->s.number, client->sess.sessionState);
        if (client->sess.sessionState == SESS_STATE_INTERMISSION) {
            IntermissionClientEndFrame(ent);
        } else if (client->sess.sessionState == SESS_STATE_SPECTATOR) {
            SpectatorClientEndFrame(ent);
        } else if (client->ps.clientNum != ent->s.number) {
            // The player stopped following someone: back in place as itself.
            const vec3_t origin = {client->ps.origin[0], client->ps.origin[1], client->ps.origin[2]};
            // Origin and yaw are copied out first because the spawn rewrites the player state they
            // come from. Pitch and roll are dropped, so the player starts level. The normal
            // in-play step is left for the next frame.
            const vec3_t angles = {0.0f, client->ps.viewangles[1], 0.0f};
            ClientSpawn(ent, origin, angles);
            ASSERT(client->ps.clientNum == ent->s.number);
        } else {
            PlayingClientEndFrame(ent);
        }
    }
    // Cleared on every path, connected or not, so that the next frame gathers its buttons from
    // nothing.
    client->button_bitsSinceLastFrame = 0;
}
