/*
 * Answers the renderer's questions about client dynamic entities by id (model, brush, sphere,
 * placement, world box) and links them to visibility and primary lights. The queries first check
 * the id against the collision map's count for its draw type, and those that read a pose refuse
 * NaN or infinite values, so callers must test the result. Linking and unlinking check only the
 * world and the draw type, not the id.
 */
#include "gfx_d3d/r_dynent.h"

#include <cmath>
#include <cstring>

#include "DynEntity/dynent.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_model.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_scene.h"
#include "universal/com_quat.h"

namespace {

// A client dynamic entity of that draw type the collision map holds.
bool ClientDynEnt(int dynEntId, int drawType)
{
    // Tested first so that DynEntGetClientCollType sees only these two types. Each type has its
    // own count, so an id means nothing without its draw type.
    if (drawType != DYNENT_DRAW_MODEL && drawType != DYNENT_DRAW_BRUSH)
        return false;
    return dynEntId >= 0 && dynEntId < DynEnt_GetEntityCount(DynEntGetClientCollType(drawType));
}

bool Finite(const float *v, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

} // namespace

// The model comes from the caller; only the placement is read from the entity.
bool R_ResolveDynEntModelDrawInfo(int dynEntId, const XModel *model, uint32_t *drawInfo)
{
    if (!model || !ClientDynEnt(dynEntId, DYNENT_DRAW_MODEL))
        return false;
    const DynEntityPose *pose = DynEnt_GetClientPose(dynEntId, DYNENT_DRAW_MODEL);
    if (!Finite(pose->quat, 4) || !Finite(pose->origin, 3))
        return false;
    GfxPlacement placement;
    std::memcpy(placement.quat, pose->quat, sizeof(placement.quat));
    std::memcpy(placement.origin, pose->origin, sizeof(placement.origin));
    return R_ResolveSceneModelDrawInfo(drawInfo, model, nullptr, nullptr, &placement, 1.0f, 0);
}

bool R_DynEntPoseSphere(int dynEntId, int drawType, float centre[3], float *radius)
{
    // Cleared before any check, so a failed call leaves a zero sphere. A radius of exactly 0 still
    // succeeds.
    centre[0] = centre[1] = centre[2] = 0.0f;
    *radius = 0.0f;
    if (!ClientDynEnt(dynEntId, drawType))
        return false;
    const DynEntityPose *pose = DynEnt_GetClientPose(dynEntId, drawType);
    if (!Finite(pose->origin, 3) || !std::isfinite(pose->radius) || pose->radius < 0.0f)
        return false;
    std::memcpy(centre, pose->origin, sizeof(pose->origin));
    *radius = pose->radius;
    return true;
}

const XModel *R_DynEntModel(int dynEntId)
{
    if (!ClientDynEnt(dynEntId, DYNENT_DRAW_MODEL))
        return nullptr;
    return DynEnt_GetModel(DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_MODEL),
                           DynEnt_GetClientEntity(dynEntId, DYNENT_DRAW_MODEL));
}

const GfxBrushModel *R_DynEntBrushModel(int dynEntId)
{
    if (!ClientDynEnt(dynEntId, DYNENT_DRAW_BRUSH) || !rgp.world || !rgp.world->models)
        return nullptr;
    const DynEntityDef *def = DynEnt_GetEntityDef(dynEntId, DYNENT_DRAW_BRUSH);
    // Brush 0 is the world itself; a map's definition naming past the world's brushes draws none.
    if (!def || def->xModel || def->brushModel == 0 || def->brushModel >= rgp.world->modelCount)
        return nullptr;
    // With a modelCount of 5, indices 1 to 4 get this far.
    return &rgp.world->models[def->brushModel];
}

// On failure the placement is left unwritten.
bool R_DynEntBrushPlacement(int dynEntId, GfxPlacement *placement)
{
    if (!ClientDynEnt(dynEntId, DYNENT_DRAW_BRUSH))
        return false;
    const DynEntityPose *pose = DynEnt_GetClientPose(dynEntId, DYNENT_DRAW_BRUSH);
    if (!pose || !Finite(pose->quat, 4) || !Finite(pose->origin, 3))
        return false;
    std::memcpy(placement->quat, pose->quat, sizeof(placement->quat));
    std::memcpy(placement->origin, pose->origin, sizeof(placement->origin));
    return true;
}

bool R_DynEntBrushBounds(int dynEntId, const GfxBrushModel *bmodel, float mins[3], float maxs[3])
{
    GfxPlacement placement{};
    if (!bmodel || !R_DynEntBrushPlacement(dynEntId, &placement) || !Finite(bmodel->mins, 3) ||
        !Finite(bmodel->maxs, 3))
        return false;
    const float lenSq = placement.quat[0] * placement.quat[0] + placement.quat[1] * placement.quat[1] +
                        placement.quat[2] * placement.quat[2] + placement.quat[3] * placement.quat[3];
    // The quaternion need not be unit length, but a zero one has no direction. Finite components
    // can still overflow when squared, as 1e20 does, hence the second test.
    if (!(lenSq > 0.0f) || !std::isfinite(lenSq))
        return false;
    float axis[3][3];
    UnnormalizedQuatToAxis(placement.quat, axis);
    // The box around the turned box: centre moved, half sizes spread over the absolute axes.
    for (int i = 0; i < 3; ++i) {
        float centre = placement.origin[i];
        float half = 0.0f;
        for (int j = 0; j < 3; ++j) {
            centre += axis[j][i] * 0.5f * (bmodel->mins[j] + bmodel->maxs[j]);
            // Absolute values keep a negative axis entry from shrinking the box. For mins (-10,
            // -2, 0) and maxs (10, 2, 8) turned 90 degrees about z at the origin, the half sizes
            // become 2, 10 and 4 around centre (0, 0, 4).
            half += std::fabs(axis[j][i]) * 0.5f * (bmodel->maxs[j] - bmodel->mins[j]);
        }
        mins[i] = centre - half;
        maxs[i] = centre + half;
    }
    // The outputs are already written when this fails, so use them only on true.
    return Finite(mins, 3) && Finite(maxs, 3);
}

void R_LinkDynEnt(int dynEntId, int drawType, const float *mins, const float *maxs)
{
    // The unsigned cast turns negative types into large numbers, so one comparison admits just 0
    // and 1.
    if (!rgp.world || static_cast<unsigned>(drawType) > 1)
        return;
    // The two calls take id and draw type in opposite orders; both are ints, so a swap would
    // compile unnoticed.
    R_DpvsLinkDynEnt(dynEntId, drawType, mins, maxs);
    R_LinkDynEntPrimaryLights(drawType, dynEntId, mins, maxs);
}

void R_UnlinkDynEnt(int dynEntId, int drawType)
{
    if (!rgp.world || static_cast<unsigned>(drawType) > 1)
        return;
    // Undoes both halves of R_LinkDynEnt; dropping either would leave the entity linked on that
    // side.
    R_DpvsUnlinkDynEnt(dynEntId, drawType);
    R_UnlinkDynEntPrimaryLights(drawType, dynEntId);
}
