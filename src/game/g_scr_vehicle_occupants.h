#pragma once
// Vehicle methods for who sits in a vehicle and who controls it: freeing it to a wreck, its
// owner and usable state, putting players into seats, their view limits, the look-at text,
// taking and returning control, seat occupants and script-reserved seats, the entity it keeps
// facing, and the heat of its turrets.
#include "clientscript/scr_entity.h"

enum : int {
    // A script vehicle freed by freevehicle: its wreck keeps the entity.
    FL_VEHICLE_FREED = 0x40000,
};

void VehCmd_FreeVehicle(scr_entref_t entref);
void VehCmd_GetVehicleOwner(scr_entref_t entref);
void VehCmd_IsVehicleUsable(scr_entref_t entref);
void VehCmd_MakeVehicleUsable(scr_entref_t entref);
void VehCmd_MakeVehicleUnusable(scr_entref_t entref);
void VehCmd_UseVehicle(scr_entref_t entref);
void VehCmd_SetViewClamp(scr_entref_t entref);
void VehCmd_ResetViewClamp(scr_entref_t entref);
void VehCmd_SetVehicleLookAtText(scr_entref_t entref);
void VehCmd_SetLookAtEnt(scr_entref_t entref);
void VehCmd_ClearLookAtEnt(scr_entref_t entref);
void VehCmd_TakePlayerControl(scr_entref_t entref);
void VehCmd_ReturnPlayerControl(scr_entref_t entref);
void VehCmd_GetVehOccupants(scr_entref_t entref);
void VehCmd_GetSeatOccupant(scr_entref_t entref);
void VehCmd_GetOccupantSeat(scr_entref_t entref);
void VehCmd_SetSeatOccupied(scr_entref_t entref);
void VehCmd_GetTurretHeatValue(scr_entref_t entref);
void VehCmd_IsVehicleTurretOverheating(scr_entref_t entref);
