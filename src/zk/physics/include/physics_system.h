#pragma once
// The library interface of the physics system: free functions over the one process-wide world.
// The system owns every object; callers hold plain pointers and must not use one after
// destroying it, directly or through a cascade. A constraint begins with its two bodies (either
// may be null); the world is the environment body.
#include <cstdint>

#include "zk/physics/include/rbc_defs/rbc_contact.h"
#include "zk/physics/include/rbc_defs/rbc_custom.h"
#include "zk/physics/include/rbc_defs/rbc_joints.h"
#include "zk/physics/include/rbc_defs/rbc_ragdoll.h"
#include "zk/physics/include/rbc_defs/rbc_wheel.h"
#include "zk/physics/include/rigid_body.h"

struct physics_system_internal;

// Called once per sub-step, after the bodies are prepared: the game's collision pass.
typedef void (*phys_pre_step_callback)();

physics_system_internal *phys_system_create();
void phys_system_destroy();
// Advances the world by delta_t seconds in equal sub-steps of at most the longest sub-step.
void phys_run(float delta_t);
void phys_set_max_delta_t(float max_delta_t);
float phys_get_max_delta_t();
void phys_set_first_pass_iterations(int32_t iterations);
void phys_get_first_pass_iterations(int32_t *iterations);
void phys_set_second_pass_iterations(int32_t iterations);
void phys_get_second_pass_iterations(int32_t *iterations);
void phys_set_pre_step_callback(phys_pre_step_callback callback);
rigid_body *phys_get_world_rigid_body();

// Bodies. A created body is initialised by the caller (rigid_body_init, rigid_body_init_user).
rigid_body *phys_create_rigid_body(bool no_error);
// Destroys every constraint that refers to the body, then the body.
void phys_destroy_rigid_body(rigid_body *rb);
user_rigid_body *phys_create_user_rigid_body(bool no_error);
void phys_destroy_user_rigid_body(user_rigid_body *rb);
user_rigid_body *phys_find_user_rigid_body(const phys_transform *dictator);
// Every wheel standing on the body loses its ground contact.
void phys_clear_wheel_ground_contacts(rigid_body *rb);
void phys_destroy_constraints_of_body(rigid_body *rb);
void phys_destroy_constraints_with_user_bodies(rigid_body *rb);
void phys_destroy_all_user_rigid_bodies();
// Every joint, contact and rigid body; user rigid bodies stay.
void phys_destroy_all_objects();
// Each body's attached-constraint count, contact work and has-contact flag, as an island build
// counts them, without building islands.
void phys_count_constraint_references();
// Destroys (with their constraints) the user rigid bodies no joint referred to at the last count.
void phys_collect_idle_user_rigid_bodies();
int32_t phys_get_rigid_body_count();
int32_t phys_get_user_rigid_body_count();

// Constraints: created between two valid bodies in the order given, or null.
#define PHYS_DECLARE_CONSTRAINT_KIND(K)                                       \
    K *phys_create_##K(rigid_body *b1, rigid_body *b2, bool no_error);        \
    void phys_destroy_##K(K *rbc);                                            \
    void phys_destroy_all_##K();                                              \
    int32_t phys_get_##K##_count();
PHYS_DECLARE_CONSTRAINT_KIND(rbc_point)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_hinge)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_dist)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_ragdoll)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_wheel)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_angular_actuator)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_upright)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_custom_orientation)
PHYS_DECLARE_CONSTRAINT_KIND(rbc_custom_path)
#undef PHYS_DECLARE_CONSTRAINT_KIND

// Contacts: one per unordered body pair; an existing one is returned unchanged.
rbc_contact *phys_create_rbc_contact(rigid_body *b1, rigid_body *b2, bool no_error);
rbc_contact *phys_find_rbc_contact(rigid_body *b1, rigid_body *b2);
void phys_destroy_rbc_contact(rbc_contact *rbc);
void phys_destroy_all_rbc_contact();
int32_t phys_get_rbc_contact_count();
// The contacts in list order, to be read only; null after the last.
const rbc_contact *phys_get_first_rbc_contact();
const rbc_contact *phys_get_next_rbc_contact(const rbc_contact *rbc);
