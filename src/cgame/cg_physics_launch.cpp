/*
 * Checks a launch request and passes it on to the dynamic entities with the angles turned into a
 * quaternion.
 */
#include "cgame/cg_physics_launch.h"

#include "DynEntity/dynent_client.h"
#include "cgame/cg_local.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

int CG_LaunchPhysicsModel(int localClientNum, XModel *model, const vec3_t origin, const vec3_t angles,
                          const vec3_t launchPoint, const vec3_t launchVector, int launchKind)
{
    // launchPoint alone may be null, so it is tested only when given; a request that fails creates
    // nothing.
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !model || !model->physPreset || !origin ||
        !angles || !launchVector || !Vec3IsFinite(origin) || !Vec3IsFinite(angles) ||
        (launchPoint && !Vec3IsFinite(launchPoint)) || !Vec3IsFinite(launchVector))
        return -1;
    vec4_t quat;
    AnglesToQuat(angles, quat);
    return DynEntCl_Create(model, quat, origin, launchPoint, launchVector, launchKind, nullptr);
}
