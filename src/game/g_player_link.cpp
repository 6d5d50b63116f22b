/*
 * Keeps a linked player on its parent's tag: where the player stands, how the view turns with the
 * tag and how far it may look away. G_UpdatePlayerLink drives a frame: it fetches the tag's frame,
 * works out the blend fractions, then updates the angles, the origin and the world link. The
 * blends and the view clamp share one easing curve timed against level.time. The client remembers
 * the inverse of the last tag rotation, so the view can follow the tag's change instead of its
 * absolute facing.
 */
#include "game/g_player_link.h"

#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"

namespace {

enum : int {
    CLAMP_MIN = 0,
    CLAMP_MAX = 1,
};

// Seconds. A blend this short counts as finished, which also keeps the easing curve from dividing
// by zero.
constexpr float LINK_LERP_MIN_TIME = 0.001f;
constexpr float CLAMP_DEFAULT_ARC = 180.0f;
constexpr float VIEW_PITCH_UP_LIMIT = 85.0f;

float WrapAngle360(float angle)
{
    return AngleNormalize360(angle);
}

// Rotation a followed by rotation b.
void QuatCompose(const vec4_t a, const vec4_t b, vec4_t out)
{
    vec3_t axisA[3], axisB[3], axis[3];
    QuatToAxis(a, axisA);
    QuatToAxis(b, axisB);
    AxisMultiply(axisA, axisB, axis);
    AxisToQuat(axis, out);
}

// Equals the inverse for unit quaternions, and it is used as one here.
void QuatConjugate(const vec4_t q, vec4_t out)
{
    out[0] = -q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = q[3];
}

// Turns the view by the shortest way to the target; the command offset turns with it.
void TurnViewTo(player_state_t *ps, const vec3_t target)
{
    for (int i = 0; i < 3; ++i) {
        // With the view at 350 and the target at 10, the raw difference of -340 becomes +20. The
        // view then reads 370: the sum is not wrapped. Player movement rebuilds viewangles from
        // the command plus delta_angles, so changing the view alone would be undone by the next
        // command.
        const float d = AngleNormalize180(target[i] - ps->viewangles[i]);
        ps->delta_angles[i] += d;
        ps->viewangles[i] += d;
    }
}

void FrameAngles(const mat4x3_t frame, vec3_t angles)
{
    AxisToAngles(frame, angles);
}

void FrameQuat(const mat4x3_t frame, vec4_t quat)
{
    AxisToQuat(frame, quat);
}

// The view rotation since the previous frame, by linkViewFraction.
void RelativeTagRotation(game_client_t *client, const vec4_t tagQuat, vec4_t rel)
{
    // The first call has no earlier tag to compare with, so it stores this one and reports no
    // rotation. A new link needs the flag cleared, or its first rotation would be measured from
    // the former tag.
    if (!client->linkTagQuatValid) {
        client->linkTagQuatValid = 1;
        QuatConjugate(tagQuat, client->linkTagQuatInverse);
        const vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f};
        Vec4Copy(identity, rel);
        return;
    }
    vec4_t turned;
    // Undoing the last rotation and applying the new one leaves the change: a tag going from yaw
    // 30 to 40 gives +10. The stored inverse is replaced right after, so a second call in the same
    // frame would see no change.
    QuatCompose(client->linkTagQuatInverse, tagQuat, turned);
    QuatConjugate(tagQuat, client->linkTagQuatInverse);
    const vec4_t identity = {0.0f, 0.0f, 0.0f, 1.0f};
    QuatLerp(identity, turned, client->linkViewFraction, rel);
}

} // namespace

void G_PlayerLinkClampInit(playerLinkViewClamp_t *clamp)
{
    // Sets the goals alone; start and current keep their values until the clamp is set or updated.
    for (int axis = 0; axis < 2; ++axis) {
        clamp->goal[CLAMP_MIN][axis] = -CLAMP_DEFAULT_ARC;
        clamp->goal[CLAMP_MAX][axis] = CLAMP_DEFAULT_ARC;
    }
}

void G_PlayerLinkClampSetImmediate(playerLinkViewClamp_t *clamp)
{
    for (int side = 0; side < 2; ++side) {
        for (int axis = 0; axis < 2; ++axis) {
            clamp->start[side][axis] = clamp->goal[side][axis];
            clamp->current[side][axis] = clamp->goal[side][axis];
        }
    }
    // With a lerpTime of zero the easing returns 1, so later updates stay on the goal.
    clamp->accelTime = 0.0f;
    clamp->decelTime = 0.0f;
    clamp->lerpTime = 0.0f;
}

// Fraction from 0 to 1 of a move that speeds up for a seconds, cruises, then slows for d seconds,
// T seconds in all from t0. It needs a + d no greater than T, or the phases overlap.
float G_LerpFractionAccelDecel(float a, float T, float d, float t0)
{
    if (T <= LINK_LERP_MIN_TIME)
        return 1.0f;
    // Cruise speed chosen so that the whole move covers exactly 1. For T = 2 and a = d = 0.5 it is
    // 2/3; at t = 1 the speed-up has covered 1/6 and the cruise 1/3, which makes 0.5.
    const float v = 2.0f / (2.0f * T - a - d);
    const float t = static_cast<float>(level.time) / 1000.0f - t0;
    float t1 = t;
    float t2 = 0.0f;
    float t3 = 0.0f;
    if (t >= a) {
        t1 = a;
        if (t < T - d) {
            t2 = t - a;
        } else {
            t2 = T - d - a;
            t3 = t - (T - d);
            // Held at d once the move is over; beyond that the slowing term would bend back down
            // and the fraction would drop below 1.
            if (t3 > d)
                t3 = d;
        }
    }
    const float accel = a == 0.0f ? 0.0f : v / a * 0.5f * t1 * t1;
    const float decel = d == 0.0f ? 0.0f : (v - v / d * 0.5f * t3) * t3;
    const float fraction = t2 * v + accel + decel;
    if (fraction >= 1.0f)
        return 1.0f;
    if (fraction <= 0.0f)
        return 0.0f;
    return fraction;
}

void G_UpdatePlayerViewClamp(game_client_t *client, const float *baseAngles)
{
    playerLinkViewClamp_t *clamp = &client->linkViewClamp;
    const float f = G_LerpFractionAccelDecel(clamp->accelTime, clamp->lerpTime, clamp->decelTime, clamp->startTime);
    player_state_t *ps = &client->ps;
    for (int axis = 0; axis < 2; ++axis) {
        for (int side = 0; side < 2; ++side)
            clamp->current[side][axis] =
                clamp->start[side][axis] + (clamp->goal[side][axis] - clamp->start[side][axis]) * f;
        // The arc is passed on as a centre and a half width. Limits of -30 and 60 give a range of
        // 45 centred 15 past the base, so a base of 350 wraps to 5.
        const float range = (clamp->current[CLAMP_MAX][axis] - clamp->current[CLAMP_MIN][axis]) * 0.5f;
        ps->viewAngleClampRange[axis] = range;
        ps->viewAngleClampBase[axis] = WrapAngle360(baseAngles[axis] + clamp->current[CLAMP_MAX][axis] - range);
    }
}

void G_InitPlayerLinkAngles(game_entity_t *ent)
{
    ASSERT(ent && ent->client && ent->tagInfo && ent->tagInfo->parent);
    game_client_t *client = ent->client;
    mat4x3_t frame;
    G_GetTagFrame(ent, frame);
    vec3_t angles;
    FrameAngles(frame, angles);
    // Relative link angles start at zero because later updates add the tag's rotations to them.
    if (client->linkAnglesAbsolute)
        Vec3Copy(angles, client->ps.linkAngles);
    else
        Vec3Clear(client->ps.linkAngles);
    G_UpdatePlayerViewClamp(client, angles);
}

// True for a rider in a nonzero vehicle position on a vehicle parent. The angle update then
// returns at once, leaving the view, the link angles and the clamp as they are. The entity must
// have a client.
bool G_PlayerLinkKeepsView(const game_entity_t *ent)
{
    const player_state_t *ps = &ent->client->ps;
    return (ps->eFlags & ::EF_VEHICLE) && ent->tagInfo && ent->tagInfo->parent && ent->tagInfo->parent->vehicle &&
           ps->vehiclePos != 0;
}

void G_UpdatePlayerLinkAngles(game_entity_t *ent, const mat4x3_t frame, float f)
{
    ASSERT(ent && ent->client);
    if (G_PlayerLinkKeepsView(ent))
        return;
    game_client_t *client = ent->client;
    player_state_t *ps = &client->ps;
    vec3_t tagAngles;
    FrameAngles(frame, tagAngles);
    G_UpdatePlayerViewClamp(client, tagAngles);
    vec4_t tagQuat;
    FrameQuat(frame, tagQuat);
    vec3_t target;
    // A locked view ignores the player's own turning and linkViewFraction: it blends from the view
    // stored at the start to the tag's own rotation, and is on the tag at f = 1.
    if (ps->linkFlags & LINK_FLAG_VIEW_LOCKED) {
        // The blend is not normalised: its length falls below 1 between two different turns.
        vec4_t q;
        QuatLerp(client->linkBlend.startViewQuat, tagQuat, f, q);
        vec3_t axis[3];
        UnnormalizedQuatToAxis(q, axis);
        AxisToAngles(axis, target);
        Vec3Copy(target, ps->linkAngles);
        TurnViewTo(ps, target);
        return;
    }
    vec4_t rel;
    // Taken once and used for both the view and the link angles, since the call overwrites the
    // stored tag rotation.
    RelativeTagRotation(client, tagQuat, rel);
    vec4_t view, turned;
    AnglesToQuat(ps->viewangles, view);
    QuatCompose(view, rel, turned);
    QuatToAngles(turned, target);
    // A view tipped back past vertical comes out of the quaternion as its mirrored twin: pitch
    // -100 at yaw 0 returns as -80 at yaw 180. Mirroring gives 260 and 360, the same angles as
    // before, so the view does not flip round.
    if (ps->viewangles[0] < -90.0f && Dvar_GetFloat(player_view_pitch_up) > VIEW_PITCH_UP_LIMIT) {
        target[1] += 180.0f;
        target[0] = 180.0f - target[0];
    }
    TurnViewTo(ps, target);
    // Must follow the turn above, which would otherwise leave its own roll in the view.
    ps->viewangles[2] = tagAngles[2];
    if (client->linkAnglesAbsolute) {
        Vec3Copy(tagAngles, ps->linkAngles);
        return;
    }
    vec4_t link, linkTurned;
    AnglesToQuat(ps->linkAngles, link);
    QuatCompose(link, rel, linkTurned);
    QuatToAngles(linkTurned, ps->linkAngles);
}

void G_UpdatePlayerLinkOrigin(game_entity_t *ent, const mat4x3_t frame, float f)
{
    ASSERT(ent && ent->client);
    game_client_t *client = ent->client;
    const playerLinkBlend_t *blend = &client->linkBlend;
    // Measured one 50 ms frame ahead of level.time.
    const float t = static_cast<float>(level.time + 50) / 1000.0f - blend->startTime;
    vec3_t start;
    // The start point goes on moving at the player's old velocity, so the blend leaves the former
    // motion smoothly. Its share shrinks as f grows and is gone at 1.
    Vec3Mad(blend->startOrigin, t, blend->startVelocity, start);
    vec3_t target;
    if (client->ps.linkFlags & LINK_FLAG_DELTA) {
        // Turns the eye point with the tag, then drops by the view height to get the origin. An
        // upright tag gives its own position; one rolled 90 degrees with a height of 60 puts the
        // origin 60 to the side and 60 down.
        const vec3_t eye = {0.0f, 0.0f, client->ps.viewHeightCurrent};
        Mat4x3TransformPoint(eye, frame, target);
        target[2] -= client->ps.viewHeightCurrent;
    } else {
        Vec3Copy(frame[3], target);
    }
    vec3_t origin;
    for (int i = 0; i < 3; ++i)
        origin[i] = start[i] + (target[i] - start[i]) * f;
    G_SetEntityOrigin(ent, origin);
    ent->s.lerp.pos.trType = 1;
}

void G_UpdatePlayerLink(game_entity_t *ent)
{
    ASSERT(ent->client && ent->tagInfo);
    player_state_t *ps = &ent->client->ps;
    ASSERT(!((ps->linkFlags & LINK_FLAG_WEAPON_VIEW) && ps->pm_type == PM_NORMAL_LINKED));
    ASSERT(!((ps->linkFlags & LINK_FLAG_WEAPON_VIEW) && ps->pm_type == PM_DEAD_LINKED));
    mat4x3_t frame;
    G_GetTagFrame(ent, frame);
    if (ps->linkFlags & LINK_FLAG_OFFSET) {
        mat4x3_t tagFrame;
        // The copy is needed because frame is both an input and the result. The stored offset is
        // applied first, in the tag's own space.
        std::memcpy(tagFrame, frame, sizeof(tagFrame));
        Mat4x3Multiply(ent->tagInfo->axis, tagFrame, frame);
    }
    // Without a blend both stay at 1, which puts the player on the tag at once.
    float posFraction = 1.0f;
    float angFraction = 1.0f;
    if (ent->tagInfo->blendToParent) {
        const playerLinkBlend_t *blend = &ent->client->linkBlend;
        posFraction = G_LerpFractionAccelDecel(blend->posAccel, blend->posTime, blend->posDecel, blend->startTime);
        angFraction = G_LerpFractionAccelDecel(blend->angAccel, blend->angTime, blend->angDecel, blend->startTime);
    }
    G_UpdatePlayerLinkAngles(ent, frame, angFraction);
    // In this mode the link drives the angles alone; the origin and the world link are left
    // untouched.
    if (ps->linkFlags & LINK_FLAG_WEAPON_VIEW)
        return;
    G_SetEntityAngles(ent, ent->r.currentAngles);
    G_UpdatePlayerLinkOrigin(ent, frame, posFraction);
    // Comes last so that the world's entity lists are built from the new origin.
    SV_LinkEntity(ent);
}
