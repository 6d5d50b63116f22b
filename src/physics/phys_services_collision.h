#pragma once
// The game's side of the physics library's collision stage: the collision pass run before each
// sub-step, the terrain query, the contact callback that gives each new contact its surface
// coefficients, and the broad-phase services the library relies on (declared with the broad
// phase). Without game objects the terrain query finds nothing and every surface is the default.
struct contact_point_info;
struct phys_collision_pair;

// Installs the terrain query and the contact callback in the world's broad phase and system.
void Phys_CollisionInit();
void Phys_CollisionShutdown();
void Phys_ContactInfoCallback(contact_point_info *cpi, phys_collision_pair *pcp);
