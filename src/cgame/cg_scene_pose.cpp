#include "cgame/cg_scene_pose.h"

#include "cgame/cg_pose.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_ragdoll_queries.h"
#include "universal/assertive.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"

void CG_GetPoseOrigin(const cpose_t *pose, float out[3])
{
    ASSERT(pose);
    Vec3Copy(pose->origin, out);
}

void CG_GetPoseBounds(const cpose_t *pose, float mins[3], float maxs[3])
{
    ASSERT(pose);
    Vec3Copy(pose->absMin, mins);
    Vec3Copy(pose->absMax, maxs);
}

void CG_GetPoseQuat(const cpose_t *pose, float out[4])
{
    ASSERT(pose);
    AnglesToQuat(pose->angles, out);
}

void CG_QueueScenePoseWork(cpose_t *pose, int)
{
    ASSERT(pose);
}

const DObjAnimMat *CG_DObjCalcScenePose(const cpose_t *pose, DObj *obj, const uint32_t *partBits)
{
    ASSERT(pose);
    return CG_DObjCalcPose(pose, obj, partBits);
}
