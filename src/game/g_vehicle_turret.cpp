/*
 * Turns a vehicle's main turret and its gunner turrets toward their targets once a frame and tells
 * script about movement and aim. Both updates read the last angles back from the entity state,
 * where they are stored as 16-bit values, find the wanted angles in a local frame, step or snap to
 * them, apply arcs and write the result back. The main turret works in the frame of its base tag,
 * a gunner in the frame of the vehicle. A small rotation state per turret delays the stopped
 * notify by one quiet frame. The burst helpers at the end depend only on the weapon's fire type
 * and the shots already fired.
 */
#include "game/g_vehicle_turret.h"

#include <cmath>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "clientscript/scr_vm_native.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_dvars.h"
#include "game/bullet.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_seats.h"
#include "game/g_weapon.h"
#include "server/sv_fx_visblocker.h"
#include "server/sv_world.h"
#include "qcommon/dvar.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "qcommon/com_dobj.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xmodel_utils.h"

namespace {

// Turns rates per second into steps per frame: 60 degrees a second becomes 3 degrees.
constexpr float kFrameSeconds = 0.05f;
// Aim error in degrees from which a turret counts as moving. The main turret's error is what
// remains after its step, a gunner's is measured before the step, so the two limits are not
// comparable.
constexpr float kTurretMovingError = 2.0f;
constexpr float kGunnerMovingError = 0.05f;
constexpr int kTurretSightMask = 0x2809C03;
constexpr int kDebugAimLength = 8192;
constexpr int kDebugAimMask = 0x280e033;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Level 2 draws the aim lines; a dvar that does not exist counts as 0.
int VehicleDebug()
{
    return g_vehicleDebug ? g_vehicleDebug->current.integer : 0;
}

// A player driving from seat 0.
bool IsDriverPlayer(const game_entity_t *driver)
{
    return driver && driver->client && driver->client->ps.vehiclePos == VEH_POS_DRIVER;
}

// Goes the short way round. From 170 toward -170 with a step of 5 the difference is +20, so the
// angle becomes 175 instead of running back through 0. A remainder within the step lands exactly
// on the target, so the angle does not swing around it.
void StepToward(float *current, float target, float maxStep)
{
    const float delta = AngleDelta(target, *current);
    if (std::fabs(delta) <= maxStep)
        *current = target;
    else
        *current = AngleNormalize180(*current + (delta > 0.0f ? maxStep : -maxStep));
}

// Clamps the angle into [min, max]; the amount removed, 0 when inside.
float ClampAngle(float *angle, float min, float max)
{
    const float before = *angle;
    if (*angle < min)
        *angle = min;
    else if (*angle > max)
        *angle = max;
    // The sign tells the side: 50 clamped into -10 to 40 returns 10, and -20 returns -10. The
    // limits are compared without wrapping, so callers pass angles already brought into the range
    // around zero.
    return AngleNormalize180(before - *angle);
}

// Direction angles turned into a frame: the aim axis times the inverse of the frame's axis.
void AnglesInFrame(const vec3_t worldAngles, const vec3_t frame[3], vec3_t out)
{
    // Rotations are combined because subtracting angles is wrong once the frame is pitched or
    // rolled. In a level frame it comes to the same: world yaw 100 in a frame of yaw 30 gives 70.
    // The callers use the resulting pitch and yaw and leave the roll.
    vec3_t aim[3], inverse[3], local[3];
    AnglesToAxis(worldAngles, aim);
    AxisTranspose(frame, inverse);
    AxisMultiply(aim, inverse, local);
    AxisToAngles(local, out);
}

// Used while a turret is not being aimed. The state sinks one value per call until idle, and no
// stopped notify is sent on this path.
void StepRotationStateDown(int32_t *state)
{
    if (*state > VEH_TURRET_IDLE)
        --*state;
}

// The rotation state after a frame: moving, or one quiet frame before "turret_rotate_stopped".
bool UpdateRotationState(int32_t *state, bool moving)
{
    // After movement, the first quiet frame returns false and the second returns true, once.
    // Movement in between starts the sequence again, so a turret that hesitates for one frame does
    // not report a stop.
    if (moving) {
        *state = VEH_TURRET_MOVING;
        return false;
    }
    if (*state == VEH_TURRET_MOVING) {
        *state = VEH_TURRET_JUST_STOPPED;
        return false;
    }
    if (*state == VEH_TURRET_JUST_STOPPED) {
        *state = VEH_TURRET_IDLE;
        return true;
    }
    return false;
}

void TurretTargetPoint(game_entity_t *ent, vec3_t out)
{
    const scr_vehicle_t *veh = ent->vehicle;
    // A fixed position is used as it is. The offset applies to entity targets alone, and a target
    // with a client is led by one frame of its velocity.
    if (veh->turretTargetEnt == ENTITYNUM_NONE) {
        Vec3Copy(veh->turretTargetPos, out);
        return;
    }
    const game_entity_t *target = &g_entities[veh->turretTargetEnt];
    if (target->client)
        VEH_GetEntityPredictedPos(out, &target->client->ps, target);
    else
        Vec3Copy(target->r.currentOrigin, out);
    Vec3Add(out, veh->turretTargetOffset, out);
}

// The turret's base frame: "tag_turret_base", else the vehicle's own angles.
void TurretBaseAxis(game_entity_t *ent, vec3_t axis[3])
{
    const scr_vehicle_t *veh = ent->vehicle;
    // A negative index means the model has no such tag.
    if (veh->turretBaseTag < 0) {
        AnglesToAxis(veh->phys.angles, axis);
        return;
    }
    mat4x3_t base;
    G_DObjGetWorldBoneMatrix(ent, veh->turretBaseTag, base);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(base[i], axis[i]);
}

void TurretAimAngles(game_entity_t *ent, const game_entity_t *driver, const vec3_t barrel, const vec3_t target,
                     vec3_t out)
{
    const scr_vehicle_t *veh = ent->vehicle;
    vec3_t dir, angles;
    Vec3Sub(target, barrel, dir);
    if (IsDriverPlayer(driver) && veh->turretTargetEnt == ENTITYNUM_NONE) {
        Vec3ToAngles(dir, angles);
        if (G_VehicleDefOf(ent)->type != VEH_TYPE_HELICOPTER) {
            // The pitch still comes from the line between barrel and target point, but the yaw is
            // the player's own, so the barrel's sideways offset from the view does not turn the
            // turret. Helicopters keep both angles from the line.
            angles[1] = driver->client->ps.viewangles[1];
            angles[2] = 0.0f;
        }
    } else {
        Vec3Normalize(dir);
        Vec3ToAngles(dir, angles);
    }
    vec3_t base[3];
    TurretBaseAxis(ent, base);
    AnglesInFrame(angles, base, out);
}

// The effects and world sight from the barrel to the target entity: 0 visible, -1 not.
int TurretTargetVisibility(game_entity_t *ent, const vec3_t barrel, const vec3_t target)
{
    // An effect that blocks the view completely settles the result before the trace is made.
    if (SV_FX_GetVisibility(barrel, target) == 0.0f)
        return -1;
    TraceResults trace;
    G_TracePriority(&trace, barrel, target, ent->s.number, kTurretSightMask, nullptr);
    const int targetNum = ent->vehicle->turretTargetEnt;
    // The trace ignores the vehicle but not the target, so a clear line to the target normally
    // ends on the target itself and must count as visible.
    if (trace.fraction == 1.0f || (trace.hitType == TRACE_HITTYPE_ENTITY && trace.hitId == targetNum))
        return 0;
    return -1;
}

void NotifyTurretTarget(game_entity_t *ent, const vec3_t err, const vec3_t barrel, const vec3_t target)
{
    scr_vehicle_t *veh = ent->vehicle;
    // A range of zero means the default of one degree, not that the notify is off.
    const float threshold = veh->turret.onTargetRange != 0.0f ? veh->turret.onTargetRange : 1.0f;
    const bool debug = VehicleDebug() == 2;
    // The errors are absolute values, and both pitch and yaw must be under the threshold.
    if (err[0] >= threshold || err[1] >= threshold) {
        GScr_Notify(ent, scr_const.turret_not_on_target, 0);
        GScr_Notify(ent, scr_const.turret_no_vis, 0);
    } else {
        if (debug)
            VEH_DebugDrawTurretAim(ent, kWhite, 1);
        GScr_Notify(ent, scr_const.turret_on_target, 0);
        // A bare position has no entity to be seen, so script gets the on-target notify together
        // with the no-visibility one.
        if (veh->turretTargetEnt == ENTITYNUM_NONE) {
            GScr_Notify(ent, scr_const.turret_no_vis, 0);
        } else {
            // Updated only when the turret is on an entity target; otherwise the value from the
            // last such frame stays.
            veh->turretTargetVisible = TurretTargetVisibility(ent, barrel, target);
            GScr_Notify(ent, veh->turretTargetVisible == 0 ? scr_const.turret_on_vistarget : scr_const.turret_no_vis,
                        0);
        }
    }
    if (debug)
        VEH_DebugDrawTurretAim(ent, kWhite, 1);
}

// The new turret angles after the step, the locks and the arcs; clamped[] tells which arc held.
void StepTurretAngles(game_entity_t *ent, const game_entity_t *driver, const vec3_t aim, vec3_t angles,
                      bool clamped[2])
{
    const scr_vehicle_t *veh = ent->vehicle;
    const VehicleDef *def = G_VehicleDefOf(ent);
    // Largest step of this frame in degrees. Both axes get the full step, so a diagonal turn is
    // not slowed.
    const float rate = def->turretRotRate * veh->turretRotScale * kFrameSeconds;
    StepToward(&angles[0], AngleNormalize180(aim[0]), rate);
    StepToward(&angles[1], AngleNormalize180(aim[1]), rate);
    const bool driverPlayer = IsDriverPlayer(driver);
    // The lock replaces the stepped yaw and so ignores the rotation rate. It holds when either the
    // vehicle definition or the dvar asks for it, and only for a player driving.
    if ((def->turretLockTurretToPlayerView || Dvar_GetBool(vehLockTurretToPlayerView)) && driverPlayer)
        angles[1] = AngleNormalize180(aim[1]);
    // A helicopter's driver has the turret follow on both axes at once.
    if (driverPlayer && def->type == VEH_TYPE_HELICOPTER) {
        angles[0] = AngleNormalize180(aim[0]);
        angles[1] = AngleNormalize180(aim[1]);
    }
    clamped[0] = clamped[1] = false;
    // The arcs come after the locks so that they also bind a snapped turret. Remotely controlled
    // vehicles have no arcs here, and their clamped flags stay false.
    if (!def->remoteControl) {
        // Negative pitch is up and positive yaw is left, which is why the up and right spans form
        // the lower limits.
        clamped[0] = ClampAngle(&angles[0], -def->turretVertSpanUp, def->turretVertSpanDown) != 0.0f;
        clamped[1] = ClampAngle(&angles[1], -def->turretHorizSpanRight, def->turretHorizSpanLeft) != 0.0f;
    }
    // Overrides the step, the locks and the arc result for yaw, so it has to stay last.
    if (def->nitrousVehParams.driveOnWalls)
        angles[1] = 0.0f;
}

int16_t GunnerBarrelBone(const scr_vehicle_t *veh, int g)
{
    return static_cast<int16_t>(veh->gunnerTags[g].barrel);
}

// The player gunning g: seat g + 1, or the driver for the gunner he controls.
game_entity_t *GunnerOccupant(game_entity_t *ent, int g)
{
    // Whoever sits in the gunner seat comes first; the driver stands in only when that seat is
    // empty.
    game_entity_t *occupant = VEH_GetSeatOccupant(ent, VEH_POS_MIN_GUNNER + g);
    if (!occupant && g == G_VehicleDefOf(ent)->driverControlledGunPos)
        occupant = VEH_GetSeatOccupant(ent, VEH_POS_DRIVER);
    return occupant;
}

void GunnerTargetAngles(game_entity_t *ent, int g, const game_entity_t *occupant, const vec3_t current, vec3_t out)
{
    const scr_vehicle_t *veh = ent->vehicle;
    const vehicle_gunner_target_t &target = veh->gunnerTargets[g];
    vec3_t frame[3];
    AnglesToAxis(veh->phys.angles, frame);
    // The player's view counts only while he is not leaning and no script target is set. A leaning
    // player without a script target falls through to the case that holds the present angles.
    if (occupant && occupant->client && occupant->client->ps.leanf == 0.0f && !target.hasTarget) {
        const player_state_t &ps = occupant->client->ps;
        if (ps.eFlags & EF_VEHICLE_ANIMATING) {
            // The rest angles are the barrel's own, already in the vehicle's frame.
            float rest[2];
            VEH_GetGunnerRestAngles(ent, g, rest);
            Vec3Set(out, rest[0], rest[1], 0.0f);
            return;
        }
        const vec3_t view = {ps.viewangles[0], ps.viewangles[1], 0.0f};
        AnglesInFrame(view, frame, out);
        return;
    }
    // Returning the current angles makes the error zero, so the turret stands still and counts as
    // quiet.
    if (!target.hasTarget) {
        Vec3Copy(current, out);
        return;
    }
    vec3_t point, barrel, dir, angles;
    // An entity is aimed at where it is now, plus the offset; unlike the main turret, nothing is
    // added for a client's velocity.
    if (target.targetEnt == ENTITYNUM_NONE)
        Vec3Copy(target.targetPos, point);
    else
        Vec3Add(g_entities[target.targetEnt].r.currentOrigin, target.targetOffset, point);
    G_DObjGetWorldBonePos(ent, GunnerBarrelBone(veh, g), barrel);
    if (VehicleDebug() == 2)
        G_DebugLine(barrel, point, kWhite, 0);
    Vec3Sub(point, barrel, dir);
    Vec3Normalize(dir);
    Vec3ToAngles(dir, angles);
    AnglesInFrame(angles, frame, out);
}

// The driver-controlled gunner stays inside its weapon's arcs around its rest angles.
void ClampDriverGunner(game_entity_t *ent, int g, vec3_t angles, bool clamped[2])
{
    const WeaponDef *weapDef = BG_GetWeaponDef(Weapon{static_cast<uint32_t>(VEH_GetSeatWeapon(ent, g + 1))});
    float rest[2];
    VEH_GetGunnerRestAngles(ent, g, rest);
    // The arcs are centred on the rest angles, so the limits apply to the difference from them.
    // With rest yaw 180 and a right arc of 45, a yaw of 120 differs by -60, is held at -45 and
    // becomes 135.
    float pitch = AngleDelta(angles[0], rest[0]);
    float yaw = AngleDelta(angles[1], rest[1]);
    clamped[0] = ClampAngle(&pitch, -weapDef->topArc, weapDef->bottomArc) != 0.0f;
    clamped[1] = ClampAngle(&yaw, -weapDef->rightArc, weapDef->leftArc) != 0.0f;
    angles[0] = AngleNormalize180(rest[0] + pitch);
    angles[1] = AngleNormalize180(rest[1] + yaw);
}

// A player in a gunner seat of his own shows his view around the rest angles, even while a script
// target steers the turret; the driver-controlled gunner shows the turret's own angles.
void WriteGunnerAngles(game_entity_t *ent, int g, const game_entity_t *occupant, const vec3_t angles)
{
    // What is written here is what the next update reads back as the current angles, so it also
    // decides where the next step and error start from.
    auto &net = ent->s.lerp.u.vehicle.gunnerAngles[g];
    if (occupant && occupant->client && g != G_VehicleDefOf(ent)->driverControlledGunPos) {
        float rest[2];
        VEH_GetGunnerRestAngles(ent, g, rest);
        const float *view = occupant->client->ps.viewangles;
        net.pitch = VEH_AngleToShort(rest[0] + view[0]);
        net.yaw = VEH_AngleToShort(rest[1] + view[1]);
        return;
    }
    net.pitch = VEH_AngleToShort(angles[0]);
    net.yaw = VEH_AngleToShort(angles[1]);
}

} // namespace

int16_t VEH_AngleToShort(float degrees)
{
    // Masking to 16 bits wraps full turns: 270 degrees is stored as a negative value and reads
    // back as about -90. Rounding costs a little, so 10 degrees is stored as 1820 and returns as
    // about 9.998.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(std::lround(degrees * 182.0389f)) & 0xFFFF));
}

float VEH_ShortToAngle(int16_t value)
{
    return static_cast<float>(value) * (360.0f / 65536.0f);
}

void VEH_GetEntityPredictedPos(vec3_t out, const player_state_t *ps, const game_entity_t *ent)
{
    // One frame ahead along the velocity: 200 units a second moves the point by 10.
    Vec3Mad(ent->r.currentOrigin, kFrameSeconds, ps->velocity, out);
}

void VEH_GetGunnerRestAngles(const game_entity_t *ent, int g, float out[2])
{
    // Cleared first, so callers get rest angles of zero when there is no model or no usable barrel
    // bone.
    out[0] = out[1] = 0.0f;
    const int bone = ent->vehicle->gunnerTags[g].barrel;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || bone <= 0 || bone == DOBJ_BONE_NOT_LOOKED_UP)
        return;
    DObjAnimMat mat;
    // The base pose does not contain the turret's present turn, so the rest angles stay the same
    // while the barrel moves.
    DObjGetBasePoseMatrix(obj, bone, &mat);
    vec3_t axis[3], angles;
    UnnormalizedQuatToAxis(mat.quat, axis);
    AxisToAngles(axis, angles);
    out[0] = angles[0];
    out[1] = angles[1];
}

void VEH_UpdateTurret(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    // A destroyed vehicle stops aiming only if it has no sentient. Without a target, too, the
    // rotation state runs down to idle here.
    if (!veh->hasTurretTarget || (ent->health <= 0 && !ent->sentient)) {
        StepRotationStateDown(&veh->turret.rotationState);
        return;
    }
    vec3_t target;
    TurretTargetPoint(ent, target);
    // Without a barrel there is no point to aim from; angles, rotation state and notifies are all
    // left untouched.
    if (veh->barrelTag < 0)
        return;
    vec3_t barrel;
    G_DObjGetWorldBonePos(ent, veh->barrelTag, barrel);
    game_entity_t *driver = VEH_OwnerOf(ent);
    if (VehicleDebug() == 2)
        G_DebugLine(target, barrel, kWhite, 0);
    vec3_t aim;
    TurretAimAngles(ent, driver, barrel, target, aim);
    // The yaw is relative to the vehicle, so the vehicle's own turn of this frame is taken off to
    // keep the turret's heading in the world. If the vehicle turned 5 degrees left, a stored yaw
    // of 20 starts this step at 15.
    vec3_t angles = {VEH_ShortToAngle(ent->s.lerp.u.vehicle.gunPitch),
                     VEH_ShortToAngle(ent->s.lerp.u.vehicle.gunYaw) - (veh->phys.angles[1] - veh->phys.prevAngles[1]),
                     0.0f};
    bool clamped[2];
    StepTurretAngles(ent, driver, aim, angles, clamped);
    ent->s.lerp.u.vehicle.gunYaw = VEH_AngleToShort(angles[1]);
    ent->s.lerp.u.vehicle.gunPitch = VEH_AngleToShort(angles[0]);
    // Measured after the step, so it is the aim error still left at the end of this frame.
    const vec3_t err = {std::fabs(AngleDelta(aim[0], angles[0])), std::fabs(AngleDelta(aim[1], angles[1])), 0.0f};
    // An axis held by its arc does not count; otherwise a turret pressed against its stop would
    // report movement for as long as the target stayed out of reach.
    const bool moving = (err[0] >= kTurretMovingError && !clamped[0]) || (err[1] >= kTurretMovingError && !clamped[1]);
    if (moving)
        GScr_Notify(ent, scr_const.turret_rotate_moving, 0);
    if (UpdateRotationState(&veh->turret.rotationState, moving))
        GScr_Notify(ent, scr_const.turret_rotate_stopped, 0);
    NotifyTurretTarget(ent, err, barrel, target);
}

void VEH_UpdateGunnerTurret(game_entity_t *ent, int g)
{
    if (g_connectpaths && g_connectpaths->current.integer)
        return;
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_turret_t *gunner = &veh->gunners[g];
    // Unlike the main turret, a gunner stops at zero health even when the vehicle has a sentient.
    if (ent->health <= 0) {
        StepRotationStateDown(&gunner->rotationState);
        return;
    }
    const auto &net = ent->s.lerp.u.vehicle.gunnerAngles[g];
    const vec3_t current = {VEH_ShortToAngle(net.pitch), VEH_ShortToAngle(net.yaw), 0.0f};
    if (veh->gunnerTags[g].barrel < 0)
        return;
    game_entity_t *occupant = GunnerOccupant(ent, g);
    vec3_t target;
    GunnerTargetAngles(ent, g, occupant, current, target);
    // Measured before the step, because a player's aim is taken over at once below and would leave
    // no error to tell movement by.
    const vec3_t err = {std::fabs(AngleDelta(target[0], current[0])), std::fabs(AngleDelta(target[1], current[1])),
                        0.0f};
    const bool playerAim = occupant && occupant->client && !veh->gunnerTargets[g].hasTarget;
    vec3_t angles = {current[0], current[1], 0.0f};
    // A player's view sets the angles directly. Script targets are approached at the gunner rate,
    // as is the case where nobody aims, which has no distance to cover.
    if (playerAim) {
        angles[0] = AngleNormalize180(target[0]);
        angles[1] = target[1];
    } else {
        const float rate = G_VehicleDefOf(ent)->gunnerRotRate * kFrameSeconds;
        StepToward(&angles[0], AngleNormalize180(target[0]), rate);
        StepToward(&angles[1], AngleNormalize180(target[1]), rate);
    }
    bool clamped[2] = {false, false};
    // Other gunner positions are not limited here, and their clamped flags stay false.
    if (g == G_VehicleDefOf(ent)->driverControlledGunPos)
        ClampDriverGunner(ent, g, angles, clamped);
    WriteGunnerAngles(ent, g, occupant, angles);
    const bool moving = (err[0] >= kGunnerMovingError && !clamped[0]) || (err[1] >= kGunnerMovingError && !clamped[1]);
    if (UpdateRotationState(&gunner->rotationState, moving)) {
        // Script learns which gunner it was from this number, which must be pushed before the
        // notify.
        Scr_AddInt(SCRIPTINSTANCE_SERVER, g);
        GScr_Notify(ent, scr_const.turret_rotate_stopped, 1);
    }
    // Here a range of zero turns the notify off, while the main turret falls back to one degree.
    // The error is the one from before this frame's step.
    if (gunner->onTargetRange != 0.0f && err[0] < gunner->onTargetRange && err[1] < gunner->onTargetRange) {
        Scr_AddInt(SCRIPTINSTANCE_SERVER, g);
        GScr_Notify(ent, scr_const.gunner_turret_on_target, 1);
    }
}

void VEH_DebugDrawTurretAim(game_entity_t *ent, const float *color, int)
{
    mat4x3_t flash;
    if (!G_DObjGetWorldTagMatrix(ent, scr_const.tag_flash, flash))
        return;
    vec3_t end;
    Vec3Mad(flash[3], static_cast<float>(kDebugAimLength), flash[0], end);
    TraceResults trace;
    G_TracePriority(&trace, flash[3], end, ent->s.number, kDebugAimMask, nullptr);
    vec3_t hit;
    // The trace returns a fraction of the full length: 0.25 puts the hit 2048 units from the
    // muzzle.
    for (int i = 0; i < 3; ++i)
        hit[i] = flash[3][i] + (end[i] - flash[3][i]) * trace.fraction;
    G_DebugLine(flash[3], hit, color, 0);
}

int VEH_GunnerBurstLimit(Weapon weapon)
{
    switch (BG_GetWeaponFireType(weapon)) {
    case FIRETYPE_SINGLE_SHOT:
    case FIRETYPE_CHARGESHOT:
        return 1;
    // For these fire types the value itself is the number of shots in the burst.
    case 2:
    case 3:
    case 4:
    case 5:
        return BG_GetWeaponFireType(weapon);
    // Zero stands for no limit, not for no shots.
    default:
        return 0;
    }
}

bool VEH_GunnerBurstContinues(int burstCount, Weapon weapon)
{
    const int fireType = BG_GetWeaponFireType(weapon);
    // These types fire for as long as the trigger asks and have no burst to finish; a count of
    // zero means no burst has begun.
    if (fireType == FIRETYPE_FULLAUTO || fireType == FIRETYPE_MINIGUN || fireType == FIRETYPE_JETGUN || burstCount == 0)
        return false;
    const int limit = VEH_GunnerBurstLimit(weapon);
    // With a limit of 3 the burst goes on after shots 1 and 2 and ends after the third. With a
    // limit of 1 it never continues.
    return limit == 0 || burstCount < limit;
}
