#include "cgame/cg_entity_bounds.h"

#include <cmath>

#include "cgame/cg_services_entities.h"
#include "qcommon/cm_local.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

static bool CG_IsVehicleBoxType(int eType)
{
    return eType == ET_HELICOPTER || eType == ET_PLANE || eType == ET_VEHICLE || eType == ET_VEHICLE_CORPSE;
}

// The brush model's bounds; an index the map lacks (it comes with the snapshot) gives an empty box.
static void CG_BrushModelBounds(uint32_t index, vec3_t mins, vec3_t maxs)
{
    if (index >= cm.numSubModels) {
        Vec3Clear(mins);
        Vec3Clear(maxs);
        return;
    }
    CM_ModelBounds(index, mins, maxs);
}

// The packed box comes back one unit smaller on every side; a vehicle's is a cube around its
// packed centre height.
static void CG_UnpackSolid(int eType, uint32_t solid, vec3_t mins, vec3_t maxs)
{
    const float x = static_cast<float>(solid & 0xFF);
    const float second = static_cast<float>((solid >> 8) & 0xFF);
    if (CG_IsVehicleBoxType(eType)) {
        const float zc = second - 128.0f;
        Vec3Set(mins, -x, -x, zc - x);
        Vec3Set(maxs, x, x, zc + x);
        return;
    }
    const float zu = static_cast<float>((solid >> 16) & 0xFF) - 32.0f;
    Vec3Set(mins, 1.0f - x, 1.0f - x, 2.0f - second);
    Vec3Set(maxs, x - 1.0f, x - 1.0f, zu - 1.0f);
}

// The axis-aligned box around the box mins..maxs turned by the axis and moved to the origin.
static void CG_TurnedBoxBounds(const vec3_t mins, const vec3_t maxs, const vec3_t axis[3], const vec3_t origin,
                               vec3_t absMins, vec3_t absMaxs)
{
    vec3_t centre, half;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
        half[i] = (maxs[i] - mins[i]) * 0.5f;
    }
    for (int j = 0; j < 3; ++j) {
        float at = origin[j];
        float extent = 0.0f;
        for (int i = 0; i < 3; ++i) {
            at += centre[i] * axis[i][j];
            extent += half[i] * std::fabs(axis[i][j]);
        }
        absMins[j] = at - extent;
        absMaxs[j] = at + extent;
    }
}

void CG_GetEntityLocalBounds(const centity_t *cent, vec3_t mins, vec3_t maxs, vec3_t absMins, vec3_t absMaxs)
{
    ASSERT(cent);
    ASSERT(mins && maxs);
    const entity_state_t &state = cent->nextState;
    ASSERT(state.solid != 0);
    const uint32_t solid = static_cast<uint32_t>(state.solid);
    if (solid == CG_SOLID_BMODEL)
        CG_BrushModelBounds(state.index, mins, maxs);
    else
        CG_UnpackSolid(state.eType, solid, mins, maxs);
    if (!absMins || !absMaxs)
        return;
    vec3_t axis[3];
    AnglesToAxis(cent->pose.angles, axis);
    CG_TurnedBoxBounds(mins, maxs, axis, cent->pose.origin, absMins, absMaxs);
}
