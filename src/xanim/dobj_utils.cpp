/*
 * Answers questions about a model instance by walking its models in order and converting between a
 * model's own bone numbers and the instance's running numbers. The part-bit functions choose the
 * bones a trace will read, and those bones have to be posed before the matching trace runs. The
 * hit-box trace resolves a class and priority per bone, rejects by sphere, tests the box and keeps
 * its ranking in one DObjTraceWalk. The geometry trace passes one shared result through the
 * models' triangles instead. Both traces take the caller's fraction as the distance to beat.
 */
#include "xanim/dobj_utils.h"

#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_model_lod.h"
#include "qcommon/cm_traceresults.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim_local.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

// The model-local parent of local bone l, -1 for a root bone.
static int XModelLocalParent(const XModel *model, int l)
{
    // Root bones come first in a model and have no entry in parentList, so the list is indexed
    // from the first non-root bone.
    if (l < model->numRootBones)
        return -1;
    // The list stores the distance back to the parent, not its index: with one root bone, local
    // bone 3 reads parentList[2], and a value of 2 there gives parent 1.
    return l - model->parentList[l - model->numRootBones];
}

int DObjGetParentBone(const DObj *obj, int bone)
{
    ASSERT_MSG(bone < obj->numBones, "(childBoneIndex < obj->numBones)");
    int offset = 0;
    const XModel *model = DObjModelOfBone(obj, bone, nullptr, &offset);
    const int parent = XModelLocalParent(model, bone - offset);
    // The -1 of a root bone must not have the offset added, or it would turn into the last bone of
    // the preceding model.
    return parent < 0 ? -1 : offset + parent;
}

// Scans the whole model, since bones record only their parent. The return value is the number
// written; children beyond limit are dropped without a sign, so a result equal to limit may be
// incomplete.
int DObjGetChildBones(const DObj *obj, int bone, uint8_t *children, int limit)
{
    ASSERT_MSG(bone < obj->numBones, "(parentBone < obj->numBones)");
    ASSERT(children);
    int offset = 0;
    const XModel *model = DObjModelOfBone(obj, bone, nullptr, &offset);
    const int local = bone - offset;
    int count = 0;
    for (int l = model->numRootBones; l < model->numBones && count < limit; ++l) {
        if (XModelLocalParent(model, l) == local)
            children[count++] = static_cast<uint8_t>(offset + l);
    }
    return count;
}

// The caller's array needs room for the bones of all models together. The entries point into the
// models' own data, so they last no longer than the models do.
void DObjGetBoneBoundsList(const DObj *obj, const XBoneBounds **bounds)
{
    int bone = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        for (int j = 0; j < model->numBones; ++j)
            bounds[bone++] = &model->boneBounds[j];
    }
}

// Reads models[0] directly, so the instance must have at least one model.
int DObjGetRootBoneCount(const DObj *obj)
{
    const XModel *model = obj->models[0];
    ASSERT(model->numRootBones);
    return model->numRootBones;
}

bool DObjHasCollision(const DObj *obj)
{
    for (int i = 0; i < obj->numModels; ++i) {
        if (XModelHasCollision(obj->models[i]))
            return true;
    }
    return false;
}

void DObjGetLods(const DObj *obj, const float *origin, float scale, uint8_t *lods)
{
    ASSERT_MSG(obj->numModels <= DOBJ_MAX_SUBMODELS, "(modelCount <= 32)");
    ASSERT(!std::isnan(origin[0]) && !std::isnan(origin[1]) && !std::isnan(origin[2]));
    ASSERT(scale != 0.0f);
    // Distances are divided by the scale: an instance at scale 2 that is 300 units away is judged
    // like an unscaled one at 150.
    const float inverse = 1.0f / scale;
    const float baseDist = R_DistanceToNearestView(origin) * inverse;
    ASSERT(!std::isnan(baseDist));
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (!model) {
            // DObjGetLodSurfaceInfo reads these bytes as signed, where 255 is -1 and so counts as
            // not drawn.
            lods[i] = 255;
            continue;
        }
        float scaled;
        const float lodDist = R_GetLodDistance(&scaled, XModelGetLodScaleClass(model), origin, inverse);
        lods[i] = static_cast<uint8_t>(XModelGetLodForDists(model, lodDist, baseDist, false));
    }
}

int DObjGetLodSurfaceInfo(const DObj *obj, uint32_t *partBits, const int8_t *lods)
{
    ASSERT(obj->numModels);
    memset(partBits, 0, DOBJ_PART_BITS_BYTES);
    int count = 0;
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (lods[i] >= 0) {
            const XModelLod *lod = XModelGetLodInfo(model, lods[i]);
            count += lod->numsurfs;
            // The LOD numbers bones within its model while partBits uses object numbers: bone 4 of
            // a second model behind a 20-bone first model sets bit 24.
            for (int b = 0; b < model->numBones; ++b) {
                if (DObjPartBitsTest(lod->partBits, b))
                    DObjPartBitsSet(partBits, offset + b);
            }
        }
        // An undrawn model still occupies its range of object bones, so the offset moves on even
        // when its surfaces were skipped.
        offset += model->numBones;
    }
    return count;
}

// ---- traces against the posed bones ---------------------------------------------------------------

enum : int {
    // The lowest priority that can be hit. Starting here keeps out DOBJ_PRIORITY_NEVER and a class
    // that still maps to DOBJ_PRIORITY_INHERIT after inheritance.
    DOBJ_TRACE_FIRST_PRIORITY = 2,
    DOBJ_TRACE_ALL_CONTENTS = -1,
};

// Bones smaller than a radius of 2 units take no hit-box traces.
static const float DOBJ_TRACE_MIN_RADIUS_SQ = 4.0f;

// The bounds are the model's entry, but bone is the object index that hidePartBits uses. A radius
// of exactly 2 (squared 4) still qualifies. The bit selection and the walk share this test so that
// they agree on the bones.
static bool DObjTraceBoneIsCandidate(const DObj *obj, const XBoneBounds *bounds, int bone)
{
    return bounds->radiusSquared != 0.0f && bounds->radiusSquared >= DOBJ_TRACE_MIN_RADIUS_SQ &&
           !DObjPartBitsTest(obj->hidePartBits, bone);
}

// One bit per model, so modelIndex has to stay below the 32 bits of the mask.
static bool DObjModelIgnoresCollision(const DObj *obj, int modelIndex)
{
    return (obj->ignoreCollision >> modelIndex) & 1;
}

// Applies the same two filters as DObjTraceWalkBones, so each bone the walk tests has been
// requested here. The hide and ignore masks should therefore not change between this call and the
// trace.
void DObjTracelinePartBits(DObj *obj, uint32_t *partBits)
{
    XAnimProfileEvent event("traceline_bits");
    memset(partBits, 0, DOBJ_PART_BITS_BYTES);
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        if (!DObjModelIgnoresCollision(obj, i)) {
            for (int j = 0; j < model->numBones; ++j) {
                if (DObjTraceBoneIsCandidate(obj, &model->boneBounds[j], offset + j))
                    DObjPartBitsSet(partBits, offset + j);
            }
        }
        offset += model->numBones;
    }
    DObjCompleteHierarchyBits(obj, partBits);
}

// One hit-box trace: the segment, the ranking so far, the resolved class of every bone walked,
// and the bone matrix and entered face of the last hit.
struct DObjTraceWalk {
    const DObj *obj;
    const DObjAnimMat *mat;
    const float *start;
    const float *end;
    float delta[3];
    // Never zero during a walk, because DObjTraceline returns early for an empty segment; the
    // sphere test divides by it.
    float deltaLenSq;
    const uint8_t *priorityMap;
    DObjTrace *results;
    // Highest ordinary priority hit so far. The blocking priorities do not raise it.
    unsigned int bestPriority;
    float entryBound; // the caller's fraction or the entry of the nearest blocking part
    // Cursor into zero-terminated byte pairs of bone and source bone, both stored plus one.
    const uint8_t *pairs;
    // Indexed by object bone and filled in walking order without being cleared first, so only
    // bones already walked may be read.
    uint16_t classes[DOBJ_MAX_PARTS];
    // Null means that no box face was entered, and the normal already in the results stands.
    const DObjAnimMat *hitMat;
    int hitAxis;
    float hitSign;
};

// The bone's class after inheritance and its priority; the class is kept for later bones.
static unsigned int DObjTraceResolveClass(DObjTraceWalk *walk, const XModel *model, int modelIndex, int j, int bone)
{
    unsigned int partClass = model->partClass[j];
    unsigned int priority = walk->priorityMap[partClass];
    // Only the head of the pair list is compared, so the pairs must be sorted by bone. The stored
    // values are one too high to leave 0 as the end mark: the pair 13, 5 makes bone 12 take its
    // class from bone 4.
    if (walk->pairs[0] && walk->pairs[0] - 1 == bone) {
        const int source = walk->pairs[1] - 1;
        // The pair is consumed even if the bone has a priority of its own; otherwise the cursor
        // would stick here and later pairs would never match.
        walk->pairs += 2;
        if (priority == DOBJ_PRIORITY_INHERIT) {
            partClass = walk->classes[source];
            priority = walk->priorityMap[partClass];
        }
    } else if (priority == DOBJ_PRIORITY_INHERIT) {
        // A non-root bone inherits from its parent in the model. A root bone inherits from the
        // object bone its model is attached to, and class 0 is used if there is none.
        int parent = DOBJ_NO_BONE;
        if (j >= model->numRootBones)
            parent = bone - model->parentList[j - model->numRootBones];
        else
            parent = DObjGetModelParents(walk->obj)[modelIndex];
        partClass = parent == DOBJ_NO_BONE ? 0 : walk->classes[parent];
        priority = walk->priorityMap[partClass];
    }
    // Stored for bones that are never tested too, since a later bone may inherit from them.
    walk->classes[bone] = static_cast<uint16_t>(partClass);
    return priority;
}

// The bounding sphere: false when the segment cannot reach it before bound.
static bool DObjTraceSphere(const DObjTraceWalk *walk, const DObjAnimMat *mat, const XBoneBounds *bounds,
                            bool bounded, float bound)
{
    float rotation[3][3];
    DObjAnimMatRotation(mat, rotation);
    float v[3];
    for (int i = 0; i < 3; ++i) {
        const float centre = rotation[i][0] * bounds->offset[0] + rotation[i][1] * bounds->offset[1] +
                             rotation[i][2] * bounds->offset[2] + mat->trans[i];
        v[i] = walk->start[i] - centre;
    }
    // The unclamped t is where the infinite line passes nearest the centre; tc limits it to the
    // segment for the distance check.
    const float t = -Vec3Dot(v, walk->delta) / walk->deltaLenSq;
    const float tc = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float nearest[3];
    for (int i = 0; i < 3; ++i)
        nearest[i] = v[i] + walk->delta[i] * tc;
    // Squared radius minus squared distance: zero or less means the segment at best touches the
    // sphere.
    const float h = bounds->radiusSquared - Vec3LengthSq(nearest);
    if (h <= 0.0f)
        return false;
    // Steps back from the nearest point to the sphere's surface. For a segment of length 10
    // through the centre of a radius 2 sphere at t 0.5, h is 4 and the entry is 0.5 - 0.2 = 0.3,
    // so a bound of 0.25 rejects the bone.
    return !bounded || t - std::sqrt(h / walk->deltaLenSq) < bound;
}

enum DObjBoxHit { DOBJ_BOX_MISS, DOBJ_BOX_ENTER, DOBJ_BOX_INSIDE };

// The face is given by its axis, 0 to 2, and its sign, -1 for the lower bound and 1 for the upper.
// Filled in only once the segment crosses a face inward.
struct DObjBoxEntry {
    float tEnter;
    int axis;
    float sign;
};

// Multiplies by the transposed rotation, which is its inverse. Rigid motion keeps proportions
// along the segment, so fractions found in bone space hold in object space.
static void DObjToBoneSpace(const float (*rotation)[3], const DObjAnimMat *mat, const float *p, float *out)
{
    float offset[3];
    Vec3Sub(p, mat->trans, offset);
    for (int k = 0; k < 3; ++k)
        out[k] = rotation[0][k] * offset[0] + rotation[1][k] * offset[1] + rotation[2][k] * offset[2];
}

// The segment against the bone's box in bone space, up to bound: entered through a face, lying
// wholly inside, or missing it.
static DObjBoxHit DObjTraceBox(const DObjTraceWalk *walk, const DObjAnimMat *mat, const XBoneBounds *bounds,
                               float bound, DObjBoxEntry *entry)
{
    float rotation[3][3];
    DObjAnimMatRotation(mat, rotation);
    float localStart[3];
    float localEnd[3];
    DObjToBoneSpace(rotation, mat, walk->start, localStart);
    DObjToBoneSpace(rotation, mat, walk->end, localEnd);
    entry->tEnter = 0.0f;
    float tExit = bound;
    bool startInside = true;
    bool endInside = true;
    for (int side = 0; side < 2; ++side) {
        const float sign = side ? 1.0f : -1.0f;
        for (int k = 0; k < 3; ++k) {
            // Signed distances of both ends from the face plane, positive outside: for a lower
            // bound of -4, a start at -7 gives a = 3.
            const float a = (localStart[k] - bounds->bounds[side][k]) * sign;
            const float e = (localEnd[k] - bounds->bounds[side][k]) * sign;
            if (a > 0.0f) {
                if (e > 0.0f)
                    return DOBJ_BOX_MISS;
                startInside = false;
                const float f = a - e;
                // Keeps the latest entry. The comparison is multiplied out so that the division
                // runs only when the value changes: a = 3 and e = -3 give f = 6 and an entry at
                // 0.5.
                if (a > f * entry->tEnter) {
                    entry->tEnter = a / f;
                    entry->axis = k;
                    entry->sign = sign;
                }
            } else if (e > 0.0f) {
                endInside = false;
                const float f = a - e;
                // Here a is at most 0 and f is negative, so this test means a / f < tExit and
                // keeps the earliest exit.
                if (a > f * tExit)
                    tExit = a / f;
            } else {
                continue;
            }
            // Entering at or after the exit leaves no part of the segment in the box. As tExit
            // began at bound, this also rejects entries beyond it.
            if (entry->tEnter >= tExit)
                return DOBJ_BOX_MISS;
        }
    }
    if (!startInside)
        return DOBJ_BOX_ENTER;
    // A segment that starts inside and leaves is a miss; only one with both ends inside is
    // reported as such.
    return endInside ? DOBJ_BOX_INSIDE : DOBJ_BOX_MISS;
}

static void DObjTraceRecord(DObjTraceWalk *walk, int modelIndex, const XModel *model, int j, int bone, float fraction)
{
    DObjTrace *results = walk->results;
    ASSERT_MSG(fraction >= 0.0f && fraction <= 1.0f, "(results->fraction) = %g", fraction);
    results->fraction = fraction;
    results->modelIndex = static_cast<uint16_t>(modelIndex);
    results->partName = model->boneNames[j];
    results->partGroup = walk->classes[bone];
    results->partIndex = j;
}

// A segment wholly inside a box counts when it heads toward the model's origin horizontally; it
// ends the trace at fraction 0 with a horizontal normal.
static bool DObjTraceInside(DObjTraceWalk *walk, int modelIndex, const XModel *model, int j, int bone)
{
    // A negative dot product also proves that start has a nonzero horizontal part, which the
    // normalization below needs.
    if (walk->delta[0] * walk->start[0] + walk->delta[1] * walk->start[1] >= 0.0f)
        return false;
    DObjTraceRecord(walk, modelIndex, model, j, bone, 0.0f);
    float horizontal[2] = {walk->start[0], walk->start[1]};
    Vec2Normalize(horizontal);
    walk->results->normal[0] = horizontal[0];
    walk->results->normal[1] = horizontal[1];
    walk->results->normal[2] = 0.0f;
    // Drops an earlier face hit, so that DObjTraceline does not overwrite the normal just set.
    walk->hitMat = nullptr;
    return true;
}

// Tests one bone; true when the trace is over.
static bool DObjTraceBone(DObjTraceWalk *walk, int modelIndex, const XModel *model, int offset, int j,
                          unsigned int priority)
{
    const int bone = offset + j;
    const XBoneBounds *bounds = &model->boneBounds[j];
    // The bone's matrix must have been calculated for this pose, which is what requesting the part
    // bits beforehand achieves.
    ASSERT(DObjPartBitsTest(walk->obj->skel.partBits.skel, bone));
    if (priority < walk->bestPriority)
        return false;
    const bool special = priority == DOBJ_PRIORITY_BLOCK_CONFIRMED || priority == DOBJ_PRIORITY_BLOCK;
    const bool bounded = special || priority == walk->bestPriority;
    // Equal or blocking priorities must beat the recorded fraction; a higher ordinary one only
    // needs to come before entryBound. With no blocking part, a priority 9 bone entered at 0.6
    // replaces a priority 5 bone hit at 0.4.
    const float bound = bounded ? walk->results->fraction : walk->entryBound;
    const DObjAnimMat *mat = &walk->mat[bone];
    if (!DObjTraceSphere(walk, mat, bounds, bounded, bound))
        return false;
    DObjBoxEntry entry = {};
    const DObjBoxHit hit = DObjTraceBox(walk, mat, bounds, bound, &entry);
    if (hit == DOBJ_BOX_INSIDE)
        return DObjTraceInside(walk, modelIndex, model, j, bone);
    if (hit == DOBJ_BOX_MISS || !(entry.tEnter < bound))
        return false;
    // The box alone is not enough for this priority: the model's triangles must be hit as well.
    // They are traced with a fresh fraction of 1, and the recorded fraction remains that of the
    // box.
    if (priority == DOBJ_PRIORITY_BLOCK_CONFIRMED) {
        TraceResults triangles = {};
        triangles.fraction = 1.0f;
        if (XModelTraceLineAnimated(walk->obj, modelIndex, offset, &triangles, walk->mat + offset, walk->start,
                                    walk->end, DOBJ_TRACE_ALL_CONTENTS) < 0)
            return false;
    }
    // A blocking part limits how far later bones may be hit but leaves the ranking alone, so a
    // nearer ordinary part can still replace it.
    if (special)
        walk->entryBound = entry.tEnter;
    else
        walk->bestPriority = priority;
    DObjTraceRecord(walk, modelIndex, model, j, bone, entry.tEnter);
    walk->hitMat = mat;
    walk->hitAxis = entry.axis;
    walk->hitSign = entry.sign;
    return false;
}

// True when model i and every model after it take no traces.
static bool DObjRestIgnoreCollision(const DObj *obj, int modelIndex)
{
    for (int i = modelIndex; i < obj->numModels; ++i) {
        if (!DObjModelIgnoresCollision(obj, i))
            return false;
    }
    return true;
}

// Walks every bone for the classes; marked models are walked but not tested.
static void DObjTraceWalkBones(DObjTraceWalk *walk)
{
    const DObj *obj = walk->obj;
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        const bool ignored = DObjModelIgnoresCollision(obj, i);
        // An ignored model is still walked while a tested one follows, because that one's bones
        // may inherit classes from it. Once none follows, the classes serve no purpose.
        if (ignored && DObjRestIgnoreCollision(obj, i))
            return;
        for (int j = 0; j < model->numBones; ++j) {
            const int bone = offset + j;
            const unsigned int priority = DObjTraceResolveClass(walk, model, i, j, bone);
            if (ignored || !DObjTraceBoneIsCandidate(obj, &model->boneBounds[j], bone))
                continue;
            if (DObjTraceBone(walk, i, model, offset, j, priority))
                return;
        }
        offset += model->numBones;
    }
}

// Leaves fraction alone, as it is an input that both traces still need.
static void DObjTraceClearPart(DObjTrace *results)
{
    results->modelIndex = 0;
    results->partName = 0;
    results->partGroup = 0;
    results->partIndex = TRACE_PART_INDEX_NONE;
}

void DObjTraceline(const DObj *obj, const float *start, const float *end, const uint8_t *priorityMap,
                   DObjTrace *results)
{
    XAnimProfileEvent event("dobjtraceline");
    results->sflags = 0;
    Vec3Set(results->normal, 0.0f, 0.0f, 0.0f);
    DObjTraceClearPart(results);
    const DObjAnimMat *mat = DObjGetSkelMat(obj);
    DObjTraceWalk walk;
    Vec3Sub(end, start, walk.delta);
    walk.deltaLenSq = Vec3LengthSq(walk.delta);
    // Without length or without a skeleton the trace ends as a miss, with the caller's fraction
    // unchanged.
    if (walk.deltaLenSq == 0.0f || !mat)
        return;
    ASSERT_MSG(obj->duplicateParts, "(obj->duplicateParts)");
    ASSERT(!std::isnan(start[0]) && !std::isnan(start[1]) && !std::isnan(start[2]));
    ASSERT(!std::isnan(end[0]) && !std::isnan(end[1]) && !std::isnan(end[2]));
    walk.obj = obj;
    walk.mat = mat;
    walk.start = start;
    walk.end = end;
    walk.priorityMap = priorityMap;
    walk.results = results;
    walk.bestPriority = DOBJ_TRACE_FIRST_PRIORITY;
    walk.entryBound = results->fraction;
    // The string holds a set of part bits followed by the pairs, so the cursor starts just past
    // the bits.
    walk.pairs = reinterpret_cast<const uint8_t *>(SL_ConvertToString(obj->duplicateParts)) + DOBJ_PART_BITS_BYTES;
    walk.hitMat = nullptr;
    DObjTraceWalkBones(&walk);
    if (!walk.hitMat)
        return;
    float rotation[3][3];
    DObjAnimMatRotation(walk.hitMat, rotation);
    // Column hitAxis of the rotation is that bone axis in object space; the sign turns it outward
    // from the face entered.
    for (int i = 0; i < 3; ++i)
        results->normal[i] = walk.hitSign * rotation[i][walk.hitAxis];
}

void DObjGeomTracelinePartBits(DObj *obj, int contentMask, uint32_t *partBits)
{
    XAnimProfileEvent event("geomtraceline_bits");
    memset(partBits, 0, DOBJ_PART_BITS_BYTES);
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        // The offset lets the model's bones be marked under their object numbers.
        XModelGetTraceParts(obj, i, offset, contentMask, partBits);
        offset += obj->models[i]->numBones;
    }
    DObjCompleteHierarchyBits(obj, partBits);
}

void DObjGeomTraceline(const DObj *obj, const float *start, const float *end, int contentMask, DObjTrace *results)
{
    XAnimProfileEvent event("geomtraceline");
    DObjTraceClearPart(results);
    ASSERT_MSG(results->fraction >= 0.0f && results->fraction <= 1.0f, "(results->fraction) = %g", results->fraction);
    // One result serves all models, so the fraction reached in one model is the bound for the
    // next.
    TraceResults trace = {};
    trace.fraction = results->fraction;
    if (const DObjAnimMat *mat = DObjGetSkelMat(obj)) {
        int offset = 0;
        for (int i = 0; i < obj->numModels; ++i) {
            const XModel *model = obj->models[i];
            const int bone = XModelTraceLineAnimated(obj, i, offset, &trace, mat + offset, start, end, contentMask);
            if (bone >= 0) {
                // A later model that reports a bone replaces the earlier one. The index stays
                // local to the model, and partGroup keeps the 0 set above, as classes play no part
                // here.
                results->modelIndex = static_cast<uint16_t>(i);
                results->partName = model->boneNames[bone];
                results->partIndex = bone;
            }
            offset += model->numBones;
        }
    }
    // Copied back even without a skeleton: the fraction is then the caller's own, and the flags
    // and normal are zero.
    results->fraction = trace.fraction;
    ASSERT_MSG(results->fraction >= 0.0f && results->fraction <= 1.0f, "(results->fraction) = %g", results->fraction);
    results->sflags = trace.sflags;
    Vec3Copy(trace.normal, results->normal);
}

// True as soon as one model shares any bit with the mask, so a mask of 0 gives false.
bool DObjHasContents(const DObj *obj, int contentMask)
{
    for (int i = 0; i < obj->numModels; ++i) {
        if (XModelGetContents(obj->models[i]) & contentMask)
            return true;
    }
    return false;
}

int DObjGetContents(const DObj *obj)
{
    int contents = 0;
    for (int i = 0; i < obj->numModels; ++i)
        contents |= XModelGetContents(obj->models[i]);
    return contents;
}

// Later models are not consulted, even if the first has no collision map.
bool DObjHasPhysCollmap(const DObj *obj)
{
    return obj->numModels && XModelHasPhysCollmap(obj->models[0]);
}

CollmapGeomList *DObjGetPhysCollmap(const DObj *obj)
{
    return obj->numModels ? XModelGetPhysCollmap(obj->models[0], 0) : nullptr;
}
