#include "game/g_vehicle_player.h"

#include <vector>

#include "bgame/bg_vehicle_move.h"
#include "game/g_dobj.h"
#include "game/g_utils.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "qcommon/com_error.h"
#include "server/sv_world.h"
#include "universal/com_vector.h"
#include "xanim/xanim.h"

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
// motion record follow it.
void G_VehiclePlayerDrive(game_entity_t *vehicle, player_state_t *ps)
{
    VEH_SetPhysicsState(vehicle, ps->vehicleState.origin, ps->vehicleState.angles, ps->vehicleState.velocity);
    vehicle->vehicle->speed = Vec3Length(ps->vehicleState.velocity);
    Vec3Copy(ps->vehicleState.origin, vehicle->r.currentOrigin);
    Vec3Copy(ps->vehicleState.angles, vehicle->r.currentAngles);
    BG_VehicleStateToEntityState(0, ps, &vehicle->s, PMOVE_HANDLER_SERVER);
    SV_LinkEntity(vehicle);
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

void G_VehiclePositionPlayer(game_entity_t *vehicle, game_entity_t *player)
{
    if (!vehicle || !vehicle->vehicle)
        return;
    const int seat = VEH_GetPlayerSeat(vehicle, player);
    const int bone = seat >= 0 ? vehicle->vehicle->seatBones[seat] : -1;
    if (bone < 0)
        return;
    vec3_t origin;
    G_DObjGetWorldBonePos(vehicle, bone, origin);
    Vec3Copy(origin, player->client->ps.origin);
    G_SetEntityOrigin(player, origin);
}

bool G_VehicleFlashbangable(const game_entity_t *)
{
    return false;
}

void G_VehicleDriverViewAngles(const game_entity_t *vehicle, vec3_t angles)
{
    const game_entity_t *driver = vehicle->vehicle ? VEH_GetOccupant(vehicle->vehicle, VEH_POS_DRIVER) : nullptr;
    if (driver && driver->client)
        Vec3Copy(driver->client->ps.viewangles, angles);
    else
        Vec3Copy(vehicle->r.currentAngles, angles);
}
