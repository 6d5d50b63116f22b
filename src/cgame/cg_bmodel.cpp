/*
 * Recomputes the world box of an entity's brush model from its pose and links the entity into the
 * renderer's scene. The update validates the model index, writes the new box through the
 * renderer's writable view of the model, and links last. The box belongs to the model, not the
 * entity, so a later update with the same index overwrites it.
 */
#include "cgame/cg_bmodel.h"

#include "cgame/cg_local.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_world.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

void CG_BModelWorldBounds(const vec3_t localMins, const vec3_t localMaxs, const vec3_t origin, const vec3_t angles,
                          vec3_t mins, vec3_t maxs)
{
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    for (int i = 0; i < 3; ++i) {
        mins[i] = origin[i];
        maxs[i] = origin[i];
        // A yaw of 90 makes axis[1] (-1,0,0), so local y 0..4 becomes world x -4..0.
        for (int j = 0; j < 3; ++j) {
            // Each local axis adds its smaller corner to the low side, its larger to the high.
            const float a = axis[j][i] * localMins[j];
            const float b = axis[j][i] * localMaxs[j];
            mins[i] += a < b ? a : b;
            maxs[i] += a < b ? b : a;
        }
    }
}

void CG_UpdateBModelWorldBounds(int localClientNum, centity_t *cent)
{
    const PixNamedEventScope event("CG_UpdateBModelWorldBounds");
    const int index = cent->nextState.index;
    if (index < 0 || index >= R_GetBrushModelCount())
        return;
    GfxBrushModel *bmodel = R_GetBrushModel(index);
    if (!bmodel)
        return;
    GfxBrushModelWritable *bounds = R_BrushModelWritable(bmodel);
    CG_BModelWorldBounds(bmodel->mins, bmodel->maxs, cent->pose.origin, cent->pose.angles, bounds->mins, bounds->maxs);
    // Numbers beyond the renderer's entity count get new bounds but no link.
    if (cent->nextState.number < gfxCfg.entCount)
        R_LinkBModelEntity(localClientNum, cent->nextState.number, bmodel);
}
