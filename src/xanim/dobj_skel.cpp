/*
 * Turns the local bone matrices of one object into model-space ones, in place in the buffer its
 * skeleton record points at. A caller asks DObjSkelExists about a time stamp, supplies a buffer
 * through DObjCreateSkel on false, claims the bones it writes itself, and has DObjCalcSkel finish
 * a request set. In the record, anim marks bones that have a writer, control marks rotations about
 * the axes of bone 0, and skel marks finished bones, which later requests skip. The animated and
 * the base-pose calculation share DObjWalkModels, whose rising bone order completes a parent
 * before its children read it.
 */
#include "xanim/dobj_skel.h"

#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "ik/ik_import.h"
#include "ik/ik_pass.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"
#include "xanim/xanim_local.h"
#include "xanim/xmodel.h"

// Base-pose quaternion components are 16-bit integers: 32767 becomes 1.0 and 16384 about 0.5.
static const float DOBJ_QUAT_SCALE = 1.0f / 32767.0f;

// ---- the skeleton record -------------------------------------------------------------------------

bool DObjSkelExists(DObj *obj, int timeStamp)
{
    ASSERT(obj);
    // A zeroed record carries time stamp 0, so a request for time 0 matches it with no buffer
    // behind it; the test of mat turns that into false.
    if (obj->skel.timeStamp == timeStamp)
        return obj->skel.mat != nullptr;
    memset(&obj->skel, 0, sizeof(obj->skel));
    return false;
}

// Matrices are indexed by object bone and melded duplicates have slots too, so 160 bones take 160
// * 32 = 5120 bytes.
int DObjGetAllocSkelSize(const DObj *obj)
{
    ASSERT(obj);
    return obj->numBones * static_cast<int>(sizeof(DObjAnimMat));
}

// Bits left from an earlier buffer would declare bones finished that the new one does not hold,
// hence the asserts.
void DObjCreateSkel(DObj *obj, DObjAnimMat *buffer, int timeStamp)
{
    ASSERT(obj);
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        ASSERT(!obj->skel.partBits.anim[i]);
        ASSERT(!obj->skel.partBits.control[i]);
        ASSERT(!obj->skel.partBits.skel[i]);
    }
    obj->skel.mat = buffer;
    obj->skel.timeStamp = timeStamp;
}

// Claims are dropped as well, so outside writers have to claim and write again before the next
// DObjCalcSkel.
void DObjSkelClear(DObj *obj)
{
    ASSERT(obj->locked);
    memset(&obj->skel.partBits, 0, sizeof(obj->skel.partBits));
}

void DObjSkelClearAll(DObj *obj)
{
    memset(&obj->skel, 0, sizeof(obj->skel));
}

DObjAnimMat *DObjGetSkelMat(const DObj *obj)
{
    ASSERT(obj);
    return obj->skel.mat;
}

DObjAnimMat *DObjGetExistingSkelMat(const DObj *obj)
{
    ASSERT(obj);
    ASSERT(obj->skel.mat);
    return obj->skel.mat;
}

bool DObjSkelIsBoneUpToDate(const DObj *obj, int bone)
{
    ASSERT(static_cast<unsigned>(bone) < DOBJ_MAX_PARTS);
    return DObjPartBitsTest(obj->skel.partBits.skel, bone);
}

bool DObjSkelAreBonesUpToDate(const DObj *obj, const uint32_t *partBits)
{
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        if (partBits[i] & ~obj->skel.partBits.skel[i])
            return false;
    }
    return true;
}

// anim is raised together with skel because a finished bone counts as written: DObjClaimBone
// refuses it by its anim bit and asserts that no bone is finished without one.
void DObjSkelSetBonesUpToDate(DObj *obj, const uint32_t *partBits)
{
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        obj->skel.partBits.skel[i] |= partBits[i];
        obj->skel.partBits.anim[i] |= partBits[i];
    }
}

void DObjSkelGetAnimBits(const DObj *obj, uint32_t *partBits)
{
    memcpy(partBits, obj->skel.partBits.anim, sizeof(obj->skel.partBits.anim));
}

// ---- the hierarchy ---------------------------------------------------------------------------------

static const uint8_t *DObjDuplicateString(const DObj *obj)
{
    // The string holds 20 bytes of duplicate bits, then byte pairs (duplicate + 1, source + 1)
    // closed by a zero. The + 1 keeps bone 0 from reading as the end. The bits may contain zero
    // bytes, so strlen does not give the length.
    ASSERT(obj->duplicateParts);
    return reinterpret_cast<const uint8_t *>(SL_ConvertToString(obj->duplicateParts));
}

static const uint8_t *DObjDuplicatePairs(const DObj *obj)
{
    return DObjDuplicateString(obj) + DOBJ_PART_BITS_BYTES;
}

// The bone a duplicate copies.
static int DObjDuplicateSource(const DObj *obj, int bone)
{
    // Bone 40 melded onto bone 7 is the pair 41, 8. The caller has tested the duplicate bit, so
    // reaching the terminator means that bits and pairs disagree.
    const uint8_t *pos = DObjDuplicatePairs(obj);
    while (*pos && *pos != bone + 1)
        pos += 2;
    ASSERT(*pos);
    return pos[1] - 1;
}

// The bone whose matrix a bone is placed from, DOBJ_NO_BONE for an unattached root.
static int DObjHierarchyParent(const DObj *obj, const uint32_t *duplicates, int bone)
{
    // The duplicate test goes first: a melded bone takes its source's matrix, whatever parent its
    // own model gives it.
    if (DObjPartBitsTest(duplicates, bone))
        return DObjDuplicateSource(obj, bone);
    int modelIndex = 0;
    int offset = 0;
    const XModel *model = DObjModelOfBone(obj, bone, &modelIndex, &offset);
    const int local = bone - offset;
    // parentList has no entries for root bones and stores the distance back to the parent: with
    // offset 10, one root and bone 13, entry 2 is read, and a value of 2 there gives bone 11.
    if (local >= model->numRootBones)
        return bone - model->parentList[local - model->numRootBones];
    return DObjGetModelParents(obj)[modelIndex];
}

static void DObjDuplicateBits(const DObj *obj, uint32_t *duplicates)
{
    memcpy(duplicates, DObjDuplicateString(obj), DOBJ_PART_BITS_BYTES);
}

// Bone 0 is needed even when nobody asks for it, because control bones are turned about its axes.
static void DObjAddRootAndIKBits(DObj *obj, uint32_t *partBits)
{
    DObjPartBitsSet(partBits, 0);
    if (IKImport_IsIKEntity(obj))
        IKImport_AddIKPartBits(obj, partBits);
}

void DObjGetHierarchyBits(DObj *obj, int bone, uint32_t *partBits)
{
    ASSERT_MSG(static_cast<unsigned>(bone) < static_cast<unsigned>(obj->numBones),
               "boneIndex doesn't index obj->numBones\n\t%i not in [0, %i)", bone, obj->numBones);
    memset(partBits, 0, DOBJ_PART_BITS_BYTES);
    DObjAddRootAndIKBits(obj, partBits);
    uint32_t duplicates[DOBJ_PART_BITS_WORDS];
    DObjDuplicateBits(obj, duplicates);
    for (int b = bone; b != DOBJ_NO_BONE; b = DObjHierarchyParent(obj, duplicates, b))
        DObjPartBitsSet(partBits, b);
}

// Adds to the given set without clearing it. The root and IK bits go in before the pass, so that
// their ancestors are added too.
void DObjCompleteHierarchyBits(DObj *obj, uint32_t *partBits)
{
    DObjAddRootAndIKBits(obj, partBits);
    uint32_t duplicates[DOBJ_PART_BITS_WORDS];
    DObjDuplicateBits(obj, duplicates);
    // Parents have lower indices, so one downward pass closes the set.
    for (int b = obj->numBones - 1; b > 0; --b) {
        if (!DObjPartBitsTest(partBits, b))
            continue;
        const int parent = DObjHierarchyParent(obj, duplicates, b);
        if (parent == DOBJ_NO_BONE)
            continue;
        ASSERT(static_cast<unsigned>(parent) < obj->numBones);
        // A parent set here is met later in the same loop: bone 13 sets bone 11, and at 11 that
        // bone's own parent follows.
        DObjPartBitsSet(partBits, parent);
    }
}

// ---- claims and local setters --------------------------------------------------------------------

static bool DObjClaimBone(DObj *obj, const uint32_t *partBits, int bone)
{
    ASSERT(obj->skel.mat);
    ASSERT((bone >= 0));
    ASSERT((bone < obj->numBones));
    // The first writer wins: a bone with its anim bit set keeps the matrix it has, and the later
    // claim fails.
    if (!DObjPartBitsTest(partBits, bone) || DObjPartBitsTest(obj->skel.partBits.anim, bone))
        return false;
    ASSERT(!DObjPartBitsTest(obj->skel.partBits.skel, bone));
    DObjPartBitsSet(obj->skel.partBits.anim, bone);
    return true;
}

bool DObjClaimLocalBone(DObj *obj, const uint32_t *partBits, int bone)
{
    return DObjClaimBone(obj, partBits, bone);
}

bool DObjClaimControlBone(DObj *obj, const uint32_t *partBits, int bone)
{
    if (!DObjClaimBone(obj, partBits, bone))
        return false;
    // Set only after a successful claim, so a bone that someone else wrote is not turned about the
    // axes of bone 0.
    DObjPartBitsSet(obj->skel.partBits.control, bone);
    return true;
}

bool DObjClaimFinalBone(DObj *obj, const uint32_t *partBits, int bone)
{
    // Unlike the local claims, this one answers an index out of range with false instead of
    // asserting, which covers the tag values 254 and 255.
    if (bone < 0 || bone >= obj->numBones)
        return false;
    if (!DObjPartBitsTest(partBits, bone))
        return true;
    if (DObjPartBitsTest(obj->skel.partBits.anim, bone))
        return false;
    // anim refuses further claims; skel keeps the bone out of the set DObjCalcSkel computes, while
    // its children still read the matrix as their parent's.
    DObjPartBitsSet(obj->skel.partBits.anim, bone);
    DObjPartBitsSet(obj->skel.partBits.skel, bone);
    return true;
}

// Degrees (pitch, yaw, roll) to a quaternion from the half angles.
static void DObjAnglesToQuat(const float *angles, float *quat)
{
    // This is pi / 360. The result is yaw about z times pitch about y times roll about x, so roll
    // acts first; angles (0, 90, 0) give (0, 0, 0.7071, 0.7071).
    const float halfDegToRad = 0.008726646f;
    const float pitch = angles[0] * halfDegToRad;
    const float yaw = angles[1] * halfDegToRad;
    const float roll = angles[2] * halfDegToRad;
    const float sp = std::sin(pitch);
    const float cp = std::cos(pitch);
    const float sy = std::sin(yaw);
    const float cy = std::cos(yaw);
    const float sr = std::sin(roll);
    const float cr = std::cos(roll);
    quat[0] = sr * cy * cp - cr * sy * sp;
    quat[1] = sr * sy * cp + cr * cy * sp;
    quat[2] = cr * sy * cp - sr * cy * sp;
    quat[3] = cr * cy * cp + sr * sy * sp;
}

// Takes no claim itself and does not check the range of bone. Writing to a finished bone would put
// a local matrix among model-space ones. Without a buffer nothing happens.
void DObjSetLocalBoneMatrix(DObj *obj, const float *trans, const float *angles, int bone)
{
    DObjAnimMat *mat = obj->skel.mat;
    if (!mat)
        return;
    mat += bone;
    if (angles) {
        DObjAnglesToQuat(angles, mat->quat);
    } else {
        mat->quat[0] = 0.0f;
        mat->quat[1] = 0.0f;
        mat->quat[2] = 0.0f;
        mat->quat[3] = 1.0f;
    }
    DObjSetBoneTrans(mat, trans);
}

bool DObjSetLocalBone(DObj *obj, const uint32_t *partBits, int bone, const float *trans, const float *angles)
{
    if (!DObjClaimLocalBone(obj, partBits, bone))
        return false;
    DObjSetLocalBoneMatrix(obj, trans, angles, bone);
    return true;
}

// Tags 254 (not looked up) and 255 (absent) name no bone.
static bool DObjTagNamesBone(int bone)
{
    if (bone < DOBJ_BONE_NOT_LOOKED_UP)
        return true;
    ASSERT_MSG(bone == DOBJ_BONE_NOT_LOOKED_UP || bone == DOBJ_NO_BONE, "(boneIndex) = %i", bone);
    return false;
}

void DObjSetLocalTag(DObj *obj, const uint32_t *partBits, int bone, const float *trans, const float *angles)
{
    if (DObjTagNamesBone(bone))
        DObjSetLocalBone(obj, partBits, bone, trans, angles);
}

void DObjSetControlTagAngles(DObj *obj, const uint32_t *partBits, int bone, const float *angles)
{
    if (!DObjTagNamesBone(bone) || !DObjClaimControlBone(obj, partBits, bone))
        return;
    // The translation is an offset that DObjCalcChildBone adds to the model's localTrans, so zero
    // leaves a child bone in its place and only turns it.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    DObjSetLocalBoneMatrix(obj, zero, angles, bone);
}

void DObjSetBoneTrans(DObjAnimMat *mat, const float *trans)
{
    mat->trans[0] = trans[0];
    mat->trans[1] = trans[1];
    mat->trans[2] = trans[2];
    // A placeholder while the matrix is local; DObjFixWeight derives the real weight when the walk
    // computes the bone.
    mat->transWeight = 0.0f;
}

// ---- the calculation -----------------------------------------------------------------------------

// a * b, parent on the left.
void DObjQuatMul(const float *a, const float *b, float *out)
{
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    const float z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// The bone's rotation under its parent's: P * q, or for a control bone R * (q * (R* * P)) with R
// the rotation of bone 0, so that a control rotation turns about the object's own axes.
static void DObjRotateUnder(const float *parent, const float *root, bool control, float *quat)
{
    if (!control) {
        DObjQuatMul(parent, quat, quat);
        return;
    }
    // The conjugate serves as the inverse, which leaves the product longer by |root|^2 when root
    // is not of unit length; the weight DObjFixWeight computes next cancels that. With quat the
    // identity, the result is the parent's rotation, as for an ordinary bone.
    const float conjugate[4] = {-root[0], -root[1], -root[2], root[3]};
    float inRoot[4];
    DObjQuatMul(conjugate, parent, inRoot);
    DObjQuatMul(quat, inRoot, quat);
    DObjQuatMul(root, quat, quat);
}

// The quaternion keeps its length and the weight makes up for it: |quat|^2 = 1 gives 2, |quat|^2 =
// 4 gives 0.5. It has to run after the last change to quat and before a child passes the matrix to
// DObjCarry.
void DObjFixWeight(DObjAnimMat *mat)
{
    const float q2 = mat->quat[0] * mat->quat[0] + mat->quat[1] * mat->quat[1] + mat->quat[2] * mat->quat[2] +
                     mat->quat[3] * mat->quat[3];
    if (q2 > 0.001f) {
        mat->transWeight = 2.0f / q2;
    } else {
        // x, y and z stay as they are, tiny beside a w of 1. A NaN sum also fails the comparison
        // and lands here; a NaN left in x, y or z is dealt with by DObjRefuseNaNBone.
        mat->quat[3] = 1.0f;
        mat->transWeight = 2.0f;
    }
}

// out = R(parent) * v + parent's translation.
static void DObjCarry(const DObjAnimMat *parent, const float *v, float *out)
{
    float rotation[3][3];
    DObjAnimMatRotation(parent, rotation);
    float result[3];
    for (int row = 0; row < 3; ++row)
        result[row] = rotation[row][0] * v[0] + rotation[row][1] * v[1] + rotation[row][2] * v[2] + parent->trans[row];
    // The temporary is needed because DObjCalcAttachedRoot passes the bone's translation as both v
    // and out.
    memcpy(out, result, sizeof(result));
}

// What one walk over the models reads: the bones to compute and their control bits as they
// stood when the walk began, whether IK runs, and the bits that say a parent is already final
// and written.
struct DObjSkelWalk {
    DObj *obj;
    DObjAnimMat *mat;
    uint32_t calc[DOBJ_PART_BITS_WORDS];
    uint32_t control[DOBJ_PART_BITS_WORDS];
    bool runIK;
    // The object's live sets in DObjCalcSkel, a copy of the request in DObjCalcBaseSkel.
    const DSkelPartBits *done;
    bool reportedNaN;
};

static bool DObjWalkIsControl(const DObjSkelWalk *walk, int bone)
{
    return DObjPartBitsTest(walk->control, bone);
}

// The request is marked finished before the walk starts, so the skel bit shows only that the
// parent was requested or finished earlier; that its matrix is written by now rests on the rising
// bone order.
static void DObjAssertFinal(const DObjSkelWalk *walk, int bone)
{
    ASSERT(DObjPartBitsTest(walk->done->skel, bone));
    ASSERT(DObjPartBitsTest(walk->done->anim, bone));
}

// The adjustment goes onto the local matrix first, then the parent carries the result into model
// space. The adjustment's rotation multiplies quat only; the two translations are simply added.
static void DObjCalcAttachedRoot(const DObjSkelWalk *walk, int bone, int parent, const DObjRootAdjustMat *adjust)
{
    ASSERT_MSG(parent < bone, "(modelParent < boneIndex)");
    DObjAssertFinal(walk, parent);
    DObjAnimMat *mat = &walk->mat[bone];
    const DObjAnimMat *parentMat = &walk->mat[parent];
    if (adjust) {
        for (int i = 0; i < 3; ++i)
            mat->trans[i] += adjust->trans[i];
        DObjQuatMul(adjust->quat, mat->quat, mat->quat);
    }
    const bool control = DObjWalkIsControl(walk, bone);
    if (control)
        DObjAssertFinal(walk, 0);
    DObjRotateUnder(parentMat->quat, walk->mat[0].quat, control, mat->quat);
    DObjFixWeight(mat);
    DObjCarry(parentMat, mat->trans, mat->trans);
}

static void DObjCalcChildBone(const DObjSkelWalk *walk, const XModel *model, int offset, int bone)
{
    // Root bones have no entry in parentList or localTrans, so k counts from the first bone after
    // them.
    const int k = bone - offset - model->numRootBones;
    const int parent = bone - model->parentList[k];
    DObjAssertFinal(walk, parent);
    DObjAnimMat *mat = &walk->mat[bone];
    const DObjAnimMat *parentMat = &walk->mat[parent];
    const bool control = DObjWalkIsControl(walk, bone);
    if (control)
        DObjAssertFinal(walk, 0);
    DObjRotateUnder(parentMat->quat, walk->mat[0].quat, control, mat->quat);
    DObjFixWeight(mat);
    // An animated offset of (0, 0, 1) on a bone with localTrans (5, 0, 0) gives (5, 0, 1) in the
    // parent's frame.
    float local[3];
    for (int i = 0; i < 3; ++i)
        local[i] = mat->trans[i] + model->localTrans[k][i];
    DObjCarry(parentMat, local, mat->trans);
}

// Copies the duplicates that belong to the model ending at end; returns the pair cursor after them.
static const uint8_t *DObjCopyDuplicates(DObjAnimMat *mat, const uint8_t *pos, int end)
{
    // The pairs have to be sorted by duplicate for one cursor to serve the whole walk. With end
    // 20, a first byte of 20 (bone 19) is copied, while 21 (bone 20) waits for the next model.
    for (; *pos && *pos - 1 < end; pos += 2) {
        const int duplicate = pos[0] - 1;
        const int source = pos[1] - 1;
        ASSERT_MSG(source < duplicate, "(parentIndex < boneIndex)");
        // Copied whether requested or not. A requested duplicate has its source in the closed
        // request set; an unrequested one gets no skel bit and so is not taken for finished.
        mat[duplicate] = mat[source];
    }
    return pos;
}

// True when a bone numbered 32 or higher is a control bone, in which case the walk skips IK;
// control bones 0 to 31 do not count.
static bool DObjHighControlBones(const DObjSkelWalk *walk)
{
    return (walk->control[1] | walk->control[2] | walk->control[3] | walk->control[4]) != 0;
}

// Rotations need not be of unit length, so their lengths multiply down a chain of bones: additive
// blends that lengthen every bone of a long chain overflow the float range and leave bones that
// are no number. Such a bone is reported (once a walk) and repaired, so that nothing that reads
// the skeleton takes it.
static void DObjRefuseNaNBone(DObjSkelWalk *walk, int bone, int modelIndex, const XModel *model)
{
    // This runs right after the bone is computed, so its children start from the repaired matrix.
    // Weight 2 fits an identity quaternion of unit length.
    if (!DObjAnimMatRepairNaN(&walk->mat[bone], 2.0f))
        return;
    if (!walk->reportedNaN)
        Com_PrintError(CON_CHANNEL_ANIM, "bone %d of model %d: '%s' is not a number\n", bone, modelIndex, model->name);
    walk->reportedNaN = true;
}

// Duplicates are filled before the model's own bones, since those may hang on them; a duplicate's
// source therefore has to lie in an earlier model.
static void DObjWalkModels(DObjSkelWalk *walk)
{
    DObj *obj = walk->obj;
    const uint8_t *parents = DObjGetModelParents(obj);
    const DObjRootAdjustMat *adjustments = DObjGetRootAdjustMats(obj);
    int nextAdjust = 0;
    const uint8_t *pos = DObjDuplicatePairs(obj);
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        const int end = offset + model->numBones;
        pos = DObjCopyDuplicates(walk->mat, pos, end);
        // IK is called at most once a walk, while the bones still to be computed hold local
        // matrices.
        if (!i && walk->runIK && IKImport_IsIKEntity(obj) && !DObjHighControlBones(walk)) {
            const uint32_t calc[DOBJ_PART_BITS_WORDS] = {walk->calc[0], walk->calc[1], walk->calc[2], walk->calc[3],
                                                         walk->calc[4]};
            // entnum stores the entity number plus one.
            IK_UpdateBones(obj->entnum - 1, obj, true, calc);
        }
        const DObjRootAdjustMat *adjust = nullptr;
        // Adjustments have to come in rising modelIndex, one per model: with entries for models 2
        // and 5, the cursor waits at the first through models 0 and 1 and moves on at 2. An entry
        // out of order would hold up those after it.
        if (nextAdjust < obj->numRootAdjustMats && adjustments[nextAdjust].modelIndex == i)
            adjust = &adjustments[nextAdjust++];
        const int parent = parents[i];
        DObjPartBitsForEach(walk->calc, offset, end, [&](int bone) {
            if (bone < offset + model->numRootBones) {
                // An unattached root's local matrix is already its model-space one, so just the
                // weight is missing.
                if (parent == DOBJ_NO_BONE)
                    DObjFixWeight(&walk->mat[bone]);
                else
                    DObjCalcAttachedRoot(walk, bone, parent, adjust);
            } else {
                DObjCalcChildBone(walk, model, offset, bone);
            }
            DObjRefuseNaNBone(walk, bone, i, model);
        });
        offset = end;
    }
    // A pair left over would name a duplicate beyond the last model's bones.
    ASSERT_MSG(!*pos, "(!(*pos))");
}

// A bone both melded and claimed as a control bone keeps its copy; the control rotation is lost.
static void DObjReportControlMeldConflict(const DObj *obj, const uint32_t *duplicates, const uint32_t *control)
{
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        const uint32_t both = duplicates[i] & control[i];
        if (!both)
            continue;
        DObjDisplay(obj);
        // Just the first such bone is named: 0x20000000 in word 1 has two leading zeros, which
        // gives 32 + 2 = bone 34.
        Com_PrintError(CON_CHANNEL_ANIM, "control/meld conflict on bone %d - see the console log for details\n",
                       i * 32 + __builtin_clz(both));
        return;
    }
}

// partBits has to be closed under the hierarchy, as by DObjCompleteHierarchyBits: missing parents
// are asserted on, not added. Repeated calls for one time stamp compute only what earlier ones
// left.
void DObjCalcSkel(DObj *obj, const uint32_t *partBits)
{
    XAnimProfileEvent event("DObjCalcSkel");
    ASSERT(obj->skel.mat);
    uint32_t ignore[DOBJ_PART_BITS_WORDS];
    uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        // A set bit means nothing to compute: the bone is not requested, or is finished already.
        // When that holds for all bones, evaluation and walk are both skipped.
        ignore[i] = ~partBits[i] | obj->skel.partBits.skel[i];
        all &= ignore[i];
    }
    if (all != 0xFFFFFFFFu) {
        XAnimEvalSkeleton(obj, partBits);
        uint32_t duplicates[DOBJ_PART_BITS_WORDS];
        DObjDuplicateBits(obj, duplicates);
        DObjSkelWalk walk = {obj, obj->skel.mat, {}, {}, true, &obj->skel.partBits, false};
        for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
            // Marked before the walk because DObjAssertFinal reads these bits. ignore had to be
            // taken earlier, since from here on the new bones look finished.
            obj->skel.partBits.skel[i] |= partBits[i];
            walk.control[i] = obj->skel.partBits.control[i];
            // Duplicates are left out because DObjCopyDuplicates fills them.
            walk.calc[i] = ~(ignore[i] | duplicates[i]);
        }
        DObjReportControlMeldConflict(obj, duplicates, walk.control);
        DObjWalkModels(&walk);
    }
}

static void DObjFillBasePose(const DObj *obj, DObjAnimMat *mat, const uint32_t *partBits)
{
    int bone = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        for (int j = 0; j < model->numBones; ++j, ++bone) {
            DObjAnimMat *out = &mat[bone];
            // Zero translation leaves a child at its localTrans. A child that is not requested
            // keeps a zero quaternion, and the walk does not compute it.
            memset(out, 0, sizeof(*out));
            if (j < model->numRootBones) {
                out->quat[3] = 1.0f;
            } else if (DObjPartBitsTest(partBits, bone)) {
                const int16_t *q = model->localQuats[j - model->numRootBones];
                for (int c = 0; c < 4; ++c)
                    out->quat[c] = q[c] * DOBJ_QUAT_SCALE;
            }
        }
    }
}

// partBits has to be closed here too. The object's own skeleton record is neither read nor
// written, so no buffer needs to be attached.
void DObjCalcBaseSkel(DObj *obj, DObjAnimMat *mat, const uint32_t *partBits)
{
    ASSERT(obj);
    ASSERT(mat);
    DObjFillBasePose(obj, mat, partBits);
    uint32_t duplicates[DOBJ_PART_BITS_WORDS];
    DObjDuplicateBits(obj, duplicates);
    DSkelPartBits done = {};
    // The request doubles as the finished set to satisfy the parent asserts; control stays empty
    // and IK is off.
    memcpy(done.anim, partBits, sizeof(done.anim));
    memcpy(done.skel, partBits, sizeof(done.skel));
    DObjSkelWalk walk = {obj, mat, {}, {}, false, &done, false};
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
        walk.calc[i] = partBits[i] & ~duplicates[i];
    DObjWalkModels(&walk);
}

void DObjGetBasePoseMatrix(DObj *obj, int bone, DObjAnimMat *out)
{
    ASSERT(out);
    ASSERT_MSG(static_cast<unsigned>(bone) < static_cast<unsigned>(obj->numBones),
               "boneIndex doesn't index obj->numBones\n\t%i not in [0, %i)", bone, obj->numBones);
    const XModel *first = obj->models[0];
    // The first model's bones come straight from its stored pose; those of later models depend on
    // what they are attached or melded to and have to be computed.
    if (bone < first->numBones) {
        if (first->basePose) {
            *out = first->basePose[bone];
            return;
        }
        // The default model keeps no base pose: its one bone is a root at the origin.
        memset(out, 0, sizeof(*out));
        out->quat[3] = 1.0f;
        out->transWeight = 2.0f;
        return;
    }
    // Just the bone's chain is requested, along with bone 0 and any IK bones, but mats is indexed
    // by object bone and so has room for the maximum.
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    DObjGetHierarchyBits(obj, bone, partBits);
    DObjAnimMat mats[DOBJ_MAX_PARTS];
    DObjCalcBaseSkel(obj, mats, partBits);
    *out = mats[bone];
}

// The result applies to row vectors: v times the three rows, plus the last row. The rows hold the
// forward rotation for column vectors; using it from the other side transposes it, which inverts a
// rotation. transWeight has to be final: the 0 that DObjSetBoneTrans leaves would give no rotation
// at all.
void DObjAnimMatToInverseMat(const DObjAnimMat *mat, float out[4][3])
{
    ASSERT(!std::isnan(mat->quat[0]) && !std::isnan(mat->quat[1]) && !std::isnan(mat->quat[2]) &&
           !std::isnan(mat->quat[3]));
    ASSERT(!std::isnan(mat->transWeight));
    const float x = mat->quat[0];
    const float y = mat->quat[1];
    const float z = mat->quat[2];
    const float w = mat->quat[3];
    const float t = mat->transWeight;
    const float xx = x * x * t;
    const float yy = y * y * t;
    const float zz = z * z * t;
    const float xy = x * y * t;
    const float xz = x * z * t;
    const float yz = y * z * t;
    const float wx = w * x * t;
    const float wy = w * y * t;
    const float wz = w * z * t;
    out[0][0] = 1.0f - (yy + zz);
    out[0][1] = xy - wz;
    out[0][2] = xz + wy;
    out[1][0] = xy + wz;
    out[1][1] = 1.0f - (xx + zz);
    out[1][2] = yz - wx;
    out[2][0] = xz - wy;
    out[2][1] = yz + wx;
    out[2][2] = 1.0f - (xx + yy);
    const float *p = mat->trans;
    // The bone's position goes through the inverse rotation and is negated. For a quarter turn
    // about z and p = (10, 0, 0), the rows are (0, -1, 0), (1, 0, 0), (0, 0, 1) and this one
    // becomes (0, 10, 0), so p itself maps to the origin.
    for (int j = 0; j < 3; ++j)
        out[3][j] = -(p[0] * out[0][j] + p[1] * out[1][j] + p[2] * out[2][j]);
}
