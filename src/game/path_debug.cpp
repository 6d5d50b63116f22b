/*
 * Draws the path graph and related AI data as debug shapes, and applies live update commands that
 * select, change, add or delete path nodes. Path_DrawDebug is the entry for drawing; it reads the
 * debug dvars and starts the views they ask for. Some views keep state between calls: the test
 * path with its walker and path buffer, the reachability checker and the selected node. Live
 * updates set that selection, and the next drawing shows it. Path_ClearDebugPath drops this state,
 * and later use sets it up again.
 */
#include "game/path_debug.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "client/cl_cgame.h"
#include "client/cl_debug.h"
#include "game/actor.h"
#include "game/actor_dvars.h"
#include "game/actor_badplace.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "clientscript/scr_stringlist.h"
#include "game/path_dynamic.h"
#include "game/path_find.h"
#include "game/path_follow.h"
#include "game/path_generate.h"
#include "game/path_graph.h"
#include "game/path_query.h"
#include "game/pathnode_parented.h"
#include "game/sentient.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

enum DrawType { DRAW_REGULAR = 0, DRAW_DOUBLE_WIDE = 1, DRAW_QUADROTOR = 2 };

// Indexed by node type, so the rows must follow the order of the types. A type without a row would
// get zeroes, which is black with no alpha.
const vec4_t s_nodeColorTable[NODE_NUMTYPES] = {
    {1.0f, 0.0f, 0.0f, 1.0f},    {1.0f, 0.0f, 1.0f, 1.0f},    {0.0f, 0.54f, 0.66f, 1.0f},  {0.0f, 0.93f, 0.72f, 1.0f},
    {0.0f, 0.7f, 0.5f, 1.0f},    {0.0f, 0.6f, 0.46f, 1.0f},   {0.85f, 0.85f, 0.1f, 1.0f},  {1.0f, 0.7f, 0.0f, 1.0f},
    {0.1f, 0.85f, 0.1f, 1.0f},   {0.3f, 0.45f, 0.1f, 1.0f},   {0.3f, 0.85f, 0.1f, 1.0f},   {0.0f, 0.0f, 1.0f, 1.0f},
    {0.0f, 0.0f, 0.75f, 1.0f},   {0.0f, 0.0f, 0.5f, 1.0f},    {0.52f, 0.52f, 0.6f, 1.0f},  {0.5f, 0.5f, 0.0f, 1.0f},
    {0.72f, 0.72f, 0.83f, 1.0f}, {0.5f, 0.6f, 0.5f, 1.0f},    {0.6f, 0.5f, 0.5f, 1.0f},    {0.0f, 0.93f, 0.72f, 1.0f},
    {0.7f, 0.0f, 0.0f, 1.0f},
};

const vec4_t kGreen = {0.0f, 1.0f, 0.0f, 1.0f};
const vec4_t kRed = {1.0f, 0.0f, 0.0f, 1.0f};
const vec4_t kCyan = {0.0f, 1.0f, 1.0f, 1.0f};
const vec4_t kMagenta = {1.0f, 0.0f, 1.0f, 1.0f};
const vec4_t kOrange = {0.75f, 0.525f, 0.0f, 1.0f};
const vec4_t kBlue = {0.0f, 0.0f, 1.0f, 1.0f};
const vec4_t kYellow = {1.0f, 1.0f, 0.0f, 1.0f};

const char *const s_findPathHelp =
    "^51 continuously copies your position to path start\n2 continuously copies your position to path goal\n3 "
    "doesn't change path start or path goal, but will still find a path\n4 continuously moves through the path "
    "simulating AI movement\n5 continuously moves through the path simulating AI movement, but continuously "
    "recalculates the path\n0 resets start and end and disables path finding\nWhile there are valid start and goal "
    "positions, it will find and draw a path\n";

path_t s_debugPathBuf;
// False until RunTestPath has put the buffer through Path_Init, so that its Path_Clear does not
// meet a record that was not set up.
bool s_debugPathValid;

struct TestWalker {
    bool walking;
    vec3_t origin;
};

// Turning "ai_debugFindPath" to 0 resets this whole record, so start and goal last as long as the
// user switches directly among modes 1 to 5.
struct TestPath {
    bool haveStart;
    bool haveGoal;
    vec3_t start;
    vec3_t goal;
    bool searched;
    bool found;
    // The width search's side direction and offset, kept while "ai_debugFindPathLock" is set.
    bool haveWidth;
    float side[2];
    float width;
    TestWalker walker;
};

constexpr float kMaxWidthOffset = 5000.0f;
constexpr float kWidthLineLength = 10000.0f;
// Each step of the walker is its speed times this; a speed of 100 would give 5 units.
constexpr float kWalkerFrameSeconds = 0.05f;
constexpr vec3_t kWalkerMins = {-15.0f, -15.0f, 0.0f};
constexpr vec3_t kWalkerMaxs = {15.0f, 15.0f, 48.0f};
TestPath s_testPath;

// Spreads the connection tests over many frames. The cursor is the index of the next node to test,
// and marks keeps the latest result per node; it is empty until the spawn lookup has run.
struct Reachability {
    bool looked;
    bool off;
    path_node_t *spawn[2];
    int cursor;
    int checksThisFrame;
    int frame;
    std::vector<bool> marks;
};
Reachability s_reach;

path_node_t *s_selectedNode;

int DrawTypeMode()
{
    return Dvar_GetInt(ai_showNodeDrawType);
}

// Modes 1 and 2 keep the nodes with the matching flag; other values let each node through.
bool PassesDrawType(const path_node_t *node)
{
    switch (DrawTypeMode()) {
    case DRAW_DOUBLE_WIDE:
        return (node->constant.spawnflags & PNF_DOUBLE_WIDE) != 0;
    case DRAW_QUADROTOR:
        return (node->constant.spawnflags & PNF_QUADROTOR) != 0;
    default:
        return true;
    }
}

// The red part follows 1 - |sin| in steps of 50 ms. At time 0 it is 1; at 800 ms q is 16 and
// sin(1.6) is almost 1, so the colour is nearly black. One pulse lasts about 1.57 seconds.
void PulseColour(vec4_t out)
{
    const int q = level.time / 50;
    const float t = std::fabs(std::sin(static_cast<float>(q) * 0.1f));
    out[0] = 1.0f - t;
    out[1] = 0.0f;
    out[2] = 0.0f;
    out[3] = 1.0f;
}

// A node parented to an entity other than the world is green whatever its type.
const float *NodeColour(const path_node_t *node)
{
    if (Path_GetParentedNode(node)->parentEntNum != ENTITYNUM_WORLD)
        return kGreen;
    return s_nodeColorTable[node->constant.type];
}

// For each peek-out slot the node allows, draws a line to the exposed point and from there 45
// units along the node's facing.
void DrawExposureLines(const path_node_t *node, const float *colour)
{
    for (int slot = 0; slot < 3; ++slot) {
        vec3_t point;
        if (!(node->constant.spawnflags & Path_PeekOutSlotFlag(slot)) || !Path_NodePeekOutPoint(node, slot, point))
            continue;
        const vec3_t ahead = {point[0] + node->constant.forward[0] * 45.0f, point[1] + node->constant.forward[1] * 45.0f,
                              point[2]};
        G_DebugLine(node->constant.origin, point, colour, 1);
        G_DebugLine(point, ahead, colour, 1);
    }
}

// The height a flyer keeps above the node.
float FlyingHeight(const path_node_t *node)
{
    float height = 0.0f;
    // The traced height is absolute, so the node's own height is taken off; the fallback dvar is
    // used as a relative height already.
    if (CM_TraceBrushModelsVertical(node->constant.origin, 700.0f, &height, 1))
        return height - node->constant.origin[2];
    return Dvar_GetFloatOr(g_quadrotorFlyHeight, 0.0f);
}

void RaisedEnd(const path_node_t *node, vec3_t out)
{
    Vec3Copy(node->constant.origin, out);
    out[2] += DrawTypeMode() == DRAW_QUADROTOR ? FlyingHeight(node) : 16.0f;
}

bool LinkInMode(const pathlink_t &link)
{
    switch (DrawTypeMode()) {
    case DRAW_DOUBLE_WIDE:
        return (link.flags & PLF_DOUBLE_WIDE) != 0;
    case DRAW_QUADROTOR:
        return (link.flags & PLF_QUADROTOR) != 0;
    default:
        return true;
    }
}

bool AnyBadPlace(const pathlink_t &link)
{
    for (const uint8_t count : link.ubBadPlaceCount) {
        if (count)
            return true;
    }
    return false;
}

// Searches the first range links of b. Null means that the link from a is drawn as one-way.
const pathlink_t *BackLink(const path_node_t *b, int aIndex, int range)
{
    for (int l = 0; l < range; ++l) {
        if (b->constant.Links[l].nodeNum == aIndex)
            return &b->constant.Links[l];
    }
    return nullptr;
}

// Modes 3 and 4 use the total count; the others stop at the dynamic count, so links beyond
// wLinkCount show up in those two modes alone.
int DrawnLinkCount(const path_node_t *node)
{
    const int mode = Dvar_GetInt(ai_showNodes);
    return (mode == 3 || mode == 4) ? node->constant.totalLinkCount : node->dynamic.wLinkCount;
}

// Two lines to the middle from the point 8 units along dir from it, raised and lowered by 8.
void DrawMarker(const vec3_t middle, const vec3_t dir, const float *colour)
{
    vec3_t base;
    // The two lines meet at the middle, so the marker is an arrowhead pointing against dir.
    Vec3Mad(middle, 8.0f, dir, base);
    vec3_t up = {base[0], base[1], base[2] + 8.0f};
    vec3_t down = {base[0], base[1], base[2] - 8.0f};
    G_DebugLine(up, middle, colour, 1);
    G_DebugLine(down, middle, colour, 1);
}

void DrawLink(const path_node_t *a, const pathlink_t &link)
{
    if (link.flags & PLF_IGNORED)
        return;
    const path_node_t *b = &g_pathData.nodes[link.nodeNum];
    const int aIndex = static_cast<int>(a - g_pathData.nodes);
    vec3_t start;
    vec3_t end;
    RaisedEnd(a, start);
    RaisedEnd(b, end);
    vec3_t middle;
    vec3_t toB;
    for (int i = 0; i < 3; ++i) {
        middle[i] = (start[i] + end[i]) * 0.5f;
        toB[i] = end[i] - start[i];
    }
    Vec3Normalize(toB);
    const vec3_t toA = {-toB[0], -toB[1], -toB[2]};
    const pathlink_t *back = BackLink(b, aIndex, DrawnLinkCount(b));
    // A return link that the draw type filters out counts as missing, so the pair then shows as
    // one-way.
    if (back && !LinkInMode(*back))
        back = nullptr;
    if (!back) {
        G_DebugLine(start, end, AnyBadPlace(link) ? kMagenta : kRed, 1);
        // The marker's base lies on a's side, so the arrowhead points from a to b, the way the
        // link can be travelled.
        DrawMarker(middle, toA, kRed);
        return;
    }
    // A two-way link is drawn once, in the turn of the node with the higher index. For nodes 3 and
    // 7, the link from 3 returns here and the one from 7 is drawn.
    if (link.nodeNum > aIndex)
        return;
    const bool here = AnyBadPlace(link);
    const bool there = AnyBadPlace(*back);
    vec4_t colour;
    const bool cover = (link.flags & (PLF_COVER_SAFE | PLF_COVER_CORNER)) != 0;
    const bool overlap = a->constant.wOverlapNode[0] == link.nodeNum || a->constant.wOverlapNode[1] == link.nodeNum;
    if (here && there)
        Vec4Copy(kYellow, colour);
    else if (here || there)
        Vec4Copy(kBlue, colour);
    else if (overlap)
        Vec4Copy(cover ? kOrange : kMagenta, colour);
    else
        Vec4Copy(cover ? kGreen : kCyan, colour);
    // The claim state overrides the colours chosen above. It is read from a, the node with the
    // higher index of the pair.
    if (a->dynamic.iFreeTime)
        PulseColour(colour);
    G_DebugLine(start, end, colour, 1);
    // With bad places in one direction, the arrowhead points the way that has none: a bad link
    // from a to b puts the base on b's side and the tip towards a.
    if (here != there)
        DrawMarker(middle, here ? toB : toA, colour);
}

void DrawRedCross(const path_node_t *node)
{
    const vec3_t centre = {node->constant.origin[0], node->constant.origin[1], node->constant.origin[2] + 1.0f};
    // The yaws are 90 degrees apart, and each line runs 8 units to both sides of the centre, which
    // is lifted 1 unit off the node.
    for (const float yaw : {30.0f, 120.0f}) {
        const float a = yaw * (static_cast<float>(M_PI) / 180.0f);
        const vec3_t d = {std::cos(a) * 8.0f, std::sin(a) * 8.0f, 0.0f};
        const vec3_t p = {centre[0] - d[0], centre[1] - d[1], centre[2]};
        const vec3_t q = {centre[0] + d[0], centre[1] + d[1], centre[2]};
        G_DebugLine(p, q, kRed, 1);
    }
}

const game_entity_t *FirstPlayer()
{
    for (int i = 0; i < level.num_entities; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && ent->classname && ent->classname == scr_const.player)
            return ent;
    }
    return nullptr;
}

// Labels grow with their distance from the first player's eye, never below half size.
float LabelScale(const float *viewPoint, const float *label)
{
    const game_entity_t *player = FirstPlayer();
    if (!player)
        return 1.0f;
    const float height = player->client ? player->client->ps.viewHeightCurrent : 0.0f;
    const vec3_t eye = {viewPoint[0], viewPoint[1], viewPoint[2] + height};
    // A label 7200 units away gets scale 2; anything nearer than 1800 units stays at 0.5.
    return std::max(Vec3Distance(label, eye) / 3600.0f, 0.5f);
}

bool IsMultiplayerSpawn(const game_entity_t *ent)
{
    if (!ent->r.inuse || !ent->classname)
        return false;
    const char *name = SL_ConvertToString(ent->classname);
    static const char *const kinds[] = {"spawn_allies_start", "spawn_axis_start", "_spawn_attacker",
                                        "_spawn_defender"};
    for (const char *kind : kinds) {
        if (I_stristr(name, kind))
            return true;
    }
    return false;
}

// The static candidate array is scratch space that each call overwrites; the returned node is what
// callers keep.
path_node_t *NodeNear(const float *point)
{
    static path_query_result_t candidates[PATH_NEAREST_NODES];
    const path_nearest_params_t params = {-2, 192.0f, false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    int count = 0;
    return Path_NearestNode(point, candidates, PATH_NEAREST_NODES, params, &count);
}

void FindSpawnNodes()
{
    // Set before the search, so a map without spawns is looked through and warned about once and
    // not on each drawn node.
    s_reach.looked = true;
    const game_entity_t *first = nullptr;
    for (int i = 0; i < level.num_entities && !first; ++i)
        first = IsMultiplayerSpawn(&g_entities[i]) ? &g_entities[i] : nullptr;
    if (first)
        s_reach.spawn[0] = NodeNear(first->r.currentOrigin);
    const game_entity_t *farthest = nullptr;
    float best = -1.0f;
    for (int i = 0; i < level.num_entities && s_reach.spawn[0]; ++i) {
        const game_entity_t *ent = &g_entities[i];
        if (!IsMultiplayerSpawn(ent))
            continue;
        // The distance is measured from the first spawn's node, not from the spawn entity. With a
        // single spawn on the map that spawn is also the farthest, and both slots get the same
        // node.
        const float d = Vec3DistanceSq(ent->r.currentOrigin, s_reach.spawn[0]->constant.origin);
        if (d > best) {
            best = d;
            farthest = ent;
        }
    }
    if (farthest)
        s_reach.spawn[1] = NodeNear(farthest->r.currentOrigin);
    if (!s_reach.spawn[0] || !s_reach.spawn[1]) {
        Com_PrintWarning(CON_CHANNEL_AI, "WARNING: %s \n", "No MP Spawns found in the map");
        s_reach.off = true;
    }
    s_reach.marks.assign(PATH_MAX_NODES, false);
}

// The checker looks at the node under its cursor, three a frame.
void OfferToReachabilityChecker(path_node_t *node)
{
    if (!s_reach.looked)
        FindSpawnNodes();
    if (s_reach.off || !g_pathData.nodeCount)
        return;
    // The limit of three is tied to level.time, so drawing again at the same level time does not
    // buy more tests.
    if (s_reach.frame != level.time) {
        s_reach.frame = level.time;
        s_reach.checksThisFrame = 0;
    }
    const int index = static_cast<int>(node - g_pathData.nodes);
    // The cursor waits until the draw loop offers its node. With the cursor at 10 and nodes
    // offered in order, 10, 11 and 12 are tested and 13 has to wait for the next frame.
    if (index != s_reach.cursor || s_reach.checksThisFrame >= 3)
        return;
    ++s_reach.checksThisFrame;
    s_reach.cursor = (s_reach.cursor + 1) % static_cast<int>(g_pathData.nodeCount);
    const bool isSpawn = node == s_reach.spawn[0] || node == s_reach.spawn[1];
    // A node is marked when it connects to neither spawn node. The result is written each time the
    // cursor passes, so a mark goes away once the node becomes connected.
    s_reach.marks[index] = !isSpawn && !Path_NodesConnected(node, s_reach.spawn[0]) && !Path_NodesConnected(node, s_reach.spawn[1]);
}

bool ReachabilityMarked(const path_node_t *node)
{
    const size_t index = static_cast<size_t>(node - g_pathData.nodes);
    // The size test covers the time before the spawn lookup, when marks is still empty.
    return index < s_reach.marks.size() && s_reach.marks[index];
}

void DrawNodesAndLinks(const vec3_t view)
{
    const float maxDist = Dvar_GetFloatOr(ai_showNodesDist, 384.0f);
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        if (!PassesDrawType(node))
            continue;
        // A distance of 0 lifts the limit. Height is ignored, so nodes on floors above and below
        // the view are drawn too.
        if (maxDist != 0.0f) {
            const float dx = node->constant.origin[0] - view[0];
            const float dy = node->constant.origin[1] - view[1];
            if (dx * dx + dy * dy > maxDist * maxDist)
                continue;
        }
        const int mode = Dvar_GetInt(ai_showNodes);
        // The modes combine two choices: 2 and 4 add the node numbers, 3 and 4 draw the total link
        // count, and 1 does neither.
        if (mode == 2 || mode == 4) {
            const vec3_t at = {node->constant.origin[0], node->constant.origin[1], node->constant.origin[2] + 16.0f};
            G_DebugText(at, kYellow, LabelScale(view, at), va("%d", static_cast<int>(i)));
        }
        OfferToReachabilityChecker(node);
        // The free time is tested against 0 and not against level.time, so a reservation that has
        // run out still pulses until the field is reset.
        if (node->dynamic.iFreeTime || ReachabilityMarked(node)) {
            vec4_t colour;
            PulseColour(colour);
            Path_DrawNodeInColour(node, colour);
        }
        const int range = DrawnLinkCount(node);
        bool drew = false;
        for (int l = 0; l < range; ++l) {
            if (!LinkInMode(node->constant.Links[l]))
                continue;
            DrawLink(node, node->constant.Links[l]);
            // Set for a link of the draw type even when DrawLink skips it or leaves it to the
            // other node, so the cross marks nodes with no such link at all.
            drew = true;
        }
        if (!drew)
            DrawRedCross(node);
    }
}

// Searches around entity 0 and not around the view. Below 2 it draws the single nearest node, or a
// red circle when there is none; from 2 on, up to that many of the candidates found.
void DrawNearestNodes()
{
    const int n = Dvar_GetInt(ai_showNearestNode);
    static path_query_result_t candidates[PATH_NEAREST_NODES];
    const path_nearest_params_t params = {-1, Dvar_GetFloatOr(ai_showNodesDist, 384.0f), false, ENTITYNUM_NONE, 0.0f, 0.0f,
                                          0};
    int count = 0;
    const float *origin = g_entities[0].r.currentOrigin;
    path_node_t *nearest = Path_NearestNode(origin, candidates, PATH_NEAREST_NODES, params, &count);
    vec3_t view;
    Path_DebugViewPoint(view);
    if (n < 2) {
        if (nearest)
            Path_DrawNode(view, nearest);
        else
            G_DebugCircle(origin, 192.0f, kRed, 1, true, 0);
        return;
    }
    for (int i = 0; i < std::min(n, count); ++i)
        Path_DrawNode(view, candidates[i].node);
}

void DrawVisibility()
{
    const game_entity_t *player = FirstPlayer();
    if (!player || !player->sentient)
        return;
    path_node_t *from = Sentient_NearestNode(player->sentient);
    if (!from)
        return;
    vec3_t view;
    Path_DebugViewPoint(view);
    Path_DrawNode(view, from);
    // Unlike the limit of the node view, a range of 0 here is a real limit and leaves next to
    // nothing to draw.
    const float range = Dvar_GetFloatOr(ai_showVisDataDist, 1000.0f);
    const bool coverOnly = Dvar_GetInt(ai_showVisData) == 2;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        if (node == from || (coverOnly && !((1u << node->constant.type) & PATH_COMBAT_NODE_TYPES)))
            continue;
        const float dx = node->constant.origin[0] - from->constant.origin[0];
        const float dy = node->constant.origin[1] - from->constant.origin[1];
        if (dx * dx + dy * dy > range * range)
            continue;
        const bool visible = Path_NodesVisible(from, node);
        const bool second = Path_NodesSecondRelation(from, node);
        if (!visible && !second)
            continue;
        // Green means both relations hold, red the second relation alone and yellow plain
        // visibility alone.
        G_DebugLine(from->constant.origin, node->constant.origin, visible && second ? kGreen : (second ? kRed : kYellow),
                    1);
    }
}

// The side direction of the width search: square to the line between the points (none when the
// points stand one above the other).
void SideDirection(const vec3_t start, const vec3_t goal, float *side)
{
    float along[2] = {goal[0] - start[0], goal[1] - start[1]};
    side[0] = side[1] = 0.0f;
    if (Vec2Normalize(along) == 0.0f)
        return;
    // A quarter turn to the left: from (0, 0) to (10, 0) along is (1, 0) and the side is (0, 1),
    // so a positive width moves the line to the left of the direction of travel.
    side[0] = -along[1];
    side[1] = along[0];
}

// The line the width search keeps its path near: through the goal moved sideways by the offset,
// along the line between the points.
void DrawWidthLine()
{
    // Turns the side direction back into the line's direction: (0, 1) gives (1, 0). With no side
    // direction both ends fall on the goal and the line is a point.
    const float along[2] = {s_testPath.side[1], -s_testPath.side[0]};
    const float *goal = s_testPath.goal;
    const float w = s_testPath.width;
    const vec3_t centre = {goal[0] + s_testPath.side[0] * w, goal[1] + s_testPath.side[1] * w, goal[2]};
    const float half = kWidthLineLength * 0.5f;
    const vec3_t a = {centre[0] - along[0] * half, centre[1] - along[1] * half, centre[2]};
    const vec3_t b = {centre[0] + along[0] * half, centre[1] + along[1] * half, centre[2]};
    G_DebugLine(a, b, kRed, 1);
}

// One search between the points: the plain search, or the width search, whose side direction and
// offset are read again unless locked.
bool SearchTestPath()
{
    PathFindInput input = {};
    input.pPath = &s_debugPathBuf;
    input.vStartPos = s_testPath.start;
    input.vGoalPos = s_testPath.goal;
    input.bAllowNegotiationLinks = 1;
    input.searchEntNum = ENTITYNUM_NONE;
    if (Dvar_GetBool(ai_debugFindPathDirect))
        return Path_FindPath(&input) != 0;
    // The first width search reads the values even when locked, as there is nothing to keep yet.
    // While locked, the side stays as it was even if start or goal move.
    if (!s_testPath.haveWidth || !Dvar_GetBool(ai_debugFindPathLock)) {
        SideDirection(s_testPath.start, s_testPath.goal, s_testPath.side);
        s_testPath.width = std::clamp(Dvar_GetFloat(ai_debugFindPathWidth), -kMaxWidthOffset, kMaxWidthOffset);
        s_testPath.haveWidth = true;
    }
    return Path_FindPathNearPlane(&input, s_testPath.side, s_testPath.width) != 0;
}

// The simulated walker: it follows the path as an actor would, at a zombie's assumed speed, and
// starts again from the path's start once it reached the end.
void StepWalker()
{
    path_t *path = &s_debugPathBuf;
    if (!Path_Exists(path))
        return;
    TestWalker &walker = s_testPath.walker;
    if (!walker.walking) {
        // The points are stored from goal to start, so the last entry is where the path begins.
        Vec3Copy(path->pts[path->wPathLen - 1].vOrigPoint, walker.origin);
        walker.walking = true;
    }
    Path_UpdateLookahead(path, walker.origin, false, true, true, false);
    const float stepSize = Actor_AssumedSpeed(AI_SPECIES_ZOMBIE) * kWalkerFrameSeconds;
    // Limited by the lookahead distance so that the walker does not run past the point it steers
    // for.
    const float step = std::min(stepSize, path->fLookaheadDist);
    for (int i = 0; i < 3; ++i)
        walker.origin[i] += path->lookaheadDir[i] * step;
    G_DebugBox(walker.origin, kWalkerMins, kWalkerMaxs, 0.0f, kGreen, 1, 0);
    // When the rest of the way fits into one step, the walk ends and the next call puts the walker
    // back at the start.
    if (Path_IsLookaheadAtEnd(path) && path->fLookaheadDist <= stepSize)
        walker.walking = false;
}

void RunTestPath()
{
    const int mode = Dvar_GetInt(ai_debugFindPath);
    // A value out of range prints the help, puts the dvar back to 0 and forgets both points.
    if (mode < 0 || mode > 5) {
        Dvar_SetInt(ai_debugFindPath, 0);
        Com_Printf(CON_CHANNEL_AI, "%s", s_findPathHelp);
        s_testPath = {};
        return;
    }
    const float *me = g_entities[0].r.currentOrigin;
    if (mode == 1 || mode == 4 || mode == 5) {
        Vec3Copy(me, s_testPath.start);
        s_testPath.haveStart = true;
    } else if (mode == 2) {
        Vec3Copy(me, s_testPath.goal);
        s_testPath.haveGoal = true;
    }
    // Identical points give no line to search along, so the step is skipped until one of them
    // moves.
    if (!s_testPath.haveStart || !s_testPath.haveGoal || (s_testPath.start[0] == s_testPath.goal[0] && s_testPath.start[1] == s_testPath.goal[1] && s_testPath.start[2] == s_testPath.goal[2]))
        return;
    if (!s_debugPathValid) {
        Path_Init(&s_debugPathBuf);
        s_debugPathValid = true;
    }
    // Mode 4 searches once and keeps walking that path although its start is still copied from
    // entity 0; the other modes search again on each call.
    if (mode != 4 || !s_testPath.searched) {
        // The old path gives back what it holds (a negotiation user) before the record starts
        // afresh (a script's "findpath" leaves its search-only flag in it).
        Path_Clear(&s_debugPathBuf);
        Path_Init(&s_debugPathBuf);
        s_testPath.found = SearchTestPath();
        s_testPath.searched = true;
    }
    if (!Dvar_GetBool(ai_debugFindPathDirect)) {
        G_DebugLine(s_testPath.start, s_testPath.goal, kYellow, 1);
        DrawWidthLine();
    }
    // Without a path the walker is reset, so it begins at the start of the next path that is
    // found.
    if (!s_testPath.found) {
        s_testPath.walker.walking = false;
        return;
    }
    if (mode == 4 || mode == 5)
        StepWalker();
    Path_DebugDraw(&s_debugPathBuf, s_testPath.start, false);
}

} // namespace

void Path_RegisterDebugStatics()
{
    track_static_alloc(const_cast<vec4_t *>(s_nodeColorTable), sizeof(s_nodeColorTable), "nodeColorTable", TRACK_AI);
    track_static_alloc(&s_debugPathBuf, sizeof(s_debugPathBuf), "debugPathBuf", TRACK_AI);
}

// The target comes before the source in the parameters. From 0.2 to 0.6, t 0.5 gives 0.4, while t
// 3 gives 1.4 and is clamped to 1. The result is limited, not t, so a t outside 0..1 extrapolates
// first.
void ColorLerpClamped(float *out, const float *to, float t, const float *from)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::clamp(from[i] + (to[i] - from[i]) * t, 0.0f, 1.0f);
}

// The same buffer serves the test path, whose next search clears it, so a path left here lasts
// until then.
path_t *Path_DebugPathBuffer()
{
    return &s_debugPathBuf;
}

// Clearing the valid flag makes the next test path call Path_Init first, and the fresh checker
// record makes the next node drawing look up the spawns again.
void Path_ClearDebugPath()
{
    s_debugPathBuf = {};
    s_debugPathValid = false;
    s_testPath = {};
    s_reach = Reachability{};
    s_selectedNode = nullptr;
}

void Path_DebugViewPoint(vec3_t out)
{
    CL_GetSceneViewOrigin(out);
}

void Path_DrawNodeInColour(const path_node_t *node, const float *colour)
{
    const vec3_t mins = {-16.0f, -16.0f, 0.0f};
    const vec3_t maxs = {16.0f, 16.0f, 16.0f};
    G_DebugBox(node->constant.origin, mins, maxs, node->constant.yaw, colour, 1, 0);
}

std::string Path_NodeLabel(const path_node_t *node)
{
    const pathnode_constant_t &c = node->constant;
    std::string label = Path_NodeTypeName(c.type);
    const struct {
        uint32_t flag;
        const char *mark;
    } stances[] = {{PNF_DISABLED, ": DL"}, {PNF_NO_STAND, ":DS"}, {PNF_NO_CROUCH, ":DC"}, {PNF_NO_PRONE, ":DP"}};
    for (const auto &stance : stances) {
        if (c.spawnflags & stance.flag)
            label += stance.mark;
    }
    const bool pillar = c.type == NODE_COVER_PILLAR;
    const bool negotiation = c.type == NODE_NEGOTIATION_BEGIN || c.type == NODE_NEGOTIATION_END;
    // These two flag bits mean different things by node type: on a pillar they read as DR and DL,
    // on a negotiation node 0x800 reads as STRICT. A disabled pillar with 0x400 ends in ": DL:DL",
    // where the space tells the disabled mark apart.
    if (c.spawnflags & 0x800)
        label += pillar ? ":DR" : (negotiation ? ":STRICT" : ":BYNR");
    if (c.spawnflags & 0x400)
        label += pillar ? ":DL" : ":BY";
    return label;
}

// The draw type filter applies here as well, so a selected or nearest node may stay undrawn.
// Path_DrawNodeInColour does not filter.
void Path_DrawNode(const float *viewPoint, const path_node_t *node)
{
    if (!PassesDrawType(node))
        return;
    const float *colour = NodeColour(node);
    Path_DrawNodeInColour(node, colour);
    const vec3_t labelAt = {node->constant.origin[0], node->constant.origin[1], node->constant.origin[2] + 8.0f};
    G_DebugText(labelAt, kYellow, LabelScale(viewPoint, labelAt), Path_NodeLabel(node).c_str());
    if (node->constant.spawnflags & PNF_ANGLEVALID) {
        const vec3_t start = {node->constant.origin[0], node->constant.origin[1], node->constant.origin[2] + 8.0f};
        const vec3_t end = {start[0] + node->constant.forward[0] * 16.0f, start[1] + node->constant.forward[1] * 16.0f,
                            start[2]};
        G_DebugLine(start, end, colour, 1);
    }
    DrawExposureLines(node, colour);
}

void Path_DrawDebug()
{
    vec3_t view;
    Path_DebugViewPoint(view);
    if (s_selectedNode)
        Path_DrawNode(view, s_selectedNode);
    if (Dvar_GetInt(ai_showNodes) > 0)
        DrawNodesAndLinks(view);
    if (Dvar_GetInt(ai_showNearestNode))
        DrawNearestNodes();
    if (Dvar_GetInt(ai_debugFindPath))
        RunTestPath();
    else
        s_testPath = {};
    if (Dvar_GetInt(ai_showVisData))
        DrawVisibility();
    if (ai_showBadPlaces && Dvar_GetBool(ai_showBadPlaces))
        BadPlace_DebugDraw();
}

namespace {

path_node_t *RegisteredNode(int id)
{
    VelmoorObjectKind kind;
    void *object = Velmoor_FindRegistered(id, &kind);
    // The registry holds objects of several kinds, so the kind must match before the cast. It is
    // read after the null test because it has no value of its own here.
    return object && kind == VELMOOR_OBJECT_PATH_NODE ? static_cast<path_node_t *>(object) : nullptr;
}

void ReportMissingNode()
{
    Com_Printf(CON_CHANNEL_OBITUARY,
               "Velmoor Live Update: Can't find pathnode.  Maps out of sync (Velmoor/Game), re-bsp!\n");
}

// An unknown class name leaves the node as it was. Linking comes last because dropping to the
// floor can still move the node.
void UpdateNode(path_node_t *node, const SpawnVar *spawnVar)
{
    const char *classname = "";
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    const int type = Path_FindNodeTypeForClassname(classname);
    if (type < 0)
        return;
    // Carried across the new initialisation, so the flag survives whatever spawnflags the spawn
    // variables bring.
    const uint32_t keep = node->constant.spawnflags & PNF_LINKED_TO_RUNTIME_NODE;
    Path_InitNodeFromSpawnVars(spawnVar, node, type);
    node->constant.spawnflags |= keep;
    Path_DropNodeToFloor(node);
    Path_LinkRuntimeNode(node);
}

void CreateNode(int id, const SpawnVar *spawnVar)
{
    const char *classname = "";
    SpawnVar_GetString(spawnVar, "classname", "", &classname);
    if (Path_FindNodeTypeForClassname(classname) < 0)
        return;
    path_node_t *node = Path_SpawnRuntimeNodeByClassname(spawnVar, classname);
    // No node was made, so nothing is registered and the selection stays as it was.
    if (!node)
        return;
    Path_SpawnNode(spawnVar, node);
    Path_DropNodeToFloor(node);
    Path_LinkRuntimeNode(node);
    // Registering under the command's id is what lets later select, update and delete commands
    // find this node.
    Velmoor_RegisterObject(id, VELMOOR_OBJECT_PATH_NODE, node);
    s_selectedNode = node;
    Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Created new path node\n");
}

} // namespace

void Path_LiveUpdateNode(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
    switch (command->kind) {
    case VELMOOR_CMD_SELECT:
        // A failed lookup also clears the selection, so a following update of the selected node is
        // reported as missing and does not change the node chosen before.
        s_selectedNode = RegisteredNode(command->id);
        if (!s_selectedNode)
            ReportMissingNode();
        break;
    case VELMOOR_CMD_UPDATE_SELECTED:
    case VELMOOR_CMD_UPDATE_FOUND: {
        path_node_t *node = command->kind == VELMOOR_CMD_UPDATE_SELECTED ? s_selectedNode : RegisteredNode(command->id);
        if (node)
            UpdateNode(node, spawnVar);
        else
            ReportMissingNode();
        break;
    }
    case VELMOOR_CMD_ADD:
        CreateNode(command->id, spawnVar);
        break;
    case VELMOOR_CMD_DELETE:
        if (path_node_t *node = RegisteredNode(command->id))
            G_DeleteRunTimePathnode(node);
        // Cleared whichever node was deleted, so the selection cannot point at a removed node.
        s_selectedNode = nullptr;
        break;
    default:
        break;
    }
}

// Forgets the selection alone; the test path and the reachability results stay.
void Path_ClearLiveUpdateSelection()
{
    s_selectedNode = nullptr;
}
