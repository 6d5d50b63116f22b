#pragma once
// The game's side of the physics library's collision stage: the collision pass run before each
// sub-step and the broad-phase services the library relies on (declared with the broad phase).
struct contact_point_info;
struct phys_collision_pair;

// Installs the terrain query, the contact and debug callbacks in the world's broad phase and system.
void Phys_CollisionInit();
void Phys_CollisionShutdown();
