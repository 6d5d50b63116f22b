/*
 * Moves player-driven ground vehicles one 0.05 s step at a time. A physics vehicle only gets its
 * driver's command passed on. Any other vehicle has the stick turned into acceleration, which
 * changes its velocity; a ground trace then chooses between a slide along the ground and one
 * through the air, and the resulting velocity is turned back into body axes for the next step. The
 * ground trace lives in one file-wide record shared by all vehicles, so it has to be renewed or
 * cleared for a vehicle before that vehicle slides.
 */
#include "game/g_vehicle_drive.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_debug_draw.h"
#include "game/g_dobj.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_slidemove.h"
#include "game/g_spawn.h"
#include "game/g_vehicle_motion.h"
#include "game/g_vehicle_plant.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_player.h"
#include "game/g_vehicle_spawn.h"
#include "physics/phys_nitrous_driver.h"
#include "physics/phys_nitrous_vehicle.h"
#include "physics/phys_objects.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"

namespace {

// The factor 20 in the acceleration code is the inverse of this step, so the two must change
// together.
constexpr float kFrame = 0.05f;
// The least upward part of a ground normal that counts as walkable; 0.7 allows slopes up to about
// 45.6 degrees.
constexpr float kWalkableZ = 0.7f;
constexpr int kTurnToViewButton = 0x100000;
// These bits are tested in the player state's pm_flags and the next constant's in its otherFlags;
// one set bit is enough to take the controls from the driver.
constexpr int kNoDriveFlags = 0x400 | 0x800;
constexpr int kNoDriveOtherFlags = 0x400;
constexpr int kCollisionMask = 0x2081;

// The result of the latest ground trace, whichever vehicle it was made for. The slide functions
// read it without checking whose it is.
struct VehicleGround {
    TraceResults trace;
    bool hasGround;
    bool walkable;
} s_ground;

// Offsets of one unit to the neighbouring positions, in the order they are tried: straight up
// comes first, so a vehicle sunk slightly into the floor is lifted rather than pushed aside.
constexpr int kUnstickOffsets[26][3] = {
    {0, 0, 1},   {-1, 0, 1},  {0, -1, 1},  {1, 0, 1},   {0, 1, 1},   {-1, 0, 0},  {0, -1, 0},
    {1, 0, 0},   {0, 1, 0},   {0, 0, -1},  {-1, 0, -1}, {0, -1, -1}, {1, 0, -1},  {0, 1, -1},
    {-1, -1, 1}, {1, -1, 1},  {1, 1, 1},   {-1, 1, 1},  {-1, -1, 0}, {1, -1, 0},  {1, 1, 0},
    {-1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1},
};

// The bounds are traced as a capsule, and the vehicle's own entity number is passed so that it
// doesn't block itself.
void G_BoxTrace(TraceResults *trace, const game_entity_t *ent, const vec3_t start, const vec3_t mins,
                const vec3_t maxs, const vec3_t end, int mask)
{
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, mins, maxs, end, ent->s.number, mask, &params);
}

// The speed wanted after this step: the current one changed by a full step, then scaled by the
// stick's deflection k. At 100 with a step of 10, full stick asks for 110, while k = 0.5 asks for
// 55, so easing the stick also slows the vehicle. A centred stick asks for 0.
float G_ApproachRate(float current, float step, float k, int input, bool decreasing)
{
    if (input == 0)
        return 0.0f;
    return (decreasing ? current - step : current + step) * k;
}

void G_BodyAxes(const vec3_t angles, vec3_t axis[3])
{
    AnglesToAxis(angles, axis);
}

} // namespace

// For callers about to slide a vehicle without tracing first, so that ground found for another
// vehicle isn't applied to it.
void VEH_ClearGroundState()
{
    s_ground.hasGround = false;
}

// Each axis follows the same scheme: choose the velocity wanted after this step, take the
// difference to the present one times 20, which would close it within one 0.05 s step, and limit
// that to the allowed rate. From rest with a rate of 200, full stick wants 10 and gives 200; a
// stick at 64 of 127 wants about 5.04 and gives about 101.
void VEH_GetDriverAccel(game_entity_t *ent, int forward, int right, int turnToView, vec3_t accel, vec3_t angAccel)
{
    const scr_vehicle_t *veh = ent->vehicle;
    const vehicle_physic_t &phys = veh->phys;
    const VehicleDef *def = BG_GetVehicleDef(veh->defIndex);
    float cap, rate;
    // While a jolt lasts, its own speed cap and rate replace the vehicle's, so even a script's
    // speed override doesn't count.
    if (veh->jolt.joltTimeLeft > 0.0f) {
        cap = veh->jolt.joltSpeedCap;
        rate = veh->jolt.joltDecel;
    } else {
        cap = veh->maxSpeedOverride > 0.0f ? veh->maxSpeedOverride : def->maxSpeed;
        rate = def->accel;
    }
    const float k = std::fabs(static_cast<float>(forward)) / 127.0f;
    float target = G_ApproachRate(phys.bodyVel[0], rate * kFrame, k, forward, forward <= -1);
    target = std::clamp(target, -cap, cap);
    accel[0] = std::clamp((target - phys.bodyVel[0]) * 20.0f, -rate, rate);
    // No sideways speed is ever wanted, so sliding is braked as hard as the rate allows. Vertical
    // speed is only pulled back when it exceeds the cap.
    accel[1] = std::clamp(-phys.bodyVel[1] * 20.0f, -rate, rate);
    accel[2] = std::clamp((std::clamp(phys.bodyVel[2], -cap, cap) - phys.bodyVel[2]) * 20.0f, -rate, rate);
    const game_entity_t *owner = VEH_OwnerOf(ent);
    // Turns toward the owner's view at up to rotRate. The acceleration isn't limited by rotAccel
    // here, so the chosen yaw rate is reached in a single step.
    if (turnToView >= 1 && owner && owner->client) {
        const float wanted = VEH_AngleDiff(owner->client->ps.viewangles[1], phys.prevAngles[1]) * 20.0f;
        const float yawRate = std::clamp(wanted, -def->rotRate, def->rotRate);
        angAccel[1] = (yawRate - phys.rotVel[1]) * 20.0f;
    } else {
        const float kr = std::fabs(static_cast<float>(right)) / 127.0f;
        // Yaw grows to the left, so a stick pushed right lowers the yaw rate; that is why the test
        // is reversed compared with the forward one.
        float yawRate = G_ApproachRate(phys.rotVel[1], def->rotAccel * kFrame, kr, right, right >= 1);
        yawRate = std::clamp(yawRate, -def->rotRate, def->rotRate);
        angAccel[1] = std::clamp((yawRate - phys.rotVel[1]) * 20.0f, -def->rotAccel, def->rotAccel);
    }
    // Pitch and roll rates are always driven toward zero.
    angAccel[0] = std::clamp(-phys.rotVel[0] * 20.0f, -def->rotAccel, def->rotAccel);
    angAccel[2] = std::clamp(-phys.rotVel[2] * 20.0f, -def->rotAccel, def->rotAccel);
}

// Tries the neighbouring positions until the bounds fit, then lets the vehicle settle by up to one
// unit. The settling trace replaces the shared ground trace, so the caller goes on with the new
// position's ground. When no position is free, false is returned and the origin stays as it was.
bool VEH_UnstickFromSolid(game_entity_t *ent)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    for (const int *offset : kUnstickOffsets) {
        vec3_t at;
        for (int i = 0; i < 3; ++i)
            at[i] = phys->origin[i] + static_cast<float>(offset[i]);
        TraceResults probe;
        G_BoxTrace(&probe, ent, at, phys->mins, phys->maxs, at, ent->clipmask);
        if (probe.startsolid)
            continue;
        vec3_t down;
        Vec3Copy(at, down);
        down[2] -= 1.0f;
        G_BoxTrace(&s_ground.trace, ent, at, phys->mins, phys->maxs, down, ent->clipmask);
        // Stops where the settling trace hit: a fraction of 0.4 lowers the vehicle by 0.4 units,
        // and 1 by the whole unit.
        for (int i = 0; i < 3; ++i)
            phys->origin[i] = at[i] + (down[i] - at[i]) * s_ground.trace.fraction;
        return true;
    }
    return false;
}

// Looks for ground from a quarter unit above the origin to a quarter below. Starting higher keeps
// a vehicle resting exactly on a surface from beginning its trace inside it.
void VEH_GroundTrace(game_entity_t *ent)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    vec3_t start, end;
    Vec3Copy(phys->origin, start);
    Vec3Copy(phys->origin, end);
    start[2] += 0.25f;
    end[2] -= 0.25f;
    G_BoxTrace(&s_ground.trace, ent, start, phys->mins, phys->maxs, end, ent->clipmask);
    s_ground.hasGround = false;
    s_ground.walkable = false;
    // The order matters: a successful unstick has just replaced the trace, and it is that new
    // fraction which is then tested for a miss.
    if ((s_ground.trace.startsolid && !VEH_UnstickFromSolid(ent)) || s_ground.trace.fraction == 1.0f)
        return;
    // A vehicle rising away from the surface at more than 10 units per second is taking off and
    // must not be held to the ground.
    if (phys->vel[2] > 0.0f && Vec3Dot(phys->vel, s_ground.trace.normal) > 10.0f)
        return;
    s_ground.hasGround = true;
    s_ground.walkable = s_ground.trace.normal[2] >= kWalkableZ;
}

// On walkable ground with mostly horizontal motion, the heading is kept and the height change
// follows the slope: (100, 0, 0) on the normal (-0.6, 0, 0.8) becomes (80, 0, 60), still 100 long.
// The incoming vertical speed plays no part in this.
void VEH_ClipVelocityToGround(const vec3_t in, const vec3_t normal, vec3_t out)
{
    if (normal[2] >= kWalkableZ && in[0] * in[0] + in[1] * in[1] >= in[2] * in[2]) {
        Vec3Set(out, in[0] * normal[2], in[1] * normal[2], -(in[0] * normal[0] + in[1] * normal[1]));
        return;
    }
    // Otherwise the part along the normal is removed, with a small remainder pointing away from
    // the surface: on flat ground a fall of -100 becomes +1 and a rise of 100 about +0.99. The
    // velocity therefore never still points into the plane.
    float d = Vec3Dot(in, normal);
    d = d < 0.0f ? d * 1.01f : d * 0.990099f;
    Vec3Mad(in, -d, normal, out);
}

// The parameters point into the vehicle's record and the shared ground trace instead of copying
// them, so a slide changes the vehicle's origin and velocity directly and there is nothing to copy
// back.
static stepslide_params_t VEH_SlideParams(game_entity_t *ent, bool gravity, float time)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    stepslide_params_t params = {};
    params.frameTime = time;
    params.mins = phys->mins;
    params.maxs = phys->maxs;
    params.origin = phys->origin;
    params.velocity = phys->vel;
    params.applyGravity = gravity;
    params.hasGround = s_ground.hasGround;
    params.groundNormal = s_ground.trace.normal;
    params.passEntityNum = ent->s.number;
    params.clipMask = ent->clipmask;
    params.clipVelocity = VEH_ClipVelocityToGround;
    // The record's collision flags pick the convex slide and its shape: spawn and a live update of
    // the definition keep them, so they may differ from what the definition alone would give.
    // Without the collision map flag no definition goes along and the shape is the rounded one.
    const int shapeFlags = ent->vehicle->flags;
    params.useGjk = (shapeFlags & (VEH_FLAG_COLLMAP_BOUNDS | VEH_FLAG_WIDE_RADIUS)) != 0;
    params.gjkKey = ent->vehicle;
    if (shapeFlags & VEH_FLAG_COLLMAP_BOUNDS) {
        params.gjkDef = BG_GetVehicleDef(ent->vehicle->defIndex);
        params.gjkCollisionMap = static_cast<const CollmapGeomList *>(G_VehicleCollisionMap(0, ent->s.number));
    }
    return params;
}

bool VEH_SlideMove(game_entity_t *ent, bool gravity, float time)
{
    stepslide_params_t params = VEH_SlideParams(ent, gravity, time);
    return G_SlideMove(&params);
}

bool VEH_StepSlideMove(game_entity_t *ent, bool gravity, float time)
{
    stepslide_params_t params = VEH_SlideParams(ent, gravity, time);
    return G_StepSlideMove(&params);
}

void VEH_SlideOnGround(game_entity_t *ent, float time)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    vec3_t clipped;
    VEH_ClipVelocityToGround(phys->vel, s_ground.trace.normal, clipped);
    // Restores the speed lost by clipping as long as the motion keeps its general direction: (80,
    // 0, -60) on flat ground is clipped to (80, 0, 0) and scaled back to (100, 0, 0).
    if (Vec3Dot(clipped, phys->vel) > 0.0f) {
        const float was = Vec3Length(phys->vel);
        const float now = Vec3Length(clipped);
        if (now > 0.0f)
            Vec3Scale(clipped, was / now, clipped);
    }
    Vec3Copy(clipped, phys->vel);
    // Without horizontal speed there is no slide, which keeps a stopped vehicle from creeping down
    // a walkable slope.
    if (phys->vel[0] != 0.0f || phys->vel[1] != 0.0f)
        VEH_StepSlideMove(ent, false, time);
}

// Also used on ground too steep to walk on: the velocity is first clipped to that surface so that
// the vehicle slides along it instead of pressing into it.
void VEH_SlideInAir(game_entity_t *ent, bool gravity, float time)
{
    vehicle_physic_t *phys = &ent->vehicle->phys;
    if (s_ground.hasGround)
        VEH_ClipVelocityToGround(phys->vel, s_ground.trace.normal, phys->vel);
    VEH_StepSlideMove(ent, gravity, time);
}

// The occupant of the driver's seat while he may drive; none in a state that stops his controls.
static const game_entity_t *VEH_ActiveDriver(const scr_vehicle_t *veh)
{
    const game_entity_t *driver = VEH_GetOccupant(veh, VEH_POS_DRIVER);
    if (!driver || !driver->client || (driver->client->ps.pm_flags & kNoDriveFlags) ||
        (driver->client->ps.otherFlags & kNoDriveOtherFlags))
        return nullptr;
    return driver;
}

void VEH_FeedPhysicsDriver(scr_vehicle_t *veh)
{
    const game_entity_t *driver = VEH_ActiveDriver(veh);
    if (driver) {
        NitrousVehicle_ApplyClientCommand(veh->nitrousVehicle, &driver->client->sess.cmd,
                                          driver->client->ps.viewangles);
        return;
    }
    // The empty command is paired with the view angles the physics model already holds, so losing
    // the driver doesn't swing its view.
    const user_cmd_t none = {};
    NitrousVehicle_ApplyClientCommand(veh->nitrousVehicle, &none, veh->nitrousVehicle->m_controls.view_angles);
}

void VEH_DriveGroundVehicle(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_physic_t *phys = &veh->phys;
    if (veh->nitrousVehicle) {
        VEH_FeedPhysicsDriver(veh);
    } else {
        int forward = 0, right = 0, turn = 0;
        const game_entity_t *driver = VEH_ActiveDriver(veh);
        if (driver) {
            const user_cmd_t &cmd = driver->client->sess.cmd;
            forward = cmd.forwardmove;
            right = cmd.rightmove;
            turn = (cmd.buttons[0] & kTurnToViewButton) ? 127 : 0;
        }
        vec3_t accel, angAccel;
        VEH_GetDriverAccel(ent, forward, right, turn, accel, angAccel);
        Vec3Mad(phys->rotVel, kFrame, angAccel, phys->rotVel);
        phys->angles[1] = VEH_AngleDiff(phys->prevAngles[1] + phys->rotVel[1] * kFrame, 0.0f);
        // Pitch and roll are cleared before the axes are built, so the driving forces act in a
        // level frame that depends on yaw alone.
        phys->angles[0] = phys->angles[2] = 0.0f;
        vec3_t axis[3];
        G_BodyAxes(phys->angles, axis);
        for (int i = 0; i < 3; ++i)
            phys->vel[i] += (axis[0][i] * accel[0] + axis[1][i] * accel[1] + axis[2][i] * accel[2]) * kFrame;
        if (Vec3LengthSq(phys->vel) > 0.0f) {
            VEH_GroundTrace(ent);
            // Gravity is left out on walkable ground, where the slide follows the surface, and
            // applied everywhere else.
            if (s_ground.walkable)
                VEH_SlideOnGround(ent, kFrame);
            else
                VEH_SlideInAir(ent, true, kFrame);
        }
        VEH_GroundPlant(ent, phys, VEH_WHEELS_FALL);
        // Measured after the slide, so the next step accelerates from the speed really reached,
        // including what a collision took away. The same level axes are used as for the
        // acceleration.
        for (int i = 0; i < 3; ++i)
            phys->bodyVel[i] = Vec3Dot(phys->vel, axis[i]);
        veh->speed = std::fabs(phys->bodyVel[0]);
    }
    if (VEH_IsFlippedAtRest(ent)) {
        // The entity is pushed first as the notify's single parameter.
        GScr_AddEntity(ent);
        GScr_Notify(ent, scr_const.veh_ejectoccupants, 1);
    }
}

// Sweeps the bounds along the whole step from the previous to the present origin and notifies the
// script with the surface normal when the world itself is hit; other entities don't count. A
// vehicle that hasn't moved is skipped.
void VEH_CheckWorldCollision(game_entity_t *ent)
{
    const vehicle_physic_t &phys = ent->vehicle->phys;
    if (!Scr_IsSystemActive(SCRIPTINSTANCE_SERVER) || Vec3DistanceSq(phys.origin, phys.prevOrigin) == 0.0f)
        return;
    vec3_t maxs;
    Vec3Copy(ent->r.maxs, maxs);
    const float wide = std::max(ent->r.maxs[0] - ent->r.mins[0], ent->r.maxs[1] - ent->r.mins[1]);
    // Makes the swept volume at least as tall as it is wide: with a bottom at 0, a top at 60 and a
    // width of 200, the top is raised to 200.
    maxs[2] = std::max(maxs[2], ent->r.mins[2] + wide);
    TraceResults trace;
    G_BoxTrace(&trace, ent, phys.prevOrigin, ent->r.mins, maxs, phys.origin, kCollisionMask);
    if (trace.fraction < 1.0f && Trace_GetEntityHitId(&trace) == ENTITYNUM_WORLD) {
        Scr_AddVector(SCRIPTINSTANCE_SERVER, trace.normal);
        GScr_Notify(ent, scr_const.script_vehicle_collision, 1);
    }
}

bool VEH_IsFlippedAtRest(const game_entity_t *ent)
{
    const NitrousVehicle *nv = ent->vehicle->nitrousVehicle;
    if (!nv || !nv->m_phys_user_data || nv->is_physics_paused())
        return false;
    vec3_t origin, axis[3], vel, angVel;
    Phys_ObjGetTransform(nv->m_phys_user_data, origin, axis);
    Phys_ObjGetVelocity(nv->m_phys_user_data, vel, angVel);
    // The up axis has tipped more than about 78 degrees from vertical, and the vehicle moves at
    // under 10 units per second and hardly rotates. One that is still rolling over isn't reported
    // yet.
    return axis[2][2] < 0.2f && Vec3LengthSq(vel) < 100.0f && Vec3LengthSq(angVel) < 1.0f;
}

namespace {

constexpr float kNoclipRaise = 70.0f;
constexpr float kStillSpeedSq = 1.0f;
constexpr float kFlashLine = 10.0f;
const vec4_t kDebugColor = {0.0f, 1.0f, 0.0f, 1.0f};
const vec4_t kDebugTextColor = {1.0f, 1.0f, 1.0f, 1.0f};

void G_DrawEntryRadii(game_entity_t *ent, const VehicleDef *def)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    for (int entry = 0; entry < VEH_NUM_ENTRY_POINTS; ++entry) {
        const int bone = ent->vehicle->enterBones[entry];
        if (bone < 0)
            continue;
        vec3_t pos;
        G_DObjGetWorldBonePos(ent, bone, pos);
        // Entry point 0 is the driver's; the others belong to gunners, so entry 1 uses gunner
        // radius 0.
        const float radius = entry == 0 ? def->enterRadiusDriver : def->enterRadiusGunner[entry - 1];
        G_DebugCircle(pos, radius, kDebugColor, 0, true, 0);
        G_DebugStarWithText(pos, kDebugColor, kDebugTextColor, obj ? DObjGetBoneName(obj, bone) : "", 1.0f);
    }
}

void G_DrawGunnerFlashes(game_entity_t *ent)
{
    for (const vehicle_gunner_tags_t &tags : ent->vehicle->gunnerTags) {
        if (tags.flash < 0)
            continue;
        mat4x3_t m;
        G_DObjGetWorldBoneMatrix(ent, tags.flash, m);
        vec3_t end;
        // Row 3 of the bone matrix is its position and row 0 its forward axis, so the line shows
        // where the gun points.
        Vec3Mad(m[3], kFlashLine, m[0], end);
        G_DebugLine(m[3], end, kDebugColor, 0);
        const DObj *obj = Com_GetServerDObj(ent->s.number);
        G_DebugStarWithText(m[3], kDebugColor, kDebugTextColor, obj ? DObjGetBoneName(obj, tags.flash) : "", 1.0f);
    }
}

// This does more than draw: it makes the vehicle usable, updates its progress on an AI path and
// gives a driver entry without a bone the bone 0.
void G_VehicleDebug(game_entity_t *ent)
{
    scr_vehicle_t *veh = ent->vehicle;
    const vehicle_physic_t &phys = veh->phys;
    const vec3_t small = {2.0f, 2.0f, 2.0f};
    const vec3_t smallMins = {-2.0f, -2.0f, -2.0f};
    G_DebugBox(phys.origin, smallMins, small, 0.0f, kDebugColor, 0, 0);
    G_DebugBox(phys.origin, phys.mins, phys.maxs, phys.angles[1], kDebugColor, 0, 0);
    VP_DebugDrawCustomPath(&veh->pathPos);
    if (veh->flags & VEH_FLAG_MOVING_TO_GOAL)
        VP_UpdateAIPathProgress(phys.origin, veh);
    VEH_SetUsable(ent, true);
    if (veh->enterBones[0] < 0)
        veh->enterBones[0] = 0;
    // Entry circles and gun lines are drawn only for a vehicle that is practically standing still.
    if (Vec3LengthSq(phys.vel) > kStillSpeedSq)
        return;
    G_DrawEntryRadii(ent, BG_GetVehicleDef(veh->defIndex));
    G_DrawGunnerFlashes(ent);
}

} // namespace

void VEH_DebugAndNoclipDrive(game_entity_t *ent)
{
    if (Dvar_GetInt(g_vehicleDebug) != 0)
        G_VehicleDebug(ent);
    const game_entity_t *driver = VEH_OwnerOf(ent);
    if (!driver || !driver->client || driver->client->ps.pm_type != PM_NOCLIP)
        return;
    vec3_t origin;
    Vec3Copy(driver->client->ps.origin, origin);
    origin[2] += kNoclipRaise;
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    // Repeated on each call with zero velocity, so the vehicle follows the noclipping owner and
    // builds up no speed of its own.
    VEH_Teleport(ent, origin, driver->client->ps.viewangles, still);
}
