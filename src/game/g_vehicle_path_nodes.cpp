/*
 * Holds the level's vehicle nodes and height-lock patches in fixed arrays, fills them from map
 * keys and serves them to scripts and the live editor. VP_InitPaths empties the state,
 * VP_SpawnNode adds one node at a time through the field table, and VP_FinishNodes links them once
 * they are all in; VP_ShutdownPaths gives strings and script objects back. A node's slot number is
 * its identity in links and script references, so slots are not moved or closed up. A live edit
 * changes the node in place and links everything again.
 */
#include "game/g_vehicle_path_nodes.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_spawnvars.h"
#include "game/g_vehicle_air.h"
#include "game/g_vehicle_path_links.h"
#include "game/g_vehicle_spawn.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_velmoor.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

// Slots below s_numNodes are in use. A node deleted by a live update keeps its slot, emptied and
// with index -1, so the numbers of the others stay valid.
vehicle_node_t s_nodes[VEHICLE_NODE_COUNT];
int16_t s_numNodes;
int32_t num_heli_height_lock_patches;
heli_height_lock_patch_t heli_height_lock_patches[MAX_HELI_HEIGHT_LOCK_PATCHES];

// Only x and y are tested, so a patch reaches to any height, and the model's bounding box counts,
// not the shape of its brushes. A patch at x 1000 with bounds -200 to 300 covers 800 to 1300, both
// ends included.
bool VEH_IsInsideHeightLock(const vec3_t origin)
{
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        const heli_height_lock_patch_t &patch = heli_height_lock_patches[i];
        if (!patch.enabled)
            continue;
        vec3_t mins, maxs;
        CM_ModelBounds(patch.model, mins, maxs);
        bool inside = true;
        for (int axis = 0; axis < 2; ++axis)
            inside = inside && origin[axis] >= patch.origin[axis] + mins[axis] &&
                     origin[axis] <= patch.origin[axis] + maxs[axis];
        if (inside)
            return true;
    }
    return false;
}

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// How a map key is stored into a node.
enum VnFieldKind : int {
    // The values are the script field kinds themselves, which lets VP_GetNodeField pass a row's
    // kind to Scr_GetGenericField as it is.
    VNF_INT = F_INT,
    VNF_SHORT = F_SHORT,
    VNF_BYTE = F_BYTE,
    VNF_FLOAT = F_FLOAT,
    VNF_STRING = F_STRING,
    VNF_VECTOR = F_VECTOR,
    VNF_YAW = F_YAW,
};

struct vn_field_t {
    const char *name;
    int32_t ofs;
    int32_t size;
    VnFieldKind kind;
};

#define VN_MEMBER(m) static_cast<int32_t>(offsetof(vehicle_node_t, m)), static_cast<int32_t>(sizeof(vehicle_node_t::m))

// The row number is the field's index in the vehicle-node script class.
const vn_field_t vn_fields[] = {
    {"targetname", VN_MEMBER(targetname), VNF_STRING},
    {"target", VN_MEMBER(target), VNF_STRING},
    {"target2", VN_MEMBER(target2), VNF_STRING},
    {"script_linkname", VN_MEMBER(script_linkname), VNF_STRING},
    {"script_noteworthy", VN_MEMBER(script_noteworthy), VNF_STRING},
    {"origin", VN_MEMBER(origin), VNF_VECTOR},
    {"angles", VN_MEMBER(angles), VNF_VECTOR},
    {"speed", VN_MEMBER(speed), VNF_FLOAT},
    {"radius", VN_MEMBER(radius), VNF_FLOAT},
    {"lookahead", VN_MEMBER(lookahead), VNF_FLOAT},
    {"tension", VN_MEMBER(tension), VNF_FLOAT},
    {"spawnflags", VN_MEMBER(spawnflags), VNF_INT},
};
constexpr int kNumVnFields = static_cast<int>(std::size(vn_fields));

#undef VN_MEMBER

// The five script-string names of a node.
constexpr uint16_t vehicle_node_t::*kNameMembers[] = {
    &vehicle_node_t::targetname, &vehicle_node_t::target, &vehicle_node_t::target2,
    &vehicle_node_t::script_linkname, &vehicle_node_t::script_noteworthy,
};

// Points into s_nodes, or is null with nothing selected. Init, shutdown and a live deletion clear
// it, and an update of the selection then does nothing.
const vehicle_node_t *s_liveSelection;

const vn_field_t *FindVnField(const char *key)
{
    for (const vn_field_t &field : vn_fields) {
        if (!std::strcmp(field.name, key))
            return &field;
    }
    return nullptr;
}

template <class T> T *NodeMember(vehicle_node_t *node, const vn_field_t &field)
{
    return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(node) + field.ofs);
}

// Floats and vectors that are not finite are refused as values of the block.
void StoreField(const SpawnVar *spawnVars, vehicle_node_t *node, const vn_field_t &field, const char *value)
{
    switch (field.kind) {
    case VNF_INT: *NodeMember<int32_t>(node, field) = std::atoi(value); break;
    case VNF_SHORT: *NodeMember<int16_t>(node, field) = static_cast<int16_t>(std::atoi(value)); break;
    case VNF_BYTE: *NodeMember<uint8_t>(node, field) = static_cast<uint8_t>(std::atoi(value)); break;
    case VNF_FLOAT: *NodeMember<float>(node, field) = SpawnVar_ParseFloat(spawnVars, field.name, value); break;
    case VNF_STRING: {
        // The reference taken for the new text is dropped again once the field holds the string;
        // otherwise the string would outlive the node.
        const unsigned int text = SL_GetString(value, 0);
        Scr_SetString(NodeMember<uint16_t>(node, field), text);
        SL_RemoveRefToString(text);
        break;
    }
    case VNF_VECTOR: SpawnVar_ParseVector(spawnVars, field.name, value, NodeMember<float>(node, field)); break;
    // Only the yaw is kept, wrapped into one turn: "0 -90 0" is stored as 270.
    case VNF_YAW: {
        vec3_t v;
        SpawnVar_ParseVector(spawnVars, field.name, value, v);
        *NodeMember<float>(node, field) = AngleNormalize360(v[1]);
        break;
    }
    }
}

// A key no row names: a field the level's scripts declare for the node's script object.
void VP_SetScriptVariable(const SpawnVar *spawnVars, const char *key, const char *value, const vehicle_node_t *node)
{
    int type = 0;
    const unsigned int id = Scr_FindField(kInst, key, &type);
    // A key that no script declared is ignored without an error.
    if (!id)
        return;
    // The value is pushed in the type the scripts declared, and the call after the switch stores
    // it in the field of the node's object.
    switch (type) {
    case VAR_STRING: Scr_AddString(kInst, value); break;
    case VAR_FLOAT: Scr_AddFloat(kInst, SpawnVar_ParseFloat(spawnVars, key, value)); break;
    case VAR_INTEGER: Scr_AddInt(kInst, std::atoi(value)); break;
    default: Com_Error(ERR_DROP, "VP_SetScriptVariable: bad case %d", type); return;
    }
    Scr_SetDynamicEntityField(kInst, node->index, CLASS_NUM_VEHICLENODE, id);
}

void RegisterWithEditor(const SpawnVar *spawnVars, vehicle_node_t *node)
{
    for (int i = 0; i < spawnVars->numSpawnVars; ++i) {
        if (std::strcmp(spawnVars->spawnVars[i][0], "guid"))
            continue;
        unsigned int guid = 0;
        // The id is hexadecimal, so "1A2B" registers as 6699. The first guid key is the one used.
        std::sscanf(spawnVars->spawnVars[i][1], "%X", &guid);
        Velmoor_RegisterObject(static_cast<int>(guid), VELMOOR_OBJECT_VEHICLE_NODE, node);
        return;
    }
}

void ClearNames(vehicle_node_t *node)
{
    for (uint16_t vehicle_node_t::*member : kNameMembers)
        Scr_SetString(&(node->*member), 0);
}

// The map's speeds are miles per hour; a negative value means none was given.
void MarkGivenValues(vehicle_node_t *node)
{
    // Zero counts as given; a negative value leaves the mark off. The speed is converted in place,
    // so a second call on the same value would convert it twice.
    if (node->speed >= 0.0f) {
        node->spawnflags |= VNODE_HAS_SPEED;
        node->speed *= VEH_MPH_TO_INCHES;
    }
    if (node->lookahead >= 0.0f)
        node->spawnflags |= VNODE_HAS_LOOKAHEAD;
    if (node->radius >= 0.0f)
        node->spawnflags |= VNODE_HAS_RADIUS;
    if (node->tension >= 0.0f)
        node->spawnflags |= VNODE_HAS_TENSION;
}

// An unknown key gives false without a script error, while a known key that is not a string raises
// one.
bool NodeStringField(unsigned int keyArg, const vn_field_t **out)
{
    *out = FindVnField(Scr_GetString(kInst, keyArg));
    if (!*out)
        return false;
    if ((*out)->kind != VNF_STRING)
        Scr_ParamError(kInst, keyArg, "key is not internally a string");
    return true;
}

bool NodeFieldEquals(vehicle_node_t *node, const vn_field_t &field, unsigned int value)
{
    const uint16_t s = *NodeMember<uint16_t>(node, field);
    // Id 0 is an unset name and matches nothing.
    return s && s == value;
}

} // namespace

void VP_ResetNode(vehicle_node_t *node, int index)
{
    // This wipes the string ids without releasing them, so a node in use goes through ClearNames
    // first.
    std::memset(node, 0, sizeof(*node));
    node->index = static_cast<int16_t>(index);
    // -1 stands for not given, because 0 is a valid value.
    node->speed = -1.0f;
    node->lookahead = -1.0f;
    node->radius = -1.0f;
    node->tension = -1.0f;
    Vec3Set(node->angles, VNODE_ANGLES_UNSET, VNODE_ANGLES_UNSET, VNODE_ANGLES_UNSET);
    // Zeroed links would point at node 0, so a missing neighbour is marked with -1.
    node->link.splineNode.nextIdx = -1;
    node->link.splineNode.prevIdx = -1;
}

void VP_InitPaths()
{
    s_numNodes = 0;
    s_liveSelection = nullptr;
    VP_ResetLinksAndRoutes();
    VEH_ClearAvoidNodes();
}

void VP_ParseSpawnVars(const SpawnVar *spawnVars, vehicle_node_t *node, bool allowDynamicFields)
{
    ASSERT(spawnVars->spawnVarsValid);
    for (int i = 0; i < spawnVars->numSpawnVars; ++i) {
        const char *key = spawnVars->spawnVars[i][0];
        const char *value = spawnVars->spawnVars[i][1];
        // A table row wins over a script field of the same name. When a key comes twice the later
        // value stays.
        if (const vn_field_t *field = FindVnField(key))
            StoreField(spawnVars, node, *field, value);
        else if (allowDynamicFields)
            VP_SetScriptVariable(spawnVars, key, value, node);
    }
    RegisterWithEditor(spawnVars, node);
}

void VP_SpawnNode(const SpawnVar *spawnVars, int rotate, int allowNoName)
{
    if (s_numNodes >= VEHICLE_NODE_COUNT)
        Com_Error(ERR_DROP, "\x15Hit max vehicle path node count [%d]\n", VEHICLE_NODE_COUNT);
    vehicle_node_t *node = &s_nodes[s_numNodes];
    // The reset has to precede the parsing: it puts in the index that script fields are stored
    // under and the -1 values that stand for missing keys.
    VP_ResetNode(node, s_numNodes);
    ++s_numNodes;
    VP_ParseSpawnVars(spawnVars, node, !Dvar_GetInt(g_connectpaths));
    // Set after parsing, since a spawnflags key overwrites the whole field.
    if (rotate)
        node->spawnflags |= VNODE_ROTATE;
    // A graph node may go unnamed; any other node needs a name unless the caller waives it, as
    // live creation does.
    if (!node->targetname && !allowNoName && !(node->spawnflags & VNODE_GRAPH))
        Com_Error(ERR_DROP, "\x15Vehicle spline path node( %f, %f, %f ) found with no name\n", node->origin[0],
                  node->origin[1], node->origin[2]);
    MarkGivenValues(node);
}

int SP_heli_height_lock(const SpawnVar *spawnVars)
{
    if (num_heli_height_lock_patches >= MAX_HELI_HEIGHT_LOCK_PATCHES)
        return num_heli_height_lock_patches;
    const char *originText, *modelText, *targetname;
    SpawnVar_GetString(spawnVars, "origin", "", &originText);
    SpawnVar_GetString(spawnVars, "model", "", &modelText);
    const bool named = SpawnVar_GetString(spawnVars, "targetname", "", &targetname);
    // Only a brush model "*N" of the map can lock a height.
    if (modelText[0] != '*')
        return -1;
    // "*12" gives model 12. Model 0 would be the world itself and is refused, as is a number the
    // map does not have.
    const int model = std::atoi(modelText + 1);
    if (model <= 0 || model > 0xFFFF || static_cast<uint32_t>(model) >= cm.numSubModels)
        return -1;
    // A brush model gets one patch: a second entity with the same model is given the existing one,
    // and its own origin and name are ignored.
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        if (heli_height_lock_patches[i].model == model)
            return i;
    }
    heli_height_lock_patch_t &patch = heli_height_lock_patches[num_heli_height_lock_patches];
    patch = {};
    patch.model = model;
    SpawnVar_ParseVector(spawnVars, "origin", originText, patch.origin);
    if (named && *targetname) {
        const unsigned int text = SL_GetString(targetname, 0);
        Scr_SetString(&patch.targetname, text);
        SL_RemoveRefToString(text);
    }
    patch.enabled = 1;
    return ++num_heli_height_lock_patches;
}

void SP_script_vehicle(game_entity_t *ent, const SpawnVar *spawnVars)
{
    if (!level.spawnVar.spawnVarsValid)
        return;
    const char *type;
    SpawnVar_GetString(spawnVars, "vehicletype", "", &type);
    G_SpawnVehicle(ent, type, true);
}

void VP_FinishNodes(int relinkByName)
{
    // Linking works on the whole array, so it belongs after the last node has spawned. A nonzero
    // relinkByName stops after the chains and leaves the graph links unbuilt.
    VP_LinkNodeChains(0);
    if (!relinkByName)
        VP_BuildNodeLinks();
}

void VP_FreeNodeScriptObjects()
{
    for (int i = 0; i < s_numNodes; ++i)
        Scr_FreeEntityNum(kInst, i, CLASS_NUM_VEHICLENODE);
}

void VP_ShutdownPaths()
{
    // Script objects and names are released while s_numNodes still tells how many there are, the
    // objects only if the script system is running.
    if (Scr_IsSystemRunning(kInst))
        VP_FreeNodeScriptObjects();
    for (int i = 0; i < s_numNodes; ++i)
        ClearNames(&s_nodes[i]);
    s_numNodes = 0;
    s_liveSelection = nullptr;
    VP_ResetLinksAndRoutes();
    for (heli_height_lock_patch_t &patch : heli_height_lock_patches)
        Scr_SetString(&patch.targetname, 0);
    num_heli_height_lock_patches = 0;
    VEH_ClearAvoidNodes();
}

void VP_AddNodeClassFields()
{
    // The row is registered as the field's id and comes back to VP_GetNodeField, so a row's place
    // in the table selects both offset and kind.
    for (int row = 0; row < kNumVnFields; ++row)
        Scr_AddClassField(kInst, CLASS_NUM_VEHICLENODE, vn_fields[row].name, static_cast<unsigned int>(row));
}

void VP_GetNodeField(int nodeIndex, int row)
{
    ASSERT(row >= 0 && row < kNumVnFields);
    ASSERT(nodeIndex >= 0 && nodeIndex < s_numNodes);
    const vn_field_t &field = vn_fields[row];
    Scr_GetGenericField(kInst, reinterpret_cast<uint8_t *>(&s_nodes[nodeIndex]), field.kind, field.ofs, 0);
}

vehicle_node_t *VP_GetNode(int index)
{
    ASSERT(index >= 0 && index < s_numNodes);
    return &s_nodes[index];
}

int VP_GetNextNodeIdx(int index)
{
    return VP_GetNode(index)->link.splineNode.nextIdx;
}

// Names need not be unique, so the caller may pass an origin to single out a node. It is compared
// exactly, without a tolerance, and the lowest matching slot is returned, or -1; a null origin
// matches by name alone.
int VP_FindNodeByName(unsigned int targetname, const float *origin)
{
    if (!targetname)
        return -1;
    for (int i = 0; i < s_numNodes; ++i) {
        const vehicle_node_t &node = s_nodes[i];
        if (node.targetname != targetname)
            continue;
        if (origin && (node.origin[0] != origin[0] || node.origin[1] != origin[1] || node.origin[2] != origin[2]))
            continue;
        return i;
    }
    return -1;
}

int VP_GetNodeParam(unsigned int argIndex)
{
    const scr_entref_t ref = Scr_GetEntityRef(kInst, argIndex);
    if (ref.classnum != CLASS_NUM_VEHICLENODE || ref.entnum >= s_numNodes) {
        Scr_ParamError(kInst, argIndex, "Not a vehicle node");
        return -1;
    }
    return ref.entnum;
}

void VP_AddNodeToScript(int nodeIndex)
{
    Scr_AddEntityNum(kInst, nodeIndex, CLASS_NUM_VEHICLENODE, 0);
}

void GScr_GetVehicleNode()
{
    const unsigned int value = Scr_GetConstString(kInst, 0);
    const vn_field_t *field;
    if (!NodeStringField(1, &field))
        return;
    int found = -1;
    bool several = false;
    for (int i = 0; i < s_numNodes; ++i) {
        if (!NodeFieldEquals(&s_nodes[i], *field, value))
            continue;
        several = found >= 0;
        found = i;
    }
    if (found < 0)
        return;
    VP_AddNodeToScript(found);
    if (several)
        Scr_Error(kInst, "GetVehicleNode used with more than one node", false);
}

void GScr_GetVehicleNodeArray()
{
    const unsigned int value = Scr_GetConstString(kInst, 0);
    const vn_field_t *field;
    if (!NodeStringField(1, &field))
        return;
    // Made before the search, so that no match yields an empty array; an unknown key returns
    // earlier and makes none.
    Scr_MakeArray(kInst);
    for (int i = 0; i < s_numNodes; ++i) {
        if (!NodeFieldEquals(&s_nodes[i], *field, value))
            continue;
        VP_AddNodeToScript(i);
        Scr_AddArray(kInst);
    }
}

void GScr_GetAllVehicleNodes()
{
    Scr_MakeArray(kInst);
    // Slots emptied by a live deletion are included.
    for (int i = 0; i < s_numNodes; ++i) {
        VP_AddNodeToScript(i);
        Scr_AddArray(kInst);
    }
}

void GScr_SetVehicleNodeEnabled()
{
    const scr_entref_t ref = Scr_GetEntityRef(kInst, 0);
    const int enabled = Scr_GetInt(kInst, 1);
    if (ref.classnum != CLASS_NUM_VEHICLENODE || ref.entnum >= s_numNodes) {
        Scr_Error(kInst, "Invalid vehicle node passed into SetVehicleNodeEnabled", false);
        return;
    }
    vehicle_node_t &node = s_nodes[ref.entnum];
    // Only graph nodes can be switched, and the flag is inverted: clearing VNODE_DISABLED enables
    // the node.
    if (!(node.spawnflags & VNODE_GRAPH)) {
        Scr_Error(kInst, "SetVehicleNodeEnabled must be called on a vehicle path node with the path node flag enabled",
                  false);
        return;
    }
    if (enabled)
        node.spawnflags &= ~VNODE_DISABLED;
    else
        node.spawnflags |= VNODE_DISABLED;
}

void GScr_SetHeliHeightPatchEnabled()
{
    const unsigned int name = Scr_GetConstString(kInst, 0);
    const int enabled = Scr_GetInt(kInst, 1);
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        // Several patches can share a name, and each one that matches is switched.
        if (heli_height_lock_patches[i].targetname == name)
            heli_height_lock_patches[i].enabled = enabled;
    }
}

// Live update

namespace {

bool IsRotateClass(const SpawnVar *spawnVars)
{
    const char *classname;
    SpawnVar_GetString(spawnVars, "classname", "", &classname);
    return !std::strcmp(classname, "info_vehicle_node_rotate");
}

vehicle_node_t *FindEditorNode(int guid)
{
    VelmoorObjectKind kind;
    void *object = Velmoor_FindRegistered(guid, &kind);
    // The registry tells the kind of each object, and the cast holds only for a vehicle node.
    return object && kind == VELMOOR_OBJECT_VEHICLE_NODE ? static_cast<vehicle_node_t *>(object) : nullptr;
}

void Relink()
{
    // One edit can change how other nodes connect, so everything is linked again, chains before
    // graph links.
    VP_LinkNodeChains(0);
    VP_BuildNodeLinks();
}

bool UpdateNode(vehicle_node_t *node, const SpawnVar *spawnVars)
{
    if (!node)
        return false;
    // The stored speed is already converted, and without this an update lacking a speed key would
    // have it converted again in MarkGivenValues. Origin, angles and names keep their old values
    // when the command leaves them out.
    node->speed = -1.0f;
    node->lookahead = -1.0f;
    // Clearing the flags removes the old marks, and also a VNODE_DISABLED set by a script.
    node->spawnflags = 0;
    VP_ParseSpawnVars(spawnVars, node, true);
    if (IsRotateClass(spawnVars))
        node->spawnflags |= VNODE_ROTATE;
    // An update marks speed, look-ahead and radius only.
    MarkGivenValues(node);
    node->spawnflags &= ~VNODE_HAS_TENSION;
    Relink();
    // After the relink, so that the track is built on the new chains.
    VP_RebuildLastTrack();
    return true;
}

void CreateNode(const VelmoorCommand *command, const SpawnVar *spawnVars)
{
    VP_SpawnNode(spawnVars, IsRotateClass(spawnVars), 1);
    vehicle_node_t *node = &s_nodes[s_numNodes - 1];
    s_liveSelection = node;
    Velmoor_RegisterObject(command->id, VELMOOR_OBJECT_VEHICLE_NODE, node);
    Relink();
    Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Created new vehicle node\n");
}

bool DeleteNode(const VelmoorCommand *command)
{
    vehicle_node_t *node = FindEditorNode(command->id);
    if (!node)
        return false;
    // Names are released before the reset wipes their ids. s_numNodes stays as it is, and the
    // empty slot remains in the array.
    ClearNames(node);
    VP_ResetNode(node, -1);
    s_liveSelection = nullptr;
    Relink();
    return true;
}

// True when the command acted on a node.
bool HandleLiveUpdate(const VelmoorCommand *command, const SpawnVar *spawnVars)
{
    switch (command->kind) {
    case VELMOOR_CMD_SELECT: {
        vehicle_node_t *node = FindEditorNode(command->id);
        // Stored even when null: after a failed select, later updates of the selection do nothing
        // instead of changing the node picked before.
        s_liveSelection = node;
        if (!node) {
            Com_Printf(CON_CHANNEL_OBITUARY, "Velmoor Live Update: Can't find vehicle node.  Maps out of sync "
                                             "(Velmoor/Game), re-bsp!\n");
            return false;
        }
        return UpdateNode(node, spawnVars);
    }
    // The selection is const only toward outside readers; it points into s_nodes, which may be
    // written.
    case VELMOOR_CMD_UPDATE_SELECTED: return UpdateNode(const_cast<vehicle_node_t *>(s_liveSelection), spawnVars);
    case VELMOOR_CMD_UPDATE_FOUND: return UpdateNode(FindEditorNode(command->id), spawnVars);
    case VELMOOR_CMD_ADD: CreateNode(command, spawnVars); return true;
    case VELMOOR_CMD_DELETE: return DeleteNode(command);
    default: return false;
    }
}

} // namespace

void VP_LiveUpdateNode(const VelmoorCommand *command, const SpawnVar *spawnVars)
{
    // The link keeps what was applied, so that a map restart applies it again.
    if (HandleLiveUpdate(command, spawnVars))
        Velmoor_SaveCommand(command);
}

void VP_LiveUpdateClearSelection()
{
    s_liveSelection = nullptr;
}

const vehicle_node_t *VP_GetLiveUpdateSelection()
{
    return s_liveSelection;
}

void TRACK_g_vehicle_path()
{
    track_static_alloc(s_nodes, sizeof(s_nodes), "s_nodes", TRACK_MISC);
}
