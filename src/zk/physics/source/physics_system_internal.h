#pragma once
// The physics system record: the one simulation world, owner of every body and contact. Object
// lists and the contact pair tree live here; the kinds' slots come from the physics pools.
#include <cstdint>

#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/rbc_defs/rbc_contact.h"
#include "zk/physics/include/rigid_body.h"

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

struct physics_system_internal {
    enum : uint32_t { FLAG_PRE_STEP_IN_PROGRESS = 0x1 };

    uint32_t m_flags = 0;
    float m_delta_t = 0.0f; // length of the running sub-step
    rigid_body m_environment_rigid_body{};
    phys_avl_tree<rbc_contact, rbc_contact_avl_accessor> m_contact_tree;
    phys_free_list<user_rigid_body> m_list_user_rigid_body;
    phys_free_list<rigid_body> m_list_rigid_body;
    phys_free_list<rbc_contact> m_list_rbc_contact;

    physics_system_internal();
    physics_system_internal(const physics_system_internal &) = delete;
    physics_system_internal &operator=(const physics_system_internal &) = delete;

    // Null is accepted; the environment body must be this system's; any other body must be a live
    // slot of its kind's pool.
    bool validate_rigid_body(const rigid_body *rb) const;
    user_rigid_body *find_user_rigid_body(const phys_transform *dictator) const;

    // The one contact of the unordered pair, created in (b1, b2) order when missing. Exhaustion is
    // reported (at most twice per physics run) unless no_error.
    rbc_contact *create_rbc_contact(rigid_body *b1, rigid_body *b2, bool no_error);
    rbc_contact *find_rbc_contact(rigid_body *b1, rigid_body *b2) const;
    void destroy_rbc_contact(rbc_contact *contact);
    void destroy_all_rbc_contact();

    // Frees every object, list by list in reverse order.
    void teardown();
};

// The process-wide system; null while none exists.
extern physics_system_internal *g_physics_system;
