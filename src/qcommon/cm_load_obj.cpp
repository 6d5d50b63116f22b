/*
 * Builds the global clip map cm from the lumps of a BSP, and checks a clip map that arrives
 * finished from a fast file by largely the same rules. CM_LoadMapFromBsp clears cm and runs the
 * steps in order of dependence: materials and planes, then brushes, leafs and models with their
 * brush trees, then nodes, triangle meshes, partitions, visibility and the entity text. Each step
 * checks the indices it reads against counts that earlier steps left in cm, so the steps can't be
 * freely reordered. CM_ValidateClipMap calls the shared CMod_Check functions on the loaded arrays
 * and turns pointers back into indices where needed. Bad data ends the load through Com_Error with
 * ERR_DROP.
 */
#include "qcommon/cm_load_obj.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "qcommon/cm_load.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_profilemapload.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

enum : uint32_t {
    // The first version with 24-byte leafs.
    BSP_SHORT_LEAF_VERSION = 15,
    // The first six sides of a brush are its bounds and are kept in the brush itself; only the
    // sides after them become CollisionBrushSide elements.
    BRUSH_AXIAL_SIDES = 6,
};

// Lump elements may lie at any offset of an old-layout file.
template <class T> static T CMod_Element(const void *lump, uint32_t index)
{
    // Copied byte by byte, because reading a T through a misaligned pointer is undefined. The
    // index is widened before the multiplication, so a large offset does not wrap at 32 bits.
    T element;
    std::memcpy(&element, static_cast<const uint8_t *>(lump) + static_cast<size_t>(index) * sizeof(T), sizeof(T));
    return element;
}

// Callers count on the memory being zero: fields they never set, such as the leaf of model 0 or
// the tail of the edge bits, are meant to read as 0.
template <class T> static T *CMod_Alloc(uint32_t count, const char *name, int type)
{
    return static_cast<T *>(Hunk_Alloc(static_cast<int>(count * sizeof(T)), name, type));
}

void CMod_LimitExceeded(const char *what, int64_t value, int64_t limit)
{
    Com_Error(ERR_DROP, "\x15%s exceeded (%d <= %d)", what, static_cast<int>(value), static_cast<int>(limit));
}

// Both bounds are inclusive. A value under the lowest is reported through the same message, which
// names only the highest.
static void CMod_CheckFits(const char *what, int64_t value, int64_t lowest, int64_t highest)
{
    if (value < lowest || value > highest)
        CMod_LimitExceeded(what, value, highest);
}

// Indices and ranges read from the file must lie inside the arrays they name.
static void CMod_CheckIndex(const char *step, const char *what, int64_t index, uint32_t count)
{
    // The index comes in as 64 bits, so a negative 32-bit value stays negative and a large
    // unsigned one stays large. With a count of 10, both -1 and 10 are refused; with a count of 0,
    // every index is.
    if (index < 0 || index >= count)
        Com_Error(ERR_DROP, "\x15%s: bad %s %lld (count %u)", step, what, static_cast<long long>(index), count);
}

static void CMod_CheckRange(const char *step, const char *what, int64_t first, int64_t n, uint32_t count)
{
    // The sum is made in 64 bits: 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass. An empty
    // range is accepted anywhere up to and including count.
    if (first < 0 || n < 0 || first + n > count) {
        Com_Error(ERR_DROP, "\x15%s: bad %s %lld + %lld (count %u)", step, what, static_cast<long long>(first),
                  static_cast<long long>(n), count);
    }
}

// Geometry the traces read must be numbers: a value that is not finite would reach their checks.
static void CMod_CheckFinite(const char *step, const char *what, uint32_t index, const float *values, int count)
{
    // A NaN makes every ordered comparison false, so an ordinary range test further on could let
    // it through; infinities are refused here as well.
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            Com_Error(ERR_DROP, "\x15%s: %s %u is not finite", step, what, index);
    }
}

template <class T> static const void *CMod_GetLump(int type, uint32_t *count)
{
    return Com_GetBspLump(type, sizeof(T), count);
}

// Scratch memory for the checks. The function that takes it releases all of it at once with
// Hunk_ClearTempMemoryHigh, so such users must not be nested.
template <class T> static T *CMod_TempArray(uint32_t count, const char *name)
{
    return static_cast<T *>(Hunk_AllocateTempMemoryHigh(static_cast<int>(count * sizeof(T)), name));
}

// A plain copy of a lump into 32-byte-aligned hunk memory.
template <class T> static T *CMod_CopyLump(int type, uint32_t *count, const char *name, int trackType)
{
    const void *lump = CMod_GetLump<T>(type, count);
    T *copy = CMod_Alloc<T>(*count, name, trackType);
    // An empty lump may come without a pointer, and memcpy from null is undefined even for zero
    // bytes.
    if (*count)
        std::memcpy(copy, lump, *count * sizeof(T));
    return copy;
}

// The length excludes the terminator, which is added here, so text from a fixed-width field that
// has none can be passed in.
static const char *CMod_CopyString(const char *text, int length, const char *name)
{
    char *copy = static_cast<char *>(Hunk_AllocAlign(length + 1, 1, name, TRACK_COLLISION_MISC));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Materials and planes

static void CMod_LoadMaterials()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dmaterial_t>(LUMP_MATERIALS, &count);
    // Without materials the count in cm stays 0, and the first brush or collision tree that names
    // one is then refused by its index check.
    if (!count)
        return;
    // The element before the first stays zero.
    CollisionMaterial *materials = CMod_Alloc<CollisionMaterial>(count + 1, "CMod_LoadMaterials", TRACK_COLLISION_MISC);
    cm.info.numMaterials = count;
    cm.info.materials = materials + 1;
    for (uint32_t i = 0; i < count; ++i) {
        const dmaterial_t in = CMod_Element<dmaterial_t>(lump, i);
        CollisionMaterial *out = &cm.info.materials[i];
        // A name that fills its whole field has no terminating zero, so the search for one is
        // bounded by the field's size.
        out->name = CMod_CopyString(in.material, static_cast<int>(strnlen(in.material, sizeof(in.material))),
                                    "CMod_LoadMaterials");
        out->surfaceFlags = static_cast<int32_t>(in.surfaceFlags);
        // The mask clears bits 29 and 2 and keeps the rest: contents of 0x20000005 become 0x1.
        // Brushes, sides and terrain take their contents from here, so none of them sees those
        // bits.
        out->contents = static_cast<int32_t>(in.contentFlags & 0xDFFFFFFBu);
    }
}

// Shared by the BSP loader and CM_ValidateClipMap, so planes from either source meet the same
// rule. The message gives the plane's index in its array.
static void CMod_CheckPlane(uint32_t i, const float *normal, float dist)
{
    CMod_CheckFinite("CMod_LoadPlanes", "plane", i, normal, 3);
    CMod_CheckFinite("CMod_LoadPlanes", "plane", i, &dist, 1);
    // Distances to a plane are measured in world units: every clip epsilon and reach relies on it.
    if (!Vec3IsNormalized(normal))
        Com_Error(ERR_DROP, "\x15" "CMod_LoadPlanes: plane %u is not of unit length", i);
}

static void CMod_LoadPlanes()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dplane_t>(LUMP_PLANES, &count);
    if (!count)
        return;
    if (count > MAX_PLANES)
        Com_Error(ERR_DROP, "\x15" "Number of planes exceeds 65536");
    cm.info.planeCount = count;
    cm.info.planes = CMod_Alloc<CollisionPlane>(count, "CMod_LoadPlanes", TRACK_COLLISION_BRUSH);
    for (uint32_t i = 0; i < count; ++i) {
        const dplane_t in = CMod_Element<dplane_t>(lump, i);
        CMod_CheckPlane(i, in.normal, in.dist);
        CollisionPlane *out = &cm.info.planes[i];
        // Type 3 means no axis shortcut. Only a component of exactly 1.0 turns it into 0, 1 or 2,
        // so (0, 0, 1) gets type 2 while (0, -1, 0) stays 3. CM_PointLeafnum_r uses a type below 3
        // directly as the index of a coordinate.
        out->type = 3;
        out->signbits = 0;
        for (int axis = 0; axis < 3; ++axis) {
            out->normal[axis] = in.normal[axis];
            // One bit for each negative component: (0, -1, 0) gives 2 and (-0.6, 0, -0.8) gives 5.
            // A negative zero sets no bit, because it does not compare below zero.
            if (in.normal[axis] < 0.0f)
                out->signbits |= static_cast<uint8_t>(1 << axis);
        }
        for (int axis = 0; axis < 3 && out->type == 3; ++axis) {
            if (in.normal[axis] == 1.0f)
                out->type = static_cast<uint8_t>(axis);
        }
        out->dist = in.dist;
    }
}

// Brushes

namespace {

// The raw lumps that the brush steps read together. They are views of the BSP's data, not copies,
// and vertCounts runs parallel to brushes with one byte each, so a brush has at most 255 vertices.
struct BrushLumps {
    const void *brushes;
    uint32_t brushCount;
    const void *sides;
    uint32_t sideCount;
    const uint8_t *vertCounts;
};

} // namespace

static const CollisionMaterial *CMod_BrushMaterial(int64_t index)
{
    // Used for the material of the whole brush and of each side. The materials must be loaded
    // before any brush, or the count of 0 refuses every index.
    CMod_CheckIndex("CMod_LoadBrushes", "material index", index, cm.info.numMaterials);
    return &cm.info.materials[index];
}

// Every brush has its six axial sides, and the sides and vertices of all brushes together fit
// their lumps: checked before anything is summed or walked.
static void CMod_CheckBrushTotals(const BrushLumps &lumps, uint32_t vertCount)
{
    // Summed in 64 bits, so that large side counts can't wrap round and pass the comparison with
    // the lump sizes below.
    int64_t sides = 0;
    int64_t verts = 0;
    for (uint32_t i = 0; i < lumps.brushCount; ++i) {
        const dbrush_t brush = CMod_Element<dbrush_t>(lumps.brushes, i);
        if (brush.numSides < static_cast<int>(BRUSH_AXIAL_SIDES))
            Com_Error(ERR_DROP, "\x15" "CMod_LoadBrushes: brush has less than 6 sides");
        sides += brush.numSides;
        verts += lumps.vertCounts[i];
    }
    // This is what allows CMod_LoadBrushes to advance its cursors without testing each step. Sides
    // or vertices left over at the end of a lump are accepted.
    if (sides > lumps.sideCount)
        CMod_LimitExceeded("CMod_LoadBrushes: brush sides", sides, lumps.sideCount);
    if (verts > vertCount)
        CMod_LimitExceeded("CMod_LoadBrushes: brush verts", verts, vertCount);
}

// Sides minus x, plus x, minus y, plus y, minus z, plus z: the brush's bounds.
static void CMod_LoadAxialSides(const BrushLumps &lumps, uint32_t firstSide, CollisionBrush *brush)
{
    for (uint32_t k = 0; k < BRUSH_AXIAL_SIDES; ++k) {
        const dbrushside_t side = CMod_Element<dbrushside_t>(lumps.sides, firstSide + k);
        // For the first six sides the ref field holds a distance. For later sides the same field
        // is read as a plane number, so which member is valid depends only on the side's position
        // in the brush.
        CMod_CheckFinite("CMod_LoadBrushes", "brush side", firstSide + k, &side.ref.dist, 1);
        const CollisionMaterial *material = CMod_BrushMaterial(side.materialNum);
        // The upper bits of k give the axis and the lowest bit the direction: k of 3 is axis 1,
        // plus, so its distance goes to maxs[1].
        const int axis = static_cast<int>(k >> 1);
        const int plus = static_cast<int>(k & 1);
        (plus ? brush->maxs : brush->mins)[axis] = side.ref.dist;
        brush->axialContents[plus][axis] = material->contents;
        brush->axialSurfaceFlags[plus][axis] = material->surfaceFlags;
    }
}

static void CMod_LoadBrushSides(const BrushLumps &lumps, uint32_t firstSide, CollisionBrushSide *out,
                                uint32_t numsides)
{
    // A plain six-sided brush comes here with numsides 0 and a null out, and the loop then touches
    // neither.
    for (uint32_t k = 0; k < numsides; ++k) {
        const dbrushside_t side = CMod_Element<dbrushside_t>(lumps.sides, firstSide + k);
        CMod_CheckIndex("CMod_LoadBrushes", "plane index", side.ref.planeNum, cm.info.planeCount);
        const CollisionMaterial *material = CMod_BrushMaterial(side.materialNum);
        // Points into cm.info.planes, which must be loaded already and must not move afterwards.
        out[k].plane = &cm.info.planes[side.ref.planeNum];
        out[k].contents = material->contents;
        out[k].surfaceFlags = material->surfaceFlags;
    }
}

static void CMod_LoadBrushes()
{
    BrushLumps lumps;
    uint32_t vertCount;
    uint32_t vertCountCount;
    lumps.brushes = CMod_GetLump<dbrush_t>(LUMP_BRUSHES, &lumps.brushCount);
    lumps.sides = CMod_GetLump<dbrushside_t>(LUMP_BRUSHSIDES, &lumps.sideCount);
    vec3_t *brushVerts = CMod_CopyLump<vec3_t>(LUMP_BRUSH_VERTS, &vertCount, "CMod_LoadBrushes", TRACK_COLLISION_BRUSH);
    lumps.vertCounts = static_cast<const uint8_t *>(CMod_GetLump<uint8_t>(LUMP_BRUSH_VERTEX_COUNTS, &vertCountCount));
    // The counts are read by brush number, so the two lumps have to be of equal length.
    if (vertCountCount != lumps.brushCount) {
        Com_Error(ERR_DROP, "\x15" "CMod_LoadBrushes: bad number of brush verts counts: %i != %i",
                  static_cast<int>(vertCountCount), static_cast<int>(lumps.brushCount));
    }
    // Brush numbers are stored in 16 bits. At the limit of 65535 brushes the extra box brush takes
    // index 65535, which still fits.
    if (lumps.brushCount > 0xFFFF)
        CMod_LimitExceeded("CMod_LoadBrushes: cm.info.numBrushes", lumps.brushCount, 0xFFFF);
    CMod_CheckBrushTotals(lumps, vertCount);

    // Can't go below zero, since the totals check found at least six sides for every brush within
    // the lump. Two brushes of 6 and 9 sides give 15 - 12 = 3 elements.
    cm.info.numBrushSides = lumps.sideCount - BRUSH_AXIAL_SIDES * lumps.brushCount;
    cm.info.brushsides = cm.info.numBrushSides
                             ? CMod_Alloc<CollisionBrushSide>(cm.info.numBrushSides, "CMod_LoadBrushes",
                                                              TRACK_COLLISION_BRUSH)
                             : nullptr;
    // One more than the map has: the last is the box brush that CM_InitBoxHull fills. The stored
    // count leaves it out.
    cm.info.brushes = CMod_Alloc<CollisionBrush>(lumps.brushCount + 1, "CMod_LoadBrushes", TRACK_COLLISION_BRUSH);
    cm.info.numBrushes = static_cast<uint16_t>(lumps.brushCount);
    cm.info.brushVerts = brushVerts;
    cm.info.numBrushVerts = vertCount;

    // Three cursors that move at different speeds: side over the file's sides, nonAxialSide over
    // the ones kept, vert over the vertices. After a brush of 6 sides, one of 9 reads its bounds
    // from sides 6 to 11 and its planes from 12 to 14, and writes brushsides 0 to 2.
    uint32_t side = 0;
    uint32_t nonAxialSide = 0;
    uint32_t vert = 0;
    for (uint32_t i = 0; i < lumps.brushCount; ++i) {
        const dbrush_t in = CMod_Element<dbrush_t>(lumps.brushes, i);
        CollisionBrush *brush = &cm.info.brushes[i];
        brush->numsides = static_cast<uint32_t>(in.numSides) - BRUSH_AXIAL_SIDES;
        brush->numverts = lumps.vertCounts[i];
        brush->verts = brush->numverts ? cm.info.brushVerts + vert : nullptr;
        vert += brush->numverts;
        CMod_LoadAxialSides(lumps, side, brush);
        brush->sides = brush->numsides ? cm.info.brushsides + nonAxialSide : nullptr;
        CMod_LoadBrushSides(lumps, side + BRUSH_AXIAL_SIDES, brush->sides, brush->numsides);
        nonAxialSide += brush->numsides;
        side += static_cast<uint32_t>(in.numSides);
        // Comes from the brush's own material; its sides may carry other contents.
        brush->contents = CMod_BrushMaterial(in.materialNum)->contents;
    }
}

static void CMod_CheckLeafBrush(int64_t brush)
{
    // A number past 16 bits is reported as a limit, any other bad one as an index. The box brush,
    // whose number equals numBrushes, is refused too: no list of the map may name it.
    CMod_CheckFits("CMod_LoadLeafBrushes: brushIndex", brush, 0, 0xFFFF);
    CMod_CheckIndex("CMod_LoadLeafBrushes", "brush index", brush, cm.info.numBrushes);
}

static void CMod_LoadLeafBrushes()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dleafbrush_t>(LUMP_LEAFBRUSHES, &count);
    cm.info.numLeafBrushes = count;
    // The spare last element becomes the one-brush list of the box model in CM_InitBoxHull.
    cm.info.leafbrushes = CMod_Alloc<uint16_t>(count + 1, "CMod_LoadLeafBrushes", TRACK_COLLISION_BRUSH);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t brush = CMod_Element<dleafbrush_t>(lump, i).brush;
        CMod_CheckLeafBrush(brush);
        cm.info.leafbrushes[i] = static_cast<uint16_t>(brush);
    }
}

// The tree walks must end: every tree node is the child of at most one node and no node lies in
// a loop of parents.
static void CMod_CheckAabbTrees()
{
    const uint32_t count = cm.aabbTreeCount;
    // The clear at the end drops everything in high temporary memory, so nobody else may have data
    // there when the check begins.
    Hunk_AssertTempMemoryHighClear();
    int32_t *parent = CMod_TempArray<int32_t>(count, "CMod_LoadCollisionAabbTrees");
    uint8_t *state = CMod_TempArray<uint8_t>(count, "CMod_LoadCollisionAabbTrees");
    for (uint32_t i = 0; i < count; ++i)
        parent[i] = -1;
    std::memset(state, 0, count);
    for (uint32_t i = 0; i < count; ++i) {
        const CollisionAabbTree *tree = &cm.aabbTrees[i];
        for (int c = 0; c < tree->childCount; ++c) {
            // Safe to use as an index into parent, because CMod_CheckAabbTree has already held
            // every child range inside the array.
            const int32_t child = tree->u.firstChildIndex + c;
            // A second parent would let one tree be walked twice, and would leave the parent
            // chains below without a single way up.
            if (parent[child] >= 0)
                Com_Error(ERR_DROP, "\x15" "CMod_LoadCollisionAabbTrees: tree %d is reached twice", child);
            parent[child] = static_cast<int32_t>(i);
        }
    }
    // Up each chain of parents: 1 marks the chain being followed, 2 a chain known to end.
    enum : uint8_t { UNSEEN, ON_CHAIN, ENDS };
    // With one parent each, trees can still form a ring that no root leads to, so every chain is
    // followed upward. Each tree leaves UNSEEN only once, which keeps the whole pass linear.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t j = static_cast<int32_t>(i);
        while (j >= 0 && state[j] == UNSEEN) {
            state[j] = ON_CHAIN;
            j = parent[j];
        }
        // Meeting a tree of the current chain again means a ring: if 2 is the parent of 5 and 5 of
        // 2, the walk from 2 marks both and comes back to 2. Reaching a tree marked ENDS is fine,
        // since its chain was already followed to a root.
        if (j >= 0 && state[j] == ON_CHAIN)
            Com_Error(ERR_DROP, "\x15" "CMod_LoadCollisionAabbTrees: tree %d lies in a loop", j);
        // Relabels the chain just followed. Left as ON_CHAIN, it would make a later chain that
        // joins it look like a loop.
        for (j = static_cast<int32_t>(i); j >= 0 && state[j] == ON_CHAIN; j = parent[j])
            state[j] = ENDS;
    }
    Hunk_ClearTempMemoryHigh();
}

// One tree of cm.aabbTreeCount, before CMod_CheckAabbTrees sees them all.
static void CMod_CheckAabbTree(uint32_t i, uint32_t materialIndex, const float *midPoint, const float *halfSize,
                               uint32_t childCount, int32_t u)
{
    CMod_CheckIndex("CMod_LoadCollisionAabbTrees", "material index", materialIndex, cm.info.numMaterials);
    CMod_CheckFinite("CMod_LoadCollisionAabbTrees", "tree", i, midPoint, 3);
    CMod_CheckFinite("CMod_LoadCollisionAabbTrees", "tree", i, halfSize, 3);
    // With no children u names a partition instead. The partitions are not loaded at this point of
    // the BSP path, so that index waits for CMod_CheckTreePartitions.
    if (childCount)
        CMod_CheckRange("CMod_LoadCollisionAabbTrees", "children", u, childCount, cm.aabbTreeCount);
}

static void CMod_LoadCollisionAabbTrees()
{
    uint32_t count;
    const void *lump = CMod_GetLump<DiskCollisionAabbTree>(LUMP_COLLISION_AABB_TREES, &count);
    // Stored before the loop, because the check of each tree's children reads it.
    cm.aabbTreeCount = count;
    cm.aabbTrees = CMod_Alloc<CollisionAabbTree>(count, "CMod_LoadCollisionAabbTrees", TRACK_COLLISION_TERRAIN);
    for (uint32_t i = 0; i < count; ++i) {
        const DiskCollisionAabbTree in = CMod_Element<DiskCollisionAabbTree>(lump, i);
        CMod_CheckAabbTree(i, in.materialIndex, in.midPoint, in.halfSize, in.childCount, in.u);
        CollisionAabbTree *out = &cm.aabbTrees[i];
        std::memcpy(out->midPoint, in.midPoint, sizeof(out->midPoint));
        out->materialIndex = in.materialIndex;
        out->childCount = in.childCount;
        std::memcpy(out->halfSize, in.halfSize, sizeof(out->halfSize));
        // Carries the partition index of a childless tree as well, because both meanings share
        // this field.
        out->u.firstChildIndex = in.u;
    }
    // Runs only when all trees are stored, since it follows links between them in both directions.
    CMod_CheckAabbTrees();
}

// Leafs and models

static uint32_t CMod_LeafSize(uint32_t version)
{
    // Used for the element size of the leaf lump, so it must agree with the layout CMod_ReadLeaf
    // picks for the same version.
    return version >= BSP_SHORT_LEAF_VERSION ? sizeof(dleaf_t) : sizeof(dleafOld_t);
}

// Leaf i of either layout, in the newer one's form.
static dleaf_t CMod_ReadLeaf(const void *lump, uint32_t version, uint32_t i)
{
    if (version >= BSP_SHORT_LEAF_VERSION)
        return CMod_Element<dleaf_t>(lump, i);
    const dleafOld_t old = CMod_Element<dleafOld_t>(lump, i);
    // Only the fields the loaders use are carried over; the rest stay zero.
    dleaf_t leaf = {};
    leaf.cluster = old.cluster;
    leaf.firstCollAabbIndex = old.firstCollAabbIndex;
    leaf.collAabbCount = old.collAabbCount;
    leaf.firstLeafBrush = old.firstLeafBrush;
    leaf.numLeafBrushes = old.numLeafBrushes;
    return leaf;
}

static const void *CMod_GetLeafLump(uint32_t version, uint32_t *count)
{
    return Com_GetBspLump(LUMP_LEAFS, CMod_LeafSize(version), count);
}

static void CMod_CheckLeafAabbTrees(int64_t first, int64_t n)
{
    // The two limits protect the 16-bit fields the values are stored in, the range check protects
    // the tree array itself.
    CMod_CheckFits("CMod_LoadLeafs: firstCollAabbIndex", first, 0, 0xFFFF);
    CMod_CheckFits("CMod_LoadLeafs: collAabbCount", n, 0, 0xFFFF);
    CMod_CheckRange("CMod_LoadLeafs", "collision AABB trees", first, n, cm.aabbTreeCount);
}

static void CMod_LoadLeafs(uint32_t version, bool usesVisibility)
{
    uint32_t count;
    const void *lump = CMod_GetLeafLump(version, &count);
    if (!count)
        Com_Error(ERR_DROP, "\x15" "Map with no leafs");
    cm.numLeafs = count;
    cm.leafs = CMod_Alloc<CollisionLeaf>(count, "CMod_LoadLeafs", TRACK_COLLISION_BRUSH);
    cm.numClusters = 0;
    // The leaf brush range is checked here but not stored. CMod_LoadLeafsBrushNodes reads the lump
    // a second time and relies on this check.
    for (uint32_t i = 0; i < count; ++i) {
        const dleaf_t in = CMod_ReadLeaf(lump, version, i);
        CollisionLeaf *out = &cm.leafs[i];
        if (usesVisibility) {
            CMod_CheckFits("CMod_LoadLeafs: cluster", in.cluster, INT16_MIN, INT16_MAX);
            out->cluster = static_cast<int16_t>(in.cluster);
            // Ends up one above the highest cluster. Negative clusters never raise it, so a map
            // with only those has 0. Without visibility both the clusters and the count stay 0.
            if (in.cluster >= cm.numClusters)
                cm.numClusters = in.cluster + 1;
        }
        CMod_CheckLeafAabbTrees(in.firstCollAabbIndex, in.collAabbCount);
        CMod_CheckRange("CMod_LoadLeafs", "leaf brushes", in.firstLeafBrush, in.numLeafBrushes,
                        cm.info.numLeafBrushes);
        out->firstCollAabbIndex = static_cast<uint16_t>(in.firstCollAabbIndex);
        out->collAabbCount = static_cast<uint16_t>(in.collAabbCount);
    }
}

static void CMod_CheckModelBounds(uint32_t i, const float *mins, const float *maxs)
{
    // The index serves only the message, which lets CM_ValidateClipMap pass the model count for
    // the box model.
    CMod_CheckFinite("CMod_LoadSubmodels", "model", i, mins, 3);
    CMod_CheckFinite("CMod_LoadSubmodels", "model", i, maxs, 3);
}

static void CMod_CheckModelAabbTrees(int64_t first, int64_t n)
{
    CMod_CheckFits("CMod_LoadSubmodels: collAabbCount", n, 0, 0xFFFF);
    CMod_CheckFits("CMod_LoadSubmodels: firstCollAabbIndex", first, 0, 0xFFFF);
    CMod_CheckRange("CMod_LoadSubmodels", "collision AABB trees", first, n, cm.aabbTreeCount);
}

static void CMod_LoadSubmodels()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dmodel_t>(LUMP_MODELS, &count);
    if (!count)
        Com_Error(ERR_DROP, "\x15" "Map with no brush models (should at least have the world model)");
    if (count > MAX_SUBMODELS)
        CMod_LimitExceeded("MAX_SUBMODELS", count, MAX_SUBMODELS);
    cm.numSubModels = count;
    cm.cmodels = CMod_Alloc<CollisionModel>(count, "CMod_LoadSubmodels", TRACK_COLLISION_BRUSH);
    for (uint32_t i = 0; i < count; ++i) {
        const dmodel_t in = CMod_Element<dmodel_t>(lump, i);
        CMod_CheckModelBounds(i, in.mins, in.maxs);
        CollisionModel *out = &cm.cmodels[i];
        for (int axis = 0; axis < 3; ++axis) {
            // Bounds grow by one unit on every side, and the radius is taken from the grown box: 0
            // to 64 becomes -1 to 65.
            out->mins[axis] = in.mins[axis] - 1.0f;
            out->maxs[axis] = in.maxs[axis] + 1.0f;
        }
        out->radius = RadiusFromBounds(out->mins, out->maxs);
        // Model 0 is the world. It gets bounds only: its geometry hangs from the nodes and leafs,
        // so its own leaf stays zero.
        if (i == 0)
            continue;
        CMod_CheckModelAabbTrees(in.firstCollAabbIndex, in.collAabbCount);
        out->leaf.collAabbCount = static_cast<uint16_t>(in.collAabbCount);
        out->leaf.firstCollAabbIndex = static_cast<uint16_t>(in.firstCollAabbIndex);
    }
}

// Brush trees

static int32_t CMod_BrushListContents(const uint16_t *leafBrushes, int numLeafBrushes)
{
    // The union of the contents of all listed brushes. An empty list gives 0, and
    // CMod_MarkLeafBrushRoot demands a brush tree only for contents other than 0.
    int32_t contents = 0;
    for (int i = 0; i < numLeafBrushes; ++i)
        contents |= cm.info.brushes[leafBrushes[i]].contents;
    return contents;
}

static int32_t CMod_TerrainContents(const CollisionLeaf *leaf)
{
    // Looks at the trees the leaf lists directly and not at their children. The leaf's tree range
    // must be set beforehand.
    int32_t contents = 0;
    for (int i = 0; i < leaf->collAabbCount; ++i)
        contents |= cm.info.materials[cm.aabbTrees[leaf->firstCollAabbIndex + i].materialIndex].contents;
    return contents;
}

static void CMod_LoadLeafsBrushNodes(uint32_t version)
{
    // A second pass over the leaf lump, possible only now that brushes, leaf brushes, trees and
    // leafs are all in place.
    uint32_t count;
    const void *lump = CMod_GetLeafLump(version, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const dleaf_t in = CMod_ReadLeaf(lump, version, i);
        CollisionLeaf *leaf = &cm.leafs[i];
        // Each leaf works on its own stretch of the shared index list, so no list is allocated for
        // it.
        uint16_t *leafBrushes = cm.info.leafbrushes + in.firstLeafBrush;
        leaf->brushContents = CMod_BrushListContents(leafBrushes, in.numLeafBrushes);
        leaf->terrainContents = CMod_TerrainContents(leaf);
        CMod_LoadLeafBrushNodes(leaf, leafBrushes, in.numLeafBrushes);
    }
}

// Every brush model but the world gets a brush list of its own.
static void CMod_LoadSubmodelBrushNodes()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dmodel_t>(LUMP_MODELS, &count);
    for (uint32_t i = 1; i < count; ++i) {
        const dmodel_t in = CMod_Element<dmodel_t>(lump, i);
        // The first brush index past 16 bits is the one reported.
        const int64_t last = static_cast<int64_t>(in.firstBrush) + in.numBrushes - 1;
        // Finds the first number that does not fit: brushes 65530 to 65539 report 65536, while a
        // model that starts at 70000 reports 70000.
        const uint32_t firstTooLarge = in.firstBrush > 0xFFFF ? in.firstBrush : 0x10000;
        if (in.numBrushes && last > 0xFFFF)
            CMod_LimitExceeded("CMod_LoadSubmodelBrushNodes: leafBrushes", firstTooLarge, 0xFFFF);
        CMod_CheckRange("CMod_LoadSubmodelBrushNodes", "brushes", in.firstBrush, in.numBrushes, cm.info.numBrushes);
        // A model names a run of brushes, whereas a tree is built from a list of indices, so the
        // run is written out: first brush 40 with 3 brushes gives 40, 41, 42.
        uint16_t *leafBrushes = CMod_Alloc<uint16_t>(in.numBrushes, "CMod_LoadSubmodelBrushNodes",
                                                     TRACK_COLLISION_BRUSH);
        for (uint32_t k = 0; k < in.numBrushes; ++k)
            leafBrushes[k] = static_cast<uint16_t>(in.firstBrush + k);
        CollisionLeaf *leaf = &cm.cmodels[i].leaf;
        leaf->brushContents = CMod_BrushListContents(leafBrushes, static_cast<int>(in.numBrushes));
        leaf->terrainContents = CMod_TerrainContents(leaf);
        CMod_LoadLeafBrushNodes(leaf, leafBrushes, static_cast<int>(in.numBrushes));
    }
}

// The extra brush after the last one and its model: the template of temporary box traces.
static void CM_InitBoxHull()
{
    // Uses the spare element at the end of the brush array. cm.info.numBrushes does not count it,
    // so loops over the map's brushes never meet it.
    CollisionBrush *box = &cm.info.brushes[cm.info.numBrushes];
    cm.box_brush = box;
    // The box has no planes beyond its six axial sides, so its mins and maxs alone describe it.
    box->numsides = 0;
    box->sides = nullptr;
    // All bits set, so the box answers to whatever contents mask a trace asks for.
    // CM_ValidateClipMap insists on the same -1 in the model's leaf.
    box->contents = -1;
    for (int plus = 0; plus < 2; ++plus) {
        for (int axis = 0; axis < 3; ++axis) {
            box->axialContents[plus][axis] = -1;
            box->axialSurfaceFlags[plus][axis] = -1;
        }
    }
    CollisionLeaf *leaf = &cm.box_model.leaf;
    leaf->brushContents = -1;
    leaf->terrainContents = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // An inside-out box: it contains no point, and the first point merged into it would set
        // both ends. The values are finite, so they pass the bounds check.
        leaf->mins[axis] = FLT_MAX;
        leaf->maxs[axis] = -FLT_MAX;
    }
    // Allocated like the nodes of the map's trees, so it has to happen while the node pool of
    // CMod_LoadBrushRelated lives.
    LeafBrushNode *node = CMod_AllocLeafBrushNode();
    node->leafBrushCount = 1;
    node->contents = 0;
    // The spare slot after the map's leaf brushes holds the number of the box brush, which makes a
    // list of exactly one.
    node->data.leaf.brushes = &cm.info.leafbrushes[cm.info.numLeafBrushes];
    *node->data.leaf.brushes = cm.info.numBrushes;
    leaf->leafBrushNode = CMod_LeafBrushNodeIndex(node);
}

static void CMod_LoadBrushRelated(uint32_t version, bool usesVisibility)
{
    CMod_LoadBrushes();
    CMod_LoadLeafBrushes();
    CMod_LoadCollisionAabbTrees();
    CMod_LoadLeafs(version, usesVisibility);
    CMod_LoadSubmodels();
    // Must exist before the first tree is built and outlast the final copy. CM_InitBoxHull comes
    // before CMod_CopyLeafBrushNodes so that the box's own node is copied along with the map's.
    LeafBrushNodePool nodes;
    CMod_LoadLeafsBrushNodes(version);
    CMod_LoadSubmodelBrushNodes();
    CM_InitBoxHull();
    CMod_CopyLeafBrushNodes();
}

// The tree walks from node 0 must end and keep their recursion bounded: below node 0 the nodes
// form a tree (no node is reached twice, node 0 from none) no deeper than CM_MAX_TREE_DEPTH.
static void CMod_CheckNodeTree()
{
    Hunk_AssertTempMemoryHighClear();
    uint8_t *reached = CMod_TempArray<uint8_t>(cm.numNodes, "CMod_LoadNodes");
    std::memset(reached, 0, cm.numNodes);
    for (uint32_t i = 0; i < cm.numNodes; ++i) {
        // Needs children already checked to lie inside the node array, since they index reached
        // directly.
        for (const int16_t child : cm.nodes[i].children) {
            if (child < 0)
                continue;
            // Node 0 is where the walks start, so as anyone's child it would close a loop. Loops
            // apart from node 0 are not refused, because no walk that begins there can enter them.
            if (child == 0 || reached[child])
                Com_Error(ERR_DROP, "\x15" "CMod_LoadNodes: node %d is reached twice", child);
            reached[child] = 1;
        }
    }
    struct PendingNode {
        int16_t node;
        int16_t depth;
    };
    // One slot for each node is enough: node 0 is pushed once, and every other node at most once,
    // as it has a single parent.
    PendingNode *stack = CMod_TempArray<PendingNode>(cm.numNodes, "CMod_LoadNodes");
    int sp = 0;
    // Depth counts from 1 at the root. Both callers have already refused a map without nodes.
    stack[sp++] = {0, 1};
    while (sp) {
        const PendingNode pending = stack[--sp];
        // Tested before the children are pushed, so the depth never gets further than one past the
        // limit.
        if (pending.depth > CM_MAX_TREE_DEPTH)
            Com_Error(ERR_DROP, "\x15" "CMod_LoadNodes: the node tree is deeper than %d", CM_MAX_TREE_DEPTH);
        for (const int16_t child : cm.nodes[pending.node].children) {
            if (child >= 0)
                stack[sp++] = {child, static_cast<int16_t>(pending.depth + 1)};
        }
    }
    Hunk_ClearTempMemoryHigh();
}

// A child of one of cm.numNodes nodes.
static void CMod_CheckNodeChild(int64_t child)
{
    // Children are kept in 16 bits, with leafs as negative numbers: -5 is leaf 4. The smallest
    // value, -32768, is leaf 32767, the highest one a node can name.
    CMod_CheckFits("CMod_LoadNodes: children", child, INT16_MIN, INT16_MAX);
    if (child >= 0)
        CMod_CheckIndex("CMod_LoadNodes", "child node", child, cm.numNodes);
    else
        CMod_CheckIndex("CMod_LoadNodes", "child leaf", -1 - child, cm.numLeafs);
}

static void CMod_LoadNodes()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dnode_t>(LUMP_NODES, &count);
    if (!count)
        Com_Error(ERR_DROP, "\x15" "Map has no nodes");
    // Set before the loop, because a child may be a node that is read later and is checked against
    // this count.
    cm.numNodes = count;
    cm.nodes = CMod_Alloc<CollisionNode>(count, "CMod_LoadNodes", TRACK_COLLISION_BRUSH);
    for (uint32_t i = 0; i < count; ++i) {
        const dnode_t in = CMod_Element<dnode_t>(lump, i);
        CMod_CheckIndex("CMod_LoadNodes", "plane index", in.planeNum, cm.info.planeCount);
        cm.nodes[i].plane = &cm.info.planes[in.planeNum];
        for (int side = 0; side < 2; ++side) {
            const int32_t child = in.children[side];
            CMod_CheckNodeChild(child);
            cm.nodes[i].children[side] = static_cast<int16_t>(child);
        }
    }
    CMod_CheckNodeTree();
}

// Triangle meshes

static void CMod_CheckVerts()
{
    for (uint32_t i = 0; i < cm.vertCount; ++i)
        CMod_CheckFinite("CMod_LoadCollisionVerts", "vertex", i, cm.verts[i], 3);
}

static void CMod_CheckTriangles()
{
    for (uint32_t i = 0; i < cm.triCount; ++i) {
        // The indices are stored as 16 bits, but the vertex count can be smaller, so each one is
        // compared.
        for (const uint16_t vertex : cm.triIndices[i])
            CMod_CheckIndex("CMod_LoadCollisionTriangles", "vertex index", vertex, cm.vertCount);
    }
}

static void CMod_LoadCollisionTriangles()
{
    uint32_t indexCount;
    uint16_t *indices = CMod_CopyLump<uint16_t>(LUMP_COLLISION_TRIS, &indexCount, "CMod_LoadCollisionTriangles",
                                                TRACK_COLLISION_MODEL_TRI);
    // One or two indices left over at the end belong to no triangle: 10 indices make 3 triangles.
    cm.triCount = indexCount / 3;
    cm.triIndices = reinterpret_cast<uint16_t(*)[3]>(indices);
    CMod_CheckTriangles();
}

// 3 bits a triangle, in whole 32-bit words; a short lump leaves the rest clear.
static void CMod_LoadCollisionEdgeWalkable()
{
    uint32_t count;
    const void *lump = CMod_GetLump<uint8_t>(LUMP_COLLISION_EDGE_WALKABLE, &count);
    // Rounds 3 bits a triangle up to whole words: 10 triangles need 30 bits and get 4 bytes, 11
    // need 33 and get 8. CM_IsEdgeWalkable reads these bits without a bounds check, so every
    // triangle must be covered.
    const uint32_t needed = ((3 * cm.triCount + 31) / 8) & ~3u;
    // A lump longer than needed is kept whole, which lets the copy below use its full length.
    const uint32_t size = count > needed ? count : needed;
    cm.triEdgeIsWalkable = CMod_Alloc<uint8_t>(size, "CMod_LoadCollisionEdgeWalkable", TRACK_COLLISION_MODEL_TRI);
    if (count)
        std::memcpy(cm.triEdgeIsWalkable, lump, count);
}

static void CMod_LoadCollisionMeshes()
{
    // Vertices come first, because the triangle check compares its indices with their count.
    cm.verts = CMod_CopyLump<vec3_t>(LUMP_COLLISION_VERTS, &cm.vertCount, "CMod_LoadCollisionVerts",
                                     TRACK_COLLISION_MODEL_TRI);
    CMod_CheckVerts();
    CMod_LoadCollisionTriangles();
    // Copied unchecked at this point; CMod_CheckTreePartitions compares these indices with the
    // vertex count later.
    cm.info.uinds = CMod_CopyLump<uint16_t>(LUMP_PARTITION_INDICES, &cm.info.nuinds, "CMod_LoadPartitionIndices",
                                            TRACK_COLLISION_MODEL_TRI);
    CMod_LoadCollisionEdgeWalkable();
}

static void CMod_CheckPartition(int64_t firstTri, int64_t triCount, int64_t firstUind, int64_t uindCount)
{
    // The triangles and the partition indices are separate runs in separate arrays; either run may
    // be empty.
    CMod_CheckRange("CMod_LoadCollisionPartitions", "triangles", firstTri, triCount, cm.triCount);
    CMod_CheckRange("CMod_LoadCollisionPartitions", "partition indices", firstUind, uindCount, cm.info.nuinds);
}

// The leaf trees name partitions; the partitions' index lists name collision vertices.
static void CMod_CheckTreePartitions()
{
    for (uint32_t i = 0; i < cm.aabbTreeCount; ++i) {
        // Only a tree without children holds a partition index in u. In the others the same field
        // is the first child and has been checked as such.
        if (!cm.aabbTrees[i].childCount) {
            CMod_CheckIndex("CMod_LoadCollisionAabbTrees", "partition index", cm.aabbTrees[i].u.partitionIndex,
                            cm.partitionCount);
        }
    }
    for (uint32_t i = 0; i < cm.info.nuinds; ++i)
        CMod_CheckIndex("CMod_LoadPartitionIndices", "vertex index", cm.info.uinds[i], cm.vertCount);
}

static void CMod_LoadCollisionPartitions()
{
    uint32_t count;
    const void *lump = CMod_GetLump<DiskCollisionPartition>(LUMP_COLLISION_PARTITIONS, &count);
    cm.partitionCount = count;
    cm.partitions = CMod_Alloc<CollisionPartition>(count, "CMod_LoadCollisionPartitions", TRACK_COLLISION_MODEL_TRI);
    for (uint32_t i = 0; i < count; ++i) {
        const DiskCollisionPartition in = CMod_Element<DiskCollisionPartition>(lump, i);
        CMod_CheckPartition(in.firstTri, in.triCount, in.firstUind, in.uindCount);
        CollisionPartition *out = &cm.partitions[i];
        out->triCount = in.triCount;
        out->firstTri = in.firstTri;
        out->uindCount = in.uindCount;
        out->firstUind = in.firstUind;
    }
    // The trees were loaded long before the partitions, so this is the first moment their
    // partition indices can be tested.
    CMod_CheckTreePartitions();
}

// Visibility

// Without visibility data every cluster sees every other: one row of set bits.
static void CMod_LoadNoVisibility()
{
    // Whole 8-byte units, one bit a cluster: 64 clusters take 8 bytes and 65 take 16. The width is
    // worked out before numClusters drops to 1 for the single row.
    cm.clusterBytes = ((cm.numClusters + 63) / 8) & ~7;
    cm.numClusters = 1;
    cm.visibility = CMod_Alloc<uint8_t>(static_cast<uint32_t>(cm.clusterBytes), "CMod_LoadVisibility",
                                        TRACK_COLLISION_MISC);
    std::memset(cm.visibility, 0xFF, static_cast<size_t>(cm.clusterBytes));
}

// A negative cluster is a leaf outside every cluster.
static void CMod_CheckLeafClusters()
{
    for (uint32_t i = 0; i < cm.numLeafs; ++i) {
        // The clusters came from the leaf lump while the count was replaced by the visibility
        // header's, so the two have to be compared afresh.
        if (cm.leafs[i].cluster >= 0)
            CMod_CheckIndex("CMod_LoadVisibility", "leaf cluster", cm.leafs[i].cluster, cm.numClusters);
    }
}

static void CMod_LoadVisibility()
{
    uint32_t length;
    const uint8_t *lump = static_cast<const uint8_t *>(CMod_GetLump<uint8_t>(LUMP_VISIBILITY, &length));
    if (!length) {
        CMod_LoadNoVisibility();
        return;
    }
    // Marks a map that brought visibility data of its own; the row of set bits leaves it 0.
    cm.vised = 1;
    // Zeroed, so that a lump too short for a header still reports defined numbers in the error
    // below.
    DiskVisibilityHeader header = {};
    if (length >= sizeof(header))
        std::memcpy(&header, lump, sizeof(header));
    // One row of clusterBytes for each cluster after the 8-byte header: 100 clusters of 16 bytes
    // make 1608. Multiplied in 64 bits, so that large header values can't wrap to a matching size.
    const int64_t expected = static_cast<int64_t>(header.numClusters) * header.clusterBytes + 8;
    if (length < sizeof(header) || header.numClusters < 0 || header.clusterBytes < 0 || expected != length) {
        Com_Error(ERR_DROP, "\x15" "CMod_LoadVisibility: bad lump size %i != %i == %i * %i + %i",
                  static_cast<int>(length), static_cast<int>(expected), header.numClusters, header.clusterBytes, 8);
    }
    // Replaces the count that CMod_LoadLeafs derived from the leafs.
    cm.numClusters = header.numClusters;
    cm.clusterBytes = header.clusterBytes;
    cm.visibility = CMod_Alloc<uint8_t>(length - 8, "CMod_LoadVisibility", TRACK_COLLISION_MISC);
    std::memcpy(cm.visibility, lump + 8, length - 8);
    CMod_CheckLeafClusters();
}

void CM_LoadMapFromBsp(const char *name, bool usesVisibility)
{
    // Everything starts from zero: the counts of steps not yet run read as 0, so an index checked
    // too early is refused instead of followed.
    std::memset(&cm, 0, sizeof(cm));
    cm.name = CMod_CopyString(name, static_cast<int>(strlen(name)), "CM_LoadMapFromBsp");
    const uint32_t version = Com_GetBspVersion();
    CMod_ConvertLayeredMaterials();
    CMod_LoadMaterials();
    CMod_LoadPlanes();
    CMod_LoadBrushRelated(version, usesVisibility);
    CMod_LoadNodes();
    CMod_LoadCollisionMeshes();
    CMod_LoadCollisionPartitions();
    // A map loaded without visibility must not contain the lump at all, and one that does is
    // refused.
    if (usesVisibility)
        CMod_LoadVisibility();
    else if (Com_BspHasLump(LUMP_VISIBILITY))
        Com_Error(ERR_DROP, "In single player, do not compile the bsp with visibility");
    Com_ProfileMapLoad_BeginScope("Load entity string");
    int size;
    const char *text = Com_GetBspEntityString(&size);
    // Runs last and only filters the text; none of the steps above needs it.
    cm.mapEnts = CMod_LoadEntityString(cm.name, text, size);
    Com_ProfileMapLoad_EndScope();
}

// A fast file's clip map

// The element of an array a loaded pointer names (perhaps past its end), or -1 when it names
// no element of it.
template <class T> static int64_t CMod_ElementIndex(const T *element, const T *array)
{
    // The addresses are compared as integers, since subtracting pointers into different arrays is
    // undefined. With 20-byte elements and an array at 1000, address 1060 is element 3 and 1065 is
    // none. The upper end is left to the caller's index or range check, which also refuses the -1.
    const uintptr_t at = reinterpret_cast<uintptr_t>(element);
    const uintptr_t base = reinterpret_cast<uintptr_t>(array);
    if (!element || !array || at < base || (at - base) % sizeof(T))
        return -1;
    return static_cast<int64_t>((at - base) / sizeof(T));
}

static void CMod_CheckPlaneRef(const char *step, const CollisionPlane *plane)
{
    CMod_CheckIndex(step, "plane index", CMod_ElementIndex(plane, cm.info.planes), cm.info.planeCount);
}

// A brush's sides and vertices are runs of the map's arrays, its sides' planes the map's planes.
static void CMod_CheckLoadedBrush(uint32_t index, const CollisionBrush *brush)
{
    const ClipMapInfo &info = cm.info;
    CMod_CheckFinite("CMod_LoadBrushes", "brush", index, brush->mins, 3);
    CMod_CheckFinite("CMod_LoadBrushes", "brush", index, brush->maxs, 3);
    // A brush without extra sides may have a null pointer, which would turn into -1 and be
    // refused, so the range is checked only when there is something in it. The vertices below
    // follow the same rule.
    if (brush->numsides) {
        CMod_CheckRange("CMod_LoadBrushes", "brush sides",
                        CMod_ElementIndex(brush->sides, info.brushsides), brush->numsides,
                        info.numBrushSides);
    }
    if (brush->numverts) {
        CMod_CheckRange("CMod_LoadBrushes", "brush verts",
                        CMod_ElementIndex(brush->verts, info.brushVerts), brush->numverts,
                        info.numBrushVerts);
    }
}

static void CMod_CheckLoadedBrushes()
{
    const ClipMapInfo &info = cm.info;
    // Every side of the array is checked once here, so the check of each brush has only to see
    // that its run lies inside the array.
    for (uint32_t i = 0; i < info.numBrushSides; ++i)
        CMod_CheckPlaneRef("CMod_LoadBrushes", info.brushsides[i].plane);
    for (uint32_t i = 0; i < info.numBrushes; ++i)
        CMod_CheckLoadedBrush(i, &info.brushes[i]);
    // The template of every temporary box: copied to each thread's own box.
    CMod_CheckLoadedBrush(info.numBrushes, cm.box_brush);
    for (uint32_t i = 0; i < info.numBrushVerts; ++i)
        CMod_CheckFinite("CMod_LoadBrushes", "brush vertex", i, info.brushVerts[i], 3);
    for (uint32_t i = 0; i < info.numLeafBrushes; ++i)
        CMod_CheckLeafBrush(info.leafbrushes[i]);
}

static void CMod_MarkLeafBrushRoot(const CollisionLeaf *leaf, uint16_t *depth)
{
    // Index 0 stands for no brush tree, but the array must hold even that element, so a map with
    // leafs and no brush nodes is refused.
    CMod_CheckIndex("CMod_LoadLeafs", "leaf brush node", leaf->leafBrushNode, cm.info.leafbrushNodesCount);
    // The traces take brush contents to mean a brush tree to walk.
    if (leaf->brushContents && !leaf->leafBrushNode)
        Com_Error(ERR_DROP, "\x15" "CMod_LoadLeafs: a leaf with brush contents has no brush tree");
    // Depth 1 marks a root for the pass in CMod_CheckLeafBrushTrees. Several leafs may share one
    // root.
    if (leaf->leafBrushNode)
        depth[leaf->leafBrushNode] = 1;
}

// The brush trees of the leafs and models. A walk steps from a node only to later ones (its
// children lie at positive offsets, the brushes crossing it at the next node), so one pass in
// order sees every node a walk can reach, and the depth of each before its children.
static void CMod_CheckLeafBrushTrees()
{
    const ClipMapInfo &info = cm.info;
    const uint32_t count = info.leafbrushNodesCount;
    Hunk_AssertTempMemoryHighClear();
    uint16_t *depth = CMod_TempArray<uint16_t>(count, "CMod_LoadLeafs");
    // Zero means that no walk reaches the node; such nodes are skipped and their contents are not
    // examined.
    std::memset(depth, 0, count * sizeof(uint16_t));
    for (uint32_t i = 0; i < cm.numLeafs; ++i)
        CMod_MarkLeafBrushRoot(&cm.leafs[i], depth);
    for (uint32_t i = 0; i < cm.numSubModels; ++i)
        CMod_MarkLeafBrushRoot(&cm.cmodels[i].leaf, depth);
    // The box model's tree names the box brush, past the map's: its traces take the thread's box.
    CMod_CheckIndex("CMod_LoadLeafs", "leaf brush node", cm.box_model.leaf.leafBrushNode, count);
    // Starts at 1 because node 0 is the mark for no tree and is never walked.
    for (uint32_t i = 1; i < count; ++i) {
        if (!depth[i])
            continue;
        if (depth[i] > CM_MAX_TREE_DEPTH)
            Com_Error(ERR_DROP, "\x15" "CMod_LoadLeafs: a brush tree is deeper than %d", CM_MAX_TREE_DEPTH);
        const LeafBrushNode &node = info.leafbrushNodes[i];
        // A positive count makes a leaf that lists its brushes and has no children, so the split
        // fields after this block are not read for it.
        if (node.leafBrushCount > 0) {
            if (!node.data.leaf.brushes)
                Com_Error(ERR_DROP, "\x15" "CMod_LoadLeafs: leaf brush node %u has no brushes", i);
            for (int k = 0; k < node.leafBrushCount; ++k)
                CMod_CheckLeafBrush(node.data.leaf.brushes[k]);
            continue;
        }
        CMod_CheckIndex("CMod_LoadLeafs", "leaf brush node axis", node.axis, 3);
        CMod_CheckFinite("CMod_LoadLeafs", "leaf brush node", i, &node.data.children.dist, 1);
        CMod_CheckFinite("CMod_LoadLeafs", "leaf brush node", i, &node.data.children.range, 1);
        // Offsets count from the node itself. Node 4 with offsets 2 and 5 and a negative count
        // leads to 6, 9 and 5; with a count of 0 it leads only to 6 and 9, and the third slot
        // stays 0 as unused.
        int64_t next[3] = {i + static_cast<int64_t>(node.data.children.childOffset[0]),
                           i + static_cast<int64_t>(node.data.children.childOffset[1]), 0};
        if (node.leafBrushCount < 0)
            next[2] = i + 1;
        for (const int64_t child : next) {
            if (!child)
                continue;
            // A step to the node itself or backwards could loop, and would also break the single
            // forward pass, which relies on a node's depth being final when it is reached.
            if (child <= i)
                Com_Error(ERR_DROP, "\x15" "CMod_LoadLeafs: leaf brush node %u leads back to %lld", i,
                          static_cast<long long>(child));
            CMod_CheckIndex("CMod_LoadLeafs", "leaf brush node", child, count);
            // A node may be reached from several parents, and the longest way down is the one that
            // counts against the limit. The parent's depth has passed that limit already, so
            // adding 1 does not build up without bound.
            depth[child] = std::max<uint16_t>(depth[child], static_cast<uint16_t>(depth[i] + 1));
        }
    }
    Hunk_ClearTempMemoryHigh();
}

// The stream leaves an array it was not given null whatever its count says.
static void CMod_CheckLoadedArrays()
{
    const ClipMapInfo &info = cm.info;
    const struct {
        const char *what;
        const void *array;
        uint32_t count;
    } arrays[] = {
        {"planes", info.planes, info.planeCount},
        {"materials", info.materials, info.numMaterials},
        {"brush sides", info.brushsides, info.numBrushSides},
        {"leaf brush nodes", info.leafbrushNodes, info.leafbrushNodesCount},
        {"leaf brushes", info.leafbrushes, info.numLeafBrushes},
        {"brush verts", info.brushVerts, info.numBrushVerts},
        {"partition indices", info.uinds, info.nuinds},
        {"brushes", info.brushes, info.numBrushes},
        {"nodes", cm.nodes, cm.numNodes},
        {"leafs", cm.leafs, cm.numLeafs},
        {"collision verts", cm.verts, cm.vertCount},
        {"collision triangles", cm.triIndices, cm.triCount},
        {"triangle edges", cm.triEdgeIsWalkable, cm.triCount},
        {"partitions", cm.partitions, cm.partitionCount},
        {"collision AABB trees", cm.aabbTrees, cm.aabbTreeCount},
        {"brush models", cm.cmodels, cm.numSubModels},
    };
    // An empty array may be null. Only a count with nothing behind it is refused.
    for (const auto &entry : arrays) {
        if (entry.count && !entry.array)
            Com_Error(ERR_DROP, "\x15" "CM_LoadMap: no %s for count %u", entry.what, entry.count);
    }
}

void CM_ValidateClipMap()
{
    // Comes first, since every later check reads through these pointers as far as their counts go.
    CMod_CheckLoadedArrays();
    // The BSP loaders refuse the same empty maps. CMod_CheckNodeTree depends on it, as it starts
    // from node 0 without asking whether there is one.
    if (!cm.numNodes)
        Com_Error(ERR_DROP, "\x15" "Map has no nodes");
    if (!cm.numLeafs)
        Com_Error(ERR_DROP, "\x15" "Map with no leafs");
    if (!cm.numSubModels)
        Com_Error(ERR_DROP, "\x15" "Map with no brush models (should at least have the world model)");
    if (cm.numSubModels > MAX_SUBMODELS)
        CMod_LimitExceeded("MAX_SUBMODELS", cm.numSubModels, MAX_SUBMODELS);
    if (!cm.box_brush)
        Com_Error(ERR_DROP, "\x15" "CM_LoadMap: map has no box brush");
    // The game spawns the level from it.
    if (!cm.mapEnts)
        Com_Error(ERR_DROP, "\x15" "CM_LoadMap: map has no entity text");
    // Every thread's temporary box starts as this model: solid brushes, no terrain.
    const CollisionLeaf &box = cm.box_model.leaf;
    if (box.brushContents != -1 || box.terrainContents)
        Com_Error(ERR_DROP, "\x15" "CM_LoadMap: bad box model contents %d, %d", box.brushContents,
                  box.terrainContents);
    CMod_CheckModelAabbTrees(box.firstCollAabbIndex, box.collAabbCount);
    CMod_CheckModelBounds(cm.numSubModels, box.mins, box.maxs);
    const ClipMapInfo &info = cm.info;
    if (info.planeCount > MAX_PLANES)
        Com_Error(ERR_DROP, "\x15" "Number of planes exceeds 65536");
    // Planes are verified before the brushes and nodes, which are then only asked to point at one
    // of them.
    for (uint32_t i = 0; i < info.planeCount; ++i)
        CMod_CheckPlane(i, info.planes[i].normal, info.planes[i].dist);
    CMod_CheckLoadedBrushes();
    for (uint32_t i = 0; i < cm.aabbTreeCount; ++i) {
        const CollisionAabbTree &tree = cm.aabbTrees[i];
        CMod_CheckAabbTree(i, tree.materialIndex, tree.midPoint, tree.halfSize, tree.childCount,
                           tree.u.firstChildIndex);
    }
    // After the loop, not inside it: the parent pass indexes by child number and needs the child
    // ranges of all trees proven first.
    CMod_CheckAabbTrees();
    for (uint32_t i = 0; i < cm.numLeafs; ++i) {
        const CollisionLeaf &leaf = cm.leafs[i];
        CMod_CheckFinite("CMod_LoadLeafs", "leaf", i, leaf.mins, 3);
        CMod_CheckFinite("CMod_LoadLeafs", "leaf", i, leaf.maxs, 3);
        CMod_CheckLeafAabbTrees(leaf.firstCollAabbIndex, leaf.collAabbCount);
    }
    // Includes model 0, whose leaf is checked like the rest; a zero leaf passes, because its tree
    // range is empty.
    for (uint32_t i = 0; i < cm.numSubModels; ++i) {
        const CollisionModel &model = cm.cmodels[i];
        CMod_CheckModelBounds(i, model.mins, model.maxs);
        CMod_CheckModelBounds(i, model.leaf.mins, model.leaf.maxs);
        CMod_CheckModelAabbTrees(model.leaf.firstCollAabbIndex, model.leaf.collAabbCount);
    }
    CMod_CheckLeafBrushTrees();
    for (uint32_t i = 0; i < cm.numNodes; ++i) {
        CMod_CheckPlaneRef("CMod_LoadNodes", cm.nodes[i].plane);
        // Child numbers have to be proven in range before CMod_CheckNodeTree uses them as indices.
        for (const int16_t child : cm.nodes[i].children)
            CMod_CheckNodeChild(child);
    }
    CMod_CheckNodeTree();
    CMod_CheckVerts();
    CMod_CheckTriangles();
    for (uint32_t i = 0; i < cm.partitionCount; ++i) {
        const CollisionPartition &partition = cm.partitions[i];
        CMod_CheckPartition(partition.firstTri, partition.triCount, partition.firstUind, partition.uindCount);
    }
    // Comes after the tree checks, because only a childless tree's index is tested here and the
    // child ranges are taken as proven.
    CMod_CheckTreePartitions();
    // The dynamic entities come finished with the map; the loose road builds them itself.
    DynEnt_ValidateLoaded();
}
