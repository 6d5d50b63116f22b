/*
 * Plants wheeled vehicles and tanks by tracing down at the wheels, settling each wheel's height,
 * laying a plane through the wheel points and fitting the vehicle's tilt and height to it.
 * VEH_GroundPlant runs that chain and leaves wheel heights, angles and turn rates in the physics
 * record. It and the steering update measure change against the pose stored by
 * VEH_SavePrevPhysics, so that copy has to be taken before the vehicle is moved. The jolt and
 * steering updates write to the networked vehicle state, and VEH_BoneControllers reads jolt and
 * gun angles back from there to pose the model.
 */
#include "game/g_vehicle_plant.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "game/g_debug_draw.h"
#include "game/g_heli_flight.h"
#include "game/g_local.h"
#include "game/g_vehicle_attitude.h"
#include "game/g_vehicle_defs.h"
#include "game/g_vehicle_spawn.h"
#include "game/g_vehicle_turret.h"
#include "physics/phys_colgeom_visitor.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_trace.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"
#include "vehicle/vehicle_record.h"
#include "xanim/dobj_skel.h"

namespace {

constexpr float kFrame = 0.05f;
constexpr float kWheelGravityStep = 40.0f; // 800 units/s^2 over one frame
constexpr float kTraceAbove = 64.0f;
constexpr float kTraceBelow = 256.0f;
constexpr float kMaxGroundTilt = 60.0f;
// The two masks differ in one bit, 0x10000, which is added while the driver flag is set.
constexpr int kPlantMask = 0x211;
constexpr int kPlantMaskDriven = 0x10211;
constexpr uint32_t kStateDriver = 0x1;
// Indexes of the first four wheels. GroundPlane pairs them by these numbers: 0 with 2 for the left
// side, 0 with 1 for the front. A tank's wheels 4 and 5 have no name here.
enum { FL, FR, BL, BR };

bool HasDriver(const game_entity_t *ent)
{
    return (ent->s.un2.vehicleState.flags & kStateDriver) != 0;
}

void Mean(const vec3_t a, const vec3_t b, vec3_t out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = (a[i] + b[i]) * 0.5f;
}

// Slack around the traces, so a vehicle that moves a little can go on using what it gathered.
// Traces spanning 0 to 100 on an axis gather from -30 to 130.
constexpr float kGeometryMargin = 30.0f;

// One slot per vehicle record, found by the record's index in g_vehicles. A reused record keeps
// its slot's old contents until VEH_ResetWheelGeometry empties it.
colgeom_visitor_inlined_t<VEH_WHEEL_GEOMETRY_MAX> s_wheelGeometry[MAX_VEHICLES];

// A wheel's ground trace: from 64 above its point to 256 below.
void WheelTraceEnds(game_entity_t *ent, int wheel, const vec3_t frameOrigin, const vec3_t axis[3], vec3_t start,
                    vec3_t end)
{
    vec3_t local = {0.0f, 0.0f, 0.0f};
    VEH_GetWheelLocalPos(ent, wheel, local);
    vec3_t point;
    for (int i = 0; i < 3; ++i)
        point[i] = frameOrigin[i] + axis[0][i] * local[0] + axis[1][i] * local[1] + axis[2][i] * local[2];
    // The trace runs straight down in the world even when the vehicle is tilted; the tilt affects
    // just the point it passes through.
    Vec3Set(start, point[0], point[1], point[2] + kTraceAbove);
    Vec3Set(end, point[0], point[1], point[2] - kTraceBelow);
}

// The static geometry of the box around every wheel trace, grown by 30.
void GatherWheelGeometry(colgeom_visitor_list_t *geometry, const vec3_t starts[], const vec3_t ends[], int count,
                         int mask)
{
    vec3_t mins, maxs;
    // Seeded from the first start, so count must be at least 1.
    Vec3Copy(starts[0], mins);
    Vec3Copy(starts[0], maxs);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            mins[k] = std::min({mins[k], starts[i][k], ends[i][k]});
            maxs[k] = std::max({maxs[k], starts[i][k], ends[i][k]});
        }
    }
    const vec3_t margin = {kGeometryMargin, kGeometryMargin, kGeometryMargin};
    geometry->update_box(mins, maxs, mask, margin);
}

// The id of a gathered piece of the world: brushes from 1, then the partitions.
int GeometryId(const CollisionPrim &prim)
{
    // Ids share one range and leave 0 free for "none". With 100 brushes, brush 0 is 1, brush 99 is
    // 100 and partition 0 is 101.
    if (prim.type == COL_BRUSH)
        return static_cast<int>(prim.brush - cm.info.brushes) + 1;
    return static_cast<int>(cm.info.numBrushes) + prim.aabbTree->u.partitionIndex + 1;
}

// The nearest hit among the gathered geometry and the id of the piece hit (0: none, or the world's
// tree when nothing could be gathered).
int TraceGathered(const colgeom_visitor_list_t *geometry, const vec3_t start, const vec3_t end, int mask,
                  TraceResults *trace)
{
    const vec3_t point = {0.0f, 0.0f, 0.0f};
    // A record without gathered geometry is traced against the whole world. The 0 returned here
    // also tells TraceWheel that there is no piece to remember.
    if (!geometry || geometry->count <= 0) {
        CM_BoxTrace(trace, start, end, point, point, mask, nullptr);
        return 0;
    }
    std::memset(trace, 0, sizeof(*trace));
    trace->fraction = 1.0f;
    trace->partIndex = TRACE_PART_INDEX_NONE;
    int hit = 0;
    for (int i = 0; i < geometry->count; ++i) {
        IgnoreEntParams params;
        IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(mask));
        params.prims = &geometry->entries[i];
        params.primCount = 1;
        // The pieces are all traced into the same result, so the id changes only when a piece
        // shortens the fraction. At equal distance the earlier piece keeps the hit.
        const float before = trace->fraction;
        CM_Trace(trace, start, end, point, point, 0, mask, &params);
        if (trace->fraction < before)
            hit = GeometryId(geometry->entries[i]);
    }
    return hit;
}

// Where the wheel touches: the hit of its trace through the gathered geometry, or the trace's
// end. A piece hit again keeps the surface flags found on it first.
void TraceWheel(game_entity_t *ent, int wheel, const vec3_t start, const vec3_t end, int mask, vec3_t contact)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_wheel_trace_t &cache = veh->wheelTraces[wheel];
    TraceResults trace;
    const int id = TraceGathered(VEH_WheelGeometry(veh), start, end, mask, &trace);
    const bool hit = trace.fraction < 1.0f;
    int32_t sflags = trace.sflags;
    // A hit without a piece id, from the trace against the whole world, leaves the cached normal
    // and surface flags alone.
    if (hit && id >= 1) {
        Vec3Copy(trace.normal, cache.normal);
        if (id == cache.hitId)
            sflags = cache.surfaceFlags;
        else
            cache.surfaceFlags = sflags;
    }
    // A miss stores -1, which matches no piece, so the next hit takes fresh surface flags even on
    // the piece touched before.
    cache.hitId = hit ? id : -1;
    cache.fraction = trace.fraction;
    // On a miss the fraction is 1 and the contact lies 256 below the wheel point, which a snapping
    // wheel then drops to.
    for (int i = 0; i < 3; ++i)
        contact[i] = start[i] + (end[i] - start[i]) * trace.fraction;
    // The surface type is the six bits from bit 20 up: flags of 0x500000 give 5. A wheel in the
    // air gets 0.
    veh->phys.wheelSurfType[wheel] = hit ? (sflags >> 20) & 63 : 0;
}

// The wheel traces, a box at each wheel point and the quadrilateral of the first four.
void DrawWheelDebug(const vec3_t starts[], const vec3_t ends[], const vec3_t wheels[], int count)
{
    static const float kTraceColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    static const float kWheelColor[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    static const vec3_t kBoxMins = {-4.0f, -4.0f, -4.0f};
    static const vec3_t kBoxMaxs = {4.0f, 4.0f, 4.0f};
    for (int i = 0; i < count; ++i) {
        G_DebugLine(starts[i], ends[i], kTraceColor, 0);
        G_DebugBox(wheels[i], kBoxMins, kBoxMaxs, 0.0f, kWheelColor, 0, 0);
    }
    // Goes around the vehicle rather than by index, so the outline does not cross itself.
    const int corners[4] = {FL, FR, BR, BL};
    for (int i = 0; i < 4; ++i)
        G_DebugLine(wheels[corners[i]], wheels[corners[(i + 1) % 4]], kWheelColor, 0);
}

// Replaces the traced contact height with the wheel's settled one, which is what GroundPlane goes
// on to use. Falling from 100 at rest towards ground at 90, a wheel is at 98, then 94, and the
// third step would reach 88, so it stops at 90 with its speed cleared.
void SettleWheel(vehicle_physic_t *phys, int wheel, int wheelMode, vec3_t contact)
{
    if (wheelMode == VEH_WHEELS_FALL) {
        phys->wheelZVel[wheel] -= kWheelGravityStep;
        const float falling = phys->wheelZPos[wheel] + phys->wheelZVel[wheel] * kFrame;
        // Ground that rises under a falling wheel lifts it at once, since the test compares
        // heights and not directions.
        if (contact[2] > falling) {
            phys->wheelZPos[wheel] = contact[2];
            phys->wheelZVel[wheel] = 0.0f;
        } else {
            phys->wheelZPos[wheel] = falling;
        }
    } else {
        // Clearing the speed here means a later change to falling starts from rest at the ground
        // height.
        phys->wheelZPos[wheel] = contact[2];
        phys->wheelZVel[wheel] = 0.0f;
    }
    contact[2] = phys->wheelZPos[wheel];
}

// The plane through the first four wheel points, lowered so no wheel hangs beyond the
// suspension travel under it.
float GroundPlane(const vec3_t wheels[], int count, float suspensionTravel, vec3_t normal)
{
    vec3_t right, left, front, back, side, forward;
    Mean(wheels[FR], wheels[BR], right);
    Mean(wheels[FL], wheels[BL], left);
    Mean(wheels[FL], wheels[FR], front);
    Mean(wheels[BL], wheels[BR], back);
    // Side points right and forward points ahead, so their cross product points up. Using the
    // middles of opposite edges lets four points that do not share a plane still give one slope.
    Vec3Sub(right, left, side);
    Vec3Normalize(side);
    Vec3Sub(front, back, forward);
    Vec3Normalize(forward);
    Vec3Cross(side, forward, normal);
    float dist = Vec3Dot(normal, wheels[FL]);
    // A wheel too far above the plane pulls the plane up after it: with a distance of 100 and a
    // travel of 10, a wheel at 115 moves it to 105. Wheel 0 defines the starting distance and
    // needs no check. A tank's two extra wheels can raise the plane but do not change its slope.
    for (int i = 1; i < count; ++i) {
        const float above = Vec3Dot(normal, wheels[i]) - dist;
        if (above > suspensionTravel)
            dist = Vec3Dot(normal, wheels[i]) - suspensionTravel;
    }
    return dist;
}

void TiltOntoPlane(vehicle_physic_t *phys, const vec3_t normal)
{
    vec3_t axis[3], current[3];
    AnglesToAxis(phys->angles, current);
    // Builds a frame with the ground normal as up and the current heading as forward. Only its
    // pitch and roll are used, so yaw stays as the caller set it.
    Vec3Cross(normal, current[0], axis[1]);
    Vec3Normalize(axis[1]);
    Vec3Cross(axis[1], normal, axis[0]);
    Vec3Normalize(axis[0]);
    Vec3Copy(normal, axis[2]);
    vec3_t goal;
    AxisToAngles(axis, goal);
    // Both angles are approached from the saved previous pose, not from the current angles.
    const float pitch = VEH_AngleApproach(goal[0], phys->prevAngles[0], 6.0f);
    const float roll = VEH_AngleApproach(goal[2], phys->prevAngles[2], 6.0f);
    phys->angles[0] = std::clamp(pitch, -kMaxGroundTilt, kMaxGroundTilt);
    phys->angles[2] = std::clamp(roll, -kMaxGroundTilt, kMaxGroundTilt);
}

} // namespace

colgeom_visitor_list_t *VEH_WheelGeometry(const scr_vehicle_t *veh)
{
    const ptrdiff_t index = veh - g_vehicles;
    return index >= 0 && index < MAX_VEHICLES ? &s_wheelGeometry[index] : nullptr;
}

void VEH_ResetWheelGeometry(const scr_vehicle_t *veh)
{
    if (colgeom_visitor_list_t *geometry = VEH_WheelGeometry(veh))
        geometry->reset();
}

// Expects origin and angles already advanced for this frame and the previous pose still unchanged.
// Vehicles of other types, or without a definition, return with the physics record untouched.
void VEH_GroundPlant(game_entity_t *ent, vehicle_physic_t *phys, int wheelMode)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    if (!def || (def->type != VEH_TYPE_4_WHEEL && def->type != VEH_TYPE_TANK))
        return;
    const int mask = HasDriver(ent) ? kPlantMaskDriven : kPlantMask;
    const int count = def->type == VEH_TYPE_TANK ? 6 : 4;
    // Takes the new horizontal position but last frame's height, so the traces start around the
    // level where the vehicle last stood.
    const vec3_t frameOrigin = {phys->origin[0], phys->origin[1], phys->prevOrigin[2]};
    vec3_t axis[3];
    AnglesToAxis(phys->angles, axis);
    vec3_t wheels[VEH_NUM_WHEELS], starts[VEH_NUM_WHEELS], ends[VEH_NUM_WHEELS];
    for (int i = 0; i < count; ++i)
        WheelTraceEnds(ent, i, frameOrigin, axis, starts[i], ends[i]);
    // Gathers once for the whole set of wheels before the first trace, since TraceWheel reads this
    // geometry.
    if (colgeom_visitor_list_t *geometry = VEH_WheelGeometry(ent->vehicle))
        GatherWheelGeometry(geometry, starts, ends, count, mask);
    for (int i = 0; i < count; ++i) {
        TraceWheel(ent, i, starts[i], ends[i], mask, wheels[i]);
        SettleWheel(phys, i, wheelMode, wheels[i]);
    }
    // Drawn after settling, so the boxes show where the wheels are held and not where the traces
    // hit.
    if (g_vehicleDebug && Dvar_GetInt(g_vehicleDebug) >= 1)
        DrawWheelDebug(starts, ends, wheels, count);
    vec3_t normal;
    const float dist = GroundPlane(wheels, count, def->suspensionTravel, normal);
    TiltOntoPlane(phys, normal);
    // Solves the plane equation for the height at the vehicle's origin: normal (0.6, 0, 0.8),
    // distance 50 and origin x 10, y 0 give (50 - 6) / 0.8 = 55. A driven vehicle that is not on a
    // path is tilted but keeps its height. A vertical plane has no such height and would divide by
    // zero.
    if (((ent->vehicle->flags & VEH_FLAG_ON_PATH) || !HasDriver(ent)) && normal[2] != 0.0f)
        phys->origin[2] = (dist - normal[0] * phys->origin[0] - normal[1] * phys->origin[1]) / normal[2];
    // Degrees per second: the change over one 0.05-second frame times 20. Normalizing first makes
    // a turn from 359 to 1 count as 2 degrees, giving 40 and not -7160.
    for (int i = 0; i < 3; ++i)
        phys->rotVel[i] = AngleNormalize180(phys->angles[i] - phys->prevAngles[i]) * 20.0f;
}

void VEH_SavePrevPhysics(game_entity_t *ent)
{
    // Called after the move instead, this would make the frame's turn rates and steering come out
    // as zero.
    vehicle_physic_t *phys = &ent->vehicle->phys;
    Vec3Copy(phys->origin, phys->prevOrigin);
    Vec3Copy(phys->angles, phys->prevAngles);
}

void VEH_UpdateJolt(game_entity_t *ent, const VehicleDef *def)
{
    scr_vehicle_t *veh = ent->vehicle;
    vehicle_jolt_t &jolt = veh->jolt;
    if (veh->nitrousVehicle || jolt.joltTimeLeft <= 0.0f)
        return;
    // The jolt fades in a straight line: half the time left gives half the strength. A definition
    // without a maximum time gives no jolt at all.
    float k = def->joltMaxTime > 0.0f ? jolt.joltTimeLeft / def->joltMaxTime : 0.0f;
    if (def->joltWaves != 0.0f)
        k *= std::sin(DegToRad(jolt.joltWavePhase));
    // For vehicles without a nitrousVehicle the throttle field carries the body's jolt pitch,
    // which VEH_BoneControllers turns back into degrees. Roll is sent in degrees as it is.
    ent->s.lerp.u.vehicle.throttle = VEH_AngleToShort(jolt.joltPitch * k);
    ent->s.lerp.u.vehicle.bodyRoll = jolt.joltRoll * k;
    jolt.joltTimeLeft -= kFrame;
    // Two waves per second advance the phase by 36 degrees a call, one full swing in ten calls.
    jolt.joltWavePhase += def->joltWaves * kFrame * 360.0f;
}

void VEH_UpdateSteerYaw(game_entity_t *ent)
{
    const scr_vehicle_t *veh = ent->vehicle;
    if (veh->nitrousVehicle)
        return;
    const VehicleDef *def = G_VehicleDefOf(ent);
    if (!def || def->type != VEH_TYPE_4_WHEEL) {
        ent->s.lerp.u.vehicle.steerYaw = 0.0f;
        return;
    }
    const vehicle_physic_t &phys = veh->phys;
    vec3_t forward;
    AnglesToVectors(phys.angles, forward, nullptr, nullptr);
    const bool reversing = Vec3LengthSq(phys.vel) > 0.0f && Vec3Dot(phys.vel, forward) < 0.0f;
    const float turn = AngleNormalize180(phys.angles[1] - phys.prevAngles[1]);
    // Steering is inferred from how far the vehicle turned this frame: 2 degrees give 20 and are
    // sent as 0.44, and 4.5 degrees or more give full lock. Backing up flips the sign, because the
    // same wheel angle then turns the vehicle the other way.
    const float steer = std::clamp((reversing ? -10.0f : 10.0f) * turn, -45.0f, 45.0f);
    ent->s.lerp.u.vehicle.steerYaw = steer / 45.0f;
}

void VEH_UpdateQuadRotor(game_entity_t *ent)
{
    const VehicleDef *def = G_VehicleDefOf(ent);
    if (!def || !def->vehHelicopterQuadRotor)
        return;
    const vehicle_physic_t &phys = ent->vehicle->phys;
    BG_HelicopterQuadRotorArms(def, phys.vel, phys.angles, phys.rotVel, &ent->s, ent->health > 0 ? 1.0f : -0.1f);
}

namespace {

// Turns a networked 16-bit angle back into degrees: 32767 becomes 180.
constexpr float kNetAngleToDegrees = 0.0054933317f; // 360 / 65534

} // namespace

void VEH_SetBoneControlAngles(DObj *obj, const uint32_t *bits, int bone, float pitch, float yaw, float roll)
{
    if (bone < 0)
        return;
    const vec3_t angles = {pitch, yaw, roll};
    DObjSetControlTagAngles(obj, bits, bone, angles);
}

void VEH_BoneControllers(const game_entity_t *ent, int *partBits)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    const scr_vehicle_t *veh = ent->vehicle;
    if (!obj || !veh)
        return;
    const uint32_t *bits = reinterpret_cast<const uint32_t *>(partBits);
    const LerpEntityStateVehicle &net = ent->s.lerp.u.vehicle;
    // Skipped for a nitrousVehicle, as VEH_UpdateJolt writes no jolt for it and the throttle field
    // would be misread as pitch.
    if (!veh->nitrousVehicle)
        VEH_SetBoneControlAngles(obj, bits, veh->bodyTag, net.throttle * kNetAngleToDegrees, 0.0f, net.bodyRoll);
    // Yaw turns the turret bone and pitch the barrel bone; the gunners' pairs below are split the
    // same way.
    VEH_SetBoneControlAngles(obj, bits, veh->turretTag, 0.0f, net.gunYaw * kNetAngleToDegrees, 0.0f);
    VEH_SetBoneControlAngles(obj, bits, veh->barrelTag, net.gunPitch * kNetAngleToDegrees, 0.0f, 0.0f);
    for (int g = 0; g < VEH_NUM_GUNNERS; ++g) {
        const LerpEntityStateVehicleGunnerAngles &gunner = net.gunnerAngles[g];
        VEH_SetBoneControlAngles(obj, bits, veh->gunnerTags[g].turret, 0.0f, gunner.yaw * kNetAngleToDegrees, 0.0f);
        VEH_SetBoneControlAngles(obj, bits, veh->gunnerTags[g].barrel, gunner.pitch * kNetAngleToDegrees, 0.0f, 0.0f);
    }
    const float *offset = G_VehicleDefOf(ent)->tagPlayerOffset;
    // An offset of all zeros counts as unset and leaves the tag where the model has it.
    if (veh->playerTag >= 0 && (offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f)) {
        const vec3_t noRotation = {0.0f, 0.0f, 0.0f};
        DObjSetLocalTag(obj, bits, veh->playerTag, offset, noRotation);
    }
}
