/*
 * Keeps the path graph of a map in memory: fills nodes from spawn variables, loads or saves their
 * links and bit tables as a lump, and builds the tree that sorts nodes by place. Storage sits in
 * s_pathStatic while g_pathData holds pointers into it, so the two change together. Nodes come
 * first, then Path_InitGraph either generates the links or loads them, and both a loaded lump and
 * a finished link list go through Path_MakeLinksPermanent. A graph that arrives ready made is
 * checked by Path_CheckWorldGraph and then used in place. When links cannot be loaded, the nodes
 * stay but lose their links, and a stored text says why.
 */
#include "game/path_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "game/actor_badplace.h"
#include "game/g_dvars.h"
#include "game/g_spawnvars.h"
#include "game/g_local.h"
#include "game/path_claims.h"
#include "game/path_debug.h"
#include "game/path_dynamic.h"
#include "game/path_generate.h"
#include "live/live_steam.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/files.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_init.h"
#include "universal/assertive.h"

namespace {

// The graph's storage for the map; released at map end.
struct PathStatic {
    // Sized to PATH_MAX_NODES at once by Path_CreateNodes, so adding nodes does not move them and
    // node pointers stay good.
    std::vector<path_node_t> nodes;
    std::vector<path_base_node_t> basenodes;
    // The links of the nodes in node order; a node's constant.Links points into this array.
    std::vector<pathlink_t> links;
    // Node numbers in the order the tree sorted them; the leaves point into this array, so it must
    // not be resized while the tree is in use.
    std::vector<uint16_t> nodeIndices;
    // Children are raw pointers into this vector, so it may not grow past what was reserved.
    std::vector<path_tree_node_t> tree;
    std::vector<uint8_t> vis;
    std::vector<uint8_t> smooth;
    // Null while the graph is usable; the text is not copied.
    const char *graphError;
};
PathStatic s_pathStatic;

const char *const s_noPathsText =
    "\n\nMap does not have paths generated.\nRun the game with \"g_connectpaths 1\" to generate paths.\nRun the "
    "game with \"g_connectpaths 2\" to generate paths and auto quit.\n";

// Indexed by node type. The entry at index 0 is null and cannot be compared, so the lookup starts
// at NODE_PATHNODE.
const char *const s_nodeClassnames[NODE_NUMTYPES] = {
    nullptr,
    "node_pathnode",
    "node_cover_stand",
    "node_cover_crouch",
    "node_cover_crouch_window",
    "node_cover_prone",
    "node_cover_right",
    "node_cover_left",
    "node_cover_pillar",
    "node_ambush",
    "node_exposed",
    "node_concealment_stand",
    "node_concealment_crouch",
    "node_concealment_prone",
    "node_reacquire",
    "node_balcony",
    "node_scripted",
    "node_negotiation_begin",
    "node_negotiation_end",
    "node_turret",
    "node_guard",
};

// Stance bits a node of the type may not carry.
uint32_t ForbiddenFlagsForType(int type)
{
    // A type made for one stance loses the flag that would refuse that stance, whatever the map's
    // spawnflags say.
    switch (type) {
    case NODE_COVER_STAND:
    case NODE_CONCEALMENT_STAND:
    case NODE_BALCONY:
        return PNF_NO_STAND;
    case NODE_COVER_CROUCH:
    case NODE_COVER_CROUCH_WINDOW:
    case NODE_CONCEALMENT_CROUCH:
    case NODE_TURRET:
        return PNF_NO_CROUCH;
    case NODE_COVER_PRONE:
    case NODE_CONCEALMENT_PRONE:
        return PNF_NO_PRONE;
    // Not a stance: a negotiation pair is there to be linked, so a flag against linking is taken
    // off.
    case NODE_NEGOTIATION_BEGIN:
    case NODE_NEGOTIATION_END:
        return PNF_DONTLINK;
    default:
        return 0;
    }
}

enum NodeKeyKind { KEY_STRING, KEY_ORIGIN, KEY_ANGLES, KEY_FLOAT, KEY_INT, KEY_FLAG };

// Says where in pathnode_constant_t a key's value goes and how to read it; flag is used by
// KEY_FLAG rows alone.
struct NodeKey {
    const char *key;
    NodeKeyKind kind;
    size_t offset;
    uint32_t flag;
};

#define NODE_FIELD(m) offsetof(pathnode_constant_t, m)
const NodeKey s_nodeKeys[] = {
    {"targetname", KEY_STRING, NODE_FIELD(targetname), 0},
    {"target", KEY_STRING, NODE_FIELD(target), 0},
    {"animscript", KEY_STRING, NODE_FIELD(animscript), 0},
    {"script_noteworthy", KEY_STRING, NODE_FIELD(script_noteworthy), 0},
    {"script_linkname", KEY_STRING, NODE_FIELD(script_linkname), 0},
    {"origin", KEY_ORIGIN, NODE_FIELD(origin), 0},
    {"angles", KEY_ANGLES, NODE_FIELD(yaw), 0},
    {"radius", KEY_FLOAT, NODE_FIELD(radius), 0},
    {"minusedistsq", KEY_FLOAT, NODE_FIELD(minUseDistSq), 0},
    {"spawnflags", KEY_INT, NODE_FIELD(spawnflags), 0},
    {"type", KEY_INT, NODE_FIELD(type), 0},
    {"nodoublewide", KEY_FLAG, NODE_FIELD(spawnflags), PNF_NO_DOUBLE_WIDE},
    {"noquadrotor", KEY_FLAG, NODE_FIELD(spawnflags), PNF_NO_QUADROTOR},
};
#undef NODE_FIELD

// Floats and vectors that are not finite are refused as values of the block.
void ApplyNodeKey(const SpawnVar *spawnVar, const NodeKey &row, pathnode_constant_t *c, const char *value)
{
    // The target is found by byte offset, so a row's kind has to match the size and type of its
    // field.
    uint8_t *field = reinterpret_cast<uint8_t *>(c) + row.offset;
    switch (row.kind) {
    case KEY_STRING: {
        // The 16-bit string number stored here holds a reference, which Path_ReleaseNodeStrings
        // gives back.
        const uint16_t s = static_cast<uint16_t>(SL_GetString(value, 0));
        std::memcpy(field, &s, sizeof(s));
        break;
    }
    case KEY_ORIGIN: {
        // Read as given: a node that cannot stand where the map puts it (far out or at no number)
        // becomes a bad node with its error line when the nodes drop to the floor.
        float *v = reinterpret_cast<float *>(field);
        v[0] = v[1] = v[2] = 0.0f;
        std::sscanf(value, "%f %f %f", &v[0], &v[1], &v[2]);
        break;
    }
    case KEY_ANGLES: {
        float a[3] = {};
        std::sscanf(value, "%f %f %f", &a[0], &a[1], &a[2]);
        // A yaw that is no number gives the node no angle.
        if (!std::isfinite(a[1]))
            break;
        // Brings the yaw to a positive turn or zero: -90 becomes 270 and 450 becomes 90. A given
        // yaw of -1 becomes 359, so it cannot be mistaken for the -1 that
        // Path_InitNodeFromSpawnVars uses as "no angle".
        float yaw = std::fmod(a[1], 360.0f);
        if (yaw < 0.0f)
            yaw += 360.0f;
        std::memcpy(field, &yaw, sizeof(yaw));
        break;
    }
    case KEY_FLOAT: {
        const float f = SpawnVar_ParseFloat(spawnVar, row.key, value);
        std::memcpy(field, &f, sizeof(f));
        break;
    }
    case KEY_INT: {
        const int32_t i = std::atoi(value);
        std::memcpy(field, &i, sizeof(i));
        break;
    }
    // Changes one bit and leaves the rest of the spawnflags as they are; a value of 0 clears a bit
    // set earlier.
    case KEY_FLAG:
        if (std::atoi(value))
            c->spawnflags |= row.flag;
        else
            c->spawnflags &= ~row.flag;
        break;
    }
}

void ApplyNodeKeys(const SpawnVar *spawnVar, pathnode_constant_t *c)
{
    // Keys match without regard to case and unknown ones are passed over. The variables are
    // applied in their own order, not the table's, so of a repeated key the last value stands.
    for (int i = 0; i < spawnVar->numSpawnVars; ++i) {
        for (const NodeKey &row : s_nodeKeys) {
            if (!I_stricmp(spawnVar->spawnVars[i][0], row.key)) {
                ApplyNodeKey(spawnVar, row, c, spawnVar->spawnVars[i][1]);
                break;
            }
        }
    }
}

bool IgnoringVisData()
{
    // A dvar that is not registered yet counts as off.
    return g_ignoreVisData && Dvar_GetBool(g_ignoreVisData);
}

bool MapHasSmoothing()
{
    return sv_mapname && !std::strncmp(Dvar_GetString(sv_mapname), "mp_", 3);
}

uint32_t VisBytesFor(uint32_t n)
{
    // One bit for each ordered pair of different nodes, rounded up to whole bytes: 5 nodes give 5
    // * 4 = 20 bits, so 3 bytes. A single node has no pair and needs 0 bytes.
    return n ? (n * (n - 1) + 7) / 8 : 0;
}

uint32_t SmoothBytesFor(uint32_t n)
{
    // Here a node's pair with itself has a bit too: 5 nodes give 25 bits, so 4 bytes.
    return (n * n + 7) / 8;
}

// Little-endian reads bounded by the lump.
struct LumpReader {
    const uint8_t *data;
    uint32_t size;
    uint32_t pos;
    // Once false it stays false, so a caller may read several values and test once afterwards.
    bool ok;

    bool Take(void *out, uint32_t n)
    {
        // pos does not pass size, so the subtraction cannot wrap, while pos + n could for a large
        // n. The output is zeroed on failure so that the caller does not work on an unset value.
        if (!ok || size - pos < n) {
            ok = false;
            std::memset(out, 0, n);
            return false;
        }
        std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    template <typename T> T Read()
    {
        T value;
        Take(&value, sizeof(value));
        return value;
    }
};

// The lump is read into this first and applied only when it is whole, so a lump refused halfway
// leaves g_pathData as it was.
struct LoadedGraph {
    std::vector<uint32_t> spawnflags;
    std::vector<uint16_t> linkCounts;
    std::vector<pathlink_t> links;
    std::vector<uint8_t> vis;
    std::vector<uint8_t> smooth;
};

// The begin node's target must name the end node. String number 0 means no name, and two unnamed
// nodes must not match.
bool IsNegotiationLink(const path_node_t &from, const path_node_t &to)
{
    return from.constant.type == NODE_NEGOTIATION_BEGIN && to.constant.type == NODE_NEGOTIATION_END &&
           from.constant.target && from.constant.target == to.constant.targetname;
}

// For each node the lump has 4 bytes of spawnflags, 2 bytes of link count and then 7 bytes per
// link: node number, flags, length. Path_BuildPathLump writes the same order, and the two must
// change together.
bool ReadLumpLinks(LumpReader *r, uint32_t n, LoadedGraph *g)
{
    g->spawnflags.resize(n);
    g->linkCounts.resize(n);
    for (uint32_t i = 0; i < n && r->ok; ++i) {
        g->spawnflags[i] = r->Read<uint32_t>();
        g->linkCounts[i] = r->Read<uint16_t>();
        // Tested before the links are read, so a wrong count cannot make the list grow past the
        // limit.
        if (g->links.size() + g->linkCounts[i] > static_cast<size_t>(PATH_MAX_TOTAL_LINKS))
            return false;
        for (uint16_t l = 0; l < g->linkCounts[i] && r->ok; ++l) {
            pathlink_t link = {};
            link.nodeNum = r->Read<uint16_t>();
            link.flags = r->Read<uint8_t>();
            link.fDist = r->Read<float>();
            // The node number has to be in range before it indexes g_pathData.nodes just below.
            if (link.nodeNum >= n || !Path_IsLinkLengthUsable(link.fDist))
                return false;
            // Not stored in the lump but worked out again from the nodes' types and names, which
            // the map's spawn variables have already set.
            link.negotiationLink = IsNegotiationLink(g_pathData.nodes[i], g_pathData.nodes[link.nodeNum]) ? 1 : 0;
            g->links.push_back(link);
        }
    }
    return r->ok;
}

// A table size of 0 is valid and means the lump has no such table; Path_MakeLinksPermanent then
// builds it if the map needs it. Any other size must fit the node count exactly.
bool ReadLumpCaches(LumpReader *r, uint32_t n, LoadedGraph *g)
{
    const uint32_t visBytes = r->Read<uint32_t>();
    if (!r->ok || (visBytes && visBytes != VisBytesFor(n)))
        return false;
    g->vis.resize(visBytes);
    uint32_t used = 0;
    if (visBytes && !Path_DecodeVis(r->data + r->pos, r->size - r->pos, &used, g->vis.data(), visBytes))
        return false;
    // The packed length is not stored, so only the decoder can tell where the smoothing data
    // begins.
    r->pos += used;
    const uint32_t smoothBytes = r->Read<uint32_t>();
    if (!r->ok || (smoothBytes && smoothBytes != SmoothBytesFor(n)))
        return false;
    g->smooth.resize(smoothBytes);
    return !smoothBytes || r->Take(g->smooth.data(), smoothBytes);
}

void ApplyLoadedGraph(const LoadedGraph &g)
{
    // The link counts must be in the nodes before Path_MakeLinksPermanent, which divides the one
    // link list among the nodes by them.
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        g_pathData.nodes[i].constant.spawnflags = g.spawnflags[i];
        g_pathData.nodes[i].constant.totalLinkCount = g.linkCounts[i];
    }
    Path_MakeLinksPermanent(g.links.data(), static_cast<int>(g.links.size()), g.vis.data(),
                            static_cast<int>(g.vis.size()), g.smooth.data(), static_cast<int>(g.smooth.size()));
    // The lump's spawnflags have replaced those checked when the nodes were set up, so they are
    // checked again.
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i)
        Path_CheckStoredSpawnflags(&g_pathData.nodes[i]);
}

path_tree_node_t *NewTreeNode()
{
    // Growing past the capacity would move the records and leave the child pointers already handed
    // out dangling.
    ASSERT(s_pathStatic.tree.size() < s_pathStatic.tree.capacity());
    s_pathStatic.tree.push_back({});
    ++g_pathData.nodeTreeCount;
    return &s_pathStatic.tree.back();
}

path_tree_node_t *MakeLeaf(uint16_t *indices, int count)
{
    path_tree_node_t *leaf = NewTreeNode();
    // A negative axis marks a leaf; an inner record has axis 0 or 1, and this decides which part
    // of the union u is valid.
    leaf->axis = -1;
    leaf->u.s.nodeCount = count;
    // The leaf points at its slice of the index array and does not copy it.
    leaf->u.s.nodes = indices;
    return leaf;
}

float NodeCoord(uint16_t index, int axis)
{
    return g_pathData.nodes[index].constant.origin[axis];
}

// The left part's length after splitting at dist, ties moved toward half.
int PartitionIndices(uint16_t *indices, int count, int axis, float dist)
{
    int left = 0;
    int right = count - 1;
    // Walks in from both ends and swaps pairs that stand on the wrong side. With coordinates 500,
    // 100, 900, 300 and dist 500, the first and last are swapped to 300, 100, 900, 500; left then
    // stops at 2, which gives two nodes on either side.
    for (;;) {
        while (left <= right && NodeCoord(indices[left], axis) < dist)
            ++left;
        while (left <= right && NodeCoord(indices[right], axis) > dist)
            --right;
        if (left >= right)
            break;
        std::swap(indices[left], indices[right]);
        ++left;
        --right;
    }
    // A coordinate equal to dist fits on either side, so such nodes at the border move over until
    // the halves are even. Code that walks the tree must therefore expect a node lying exactly on
    // dist in either child.
    while (left < count / 2 && NodeCoord(indices[left], axis) == dist)
        ++left;
    while (left > count / 2 && NodeCoord(indices[left - 1], axis) == dist)
        --left;
    return left;
}

// Writes a count of zeros from 0 to 127 and then the byte that follows them: 0, 0, 0, 7 becomes 3,
// 7.
void EncodeZeroRun(const uint8_t *data, uint32_t size, uint32_t *pos, std::vector<uint8_t> *out)
{
    uint32_t count = 0;
    // The bound on size keeps one byte back to close the run; at the end of the data that byte may
    // itself be zero.
    while (count < 127 && *pos + count + 1 < size && !data[*pos + count])
        ++count;
    out->push_back(static_cast<uint8_t>(count));
    out->push_back(data[*pos + count]);
    *pos += count + 1;
}

// Writes 255 - length and then the bytes themselves. Lengths from 1 to 127 give tokens from 254
// down to 128, whose high bit sets them apart from zero runs.
void EncodeLiteralRun(const uint8_t *data, uint32_t size, uint32_t *pos, std::vector<uint8_t> *out)
{
    const uint32_t start = *pos;
    uint32_t length = 1;
    while (length < 127 && start + length < size) {
        const uint32_t next = start + length;
        // A lone zero between other bytes stays in the run; two zeros, a zero at the end of the
        // data, or a zero that would be the 127th byte end it. So 5, 0, 6, 0, 0, 9 is written as
        // 252, 5, 0, 6 and then 2, 9.
        if (!data[next] && (next + 1 == size || !data[next + 1] || length == 126))
            break;
        ++length;
    }
    out->push_back(static_cast<uint8_t>(255 - length));
    out->insert(out->end(), data + start, data + start + length);
    *pos += length;
}

// Copies the value's bytes as they lie in memory, the counterpart of LumpReader::Read. The type
// given decides the width in the lump, so callers name it outright.
template <typename T> void Put(std::vector<uint8_t> *out, T value)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&value);
    out->insert(out->end(), p, p + sizeof(value));
}

} // namespace

// Earlier node pointers are no longer to be used after this. The node count is not touched;
// Path_ResetNodeData clears it.
void Path_CreateNodes()
{
    s_pathStatic.nodes.assign(PATH_MAX_NODES, path_node_t{});
    s_pathStatic.basenodes.assign(PATH_MAX_NODES, path_base_node_t{});
    s_pathStatic.links.clear();
    s_pathStatic.nodeIndices.clear();
    g_pathData.nodes = s_pathStatic.nodes.data();
    g_pathData.basenodes = s_pathStatic.basenodes.data();
}

void Path_ResetNodeData(bool keepArrays)
{
    s_pathStatic.graphError = nullptr;
    Path_ResetRuntimeLinkBlocks();
    // The array pointers survive, so nodes can be added again at once. Without keepArrays they are
    // cleared too, and Path_CreateNodes has to run before the next node is added.
    if (keepArrays) {
        g_pathData.nodeCount = 0;
        return;
    }
    g_pathData = {};
}

void Path_FreeGraph()
{
    // Storage and the pointers into it go together, so g_pathData is not left pointing at freed
    // arrays.
    s_pathStatic = PathStatic{};
    g_pathData = {};
}

// Returns -1 for a classname that is no node, which lets a caller test a name without raising an
// error. Unlike the spawn keys, classnames must match in case.
int Path_FindNodeTypeForClassname(const char *classname)
{
    for (int type = NODE_PATHNODE; type < NODE_NUMTYPES; ++type) {
        if (!std::strcmp(classname, s_nodeClassnames[type]))
            return type;
    }
    return -1;
}

int Path_NodeTypeForClassname(const char *classname)
{
    const int type = Path_FindNodeTypeForClassname(classname);
    if (type < 0) {
        Com_Error(ERR_DROP, "%s doesn't have a spawn function", classname);
        return NODE_PATHNODE;
    }
    return type;
}

void Path_SpawnNodeByClassname(const SpawnVar *spawnVar, const char *classname)
{
    Path_AddMapNode(spawnVar, Path_NodeTypeForClassname(classname));
}

path_node_t *Path_AddMapNode(const SpawnVar *spawnVar, int type)
{
    ASSERT(type >= 0 && type < NODE_NUMTYPES);
    if (g_pathData.nodeCount >= static_cast<uint32_t>(PATH_MAX_MAP_NODES)) {
        // A node over the limit is counted but not kept, so the message can tell how many the map
        // asked for. The caller gets null.
        ++g_path.droppedNodes;
        Com_Printf(CON_CHANNEL_AI, "PATH_MAX_NODES (%i) exceeded.  Nodecount: %d\n", PATH_MAX_NODES,
                   static_cast<int>(g_pathData.nodeCount + g_path.droppedNodes));
        return nullptr;
    }
    path_node_t *node = &g_pathData.nodes[g_pathData.nodeCount];
    *node = path_node_t{};
    Path_InitNodeFromSpawnVars(spawnVar, node, type);
    ++g_pathData.nodeCount;
    // Map nodes raise both counts and run-time nodes only nodeCount, so indices from
    // originalNodeCount up are run-time nodes. That holds only if the map's nodes are added before
    // the first run-time one.
    g_pathData.originalNodeCount = g_pathData.nodeCount;
    return node;
}

// Takes a fresh slot at the end until PATH_MAX_RUNTIME_NODES have been handed out, and after that
// reuses the first run-time slot whose type is NODE_BADNODE. Map nodes are not reused, even bad
// ones, as the search starts behind them.
path_node_t *Path_AddRuntimeNode(const SpawnVar *spawnVar, int type)
{
    ASSERT(type >= 0 && type < NODE_NUMTYPES);
    uint32_t index = g_pathData.nodeCount;
    if (g_pathData.nodeCount - g_pathData.originalNodeCount >= static_cast<uint32_t>(PATH_MAX_RUNTIME_NODES)) {
        index = g_pathData.originalNodeCount;
        while (index < g_pathData.nodeCount && g_pathData.nodes[index].constant.type != NODE_BADNODE)
            ++index;
        if (index == g_pathData.nodeCount) {
            Com_Error(ERR_DROP, "Ran out of dynamically spawned pathnodes %d", PATH_MAX_RUNTIME_NODES);
            return nullptr;
        }
    }
    path_node_t *node = &g_pathData.nodes[index];
    *node = path_node_t{};
    Path_InitNodeFromSpawnVars(spawnVar, node, type);
    // A reused slot is already counted; a new one is counted only after it is filled in.
    if (index == g_pathData.nodeCount)
        ++g_pathData.nodeCount;
    return node;
}

path_node_t *Path_SpawnRuntimeNodeByClassname(const SpawnVar *spawnVar, const char *classname)
{
    return Path_AddRuntimeNode(spawnVar, Path_NodeTypeForClassname(classname));
}

void Path_InitNodeFromSpawnVars(const SpawnVar *spawnVar, path_node_t *node, int type)
{
    pathnode_constant_t *c = &node->constant;
    // Marks "no angles key seen". ApplyNodeKey does not store a negative yaw, so if -1 is still
    // there afterwards, the node has no valid angle and PNF_ANGLEVALID stays off here.
    c->yaw = -1.0f;
    ApplyNodeKeys(spawnVar, c);
    if (c->yaw == -1.0f)
        c->yaw = 0.0f;
    else
        c->spawnflags |= PNF_ANGLEVALID;
    Path_SetNodeYaw(node, c->yaw);
    // Must follow the keys, which may have set these bits through spawnflags.
    c->spawnflags &= ~ForbiddenFlagsForType(type);
    // -1 means no overlap node; 0 would name the first node of the map.
    c->wOverlapNode[0] = c->wOverlapNode[1] = -1;
    Path_CheckStoredSpawnflags(node);
    // Set after the keys, so the type from the classname wins over a "type" key written to the
    // same field.
    c->type = type;
    if (type == NODE_TURRET)
        c->spawnflags |= PNF_PRIORITY;
}

void Path_ReleaseNodeStrings(path_node_t *node)
{
    // Goes by the table that also filled the fields, so a string key added there is released
    // without a change here. Clearing the field means a second call does not drop a reference
    // twice.
    for (const NodeKey &row : s_nodeKeys) {
        if (row.kind != KEY_STRING)
            continue;
        uint16_t s;
        uint8_t *field = reinterpret_cast<uint8_t *>(&node->constant) + row.offset;
        std::memcpy(&s, field, sizeof(s));
        if (s)
            SL_RemoveRefToString(s);
        std::memset(field, 0, sizeof(s));
    }
}

void Path_SetGraphError(const char *text)
{
    // The first error stands. Its text is kept by pointer and printed later by Path_InitGraph, so
    // it has to outlive the call, as a string literal does.
    if (s_pathStatic.graphError)
        return;
    s_pathStatic.graphError = text;
    // The nodes stay in place but without links or overlaps, so code that goes by these counts
    // finds nothing to follow.
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t &node = g_pathData.nodes[i];
        node.constant.totalLinkCount = 0;
        node.dynamic.wLinkCount = 0;
        node.constant.wOverlapNode[0] = node.constant.wOverlapNode[1] = -1;
    }
}

const char *Path_GetGraphError()
{
    return s_pathStatic.graphError;
}

// Splits the nodes at the middle of their wider horizontal extent until a part has fewer than 4
// nodes or spreads over 192 units or less. Nodes spanning 0 to 1000 in x and 0 to 300 in y are
// split at x = 500. The indices are reordered in place, so a leaf is one unbroken slice of them.
path_tree_node_t *Path_AllocPathnodeTree(uint16_t *indices, int count)
{
    // Also catches a count of 0, for which indices[0] below would not exist.
    if (count < 4)
        return MakeLeaf(indices, count);
    float mins[2] = {NodeCoord(indices[0], 0), NodeCoord(indices[0], 1)};
    float maxs[2] = {mins[0], mins[1]};
    for (int i = 1; i < count; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            mins[axis] = std::min(mins[axis], NodeCoord(indices[i], axis));
            maxs[axis] = std::max(maxs[axis], NodeCoord(indices[i], axis));
        }
    }
    const int axis = (maxs[1] - mins[1] > maxs[0] - mins[0]) ? 1 : 0;
    if (maxs[axis] - mins[axis] <= 192.0f)
        return MakeLeaf(indices, count);
    // Halves first: the sum of two far coordinates would overflow and split nothing off.
    const float dist = mins[axis] * 0.5f + maxs[axis] * 0.5f;
    const int leftCount = PartitionIndices(indices, count, axis, dist);
    // Coordinates that are no number may leave a side empty: those nodes share one leaf.
    if (leftCount <= 0 || leftCount >= count)
        return MakeLeaf(indices, count);
    // Both children are made before their parent, so the root is the last record made.
    path_tree_node_t *left = Path_AllocPathnodeTree(indices, leftCount);
    path_tree_node_t *right = Path_AllocPathnodeTree(indices + leftCount, count - leftCount);
    path_tree_node_t *inner = NewTreeNode();
    inner->axis = axis;
    inner->dist = dist;
    inner->u.child[0] = left;
    inner->u.child[1] = right;
    return inner;
}

// Takes over a finished link list and completes the graph with tables and tree. The links must lie
// in node order and add up to the nodes' totalLinkCount. The inputs are copied and may be freed
// afterwards, but they must not point into s_pathStatic, whose vectors are overwritten here.
void Path_MakeLinksPermanent(const pathlink_t *links, int totalLinkCount, const uint8_t *vis, int visBytes,
                             const uint8_t *smooth, int smoothBytes)
{
    s_pathStatic.links.assign(links, links + totalLinkCount);
    int accountedLinks = 0;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        path_node_t &node = g_pathData.nodes[i];
        // With link counts of 2, 0 and 3, node 0 starts at link 0, node 1 gets null and node 2
        // starts at link 2; the total must be 5.
        node.constant.Links = node.constant.totalLinkCount ? &s_pathStatic.links[accountedLinks] : nullptr;
        accountedLinks += node.constant.totalLinkCount;
    }
    ASSERT_MSG(accountedLinks == totalLinkCount, "accountedLinks == totalLinkCount\n\t%i, %i", accountedLinks,
               totalLinkCount);
    // Visibility can be switched off; only multiplayer maps keep smoothing data. A table the
    // caller does not bring (a generated graph, a lump saved without it) is built here.
    const uint32_t nodes = g_pathData.nodeCount;
    // Declared outside the branch because vis may point into it until the copy is made below.
    std::vector<uint8_t> builtVis;
    if (IgnoringVisData()) {
        visBytes = 0;
    } else if (!vis || visBytes <= 0) {
        builtVis.assign(VisBytesFor(nodes), 0);
        if (!builtVis.empty())
            Path_BuildNodeVis(builtVis.data(), static_cast<int>(builtVis.size()));
        vis = builtVis.data();
        visBytes = static_cast<int>(builtVis.size());
    }
    std::vector<uint8_t> builtSmooth;
    if (!MapHasSmoothing()) {
        smoothBytes = 0;
    } else if (!smooth || smoothBytes <= 0) {
        builtSmooth.assign(nodes ? SmoothBytesFor(nodes) : 0, 0);
        if (!builtSmooth.empty())
            Path_BuildSmoothCache(builtSmooth.data(), static_cast<int>(builtSmooth.size()));
        smooth = builtSmooth.data();
        smoothBytes = static_cast<int>(builtSmooth.size());
    }
    s_pathStatic.vis.assign(vis, vis + visBytes);
    g_pathData.visBytes = static_cast<uint32_t>(visBytes);
    // Null, not a pointer to an empty array, tells that there is no table; Path_CheckWorldGraph
    // tells them apart the same way.
    g_pathData.pathVis = visBytes ? s_pathStatic.vis.data() : nullptr;
    s_pathStatic.smooth.assign(smooth, smooth + smoothBytes);
    g_pathData.smoothBytes = static_cast<uint32_t>(smoothBytes);
    g_pathData.smoothCache = smoothBytes ? s_pathStatic.smooth.data() : nullptr;

    const uint32_t n = g_pathData.nodeCount;
    s_pathStatic.nodeIndices.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        s_pathStatic.nodeIndices[i] = static_cast<uint16_t>(i);
    s_pathStatic.tree.clear();
    // Both sides of a split hold at least one node, so n nodes make at most n leaves and n - 1
    // inner records. The reserve covers that, and also the single empty leaf of a map without
    // nodes.
    s_pathStatic.tree.reserve(2 * n + 1);
    g_pathData.nodeTreeCount = 0;
    path_tree_node_t *root = Path_AllocPathnodeTree(s_pathStatic.nodeIndices.data(), static_cast<int>(n));
    g_pathData.nodeTree = root;
}

// Undoes Path_EncodeVis and stops once size bytes are made, reporting the input consumed in used.
// False means the input ended early or a run would pass the end of the output; out may then be
// partly written and used is not set.
bool Path_DecodeVis(const uint8_t *in, uint32_t inSize, uint32_t *used, uint8_t *out, uint32_t size)
{
    uint32_t pos = 0;
    uint32_t made = 0;
    while (made < size) {
        if (pos >= inSize)
            return false;
        const uint8_t token = in[pos++];
        if (token & 0x80) {
            // Token 255 gives length 0: it makes no output but uses up a byte of input, so the
            // loop still ends.
            const uint32_t length = 255u - token;
            if (inSize - pos < length || size - made < length)
                return false;
            std::memcpy(out + made, in + pos, length);
            pos += length;
            made += length;
        } else {
            // Room is needed for the zeros and for the one byte that closes them.
            if (pos >= inSize || size - made < token + 1u)
                return false;
            std::memset(out + made, 0, token);
            made += token;
            out[made++] = in[pos++];
        }
    }
    *used = pos;
    return true;
}

void Path_EncodeVis(const uint8_t *data, uint32_t size, std::vector<uint8_t> *out)
{
    uint32_t pos = 0;
    while (pos < size) {
        // A zero in the very last place goes out as a literal run of one byte: 254, 0. Either kind
        // of run moves pos on by at least one, and a size of 0 writes nothing and reads no data.
        if (!data[pos] && pos + 1 < size)
            EncodeZeroRun(data, size, &pos, out);
        else
            EncodeLiteralRun(data, size, &pos, out);
    }
}

// True without a look at the data when the map has no nodes. False for null or empty data, another
// version or contents that do not fit; a different node count is a drop error instead, since the
// links would name the wrong nodes.
bool Path_LoadPathsFromBuffer(const uint8_t *data, uint32_t size)
{
    if (!g_pathData.nodeCount)
        return true;
    // Null data starts the reader in its failed state, so nothing is read through the pointer.
    LumpReader r = {data, size, 0, data != nullptr};
    if (!size || r.Read<uint32_t>() != PATH_LUMP_VERSION)
        return false;
    const uint16_t count = r.Read<uint16_t>();
    if (!r.ok)
        return false;
    if (count != g_pathData.nodeCount)
        Com_Error(ERR_DROP, "Path node count mismatch in bsp file. Recompile the map to fix.");
    LoadedGraph graph;
    if (!ReadLumpLinks(&r, count, &graph) || !ReadLumpCaches(&r, count, &graph))
        return false;
    ApplyLoadedGraph(graph);
    return true;
}

bool Path_LoadPaths()
{
    if (!g_pathData.nodeCount)
        return true;
    uint32_t size = 0;
    if (Com_IsBspLoaded()) {
        // This lump belongs to the map file already in memory, so it is not unloaded here.
        const void *lump = Com_GetBspLump(LUMP_PATH_CONNECTIONS, 1, &size);
        return Path_LoadPathsFromBuffer(static_cast<const uint8_t *>(lump), lump ? size : 0);
    }
    // Read from the map file; released on every way out, a drop error included.
    struct LumpRelease {
        ~LumpRelease() { Com_UnloadLump(LUMP_PATH_CONNECTIONS); }
    };
    const void *lump = Com_LoadLump(Dvar_GetString(sv_mapname), LUMP_PATH_CONNECTIONS, 1, &size);
    // Made after the load and destroyed only after the return value is worked out, so the lump's
    // bytes last until they have been read.
    const LumpRelease release;
    return Path_LoadPathsFromBuffer(static_cast<const uint8_t *>(lump), lump ? size : 0);
}

void Path_LoadPathsOrFail()
{
    // A failed load does not stop the map: its nodes remain without links.
    if (!Path_LoadPaths())
        Path_SetGraphError(s_noPathsText);
}

// Must stay in step with ReadLumpLinks and ReadLumpCaches. Two nodes with one link each and no
// smoothing take 4 + 2 + 2 * (6 + 7) + 4 + 2 + 4 = 42 bytes: the one byte of visibility packs to
// 2.
std::vector<uint8_t> Path_BuildPathLump()
{
    const uint32_t n = g_pathData.nodeCount;
    std::vector<uint8_t> out;
    Put<uint32_t>(&out, PATH_LUMP_VERSION);
    Put<uint16_t>(&out, static_cast<uint16_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        const pathnode_constant_t &c = g_pathData.nodes[i].constant;
        Put<uint32_t>(&out, c.spawnflags);
        Put<uint16_t>(&out, c.totalLinkCount);
        for (uint16_t l = 0; l < c.totalLinkCount; ++l) {
            Put<uint16_t>(&out, c.Links[l].nodeNum);
            Put<uint8_t>(&out, c.Links[l].flags);
            Put<float>(&out, c.Links[l].fDist);
        }
    }
    // The unpacked size: the reader compares it with the node count and decodes until it has that
    // many bytes.
    Put<uint32_t>(&out, g_pathData.visBytes);
    Path_EncodeVis(g_pathData.pathVis, g_pathData.visBytes, &out);
    Put<uint32_t>(&out, g_pathData.smoothBytes);
    if (g_pathData.smoothBytes)
        out.insert(out.end(), g_pathData.smoothCache, g_pathData.smoothCache + g_pathData.smoothBytes);
    return out;
}

void Path_SavePaths()
{
    if (!g_pathData.nodeCount)
        return;
    Com_Printf(CON_CHANNEL_SYSTEM, "Saving paths...\n");
    const std::vector<uint8_t> lump = Path_BuildPathLump();
    SV_SavePathLump(lump.data(), static_cast<uint32_t>(lump.size()));
    Com_Printf(CON_CHANNEL_SYSTEM, "Saving paths done.\n");
}

namespace {

enum : int {
    // A compiled tree holds fewer records than this; more visits mean shared or cyclic children.
    PATH_MAX_TREE_VISITS = 4 * PATH_MAX_NODES,
    // Bounds the recursion, so a child pointing back up the tree ends the check before the stack
    // runs out.
    PATH_MAX_TREE_DEPTH = 256,
};

struct TreeCheck {
    uint32_t nodeCount;
    // Counted over the whole walk and not per branch, so children shared between branches add up
    // too.
    int visits;
};

bool TreeHoldsTogether(const path_tree_node_t *tree, int depth, TreeCheck *check)
{
    if (!tree || depth > PATH_MAX_TREE_DEPTH || ++check->visits > PATH_MAX_TREE_VISITS)
        return false;
    if (tree->axis >= 0) {
        // Both children are required, as a null one fails the test at the top of the call.
        return tree->axis <= 1 && TreeHoldsTogether(tree->u.child[0], depth + 1, check) &&
               TreeHoldsTogether(tree->u.child[1], depth + 1, check);
    }
    if (tree->u.s.nodeCount < 0 || (tree->u.s.nodeCount > 0 && !tree->u.s.nodes))
        return false;
    for (int i = 0; i < tree->u.s.nodeCount; ++i) {
        // Leaf entries are used as indices into the node array.
        if (tree->u.s.nodes[i] >= check->nodeCount)
            return false;
    }
    return true;
}

bool NodeHoldsTogether(const path_node_t &node, uint32_t nodeCount)
{
    const pathnode_constant_t &c = node.constant;
    if (c.type < 0 || c.type >= NODE_NUMTYPES || (c.totalLinkCount && !c.Links))
        return false;
    for (uint16_t l = 0; l < c.totalLinkCount; ++l) {
        if (c.Links[l].nodeNum >= nodeCount || c.Links[l].negotiationLink > 1 ||
            !Path_IsLinkLengthUsable(c.Links[l].fDist))
            return false;
    }
    // -1 stands for no overlap. The range must hold before OverlapsHoldTogether, which uses these
    // numbers as indices.
    for (const int16_t overlap : c.wOverlapNode) {
        if (overlap < -1 || overlap >= static_cast<int>(nodeCount))
            return false;
    }
    return true;
}

bool ListsOverlap(const path_node_t &node, int index)
{
    for (int i = 0; i < Path_OverlapNodeCount(&node); ++i) {
        if (node.constant.wOverlapNode[i] == index)
            return true;
    }
    return false;
}

// A claim counts on each overlap node of the claimed one, which must list the claimed node back,
// and no node overlaps itself or one node twice.
bool OverlapsHoldTogether(const path_data_t &world)
{
    for (uint32_t i = 0; i < world.nodeCount; ++i) {
        const path_node_t &node = world.nodes[i];
        const int count = Path_OverlapNodeCount(&node);
        if (count == 2 && node.constant.wOverlapNode[0] == node.constant.wOverlapNode[1])
            return false;
        // If node 3 lists node 7, node 7 must list node 3.
        for (int k = 0; k < count; ++k) {
            const int other = node.constant.wOverlapNode[k];
            if (other == static_cast<int>(i) || !ListsOverlap(world.nodes[other], static_cast<int>(i)))
                return false;
        }
    }
    return true;
}

} // namespace

// Returns null for a usable graph, otherwise a short text for the error line. The order counts:
// the node count and arrays are checked before the nodes are read, and the nodes' numbers before
// the overlap test follows them.
const char *Path_CheckWorldGraph(const path_data_t &world)
{
    const uint32_t n = world.nodeCount;
    if (n > static_cast<uint32_t>(PATH_MAX_NODES) || world.originalNodeCount > n)
        return "node count out of range";
    if (n && (!world.nodes || !world.basenodes))
        return "nodes missing";
    for (uint32_t i = 0; i < n; ++i) {
        if (!NodeHoldsTogether(world.nodes[i], n))
            return "node or link out of range";
    }
    if (!OverlapsHoldTogether(world))
        return "overlap nodes do not list each other";
    // The bit tables are measured by the map's own nodes, without run-time ones. A table may be
    // absent or larger than needed, but not shorter.
    const uint32_t m = world.originalNodeCount;
    if (world.pathVis && world.visBytes < VisBytesFor(m))
        return "visibility data too short";
    if (world.smoothCache && world.smoothBytes < SmoothBytesFor(m))
        return "smoothing data too short";
    TreeCheck check = {n, 0};
    if (world.nodeTree && !TreeHoldsTogether(world.nodeTree, 0, &check))
        return "node tree out of range";
    if (n && !world.nodeTree)
        return "node tree missing";
    return nullptr;
}

void Path_UseWorldGraph(const path_data_t &world)
{
    s_pathStatic.graphError = nullptr;
    if (const char *fault = Path_CheckWorldGraph(world)) {
        Com_PrintError(CON_CHANNEL_AI, "ERROR: The map's path graph is unusable (%s); the map runs without nodes\n",
                       fault);
        // Everything is cleared, not just the faulty part, so no pointer of the refused graph
        // stays in use.
        g_pathData = {};
        return;
    }
    // Copies the pointers and not the arrays, so the world's data must outlive its use here, and
    // the loop below works on the world's own nodes.
    g_pathData = world;
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i)
        Path_CheckStoredSpawnflags(&g_pathData.nodes[i]);
}

void Path_RunFrame()
{
    // The display follows the first player's view, and shows the bad places this frame began
    // with, before the update lets the expired ones go.
    if (g_entities[0].r.inuse && g_entities[0].client)
        Path_DrawDebug();
    BadPlace_Frame();
}

namespace {

// 0 loads the saved graph, 1 generates and saves it and lets the map run on, and 2 or more leaves
// the process after saving.
int ConnectPathsMode()
{
    return g_connectpaths ? Dvar_GetInt(g_connectpaths) : 0;
}

void FailOnOverlaps()
{
    // The overlap check comes first so that it runs in every mode; only the run that ends the
    // process treats an overlap as fatal.
    if (!Path_CheckNodeOverlaps() || ConnectPathsMode() <= 1)
        return;
    std::printf("FATAL ERROR: Overlapping path nodes. Check console log.\n");
    Com_Error(ERR_FATAL, "\x15Overlapping path nodes. Check console log.");
}

// The offline connect-paths run ends with the saved graph: once, or by leaving the process.
void FinishConnectingPaths()
{
    Path_CheckDogSpawns();
    Path_SavePaths();
    if (ConnectPathsMode() < 2) {
        // Back to 0, so the next map load reads its saved graph instead of generating again.
        Dvar_SetInt(g_connectpaths, 0);
        return;
    }
    LiveSteamServer_Shutdown();
    std::fflush(stdout);
    std::exit(0);
}

} // namespace

// Runs after the map's nodes exist. Only a load from the map file makes links here; with a fast
// file the graph must already be in g_pathData. Link counts are set up once the links are final.
void Path_InitGraph()
{
    const bool fromMapFile = !IsFastFileLoad();
    const bool connecting = fromMapFile && ConnectPathsMode() != 0;
    if (fromMapFile) {
        if (connecting) {
            Path_SetNodeExposureFlags();
            Path_ConnectPaths();
        } else {
            Path_LoadPathsOrFail();
        }
        Path_InitLinkCounts();
    }
    Path_InitDisconnectPool();
    // Before FinishConnectingPaths, so a run that is to end the process stops on overlapping nodes
    // without saving their graph.
    if (fromMapFile)
        FailOnOverlaps();
    Path_CheckAllLinkRanges();
    if (connecting)
        FinishConnectingPaths();
    // The map runs on, on a disconnected graph; the operator sees why once.
    if (s_pathStatic.graphError)
        Com_PrintError(CON_CHANNEL_AI, "%s", s_pathStatic.graphError);
}
