/*
 * Places the models' base poses in one matrix array for the whole instance and traces lines
 * against them. Each model's bones start at an offset equal to the bone counts of the models
 * before it, and the loops here must all advance it alike. DObjCalcSkel fills the array and sets
 * the ready bits, DObjSkelAreBonesUpToDate tests them and DObjSkelClear resets them. The matrices
 * must be computed before DObjGeomTraceline uses them.
 */
#include "xanim/xanim_services_skel.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "qcommon/cm_traceresults.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

void DObjSkelClear(DObj *obj)
{
    ASSERT(obj->locked);
    memset(&obj->skel.partBits, 0, sizeof(obj->skel.partBits));
}

bool DObjHasContents(const DObj *obj, int contents)
{
    for (int i = 0; i < obj->numModels; ++i) {
        // One shared bit is enough, and the search stops at the first model that has it.
        if (XModelGetContents(obj->models[i]) & contents)
            return true;
    }
    return false;
}

// A bone matrix as a frame: the axis its quaternion and weight give, then its translation.
static void DObjMatToFrame(const DObjAnimMat *mat, mat4x3_t frame)
{
    const float x = mat->quat[0], y = mat->quat[1], z = mat->quat[2], w = mat->quat[3];
    // With transWeight at 2 / |q|², the quaternion need not have unit length. For (0, 0, 1, 1) the
    // squared length is 2 and t is 1, which gives the first axis (0, 1, 0): a quarter turn about
    // z.
    const float t = mat->transWeight;
    Vec3Set(frame[0], 1.0f - t * (y * y + z * z), t * (x * y + z * w), t * (x * z - y * w));
    Vec3Set(frame[1], t * (x * y - z * w), 1.0f - t * (x * x + z * z), t * (y * z + x * w));
    Vec3Set(frame[2], t * (x * z + y * w), t * (y * z - x * w), 1.0f - t * (x * x + y * y));
    Vec3Copy(mat->trans, frame[3]);
}

static void DObjFrameToMat(const mat4x3_t frame, DObjAnimMat *mat)
{
    AxisToQuat(frame, mat->quat);
    Vec3Copy(frame[3], mat->trans);
    // Must be derived from the new quaternion, since DObjMatToFrame scales all its products by it.
    mat->transWeight = 2.0f / Vec4LengthSq(mat->quat);
}

// The bone in the frame of the bone it hangs from.
static void DObjAttachMat(const DObjAnimMat *local, const DObjAnimMat *parent, const DObjRootAdjustMat *adjust,
                          DObjAnimMat *out)
{
    mat4x3_t child;
    DObjMatToFrame(local, child);
    mat4x3_t frame;
    if (adjust) {
        DObjAnimMat adjustMat;
        Vec4Copy(adjust->quat, adjustMat.quat);
        Vec3Copy(adjust->trans, adjustMat.trans);
        adjustMat.transWeight = 2.0f / Vec4LengthSq(adjust->quat);
        mat4x3_t adjustFrame;
        DObjMatToFrame(&adjustMat, adjustFrame);
        mat4x3_t adjusted;
        // The adjustment is applied between the bone's own pose and the parent: child, then
        // adjust, then parent. Changing the order would turn the offset into another frame.
        Mat4x3Multiply(child, adjustFrame, adjusted);
        std::memcpy(child, adjusted, sizeof(child));
    }
    DObjMatToFrame(parent, frame);
    mat4x3_t world;
    Mat4x3Multiply(child, frame, world);
    DObjFrameToMat(world, out);
}

static const DObjRootAdjustMat *DObjRootAdjustFor(const DObj *obj, int modelIndex)
{
    const DObjRootAdjustMat *mats = DObjGetRootAdjustMats(obj);
    for (int i = 0; i < obj->numRootAdjustMats; ++i) {
        if (mats[i].modelIndex == modelIndex)
            return &mats[i];
    }
    return nullptr;
}

// The duplicate bones of melded models take the matrix of the bone they meld onto.
static void DObjCopyDuplicates(const DObj *obj, DObjAnimMat *mats)
{
    // A string with no more than the part bits and its terminator holds no pairs.
    if (!obj->duplicateParts || obj->duplicatePartsSize <= DOBJ_PART_BITS_BYTES + 1)
        return;
    const auto *bytes = reinterpret_cast<const uint8_t *>(SL_ConvertToString(obj->duplicateParts));
    // Bone numbers are stored plus one so that a zero byte can end the list. The pair (6, 3)
    // copies matrix 2 onto matrix 5.
    for (const uint8_t *pair = bytes + DOBJ_PART_BITS_BYTES; pair[0]; pair += 2)
        mats[pair[0] - 1] = mats[pair[1] - 1];
}

void DObjCalcSkel(const DObj *obj, const uint32_t *partBits)
{
    // The skeleton is a cache inside the instance, so it is filled even through a const pointer.
    DObj *skelOwner = const_cast<DObj *>(obj);
    DObjAnimMat *mats = skelOwner->skel.mat;
    ASSERT(mats);
    const uint8_t *parents = DObjGetModelParents(obj);
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        const DObjAnimMat *pose = XModelGetBasePose(model);
        const int parent = parents[i];
        for (int j = 0; j < model->numBones; ++j) {
            // The first model and models without a parent bone keep their base pose. For others,
            // parent indexes the whole instance's array, so that bone must belong to a model
            // already placed.
            if (!i || parent == DOBJ_NO_BONE)
                mats[offset + j] = pose[j];
            else
                DObjAttachMat(&pose[j], &mats[parent], DObjRootAdjustFor(obj, i), &mats[offset + j]);
        }
        offset += model->numBones;
    }
    // Runs after the loop, when both bones of each pair have their matrices.
    DObjCopyDuplicates(obj, mats);
    // All bones were computed whatever partBits asked for, so all are marked ready.
    for (int word = 0; word < DOBJ_PART_BITS_WORDS; ++word)
        skelOwner->skel.partBits.skel[word] = 0xFFFFFFFFu;
}

const DObjAnimMat *DObjGetSkelMat(const DObj *obj)
{
    return obj->skel.mat;
}

bool DObjSkelAreBonesUpToDate(const DObj *obj, const uint32_t *partBits)
{
    if (!obj->skel.mat)
        return false;
    for (int word = 0; word < DOBJ_PART_BITS_WORDS; ++word) {
        // Finds bones that are wanted but not ready: 0110 wanted with 0010 ready leaves 0100, so
        // the answer is false.
        if (partBits[word] & ~obj->skel.partBits.skel[word])
            return false;
    }
    return true;
}

void DObjTracelinePartBits(const DObj *obj, uint32_t *partBits)
{
    std::memset(partBits, 0, DOBJ_PART_BITS_BYTES);
}

void DObjGeomTracelinePartBits(const DObj *obj, int contents, uint32_t *partBits)
{
    std::memset(partBits, 0, DOBJ_PART_BITS_BYTES);
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        if (!(obj->ignoreCollision & (1u << i)))
            XModelGetTraceParts(obj, i, offset, contents, partBits);
        // Advances for ignored models too, since their bones still take up places in the array.
        offset += obj->models[i]->numBones;
    }
}

void DObjTraceline(const DObj *obj, const float *start, const float *end, const void *priorityMap,
                   TraceResults *trace)
{
}

void DObjGeomTraceline(const DObj *obj, const float *start, const float *end, int contents, TraceResults *trace)
{
    const DObjAnimMat *mats = obj->skel.mat;
    ASSERT(mats);
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        if (!(obj->ignoreCollision & (1u << i))) {
            // Takes the matrices from this model's first bone on and returns a bone number within
            // the model, negative when there is no hit to record.
            const int bone = XModelTraceLineAnimated(obj, i, offset, trace, mats + offset, start, end, contents);
            if (bone >= 0) {
                trace->modelIndex = static_cast<uint16_t>(i);
                // partIndex counts over the whole instance while boneNames is per model: bone 2 of
                // a model at offset 40 is stored as part 42 but named by boneNames[2].
                trace->partIndex = static_cast<uint16_t>(offset + bone);
                trace->partName = obj->models[i]->boneNames[bone];
            }
        }
        offset += obj->models[i]->numBones;
    }
}
