#include "game/pathnode_script.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/g_spawn.h"
#include "game/g_spawnvars.h"
#include "game/g_team.h"
#include "game/path_claims.h"
#include "game/path_query.h"
#include "game/sentient.h"
#include "qcommon/com_print.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/msg_netfields.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum PathnodeFieldKind { NF_STRING, NF_VECTOR, NF_ANGLES, NF_FLOAT, NF_INT, NF_TYPE, NF_SUSPENDED };

struct pathnode_field_t {
    const char *name;
    size_t ofs;
    PathnodeFieldKind kind;
};

#define NODE_FIELD(m) offsetof(pathnode_constant_t, m)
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

constexpr uint32_t kCoverTypes = 0x83DFC;
constexpr int kAnyTypeButBad = -2;
constexpr int kArrayCandidates = 1024;
constexpr int kRadiusCandidates = 256;

template <class T> T *Member(path_node_t *node, const pathnode_field_t &field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(&node->constant) + field.ofs);
}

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

bool FieldEquals(path_node_t *node, const pathnode_field_t &field, unsigned int value)
{
    const uint16_t s = *Member<uint16_t>(node, field);
    return s && s == value;
}

path_node_t *NodeAt(uint32_t index)
{
    return &g_pathData.nodes[index];
}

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
    static path_query_result_t candidates[kArrayCandidates];
    const path_nearest_params_t params = {typeMask, Scr_GetFloat(kInst, 1), false, ENTITYNUM_NONE, 0.0f, 0.0f, 0};
    int count = 0;
    Path_NearestNode(point, candidates, kArrayCandidates, params, &count);
    AddNodeArray(candidates, count);
}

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

void NodesInRadius(bool sorted)
{
    vec3_t centre;
    Scr_GetVector(kInst, 0, centre);
    const float radius = Scr_GetFloat(kInst, 1);
    const float inner = Scr_GetFloat(kInst, 2);
    const unsigned int args = Scr_GetNumParam(kInst);
    const float height = args > 3 ? Scr_GetFloat(kInst, 3) : 512.0f;
    const int typeMask = args > 4 ? TypeMaskForSelector(Scr_GetString(kInst, 4)) : kAnyTypeButBad;
    const int capacity = args > 5 ? std::clamp(Scr_GetInt(kInst, 5), 1, kRadiusCandidates) : kRadiusCandidates;
    path_query_result_t results[kRadiusCandidates];
    const int count = Path_NodesInCylinder(centre, nullptr, radius, height, results, capacity, typeMask, 0);
    if (sorted) {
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
        const float flatSq = (o[0] - centre[0]) * (o[0] - centre[0]) + (o[1] - centre[1]) * (o[1] - centre[1]);
        if (flatSq < inner * inner || !node->dynamic.wLinkCount || node->constant.type == NODE_BADNODE)
            continue;
        Scr_AddPathnode(node);
        Scr_AddArray(kInst);
    }
}

void SetNodeScriptVariable(path_node_t *node, const char *key, const char *value)
{
    if (FindField(key))
        return;
    if (const unsigned int id = G_SetEntityScriptVariableInternal(key, value))
        Scr_SetDynamicEntityField(kInst, Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, id);
}

} // namespace

namespace {

struct TraverseLoad {
    int inst;
    std::map<std::string, const char *> loaded;
};

void LoadTraverseScript(void *context, path_node_t *node)
{
    pathnode_constant_t &c = node->constant;
    if (c.type != NODE_NEGOTIATION_BEGIN || (c.spawnflags & PNF_TRAVERSE_FIELD))
        return;
    if (!c.animscript) {
        Com_PrintError(CON_CHANNEL_ERROR, "ERROR: Pathnode (%s) at (%g %g %g) has no animscript specified\n",
                       Path_NodeTypeName(c.type), c.origin[0], c.origin[1], c.origin[2]);
        c.type = NODE_BADNODE;
        return;
    }
    TraverseLoad *load = static_cast<TraverseLoad *>(context);
    const std::string name = SL_ConvertToString(c.animscript);
    const auto found = load->loaded.find(name);
    if (found != load->loaded.end()) {
        Com_DPrintf(CON_CHANNEL_SCRIPT, "Skipping pathnode script %s already allocated\n", name.c_str());
        c.animscriptHandle = found->second;
        return;
    }
    c.animscriptHandle =
        GScr_LoadScriptAndLabel(load->inst, va("maps/mp/animscripts/traverse/%s", name.c_str()), "main", false);
    load->loaded.emplace(name, c.animscriptHandle);
}

} // namespace

void GScr_LoadPathnodeScripts(int inst)
{
    if (!G_IsConnectingPaths()) {
        TraverseLoad load = {inst, {}};
        Path_ForEachNode(&load, LoadTraverseScript);
    }
    GScr_AddFieldsForPathnode();
}

void GScr_AddFieldsForPathnode()
{
    for (int row = 0; row < PATHNODE_FIELD_COUNT; ++row)
        Scr_AddClassField(kInst, CLASS_NUM_PATHNODE, s_pathnodeFields[row].name, static_cast<unsigned int>(row));
}

void Scr_GetPathnodeField(int nodeIndex, int row)
{
    ASSERT(row >= 0 && row < PATHNODE_FIELD_COUNT);
    path_node_t *node = Path_ConvertIndexToNode(nodeIndex);
    const pathnode_field_t &field = s_pathnodeFields[row];
    switch (field.kind) {
    case NF_STRING:
        if (const uint16_t s = *Member<uint16_t>(node, field))
            Scr_AddConstString(kInst, s);
        else
            Scr_AddUndefined(kInst);
        break;
    case NF_VECTOR:
        Scr_AddVector(kInst, node->constant.origin);
        break;
    case NF_ANGLES: {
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
        Scr_AddInt(kInst, (node->constant.spawnflags & PNF_SUSPENDED) ? 1 : 0);
        break;
    }
}

void Scr_SetPathnodeField(int nodeIndex, int row)
{
    ASSERT(row >= 0 && row < PATHNODE_FIELD_COUNT);
    Path_ConvertIndexToNode(nodeIndex);
    Scr_Error(kInst, va("pathnode property '%s' is read-only", s_pathnodeFields[row].name), false);
}

void Scr_AddPathnode(const path_node_t *node)
{
    Scr_AddEntityNum(kInst, Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, 0);
}

path_node_t *Scr_GetPathnode(unsigned int index)
{
    const scr_entref_t ref = Scr_GetEntityRef(kInst, index);
    if (ref.classnum != CLASS_NUM_PATHNODE) {
        Scr_ParamError(kInst, index, "not a pathnode");
        return nullptr;
    }
    return Path_ConvertIndexToNode(ref.entnum);
}

void G_SetPathnodeScriptVariables(const SpawnVar *spawnVar, path_node_t *node)
{
    ASSERT(spawnVar->spawnVarsValid);
    for (int i = 0; i < spawnVar->numSpawnVars; ++i)
        SetNodeScriptVariable(node, spawnVar->spawnVars[i][0], spawnVar->spawnVars[i][1]);
    const char *guid;
    if (SpawnVar_GetString(spawnVar, "guid", "", &guid))
        Velmoor_RegisterObject(static_cast<int>(std::strtoul(guid, nullptr, 16)), VELMOOR_OBJECT_PATH_NODE, node);
}

void Path_FreeNodeScriptObjects()
{
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i)
        Scr_FreeEntityNum(kInst, static_cast<int>(i), CLASS_NUM_PATHNODE);
}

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
    AddCandidateArray(-1);
}

void GScr_GetCoverNodeArray()
{
    AddCandidateArray(static_cast<int>(kCoverTypes));
}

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

void GScr_NodesCanPath()
{
    path_node_t *node0 = Scr_GetPathnode(0);
    path_node_t *node1 = Scr_GetPathnode(1);
    bool linked = Path_NodesSmooth(node0, node1);
    const uint16_t target = static_cast<uint16_t>(Path_ConvertNodeToIndex(node1));
    for (uint16_t l = 0; l < node0->constant.totalLinkCount && !linked; ++l)
        linked = node0->constant.Links[l].nodeNum == target;
    Scr_AddBool(kInst, linked);
}

void GScr_CanClaimNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    const int team = Scr_GetTeam(kInst, 1);
    Scr_AddBool(kInst, !((team == TEAM_ALLIES || team == TEAM_AXIS) && node->dynamic.iValidTime[team - 1] > 0));
}

void GScr_GetVisibleNodes()
{
    path_node_t *node = Scr_GetPathnode(0);
    Scr_MakeArray(kInst);
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        path_node_t *other = NodeAt(i);
        if (other == node || other->constant.type == NODE_BADNODE || !Path_NodesVisible(node, other))
            continue;
        Scr_AddPathnode(other);
        Scr_AddArray(kInst);
    }
}

void GScr_SetEnableNode()
{
    path_node_t *node = Scr_GetPathnode(0);
    const bool on = Scr_GetNumParam(kInst) < 2 || Scr_GetInt(kInst, 1) != 0;
    if (on)
        node->constant.spawnflags &= ~static_cast<uint32_t>(PNF_DISABLED);
    else
        node->constant.spawnflags |= PNF_DISABLED;
}

void GScr_IsNodeOccupied()
{
    path_node_t *node = Scr_GetPathnode(0);
    Scr_AddBool(kInst, node->dynamic.iFreeTime >= level.time);
}

void GScr_GetNodeOwner()
{
    path_node_t *node = Scr_GetPathnode(0);
    if (sentient_t *owner = Path_GetNodeOwner(node))
        GScr_AddEntity(owner->ent);
}
