/*
 * Holds the level's node array and takes it through the level's life, from setting up the graph to
 * letting it go. Path_Init clears the counts in g_path, node entities then pair with the nodes of
 * g_pathData in order, and Path_FinishSpawning reports mismatches and raises the count to the
 * whole graph. Whether fast files are loaded decides who owns the data: the world asset's graph is
 * only viewed and corrected, while a loose graph is created and freed here. A node that fails a
 * check becomes NODE_BADNODE in place, so the indices stored in links stay valid.
 */
#include "game/pathnode.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "game/actor_badplace.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "database/db_assettypes.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "game/g_spawnvars.h"
#include "game/path_debug.h"
#include "game/path_dynamic.h"
#include "game/path_graph.h"
#include "game/pathnode_parented.h"
#include "game/pathnode_script.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "game/path_generate.h"
#include "game/path_query.h"

path_data_t g_pathData;
path_globals_t g_path;

namespace {

// Indexed by node type, so the order must follow the enum. A surplus name does not compile, but a
// forgotten one leaves a null pointer at the end.
const char *const s_nodeTypeNames[NODE_NUMTYPES] = {
    "BAD NODE",
    "Path",
    "Cover Stand",
    "Cover Crouch",
    "Cover Crouch Window",
    "Cover Prone",
    "Cover Right",
    "Cover Left",
    "Cover Pillar",
    "Ambush",
    "Exposed",
    "Conceal Stand",
    "Conceal Crouch",
    "Conceal Prone",
    "Reacquire",
    "Balcony",
    "Scripted",
    "Begin",
    "End",
    "Turret",
    "Guard",
};

// A type stands for the bit of its number: type 5 is tested against 32. Types outside 0 to 31
// match nothing, which also keeps the shift within its range.
bool TypeInMask(const path_node_t *node, uint32_t mask)
{
    ASSERT(node);
    const int type = node->constant.type;
    return type >= 0 && type < 32 && ((1u << type) & mask);
}

bool UseFastFiles()
{
    return IsFastFileLoad();
}

// False while the dvar has not been registered.
bool ConnectingPaths()
{
    return g_connectpaths && Dvar_GetInt(g_connectpaths) != 0;
}

// The compiled node's name members that the entity string may correct, by key.
struct NodeStringKey {
    const char *key;
    uint16_t pathnode_constant_t::*member;
};
// CorrectCompiledNode and ForgetGameStrings both walk this table, so a key added here is corrected
// at spawn and cleared at shutdown.
const NodeStringKey s_nodeStringKeys[] = {
    {"target", &pathnode_constant_t::target},
    {"targetname", &pathnode_constant_t::targetname},
    {"script_linkname", &pathnode_constant_t::script_linkname},
    {"script_noteworthy", &pathnode_constant_t::script_noteworthy},
};

void CorrectNodeString(path_node_t *node, uint16_t pathnode_constant_t::*member, const char *value)
{
    uint16_t &field = node->constant.*member;
    // A name that matches apart from case keeps the string it has. Otherwise the field takes a
    // string held under SCR_SYS_GAME, the user by which ForgetGameStrings recognises it.
    if (field && !I_stricmp(SL_ConvertToString(field), value))
        return;
    field = static_cast<uint16_t>(SL_GetStringForGame(value, SCR_SYS_GAME));
}

// With fast files the compiled node is only corrected from the entity string.
void CorrectCompiledNode(path_node_t *node, const char *key, const char *value)
{
    for (const NodeStringKey &row : s_nodeStringKeys) {
        if (!I_stricmp(key, row.key)) {
            CorrectNodeString(node, row.member, value);
            return;
        }
    }
    if (!I_stricmp(key, "radius")) {
        if (std::sscanf(value, "%f", &node->constant.radius) != 1)
            Com_Error(ERR_DROP, "Malformed '%s' float field for node '%s'\n", key, value);
    } else if (!I_stricmp(key, "origin")) {
        vec3_t origin;
        if (std::sscanf(value, "%f %f %f", &origin[0], &origin[1], &origin[2]) != 3)
            Com_Error(ERR_DROP, "Malformed origin for path node '%s'\n", value);
        // Dropping a plain node to the floor changes only its height, so x and y alone are
        // compared. A difference is counted for the report in Path_FinishSpawning; the compiled
        // origin stays.
        if (origin[0] != node->constant.origin[0] || origin[1] != node->constant.origin[1])
            ++g_path.originErrors;
    }
}

void ApplySpawnVars(const SpawnVar *spawnVar, path_node_t *node)
{
    ASSERT(spawnVar->spawnVarsValid);
    if (!UseFastFiles())
        return;
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
        CorrectCompiledNode(node, spawnVar->spawnVars[i][0], spawnVar->spawnVars[i][1]);
}

// The node that a node entity decorates; null when it is dropped or surplus.
path_node_t *NodeForEntity(path_node_t *node)
{
    // At the limit the entity is counted as dropped, so that the message can give the number of
    // nodes the map asks for.
    if (g_path.actualNodeCount >= static_cast<uint32_t>(PATH_MAX_NODES)) {
        ++g_path.droppedNodes;
        Com_Printf(CON_CHANNEL_AI, "PATH_MAX_NODES (%i) exceeded.  Nodecount: %d\n", PATH_MAX_NODES,
                   static_cast<int>(g_path.actualNodeCount + g_path.droppedNodes));
        return nullptr;
    }
    // With fast files a surplus entity is counted for the later report; with loose nodes the test
    // below turns it away without a count.
    if (UseFastFiles() && g_path.actualNodeCount == g_pathData.nodeCount) {
        ++g_path.extraNodes;
        return nullptr;
    }
    if (!node) {
        if (g_path.actualNodeCount >= g_pathData.nodeCount)
            return nullptr;
        // Pairing goes by order alone: the third node entity gets index 2. One entity missing from
        // the string shifts the ones after it to the wrong nodes.
        return &g_pathData.nodes[g_path.actualNodeCount++];
    }
    // A node handed in raises the count only when it is the last of the array, so spawning an
    // earlier one again leaves the count as it is.
    if (node == &g_pathData.nodes[g_pathData.nodeCount - 1])
        ++g_path.actualNodeCount;
    return node;
}

void FinishNegotiationNode(path_node_t *node)
{
    // The name check turns a node without an animscript into NODE_BADNODE, so the flag is tested
    // first to leave traverse field nodes untouched.
    if ((node->constant.spawnflags & PNF_TRAVERSE_FIELD) || !Path_CheckNodeNamesAnimscript(node))
        return;
    if (g_connectpaths && Dvar_GetInt(g_connectpaths) > 1)
        return;
    // A fast file's nodes took their scripts while the game scripts loaded; loose nodes take the
    // ones loaded then for the names their entities give.
    if (!UseFastFiles())
        node->constant.animscriptHandle = GScr_FindTraverseScript(SL_ConvertToString(node->constant.animscript));
    // The script handle must be in place by now, since a node without one is made bad here.
    Path_CheckTraverseScript(node);
}

// The same contents as PATH_TRACE_CONTENTS, so nodes settle on what the prediction trace walks on.
constexpr int PATH_FLOOR_CONTENTS = 0x820011;

void PrintNodeError(const path_node_t *node, const char *what)
{
    const float *o = node->constant.origin;
    Com_PrintError(CON_CHANNEL_AI, "ERROR: Pathnode (%s) at (%g %g %g) %s\n", Path_NodeTypeName(node->constant.type),
                   o[0], o[1], o[2], what);
}

// The capsule stands on the given point: its bottom is at the point's height and it reaches 15
// units to the sides.
void TraceNodeCapsule(TraceResults *trace, const vec3_t start, const vec3_t end, float height)
{
    const vec3_t mins = {-15.0f, -15.0f, 0.0f};
    const vec3_t maxs = {15.0f, 15.0f, height};
    IgnoreEntParams params;
    IgnoreEntParams_Init(&params);
    G_TraceCapsule(trace, start, mins, maxs, end, ENTITYNUM_NONE, PATH_FLOOR_CONTENTS, &params);
}

// The base nodes are a parallel array with the same indices, so a change of a node's origin or
// type has to be copied over. The type is stored as a bit: type 4 becomes 16.
void UpdateBaseNode(const path_node_t *node)
{
    if (!g_pathData.basenodes)
        return;
    path_base_node_t &base = g_pathData.basenodes[node - g_pathData.nodes];
    Vec3Copy(node->constant.origin, base.origin);
    base.type = (1u << node->constant.type) | ((node->constant.spawnflags & PNF_DONTLINK) ? static_cast<uint32_t>(PATH_BASENODE_DONTLINK) : 0u);
}

// A riding node starts from where its parent is now.
void PlaceOnCurrentParent(path_node_t *node)
{
    const path_parented_node_t *record = Path_GetParentedNode(node);
    // A node whose parent is the world does not move, and its origin stands.
    if (record->parentEntNum == ENTITYNUM_WORLD)
        return;
    const game_entity_t *parent = &g_entities[record->parentEntNum];
    vec3_t axis[3];
    AnglesToAxis(parent->r.currentAngles, axis);
    vec3_t offset;
    // The offset is kept in the parent's own axes, so it is turned by the parent's present angles
    // before the parent's origin is added.
    AxisTransformVector(axis, record->localOffset, offset);
    Vec3Add(parent->r.currentOrigin, offset, node->constant.origin);
}

// Drops every node of the kind; dynamic path blockers take no part in the first pass.
void DropNodesWithParentFlag(bool canParent)
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        if (((node->constant.spawnflags & PNF_CAN_PARENT) != 0) == canParent)
            Path_DropNodeToFloor(node);
    }
}

// The names the entity string gave compiled nodes go with the game's strings; the world asset
// keeps its own.
void ForgetGameStrings()
{
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        for (const NodeStringKey &row : s_nodeStringKeys) {
            uint16_t &field = g_pathData.nodes[i].constant.*row.member;
            // Strings without the game's user bit belong to the asset and must survive into the
            // next level.
            if (field && (SL_GetUser(field) & SCR_SYS_GAME))
                field = 0;
        }
    }
}

} // namespace

void Path_RegisterStaticMemory()
{
    track_static_alloc(&g_path, sizeof(g_path), "g_path", TRACK_AI);
    track_static_alloc(g_nearestNodes, sizeof(g_nearestNodes), "g_nearestNodes", TRACK_AI);
    track_static_alloc(const_cast<char **>(s_nodeTypeNames), sizeof(s_nodeTypeNames), "nodeStringTable", TRACK_AI);
    Path_RegisterGenerateStatics();
    Path_RegisterDebugStatics();
}

// Keeps the pointer without copying, so the array must live as long as the graph is in use.
void Path_SetNodes(path_node_t *nodes, int count)
{
    ASSERT(count >= 0 && count <= PATH_MAX_NODES);
    g_pathData.nodes = nodes;
    g_pathData.nodeCount = static_cast<uint32_t>(count);
    // Marks where run-time nodes begin, see Path_IsRuntimeNode.
    g_pathData.originalNodeCount = static_cast<uint32_t>(count);
    g_path.actualNodeCount = static_cast<uint32_t>(count);
}

path_node_t *Path_ConvertIndexToNode(int index)
{
    // The bound is the number of nodes spawned so far, not the size of the graph. While entities
    // are still spawning, a node whose turn has not come fails the assertion.
    ASSERT_MSG(index >= 0 && index < static_cast<int>(g_path.actualNodeCount),
               "nodeIndex doesn't index g_path.actualNodeCount\n\t%i not in [0, %i)", index,
               static_cast<int>(g_path.actualNodeCount));
    return &g_pathData.nodes[index];
}

int Path_ConvertNodeToIndex(const path_node_t *node)
{
    // The pointer must point into the current node array; one from another array gives a
    // meaningless index.
    const int index = static_cast<int>(node - g_pathData.nodes);
    ASSERT_MSG(index >= 0 && index < static_cast<int>(g_path.actualNodeCount),
               "nodeIndex doesn't index g_path.actualNodeCount\n\t%i not in [0, %i)", index,
               static_cast<int>(g_path.actualNodeCount));
    return index;
}

const char *Path_NodeTypeName(int type)
{
    ASSERT(type >= 0 && type < NODE_NUMTYPES);
    return s_nodeTypeNames[type];
}

bool Path_IsRuntimeNode(const path_node_t *node)
{
    // With 200 original nodes, index 200 is the first run-time node.
    return Path_ConvertNodeToIndex(node) >= static_cast<int>(g_pathData.originalNodeCount);
}

bool Path_IsLinkLengthUsable(float length)
{
    // Zero is a usable length, while a negative or infinite one or one that is no number is not.
    return std::isfinite(length) && length >= 0.0f;
}

// Zero means that the caller gives no size, and a value that is no number fails both comparisons;
// the prediction trace then falls back to its default box.
bool Path_IsUnitSizeGiven(float size)
{
    return size > 0.0f && size <= PATH_WORLD_HALF_SIZE;
}

void Path_CheckStoredSpawnflags(path_node_t *node)
{
    pathnode_constant_t *c = &node->constant;
    // Only the graph's own run-time linking marks a node whose links are a run-time block.
    if ((c->spawnflags & PNF_LINKED_TO_RUNTIME_NODE) && !Path_IsRuntimeLinkBlock(c->Links))
        c->spawnflags &= ~static_cast<uint32_t>(PNF_LINKED_TO_RUNTIME_NODE);
    const uint32_t noStance = PNF_NO_STAND | PNF_NO_CROUCH | PNF_NO_PRONE;
    // Path_GetNodeAllowedStances would end up with no stance for such a node and fail its
    // assertion.
    if ((c->spawnflags & noStance) == noStance) {
        Com_PrintError(CON_CHANNEL_AI, "node at (%f %f %f) has no allowed stances; allowing all instead\n",
                       c->origin[0], c->origin[1], c->origin[2]);
        c->spawnflags &= ~noStance;
    }
}

bool Path_IsAngleValidNode(const path_node_t *node)
{
    ASSERT(node);
    return (node->constant.spawnflags & PNF_ANGLEVALID) != 0;
}

bool Path_IsCombatNode(const path_node_t *node)
{
    return TypeInMask(node, PATH_COMBAT_NODE_TYPES);
}

bool Path_IsPathStanceNode(const path_node_t *node)
{
    // The mask lists the exceptions, so a type outside 0 to 31 counts as a stance node here,
    // though it fails the other type tests.
    return !TypeInMask(node, PATH_NON_STANCE_NODE_TYPES);
}

bool Path_IsCoverOrTurretNode(const path_node_t *node)
{
    return TypeInMask(node, PATH_COVER_OR_TURRET_NODE_TYPES);
}

bool Path_IsCornerNode(const path_node_t *node)
{
    return node->constant.type == NODE_COVER_RIGHT || node->constant.type == NODE_COVER_LEFT;
}

int Path_GetNodeAllowedStances(const path_node_t *node)
{
    // Bit 1 is standing, 2 crouching and 4 prone. A node that forbids standing and prone starts at
    // 6, loses 4 and returns 2.
    int stances = (node->constant.spawnflags & PNF_NO_STAND) ? 6 : 7;
    if (node->constant.spawnflags & PNF_NO_CROUCH)
        stances &= ~2;
    if (node->constant.spawnflags & PNF_NO_PRONE)
        stances &= ~4;
    ASSERT_MSG(stances, "(node->constant.spawnflags) = %i", node->constant.spawnflags);
    return stances;
}

// Corner nodes are turned a quarter: a right cover at yaw 90 gives 0 and a left one 180. The
// result is not wrapped, so a left cover at 300 gives 390.
float Path_GetNodeYawForCover(const path_node_t *node)
{
    if (node->constant.type == NODE_COVER_RIGHT)
        return node->constant.yaw - 90.0f;
    if (node->constant.type == NODE_COVER_LEFT)
        return node->constant.yaw + 90.0f;
    return node->constant.yaw;
}

void Path_SetNodeYaw(path_node_t *node, float yaw)
{
    node->constant.yaw = yaw;
    const float radians = yaw * (static_cast<float>(M_PI) / 180.0f);
    node->constant.forward[0] = std::cos(radians);
    node->constant.forward[1] = std::sin(radians);
}

// Starts after the given node, or at the first one for null, so passing the last result back in
// walks through the matches until null is returned.
path_node_t *Path_NextNodeOfTypes(const path_node_t *node, uint32_t typeMask)
{
    for (uint32_t i = node ? static_cast<uint32_t>(node - g_pathData.nodes) + 1 : 0; i < g_pathData.nodeCount; ++i) {
        if (TypeInMask(&g_pathData.nodes[i], typeMask))
            return &g_pathData.nodes[i];
    }
    return nullptr;
}

path_node_t *Path_FirstNodeOfTypes(uint32_t typeMask)
{
    return Path_NextNodeOfTypes(nullptr, typeMask);
}

void Path_Init(bool restart)
{
    if (!UseFastFiles()) {
        Path_ResetNodeData(restart);
        // On a restart the nodes are not created a second time.
        if (!restart)
            Path_CreateNodes();
    } else {
        Path_UseWorldGraph(gameWorldMp.path);
    }
    // Cleared once the graph is in place, so that entities count up from zero. A full count, as
    // Path_SetNodes leaves it, would make the first node entity look surplus.
    g_path = {};
    Path_ClearDebugPath();
    BadPlace_Clear();
}

bool Path_CheckNodeNamesAnimscript(path_node_t *node)
{
    if (node->constant.animscript)
        return true;
    const float *o = node->constant.origin;
    Com_PrintError(CON_CHANNEL_AI, "ERROR: Pathnode (%s) at (%g %g %g) has no animscript specified\n",
                   Path_NodeTypeName(node->constant.type), o[0], o[1], o[2]);
    // Changed after the message, which still has to name the old type. The other checks that make
    // a node bad keep the same order.
    node->constant.type = NODE_BADNODE;
    return false;
}

void Path_CheckTraverseScript(path_node_t *node)
{
    if (node->constant.animscriptHandle)
        return;
    const float *o = node->constant.origin;
    const char *name = SL_ConvertToString(node->constant.animscript);
    Com_PrintError(CON_CHANNEL_AI, "ERROR: Pathnode (%s) at (%g %g %g) cannot find animscript '%s'\n",
                   Path_NodeTypeName(node->constant.type), o[0], o[1], o[2], name);
    node->constant.type = NODE_BADNODE;
}

// Pairs a node entity with its node, applies its keys and finishes what depends on the type. A
// null node means the next one in order.
void Path_SpawnNode(const SpawnVar *spawnVar, path_node_t *given)
{
    if (g_spawnai && !Dvar_GetBool(g_spawnai))
        return;
    path_node_t *node = NodeForEntity(given);
    if (!node)
        return;
    if (g_path.actualNodeCount > g_pathData.nodeCount) {
        node->dynamic = {};
        node->search = {};
    }
    // While paths are being connected, the entity's keys and script variables are left out.
    if (!ConnectingPaths()) {
        ApplySpawnVars(spawnVar, node);
        G_SetPathnodeScriptVariables(spawnVar, node);
    }
    // Passing the node its own yaw looks idle but brings forward into line with it.
    Path_SetNodeYaw(node, node->constant.yaw);
    ASSERT(node->constant.type >= 0 && node->constant.type < NODE_NUMTYPES);
    if (node->constant.type == NODE_NEGOTIATION_BEGIN)
        FinishNegotiationNode(node);
    else if (node->constant.type == NODE_TURRET)
        node->dynamic.turretEntNum = -1;
}

// Looks for the floor under the node and moves the node there, or makes it NODE_BADNODE when it
// stands in solid, has no floor within 256 units or fails to attach to its parent.
void Path_DropNodeToFloor(path_node_t *node, bool updateOnly)
{
    const bool riding = Path_MovingPathsEnabled() && (node->constant.spawnflags & PNF_CAN_PARENT);
    if (riding)
        PlaceOnCurrentParent(node);
    // A trace from a place that is no number, or beyond the world, has no floor to find.
    if (!Path_IsOriginInWorld(node->constant.origin)) {
        PrintNodeError(node, "is outside the world");
        node->constant.type = NODE_BADNODE;
        UpdateBaseNode(node);
        return;
    }
    TraceResults trace;
    vec3_t start;
    vec3_t end;
    Vec3Copy(node->constant.origin, start);
    Vec3Copy(node->constant.origin, end);
    // Starting a unit higher keeps a node that lies exactly on the floor from starting in solid.
    // The sweep is thus 257 units long: a fraction of 0.5 puts the node 127.5 below its old
    // origin.
    start[2] += 1.0f;
    end[2] -= 256.0f;
    TraceNodeCapsule(&trace, start, end, 30.0f);
    if (trace.startsolid || trace.allsolid) {
        PrintNodeError(node, "is in solid");
        node->constant.type = NODE_BADNODE;
    } else if (trace.fraction >= 1.0f) {
        PrintNodeError(node, "is floating");
        node->constant.type = NODE_BADNODE;
    } else {
        vec3_t hit;
        for (int axis = 0; axis < 3; ++axis)
            hit[axis] = start[axis] + trace.fraction * (end[axis] - start[axis]);
        // Read before the trace result is used again below. A riding node needs the entity it
        // landed on as its parent.
        const int hitEntNum = Trace_GetEntityHitId(&trace);
        // The floor was searched with a capsule 30 high, but the resting place must hold one of
        // 48: a floor with a ceiling 40 above it is refused as solid.
        TraceNodeCapsule(&trace, hit, hit, 48.0f);
        if (trace.startsolid || trace.allsolid) {
            PrintNodeError(node, "is in solid");
            node->constant.type = NODE_BADNODE;
        } else if (!riding) {
            Vec3Copy(hit, node->constant.origin);
        } else if (!Path_SetupParentedNode(node, hitEntNum, hit, updateOnly)) {
            const float *o = node->constant.origin;
            Com_PrintError(CON_CHANNEL_AI, "ERROR: Failed to setup parented pathnode (%g %g %g)\n", o[0], o[1], o[2]);
            node->constant.type = NODE_BADNODE;
        }
    }
    // Also copies a bad type into the base nodes, which is why the early return above makes the
    // same call.
    UpdateBaseNode(node);
}

void Path_DropNodesToFloor()
{
    std::vector<std::pair<game_entity_t *, int>> blockers;
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && (ent->flags & FL_DYNAMIC_PATH_BLOCKER)) {
            blockers.emplace_back(ent, ent->r.contents);
            // Without contents an entity stops no trace, so plain nodes fall through dynamic
            // blockers to what lies beneath. The old value is kept for the restore.
            ent->r.contents = 0;
        }
    }
    DropNodesWithParentFlag(false);
    for (const auto &[ent, contents] : blockers)
        ent->r.contents = contents;
    // The blockers must be solid again by now, because nodes that can take a parent may come to
    // rest on them.
    DropNodesWithParentFlag(true);
}

void Path_InitLinkCounts()
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t &node = g_pathData.nodes[i];
        // The live count starts at the full total, which agrees with the disconnect counts cleared
        // below; the two are reset together.
        node.dynamic.wLinkCount = static_cast<int16_t>(node.constant.totalLinkCount);
        if (ai_debug_dynamic_nodes && Dvar_GetBool(ai_debug_dynamic_nodes))
            Com_Printf(CON_CHANNEL_PHYS, "Path_InitLinkCounts: links 0x%X: %d %d\n",
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(&node)), node.dynamic.wLinkCount,
                       node.constant.totalLinkCount);
        for (uint16_t l = 0; l < node.constant.totalLinkCount; ++l) {
            node.constant.Links[l].disconnectCount = 0;
            std::memset(node.constant.Links[l].ubBadPlaceCount, 0, sizeof(node.constant.Links[l].ubBadPlaceCount));
        }
    }
}

// A link the two-way check counts: not ignored, to a node in use.
static bool Path_IsCheckedLink(const pathlink_t &link)
{
    return !(link.flags & PLF_IGNORED) && g_pathData.nodes[link.nodeNum].constant.type != NODE_BADNODE;
}

static bool Path_LinksBack(const path_node_t *from, const path_node_t *to)
{
    // Links store their target as a 16-bit index, hence the conversion for the comparison.
    const uint16_t index = static_cast<uint16_t>(from - g_pathData.nodes);
    for (uint16_t l = 0; l < to->constant.totalLinkCount; ++l) {
        const pathlink_t &back = to->constant.Links[l];
        // A link of negative length does not count as a way back.
        if (back.nodeNum == index && back.fDist >= 0.0f && !(back.flags & PLF_IGNORED))
            return true;
    }
    return false;
}

// One link that is answered from the other side is enough, however many others run one way.
static bool Path_HasTwoWayLink(const path_node_t *node)
{
    for (uint16_t l = 0; l < node->constant.totalLinkCount; ++l) {
        const pathlink_t &link = node->constant.Links[l];
        if (Path_IsCheckedLink(link) && Path_LinksBack(node, &g_pathData.nodes[link.nodeNum]))
            return true;
    }
    return false;
}

void Path_CheckOneWayLinks()
{
    if (ConnectingPaths())
        return;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t *node = &g_pathData.nodes[i];
        const int type = node->constant.type;
        // Negotiation nodes are exempt, as a traversal may lead one way. Of the rest, a node
        // without links fails like one with unanswered links.
        if (type == NODE_BADNODE || type == NODE_NEGOTIATION_BEGIN || type == NODE_NEGOTIATION_END ||
            Path_HasTwoWayLink(node))
            continue;
        const float *o = node->constant.origin;
        Com_PrintError(CON_CHANNEL_AI, "ERROR: Pathnode (%s) index (%d) at (%g %g %g) has only one-way links\n",
                       Path_NodeTypeName(type), static_cast<int>(i), o[0], o[1], o[2]);
        node->constant.type = NODE_BADNODE;
    }
}

void Path_InitDynamicState()
{
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t &node = g_pathData.nodes[i];
        node.dynamic = {};
        node.search = {};
        // The cosine and sine of such a yaw would be no numbers either and spread through forward,
        // so the node faces 0 and loses its valid-angle flag.
        if (!std::isfinite(node.constant.yaw)) {
            PrintNodeError(&node, "has an angle that is no number; it faces 0 instead");
            node.constant.yaw = 0.0f;
            node.constant.spawnflags &= ~static_cast<uint32_t>(PNF_ANGLEVALID);
        }
        Path_SetNodeYaw(&node, node.constant.yaw);
        // Set after the dynamic part was zeroed, since 0 would be a real entity number.
        node.dynamic.turretEntNum = -1;
    }
    // Has to follow the loop, which zeroes the dynamic part and the link count in it.
    Path_InitLinkCounts();
}

void Path_FinishSpawning()
{
    if (g_path.originErrors)
        Com_PrintError(CON_CHANNEL_ERROR,
                       "There are %d path node origins that don't match.  If this number is higher than expected then "
                       "you may want to recompile the map before using ZeDidIzor..\n",
                       static_cast<int>(g_path.originErrors));
    if (g_path.extraNodes)
        Com_PrintError(CON_CHANNEL_AI,
                       "There are %d extra path nodes in the entity string.  Ignoring extra path nodes, and some of "
                       "the key value pairs are likely mapped to the wrong nodes.\n",
                       static_cast<int>(g_path.extraNodes));
    if (g_path.actualNodeCount < g_pathData.nodeCount)
        Com_PrintError(CON_CHANNEL_AI,
                       "There %d less path nodes in the entity string than in the compiled map.  Some of the key "
                       "value pairs are likely mapped to the wrong nodes.\n",
                       static_cast<int>(g_pathData.nodeCount - g_path.actualNodeCount));
    // From here on the index conversions accept the whole graph, including nodes that no entity
    // claimed. With 120 compiled nodes and 118 entities the message reports 2 less and the count
    // becomes 120.
    g_path.actualNodeCount = g_pathData.nodeCount;
}

void Path_Shutdown()
{
    BadPlace_Shutdown();
    Path_CheckDisconnectPool();
    Path_ClearResizedLinks(false);
    if (UseFastFiles())
        ForgetGameStrings();
    Path_FreeNodeScriptObjects();
    // Loose nodes hold their own strings, which are released while the node array still exists.
    if (!UseFastFiles()) {
        for (uint32_t i = 0; i < g_path.actualNodeCount; ++i)
            Path_ReleaseNodeStrings(&g_pathData.nodes[i]);
    }
    // Zeroed only now, because the string loops above run up to this count.
    g_path.actualNodeCount = 0;
    // Its points and chosen node lie in the graph that goes now.
    Path_ClearDebugPath();
    g_path.extraNodes = 0;
    g_path.originErrors = 0;
    // The world asset's graph stays with its zone; only the level's view of it goes.
    if (!UseFastFiles())
        Path_FreeGraph();
    else
        g_pathData = {};
}

void Path_ForEachNode(void *context, void (*callback)(void *context, path_node_t *node))
{
    ASSERT(callback);
    // With fast files the world asset is read directly, so the walk also works after Path_Shutdown
    // has emptied g_pathData.
    const path_data_t &world = UseFastFiles() ? gameWorldMp.path : g_pathData;
    for (uint32_t i = 0; i < world.nodeCount; ++i)
        callback(context, &world.nodes[i]);
}

void G_SpawnPathNode(const SpawnVar *spawnVar, const char *classname)
{
    // A loose node is built from its class name before the call below pairs it by order. The dvar
    // test matches the one in Path_SpawnNode, so both steps run or neither does.
    if (!UseFastFiles() && (!g_spawnai || Dvar_GetBool(g_spawnai)))
        Path_SpawnNodeByClassname(spawnVar, classname);
    Path_SpawnNode(spawnVar, nullptr);
}
