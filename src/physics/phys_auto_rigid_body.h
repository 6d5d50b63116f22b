#pragma once
// Auto rigid bodies: entities that move by script or animation (movers and vehicles without a
// physics object of their own, actors) get a kinematic body the first time a physics query or
// a wheel meets them, so they push and carry physics objects. The body follows the entity's pose
// every physics frame and goes once three updates pass without a query touching it.
struct game_entity_t;
struct rigid_body;

enum : int {
    PHYS_AUTO_RIGID_BODY_LIFETIME = 3,
};

// The entity's auto body, made when it has none and may have one; null otherwise. Safe from
// the collision jobs.
rigid_body *phys_auto_rigid_body_collide(game_entity_t *ent);
// The entity's auto body or null; a hit gives it its full lifetime again.
rigid_body *phys_auto_rigid_body_find(game_entity_t *ent);
void phys_auto_rigid_body_remove(game_entity_t *ent);
// The entity an auto rigid body follows, null for any other body. Safe on the collision jobs.
game_entity_t *phys_auto_rigid_body_entity(const rigid_body *rb);
// Once per physics advance that moves time: ages every entry, drops the expired ones and gives
// the others their entity's pose as the kinematic target.
void phys_auto_rigid_bodies_update();
// Every entry gone (the physics memory is going away).
void phys_auto_rigid_bodies_clear();
int phys_auto_rigid_body_count();
