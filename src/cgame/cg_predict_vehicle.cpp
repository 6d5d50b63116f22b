/*
 * Lets the shared vehicle movement code work on client entities and shows its result. The handler
 * row installed at start answers its questions about a vehicle's definition, wheels, physics
 * object and collision map. After the player's prediction, CG_PredictPlayerVehicle writes the
 * predicted vehicle into its entity. CG_SeatRiderOnPredictedVehicle places the rider from that
 * same vehicle state, before the replay and after each replayed command.
 */
#include "cgame/cg_predict_vehicle.h"

#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_vehicle_move.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_nitrous_vehicle.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_vehicle_pose.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xmodel.h"

namespace {

// Must equal the constant of the same name in cg_predict.cpp, which tests the same flags.
constexpr int kVehicleFlagsPredicted = 4;

// What the client row held before installation, put back at shutdown. It is valid only while
// s_installed is true.
bgVehicleHandler_t s_previousRow;
bool s_installed;

// The client entity a vehicle state or move names; null for a number outside the snapshot's.
centity_t *VehicleEntity(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    return CG_GetEntity(localClientNum, entityNum);
}

VehicleDef *PredictVehicleDef(int localClientNum, const player_state_t *ps)
{
    const centity_t *cent = VehicleEntity(localClientNum, ps->vehicleState.entity);
    return cent ? BG_GetVehicleDef(CG_GetVehicleDefIndex(cent)) : nullptr;
}

// Gives false for an unknown entity, a wheel number out of range or a model without that wheel's
// bone.
bool PredictVehicleWheel(int localClientNum, const vehicle_move_t *move, int wheel, vec3_t outPos)
{
    centity_t *cent = VehicleEntity(localClientNum, move->entityNum);
    if (!cent || wheel < 0 || wheel >= NUM_VEHICLE_WHEELS)
        return false;
    int bone = CG_BONE_NONE;
    if (!CG_GetVehicleWheelBoneIndex(localClientNum, cent, wheel, &bone) || bone == CG_BONE_NONE)
        return false;
    return CG_GetVehicleBoneBasePosition(localClientNum, cent, bone, outPos);
}

void *PredictVehiclePhysics(int localClientNum, const player_state_t *ps)
{
    const centity_t *cent = VehicleEntity(localClientNum, ps->vehicleState.entity);
    // An entity missing from the next snapshot may still carry an old physics pointer, so it
    // counts as having none.
    if (!cent || !(cent->flags & CENT_FLAG_NEXT_VALID))
        return nullptr;
    return cent->nitrousVeh;
}

void *PredictVehicleCollisionMap(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    const DObj *obj = CG_GetEntityDObj(localClientNum, entityNum);
    const XModel *model = obj ? DObjGetModel(obj, 0) : nullptr;
    // Only the first collision map of the object's first model is used; a model without one gives
    // null.
    if (!model || !model->collmapCount || !model->collmaps)
        return nullptr;
    return model->collmaps[0];
}

} // namespace

void CG_InitVehicleMoveHandlers()
{
    bgVehicleHandler_t &row = bgVehicleHanders[PMOVE_HANDLER_CLIENT];
    // A second call must not save the row again, or it would store these handlers as the previous
    // ones and lose the real ones.
    if (!s_installed) {
        s_previousRow = row;
        s_installed = true;
    }
    row = {PredictVehicleDef, PredictVehicleWheel, PredictVehiclePhysics, PredictVehicleCollisionMap};
}

void CG_ShutdownVehicleMoveHandlers()
{
    if (!s_installed)
        return;
    bgVehicleHanders[PMOVE_HANDLER_CLIENT] = s_previousRow;
    s_installed = false;
}

void CG_PredictPlayerVehicle(int localClientNum, const player_state_t *ps)
{
    const PlayerVehicleState &vehicle = ps->vehicleState;
    if (vehicle.entity == ENTITYNUM_NONE || (static_cast<uint32_t>(ps->otherFlags) & CG_OTHERFLAGS_FOLLOWING))
        return;
    centity_t *cent = VehicleEntity(localClientNum, vehicle.entity);
    // A physics vehicle that supplies the predicted state takes precedence, and the entity is then
    // not written from the player state.
    if (cent && (cent->flags & CENT_FLAG_NEXT_VALID) &&
        CG_NitrousVehicleIntoPredictedState(localClientNum, ps->viewlocked_entNum))
        return;
    if (!cent || !(cent->flags & CENT_FLAG_NEXT_VALID) || !(vehicle.flags & kVehicleFlagsPredicted))
        return;
    BG_VehicleStateToEntityState(localClientNum, ps, &cent->nextState, PMOVE_HANDLER_CLIENT);
    // Equal start and end states keep the entity from being blended between the snapshot's place
    // and the predicted one.
    cent->prevState = cent->nextState.lerp;
    cent->pose.eType = static_cast<uint8_t>(cent->nextState.eType);
}

bool CG_SeatRiderOnPredictedVehicle(int localClientNum, int entnum, player_state_t *ps)
{
    const PlayerVehicleState &vehicle = ps->vehicleState;
    if (!(vehicle.flags & kVehicleFlagsPredicted) || !CG_IsPlayerInVehicle(localClientNum, entnum) ||
        CG_IsPlayerInRemoteControlVehicle(localClientNum, entnum))
        return false;
    const cg_client_info_t *ci = CG_GetClientInfoForPlayerEnt(localClientNum, entnum);
    // The client info may still name another vehicle around a change of seats. The false return
    // lets ReplayCommands ask the vehicle's model for the tag instead.
    if (!ci || ci->attachedVehEntNum != vehicle.entity)
        return false;
    DObj *obj = CG_GetEntityDObj(localClientNum, vehicle.entity);
    // A seat number out of range counts as seat 0.
    const int seat = ci->attachedVehSeat >= 0 && ci->attachedVehSeat < VEHICLE_SEAT_COUNT ? ci->attachedVehSeat : 0;
    const unsigned int tag = BG_GetVehicleSeatTag(seat);
    uint8_t bone = CG_BONE_NONE;
    if (!obj || !tag || !DObjGetBoneIndex(obj, tag, &bone) || bone >= obj->numBones)
        return false;
    // The tag in the model's frame, carried by the vehicle's predicted frame.
    DObjAnimMat local;
    DObjGetBasePoseMatrix(obj, bone, &local);
    mat4x3_t frame;
    AnglesToAxis(vehicle.angles, frame);
    // The fourth row is the translation. With all angles zero, an origin of (100, 0, 0) and a tag
    // at (10, 20, 30), the rider sits at (110, 20, 30).
    Vec3Copy(vehicle.origin, frame[3]);
    Mat4x3TransformPoint(local.trans, frame, ps->origin);
    // The seat's animation carries the rider from the tag in the vehicle's frame; the predicted
    // view keeps its own angles.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // The number also indexes clientinfo, hence the limit. Without a match the rider stays at the
    // bare tag and still counts as seated.
    if (cgameGlob && entnum >= 0 && entnum < BG_MAX_CLIENTS) {
        vec3_t seatAngles;
        // A copy is passed, so whatever the call does to the angles reaches neither the vehicle
        // state nor the player's view.
        Vec3Copy(vehicle.angles, seatAngles);
        CG_ApplyVehicleAnimDelta(&CG_GetEntity(localClientNum, entnum)->nextState,
                                 cgameGlob->bgs.clientinfo[entnum].pXAnimTree, ps->origin, seatAngles);
    }
    return true;
}
