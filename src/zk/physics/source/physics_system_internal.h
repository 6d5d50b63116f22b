#pragma once
// The physics system record: the one simulation world, owner of every body, constraint and
// contact, and its step. Object lists and the contact pair tree live here; the kinds' slots come
// from the physics pools.
#include <cstdint>

#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/physics_system.h"

// The object kinds in list order, with their slot alignment and the message passed with each
// creation.
enum phys_object_kind {
    PHYS_KIND_USER_RIGID_BODY,
    PHYS_KIND_RIGID_BODY,
    PHYS_KIND_RBC_CONTACT,
    PHYS_KIND_RBC_POINT,
    PHYS_KIND_RBC_HINGE,
    PHYS_KIND_RBC_DIST,
    PHYS_KIND_RBC_RAGDOLL,
    PHYS_KIND_RBC_WHEEL,
    PHYS_KIND_RBC_CUSTOM_ORIENTATION,
    PHYS_KIND_RBC_CUSTOM_PATH,
    PHYS_KIND_RBC_ANGULAR_ACTUATOR,
    PHYS_KIND_RBC_UPRIGHT,
    PHYS_KIND_COUNT
};

struct phys_object_kind_info {
    uint32_t m_slot_alignment;
    const char *m_out_of_memory;
};

extern const phys_object_kind_info g_phys_object_kinds[PHYS_KIND_COUNT];

// The longest sub-step until the game sets its own (single-precision bits 0x3D520D21).
#define PHYS_DEFAULT_MAX_DELTA_T 0.05128205f

typedef phys_transient_ptr_array<rigid_body> phys_island_array;

struct physics_system_internal {
    enum : uint32_t { FLAG_PRE_STEP_IN_PROGRESS = 0x1 };

    uint32_t m_flags = 0;
    float m_delta_t = 0.0f; // length of the running sub-step
    phys_pre_step_callback m_pre_step_callback = nullptr;
    float m_max_delta_t = PHYS_DEFAULT_MAX_DELTA_T;
    int32_t m_first_pass_iterations = 8;
    int32_t m_second_pass_iterations = 4;
    rigid_body m_environment_rigid_body{};
    phys_avl_tree<rbc_contact, rbc_contact_avl_accessor> m_contact_tree;
    phys_free_list<user_rigid_body> m_list_user_rigid_body;
    phys_free_list<rigid_body> m_list_rigid_body;
    phys_free_list<rbc_contact> m_list_rbc_contact;
    phys_free_list<rbc_point> m_list_rbc_point;
    phys_free_list<rbc_hinge> m_list_rbc_hinge;
    phys_free_list<rbc_dist> m_list_rbc_dist;
    phys_free_list<rbc_ragdoll> m_list_rbc_ragdoll;
    phys_free_list<rbc_wheel> m_list_rbc_wheel;
    phys_free_list<rbc_custom_orientation> m_list_rbc_custom_orientation;
    phys_free_list<rbc_custom_path> m_list_rbc_custom_path;
    phys_free_list<rbc_angular_actuator> m_list_rbc_angular_actuator;
    phys_free_list<rbc_upright> m_list_rbc_upright;
    // This sub-step's collision records come from the current one; the previous one keeps the
    // last sub-step's readable for warm starting. They exchange at the end of a sub-step.
    phys_transient_allocator m_transient_allocators[2];
    phys_transient_allocator *m_current_transient_allocator = &m_transient_allocators[0];
    phys_transient_allocator *m_previous_transient_allocator = &m_transient_allocators[1];
    phys_island_array *m_list_island = nullptr; // head body of each island, inside a sub-step only
    int32_t m_list_island_count = 0;

    physics_system_internal();
    physics_system_internal(const physics_system_internal &) = delete;
    physics_system_internal &operator=(const physics_system_internal &) = delete;

    void run(float delta_t);
    phys_transient_allocator *current_transient_allocator() { return m_current_transient_allocator; }

    // Null is accepted; the environment body must be this system's; any other body must be a live
    // slot of its kind's pool.
    bool validate_rigid_body(const rigid_body *rb) const;
    user_rigid_body *find_user_rigid_body(const phys_transform *dictator) const;

    // The one contact of the unordered pair, created in (b1, b2) order when missing. Exhaustion is
    // reported (at most twice per physics run) unless no_error.
    rbc_contact *create_rbc_contact(rigid_body *b1, rigid_body *b2, bool no_error);
    rbc_contact *find_rbc_contact(rigid_body *b1, rigid_body *b2) const;
    // The contact joins b1 and b2 in either order, and it and both bodies are live objects of
    // this system (each failure reported).
    bool validate_rbc_contact(const rbc_contact *rbc, const rigid_body *b1, const rigid_body *b2) const;
    void destroy_rbc_contact(rbc_contact *contact);
    void destroy_all_rbc_contact();

    // Island build steps 1 and 2: every body's counters, and with merge set the islands.
    void count_constraints(bool merge);
    // Partitions the rigid bodies into islands, listed heaviest first in one of the two arrays
    // (the other is the sort's scratch), whose entries come from `local`.
    void build_islands(phys_transient_allocator *local, phys_island_array *arrays);
    // Stable order of the contacts by their ordering class (from four contacts on).
    void order_contacts(phys_transient_allocator *local);
    // Destroys the contacts whose records of this sub-step hold no point.
    void purge_contacts();

    // Frees every object, list by list in reverse order, and the transient blocks kept.
    void teardown();

private:
    void sub_step(float h, bool last);
    void merge_islands(rigid_body *b1, rigid_body *b2);
    void distribute_constraints();
    void collect_islands(phys_transient_allocator *local, phys_island_array *arrays);
};

// The process-wide system; null while none exists.
extern physics_system_internal *g_physics_system;

// Builds a system record in physics memory without publishing it; null when the arena is spent.
physics_system_internal *physics_system_internal_create();
// Tears a record down without touching the process-wide instance.
void physics_system_internal_destroy(physics_system_internal *system);

// Visits the constraint lists in island-chain order: f(list, kind). Contacts come last.
template <class F> void phys_for_each_constraint_list(physics_system_internal *system, F &&f)
{
    f(system->m_list_rbc_point, PHYS_CONSTRAINT_POINT);
    f(system->m_list_rbc_hinge, PHYS_CONSTRAINT_HINGE);
    f(system->m_list_rbc_dist, PHYS_CONSTRAINT_DIST);
    f(system->m_list_rbc_ragdoll, PHYS_CONSTRAINT_RAGDOLL);
    f(system->m_list_rbc_wheel, PHYS_CONSTRAINT_WHEEL);
    f(system->m_list_rbc_angular_actuator, PHYS_CONSTRAINT_ANGULAR_ACTUATOR);
    f(system->m_list_rbc_upright, PHYS_CONSTRAINT_UPRIGHT);
    f(system->m_list_rbc_custom_orientation, PHYS_CONSTRAINT_CUSTOM_ORIENTATION);
    f(system->m_list_rbc_custom_path, PHYS_CONSTRAINT_CUSTOM_PATH);
    f(system->m_list_rbc_contact, PHYS_CONSTRAINT_CONTACT);
}
