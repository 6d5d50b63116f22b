#pragma once
// The keys of a driven vehicle: when a vehicle camera starts for the local player in the
// driver's seat, the player's own keys for the vehicle's buttons also run the vehicle's actions
// (the second binding slot); the console command "updateVehicleBindings" sets them up again.

// Registers "updateVehicleBindings" (client-game start-up).
void CG_InitVehicleBindings();
// Removes it (the client game's full shutdown).
void CG_ShutdownVehicleBindings();
// Binds the driven vehicle's buttons; nothing unless the local client, in game with a snapshot,
// sits in the driver's seat of a vehicle of the snapshot.
void CG_SetupRemoteControlBindings(int localClientNum);
