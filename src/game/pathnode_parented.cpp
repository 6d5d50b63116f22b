/*
 * Keeps path nodes attached to the moving entities they ride on, so that they follow when the
 * entity moves or turns. Path_SetupParentedNode finds a node's parent and stores its position in
 * the parent's space as a record keyed by node. Path_BuildParentedListMap then chains the records
 * into one list per entity, and Path_UpdateParentedNodes walks such a list to put the nodes back
 * in world space. The lists point into the record map, so records must outlive them.
 */
#include "game/g_utils.h"
#include "game/pathnode_parented.h"

#include <cmath>
#include <unordered_map>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_local.h"
#include "game/path_dynamic.h"
#include "physics/phys_world.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"

namespace {

std::unordered_map<const path_node_t *, path_parented_node_t> g_parented_pathnodes;
// Entity number to the head of its list, linked through next. The pointers survive a rehash of the
// record map, but not the erasing of a record.
std::unordered_map<int, path_parented_node_t *> g_parented_pathnode_list_map;

// Shared answer for a node without a record, so lookups never return null.
const path_parented_node_t s_unparented = {{0.0f, 0.0f, 0.0f}, ENTITYNUM_WORLD, nullptr, nullptr};

// The origin is rebuilt from the stored offset, so it gathers no drift, while yawChange is added
// to the node's current yaw and must be the turn since the last call.
void PlaceOnParent(path_parented_node_t *record, const vec3_t axis[3], const vec3_t origin, float yawChange)
{
    path_node_t *node = record->node;
    vec3_t offset;
    AxisTransformVector(axis, record->localOffset, offset);
    Vec3Add(origin, offset, node->constant.origin);
    // fmod keeps the sign: 350 + 20 gives 10, but 10 - 30 gives -20, which becomes 340.
    float yaw = std::fmod(node->constant.yaw + yawChange, 360.0f);
    if (yaw < 0.0f)
        yaw += 360.0f;
    Path_SetNodeYaw(node, yaw);
}

void PlaceOnEntity(path_parented_node_t *record, const game_entity_t *parent)
{
    vec3_t axis[3];
    AnglesToAxis(parent->r.currentAngles, axis);
    PlaceOnParent(record, axis, parent->r.currentOrigin, 0.0f);
}

// The name of the entity a node rides on: its target, or for a negotiation begin the target of
// the parented end node its target names.
uint16_t ParentName(const path_node_t *node)
{
    const uint16_t target = node->constant.target;
    if (node->constant.type != NODE_NEGOTIATION_BEGIN || !target)
        return target;
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        const pathnode_constant_t &c = g_pathData.nodes[i].constant;
        if (c.type == NODE_NEGOTIATION_END && (c.spawnflags & PNF_CAN_PARENT) && c.targetname == target)
            return c.target;
    }
    // No parentable end node matched, so the begin node's own target is tried as the entity name.
    return target;
}

} // namespace

bool Path_MovingPathsEnabled()
{
    return enable_moving_paths && Dvar_GetInt(enable_moving_paths) == 1;
}

const path_parented_node_t *Path_GetParentedNode(const path_node_t *node)
{
    const auto found = g_parented_pathnodes.find(node);
    return found == g_parented_pathnodes.end() ? &s_unparented : &found->second;
}

int Path_GetNodeParentEntNum(int nodeIndex)
{
    return Path_GetParentedNode(Path_ConvertIndexToNode(nodeIndex))->parentEntNum;
}

// Resets next, so adding a node that is already in a list would cut off the records behind it.
void Path_AddParentedNode(path_node_t *node, int parentEntNum, const vec3_t localOffset)
{
    ASSERT(node->constant.spawnflags & PNF_CAN_PARENT);
    path_parented_node_t &record = g_parented_pathnodes[node];
    Vec3Copy(localOffset, record.localOffset);
    record.parentEntNum = parentEntNum;
    record.node = node;
    record.next = nullptr;
}

void Path_SetParentedNodeOffset(const path_node_t *node, const vec3_t localOffset)
{
    const auto found = g_parented_pathnodes.find(node);
    if (found != g_parented_pathnodes.end())
        Vec3Copy(localOffset, found->second.localOffset);
}

void Path_BuildParentedListMap()
{
    if (!Path_MovingPathsEnabled())
        return;
    ASSERT(g_parented_pathnode_list_map.empty());
    for (uint32_t i = 0; i < g_pathData.nodeCount; ++i) {
        const auto found = g_parented_pathnodes.find(&g_pathData.nodes[i]);
        if (found == g_parented_pathnodes.end() || found->second.parentEntNum == ENTITYNUM_WORLD)
            continue;
        path_parented_node_t *&head = g_parented_pathnode_list_map[found->second.parentEntNum];
        // Pushes at the front: nodes 3 and 7 on one entity are walked as 7, then 3.
        found->second.next = head;
        head = &found->second;
    }
    for (const auto &[entnum, head] : g_parented_pathnode_list_map) {
        for (path_parented_node_t *record = head; record; record = record->next)
            PlaceOnEntity(record, &g_entities[entnum]);
    }
}

void Path_UpdateParentedNodes(int entnum, const vec3_t axis[3], const vec3_t origin, float yawChange)
{
    if (!Path_MovingPathsEnabled())
        return;
    for (path_parented_node_t *record = const_cast<path_parented_node_t *>(Path_ParentedNodesOf(entnum)); record;
         record = record->next)
        PlaceOnParent(record, axis, origin, yawChange);
}

const path_parented_node_t *Path_ParentedNodesOf(int entnum)
{
    const auto found = g_parented_pathnode_list_map.find(entnum);
    return found == g_parented_pathnode_list_map.end() ? nullptr : found->second;
}

bool Path_HasParentedNodes()
{
    return !g_parented_pathnodes.empty();
}

void Path_ForgetParent(int entnum)
{
    // Only the list head goes. The records stay, so Path_GetNodeParentEntNum still returns this
    // number.
    if (Path_MovingPathsEnabled())
        g_parented_pathnode_list_map.erase(entnum);
}

void G_ReleaseMovingPath(game_entity_t *ent)
{
    Path_ForgetParent(ent->s.number);
}

void Path_ClearDynamicLinkMaps(bool restoreLinks)
{
    Path_ClearResizedLinks(restoreLinks);
    g_parented_pathnode_list_map.clear();
    // With restoreLinks the records are kept, and Path_BuildParentedListMap can chain them again.
    if (!restoreLinks)
        g_parented_pathnodes.clear();
}

// A false return can still leave the origin moved to the hit point or PNF_SUSPENDED set.
bool Path_SetupParentedNode(path_node_t *node, int hitEntNum, const vec3_t hit, bool updateOnly)
{
    const uint16_t name = ParentName(node);
    if (!name)
        return false;
    game_entity_t *parent;
    vec3_t position;
    if (hitEntNum < ENTITYNUM_WORLD) {
        parent = &g_entities[hitEntNum];
        if (parent->targetname != name)
            return false;
        Vec3Copy(hit, node->constant.origin);
        Vec3Copy(hit, position);
    } else {
        node->constant.spawnflags |= PNF_SUSPENDED;
        parent = G_FirstEntityWithTargetname(name);
        Vec3Copy(node->constant.origin, position);
    }
    if (!parent || !parent->r.inuse || (parent->s.eType != ET_SCRIPTMOVER && parent->s.eType != ET_VEHICLE))
        return false;
    vec3_t axis[3];
    AnglesToAxis(parent->r.currentAngles, axis);
    vec3_t delta;
    vec3_t local;
    Vec3Sub(position, parent->r.currentOrigin, delta);
    // World to parent space: with the parent at (100, 0, 0) and yaw 90, a node at (100, 50, 0)
    // gets the offset (50, 0, 0).
    AxisTransformVec3(axis, delta, local);
    if (updateOnly)
        Path_SetParentedNodeOffset(node, local);
    else
        Path_AddParentedNode(node, static_cast<int>(parent - g_entities), local);
    return true;
}
