/*
 * Moves a driven vehicle through one frame, working on a scratch vehicle_move_t between loading
 * from and storing to the player state. BG_VehicleMove picks a mover by type; the wheeled and tank
 * movers trace the ground, turn driver input into velocity, slide with a step-up, then fit pitch
 * and roll to the ground. Slides pass through BG_VehicleSlideMove, which chooses the clip-plane or
 * the convex-shape method. Client and server differences come from bgVehicleHanders, indexed by
 * pm->handler. Order matters: bounds precede the ground trace, alignment probes where the slide
 * ended, and changes not stored are lost.
 */
#include "bgame/bg_vehicle_move.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_animscript.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_slidemove.h"
#include "bgame/bg_state.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_vehicle_defs.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"
#include "game/g_vehicle_player.h"

namespace {

// The client game installs its own row when it starts (CG_InitVehicleMoveHandlers); before that,
// and on a dedicated server, the client row has no definition, so nothing moves there.
VehicleDef *ClientVehicleDef(int, const player_state_t *)
{
    return nullptr;
}

// False makes GatherContacts skip the wheel, so only the centre probe is left and no support
// triangle can be formed.
bool ClientVehicleWheel(int, const vehicle_move_t *, int, vec3_t)
{
    return false;
}

void *ClientVehiclePhysics(int, const player_state_t *)
{
    return nullptr;
}

void *ClientVehicleCollisionMap(int, int)
{
    return nullptr;
}

// A slide starts with at most two planes (ground and heading) and adds at most one per bump, so
// four bumps fill six of the eight slots. Raising kMaxBumps needs this relation kept.
constexpr int kMaxClipPlanes = 8;
constexpr int kMaxBumps = 4;
// The probe number after the last wheel, so wheel numbers and the centre share one range and
// contact arrays need NUM_VEHICLE_WHEELS + 1 entries.
constexpr int kCentreProbe = NUM_VEHICLE_WHEELS;

// Writes two components only, so a vec3_t passed in keeps its z. Yaw 0 gives (1, 0) and yaw 90
// gives (0, 1); callers get the right-hand direction as (y, -x).
void YawForward2D(float yaw, vec2_t out)
{
    const float radians = DegToRad(yaw);
    out[0] = std::cos(radians);
    out[1] = std::sin(radians);
}

// Sweeps the move's current mins and maxs, so the bounds must be filled before the first call. The
// vehicle's own entity number is passed along to keep it from hitting itself.
void TraceBox(pmove_t *pm, const vehicle_move_t *move, TraceResults *trace, const vec3_t start, const vec3_t end,
              int contentMask)
{
    PM_trace(pm, trace, start, move->mins, move->maxs, end, move->entityNum, contentMask);
}

// The point a trace reached: from 0 to 100 with fraction 0.25 it is 25. A full trace copies the
// end exactly, free of rounding. Each component is read before it is written, so out may be the
// start vector, as the slide uses it.
void TraceEnd(const vec3_t start, const vec3_t end, const TraceResults &trace, vec3_t out)
{
    if (trace.fraction >= 1.0f) {
        Vec3Copy(end, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = start[i] + (end[i] - start[i]) * trace.fraction;
}

// hitId is taken as an entity number only for an entity hit; other results, including a miss,
// count as the world.
int TraceEntityNum(const TraceResults &trace)
{
    return trace.hitType == TRACE_HITTYPE_ENTITY ? static_cast<int>(trace.hitId) : static_cast<int>(ENTITYNUM_WORLD);
}

// Moves the box out of solid to the first free neighbour, then down onto what lies under it.
bool CorrectAllSolid(pmove_t *pm, vehicle_move_t *move)
{
    // Tries the 26 neighbours one unit away on each axis, lowest x, then y, then z first, and
    // takes the first that does not start in solid. If none is free, the origin is left as it was.
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            for (int z = -1; z <= 1; ++z) {
                if (!x && !y && !z)
                    continue;
                vec3_t point = {move->origin[0] + x, move->origin[1] + y, move->origin[2] + z};
                TraceResults trace;
                TraceBox(pm, move, &trace, point, point, move->contentMask);
                if (trace.startsolid)
                    continue;
                Vec3Copy(point, move->origin);
                const vec3_t down = {point[0], point[1], point[2] - 1.0f};
                TraceBox(pm, move, &trace, point, down, move->contentMask);
                TraceEnd(point, down, trace, move->origin);
                return true;
            }
        }
    }
    return false;
}

void ClipAgainst(const vec3_t normal, vec3_t velocity)
{
    BG_VehicleClipVelocity(velocity, normal, velocity);
}

// The crease speed scale: the driver's stick along the velocity lets a ground vehicle push along
// a crease faster.
float CreaseScale(const pmove_t *pm, const VehicleDef *def, bool firstPlaneIsSecond, const vec3_t velocity)
{
    // A helicopter, or a crease whose second plane is not the first one listed, keeps its speed
    // unscaled.
    if (!firstPlaneIsSecond || def->type == VEH_TYPE_HELICOPTER)
        return 1.0f;
    const float f = pm->cmd.forwardmove / 127.0f;
    const float r = pm->cmd.rightmove / 127.0f;
    vec2_t forward;
    YawForward2D(pm->ps->viewangles[1], forward);
    const vec2_t right = {forward[1], -forward[0]};
    vec2_t stick = {forward[0] * f + right[0] * r, forward[1] * f + right[1] * r};
    const float stickLength = Vec2Length(stick);
    vec2_t direction = {velocity[0], velocity[1]};
    if (stickLength <= 0.0f || Vec2Normalize(direction) <= 0.0f)
        return 1.0f;
    // Below a cosine of 0.1, about 84 degrees apart, the stick is not pushing along the crease.
    // Otherwise the scale is the stick length times the dvar: half stick with a dvar of 1.5 gives
    // 0.75, so a light push can also slow the slide.
    if ((stick[0] * direction[0] + stick[1] * direction[1]) / stickLength < 0.1f)
        return 1.0f;
    return stickLength * Dvar_GetFloat(bg_vehicle_tangential_clip_vel_scale);
}

// Keeps only the speed along the line where planes a and b meet. The sign of the cross product
// does not matter, since speed and direction flip together. The clamp holds the scaled speed
// within limit both ways.
void SlideAlongCrease(const vec3_t a, const vec3_t b, float scale, float limit, vec3_t velocity)
{
    vec3_t direction;
    Vec3Cross(a, b, direction);
    Vec3Normalize(direction);
    const float speed = std::clamp(Vec3Dot(velocity, direction) * scale, -limit, limit);
    Vec3Scale(direction, speed, velocity);
}

// Driver clearance: a vehicle closing on its own driver slides off him.
void ClipAgainstDriver(const pmove_t *pm, const VehicleDef *def, vehicle_move_t *move)
{
    const player_state_t *ps = pm->ps;
    if (ps->eFlags & EF_NODRAW)
        return;
    vec3_t driver;
    Vec3Copy(ps->origin, driver);
    if (def->type == VEH_TYPE_HELICOPTER)
        driver[2] += 40.0f;
    vec3_t away;
    Vec3Sub(move->origin, driver, away);
    // Works within the box's half width plus 30 units: with maxs[0] at 50, a driver 80 units away
    // or more is ignored. A zero distance gives no direction to push in, so it is ignored too.
    if (Vec3Length(away) >= move->maxs[0] + 30.0f || Vec3Normalize(away) <= 0.0f)
        return;
    if (Vec3Dot(move->velocity, away) < 0.1f)
        ClipAgainst(away, move->velocity);
}

// The planes one slide has met, in the order met. Slot 0 is the ground plane when there is one,
// otherwise the heading, and ClipToPlanes relies on that slot when it scales crease speed.
struct ClipPlanes {
    vec3_t normals[kMaxClipPlanes];
    int count = 0;
};

// Clips velocity and end velocity against the planes it enters; false when the vehicle stops.
bool ClipToPlanes(const pmove_t *pm, const VehicleDef *def, const ClipPlanes &planes, bool groundPlane,
                  const vec3_t groundNormal, vec3_t velocity, vec3_t endVelocity)
{
    int order[kMaxClipPlanes];
    // order lists the planes in the sequence they are clipped. A result of 0.1 or more means no
    // plane is entered, so both velocities stay as they are.
    if (PM_SortClipPlanes(velocity, planes.count, planes.normals, order) >= 0.1f)
        return true;
    const float *first = planes.normals[order[0]];
    vec3_t clipped, endClipped;
    BG_VehicleClipVelocity(velocity, first, clipped);
    BG_VehicleClipVelocity(endVelocity, first, endClipped);
    const float limit = Dvar_GetFloat(bg_vehicle_tangential_clip_max_scale) * def->maxSpeed;
    // The loop runs one past the list so that the last pass can test the ground normal itself.
    // Each pass starts from what the earlier ones left in clipped, and a plane the velocity does
    // not enter is skipped.
    for (int i = 1; i <= planes.count; ++i) {
        const float *second = i < planes.count ? planes.normals[order[i]] : (groundPlane ? groundNormal : nullptr);
        if (!second || Vec3Dot(clipped, second) >= 0.1f)
            continue;
        ClipAgainst(second, clipped);
        ClipAgainst(second, endClipped);
        // Clipping against the second plane may push the velocity back into the first. If it does
        // not, the clipped result stands; if it does, the crease between them is the one way left.
        if (Vec3Dot(clipped, first) >= 0.0f)
            continue;
        // Compares addresses, not values: the ground normal passed separately does not match slot
        // 0 even when it holds the same numbers.
        const float scale = CreaseScale(pm, def, second == planes.normals[0], clipped);
        SlideAlongCrease(first, second, scale, limit, clipped);
        SlideAlongCrease(first, second, scale, limit, endClipped);
        for (int k = 0; k < planes.count; ++k) {
            const float *third = planes.normals[order[k]];
            // If the crease direction runs into a third plane, the vehicle is in a corner. Both
            // velocities are zeroed and the caller ends the slide where it stands.
            if (third != first && third != second && Vec3Dot(clipped, third) < 0.1f) {
                Vec3Clear(velocity);
                Vec3Clear(endVelocity);
                return false;
            }
        }
    }
    Vec3Copy(clipped, velocity);
    Vec3Copy(endClipped, endVelocity);
    return true;
}

bool ClipPlaneSlideMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move,
                        const vehicle_ground_trace_t *ground, bool gravity, float time)
{
    vec3_t endVelocity;
    Vec3Copy(move->velocity, endVelocity);
    if (gravity) {
        // endVelocity takes the whole frame's gravity while the slide uses the average of start
        // and end. From rest with gravity 800 over 0.05 s, the end speed is -40, the slide runs at
        // -20 and the vehicle falls 1 unit.
        endVelocity[2] -= Dvar_GetFloat(bg_vehicle_gravity) * time;
        move->velocity[2] = (move->velocity[2] + endVelocity[2]) * 0.5f;
        if (ground->groundPlane)
            ClipAgainst(ground->trace.normal, move->velocity);
    }
    ClipAgainstDriver(pm, def, move);
    ClipPlanes planes;
    if (ground->groundPlane)
        Vec3Copy(ground->trace.normal, planes.normals[planes.count++]);
    // The starting heading counts as a plane, so later clipping cannot turn the vehicle back
    // against its own motion.
    Vec3NormalizeTo(move->velocity, planes.normals[planes.count++]);

    float timeLeft = time;
    int bump = 0;
    for (; bump < kMaxBumps; ++bump) {
        vec3_t end;
        Vec3Mad(move->origin, timeLeft, move->velocity, end);
        TraceResults trace;
        TraceBox(pm, move, &trace, move->origin, end, move->contentMask);
        if (trace.allsolid) {
            // A box wholly inside solid is not held: it loses its vertical speed, covers the
            // remaining time without clipping and reports itself blocked.
            move->velocity[2] = 0.0f;
            Vec3Mad(move->origin, timeLeft, move->velocity, move->origin);
            return true;
        }
        if (trace.fraction > 0.0f)
            TraceEnd(move->origin, end, trace, move->origin);
        if (trace.fraction >= 1.0f)
            break;
        // Leaves the unused share of the time: 0.05 s with a hit at fraction 0.4 leaves 0.03 s for
        // the next bump.
        timeLeft -= timeLeft * trace.fraction;
        if (planes.count >= kMaxClipPlanes) {
            Vec3Clear(move->velocity);
            return true;
        }
        bool known = false;
        for (int i = 0; i < planes.count && !known; ++i) {
            // A normal within about 8 degrees of a listed plane is the same surface hit again.
            // Adding the normal moves the velocity one unit per second off it, so rounding does
            // not pin the box there, and no second copy enters the list.
            if (Vec3Dot(trace.normal, planes.normals[i]) > 0.99f) {
                ClipAgainst(trace.normal, move->velocity);
                Vec3Add(trace.normal, move->velocity, move->velocity);
                known = true;
            }
        }
        if (known)
            continue;
        Vec3Copy(trace.normal, planes.normals[planes.count++]);
        if (!ClipToPlanes(pm, def, planes, ground->groundPlane, ground->trace.normal, move->velocity, endVelocity))
            return true;
    }
    // The velocity carried to the next frame is the one with full gravity, clipped alongside the
    // averaged one. Without gravity the clipped slide velocity is already the result.
    if (gravity)
        Vec3Copy(endVelocity, move->velocity);
    // The loop breaks with bump still 0 when the first trace runs clear, so a higher count means
    // something was hit.
    return bump > 0;
}

// The convex-shape slide of vehicles whose shape is a sphere or their collision map.
struct veh_gjk_slide_move_input_t : gjk_slide_move_input_t {
    void OnContact(const TraceResults &, const vec3_t) override {}
};

bool GjkSlideMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, bool gravity, float time)
{
    // The vehicle's own context, apart from its driver's (keyed by the pmove record).
    const void *key = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(pm) + reinterpret_cast<uintptr_t>(def));
    const auto *collisionMap = static_cast<const CollmapGeomList *>(
        bgVehicleHanders[pm->handler].collisionMap(pm->localClientNum, move->entityNum));
    // Filled by position, so the order must match the struct's fields. Origin and velocity refer
    // to the move's own vectors, which is how the slide's result gets back into move.
    vehicle_gjk_slide_t slide{key,         pm->handler == PMOVE_HANDLER_SERVER,
                              def,         collisionMap,
                              move->entityNum, move->contentMask,
                              move->mins,  move->maxs,
                              move->origin, move->velocity};
    return BG_VehicleGjkSlideMove(&slide, gravity, time);
}

// Slides once and, if blocked, tries again from a raised start, keeping the second result only if
// it gets further along the starting velocity. Both tries begin with the same origin and velocity.
// The return value tells whether the first slide was blocked, even when the step succeeds.
bool StepSlideMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, const vehicle_ground_trace_t *ground,
                   bool gravity, float time)
{
    const float step = Dvar_GetFloat(bg_vehicle_stepsize);
    vec3_t startOrigin, startVelocity;
    Vec3Copy(move->origin, startOrigin);
    Vec3Copy(move->velocity, startVelocity);
    const bool blocked = BG_VehicleSlideMove(pm, def, move, ground, gravity, time);
    if (blocked) {
        vec3_t slidOrigin, slidVelocity;
        Vec3Copy(move->origin, slidOrigin);
        Vec3Copy(move->velocity, slidVelocity);
        TraceResults trace;
        const vec3_t up = {startOrigin[0], startOrigin[1], startOrigin[2] + step};
        TraceBox(pm, move, &trace, startOrigin, up, move->contentMask);
        TraceEnd(startOrigin, up, trace, move->origin);
        // The rise actually achieved, which is less than the step size under a low ceiling. The
        // way down uses this figure, so a cut-short rise does not sink the vehicle.
        const float gained = move->origin[2] - startOrigin[2];
        Vec3Copy(startVelocity, move->velocity);
        BG_VehicleSlideMove(pm, def, move, ground, gravity, time);
        vec3_t down;
        Vec3Copy(move->origin, down);
        // On the ground the search goes half a step deeper than the rise, so a vehicle stepping
        // over a lip onto slightly lower ground still finds it.
        down[2] -= gained + (ground->groundPlane ? step * 0.5f : 0.0f);
        TraceBox(pm, move, &trace, move->origin, down, move->contentMask);
        bool accepted = false;
        // A step that starts in solid or lands on an entity numbered below PMOVE_MAX_CLIENTS is
        // refused, and the first slide is restored below.
        if (!trace.startsolid && TraceEntityNum(trace) >= PMOVE_MAX_CLIENTS) {
            if (trace.fraction >= 1.0f) {
                // Nothing lies under the raised path, so the vehicle comes down by the height it
                // gained and keeps the second slide's position and velocity. It returns here
                // without the ground snap.
                move->origin[2] -= gained;
                return blocked;
            }
            if (trace.walkable || trace.normal[2] >= Dvar_GetFloat(bg_vehicle_ground_max_normal)) {
                vec3_t stepped;
                TraceEnd(move->origin, down, trace, stepped);
                // Progress is displacement times starting velocity, horizontally. At 200 units per
                // second, a slide of 3 units scores 600 and a step of 8 scores 1600, so the step
                // wins. With no horizontal starting speed both score 0 and the step is refused.
                const float plain = (slidOrigin[0] - startOrigin[0]) * startVelocity[0] +
                                    (slidOrigin[1] - startOrigin[1]) * startVelocity[1];
                const float further = (stepped[0] - startOrigin[0]) * startVelocity[0] +
                                      (stepped[1] - startOrigin[1]) * startVelocity[1];
                if (further - plain > 0.001f) {
                    Vec3Copy(stepped, move->origin);
                    accepted = true;
                }
            }
        }
        if (accepted)
            return blocked;
        Vec3Copy(slidOrigin, move->origin);
        Vec3Copy(slidVelocity, move->velocity);
    }
    // A plain slide, or a refused step, keeps to the ground under it.
    if (ground->groundPlane) {
        TraceResults trace;
        // Moving over falling ground leaves the box hanging above it. Tracing one step size down
        // puts it back; with a longer drop the height is left alone.
        const vec3_t down = {move->origin[0], move->origin[1], move->origin[2] - step};
        TraceBox(pm, move, &trace, move->origin, down, move->contentMask);
        if (trace.fraction < 1.0f)
            TraceEnd(move->origin, down, trace, move->origin);
    }
    return blocked;
}

void WalkMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, const vehicle_ground_trace_t *ground,
              bool gravity, float time)
{
    const float h = std::sqrt(move->velocity[0] * move->velocity[0] + move->velocity[1] * move->velocity[1]);
    vec3_t clipped;
    BG_VehicleClipVelocity(move->velocity, move->groundNormal, clipped);
    // Restores the horizontal speed that clipping to a slope takes away. Ignoring overclip, (300,
    // 0, 0) against normal (-0.6, 0, 0.8) becomes (192, 0, 144), and scaling by 300/192 brings x
    // back to 300. The vertical part stays as clipped. A clip that turns the velocity around is
    // not scaled.
    if (Vec3Dot(clipped, move->velocity) > 0.0f) {
        const float clippedH = std::sqrt(clipped[0] * clipped[0] + clipped[1] * clipped[1]);
        if (clippedH > 0.0f) {
            clipped[0] *= h / clippedH;
            clipped[1] *= h / clippedH;
        }
    }
    Vec3Copy(clipped, move->velocity);
    // A vehicle at horizontal rest without gravity skips the slide, so it does not creep.
    if (move->velocity[0] != 0.0f || move->velocity[1] != 0.0f || gravity)
        StepSlideMove(pm, def, move, ground, gravity, time);
}

// Prepares the move of a ground vehicle: record, bounds and ground trace.
void BeginGroundMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, vehicle_ground_trace_t *ground)
{
    // Loading zeroes the whole record, so it must come first. The ground trace needs the bounds
    // and may shift the origin out of solid.
    BG_VehicleLoadMove(pm->ps, move, VEHICLE_CONTENTS_GROUND);
    BG_GetVehicleBounds(pm, def, move->mins, move->maxs);
    BG_VehicleGroundTrace(pm, move, ground);
    if (ground->groundPlane)
        Vec3Copy(ground->trace.normal, move->groundNormal);
    else
        Vec3Set(move->groundNormal, 0.0f, 0.0f, 1.0f);
}

void SetAirborne(player_state_t *ps, bool airborne)
{
    if (airborne)
        ps->vehicleState.flags |= VEH_STATE_AIRBORNE;
    else
        ps->vehicleState.flags &= ~VEH_STATE_AIRBORNE;
}

void CapHorizontalSpeed(vec3_t velocity, float maxSpeed)
{
    const float h = std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1]);
    // Scales both components alike, so the direction holds and the vertical speed is untouched.
    // The test also avoids dividing by zero for a non-negative maxSpeed.
    if (h > maxSpeed) {
        velocity[0] *= maxSpeed / h;
        velocity[1] *= maxSpeed / h;
    }
}

// The wheeled speed control on the ground.
void WheeledGroundVelocity(const pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, float dt)
{
    const float forwardInput = pm->cmd.forwardmove / 127.0f;
    const float throttle = def->maxSpeed * forwardInput;
    // Stick right lowers the yaw: full right with rotRate 90 over 0.05 s turns by -4.5 degrees,
    // whatever the speed.
    move->angles[1] = AngleNormalize180(move->angles[1] - dt * def->rotRate * (pm->cmd.rightmove / 127.0f));
    vec2_t f;
    YawForward2D(move->angles[1], f);
    const float c = f[0] * move->velocity[0] + f[1] * move->velocity[1];
    const vec2_t gap = {f[0] * throttle - move->velocity[0], f[1] * throttle - move->velocity[1]};
    // Throttle changes speed by at most accel * dt; with the stick centred, the brake factor
    // scales that limit. At maxSpeed 600, accel 300, dt 0.05 and a forward speed of 100, full
    // throttle has a gap of 500, is limited to 15 and gives 115.
    const float limit = pm->cmd.forwardmove ? def->accel * dt : def->nitrousVehParams.tireFricBrake * def->accel * dt;
    float change = std::min(Vec2Length(gap), limit);
    // The change is a magnitude up to here. Reverse throttle makes it negative, and so does
    // coasting forward; coasting backward keeps it positive, so both kinds of coasting work
    // against the motion.
    if (pm->cmd.forwardmove < 0 || (!pm->cmd.forwardmove && c >= 0.0f))
        change = -change;
    const float *n = move->groundNormal;
    if (n[2] >= Dvar_GetFloat(bg_vehicle_slide_min_normal)) {
        // On ground flat enough to grip, the velocity is rebuilt along the heading, which drops
        // any sideways speed. WalkMove then fits it to the slope.
        const float speed = std::clamp(c + change, -def->maxSpeed, def->maxSpeed);
        move->velocity[0] = f[0] * speed;
        move->velocity[1] = f[1] * speed;
        move->velocity[2] = 0.0f;
        return;
    }
    move->velocity[0] += f[0] * change;
    move->velocity[1] += f[1] * change;
    CapHorizontalSpeed(move->velocity, def->maxSpeed);
    const vec3_t down = {0.0f, 0.0f, -1.0f};
    vec3_t a, b;
    // b points down the slope, with the slope's sine as its length. Normal (0.6, 0, 0.8) gives b =
    // (0.48, 0, -0.36); gravity 800 over 0.05 s makes the factor 14.4 and adds about (6.9, 0,
    // -5.2). This comes after the speed cap, so a downhill slide can exceed maxSpeed. WalkMove is
    // called without gravity for this reason.
    Vec3Cross(n, down, a);
    Vec3Cross(a, n, b);
    Vec3Mad(move->velocity, b[2] * -Dvar_GetFloat(bg_vehicle_gravity) * dt, b, move->velocity);
}

// The tank's direction and wished speed from the stick, turned toward the driver's view.
void TankWish(const pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, float dt, vec2_t d, float *desired,
              bool *hasInput)
{
    const float sf = pm->cmd.forwardmove / 127.0f;
    const float sr = pm->cmd.rightmove / 127.0f;
    const float length = std::sqrt(sf * sf + sr * sr);
    vec2_t viewForward;
    YawForward2D(pm->ps->viewangles[1], viewForward);
    const vec2_t viewRight = {viewForward[1], -viewForward[0]};
    *hasInput = length > 0.0f;
    if (!*hasInput) {
        Vec2Copy(viewForward, d);
        *desired = 0.0f;
        return;
    }
    *desired = def->maxSpeed * length;
    d[0] = viewForward[0] * sf / length + viewRight[0] * sr / length;
    d[1] = viewForward[1] * sf / length + viewRight[1] * sr / length;
    float desiredYaw = RadToDeg(std::atan2(d[1], d[0]));
    // A wish more than 90 degrees off the hull is taken as reversing, so the hull lines up its
    // back. With hull and view at 0 and the stick full back, the wish yaw 180 becomes 360, the
    // turn is 0, and d stays (-1, 0).
    if (std::fabs(AngleNormalize180(desiredYaw - move->angles[1])) > 90.0f)
        desiredYaw += 180.0f;
    const float turn = AngleNormalize180(desiredYaw - move->angles[1]);
    const float maxTurn = def->rotRate * dt;
    if (std::fabs(turn) <= maxTurn) {
        move->angles[1] = AngleNormalize180(desiredYaw);
        return;
    }
    // While the hull is still turning, it drives along its own heading at the share of maxSpeed
    // that points toward the wish. With the hull at 0, a wish of 60 and a 3 degree turn, that
    // share is cos 57, about 0.54. A reversing wish makes it negative.
    move->angles[1] = AngleNormalize180(move->angles[1] + (turn > 0.0f ? maxTurn : -maxTurn));
    vec2_t forward;
    YawForward2D(move->angles[1], forward);
    *desired = (forward[0] * d[0] + forward[1] * d[1]) * def->maxSpeed;
    Vec2Copy(forward, d);
}

void TankGroundVelocity(const pmove_t *pm, const VehicleDef *def, vehicle_move_t *move, float dt)
{
    vec2_t d;
    float desired;
    bool hasInput;
    TankWish(pm, def, move, dt, d, &desired, &hasInput);
    const float c = d[0] * move->velocity[0] + d[1] * move->velocity[1];
    const bool flat = move->groundNormal[2] > Dvar_GetFloat(bg_vehicle_slide_min_normal);
    float change = desired - c;
    // No stick, or a wish against the current motion, counts as braking. With brake factor 2,
    // accel 100 and dt 0.05, the flat-ground limit is 10, so a speed of 50 drops to 40.
    if (!hasInput || desired * c < 0.0f) {
        if (flat) {
            const float limit = def->nitrousVehParams.tireFricBrake * def->accel * dt;
            change = std::clamp(change, -limit, limit);
        }
    } else {
        change = std::clamp(change, -def->accel * dt, def->accel * dt);
    }
    if (flat) {
        const float speed = std::clamp(c + change, -def->maxSpeed, def->maxSpeed);
        move->velocity[0] = d[0] * speed;
        move->velocity[1] = d[1] * speed;
        move->velocity[2] = 0.0f;
        return;
    }
    // No slope gravity is added here, unlike the wheeled version: BG_TankMove asks WalkMove for it
    // on the same steepness test.
    move->velocity[0] += d[0] * change;
    move->velocity[1] += d[1] * change;
    CapHorizontalSpeed(move->velocity, def->maxSpeed);
}

// Where one downward probe ended and which probe it was; kCentreProbe marks the vehicle's centre.
struct GroundContact {
    vec3_t point;
    int probe;
};

// Tells whether three probes may define the support plane. With the centre, wheel pairs 0 and 3 or
// 1 and 2 are refused; without it, three wheels that are all even or all odd are. So (0, 1,
// centre) and (0, 1, 3) pass, while (0, 3, centre) does not.
bool TriangleAllowed(int a, int b, int c)
{
    const int probes[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        if (probes[i] != kCentreProbe)
            continue;
        const int x = std::min(probes[(i + 1) % 3], probes[(i + 2) % 3]);
        const int y = std::max(probes[(i + 1) % 3], probes[(i + 2) % 3]);
        return !((x == 0 && y == 3) || (x == 1 && y == 2));
    }
    return !((a & 1) == (b & 1) && (b & 1) == (c & 1));
}

// Fills contacts, highest first, and returns the count. The array needs NUM_VEHICLE_WHEELS + 1
// entries. The centre probe is not skipped, so there is at least one contact, which
// BG_VehicleAlignToGround relies on when it reads the first.
int GatherContacts(pmove_t *pm, vehicle_move_t *move, GroundContact *contacts)
{
    // Takes x and y after the slide but z from the start of the frame, so the step just made does
    // not shift the height the probes start from.
    const vec3_t base = {move->origin[0], move->origin[1], move->startOrigin[2]};
    const float yaw = DegToRad(move->angles[1]);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float dx = move->maxs[0] - move->mins[0], dy = move->maxs[1] - move->mins[1];
    // Twice the box's horizontal diagonal: a 200 by 100 box is probed about 447 units down. A
    // probe that finds nothing still adds a contact, at the bottom of its trace.
    const float depth = 2.0f * std::sqrt(dx * dx + dy * dy);
    const float step = Dvar_GetFloat(bg_vehicle_stepsize);
    const int mask = move->contentMask & ~(0x800000 | 0x2000000);
    int count = 0;
    for (int probe = 0; probe <= kCentreProbe; ++probe) {
        vec3_t position;
        if (probe < kCentreProbe) {
            vec3_t local;
            if (!BG_GetVehicleWheelPos(pm, move, probe, local))
                continue;
            // Wheel offsets turn by yaw alone: (10, 5) at yaw 90 becomes (-5, 10). Pitch and roll
            // are left out because they are what the probes determine.
            position[0] = base[0] + local[0] * cy - local[1] * sy;
            position[1] = base[1] + local[0] * sy + local[1] * cy;
            position[2] = base[2] + local[2];
        } else {
            Vec3Copy(base, position);
        }
        const vec3_t start = {position[0], position[1], position[2] + step};
        const vec3_t end = {position[0], position[1], position[2] - depth};
        TraceResults trace;
        TraceBox(pm, move, &trace, start, end, mask);
        TraceEnd(start, end, trace, contacts[count].point);
        contacts[count].probe = probe;
        // Highest first.
        for (int i = count; i > 0 && contacts[i].point[2] > contacts[i - 1].point[2]; --i)
            std::swap(contacts[i], contacts[i - 1]);
        ++count;
    }
    return count;
}

bool SupportNormal(const GroundContact *contacts, int count, vec3_t normal)
{
    if (count < 3)
        return false;
    // The two highest contacts are fixed, and the third is the next highest that forms an allowed
    // triangle with some area. Normal may hold a rejected value when this returns false, so use it
    // only on true.
    const GroundContact &a = contacts[0];
    const GroundContact &b = contacts[1];
    for (int k = 2; k < count; ++k) {
        const GroundContact &c = contacts[k];
        if (!TriangleAllowed(a.probe, b.probe, c.probe))
            continue;
        vec3_t ca, ab;
        Vec3Sub(c.point, a.point, ca);
        Vec3Sub(a.point, b.point, ab);
        Vec3Cross(ca, ab, normal);
        if (Vec3Normalize(normal) <= 0.0f)
            continue;
        // The winding depends on the order of the heights, so the cross product can point down;
        // the support plane must face up.
        if (normal[2] < 0.0f)
            Vec3Negate(normal, normal);
        return true;
    }
    return false;
}

void FollowGround(const VehicleDef *def, vehicle_move_t *move, const vec3_t normal, float time)
{
    vec3_t yawForward = {0.0f, 0.0f, 0.0f};
    YawForward2D(move->angles[1], yawForward);
    vec3_t axis[3];
    // Crossing the normal with the heading gives the left axis, and crossing that with the normal
    // gives the heading laid onto the slope. Only pitch and roll are used from the resulting
    // angles, so steering keeps control of yaw.
    Vec3Cross(normal, yawForward, axis[1]);
    Vec3Normalize(axis[1]);
    Vec3Cross(axis[1], normal, axis[0]);
    Vec3Normalize(axis[0]);
    Vec3Copy(normal, axis[2]);
    vec3_t target;
    AxisToAngles(axis, target);
    const float maxPitch = Dvar_GetFloat(bg_vehicle_max_pitch);
    const float maxRoll = Dvar_GetFloat(bg_vehicle_max_roll);
    const float pitchTrack = Dvar_GetFloat(bg_vehicle_pitch_track);
    const float rollTrack = Dvar_GetFloat(bg_vehicle_roll_track);
    move->angles[0] =
        std::clamp(ProportionalApproachAngle(target[0], move->angles[0], pitchTrack, time), -maxPitch, maxPitch);
    move->angles[2] =
        std::clamp(ProportionalApproachAngle(target[2], move->angles[2], rollTrack, time), -maxRoll, maxRoll);
    if (!def->fakeBodyStabilizer)
        return;
    const float bodyPitch = Dvar_GetFloat(bg_vehicle_max_body_pitch);
    const float bodyRoll = Dvar_GetFloat(bg_vehicle_max_body_roll);
    // The body leans against the ground's slope, whatever the vehicle's own limits let it follow.
    const float pitchGoal = -std::clamp(AngleNormalize180(target[0]), -bodyPitch, bodyPitch);
    // A ground roll of 12 with a limit of 8 gives a goal of -8. The tilt eases toward it at the
    // same rate as the hull's roll.
    const float rollGoal = -std::clamp(AngleNormalize180(target[2]), -bodyRoll, bodyRoll);
    move->tilt[0] = ProportionalApproach(pitchGoal, move->tilt[0], pitchTrack, time);
    move->tilt[1] = ProportionalApproach(rollGoal, move->tilt[1], rollTrack, time);
}

} // namespace

// Each row must follow the field order of bgVehicleHandler_t, and the rows must follow the handler
// numbers. The table is writable because the client row is replaced at run time.
bgVehicleHandler_t bgVehicleHanders[PMOVE_HANDLER_COUNT] = {
    {ClientVehicleDef, ClientVehicleWheel, ClientVehiclePhysics, ClientVehicleCollisionMap},
    {G_VehicleDefForDriver, G_VehicleWheelPos, G_VehiclePhysics, G_VehicleCollisionMap},
};

// Null until BG_RegisterVehicleAnimDvars has run.
const dvar_t *vehanim_enable;

void BG_RegisterVehicleAnimDvars()
{
    vehanim_enable = Dvar_RegisterBool("vehanim_enable", true, 0x80, "Enable player vehicle anims");
    Dvar_RegisterBool("vehanim_debug", false, 0x80, "Show debug information for vehicle anims");
}

void BG_GetVehicleAnimDelta(unsigned int animIndex, const XAnimTree_s *tree, float *rotQuat, vec3_t translation)
{
    ASSERT((bgs && bgs->animData));
    const XAnim_s *anims = bgs && bgs->animData ? bgs->animData->animList : nullptr;
    // The index comes from an entity state the server sent.
    if (!anims || animIndex >= XAnimGetAnimTreeSize(anims)) {
        // Without a usable clip the result is no rotation and no movement, so the caller still
        // gets valid outputs.
        const vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f};
        Vec4Copy(identity, rotQuat);
        Vec3Clear(translation);
        return;
    }
    XAnimGetDeltaAtTime(anims, animIndex, rotQuat, translation, XAnimGetTime(tree, animIndex));
}

VehicleDef *BG_GetVehicleDefForPmove(const pmove_t *pm)
{
    return bgVehicleHanders[pm->handler].vehicle(pm->localClientNum, pm->ps);
}

bool BG_GetVehicleWheelPos(const pmove_t *pm, const vehicle_move_t *move, int wheel, vec3_t out)
{
    return bgVehicleHanders[pm->handler].wheel(pm->localClientNum, move, wheel, out);
}

void BG_VehicleMove(pmove_t *pm, pml_t *pml)
{
    // The wheeled and tank movers fetch the definition again and use it without a null test, so
    // they depend on this check. Types without a case below do not move here.
    const VehicleDef *def = BG_GetVehicleDefForPmove(pm);
    if (!def || def->isNitrous || !(pm->ps->vehicleState.flags & VEH_STATE_PLAYER_MOVED))
        return;
    switch (def->type) {
    case VEH_TYPE_4_WHEEL:
        BG_WheeledVehicleMove(pm, pml);
        break;
    case VEH_TYPE_TANK:
        BG_TankMove(pm, pml);
        break;
    case VEH_TYPE_HELICOPTER:
        BG_HelicopterMove(pm, pml);
        break;
    default:
        break;
    }
}

// The first source that applies wins: an empty box for planes and artillery, the model's bounds,
// the definition's radius and heights, the camera distances for ground types, then a sphere's box.
// If the model gives no bounds, the choice falls through to the later ones.
void BG_GetVehicleBounds(const pmove_t *pm, const VehicleDef *def, vec3_t mins, vec3_t maxs)
{
    if (def->type == VEH_TYPE_PLANE || def->type == VEH_TYPE_ARTILLERY) {
        Vec3Clear(mins);
        Vec3Clear(maxs);
    } else if (def->useCollmap && G_VehicleModelBounds(def, mins, maxs)) {
        return;
    } else if (def->radius > 0.0f) {
        Vec3Set(mins, -def->radius, -def->radius, def->minHeight);
        Vec3Set(maxs, def->radius, def->radius, def->maxHeight);
    } else if (def->type == VEH_TYPE_4_WHEEL || def->type == VEH_TYPE_TANK) {
        const float r = def->thirdPersonCameraRange;
        Vec3Set(mins, -r, -r, -def->thirdPersonCameraHeightMin);
        Vec3Set(maxs, r, r, def->thirdPersonCameraHeight);
    } else {
        const float r = def->vehHelicopterBoundsRadius;
        // The offset moves the sphere's centre vertically: radius 100 with an offset of -20 spans
        // z from -120 to 80.
        const float c = Dvar_GetFloat(bg_vehicle_sphere_bounds_offset_z);
        Vec3Set(mins, -r, -r, c - r);
        Vec3Set(maxs, r, r, c + r);
    }
    (void)pm;
}

// Leaves |d| times the overclip along a unit normal, whichever way the input pointed. With d =
// -100 and an overclip of 0.01, 101 is added along the normal and 1 remains, pointing away from
// the surface. d is computed before out is written, so in and out may be the same vector.
void BG_VehicleClipVelocity(const vec3_t in, const vec3_t normal, vec3_t out)
{
    const float d = Vec3Dot(in, normal);
    Vec3Mad(in, -(d - std::fabs(d) * Dvar_GetFloat(bg_vehicle_overclip)), normal, out);
}

void BG_VehicleLoadMove(const player_state_t *ps, vehicle_move_t *move, int contentMask)
{
    const PlayerVehicleState &vs = ps->vehicleState;
    std::memset(move, 0, sizeof(*move));
    move->entityNum = vs.entity;
    Vec3Copy(vs.origin, move->origin);
    Vec3Copy(vs.angles, move->angles);
    Vec3Copy(vs.velocity, move->velocity);
    Vec3Copy(vs.angVelocity, move->angVelocity);
    // The starting pose is kept beside the working one, because the ground probes need the height
    // from before the slide.
    Vec3Copy(vs.origin, move->startOrigin);
    Vec3Copy(vs.angles, move->startAngles);
    Vec2Copy(vs.tilt, move->tilt);
    Vec2Copy(vs.tiltVelocity, move->tiltVelocity);
    move->targetHeightDelta = vs.targetHeightDelta;
    move->lastGroundHeight = vs.lastGroundHeight;
    move->contentMask = contentMask;
    Vec3Set(move->groundNormal, 0.0f, 0.0f, 1.0f);
}

// Writes back origin, angles, velocity and tilt only. Changes a mover makes to the record's other
// loaded fields, such as angVelocity or lastGroundHeight, do not persist through this call.
void BG_VehicleStoreMove(player_state_t *ps, const vehicle_move_t *move)
{
    PlayerVehicleState &vs = ps->vehicleState;
    Vec3Copy(move->origin, vs.origin);
    Vec3Copy(move->angles, vs.angles);
    Vec3Copy(move->velocity, vs.velocity);
    Vec2Copy(move->tilt, vs.tilt);
}

void BG_VehicleGroundTrace(pmove_t *pm, vehicle_move_t *move, vehicle_ground_trace_t *out)
{
    const float offset = Dvar_GetFloat(bg_vehicle_trace_offset);
    const vec3_t start = {move->origin[0], move->origin[1], move->origin[2] + offset};
    const vec3_t end = {move->origin[0], move->origin[1], move->origin[2] - offset};
    TraceBox(pm, move, &out->trace, start, end, move->contentMask);
    TraceEnd(start, end, out->trace, out->endPos);
    out->hit = out->groundPlane = out->walking = false;
    if (out->trace.allsolid) {
        // A corrected box returns with all three flags false, so this frame the movers treat it as
        // off the ground. endPos still holds the result from before the correction.
        if (CorrectAllSolid(pm, move))
            return;
        if (out->trace.walkable)
            out->hit = true;
        return;
    }
    if (out->trace.fraction < 1.0f) {
        out->groundPlane = out->hit = true;
        // A surface counts as walking when it is marked walkable or its normal is upright enough.
        // With a minimum of 0.7, an unmarked slope of 0.6 is a ground plane but not walking, and
        // the tank then slides with gravity.
        out->walking =
            !(!out->trace.walkable && out->trace.normal[2] < Dvar_GetFloat(bg_vehicle_ground_min_normal));
    }
}

// The vehicle's collision client description and slide input. It gives no gather filter: the
// side's physics record of a vehicle is its rigid body, not a list of world primitives, and the
// vehicle's own entity is left out as the entity to pass.
static void BG_FillVehicleSlideMoveInput(const vehicle_gjk_slide_t *slide, bool gravity, float time,
                                         gjk_collision_client_t *client, gjk_shape_desc_t *shape,
                                         gjk_slide_move_input_t *input)
{
    *shape = {};
    const bool collisionMap = slide->def && slide->def->useCollmap;
    shape->kind = collisionMap ? GJK_SHAPE_COLLISION_MAP : GJK_SHAPE_CYLINDER_FROM_BOUNDS;
    shape->collisionMap = collisionMap ? slide->collisionMap : nullptr;
    Vec3Copy(slide->mins, shape->mins);
    Vec3Copy(slide->maxs, shape->maxs);
    *client = {};
    client->key = slide->key;
    client->isServer = slide->isServer;
    client->gatherContents = slide->contentMask;
    client->passEntityNum = slide->passEntityNum;
    client->queryKind = GJK_QUERY_KIND_PLAYER;
    // The client keeps a pointer to the shape, so the shape must live until GjkCollision_End.
    client->shapeDesc = shape;
    input->origin = slide->origin;
    input->velocity = slide->velocity;
    // A fixed value: bg_vehicle_gravity affects the clip-plane slide, not this input.
    input->gravity = 800;
    input->applyGravity = gravity;
    input->mins = slide->mins;
    input->maxs = slide->maxs;
    input->contentMask = slide->contentMask;
    input->passEntityNum = slide->passEntityNum;
    input->frameTime = time;
    input->onGround = false;
}

bool BG_VehicleGjkSlideMove(const vehicle_gjk_slide_t *slide, bool gravity, float time)
{
    gjk_shape_desc_t shape;
    gjk_collision_client_t client;
    veh_gjk_slide_move_input_t input;
    BG_FillVehicleSlideMoveInput(slide, gravity, time, &client, &shape, &input);
    gjk_slide_move_result_t result{};
    // Begin and End must bracket the slide on the same client. End gets the origin before the
    // result is copied over it.
    GjkCollision_Begin(&client, slide->origin);
    const int blocked = GjkCollision_SlideMove(&client, &input, &result);
    GjkCollision_End(&client, slide->origin);
    Vec3Copy(result.origin, slide->origin);
    Vec3Copy(result.velocity, slide->velocity);
    return blocked != 0;
}

bool BG_VehicleSlideMove(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move,
                         const vehicle_ground_trace_t *ground, bool gravity, float time)
{
    // Both methods update the move in place and return true when something was hit. The convex one
    // does not use the ground trace.
    if (BG_VehicleUsesGjkCollision(def))
        return GjkSlideMove(pm, def, move, gravity, time);
    return ClipPlaneSlideMove(pm, def, move, ground, gravity, time);
}

bool BG_VehicleAlignToGround(pmove_t *pm, const VehicleDef *def, vehicle_move_t *move,
                             const vehicle_ground_trace_t *ground, float time)
{
    GroundContact contacts[NUM_VEHICLE_WHEELS + 1];
    const int count = GatherContacts(pm, move, contacts);
    // Compares the ground found before the slide with the highest contact after it. With step 18
    // and suspension 10, ground at 100 and a highest contact at 70 differ by 30, past 28, so the
    // vehicle has left the ground and its angles stay.
    if (ground->endPos[2] - contacts[0].point[2] >= Dvar_GetFloat(bg_vehicle_stepsize) + def->suspensionTravel)
        return false;
    vec3_t normal;
    // Without a support triangle there is no plane to follow: pitch and roll stay.
    if (SupportNormal(contacts, count, normal))
        FollowGround(def, move, normal, time);
    return true;
}

void BG_WheeledVehicleMove(pmove_t *pm, pml_t *pml)
{
    const VehicleDef *def = BG_GetVehicleDefForPmove(pm);
    const float dt = pml->frametime;
    vehicle_move_t move;
    vehicle_ground_trace_t ground;
    BeginGroundMove(pm, def, &move, &ground);
    if (!ground.hit) {
        // Off the ground, throttle and steering have no effect; the vehicle keeps its velocity and
        // falls.
        StepSlideMove(pm, def, &move, &ground, true, dt);
        SetAirborne(pm->ps, true);
    } else {
        WheeledGroundVelocity(pm, def, &move, dt);
        WalkMove(pm, def, &move, &ground, false, dt);
        SetAirborne(pm->ps, false);
    }
    BG_VehicleAlignToGround(pm, def, &move, &ground, dt);
    BG_VehicleStoreMove(pm->ps, &move);
}

void BG_TankMove(pmove_t *pm, pml_t *pml)
{
    const VehicleDef *def = BG_GetVehicleDefForPmove(pm);
    const float dt = pml->frametime;
    vehicle_move_t move;
    vehicle_ground_trace_t ground;
    BeginGroundMove(pm, def, &move, &ground);
    // A tank flagged airborne last frame falls for this frame too, even with ground under it.
    // Clipping to the ground plane first takes out the speed into the ground.
    if (!ground.hit || (pm->ps->vehicleState.flags & VEH_STATE_AIRBORNE)) {
        if (ground.groundPlane)
            ClipAgainst(ground.trace.normal, move.velocity);
        StepSlideMove(pm, def, &move, &ground, true, dt);
    } else {
        TankGroundVelocity(pm, def, &move, dt);
        const bool steep = move.groundNormal[2] <= Dvar_GetFloat(bg_vehicle_slide_min_normal);
        // Gravity stays on for steep or unwalkable ground, so the tank slides down instead of
        // holding there.
        WalkMove(pm, def, &move, &ground, steep || !ground.walking, dt);
    }
    const bool aligned = BG_VehicleAlignToGround(pm, def, &move, &ground, dt);
    // Airborne needs both signs: no ground hit at the start and no contact near enough after the
    // move.
    SetAirborne(pm->ps, !aligned && !ground.hit);
    BG_VehicleStoreMove(pm->ps, &move);
}

void BG_VehicleStateToEntityState(int localClientNum, const player_state_t *ps, entity_state_t *es, uint8_t handler)
{
    const PlayerVehicleState &vs = ps->vehicleState;
    es->lerp.pos.trType = TR_INTERPOLATE;
    es->lerp.pos.trTime = 0;
    es->lerp.pos.trDuration = 0;
    Vec3Copy(vs.origin, es->lerp.pos.trBase);
    Vec3Copy(vs.velocity, es->lerp.pos.trDelta);
    es->lerp.apos.trType = TR_INTERPOLATE;
    es->lerp.apos.trTime = 0;
    es->lerp.apos.trDuration = 0;
    Vec3Copy(vs.angles, es->lerp.apos.trBase);
    Vec3Clear(es->lerp.apos.trDelta);
    const VehicleDef *def = bgVehicleHanders[handler].vehicle(localClientNum, ps);
    if (def && def->fakeBodyStabilizer) {
        // The body's pitch lean travels in the throttle field as a whole number, so 3.7 is sent as
        // 3. Without a definition or the stabilizer, both lean fields keep their earlier values.
        es->lerp.u.vehicle.throttle = static_cast<int16_t>(vs.tilt[0]);
        es->lerp.u.vehicle.bodyRoll = vs.tilt[1];
    }
    es->lerp.u.vehicle.steerYaw = 0.0f;
    // Only the low 16 flag bits reach the entity state; a flag above them stays in the player
    // state.
    es->un2.vehicleState.flags = static_cast<int16_t>(vs.flags & 0xFFFF);
    // Reads es->eType, so the caller must have set it before this call.
    if (def && es->eType == ET_HELICOPTER)
        BG_HelicopterUpdateQuadRotor(ps, es, def);
}
