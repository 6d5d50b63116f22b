#include "cgame/cg_physics_launch.h"

#include <cmath>

#include "DynEntity/dynent_client.h"
#include "cgame/cg_local.h"
#include "universal/com_quat.h"
#include "xanim/xmodel.h"

namespace {

bool Finite3(const vec3_t v)
{
    return !v || (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
}

} // namespace

int CG_LaunchPhysicsModel(int localClientNum, XModel *model, const vec3_t origin, const vec3_t angles,
                          const vec3_t launchPoint, const vec3_t launchVector, int launchKind)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !model || !model->physPreset || !origin ||
        !angles || !launchVector || !Finite3(origin) || !Finite3(angles) || !Finite3(launchPoint) ||
        !Finite3(launchVector))
        return -1;
    vec4_t quat;
    AnglesToQuat(angles, quat);
    return DynEntCl_Create(model, quat, origin, launchPoint, launchVector, launchKind, nullptr);
}
