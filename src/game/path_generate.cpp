/*
 * Builds the navigation graph of a map: which path nodes link to which, and what can be seen or
 * walked between them. Path_ConnectPaths runs the passes in order: candidate pairs are tested by
 * walking a simulated body, links that bypass a choke node are cut, redundant ones are thinned out
 * on multiplayer maps, and the survivors are made permanent and checked for cover. A dropped link
 * stays in place with a distance of -1, and live counts are kept beside the nodes, until
 * CompactLinks rebuilds the buffer. Path_LinkRuntimeNode links a single node instead, using a pool
 * of fixed-size link blocks.
 */
#include "game/path_generate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_slidemove.h"
#include "clientscript/scr_stringlist.h"
#include "game/actor_dvars.h"
#include "game/path_query.h"
#include "game/actor_physics.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/path_dynamic.h"
#include "game/path_find.h"
#include "game/path_graph.h"
#include "game/pathnode_parented.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_init.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

// 96 steps of 4 units allow 384 units of travel. The longest pair Path_CanLinkNodes lets through
// is 256 units apart, or 64 full steps, so a third of the steps is spare for bodies that are
// slowed or slide.
constexpr int kWalkSteps = 96;
constexpr float kWalkStep = 4.0f;
constexpr int kFloorContents = 0x820011;
constexpr int kVisContents = 0x2809803;
// Used as a bit set indexed by node type, see IsType. NODE_COVER_PILLAR is not in it, so pillars
// get no cover flags on their links.
constexpr uint32_t kCoverTypesMask = (1u << NODE_COVER_STAND) | (1u << NODE_COVER_CROUCH) |
                                     (1u << NODE_COVER_CROUCH_WINDOW) | (1u << NODE_COVER_RIGHT) |
                                     (1u << NODE_COVER_LEFT);

// Takes the place of the pillar row in s_peekOuts when the pillar allows standing: the point rises
// from 50 to 72 units above the node.
const vec3_t s_standPeekOutOffsets[3] = {{0.0f, 0.0f, 72.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};

// Exposure points in the node's frame (forward, left, up) by slot; a zero slot has none.
struct PeekOut {
    int type;
    vec3_t offsets[3];
};
// A node type without a row has no exposure points at all. The slot order must match
// s_exposeFlags: slot 1 is to the left (positive second component) and slot 2 to the right.
const PeekOut s_peekOuts[] = {
    {NODE_COVER_STAND, {{0, 0, 50}, {0, 0, 0}, {0, 0, 0}}},
    {NODE_COVER_CROUCH, {{0, 0, 0}, {0, 32, 40}, {0, -32, 40}}},
    {NODE_COVER_CROUCH_WINDOW, {{0, 0, 0}, {0, 32, 40}, {0, -32, 40}}},
    {NODE_COVER_RIGHT, {{0, 0, 40}, {0, 0, 0}, {0, 0, 0}}},
    {NODE_COVER_LEFT, {{0, 0, 40}, {0, 0, 0}, {0, 0, 0}}},
    {NODE_COVER_PILLAR, {{0, 0, 50}, {0, 0, 0}, {0, 0, 0}}},
};
const uint32_t s_exposeFlags[3] = {PNF_EXPOSE_UP, PNF_EXPOSE_LEFT, PNF_EXPOSE_RIGHT};

// The contents of every entity while links are tested; null outside generation.
std::vector<int32_t> *s_savedContents;

// Link storage for nodes that are linked outside the main buffer. Blocks are handed out in order
// by BlockLinksFor and are not given back one at a time; Path_ResetRuntimeLinkBlocks starts the
// pool over.
pathlink_t s_runtimeBlocks[PATH_RUNTIME_LINK_BLOCKS][PATH_RUNTIME_BLOCK_LINKS];
int s_runtimeBlocksUsed;

// The type serves as a shift count into a 32-bit mask, so it has to be below 32.
bool IsType(const path_node_t *node, uint32_t mask)
{
    return ((1u << node->constant.type) & mask) != 0;
}

float FlatDistSq(const float *a, const float *b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

TraceResults BoxTrace(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs, int mask)
{
    TraceResults trace;
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(&trace, start, mins, maxs, end, ENTITYNUM_NONE, mask, &params);
    return trace;
}

// A box that starts embedded counts as blocked whatever fraction the trace reports.
bool BoxClear(const vec3_t start, const vec3_t end, const vec3_t mins, const vec3_t maxs, int mask)
{
    const TraceResults trace = BoxTrace(start, end, mins, maxs, mask);
    return !trace.startsolid && !trace.allsolid && trace.fraction >= 1.0f;
}

bool SightClear(const vec3_t start, const vec3_t end, int mask)
{
    IgnoreEntParams params;
    IgnoreEntParams_InitWithBase(&params, static_cast<uint32_t>(mask));
    int hit = 0;
    SV_SightTracePoint(&hit, start, end, &params);
    return !hit;
}


// A missing dvar counts as the ordinary collision mode.
bool UsingGjkCollision()
{
    return phys_ai_collision_mode && Dvar_GetInt(phys_ai_collision_mode) == 1;
}

int StepBody(actor_physics_t *body)
{
    // With GJK collision the step has to be bracketed: the context is opened at the position
    // before the move and closed at the position after it.
    if (!UsingGjkCollision())
        return Actor_Physics(body);
    gjk_collision_client_t context;
    Actor_InitGjkContext(body, &context);
    body->pGjkContext = &context;
    GjkCollision_Begin(&context, body->vOrigin);
    const int result = Actor_Physics(body);
    GjkCollision_End(&context, body->vOrigin);
    // The context lives on this stack frame, so the body must not keep a pointer to it after the
    // return.
    body->pGjkContext = nullptr;
    return result;
}

bool TouchedEntity(const actor_physics_t *body)
{
    return body->iTouchEntCount > 0;
}

// Horizontal distance of the body from the line through start along dir.
float LineDistance(const float *body, const float *start, const float *dir)
{
    const float dx = body[0] - start[0];
    const float dy = body[1] - start[1];
    // The 2D cross product equals the distance only because dir has unit length, as FlatDirection
    // leaves it.
    return std::fabs(dx * dir[1] - dy * dir[0]);
}

// Points that coincide in plan have no direction: the result is false and dir stays zero. From (0,
// 0) to (30, 40) the length is 50 and dir becomes (0.6, 0.8, 0).
bool FlatDirection(const float *from, const float *to, vec3_t dir)
{
    dir[0] = to[0] - from[0];
    dir[1] = to[1] - from[1];
    dir[2] = 0.0f;
    const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    if (length <= 0.0f)
        return false;
    dir[0] /= length;
    dir[1] /= length;
    return true;
}

// One way only: a begin matches its end, never the reverse. The test for a non-zero target keeps a
// begin and an end that both lack names from matching each other.
bool MatchesNegotiation(const path_node_t *from, const path_node_t *to)
{
    return from->constant.type == NODE_NEGOTIATION_BEGIN && to->constant.type == NODE_NEGOTIATION_END &&
           from->constant.target && from->constant.target == to->constant.targetname;
}

bool LinkNamesAllow(const path_node_t *from, const path_node_t *to)
{
    // A link name on the starting node decides alone. Otherwise a name on the far node must be the
    // starting node's targetname. If both nodes carry one, the far node's name comes into play
    // when the opposite direction is tested.
    if (from->constant.script_linkname)
        return from->constant.script_linkname == to->constant.targetname;
    return !to->constant.script_linkname || to->constant.script_linkname == from->constant.targetname;
}

// The walk of a body of the width from one node to the other.
bool WalkBetween(const path_node_t *from, const path_node_t *to, float width)
{
    // Width 1 gives a box 30 units across, width 2 one of 60, the same footprint that
    // FitsDoubleWide tests.
    const float half = 15.0f * width;
    const vec3_t mins = {-half, -half, 0.0f};
    const vec3_t maxs = {half, half, 48.0f};
    actor_physics_t body;
    Actor_InitPhysics(&body, ENTITYNUM_NONE, mins, maxs);
    body.ePhysicsType = AIPHYS_NORMAL;
    body.fGravity = bg_gravity ? Dvar_GetFloat(bg_gravity) : 800.0f;
    body.iClipMask = width > 1.0f ? static_cast<uint32_t>(kFloorContents) : static_cast<uint32_t>(ACTOR_CLIP_MASK);
    Vec3Copy(from->constant.origin, body.vOrigin);
    // How far the body may stray from the line while touching an entity, in GJK mode. The narrow
    // body has to hold its line almost exactly; the wide one may be pushed up to 13 units aside.
    const float tolerance = width > 1.0f ? 13.0f : 0.3f;
    vec3_t dir;
    // Nodes directly above one another give no heading to walk, so they are not linked by walking.
    if (!FlatDirection(from->constant.origin, to->constant.origin, dir))
        return false;
    const float *to3 = to->constant.origin;
    // Height of the last step that ended on the ground. It starts at the lowest float so that the
    // drop test below cannot fail before the body has first stood on something.
    float reference = -FLT_MAX;
    for (int step = 0; step < kWalkSteps; ++step) {
        // Within 4 units of the target in plan the walk is decided by one last step.
        if (FlatDistSq(body.vOrigin, to3) <= 16.0f) {
            // The body would arrive on a ledge over the target: with the target at height 100, a
            // last ground height of 133 is refused and 132 is still accepted.
            if (reference > to3[2] + 32.0f)
                return false;
            // The last move is exactly the remaining offset, not a full 4-unit step, so the body
            // does not overshoot the node.
            body.prevanimdelta[0] = to3[0] - body.vOrigin[0];
            body.prevanimdelta[1] = to3[1] - body.vOrigin[1];
            body.prevanimdelta[2] = 0.0f;
            const bool moved = StepBody(&body) != 0;
            // Touching an entity spoils the walk, except in GJK mode while the body is still
            // within tolerance of its line.
            const bool clean = !TouchedEntity(&body) ||
                               (UsingGjkCollision() && LineDistance(body.vOrigin, from->constant.origin, dir) <= tolerance);
            // Standing at the right spot in plan is not enough: the body must also end within 18
            // units of the node's height, or it is on another floor.
            return moved && clean && std::fabs(body.vOrigin[2] - to3[2]) <= 18.0f;
        }
        // The wide body aims at the target anew on each step, so it can come back after being
        // pushed aside. The narrow body keeps its first heading; once it is more than 4 units off
        // the line it cannot get within reach by going straight on, and the steps run out.
        if (width > 1.0f && step > 0)
            FlatDirection(body.vOrigin, to3, dir);
        Vec3Scale(dir, kWalkStep, body.prevanimdelta);
        if (!StepBody(&body))
            return false;
        // Compared with the last ground height, so falling adds up over several airborne steps
        // while stairs and slopes are measured step by step. From ground at 100 the body may sink
        // to 68; anything lower is a drop and ends the walk.
        if (body.vOrigin[2] < reference - 32.0f)
            return false;
        if (TouchedEntity(&body) &&
            !(UsingGjkCollision() && LineDistance(body.vOrigin, from->constant.origin, dir) <= tolerance))
            return false;
        // Updated only while grounded; updating it in the air would let a long fall pass as many
        // small ones.
        if (body.bOnGround)
            reference = body.vOrigin[2];
    }
    return false;
}

bool FitsDoubleWide(const path_node_t *node)
{
    // The node's own veto goes before the trace, so a node marked PNF_NO_DOUBLE_WIDE is never
    // found to fit.
    if (node->constant.spawnflags & PNF_NO_DOUBLE_WIDE)
        return false;
    const vec3_t mins = {-30.0f, -30.0f, 0.0f};
    const vec3_t maxs = {30.0f, 30.0f, 48.0f};
    vec3_t start;
    vec3_t end;
    Vec3Copy(node->constant.origin, start);
    Vec3Copy(node->constant.origin, end);
    start[2] += 15.0f;
    end[2] += 1.0f;
    const TraceResults trace = BoxTrace(start, end, mins, maxs, kFloorContents);
    // The fraction is left out on purpose of the result: the box moves down from 15 units to 1
    // unit above the node, and meeting the floor on the way is fine. What counts is whether it
    // starts inside something.
    return !trace.startsolid && !trace.allsolid;
}

// The flyer's level above the node, or false when a flyer does not fit there.
bool FlightLevel(const path_node_t *node, float *level)
{
    *level = Path_NodeFlightLevel(node);
    // The level has been written by this point, so it is set even when the answer is false. The
    // veto flag is tested first and wins if a node carries both flags.
    if (node->constant.spawnflags & PNF_NO_QUADROTOR)
        return false;
    // MarkWideAndFlying sets this flag on a node that has taken part in a flying link, so the
    // node's later links skip the trace.
    if (node->constant.spawnflags & PNF_QUADROTOR)
        return true;
    const vec3_t mins = {-28.0f, -28.0f, -46.0f};
    const vec3_t maxs = {28.0f, 28.0f, 10.0f};
    const vec3_t start = {node->constant.origin[0], node->constant.origin[1], *level + 4.0f};
    const vec3_t end = {node->constant.origin[0], node->constant.origin[1], *level + 1.0f};
    const TraceResults trace = BoxTrace(start, end, mins, maxs, kFloorContents);
    return !trace.startsolid && !trace.allsolid;
}

bool FlightClear(const path_node_t *from, const path_node_t *to, float fromLevel, float toLevel)
{
    // Negotiation pairs are never flown, and the flat limit of 256 units is the same as for
    // walking. Height difference is not limited here; the box trace between the two levels
    // decides.
    if (MatchesNegotiation(from, to) || FlatDistSq(from->constant.origin, to->constant.origin) > 256.0f * 256.0f)
        return false;
    const vec3_t mins = {-28.0f, -28.0f, -46.0f};
    const vec3_t maxs = {28.0f, 28.0f, 10.0f};
    const vec3_t start = {from->constant.origin[0], from->constant.origin[1], fromLevel};
    const vec3_t end = {to->constant.origin[0], to->constant.origin[1], toLevel};
    return BoxClear(start, end, mins, maxs, kFloorContents);
}

void MarkWideAndFlying(path_node_t *from, path_node_t *to, pathlink_t *link)
{
    bool negotiation = false;
    float distance = 0.0f;
    // The checks run from cheap to costly: the walk of the wide body comes last. A negotiation
    // link is never wide, since it is not walked. The distance found here is discarded, because
    // the link already holds the one from the normal walk.
    if (!link->negotiationLink && FitsDoubleWide(from) && FitsDoubleWide(to) &&
        Path_CanLinkNodes(&negotiation, from, to, &distance, 2.0f) && !negotiation) {
        from->constant.spawnflags |= PNF_DOUBLE_WIDE;
        to->constant.spawnflags |= PNF_DOUBLE_WIDE;
        link->flags |= PLF_DOUBLE_WIDE;
    }
    float fromLevel = 0.0f;
    float toLevel = 0.0f;
    // Independent of the wide test, so a link can be wide, flyable, both or neither. Both levels
    // must be filled in before FlightClear uses them, which the order of the && operands
    // guarantees.
    if (FlightLevel(from, &fromLevel) && FlightLevel(to, &toLevel) && FlightClear(from, to, fromLevel, toLevel)) {
        from->constant.spawnflags |= PNF_QUADROTOR;
        to->constant.spawnflags |= PNF_QUADROTOR;
        link->flags |= PLF_QUADROTOR;
    }
}

// Links of the graph being generated, each node pointing at its slice of one buffer.
void PointNodesAtLinks(pathlink_t *links)
{
    // Relies on the buffer holding the links node after node in index order with exact counts.
    // Counts of 3, 0 and 2 give the first node offset 0, the second a null pointer and the third
    // offset 3.
    uint32_t offset = 0;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        g_pathData.nodes[i].constant.Links = g_pathData.nodes[i].constant.totalLinkCount ? links + offset : nullptr;
        offset += g_pathData.nodes[i].constant.totalLinkCount;
    }
}

bool Live(const pathlink_t &link)
{
    // A distance of -1 marks a removed link whose slot is still in the array. Its nodeNum stays
    // readable until CompactLinks drops it.
    return link.fDist != -1.0f;
}

bool LiveNotIgnored(const pathlink_t &link)
{
    // Used for the redundancy test, where a link already set aside must not vouch for another.
    // Links of zero length are refused too.
    return Live(link) && !(link.flags & PLF_IGNORED) && link.fDist > 0.0f;
}

// Gives the first link to the target that the filter accepts, or null. The pointer goes into the
// node's link array and is stale once that array is compacted or replaced.
pathlink_t *LinkTo(path_node_t *node, int target, bool (*accept)(const pathlink_t &))
{
    for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l) {
        pathlink_t &link = node->constant.Links[l];
        if (link.nodeNum == target && accept(link))
            return &link;
    }
    return nullptr;
}

bool AnyLink(const pathlink_t &)
{
    return true;
}

int NodeIndex(const path_node_t *node)
{
    return static_cast<int>(node - g_pathData.nodes);
}

// The link must be live, since the count of its node is lowered without a check. The way back is
// removed only if there is one, as links can be one-way. The node's totalLinkCount is left alone
// because callers are still looping over the slots; the counts table carries the live number.
void RemoveLinkPair(path_node_t *a, pathlink_t *link, std::vector<uint32_t> *counts)
{
    path_node_t *b = &g_pathData.nodes[link->nodeNum];
    link->fDist = -1.0f;
    --(*counts)[NodeIndex(a)];
    if (pathlink_t *back = LinkTo(b, NodeIndex(a), Live)) {
        back->fDist = -1.0f;
        --(*counts)[NodeIndex(b)];
    }
}

// Live links copied into a new buffer; each node's count from the table.
pathlink_t *CompactLinks(pathlink_t *links, uint32_t *total, const std::vector<uint32_t> &counts)
{
    // Takes over the old buffer and returns the new one, so a caller has to replace its pointer.
    // The table must agree exactly with the live links, because it sizes the new buffer.
    uint32_t newTotal = 0;
    for (const uint32_t count : counts)
        newTotal += count;
    pathlink_t *compact = new pathlink_t[std::max<uint32_t>(newTotal, 1)];
    uint32_t out = 0;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t &node = g_pathData.nodes[i];
        for (uint16_t l = 0; l < node.constant.totalLinkCount; ++l) {
            if (Live(node.constant.Links[l]))
                compact[out++] = node.constant.Links[l];
        }
        // Only now may the node's count shrink: the loop above needed the old one to reach every
        // slot, dead ones included.
        node.constant.totalLinkCount = static_cast<uint16_t>(counts[i]);
    }
    ASSERT(out == newTotal);
    // The node pointers still refer to this memory until PointNodesAtLinks moves them to the new
    // buffer, so nothing may follow them in between.
    delete[] links;
    *total = newTotal;
    PointNodesAtLinks(compact);
    return compact;
}

// Clears components smaller than 0.001 in size (the square is compared with 1e-6), so that a
// facing almost along an axis counts as exactly along it and rounding noise does not decide which
// side a node is on.
void ZeroSmallComponents(float *v)
{
    for (int i = 0; i < 2; ++i) {
        if (v[i] * v[i] < 1.0e-6f)
            v[i] = 0.0f;
    }
}

float Dot2(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// The cut of links of A that pass C: A and B on opposite sides of C along C's facing.
bool ChokeCut(path_node_t *a, path_node_t *c, std::vector<uint32_t> *counts)
{
    // f is C's facing and s points 90 degrees to its left. Depth along f tells the two sides of C
    // apart, and the offset along s tells how far off to the side a node lies.
    vec2_t f = {c->constant.forward[0], c->constant.forward[1]};
    vec2_t s = {-f[1], f[0]};
    ZeroSmallComponents(f);
    ZeroSmallComponents(s);
    const float ca[3] = {c->constant.origin[0] - a->constant.origin[0], c->constant.origin[1] - a->constant.origin[1],
                         c->constant.origin[2] - a->constant.origin[2]};
    const float av = Dot2(f, ca);
    const float caSq = ca[0] * ca[0] + ca[1] * ca[1] + ca[2] * ca[2];
    // A choke that lies almost exactly beside C, with a cosine below 0.01 or within about 0.6
    // degrees of the line across C's facing, belongs to neither side, so none of its links are cut
    // on C's account.
    if ((a->constant.spawnflags & PNF_CHOKE) && caSq > 0.0f && av * av / caSq < 1.0e-4f)
        return false;
    bool cut = false;
    const int cIndex = NodeIndex(c);
    for (uint16_t l = 0; l < a->constant.totalLinkCount; ++l) {
        pathlink_t *link = &a->constant.Links[l];
        // Links cut earlier in the pass are still in the array, and the link to C itself is the
        // way through that must remain.
        if (!Live(*link) || link->nodeNum == cIndex)
            continue;
        path_node_t *b = &g_pathData.nodes[link->nodeNum];
        const float cb[3] = {c->constant.origin[0] - b->constant.origin[0],
                             c->constant.origin[1] - b->constant.origin[1],
                             c->constant.origin[2] - b->constant.origin[2]};
        const float lv = Dot2(f, cb);
        const float cbSq = cb[0] * cb[0] + cb[1] * cb[1] + cb[2] * cb[2];
        if ((b->constant.spawnflags & PNF_CHOKE) && cbSq > 0.0f && lv * lv / cbSq < 1.0e-4f)
            continue;
        // B has no live link to C, so C may have nothing to do with the way from A to B. The link
        // is kept if both lie to the same side of C's axis and either is more than 64 units out
        // (4096 is 64 squared). Offsets of 70 and 20 keep it; 30 and 20 go on to the side test.
        if (!LinkTo(b, cIndex, Live)) {
            const float g = Dot2(s, ca);
            const float h = Dot2(s, cb);
            if ((g < 0.0f) == (h < 0.0f) && (g * g > 4096.0f || h * h > 4096.0f))
                continue;
        }
        // Depths of opposite sign mean that C's plane lies between the nodes. Facing (1, 0) with C
        // at x 100, A at 50 and B at 160 gives 50 and -60, so the link is cut. A node exactly on
        // the plane gives zero and keeps its link.
        if (lv * av < 0.0f) {
            RemoveLinkPair(a, link, counts);
            cut = true;
        }
    }
    return cut;
}

// A dynamic blocking entity near either node stands between them.
bool BlockerCutsPair(const path_node_t *a, const path_node_t *b)
{
    // The box starts 18 units above the node origins, so low obstacles do not count as blockers.
    const vec3_t mins = {-15.0f, -15.0f, 18.0f};
    const vec3_t maxs = {15.0f, 15.0f, 48.0f};
    for (int e = 0; e < level.num_entities; ++e) {
        const game_entity_t *ent = &g_entities[e];
        if (!ent->r.inuse || !Path_IsDynamicBlockingEntity(ent))
            continue;
        bool near = false;
        for (const path_node_t *n : {a, b}) {
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                const float p = n->constant.origin[i];
                // A cheap filter before the trace. Walked links span at most 256 units in plan, so
                // an entity standing between two such nodes lies within the 266-unit margin on
                // both horizontal axes.
                inside = inside && p >= ent->r.absmin[i] - 266.0f && p <= ent->r.absmax[i] + 266.0f;
            }
            near = near || inside;
        }
        if (!near)
            continue;
        const TraceResults trace = BoxTrace(a->constant.origin, b->constant.origin, mins, maxs, -1);
        // The trace must end on this very entity. Something else hit first does not count here,
        // though it gets its own turn in the loop if it is a dynamic blocker.
        if (trace.fraction < 1.0f && Trace_GetEntityHitId(&trace) == e)
            return true;
    }
    return false;
}

bool LinkedBothWays(path_node_t *a, path_node_t *b)
{
    return LinkTo(a, NodeIndex(b), LiveNotIgnored) && LinkTo(b, NodeIndex(a), LiveNotIgnored);
}

// The link from Q to D can go if a neighbour M offers a way round: Q links to M, and M and D link
// to each other. The length of the detour is not compared. The final test is the most costly, so
// it comes last: a dynamic blocker on either leg disqualifies M, since the detour could be shut
// while the direct link is open.
bool IsRedundant(path_node_t *q, const pathlink_t &toD)
{
    path_node_t *d = &g_pathData.nodes[toD.nodeNum];
    for (uint16_t l = 0; l < q->constant.totalLinkCount; ++l) {
        const pathlink_t &toM = q->constant.Links[l];
        if (&toM == &toD || toM.nodeNum == toD.nodeNum || !LiveNotIgnored(toM))
            continue;
        path_node_t *m = &g_pathData.nodes[toM.nodeNum];
        if (m == q || !LiveNotIgnored(toM) || !LinkTo(m, NodeIndex(d), LiveNotIgnored) || !LinkedBothWays(m, d))
            continue;
        if (!BlockerCutsPair(m, q) && !BlockerCutsPair(m, d))
            return true;
    }
    return false;
}

bool IsCornerNode(const path_node_t *node)
{
    return node->constant.type == NODE_COVER_RIGHT || node->constant.type == NODE_COVER_LEFT;
}

// A corner node K may be passed toward J on its open side.
bool CornerSideRule(const path_node_t *k, const path_node_t *j)
{
    // The cross product is positive when J is to the left of K's facing. With K facing (1, 0) and
    // J 50 units along +y it is 50, which passes for NODE_COVER_RIGHT and fails for
    // NODE_COVER_LEFT. Straight ahead or behind gives 0 and fails for both.
    const float dx = j->constant.origin[0] - k->constant.origin[0];
    const float dy = j->constant.origin[1] - k->constant.origin[1];
    const float cross = k->constant.forward[0] * dy - k->constant.forward[1] * dx;
    return k->constant.type == NODE_COVER_LEFT ? cross < 0.0f : cross > 0.0f;
}

// Looks for a gap in the cover along the way from N to O. Every 15 units a ray goes out 60 units
// along N's facing, and one clear ray is enough to fail. N's facing stands for both nodes, which
// holds because CoverLinkFlag has already required the two to be nearly parallel.
bool CoverLinkCovered(const path_node_t *n, const path_node_t *o)
{
    const float height =
        (n->constant.type == NODE_COVER_STAND && o->constant.type == NODE_COVER_STAND) ? 30.0f : 14.0f;
    const float dist = Vec3Distance(n->constant.origin, o->constant.origin);
    // The step is a fraction of the distance: 40 units give 0.375, so samples fall at 0, 0.375,
    // 0.75 and, clamped, at 1. A distance of zero uses a step of 1 so that the loop still ends.
    const float step = dist > 0.0f ? 15.0f / dist : 1.0f;
    for (float t = 0.0f;; t += step) {
        const float u = std::min(t, 1.0f);
        vec3_t start;
        for (int i = 0; i < 3; ++i)
            start[i] = n->constant.origin[i] + (o->constant.origin[i] - n->constant.origin[i]) * u;
        start[2] += height;
        const vec3_t end = {start[0] + n->constant.forward[0] * 60.0f, start[1] + n->constant.forward[1] * 60.0f,
                            start[2]};
        if (SightClear(start, end, kVisContents))
            return false;
        // Tested after the ray, so the far node's own position is always sampled before the way
        // counts as covered.
        if (u >= 1.0f)
            return true;
    }
}

uint8_t CoverLinkFlag(const path_node_t *n, const path_node_t *o)
{
    // For unit facings a dot product of 0.97 is an angle of about 14 degrees; nodes that differ
    // more do not share one line of cover.
    if (Dot2(n->constant.forward, o->constant.forward) <= 0.97f)
        return 0;
    const float distSq = FlatDistSq(n->constant.origin, o->constant.origin);
    if (distSq < 40.0f * 40.0f)
        return 0;
    uint8_t flag = PLF_COVER_SAFE;
    const bool nCorner = IsCornerNode(n);
    const bool oCorner = IsCornerNode(o);
    if (nCorner && oCorner) {
        // Two corners of the same type get no flag. Of an opposite pair, only N's side is tested:
        // if it passes, the link is a candidate for PLF_COVER_SAFE, and if it fails, the pair must
        // be within 94 units to count as PLF_COVER_CORNER.
        if (n->constant.type == o->constant.type)
            return 0;
        if (!CornerSideRule(n, o))
            flag = distSq <= 94.0f * 94.0f ? PLF_COVER_CORNER : 0;
    } else if (nCorner || oCorner) {
        // With one corner in the pair the rule is asked from that corner's point of view,
        // whichever end of the link it is.
        const path_node_t *k = nCorner ? n : o;
        if (!CornerSideRule(k, nCorner ? o : n))
            return 0;
    }
    if (!flag)
        return 0;
    const float dir[2] = {o->constant.origin[0] - n->constant.origin[0], o->constant.origin[1] - n->constant.origin[1]};
    const float c = Dot2(dir, n->constant.forward);
    // The way to O must run roughly across N's facing. The limit is the square root of 0.07, about
    // 0.26 of the distance: at 100 units O may lie some 26 units in front of or behind N.
    if (c * c > 0.07f * distSq)
        return 0;
    // Only a safe link has to prove continuous cover; PLF_COVER_CORNER is given without the rays.
    if (flag == PLF_COVER_SAFE && !CoverLinkCovered(n, o))
        return 0;
    return flag;
}

bool IsCoverForLinks(const path_node_t *node)
{
    // Nodes that can ride on an entity are left out, so their links get no cover flags.
    return IsType(node, kCoverTypesMask) && !(node->constant.spawnflags & PNF_CAN_PARENT);
}

void EyePoint(const path_node_t *node, vec3_t eye)
{
    // The eye is 64 units above the node, and for corners and pillars 44 units to the side they
    // look out from. A NODE_COVER_LEFT node with yaw 0 turns by 90 degrees, which moves its eye
    // along +y; a pillar's eye moves backwards.
    Vec3Copy(node->constant.origin, eye);
    eye[2] += 64.0f;
    float peek = 0.0f;
    switch (node->constant.type) {
    case NODE_COVER_RIGHT:
        peek = -90.0f;
        break;
    case NODE_COVER_LEFT:
        peek = 90.0f;
        break;
    case NODE_COVER_PILLAR:
        peek = 180.0f;
        break;
    default:
        return;
    }
    // Without a valid angle the yaw means nothing, so the eye stays directly above the node.
    if (!(node->constant.spawnflags & PNF_ANGLEVALID))
        return;
    const float a = (node->constant.yaw + peek) * (static_cast<float>(M_PI) / 180.0f);
    eye[0] += std::cos(a) * 44.0f;
    eye[1] += std::sin(a) * 44.0f;
}

void SetBit(uint8_t *bits, uint32_t bit)
{
    // Bit 10 is byte 1, mask 4. GetBit reads the same layout.
    bits[bit >> 3] |= static_cast<uint8_t>(1u << (bit & 7));
}

bool GetBit(const uint8_t *bits, uint32_t bit)
{
    return (bits[bit >> 3] >> (bit & 7)) & 1;
}

// Nodes within a path distance of 256 along links from the node.
std::vector<int> NearbyByLinks(int start)
{
    // FLT_MAX marks a node not yet reached, which is how each node enters the list only once. The
    // list doubles as the work queue: it grows while the loop walks it, and the starting node is
    // always its first entry.
    std::vector<float> dist(g_pathData.nodeCount, FLT_MAX);
    std::vector<int> found = {start};
    dist[start] = 0.0f;
    for (size_t i = 0; i < found.size() && found.size() < static_cast<size_t>(PATH_MAX_NODES); ++i) {
        const path_node_t &node = g_pathData.nodes[found[i]];
        for (uint16_t l = 0; l < node.constant.totalLinkCount; ++l) {
            const pathlink_t &link = node.constant.Links[l];
            const float d = dist[found[i]] + link.fDist;
            // Also ends cycles, since coming back to a node by a longer way is never an
            // improvement.
            if (d > 256.0f || d >= dist[link.nodeNum])
                continue;
            if (dist[link.nodeNum] == FLT_MAX)
                found.push_back(link.nodeNum);
            dist[link.nodeNum] = d;
        }
    }
    return found;
}

void PrintProgress(uint32_t done, uint32_t total, int *lastPercent)
{
    if (!total)
        return;
    // Rounded down to a multiple of 5, so 37 of 100 reports 35. Callers start lastPercent at -5 so
    // that 0% is printed as well.
    const int percent = static_cast<int>(done * 100 / total) / 5 * 5;
    if (percent > *lastPercent) {
        Com_Printf(CON_CHANNEL_AI, "%d%%\n", percent);
        *lastPercent = percent;
    }
}

bool Linkable(const path_node_t *node)
{
    return !(node->constant.spawnflags & PNF_DONTLINK) && node->constant.type != NODE_BADNODE;
}

// The target that a riding negotiation begin's partners share: its end node's target.
uint16_t RidingTarget(const path_node_t *node)
{
    // A riding begin's own target names its end node, so it cannot also name the group it belongs
    // to. The group is read from the end node instead, and LinkAllNodes compares it with the
    // targets of the other riding nodes. Without a matching end the node's own target is used.
    if (!(node->constant.spawnflags & PNF_CAN_PARENT) || node->constant.type != NODE_NEGOTIATION_BEGIN)
        return node->constant.target;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        const path_node_t &end = g_pathData.nodes[i];
        if (end.constant.type == NODE_NEGOTIATION_END && (end.constant.spawnflags & PNF_CAN_PARENT) &&
            end.constant.targetname == node->constant.target)
            return end.constant.target;
    }
    return node->constant.target;
}

void SaveEntityContents(std::vector<int32_t> *saved)
{
    // Sized for every entity number, so that Path_TryLinkNodes can look up any parent directly.
    // Dynamic blockers lose their contents so that links can be laid through the places they may
    // stand in.
    saved->assign(MAX_GENTITIES, 0);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse)
            continue;
        (*saved)[i] = ent->r.contents;
        if (Path_IsDynamicBlockingEntity(ent))
            ent->r.contents = 0;
    }
}

void RestoreEntityContents(const std::vector<int32_t> &saved)
{
    for (int i = 0; i < level.num_entities; ++i) {
        // The saved table is not changed, so running this twice is harmless; Path_ConnectPaths
        // does so, once midway and once on leaving.
        if (g_entities[i].r.inuse)
            g_entities[i].r.contents = saved[i];
    }
}

// Step 3 of the generator: the links of every linkable node, contiguous per node.
uint32_t LinkAllNodes(pathlink_t *buffer)
{
    uint32_t total = 0;
    uint32_t linkable = 0;
    for (uint32_t j = 0; j < g_pathData.nodeCount; ++j)
        linkable += Linkable(&g_pathData.nodes[j]) ? 1 : 0;
    uint32_t done = 0;
    int percent = -5;
    for (uint32_t j = 0; j < g_pathData.nodeCount; ++j) {
        path_node_t *from = &g_pathData.nodes[j];
        // Cleared before the Linkable test, so that nodes which are skipped count as having no
        // links and take no space in the buffer.
        from->constant.totalLinkCount = 0;
        if (!Linkable(from))
            continue;
        const uint16_t target = RidingTarget(from);
        const bool riding = (from->constant.spawnflags & PNF_CAN_PARENT) != 0;
        // The inner loop covers all nodes, not only later ones, because links are directed:
        // walking up a ledge can fail where walking down works.
        for (uint32_t k = 0; k < g_pathData.nodeCount; ++k) {
            path_node_t *to = &g_pathData.nodes[k];
            if (k == j || !Linkable(to))
                continue;
            // A riding node links only to riding nodes of its own group. Nodes that do not ride
            // are not filtered here.
            if (riding && !((to->constant.spawnflags & PNF_CAN_PARENT) && to->constant.target == target))
                continue;
            // The node's slice begins where the previous node's ended, and the limit passed on is
            // what remains of the whole buffer.
            Path_TryLinkNodes(from, to, buffer + total, PATH_MAX_TOTAL_LINKS - static_cast<int>(total));
        }
        if (!from->constant.totalLinkCount) {
            const float *o = from->constant.origin;
            Com_PrintError(CON_CHANNEL_AI, "ERROR: Pathnode (%s) at (%g %g %g) has no connections leaving it\n",
                           Path_NodeTypeName(from->constant.type), o[0], o[1], o[2]);
        }
        total += from->constant.totalLinkCount;
        PrintProgress(++done, linkable, &percent);
    }
    return total;
}

void PrintMemorySummary(uint32_t links)
{
    const uint32_t n = g_pathData.nodeCount;
    Com_Printf(CON_CHANNEL_AI, "\n------ PATH MEMORY SUMMARY ------\n");
    // The figures of 144 bytes per node and 16 per link are written out, not taken from the types:
    // 1024 nodes print as 144.0k.
    Com_Printf(CON_CHANNEL_AI, "Total Nodes: %d Node Memory: %3.1fk\n", static_cast<int>(n),
               static_cast<double>(n) * 144.0 / 1024.0);
    Com_Printf(CON_CHANNEL_AI, "Total Links: %d Link Memory: %3.1fk\n", static_cast<int>(links),
               static_cast<double>(links) * 16.0 / 1024.0);
    Com_Printf(CON_CHANNEL_AI, "Visibility Cache Memory: %3.1fk\n", g_pathData.visBytes / 1024.0);
    Com_Printf(CON_CHANNEL_AI, "Smooth Cache Memory: %3.1fk\n\n", g_pathData.smoothBytes / 1024.0);
}

bool IsMultiplayerMap()
{
    return sv_mapname && !std::strncmp(Dvar_GetString(sv_mapname), "mp_", 3);
}

bool HasPermanentLinks()
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        if (g_pathData.nodes[i].constant.totalLinkCount)
            return true;
    }
    return false;
}

// Exposure: a sight line 45 units along the node's facing from the point is clear.
bool ExposedAt(const path_node_t *node, const vec3_t point)
{
    // The ray is level and starts at the point itself, so a point is exposed when nothing stands
    // within 45 units in front of it.
    const vec3_t end = {point[0] + node->constant.forward[0] * 45.0f, point[1] + node->constant.forward[1] * 45.0f,
                        point[2]};
    return SightClear(point, end, kVisContents);
}

// False when a corner node is placed so that its corner does not cover it.
bool CheckCornerNode(path_node_t *node)
{
    // Without a valid angle there is no facing to test, and the false result makes
    // Path_SetNodeExposureFlags pass over the node. A node marked PNF_DONTLINK is accepted without
    // any probing.
    if (!(node->constant.spawnflags & PNF_ANGLEVALID))
        return false;
    if (node->constant.spawnflags & PNF_DONTLINK)
        return true;
    const float side = node->constant.type == NODE_COVER_LEFT ? 32.0f : -32.0f;
    const float up = (node->constant.spawnflags & PNF_NO_STAND) ? 36.0f : 64.0f;
    const vec3_t local = {0.0f, side, up};
    vec3_t point;
    Path_NodeSpacePoint(node, local, point);
    if (ExposedAt(node, point)) {
        char where[64];
        std::snprintf(where, sizeof(where), "(%g %g %g)", node->constant.origin[0], node->constant.origin[1],
                      node->constant.origin[2]);
        Com_PrintError(CON_CHANNEL_AI,
                       "node at %s is placed incorrectly. Corner node may be flipped or not close enough to "
                       "left/right edge of corner\n",
                       where);
        return false;
    }
    // If the view straight ahead is clear at 64 units, the cover is too low to stand behind.
    // Standing is ruled out only while crouching is still allowed, so the node is not left without
    // a stance by this step.
    if (!(node->constant.spawnflags & (PNF_NO_STAND | PNF_NO_CROUCH))) {
        const vec3_t high = {0.0f, 0.0f, 64.0f};
        Path_NodeSpacePoint(node, high, point);
        if (ExposedAt(node, point))
            node->constant.spawnflags |= PNF_NO_STAND;
    }
    return true;
}

void SetExposureFlags(path_node_t *node)
{
    const vec3_t mins = {-15.0f, -15.0f, 18.0f};
    const vec3_t maxs = {15.0f, 15.0f, 48.0f};
    for (int slot = 0; slot < 3; ++slot) {
        vec3_t point;
        if (!Path_NodePeekOutPoint(node, slot, point) || !ExposedAt(node, point))
            continue;
        // A point straight above the node needs no move to reach it. For a point to the side, such
        // as the 32 units of a crouch node, the body must also fit through the way there.
        const bool offAxis = point[0] != node->constant.origin[0] || point[1] != node->constant.origin[1];
        if (offAxis && !BoxClear(node->constant.origin, point, mins, maxs, kFloorContents))
            continue;
        node->constant.spawnflags |= Path_PeekOutSlotFlag(slot);
    }
}

void RecordOverlap(path_node_t *node, int other, int *errors)
{
    // A negative slot is free; Path_CheckNodeOverlaps sets both to -1 beforehand. A third overlap
    // is not stored but reported and counted as an error.
    for (int16_t &slot : node->constant.wOverlapNode) {
        if (slot < 0) {
            slot = static_cast<int16_t>(other);
            return;
        }
    }
    char where[64];
    std::snprintf(where, sizeof(where), "(%g %g %g)", node->constant.origin[0], node->constant.origin[1],
                  node->constant.origin[2]);
    Com_PrintWarning(CON_CHANNEL_AI, "WARNING: node at %s overlaps more than 2 other nodes %s %s %s\n", where,
                     va("%d", node->constant.wOverlapNode[0]), va("%d", node->constant.wOverlapNode[1]),
                     va("%d", other));
    ++*errors;
}

// Moves a node's links into a block of its own, so that links can be added and removed there. A
// node that already has one gets it back unchanged. Null means the pool is used up, and the node
// is then left as it was.
pathlink_t *BlockLinksFor(path_node_t *node)
{
    if (node->constant.spawnflags & PNF_LINKED_TO_RUNTIME_NODE)
        return node->constant.Links;
    if (s_runtimeBlocksUsed >= PATH_RUNTIME_LINK_BLOCKS)
        return nullptr;
    pathlink_t *block = s_runtimeBlocks[s_runtimeBlocksUsed++];
    std::memset(block, 0, sizeof(s_runtimeBlocks[0]));
    // Links beyond the size of the block are dropped, which is why the counts below are lowered to
    // match.
    const int keep = std::min<int>(node->constant.totalLinkCount, PATH_RUNTIME_BLOCK_LINKS);
    if (keep)
        std::memcpy(block, node->constant.Links, keep * sizeof(pathlink_t));
    node->constant.Links = block;
    node->constant.totalLinkCount = static_cast<uint16_t>(keep);
    node->dynamic.wLinkCount = static_cast<int16_t>(std::min<int>(node->dynamic.wLinkCount, keep));
    node->constant.spawnflags |= PNF_LINKED_TO_RUNTIME_NODE;
    return block;
}

void RemoveLinksTo(path_node_t *node, int target)
{
    for (int l = 0; l < node->constant.totalLinkCount; ++l) {
        if (node->constant.Links[l].nodeNum != target)
            continue;
        node->constant.Links[l] = node->constant.Links[node->constant.totalLinkCount - 1];
        --node->constant.totalLinkCount;
        if (l < node->dynamic.wLinkCount)
            --node->dynamic.wLinkCount;
        // The last link was moved into this slot and has not been looked at yet, so the same index
        // is visited again. The order of the links is not kept.
        --l;
    }
}

} // namespace

void Path_RegisterGenerateStatics()
{
    track_static_alloc(const_cast<PeekOut *>(s_peekOuts), sizeof(s_peekOuts), "nodePeekOutOffsets", TRACK_AI);
}

const vec3_t *Path_GetStandPeekOutOffsets()
{
    return s_standPeekOutOffsets;
}

// Turns a (forward, left, up) offset by the node's facing; the height is added as it is. Facing
// (0, 1) at (100, 200, 0), an offset of (0, 32, 40) gives (68, 200, 40).
void Path_NodeSpacePoint(const path_node_t *node, const float *local, vec3_t out)
{
    const float *f = node->constant.forward;
    const float *o = node->constant.origin;
    out[0] = o[0] + f[0] * local[0] - f[1] * local[1];
    out[1] = o[1] + f[1] * local[0] + f[0] * local[1];
    out[2] = o[2] + local[2];
}

bool Path_NodePeekOutPoint(const path_node_t *node, int slot, vec3_t out)
{
    // The slot must be 0 to 2. False means that the node's type has no row or that the slot is
    // empty, and out is then left untouched.
    for (const PeekOut &row : s_peekOuts) {
        if (row.type != node->constant.type)
            continue;
        const bool standPillar = row.type == NODE_COVER_PILLAR && !(node->constant.spawnflags & PNF_NO_STAND);
        const float *local = standPillar ? s_standPeekOutOffsets[slot] : row.offsets[slot];
        if (!local[0] && !local[1] && !local[2])
            return false;
        Path_NodeSpacePoint(node, local, out);
        return true;
    }
    return false;
}

uint32_t Path_PeekOutSlotFlag(int slot)
{
    return s_exposeFlags[slot];
}

// Tests one direction only. Negotiation pairs are settled first, so link names, the distance
// limits and the walk do not apply to them.
bool Path_CanLinkNodes(bool *negotiationLink, const path_node_t *from, const path_node_t *to, float *distance,
                       float width)
{
    *negotiationLink = false;
    if (MatchesNegotiation(from, to)) {
        *negotiationLink = true;
        *distance = (from->constant.spawnflags & PNF_TRAVERSE_FIELD)
                        ? std::sqrt(FlatDistSq(from->constant.origin, to->constant.origin))
                        : 15.0f;
        return true;
    }
    if (!LinkNamesAllow(from, to))
        return false;
    // At most 128 units up or down and 256 units in plan. The stored distance is the flat one, so
    // a climb does not make a link longer. The walk is by far the dearest test and runs last.
    const float dz = to->constant.origin[2] - from->constant.origin[2];
    const float flatSq = FlatDistSq(from->constant.origin, to->constant.origin);
    if (dz < -128.0f || dz > 128.0f || flatSq > 256.0f * 256.0f)
        return false;
    *distance = std::sqrt(flatSq);
    return WalkBetween(from, to, width);
}

// Note the order of the parameters: the link goes from the second node to the first. The array
// belongs to the starting node, whose count is the next free slot.
bool Path_AddLinkIfValid(path_node_t *to, path_node_t *from, pathlink_t *links, int maxLinks)
{
    bool negotiation = false;
    float distance = 0.0f;
    if (!Path_CanLinkNodes(&negotiation, from, to, &distance, 1.0f))
        return false;
    // Checked only once the pair is known to link, so a full array raises the error only when
    // another link is really needed.
    if (from->constant.totalLinkCount >= maxLinks)
        Com_Error(ERR_DROP, "\x15PATH_MAX_TOTAL_LINKS (%i) exceeded", PATH_MAX_TOTAL_LINKS);
    pathlink_t *link = &links[from->constant.totalLinkCount++];
    *link = {};
    link->nodeNum = static_cast<uint16_t>(NodeIndex(to));
    link->fDist = distance;
    link->negotiationLink = negotiation ? 1 : 0;
    // Lets the second pass of Path_DisconnectNodesOnOppositeSideOfChokeNode pick out the nodes
    // with a link to a choke without searching all of them.
    if (to->constant.spawnflags & PNF_CHOKE)
        from->constant.spawnflags |= PNF_NEAR_CHOKE;
    // Has to follow the assignments above, because it reads negotiationLink and adds to the flags.
    MarkWideAndFlying(from, to, link);
    return true;
}

bool Path_TryLinkNodes(path_node_t *from, path_node_t *to, pathlink_t *links, int maxLinks)
{
    int parent = ENTITYNUM_WORLD;
    if (Path_MovingPathsEnabled()) {
        parent = Path_GetParentedNode(from)->parentEntNum;
        // Nodes on different movers shift relative to each other, so a link between them would not
        // last. Nodes attached to nothing share the world as their parent.
        if (parent != Path_GetParentedNode(to)->parentEntNum)
            return false;
    }
    // During generation a blocking parent has no contents, and nodes riding on it would find no
    // floor. It gets them back for the length of this one test. Outside generation s_savedContents
    // is null and the entity is not touched.
    const bool restore = parent != ENTITYNUM_WORLD && s_savedContents;
    if (restore)
        g_entities[parent].r.contents = (*s_savedContents)[parent];
    const bool linked = Path_AddLinkIfValid(to, from, links, maxLinks);
    if (restore)
        g_entities[parent].r.contents = 0;
    return linked;
}

pathlink_t *Path_DisconnectNodesOnOppositeSideOfChokeNode(uint32_t *totalLinkCount, pathlink_t *links)
{
    Com_Printf(CON_CHANNEL_AI, "Disconnect links bypassing choke and door nodes...\n");
    PointNodesAtLinks(links);
    // Live counts are kept apart from totalLinkCount, which has to go on describing the slots in
    // the buffer while links are being cut.
    std::vector<uint32_t> counts(g_pathData.nodeCount);
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i)
        counts[i] = g_pathData.nodes[i].constant.totalLinkCount;
    bool cut = false;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *c = &g_pathData.nodes[i];
        if (!(c->constant.spawnflags & PNF_CHOKE))
            continue;
        // The first pass reaches the neighbours that C itself links to.
        for (uint16_t l = 0; l < c->constant.totalLinkCount; ++l)
            cut |= ChokeCut(&g_pathData.nodes[c->constant.Links[l].nodeNum], c, &counts);
    }
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *a = &g_pathData.nodes[i];
        if (!(a->constant.spawnflags & PNF_NEAR_CHOKE))
            continue;
        for (uint16_t l = 0; l < a->constant.totalLinkCount; ++l) {
            const pathlink_t &link = a->constant.Links[l];
            path_node_t *c = &g_pathData.nodes[link.nodeNum];
            // The second pass catches nodes that link to C while C has no live link back, as after
            // a one-way drop; the first pass cannot find these from C's side.
            if (Live(link) && (c->constant.spawnflags & PNF_CHOKE) && !LinkTo(c, static_cast<int>(i), Live))
                cut |= ChokeCut(a, c, &counts);
        }
    }
    // Compacting frees the buffer passed in, so the caller must go on with the returned pointer.
    // If nothing was cut, that is the same buffer.
    if (cut)
        links = CompactLinks(links, totalLinkCount, counts);
    Com_Printf(CON_CHANNEL_AI, "Disconnect links bypassing choke and door nodes done.\n");
    return links;
}

pathlink_t *Path_OptimizeGraph(pathlink_t *links, uint32_t *totalLinkCount, bool removeLinks)
{
    Com_Printf(CON_CHANNEL_AI, "Removing redundant path links...\n");
    PointNodesAtLinks(links);
    std::vector<uint32_t> counts(g_pathData.nodeCount);
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i)
        counts[i] = g_pathData.nodes[i].constant.totalLinkCount;
    bool changed = false;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *q = &g_pathData.nodes[i];
        // Each removal takes effect at once and is seen by the tests that follow. In a triangle of
        // Q, M and D, once Q to D is gone, D can no longer serve as the detour for Q to M, so the
        // sides do not cancel each other out.
        for (uint16_t l = 0; l < q->constant.totalLinkCount; ++l) {
            pathlink_t *toD = &q->constant.Links[l];
            if (toD->nodeNum == i || !LiveNotIgnored(*toD) || !IsRedundant(q, *toD))
                continue;
            path_node_t *d = &g_pathData.nodes[toD->nodeNum];
            pathlink_t *back = LinkTo(d, static_cast<int>(i), Live);
            if (removeLinks) {
                RemoveLinkPair(q, toD, &counts);
            } else {
                // In this mode the links stay in the buffer and the total does not change; the
                // flag alone sets them aside, and LiveNotIgnored treats them like removed ones.
                toD->flags |= PLF_IGNORED;
                if (back)
                    back->flags |= PLF_IGNORED;
            }
            changed = true;
        }
    }
    if (changed && removeLinks)
        links = CompactLinks(links, totalLinkCount, counts);
    Com_Printf(CON_CHANNEL_AI, "Disconnect redundant path links done.\n");
    return links;
}

void Path_MarkSafeCoverLinks()
{
    Com_Printf(CON_CHANNEL_AI, "Marking safe cover links...\n");
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *n = &g_pathData.nodes[i];
        if (!IsCoverForLinks(n))
            continue;
        for (uint16_t l = 0; l < n->constant.totalLinkCount; ++l) {
            pathlink_t *link = &n->constant.Links[l];
            path_node_t *o = &g_pathData.nodes[link->nodeNum];
            // Any flag already present excludes a link: a wide or flyable one, and also one that
            // was marked from its other end by the step below.
            if (link->flags || !IsCoverForLinks(o))
                continue;
            const uint8_t flag = CoverLinkFlag(n, o);
            if (!flag)
                continue;
            link->flags |= flag;
            if (pathlink_t *back = LinkTo(o, static_cast<int>(i), AnyLink))
                back->flags |= flag;
        }
    }
    Com_Printf(CON_CHANNEL_AI, "Marking safe cover links done.\n");
}

// Each pair i < j has two bits. Bit j + i * n says that the eyes see each other directly; bit i +
// (j - 1) * n also holds when only nodes near them do. For 4 nodes, pair (1, 3) uses bits 7 and 9.
// The two sets never collide and together fill n * (n - 1) bits, which size must cover.
void Path_BuildNodeVis(uint8_t *bits, int size)
{
    Com_Printf(CON_CHANNEL_AI, "Building node vis...\n");
    std::memset(bits, 0, size);
    const uint32_t n = g_pathData.nodeCount;
    int percent = -5;
    // A node a map placed outside the world sees nothing: no trace or distance starts there.
    for (uint32_t i = 0; i < n; ++i) {
        if (!Path_IsOriginInWorld(g_pathData.nodes[i].constant.origin))
            continue;
        vec3_t eyeI;
        EyePoint(&g_pathData.nodes[i], eyeI);
        for (uint32_t j = i + 1; j < n; ++j) {
            if (!Path_IsOriginInWorld(g_pathData.nodes[j].constant.origin))
                continue;
            vec3_t eyeJ;
            EyePoint(&g_pathData.nodes[j], eyeJ);
            if (!SightClear(eyeI, eyeJ, kVisContents))
                continue;
            SetBit(bits, j + i * n);
            SetBit(bits, i + (j - 1) * n);
        }
        // Out of 2 * n because the second pass below counts as the other half.
        PrintProgress(i + 1, 2 * n, &percent);
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Walks the nodes' links, so those must be in place before this pass runs.
        const std::vector<int> nearI = NearbyByLinks(static_cast<int>(i));
        for (uint32_t j = i + 1; j < n; ++j) {
            if (GetBit(bits, i + (j - 1) * n))
                continue;
            const std::vector<int> nearJ = NearbyByLinks(static_cast<int>(j));
            bool shared = false;
            for (size_t a = 0; a < nearI.size() && !shared; ++a) {
                for (size_t b = 0; b < nearJ.size() && !shared; ++b) {
                    const uint32_t x = std::min(nearI[a], nearJ[b]);
                    const uint32_t y = std::max(nearI[a], nearJ[b]);
                    // Reads only the direct-sight bits, so a result inferred in this pass never
                    // leads to another. Equality must be tested first: with x equal to y the index
                    // would fall on a bit that belongs to a different pair.
                    shared = x == y || GetBit(bits, y + x * n);
                }
            }
            if (shared)
                SetBit(bits, i + (j - 1) * n);
        }
        PrintProgress(n + i + 1, 2 * n, &percent);
    }
    Com_Printf(CON_CHANNEL_AI, "Building node vis done.\n");
}

// Sets bit j + i * n when a body can go straight from node i to node j with ground under it. Both
// directions of a pair are traced separately and a node always reaches itself, so n * n bits are
// needed.
void Path_BuildSmoothCache(uint8_t *bits, int size)
{
    Com_Printf(CON_CHANNEL_AI, "Building smooth node cache...\n");
    std::memset(bits, 0, size);
    const uint32_t n = g_pathData.nodeCount;
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, 48.0f};
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i == j) {
                SetBit(bits, j + i * n);
                continue;
            }
            if (!Path_IsOriginInWorld(g_pathData.nodes[i].constant.origin) ||
                !Path_IsOriginInWorld(g_pathData.nodes[j].constant.origin))
                continue;
            vec3_t a;
            vec3_t b;
            Vec3Copy(g_pathData.nodes[i].constant.origin, a);
            Vec3Copy(g_pathData.nodes[j].constant.origin, b);
            // Both ends are raised by 18 units so that steps and low edges do not stop the box.
            a[2] += 18.0f;
            b[2] += 18.0f;
            if (!BoxClear(a, b, mins, maxs, kFloorContents))
                continue;
            const float length = Vec3Distance(a, b);
            // The ground is sampled every 64 units: a length of 200 gives samples at 64, 128 and
            // 192. Below 64 there are none, which also keeps the division by length away from
            // nodes at the same spot.
            const int samples = static_cast<int>(length / 64.0f);
            bool grounded = true;
            for (int s = 1; s <= samples && grounded; ++s) {
                const float t = 64.0f * s / length;
                vec3_t p;
                for (int k = 0; k < 3; ++k)
                    p[k] = a[k] + (b[k] - a[k]) * t;
                const vec3_t down = {p[0], p[1], p[2] - 32.0f};
                // Here a blocked line is the wanted result. The samples run 18 units above the
                // nodes, so the ground may lie up to 14 units below the line between them.
                grounded = !SightClear(p, down, kFloorContents);
            }
            if (grounded)
                SetBit(bits, j + i * n);
        }
    }
    Com_Printf(CON_CHANNEL_AI, "Building smooth node cache done.\n");
}

// True means that errors were found and the graph error has been set. Being close to another node
// is not an error in itself; duplicates and a third overlap are.
bool Path_CheckNodeOverlaps()
{
    int errors = 0;
    const uint32_t n = g_pathData.nodeCount;
    for (uint32_t i = 0; i < n; ++i)
        g_pathData.nodes[i].constant.wOverlapNode[0] = g_pathData.nodes[i].constant.wOverlapNode[1] = -1;
    for (uint32_t i = 0; i < n; ++i) {
        path_node_t *a = &g_pathData.nodes[i];
        for (uint32_t j = i + 1; j < n; ++j) {
            path_node_t *b = &g_pathData.nodes[j];
            const float flatSq = FlatDistSq(a->constant.origin, b->constant.origin);
            const float dz = std::fabs(a->constant.origin[2] - b->constant.origin[2]);
            // Nodes overlap when they are within 31 units in plan (961 is 31 squared) and 49 in
            // height.
            if (flatSq > 961.0f || dz > 49.0f)
                continue;
            // A duplicate counts only if both nodes may link; marking either one PNF_DONTLINK
            // settles it.
            if (flatSq <= 1.0f && !((a->constant.spawnflags | b->constant.spawnflags) & PNF_DONTLINK)) {
                const float *p = a->constant.origin;
                const float *q = b->constant.origin;
                Com_PrintError(CON_CHANNEL_AI,
                               "ERROR:  Duplicate linking nodes at %d: %f %f %f vs. %d: %f %f %f.  Removed dupe node "
                               "or set DONTLINK.\n",
                               static_cast<int>(i), p[0], p[1], p[2], static_cast<int>(j), q[0], q[1], q[2]);
                ++errors;
            }
            if (b->constant.type == NODE_NEGOTIATION_BEGIN || b->constant.type == NODE_NEGOTIATION_END) {
                char where[64];
                std::snprintf(where, sizeof(where), "(%g %g %g)", b->constant.origin[0], b->constant.origin[1],
                              b->constant.origin[2]);
                Com_PrintWarning(CON_CHANNEL_AI, "WARNING: NEGOTIATION node at %s overlaps other nodes\n", where);
            }
            RecordOverlap(a, static_cast<int>(j), &errors);
            RecordOverlap(b, static_cast<int>(i), &errors);
        }
    }
    if (!errors)
        return false;
    Path_SetGraphError("\n\nDuplicate/overlap node errors.  Check log for list to fix.\n");
    return true;
}

void Path_SetNodeExposureFlags()
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        // Must come before SetExposureFlags: a corner that fails gets no exposure flags, and one
        // that passes may have its stance flags changed.
        if (IsCornerNode(node) && !CheckCornerNode(node))
            continue;
        SetExposureFlags(node);
    }
}

void Path_ConnectPaths()
{
    Com_Printf(CON_CHANNEL_AI, "Connecting paths...\n");
    // Generation starts from nodes without links; links already in place would be overwritten.
    if (HasPermanentLinks())
        Com_Error(ERR_DROP, "\x15" "Cannot calculate paths on a map_restart if paths already exist");
    if (g_pathData.nodeCount > static_cast<uint32_t>(PATH_MAX_NODES - 1))
        Com_Error(ERR_DROP, "\x15PATH_MAX_NODES (%i) exceeded.  Check log for nodecount\n", PATH_MAX_NODES);
    std::vector<int32_t> contents;
    SaveEntityContents(&contents);
    // Points at a local vector, so it has to be cleared before this function ends, which the
    // Restore guard does along with giving the entities their contents back.
    s_savedContents = &contents;
    struct Restore {
        std::vector<int32_t> *contents;
        ~Restore()
        {
            RestoreEntityContents(*contents);
            s_savedContents = nullptr;
        }
    } restore{&contents};
    pathlink_t *links = new pathlink_t[PATH_MAX_TOTAL_LINKS];
    struct Free {
        // Holds the address of the variable and not the buffer, because the passes below may free
        // the first buffer and put another in its place.
        pathlink_t **links;
        ~Free() { delete[] *links; }
    } release{&links};
    uint32_t total = LinkAllNodes(links);
    Com_Printf(CON_CHANNEL_AI, "Connecting paths done.\n");
    links = Path_DisconnectNodesOnOppositeSideOfChokeNode(&total, links);
    // The redundancy pass looks for dynamic blockers by tracing against them, so they need their
    // contents back before it runs.
    RestoreEntityContents(contents);
    if (IsMultiplayerMap()) {
        const uint32_t before = total;
        // Without the dvar the links are removed.
        const bool remove = !g_removeRedundantLinks || Dvar_GetBool(g_removeRedundantLinks);
        links = Path_OptimizeGraph(links, &total, remove);
        uint32_t kept = 0;
        for (uint32_t i = 0; i < total; ++i)
            kept += (links[i].flags & PLF_IGNORED) ? 0 : 1;
        // When links are only flagged, the total stays the same, so the new figure is the number
        // of links without PLF_IGNORED.
        Com_Printf(CON_CHANNEL_AI, "Graph Optimized. Old Link Count: %d, New Link Count: %d\n",
                   static_cast<int>(before), static_cast<int>(remove ? total : kept));
    }
    PointNodesAtLinks(links);
    // No tables given: the visibility and smoothing passes build them.
    Path_MakeLinksPermanent(links, static_cast<int>(total), nullptr, 0, nullptr, 0);
    Path_MarkSafeCoverLinks();
    PrintMemorySummary(total);
}

// Answers for one direction, negotiation links included. Only the success of the search is used;
// the path itself is dropped.
bool Path_NodesConnected(path_node_t *from, path_node_t *to)
{
    path_t path;
    Path_Init(&path);
    PathFindInput input = {};
    input.pPath = &path;
    input.vStartPos = from->constant.origin;
    input.vGoalPos = to->constant.origin;
    input.pNodeFrom = from;
    input.pNodeTo = to;
    input.bAllowNegotiationLinks = 1;
    input.searchEntNum = ENTITYNUM_NONE;
    return Path_FindPath(&input) != 0;
}

void Path_CheckDogSpawns()
{
    std::vector<path_node_t *> spawns;
    std::vector<path_node_t *> exits;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        const uint16_t noteworthy = node->constant.script_noteworthy;
        // At most 100 nodes of each kind are gathered, which bounds the loop below to 10,000
        // searches. Nodes without a noteworthy name are skipped explicitly, since a zero name must
        // not match anything.
        if (noteworthy && noteworthy == scr_const.spawn && spawns.size() < 100)
            spawns.push_back(node);
        else if (noteworthy && noteworthy == scr_const.exit && exits.size() < 100)
            exits.push_back(node);
    }
    if (spawns.empty())
        Com_PrintWarning(CON_CHANNEL_AI, "WARNING: %s \n", "No Spawn Nodes in the Map");
    if (exits.empty())
        Com_PrintWarning(CON_CHANNEL_AI, "WARNING: %s \n", "No Exit Nodes in the Map");
    for (path_node_t *spawn : spawns) {
        for (path_node_t *exit : exits) {
            if (Path_NodesConnected(spawn, exit))
                continue;
            const float *a = spawn->constant.origin;
            const float *b = exit->constant.origin;
            Com_PrintError(CON_CHANNEL_AI, "ERROR: Dog at SpawnNode (%g %g %g) is not connected to ExitNode (%g %g %g)\n",
                           a[0], a[1], a[2], b[0], b[1], b[2]);
        }
    }
}

void Path_ResetRuntimeLinkBlocks()
{
    // Only the counter goes back; the blocks are cleared when they are next handed out. No node
    // may still be using one, or its links would be overwritten by the next node to get that
    // block.
    s_runtimeBlocksUsed = 0;
}

bool Path_IsRuntimeLinkBlock(const pathlink_t *links)
{
    for (const auto &block : s_runtimeBlocks) {
        // Recognises the start of a block only; a pointer further inside one gives false.
        if (links == block)
            return true;
    }
    return false;
}

// Links one node to the rest in both directions, replacing any links it had. It can be called
// again for the same node, which then reuses its block.
void Path_LinkRuntimeNode(path_node_t *node)
{
    if ((node->constant.spawnflags & PNF_DONTLINK) || node->constant.type == NODE_BADNODE)
        return;
    const bool owns = (node->constant.spawnflags & PNF_LINKED_TO_RUNTIME_NODE) && node->constant.Links;
    if (!owns && s_runtimeBlocksUsed >= PATH_RUNTIME_LINK_BLOCKS)
        return;
    if (!owns) {
        // Count and flag are cleared first so that BlockLinksFor hands out a fresh block and
        // copies no old links into it.
        node->constant.totalLinkCount = 0;
        node->constant.Links = nullptr;
        node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_LINKED_TO_RUNTIME_NODE);
        BlockLinksFor(node);
    }
    node->constant.totalLinkCount = 0;
    node->dynamic.wLinkCount = 0;
    const int index = NodeIndex(node);
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *other = &g_pathData.nodes[i];
        if (other == node || !Linkable(other) || Path_HasResizedLinks(other))
            continue;
        // Old links to this node go first, which avoids duplicates and may free the very slot that
        // the room check below asks for.
        RemoveLinksTo(other, index);
        if (other->constant.totalLinkCount > PATH_RUNTIME_BLOCK_LINKS - 1)
            continue;
        if (!Path_TryLinkNodes(node, other, node->constant.Links, PATH_RUNTIME_BLOCK_LINKS))
            continue;
        // May move the other node's links into a block. If the pool is empty or the way back
        // cannot be walked, the link from this node to the other stands alone.
        pathlink_t *otherLinks = BlockLinksFor(other);
        if (otherLinks && other->constant.totalLinkCount <= PATH_RUNTIME_BLOCK_LINKS - 1 &&
            Path_TryLinkNodes(other, node, otherLinks, PATH_RUNTIME_BLOCK_LINKS)) {
            // The first wLinkCount links are the ones in use, and the new one was appended behind
            // them all. With 5 links and 3 in use it sits at index 4, trades places with index 3,
            // and the count becomes 4.
            std::swap(otherLinks[other->constant.totalLinkCount - 1], otherLinks[other->dynamic.wLinkCount]);
            ++other->dynamic.wLinkCount;
        }
        // Stops before the block is full beyond its last slot; one more valid link would run into
        // the error in Path_AddLinkIfValid.
        if (node->constant.totalLinkCount > PATH_RUNTIME_BLOCK_LINKS - 1)
            break;
    }
    node->dynamic.wLinkCount = static_cast<int16_t>(node->constant.totalLinkCount);
}
