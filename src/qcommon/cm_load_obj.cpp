#include "qcommon/cm_load_obj.h"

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
    BRUSH_AXIAL_SIDES = 6,
};

// Lump elements may lie at any offset of an old-layout file.
template <class T> static T CMod_Element(const void *lump, uint32_t index)
{
    T element;
    std::memcpy(&element, static_cast<const uint8_t *>(lump) + static_cast<size_t>(index) * sizeof(T), sizeof(T));
    return element;
}

template <class T> static T *CMod_Alloc(uint32_t count, const char *name, int type)
{
    return static_cast<T *>(Hunk_Alloc(static_cast<int>(count * sizeof(T)), name, type));
}

void CMod_LimitExceeded(const char *what, int64_t value, int64_t limit)
{
    Com_Error(ERR_DROP, "\x15%s exceeded (%d <= %d)", what, static_cast<int>(value), static_cast<int>(limit));
}

static void CMod_CheckFits(const char *what, int64_t value, int64_t lowest, int64_t highest)
{
    if (value < lowest || value > highest)
        CMod_LimitExceeded(what, value, highest);
}

// Indices and ranges read from the file must lie inside the arrays they name.
static void CMod_CheckIndex(const char *step, const char *what, int64_t index, uint32_t count)
{
    if (index < 0 || index >= count)
        Com_Error(ERR_DROP, "\x15%s: bad %s %lld (count %u)", step, what, static_cast<long long>(index), count);
}

static void CMod_CheckRange(const char *step, const char *what, int64_t first, int64_t n, uint32_t count)
{
    if (first < 0 || n < 0 || first + n > count) {
        Com_Error(ERR_DROP, "\x15%s: bad %s %lld + %lld (count %u)", step, what, static_cast<long long>(first),
                  static_cast<long long>(n), count);
    }
}

// Geometry the traces read must be numbers: a value that is not finite would reach their checks.
static void CMod_CheckFinite(const char *step, const char *what, uint32_t index, const float *values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            Com_Error(ERR_DROP, "\x15%s: %s %u is not finite", step, what, index);
    }
}

template <class T> static const void *CMod_GetLump(int type, uint32_t *count)
{
    return Com_GetBspLump(type, sizeof(T), count);
}

template <class T> static T *CMod_TempArray(uint32_t count, const char *name)
{
    return static_cast<T *>(Hunk_AllocateTempMemoryHigh(static_cast<int>(count * sizeof(T)), name));
}

// A plain copy of a lump into 32-byte-aligned hunk memory.
template <class T> static T *CMod_CopyLump(int type, uint32_t *count, const char *name, int trackType)
{
    const void *lump = CMod_GetLump<T>(type, count);
    T *copy = CMod_Alloc<T>(*count, name, trackType);
    if (*count)
        std::memcpy(copy, lump, *count * sizeof(T));
    return copy;
}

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
    if (!count)
        return;
    // The element before the first stays zero.
    CollisionMaterial *materials = CMod_Alloc<CollisionMaterial>(count + 1, "CMod_LoadMaterials", TRACK_COLLISION_MISC);
    cm.info.numMaterials = count;
    cm.info.materials = materials + 1;
    for (uint32_t i = 0; i < count; ++i) {
        const dmaterial_t in = CMod_Element<dmaterial_t>(lump, i);
        CollisionMaterial *out = &cm.info.materials[i];
        out->name = CMod_CopyString(in.material, static_cast<int>(strnlen(in.material, sizeof(in.material))),
                                    "CMod_LoadMaterials");
        out->surfaceFlags = static_cast<int32_t>(in.surfaceFlags);
        out->contents = static_cast<int32_t>(in.contentFlags & 0xDFFFFFFBu);
    }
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
        CMod_CheckFinite("CMod_LoadPlanes", "plane", i, in.normal, 3);
        CMod_CheckFinite("CMod_LoadPlanes", "plane", i, &in.dist, 1);
        // Distances to a plane are measured in world units: every clip epsilon and reach relies on it.
        if (!Vec3IsNormalized(in.normal))
            Com_Error(ERR_DROP, "\x15" "CMod_LoadPlanes: plane %u is not of unit length", i);
        CollisionPlane *out = &cm.info.planes[i];
        out->type = 3;
        out->signbits = 0;
        for (int axis = 0; axis < 3; ++axis) {
            out->normal[axis] = in.normal[axis];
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
    CMod_CheckIndex("CMod_LoadBrushes", "material index", index, cm.info.numMaterials);
    return &cm.info.materials[index];
}

// Every brush has its six axial sides, and the sides and vertices of all brushes together fit
// their lumps: checked before anything is summed or walked.
static void CMod_CheckBrushTotals(const BrushLumps &lumps, uint32_t vertCount)
{
    int64_t sides = 0;
    int64_t verts = 0;
    for (uint32_t i = 0; i < lumps.brushCount; ++i) {
        const dbrush_t brush = CMod_Element<dbrush_t>(lumps.brushes, i);
        if (brush.numSides < static_cast<int>(BRUSH_AXIAL_SIDES))
            Com_Error(ERR_DROP, "\x15" "CMod_LoadBrushes: brush has less than 6 sides");
        sides += brush.numSides;
        verts += lumps.vertCounts[i];
    }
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
        CMod_CheckFinite("CMod_LoadBrushes", "brush side", firstSide + k, &side.ref.dist, 1);
        const CollisionMaterial *material = CMod_BrushMaterial(side.materialNum);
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
    for (uint32_t k = 0; k < numsides; ++k) {
        const dbrushside_t side = CMod_Element<dbrushside_t>(lumps.sides, firstSide + k);
        CMod_CheckIndex("CMod_LoadBrushes", "plane index", side.ref.planeNum, cm.info.planeCount);
        const CollisionMaterial *material = CMod_BrushMaterial(side.materialNum);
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
    if (vertCountCount != lumps.brushCount) {
        Com_Error(ERR_DROP, "\x15" "CMod_LoadBrushes: bad number of brush verts counts: %i != %i",
                  static_cast<int>(vertCountCount), static_cast<int>(lumps.brushCount));
    }
    if (lumps.brushCount > 0xFFFF)
        CMod_LimitExceeded("CMod_LoadBrushes: cm.info.numBrushes", lumps.brushCount, 0xFFFF);
    CMod_CheckBrushTotals(lumps, vertCount);

    cm.info.numBrushSides = lumps.sideCount - BRUSH_AXIAL_SIDES * lumps.brushCount;
    cm.info.brushsides = cm.info.numBrushSides
                             ? CMod_Alloc<CollisionBrushSide>(cm.info.numBrushSides, "CMod_LoadBrushes",
                                                              TRACK_COLLISION_BRUSH)
                             : nullptr;
    cm.info.brushes = CMod_Alloc<CollisionBrush>(lumps.brushCount + 1, "CMod_LoadBrushes", TRACK_COLLISION_BRUSH);
    cm.info.numBrushes = static_cast<uint16_t>(lumps.brushCount);
    cm.info.brushVerts = brushVerts;
    cm.info.numBrushVerts = vertCount;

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
        brush->contents = CMod_BrushMaterial(in.materialNum)->contents;
    }
}

static void CMod_LoadLeafBrushes()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dleafbrush_t>(LUMP_LEAFBRUSHES, &count);
    cm.info.numLeafBrushes = count;
    cm.info.leafbrushes = CMod_Alloc<uint16_t>(count + 1, "CMod_LoadLeafBrushes", TRACK_COLLISION_BRUSH);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t brush = CMod_Element<dleafbrush_t>(lump, i).brush;
        CMod_CheckFits("CMod_LoadLeafBrushes: brushIndex", brush, 0, 0xFFFF);
        CMod_CheckIndex("CMod_LoadLeafBrushes", "brush index", brush, cm.info.numBrushes);
        cm.info.leafbrushes[i] = static_cast<uint16_t>(brush);
    }
}

// The tree walks must end: every tree node is the child of at most one node and no node lies in
// a loop of parents.
static void CMod_CheckAabbTrees()
{
    const uint32_t count = cm.aabbTreeCount;
    Hunk_AssertTempMemoryHighClear();
    int32_t *parent = CMod_TempArray<int32_t>(count, "CMod_LoadCollisionAabbTrees");
    uint8_t *state = CMod_TempArray<uint8_t>(count, "CMod_LoadCollisionAabbTrees");
    for (uint32_t i = 0; i < count; ++i)
        parent[i] = -1;
    std::memset(state, 0, count);
    for (uint32_t i = 0; i < count; ++i) {
        const CollisionAabbTree *tree = &cm.aabbTrees[i];
        for (int c = 0; c < tree->childCount; ++c) {
            const int32_t child = tree->u.firstChildIndex + c;
            if (parent[child] >= 0)
                Com_Error(ERR_DROP, "\x15" "CMod_LoadCollisionAabbTrees: tree %d is reached twice", child);
            parent[child] = static_cast<int32_t>(i);
        }
    }
    // Up each chain of parents: 1 marks the chain being followed, 2 a chain known to end.
    enum : uint8_t { UNSEEN, ON_CHAIN, ENDS };
    for (uint32_t i = 0; i < count; ++i) {
        int32_t j = static_cast<int32_t>(i);
        while (j >= 0 && state[j] == UNSEEN) {
            state[j] = ON_CHAIN;
            j = parent[j];
        }
        if (j >= 0 && state[j] == ON_CHAIN)
            Com_Error(ERR_DROP, "\x15" "CMod_LoadCollisionAabbTrees: tree %d lies in a loop", j);
        for (j = static_cast<int32_t>(i); j >= 0 && state[j] == ON_CHAIN; j = parent[j])
            state[j] = ENDS;
    }
    Hunk_ClearTempMemoryHigh();
}

static void CMod_LoadCollisionAabbTrees()
{
    uint32_t count;
    const void *lump = CMod_GetLump<DiskCollisionAabbTree>(LUMP_COLLISION_AABB_TREES, &count);
    cm.aabbTreeCount = count;
    cm.aabbTrees = CMod_Alloc<CollisionAabbTree>(count, "CMod_LoadCollisionAabbTrees", TRACK_COLLISION_TERRAIN);
    for (uint32_t i = 0; i < count; ++i) {
        const DiskCollisionAabbTree in = CMod_Element<DiskCollisionAabbTree>(lump, i);
        CMod_CheckIndex("CMod_LoadCollisionAabbTrees", "material index", in.materialIndex, cm.info.numMaterials);
        CMod_CheckFinite("CMod_LoadCollisionAabbTrees", "tree", i, in.midPoint, 3);
        CMod_CheckFinite("CMod_LoadCollisionAabbTrees", "tree", i, in.halfSize, 3);
        if (in.childCount)
            CMod_CheckRange("CMod_LoadCollisionAabbTrees", "children", in.u, in.childCount, count);
        CollisionAabbTree *out = &cm.aabbTrees[i];
        std::memcpy(out->midPoint, in.midPoint, sizeof(out->midPoint));
        out->materialIndex = in.materialIndex;
        out->childCount = in.childCount;
        std::memcpy(out->halfSize, in.halfSize, sizeof(out->halfSize));
        out->u.firstChildIndex = in.u;
    }
    CMod_CheckAabbTrees();
}

// Leafs and models

static uint32_t CMod_LeafSize(uint32_t version)
{
    return version >= BSP_SHORT_LEAF_VERSION ? sizeof(dleaf_t) : sizeof(dleafOld_t);
}

// Leaf i of either layout, in the newer one's form.
static dleaf_t CMod_ReadLeaf(const void *lump, uint32_t version, uint32_t i)
{
    if (version >= BSP_SHORT_LEAF_VERSION)
        return CMod_Element<dleaf_t>(lump, i);
    const dleafOld_t old = CMod_Element<dleafOld_t>(lump, i);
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

static void CMod_LoadLeafs(uint32_t version, bool usesVisibility)
{
    uint32_t count;
    const void *lump = CMod_GetLeafLump(version, &count);
    if (!count)
        Com_Error(ERR_DROP, "\x15" "Map with no leafs");
    cm.numLeafs = count;
    cm.leafs = CMod_Alloc<CollisionLeaf>(count, "CMod_LoadLeafs", TRACK_COLLISION_BRUSH);
    cm.numClusters = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const dleaf_t in = CMod_ReadLeaf(lump, version, i);
        CollisionLeaf *out = &cm.leafs[i];
        if (usesVisibility) {
            CMod_CheckFits("CMod_LoadLeafs: cluster", in.cluster, INT16_MIN, INT16_MAX);
            out->cluster = static_cast<int16_t>(in.cluster);
            if (in.cluster >= cm.numClusters)
                cm.numClusters = in.cluster + 1;
        }
        CMod_CheckFits("CMod_LoadLeafs: firstCollAabbIndex", in.firstCollAabbIndex, 0, 0xFFFF);
        CMod_CheckFits("CMod_LoadLeafs: collAabbCount", in.collAabbCount, 0, 0xFFFF);
        CMod_CheckRange("CMod_LoadLeafs", "collision AABB trees", in.firstCollAabbIndex, in.collAabbCount,
                        cm.aabbTreeCount);
        CMod_CheckRange("CMod_LoadLeafs", "leaf brushes", in.firstLeafBrush, in.numLeafBrushes,
                        cm.info.numLeafBrushes);
        out->firstCollAabbIndex = static_cast<uint16_t>(in.firstCollAabbIndex);
        out->collAabbCount = static_cast<uint16_t>(in.collAabbCount);
    }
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
        CMod_CheckFinite("CMod_LoadSubmodels", "model", i, in.mins, 3);
        CMod_CheckFinite("CMod_LoadSubmodels", "model", i, in.maxs, 3);
        CollisionModel *out = &cm.cmodels[i];
        for (int axis = 0; axis < 3; ++axis) {
            out->mins[axis] = in.mins[axis] - 1.0f;
            out->maxs[axis] = in.maxs[axis] + 1.0f;
        }
        out->radius = RadiusFromBounds(out->mins, out->maxs);
        if (i == 0)
            continue;
        CMod_CheckFits("CMod_LoadSubmodels: collAabbCount", in.collAabbCount, 0, 0xFFFF);
        CMod_CheckFits("CMod_LoadSubmodels: firstCollAabbIndex", in.firstCollAabbIndex, 0, 0xFFFF);
        CMod_CheckRange("CMod_LoadSubmodels", "collision AABB trees", in.firstCollAabbIndex, in.collAabbCount,
                        cm.aabbTreeCount);
        out->leaf.collAabbCount = static_cast<uint16_t>(in.collAabbCount);
        out->leaf.firstCollAabbIndex = static_cast<uint16_t>(in.firstCollAabbIndex);
    }
}

// Brush trees

static int32_t CMod_BrushListContents(const uint16_t *leafBrushes, int numLeafBrushes)
{
    int32_t contents = 0;
    for (int i = 0; i < numLeafBrushes; ++i)
        contents |= cm.info.brushes[leafBrushes[i]].contents;
    return contents;
}

static int32_t CMod_TerrainContents(const CollisionLeaf *leaf)
{
    int32_t contents = 0;
    for (int i = 0; i < leaf->collAabbCount; ++i)
        contents |= cm.info.materials[cm.aabbTrees[leaf->firstCollAabbIndex + i].materialIndex].contents;
    return contents;
}

static void CMod_LoadLeafsBrushNodes(uint32_t version)
{
    uint32_t count;
    const void *lump = CMod_GetLeafLump(version, &count);
    for (uint32_t i = 0; i < count; ++i) {
        const dleaf_t in = CMod_ReadLeaf(lump, version, i);
        CollisionLeaf *leaf = &cm.leafs[i];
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
        const uint32_t firstTooLarge = in.firstBrush > 0xFFFF ? in.firstBrush : 0x10000;
        if (in.numBrushes && last > 0xFFFF)
            CMod_LimitExceeded("CMod_LoadSubmodelBrushNodes: leafBrushes", firstTooLarge, 0xFFFF);
        CMod_CheckRange("CMod_LoadSubmodelBrushNodes", "brushes", in.firstBrush, in.numBrushes, cm.info.numBrushes);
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
    CollisionBrush *box = &cm.info.brushes[cm.info.numBrushes];
    cm.box_brush = box;
    box->numsides = 0;
    box->sides = nullptr;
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
        leaf->mins[axis] = FLT_MAX;
        leaf->maxs[axis] = -FLT_MAX;
    }
    LeafBrushNode *node = CMod_AllocLeafBrushNode();
    node->leafBrushCount = 1;
    node->contents = 0;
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
        for (const int16_t child : cm.nodes[i].children) {
            if (child < 0)
                continue;
            if (child == 0 || reached[child])
                Com_Error(ERR_DROP, "\x15" "CMod_LoadNodes: node %d is reached twice", child);
            reached[child] = 1;
        }
    }
    struct PendingNode {
        int16_t node;
        int16_t depth;
    };
    PendingNode *stack = CMod_TempArray<PendingNode>(cm.numNodes, "CMod_LoadNodes");
    int sp = 0;
    stack[sp++] = {0, 1};
    while (sp) {
        const PendingNode pending = stack[--sp];
        if (pending.depth > CM_MAX_TREE_DEPTH)
            Com_Error(ERR_DROP, "\x15" "CMod_LoadNodes: the node tree is deeper than %d", CM_MAX_TREE_DEPTH);
        for (const int16_t child : cm.nodes[pending.node].children) {
            if (child >= 0)
                stack[sp++] = {child, static_cast<int16_t>(pending.depth + 1)};
        }
    }
    Hunk_ClearTempMemoryHigh();
}

static void CMod_LoadNodes()
{
    uint32_t count;
    const void *lump = CMod_GetLump<dnode_t>(LUMP_NODES, &count);
    if (!count)
        Com_Error(ERR_DROP, "\x15" "Map has no nodes");
    cm.numNodes = count;
    cm.nodes = CMod_Alloc<CollisionNode>(count, "CMod_LoadNodes", TRACK_COLLISION_BRUSH);
    for (uint32_t i = 0; i < count; ++i) {
        const dnode_t in = CMod_Element<dnode_t>(lump, i);
        CMod_CheckIndex("CMod_LoadNodes", "plane index", in.planeNum, cm.info.planeCount);
        cm.nodes[i].plane = &cm.info.planes[in.planeNum];
        for (int side = 0; side < 2; ++side) {
            const int32_t child = in.children[side];
            CMod_CheckFits("CMod_LoadNodes: children", child, INT16_MIN, INT16_MAX);
            if (child >= 0)
                CMod_CheckIndex("CMod_LoadNodes", "child node", child, count);
            else
                CMod_CheckIndex("CMod_LoadNodes", "child leaf", -1 - child, cm.numLeafs);
            cm.nodes[i].children[side] = static_cast<int16_t>(child);
        }
    }
    CMod_CheckNodeTree();
}

// Triangle meshes

static void CMod_LoadCollisionTriangles()
{
    uint32_t indexCount;
    uint16_t *indices = CMod_CopyLump<uint16_t>(LUMP_COLLISION_TRIS, &indexCount, "CMod_LoadCollisionTriangles",
                                                TRACK_COLLISION_MODEL_TRI);
    cm.triCount = indexCount / 3;
    cm.triIndices = reinterpret_cast<uint16_t(*)[3]>(indices);
    for (uint32_t i = 0; i < cm.triCount * 3; ++i)
        CMod_CheckIndex("CMod_LoadCollisionTriangles", "vertex index", indices[i], cm.vertCount);
}

// 3 bits a triangle, in whole 32-bit words; a short lump leaves the rest clear.
static void CMod_LoadCollisionEdgeWalkable()
{
    uint32_t count;
    const void *lump = CMod_GetLump<uint8_t>(LUMP_COLLISION_EDGE_WALKABLE, &count);
    const uint32_t needed = ((3 * cm.triCount + 31) / 8) & ~3u;
    const uint32_t size = count > needed ? count : needed;
    cm.triEdgeIsWalkable = CMod_Alloc<uint8_t>(size, "CMod_LoadCollisionEdgeWalkable", TRACK_COLLISION_MODEL_TRI);
    if (count)
        std::memcpy(cm.triEdgeIsWalkable, lump, count);
}

static void CMod_LoadCollisionMeshes()
{
    cm.verts = CMod_CopyLump<vec3_t>(LUMP_COLLISION_VERTS, &cm.vertCount, "CMod_LoadCollisionVerts",
                                     TRACK_COLLISION_MODEL_TRI);
    for (uint32_t i = 0; i < cm.vertCount; ++i)
        CMod_CheckFinite("CMod_LoadCollisionVerts", "vertex", i, cm.verts[i], 3);
    CMod_LoadCollisionTriangles();
    cm.info.uinds = CMod_CopyLump<uint16_t>(LUMP_PARTITION_INDICES, &cm.info.nuinds, "CMod_LoadPartitionIndices",
                                            TRACK_COLLISION_MODEL_TRI);
    CMod_LoadCollisionEdgeWalkable();
}

static void CMod_LoadCollisionPartitions()
{
    uint32_t count;
    const void *lump = CMod_GetLump<DiskCollisionPartition>(LUMP_COLLISION_PARTITIONS, &count);
    cm.partitionCount = count;
    cm.partitions = CMod_Alloc<CollisionPartition>(count, "CMod_LoadCollisionPartitions", TRACK_COLLISION_MODEL_TRI);
    for (uint32_t i = 0; i < count; ++i) {
        const DiskCollisionPartition in = CMod_Element<DiskCollisionPartition>(lump, i);
        CMod_CheckRange("CMod_LoadCollisionPartitions", "triangles", in.firstTri, in.triCount, cm.triCount);
        CMod_CheckRange("CMod_LoadCollisionPartitions", "partition indices", in.firstUind, in.uindCount,
                        cm.info.nuinds);
        CollisionPartition *out = &cm.partitions[i];
        out->triCount = in.triCount;
        out->firstTri = in.firstTri;
        out->uindCount = in.uindCount;
        out->firstUind = in.firstUind;
    }
    for (uint32_t i = 0; i < cm.aabbTreeCount; ++i) {
        if (!cm.aabbTrees[i].childCount)
            CMod_CheckIndex("CMod_LoadCollisionAabbTrees", "partition index", cm.aabbTrees[i].u.partitionIndex, count);
    }
}

// Visibility

// Without visibility data every cluster sees every other: one row of set bits.
static void CMod_LoadNoVisibility()
{
    cm.clusterBytes = ((cm.numClusters + 63) / 8) & ~7;
    cm.numClusters = 1;
    cm.visibility = CMod_Alloc<uint8_t>(static_cast<uint32_t>(cm.clusterBytes), "CMod_LoadVisibility",
                                        TRACK_COLLISION_MISC);
    std::memset(cm.visibility, 0xFF, static_cast<size_t>(cm.clusterBytes));
}

static void CMod_LoadVisibility()
{
    uint32_t length;
    const uint8_t *lump = static_cast<const uint8_t *>(CMod_GetLump<uint8_t>(LUMP_VISIBILITY, &length));
    if (!length) {
        CMod_LoadNoVisibility();
        return;
    }
    cm.vised = 1;
    DiskVisibilityHeader header = {};
    if (length >= sizeof(header))
        std::memcpy(&header, lump, sizeof(header));
    const int64_t expected = static_cast<int64_t>(header.numClusters) * header.clusterBytes + 8;
    if (length < sizeof(header) || header.numClusters < 0 || header.clusterBytes < 0 || expected != length) {
        Com_Error(ERR_DROP, "\x15" "CMod_LoadVisibility: bad lump size %i != %i == %i * %i + %i",
                  static_cast<int>(length), static_cast<int>(expected), header.numClusters, header.clusterBytes, 8);
    }
    cm.numClusters = header.numClusters;
    cm.clusterBytes = header.clusterBytes;
    cm.visibility = CMod_Alloc<uint8_t>(length - 8, "CMod_LoadVisibility", TRACK_COLLISION_MISC);
    std::memcpy(cm.visibility, lump + 8, length - 8);
    // A negative cluster is a leaf outside every cluster.
    for (uint32_t i = 0; i < cm.numLeafs; ++i) {
        if (cm.leafs[i].cluster >= 0)
            CMod_CheckIndex("CMod_LoadVisibility", "leaf cluster", cm.leafs[i].cluster, cm.numClusters);
    }
}

void CM_LoadMapFromBsp(const char *name, bool usesVisibility)
{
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
    if (usesVisibility)
        CMod_LoadVisibility();
    else if (Com_BspHasLump(LUMP_VISIBILITY))
        Com_Error(ERR_DROP, "In single player, do not compile the bsp with visibility");
    Com_ProfileMapLoad_BeginScope("Load entity string");
    int size;
    const char *text = Com_GetBspEntityString(&size);
    cm.mapEnts = CMod_LoadEntityString(cm.name, text, size);
    Com_ProfileMapLoad_EndScope();
}
