#pragma once
// The ground under the wheels of the physics vehicles: once per physics sub-step one ray per
// wheel tells each wheel constraint what it stands on and with what tyre friction.
struct NitrousVehicle;
struct TraceResults;
struct rigid_body;

// One job per live vehicle on the physics task manager; returns when all are done.
void phys_run_wheel_collision_task();
void phys_wheel_collision(NitrousVehicle *vehicle);
// The body a trace hit: an entity's physics object or auto rigid body, else the world's body.
rigid_body *phys_trace_hit_body(const TraceResults *results);
