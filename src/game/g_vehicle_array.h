#pragma once
// The vehicle lists scripts ask for: the vehicle spawners, or the live vehicles of some teams.

// Pushes a script array: with spawners the vehicle spawners (templates kept as wrecks),
// else the live vehicles whose team bit is in the mask, in vehicle-slot order.
void VEH_GetVehicleArray(int teamMask, bool spawners);
