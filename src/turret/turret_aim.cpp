/*
 * Aims automatic turrets: picks a target, turns the gun toward it inside its arcs, and sweeps or
 * rests when there is none. Turret_AutoThink enters the sentry or TOW think, which searches, tests
 * range, arcs and sight, stores the aim point and lock state, then moves the gun angles by one
 * step. The state between thinks lives in the turret's TurretInfo. Its targetTime, set when a
 * target is taken, is the base for keep time, convergence and locking, so Turret_SetTargetEntity
 * has to run before an aim point is stored. Angles from a failed aim must not be tracked.
 */
#include "turret/turret_aim.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_client_view.h"
#include "game/g_dobj.h"
#include "game/g_enthandle.h"
#include "game/g_scr_const.h"
#include "game/sentient.h"
#include "game/g_spawn.h"
#include "game/g_target.h"
#include "game/g_vehicle_defs.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_world.h"
#include "turret/turret.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"

namespace {

enum : int {
    OFFHAND_SLOT_EQUIPMENT = 3,
    // Compared with >=, so this value and those above it rule a player out as a target.
    PM_TYPE_DEAD = 10,
    PM_TYPE_INTERMISSION_LIKE = 5,
    PERK_NOT_TARGETED_BY_SENTRY = 45,
    VIEW_HEIGHT_STAND = 60,
    VIEW_HEIGHT_CROUCH = 40,
    SIGHT_MASK_TOW = 0x280e893,
    SIGHT_MASK_TURRET = 0x801c03,
    SIGHT_MASK_NONE = 0x801803,
    LOCK_TIME = 250,
    // The miss distance runs from 63 units down toward 33. AimWithMiss adds 30 times a fraction to
    // the minimum, so these two and that 30 have to change together.
    MISS_OFFSET = 63,
    MISS_OFFSET_MIN = 33,
};

// One step stands for 50 ms, matching TURRET_THINK_INTERVAL. Speeds are in degrees per second and
// are multiplied by this, so the two must agree or the turret turns at the wrong real speed.
constexpr float kFrameSeconds = 0.05f;
// Used when a turn is not limited by the weapon: 200 * 0.05 allows 10 degrees a step.
constexpr float kRestSpeed = 200.0f;
constexpr float kScanEdge = 4.0f;
constexpr float kScanMax = 90.0f;
constexpr float kLockAlign = 5.0f;
constexpr float kTrackThreshold = 0.5f;
constexpr float kScanThreshold = 0.05f;

TurretInfo *Info(const game_entity_t *turret)
{
    return turret->pTurretInfo;
}

const WeaponDef *Def(const game_entity_t *turret)
{
    return Turret_GetWeaponDef(turret);
}

bool IsTow(const TurretInfo *info)
{
    return (info->flags & TURRET_TYPE_TOW) != 0;
}

// The direction from `from` to the point as angles in the turret's frame, wrapped.
void AnglesInTurretFrame(const game_entity_t *turret, const vec3_t from, const vec3_t point, vec3_t out)
{
    // The transpose of a rotation matrix is its inverse, so multiplying by it takes the turret's
    // own rotation out of the world direction. Plain angle subtraction would be wrong for a turret
    // standing on a slope. For a level turret with yaw 90, a point at world yaw 100 comes out as
    // local yaw 10.
    vec3_t dir, world, axis[3], turretAxis[3], transposed[3], local[3];
    Vec3Sub(point, from, dir);
    Vec3ToAngles(dir, world);
    AnglesToAxis(world, axis);
    AnglesToAxis(turret->r.currentAngles, turretAxis);
    AxisTranspose(turretAxis, transposed);
    AxisMultiply(axis, transposed, local);
    AxisToAngles(local, out);
    out[0] = AngleNormalize180(out[0]);
    out[1] = AngleNormalize180(out[1]);
}

// Both ends count as inside. Pitch grows downward, so arcMaxPitch is the lowest the gun may point.
bool InPitchArc(const TurretInfo *info, float pitch)
{
    return info->arcMinPitch <= pitch && pitch <= info->arcMaxPitch;
}

// The yaw has to be wrapped to -180..180 first: 350 would fail an arc of -20..20, while the same
// direction as -10 passes.
bool InYawArc(const TurretInfo *info, float yaw)
{
    return info->arcMinYaw <= yaw && yaw <= info->arcMaxYaw;
}

// One field holds two values: the low four bits are the team and the rest is the owner's number.
// 0x52 gives team 2 here and 5 in OwnerOf.
int TeamOf(const game_entity_t *ent)
{
    return ent->s.lerp.faction.teamAndOwnerIndex & 0xF;
}

int OwnerOf(const game_entity_t *ent)
{
    return ent->s.lerp.faction.teamAndOwnerIndex >> 4;
}

// A player inside a vehicle is out of a turret's reach, unless the vehicle is an open artillery
// piece or one that drives itself to a goal or along a path.
bool RiderProtected(const game_entity_t *target)
{
    if (!target->client)
        return false;
    const player_state_t &ps = target->client->ps;
    if (!(ps.eFlags & EF_VEHICLE) || ps.vehicleType == VEH_TYPE_ARTILLERY)
        return false;
    // The rider's owner handle leads to the vehicle. When it is empty or the entity has no vehicle
    // record, the result below is true and the rider stays protected.
    const game_entity_t *vehicle = target->r.ownerNum.isDefined() ? target->r.ownerNum.ent() : nullptr;
    return !(vehicle && vehicle->vehicle && (vehicle->vehicle->flags & (VEH_FLAG_MOVING_TO_GOAL | VEH_FLAG_ON_PATH)));
}

// The team and owner tests every list target and vehicle passes.
bool TeamAndOwnerAllow(const game_entity_t *turret, const game_entity_t *target)
{
    const int team = Info(turret)->team;
    // Team 0 means no team, so a turret of team 0 may engage targets that are also 0. A turret of
    // team 1 refuses team 1 but accepts 0 and 2. The owner test still spares what belongs to the
    // turret's owner.
    return (TeamOf(target) != team || team == 0) && OwnerOf(target) != turret->s.otherEntityNum;
}

// The pitch of the aim point, the feet, or a level shot when the two lie on both sides of the arc.
bool ChoosePitch(const TurretInfo *info, const vec3_t a, const vec3_t f, bool feetFirst, vec3_t aimPoint,
                 const vec3_t feet, const vec3_t tag, vec3_t angles)
{
    // Index 0 is pitch; a belongs to the aim point and f to the raised feet. The caller's
    // preferred point is tried first, and aimPoint is rewritten only when the feet win, with the
    // same 2 units of lift that f was computed with.
    const float first = feetFirst ? f[0] : a[0];
    const float second = feetFirst ? a[0] : f[0];
    if (InPitchArc(info, first)) {
        angles[0] = first;
        if (feetFirst) {
            Vec3Copy(feet, aimPoint);
            aimPoint[2] += 2.0f;
        }
        return true;
    }
    if (InPitchArc(info, second)) {
        angles[0] = second;
        if (!feetFirst) {
            Vec3Copy(feet, aimPoint);
            aimPoint[2] += 2.0f;
        }
        return true;
    }
    // Neither pitch fits, so each lies above or below the arc. With an arc of -15..15, pitches of
    // -25 and 30 straddle it and the body crosses the line of fire, so a level shot will do.
    // Pitches of -25 and -18 are both above, and the target is out of reach.
    const bool firstBelow = first > info->arcMaxPitch;
    const bool secondBelow = second > info->arcMaxPitch;
    if (firstBelow == secondBelow)
        return false;
    angles[0] = 0.0f;
    aimPoint[2] = tag[2];
    return true;
}

// A miss point beside the target while the turret converges; false to aim at the point itself.
bool AimWithMiss(const sentient_t *sentient, game_entity_t *turret, bool lock, int missTime, const vec3_t aim,
                 vec3_t angles, bool *failed)
{
    TurretInfo *info = Info(turret);
    *failed = false;
    // The side is chosen once per target; Turret_SetTargetEntity and Turret_ClearTarget drop the
    // flag so that the next target gets a new one.
    if (!(info->flags & TURRET_MISS_DIR_CHOSEN)) {
        info->flags |= TURRET_MISS_DIR_CHOSEN;
        mat4x3_t tag;
        // Without either tag no direction can be worked out. Returning true with failed set makes
        // the caller give up instead of aiming at the point itself.
        if (!G_DObjGetWorldTagMatrix(turret, scr_const.tag_aim, tag) &&
            !G_DObjGetWorldTagMatrix(turret, scr_const.tag_barrel, tag)) {
            *failed = true;
            return true;
        }
        // A horizontal vector at right angles to the line from the tag to the aim point. For a tag
        // at the origin and an aim point at (100, 0) it becomes (0, -63) after scaling.
        vec3_t side = {aim[1] - tag[3][1], tag[3][0] - aim[0], 0.0f};
        Vec3Normalize(side);
        Vec3Scale(side, static_cast<float>(MISS_OFFSET), side);
        // The dot product with the tag's forward axis puts the miss on the side the barrel already
        // leans to, so the gun comes in from there without crossing the target. In the example
        // above a forward of (0.9, 0.4) gives -25.2, so the sign flips and the miss point is (100,
        // 63).
        const float sign = side[0] * tag[0][0] + side[1] * tag[0][1] >= 0.0f ? 1.0f : -1.0f;
        vec3_t candidate = {aim[0] + sign * side[0], aim[1] + sign * side[1], sentient->ent->r.currentOrigin[2]};
        // The first try is at the height of the target's origin, the second at the height of the
        // aim point, in case the lower one falls outside the pitch arc.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (Turret_AimAtPoint(turret, candidate, lock, angles)) {
                Vec3Sub(candidate, aim, info->missDir);
                Vec3Normalize(info->missDir);
                return true;
            }
            candidate[2] = aim[2];
        }
        // Neither side point can be reached. A zero direction makes later calls aim at the point
        // itself, since any distance along it adds nothing.
        Vec3Clear(info->missDir);
        return false;
    }
    // The share of the miss time still to run, 1 when the target is taken. With missTime 1000 and
    // 500 ms gone it is 0.5, which puts the miss point 33 + 15 = 48 units from the aim point. The
    // test for at least 1 avoids a division by zero.
    const float fraction =
        missTime >= 1 ? static_cast<float>(info->targetTime + missTime - level.time) / static_cast<float>(missTime) : 0.0f;
    vec3_t candidate;
    Vec3Mad(aim, static_cast<float>(MISS_OFFSET_MIN) + 30.0f * fraction, info->missDir, candidate);
    return Turret_AimAtPoint(turret, candidate, lock, angles);
}

// A kept current target of the list kinds: dropped when no longer in the list, returned at once
// while its keep time runs, else a candidate to confirm.
game_entity_t *KeptListTarget(game_entity_t *turret, bool *returnNow)
{
    TurretInfo *info = Info(turret);
    *returnNow = false;
    game_entity_t *current = Turret_HandleEnt(info->currentTarget);
    if (!(info->flags & TURRET_HAS_TARGET_POS) || !current || !current->r.inuse)
        return nullptr;
    // MAX_TARGETS is the index for an entity that is not in the list.
    if (G_GetTargetIndex(current) == MAX_TARGETS)
        return nullptr;
    // Inside the keep time the target is held without a new range, arc or sight test, which stops
    // the turret from flickering between targets.
    if (level.time <= info->targetTime + Dvar_GetInt(turret_KillstreakTargetTime))
        *returnNow = true;
    return current;
}

game_entity_t *SearchTargetList(game_entity_t *turret, game_entity_t **candidate)
{
    for (int i = 0; i < MAX_TARGETS; ++i) {
        const target_t *row = G_GetTargetSlot(i);
        if (!row->ent)
            continue;
        // The kept target is tested here, before the row's own check, because KeptListTarget
        // leaves that to the search. Once it fails it stays null for the remaining rows.
        if (*candidate && !Turret_CanTarget(turret, *candidate, nullptr))
            *candidate = nullptr;
        if (TeamAndOwnerAllow(turret, row->ent) && !(row->flags & TARGET_FLAG_NO_TURRET) &&
            Turret_CanTarget(turret, row->ent, nullptr)) {
            // The first row that passes wins, not the nearest. With rows A and B and B kept, A
            // takes over as soon as B's keep time has run out and A can be hit.
            Turret_SetTargetEntity(turret, row->ent);
            return row->ent;
        }
    }
    return nullptr;
}

// Ground vehicles a sentry engages besides its list targets.
bool SentryEngagesVehicleType(int type)
{
    return type == VEH_TYPE_4_WHEEL || type == VEH_TYPE_TANK;
}

// Vehicles sit in their own range of entity slots, and the lowest slot that passes is taken. One
// that is not in the target list gets no keep time, because KeptListTarget drops it, so it has to
// be found again at each search.
game_entity_t *SearchVehicles(game_entity_t *turret)
{
    for (int i = 0; i < MAX_VEHICLES; ++i) {
        game_entity_t *ent = &g_entities[VEHICLE_ENTITY_FIRST + i];
        if (!ent->r.inuse || !ent->vehicle)
            continue;
        const VehicleDef *def = G_GetVehicleDef(ent);
        if (!def || !SentryEngagesVehicleType(def->type) || !TeamAndOwnerAllow(turret, ent) ||
            !Turret_CanTarget(turret, ent, nullptr))
            continue;
        Turret_SetTargetEntity(turret, ent);
        return ent;
    }
    return nullptr;
}

// The kept target while its time runs, else the first list row (then, for a sentry, the first
// ground vehicle) it may engage, else the kept target still valid.
game_entity_t *FindListTarget(game_entity_t *turret, bool vehicles)
{
    bool returnNow;
    game_entity_t *candidate = KeptListTarget(turret, &returnNow);
    if (returnNow)
        return candidate;
    if (game_entity_t *taken = SearchTargetList(turret, &candidate))
        return taken;
    if (vehicles) {
        if (game_entity_t *vehicle = SearchVehicles(turret))
            return vehicle;
    }
    return candidate;
}

// The script field "ignoreme" hides a sentient from turrets as from AI.
bool SentientIgnored(const sentient_t *sentient)
{
    return sentient->bIgnoreMe != 0;
}

// A sentient the turret's owner holds (its entity handle names him) is on the owner's side.
bool OwnedByTurretOwner(const game_entity_t *turret, const sentient_t *sentient)
{
    return sentient->scriptOwner.isDefined() && sentient->scriptOwner.entnum() == turret->s.otherEntityNum;
}

// True means the candidate is skipped. Sentients without a client, such as AI, bypass the player
// tests. The distance is filled in by Turret_CanTarget, so the caller may use it only after a
// false result.
bool PassOverCandidate(game_entity_t *turret, const sentient_t *candidate, float *distanceSquared)
{
    game_entity_t *ent = candidate->ent;
    if (SentientIgnored(candidate) || ent->s.number == turret->s.otherEntityNum)
        return true;
    if (ent->client) {
        const player_state_t *ps = &ent->client->ps;
        if (ps->pm_type == PM_TYPE_INTERMISSION_LIKE || ps->pm_type >= PM_TYPE_DEAD ||
            ent->client->sess.sessionState == SESS_STATE_SPECTATOR)
            return true;
    }
    if (OwnedByTurretOwner(turret, candidate) || !Turret_CanTarget(turret, ent, distanceSquared))
        return true;
    if (ent->client) {
        const player_state_t *ps = &ent->client->ps;
        // The perk counts whether the player has it himself or the weapon in his hands grants it.
        if (BG_HasPerk(ps->perks, PERK_NOT_TARGETED_BY_SENTRY) ||
            BG_WeaponHasPerk(BG_GetViewmodelWeapon(ps), PERK_NOT_TARGETED_BY_SENTRY) ||
            (ps->eFlags2 & EF2_SPAWN_PROTECTION))
            return true;
    }
    return false;
}

// The flag test drops an enemy whose last aim at a point failed. During the keep time only the
// team is checked again, so an enemy who steps behind cover is still followed; afterwards he must
// pass the ignore and targeting tests.
sentient_t *KeptSentryEnemy(game_entity_t *turret)
{
    TurretInfo *info = Info(turret);
    game_entity_t *current = Turret_HandleEnt(info->currentTarget);
    if (!(info->flags & TURRET_HAS_TARGET_POS) || !current || !current->sentient)
        return nullptr;
    if (current->client && current->client->ps.pm_type >= PM_TYPE_DEAD)
        return nullptr;
    sentient_t *kept = current->sentient;
    if (level.time > info->targetTime + Dvar_GetInt(turret_SentryTargetTime)) {
        if (SentientIgnored(kept) || !Turret_CanTarget(turret, current, nullptr))
            return nullptr;
        return kept;
    }
    return kept->eTeam != info->team || kept->eTeam == 0 ? kept : nullptr;
}

// The next sentient of the round robin after the last index whose team the turret may engage.
sentient_t *NextSentient(TurretInfo *info)
{
    // At most one sentient is handed out per call, so a think pays for at most one new sight
    // trace. With prevSentTarget 4 the search starts at 5; past the end it returns null and stores
    // -1, and the next call begins at 0 again.
    const int mask = Sentient_EnemyTeamMask(info->team);
    for (int i = info->prevSentTarget + 1; i < MAX_SENTIENTS; ++i) {
        sentient_t *s = &g_sentients[i];
        if (s->inuse && s->ent && (s->eTeam == 0 || (mask & (1 << s->eTeam)))) {
            info->prevSentTarget = i;
            return s;
        }
    }
    info->prevSentTarget = -1;
    return nullptr;
}

void RestAt(game_entity_t *turret)
{
    Turret_SetLockState(turret, TURRET_LOCK_IDLE);
    Turret_TrackAngles(turret, 0.0f, 0.0f, true);
}

} // namespace

// Gives the speeds in degrees per second that would reach the wanted angles by the next think,
// slowed while the turret converges. A gap of 10 degrees and 50 ms gives 200; with 500 ms of
// convergence left this becomes 200 * 50 / 500 = 20. As the time left shrinks the share grows, so
// the gap closes at the end. The think time has to lie after level.time, as the difference is a
// divisor.
void Turret_GetTurnRates(const game_entity_t *turret, const float *wanted, float *pitchSpeed, float *yawSpeed)
{
    const TurretInfo *info = Info(turret);
    const float *gun = turret->s.lerp.u.turret.gunAngles;
    const float dt = static_cast<float>(turret->thinkTime - level.time);
    *pitchSpeed = std::fabs(AngleDelta(gun[0], wanted[0])) * 1000.0f / dt;
    *yawSpeed = std::fabs(AngleDelta(gun[1], wanted[1])) * 1000.0f / dt;
    const float yawLeft = static_cast<float>(info->targetTime + info->yawConvergenceTime - level.time);
    if (yawLeft > 0.0f && dt < yawLeft)
        *yawSpeed *= dt / yawLeft;
    const float pitchLeft = static_cast<float>(info->targetTime + info->pitchConvergenceTime - level.time);
    if (pitchLeft > 0.0f && dt < pitchLeft)
        *pitchSpeed *= dt / pitchLeft;
}

// Moves the gun one step toward the angles, which are in the turret's frame, and ends any sweep
// first. The arcs are not checked here, so callers pass angles that were already tested or the
// rest position.
void Turret_TrackAngles(game_entity_t *turret, float pitch, float yaw, bool limit)
{
    Turret_StopScanning(turret);
    float *gun = turret->s.lerp.u.turret.gunAngles;
    // Copied because gun points into the entity and is changed below, while the rotation state
    // needs the angles from before the step.
    const vec3_t before = {gun[0], gun[1], gun[2]};
    const vec3_t wanted = {pitch, yaw, 0.0f};
    float speeds[2] = {kRestSpeed, kRestSpeed};
    if (limit) {
        const WeaponDef *def = Def(turret);
        Turret_GetTurnRates(turret, wanted, &speeds[0], &speeds[1]);
        // The minimum is applied last, so a nearly finished turn still moves at least at the
        // weapon's slowest speed.
        speeds[0] = std::fmax(std::fmin(speeds[0], def->maxVertTurnSpeed), def->minVertTurnSpeed);
        speeds[1] = std::fmax(std::fmin(speeds[1], def->maxHorTurnSpeed), def->minHorTurnSpeed);
    }
    for (int axis = 0; axis < 2; ++axis) {
        const float step = speeds[axis] * kFrameSeconds;
        // AngleDelta takes the short way round, and the clamp prevents overshoot: with a step of
        // 10, a gap of 3 moves 3 and a gap of 25 moves 10.
        gun[axis] += Clamp(AngleDelta(wanted[axis], gun[axis]), -step, step);
    }
    Turret_UpdateRotationState(turret, wanted, before, kTrackThreshold);
    GScr_Notify(turret, scr_const.turret_not_on_target, 0);
}

// Begins a sweep with a pause at standstill. The distance is what remains to the scan limit.
void Turret_StartScanning(const WeaponDef *def, game_entity_t *turret, float distance)
{
    TurretInfo *info = Info(turret);
    ASSERT(!(info->flags & TURRET_SCANNING));
    info->flags |= TURRET_SCANNING;
    info->scanSpeed = 0.0f;
    info->scanPauseTime = level.time + def->scanPauseTime;
    // Braking distance from full speed, v * v / (2 * a), but no more than half the way so that a
    // short sweep still has room to speed up and slow down. Speed 20 and acceleration 10 need 20
    // degrees; with 30 to go the cap makes it 15.
    info->scanDecelYaw = std::fmin(def->scanSpeed * def->scanSpeed / (2.0f * def->scanAccel), distance * 0.5f);
    GScr_Notify(turret, scr_const.turret_scan_start, 0);
}

void Turret_StopScanning(game_entity_t *turret)
{
    TurretInfo *info = Info(turret);
    if (info->flags & TURRET_SCANNING)
        GScr_Notify(turret, scr_const.turret_scan_stop, 0);
    info->flags &= ~TURRET_SCANNING;
    // Flipping the direction makes the next sweep run to the other edge.
    info->flags ^= TURRET_SCAN_TO_MIN;
    info->scanSpeed = 0.0f;
    info->scanDecelYaw = 0.0f;
    info->scanPauseTime = 0;
}

// Stops 4 degrees inside the arc and at most 90 from the middle: an arc minimum of -60 gives -56,
// a maximum of 180 gives 90.
float Turret_ScanLimit(const TurretInfo *info, bool towardMin)
{
    return towardMin ? std::fmax(info->arcMinYaw + kScanEdge, -kScanMax) : std::fmin(info->arcMaxYaw - kScanEdge, kScanMax);
}

// Sweeps the yaw back and forth in steps: level to the scanning pitch, pause, speed up, brake near
// the limit, then stop and turn back.
void Turret_UpdateScanning(game_entity_t *turret)
{
    TurretInfo *info = Info(turret);
    const WeaponDef *def = Def(turret);
    float *gun = turret->s.lerp.u.turret.gunAngles;
    gun[0] = LinearApproachAngle(info->scanningPitch, gun[0], def->scanSpeed, kFrameSeconds);
    // The yaw waits until the pitch is exact. This comparison relies on LinearApproachAngle
    // returning the goal value itself on its last step.
    if (gun[0] != info->scanningPitch)
        return;
    turret->s.lerp.u.turret.flags &= ~TURRET_NET_CARRY_ENDED;
    const bool towardMin = (info->flags & TURRET_SCAN_TO_MIN) != 0;
    const float limit = Turret_ScanLimit(info, towardMin);
    const float remaining = towardMin ? gun[1] - limit : limit - gun[1];
    const float sign = towardMin ? -1.0f : 1.0f;
    if (!(info->flags & TURRET_SCANNING))
        Turret_StartScanning(def, turret, remaining);
    if (level.time < info->scanPauseTime)
        return;
    // A gun already past the limit ends here too. At 4 degrees beyond, remaining is -4 and
    // scanDecelYaw is -2, so the speed drops below zero at once and the sweep reverses after its
    // pause.
    if (remaining < info->scanDecelYaw) {
        info->scanSpeed -= def->scanAccel * kFrameSeconds;
        if (info->scanSpeed <= 0.0f)
            Turret_StopScanning(turret);
        else
            gun[1] += info->scanSpeed * kFrameSeconds * sign;
    } else {
        info->scanSpeed = std::fmin(info->scanSpeed + def->scanAccel * kFrameSeconds, def->scanSpeed);
        gun[1] += info->scanSpeed * kFrameSeconds * sign;
    }
    if (!turret->r.ownerNum.isDefined())
        Turret_UpdateRotationState(turret, gun, info->prevGunAngles, kScanThreshold);
}

// The flash origin is written only on success, while the angles may be filled in even when they
// lie outside the arcs.
bool Turret_GetAnglesToPoint(game_entity_t *turret, const vec3_t point, vec3_t flashOrigin, vec3_t angles)
{
    vec3_t flash;
    if (!G_DObjGetWorldTagPos(turret, scr_const.tag_flash, flash))
        return false;
    AnglesInTurretFrame(turret, flash, point, angles);
    const TurretInfo *info = Info(turret);
    if (!InPitchArc(info, angles[0]) || !InYawArc(info, angles[1]))
        return false;
    Vec3Copy(flash, flashOrigin);
    return true;
}

// Moves the point to where the player will be if he keeps his velocity. The bias counts thinks of
// 50 ms: a bias of 2 and a speed of 200 units a second shift it by 20 units.
void Turret_LeadPoint(const player_state_t *ps, vec3_t point)
{
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    if (def && def->offhandSlot == OFFHAND_SLOT_EQUIPMENT)
        point[2] -= 8.0f;
    ASSERT(!std::isnan(point[0]) && !std::isnan(ps->velocity[0]));
    trajectory_t tr = {};
    tr.trType = TR_LINEAR;
    tr.trTime = level.time;
    Vec3Copy(point, tr.trBase);
    Vec3Copy(ps->velocity, tr.trDelta);
    BG_EvaluateTrajectory(&tr, level.time + Dvar_GetInt(turret_TargetLeadBias) * TURRET_THINK_INTERVAL, point);
}

// Works out where to aim at a sentient and the angles for it. The yaw comes from the upper aim
// point even when the feet supply the pitch. On false the outputs may be partly written and must
// not be used.
bool Turret_GetAimPointForSentient(game_entity_t *turret, const sentient_t *sentient, vec3_t aimPoint,
                                   vec3_t tagOrigin, vec3_t angles)
{
    const game_entity_t *ent = sentient->ent;
    vec3_t feet;
    Vec3Copy(ent->r.currentOrigin, feet);
    if (ent->client) {
        const player_state_t *ps = &ent->client->ps;
        Turret_LeadPoint(ps, feet);
        G_GetPlayerViewOrigin(ps, aimPoint, true);
        // The view origin is lowered so that the shot goes below the eyes; at any other view
        // height it is used as it is.
        if (ps->viewHeightTarget == VIEW_HEIGHT_STAND)
            aimPoint[2] -= 10.0f;
        else if (ps->viewHeightTarget == VIEW_HEIGHT_CROUCH)
            aimPoint[2] -= 5.0f;
        Turret_LeadPoint(ps, aimPoint);
    } else {
        Sentient_GetEyePosition(sentient, aimPoint);
    }
    const bool zombies = Com_SessionMode_IsZombiesGame();
    vec3_t tag;
    if (!G_DObjGetWorldTagPos(turret, zombies ? scr_const.tag_flash : scr_const.tag_aim_pitch, tag))
        return false;
    vec3_t a, f, raisedFeet = {feet[0], feet[1], feet[2] + 2.0f};
    AnglesInTurretFrame(turret, tag, aimPoint, a);
    AnglesInTurretFrame(turret, tag, raisedFeet, f);
    angles[1] = a[1];
    angles[2] = 0.0f;
    Vec3Copy(tag, tagOrigin);
    const TurretInfo *info = Info(turret);
    if (!InYawArc(info, a[1]))
        return false;
    // In a zombies game the feet come first while the lock is still building, and the aim point
    // once it is on.
    const bool feetFirst = zombies && info->lockState == TURRET_LOCK_LOCKING;
    return ChoosePitch(info, a, f, feetFirst, aimPoint, feet, tag, angles);
}

void Turret_SetTargetPosition(game_entity_t *turret, const vec3_t point, bool lock, const vec3_t angles)
{
    TurretInfo *info = Info(turret);
    // Convergence is over once yawConvergenceTime has passed since the target was taken.
    const bool converged = info->targetTime + info->yawConvergenceTime < level.time;
    if (!lock) {
        Turret_SetLockState(turret, TURRET_LOCK_IDLE);
    } else if (info->lockState == TURRET_LOCK_IDLE) {
        const float *gun = turret->s.lerp.u.turret.gunAngles;
        // Leaving the idle state takes 250 ms on the target or a gun within 5 degrees on both
        // axes; a TOW needs the alignment. With a target taken at 1000 and a convergence time of
        // 600, the lock is building from 1250 at the latest and is on at 1650, the first 50 ms
        // step past 1600.
        const bool timed = level.time - info->targetTime >= LOCK_TIME && !IsTow(info);
        const bool aligned =
            std::fabs(AngleDelta(gun[0], angles[0])) < kLockAlign && std::fabs(AngleDelta(gun[1], angles[1])) < kLockAlign;
        if (timed || aligned)
            Turret_SetLockState(turret, converged ? TURRET_LOCK_ON : TURRET_LOCK_LOCKING);
    } else if (info->lockState == TURRET_LOCK_LOCKING && converged) {
        Turret_SetLockState(turret, TURRET_LOCK_ON);
    }
    info->flags |= TURRET_HAS_TARGET_POS;
    Vec3Copy(point, info->targetPos);
}

bool Turret_AimAtPoint(game_entity_t *turret, const vec3_t point, bool lock, vec3_t angles)
{
    vec3_t flash;
    if (Turret_GetAnglesToPoint(turret, point, flash, angles)) {
        Turret_SetTargetPosition(turret, point, lock, angles);
        return true;
    }
    // Dropping the flag also makes the kept-target checks forget this target at the next search.
    Info(turret)->flags &= ~TURRET_HAS_TARGET_POS;
    Turret_StepRotationStateDown(turret);
    return false;
}

void Turret_SetTargetEntity(game_entity_t *turret, game_entity_t *target)
{
    TurretInfo *info = Info(turret);
    if (Turret_HandleEnt(info->currentTarget) == target) {
        // Holding the same target past the keep time restarts the clock, which renews both keep
        // time and convergence. The miss direction stays as chosen.
        if (Dvar_GetInt(turret_KillstreakTargetTime) + info->targetTime < level.time)
            info->targetTime = level.time;
        return;
    }
    info->currentTarget.setEnt(target);
    info->flags &= ~TURRET_MISS_DIR_CHOSEN;
    info->targetTime = level.time;
    GScr_Notify(turret, scr_const.turret_target_aquired, 0);
}

void Turret_ClearTarget(game_entity_t *turret)
{
    TurretInfo *info = Info(turret);
    if (info->currentTarget.isDefined())
        GScr_Notify(turret, scr_const.turret_target_lost, 0);
    info->currentTarget.setEnt(nullptr);
    info->flags &= ~(TURRET_HAS_TARGET_POS | TURRET_MISS_DIR_CHOSEN);
    Turret_SetLockState(turret, TURRET_LOCK_IDLE);
}

bool Turret_AimAtSentient(const sentient_t *sentient, game_entity_t *turret, bool lock, int missTime, vec3_t angles)
{
    ASSERT(missTime >= 0);
    // This comes first because the convergence test and the miss fraction below count from
    // targetTime, which a new target resets.
    Turret_SetTargetEntity(turret, sentient->ent);
    vec3_t aim, tag;
    if (!Turret_GetAimPointForSentient(turret, sentient, aim, tag, angles)) {
        Turret_StepRotationStateDown(turret);
        return false;
    }
    const TurretInfo *info = Info(turret);
    if (info->targetTime + info->yawConvergenceTime > level.time) {
        bool failed;
        // When no miss point was found, control falls through and the true aim point is stored,
        // which also restores the target flag that the failed tries cleared.
        if (AimWithMiss(sentient, turret, lock, missTime, aim, angles, &failed))
            return !failed;
    }
    Turret_SetTargetPosition(turret, aim, lock, angles);
    return true;
}

bool Turret_TrackSentient(int missTime, const sentient_t *sentient, game_entity_t *turret, bool lock)
{
    vec3_t angles;
    if (!Turret_AimAtSentient(sentient, turret, lock, missTime, angles))
        return false;
    Turret_TrackAngles(turret, angles[0], angles[1], true);
    return true;
}

bool Turret_TrackEntity(game_entity_t *turret, game_entity_t *target, bool lock)
{
    Turret_SetTargetEntity(turret, target);
    vec3_t point, angles;
    Vec3Add(target->r.currentOrigin, Info(turret)->targetOffset, point);
    if (!Turret_AimAtPoint(turret, point, lock, angles))
        return false;
    Turret_TrackAngles(turret, angles[0], angles[1], true);
    return true;
}

bool Turret_IsSightBlocked(const vec3_t start, const vec3_t end, int ignore1, int ignore2, const game_entity_t *turret)
{
    // Effects that block the view count as cover: less than a fifth of visibility is enough to
    // hide the target, and the trace is saved.
    if (SV_FX_GetVisibility(start, end) < 0.2f)
        return true;
    IgnoreEntParams params;
    const uint32_t mask = !turret ? SIGHT_MASK_NONE : (IsTow(Info(turret)) ? SIGHT_MASK_TOW : SIGHT_MASK_TURRET);
    IgnoreEntParams_InitWithBase(&params, mask);
    // The turret and its target are left out of the trace, as either would otherwise block the
    // line between them.
    params.entityNum = ignore1;
    params.entityNum2 = ignore2;
    int hit = 0;
    return !SV_SightTracePoint(&hit, start, end, &params);
}

// Tests rider protection, range, arcs and sight, with the costly trace last. Team and ownership
// are left to the callers. The distance may be null and is written only on success.
bool Turret_CanTarget(game_entity_t *turret, game_entity_t *target, float *distanceSquared)
{
    if (RiderProtected(target))
        return false;
    const float d2 = Vec3DistanceSq(target->r.currentOrigin, turret->r.currentOrigin);
    const TurretInfo *info = Info(turret);
    // A TOW has no range limit; for others a target exactly at the maximum range is already too
    // far.
    if (!IsTow(info) && d2 >= info->maxRangeSquared)
        return false;
    vec3_t start, end, angles;
    if (target->sentient) {
        vec3_t aim;
        if (!Turret_GetAimPointForSentient(turret, target->sentient, aim, start, angles))
            return false;
        Sentient_GetEyePosition(target->sentient, end);
    } else {
        if (!Turret_GetAnglesToPoint(turret, target->r.currentOrigin, start, angles))
            return false;
        Vec3Copy(target->r.currentOrigin, end);
    }
    if (Turret_IsSightBlocked(start, end, turret->s.number, target->s.number, turret))
        return false;
    if (distanceSquared)
        *distanceSquared = d2;
    return true;
}

game_entity_t *Turret_FindTowTarget(game_entity_t *turret)
{
    return FindListTarget(turret, false);
}

game_entity_t *Turret_FindSentryEntityTarget(game_entity_t *turret)
{
    if (Com_SessionMode_IsZombiesGame())
        return nullptr;
    return FindListTarget(turret, true);
}

// Returns the enemy to aim at without storing it; Turret_AimAtSentient does that. After the keep
// time a newcomer wins only when strictly nearer: against a kept enemy at 500 units (250000
// squared) one at 300 (90000) takes over.
sentient_t *Turret_FindSentryEnemy(game_entity_t *turret)
{
    TurretInfo *info = Info(turret);
    sentient_t *kept = KeptSentryEnemy(turret);
    if (kept && level.time <= info->targetTime + Dvar_GetInt(turret_SentryTargetTime))
        return kept;
    sentient_t *next = NextSentient(info);
    if (!next)
        return kept;
    float d2 = 0.0f;
    if (PassOverCandidate(turret, next, &d2))
        return kept;
    if (!kept)
        return next;
    return Vec3DistanceSq(kept->ent->r.currentOrigin, turret->r.currentOrigin) > d2 ? next : kept;
}

// Sentient enemies come first, then a script target, which replaces whatever the list search
// found, then the idle behavior.
void Turret_SentryThink(game_entity_t *turret, TurretInfo *info)
{
    sentient_t *enemy = Turret_FindSentryEnemy(turret);
    vec3_t angles;
    if (enemy && Turret_AimAtSentient(enemy, turret, true, info->yawConvergenceTime, angles)) {
        Turret_TrackAngles(turret, angles[0], angles[1], true);
        return;
    }
    game_entity_t *target = Turret_FindSentryEntityTarget(turret);
    if (info->scriptTarget.isDefined())
        target = Turret_HandleEnt(info->scriptTarget);
    // An enemy who is also the entity target has just failed to be aimed at, so he is not tried a
    // second time.
    if (target && (!enemy || target != enemy->ent)) {
        if (target->sentient) {
            if (Turret_CanTarget(turret, target, nullptr) &&
                Turret_TrackSentient(info->yawConvergenceTime, target->sentient, turret, true))
                return;
        } else {
            // Another turret is aimed at 50 units above its origin.
            if (target->s.eType == ET_TURRET)
                Vec3Set(info->targetOffset, 0.0f, 0.0f, 50.0f);
            if (Turret_TrackEntity(turret, target, true))
                return;
        }
    }
    Turret_ClearTarget(turret);
    if ((info->flags & (TURRET_TYPE_SENTRY | TURRET_TYPE_TOW)) && !(info->flags & TURRET_NEVER_SCAN))
        Turret_UpdateScanning(turret);
    else
        RestAt(turret);
}

// The script target overrides the list here as well. It is tracked without a sight test; only the
// arcs can refuse it.
void Turret_TowThink(game_entity_t *turret, TurretInfo *info)
{
    game_entity_t *target = Turret_FindTowTarget(turret);
    if (info->scriptTarget.isDefined())
        target = Turret_HandleEnt(info->scriptTarget);
    if (target && Turret_TrackEntity(turret, target, true))
        return;
    Turret_ClearTarget(turret);
    if ((info->flags & (TURRET_TYPE_TOW | TURRET_TYPE_MICROWAVE)) && !(info->flags & TURRET_NEVER_SCAN))
        Turret_UpdateScanning(turret);
    else
        RestAt(turret);
    GScr_Notify(turret, scr_const.turretstatechange, 0);
}

void Turret_AutoThink(game_entity_t *turret)
{
    TurretInfo *info = Info(turret);
    // A microwave turret does not search for targets here; it is only brought back to its rest
    // angles.
    if (turret->s.lerp.u.turret.flags & TURRET_NET_MICROWAVE) {
        RestAt(turret);
        return;
    }
    if (info->flags & TURRET_TYPE_SENTRY)
        Turret_SentryThink(turret, info);
    if (info->flags & TURRET_TYPE_TOW)
        Turret_TowThink(turret, info);
}
