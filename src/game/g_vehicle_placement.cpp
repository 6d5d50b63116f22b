/*
 * Works out in one call whether a vehicle of the given size fits ahead of a player, and at what
 * origin and angles. The entry point fills a Placement record and the helpers work on it in turn:
 * Setup derives the points, the crowding and sight tests refuse early, SweepBox finds the landing
 * height, FitToCorners refines height and normal, and AnglesOnGround turns the normal into angles.
 * Later steps read what earlier ones left in the record, so their order matters. Nothing is kept
 * between calls.
 */
#include "game/g_vehicle_placement.h"

#include <algorithm>
#include <cmath>

#include "bgame/bg_dvars.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/cm_world.h"
#include "qcommon/dvar.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"

namespace {

constexpr int kBodyContents = 0x2000000;
constexpr float kPlayerSearchRange = 128.0f;
constexpr int kMaxNearbyEntities = 1024;
// Largest gap allowed between the height where the swept box stopped and the ground under a
// corner. With the box at 105, corners at 105, 100, 98 and 90 give 15 and pass; one at 84 gives 21
// and fails.
constexpr float kMaxCornerHeightDiff = 20.0f;
constexpr int kCorners = 4;
constexpr int kYaw = 1;

const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

// Everything the test works out about one request.
struct Placement {
    const game_entity_t *player;
    float radius;
    float height;
    float forwardDist;
    float upDist;
    float sweepDist;
    vec3_t eye;
    vec3_t forward; // horizontal
    vec3_t left;
    vec3_t spot;      // S: ahead and raised
    vec3_t sweepEnd;  // E: S lowered by the sweep distance
    vec3_t groundSpot; // G: ahead at the player's height
    vec3_t origin;    // O
    vec3_t normal;
    float cornerHeightDiff;
};

bool Debugging()
{
    return Dvar_GetBool(bg_vehicle_placement_debug);
}

void Trace(TraceResults *trace, const vec3_t start, const vec3_t mins, const vec3_t maxs, const vec3_t end,
           int passEntityNum, int contentmask)
{
    *trace = {};
    trace->fraction = 1.0f;
    trace->partIndex = TRACE_PART_INDEX_NONE;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, mins, maxs, end, passEntityNum, contentmask, &params);
}

void RayTrace(TraceResults *trace, const vec3_t start, const vec3_t end, int passEntityNum, int contentmask)
{
    const vec3_t zero = {0.0f, 0.0f, 0.0f};
    Trace(trace, start, zero, zero, end, passEntityNum, contentmask);
}

void Setup(Placement *p)
{
    const player_state_t &ps = p->player->client->ps;
    Vec3Copy(ps.origin, p->eye);
    p->eye[2] += ps.viewHeightCurrent;
    const float yaw = DegToRad(ps.viewangles[kYaw]);
    // Yaw alone counts, so looking up or down does not move the spot. At yaw 90 forward is (0, 1,
    // 0) and left is (-1, 0, 0).
    Vec3Set(p->forward, std::cos(yaw), std::sin(yaw), 0.0f);
    Vec3Set(p->left, -p->forward[1], p->forward[0], 0.0f);
    Vec3Mad(ps.origin, p->forwardDist, p->forward, p->groundSpot);
    Vec3Copy(p->groundSpot, p->spot);
    p->spot[2] += p->upDist;
    Vec3Copy(p->spot, p->sweepEnd);
    p->sweepEnd[2] -= p->sweepDist;
    // These defaults stand when no corners are traced: a request without a sweep is judged as
    // level ground.
    Vec3Set(p->normal, 0.0f, 0.0f, 1.0f);
    p->cornerHeightDiff = 0.0f;
}

// Another player close by plans his own vehicle within two radii of this spot.
bool CrowdedByPlayers(const Placement &p)
{
    const float *origin = p.player->client->ps.origin;
    vec3_t mins, maxs;
    for (int i = 0; i < 3; ++i) {
        mins[i] = origin[i] - kPlayerSearchRange;
        maxs[i] = origin[i] + kPlayerSearchRange;
    }
    int list[kMaxNearbyEntities];
    const int count = CM_AreaEntities(mins, maxs, list, kMaxNearbyEntities, kBodyContents);
    // With a radius of 60 the two spots must be at least 120 apart, compared as squares against
    // 14400. Height counts as well, since each spot lies at its own player's origin height.
    const float limit = 2.0f * p.radius;
    for (int i = 0; i < count; ++i) {
        const game_entity_t *other = &g_entities[list[i]];
        if (other == p.player || !other->client)
            continue;
        // The other player's spot is projected with this request's forward distance, whether or
        // not he is placing anything.
        const float yaw = DegToRad(other->client->ps.viewangles[kYaw]);
        const vec3_t otherForward = {std::cos(yaw), std::sin(yaw), 0.0f};
        vec3_t otherSpot;
        Vec3Mad(other->client->ps.origin, p.forwardDist, otherForward, otherSpot);
        if (Vec3DistanceSq(otherSpot, p.groundSpot) < limit * limit)
            return true;
    }
    return false;
}

bool SpotInSight(const Placement &p)
{
    vec3_t target;
    // Aims one radius past the middle of the spot, so the view must be clear as far as the box's
    // far side.
    Vec3Mad(p.spot, p.radius, p.forward, target);
    TraceResults trace;
    RayTrace(&trace, p.eye, target, p.player->s.number, VEH_PLACEMENT_SIGHT_CONTENTS);
    if (Debugging())
        G_DebugLine(p.eye, target, trace.fraction < 1.0f ? kRed : kGreen, 1);
    return !trace.startsolid && !trace.allsolid && Trace_GetEntityHitId(&trace) == ENTITYNUM_NONE;
}

void BoxBounds(const Placement &p, vec3_t mins, vec3_t maxs)
{
    // The origin is the middle of the box's bottom and height is half its extent: a height of 30
    // gives a box from 0 to 60.
    Vec3Set(mins, -p.radius, -p.radius, 0.0f);
    Vec3Set(maxs, p.radius, p.radius, 2.0f * p.height);
}

// The box swept down from the spot; false when it starts stuck or, with a sweep, lands off the world.
bool SweepBox(Placement *p)
{
    vec3_t mins, maxs;
    BoxBounds(*p, mins, maxs);
    TraceResults trace;
    Trace(&trace, p->spot, mins, maxs, p->sweepEnd, p->player->s.number, VEH_PLACEMENT_SWEEP_CONTENTS);
    vec3_t delta;
    Vec3Sub(p->sweepEnd, p->spot, delta);
    // A sweep of 80 that stops at fraction 0.75 leaves the origin 60 below the spot.
    Vec3Mad(p->spot, trace.fraction, delta, p->origin);
    if (Debugging())
        G_DebugLine(p->spot, p->origin, kGreen, 1);
    if (trace.startsolid || trace.allsolid) {
        // A box that starts inside something has no landing height, so the player's own is
        // reported instead.
        p->origin[2] = p->player->client->ps.origin[2];
        return false;
    }
    // Without a sweep there is nothing to land on and a free start is enough. With one, coming to
    // rest on another entity or reaching the end in mid-air fails.
    return p->sweepDist == 0.0f || Trace_GetEntityHitId(&trace) == ENTITYNUM_WORLD;
}

// Corners in order (+r, +r), (-r, +r), (-r, -r), (+r, -r) along forward and left: the two
// diagonals 0-2 and 1-3 cross to the ground's normal.
bool FitToCorners(Placement *p)
{
    static const float kSigns[kCorners][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    vec3_t hits[kCorners];
    float highest = p->origin[2];
    for (int c = 0; c < kCorners; ++c) {
        vec3_t corner;
        Vec3Mad(p->spot, kSigns[c][0] * p->radius, p->forward, corner);
        Vec3Mad(corner, kSigns[c][1] * p->radius, p->left, corner);
        vec3_t end;
        Vec3Copy(corner, end);
        end[2] -= p->sweepDist;
        TraceResults trace;
        RayTrace(&trace, corner, end, p->player->s.number, VEH_PLACEMENT_SWEEP_CONTENTS);
        if (Debugging())
            G_DebugLine(corner, end, trace.fraction < 1.0f ? kGreen : kRed, 1);
        // No ground within the sweep distance means this corner hangs over an edge. The fit ends
        // here with origin and normal still as SweepBox and Setup left them.
        if (trace.fraction == 1.0f)
            return false;
        Vec3Copy(corner, hits[c]);
        hits[c][2] -= p->sweepDist * trace.fraction;
        // Measured from the height SweepBox found. The highest hit is held apart until the loop is
        // done, because raising the origin here would shift the reference for the remaining
        // corners.
        p->cornerHeightDiff = std::max(p->cornerHeightDiff, std::fabs(hits[c][2] - p->origin[2]));
        highest = std::max(highest, hits[c][2]);
    }
    p->origin[2] = highest;
    vec3_t diagonal0, diagonal1;
    Vec3Sub(hits[0], hits[2], diagonal0);
    Vec3Sub(hits[1], hits[3], diagonal1);
    // The operand order makes the normal point up: on flat ground with radius 1 the diagonals are
    // (2, 2, 0) and (-2, 2, 0), and their cross product is (0, 0, 8).
    Vec3Cross(diagonal0, diagonal1, p->normal);
    Vec3Normalize(p->normal);
    return true;
}

// The axis (forward on the ground's plane, left, normal) as angles.
void AnglesOnGround(const Placement &p, vec3_t angles)
{
    vec3_t axis[3], side;
    // Crossing twice leaves the part of forward that lies in the ground's plane, so the heading is
    // kept while pitch and roll follow the slope.
    Vec3Cross(p.forward, p.normal, side);
    Vec3Cross(p.normal, side, axis[0]);
    Vec3Normalize(axis[0]);
    Vec3Cross(p.normal, axis[0], axis[1]);
    Vec3Copy(p.normal, axis[2]);
    AxisToAngles(axis, angles);
}

void DrawFinalBox(const Placement &p, bool placed)
{
    if (!Debugging())
        return;
    vec3_t mins, maxs;
    BoxBounds(p, mins, maxs);
    G_DebugBox(p.origin, mins, maxs, p.player->client->ps.viewangles[kYaw], placed ? kGreen : kRed, 1, 0);
}

} // namespace

bool G_CanPlayerPlaceVehicle(const game_entity_t *player, float radius, float height, float forwardDist, float upDist,
                             float sweepDist, float minNormalZ, vec3_t outOrigin, vec3_t outAngles)
{
    ASSERT(player && player->client);
    Placement p = {};
    p.player = player;
    p.radius = radius;
    p.height = height;
    p.forwardDist = forwardDist;
    p.sweepDist = sweepDist;
    p.upDist = upDist;
    Setup(&p);
    // Filled in before the first test, so an early refusal still hands back a level pose facing
    // the player's way at his own height.
    Vec3Set(outAngles, 0.0f, player->client->ps.viewangles[kYaw], 0.0f);
    Vec3Set(outOrigin, p.spot[0], p.spot[1], player->client->ps.origin[2]);
    if (CrowdedByPlayers(p) || !SpotInSight(p))
        return false;
    const bool landed = SweepBox(&p);
    // Copied out before the result is checked, so a failed landing also reports where the box
    // stopped.
    Vec3Copy(p.origin, outOrigin);
    if (!landed)
        return false;
    if (sweepDist != 0.0f && !FitToCorners(&p))
        return false;
    Vec3Copy(p.origin, outOrigin);
    AnglesOnGround(p, outAngles);
    // The two limits catch different ground. A minimum of 0.7 admits slopes up to about 45
    // degrees, but opposite corners at 30 and the other two at 0 still give a vertical normal;
    // there the corner gap of 30 refuses the spot.
    const bool placed = p.normal[2] >= minNormalZ && (sweepDist == 0.0f || p.cornerHeightDiff <= kMaxCornerHeightDiff);
    DrawFinalBox(p, placed);
    return placed;
}
