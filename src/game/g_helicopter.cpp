#include "game/g_helicopter.h"

#include <algorithm>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_utils.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_tracequery.h"
#include "vehicle/vehicle_services_heightlock.h"

enum : int {
    VEH_STATE_HEIGHT_LOCK = 0x2,
};

static constexpr float HEIGHT_LOCK_NEAR_TRACE = 200.0f;
static constexpr float HEIGHT_LOCK_FAR_TRACE = 3000.0f;

// The helicopter a method is called on, with its vehicle; null after the script error.
static game_entity_t *HeliCmd_GetVehicleEntity(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent && !ent->vehicle) {
        Scr_ObjectError(SCRIPTINSTANCE_SERVER, "entity is not a vehicle");
        return nullptr;
    }
    return ent;
}

void HeliCmd_FreeHelicopter(scr_entref_t entref)
{
    if (game_entity_t *ent = GScr_GetEntityForMethod(entref))
        G_FreeEntity(ent);
}

// The stage is a byte on the wire: a larger value keeps its low 8 bits.
void HeliCmd_SetDamageStage(scr_entref_t entref)
{
    if (game_entity_t *ent = GScr_GetEntityForMethod(entref))
        ent->s.un1 = static_cast<uint8_t>(Scr_GetInt(SCRIPTINSTANCE_SERVER, 0));
}

void HeliCmd_SetHeliHeightLock(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (!ent)
        return;
    int16_t &flags = ent->s.un2.vehicleState.flags;
    if (Scr_GetInt(SCRIPTINSTANCE_SERVER, 0))
        flags = static_cast<int16_t>(flags | VEH_STATE_HEIGHT_LOCK);
    else
        flags = static_cast<int16_t>(flags & ~VEH_STATE_HEIGHT_LOCK);
}

void HeliCmd_GetHeliHeightLockHeight(scr_entref_t)
{
    vec3_t point;
    Scr_GetVector(SCRIPTINSTANCE_SERVER, 0, point);
    float height = point[2];
    if (!CM_TraceBrushModelsVertical(point, HEIGHT_LOCK_NEAR_TRACE, &height, 0))
        CM_TraceBrushModelsVertical(point, HEIGHT_LOCK_FAR_TRACE, &height, 0);
    Scr_AddFloat(SCRIPTINSTANCE_SERVER, height);
}

// How far inside the volume's x and y sides the point is; 0 outside and on a side.
static float HeliCmd_DistanceInside(const HeliHeightLockPatch &patch, const float *point)
{
    vec3_t mins;
    vec3_t maxs;
    CM_ModelBounds(patch.model, mins, maxs);
    float inside = 0.0f;
    for (int axis = 0; axis < 2; ++axis) {
        const float low = point[axis] - (mins[axis] + patch.origin[axis]);
        const float high = maxs[axis] + patch.origin[axis] - point[axis];
        if (low < 0.0f || high < 0.0f)
            return 0.0f;
        const float nearer = std::min(low, high);
        inside = axis == 0 ? nearer : std::min(inside, nearer);
    }
    return inside;
}

void HeliCmd_IsInsideHeliHeightLock(scr_entref_t entref)
{
    const game_entity_t *ent = HeliCmd_GetVehicleEntity(entref);
    if (!ent)
        return;
    for (int i = 0; i < num_heli_height_lock_patches; ++i) {
        const HeliHeightLockPatch &patch = heli_height_lock_patches[i];
        if (!patch.enabled)
            continue;
        const float inside = HeliCmd_DistanceInside(patch, ent->r.currentOrigin);
        if (inside > 0.0f) {
            Scr_AddInt(SCRIPTINSTANCE_SERVER, static_cast<int>(inside));
            return;
        }
    }
    Scr_AddInt(SCRIPTINSTANCE_SERVER, 0);
}
