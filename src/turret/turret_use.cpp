/*
 * Puts a player on a turret, runs the turret each frame while it is held, and takes the player off
 * again. Turret_Use records the owner, the stance and the spot to return to; Turret_ClientFrame
 * then drives aim, body placement and trigger; Turret_StopUse undoes the mount from what was
 * recorded. They share TurretInfo, the owner handle and the player's view lock, which have to stay
 * in step. Remote use wraps the same mount and leave with a flag on both entities. Arc limits are
 * offsets in degrees from the turret's own angles.
 */
#include "turret/turret_use.h"

#include <cmath>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_debug.h"
#include "clientscript/scr_vm_errors.h"
#include "game/g_debug_draw.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_spawn.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "turret/turret.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    PMF_PRONE = 0x1,
    PMF_DUCKED = 0x2,
    PMF_TURRET_BLOCKED = 0x800,
    OTHER_FLAG_TURRET_AIM = 0x4,
    OTHER_FLAG_TURRET_HOLD = 0x400,
    BUTTON_ATTACK_BIT = 31,
    CLIP_MASK_IGNORED = 0x2000000 | 0x8000,
    VIEWLOCK_SHOT_WINDOW = 200,
};

constexpr uint64_t kWeapFlagsNoMount = 0x1000000ull | 0x2ull | 0x40000ull | 0x100000ull;
constexpr float kAimThreshold = 0.05f;
const float kBlue[4] = {0, 0, 1, 1};
const float kYellow[4] = {1, 1, 0, 1};

// The view is turned into an offset from the turret's angles and then held to the arc. A turret
// yaw of 90, a view yaw of 150 and an arcMaxYaw of 45 give an offset of 60, so the gun gets 45.
void ClampGunToView(game_entity_t *turret, const float *viewangles)
{
    const TurretInfo *info = turret->pTurretInfo;
    float *gun = turret->s.lerp.u.turret.gunAngles;
    const float pitch = AngleDelta(viewangles[0], turret->r.currentAngles[0]);
    const float yaw = AngleDelta(viewangles[1], turret->r.currentAngles[1]);
    gun[0] = std::fmin(std::fmax(pitch, info->arcMinPitch), info->arcMaxPitch);
    gun[1] = std::fmin(std::fmax(yaw, info->arcMinYaw), info->arcMaxYaw);
    gun[2] = 0.0f;
}

// The clamp is kept as a centre and a half width. A turret yaw of 350 with a yaw arc of -30 to 60
// gives a range of 45 and a base of 350 + 60 - 45 = 365, normalised to 5.
void SetViewClamp(player_state_t *ps, const game_entity_t *turret)
{
    const TurretInfo *info = turret->pTurretInfo;
    ps->viewAngleClampRange[0] = (info->arcMaxPitch - info->arcMinPitch) * 0.5f;
    ps->viewAngleClampBase[0] =
        AngleNormalize360(turret->r.currentAngles[0] + info->arcMaxPitch - ps->viewAngleClampRange[0]);
    ps->viewAngleClampRange[1] = (info->arcMaxYaw - info->arcMinYaw) * 0.5f;
    ps->viewAngleClampBase[1] =
        AngleNormalize360(turret->r.currentAngles[1] + info->arcMaxYaw - ps->viewAngleClampRange[1]);
}

int StanceOf(const player_state_t *ps)
{
    // Prone is tested first, so it wins if both bits are set.
    if (ps->pm_flags & PMF_PRONE)
        return TURRET_STANCE_PRONE;
    return (ps->pm_flags & PMF_DUCKED) ? TURRET_STANCE_CROUCH : TURRET_STANCE_STAND;
}

void SetStanceBits(player_state_t *ps, int stance)
{
    ps->eFlags &= ~EF_TURRET;
    if (stance == TURRET_STANCE_PRONE)
        ps->eFlags |= EF_TURRET_PRONE;
    else if (stance == TURRET_STANCE_CROUCH)
        ps->eFlags |= EF_TURRET_DUCK;
    else
        ps->eFlags |= EF_TURRET;
}

void HorizontalDir(const vec3_t from, const vec3_t to, vec3_t out)
{
    out[0] = to[0] - from[0];
    out[1] = to[1] - from[1];
    out[2] = 0.0f;
    Vec3Normalize(out);
}

void YawDir(float yaw, vec3_t out)
{
    const vec3_t angles = {0.0f, yaw, 0.0f};
    AnglesToVectors(angles, out, nullptr, nullptr);
}

void NotifyOwnerChange(game_entity_t *turret, game_entity_t *player)
{
    GScr_Notify(turret, scr_const.turretownerchange, 0);
    GScr_Notify(player, scr_const.turretownerchange, 0);
}

// One side's yaw limit narrowed by the sweep toward it and then by the ground probe under it.
float LimitSide(game_entity_t *player, const game_entity_t *turret, const vec3_t start, float radius, float a,
                const vec3_t mins, const vec3_t maxs, bool debug)
{
    const float *base = turret->s.lerp.pos.trBase;
    const int mask = player->clipmask & ~CLIP_MASK_IGNORED;
    vec3_t dir, point;
    // The user stands behind the gun, hence the half turn: an offset of 0 is the point straight
    // behind the turret.
    YawDir(turret->r.currentAngles[1] + 180.0f + a, dir);
    Vec3Mad(base, radius, dir, point);
    point[2] = start[2];
    vec3_t first;
    Vec3Copy(point, first);
    const vec3_t firstTop = {first[0], first[1], first[2] + 20.0f};
    if (debug)
        CG_DebugLine(first, firstTop, kBlue, 0, 1000);
    const float original = a;
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, start, mins, maxs, point, player->s.number, mask, &params);
    // A blocked sweep keeps the same share of the angle: a limit of 60 with a fraction of 0.5
    // becomes 30. The sweep is a straight line between two points of the circle, so this only
    // approximates the free arc.
    if (trace.fraction < 1.0f)
        a *= trace.fraction;
    // The limit now walks back to zero in thirds until there is ground under it. A limit of 30
    // gives a step of -10 and probes at 30, 20 and 10; if none finds ground it ends at 0 and that
    // side is closed.
    const float step = -a / 3.0f;
    static const vec3_t probeMins = {-0.25f, -0.25f, 0.0f};
    static const vec3_t probeMaxs = {0.25f, 0.25f, 8.0f};
    while (a != 0.0f) {
        YawDir(turret->r.currentAngles[1] + 180.0f + a, dir);
        Vec3Mad(base, radius, dir, point);
        point[2] = start[2];
        const vec3_t below = {point[0], point[1], point[2] - 8.0f};
        G_TraceCapsule(&trace, point, probeMins, probeMaxs, below, player->s.number, mask, &params);
        const bool ground = trace.fraction < 1.0f;
        if (debug) {
            static const float green[4] = {0, 1, 0, 1};
            static const float red[4] = {1, 0, 0, 1};
            G_DebugBox(point, probeMins, probeMaxs, 0.0f, ground ? green : red, 0, 1000);
        }
        if (ground)
            break;
        const float next = a + step;
        // A change of sign means the step has passed straight behind the turret. Stopping at
        // exactly 0 ends the loop and keeps rounding from carrying the limit to the other side.
        a = (next > 0.0f) != (a > 0.0f) ? 0.0f : next;
    }
    if (debug && a != original)
        CG_DebugLine(first, firstTop, kYellow, 0, 1000);
    return a;
}

game_entity_t *UserOf(game_entity_t *turret)
{
    game_entity_t *user = Turret_HandleEnt(turret->r.ownerNum);
    ASSERT(user && user->client);
    return user;
}

} // namespace

bool Turret_IsUserInArc(const game_entity_t *turret, const game_entity_t *player)
{
    const TurretInfo *info = turret->pTurretInfo;
    // With arcMinYaw at or below zero and arcMaxYaw at or above it, this is half the width of the
    // arc. Limits of -30 and 60 give 45, and the centre lies 15 degrees from the turret's yaw.
    const float half = (std::fabs(info->arcMaxYaw) + std::fabs(info->arcMinYaw)) * 0.5f;
    vec3_t centre, toTurret;
    YawDir(AngleNormalize360(turret->r.currentAngles[1] + info->arcMinYaw + half), centre);
    // Taken from player to turret, the way the player would face at the gun, so standing behind
    // the turret gives a small angle. Height plays no part.
    HorizontalDir(player->r.currentOrigin, turret->r.currentOrigin, toTurret);
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN and
    // the comparison fails.
    const float dot = std::fmin(std::fmax(Vec3Dot(centre, toTurret), -1.0f), 1.0f);
    return std::acos(dot) * 180.0f / static_cast<float>(M_PI) <= half;
}

bool Turret_CanPlayerUse(const game_entity_t *turret, const game_entity_t *player)
{
    const TurretInfo *info = turret->pTurretInfo;
    if (!info || !(info->flags & TURRET_USABLE) || turret->active || !player->client)
        return false;
    const player_state_t *ps = &player->client->ps;
    return Turret_IsUserInArc(turret, player) && ps->grenadeTimeLeft == 0 && ps->groundEntityNum != ENTITYNUM_NONE &&
           !(ps->weapFlags & kWeapFlagsNoMount);
}

// The arc, grenade and ground tests of Turret_CanPlayerUse are not repeated here, so a caller that
// needs them must ask first. A turret in use is left alone without a message.
void Turret_Use(game_entity_t *turret, game_entity_t *player, game_entity_t *activator)
{
    if (!player->client || player->actor || player->s.number >= level.maxclients || turret->active)
        return;
    TurretInfo *info = turret->pTurretInfo;
    player_state_t *ps = &player->client->ps;
    player->active = 1;
    turret->active = 1;
    turret->r.ownerNum.setEnt(player);
    ps->viewlocked = PLAYER_VIEWLOCK_TURRET;
    ps->viewlocked_entNum = static_cast<int16_t>(turret->s.number);
    info->flags |= TURRET_JUST_MOUNTED;
    // Each mount starts from the spawn arc, so a yaw limit changed during an earlier use does not
    // carry over.
    info->arcMinYaw = info->spawnArcMinYaw;
    info->arcMaxYaw = info->spawnArcMaxYaw;
    vec3_t forward;
    AnglesToVectors(player->r.currentAngles, forward, nullptr, nullptr);
    // One unit back along the view from where the player stood; Turret_StopUse teleports the user
    // to this spot.
    Vec3Sub(player->r.currentOrigin, forward, info->userOrigin);
    info->prevStance = StanceOf(ps);
    SetStanceBits(ps, info->stance);
    ClampGunToView(turret, ps->viewangles);
    SetViewClamp(ps, turret);
    // Must follow SetViewClamp, because the limit shifts the base angle written there.
    if (Turret_IsMountedWeapon(turret))
        Turret_LimitUserYawByWorld(player, turret);
    NotifyOwnerChange(turret, player);
}

void Turret_ClientFrame(game_entity_t *turret)
{
    game_entity_t *user = UserOf(turret);
    // A remote user may keep the turret at zero health, since the flag stands in for the health
    // test.
    if (user->active == 1 && (user->health > 0 || (user->client->ps.eFlags2 & EF2_REMOTE_CONTROL))) {
        Turret_UpdateUser(turret, user);
        Turret_UpdateSounds(turret);
        return;
    }
    if (!Turret_IsMountedWeapon(turret)) {
        Turret_StopUse(turret);
        return;
    }
    // A mounted weapon is not given up here: the owner and the view lock stay, and only the user's
    // weapon state and turret flags change.
    user->client->ps.weaponstate = WEAPON_STATE_MOUNTED_FIRE;
    user->client->ps.eFlags &= ~EF_TURRET;
}

void Turret_UpdateUser(game_entity_t *turret, game_entity_t *user)
{
    ASSERT(turret->active && Turret_HandleEnt(turret->r.ownerNum) == user);
    TurretInfo *info = turret->pTurretInfo;
    Turret_UpdateUserAim(turret, user);
    if (!(turret->s.lerp.eFlags2 & EF2_REMOTE_CONTROL))
        Turret_PlaceUser(turret, user);
    // Until the fire time has run down triggerDown is left as it was, so letting go of the button
    // during this span goes unnoticed.
    if (info->fireTime >= 1)
        return;
    const player_state_t *ps = &user->client->ps;
    const bool held = (user->client->buttons >> BUTTON_ATTACK_BIT) & 1;
    if ((ps->pm_flags & PMF_TURRET_BLOCKED) || ps->weaponstate == WEAPON_STATE_MOUNTED ||
        (ps->otherFlags & OTHER_FLAG_TURRET_HOLD) || !held) {
        info->triggerDown = 0;
        return;
    }
    // A single-shot weapon needs triggerDown clear, so the button must be seen up between two
    // shots. Other fire types shoot on each frame that gets this far.
    if (BG_GetWeaponFireType(turret->s.weapon) != FIRETYPE_SINGLE_SHOT || !info->triggerDown) {
        info->triggerDown = 1;
        Turret_Fire(user, turret);
    }
}

void Turret_UpdateUserAim(game_entity_t *turret, game_entity_t *user)
{
    TurretInfo *info = turret->pTurretInfo;
    player_state_t *ps = &user->client->ps;
    const int fireTime = BG_GetFireTime(turret->s.weapon);
    // The shot lock lasts for the first part of the fire time. At a fire time of 500 it holds
    // while info->fireTime is 300 or more; at 200 or less the test against 1 is what ends it.
    const bool justShot =
        ps->viewlocked == PLAYER_VIEWLOCK_SHOT && info->fireTime >= 1 && info->fireTime >= fireTime - VIEWLOCK_SHOT_WINDOW;
    if (!justShot)
        ps->viewlocked = PLAYER_VIEWLOCK_TURRET;
    ASSERT(turret->s.number == static_cast<int16_t>(turret->s.number));
    ps->viewlocked_entNum = static_cast<int16_t>(turret->s.number);
    ClampGunToView(turret, ps->viewangles);
    const game_entity_t *locked = &g_entities[ps->viewlocked_entNum];
    if (locked->pTurretInfo) {
        turret->s.lerp.u.turret.heatVal = locked->pTurretInfo->heat * 0.01f;
        turret->s.lerp.u.turret.overheating = locked->pTurretInfo->overheating;
    }
    if (info->flags & TURRET_JUST_MOUNTED) {
        info->flags &= ~TURRET_JUST_MOUNTED;
        // The bit is flipped, not set: a change in it marks a jump, so clients do not blend from
        // the old state. Clearing the flag makes this happen once per mount.
        turret->s.lerp.eFlags ^= EF_TELEPORT_BIT;
    }
    if (ps->otherFlags & OTHER_FLAG_TURRET_AIM)
        Turret_UpdateRotationState(turret, turret->s.lerp.u.turret.gunAngles, info->prevGunAngles, kAimThreshold);
}

// Needs a current owner, because UserOf asserts one. Turret_ReleaseUser is the way in when there
// may be none.
void Turret_StopUse(game_entity_t *turret, bool freeMountedWeapon)
{
    game_entity_t *user = UserOf(turret);
    TurretInfo *info = turret->pTurretInfo;
    player_state_t *ps = &user->client->ps;
    info->fireSndDelay = 0;
    turret->s.loopSoundId = 0;
    turret->s.loopSoundFade = 0;
    if (info->prevStance != -1) {
        // Indexed by prevStance, so the order has to match the TURRET_STANCE values. The -1 stored
        // afterwards keeps the stance from being forced twice.
        static const int events[] = {EV_STANCE_FORCE_STAND, EV_STANCE_FORCE_CROUCH, EV_STANCE_FORCE_PRONE};
        G_AddEntityEvent(user, events[info->prevStance], 0);
        info->prevStance = -1;
    }
    if (turret->tagInfo && user->tagInfo && turret->tagInfo->parent == user->tagInfo->parent)
        G_DetachEntity(user);
    G_TeleportPlayer(user, info->userOrigin, turret->r.currentAngles);
    ps->eFlags &= ~EF_TURRET;
    ps->viewlocked = PLAYER_VIEWLOCK_NONE;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    user->active = 0;
    Turret_Deactivate(turret);
    turret->r.ownerNum.setEnt(nullptr);
    info->flags &= ~TURRET_JUST_MOUNTED;
    NotifyOwnerChange(turret, user);
    // Freeing comes last because the turret and its info are used up to this point.
    if (freeMountedWeapon && Turret_IsMountedWeapon(turret))
        G_FreeEntity(turret);
}

void Turret_ReleaseUser(game_entity_t *turret)
{
    if (turret->pTurretInfo && turret->r.ownerNum.isDefined())
        Turret_StopUse(turret);
}

void Turret_LimitUserYawByWorld(game_entity_t *player, game_entity_t *turret)
{
    TurretInfo *info = turret->pTurretInfo;
    player_state_t *ps = &player->client->ps;
    const float *base = turret->s.lerp.pos.trBase;
    const float *at = player->s.lerp.pos.trBase;
    const float dx = at[0] - base[0], dy = at[1] - base[1];
    // The sweeps run on a circle 24 units farther from the turret than the player stands.
    const float radius = std::sqrt(dx * dx + dy * dy) + 24.0f;
    vec3_t dir, start;
    HorizontalDir(base, at, dir);
    Vec3Mad(base, radius, dir, start);
    start[2] = at[2] + 4.0f;
    vec3_t mins, maxs;
    Vec3Copy(player->r.mins, mins);
    Vec3Copy(player->r.maxs, maxs);
    for (int i = 0; i < 2; ++i) {
        // The wider bounds keep about 5 units of room between the player and a wall at the limit.
        mins[i] -= 5.0f;
        maxs[i] += 5.0f;
    }
    const bool debug = Dvar_GetInt(cg_debugMounting) > 1;
    const float right = LimitSide(player, turret, start, radius, info->arcMinYaw, mins, maxs, debug);
    const float left = LimitSide(player, turret, start, radius, info->arcMaxYaw, mins, maxs, debug);
    if (right == info->arcMinYaw && left == info->arcMaxYaw)
        return;
    // The result goes into the view clamp, not the arcs; the gun follows because it is clamped
    // from the view. Limits of -45 and 45 with the left cut to 15 give a range of 30 and move the
    // base by -15. The base is added to, so a second call without SetViewClamp shifts it again.
    ps->viewAngleClampRange[1] = AngleDelta(left, right) * 0.5f;
    ps->viewAngleClampBase[1] += (left + right) * 0.5f;
}

void Turret_StartRemoteUse(game_entity_t *turret, game_entity_t *player)
{
    ASSERT(turret->s.eType == ET_TURRET && player->client && player->s.number < MAX_GENTITY_CLIENTS);
    Turret_Use(turret, player, player);
    // The player's flag keeps Turret_ClientFrame going at zero health; the turret's flag makes
    // Turret_UpdateUser leave the body where it is.
    player->client->ps.eFlags2 |= EF2_REMOTE_CONTROL;
    turret->s.lerp.eFlags2 |= EF2_REMOTE_CONTROL;
    turret->s.lerp.u.turret.gunAngles[0] = player->client->ps.viewangles[0];
    turret->s.lerp.u.turret.gunAngles[1] = player->client->ps.viewangles[1];
}

void Turret_StopRemoteUse(game_entity_t *turret, game_entity_t *player)
{
    ASSERT(turret->s.eType == ET_TURRET && player->client && player->s.number < MAX_GENTITY_CLIENTS);
    if (Turret_HandleEnt(turret->r.ownerNum) != player) {
        Scr_Error(SCRIPTINSTANCE_SERVER, "Calling StopRemoteUse on a turret that's not owned by that player.", false);
        return;
    }
    // Both flags are cleared before Turret_StopUse, which can free the turret.
    player->client->ps.eFlags2 &= ~EF2_REMOTE_CONTROL;
    turret->s.lerp.eFlags2 &= ~EF2_REMOTE_CONTROL;
    Turret_StopUse(turret);
}
