/*
 * Gives the renderer's scene a pose's placement, bounds, rotation and skeleton, and turns its
 * pending skin request into queued renderer work, the one step here that writes to the pose.
 */
#include "cgame/cg_scene_pose.h"

#include <atomic>

#include "cgame/cg_pose.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_workercmds_glue.h"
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

void CG_QueueScenePoseWork(cpose_t *pose, GfxSceneEntity *sceneEnt)
{
    ASSERT(pose);
    ASSERT(sceneEnt);
    // The request is one-shot: taken by this add, made again by this frame's visibility.
    const int32_t request = std::atomic_ref<int32_t>(pose->skinRequest).exchange(0);
    // Any other value, such as the 0 left by an earlier add, queues nothing, so an entity added
    // twice for one request gets its work once.
    if (request == 1)
        R_QueueDObjSkel(sceneEnt);
    else if (request == 2)
        R_QueueDObjSkin(sceneEnt);
}

const DObjAnimMat *CG_DObjCalcScenePose(const cpose_t *pose, DObj *obj, const uint32_t *partBits)
{
    ASSERT(pose);
    return CG_DObjCalcPose(pose, obj, partBits);
}
