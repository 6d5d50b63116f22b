/*
 * Answers questions about the vehicle a player drives by going from an entity number to its entity
 * and on to that entity's vehicle record. The wheel position builds on the wheel bone lookup,
 * whose checks also cover the entity and record read afterwards. The collision map query returns
 * null.
 */
#include "vehicle/vehicle_services_move.h"

#include "bgame/bg_player_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "game/g_local.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xmodel.h"
#include "xanim/xmodel_utils.h"

static const game_entity_t *G_DrivenEntity(int entityNum)
{
    // MAX_GENTITY_COUNT itself is refused, being one past the last accepted number.
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT)
        return nullptr;
    return &g_entities[entityNum];
}

VehicleDef *G_VehicleDefForDriver(int, const player_state_t *ps)
{
    const game_entity_t *ent = G_DrivenEntity(ps->vehicleState.entity);
    if (ent && ent->vehicle)
        return BG_GetVehicleDef(ent->vehicle->defIndex);
    return BG_GetVehicleDef(0);
}

int G_VehicleWheelBone(const game_entity_t *ent, int wheel)
{
    if (!ent || !ent->vehicle || wheel < 0 || wheel >= NUM_VEHICLE_WHEELS)
        return VEHICLE_WHEEL_BONE_NONE;
    return ent->vehicle->wheelBones[wheel];
}

bool G_VehicleWheelPos(int localClientNum, const vehicle_move_t *move, int wheel, vec3_t outPos)
{
    const game_entity_t *ent = G_DrivenEntity(move->entityNum);
    const int bone = G_VehicleWheelBone(ent, wheel);
    if (bone == VEHICLE_WHEEL_BONE_NONE)
        return false;
    const VehicleDef *def = BG_GetVehicleDef(ent->vehicle->defIndex);
    const XModel *model = def ? def->worldModel : nullptr;
    // The bone index comes from the record but the pose from the definition's model, so the index
    // is bounded by that model's bone count.
    if (!model || bone >= model->numBones)
        return false;
    (void)localClientNum;
    // This is the bone's base pose position, with no entity origin or angles applied.
    Vec3Copy(XModelGetBasePose(model)[bone].trans, outPos);
    return true;
}

void *G_VehiclePhysics(int, const player_state_t *ps)
{
    const game_entity_t *ent = G_DrivenEntity(ps->vehicleState.entity);
    return ent && ent->vehicle ? static_cast<void *>(ent->vehicle->nitrousVehicle) : nullptr;
}

void *G_VehicleCollisionMap(int, int)
{
    return nullptr;
}

bool G_VehicleModelBounds(const VehicleDef *def, vec3_t mins, vec3_t maxs)
{
    if (!def->worldModel)
        return false;
    Vec3Copy(def->worldModel->mins, mins);
    Vec3Copy(def->worldModel->maxs, maxs);
    return true;
}
