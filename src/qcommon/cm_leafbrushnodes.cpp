// The brush trees of leafs and brush models: axis-aligned splits chosen from the brushes' own
// bounds, brushes crossing a split kept in a subtree of their own, and the empty gap around each
// split recorded so that a trace tests only the brushes near its path.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "qcommon/cm_load_obj.h"
#include "qcommon/com_error.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"

enum : int {
    LEAF_BRUSH_NODE_POOL_SIZE = 4 * 1024 * 1024,
    // What the pool's first block holds after its header.
    LEAF_BRUSH_NODE_CAPACITY = (LEAF_BRUSH_NODE_POOL_SIZE - 4096) / static_cast<int>(sizeof(LeafBrushNode)),
    LEAF_BRUSH_COUNT_MAX = 0x7FFF,
    LEAF_BRUSH_CHILD_OFFSET_MAX = 0xFFFF,
};

namespace {

// Nodes handed out one after the other from one user hunk block, so a tree lies in pre-order and
// children are found by index offsets.
struct LeafBrushNodeStore {
    HunkUser *user;
    LeafBrushNode *first; // node index 1
    int count;
};

LeafBrushNodeStore s_nodes;

} // namespace

LeafBrushNodePool::LeafBrushNodePool()
{
    ASSERT(!s_nodes.user);
    s_nodes.user = Hunk_UserCreate(LEAF_BRUSH_NODE_POOL_SIZE, HU_SCHEME_DEFAULT, HU_FLAG_NO_GROW, nullptr,
                                   "CMod_LoadBrushRelated", TRACK_COLLISION_BRUSH);
    s_nodes.first = nullptr;
    s_nodes.count = 0;
}

LeafBrushNodePool::~LeafBrushNodePool()
{
    Hunk_UserDestroy(s_nodes.user);
    s_nodes = {};
}

LeafBrushNode *CMod_AllocLeafBrushNode()
{
    ASSERT(s_nodes.user);
    if (s_nodes.count == LEAF_BRUSH_NODE_CAPACITY)
        CMod_LimitExceeded("CMod_LoadBrushRelated: leaf brush nodes", s_nodes.count + 1, LEAF_BRUSH_NODE_CAPACITY);
    auto *node = static_cast<LeafBrushNode *>(
        Hunk_UserAlloc(s_nodes.user, sizeof(LeafBrushNode), alignof(LeafBrushNode), "CMod_LoadBrushRelated"));
    if (!s_nodes.first)
        s_nodes.first = node;
    ASSERT(node == s_nodes.first + s_nodes.count);
    ++s_nodes.count;
    std::memset(node, 0, sizeof(*node));
    return node;
}

int CMod_LeafBrushNodeIndex(const LeafBrushNode *node)
{
    return static_cast<int>(node - s_nodes.first) + 1;
}

void CMod_CopyLeafBrushNodes()
{
    const int count = s_nodes.count + 1;
    cm.info.leafbrushNodes = static_cast<LeafBrushNode *>(
        Hunk_Alloc(count * static_cast<int>(sizeof(LeafBrushNode)), "CMod_LoadBrushRelated", TRACK_COLLISION_BRUSH));
    if (s_nodes.count)
        std::memcpy(cm.info.leafbrushNodes + 1, s_nodes.first, s_nodes.count * sizeof(LeafBrushNode));
    cm.info.leafbrushNodesCount = static_cast<uint32_t>(count);
}

static const CollisionBrush *CMod_LeafBrush(const uint16_t *leafBrushes, int i)
{
    return &cm.info.brushes[leafBrushes[i]];
}

float CMod_PartitionScore(const uint16_t *leafBrushes, int numLeafBrushes, int axis, const vec3_t mins,
                          const vec3_t maxs, float *value)
{
    // Counted from -1: a split is worth something only with two brushes wholly on each side.
    int countAbove = -1;
    int countBelow = -1;
    float minAbove = FLT_MAX;
    float maxBelow = -FLT_MAX;
    for (int i = 0; i < numLeafBrushes; ++i) {
        const CollisionBrush *brush = CMod_LeafBrush(leafBrushes, i);
        if (brush->mins[axis] >= *value) {
            ++countAbove;
            minAbove = std::min(minAbove, brush->mins[axis]);
        } else if (brush->maxs[axis] <= *value) {
            ++countBelow;
            maxBelow = std::max(maxBelow, brush->maxs[axis]);
        }
    }
    ASSERT(maxBelow <= *value);
    ASSERT(*value <= minAbove);
    *value = (minAbove + maxBelow) * 0.5f;
    const int count = std::min(countAbove, countBelow);
    if (count <= 0)
        return 0.0f;
    return static_cast<float>(count) * std::min(minAbove - mins[axis], maxs[axis] - maxBelow);
}

namespace {

struct LeafBrushSplit {
    int axis = -1;
    float dist = -FLT_MAX;
};

} // namespace

// Every brush's mins then maxs on x, y and z in turn; ties keep the earliest candidate. Only
// finite bounds are candidates.
static LeafBrushSplit CMod_FindBestSplit(const uint16_t *leafBrushes, int numLeafBrushes, const vec3_t mins,
                                         const vec3_t maxs)
{
    LeafBrushSplit best;
    float bestScore = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < numLeafBrushes; ++i) {
            const CollisionBrush *brush = CMod_LeafBrush(leafBrushes, i);
            for (const float candidate : {brush->mins[axis], brush->maxs[axis]}) {
                if (!std::isfinite(candidate))
                    continue;
                float value = candidate;
                const float score = CMod_PartitionScore(leafBrushes, numLeafBrushes, axis, mins, maxs, &value);
                if (score > bestScore) {
                    bestScore = score;
                    best.axis = axis;
                    best.dist = value;
                }
            }
        }
    }
    return best;
}

static void CMod_MakeLeafBrushLeaf(LeafBrushNode *node, uint16_t *leafBrushes, int numLeafBrushes)
{
    if (numLeafBrushes > LEAF_BRUSH_COUNT_MAX)
        Com_Error(ERR_DROP, "\x15" "CMod_PartionLeafBrushes_r: leafBrushCount exceeded, (%d <= 65535)", numLeafBrushes);
    node->leafBrushCount = static_cast<int16_t>(numLeafBrushes);
    node->contents = 0;
    for (int i = 0; i < numLeafBrushes; ++i)
        node->contents |= CMod_LeafBrush(leafBrushes, i)->contents;
    node->data.leaf.brushes = leafBrushes;
}

enum LeafBrushGroup {
    LEAF_BRUSH_CROSSING,
    LEAF_BRUSH_ABOVE,
    LEAF_BRUSH_BELOW,
};

// Each brush falls in exactly one group: a brush flat at the split goes above it.
static LeafBrushGroup CMod_LeafBrushGroup(const CollisionBrush *brush, int axis, float dist)
{
    if (brush->mins[axis] < dist && dist < brush->maxs[axis])
        return LEAF_BRUSH_CROSSING;
    if (brush->mins[axis] >= dist)
        return LEAF_BRUSH_ABOVE;
    return LEAF_BRUSH_BELOW;
}

// True when the split leaves brushes on both sides, so every group is smaller than the list. It
// always does for brushes whose mins lie below their maxs; a brush the file gives inverted bounds
// can change sides when the split moves into the gap, and would be split again for ever.
static bool CMod_SplitSeparates(const uint16_t *list, int count, const LeafBrushSplit &split)
{
    int groups[3] = {};
    for (int i = 0; i < count; ++i)
        ++groups[CMod_LeafBrushGroup(CMod_LeafBrush(list, i), split.axis, split.dist)];
    return groups[LEAF_BRUSH_ABOVE] && groups[LEAF_BRUSH_BELOW];
}

// Writes the brushes of one group to out in list order; their number.
static int CMod_CollectLeafBrushGroup(const uint16_t *list, int count, const LeafBrushSplit &split,
                                      LeafBrushGroup group, uint16_t *out)
{
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (CMod_LeafBrushGroup(CMod_LeafBrush(list, i), split.axis, split.dist) == group)
            out[written++] = list[i];
    }
    return written;
}

// The empty gap: no brush of either side lies closer to the split than the running minimum.
static float CMod_SideRange(const uint16_t *side, int count, const LeafBrushSplit &split, LeafBrushGroup group,
                            float range)
{
    for (int i = 0; i < count; ++i) {
        const CollisionBrush *brush = CMod_LeafBrush(side, i);
        const float distance = group == LEAF_BRUSH_ABOVE ? brush->mins[split.axis] - split.dist
                                                         : split.dist - brush->maxs[split.axis];
        range = std::min(range, distance);
    }
    return range;
}

LeafBrushNode *CMod_PartionLeafBrushes_r(uint16_t *leafBrushes, int numLeafBrushes, const vec3_t mins,
                                         const vec3_t maxs, int depth)
{
    ASSERT(numLeafBrushes);
    LeafBrushNode *node = CMod_AllocLeafBrushNode();
    node->data.children.dist = -FLT_MAX;
    // At the depth limit the rest stays one leaf, however many brushes it holds.
    const LeafBrushSplit split = depth < CM_MAX_TREE_DEPTH
                                     ? CMod_FindBestSplit(leafBrushes, numLeafBrushes, mins, maxs)
                                     : LeafBrushSplit();
    if (split.axis < 0 || !CMod_SplitSeparates(leafBrushes, numLeafBrushes, split)) {
        CMod_MakeLeafBrushLeaf(node, leafBrushes, numLeafBrushes);
        return node;
    }

    auto *copy = static_cast<uint16_t *>(
        Hunk_AllocateTempMemoryHigh(numLeafBrushes * static_cast<int>(sizeof(uint16_t)), "CMod_PartionLeafBrushes_r"));
    std::memcpy(copy, leafBrushes, numLeafBrushes * sizeof(uint16_t));
    uint16_t *out = leafBrushes;

    const int crossing = CMod_CollectLeafBrushGroup(copy, numLeafBrushes, split, LEAF_BRUSH_CROSSING, out);
    if (crossing) {
        const LeafBrushNode *child = CMod_PartionLeafBrushes_r(out, crossing, mins, maxs, depth + 1);
        ASSERT(child == node + 1);
        node->leafBrushCount = -1;
        node->contents = child->contents;
        out += crossing;
    }

    node->axis = static_cast<uint8_t>(split.axis);
    node->data.children.dist = split.dist;
    float range = FLT_MAX;
    const LeafBrushGroup sides[2] = {LEAF_BRUSH_ABOVE, LEAF_BRUSH_BELOW};
    for (int side = 0; side < 2; ++side) {
        const int count = CMod_CollectLeafBrushGroup(copy, numLeafBrushes, split, sides[side], out);
        ASSERT(count);
        range = CMod_SideRange(out, count, split, sides[side], range);
        vec3_t childMins = {mins[0], mins[1], mins[2]};
        vec3_t childMaxs = {maxs[0], maxs[1], maxs[2]};
        if (side == 0)
            childMins[split.axis] = split.dist + range;
        else
            childMaxs[split.axis] = split.dist - range;
        const LeafBrushNode *child = CMod_PartionLeafBrushes_r(out, count, childMins, childMaxs, depth + 1);
        const int offset = static_cast<int>(child - node);
        if (offset > LEAF_BRUSH_CHILD_OFFSET_MAX)
            CMod_LimitExceeded("CMod_PartionLeafBrushes_r: child", offset, LEAF_BRUSH_CHILD_OFFSET_MAX);
        node->data.children.childOffset[side] = static_cast<uint16_t>(offset);
        node->contents |= child->contents;
        out += count;
    }
    node->data.children.range = range;
    return node;
}

void CMod_LoadLeafBrushNodes(CollisionLeaf *leaf, uint16_t *leafBrushes, int numLeafBrushes)
{
    if (!numLeafBrushes) {
        ASSERT(!leaf->leafBrushNode);
        return;
    }
    vec3_t mins = {FLT_MAX, FLT_MAX, FLT_MAX};
    vec3_t maxs = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < numLeafBrushes; ++i) {
        const CollisionBrush *brush = CMod_LeafBrush(leafBrushes, i);
        for (int axis = 0; axis < 3; ++axis) {
            mins[axis] = std::min(mins[axis], brush->mins[axis]);
            maxs[axis] = std::max(maxs[axis], brush->maxs[axis]);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        leaf->mins[axis] = mins[axis] - 0.125f;
        leaf->maxs[axis] = maxs[axis] + 0.125f;
    }
    Hunk_AssertTempMemoryHighClear();
    const LeafBrushNode *root = CMod_PartionLeafBrushes_r(leafBrushes, numLeafBrushes, mins, maxs);
    leaf->leafBrushNode = CMod_LeafBrushNodeIndex(root);
    Hunk_ClearTempMemoryHigh();
}
