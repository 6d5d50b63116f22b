#pragma once
// What drives a physics vehicle: the driver's user command under the control scheme of its
// definition, AI driving toward a goal or along a path, the path constraint's steering display,
// a charged jump and the erratic-driving mode, turned into steering, throttle and brakes.
#include "universal/q_shared.h"

struct NitrousVehicle;
struct user_cmd_t;

// The vehicle step runs this before the drive model reads the inputs. Under Phys_Lock.
void NitrousVehicle_UpdateControls(NitrousVehicle *vehicle, float dt);
// AI driving toward a goal: the radius is kept to 5..5000.
void NitrousVehicle_DriveTo(NitrousVehicle *vehicle, const vec3_t goal, float radius, float speed, bool stopAtGoal);
// The steering and 16-bit throttle a snapshot carries for the vehicle.
void NitrousVehicle_ApplyNetworkedInput(NitrousVehicle *vehicle, float steer, int throttle);
// The gas value of the three gas buttons, 0..1.
float NitrousVehicle_GasValue(uint32_t buttons);
// The driver's latest user command and view angles (degrees) for the control schemes, as the
// driver's side (the server game for its driver, the client game for the local one) hands them
// over each command. Takes Phys_Lock.
void NitrousVehicle_ApplyClientCommand(NitrousVehicle *vehicle, const user_cmd_t *cmd, const vec3_t viewAngles);
// While a jump charges: its charge fraction, which loads the springs; 0 otherwise.
float NitrousVehicle_LoadValue(const NitrousVehicle *vehicle);
