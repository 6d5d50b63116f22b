/*
 * Moves the viewer's camera while a film plays and keeps the dolly markers its path runs through.
 * The state sits in the DemoPlayback record, with markers sorted by time because path, speed and
 * track read neighbours by index. Demo_CameraFrame saves the shown view, sets the camera flag and
 * runs the marker effects. Demo_MoveFreeCamera turns a command into freeCamOrigin and
 * freeCamAngles, by roaming, by following a locked entity or by evaluating the path; in clips and
 * previews Demo_LerpClipCamera blends recorded samples instead. Demo_ApplyFreeCameraView then
 * copies the pose into the client game's refdef.
 */
#include "demo/demo_camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_beam.h"
#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_system.h"
#include "bgame/bg_player_view.h"
#include "bgame/bg_pmove.h"
#include "universal/blackbox.h"
#include "bgame/bg_user_cmd.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_fov.h"
#include "cgame/cg_trace.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "cgame_mp/cg_waypoints.h"
#include "demo/demo.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_dvars.h"
#include "demo/demo_keyframe.h"
#include "demo/demo_menus.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "demo/demo_client.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"

namespace {
enum : int {
    DEMO_ET_MISSILE = 4,
    DEMO_ET_HELICOPTER = 12,
    DEMO_ET_ACTOR = 16,
    // Two markers may not share a slot of this length. Times 1234 and 1290 both divide to 12, so
    // the second is refused, while 1300 divides to 13 and is accepted.
    DEMO_DOLLY_SLOT_MS = 100,
    DEMO_TRACK_MIN_STEP_MS = 100,
    DEMO_HELICOPTER_HIGHLIGHT = 400,
    DEMO_ACTOR_HIGHLIGHT = 100,
};
constexpr float DEMO_LOOK_AT_DISTANCE = 10.0f;
// Below zero, so a point up to 15 units behind the camera's plane still counts as in front. A
// marker just placed stands exactly at the camera and so stays within the test.
constexpr float DEMO_IN_FRONT = -15.0f;
constexpr float DEMO_TRACK_STEP_SCALE = 0.002f;
// The orbit radius is signed and runs along the view direction: the camera stands at target +
// forward * radius. At -800 it is 800 units behind the target and looks at it; at 200 it has
// passed the target and looks away from it.
constexpr float DEMO_ORBIT_MIN = -800.0f;
constexpr float DEMO_ORBIT_MAX = 200.0f;
constexpr float DEMO_STICK_MAX = 127.0f;
constexpr int DEMO_ORBIT_DEAD_ZONE = 9;
// Friction and sliding each take a fixed step of about 1/60 s for a command, not the time that
// really passed. A velocity of 570 therefore moves the camera about 9.5 units in one call of
// Demo_MoveFreeCamera.
constexpr float DEMO_FRAME_SECONDS = 0.016667f;
constexpr float DEMO_SLIDE_SECONDS = 0.01667f;
constexpr float DEMO_FRICTION_SCALE = 1.5f;
constexpr float DEMO_ACCELERATE = 0.15000299f;
constexpr float DEMO_MOVE_SPEED = 190.0f;
constexpr float DEMO_MOVE_SCALE = 3.0f;
constexpr float DEMO_CAMERA_HALF_SIZE = 8.0f;
// Two unit normals whose dot product is above this lie within about 2.6 degrees of each other and
// are handled as one plane by SlideMove.
constexpr float DEMO_SAME_PLANE = 0.999f;
// A velocity must leave a plane at this speed or more to count as clear of it. Motion along the
// plane, with a dot product near 0, therefore still gets clipped.
constexpr float DEMO_SLIDE_OVERLAP = 0.1f;
constexpr uint32_t DEMO_BUTTON_UP = 0x1000000u;
constexpr uint32_t DEMO_BUTTON_DOWN = 0x2000000u;
constexpr int DEMO_SLIDE_PASSES = 4;
// One slot holds the direction of the move and a pass adds at most one plane, so four passes fill
// no more than five slots. Raising the number of passes needs this size checked again.
constexpr int DEMO_SLIDE_PLANES = 8;
constexpr int DEMO_CAMERA_MASK = 0x800CB1;
constexpr int DEMO_ZOMBIES_CAMERA_MASK = 0x810811;
constexpr float DEMO_ZOMBIES_CAMERA_CEILING_TRACE = 3000.0f;
// A locked camera stays out of walls by this much above and below its line to the entity.
constexpr float DEMO_LOCK_WALL_CLEARANCE = 4.0f;
// The height an actor's lock target rises by when its model gives none.
constexpr float DEMO_ACTOR_LOCK_HEIGHT = 8.0f;
constexpr float DEMO_LOCK_PITCH_HELICOPTER = 60.0f;
constexpr float DEMO_LOCK_PITCH_MAX = 60.0f;

DemoPlayback *Playback()
{
    return Demo_GetPlayback();
}

// freeCameraMode keeps its value while the first or third person camera is on. The -1 given then
// matches none of the modes 0 to 2, so a remembered edit or dolly mode does not act until the free
// camera is back.
int FreeMode()
{
    const DemoPlayback *p = Playback();
    return p && p->cameraMode == DEMO_CAMERA_MODE_FREECAM ? p->freeCameraMode : -1;
}

// The clock that marker times are stored in and the path is evaluated at. It is read from client
// 0, and it is 0 when there is no such client.
int ClientGameTime()
{
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    return cl ? cl->serverTime : 0;
}

// Turns a pose into a point 10 units ahead, the form a marker keeps its direction in. Only the
// forward axis is used, so roll is lost. From the origin with all angles 0 the point is (10, 0,
// 0).
void LookAtOf(const float origin[3], const float angles[3], float out[3])
{
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i] + axis[0][i] * DEMO_LOOK_AT_DISTANCE;
}

// Undoes LookAtOf: the direction from one point to the other becomes pitch and yaw. Roll is set to
// 0 because a direction does not carry any.
void AnglesTowards(const float from[3], const float to[3], float angles[3])
{
    const vec3_t dir = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    Vec3ToAngles(dir, angles);
    angles[2] = 0.0f;
}

// The curve runs through p1 at t = 0 and p2 at t = 1, while p0 and p3 only shape the tangents, so
// neighbouring segments join without a jump. For 0, 10, 20, 30 at t = 0.5 the sum is 0 + 5.625 +
// 11.25 - 1.875 = 15.
float CatmullRom(float t, float p0, float p1, float p2, float p3)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((-t3 + 2.0f * t2 - t) * p0 + (3.0f * t3 - 5.0f * t2 + 2.0f) * p1 +
                   (-3.0f * t3 + 4.0f * t2 + t) * p2 + (t3 - t2) * p3);
}


// An actor counts while the client game holds its actor record.
bool ActorStateInUse(const entity_state_t &e)
{
    const CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    const int actorNum = e.lerp.u.actor.index.actorNum;
    return cg && actorNum >= 0 && actorNum < CG_MAX_ACTORS && cg->actorinfo[actorNum].infoValid;
}

// Missiles qualify only outside zombies films, helicopters in either kind, actors while their
// record is valid. Demo_UpdateLockedCamera asks this again for a target already locked, so an
// actor whose record turns invalid loses the camera until it is valid again.
bool IsLockable(const entity_state_t &e)
{
    return (e.eType == DEMO_ET_MISSILE && !demo.header.isZombies) || e.eType == DEMO_ET_HELICOPTER ||
           (e.eType == DEMO_ET_ACTOR && ActorStateInUse(e));
}

// How near the camera must be for the entity to become the lock candidate: 400 for a helicopter,
// 100 for an actor. What is left is the missile, whose reach comes from the dvar, or is 100 while
// that dvar does not exist.
float HighlightDistance(const entity_state_t &e)
{
    if (e.eType == DEMO_ET_HELICOPTER)
        return DEMO_HELICOPTER_HIGHLIGHT;
    if (e.eType == DEMO_ET_ACTOR)
        return DEMO_ACTOR_HIGHLIGHT;
    return demo_freeCameraLockOnHighlightThreshholdDistance
               ? Dvar_GetFloat(demo_freeCameraLockOnHighlightThreshholdDistance)
               : 100.0f;
}

// In front of the camera and within reach.
bool IsNearInFront(const float camera[3], const float angles[3], const float point[3], float reach)
{
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const vec3_t d = {point[0] - camera[0], point[1] - camera[1], point[2] - camera[2]};
    // Only the distance along the view direction is tested here, not an angle. With a reach of
    // 100, a point 90 units to the side and 0 ahead passes, even though it may lie off the screen.
    const float ahead = d[0] * axis[0][0] + d[1] * axis[0][1] + d[2] * axis[0][2];
    return ahead >= DEMO_IN_FRONT && std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= reach;
}

// Must run after a marker is appended, since Demo_GetDollyCamMarkerAtTime and the path take index
// order for time order. The keyframe bytes stay where they are: each marker carries its own start
// in the buffer, which moves along with it.
void SortMarkers(DemoPlayback *p)
{
    std::stable_sort(p->dollyCamMarkers, p->dollyCamMarkers + p->dollyCamMarkerCount,
                     [](const DemoDollyCamMarker &a, const DemoDollyCamMarker &b) { return a.time < b.time; });
}

// The marker's keyframe bytes cut out of the dolly buffer; the later ones move down.
void CutMarkerKeyframe(DemoPlayback *p, const DemoDollyCamMarker &gone)
{
    const int start = gone.keyFrame.keyframeBufferStart;
    const int size = gone.keyFrame.size;
    // A marker without keyframe bytes, or with a range outside the used part of the buffer, has
    // nothing to cut. Otherwise the buffer stays packed: with blocks of 100, 50 and 70 bytes,
    // cutting the second moves the 70 bytes from 150 to 100 and the used size falls from 220 to
    // 170.
    if (!p->dollyCamKeyframeBuffer || size <= 0 || start < 0 || start + size > p->dollyCamKeyframeBufferIndex)
        return;
    std::memmove(p->dollyCamKeyframeBuffer + start, p->dollyCamKeyframeBuffer + start + size,
                 static_cast<size_t>(p->dollyCamKeyframeBufferIndex - start - size));
    p->dollyCamKeyframeBufferIndex -= size;
    // The removed marker must already be out of the array, so this walk meets only those that
    // stay. Starts beyond the cut move down by its size, or they would point past their own bytes.
    for (int i = 0; i < p->dollyCamMarkerCount; ++i) {
        DemoKeyframe &k = p->dollyCamMarkers[i].keyFrame;
        if (k.keyframeBufferStart > start)
            k.keyframeBufferStart -= size;
    }
}

void PrintRefusal(const char *text)
{
    Com_PrintError(CON_CHANNEL_DONT_FILTER, "%s", text);
}

// The view the client game showed, given to the client: the camera looks on from there.
void SetClientViewAngles(int localClientNum, const float angles[3])
{
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        Vec3Copy(angles, cl->viewangles);
}

// The command's 16-bit angles in degrees within [-180, 180).
void AnglesFromCommand(const user_cmd_t *cmd, float angles[3])
{
    // The mask keeps the low 16 bits, where 65536 steps make a full turn. A value of 49152 is 270
    // degrees and comes out as -90.
    for (int k = 0; k < 3; ++k)
        angles[k] = AngleNormalize180(static_cast<float>(cmd->angles[k] & 0xffff) * (360.0f / 65536.0f));
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void ApplyFriction(float velocity[3])
{
    const float speed = std::sqrt(Dot(velocity, velocity));
    // Under 1 unit per second the camera stops dead. This ends the long tail of ever smaller
    // speeds and keeps the division by speed below from meeting zero.
    if (speed < 1.0f) {
        std::memset(velocity, 0, sizeof(float) * 3);
        return;
    }
    // Below stopspeed the loss is constant, above it the loss grows with speed. With the fallback
    // values 100 and 5.5, a speed of 50 loses 100 * 5.5 * 1.5 / 60 = 13.75 and falls to 36.25,
    // while 200 loses 27.5 and falls to 172.5.
    const float drop = std::max(speed, Dvar_GetFloatByName("stopspeed", 100.0f)) * Dvar_GetFloatByName("friction", 5.5f) *
                       DEMO_FRICTION_SCALE * DEMO_FRAME_SECONDS;
    const float scale = std::max(speed - drop, 0.0f) / speed;
    for (int k = 0; k < 3; ++k)
        velocity[k] *= scale;
}

// Adds speed towards the direction the sticks and the up and down buttons ask for, in the camera's
// own axes, so forward follows the view's pitch. It reads freeCamAngles, which must already hold
// this command's angles. Up and down held together cancel out.
void Accelerate(DemoPlayback *p, const user_cmd_t *cmd)
{
    const float f = cmd->forwardmove;
    const float r = cmd->rightmove;
    const uint32_t buttons = cmd->buttons[0];
    const float u = ((buttons & DEMO_BUTTON_UP) ? DEMO_STICK_MAX : 0.0f) - ((buttons & DEMO_BUTTON_DOWN) ? DEMO_STICK_MAX : 0.0f);
    const float most = std::max({std::abs(f), std::abs(r), std::abs(u)});
    if (most == 0.0f)
        return;
    // Dividing by the length of the input keeps diagonals from being faster. Forward 127 alone and
    // forward 127 with right 127 both end in a target speed of 190 * 3 = 570, while a half push of
    // 64 gives about 287.
    const float scale = most * DEMO_MOVE_SPEED / (std::sqrt(f * f + r * r + u * u) * DEMO_STICK_MAX) * DEMO_MOVE_SCALE;
    vec3_t axis[3];
    AnglesToAxis(p->freeCamAngles, axis);
    float wish[3];
    // The right move is subtracted because axis[1] points to the left.
    for (int k = 0; k < 3; ++k)
        wish[k] = axis[0][k] * f - axis[1][k] * r + axis[2][k] * u;
    const float length = std::sqrt(Dot(wish, wish));
    if (length == 0.0f)
        return;
    for (float &w : wish)
        w /= length;
    const float target = length * scale;
    // Only the speed already held along the wanted direction counts. Once it reaches the target
    // nothing is added, but nothing is taken away either: slowing down is left to ApplyFriction.
    const float k = target - Dot(p->freeCamVelocity, wish);
    if (k <= 0.0f)
        return;
    // A single call adds at most about 15 percent of the target, so from rest at full stick the
    // camera gains about 85.5 and needs several commands to reach its speed.
    const float add = std::min(k, std::max(target, Dvar_GetFloatByName("stopspeed", 100.0f)) * DEMO_ACCELERATE);
    for (int i = 0; i < 3; ++i)
        p->freeCamVelocity[i] += wish[i] * add;
}

// The velocity clipped by every listed plane it runs into; false when it must stop.
using Plane = std::array<float, 3>;

// Velocity is written only on success; on false it is left as it was and SlideMove zeroes it. The
// planes are reordered in place, so after this call slot 0 no longer has to be the direction of
// the move.
bool ClipAgainstPlanes(float velocity[3], Plane *planes, int count, const float passVelocity[3])
{
    // The plane the velocity runs into hardest comes first and is clipped against first. When even
    // that one is being left fast enough, none of the others can be in the way and the velocity
    // stays as it is.
    std::sort(planes, planes + count, [velocity](const Plane &a, const Plane &b) {
        return Dot(velocity, a.data()) < Dot(velocity, b.data());
    });
    if (Dot(velocity, planes[0].data()) >= DEMO_SLIDE_OVERLAP)
        return true;
    float clipped[3];
    PM_ClipVelocity(velocity, planes[0].data(), clipped);
    for (int j = 1; j < count; ++j) {
        if (Dot(clipped, planes[j].data()) >= DEMO_SLIDE_OVERLAP)
            continue;
        PM_ClipVelocity(clipped, planes[j].data(), clipped);
        // Clipping against plane j may have turned the velocity back into plane 0. If not, this
        // result stands. If so, the two planes form a corner, and the one direction free of both
        // is the line where they meet.
        if (Dot(clipped, planes[0].data()) >= 0.0f)
            continue;
        vec3_t crease;
        Vec3Cross(planes[0].data(), planes[j].data(), crease);
        Vec3Normalize(crease);
        // The speed along the crease is taken from the velocity the pass began with, not from the
        // clipped one, so the slide along a corner keeps what that velocity had in this direction.
        const float d = Dot(crease, passVelocity);
        for (int k = 0; k < 3; ++k)
            clipped[k] = crease[k] * d;
        // A third plane in the way of the crease leaves no free direction. Planes 0 and j are left
        // out because motion along their crease has a dot product near 0 with both, which is under
        // the 0.1 limit and would count as blocked.
        for (int m = 1; m < count; ++m) {
            if (m != j && Dot(clipped, planes[m].data()) < DEMO_SLIDE_OVERLAP)
                return false;
        }
    }
    std::memcpy(velocity, clipped, sizeof(clipped));
    return true;
}

// The camera box slid along what it meets over one frame.
void SlideMove(DemoPlayback *p)
{
    const int mask = demo.header.isZombies ? DEMO_ZOMBIES_CAMERA_MASK : DEMO_CAMERA_MASK;
    const vec3_t mins = {-DEMO_CAMERA_HALF_SIZE, -DEMO_CAMERA_HALF_SIZE, -DEMO_CAMERA_HALF_SIZE};
    const vec3_t maxs = {DEMO_CAMERA_HALF_SIZE, DEMO_CAMERA_HALF_SIZE, DEMO_CAMERA_HALF_SIZE};
    float *velocity = p->freeCamVelocity;
    float *origin = p->freeCamOrigin;
    Plane planes[DEMO_SLIDE_PLANES];
    int count = 0;
    const float speed = std::sqrt(Dot(velocity, velocity));
    if (speed == 0.0f)
        return;
    // The direction of the move is entered as if it were a plane. A clipped velocity that points
    // back against it then counts as running into it, which keeps the camera from bouncing
    // backwards off what it hits.
    planes[0] = {velocity[0] / speed, velocity[1] / speed, velocity[2] / speed};
    count = 1;
    float timeLeft = DEMO_SLIDE_SECONDS;
    for (int pass = 0; pass < DEMO_SLIDE_PASSES; ++pass) {
        const float passVelocity[3] = {velocity[0], velocity[1], velocity[2]};
        vec3_t end;
        for (int k = 0; k < 3; ++k)
            end[k] = origin[k] + velocity[k] * timeLeft;
        TraceResults trace = {};
        CG_TraceCapsule(&trace, origin, mins, maxs, end, ENTITYNUM_NONE, mask);
        // The box is inside solid along the whole move. The camera stays where it is and loses
        // only its vertical speed; the horizontal part is kept for the next command.
        if (trace.allsolid) {
            velocity[2] = 0.0f;
            return;
        }
        // A box that starts in solid is first pushed out one unit along the normal. The step below
        // then measures from this new origin to the end worked out before the push.
        if (trace.startsolid) {
            for (int k = 0; k < 3; ++k)
                origin[k] += trace.normal[k];
        }
        if (trace.fraction > 0.0f) {
            for (int k = 0; k < 3; ++k)
                origin[k] += (end[k] - origin[k]) * trace.fraction;
        }
        if (trace.fraction >= 1.0f)
            return;
        // The next pass has just the time this one did not use. A hit at fraction 0.25 leaves 0.75
        // of it, so sliding does not add distance.
        timeLeft *= 1.0f - trace.fraction;
        if (count >= DEMO_SLIDE_PLANES) {
            std::memset(velocity, 0, sizeof(float) * 3);
            return;
        }
        bool same = false;
        for (int i = 0; i < count && !same; ++i)
            same = Dot(trace.normal, planes[i].data()) > DEMO_SAME_PLANE;
        // Hitting a plane already in the list means that clipping alone did not get the camera off
        // it. One unit of speed along the normal is added so that rounding does not make the next
        // pass hit it again, and the list does not grow.
        if (same) {
            PM_ClipVelocity(velocity, trace.normal, velocity);
            for (int k = 0; k < 3; ++k)
                velocity[k] += trace.normal[k];
            continue;
        }
        planes[count++] = {trace.normal[0], trace.normal[1], trace.normal[2]};
        if (!ClipAgainstPlanes(velocity, planes, count, passVelocity)) {
            std::memset(velocity, 0, sizeof(float) * 3);
            return;
        }
    }
}

// The free camera takes the client game's last view: its origin, and its axis as angles without
// roll, which the client's view angles take too (the next command turns it from there).
void StartFreeCameraAtClientView(int localClientNum, DemoPlayback &p, bool fromThirdPerson)
{
    std::memcpy(p.freeCamOrigin, p.clientViewOrigin, sizeof(p.freeCamOrigin));
    vec3_t angles;
    AxisToAngles(p.clientViewAxis, angles);
    angles[2] = 0.0f;
    std::memcpy(p.freeCamAngles, angles, sizeof(p.freeCamAngles));
    std::memset(p.freeCamVelocity, 0, sizeof(p.freeCamVelocity));
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        Vec3Copy(angles, cl->viewangles);
    // The third person and free cameras read the same clipCamera fields in Demo_LerpClipCamera, so
    // the newest sample is brought to the pose the free camera starts from.
    if (fromThirdPerson) {
        std::memcpy(p.clipCameraOrigin, p.freeCamOrigin, sizeof(p.clipCameraOrigin));
        std::memcpy(p.clipCameraAngles, p.freeCamAngles, sizeof(p.clipCameraAngles));
    }
}

bool IsActor(const entity_state_t &e)
{
    return e.eType == DEMO_ET_ACTOR;
}

// Where the locked entity is this frame and how it is turned.
void LockedEntityPose(int localClientNum, const entity_state_t &e, float origin[3], float angles[3])
{
    // The client game's own pose comes first. When it has none for this entity, the bases of the
    // snapshot's trajectories stand in, so the outputs are filled in either case.
    if (CG_GetEntityOriginAndAngles(localClientNum, e.number, origin, angles))
        return;
    Vec3Copy(e.lerp.pos.trBase, origin);
    Vec3Copy(e.lerp.apos.trBase, angles);
}

// The orbit turned as the entity has turned since the lock was taken.
void TurnWithEntity(const float orbit[3], const float baseAngles[3], const float entityAngles[3], float out[3])
{
    // The orbit is expressed in the axes the entity had when the lock was taken and then rebuilt
    // in its present ones. With an orbit yaw of 10, a base yaw of 30 and an entity yaw of 50, the
    // result is 10 - 30 + 50 = 30. An entity that has not turned gives the orbit back unchanged.
    vec3_t orbitAxis[3], baseAxis[3], baseT[3], entityAxis[3], local[3], turned[3];
    AnglesToAxis(orbit, orbitAxis);
    AnglesToAxis(baseAngles, baseAxis);
    AnglesToAxis(entityAngles, entityAxis);
    AxisTranspose(baseAxis, baseT);
    AxisMultiply(orbitAxis, baseT, local);
    AxisMultiply(local, entityAxis, turned);
    AxisToAngles(turned, out);
}


// The six camera effects: the marker head, its selected head and the glows (indexed by glow kind:
// green, red, white for the preview camera, yellow).
enum : int {
    DEMO_CAMERA_EFFECT_HEAD = 0,
    DEMO_CAMERA_EFFECT_GLOW_WHITE = 4,
    DEMO_CAMERA_EFFECT_COUNT = 6,
    DEMO_TRACK_BEAM_TYPE = 4,
};
const char *const s_cameraEffectNames[DEMO_CAMERA_EFFECT_COUNT] = {
    "misc/fx_theater_mode_camera_head",          "misc/fx_theater_mode_camera_head_select",
    "misc/fx_theater_mode_camera_head_glow_grn", "misc/fx_theater_mode_camera_head_glow_red",
    "misc/fx_theater_mode_camera_head_glow_white", "misc/fx_theater_mode_camera_head_glow_yllw"};
FxEffectDef *s_cameraEffects[DEMO_CAMERA_EFFECT_COUNT];
bool s_cameraEffectsRegistered;
// The client-game time the marker effects were last made at.
int s_refreshedFrame = -1;
constexpr uint8_t DEMO_TRACK_COLOUR[4] = {250, 148, 28, 127};
constexpr float DEMO_MARKER_TEXT_RISE = 4.0f;
constexpr float DEMO_MARKER_TIME_DROP = 10.0f;
constexpr float DEMO_MARKER_TEXT_SCALE = 1.0f;
constexpr int DEMO_MARKER_TEXT_SIZE = 16;

// Effects are made only while the client's effect system runs; the camera's effects are looked
// up the first time a marker needs them.
bool CameraEffectsReady(int localClientNum)
{
    const FxSystem *system = FX_GetSystem(localClientNum);
    if (!system || !system->isInitialized)
        return false;
    if (!s_cameraEffectsRegistered)
        Demo_RegisterCameraEffects();
    return true;
}

// Returns 0 when the effect is not registered or was not made. Callers store that 0 as it is:
// KillCameraEffect skips it, and Demo_DollyCamFrame takes a headEffect of 0 as a sign to try
// again.
int SpawnCameraEffect(int localClientNum, int effect, const float origin[3], const float angles[3])
{
    if (!s_cameraEffects[effect])
        return 0;
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const int handle = FX_SpawnOrientedEffect(localClientNum, s_cameraEffects[effect], ClientGameTime(), origin, axis);
    // The extra camera shows the preview picture from the path, so the heads and glows are kept
    // out of it. The preview camera's own head stands exactly at that viewpoint.
    if (handle)
        FX_HideEffectInExtracam(localClientNum, static_cast<FxUniqueHandle>(handle), true);
    return handle;
}

// Clearing the handle makes a second call harmless. Demo_DollyCamFrame relies on this, as it kills
// the effects on each pass 0 outside edit mode.
void KillCameraEffect(int localClientNum, int32_t *handle)
{
    if (*handle)
        FX_ThroughWithEffectHandle(localClientNum, static_cast<FxUniqueHandle>(*handle), true);
    *handle = 0;
}

void KillMarkerEffects(int localClientNum, DemoDollyCamMarker &marker)
{
    KillCameraEffect(localClientNum, &marker.headEffect);
    KillCameraEffect(localClientNum, &marker.glowEffect);
}

void KillAllMarkerEffects(int localClientNum, DemoPlayback &p)
{
    for (int i = 0; i < p.dollyCamMarkerCount; ++i)
        KillMarkerEffects(localClientNum, p.dollyCamMarkers[i]);
}

// The head faces where the marker looks; the glow shows its kind.
void SpawnMarkerEffects(int localClientNum, DemoDollyCamMarker &marker, const float origin[3], const float lookAt[3])
{
    // Effects the marker already has are not ended here. KillMarkerEffects must come first, or
    // their handles would be overwritten and nothing could end them any more.
    if (!CameraEffectsReady(localClientNum))
        return;
    float angles[3];
    AnglesTowards(origin, lookAt, angles);
    marker.headEffect = SpawnCameraEffect(localClientNum, DEMO_CAMERA_EFFECT_HEAD, origin, angles);
    marker.glowEffect = SpawnCameraEffect(localClientNum, marker.glowKind, origin, angles);
}

void RemovePreviewCamera(int localClientNum, DemoPlayback &p)
{
    KillCameraEffect(localClientNum, &p.previewCameraEffects[0]);
    KillCameraEffect(localClientNum, &p.previewCameraEffects[1]);
}

// The preview camera stands where the path is at the client game's time; the extra camera shows
// what it sees.
void MovePreviewCamera(int localClientNum, DemoPlayback &p)
{
    if (p.dollyCamMarkerCount == 0) {
        RemovePreviewCamera(localClientNum, p);
        return;
    }
    float origin[3];
    float angles[3];
    Demo_EvaluateDollyCamPath(ClientGameTime(), origin, angles);
    // The extra camera is moved before the effects are looked at, so the preview picture follows
    // the path even while the effect system is not running.
    if (CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum)) {
        Vec3Copy(origin, cg->extraCamOrigin);
        Vec3Copy(angles, cg->extraCamAngles);
    }
    // The head and glow are not moved but ended and made again at the new place on each call.
    RemovePreviewCamera(localClientNum, p);
    if (!CameraEffectsReady(localClientNum))
        return;
    p.previewCameraEffects[0] = SpawnCameraEffect(localClientNum, DEMO_CAMERA_EFFECT_HEAD, origin, angles);
    p.previewCameraEffects[1] = SpawnCameraEffect(localClientNum, DEMO_CAMERA_EFFECT_GLOW_WHITE, origin, angles);
}

float Distance(const float a[3], const float b[3])
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot(d, d));
}

void DrawMarkerText(int localClientNum, const char *text, const float at[3], float scale, const float *colour)
{
    const Font *font = Con_GetConsoleFont();
    float screen[2];
    if (font && CG_WorldPosToScreenPos(localClientNum, at, screen))
        CL_DrawTextPhysical(text, DEMO_MARKER_TEXT_SIZE, font, screen[0], screen[1], scale, scale, colour, 0);
}

// Each marker near the camera shows its number above it and its time below, smaller with
// distance; the highlighted one in yellow.
void DrawMarkerTexts(int localClientNum, const DemoPlayback &p)
{
    const float reach = Dvar_GetFloatOr(demo_dollycamMarkerInformationThreshholdDistance, 400.0f);
    const float nearDist = Dvar_GetFloatOr(demo_dollycamMarkerInformationNearDist, 100.0f);
    const float farDist = Dvar_GetFloatOr(demo_dollycamMarkerInformationFarDist, 400.0f);
    const float farScale = Dvar_GetFloatOr(demo_dollycamMarkerInformationFarScale, 0.4f);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < p.dollyCamMarkerCount; ++i) {
        const DemoDollyCamMarker &marker = p.dollyCamMarkers[i];
        const float distance = Distance(marker.origin, p.freeCamOrigin);
        if (distance > reach)
            continue;
        const float span = farDist - nearDist;
        // 0 at the near distance and 1 at the far one. With 100, 400 and a far scale of 0.4, a
        // marker 250 away gives d = 0.5 and a text scale of 0.7. When far is not beyond near the
        // text keeps its full size and the division is skipped.
        const float d = span > 0.0f ? std::clamp((distance - nearDist) / span, 0.0f, 1.0f) : 0.0f;
        const float scale = DEMO_MARKER_TEXT_SCALE * (1.0f + (farScale - 1.0f) * d);
        const float *colour = i == p.highlightedDollyCamMarker ? yellow : white;
        const float above[3] = {marker.origin[0], marker.origin[1], marker.origin[2] + DEMO_MARKER_TEXT_RISE};
        DrawMarkerText(localClientNum, va("%d", i + 1), above, scale, colour);
        const float below[3] = {marker.origin[0], marker.origin[1],
                                marker.origin[2] - DEMO_MARKER_TIME_DROP * (1.0f + d)};
        // Whole minutes and seconds of the marker's time, cut and not rounded: 125400 ms shows as
        // 02:05.
        const int seconds = marker.time / 1000;
        DrawMarkerText(localClientNum, va("%02i:%02i", seconds / 60, seconds % 60), below, scale, colour);
    }
}

// What each dolly-marker change prints when the dolly camera is off, outside edit mode and during
// a clip preview, by DEMO_DOLLY_CHANGE_*.
struct DollyCamRefusals {
    const char *notEnabled;
    const char *notEditMode;
    const char *previewing;
};
const DollyCamRefusals s_dollyCamRefusals[] = {
    {"Cant add dollycam markers since its not enabled.\n", "Cannot add markers in a non edit mode.\n",
     "We cannot add markers when we are previewing.\n"},
    {"Cant remove dollycam marker since its not enabled.\n", "Cannot remove markers in a non edit mode.\n",
     "We cannot add markers when we are previewing.\n"},
    {"Cant jump to dolly cam keyframe since its not enabled.\n", "Cannot remove markers in a non edit mode.\n",
     "We cannot add markers when we are previewing.\n"},
    {"Cant reposition markers since its not enabled.\n", "Cannot reposition markers in a non edit mode.\n",
     "We cannot reposition markers when we are previewing.\n"},
    {"Cant update marker parameters since its not enabled.\n", "Cannot update marker parameters in a non edit mode.\n",
     "We cannot update marker parameters when we are previewing.\n"},
    {"Cant apply marker positions since its not enabled.\n", "Cannot apply marker positions in a non edit mode.\n",
     "We cannot apply marker positions when we are previewing.\n"},
};
// Demo_CanChangeDollyCamMarkers uses the change as an index into the table. The assert catches a
// change added without its row, but not rows in the wrong order, so both lists must be edited
// together.
static_assert(sizeof(s_dollyCamRefusals) / sizeof(s_dollyCamRefusals[0]) == DEMO_DOLLY_CHANGE_COUNT);

} // namespace

const entity_state_t *Demo_GetSnapshotEntity(int number)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    if (!cl || !cl->parseEntities)
        return nullptr;
    for (int i = 0; i < cl->snap.numEntities; ++i) {
        // The entities lie in a ring, so a snapshot may run over its end: with 2048 slots and a
        // start of 2046, the fourth entity is in slot 1. The pointer returned leads into that
        // ring, whose slots get reused, so it should not be kept between frames.
        const entity_state_t &e = cl->parseEntities[(cl->snap.parseEntitiesNum + i) % cl->parseEntityCount];
        if (e.number == number)
            return &e;
    }
    return nullptr;
}

bool Demo_IsThirdPersonCamera()
{
    const DemoPlayback *p = Playback();
    return p && p->cameraMode == DEMO_CAMERA_MODE_THIRDPERSON;
}

bool Demo_IsFreeCamera()
{
    const DemoPlayback *p = Playback();
    return p && p->cameraMode == DEMO_CAMERA_MODE_FREECAM;
}

bool Demo_IsFreeRoamCamera()
{
    return FreeMode() == DEMO_FREE_CAMERA_ROAM;
}

bool Demo_IsDollyCamEnabled()
{
    return FreeMode() == DEMO_FREE_CAMERA_EDIT;
}

bool Demo_IsDollyCameraMode()
{
    return FreeMode() == DEMO_FREE_CAMERA_DOLLY;
}

bool Demo_IsRepositioningDollyCamMarker()
{
    return Demo_IsDollyCamEnabled() && demo.playback->repositioningDollyCamMarker;
}

bool Demo_IsFreeCameraLockedOnEntity()
{
    const DemoPlayback *p = Playback();
    // Both fields are needed. The entity number stays set while its entity is missing from the
    // snapshot, and freeCameraLocked tells whether the camera follows it now. A lost target
    // therefore answers false here and can still be picked up again.
    return Demo_IsFreeCamera() && p->freeCameraLockedEntity != -1 && p->freeCameraLocked;
}

int Demo_GetLockCandidate()
{
    const DemoPlayback *p = Playback();
    return p ? p->lockCandidate : -1;
}

bool Demo_IsLockCandidateValid()
{
    const DemoPlayback *p = Playback();
    // Tells a search that found nothing from no search at all: in both cases lockCandidate is -1,
    // but only the first lets lockable entities be highlighted.
    return p && Demo_IsFreeRoamCamera() && p->lockCandidateSearched;
}

uint32_t Demo_GetLockHighlightFlags(const centity_t *cent)
{
    // While a lock is held Demo_UpdateLockCandidate leaves lockCandidateSearched at 0, so nothing
    // is highlighted then, not even with the dvar that shows lockable entities all the time.
    if (!cent || !Demo_IsLockCandidateValid() || !IsLockable(cent->nextState))
        return 0;
    if (cent->nextState.number == Demo_GetLockCandidate())
        return DEMO_HIGHLIGHT_LOCK_CANDIDATE;
    const bool always =
        demo_freeCameraShowLockableObjectsAlways && Dvar_GetBool(demo_freeCameraShowLockableObjectsAlways);
    return always ? static_cast<int>(DEMO_HIGHLIGHT_LOCKABLE) : 0;
}

int Demo_GetHighlightedDollyCamMarker()
{
    // The record may keep a highlighted index from an earlier edit, so outside edit mode -1 is
    // given instead of the stored value.
    return Demo_IsDollyCamEnabled() ? demo.playback->highlightedDollyCamMarker : -1;
}

int Demo_GetDollyCamMarkerCount()
{
    const DemoPlayback *p = Playback();
    return p ? p->dollyCamMarkerCount : 0;
}

int Demo_GetFreeCameraMode()
{
    const DemoPlayback *p = Playback();
    return p ? p->freeCameraMode : DEMO_FREE_CAMERA_ROAM;
}

int Demo_GetCameraMode()
{
    const DemoPlayback *p = Playback();
    return p ? p->cameraMode : DEMO_CAMERA_MODE_FIRSTPERSON;
}

bool Demo_IsTimeScaleUserControlled()
{
    if (!Demo_IsDollyCameraMode())
        return true;
    // Time is in the viewer's hands unless the marker reached sets a speed above 0. The 1 is added
    // because the lookup counts markers strictly earlier than the time: at exactly 5000, a marker
    // at 5000 is found only by asking for 5001.
    return !(Demo_GetDollyCamSpeed(0, Demo_GetDollyCamMarkerAtTime(ClientGameTime() + 1)) > 0.0f);
}

void Demo_SetCameraMode(int localClientNum, int mode)
{
    DemoPlayback *p = Playback();
    // Asking for the mode already on does nothing. Without this a roaming camera would be thrown
    // back to the client's view and lose its velocity.
    if (!p || p->cameraMode == mode)
        return;
    if (mode < DEMO_CAMERA_MODE_FIRSTPERSON || mode > DEMO_CAMERA_MODE_FREECAM) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We are in an unsupported camera mode %d\n", mode);
        return;
    }
    // The client game draws the free camera's view only while it is on, and none in the dolly camera.
    if (p->cameraMode == DEMO_CAMERA_MODE_FREECAM)
        Demo_SetCGameViewFlag(localClientNum, 0);
    if (mode == DEMO_CAMERA_MODE_FREECAM)
        Demo_SetCGameViewFlag(localClientNum, Demo_IsDollyCameraMode() ? 0 : 1);
    Demo_RequestCGameViewUpdate(localClientNum);
    // This must come before cameraMode is set below, since the last argument asks about the mode
    // being left.
    if (mode == DEMO_CAMERA_MODE_FREECAM)
        StartFreeCameraAtClientView(localClientNum, *p, p->cameraMode == DEMO_CAMERA_MODE_THIRDPERSON);
    p->cameraMode = mode;
    Demo_ApplyCameraModeToView(localClientNum, mode);
}

void Demo_SwitchCamera(int localClientNum)
{
    const DemoPlayback *p = Playback();
    if (!p || demo.header.isClip)
        return;
    if (Demo_IsClipPreviewRunning()) {
        PrintRefusal("We cannot switch camera in a demo that is being previewed\n");
        return;
    }
    // Goes through the modes in order and wraps from the free camera back to mode 0.
    Demo_SetCameraMode(localClientNum, (p->cameraMode + 1) % (DEMO_CAMERA_MODE_FREECAM + 1));
}

void Demo_SwitchFreeCameraMode(int localClientNum, int direction)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    if (!demo_enableDollyCam || !Dvar_GetBool(demo_enableDollyCam)) {
        PrintRefusal("Cant switch free cam mode since its not enabled.\n");
        return;
    }
    if (Demo_IsCreateHighlightReelMode()) {
        PrintRefusal("Cant switch free cam mode since its not enabled in highlight reel mode.\n");
        return;
    }
    if (Demo_IsClipPreviewRunning()) {
        PrintRefusal("We cannot switch free camera mode in a demo that is being previewed\n");
        return;
    }
    if (p->cameraMode != DEMO_CAMERA_MODE_FREECAM || demo.header.isClip)
        return;
    // With three modes, two steps forward are one step back: from mode 1, 1 + 2 = 3 wraps to 0.
    // The same step is used again below when edit mode has to be passed over, so the direction is
    // kept.
    const int step = direction ? 1 : 2;
    int next = (p->freeCameraMode + step) % 3;
    // A zombies film leaves the dolly where its path stands: at the marker the time has reached.
    if (demo.header.isZombies && p->freeCameraMode == DEMO_FREE_CAMERA_DOLLY) {
        const int marker = Demo_GetDollyCamMarkerAtTime(ClientGameTime() + 1);
        // Takes the pose only from a marker that has another after it. Before the first marker,
        // where the lookup gives -1, and from the last one on, this step leaves the camera alone.
        if (marker >= 0 && marker < p->dollyCamMarkerCount - 1) {
            const DemoDollyCamMarker &m = p->dollyCamMarkers[marker];
            std::memcpy(p->freeCamOrigin, m.origin, sizeof(p->freeCamOrigin));
            AnglesTowards(m.origin, m.lookAt, p->freeCamAngles);
            std::memset(p->freeCamVelocity, 0, sizeof(p->freeCamVelocity));
        }
    }
    // Markers are not placed while a segment records.
    if (next == DEMO_FREE_CAMERA_EDIT && Demo_IsClipRecording())
        next = (next + step) % 3;
    // Entering edit mode stores the view last saved by Demo_SaveClientView. The block below hands
    // it back when the mode is left, or when the dolly camera starts with markers to follow.
    if (next == DEMO_FREE_CAMERA_EDIT) {
        // The preview camera moves the client game's view; leaving edit mode gives this one back.
        p->savedViewFov = p->clientViewFov;
        std::memcpy(p->savedViewOrigin, p->clientViewOrigin, sizeof(p->savedViewOrigin));
        AxisToAngles(p->clientViewAxis, p->savedViewAngles);
        p->savedViewAngles[2] = 0.0f;
    } else if (next == DEMO_FREE_CAMERA_DOLLY && p->dollyCamMarkerCount == 0) {
        Demo_ShowMenuNotice("MENU_NOTICE", "MENU_DEMO_DOLLYCAM_NO_MARKERS");
    }
    const bool leavingEdit = p->freeCameraMode == DEMO_FREE_CAMERA_EDIT && next != DEMO_FREE_CAMERA_EDIT;
    if (leavingEdit || (next == DEMO_FREE_CAMERA_DOLLY && p->dollyCamMarkerCount > 0)) {
        // The camera goes on from the view the editing began with, without the preview camera.
        if (std::isfinite(p->savedViewFov) && p->savedViewFov > 0.0f)
            p->fov = p->savedViewFov;
        std::memcpy(p->freeCamOrigin, p->savedViewOrigin, sizeof(p->freeCamOrigin));
        std::memcpy(p->freeCamAngles, p->savedViewAngles, sizeof(p->freeCamAngles));
        RemovePreviewCamera(localClientNum, *p);
    }
    p->freeCameraMode = next;
    // The dolly camera's view is the path's, not the free camera's.
    Demo_SetCGameViewFlag(localClientNum, next == DEMO_FREE_CAMERA_DOLLY ? 0 : 1);
    if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
        Vec3Copy(p->freeCamAngles, cl->viewangles);
    Demo_RefreshDollyCamMarkerEffects(localClientNum);
}

// The gate for changes to markers. The order of the tests decides which message is printed:
// outside edit mode during a preview, the one about edit mode appears. Without a playback record,
// or while a clip plays in edit mode, it refuses without printing.
bool Demo_CanChangeDollyCamMarkers(int change)
{
    ASSERT(change >= 0 && change < DEMO_DOLLY_CHANGE_COUNT);
    const DollyCamRefusals &refusals = s_dollyCamRefusals[change];
    const char *refusal = nullptr;
    if (!Playback())
        return false;
    if (!demo_enableDollyCam || !Dvar_GetBool(demo_enableDollyCam))
        refusal = refusals.notEnabled;
    else if (!Demo_IsDollyCamEnabled())
        refusal = refusals.notEditMode;
    else if (Demo_IsClipPlaying())
        return false;
    else if (Demo_IsClipPreviewRunning())
        refusal = refusals.previewing;
    if (refusal)
        Com_PrintError(CON_CHANNEL_CLIENT, "%s", refusal);
    return !refusal;
}

// Sets the pose and nothing else. The velocity goes on, and the client's view angles stay, so a
// roaming camera takes its angles from the next command again unless the caller sets those too.
void Demo_SetFreeCameraPose(const float origin[3], const float angles[3])
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    std::memcpy(p->freeCamOrigin, origin, sizeof(p->freeCamOrigin));
    std::memcpy(p->freeCamAngles, angles, sizeof(p->freeCamAngles));
}

void Demo_AddDollyCamMarker()
{
    DemoPlayback *p = Playback();
    if (!p || !Demo_IsDollyCamEnabled() || p->completed || !CL_LocalClient_IsCGameInitialized(0))
        return;
    if (!p->dollyCamKeyframeBuffer) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Cant add dollycam markers since dollyCamKeyframeBuf is not allocated.\n");
        return;
    }
    if (p->dollyCamMarkerCount >= DEMO_MAX_DOLLY_MARKERS) {
        Demo_ShowMenuError("MENU_DEMO_DOLLYCAM_MAX_POINTS");
        return;
    }
    const int now = ClientGameTime();
    for (int i = 0; i < p->dollyCamMarkerCount; ++i) {
        if (p->dollyCamMarkers[i].time / DEMO_DOLLY_SLOT_MS == now / DEMO_DOLLY_SLOT_MS) {
            Demo_ShowMenuError("MENU_DEMO_DOLLYCAM_SAME_TIME");
            return;
        }
    }
    // Starts from zeros, so the effect handles mean none and speedMode 0 leaves the playback speed
    // alone until Demo_SetDollyCamMarkerSpeed changes it.
    DemoDollyCamMarker marker = {};
    marker.time = now;
    std::memcpy(marker.origin, p->freeCamOrigin, sizeof(marker.origin));
    LookAtOf(p->freeCamOrigin, p->freeCamAngles, marker.lookAt);
    marker.speedValue = 1.0f;
    // New keyframes go at the end of the used bytes. CutMarkerKeyframe keeps the buffer packed, so
    // all the free room lies in one piece behind that point.
    const int room = DEMO_DOLLY_KEYFRAME_BUFFER_SIZE - p->dollyCamKeyframeBufferIndex;
    if (Demo_CaptureFullSnapshot(0, p->dollyCamKeyframeBuffer + p->dollyCamKeyframeBufferIndex, room,
                                 &marker.keyFrame, false)) {
        marker.keyFrame.keyframeBufferStart = p->dollyCamKeyframeBufferIndex;
        p->dollyCamKeyframeBufferIndex += marker.keyFrame.size;
        static int s_highWater = -1;
        if (s_highWater < 0)
            s_highWater = Blackbox_RegisterHighWater("demo_dollycam_marker_keyframe_size");
        Blackbox_UpdateHighWater(s_highWater, static_cast<uint32_t>(marker.keyFrame.size));
        Demo_DebugPrintf(DEMO_DEBUG_DOLLY_CAMERA, "DollyCamKeyframe w - Time: %d FileStart: %d Size: %d\n",
                         marker.keyFrame.keyframeSnapshotTime, marker.keyFrame.fileBlockStart, marker.keyFrame.size);
    } else {
        // The marker is kept even when no snapshot could be stored, for instance with too little
        // room. It still shapes the path, and -1 marks its keyframe as having no time.
        marker.keyFrame.keyframeSnapshotTime = -1;
    }
    // Appended first and then sorted into its place. The refresh must follow, because the new
    // marker may have become the first or last one, which changes the glow of its neighbours.
    p->dollyCamMarkers[p->dollyCamMarkerCount++] = marker;
    SortMarkers(p);
    Demo_RefreshDollyCamMarkerEffects(0);
}

void Demo_RemoveDollyCamMarker(int index)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    // A negative index removes all markers. Their effects go first, while the count still reaches
    // their handles, and then the keyframe buffer is free from the start again.
    if (index < 0) {
        KillAllMarkerEffects(0, *p);
        RemovePreviewCamera(0, *p);
        p->dollyCamMarkerCount = 0;
        p->dollyCamKeyframeBufferIndex = 0;
        p->highlightedDollyCamMarker = -1;
        return;
    }
    if (index >= p->dollyCamMarkerCount)
        return;
    KillMarkerEffects(0, p->dollyCamMarkers[index]);
    // The copy keeps the keyframe's place and size, which the memmove below overwrites.
    // CutMarkerKeyframe needs them afterwards, once the array and its count hold only the markers
    // that stay.
    const DemoDollyCamMarker gone = p->dollyCamMarkers[index];
    std::memmove(&p->dollyCamMarkers[index], &p->dollyCamMarkers[index + 1],
                 sizeof(DemoDollyCamMarker) * static_cast<size_t>(p->dollyCamMarkerCount - index - 1));
    --p->dollyCamMarkerCount;
    CutMarkerKeyframe(p, gone);
    // The highlight stays on the same marker: with 4 highlighted, removing 2 makes it 3. If the
    // highlighted marker itself goes, there is none until the next search.
    if (p->highlightedDollyCamMarker == index)
        p->highlightedDollyCamMarker = -1;
    else if (p->highlightedDollyCamMarker > index)
        --p->highlightedDollyCamMarker;
    Demo_RefreshDollyCamMarkerEffects(0);
}

void Demo_SelectDollyCamMarker(int marker, int direction)
{
    DemoPlayback *p = Playback();
    if (!p || p->dollyCamMarkerCount == 0)
        return;
    const int count = p->dollyCamMarkerCount;
    int index;
    // A negative marker means the highlighted one. Otherwise direction 0 goes to the next marker
    // and any other value to the previous one, both wrapping: of five markers, 4 with direction 0
    // gives 0, and 0 with direction 1 gives 4.
    if (marker < 0)
        index = p->highlightedDollyCamMarker;
    else if (direction >= 0)
        index = direction == 0 ? (marker + 1) % count : (marker + count - 1) % count;
    else
        index = marker == 0 ? count - 1 : marker - 1;
    if (index < 0 || index >= count || !Demo_CanChangeDollyCamMarkers(DEMO_DOLLY_CHANGE_JUMP))
        return;
    // Choosing the marker already highlighted opens its options.
    const bool wasHighlighted = index == p->highlightedDollyCamMarker;
    // Set before the jump, because the jump refreshes the effects and their glow depends on which
    // marker is highlighted.
    p->highlightedDollyCamMarker = index;
    Demo_JumpToDollyCamMarker(0, index);
    const DemoDollyCamMarker &m = p->dollyCamMarkers[index];
    // The two dvars are loaded with this marker's speed settings, so that
    // Demo_SetDollyCamMarkerSpeed, which copies them back, does not give it those of the marker
    // chosen before.
    if (demo_dollycamMarkerTimeScaleMode)
        Dvar_SetInt(demo_dollycamMarkerTimeScaleMode, m.speedMode);
    if (demo_dollycamMarkerTimeScaleValue)
        Dvar_SetFloat(demo_dollycamMarkerTimeScaleValue, m.speedValue);
    if (demo_pause)
        Dvar_SetBool(demo_pause, true);
    Demo_RefreshDollyCamMarkerEffects(0);
    if (wasHighlighted)
        p->dollyMarkerOptionsRequested = 1;
}

void Demo_SetDollyCamMarkerSpeed(int index)
{
    DemoPlayback *p = Playback();
    if (!p || index < 0 || index >= p->dollyCamMarkerCount)
        return;
    DemoDollyCamMarker &m = p->dollyCamMarkers[index];
    if (demo_dollycamMarkerTimeScaleMode)
        m.speedMode = Dvar_GetInt(demo_dollycamMarkerTimeScaleMode);
    if (demo_dollycamMarkerTimeScaleValue) {
        const float value = Dvar_GetFloat(demo_dollycamMarkerTimeScaleValue);
        // A value that is not finite becomes 1, since Demo_GetDollyCamSpeed blends these values
        // and would carry it into the playback speed.
        m.speedValue = std::isfinite(value) ? value : 1.0f;
    }
}

void Demo_StartRepositioningDollyCamMarker(int index)
{
    (void)index;
    DemoPlayback *p = Playback();
    if (!p || !Demo_IsDollyCamEnabled() || p->highlightedDollyCamMarker < 0)
        return;
    if (p->repositioningDollyCamMarker) {
        PrintRefusal("We are already repositioning a marker. So, cant do this operation.\n");
        return;
    }
    // Only the flag is set. Demo_DollyCamFrame now draws the highlighted marker at the camera and
    // stops choosing another. The stored pose stays as it was until
    // Demo_ApplyDollyCamMarkerPosition ends the move, which is what makes cancelling possible.
    p->repositioningDollyCamMarker = 1;
}

void Demo_ApplyDollyCamMarkerPosition(int localClientNum, bool cancel)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    if (!Demo_CanChangeDollyCamMarkers(DEMO_DOLLY_CHANGE_APPLY))
        return;
    const int index = p->highlightedDollyCamMarker;
    if (!p->repositioningDollyCamMarker || index < 0 || index >= p->dollyCamMarkerCount)
        return;
    DemoDollyCamMarker &m = p->dollyCamMarkers[index];
    if (cancel) {
        std::memcpy(p->freeCamOrigin, m.origin, sizeof(p->freeCamOrigin));
        AnglesTowards(m.origin, m.lookAt, p->freeCamAngles);
        SetClientViewAngles(localClientNum, p->freeCamAngles);
    } else {
        // Only the pose changes. The marker keeps its time and keyframe, so the order of the
        // markers holds and a later jump still leads to the moment it was placed at.
        std::memcpy(m.origin, p->freeCamOrigin, sizeof(m.origin));
        LookAtOf(p->freeCamOrigin, p->freeCamAngles, m.lookAt);
    }
    p->repositioningDollyCamMarker = 0;
    Demo_RefreshDollyCamMarkerEffects(localClientNum);
}

void Demo_JumpToDollyCamMarker(int localClientNum, int index)
{
    DemoPlayback *p = Playback();
    if (!p || index < 0 || index >= p->dollyCamMarkerCount)
        return;
    if (!Demo_CanChangeDollyCamMarkers(DEMO_DOLLY_CHANGE_JUMP))
        return;
    const DemoDollyCamMarker &m = p->dollyCamMarkers[index];
    // The game state is restored first and the camera placed afterwards, so the marker's pose has
    // the last word. If the keyframe cannot be restored, the camera still goes to the marker while
    // the film stays where it is.
    if (p->dollyCamKeyframeBuffer &&
        Demo_ParseKeyframeAt(localClientNum, m.keyFrame, p->dollyCamKeyframeBuffer + m.keyFrame.keyframeBufferStart,
                             false))
        Demo_ResetClientAfterRestore(localClientNum);
    std::memcpy(p->freeCamOrigin, m.origin, sizeof(p->freeCamOrigin));
    AnglesTowards(m.origin, m.lookAt, p->freeCamAngles);
    // The next command turns the camera from here, not back to where it was.
    SetClientViewAngles(localClientNum, p->freeCamAngles);
    Demo_DebugPrintf(DEMO_DEBUG_DOLLY_CAMERA, "DollyCamKeyframe r - Marker: %d Time: %d\n", index, m.time);
    Demo_RefreshDollyCamMarkerEffects(localClientNum);
}

// Index of the last marker strictly earlier than the time, or -1. With markers at 1000, 3000 and
// 5000, time 500 gives -1, 3000 gives 0 and 3001 gives 1. Counting is enough because the markers
// are sorted.
int Demo_GetDollyCamMarkerAtTime(int time)
{
    const DemoPlayback *p = Playback();
    if (!p)
        return -1;
    int before = 0;
    for (int i = 0; i < p->dollyCamMarkerCount; ++i)
        before += p->dollyCamMarkers[i].time < time ? 1 : 0;
    return before - 1;
}

void Demo_EvaluateDollyCamPath(int time, float origin[3], float angles[3])
{
    const DemoPlayback *p = Playback();
    const int count = p ? p->dollyCamMarkerCount : 0;
    if (count == 0) {
        std::memset(origin, 0, sizeof(float) * 3);
        std::memset(angles, 0, sizeof(float) * 3);
        return;
    }
    const int b = Demo_GetDollyCamMarkerAtTime(time);
    // Indexes beyond either end fall on the end marker. Before the first marker and after the
    // last, m1 and m2 are then the same one, the span is 0 and the camera stands still on it. The
    // end markers also serve as their own missing neighbours in the curve.
    auto at = [&](int i) -> const DemoDollyCamMarker & { return p->dollyCamMarkers[std::clamp(i, 0, count - 1)]; };
    const DemoDollyCamMarker &m1 = at(b);
    const DemoDollyCamMarker &m2 = at(b + 1);
    const float span = static_cast<float>(m2.time - m1.time);
    // For markers at 1000 and 3000, time 2000 gives 0.5. Time 3000 still belongs to this segment
    // and gives 1, which lands exactly on the second marker, so passing to the next segment does
    // not jump.
    const float t = span != 0.0f ? std::clamp(static_cast<float>(time - m1.time) / span, 0.0f, 1.0f) : 0.0f;
    float look[3];
    for (int k = 0; k < 3; ++k) {
        origin[k] = CatmullRom(t, at(b - 1).origin[k], m1.origin[k], m2.origin[k], at(b + 2).origin[k]);
        // The point looked at runs along a curve of its own and the angles come from the two
        // results. Blending angles directly would have to deal with the wrap at 360 degrees.
        look[k] = CatmullRom(t, at(b - 1).lookAt[k], m1.lookAt[k], m2.lookAt[k], at(b + 2).lookAt[k]);
    }
    AnglesTowards(origin, look, angles);
}

float Demo_GetDollyCamMarkerSpeedValue(int marker)
{
    const DemoPlayback *p = Playback();
    return p && marker >= 0 && marker < p->dollyCamMarkerCount ? p->dollyCamMarkers[marker].speedValue : 0.0f;
}

float Demo_GetDollyCamSpeed(int localClientNum, int marker)
{
    (void)localClientNum;
    const DemoPlayback *p = Playback();
    // -1 means that the path sets no speed. That holds before the first marker and from the last
    // one on, because a speed belongs to the stretch between a marker and the next.
    if (!p || marker < 0 || marker >= p->dollyCamMarkerCount - 1)
        return -1.0f;
    const DemoDollyCamMarker &m = p->dollyCamMarkers[marker];
    const DemoDollyCamMarker &next = p->dollyCamMarkers[marker + 1];
    switch (m.speedMode) {
    case 0:
        return -1.0f;
    case 1: {
        const float span = static_cast<float>(next.time - m.time);
        // The blend is not clamped, so the marker passed in should be the one the time has
        // reached. From speed 1 at 1000 to 0.5 at 3000, time 2500 gives t = 0.75 and a speed of
        // 0.625.
        const float t = span > 0.0f ? static_cast<float>(ClientGameTime() - m.time) / span : 0.0f;
        return m.speedValue + t * (next.speedValue - m.speedValue);
    }
    case 2:
        return m.speedValue;
    default:
        return 1.0f;
    }
}

int Demo_BuildDollyCamTrack()
{
    DemoPlayback *p = Playback();
    if (!p)
        return 0;
    p->dollyCamTrackPointCount = 0;
    if (p->dollyCamMarkerCount < 2)
        return 0;
    const int first = p->dollyCamMarkers[0].time;
    const int last = p->dollyCamMarkers[p->dollyCamMarkerCount - 1].time;
    // A step is 1/500 of the path, rounded up, but at least 100 ms. A path of 120300 ms gives
    // 240.6 and so 241, which makes 499 steps and, with the first point, 500. One of 20000 ms
    // would give about 40 and takes 100 instead.
    const int step = std::max(static_cast<int>(std::ceil(static_cast<float>(last - first) * DEMO_TRACK_STEP_SCALE)),
                              static_cast<int>(DEMO_TRACK_MIN_STEP_MS));
    std::memcpy(p->dollyCamTrack[0], p->dollyCamMarkers[0].origin, sizeof(p->dollyCamTrack[0]));
    int count = 1;
    // The buffer holds 500 points; the last sample of a long track would be the 501st.
    for (int time = first + step; time <= last && count < DEMO_MAX_DOLLY_TRACK_POINTS; time += step) {
        float angles[3];
        Demo_EvaluateDollyCamPath(time, p->dollyCamTrack[count], angles);
        ++count;
    }
    p->dollyCamTrackPointCount = count;
    return count;
}

void Demo_RefreshDollyCamMarkerEffects(int localClientNum)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    const int count = p->dollyCamMarkerCount;
    for (int i = 0; i < count; ++i) {
        uint8_t glow = DEMO_DOLLY_GLOW_YELLOW;
        // The highlight outranks the place in the path, and first outranks last, so a single
        // marker glows green.
        if (i == p->highlightedDollyCamMarker)
            glow = DEMO_DOLLY_GLOW_SELECT;
        else if (i == 0)
            glow = DEMO_DOLLY_GLOW_GREEN;
        else if (i == count - 1)
            glow = DEMO_DOLLY_GLOW_RED;
        DemoDollyCamMarker &marker = p->dollyCamMarkers[i];
        marker.glowKind = glow;
        KillMarkerEffects(localClientNum, marker);
        SpawnMarkerEffects(localClientNum, marker, marker.origin, marker.lookAt);
    }
    // Lets the refresh on every frame in Demo_DollyCamFrame see that the effects were already made
    // at this time, so they are not made again while the film's time stands still.
    s_refreshedFrame = ClientGameTime();
}

void Demo_RefreshDollyCamMarkerEffectsWhenEditing(int localClientNum)
{
    if (Demo_IsDollyCamEnabled())
        Demo_RefreshDollyCamMarkerEffects(localClientNum);
}

void Demo_DollyCamFrame(int localClientNum, int pass)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    // Pass 0 does the effects, the track and the choice of highlight; any other pass only draws
    // the numbers and times.
    if (pass != 0) {
        if (Demo_IsDollyCamEnabled() && !Demo_IsClipPreviewRunning())
            DrawMarkerTexts(localClientNum, *p);
        return;
    }
    if (!Demo_IsDollyCamEnabled() || Demo_IsClipPreviewRunning()) {
        KillAllMarkerEffects(localClientNum, *p);
        RemovePreviewCamera(localClientNum, *p);
        return;
    }
    // No highlight, or a marker without its effects yet, shows the markers afresh.
    bool refresh = p->dollyCamMarkerCount > 0 && p->highlightedDollyCamMarker < 0;
    for (int i = 0; i < p->dollyCamMarkerCount; ++i)
        refresh = refresh || !p->dollyCamMarkers[i].headEffect;
    if (refresh)
        Demo_RefreshDollyCamMarkerEffects(localClientNum);
    Demo_DrawDollyCamTrack();
    const int highlightedNow = p->highlightedDollyCamMarker;
    if (p->repositioningDollyCamMarker && highlightedNow >= 0 && highlightedNow < p->dollyCamMarkerCount) {
        // The marker being moved goes where the camera is.
        DemoDollyCamMarker &moving = p->dollyCamMarkers[highlightedNow];
        float lookAt[3];
        LookAtOf(p->freeCamOrigin, p->freeCamAngles, lookAt);
        KillMarkerEffects(localClientNum, moving);
        SpawnMarkerEffects(localClientNum, moving, p->freeCamOrigin, lookAt);
    }
    if (demo_refreshDollyCamFxEveryFrame && Dvar_GetBool(demo_refreshDollyCamFxEveryFrame) &&
        s_refreshedFrame != ClientGameTime())
        Demo_RefreshDollyCamMarkerEffects(localClientNum);
    // While a marker is being moved, or a theater menu is open, the highlight must hold still, as
    // both work on the highlighted marker. The preview camera stays put as well.
    if (p->repositioningDollyCamMarker || !Demo_AreTheaterMenusClosed(localClientNum))
        return;
    MovePreviewCamera(localClientNum, *p);
    const float reach =
        Dvar_GetFloatOr(demo_dollycamHighlightThreshholdDistance, 40.0f);
    int highlighted = -1;
    // The first marker in time order that is within reach wins, not the nearest one. With none in
    // reach the highlight goes to -1.
    for (int i = 0; i < p->dollyCamMarkerCount && highlighted < 0; ++i) {
        if (IsNearInFront(p->freeCamOrigin, p->freeCamAngles, p->dollyCamMarkers[i].origin, reach))
            highlighted = i;
    }
    if (highlighted != p->highlightedDollyCamMarker) {
        p->highlightedDollyCamMarker = highlighted;
        Demo_RefreshDollyCamMarkerEffects(localClientNum);
    }
}

void Demo_DrawDollyCamTrack()
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    const int count = Demo_BuildDollyCamTrack();
    if (count < 2)
        return;
    FxBeam beam = {};
    beam.type = DEMO_TRACK_BEAM_TYPE;
    std::memcpy(beam.begin, p->dollyCamTrack[0], sizeof(beam.begin));
    std::memcpy(beam.end, p->dollyCamTrack[count - 1], sizeof(beam.end));
    for (int c = 0; c < 2; ++c)
        std::memcpy(beam.colors[c], DEMO_TRACK_COLOUR, sizeof(DEMO_TRACK_COLOUR));
    beam.width = Dvar_GetFloatOr(demo_dollycamTrackWidth, 0.75f);
    beam.material = CG_MediaWorldMaterial("gfx_dollycam_tracer");
    // One segment fewer than points, so a full track of 500 points makes 499 segments and just
    // passes the assert below.
    beam.segmentCount = count - 1;
    beam.param0.points = p->dollyCamTrack;
    ASSERT_MSG(beam.segmentCount < DEMO_MAX_DOLLY_TRACK_POINTS, "(beam.segmentCount < 500)");
    FX_Beam_Add(&beam);
}

void Demo_RegisterCameraEffects()
{
    for (int i = 0; i < DEMO_CAMERA_EFFECT_COUNT; ++i)
        s_cameraEffects[i] = FX_Register(s_cameraEffectNames[i]);
    s_cameraEffectsRegistered = true;
}

void Demo_UpdateLockCandidate(int localClientNum)
{
    DemoPlayback *p = Playback();
    if (!p)
        return;
    // Both fields are cleared before the conditions are tested, so each early return leaves
    // neither a candidate nor the mark of a search.
    p->lockCandidate = -1;
    p->lockCandidateSearched = 0;
    const ClientActive *cl = CL_GetLocalClientGlobals(0);
    if (!Demo_IsFreeRoamCamera() || !Demo_IsInputFree(localClientNum) || Demo_IsClipRecording() ||
        Demo_IsClipPlaying() || Demo_IsClipPreviewRunning() || p->freeCameraLockedEntity != -1 || !cl ||
        !cl->parseEntities)
        return;
    p->lockCandidateSearched = 1;
    // The first match in snapshot order is taken, not the nearest, and each kind of entity is
    // measured by its own reach: a helicopter 350 units away may win over an actor at 50.
    for (int i = 0; i < cl->snap.numEntities; ++i) {
        const entity_state_t &e = cl->parseEntities[(cl->snap.parseEntitiesNum + i) % cl->parseEntityCount];
        if (IsLockable(e) && IsNearInFront(p->freeCamOrigin, p->freeCamAngles, e.lerp.pos.trBase, HighlightDistance(e))) {
            p->lockCandidate = e.number;
            return;
        }
    }
}

void Demo_ToggleFreeCameraLock(int localClientNum)
{
    DemoPlayback *p = Playback();
    if (!p || !Demo_IsFreeCamera())
        return;
    if (p->freeCameraLockedEntity != -1) {
        // The next lock starts again from 100 units behind its target, wherever the viewer had
        // moved the orbit.
        if (demo_freeCameraLockOnOrbitRadius)
            Dvar_SetFloat(demo_freeCameraLockOnOrbitRadius, -100.0f);
        p->freeCameraLockedEntity = -1;
        p->freeCameraLocked = 0;
        p->clipOffsetEntity = ENTITYNUM_NONE;
        // The roaming camera looks on the way the last view looked.
        if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum)) {
            AxisToAngles(p->clientViewAxis, cl->viewangles);
            cl->viewangles[2] = 0.0f;
        }
        return;
    }
    // The candidate was found earlier and may have left the snapshot since, so it is looked up
    // again. Without it no lock is taken.
    const entity_state_t *e = p->lockCandidate >= 0 ? Demo_GetSnapshotEntity(p->lockCandidate) : nullptr;
    if (!e)
        return;
    p->freeCameraLockedEntity = e->number;
    p->freeCameraLocked = 1;
    float origin[3];
    // Only the angles are kept. They are the zero point for TurnWithEntity, which later turns the
    // orbit by how far the entity has turned from them.
    LockedEntityPose(localClientNum, *e, origin, p->lockBaseAngles);
}

// The film's helicopter height-lock patches that name brush models of the loaded map: the film
// names them by index, and only the map's own models can be traced.
static int FilmHeliPatches(heli_height_lock_patch_t *out)
{
    // The count is read from the film, so it is held to the size of the array before it bounds the
    // loop. The caller's array needs room for DEMO_MAX_HELI_PATCHES entries.
    const int total = std::clamp(demo.footer.heliPatchCount, 0, static_cast<int>(DEMO_MAX_HELI_PATCHES));
    int count = 0;
    for (int i = 0; i < total; ++i) {
        if (CM_IsBrushModelHandle(demo.footer.heliPatches[i].model))
            out[count++] = demo.footer.heliPatches[i];
    }
    return count;
}

// A zombies map's brush models are the free camera's ceiling: it goes no higher than the one
// found within the trace's reach.
static void CapZombiesCameraHeight(float *origin)
{
    if (!demo.header.isZombies)
        return;
    float height = 0.0f;
    // The height is only ever lowered. A camera under the ceiling, or one for which the trace
    // finds no brush model, keeps its own.
    if (CM_TraceBrushModelsVertical(origin, DEMO_ZOMBIES_CAMERA_CEILING_TRACE, &height, 0) && origin[2] > height)
        origin[2] = height;
}

void Demo_MoveFreeCamera(int localClientNum, const user_cmd_t *cmd)
{
    DemoPlayback *p = Playback();
    if (!p || !Demo_IsFreeCamera() || !cmd)
        return;
    // A clip's camera follows its samples (Demo_LerpClipCamera), not the viewer's commands.
    if (Demo_IsClipPlaying() || Demo_IsClipPreviewRunning())
        return;
    // The viewer's commands belong to an open menu or pop-up, not to the camera.
    if (!Demo_IsInputFree(localClientNum) || CG_IsPopupMenuActive(localClientNum))
        return;
    // Cleared on each move and set again by Demo_UpdateLockedCamera once it has placed the camera,
    // so the pose of a roaming camera is not taken as an offset from some entity.
    p->clipOffsetEntity = ENTITYNUM_NONE;
    if (p->freeCameraLockedEntity != -1) {
        // The lock is taken again once its entity is back; while it is gone the camera roams.
        Demo_UpdateLockedCamera(localClientNum, cmd);
        if (p->freeCameraLocked)
            return;
    }
    if (Demo_IsDollyCameraMode()) {
        Demo_EvaluateDollyCamPath(ClientGameTime(), p->freeCamOrigin, p->freeCamAngles);
        return;
    }
    // The order matters: friction works on the old velocity, the new angles must be in place
    // before Accelerate builds its axes from them, and the slide uses the finished velocity.
    ApplyFriction(p->freeCamVelocity);
    AnglesFromCommand(cmd, p->freeCamAngles);
    Accelerate(p, cmd);
    float before[3];
    std::memcpy(before, p->freeCamOrigin, sizeof(before));
    SlideMove(p);
    // Over a level with helicopter height-lock patches the camera stays over the film's.
    heli_height_lock_patch_t patches[DEMO_MAX_HELI_PATCHES];
    const int patchCount = FilmHeliPatches(patches);
    // Both limits come after the slide and correct its result. This one also gets the origin from
    // before the move and the velocity; the zombies ceiling then works on whatever origin is left.
    BG_FreeCamClipToHeliPatches(p->freeCamOrigin, before, p->freeCamVelocity, nullptr, patches, patchCount);
    CapZombiesCameraHeight(p->freeCamOrigin);
}

// The shortest turn from prev to cur, within [-180, 180). From 10 to 350 the difference of 340
// becomes -20. Exactly half a turn gives -180 whichever way it was measured.
float Demo_AngleDelta(float cur, float prev)
{
    const float d = cur - prev;
    const float wrapped = d - 360.0f * std::round(d / 360.0f);
    return wrapped >= 180.0f ? wrapped - 360.0f : wrapped;
}

void Demo_LerpClipCamera(int localClientNum)
{
    DemoPlayback *p = Playback();
    if (!p || !(Demo_IsClipPlaying() || Demo_IsClipPreviewRunning()))
        return;
    // New samples were moved into place as they were read; the camera now runs between them.
    p->clipCameraNewSample = 0;
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    float f = cg ? cg->frameInterpolation : 1.0f;
    // Tested before the clamp, which would let a NaN through. Without a usable fraction the camera
    // stands at the newest sample.
    if (!std::isfinite(f))
        f = 1.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    auto lerpAngles = [f](const float prev[3], const float cur[3], float out[3]) {
        // Going by the shortest turn keeps the camera from spinning the long way round: halfway
        // from 350 to 10 is 350 + 10 = 360, not 180. The result is not wrapped back into one turn.
        for (int i = 0; i < 3; ++i)
            out[i] = prev[i] + f * Demo_AngleDelta(cur[i], prev[i]);
    };
    switch (p->cameraMode) {
    case DEMO_CAMERA_MODE_FIRSTPERSON:
        return;
    case DEMO_CAMERA_MODE_THIRDPERSON:
        if (ClientActive *cl = CL_GetLocalClientGlobals(localClientNum))
            lerpAngles(p->clipCameraPrevAngles, p->clipCameraAngles, cl->viewangles);
        return;
    case DEMO_CAMERA_MODE_FREECAM: {
        vec3_t entityOrigin;
        vec3_t entityAngles;
        // The samples here are offsets from an entity. They are added to where it is now, so the
        // camera keeps its distance while the entity moves between samples. If the entity has no
        // pose, the plain samples below are used.
        if (p->clipOffsetEntity != ENTITYNUM_NONE &&
            CG_GetEntityOriginAndAngles(localClientNum, p->clipOffsetEntity, entityOrigin, entityAngles)) {
            lerpAngles(p->clipTransformPrevAngles, p->clipTransformAngles, p->freeCamAngles);
            for (int i = 0; i < 3; ++i)
                p->freeCamOrigin[i] = entityOrigin[i] + p->clipTransformPrevOffset[i] +
                                      f * (p->clipTransformOffset[i] - p->clipTransformPrevOffset[i]);
            return;
        }
        lerpAngles(p->clipCameraPrevAngles, p->clipCameraAngles, p->freeCamAngles);
        for (int i = 0; i < 3; ++i)
            p->freeCamOrigin[i] =
                p->clipCameraPrevOrigin[i] + f * (p->clipCameraOrigin[i] - p->clipCameraPrevOrigin[i]);
        return;
    }
    default:
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "Unsupported camera mode %d for lerping\n", p->cameraMode);
        return;
    }
}

void Demo_UpdateLockedCamera(int localClientNum, const user_cmd_t *cmd)
{
    DemoPlayback *p = Playback();
    if (!p || !cmd || p->freeCameraLockedEntity == -1)
        return;
    const entity_state_t *e = Demo_GetSnapshotEntity(p->freeCameraLockedEntity);
    const bool lockable = e && IsLockable(*e);
    // A lost entity releases the lock; one that comes back takes it again.
    p->freeCameraLocked = lockable ? 1 : 0;
    if (!lockable)
        return;
    std::memset(p->freeCamVelocity, 0, sizeof(p->freeCamVelocity));
    float radius = Dvar_GetFloatOr(demo_freeCameraLockOnOrbitRadius, -100.0f);
    // A full push of 127 changes the radius by one unit per command, and pushes of 9 or less are
    // ignored so that a stick not quite at rest does not drift. The dvar carries the result to the
    // next call.
    if (std::abs(cmd->forwardmove) > DEMO_ORBIT_DEAD_ZONE)
        radius += static_cast<float>(cmd->forwardmove) / DEMO_STICK_MAX;
    radius = std::clamp(std::isfinite(radius) ? radius : -100.0f, DEMO_ORBIT_MIN, DEMO_ORBIT_MAX);
    if (demo_freeCameraLockOnOrbitRadius)
        Dvar_SetFloat(demo_freeCameraLockOnOrbitRadius, radius);
    float orbit[3];
    AnglesFromCommand(cmd, orbit);
    float entityOrigin[3];
    float entityAngles[3];
    LockedEntityPose(localClientNum, *e, entityOrigin, entityAngles);
    // A missile's orbit keeps to the world; others turn with the entity.
    if (e->eType == DEMO_ET_MISSILE)
        std::memcpy(p->freeCamAngles, orbit, sizeof(orbit));
    else
        TurnWithEntity(orbit, p->lockBaseAngles, entityAngles, p->freeCamAngles);
    float target[3];
    Vec3Copy(entityOrigin, target);
    if (IsActor(*e))
        target[2] += DEMO_ACTOR_LOCK_HEIGHT;
    vec3_t axis[3];
    AnglesToAxis(p->freeCamAngles, axis);
    vec3_t camera;
    for (int k = 0; k < 3; ++k)
        camera[k] = target[k] + axis[0][k] * radius;
    // The camera stops short of a wall between it and the entity.
    const int mask = demo.header.isZombies ? DEMO_ZOMBIES_CAMERA_MASK : DEMO_CAMERA_MASK;
    const vec3_t mins = {0.0f, 0.0f, -DEMO_LOCK_WALL_CLEARANCE};
    const vec3_t maxs = {0.0f, 0.0f, DEMO_LOCK_WALL_CLEARANCE};
    TraceResults trace = {};
    // Traced from the target outwards with the locked entity left out, so the first wall met is
    // the one nearest the target. At a fraction of 0.4 and a radius of -100 the camera ends 40
    // units behind it.
    CG_TraceCapsule(&trace, target, mins, maxs, camera, e->number, mask);
    const float fraction = std::isfinite(trace.fraction) ? std::clamp(trace.fraction, 0.0f, 1.0f) : 1.0f;
    for (int k = 0; k < 3; ++k)
        p->freeCamOrigin[k] = target[k] + (camera[k] - target[k]) * fraction;
    std::memcpy(p->freeCamTransformAngles, p->freeCamAngles, sizeof(p->freeCamTransformAngles));
    // The offset is measured from the entity's origin, not from an actor's raised target, which
    // matches how Demo_LerpClipCamera adds its offsets to an entity's origin.
    for (int k = 0; k < 3; ++k)
        p->freeCamTransformOffset[k] = p->freeCamOrigin[k] - entityOrigin[k];
    p->clipOffsetEntity = e->number;
}

void Demo_ClampLockedCameraPitch(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    const DemoPlayback *p = Playback();
    if (!cl || !p || !Demo_IsFreeCameraLockedOnEntity())
        return;
    const entity_state_t *e = Demo_GetSnapshotEntity(p->freeCameraLockedEntity);
    float &pitch = cl->viewangles[0];
    // The angle may come as 0 to 360, and the clamp needs it signed. A pitch of 350 becomes -10,
    // which a helicopter's range of -60 to 60 keeps and the range of 0 to 60 for other targets
    // turns into 0.
    if (pitch > 180.0f)
        pitch -= 360.0f;
    // Actors' models give no limits here: they keep those of the other entities.
    const bool helicopter = e && e->eType == DEMO_ET_HELICOPTER;
    pitch = std::clamp(pitch, helicopter ? -DEMO_LOCK_PITCH_HELICOPTER : 0.0f,
                       helicopter ? DEMO_LOCK_PITCH_HELICOPTER : DEMO_LOCK_PITCH_MAX);
}

void Demo_SaveClientView(int localClientNum)
{
    DemoPlayback *p = Playback();
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!p || !cg)
        return;
    // The copy that camera switches, edit mode and the release of a lock start from. It holds the
    // refdef as it was when this was called, so later changes to the refdef do not reach it until
    // the next call.
    Vec3Copy(cg->refdef.vieworg, p->clientViewOrigin);
    std::memcpy(p->clientViewAxis, cg->refdef.viewaxis, sizeof(p->clientViewAxis));
    p->clientViewFov = cg->refdef.fov_x;
}

void Demo_InitFreeCameraFromView(int localClientNum)
{
    ASSERT(!Demo_IsClipPlaying() && !Demo_IsClipPreviewRunning());
    DemoPlayback *p = Playback();
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    // Repeats the assert's condition, so that a clip's sampled camera is left alone even where the
    // assert does not stop the run.
    if (!p || !cg || Demo_IsClipPlaying() || Demo_IsClipPreviewRunning())
        return;
    if (std::isfinite(cg->refdef.fov_x) && cg->refdef.fov_x > 0.0f)
        p->fov = cg->refdef.fov_x;
    Vec3Copy(cg->refdefViewAngles, p->freeCamAngles);
    Vec3Copy(cg->refdef.vieworg, p->freeCamOrigin);
    std::memset(p->freeCamVelocity, 0, sizeof(p->freeCamVelocity));
    p->clipOffsetEntity = ENTITYNUM_NONE;
}

void Demo_ApplyFreeCameraView(int localClientNum)
{
    DemoPlayback *p = Playback();
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!p || !cg || p->cameraMode != DEMO_CAMERA_MODE_FREECAM)
        return;
    const bool clip = Demo_IsClipPlaying() || Demo_IsClipPreviewRunning();
    // A view reset the camera switch asked for starts the free camera from the view as it is.
    DemoClientGameView *request = Demo_GetClientGameView(localClientNum);
    if (request && request->updateRequested) {
        // The request is used up even during a clip, where it has no effect, so it cannot take the
        // camera to an old view once the clip is over.
        request->updateRequested = false;
        if (!clip)
            Demo_InitFreeCameraFromView(localClientNum);
    }
    if (std::isfinite(p->fov) && p->fov > 0.0f)
        CG_UpdateViewFov(localClientNum, p->fov);
    // Roll is kept for a clip, whose samples may carry some, and is 0 for the viewer's own camera.
    // The angles and the axis below are set from the same values so that they agree.
    vec3_t angles = {p->freeCamAngles[0], p->freeCamAngles[1], clip ? p->freeCamAngles[2] : 0.0f};
    Vec3Copy(angles, cg->refdefViewAngles);
    AnglesToAxis(angles, cg->refdef.viewaxis);
    Vec3Copy(p->freeCamOrigin, cg->refdef.vieworg);
}

void Demo_ApplyCameraModeToView(int localClientNum, int mode)
{
    // A negative mode stands for the one already on, which is how Demo_CameraFrame asks for it
    // each frame. First person, like no camera at all, leaves demoCameraActive at 0.
    const DemoPlayback *p = Playback();
    if (mode < 0)
        mode = p ? p->cameraMode : DEMO_CAMERA_MODE_FIRSTPERSON;
    if (mode < DEMO_CAMERA_MODE_FIRSTPERSON || mode > DEMO_CAMERA_MODE_FREECAM) {
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "We are in an unsupported camera mode %d\n", mode);
        return;
    }
    CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg || !CL_LocalClient_IsCGameInitialized(localClientNum))
        return;
    cg->demoCameraActive = mode == DEMO_CAMERA_MODE_THIRDPERSON ? DEMO_VIEW_THIRD_PERSON
                           : mode == DEMO_CAMERA_MODE_FREECAM  ? DEMO_VIEW_FREE_CAMERA
                                                               : 0;
}

void Demo_CameraFrame(int localClientNum)
{
    if (!Playback())
        return;
    // The view is saved before anything else here, so a camera change made later starts from what
    // this frame showed. Pass 0 makes the effects only; the marker texts need a call of
    // Demo_DollyCamFrame with another pass.
    Demo_SaveClientView(localClientNum);
    Demo_ApplyCameraModeToView(localClientNum, -1);
    Demo_DollyCamFrame(localClientNum, 0);
}
