#pragma once
// What the rest of the server game asks of a vehicle its players ride: its speed, a use from
// inside, the end of an enter or exit animation, the driver's move and the passengers' places.
#include "game/g_local.h"
#include "universal/q_shared.h"

struct DObj;
struct XAnim_s;

// The current speed value of the entity's vehicle.
float G_VehicleCurrentSpeed(const game_entity_t *ent);
// A player in the vehicle pressed use.
void G_VehicleUse(game_entity_t *vehicle, game_entity_t *player);
// The end of the player's enter or exit animation: leaves the vehicle from the exit stages on,
// otherwise takes its seat.
void G_VehicleAnimFinished(game_entity_t *player);
// The driver's movement step, applied to the vehicle that has a record.
void G_VehiclePlayerDrive(game_entity_t *vehicle, player_state_t *ps);
// A gunner (seat 1 to 4) whose seat animation is a turret animation onto the vehicle's gun: the
// seat's height layers weighed for the gun's height, the blended root motion placing the player
// around the barrel, then the entity state, the gunner's bounds and the link. Nothing for another
// animation or a vehicle without a model instance.
void G_VehiclePositionPlayer(game_entity_t *ent, game_entity_t *vehicle);

// Where a gunner's seat animation samples a height layer: the layer's middle sample and the
// fraction toward the next one.
struct VehicleSeatSample {
    int index;
    float fraction;
};
VehicleSeatSample G_VehicleSeatSample(int sampleCount);

// A height layer's height: the root motion height at time 0 of its middle sample, blended toward
// the next sample by the fraction. The layer must have children.
float G_VehicleSeatLayerHeight(const XAnim_s *anims, unsigned int layerAnim);

// The height layers that place a gunner at the target height: the layer the search from the
// top ended at, the layer tried before it (-1 when none), and the end layer's weight (the
// previous layer takes 1 - weight).
struct VehicleSeatLayerPick {
    int layer;
    int previous;
    float weight;
};
VehicleSeatLayerPick G_VehicleSeatPickLayer(const float *layerHeights, int layerCount, float targetHeight);

// Weighs the gunner's seat animation in the object's tree for the target height: every weight
// under it cleared, then the ending layer's two middle samples, blended with the layer tried
// before it when the search ended inside the list. Drop error for a seat or layer without
// children.
void G_VehicleSeatBlendLayers(DObj *obj, unsigned int seatAnim, float targetHeight);

// Whether a flashbang flashes the vehicle: when anyone occupies a seat of it.
bool G_VehicleFlashbangable(const game_entity_t *vehicle);
// The view angles of the vehicle's driver (seat 0): without one, the vehicle's own angles.
void G_VehicleDriverViewAngles(const game_entity_t *vehicle, vec3_t angles);

struct player_state_t;
struct vehicle_move_t;
struct VehicleDef;
struct game_entity_t;

// The server's row of the shared vehicle movement's handler table: the driven definition, wheel
// positions from the vehicle record's wheel bones, its physics part and the collision map of its
// model instance.
enum : int {
    VEHICLE_WHEEL_BONE_NONE = -1,
};

// The definition of the vehicle record of vehicleState.entity; the first registered one when
// that entity has none.
VehicleDef *G_VehicleDefForDriver(int localClientNum, const player_state_t *ps);
bool G_VehicleWheelPos(int localClientNum, const vehicle_move_t *move, int wheel, vec3_t outPos);
void *G_VehiclePhysics(int localClientNum, const player_state_t *ps);
// The first collision map of model 0 of the entity's model instance; null when it has none.
void *G_VehicleCollisionMap(int localClientNum, int entityNum);
// The bounds of the definition's world model; false when it has none.
bool G_VehicleModelBounds(const VehicleDef *def, vec3_t mins, vec3_t maxs);
// The wheel's bone index, VEHICLE_WHEEL_BONE_NONE when the vehicle has no such wheel.
int G_VehicleWheelBone(const game_entity_t *ent, int wheel);
