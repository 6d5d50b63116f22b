/*
 * Exposes path nodes to server scripts: a table of read-only fields, builtins that search, test,
 * link and spawn nodes, and the loading of traverse scripts. A node travels to and from script as
 * an object of the pathnode class whose entity number is its index in g_pathData.nodes, so
 * Scr_AddPathnode and Scr_GetPathnode are the two ends of most builtins. Arguments are read from
 * the script stack by position and results are pushed back on it; several builtins push nothing
 * when they have no answer. The traverse scripts are loaded once per name into a map, which
 * lookups use until it is cleared. Large candidate lists and the debug path live in shared buffers
 * that the next search overwrites.
 */
#include "game/pathnode_script.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "database/db_registry.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_bot_nav.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_const.h"
#include "game/g_scr_callbacks.h"
#include "game/g_spawn.h"
#include "game/g_spawnvars.h"
#include "game/g_team.h"
#include "game/path_claims.h"
#include "game/path_debug.h"
#include "game/path_dynamic.h"
#include "game/path_find.h"
#include "game/path_generate.h"
#include "game/path_graph.h"
#include "game/pathnode_parented.h"
#include "game/path_query.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/msg_netfields.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// How a field is read and turned into a script value. NF_SUSPENDED is derived from one bit of a
// wider field, and NF_STRING is the one kind that key searches accept.
enum PathnodeFieldKind { NF_STRING, NF_VECTOR, NF_ANGLES, NF_FLOAT, NF_INT, NF_TYPE, NF_SUSPENDED };

// One script-visible field: ofs counts bytes from the start of the node's constant part, and kind
// decides the C++ type that is read there, so the two must agree with the struct member.
struct pathnode_field_t {
    const char *name;
    size_t ofs;
    PathnodeFieldKind kind;
};

#define NODE_FIELD(m) offsetof(pathnode_constant_t, m)
// The row number is the field's id in the script system: GScr_AddFieldsForPathnode registers it
// and Scr_GetPathnodeField gets it back. A new row needs PATHNODE_FIELD_COUNT raised with it; a
// count larger than the list would leave a row with a null name for FindField to compare.
// "suspended" shares its offset with "spawnflags", as it is one bit of that value.
const pathnode_field_t s_pathnodeFields[PATHNODE_FIELD_COUNT] = {
    {"targetname", NODE_FIELD(targetname), NF_STRING},
    {"target", NODE_FIELD(target), NF_STRING},
    {"animscript", NODE_FIELD(animscript), NF_STRING},
    {"script_linkname", NODE_FIELD(script_linkname), NF_STRING},
    {"script_noteworthy", NODE_FIELD(script_noteworthy), NF_STRING},
    {"origin", NODE_FIELD(origin), NF_VECTOR},
    {"angles", NODE_FIELD(yaw), NF_ANGLES},
    {"radius", NODE_FIELD(radius), NF_FLOAT},
    {"minusedistsq", NODE_FIELD(minUseDistSq), NF_FLOAT},
    {"spawnflags", NODE_FIELD(spawnflags), NF_INT},
    {"type", NODE_FIELD(type), NF_TYPE},
    {"suspended", NODE_FIELD(spawnflags), NF_SUSPENDED},
};
#undef NODE_FIELD

// A mask with one bit per node type, bit n standing for type n, as built by 1 << type in
// TypeMaskForSelector.
constexpr uint32_t kCoverTypes = 0x83DFC;
// In two's complement -2 has every bit set except bit 0, so it accepts every type but type 0,
// whereas -1 accepts that one too.
constexpr int kAnyTypeButBad = -2;
constexpr int kArrayCandidates = 1024;
constexpr int kRadiusCandidates = 256;

// T must match the field's kind: uint16_t for strings, float for NF_FLOAT, int32_t for NF_INT.
// Nothing checks this at run time.
template <class T> T *Member(path_node_t *node, const pathnode_field_t &field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(&node->constant) + field.ofs);
}

// A linear search that ignores case, so "TargetName" finds "targetname". Null means the key is not
// a field, which callers use both as an error and as the sign of a free script key.
const pathnode_field_t *FindField(const char *name)
{
    for (const pathnode_field_t &field : s_pathnodeFields) {
        if (!I_stricmp(name, field.name))
            return &field;
    }
    return nullptr;
}

// The string field a key names; a parameter error on the key otherwise (unknown keys pass as
// null when unknownIsError is false).
const pathnode_field_t *StringFieldForKey(bool unknownIsError)
{
    // The key is argument 1 in each builtin that comes here; argument 0 is the value to look for.
    const char *key = Scr_GetString(kInst, 1);
    const pathnode_field_t *field = FindField(key);
    if (!field) {
        if (unknownIsError)
            Scr_ParamError(kInst, 1, va("key '%s' does not internally belong to nodes", key));
        return nullptr;
    }
    if (field->kind != NF_STRING) {
        Scr_ParamError(kInst, 1, "key is not internally a string");
        return nullptr;
    }
    return field;
}

// Strings are compared by their string-table number, not by their text. Number 0 marks an unset
// field, so a node without the field matches no value, not even 0.
bool FieldEquals(path_node_t *node, const pathnode_field_t &field, unsigned int value)
{
    const uint16_t s = *Member<uint16_t>(node, field);
    return s && s == value;
}

path_node_t *NodeAt(uint32_t index)
{
    return &g_pathData.nodes[index];
}

// Scr_MakeArray puts an empty array on the stack, then each node is pushed and Scr_AddArray moves
// it into that array. With a count of 0 the script gets an empty array rather than undefined.
void AddNodeArray(const path_query_result_t *results, int count)
{
    Scr_MakeArray(kInst);
    for (int i = 0; i < count; ++i) {
        Scr_AddPathnode(results[i].node);
        Scr_AddArray(kInst);
    }
}

// Every candidate of the nearest-node search around the argument point, sorted.
void AddCandidateArray(int typeMask)
{
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    // Static, so the list is not on the stack; it is overwritten by the next call and must be
    // turned into a script array before returning.
    static path_query_result_t candidates[kArrayCandidates];
    const path_nearest_params_t params = {typeMask, Scr_GetFloat(kInst, 1), false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    int count = 0;
    // The node returned as nearest is ignored here; the wanted result is the candidate list and
    // its count, which is limited to kArrayCandidates.
    Path_NearestNode(point, candidates, kArrayCandidates, params, &count);
    AddNodeArray(candidates, count);
}

// Turns a type name from script into a mask. "Cover" gives the whole cover group; the name of type
// 3 gives 1 << 3 = 8. A name that matches nothing raises no error and falls back to the widest
// mask, so a misspelt selector widens the search.
int TypeMaskForSelector(const char *selector)
{
    if (!I_stricmp(selector, "Cover"))
        return static_cast<int>(kCoverTypes);
    for (int type = 0; type < NODE_NUMTYPES; ++type) {
        if (!I_stricmp(selector, Path_NodeTypeName(type)))
            return 1 << type;
    }
    return kAnyTypeButBad;
}

// Arguments are centre, outer radius, inner radius, then optionally height (512), type name and
// maximum count. The cylinder search applies the outer radius, height, type and count; the inner
// radius is applied afterwards while the array is built.
void NodesInRadius(bool sorted)
{
    const PixNamedEventScope event("GetNodesInRadius");
    vec3_t centre;
    Scr_GetVector(kInst, 0, centre);
    const float radius = Scr_GetFloat(kInst, 1);
    const float inner = Scr_GetFloat(kInst, 2);
    const unsigned int args = Scr_GetNumParam(kInst);
    const float height = Scr_GetOptionalFloat(kInst, 3, 512.0f);
    const int typeMask = args > 4 ? TypeMaskForSelector(Scr_GetString(kInst, 4)) : kAnyTypeButBad;
    // The count is held within the local results array: 1000 becomes 256, and 0 or less becomes 1.
    // It limits the search before the inner-radius filter, so the script can receive fewer nodes
    // than it asked for even when more lie farther out.
    const int capacity = args > 5 ? std::clamp(Scr_GetInt(kInst, 5), 1, kRadiusCandidates) : kRadiusCandidates;
    path_query_result_t results[kRadiusCandidates];
    const int count = Path_NodesInCylinder(centre, nullptr, radius, height, results, capacity, typeMask, 0);
    if (sorted) {
        // The sort key is refilled with the full 3D distance from the centre, height included,
        // because the comparison reads distSq.
        for (int i = 0; i < count; ++i) {
            const float *o = results[i].node->constant.origin;
            const float d[3] = {o[0] - centre[0], o[1] - centre[1], o[2] - centre[2]};
            results[i].distSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
        std::sort(results, results + count, Path_CompareNodeDistances);
    }
    Scr_MakeArray(kInst);
    for (int i = 0; i < count; ++i) {
        path_node_t *node = results[i].node;
        const float *o = node->constant.origin;
        // The inner radius is measured flat, ignoring height. With an inner radius of 100, a node
        // at offset (60, 80) has 3600 + 6400 = 10000, which is not below 100 * 100, so a node
        // exactly on the edge is kept.
        const float flatSq = (o[0] - centre[0]) * (o[0] - centre[0]) + (o[1] - centre[1]) * (o[1] - centre[1]);
        // Nodes with no links at present and bad nodes are dropped here, whatever the type mask
        // let through.
        if (flatSq < inner * inner || !node->dynamic.wLinkCount || node->constant.type == NODE_BADNODE)
            continue;
        Scr_AddPathnode(node);
        Scr_AddArray(kInst);
    }
}

void SetNodeScriptVariable(path_node_t *node, const char *key, const char *value)
{
    // Keys that name a field are already held in the node's own data and are read through the
    // field table, so they get no script variable.
    if (FindField(key))
        return;
    // An id of 0 means there is no variable to set for this key.
    if (const unsigned int id = G_SetEntityScriptVariableInternal(key, value))
        Scr_SetDynamicEntityField(kInst, Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, id);
}

} // namespace

namespace {

// Orders names without regard to case, so "Ladder" and "ladder" are the same key and share one
// loaded script.
struct NoCaseLess {
    bool operator()(const std::string &a, const std::string &b) const { return I_stricmp(a.c_str(), b.c_str()) < 0; }
};

// The traverse scripts of this script load by name in any case; a node of either road takes its
// script here.
std::map<std::string, const char *, NoCaseLess> s_traverseScripts;

const char *LoadTraverseScriptByName(int inst, const char *name)
{
    // The map holds failed loads too, as null handles, so a name that failed is not tried again
    // until the map is cleared.
    const auto found = s_traverseScripts.find(name);
    if (found != s_traverseScripts.end()) {
        Com_Printf(CON_CHANNEL_SCRIPT, "Skipping pathnode script %s already allocated\n", name);
        return found->second;
    }
    // A name too long for a script file names none: the node is reported where it is checked.
    char script[MAX_SCRIPT_NAME_CHARS];
    // A negative result means the path did not fit the buffer. The load is then skipped, since a
    // cut-off path could name a different script.
    const bool fits = I_snprintf(script, sizeof(script), "maps/mp/animscripts/traverse/%s", name) >= 0;
    const char *handle = fits ? GScr_LoadScriptAndLabel(inst, script, "main", true) : nullptr;
    s_traverseScripts.emplace(name, handle);
    return handle;
}

// A negotiation begin node with PNF_TRAVERSE_FIELD set takes no script from its animscript name.
bool NeedsTraverseScript(const pathnode_constant_t &c)
{
    return c.type == NODE_NEGOTIATION_BEGIN && !(c.spawnflags & PNF_TRAVERSE_FIELD);
}

// A node that the world asset brought: it exists before the scripts load.
void LoadTraverseScript(void *context, path_node_t *node)
{
    // The name check comes before the conversion, so a node that names no animscript does not
    // reach the loader. The resulting handle may be null; Path_CheckTraverseScript runs after it
    // is stored.
    pathnode_constant_t &c = node->constant;
    if (!NeedsTraverseScript(c) || !Path_CheckNodeNamesAnimscript(node))
        return;
    // The context is the address of the instance number that GScr_LoadPathnodeScripts passes to
    // Path_ForEachNode; it is read only during that call.
    const int inst = *static_cast<const int *>(context);
    c.animscriptHandle = LoadTraverseScriptByName(inst, SL_ConvertToString(c.animscript));
    Path_CheckTraverseScript(node);
}

// Loose files: the nodes come with the entities, after the load; their scripts load now by the
// names the map's node entities give, and each node takes its own when it spawns.
void LoadMapEntityTraverseScripts(int inst)
{
    G_ForEachMapEntityBlock([inst](const SpawnVar *spawnVar, const char *classname) {
        if (Path_FindNodeTypeForClassname(classname) != NODE_NEGOTIATION_BEGIN)
            return;
        int spawnflags = 0;
        SpawnVar_GetInt(spawnVar, "spawnflags", "0", &spawnflags);
        const char *name;
        // The same rule as NeedsTraverseScript, applied to the raw entity keys because no node
        // exists yet. An absent animscript reads as empty and is skipped.
        if ((static_cast<uint32_t>(spawnflags) & PNF_TRAVERSE_FIELD) ||
            !SpawnVar_GetString(spawnVar, "animscript", "", &name) || !name[0])
            return;
        LoadTraverseScriptByName(inst, name);
    });
}

} // namespace

void GScr_LoadPathnodeScripts(int inst)
{
    // Handles from an earlier script load must not be handed out again, so the map is emptied
    // before anything is looked up.
    s_traverseScripts.clear();
    if (!G_IsConnectingPaths()) {
        if (IsFastFileLoad())
            Path_ForEachNode(&inst, LoadTraverseScript);
        else
            LoadMapEntityTraverseScripts(inst);
    }
    // Registered in every case, including while paths are being connected, when no traverse script
    // is loaded.
    GScr_AddFieldsForPathnode();
}

// Null stands both for a name that was not loaded and for one whose load failed. The lookup
// ignores case and loads nothing itself.
const char *GScr_FindTraverseScript(const char *name)
{
    const auto found = s_traverseScripts.find(name);
    return found != s_traverseScripts.end() ? found->second : nullptr;
}

void GScr_ForgetTraverseScripts()
{
    s_traverseScripts.clear();
}

void GScr_AddFieldsForPathnode()
{
    for (int row = 0; row < PATHNODE_FIELD_COUNT; ++row)
        Scr_AddClassField(kInst, CLASS_NUM_PATHNODE, s_pathnodeFields[row].name, static_cast<unsigned int>(row));
}

// Pushes one value for the field with this row number. The row comes from the registration order
// of the table, and the kind picks the way the value is read.
void Scr_GetPathnodeField(int nodeIndex, int row)
{
    ASSERT(row >= 0 && row < PATHNODE_FIELD_COUNT);
    path_node_t *node = Path_ConvertIndexToNode(nodeIndex);
    const pathnode_field_t &field = s_pathnodeFields[row];
    switch (field.kind) {
    case NF_STRING:
        // An unset string is given to script as undefined, not as an empty string.
        if (const uint16_t s = *Member<uint16_t>(node, field))
            Scr_AddConstString(kInst, s);
        else
            Scr_AddUndefined(kInst);
        break;
    case NF_VECTOR:
        // Reads origin directly instead of through the row's offset, so a second vector field
        // would need its own handling here.
        Scr_AddVector(kInst, node->constant.origin);
        break;
    case NF_ANGLES: {
        // A node stores a yaw alone; pitch and roll are filled with 0 to make an angles vector.
        const vec3_t angles = {0.0f, node->constant.yaw, 0.0f};
        Scr_AddVector(kInst, angles);
        break;
    }
    case NF_FLOAT:
        Scr_AddFloat(kInst, *Member<float>(node, field));
        break;
    case NF_INT:
        Scr_AddInt(kInst, *Member<int32_t>(node, field));
        break;
    case NF_TYPE:
        Scr_AddString(kInst, Path_NodeTypeName(node->constant.type));
        break;
    case NF_SUSPENDED:
        // The flag bit is reduced to 1 or 0, so scripts do not see the bit's own value.
        Scr_AddInt(kInst, (node->constant.spawnflags & PNF_SUSPENDED) ? 1 : 0);
        break;
    }
}

// Each field refuses writes with a script error that names it. Script variables of a node that are
// not in the table do not belong to these rows.
void Scr_SetPathnodeField(int nodeIndex, int row)
{
    ASSERT(row >= 0 && row < PATHNODE_FIELD_COUNT);
    Path_ConvertIndexToNode(nodeIndex);
    Scr_Error(kInst, va("pathnode property '%s' is read-only", s_pathnodeFields[row].name), false);
}

// The node's index serves as the entity number, with the class number telling it apart from a game
// entity of the same number.
void Scr_AddPathnode(const path_node_t *node)
{
    Scr_AddEntityNum(kInst, Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, 0);
}

path_node_t *Scr_GetPathnode(unsigned int index)
{
    const scr_entref_t ref = Scr_GetEntityRef(kInst, index);
    // A node object outlives nothing, but a stale or forged index is refused like a wrong object.
    if (ref.classnum != CLASS_NUM_PATHNODE || ref.entnum >= g_path.actualNodeCount) {
        Scr_ParamError(kInst, index, "not a pathnode");
        return nullptr;
    }
    return Path_ConvertIndexToNode(ref.entnum);
}

void G_SetPathnodeScriptVariables(const SpawnVar *spawnVar, path_node_t *node)
{
    ASSERT(spawnVar->spawnVarsValid);
    // Each key and value pair of the spawn text is offered; SetNodeScriptVariable sorts out the
    // ones that are fields.
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
        SetNodeScriptVariable(node, spawnVar->spawnVars[i][0], spawnVar->spawnVars[i][1]);
    const char *guid;
    // The guid text is read as hexadecimal: "1F" registers the node as 31.
    if (SpawnVar_GetString(spawnVar, "guid", "", &guid))
        Velmoor_RegisterObject(static_cast<int>(std::strtoul(guid, nullptr, 16)), VELMOOR_OBJECT_PATH_NODE, node);
}

void Path_FreeNodeScriptObjects()
{
    // Walks the current node count, so it has to run before that count is reset; nodes beyond it
    // would keep their objects.
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i)
        Scr_FreeEntityNum(kInst, static_cast<int>(i), CLASS_NUM_PATHNODE);
}

// Finds the single node whose field has the given value. An unknown key or no match pushes
// nothing, while a key that is a field but not a string is an error.
void GScr_GetNode()
{
    const unsigned int value = Scr_GetConstString(kInst, 0);
    const pathnode_field_t *field = StringFieldForKey(false);
    if (!field)
        return;
    path_node_t *found = nullptr;
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        if (!FieldEquals(NodeAt(i), *field, value))
            continue;
        // The scan goes on after the first match so that a second one can be reported; for that
        // reason the node is pushed after the loop.
        if (found) {
            Scr_Error(kInst, "getnode used with more than one node", false);
            return;
        }
        found = NodeAt(i);
    }
    if (found)
        Scr_AddPathnode(found);
}

void GScr_GetNodeArray()
{
    const unsigned int value = Scr_GetConstString(kInst, 0);
    // Unlike getnode, an unknown key is an error here. The array is made after this test, so a
    // refused key leaves none on the stack.
    const pathnode_field_t *field = StringFieldForKey(true);
    if (!field)
        return;
    Scr_MakeArray(kInst);
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        if (FieldEquals(NodeAt(i), *field, value)) {
            Scr_AddPathnode(NodeAt(i));
            Scr_AddArray(kInst);
        }
    }
}

// With two arguments this is plain GetNodeArray, in index order. With four (value, key, point,
// distance) it gathers candidates near the point, sorts them by distance and keeps those whose
// field matches.
void GScr_GetNodeArraySorted()
{
    const unsigned int args = Scr_GetNumParam(kInst);
    if (args == 2) {
        GScr_GetNodeArray();
        return;
    }
    if (args != 4) {
        Scr_Error(kInst, "GetNodeArraySorted function requires 2 or 4 parameters.\n", false);
        return;
    }
    const unsigned int value = Scr_GetConstString(kInst, 0);
    const pathnode_field_t *field = StringFieldForKey(true);
    if (!field)
        return;
    vec3_t point;
    Scr_GetVector(kInst, 2, point);
    static path_query_result_t candidates[kArrayCandidates];
    const path_nearest_params_t params = {-1, Scr_GetFloat(kInst, 3), true, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    int count = 0;
    // The key is not part of this search: up to 1024 candidates of any type are collected first
    // and filtered below. In a dense area, nodes with other values use up places in that list.
    Path_NearestNode(point, candidates, kArrayCandidates, params, &count);
    std::sort(candidates, candidates + count, Path_CompareNodeDistances);
    Scr_MakeArray(kInst);
    for (int i = 0; i < count; ++i) {
        if (FieldEquals(candidates[i].node, *field, value)) {
            Scr_AddPathnode(candidates[i].node);
            Scr_AddArray(kInst);
        }
    }
}

void GScr_GetAnyNodeArray()
{
    // A mask of -1 has every type bit set, bit 0 included.
    AddCandidateArray(-1);
}

void GScr_GetCoverNodeArray()
{
    AddCandidateArray(static_cast<int>(kCoverTypes));
}

// No filter at all: bad, disabled and unlinked nodes are in the array as well.
void GScr_GetAllNodes()
{
    Scr_MakeArray(kInst);
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        Scr_AddPathnode(NodeAt(i));
        Scr_AddArray(kInst);
    }
}

void GScr_GetNodesInRadius()
{
    NodesInRadius(false);
}

void GScr_GetNodesInRadiusSorted()
{
    NodesInRadius(true);
}

void GScr_GetNearestNode()
{
    vec3_t point;
    Scr_GetVector(kInst, 0, point);
    // The search reaches 192 units from the point. Its candidates go to the shared g_nearestNodes
    // list, but the answer is the returned node, and undefined is pushed when there is none.
    const path_nearest_params_t params = {kAnyTypeButBad, 192.0f, false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    int count = 0;
    if (path_node_t *node = Path_NearestNode(point, g_nearestNodes, PATH_NEAREST_NODES, params, &count))
        Scr_AddPathnode(node);
    else
        Scr_AddUndefined(kInst);
}

void GScr_NodesVisible()
{
    path_node_t *node0 = Scr_GetPathnode(0);
    path_node_t *node1 = Scr_GetPathnode(1);
    Scr_AddBool(kInst, Path_NodesVisible(node0, node1));
}

// Tests a direct relation, not a whole route: true when the pair passes Path_NodesSmooth or when
// node0 has a link to node1. Only node0's links are read, so for that part the order of the
// arguments matters.
void GScr_NodesCanPath()
{
    path_node_t *node0 = Scr_GetPathnode(0);
    path_node_t *node1 = Scr_GetPathnode(1);
    bool linked = Path_NodesSmooth(node0, node1);
    const uint16_t target = static_cast<uint16_t>(Path_ConvertNodeToIndex(node1));
    // The loop condition includes !linked, so it is skipped after a smooth result and stops at the
    // first matching link.
    for (uint16_t l = 0; l < node0->constant.totalLinkCount && !linked; ++l)
        linked = node0->constant.Links[l].nodeNum == target;
    Scr_AddBool(kInst, linked);
}

void GScr_CanClaimNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    const int team = Scr_GetTeam(kInst, 1);
    // The team test must come first, as it guards the index team - 1. For a team other than allies
    // or axis the answer is true; for those two, a valid time above 0 refuses the claim.
    Scr_AddBool(kInst, !((team == TEAM_ALLIES || team == TEAM_AXIS) && node->dynamic.iValidTime[team - 1] > 0));
}

void GScr_GetVisibleNodes()
{
    path_node_t *node = Scr_GetPathnode(0);
    Scr_MakeArray(kInst);
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        path_node_t *other = NodeAt(i);
        // The node itself and bad nodes are skipped before the visibility test, which is then made
        // once for each remaining node.
        if (other == node || other->constant.type == NODE_BADNODE || !Path_NodesVisible(node, other))
            continue;
        Scr_AddPathnode(other);
        Scr_AddArray(kInst);
    }
}

bool Path_SearchDebugPath(const vec3_t start, const vec3_t goal, int ignoreEntNum, bool allowNegotiation,
                          bool allowSpecial, bool searchOnly, path_node_t **startNode)
{
    // The debug buffer is shared: the path found here stays readable through Path_DebugPathBuffer
    // until the next search writes over it.
    path_t *path = Path_DebugPathBuffer();
    Path_Init(path);
    // Set after Path_Init, so that preparing the record cannot undo it.
    if (searchOnly)
        path->flags = PATH_SEARCH_ONLY;
    PathFindInput input = {};
    input.pPath = path;
    input.vStartPos = start;
    input.vGoalPos = goal;
    input.bAllowNegotiationLinks = allowNegotiation;
    input.bAllowSpecialNegotiationLinks = allowSpecial;
    input.searchEntNum = ignoreEntNum;
    const bool found = Path_FindPath(&input) != 0;
    // Written whether or not a path was found. The input starts zeroed, so the caller can receive
    // null and must test for it.
    if (startNode)
        *startNode = input.pNodeFrom;
    return found;
}

int Scr_GetOptionalEntityNum(unsigned int index)
{
    // The argument count is tested first, then the pointer type, then what it points to, since
    // each later question makes sense only after the earlier one holds.
    if (Scr_GetNumParam(kInst) > index && Scr_GetType(kInst, index) == VAR_POINTER &&
        Scr_GetPointerType(kInst, index) == VAR_ENTITY)
        return GScr_GetEntity(index)->s.number;
    return ENTITYNUM_NONE;
}

// Searches a path from start to goal and pushes the first node on it, in the order of the stored
// points, that is visible from the search's start node. No path, no start node or no visible node
// pushes nothing. The search keeps its points (searchOnly is false) because they are read here.
void GScr_GetVisibleNode()
{
    vec3_t start;
    vec3_t goal;
    Scr_GetVector(kInst, 0, start);
    Scr_GetVector(kInst, 1, goal);
    path_node_t *from = nullptr;
    if (!Path_SearchDebugPath(start, goal, Scr_GetOptionalEntityNum(2), true, false, false, &from) || !from)
        return;
    const path_t *path = Path_DebugPathBuffer();
    for (int i = 0; i < path->wPathLen; ++i) {
        const int index = path->pts[i].iNodeNum;
        // A path point need not stand for a node; a negative or out-of-range number is passed over
        // before it is used as an index.
        if (index < 0 || static_cast<uint32_t>(index) >= g_path.actualNodeCount)
            continue;
        path_node_t *node = NodeAt(static_cast<uint32_t>(index));
        if (Path_NodesVisible(from, node)) {
            Scr_AddPathnode(node);
            return;
        }
    }
}

void GScr_SetEnableNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    // The second argument may be left out, which enables the node.
    const bool on = Scr_GetOptionalInt(kInst, 1, 1) != 0;
    if (on)
        node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_DISABLED);
    else
        node->constant.spawnflags |= PNF_DISABLED;
}

void GScr_IsNodeOccupied()
{
    path_node_t *node = Scr_GetPathnode(0);
    // The limit is inclusive: with a free time of 5000 the node is still occupied at level time
    // 5000 and free at 5001.
    Scr_AddBool(kInst, node->dynamic.iFreeTime >= level.time);
}

void GScr_GetNodeOwner()
{
    path_node_t *node = Scr_GetPathnode(0);
    // The node's own owner: a holder of an overlapping node does not own this one.
    if (sentient_t *owner = node->dynamic.pOwner)
        GScr_AddEntity(owner->ent);
}

namespace {

constexpr size_t kSpawnTextSize = 512;

// The node types that accept a priority. kPriorityTypeNames lists the same types for the error
// text, so a change to one list must be made in the other.
const int kPriorityTypes[] = {NODE_TURRET,           NODE_COVER_STAND,        NODE_COVER_CROUCH,
                              NODE_COVER_PRONE,      NODE_CONCEALMENT_STAND,  NODE_CONCEALMENT_CROUCH,
                              NODE_CONCEALMENT_PRONE, NODE_COVER_RIGHT,       NODE_COVER_LEFT,
                              NODE_COVER_PILLAR};
const char *const kPriorityTypeNames[] = {"NODE_TURRET",           "NODE_COVER_STAND",        "NODE_COVER_CROUCH",
                                          "NODE_COVER_PRONE",      "NODE_CONCEALMENT_STAND",  "NODE_CONCEALMENT_CROUCH",
                                          "NODE_CONCEALMENT_PRONE", "NODE_COVER_RIGHT",       "NODE_COVER_LEFT",
                                          "NODE_COVER_PILLAR"};

// A script link may not touch a node a run-time node links with; false when the call does nothing.
bool CheckScriptLink(const path_node_t *a, const path_node_t *b, const char *verb)
{
    // In zombies games a negotiation begin node is left alone without an error, as are bad nodes
    // in any game; only the run-time node case below is reported to the script.
    if (Com_SessionMode_IsZombiesGame() &&
        (a->constant.type == NODE_NEGOTIATION_BEGIN || b->constant.type == NODE_NEGOTIATION_BEGIN))
        return false;
    if (a->constant.type == NODE_BADNODE || b->constant.type == NODE_BADNODE)
        return false;
    // The flags of both nodes are joined with OR, so one marked node is enough to refuse the pair.
    if ((a->constant.spawnflags | b->constant.spawnflags) & PNF_LINKED_TO_RUNTIME_NODE) {
        const float *o1 = a->constant.origin;
        const float *o2 = b->constant.origin;
        Scr_Error(kInst,
                  va("Attempt to %s either a dynamically spawned node, or a node that is associated with one failed. "
                     "n1 (%0.2f, %0.2f, %0.2f) n2 (%0.2f, %0.2f, %0.2f)",
                     verb, o1[0], o1[1], o1[2], o2[0], o2[1], o2[2]),
                  false);
        return false;
    }
    return true;
}

// Text that could end the entity block early or break a key stays out of it.
bool IsSpawnTextSafe(const char *text)
{
    return !std::strpbrk(text, "\"{}\r\n");
}

// The entity text of "spawnpathnode"; false (after a script error) when it cannot be built whole.
bool BuildSpawnText(char *text, const char *classname, const vec3_t origin, const vec3_t angles)
{
    // snprintf returns the length the text would have had, so length can pass the buffer size
    // without anything being written past it. That is how a text that does not fit is noticed.
    int length = std::snprintf(text, kSpawnTextSize,
                               "{\n\"classname\" \"%s\"\n\"origin\" \"%g %g %g\"\n\"angles\" \"%g %g %g\"\n",
                               classname, origin[0], origin[1], origin[2], angles[0], angles[1], angles[2]);
    bool safe = IsSpawnTextSafe(classname);
    const unsigned int args = Scr_GetNumParam(kInst);
    // Extra arguments are key and value pairs from argument 3 on. The size test in the condition
    // keeps kSpawnTextSize - length from wrapping: at length 500 a pair of 20 characters gives
    // 520, the loop ends, and the closing brace is skipped too.
    for (unsigned int i = 3; i < args && length >= 0 && static_cast<size_t>(length) < kSpawnTextSize; i += 2) {
        const char *key = Scr_GetString(kInst, i);
        const char *value = Scr_GetString(kInst, i + 1);
        safe = safe && IsSpawnTextSafe(key) && IsSpawnTextSafe(value);
        length += std::snprintf(text + length, kSpawnTextSize - length, "\"%s\" \"%s\"\n", key, value);
    }
    if (length >= 0 && static_cast<size_t>(length) < kSpawnTextSize)
        length += std::snprintf(text + length, kSpawnTextSize - length, "}");
    if (!safe) {
        Scr_Error(kInst, "spawnpathnode: a key or value holds a quote, brace or line break", false);
        return false;
    }
    // A length of exactly 512 is refused as well, since the terminating zero needs a byte; the
    // longest accepted text has 511 characters.
    if (length < 0 || static_cast<size_t>(length) >= kSpawnTextSize) {
        Scr_Error(kInst, "spawnpathnode: the node's text is longer than 512 bytes", false);
        return false;
    }
    return true;
}

// The entity parser reads from one global position. This points it at the given text, and the
// local Restore object puts the old position back on return, after G_ParseSpawnVars has produced
// its result.
bool ParseSpawnText(const char *text, SpawnVar *vars)
{
    const char *saved = G_GetEntityParsePoint();
    G_SetEntityParsePoint(text);
    struct Restore {
        const char *point;
        ~Restore() { G_SetEntityParsePoint(point); }
    } restore{saved};
    return G_ParseSpawnVars(vars);
}

// The self of a node method, tested for class and index like an argument in Scr_GetPathnode, but
// with the caller's own error text. Null tells the caller to stop.
path_node_t *NodeForMethod(scr_entref_t entref, const char *error)
{
    if (entref.classnum != CLASS_NUM_PATHNODE || entref.entnum >= g_path.actualNodeCount) {
        Scr_Error(kInst, error, false);
        return nullptr;
    }
    return &g_pathData.nodes[entref.entnum];
}

} // namespace

void GScr_DrawNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    vec3_t view;
    Path_DebugViewPoint(view);
    Path_DrawNode(view, node);
}

void GScr_LinkNodes()
{
    path_node_t *a = Scr_GetPathnode(0);
    path_node_t *b = Scr_GetPathnode(1);
    // The verb is used only in the error text; a refused pair leaves the links as they were.
    if (CheckScriptLink(a, b, "link to"))
        pathnode_resized_links_add(a, b, false);
}

void GScr_UnlinkNodes()
{
    path_node_t *a = Scr_GetPathnode(0);
    path_node_t *b = Scr_GetPathnode(1);
    if (CheckScriptLink(a, b, "unlink from"))
        pathnode_resized_links_remove(a, b);
}

void GScr_NodesAreLinked()
{
    path_node_t *a = Scr_GetPathnode(0);
    path_node_t *b = Scr_GetPathnode(1);
    Scr_AddInt(kInst, Path_NodesAreLinked(a, b) ? 1 : 0);
}

void GScr_DropNodeToFloor()
{
    Path_DropNodeToFloor(Scr_GetPathnode(0), true);
}

void GScr_SpawnPathNode()
{
    const char *classname = Scr_GetString(kInst, 0);
    vec3_t origin;
    vec3_t angles;
    Scr_GetVector(kInst, 1, origin);
    Scr_GetVector(kInst, 2, angles);
    char text[kSpawnTextSize];
    if (!BuildSpawnText(text, classname, origin, angles))
        return;
    SpawnVar vars;
    // The class name must belong to a node type before a run-time node is taken. Each early return
    // from here on pushes nothing.
    if (!ParseSpawnText(text, &vars) || Path_FindNodeTypeForClassname(classname) < 0)
        return;
    path_node_t *node = Path_SpawnRuntimeNodeByClassname(&vars, classname);
    if (!node)
        return;
    // The order matters: the spawn keys fill the node first, then it is dropped to the floor, and
    // linking comes last so that it works from the node's final place. The node reaches the script
    // after all three.
    Path_SpawnNode(&vars, node);
    Path_DropNodeToFloor(node);
    Path_LinkRuntimeNode(node);
    Scr_AddPathnode(node);
}

void GScr_DeletePathNode()
{
    G_DeleteRunTimePathnode(Scr_GetPathnode(0));
}

void GScr_SetTurretNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    if (node->constant.type != NODE_TURRET) {
        Scr_Error(kInst, "Can only set arc angle for node_turret", false);
        return;
    }
    game_entity_t *turret = GScr_GetEntity(1);
    if (!turret->pTurretInfo) {
        Scr_Error(kInst, "Entity is not a turret", false);
        return;
    }
    // The turret is remembered by entity number, not by pointer, with -1 for none, which is what
    // GScr_UnsetTurretNode writes.
    node->dynamic.turretEntNum = static_cast<int16_t>(turret->s.number);
}

void GScr_UnsetTurretNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    if (node->constant.type != NODE_TURRET) {
        Scr_Error(kInst, "Can only do this call for node_turret", false);
        return;
    }
    node->dynamic.turretEntNum = -1;
}

void GScr_SetNodePriority()
{
    path_node_t *node = Scr_GetPathnode(0);
    const bool on = Scr_GetInt(kInst, 1) != 0;
    if (std::find(std::begin(kPriorityTypes), std::end(kPriorityTypes), node->constant.type) ==
        std::end(kPriorityTypes)) {
        // The message is put together only on failure and lists the accepted types. names stays
        // alive until after va has copied its text into the formatted message.
        std::string names;
        for (const char *name : kPriorityTypeNames)
            names += std::string(" ") + name;
        Scr_Error(kInst,
                  va("Cannot enable disable priority for this node type. Priority can only be set for :%s",
                     names.c_str()),
                  false);
        return;
    }
    if (on)
        node->constant.spawnflags |= PNF_PRIORITY;
    else
        node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_PRIORITY);
}

void GScr_SetDangerous(scr_entref_t entref)
{
    path_node_t *node = NodeForMethod(entref, "SetDangerous not called on pathnode");
    if (!node)
        return;
    // The node is the method's self, so the arguments start at 0 with the team, followed by the on
    // or off value.
    const int team = Scr_GetTeam(kInst, 0);
    Path_ChangeDangerCount(node, team, Scr_GetInt(kInst, 1) != 0);
}

void GScr_IsDangerous(scr_entref_t entref)
{
    path_node_t *node = NodeForMethod(entref, "IsDangerous not called on pathnode");
    if (!node)
        return;
    Scr_AddBool(kInst, Path_IsDangerous(node, Scr_GetTeam(kInst, 0)));
}

namespace {

// The self of "disconnectpaths" and "connectpaths"; null after the script error for another entity.
game_entity_t *PathBlockerForMethod(scr_entref_t entref, bool connect)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // The blocking test decides alone; the class name below serves to choose the error text, so
    // that a script_brushmodel without DYNAMICPATH gets a more precise message than other
    // entities.
    if (Path_IsDynamicBlockingEntity(ent))
        return ent;
    if (ent->classname == scr_const.script_brushmodel)
        Scr_Error(kInst,
                  connect ? "script_brushmodel must have DYNAMICPATH set to connect paths"
                          : "script_brushmodel must have DYNAMICPATH set to disconnect paths",
                  false);
    else
        Scr_Error(kInst,
                  va(connect ? "entity of type '%s' cannot connect paths \n\n" : "entity of type '%s' cannot disconnect paths.\n \n ",
                     ent->classname ? SL_ConvertToString(ent->classname) : ""),
                  false);
    return nullptr;
}

} // namespace

void ScrCmd_DisconnectPaths(scr_entref_t entref)
{
    if (game_entity_t *ent = PathBlockerForMethod(entref, false)) {
        // The links are cut before the bots' paths are invalidated, so anything worked out
        // afterwards sees the cut links. An entity that was refused changes neither.
        Path_EntityDisconnectPaths(ent);
        Bot_InvalidatePaths();
    }
}

void ScrCmd_ConnectPaths(scr_entref_t entref)
{
    if (game_entity_t *ent = PathBlockerForMethod(entref, true))
        Path_EntityConnectPaths(ent);
}
