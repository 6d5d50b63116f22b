// The path nodes of a migrated game state: the moving-path state, each node's dynamic part and,
// where the old host reordered a node's links, the saved order of its links.
#include <cstdint>
#include <cstring>
#include <utility>

#include "game/g_local.h"
#include "game/g_save_fields.h"
#include "game/g_save_image.h"
#include "game/path_claims.h"
#include "game/path_dynamic.h"
#include "game/pathnode.h"
#include "game/sentient.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/memfile.h"

namespace {

bool DebugDynamicNodes()
{
    return ai_debug_dynamic_nodes && Dvar_GetBool(ai_debug_dynamic_nodes);
}

// The node's links in the saved order of their targets; a target the node has no link to
// refuses the image.
void LoadLinkOrder(path_node_t *node, MemoryFile *memFile)
{
    pathlink_t *links = node->constant.Links;
    const int count = node->constant.totalLinkCount;
    for (int i = 0; i < count; ++i) {
        const int32_t target = G_SaveReadBounded(memFile, static_cast<int32_t>(g_path.actualNodeCount));
        int j = count - 1;
        while (j >= i && links[j].nodeNum != target)
            --j;
        if (j < i)
            G_SaveBad();
        std::swap(links[i], links[j]);
    }
}

// What the claims, negotiations and turrets of this server could have left in a node: its
// connected links among its own, one claim counted at most on each node it overlaps and none of
// its own while so covered, no more negotiation users than there are sentients to follow paths,
// and no turret or one of an entity's number.
bool SavedDynamicIsSound(const path_node_t &node, const pathnode_dynamic_t &saved)
{
    if (saved.wLinkCount < 0 || saved.wLinkCount > node.constant.totalLinkCount)
        return false;
    if (saved.wOverlapCount < 0 || saved.wOverlapCount > Path_OverlapNodeCount(&node) ||
        (saved.wOverlapCount && saved.pOwner))
        return false;
    if (saved.userCount < 0 || saved.userCount > MAX_SENTIENTS)
        return false;
    return saved.turretEntNum >= -1 && saved.turretEntNum < ENTITYNUM_WORLD;
}

void LoadPathNode(path_node_t *node, MemoryFile *memFile)
{
    const int32_t flags = MemFile_ReadInt(memFile);
    const int16_t linkCount = node->dynamic.wLinkCount;
    union {
        pathnode_dynamic_t dynamic;
        uint8_t bytes[SAVE_PATHNODE_DYNAMIC_SIZE];
    } saved{};
    static_assert(sizeof(saved) == SAVE_PATHNODE_DYNAMIC_SIZE);
    ReadStruct(pathnodeDynamicFields, &saved, SAVE_PATHNODE_DYNAMIC_SIZE, memFile);
    if (!SavedDynamicIsSound(*node, saved.dynamic))
        G_SaveBad();
    node->dynamic = saved.dynamic;
    if (flags & SAVE_PATHNODE_KEEP_LINKS)
        node->dynamic.wLinkCount = linkCount;
    else if (!(node->constant.spawnflags & PNF_CAN_PARENT) && node->dynamic.wLinkCount != linkCount)
        LoadLinkOrder(node, memFile);
    if (DebugDynamicNodes())
        Com_Printf(CON_CHANNEL_PHYS, "0x%X %d, %d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(node)),
                   node->dynamic.wLinkCount, node->constant.totalLinkCount);
}

// The links a node keeps cut are exactly those some entity's restored list cut.
bool LinkRangesHold(const path_node_t &node)
{
    for (int l = 0; l < node.constant.totalLinkCount; ++l) {
        if ((l < node.dynamic.wLinkCount) != (node.constant.Links[l].disconnectCount == 0))
            return false;
    }
    return true;
}

// Claimed by a sentient in use that names the node as its claim.
bool IsClaimed(const path_node_t &node)
{
    const sentient_t *owner = node.dynamic.pOwner;
    return owner && owner->inuse && owner->pClaimedNode == &node;
}

// A held node's owner holds it, and each node counts the claims on the nodes it overlaps.
bool ClaimsHold(const path_node_t &node)
{
    if (node.dynamic.iFreeTime == PATH_CLAIM_HELD && node.dynamic.pOwner && !IsClaimed(node))
        return false;
    int claims = 0;
    for (int i = 0; i < Path_OverlapNodeCount(&node); ++i)
        claims += IsClaimed(g_pathData.nodes[node.constant.wOverlapNode[i]]) ? 1 : 0;
    return node.dynamic.wOverlapCount == claims;
}

bool ClaimerIsSound(const sentient_t &sentient)
{
    const path_node_t *node = sentient.pClaimedNode;
    if (!node)
        return true;
    if (node < g_pathData.nodes || node >= g_pathData.nodes + g_path.actualNodeCount ||
        node->dynamic.pOwner != &sentient)
        return false;
    return Path_IsPlayingTeam(sentient.eTeam);
}

} // namespace

void G_CheckLoadedPathNodes()
{
    for (const sentient_t &sentient : g_sentients) {
        if (sentient.inuse && !ClaimerIsSound(sentient))
            G_SaveBad();
    }
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i) {
        const path_node_t &node = g_pathData.nodes[i];
        if (!LinkRangesHold(node) || !ClaimsHold(node))
            G_SaveBad();
    }
}

void G_LoadPathNodes(MemoryFile *memFile)
{
    Path_RestoreDynamicLinkState(memFile);
    if (DebugDynamicNodes())
        Com_Printf(CON_CHANNEL_PHYS, "ReadPathNodes begin\n");
    for (uint32_t i = 0; i < g_path.actualNodeCount; ++i)
        LoadPathNode(&g_pathData.nodes[i], memFile);
    if (DebugDynamicNodes())
        Com_Printf(CON_CHANNEL_PHYS, "ReadPathNodes end\n");
}
