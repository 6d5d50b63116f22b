#include "game/pathnode.h"

#include "universal/assertive.h"

path_data_t g_path;

namespace {

const char *const s_nodeTypeNames[NODE_TYPE_COUNT] = {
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

enum : uint32_t {
    PNF_NO_STAND = 0x4,
    PNF_NO_CROUCH = 0x8,
    PNF_NO_PRONE = 0x10,
};

bool TypeInMask(const pathnode_t *node, uint32_t mask)
{
    ASSERT(node);
    const int type = node->constant.type;
    return type >= 0 && type < 32 && ((1u << type) & mask);
}

} // namespace

void Path_SetNodes(pathnode_t *nodes, int count)
{
    ASSERT(count >= 0 && count <= PATH_MAX_NODES);
    g_path.nodes = nodes;
    g_path.actualNodeCount = count;
}

pathnode_t *Path_ConvertIndexToNode(int index)
{
    ASSERT_MSG(index >= 0 && index < g_path.actualNodeCount,
               "nodeIndex doesn't index g_path.actualNodeCount\n\t%i not in [0, %i)", index, g_path.actualNodeCount);
    return &g_path.nodes[index];
}

int Path_ConvertNodeToIndex(const pathnode_t *node)
{
    const int index = static_cast<int>(node - g_path.nodes);
    ASSERT_MSG(index >= 0 && index < g_path.actualNodeCount,
               "nodeIndex doesn't index g_path.actualNodeCount\n\t%i not in [0, %i)", index, g_path.actualNodeCount);
    return index;
}

const char *Path_NodeTypeName(int type)
{
    ASSERT(type >= 0 && type < NODE_TYPE_COUNT);
    return s_nodeTypeNames[type];
}

bool Path_IsNodeSpawnFlag8000(const pathnode_t *node)
{
    ASSERT(node);
    return (node->constant.spawnflags & PNF_SPAWNFLAG_8000) != 0;
}

bool Path_IsCombatNode(const pathnode_t *node)
{
    return TypeInMask(node, PATH_COMBAT_NODE_TYPES);
}

bool Path_IsPathStanceNode(const pathnode_t *node)
{
    return !TypeInMask(node, PATH_NON_STANCE_NODE_TYPES);
}

bool Path_IsCoverOrTurretNode(const pathnode_t *node)
{
    return TypeInMask(node, PATH_COVER_OR_TURRET_NODE_TYPES);
}

int Path_GetNodeAllowedStances(const pathnode_t *node)
{
    int stances = 7;
    if (node->constant.spawnflags & PNF_NO_STAND)
        stances &= ~1;
    if (node->constant.spawnflags & PNF_NO_CROUCH)
        stances &= ~2;
    if (node->constant.spawnflags & PNF_NO_PRONE)
        stances &= ~4;
    ASSERT_MSG(stances, "(node->constant.spawnflags) = %i", node->constant.spawnflags);
    return stances;
}
