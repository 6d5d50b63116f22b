#pragma once
// Players in script vehicles: the seat chosen from where a player stands, entering and the
// checks before it, leaving to a free exit point, seat switching in the definition's order, and
// the occupancy bookkeeping on seat, player and vehicle kept together.
#include "universal/q_shared.h"

struct VehicleDef;
struct game_entity_t;

enum : int {
    VEH_UNLINK_NORMAL = 0,
    VEH_UNLINK_SWITCH_SEAT = 1,
    VEH_UNLINK_DISCONNECT = 2,
};

void G_RegisterVehicleDvars();
// The seat for the player, -1 for none; the entry point used goes to outEntry when given.
int VEH_FindSeatForPlayer(game_entity_t *vehicle, game_entity_t *player, bool firstFreeOnly, int *outEntry);
// The vehicle entity's use callback.
void VEH_Use(game_entity_t *vehicle, game_entity_t *other, game_entity_t *activator);
// Where the player stands around the vehicle for a mantle: 0 front, 1 back, 2 left, 3 right, 4 none.
int VEH_GetMantleSide(const game_entity_t *vehicle, const game_entity_t *player);
// The hint-string slot of the cursor hint the vehicle shows the player, -1 for none.
int G_VehicleUseHint(game_entity_t *vehicle, game_entity_t *player);
// False (printed) when the player may not take the seat.
bool VEH_CanLinkPlayer(game_entity_t *vehicle, game_entity_t *player, int seat);
// False when the player was refused the seat.
bool VEH_LinkPlayer(game_entity_t *vehicle, game_entity_t *player, int seat, bool noNotifies);
bool VEH_TestExitPoint(int entry, game_entity_t *vehicle, vec3_t point, game_entity_t *player);
void VEH_FindExitPoint(vec3_t outPos, game_entity_t *vehicle, game_entity_t *player, vec3_t outAngles);
// The main exit of a player from his vehicle; refused (printed) when he is in none.
void VEH_PlayerExitVehicle(game_entity_t *player, int kind, const char *reason);
// The end of an enter or exit animation.
void VEH_FinishedAnimating(game_entity_t *player);
int VEH_NextSeatInSwitchOrder(const VehicleDef *def, int seat);
int VEH_GetNextSeat(game_entity_t *player);
void VEH_RequestSeatSwitch(game_entity_t *vehicle, game_entity_t *player);
void VEH_SwitchClientToSeat(game_entity_t *player, int seat, game_entity_t *vehicle);
bool VEH_PlayerDrivesVehicle(const game_entity_t *player);
void VEH_SetPhysicsState(game_entity_t *vehicle, const vec3_t origin, const vec3_t angles, const vec3_t velocity);
// The seat view clamps of all occupants applied again while the vehicle has a driver.
void VEH_RelinkOccupantViews(game_entity_t *vehicle, const VehicleDef *def);
// Every client's last seat switch forgotten (game start).
void VEH_ResetSeatSwitchTimes();
