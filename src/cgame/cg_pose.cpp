#include "cgame/cg_pose.h"

#include <atomic>
#include <cmath>

#include "client/cl_skel.h"
#include "cgame/cg_services_entities.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/dobj_utils.h"

namespace {

// Places the first model's root bones at the pose in world space; a root another controller
// of this pass set is carried there from its own local transform.
void BaseOriginController(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits,
                          const uint32_t *savedCalculated)
{
    const int rootBoneCount = DObjGetRootBoneCount(obj);
    ASSERT_MSG(rootBoneCount, "(rootBoneCount)");
    DObjAnimMat *mat = DObjGetSkelMat(obj);
    if (!mat)
        return;
    float q[4];
    AnglesToQuat(pose->angles, q);
    float weight;
    const float lengthSq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (lengthSq <= 0.001f) {
        q[3] = 1.0f;
        weight = 2.0f;
    } else {
        weight = 2.0f / lengthSq;
    }
    for (int bone = 0; bone < rootBoneCount; ++bone) {
        if (DObjPartBitsTest(savedCalculated, bone) || !DObjPartBitsTest(partBits, bone))
            continue;
        DObjAnimMat *root = &mat[bone];
        if (DObjClaimLocalBone(obj, partBits, bone)) {
            for (int i = 0; i < 4; ++i)
                root->quat[i] = q[i];
            DObjSetBoneTrans(root, pose->origin);
            continue;
        }
        float rotated[4];
        DObjQuatMul(q, root->quat, rotated);
        vec3_t axis[3];
        QuatToAxisScaled(q, weight, axis);
        vec3_t trans;
        for (int j = 0; j < 3; ++j)
            trans[j] = pose->origin[j] + root->trans[0] * axis[0][j] + root->trans[1] * axis[1][j] +
                       root->trans[2] * axis[2][j];
        for (int i = 0; i < 4; ++i)
            root->quat[i] = rotated[i];
        DObjSetBoneTrans(root, trans);
    }
}

} // namespace

void CG_DObjMarkClientInstance(DObj *obj)
{
    if (!DObjIsServerOrNoClient(obj))
        DObjSetNotIKEntity(obj, true);
}

const DObjAnimMat *CG_DObjCalcPose(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    ASSERT_MSG(obj, "(obj)");
    ASSERT_MSG(pose, "(remote_pose)");
    DObjLock(obj);
    CG_DObjMarkClientInstance(obj);
    DObjAnimMat *mat = nullptr;
    if (!CL_GetDObjSkeleton(obj, partBits, &mat)) {
        CG_DoControllers(pose, obj, partBits);
        DObjCalcSkel(obj, partBits);
        ASSERT(DObjSkelAreBonesUpToDate(obj, partBits));
    }
    DObjUnlock(obj);
    return mat;
}

void CG_DoControllers(const ClientEntityPose *pose, DObj *obj, const uint32_t *partBits)
{
    uint32_t savedCalculated[DOBJ_PART_BITS_WORDS];
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
        savedCalculated[i] = obj->skel.partBits.skel[i];
    BaseOriginController(pose, obj, partBits, savedCalculated);
}

int CG_PoseRequestSkin(ClientEntityPose *pose)
{
    ASSERT_MSG(pose, "(pose)");
    std::atomic_ref<int32_t> request(pose->skinRequest);
    int32_t expected = 0;
    request.compare_exchange_strong(expected, 1);
    return expected;
}

void CG_PoseSetSkinDone(ClientEntityPose *pose)
{
    ASSERT_MSG(pose, "(pose)");
    pose->skinRequest = 2;
}

void CG_DObjCalcBone(const ClientEntityPose *pose, DObj *obj, int boneIndex)
{
    ASSERT(obj && pose);
    ASSERT(boneIndex >= 0 && boneIndex < DObjGetNumBones(obj));
    CG_DObjMarkClientInstance(obj);
    uint32_t partBits[DOBJ_PART_BITS_WORDS] = {};
    DObjGetHierarchyBits(obj, boneIndex, partBits);
    CG_DObjCalcPose(pose, obj, partBits);
}

int CG_DObjGetWorldBoneMatrix(const ClientEntityPose *pose, DObj *obj, int boneIndex, vec3_t axis[3], vec3_t origin)
{
    if (boneIndex < 0 || boneIndex >= DObjGetNumBones(obj))
        return 0;
    CG_DObjCalcBone(pose, obj, boneIndex);
    const DObjAnimMat *mat = DObjGetSkelMat(obj);
    if (!mat || !DObjSkelIsBoneUpToDate(obj, boneIndex))
        return 0;
    mat += boneIndex;
    ASSERT(!std::isnan(mat->quat[0]) && !std::isnan(mat->quat[1]) && !std::isnan(mat->quat[2]) &&
           !std::isnan(mat->quat[3]) && !std::isnan(mat->transWeight));
    QuatToAxisScaled(mat->quat, mat->transWeight, axis);
    for (int i = 0; i < 3; ++i)
        origin[i] = mat->trans[i];
    return 1;
}

int CG_DObjGetWorldTagMatrix(const ClientEntityPose *pose, DObj *obj, unsigned int tagName, vec3_t axis[3],
                             vec3_t origin)
{
    uint8_t boneIndex = 254;
    if (!tagName || !DObjGetBoneIndex(obj, tagName, &boneIndex))
        return 0;
    return CG_DObjGetWorldBoneMatrix(pose, obj, boneIndex, axis, origin);
}

int CG_DObjGetWorldTagPos(const ClientEntityPose *pose, DObj *obj, unsigned int tagName, vec3_t origin)
{
    vec3_t axis[3];
    return CG_DObjGetWorldTagMatrix(pose, obj, tagName, axis, origin);
}
