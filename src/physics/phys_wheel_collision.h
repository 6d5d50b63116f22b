#pragma once
// The ground under the wheels of the physics vehicles: once per physics sub-step one ray per
// wheel tells each wheel constraint what it stands on and with what tyre friction.
#include "universal/q_shared.h"

struct NitrousVehicle;
struct TraceResults;
struct rigid_body;

// One job per live vehicle on the physics task manager; returns when all are done.
void phys_run_wheel_collision_task();
void phys_wheel_collision(NitrousVehicle *vehicle);
// What one wheel's ray from start to end found: its ground contact, surface and tyre friction.
void phys_wheel_apply_trace(NitrousVehicle *vehicle, int wheelIndex, const TraceResults &trace, const vec3_t start,
                            const vec3_t end);
// The body a trace hit: an entity's physics object or auto rigid body, else the world's body.
rigid_body *phys_trace_hit_body(const TraceResults *results);
