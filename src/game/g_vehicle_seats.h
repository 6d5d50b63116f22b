#pragma once
// The seats of a script vehicle: which positions its definition gives it, who sits in each, and
// the small accessors the occupant, damage, bot and script code read them through.
#include "vehicle/vehicle_record.h"

struct VehicleDef;
struct game_entity_t;

// The definition comes from the entity's record when def is null.
bool VEH_IsSeatValid(const game_entity_t *ent, int seat, const VehicleDef *def);
vehicle_seat_t *VEH_GetSeat(game_entity_t *ent, int seat);
vehicle_seat_t *VEH_GetSeatOfRecord(scr_vehicle_t *veh, int seat);
int VEH_GetOccupantEntNum(const scr_vehicle_t *veh, int seat);
int VEH_GetSeatOccupantEntNum(game_entity_t *ent, int seat);
// The previous occupant.
int VEH_SetSeatOccupantEntNum(scr_vehicle_t *veh, int seat, int entNum);
// Null when the seat is empty or reserved by script.
game_entity_t *VEH_GetOccupant(const scr_vehicle_t *veh, int seat);
game_entity_t *VEH_GetSeatOccupant(game_entity_t *ent, int seat);
bool VEH_IsSeatOccupied(const game_entity_t *ent, int seat);
int VEH_GetPlayerSeat(const game_entity_t *ent, const game_entity_t *player);
bool VEH_HasOccupants(const game_entity_t *ent);
int VEH_GetOccupantsTeam(const game_entity_t *ent);
int VEH_GetSeatWeapon(const game_entity_t *ent, int seat);
// The script vehicle of that number; a script error when it is none.
game_entity_t *G_GetVehicleEntity(int entNum);
// The entity's owner (a vehicle's driver, an occupant's vehicle); null when it has none.
game_entity_t *VEH_OwnerOf(const game_entity_t *ent);
// The tag of the seat: "tag_driver", "tag_gunner1".., "tag_passenger"..
const char *VEH_SeatTagName(int seat);
// The view limits of a player taking the seat: a gunner's weapon arcs, a passenger's spans
// re-centred on the seat every frame, the driver's turret spans when the turret clamps his view;
// the link limits are applied around the base angles.
void VEH_SetSeatViewClamp(game_entity_t *player, int seat, const float *baseAngles);
