#include "zk/physics/source/physics_system_internal.h"

#include "zk/physics/include/phys_warning.h"

#define PHYS_SYSTEM_SOURCE "source/physics_system.cpp"

const phys_object_kind_info g_phys_object_kinds[PHYS_KIND_COUNT] = {
    {16, "POOL OUT OF MEMORY, user_rigid_body, INCREASE phys_mem_info::m_num_user_rigid_body."},
    {16, "POOL OUT OF MEMORY, rigid_body, INCREASE phys_mem_info::m_num_rigid_body."},
    {4, "OUT_OF_MEMORY, rbc_contact, INCREASE phys_mem_info::m_num_rbc_contact."},
    {16, "OUT_OF_MEMORY, rbc_point, INCREASE phys_mem_info::m_num_rbc_point."},
    {16, "OUT_OF_MEMORY, rbc_hinge, INCREASE phys_mem_info::m_num_rbc_hinge."},
    {16, "OUT_OF_MEMORY, rbc_dist, INCREASE phys_mem_info::m_num_rbc_dist."},
    {16, "OUT_OF_MEMORY, rbc_ragdoll, INCREASE phys_mem_info::m_num_rbc_ragdoll."},
    {16, "OUT_OF_MEMORY, rbc_wheel, INCREASE phys_mem_info::m_num_rbc_wheel."},
    {4, "OUT_OF_MEMORY, rbc_custom_orientation, INCREASE phys_mem_info::m_num_rbc_custom_orientation."},
    {16, "OUT_OF_MEMORY, rbc_custom_path, INCREASE phys_mem_info::m_num_rbc_custom_path."},
    {16, "OUT_OF_MEMORY, rbc_angular_actuator, INCREASE phys_mem_info::m_num_rbc_angular_actuator."},
    {16, "OUT_OF_MEMORY, rbc_upright, INCREASE phys_mem_info::m_num_rbc_upright."},
};

static_assert(phys_free_list<user_rigid_body>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rigid_body>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_contact>::SLOT_ALIGNMENT == 4);

physics_system_internal *g_physics_system;

// A failed contact creation, at most twice per physics run.
static phys_limited_warning s_rbc_contact_out_of_memory(0, 2, true);

physics_system_internal::physics_system_internal()
{
    rigid_body_init_environment(&m_environment_rigid_body);
}

bool physics_system_internal::validate_rigid_body(const rigid_body *rb) const
{
    if (!rb)
        return true;
    if (rb->get_flag(rigid_body::FLAG_ENVIRONMENT_RIGID_BODY)) {
        PHYS_ASSERT(rb == &m_environment_rigid_body, "rb == &m_environment_rigid_body");
        return rb == &m_environment_rigid_body;
    }
    if (rb->is_user_rigid_body())
        return m_list_user_rigid_body.validate(static_cast<const user_rigid_body *>(rb));
    return m_list_rigid_body.validate(rb);
}

user_rigid_body *physics_system_internal::find_user_rigid_body(const phys_transform *dictator) const
{
    for (user_rigid_body *rb = m_list_user_rigid_body.first(); rb; rb = m_list_user_rigid_body.next(rb)) {
        if (rb->m_dictator == dictator)
            return rb;
    }
    return nullptr;
}

// The pair's key, the lower body address first.
static phys_avl_key phys_contact_key(const rigid_body *b1, const rigid_body *b2)
{
    const uint32_t a = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b1));
    const uint32_t b = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b2));
    return a < b ? phys_avl_key{a, b} : phys_avl_key{b, a};
}

// Both bodies present, distinct and valid.
static bool phys_contact_bodies_valid(const physics_system_internal *system, const rigid_body *b1,
                                      const rigid_body *b2)
{
    PHYS_ASSERT(b1, "b1");
    PHYS_ASSERT(b2, "b2");
    PHYS_ASSERT(b1 != b2, "b1 != b2");
    return b1 && b2 && b1 != b2 && system->validate_rigid_body(b1) && system->validate_rigid_body(b2);
}

rbc_contact *physics_system_internal::create_rbc_contact(rigid_body *b1, rigid_body *b2, bool no_error)
{
    if (!phys_contact_bodies_valid(this, b1, b2))
        return nullptr;
    const phys_avl_key key = phys_contact_key(b1, b2);
    if (rbc_contact *found = m_contact_tree.find(key))
        return found;
    const char *message = g_phys_object_kinds[PHYS_KIND_RBC_CONTACT].m_out_of_memory;
    rbc_contact *rbc = m_list_rbc_contact.create(true, message);
    PHYS_LIMITED_WARNING(s_rbc_contact_out_of_memory, PHYS_SYSTEM_SOURCE, rbc || no_error, "rbc || no_error", message);
    if (!rbc)
        return nullptr;
    rbc->m_rb1 = b1;
    rbc->m_rb2 = b2;
    rbc->m_next_in_island = nullptr;
    if (!m_contact_tree.insert(key, rbc)) {
        m_list_rbc_contact.destroy(rbc);
        return nullptr;
    }
    return rbc;
}

rbc_contact *physics_system_internal::find_rbc_contact(rigid_body *b1, rigid_body *b2) const
{
    if (!phys_contact_bodies_valid(this, b1, b2))
        return nullptr;
    return m_contact_tree.find(phys_contact_key(b1, b2));
}

// The contacts' finaliser: a destroyed contact leaves the pair tree.
struct phys_contact_leaves_tree {
    physics_system_internal *m_system;
    void operator()(rbc_contact *c) const { m_system->m_contact_tree.remove(c->m_key); }
};

void physics_system_internal::destroy_rbc_contact(rbc_contact *contact)
{
    m_list_rbc_contact.destroy(contact, phys_contact_leaves_tree{this});
}

void physics_system_internal::destroy_all_rbc_contact()
{
    m_list_rbc_contact.destroy_all(phys_contact_leaves_tree{this});
}

void physics_system_internal::teardown()
{
    m_list_rbc_contact.teardown(phys_contact_leaves_tree{this});
    m_list_rigid_body.teardown();
    m_list_user_rigid_body.teardown();
}
