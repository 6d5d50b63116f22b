#include "game/g_vehicle_player.h"

#include <cstring>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_state.h"
#include "bgame/bg_vehicle_move.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_client_think.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "game/g_vehicle_drive.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "server/sv_world.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel_utils.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "game/g_local.h"
#include "vehicle/vehicle_record.h"
#include "xanim/xmodel.h"

float G_VehicleCurrentSpeed(const game_entity_t *ent)
{
    return ent->vehicle ? ent->vehicle->speed : 0.0f;
}

void G_VehicleUse(game_entity_t *vehicle, game_entity_t *player)
{
    if (vehicle && vehicle->vehicle)
        VEH_RequestSeatSwitch(vehicle, player);
}

void G_VehicleAnimFinished(game_entity_t *player)
{
    VEH_FinishedAnimating(player);
}

// The driver's vehicle state is where player movement left the vehicle: the entity and its
// motion record follow it. The think stops short of its world check for a vehicle its driver
// moves, so each of his moves is checked here.
void G_VehiclePlayerDrive(game_entity_t *vehicle, player_state_t *ps)
{
    VEH_SetPhysicsState(vehicle, ps->vehicleState.origin, ps->vehicleState.angles, ps->vehicleState.velocity);
    vehicle->vehicle->speed = Vec3Length(ps->vehicleState.velocity);
    Vec3Copy(ps->vehicleState.origin, vehicle->r.currentOrigin);
    Vec3Copy(ps->vehicleState.angles, vehicle->r.currentAngles);
    BG_VehicleStateToEntityState(0, ps, &vehicle->s, PMOVE_HANDLER_SERVER);
    SV_LinkEntity(vehicle);
    VEH_CheckWorldCollision(vehicle);
}

VehicleSeatSample G_VehicleSeatSample(int sampleCount)
{
    float p = sampleCount * 0.5f;
    if (p > sampleCount - 1)
        p = static_cast<float>(sampleCount - 1);
    if (p < 0.0f)
        p = 0.0f;
    const int index = static_cast<int>(p);
    return {index, p - static_cast<float>(index)};
}

float G_VehicleSeatLayerHeight(const XAnim_s *anims, unsigned int layerAnim)
{
    const int count = static_cast<int>(XAnimGetNumChildren(anims, layerAnim));
    const VehicleSeatSample sample = G_VehicleSeatSample(count);
    float quat[4];
    float pos[3];
    XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, layerAnim, sample.index), quat, pos, 0.0f);
    const float height = pos[2];
    if (sample.fraction == 0.0f)
        return height;
    XAnimGetDeltaAtTime(anims, XAnimGetChildAt(anims, layerAnim, sample.index + 1), quat, pos, 0.0f);
    return height + sample.fraction * (pos[2] - height);
}

// Layers are tried from the top; the first one at least as high as the target ends the search.
// Ending inside the list blends it with the layer tried before; two layers of one height give the
// end layer everything rather than dividing by zero.
VehicleSeatLayerPick G_VehicleSeatPickLayer(const float *layerHeights, int layerCount, float targetHeight)
{
    int layer = layerCount - 1;
    while (layer >= 0 && layerHeights[layer] < targetHeight)
        --layer;
    if (layer == layerCount - 1 || layer < 0)
        return {layer < 0 ? 0 : layer, -1, 1.0f};
    const float previousHeight = layerHeights[layer + 1];
    const float span = layerHeights[layer] - previousHeight;
    const float weight = span != 0.0f ? (targetHeight - previousHeight) / span : 1.0f;
    return {layer, layer + 1, weight};
}

namespace {

unsigned int SeatChildCount(const XAnim_s *anims, unsigned int anim)
{
    const unsigned int count = XAnimGetNumChildren(anims, anim);
    if (!count)
        Com_Error(ERR_DROP, "\x15Player anim '%s' has no children", XAnimGetAnimName(anims, anim));
    return count;
}

void WeighAtOnce(DObj *obj, unsigned int anim, float weight)
{
    XAnimSetGoalWeightNoParents(obj, anim, weight, 0.0f, 1.0f, 0, 0, false, -1);
}

// The layer's two middle samples at 1 - fraction and fraction, the layer at its own weight.
void WeighLayer(DObj *obj, const XAnim_s *anims, unsigned int layerAnim, float weight)
{
    const VehicleSeatSample sample = G_VehicleSeatSample(static_cast<int>(XAnimGetNumChildren(anims, layerAnim)));
    WeighAtOnce(obj, XAnimGetChildAt(anims, layerAnim, sample.index), 1.0f - sample.fraction);
    if (sample.fraction != 0.0f)
        WeighAtOnce(obj, XAnimGetChildAt(anims, layerAnim, sample.index + 1), sample.fraction);
    WeighAtOnce(obj, layerAnim, weight);
}

} // namespace

void G_VehicleSeatBlendLayers(DObj *obj, unsigned int seatAnim, float targetHeight)
{
    const XAnim_s *anims = XAnimGetAnims(obj->tree);
    const unsigned int layerCount = SeatChildCount(anims, seatAnim);
    std::vector<float> heights(layerCount);
    for (unsigned int i = 0; i < layerCount; ++i) {
        const unsigned int layer = XAnimGetChildAt(anims, seatAnim, i);
        SeatChildCount(anims, layer);
        heights[i] = G_VehicleSeatLayerHeight(anims, layer);
    }
    XAnimClearTreeGoalWeights(obj->tree, seatAnim, 0.0f, -1);
    const VehicleSeatLayerPick pick = G_VehicleSeatPickLayer(heights.data(), static_cast<int>(layerCount), targetHeight);
    WeighLayer(obj, anims, XAnimGetChildAt(anims, seatAnim, pick.layer), pick.weight);
    if (pick.previous >= 0)
        WeighLayer(obj, anims, XAnimGetChildAt(anims, seatAnim, pick.previous), 1.0f - pick.weight);
}

namespace {

constexpr float GUNNER_BOUNDS_HALF_WIDTH = 30.0f;
constexpr float GUNNER_BOUNDS_HEIGHT = 90.0f;
constexpr float PANZER_BARREL_SETBACK = 6.0f;
constexpr float T34_BARREL_SETBACK = 5.0f;
constexpr float T34_LEAN_HEIGHT = 109.0f;
constexpr float LEAN_HEIGHT = 105.0f;

// The rider's seat animation when it places the rider by height layers: the legs animation the
// client information plays, marked as a turret animation in the player animations. -1 otherwise.
int GunnerSeatAnim(const game_entity_t *ent)
{
    const anim_data_t *data = level_bgs.animData;
    if (!data || static_cast<unsigned>(ent->s.number) >= BG_MAX_CLIENTS)
        return -1;
    const int anim = level_bgs.clientinfo[ent->s.number].legs.animationNumber & ~ANIM_TOGGLEBIT;
    const anim_script_data_t &script = data->animScriptData;
    if (anim <= 0 || anim >= script.numAnimations || !(script.animations[anim].flags & ANIMFL_TURRET))
        return -1;
    return anim;
}

// A tag of the vehicle's instance as a frame of the model; false when the model has no such tag.
bool LocalTagFrame(game_entity_t *vehicle, unsigned int tag, mat4x3_t out)
{
    const DObjAnimMat *mat = G_DObjGetLocalTagMatrix(vehicle, tag);
    if (!mat)
        return false;
    G_BoneMatrixToAxis(mat, out);
    Vec3Copy(mat->trans, out[3]);
    return true;
}

// A tag of the vehicle as a frame inside its "tag_origin".
bool TagInOriginFrame(game_entity_t *vehicle, unsigned int tag, const mat4x3_t originInverse, mat4x3_t out)
{
    mat4x3_t local;
    if (!LocalTagFrame(vehicle, tag, local))
        return false;
    Mat4x3Multiply(local, originInverse, out);
    return true;
}

// Where the vehicle's seat and gun are, inside its "tag_origin" (and that tag in the world).
struct GunnerFrames {
    mat4x3_t originWorld;
    mat4x3_t originInverse;
    mat4x3_t gunner;
};

bool GunnerTagFrames(game_entity_t *vehicle, int gunnerIndex, GunnerFrames *frames)
{
    const uint16_t gunnerTags[] = {scr_const.tag_gunner1, scr_const.tag_gunner2, scr_const.tag_gunner3,
                                   scr_const.tag_gunner4};
    mat4x3_t origin;
    if (!LocalTagFrame(vehicle, scr_const.tag_origin, origin))
        return false;
    Mat4x3InvertOrthonormal(origin, frames->originInverse);
    if (!TagInOriginFrame(vehicle, gunnerTags[gunnerIndex], frames->originInverse, frames->gunner))
        return false;
    G_DObjGetWorldTagMatrix(vehicle, scr_const.tag_origin, frames->originWorld);
    return true;
}

// A placement inside "tag_origin" carried into the world.
void PlaceFromOriginFrame(game_entity_t *ent, const GunnerFrames &frames, const vec3_t origin, const vec3_t axis[3])
{
    vec3_t worldAxis[3];
    AxisMultiply(axis, frames.originWorld, worldAxis);
    Mat4x3TransformPoint(origin, frames.originWorld, ent->r.currentOrigin);
    AxisToAngles(worldAxis, ent->r.currentAngles);
}

// The gun's muzzle end as the rider's hands meet it, and which way the gun faces.
struct GunnerBarrel {
    vec3_t point;
    float yaw;
};

// The barrel point: set back along the barrel for the tank models that need it, raised toward the
// lean height while the rider leans.
bool BarrelPoint(game_entity_t *vehicle, const GunnerFrames &frames, float leanf, GunnerBarrel *barrel)
{
    mat4x3_t frame;
    if (!TagInOriginFrame(vehicle, scr_const.tag_gunner_barrel1, frames.originInverse, frame)) {
        Com_PrintWarning(CON_CHANNEL_ERROR, "WARNING: aborting player positioning on turret since '%s' does not exist\n",
                         SL_ConvertToString(scr_const.tag_gunner_barrel1));
        return false;
    }
    Vec3Copy(frame[3], barrel->point);
    barrel->yaw = Vec3ToSignedYaw(frame[0]);
    const DObj *obj = Com_GetServerDObj(vehicle->s.number);
    const char *model = XModelGetName(obj->models[0]);
    const bool t34 = std::strstr(model, "t34") != nullptr;
    if (I_stristr(model, "panzer"))
        Vec3Mad(barrel->point, -PANZER_BARREL_SETBACK, frame[0], barrel->point);
    else if (t34)
        Vec3Mad(barrel->point, -T34_BARREL_SETBACK, frame[0], barrel->point);
    if (leanf > 0.0f)
        barrel->point[2] = (1.0f - leanf) * barrel->point[2] + leanf * (t34 ? T34_LEAN_HEIGHT : LEAN_HEIGHT);
    return true;
}

// The seat animation's blended root motion around the barrel point, at the seat's height.
void PlaceByRootMotion(game_entity_t *ent, DObj *riderObj, unsigned int seatAnim, const GunnerFrames &frames,
                       const GunnerBarrel &barrel)
{
    float quat[4];
    float trans[3];
    XAnimCalcAbsDelta(riderObj, seatAnim, quat, trans);
    Vec2Rotate(trans, barrel.yaw);
    const vec3_t origin = {barrel.point[0] + trans[0], barrel.point[1] + trans[1], frames.gunner[3][2]};
    const vec3_t angles = {0.0f, YawFromQuatZW(quat) + barrel.yaw, 0.0f};
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    PlaceFromOriginFrame(ent, frames, origin, axis);
}

} // namespace

void G_VehiclePositionPlayer(game_entity_t *ent, game_entity_t *vehicle)
{
    const int seatAnim = GunnerSeatAnim(ent);
    if (seatAnim < 0 || !vehicle || !Com_GetServerDObj(vehicle->s.number))
        return;
    DObj *riderObj = Com_GetServerDObj(ent->s.number);
    player_state_t *ps = &ent->client->ps;
    const int gunnerIndex = ps->vehiclePos - 1;
    if (!riderObj || gunnerIndex < 0 || gunnerIndex > 3)
        return;
    GunnerFrames frames;
    if (!GunnerTagFrames(vehicle, gunnerIndex, &frames))
        return;
    // The seat tag first, so a gun without its barrel tag still leaves the rider in the seat.
    PlaceFromOriginFrame(ent, frames, frames.gunner[3], frames.gunner);
    GunnerBarrel barrel;
    if (!BarrelPoint(vehicle, frames, ps->leanf, &barrel))
        return;
    G_VehicleSeatBlendLayers(riderObj, static_cast<unsigned>(seatAnim), frames.gunner[3][2] - barrel.point[2]);
    PlaceByRootMotion(ent, riderObj, static_cast<unsigned>(seatAnim), frames, barrel);
    Vec3Copy(ent->r.currentOrigin, ps->origin);
    G_WriteClientEntityState(ent);
    Vec3Set(ent->r.mins, -GUNNER_BOUNDS_HALF_WIDTH, -GUNNER_BOUNDS_HALF_WIDTH, 0.0f);
    Vec3Set(ent->r.maxs, GUNNER_BOUNDS_HALF_WIDTH, GUNNER_BOUNDS_HALF_WIDTH, GUNNER_BOUNDS_HEIGHT);
    SV_LinkEntity(ent);
}

// The vehicle files carry no flag that would spare an occupied vehicle: anyone aboard is flashed.
bool G_VehicleFlashbangable(const game_entity_t *vehicle)
{
    return VEH_HasOccupants(vehicle);
}

void G_VehicleDriverViewAngles(const game_entity_t *vehicle, vec3_t angles)
{
    const game_entity_t *driver = vehicle->vehicle ? VEH_GetOccupant(vehicle->vehicle, VEH_POS_DRIVER) : nullptr;
    if (driver && driver->client)
        Vec3Copy(driver->client->ps.viewangles, angles);
    else
        Vec3Copy(vehicle->r.currentAngles, angles);
}

static const game_entity_t *G_DrivenEntity(int entityNum)
{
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
    if (!model || bone >= model->numBones)
        return false;
    (void)localClientNum;
    Vec3Copy(XModelGetBasePose(model)[bone].trans, outPos);
    return true;
}

void *G_VehiclePhysics(int, const player_state_t *ps)
{
    const game_entity_t *ent = G_DrivenEntity(ps->vehicleState.entity);
    return ent && ent->vehicle ? static_cast<void *>(ent->vehicle->nitrousVehicle) : nullptr;
}

void *G_VehicleCollisionMap(int, int entityNum)
{
    if (entityNum < 0 || entityNum >= MAX_GENTITY_COUNT)
        return nullptr;
    const DObj *obj = Com_GetServerDObj(entityNum);
    const XModel *model = obj ? DObjGetModel(obj, 0) : nullptr;
    return model && model->collmapCount ? model->collmaps[0] : nullptr;
}

bool G_VehicleModelBounds(const VehicleDef *def, vec3_t mins, vec3_t maxs)
{
    if (!def->worldModel)
        return false;
    Vec3Copy(def->worldModel->mins, mins);
    Vec3Copy(def->worldModel->maxs, maxs);
    return true;
}
