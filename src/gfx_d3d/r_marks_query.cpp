// World box queries: the cell tree down to the cells a box touches, each cell's AABB tree down to
// its leaves, and the surfaces or static models there that pass a filter and overlap the box.
#include <cstring>

#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_marks.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"

namespace {

// One bit per cell, so 256 cells take 32 bytes. RunBoxQuery turns away larger worlds before the
// walk, which keeps VisitCell's byte index inside the array.
enum : int {
    BOX_QUERY_MAX_CELLS = 256,
    BOX_QUERY_CELL_BYTES = BOX_QUERY_MAX_CELLS >> 3,
};

// What a leaf does with its entries.
struct BoxQuery;
using BoxQueryLeaf = void (*)(BoxQuery *query, const GfxAabbTree &leaf);

// State of one search, passed by pointer through both tree walks to the leaf function. It owns
// nothing: bounds, planes, filters and lists belong to the caller and must outlive the run.
struct BoxQuery {
    const GfxWorld *world;
    const float *mins;
    const float *maxs;
    const float (*planes)[4];
    int planeCount;
    BoxQueryLeaf leaf;
    uint8_t visitedCells[BOX_QUERY_CELL_BYTES];
    // Surfaces: one or two lists; static models: one.
    const R_BoxSurfacesFilter *surfFilters;
    const void *filterData;
    GfxSurface **surfLists[2];
    int *surfCounts;
    R_BoxStaticModelsFilter smodelFilter;
    uint16_t *smodelList;
    int smodelCount;
    int listSize;
};

bool Overlaps(const float *mins, const float *maxs, const BoxQuery &query)
{
    for (int k = 0; k < 3; ++k) {
        if (mins[k] > query.maxs[k] || maxs[k] < query.mins[k])
            return false;
    }
    return true;
}

bool InPlanes(const float *mins, const float *maxs, const BoxQuery &query)
{
    return BoxInPlanes(query.planes, query.planeCount, mins, maxs);
}

const GfxAabbTree *FirstChild(const GfxAabbTree &node)
{
    // childrenOffset counts bytes from the node itself, hence the byte pointer; the children then
    // lie side by side and are indexed as an array.
    return reinterpret_cast<const GfxAabbTree *>(reinterpret_cast<const uint8_t *>(&node) + node.childrenOffset);
}

// A node that misses the box or the planes drops its whole subtree, so a node's bounds must
// enclose everything below it. Entries are reported from childless nodes; an interior node's own
// lists are not read.
void WalkAabbTree(BoxQuery *query, const GfxAabbTree &node)
{
    if (!Overlaps(node.mins, node.maxs, *query) || !InPlanes(node.mins, node.maxs, *query))
        return;
    if (!node.childCount) {
        query->leaf(query, node);
        return;
    }
    const GfxAabbTree *child = FirstChild(node);
    for (int i = 0; i < node.childCount; ++i)
        WalkAabbTree(query, child[i]);
}

// Several leaves of the cell tree can name the same cell, so its bit is set on the first visit and
// later ones return at once. Cell 13 is byte 1, bit 5.
void VisitCell(BoxQuery *query, int cellIndex)
{
    uint8_t &bits = query->visitedCells[cellIndex >> 3];
    const uint8_t bit = uint8_t(1u << (cellIndex & 7));
    if (bits & bit)
        return;
    bits |= bit;
    const GfxCell &cell = query->world->cells[cellIndex];
    // Element 0 is the root; the cell's other nodes are reached through child offsets.
    if (cell.aabbTree && cell.aabbTreeCount > 0)
        WalkAabbTree(query, cell.aabbTree[0]);
}

// An interior node holds its plane (offset past the cells) and the distance to its back child.
void WalkCellTree(BoxQuery *query, const uint16_t *node)
{
    const GfxWorld *world = query->world;
    const int cellCount = world->dpvsPlanes.cellCount;
    // One number encodes three cases: 0 is no cell, 1 to cellCount is a cell plus one, and
    // anything higher is a plane. With 10 cells, 4 means cell 3 and 11 means plane 0.
    while (*node > cellCount) {
        const int planeIndex = *node - cellCount - 1;
        if (planeIndex >= world->planeCount)
            return;
        const int side = BoxOnPlaneSide(query->mins, query->maxs, &world->dpvsPlanes.planes[planeIndex]);
        // The box lies wholly behind the plane, so only the back child matters; node[1] is its
        // distance in 16-bit units, not bytes.
        if (side == 2) {
            node += node[1];
            continue;
        }
        // A box across the plane needs both children: the front one, right after this two-value
        // node, is recursed into, and the loop goes on with the back one. Boxes on one side cost
        // no recursion.
        if (side == 3)
            WalkCellTree(query, node + 2);
        node += side == 3 ? node[1] : 2;
    }
    if (*node)
        VisitCell(query, *node - 1);
}

// The world's own limits checked where they are used: a world of more cells than the visited set
// holds is searched as one without cells.
void RunBoxQuery(BoxQuery *query)
{
    const GfxWorld *world = rgp.world;
    ASSERT(world);
    query->world = world;
    // A bit left from an earlier run would make VisitCell skip that cell.
    std::memset(query->visitedCells, 0, sizeof(query->visitedCells));
    const int cellCount = world->dpvsPlanes.cellCount;
    // Returning here leaves an empty result, because the counts were zeroed before the run.
    if (cellCount <= 0 || cellCount > BOX_QUERY_MAX_CELLS || world->cellBitsCount > BOX_QUERY_CELL_BYTES ||
        !world->dpvsPlanes.nodes || !world->cells)
        return;
    WalkCellTree(query, world->dpvsPlanes.nodes);
}

// The surface of a tree slot, or null past the static surfaces.
GfxSurface *SurfaceOfSlot(const BoxQuery &query, uint32_t slot, int *surfaceIndex)
{
    // A leaf's slots index sortedSurfIndex, which gives the real surface index. Both the slot and
    // the value read from the table are range checked, and surfaceIndex is written only on
    // success, so callers must test the result before using it.
    const GfxWorldDpvs &dpvs = query.world->dpvs;
    if (!dpvs.sortedSurfIndex || !dpvs.surfaces || slot >= dpvs.staticSurfaceCount)
        return nullptr;
    const uint32_t index = dpvs.sortedSurfIndex[slot];
    if (index >= dpvs.staticSurfaceCount)
        return nullptr;
    *surfaceIndex = int(index);
    return &dpvs.surfaces[index];
}

// Trees come with the map: one that lists a surface again (two cells sharing a tree, leaves
// sharing slots) does not list it twice.
void Append(GfxSurface **list, int *count, GfxSurface *surface)
{
    for (int i = 0; i < *count; ++i) {
        if (list[i] == surface)
            return;
    }
    // There is no room check here: the leaf functions make sure the list has a free entry before
    // calling.
    list[(*count)++] = surface;
}

// One list, with or without planes (none pass every box).
void OneListLeaf(BoxQuery *query, const GfxAabbTree &leaf)
{
    for (int i = 0; i < leaf.surfaceCount; ++i) {
        // Tested before every slot, because returning ends just this leaf. The walk still goes on
        // to other leaves, which stop here in turn, so the count cannot pass listSize.
        if (query->surfCounts[0] >= query->listSize)
            return;
        int index;
        GfxSurface *surface = SurfaceOfSlot(*query, uint32_t(leaf.startSurfIndex) + uint32_t(i), &index);
        // The filter gets the surface index, not the tree slot, and is called without a null test,
        // so surface queries must supply one.
        if (!surface || !query->surfFilters[0](index, query->filterData))
            continue;
        if (Overlaps(surface->mins, surface->maxs, *query) && InPlanes(surface->mins, surface->maxs, *query))
            Append(query->surfLists[0], &query->surfCounts[0], surface);
    }
}

void TwoListLeaf(BoxQuery *query, const GfxAabbTree &leaf)
{
    for (int i = 0; i < leaf.surfaceCount; ++i) {
        // Either list being full stops both: with room for 4 and counts of 4 and 1, this leaf adds
        // nothing more to the second. One check per surface is enough, as each list gains at most
        // one entry from it.
        if (query->surfCounts[0] >= query->listSize || query->surfCounts[1] >= query->listSize)
            return;
        int index;
        GfxSurface *surface = SurfaceOfSlot(*query, uint32_t(leaf.startSurfIndex) + uint32_t(i), &index);
        // The box test comes first because both filters share its result. Planes are not tested,
        // as R_BoxSurfaces, which picks this leaf, passes none.
        if (!surface || !Overlaps(surface->mins, surface->maxs, *query))
            continue;
        for (int list = 0; list < 2; ++list) {
            if (query->surfFilters[list](index, query->filterData))
                Append(query->surfLists[list], &query->surfCounts[list], surface);
        }
    }
}

// A static model may sit in several cells' trees: it is listed once.
void StaticModelLeaf(BoxQuery *query, const GfxAabbTree &leaf)
{
    const GfxWorldDpvs &dpvs = query->world->dpvs;
    if (!leaf.smodelIndexes || !dpvs.smodelInsts)
        return;
    for (int i = 0; i < leaf.smodelIndexCount; ++i) {
        if (query->smodelCount >= query->listSize)
            return;
        const uint16_t index = leaf.smodelIndexes[i];
        // The range check precedes the filter, so a filter may index the static models directly. A
        // null filter accepts every model.
        if (index >= dpvs.smodelCount || (query->smodelFilter && !query->smodelFilter(index)))
            continue;
        const GfxStaticModelInst &inst = dpvs.smodelInsts[index];
        if (!Overlaps(inst.mins, inst.maxs, *query) || !InPlanes(inst.mins, inst.maxs, *query))
            continue;
        bool listed = false;
        for (int k = 0; k < query->smodelCount && !listed; ++k)
            listed = query->smodelList[k] == index;
        if (!listed)
            query->smodelList[query->smodelCount++] = index;
    }
}

BoxQuery MakeQuery(const float *mins, const float *maxs, const float (*planes)[4], int planeCount, int listSize)
{
    // Zeroing everything starts smodelCount at 0, which StaticModelsQuery relies on, and leaves
    // the leaf function null, so it must be set before the run.
    BoxQuery query{};
    query.mins = mins;
    query.maxs = maxs;
    query.planes = planes;
    // Null planes force the count to 0, whatever the caller passed.
    query.planeCount = planes ? planeCount : 0;
    query.listSize = listSize;
    return query;
}

// Runs a single-list search. The caller must already have set a leaf that uses list 0 alone;
// StaticModelsQuery, by contrast, sets its own.
int SurfacesQuery(BoxQuery *query, const R_BoxSurfacesFilter *filters, const void *filterData, GfxSurface **list,
                  int *counts)
{
    query->surfFilters = filters;
    query->filterData = filterData;
    query->surfLists[0] = list;
    query->surfCounts = counts;
    counts[0] = 0;
    RunBoxQuery(query);
    ASSERT_MSG(counts[0] <= query->listSize, "surfCount <= surfListSize");
    return counts[0];
}

int StaticModelsQuery(BoxQuery *query, R_BoxStaticModelsFilter filter, uint16_t *list)
{
    query->leaf = StaticModelLeaf;
    query->smodelFilter = filter;
    query->smodelList = list;
    RunBoxQuery(query);
    ASSERT_MSG(query->smodelCount <= query->listSize, "smodelCount <= smodelListSize");
    return query->smodelCount;
}

} // namespace

void R_BoxSurfaces(const float mins[3], const float maxs[3], const R_BoxSurfacesFilter *filters,
                   const void *filterData, GfxSurface **const *surfLists, int surfListSize, int *surfCounts,
                   int listCount)
{
    // The query holds two list pointers, so listCount must be 1 or 2. filters, surfLists and
    // surfCounts each need that many entries, and surfListSize is the capacity of each list.
    if (listCount != 1)
        ASSERT_MSG(listCount == 2, "(listCount == 2)");
    BoxQuery query = MakeQuery(mins, maxs, nullptr, 0, surfListSize);
    for (int i = 0; i < listCount; ++i) {
        surfCounts[i] = 0;
        query.surfLists[i] = surfLists[i];
    }
    query.surfFilters = filters;
    query.filterData = filterData;
    query.surfCounts = surfCounts;
    query.leaf = listCount == 1 ? OneListLeaf : TwoListLeaf;
    RunBoxQuery(&query);
    for (int i = 0; i < listCount; ++i)
        ASSERT_MSG(surfCounts[i] <= surfListSize, "surfCounts[i] <= surfListSize");
}

int R_BoxStaticModels(const float mins[3], const float maxs[3], R_BoxStaticModelsFilter filter, uint16_t *smodelList,
                      int smodelListSize)
{
    BoxQuery query = MakeQuery(mins, maxs, nullptr, 0, smodelListSize);
    return StaticModelsQuery(&query, filter, smodelList);
}

int R_BoxSurfacesInPlanes(const float mins[3], const float maxs[3], const float (*planes)[4], int planeCount,
                          R_BoxSurfacesFilter filter, GfxSurface **surfList, int surfListSize)
{
    BoxQuery query = MakeQuery(mins, maxs, planes, planeCount, surfListSize);
    query.leaf = OneListLeaf;
    int count = 0;
    // The address of the filter parameter serves as a one-entry filter array; it stays valid
    // because the search finishes before this returns. The filter receives null as its data.
    return SurfacesQuery(&query, &filter, nullptr, surfList, &count);
}

int R_BoxStaticModelsInPlanes(const float mins[3], const float maxs[3], const float (*planes)[4], int planeCount,
                              R_BoxStaticModelsFilter filter, uint16_t *smodelList, int smodelListSize)
{
    BoxQuery query = MakeQuery(mins, maxs, planes, planeCount, smodelListSize);
    return StaticModelsQuery(&query, filter, smodelList);
}
