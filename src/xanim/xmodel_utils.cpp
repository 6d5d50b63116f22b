#include "xanim/xmodel_utils.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_xsurface.h"
#include "qcommon/cm_trace.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "xanim/xanim_local.h"

// ---- getters -------------------------------------------------------------------------------

const char *XModelGetName(const XModel *model)
{
    ASSERT(model);
    return model->name;
}

const uint16_t *XModelGetBoneNames(const XModel *model)
{
    return model->boneNames;
}

int XModelNumBones(const XModel *model)
{
    return model->numBones;
}

const DObjAnimMat *XModelGetBasePose(const XModel *model)
{
    return model->basePose;
}

float XModelGetRadius(const XModel *model)
{
    return model->radius;
}

void XModelGetBounds(const XModel *model, float *mins, float *maxs)
{
    Vec3Copy(model->mins, mins);
    Vec3Copy(model->maxs, maxs);
}

uint32_t XModelGetFlags(const XModel *model)
{
    return model->flags;
}

int XModelGetLodScaleClass(const XModel *model)
{
    return model->lodScaleClass;
}

int XModelGetNumLods(const XModel *model)
{
    return model->numLods;
}

const XModelLod *XModelGetLodInfo(const XModel *model, int lod)
{
    ASSERT(lod >= 0 && lod < MAX_LODS);
    return &model->lodInfo[lod];
}

int XModelGetSurfCount(const XModel *model, int lod)
{
    ASSERT(model);
    ASSERT(lod >= 0 && lod < MAX_LODS);
    return model->lodInfo[lod].numsurfs;
}

Material **XModelGetSkins(const XModel *model, int lod)
{
    ASSERT(lod >= 0 && lod < MAX_LODS);
    // Loose models keep no materials beside their render surfaces.
    if (!model->surfMaterials)
        return nullptr;
    return &model->surfMaterials[model->lodInfo[lod].surfIndex];
}

int XModelGetSurfaces(const XModel *model, XSurface **surfaces, int lod)
{
    ASSERT_MSG(lod >= 0 && lod < MAX_LODS, "submodel doesn't index MAX_LODS\n\t%i not in [0, %i)", lod, MAX_LODS);
    const XModelLod *lodInfo = &model->lodInfo[lod];
    // A range past the model's surfaces (asset data) offers none.
    if (!model->numsurfs || lodInfo->surfIndex >= model->numsurfs ||
        lodInfo->surfIndex + lodInfo->numsurfs > model->numsurfs) {
        *surfaces = nullptr;
        return 0;
    }
    *surfaces = &model->surfs[lodInfo->surfIndex];
    return lodInfo->numsurfs;
}

float XModelGetLodOutDist(const XModel *model)
{
    for (int lod = model->numLods - 1; lod > 0; --lod) {
        if (model->lodInfo[lod].dist > 0.0f)
            return model->lodInfo[lod].dist;
    }
    return model->lodInfo[0].dist;
}

bool XModelGetBoneIndex(const XModel *model, unsigned int name, unsigned int offset, uint8_t *index)
{
    ASSERT(model->numBones < DOBJ_MAX_PARTS);
    for (int bone = 0; bone < model->numBones; ++bone) {
        if (model->boneNames[bone] != name)
            continue;
        *index = static_cast<uint8_t>(offset + bone);
        ASSERT_MSG(*index == offset + bone, "(*index == offset + localBoneIndex)");
        return true;
    }
    return false;
}

unsigned int XModelGetParentBoneName(const XModel *model, unsigned int name)
{
    for (int bone = model->numRootBones; bone < model->numBones; ++bone) {
        if (model->boneNames[bone] != name)
            continue;
        const int parent = bone - model->parentList[bone - model->numRootBones];
        return parent >= 0 && parent < model->numBones ? model->boneNames[parent] : 0;
    }
    return 0;
}

// ---- levels of detail -----------------------------------------------------------------------

// Written by the renderer's frame set-up and read by LOD choice on any thread: the distance is
// stored before the flag that publishes it.
struct XModelLodDistOverride {
    std::atomic<bool> set;
    std::atomic<float> dist;
};
static XModelLodDistOverride s_lodDistOverride[MAX_LODS];

void XModelSetLodDistOverride(int lodLevel, float dist)
{
    ASSERT(static_cast<unsigned>(lodLevel) < MAX_LODS);
    s_lodDistOverride[lodLevel].dist.store(dist, std::memory_order_relaxed);
    s_lodDistOverride[lodLevel].set.store(dist >= 0.0f, std::memory_order_release);
}

int XModelGetLodForDist(const XModel *model, float dist)
{
    ASSERT(!std::isnan(dist));
    for (int lod = 0; lod < model->numLods; ++lod) {
        const XModelLodDistOverride &override = s_lodDistOverride[lod];
        const float lodDist = override.set.load(std::memory_order_acquire) ? override.dist.load(std::memory_order_relaxed)
                                                                           : model->lodInfo[lod].dist;
        if (std::isnan(lodDist))
            Com_PrintError(CON_CHANNEL_ANIM, "'%s' nan lod dist. %d/%d", model->name ? model->name : "", lod,
                           model->numLods);
        if (lodDist == 0.0f || dist < lodDist)
            return lod;
    }
    return -1;
}

int XModelGetLodForDists(const XModel *model, float dist, float secondDist, bool fallback)
{
    int lod = XModelGetLodForDist(model, dist);
    if (lod == -1 && secondDist != dist)
        lod = XModelGetLodForDist(model, secondDist);
    if (lod == -1 && fallback)
        lod = model->numLods == 3 || model->numLods == 4 ? model->numLods - 2 : 0;
    return lod;
}

// ---- collision --------------------------------------------------------------------------------

int XModelGetContents(const XModel *model)
{
    int contents = model->contents;
    for (int i = 0; i < model->collmapCount; ++i) {
        if (model->collmaps[i])
            contents |= model->collmaps[i]->contents;
    }
    return contents;
}

bool XModelHasPhysCollmap(const XModel *model)
{
    return model->collmapCount != 0;
}

bool XModelHasCollision(const XModel *model)
{
    return model->collmapCount != 0 || model->collLod >= 0;
}

bool XModelCollSurfacesOnBones(const XModel *model)
{
    for (int i = 0; i < model->collSurfCount; ++i) {
        const XCollSurface *surf = &model->collSurfs[i];
        if (surf->contents && (surf->boneIdx < 0 || surf->boneIdx >= model->numBones))
            return false;
    }
    return true;
}

CollmapGeomList *XModelGetPhysCollmap(const XModel *model, int index)
{
    if (index < 0 || index >= model->collmapCount)
        return nullptr;
    return model->collmaps[index];
}

CollmapGeomList *XModelGetBonePhysCollmap(const XModel *model, int boneIndex)
{
    ASSERT(boneIndex >= 0 && boneIndex < model->numBones);
    const int index = model->boneBounds[boneIndex].collmapIndex;
    return index < model->collmapCount ? model->collmaps[index] : nullptr;
}

// ---- bounds -----------------------------------------------------------------------------------

static void XModelBoundsClear(float *mins, float *maxs)
{
    for (int axis = 0; axis < 3; ++axis) {
        mins[axis] = 3.4028235e38f;
        maxs[axis] = -3.4028235e38f;
    }
}

// Widens the box by a point mapped through the axis rows.
static void XModelBoundsAddPoint(const float (*axis)[3], const float *point, float *mins, float *maxs)
{
    vec3_t mapped;
    for (int i = 0; i < 3; ++i)
        mapped[i] = point[0] * axis[0][i] + point[1] * axis[1][i] + point[2] * axis[2][i];
    AddPointToBounds(mapped, mins, maxs);
}

bool XModelGetStaticBounds(const XModel *model, const float (*axis)[3], float *mins, float *maxs)
{
    if (!model->collSurfs) {
        // Loaders give contents only to models with hit-trace surfaces.
        ASSERT_MSG(!model->contents, "(!model->contents)");
        return false;
    }
    XModelBoundsClear(mins, maxs);
    for (int i = 0; i < model->collSurfCount; ++i) {
        const float *box[2] = {model->collSurfs[i].mins, model->collSurfs[i].maxs};
        for (int corner = 0; corner < 8; ++corner) {
            const vec3_t point = {box[corner & 1][0], box[(corner >> 1) & 1][1], box[(corner >> 2) & 1][2]};
            XModelBoundsAddPoint(axis, point, mins, maxs);
        }
    }
    return true;
}

enum : int {
    XMODEL_BOUNDS_MAX_VERTS = 65534,
};

void R_GetXModelBounds(const XModel *model, const float (*axis)[3], float *mins, float *maxs)
{
    XModelBoundsClear(mins, maxs);
    XSurface *surfaces;
    // Loose models carry no render surfaces, so their box stays empty.
    const int surfaceCount = XModelGetSurfaces(model, &surfaces, 0);
    if (!surfaceCount)
        return;
    float *positions =
        static_cast<float *>(Hunk_AllocateTempMemory(XMODEL_BOUNDS_MAX_VERTS * 3 * sizeof(float), "R_GetXModelBounds"));
    for (int i = 0; i < surfaceCount; ++i) {
        const int vertCount = XSurfaceGetVertCount(&surfaces[i]);
        if (vertCount > XMODEL_BOUNDS_MAX_VERTS)
            continue;
        XSurfaceGetVerts(&surfaces[i], positions, nullptr, nullptr);
        for (int v = 0; v < vertCount; ++v)
            XModelBoundsAddPoint(axis, positions + 3 * v, mins, maxs);
    }
    Hunk_FreeTempMemory(positions);
}

void XModelDebugText(const float *position, const char *text)
{
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    R_AddDebugString(R_GetFrameDebugGlobals(), position, white, 0.5f, text);
}

// ---- hit traces -------------------------------------------------------------------------------

static bool XModelBoneMatsEqual(const DObjAnimMat *a, const DObjAnimMat *b)
{
    return a->quat[0] == b->quat[0] && a->quat[1] == b->quat[1] && a->quat[2] == b->quat[2] &&
           a->quat[3] == b->quat[3] && a->trans[0] == b->trans[0] && a->trans[1] == b->trans[1] &&
           a->trans[2] == b->trans[2];
}

// p' = B C^-1 p: a point of the current pose carried into the bone's base-pose frame.
static void XModelToBasePose(const DObjAnimMat *current, const DObjAnimMat *base, const float *point, float *out)
{
    float currentRotation[3][3];
    float baseRotation[3][3];
    DObjAnimMatRotation(current, currentRotation);
    DObjAnimMatRotation(base, baseRotation);
    vec3_t offset;
    vec3_t local;
    Vec3Sub(point, current->trans, offset);
    for (int j = 0; j < 3; ++j)
        local[j] = currentRotation[0][j] * offset[0] + currentRotation[1][j] * offset[1] +
                   currentRotation[2][j] * offset[2];
    for (int i = 0; i < 3; ++i)
        out[i] = base->trans[i] + baseRotation[i][0] * local[0] + baseRotation[i][1] * local[1] +
                 baseRotation[i][2] * local[2];
}

// A segment that ends behind a triangle's plane after starting in front of it, crossing inside
// the triangle (0.001 of slack), hits it; the fraction stops 0.125 short of the plane.
static bool XModelTraceTriangles(const XCollSurface *surf, const float *start, const float *end, TraceResults *results)
{
    bool hit = false;
    for (int i = 0; i < surf->numCollTris; ++i) {
        const XCollTriangle *tri = &surf->collTris[i];
        const float endDist = Vec3Dot(tri->plane, end) - tri->plane[3];
        if (!(endDist < 0.0f))
            continue;
        const float startDist = Vec3Dot(tri->plane, start) - tri->plane[3];
        if (!(startDist > 0.0f))
            continue;
        float frac = (startDist - 0.125f) / (startDist - endDist);
        if (frac < 0.0f)
            frac = 0.0f;
        if (!(frac < results->fraction))
            continue;
        const float cross = startDist / (startDist - endDist);
        vec3_t point;
        for (int axis = 0; axis < 3; ++axis)
            point[axis] = start[axis] + (end[axis] - start[axis]) * cross;
        const float s = Vec3Dot(tri->sAxis, point) - tri->sAxis[3];
        if (s < -0.001f || s > 1.001f)
            continue;
        const float t = Vec3Dot(tri->tAxis, point) - tri->tAxis[3];
        if (t < -0.001f || s + t > 1.001f)
            continue;
        results->allsolid = 0;
        results->startsolid = 0;
        results->fraction = frac;
        ASSERT_MSG(results->fraction >= 0.0f && results->fraction <= 1.0f, "(results->fraction) = %g",
                   results->fraction);
        results->sflags = surf->surfFlags;
        results->contents = static_cast<uint32_t>(surf->contents);
        Vec3Copy(tri->plane, results->normal);
        hit = true;
    }
    return hit;
}

// The pose of a trace: the instance's hidden bones and the current bone matrices, or none for a
// model in its base pose.
struct XModelTracePose {
    const uint32_t *hidePartBits;
    int baseBoneIndex;
    const DObjAnimMat *boneMatrices;
};

static int XModelTraceSurfaces(const XModel *model, const XModelTracePose *pose, TraceResults *results,
                               const float *start, const float *end, int contentMask)
{
    if (model->collLod < 0)
        return -1;
    int hitBone = -1;
    for (int i = 0; i < model->collSurfCount; ++i) {
        const XCollSurface *surf = &model->collSurfs[i];
        if (!(surf->contents & contentMask))
            continue;
        const int bone = surf->boneIdx;
        if (pose->hidePartBits && DObjPartBitsTest(pose->hidePartBits, pose->baseBoneIndex + bone))
            continue;
        TraceExtents extents;
        Vec3Copy(start, extents.start);
        Vec3Copy(end, extents.end);
        if (pose->boneMatrices && !XModelBoneMatsEqual(&pose->boneMatrices[bone], &model->basePose[bone])) {
            XModelToBasePose(&pose->boneMatrices[bone], &model->basePose[bone], start, extents.start);
            XModelToBasePose(&pose->boneMatrices[bone], &model->basePose[bone], end, extents.end);
        }
        CM_CalcTraceExtents(&extents);
        if (!CM_TraceBox(&extents, surf->mins, surf->maxs, results->fraction))
            continue;
        if (XModelTraceTriangles(surf, extents.start, extents.end, results))
            hitBone = bone;
    }
    return hitBone;
}

int XModelTraceLine(const XModel *model, TraceResults *results, const float *start, const float *end, int contentMask)
{
    const XModelTracePose pose = {nullptr, 0, nullptr};
    return XModelTraceSurfaces(model, &pose, results, start, end, contentMask);
}

int XModelTraceLineAnimated(const DObj *obj, int modelIndex, int baseBoneIndex, TraceResults *results,
                            const DObjAnimMat *boneMatrices, const float *start, const float *end, int contentMask)
{
    XAnimProfileEvent event("xmodeltracelineanimated");
    const XModel *model = DObjGetModel(obj, modelIndex);
    ASSERT(model);
    uint32_t hidePartBits[DOBJ_PART_BITS_WORDS];
    DObjGetHidePartBits(obj, hidePartBits);
    const XModelTracePose pose = {hidePartBits, baseBoneIndex, boneMatrices};
    return XModelTraceSurfaces(model, &pose, results, start, end, contentMask);
}

void XModelGetTraceParts(const DObj *obj, int modelIndex, int baseBoneIndex, int contentMask, uint32_t *partBits)
{
    const XModel *model = DObjGetModel(obj, modelIndex);
    ASSERT(model);
    if (model->collLod < 0)
        return;
    uint32_t hidePartBits[DOBJ_PART_BITS_WORDS];
    DObjGetHidePartBits(obj, hidePartBits);
    for (int i = 0; i < model->collSurfCount; ++i) {
        const XCollSurface *surf = &model->collSurfs[i];
        const int bone = baseBoneIndex + surf->boneIdx;
        if ((surf->contents & contentMask) && !DObjPartBitsTest(hidePartBits, bone))
            DObjPartBitsSet(partBits, bone);
    }
}

// ---- triangles of a render surface's collision tree ---------------------------------------------

template <class T, int N> struct XSurfaceRing {
    T items[N];
    int head = 0;
    int count = 0;
    bool Full() const { return count == N; }
    bool Empty() const { return !count; }
    void Push(const T &item)
    {
        items[(head + count) % N] = item;
        ++count;
    }
    T Pop()
    {
        const T item = items[head];
        head = (head + 1) % N;
        --count;
        return item;
    }
};

struct XSurfaceRange {
    int first;
    int count;
};

// Node ranges wait in their queue; leaf ranges, triangle batches and single triangles each wait
// in a short ring, so that the data of a step is fetched a little before it is used.
struct XSurfaceTriangleVisit {
    const XSurface *surface;
    const XSurfaceCollTree *tree;
    int cellMin[3];
    int cellMax[3];
    XSurfaceTriangleCallback callback;
    void *userData;
    bool stopped;
    XSurfaceRing<XSurfaceRange, 64> nodes;
    XSurfaceRing<XSurfaceRange, 4> leafRanges;
    XSurfaceRing<XSurfaceRange, 4> batches;
    XSurfaceRing<int, 4> pending;
};

static int XSurfaceCell(float value)
{
    if (value < -1000000.0f)
        value = -1000000.0f;
    if (value > 1000000.0f)
        value = 1000000.0f;
    return static_cast<int>(value);
}

static void XSurfaceVisitTriangle(XSurfaceTriangleVisit *visit, int tri)
{
    const XSurface *surface = visit->surface;
    if (visit->stopped || tri >= surface->triCount)
        return;
    const float *positions[3];
    const uint8_t *normals[3];
    for (int i = 0; i < 3; ++i) {
        const int vert = surface->triIndices[tri][i];
        if (vert >= surface->vertCount)
            return;
        positions[i] = surface->verts0[vert].xyz;
        normals[i] = reinterpret_cast<const uint8_t *>(&surface->verts0[vert]) + 24;
    }
    if (!visit->callback(visit->userData, positions, normals))
        visit->stopped = true;
}

static void XSurfaceQueueTriangle(XSurfaceTriangleVisit *visit, int tri)
{
    if (visit->pending.Full())
        XSurfaceVisitTriangle(visit, visit->pending.Pop());
    visit->pending.Push(tri);
}

static void XSurfaceProcessBatch(XSurfaceTriangleVisit *visit, const XSurfaceRange &batch)
{
    for (int i = 0; i < batch.count; ++i)
        XSurfaceQueueTriangle(visit, batch.first + i);
}

static void XSurfaceQueueBatch(XSurfaceTriangleVisit *visit, const XSurfaceRange &batch)
{
    if (visit->batches.Full())
        XSurfaceProcessBatch(visit, visit->batches.Pop());
    visit->batches.Push(batch);
}

static void XSurfaceProcessLeafRange(XSurfaceTriangleVisit *visit, const XSurfaceRange &range)
{
    for (int i = range.first; i < range.first + range.count; ++i) {
        if (i >= static_cast<int>(visit->tree->leafCount))
            return;
        const int value = visit->tree->leafs[i].triangleBeginIndex;
        if (value & 0x8000)
            XSurfaceQueueBatch(visit, {value - 0x8000, 2});
        else
            XSurfaceQueueBatch(visit, {value, 1});
    }
}

static void XSurfaceQueueLeafRange(XSurfaceTriangleVisit *visit, const XSurfaceRange &range)
{
    if (visit->leafRanges.Full())
        XSurfaceProcessLeafRange(visit, visit->leafRanges.Pop());
    visit->leafRanges.Push(range);
}

static bool XSurfaceNodeOverlaps(const XSurfaceTriangleVisit *visit, const XSurfaceCollNode *node)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (node->maxs[axis] < visit->cellMin[axis] || node->mins[axis] > visit->cellMax[axis])
            return false;
    }
    return true;
}

// False when the node queue overflowed.
static bool XSurfaceProcessNodeRange(XSurfaceTriangleVisit *visit, const XSurfaceRange &range)
{
    for (int i = range.first; i < range.first + range.count; ++i) {
        if (i >= static_cast<int>(visit->tree->nodeCount))
            return true;
        const XSurfaceCollNode *node = &visit->tree->nodes[i];
        if (!XSurfaceNodeOverlaps(visit, node))
            continue;
        if (node->childCount & 0x8000) {
            XSurfaceQueueLeafRange(visit, {node->childBeginIndex, node->childCount - 0x8000});
            continue;
        }
        if (visit->nodes.Full())
            return false;
        visit->nodes.Push({node->childBeginIndex, node->childCount});
    }
    return true;
}

bool XSurfaceVisitTriangles(const XSurface *surface, int vertListIndex, const float *mins, const float *maxs,
                            XSurfaceTriangleCallback callback, void *userData)
{
    ASSERT_MSG(vertListIndex >= 0 && vertListIndex < surface->vertListCount, "(vertListIndex) = %i", vertListIndex);
    XSurfaceTriangleVisit visit;
    visit.surface = surface;
    visit.tree = surface->vertList[vertListIndex].collTree;
    ASSERT(visit.tree);
    for (int axis = 0; axis < 3; ++axis) {
        visit.cellMin[axis] = XSurfaceCell((mins[axis] + visit.tree->trans[axis]) * visit.tree->scale[axis] - 0.5f);
        visit.cellMax[axis] = XSurfaceCell((maxs[axis] + visit.tree->trans[axis]) * visit.tree->scale[axis] + 0.5f);
    }
    visit.callback = callback;
    visit.userData = userData;
    visit.stopped = false;

    visit.nodes.Push({0, 1});
    while (!visit.nodes.Empty() && !visit.stopped) {
        if (!XSurfaceProcessNodeRange(&visit, visit.nodes.Pop()))
            return false;
    }
    while (!visit.leafRanges.Empty())
        XSurfaceProcessLeafRange(&visit, visit.leafRanges.Pop());
    while (!visit.batches.Empty())
        XSurfaceProcessBatch(&visit, visit.batches.Pop());
    while (!visit.pending.Empty())
        XSurfaceVisitTriangle(&visit, visit.pending.Pop());
    return !visit.stopped;
}
