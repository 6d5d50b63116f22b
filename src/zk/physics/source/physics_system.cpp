/*
 * Owns the one physics system and gives the rest of the program free functions to create, find,
 * count and destroy its bodies, constraints and contacts. Records live in one free list per kind,
 * and contacts are also kept in a tree keyed by their pair of bodies, which has to change together
 * with their list. Constraints hold raw body pointers, so destroying a body first destroys the
 * constraints that name it. The free functions work on g_physics_system, which phys_system_create
 * must have set.
 */
#include "zk/physics/source/physics_system_internal.h"

#include <new>

#include "zk/physics/include/phys_warning.h"

#define PHYS_SYSTEM_SOURCE "source/physics_system.cpp"

// Indexed by phys_object_kind, so the rows must keep the order of that enum. The number in each
// row equals the slot alignment asserted for that kind below, and the text is what a failed
// creation reports.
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

// These stop the build when a change to a record type alters its slot alignment; the matching row
// of the table above then has to change as well.
static_assert(phys_free_list<user_rigid_body>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rigid_body>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_contact>::SLOT_ALIGNMENT == 4);
static_assert(phys_free_list<rbc_point>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_hinge>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_dist>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_ragdoll>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_wheel>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_custom_orientation>::SLOT_ALIGNMENT == 4);
static_assert(phys_free_list<rbc_custom_path>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_angular_actuator>::SLOT_ALIGNMENT == 16);
static_assert(phys_free_list<rbc_upright>::SLOT_ALIGNMENT == 16);
static_assert(sizeof(phys_free_list<rbc_custom_orientation>::node) == 64);

// Null before phys_system_create, after phys_system_destroy and when the arena had no room. The
// accessors below dereference it without a test.
physics_system_internal *g_physics_system;

// A failed contact creation, at most twice per physics run.
static phys_limited_warning s_rbc_contact_out_of_memory(0, 2, true);

physics_system_internal::physics_system_internal()
{
    rigid_body_init_environment(&m_environment_rigid_body);
}

// Null passes, because a constraint may have no body on one side. A body flagged as environment
// must be the system's own one, and the others are looked up in the list that their type belongs
// to, so a body destroyed earlier is not taken as valid by its type alone.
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

// Walks the whole user body list and compares dictator pointers, not the transforms behind them.
// The first match wins, and no match gives null.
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
    // Sorting the addresses makes the key independent of argument order: bodies at 0x2000 and
    // 0x1000 give {0x1000, 0x2000} either way, so a pair has a single contact.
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
    // The asserted conditions are tested again here so that callers can back out. The null tests
    // are needed as well, since validate_rigid_body accepts null.
    return b1 && b2 && b1 != b2 && system->validate_rigid_body(b1) && system->validate_rigid_body(b2);
}

// Asking again for a pair returns the contact it already has, whose m_rb1 and m_rb2 may stand in
// the opposite order to b1 and b2. Null means invalid bodies, a full pool or a failed tree insert.
rbc_contact *physics_system_internal::create_rbc_contact(rigid_body *b1, rigid_body *b2, bool no_error)
{
    if (!phys_contact_bodies_valid(this, b1, b2))
        return nullptr;
    const phys_avl_key key = phys_contact_key(b1, b2);
    if (rbc_contact *found = m_contact_tree.find(key))
        return found;
    const char *message = g_phys_object_kinds[PHYS_KIND_RBC_CONTACT].m_out_of_memory;
    // Passes true for no_error whatever the caller asked, which leaves the reporting to the
    // limited warning below; a full pool would otherwise be reported for pair after pair.
    rbc_contact *rbc = m_list_rbc_contact.create(true, message);
    PHYS_LIMITED_WARNING(s_rbc_contact_out_of_memory, PHYS_SYSTEM_SOURCE, rbc || no_error, "rbc || no_error", message);
    if (!rbc)
        return nullptr;
    rbc->m_rb1 = b1;
    rbc->m_rb2 = b2;
    rbc->m_next_in_island = nullptr;
    // The contact never joined the tree, so it goes back through the plain list destroy. The
    // finaliser in destroy_rbc_contact would try to remove a key that was not inserted for it.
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

bool physics_system_internal::validate_rbc_contact(const rbc_contact *rbc, const rigid_body *b1,
                                                   const rigid_body *b2) const
{
    // The list check comes first because the fields of a record that is not live must not be read.
    if (!m_list_rbc_contact.validate(rbc))
        return false;
    // Either order counts as the same pair, as in the tree key.
    const bool pair = (rbc->m_rb1 == b1 && rbc->m_rb2 == b2) || (rbc->m_rb1 == b2 && rbc->m_rb2 == b1);
    PHYS_ASSERT(pair, "(b1 == b1_ && b2 == b2_) || (b1 == b2_ && b2 == b1_)");
    return pair && validate_rigid_body(b1) && validate_rigid_body(b2);
}

// The contacts' finaliser: a destroyed contact leaves the pair tree.
struct phys_contact_leaves_tree {
    // Removal goes by the key stored in the contact, so m_key must not change while the contact is
    // in the tree. Without this step, a later find for the same pair would return a destroyed
    // record.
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

// ---------------------------------------------------------------------------------------------
// The system

physics_system_internal *physics_system_internal_create()
{
    // The system is built in place in arena memory. That is why its destroy function calls the
    // destructor by hand and does not use delete.
    void *storage = phys_mem_arena_alloc(sizeof(physics_system_internal), 16);
    return storage ? new (storage) physics_system_internal : nullptr;
}

void physics_system_internal_destroy(physics_system_internal *system)
{
    // The teardown runs while the lists and the tree still exist as members; the destructor ends
    // them.
    system->teardown();
    system->~physics_system_internal();
}

physics_system_internal *phys_system_create()
{
    g_physics_system = physics_system_internal_create();
    return g_physics_system;
}

void phys_system_destroy()
{
    if (g_physics_system)
        physics_system_internal_destroy(g_physics_system);
    g_physics_system = nullptr;
}

void phys_run(float delta_t)
{
    g_physics_system->run(delta_t);
}

// This and the settings that follow are fields of the current system, so they have to be set again
// after it is destroyed and another is created.
void phys_set_max_delta_t(float max_delta_t)
{
    g_physics_system->m_max_delta_t = max_delta_t;
}

float phys_get_max_delta_t()
{
    return g_physics_system->m_max_delta_t;
}

void phys_set_first_pass_iterations(int32_t iterations)
{
    g_physics_system->m_first_pass_iterations = iterations;
}

void phys_get_first_pass_iterations(int32_t *iterations)
{
    *iterations = g_physics_system->m_first_pass_iterations;
}

void phys_set_second_pass_iterations(int32_t iterations)
{
    g_physics_system->m_second_pass_iterations = iterations;
}

void phys_get_second_pass_iterations(int32_t *iterations)
{
    *iterations = g_physics_system->m_second_pass_iterations;
}

void phys_set_pre_step_callback(phys_pre_step_callback callback)
{
    g_physics_system->m_pre_step_callback = callback;
}

// The environment body is a member of the system and sits in neither body list. The body counts
// leave it out, and its address holds until the system is destroyed.
rigid_body *phys_get_world_rigid_body()
{
    return &g_physics_system->m_environment_rigid_body;
}

// ---------------------------------------------------------------------------------------------
// Constraints

template <class T>
static T *phys_create_constraint(phys_free_list<T> &list, phys_object_kind kind, rigid_body *b1, rigid_body *b2,
                                 bool no_error)
{
    const physics_system_internal *system = g_physics_system;
    // Bodies are checked before a slot is taken, so a refusal leaves the list unchanged. Null
    // bodies pass, which allows a constraint with one open side.
    if (!system->validate_rigid_body(b1) || !system->validate_rigid_body(b2))
        return nullptr;
    T *rbc = list.create(no_error, g_phys_object_kinds[kind].m_out_of_memory);
    if (!rbc)
        return nullptr;
    rbc->m_rb1 = b1;
    rbc->m_rb2 = b2;
    rbc->m_next_in_island = nullptr;
    return rbc;
}

// K is pasted into both the function names and the list name, so it must be the exact record type:
// rbc_point yields phys_create_rbc_point and uses m_list_rbc_point. KIND only selects the
// out-of-memory message, and a mismatch would still compile. Contacts are left out because they
// must pass through the pair tree.
#define PHYS_DEFINE_CONSTRAINT_KIND(K, KIND)                                               \
    K *phys_create_##K(rigid_body *b1, rigid_body *b2, bool no_error)                      \
    {                                                                                      \
        return phys_create_constraint(g_physics_system->m_list_##K, KIND, b1, b2, no_error); \
    }                                                                                      \
    void phys_destroy_##K(K *rbc)                                                          \
    {                                                                                      \
        g_physics_system->m_list_##K.destroy(rbc);                                         \
    }                                                                                      \
    void phys_destroy_all_##K()                                                            \
    {                                                                                      \
        g_physics_system->m_list_##K.destroy_all();                                        \
    }                                                                                      \
    int32_t phys_get_##K##_count()                                                         \
    {                                                                                      \
        return g_physics_system->m_list_##K.get_count();                                   \
    }

PHYS_DEFINE_CONSTRAINT_KIND(rbc_point, PHYS_KIND_RBC_POINT)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_hinge, PHYS_KIND_RBC_HINGE)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_dist, PHYS_KIND_RBC_DIST)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_ragdoll, PHYS_KIND_RBC_RAGDOLL)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_wheel, PHYS_KIND_RBC_WHEEL)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_angular_actuator, PHYS_KIND_RBC_ANGULAR_ACTUATOR)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_upright, PHYS_KIND_RBC_UPRIGHT)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_custom_orientation, PHYS_KIND_RBC_CUSTOM_ORIENTATION)
PHYS_DEFINE_CONSTRAINT_KIND(rbc_custom_path, PHYS_KIND_RBC_CUSTOM_PATH)

// A record leaves its list with its kind's finaliser.
template <class T> static void phys_destroy_object(physics_system_internal *, phys_free_list<T> &list, T *rbc)
{
    list.destroy(rbc);
}

// Being a non-template, this overload wins over the one above for contacts and sends them through
// the finaliser that clears the tree. Another kind with its own clean-up needs an overload of the
// same sort.
static void phys_destroy_object(physics_system_internal *system, phys_free_list<rbc_contact> &, rbc_contact *rbc)
{
    system->destroy_rbc_contact(rbc);
}

// Destroys, kind by kind in the cascade order (that of the island chains), every constraint the
// predicate picks.
template <class Pred> static void phys_destroy_constraints_where(physics_system_internal *system, Pred &&pred)
{
    // The lambda is generic because each list has its own record type; the predicate sees only the
    // common rbc_base part.
    phys_for_each_constraint_list(system, [&](auto &list, int) {
        for (auto *rbc = list.first(); rbc;) {
            // Fetched before the record may be destroyed, since its link cannot be followed
            // afterwards.
            auto *next = list.next(rbc);
            if (pred(static_cast<const rbc_base *>(rbc)))
                phys_destroy_object(system, list, rbc);
            rbc = next;
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Bodies

rigid_body *phys_create_rigid_body(bool no_error)
{
    return g_physics_system->m_list_rigid_body.create(no_error, g_phys_object_kinds[PHYS_KIND_RIGID_BODY].m_out_of_memory);
}

void phys_destroy_rigid_body(rigid_body *rb)
{
    if (!rb)
        return;
    // Constraints go first, or they would keep pointers to a slot that the list can hand out
    // again.
    phys_destroy_constraints_of_body(rb);
    g_physics_system->m_list_rigid_body.destroy(rb);
}

user_rigid_body *phys_create_user_rigid_body(bool no_error)
{
    return g_physics_system->m_list_user_rigid_body.create(
        no_error, g_phys_object_kinds[PHYS_KIND_USER_RIGID_BODY].m_out_of_memory);
}

void phys_destroy_user_rigid_body(user_rigid_body *rb)
{
    if (!rb)
        return;
    phys_destroy_constraints_of_body(rb);
    g_physics_system->m_list_user_rigid_body.destroy(rb);
}

user_rigid_body *phys_find_user_rigid_body(const phys_transform *dictator)
{
    return g_physics_system->find_user_rigid_body(dictator);
}

// Looks only at wheels that have the body as m_rb2; a wheel that has it as m_rb1 is left alone.
void phys_clear_wheel_ground_contacts(rigid_body *rb)
{
    if (!rb)
        return;
    phys_free_list<rbc_wheel> &wheels = g_physics_system->m_list_rbc_wheel;
    for (rbc_wheel *wheel = wheels.first(); wheel; wheel = wheels.next(wheel)) {
        if (wheel->m_rb2 == rb)
            rbc_wheel_clear_ground(wheel);
    }
}

void phys_destroy_constraints_of_body(rigid_body *rb)
{
    if (!rb)
        return;
    // Comes before the cascade, whose predicate then reads the wheels' body pointers as this call
    // left them.
    phys_clear_wheel_ground_contacts(rb);
    phys_destroy_constraints_where(g_physics_system,
                                   [rb](const rbc_base *rbc) { return rbc->m_rb1 == rb || rbc->m_rb2 == rb; });
}

// Spares constraints between the body and ordinary rigid bodies. With a hinge to a user body and a
// point constraint to a rigid body, only the hinge goes, and the bodies themselves stay.
void phys_destroy_constraints_with_user_bodies(rigid_body *rb)
{
    if (!rb)
        return;
    phys_clear_wheel_ground_contacts(rb);
    phys_destroy_constraints_where(g_physics_system, [rb](const rbc_base *rbc) {
        const rigid_body *b1 = rbc->m_rb1;
        const rigid_body *b2 = rbc->m_rb2;
        // An open side is no user body, and calling a method through it would dereference null.
        if (!b1 || !b2)
            return false;
        return (b1 == rb && b2->is_user_rigid_body()) || (b2 == rb && b1->is_user_rigid_body());
    });
}

// One pass removes the constraints of all user bodies, after which the list can be emptied in
// bulk; destroying the bodies one by one would walk the constraint lists once for each.
void phys_destroy_all_user_rigid_bodies()
{
    phys_destroy_constraints_where(g_physics_system, [](const rbc_base *rbc) {
        return (rbc->m_rb1 && rbc->m_rb1->is_user_rigid_body()) || (rbc->m_rb2 && rbc->m_rb2->is_user_rigid_body());
    });
    g_physics_system->m_list_user_rigid_body.destroy_all();
}

// Removes every constraint, contacts included, and the ordinary rigid bodies. User bodies remain
// and need phys_destroy_all_user_rigid_bodies.
void phys_destroy_all_objects()
{
    phys_destroy_constraints_where(g_physics_system, [](const rbc_base *) { return true; });
    g_physics_system->m_list_rigid_body.destroy_all();
}

void phys_count_constraint_references()
{
    g_physics_system->count_constraints(false);
}

// Destroys user bodies whose attached constraint count is 0. The count is only read here, so it
// must be up to date before the call: a stale 0 would take a body still in use, along with its
// constraints.
void phys_collect_idle_user_rigid_bodies()
{
    phys_free_list<user_rigid_body> &bodies = g_physics_system->m_list_user_rigid_body;
    for (user_rigid_body *rb = bodies.first(); rb;) {
        user_rigid_body *next = bodies.next(rb);
        if (rb->m_attached_constraint_count == 0)
            phys_destroy_user_rigid_body(rb);
        rb = next;
    }
}

int32_t phys_get_rigid_body_count()
{
    return g_physics_system->m_list_rigid_body.get_count();
}

int32_t phys_get_user_rigid_body_count()
{
    return g_physics_system->m_list_user_rigid_body.get_count();
}

// ---------------------------------------------------------------------------------------------
// Contacts

rbc_contact *phys_create_rbc_contact(rigid_body *b1, rigid_body *b2, bool no_error)
{
    return g_physics_system->create_rbc_contact(b1, b2, no_error);
}

rbc_contact *phys_find_rbc_contact(rigid_body *b1, rigid_body *b2)
{
    return g_physics_system->find_rbc_contact(b1, b2);
}

// Goes through the system method and not the list, so that the pair tree is updated too.
void phys_destroy_rbc_contact(rbc_contact *rbc)
{
    g_physics_system->destroy_rbc_contact(rbc);
}

void phys_destroy_all_rbc_contact()
{
    g_physics_system->destroy_all_rbc_contact();
}

int32_t phys_get_rbc_contact_count()
{
    return g_physics_system->m_list_rbc_contact.get_count();
}

// Starts a walk that phys_get_next_rbc_contact continues. To destroy contacts on the way, fetch
// the next one first, as the loops above do.
const rbc_contact *phys_get_first_rbc_contact()
{
    return g_physics_system->m_list_rbc_contact.first();
}

const rbc_contact *phys_get_next_rbc_contact(const rbc_contact *rbc)
{
    return g_physics_system->m_list_rbc_contact.next(rbc);
}
