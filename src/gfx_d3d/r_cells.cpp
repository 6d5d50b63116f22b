/*
 * Turns the map's cell, portal, surface-tree and plane-tree lumps into the world's runtime form,
 * and finds the cell of a point in the result. The loaders share state through s_world and rgl and
 * depend on order: planes, surfaces and portal vertices must already be there, then come the
 * surface trees, then the cells that point at them, then the portals that join the cells. The
 * plane tree needs only the planes and the cell count. Each index from the map is range-checked
 * before it is used, and the code after a failed check relies on Com_Error not coming back.
 */
#include "gfx_d3d/r_cells.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "universal/com_bounds.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

namespace {

// As stored in the map, a node has neither bounds nor the place of its children. Both follow from
// the order of the records and are worked out by R_BuildAabbTreeBounds.
struct DiskAabbTree {
    int32_t firstSurface;
    int32_t surfaceCount;
    int32_t childCount;
};
static_assert(sizeof(DiskAabbTree) == 12);

struct DiskPortal {
    int32_t planeIndex;
    int32_t cellIndex;
    int32_t firstVertex;
    uint8_t vertexCount;
    uint8_t pad[3];
};
static_assert(sizeof(DiskPortal) == 16);

// Copies instead of casting, because a record at an arbitrary byte offset in a lump need not be
// aligned for T. T must be trivially copyable.
template <class T> T Read(const uint8_t *p)
{
    T v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The 64-bit count makes the product 64 bits wide, so a large lump count times a record size does
// not wrap before it is handed on.
void *HunkArray(uint64_t count, size_t size, const char *label, int alignment = 32)
{
    return R_WorldHunkAlloc(count * size, label, alignment);
}

void AddBounds(const float *mins, const float *maxs, float *outMins, float *outMaxs)
{
    for (int a = 0; a < 3; ++a) {
        outMins[a] = std::fmin(outMins[a], mins[a]);
        outMaxs[a] = std::fmax(outMaxs[a], maxs[a]);
    }
}

// childrenOffset counts bytes from the node itself, not from the start of the array. A block of
// nodes can therefore move as a whole, but a node copied alone needs a new offset.
GfxAabbTree *FirstChild(GfxAabbTree *node)
{
    return reinterpret_cast<GfxAabbTree *>(reinterpret_cast<uint8_t *>(node) + node->childrenOffset);
}

// Bounds of one tree from the records at `root`, its children in the block at *next; the block
// after the tree's last node is returned through next. Walked with an explicit stack.
void R_BuildAabbTreeBounds(uint32_t root, uint32_t *next)
{
    GfxAabbTree *trees = rgl.aabbTrees;
    const uint32_t count = rgl.aabbTreeCount;
    struct Frame {
        uint32_t node;
        uint32_t child; // children begun so far
    };
    // A frame is a node and the number of its children already started. A node stays on the stack
    // until its last child is done, so its bounds are complete when they are merged into its
    // parent.
    std::vector<Frame> stack = {{root, 0}};
    ClearBounds(trees[root].mins, trees[root].maxs);
    while (!stack.empty()) {
        Frame &f = stack.back();
        GfxAabbTree &node = trees[f.node];
        // Only nodes without children read surfaces, so the surfaces must already have their
        // bounds. A node with children gets its box purely from them.
        if (!node.childCount) {
            for (uint32_t i = 0; i < node.surfaceCount; ++i) {
                const GfxSurface &s = s_world.dpvs.surfaces[node.startSurfIndex + i];
                AddBounds(s.mins, s.maxs, node.mins, node.maxs);
            }
        } else if (!f.child) {
            // This runs once per node, on its first visit. The sum is taken in 64 bits so that a
            // huge child count cannot wrap past the check.
            if (uint64_t(*next) + node.childCount > count)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: AABB tree %u has children past the %u trees in %s", f.node,
                          count, s_world.name);
            // Blocks are claimed in visiting order. If root 0 has two children they are records 1
            // and 2; if record 1 has three, those are 3 to 5, and the children of record 2 begin
            // at 6. Offsets are thus always positive.
            node.childrenOffset = int32_t((*next - f.node) * sizeof(GfxAabbTree));
            if (trees[*next].startSurfIndex != node.startSurfIndex)
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: AABB tree %u starts at another surface than its first child in %s",
                          f.node, s_world.name);
            *next += node.childCount;
        }
        if (f.child < node.childCount) {
            // Turns the byte offset back into a record index. The child counter goes up before the
            // push, because the push may move the stack's storage and leave f dangling; nothing
            // may use f after it.
            const uint32_t child = f.node + uint32_t(node.childrenOffset / int32_t(sizeof(GfxAabbTree))) + f.child++;
            ClearBounds(trees[child].mins, trees[child].maxs);
            stack.push_back({child, 0});
            continue;
        }
        // The index is saved first, since f refers to the frame that the next line removes.
        const uint32_t done = f.node;
        stack.pop_back();
        if (!stack.empty()) {
            GfxAabbTree &parent = trees[stack.back().node];
            AddBounds(trees[done].mins, trees[done].maxs, parent.mins, parent.maxs);
        }
    }
}

// A unit vector perpendicular to a unit normal, from its smallest component.
void Perpendicular(const float *n, float *out)
{
    // Starting from the axis least aligned with the normal keeps the result well away from zero
    // length: for a unit normal that component is at most about 0.577, so at least about 0.816 is
    // left after the projection. On a tie the lower axis wins.
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) < std::fabs(n[axis]))
            axis = i;
    // Takes the axis vector and removes its part along the normal. For (0, 0, 1) the axis is 0,
    // the removed part is 0 and the result is (1, 0, 0).
    float t[3] = {0, 0, 0};
    t[axis] = 1.0f;
    const float d = n[axis];
    for (int i = 0; i < 3; ++i)
        out[i] = t[i] - d * n[i];
    const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int i = 0; i < 3; ++i)
        out[i] = len > 0.0f ? out[i] / len : 0.0f;
}

// Nodes and leafs share one index space here, with the leafs after all the nodes. A planeIndex of
// -1 marks a leaf; size is the number of 16-bit words the subtree takes in the final tree.
struct TreeEntry {
    int32_t cellIndex;
    int32_t planeIndex;
    int32_t child[2];
    uint32_t size; // words
};

// Distinct from -1, which is a real leaf value for space outside the cells and may itself be
// merged upwards.
constexpr int32_t kNotCollapsed = -2;

} // namespace

uint32_t R_DiskCellSize(uint32_t bspVersion)
{
    if (bspVersion <= 14)
        return 52;
    if (bspVersion <= 21)
        return 44;
    return 112;
}

// Needs the surfaces and their count loaded first. All records are converted before any bounds are
// built, because a tree's walk reads records ahead of its root.
uint32_t R_LoadAabbTrees()
{
    uint32_t count = 0;
    const auto *disk = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_RENDER_AABB_TREES, sizeof(DiskAabbTree), &count));
    rgl.aabbTrees = static_cast<GfxAabbTree *>(HunkArray(count, sizeof(GfxAabbTree), "R_LoadAabbTrees"));
    rgl.aabbTreeCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        const auto in = Read<DiskAabbTree>(disk + size_t(i) * sizeof(DiskAabbTree));
        // The runtime fields are 16 bits wide, so larger values are refused rather than cut. A
        // node without surfaces may carry any firstSurface; it is stored as 0.
        if (in.surfaceCount < 0 || in.surfaceCount > 0xFFFF || in.childCount < 0 || in.childCount > 0xFFFF ||
            (in.surfaceCount && (in.firstSurface < 0 || in.firstSurface > 0xFFFF ||
                                 int64_t(in.firstSurface) + in.surfaceCount > s_world.surfaceCount)))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: AABB tree %u names surfaces %i..%i of %i in %s", i,
                      in.firstSurface, in.firstSurface + in.surfaceCount, s_world.surfaceCount, s_world.name);
        GfxAabbTree &out = rgl.aabbTrees[i];
        out.surfaceCount = uint16_t(in.surfaceCount);
        out.childCount = uint16_t(in.childCount);
        out.startSurfIndex = in.surfaceCount ? uint16_t(in.firstSurface) : 0;
    }
    // The trees lie one after another without a list of roots: the first record not claimed as a
    // child by the tree before it is the next root.
    for (uint32_t next = 0; next < count;) {
        const uint32_t root = next++;
        R_BuildAabbTreeBounds(root, &next);
    }
    return count;
}

// Must follow R_LoadAabbTrees, as each cell takes a pointer into its array, and precede
// R_LoadPortals, which finishes the portal fields.
void R_LoadCells(uint32_t bspVersion)
{
    const uint32_t size = R_DiskCellSize(bspVersion);
    uint32_t count = 0;
    const auto *disk = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_CELLS, size, &count));
    if (count > 0x7FFF)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %u cells in %s", count, s_world.name);
    s_world.cells = static_cast<GfxCell *>(HunkArray(count, sizeof(GfxCell), "R_LoadCells"));
    s_world.dpvsPlanes.cellCount = int32_t(count);
    // Bytes for one bit per cell, rounded up to a multiple of 16: 1 to 128 cells give 16 bytes,
    // 129 give 32, and no cells give 0.
    s_world.cellBitsCount = int32_t(((count + 127) >> 3) & ~15u);
    rgl.cellFirstPortals = new int32_t[count ? count : 1]();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *in = disk + size_t(i) * size;
        GfxCell &cell = s_world.cells[i];
        std::memcpy(cell.mins, in, 12);
        std::memcpy(cell.maxs, in + 12, 12);
        // A sum with a NaN or an infinity in it is never finite, so one test covers all six
        // values.
        if (!std::isfinite(cell.mins[0] + cell.mins[1] + cell.mins[2] + cell.maxs[0] + cell.maxs[1] + cell.maxs[2]))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: cell %u has bounds that are not numbers in %s", i, s_world.name);
        const uint16_t tree = Read<uint16_t>(in + 24);
        if (tree >= rgl.aabbTreeCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: cell %u names AABB tree %u of %u in %s", i, tree,
                      rgl.aabbTreeCount, s_world.name);
        cell.aabbTree = rgl.aabbTrees + tree;
        // Only remembered for now: the range can be checked once the number of portals is known,
        // at the end of R_LoadPortals.
        rgl.cellFirstPortals[i] = Read<int32_t>(in + 28);
        cell.portalCount = Read<int32_t>(in + 32);
        // The shorter records of older versions end at or before the probe list, so reading on
        // would run into the next cell. In the 112-byte record, the count at byte 44 and 67
        // entries from byte 45 fill it exactly.
        if (bspVersion < 22)
            continue;
        uint8_t probeCount = in[44];
        if (probeCount > GFX_CELL_MAX_PROBES)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: cell %u lists %u reflection probes in %s", i, probeCount,
                      s_world.name);
        // A cell that lists no probe gets a list of one, probe 0, so a cell read from this format
        // never has an empty list.
        static const uint8_t kDefaultProbe = 0;
        const uint8_t *probes = probeCount ? in + 45 : &kDefaultProbe;
        if (!probeCount)
            probeCount = 1;
        cell.reflectionProbeCount = probeCount;
        cell.reflectionProbes = static_cast<uint8_t *>(HunkArray(probeCount, 1, "R_LoadCells", 4));
        std::memcpy(cell.reflectionProbes, probes, probeCount);
    }
}

void R_LoadPortals()
{
    uint32_t count = 0;
    const auto *disk = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_PORTALS, sizeof(DiskPortal), &count));
    auto *portals = static_cast<GfxPortal *>(HunkArray(count, sizeof(GfxPortal), "R_LoadPortals"));
    const uint32_t cellCount = uint32_t(s_world.dpvsPlanes.cellCount);
    for (uint32_t i = 0; i < count; ++i) {
        const auto in = Read<DiskPortal>(disk + size_t(i) * sizeof(DiskPortal));
        if (in.planeIndex < 0 || in.planeIndex >= s_world.planeCount || !s_world.dpvsPlanes.planes)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: portal %u names plane %i of %i in %s", i, in.planeIndex,
                      s_world.planeCount, s_world.name);
        if (in.cellIndex < 0 || uint32_t(in.cellIndex) >= cellCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: portal %u names cell %i of %u in %s", i, in.cellIndex, cellCount,
                      s_world.name);
        if (!in.vertexCount || in.firstVertex < 0 || uint64_t(in.firstVertex) + in.vertexCount > rgl.portalVertCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: portal %u vertices %i..%i not in [0, %u) in %s", i,
                      in.firstVertex, in.firstVertex + in.vertexCount, rgl.portalVertCount, s_world.name);
        const CollisionPlane &plane = s_world.dpvsPlanes.planes[in.planeIndex];
        GfxPortal &out = portals[i];
        for (int a = 0; a < 3; ++a)
            out.plane.coeffs[a] = plane.normal[a];
        // The portal's plane is a sum, normal times point plus the fourth coefficient, while
        // CollisionPlane subtracts dist; hence the sign change.
        out.plane.coeffs[3] = -plane.dist;
        // Each axis picks between two values 12 apart by the sign of the normal, and a zero
        // component takes the lower. A normal of (0, 0, -1) gives 0, 4 and 8.
        out.plane.side[0] = plane.normal[0] > 0.0f ? 12 : 0;
        out.plane.side[1] = plane.normal[1] > 0.0f ? 16 : 4;
        out.plane.side[2] = plane.normal[2] > 0.0f ? 20 : 8;
        out.cell = &s_world.cells[in.cellIndex];
        out.vertices = rgl.portalVerts + in.firstVertex;
        out.vertexCount = in.vertexCount;
        // The two hull axes span the portal's plane. The second is the cross product of normal and
        // first, so it has unit length without normalizing: normal (0, 0, 1) gives (1, 0, 0) and
        // (0, 1, 0).
        Perpendicular(plane.normal, out.hullAxis[0]);
        const float *n = plane.normal;
        const float *u = out.hullAxis[0];
        out.hullAxis[1][0] = n[1] * u[2] - n[2] * u[1];
        out.hullAxis[1][1] = n[2] * u[0] - n[0] * u[2];
        out.hullAxis[1][2] = n[0] * u[1] - n[1] * u[0];
        ClearBounds(out.mins, out.maxs);
        for (int v = 0; v < in.vertexCount; ++v)
            AddPointToBounds(out.vertices[v], out.mins, out.maxs);
    }
    // The ranges kept by R_LoadCells are resolved here. A cell with no portals may hold any first
    // index and gets a null pointer.
    for (uint32_t c = 0; c < cellCount; ++c) {
        GfxCell &cell = s_world.cells[c];
        const int32_t first = rgl.cellFirstPortals[c];
        if (cell.portalCount < 0 || (cell.portalCount && (first < 0 || int64_t(first) + cell.portalCount > count)))
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: cell %u portals %i..%i not in [0, %u) in %s", c, first,
                      first + cell.portalCount, count, s_world.name);
        cell.portals = cell.portalCount ? portals + first : nullptr;
    }
}

// Works in three passes: nodes and leafs go into one table, subtree sizes are summed from the
// bottom up, and the tree is written as 16-bit words. A word up to the cell count is a cell plus
// one, with 0 for outside; a larger word names a plane and is followed by the distance to the back
// child.
void R_LoadNodesAndLeafs(uint32_t bspVersion)
{
    const int32_t cellCount = s_world.dpvsPlanes.cellCount;
    // Without cells there is nothing to find.
    if (!cellCount)
        return;
    uint32_t nodeCount = 0, leafCount = 0;
    const auto *nodes = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_NODES, sizeof(dnode_t), &nodeCount));
    const uint32_t leafSize = bspVersion <= 14 ? 36 : 24;
    const uint32_t cellAt = bspVersion <= 14 ? 24 : 20;
    const auto *leafs = static_cast<const uint8_t *>(Com_GetBspLump(LUMP_LEAFS, leafSize, &leafCount));
    const uint64_t total = uint64_t(nodeCount) + leafCount;
    if (!total)
        return;
    if (total > 0x1000000)
        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: %u nodes and %u leafs in %s", nodeCount, leafCount, s_world.name);
    std::vector<TreeEntry> entries(static_cast<size_t>(total));
    for (uint32_t i = 0; i < nodeCount; ++i) {
        const auto in = Read<dnode_t>(nodes + size_t(i) * sizeof(dnode_t));
        if (in.planeNum < 0 || in.planeNum >= s_world.planeCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: node %u names plane %i of %i in %s", i, in.planeNum,
                      s_world.planeCount, s_world.name);
        TreeEntry &e = entries[i];
        e.cellIndex = kNotCollapsed;
        e.planeIndex = in.planeNum;
        for (int k = 0; k < 2; ++k) {
            const int32_t c = in.children[k];
            // A negative child c means leaf -(c + 1), which is moved behind the nodes. With 10
            // nodes, -1 becomes entry 10 and -3 becomes entry 12.
            const int64_t entry = c >= 0 ? int64_t(c) : int64_t(nodeCount) - (int64_t(c) + 1);
            if ((c >= 0 && uint32_t(c) >= nodeCount) || (c < 0 && -(int64_t(c) + 1) >= leafCount))
                Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: node %u child %i is outside the tree in %s", i, c,
                          s_world.name);
            e.child[k] = int32_t(entry);
        }
    }
    for (uint32_t i = 0; i < leafCount; ++i) {
        const int32_t cell = Read<int32_t>(leafs + size_t(i) * leafSize + cellAt);
        if (cell < -1 || cell >= cellCount)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: leaf %u names cell %i of %i in %s", i, cell, cellCount,
                      s_world.name);
        entries[nodeCount + i] = {cell, -1, {-1, -1}, 1};
    }

    // Children before their node (post order); every node is queued once, so a map whose
    // nodes loop or share children is refused.
    enum : uint8_t { kNew, kQueued, kExpanded };
    std::vector<uint8_t> state(entries.size(), kNew);
    std::vector<int32_t> stack = {0};
    state[0] = kQueued;
    while (!stack.empty()) {
        const int32_t at = stack.back();
        TreeEntry &e = entries[size_t(at)];
        if (e.planeIndex < 0) { // a leaf
            stack.pop_back();
            continue;
        }
        // On its first visit a node stays on the stack and puts its children above itself. When it
        // comes to the top again both sizes are known.
        if (state[size_t(at)] == kQueued) {
            state[size_t(at)] = kExpanded;
            for (int k = 1; k >= 0; --k) {
                const int32_t child = e.child[k];
                if (entries[size_t(child)].planeIndex >= 0) {
                    if (state[size_t(child)] != kNew)
                        Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: node %i is reached twice in %s", child,
                                  s_world.name);
                    state[size_t(child)] = kQueued;
                }
                stack.push_back(child);
            }
            continue;
        }
        stack.pop_back();
        const TreeEntry &a = entries[size_t(e.child[0])];
        const TreeEntry &b = entries[size_t(e.child[1])];
        // When both sides end in the same cell the plane decides nothing, so the node shrinks to
        // one word. This carries upwards, and a whole subtree inside one cell becomes a single
        // word.
        if (a.cellIndex == b.cellIndex && a.cellIndex != kNotCollapsed) {
            e.cellIndex = a.cellIndex;
            e.size = 1;
        } else {
            e.size = 2 + a.size + b.size;
        }
        // Checked at every node, so the next sum stays within 32 bits: two subtrees at the limit
        // plus 2 make 0x10000000.
        if (e.size > 0x7FFFFFF)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: the cell tree is too large in %s", s_world.name);
    }
    // Counts 16-bit words, not nodes.
    s_world.nodeCount = int32_t(entries[0].size);
    auto *out = static_cast<uint16_t *>(HunkArray(entries[0].size, sizeof(uint16_t), "R_LoadNodesAndLeafs", 4));
    uint32_t written = 0;
    std::vector<int32_t> pending = {0};
    while (!pending.empty()) {
        const TreeEntry &e = entries[size_t(pending.back())];
        pending.pop_back();
        if (e.cellIndex != kNotCollapsed) {
            out[written++] = uint16_t(e.cellIndex + 1);
            continue;
        }
        // Plane words start just above the cell words. With 5 cells, words 0 to 5 are outside and
        // cells 0 to 4, and plane 3 is written as 9.
        const uint32_t word = uint32_t(e.planeIndex) + uint32_t(cellCount) + 1;
        if (word > 0xFFFF)
            Com_Error(ERR_DROP, "\x15" "ERROR: Max planes exceeded");
        // The distance runs from the node's first word over its own two words and the whole front
        // subtree.
        const uint32_t back = 2 + entries[size_t(e.child[0])].size;
        if (back > 0xFFFF)
            Com_Error(ERR_DROP, "\x15" "ERROR: Max cells exceeded");
        out[written++] = uint16_t(word);
        out[written++] = uint16_t(back);
        // The back child is pushed first so that the front child is written directly behind its
        // node, where R_CellForPoint expects it.
        pending.push_back(e.child[1]);
        pending.push_back(e.child[0]);
    }
    s_world.dpvsPlanes.nodes = out;
}

void R_FixupGfxAabbTrees(GfxCell *cell)
{
    if (!cell->aabbTree)
        return;
    // Count, then copy level by level: each node's children stay consecutive.
    std::vector<GfxAabbTree *> order = {cell->aabbTree};
    // The list grows while it is walked, which gives level order; the loop goes by index because
    // growing may move the storage.
    for (size_t i = 0; i < order.size(); ++i) {
        GfxAabbTree *node = order[i];
        for (uint16_t c = 0; c < node->childCount; ++c)
            order.push_back(FirstChild(node) + c);
        if (order.size() > 0x1000000)
            Com_Error(ERR_DROP, "\x15" "ERROR: LoadMap: an AABB tree is too large in %s", s_world.name);
    }
    auto *block = static_cast<GfxAabbTree *>(HunkArray(order.size(), sizeof(GfxAabbTree), "R_FixupGfxAabbTrees", 4));
    std::vector<size_t> firstChildAt(order.size());
    // Slot 0 is the root. If it has two children and the first of those has three, the child
    // blocks start at 1, 3 and 6.
    size_t next = 1;
    for (size_t i = 0; i < order.size(); ++i) {
        firstChildAt[i] = next;
        next += order[i]->childCount;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        block[i] = *order[i];
        // The copied offset still fits the old layout and has to be replaced. In the example
        // above, node 1 gets (3 - 1) node sizes.
        block[i].childrenOffset = block[i].childCount ? int32_t((firstChildAt[i] - i) * sizeof(GfxAabbTree)) : 0;
    }
    cell->aabbTreeCount = int32_t(order.size());
    cell->aabbTree = block;
}

int R_CellForPoint(const GfxWorld *world, const float *point)
{
    const uint16_t *nodes = world->dpvsPlanes.nodes;
    if (!nodes)
        return GFX_OUTSIDE_CELLS;
    const int cellCount = world->dpvsPlanes.cellCount;
    const uint16_t *at = nodes;
    while (*at > cellCount) {
        const CollisionPlane &plane = world->dpvsPlanes.planes[*at - cellCount - 1];
        const float d = plane.normal[0] * point[0] + plane.normal[1] * point[1] + plane.normal[2] * point[2] - plane.dist;
        // A point exactly on the plane goes to the back side. Both steps lead forward in the
        // array, so the walk ends at a cell word.
        at = d > 0.0f ? at + 2 : at + at[1];
    }
    // Undoes the plus one of the stored word; word 0 becomes GFX_OUTSIDE_CELLS.
    return int(*at) - 1;
}
