#pragma once
// The game's side of the physics library's collision stage: the collision pass run before each
// sub-step, the contact callback that gives each new contact its surface coefficients, and the
// check of those coefficients.
struct contact_point_info;
struct phys_collision_pair;

// The physics system's pre-step callback: the broad phase, then the narrow phase it feeds.
void Phys_CollisionPass();
// Friction and bounce of the two bodies' surfaces; with no game objects, the default surface.
void Phys_ContactInfoCallback(contact_point_info *cpi, phys_collision_pair *pcp);
