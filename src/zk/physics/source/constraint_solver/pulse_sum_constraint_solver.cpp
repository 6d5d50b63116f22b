#include "zk/physics/include/constraint_solver/pulse_sum_constraint_solver.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "zk/physics/include/collision/contact_point_info.h"
#include "zk/physics/include/phys_assert.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/phys_warning.h"
#include "zk/physics/source/physics_system_internal.h"

#define PHYS_SOLVER_OUT_OF_MEMORY "physics constraint solver OUT OF MEMORY."

// A failed row or node allocation, at most twice per physics run.
static phys_limited_warning s_solver_out_of_memory(0, 2, true);
// A body too heavy for the solver's inverse-mass floor, at most twice per physics run.
static phys_limited_warning s_solver_inv_mass(0, 2, true);

static const phys_vec3 k_zero(0.0f, 0.0f, 0.0f);

// In island-chain order: point, hinge, dist, ragdoll, wheel, angular actuator, upright, custom
// orientation, custom path, contact.
static const rbc_solver_ops s_rbc_solver_ops[PHYS_CONSTRAINT_KIND_COUNT] = {
    {rbc_point_build_rows, rbc_point_zero_warm_start, nullptr, rbc_point_after_step},
    {rbc_hinge_build_rows, rbc_hinge_zero_warm_start, nullptr, nullptr},
    {rbc_dist_build_rows, rbc_dist_zero_warm_start, rbc_dist_after_sub_step, nullptr},
    {rbc_ragdoll_build_rows, rbc_ragdoll_zero_warm_start, nullptr, nullptr},
    {rbc_wheel_build_rows, rbc_wheel_zero_warm_start, nullptr, rbc_wheel_after_step},
    {rbc_angular_actuator_build_rows, rbc_angular_actuator_zero_warm_start, rbc_angular_actuator_after_sub_step, nullptr},
    {rbc_upright_build_rows, rbc_upright_zero_warm_start, nullptr, rbc_upright_after_step},
    {rbc_custom_orientation_build_rows, rbc_custom_orientation_zero_warm_start, nullptr, nullptr},
    {rbc_custom_path_build_rows, rbc_custom_path_zero_warm_start, nullptr, nullptr},
    {rbc_contact_build_rows, nullptr, nullptr, rbc_contact_post_step},
};

// Both budgets cover the whole outer step; begin_island splits them over the sub-steps and works
// out the per-island values that start at zero here. The environment body is held by pointer, so
// it has to outlive the solver.
pulse_sum_constraint_solver::pulse_sum_constraint_solver(float step, int32_t first_pass_budget,
                                                         int32_t second_pass_budget, rigid_body *environment)
    : m_outside_delta_t(step), m_first_pass_budget(first_pass_budget), m_second_pass_budget(second_pass_budget),
      m_first_pass_iterations(0), m_second_pass_iterations(0), m_first_pass_threshold(PULSE_SUM_FIRST_PASS_THRESHOLD),
      m_second_pass_threshold(PULSE_SUM_SECOND_PASS_THRESHOLD), m_delta_t(0.0f), m_high_water(0), m_sub_steps(0),
      m_first_passes(0), m_second_passes(0), m_user_copies(nullptr), m_substitutions(nullptr),
      m_environment(environment), m_substituted(false), m_mark{}
{
}

// Gives raw memory: callers either fill in the fields or construct in place. A null result is
// warned about and passed on, so each caller has to test it.
void *pulse_sum_constraint_solver::allocate(uint32_t size, uint32_t alignment)
{
    void *ptr = m_solver_memory_allocator.allocate(size, alignment, true, PHYS_SOLVER_OUT_OF_MEMORY);
    PHYS_LIMITED_WARNING(s_solver_out_of_memory, __FILE__, ptr, "ptr || no_error", PHYS_SOLVER_OUT_OF_MEMORY);
    return ptr;
}

// ---------------------------------------------------------------------------------------------
// Rows

static bool pulse_sum_row_bodies_valid(const rigid_body *b1, const rigid_body *b2)
{
    const bool verified = rbint::verify_pulse_sum_node(b1) && rbint::verify_pulse_sum_node(b2);
    PHYS_ASSERT(verified, "rbint::verify_pulse_sum_node(b1) && rbint::verify_pulse_sum_node(b2)");
    // One body with a node is enough, as the other may be the environment or a user body's copy.
    // With no node on either side the row would have nothing to move.
    const bool simulated = rbint::get_pulse_sum_node(b1) || rbint::get_pulse_sum_node(b2);
    PHYS_ASSERT(simulated, "rbint::get_pulse_sum_node(b1) || rbint::get_pulse_sum_node(b2)");
    PHYS_ASSERT(b1 != b2, "b1 != b2");
    // The asserted conditions are returned as well, so a bad pair yields no row even where an
    // assert lets execution go on.
    return verified && simulated && b1 != b2;
}

// The row stays unlinked: it is not in m_normals, so the caller has to keep the pointer, while
// add_normal is the variant that links it. Null means a bad body pair or spent memory.
pulse_sum_normal *pulse_sum_constraint_solver::new_normal(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2,
                                                          const phys_vec3 &r2, const phys_vec3 &n, float *cache,
                                                          const phys_vec3 &e)
{
    if (!pulse_sum_row_bodies_valid(b1, b2))
        return nullptr;
    pulse_sum_normal *row = static_cast<pulse_sum_normal *>(allocate(sizeof(pulse_sum_normal), 16));
    if (row)
        row->setup(b1, r1, b2, r2, n, cache, e);
    return row;
}

pulse_sum_normal *pulse_sum_constraint_solver::add_normal(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2,
                                                          const phys_vec3 &r2, const phys_vec3 &n, float *cache,
                                                          const phys_vec3 &e)
{
    pulse_sum_normal *row = new_normal(b1, r1, b2, r2, n, cache, e);
    if (row)
        m_normals.push(row);
    return row;
}

pulse_sum_angular *pulse_sum_constraint_solver::add_angular(rigid_body *b1, const phys_vec3 &u, rigid_body *b2,
                                                            const phys_vec3 &w, const phys_vec3 &a, float *cache)
{
    if (!pulse_sum_row_bodies_valid(b1, b2))
        return nullptr;
    pulse_sum_angular *row = static_cast<pulse_sum_angular *>(allocate(sizeof(pulse_sum_angular), 16));
    if (!row)
        return nullptr;
    row->setup(b1, u, b2, w, a, cache);
    m_angulars.push(row);
    return row;
}

pulse_sum_point *pulse_sum_constraint_solver::add_point(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2,
                                                        const phys_vec3 &r2, float *cache, float h, bool spring,
                                                        float k, float c)
{
    if (!pulse_sum_row_bodies_valid(b1, b2))
        return nullptr;
    pulse_sum_point *row = static_cast<pulse_sum_point *>(allocate(sizeof(pulse_sum_point), 16));
    if (!row)
        return nullptr;
    row->setup(b1, r1, b2, r2, cache, h, spring, k, c);
    m_points.push(row);
    return row;
}

pulse_sum_wheel *pulse_sum_constraint_solver::add_wheel(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2,
                                                        const phys_vec3 &r2, const phys_vec3 &n, float *cache,
                                                        const phys_vec3 &e)
{
    if (!pulse_sum_row_bodies_valid(b1, b2))
        return nullptr;
    pulse_sum_wheel *row = static_cast<pulse_sum_wheel *>(allocate(sizeof(pulse_sum_wheel), 16));
    if (!row)
        return nullptr;
    row->m_suspension.setup(b1, r1, b2, r2, n, cache, e);
    // The block was never constructed, so fields outside the suspension row hold garbage until set
    // here. The wheel starts without side and forward rows and with no friction.
    row->m_side = nullptr;
    row->m_fwd = nullptr;
    row->m_friction_cap = 0.0f;
    m_wheels.push(row);
    return row;
}

// A record's block, at most twice per physics run reported when the solver memory is spent.
static phys_limited_warning s_contact_out_of_memory(0, 2, true);

pulse_sum_contact *pulse_sum_constraint_solver::add_contact(const contact_point_info *cpi, rigid_body *b1,
                                                            rigid_body *b2, float h)
{
    const phys_check checks[] = {{b1 != NULL, "b1"}, {b2 != NULL, "b2"}, {b1 != b2, "b1 != b2"}};
    if (!PHYS_CHECKS(checks) || !pulse_sum_row_bodies_valid(b1, b2))
        return nullptr;
    // Asks the allocator directly instead of going through allocate(), because the warning for a
    // failed contact can be silenced by the contact's own flag. Header and points share this one
    // block, sized by the point pair count.
    void *block = m_solver_memory_allocator.allocate(pulse_sum_contact_size(cpi->m_point_pair_count), 16, true,
                                                     "transient allocation too large, increase block_size.");
    const bool no_error = (cpi->m_flags & contact_point_info::FLAG_NO_OVERFLOW_ERROR) != 0;
    PHYS_LIMITED_WARNING(s_contact_out_of_memory, __FILE__, block || no_error,
                         "psc || cpi->get_flag(contact_point_info::FLAG_NO_OVERFLOW_ERROR)", PHYS_SOLVER_OUT_OF_MEMORY);
    if (!block)
        return nullptr;
    pulse_sum_contact *psc = static_cast<pulse_sum_contact *>(block);
    // The point array starts 96 bytes into the block, so the header has to fit in those bytes. As
    // 96 is a multiple of 16, the array keeps the block's 16-byte alignment.
    psc->m_points = reinterpret_cast<pulse_sum_contact_point *>(static_cast<char *>(block) + 96);
    // A failed setup leaves the block unlinked; its memory comes back with the next rewind or
    // reset.
    if (!psc->setup(cpi, b1, b2, h))
        return nullptr;
    PHYS_ASSERT(psc->m_list_pscp_count == cpi->m_point_pair_count, "m_list_pscp_count == cpi->m_point_pair_count");
    m_contacts.push(psc);
    return psc;
}

// ---------------------------------------------------------------------------------------------
// Body nodes and integration

// R diag(d) R^T with R the body's axis rows: row a is the sum of d_i x axis_i[a] x axis_i.
static phys_mat33 pulse_sum_world_inv_inertia(const rigid_body *rb)
{
    const phys_mat33 &axes = rb->m_xform.m_axes;
    const phys_vec3 &d = rb->m_inv_inertia;
    phys_vec3 rows[3];
    // With the body turned a quarter about z, the axis rows are x = (0, 1, 0) and y = (-1, 0, 0).
    // For d = (1, 2, 3), row 0 is y * (2 * -1) = (2, 0, 0) and row 1 is x * 1 = (0, 1, 0), so the
    // two values swap places as the body's axes did.
    for (int a = 0; a < 3; ++a)
        rows[a] = axes.x * (d.x * axes.x[a]) + axes.y * (d.y * axes.y[a]) + axes.z * (d.z * axes.z[a]);
    return {rows[0], rows[1], rows[2]};
}

// Gives each body of the chain a node for this sub-step, or none at all: false means that no body
// of the island is left with one.
bool pulse_sum_constraint_solver::make_nodes(rigid_body *head)
{
    for (rigid_body *rb = head; rb; rb = rb->m_island_next) {
        PHYS_ASSERT(rb, "rb");
        // Only a warning: a body with a mass of 100000 or more still gets its node and is solved.
        PHYS_LIMITED_WARNING(s_solver_inv_mass, __FILE__, rb->get_inv_mass() > 0.00001f, "rb->get_inv_mass() > 0.00001f",
                             "");
        phys_pulse_sum_node *node = static_cast<phys_pulse_sum_node *>(allocate(sizeof(phys_pulse_sum_node), 16));
        if (!node) {
            // Bodies earlier in the chain already point at nodes of this batch. Clearing the whole
            // chain keeps them from holding pointers into memory that the next rewind hands out
            // again.
            clear_nodes(head);
            return false;
        }
        // Taken from the orientation at the start of the sub-step and held for its whole solve,
        // though the body turns at the end of it. The next make_nodes works it out afresh.
        node->m_inv_inertia = pulse_sum_world_inv_inertia(rb);
        node->m_dv = k_zero;
        node->m_dw = k_zero;
        node->m_inv_mass = rb->m_inv_mass;
        node->m_rb = rb;
        rb->m_pulse_sum_node = node;
        m_nodes.push(node);
    }
    return true;
}

void pulse_sum_constraint_solver::clear_nodes(rigid_body *head)
{
    for (rigid_body *rb = head; rb; rb = rb->m_island_next)
        rb->m_pulse_sum_node = nullptr;
    m_nodes.clear();
}

static phys_vec3 pulse_sum_mul(const phys_vec3 &a, const phys_vec3 &b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// All three have to be above zero, because pulse_sum_integrate_velocity divides by each of them to
// get the inertia.
static bool pulse_sum_has_inertia(const rigid_body *rb)
{
    return rb->m_inv_inertia.x > 0.0f && rb->m_inv_inertia.y > 0.0f && rb->m_inv_inertia.z > 0.0f;
}

static float pulse_sum_rotational_energy(const rigid_body *rb, const phys_vec3 &inertia)
{
    const phys_vec3 w = phys_mat33_apply(rb->m_xform.m_axes, rb->a_vel);
    return phys_dot(w, pulse_sum_mul(inertia, w));
}

// In the body's axes: a_vel += h I^-1 (L x w) with L = I w.
static void pulse_sum_add_gyroscopic(rigid_body *rb, const phys_vec3 &inertia, float h)
{
    // In these axes the inertia is diagonal, so both products are component by component. For
    // inertia (1, 2, 3) and w = (1, 1, 0), L is (1, 2, 0), L x w is (0, 0, -1) and the change is
    // -h/3 about z. With equal inertias L is parallel to w and nothing changes.
    const phys_mat33 &axes = rb->m_xform.m_axes;
    const phys_vec3 w = phys_mat33_apply(axes, rb->a_vel);
    const phys_vec3 l = pulse_sum_mul(inertia, w);
    const phys_vec3 dw = pulse_sum_mul(rb->m_inv_inertia, phys_cross(l, w)) * h;
    rb->a_vel = rb->a_vel + phys_mat33_transpose_apply(axes, dw);
}

static void pulse_sum_clamp_angular_speed(rigid_body *rb)
{
    // Comparing squares leaves the root to bodies over their limit. Scaling the whole vector keeps
    // the spin axis: a speed of 20 with a limit of 10 is halved.
    const float navel_sq = phys_dot(rb->a_vel, rb->a_vel);
    if (navel_sq > phys_sqr(rb->m_max_angular_speed)) {
        PHYS_ASSERT(navel_sq > phys_sqr(0.00001f), "navel_sq > phys_sqr(0.00001f)");
        rb->a_vel = rb->a_vel * (rb->m_max_angular_speed / std::sqrt(navel_sq));
    }
}

static float pulse_sum_damping(float h, float rate)
{
    // The cap keeps the factor at 0.1 or more, so a large rate cannot stop or reverse a body at
    // once. With h = 0.02, a rate of 0.5 gives 0.99, while a rate of 100 gives 2, capped to 0.9,
    // and so 0.1.
    return 1.0f - std::fmin(h * rate, 0.9f);
}

// Forces, gravity and the gyroscopic term into the velocities over h. The gyroscopic term never
// adds rotational energy; a body without inertia about an axis gets none.
static void pulse_sum_integrate_velocity(const phys_pulse_sum_node *node, float h)
{
    rigid_body *rb = node->m_rb;
    rigid_body_check_value(rb, rb->t_vel);
    rigid_body_check_value(rb, rb->a_vel);
    // Saved before any force is applied. After several sub-steps these hold the velocities from
    // the start of the last one solved, not of the outer step.
    rb->m_prev_t_vel = rb->t_vel;
    rb->m_prev_a_vel = rb->a_vel;
    // The accumulators hold forces by now, since pulse_sum_begin_island divided the impulses by
    // the outer step. Gravity is an acceleration and is not scaled by mass.
    rb->t_vel = rb->t_vel + (rb->m_force_accum * rb->m_inv_mass + rb->m_gravity) * h;
    rb->a_vel = rb->a_vel + phys_mat33_apply(node->m_inv_inertia, rb->m_torque_accum) * h;
    const bool has_inertia = pulse_sum_has_inertia(rb);
    phys_vec3 inertia(0.0f, 0.0f, 0.0f);
    float energy = 0.0f;
    if (has_inertia) {
        inertia = phys_vec3(1.0f / rb->m_inv_inertia.x, 1.0f / rb->m_inv_inertia.y, 1.0f / rb->m_inv_inertia.z);
        // Measured after the torque and before the gyroscopic term, so that energy put in by the
        // torque is kept and only a later gain is taken out.
        energy = pulse_sum_rotational_energy(rb, inertia);
        pulse_sum_add_gyroscopic(rb, inertia, h);
    }
    pulse_sum_clamp_angular_speed(rb);
    if (has_inertia) {
        const float energy_after = pulse_sum_rotational_energy(rb, inertia);
        // Energy grows with the square of the speed, hence the root: a rise from 4 to 9 scales the
        // spin by 2/3. The clamp has already run, so a gain it removed is not corrected twice, and
        // the small floor avoids dividing by almost nothing.
        if (energy_after > energy && energy_after > 1e-05f)
            rb->a_vel = rb->a_vel * std::sqrt(energy / energy_after);
    }
    rb->t_vel = rb->t_vel * pulse_sum_damping(h, rb->m_linear_damping);
    rb->a_vel = rb->a_vel * pulse_sum_damping(h, rb->m_angular_damping);
    rigid_body_check_value(rb, rb->t_vel);
    rigid_body_check_value(rb, rb->a_vel);
}

// Row 0 normalised, row 1 made orthogonal to it and normalised, row 2 their cross product.
static void pulse_sum_reorthonormalise(phys_mat33 *axes)
{
    phys_normalize(&axes->x, axes->x);
    // Relies on the x row being of unit length by now, or the projection taken off y would have
    // the wrong size.
    phys_normalize(&axes->y, axes->y - axes->x * phys_dot(axes->y, axes->x));
    // Needs no normalising, as x and y are already perpendicular unit vectors. The cross product
    // also keeps the frame right-handed.
    axes->z = phys_cross(axes->x, axes->y);
}

#define PULSE_SUM_REORTHONORMALISE_PERIOD 6

static void pulse_sum_integrate_position(rigid_body *rb, float h)
{
    rb->m_xform.m_origin = rb->m_xform.m_origin + rb->t_vel * h;
    phys_mat33 rotation;
    // When no rotation is produced the axes stay as they are, since the matrix may not be filled
    // in.
    if (RotationFromAngularVelocity(&rotation, rb->a_vel, h, 1000.0f))
        phys_mat33_mul(&rb->m_xform.m_axes, rotation, rb->m_xform.m_axes);
    // Repeated matrix products let rounding errors build up in the axes, so they are cleaned up at
    // every sixth move. The count is kept in the body and runs on across sub-steps and outer
    // steps.
    if (++rb->m_reorth_counter >= PULSE_SUM_REORTHONORMALISE_PERIOD) {
        rb->m_reorth_counter = 0;
        pulse_sum_reorthonormalise(&rb->m_xform.m_axes);
    }
    rigid_body_check_value(rb, rb->m_xform.m_origin);
}

// Squared point speeds under which a body counts as slow, with and without a rest contact
// threshold.
#define PULSE_SUM_REST_SPEED_SQ_CONTACT 141.60999f
// The root is about 5.44, against about 11.9 for the limit above, so a body with a contact
// threshold still counts as slow at over twice the speed.
#define PULSE_SUM_REST_SPEED_SQ 29.593601f

// A body slow for a second is at rest; with a rest contact threshold, half a second is enough
// once it has that much contact work.
static void pulse_sum_rest_test(rigid_body *rb, float h)
{
    const float limit = rb->m_rest_contact_threshold != 0 ? PULSE_SUM_REST_SPEED_SQ_CONTACT : PULSE_SUM_REST_SPEED_SQ;
    // A single fast sub-step clears both flag and timer, so the slow time has to be unbroken.
    if (rb->max_point_speed_sq > limit) {
        rb->m_flags &= ~rigid_body::FLAG_AT_REST;
        rb->m_rest_timer = 0.0f;
        return;
    }
    if (rb->get_flag(rigid_body::FLAG_AT_REST))
        return;
    // Counts simulated time, not calls: with h = 0.01 the full second takes about 100 slow
    // sub-steps, and the contact route about 50.
    rb->m_rest_timer += h;
    const bool contact_rest = rb->m_rest_contact_threshold != 0 && rb->m_rest_timer >= 0.5f &&
                              rb->m_contact_work >= rb->m_rest_contact_threshold;
    if (rb->m_rest_timer >= 1.0f || contact_rest)
        rb->m_flags |= rigid_body::FLAG_AT_REST;
}

// ---------------------------------------------------------------------------------------------
// Island solve

// Every constraint of one kind in the island, in chain order.
template <class F> static void pulse_sum_for_chain(rigid_body *head, int kind, F &&visit)
{
    for (rbc_base *rbc = head->m_island_chains[kind]; rbc;) {
        // Read before the visit, so the walk does not depend on what the visit does to the
        // constraint's link.
        rbc_base *next = rbc->m_next_in_island;
        visit(rbc);
        rbc = next;
    }
}

void pulse_sum_constraint_solver::build_rows(rigid_body *head, float h)
{
    for (int kind = 0; kind < PHYS_CONSTRAINT_KIND_COUNT; ++kind) {
        // A null entry in the table means that the kind has no work in this phase, so its chain is
        // not walked.
        if (auto build = s_rbc_solver_ops[kind].build_rows)
            pulse_sum_for_chain(head, kind, [&](rbc_base *rbc) { build(this, rbc, h); });
    }
}

void pulse_sum_constraint_solver::zero_warm_starts(rigid_body *head)
{
    for (int kind = 0; kind < PHYS_CONSTRAINT_KIND_COUNT; ++kind) {
        // Contacts have a null entry in this column, so their state is left alone here.
        if (auto zero = s_rbc_solver_ops[kind].zero_warm_start)
            pulse_sum_for_chain(head, kind, zero);
    }
}

void pulse_sum_constraint_solver::after_sub_step(rigid_body *head, float h)
{
    for (int kind = 0; kind < PHYS_CONSTRAINT_KIND_COUNT; ++kind) {
        if (auto update = s_rbc_solver_ops[kind].after_sub_step)
            pulse_sum_for_chain(head, kind, [&](rbc_base *rbc) { update(rbc, h); });
    }
}

void pulse_sum_constraint_solver::after_step(rigid_body *head)
{
    for (int kind = 0; kind < PHYS_CONSTRAINT_KIND_COUNT; ++kind) {
        if (auto update = s_rbc_solver_ops[kind].after_step)
            pulse_sum_for_chain(head, kind, [&](rbc_base *rbc) { update(this, rbc); });
    }
}

rigid_body *pulse_sum_constraint_solver::user_copy(user_rigid_body *original)
{
    const phys_avl_key key = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(original)), 0u};
    // Constraints that share a user body get the same copy, so they all see it at one position as
    // the sub-steps go on.
    if (pulse_sum_user_copy *found = m_user_copy_tree.find(key))
        return &found->m_copy;
    void *storage = allocate(sizeof(pulse_sum_user_copy), alignof(pulse_sum_user_copy));
    if (!storage)
        return nullptr;
    pulse_sum_user_copy *copy = new (storage) pulse_sum_user_copy;
    // Takes over the velocities along with the transform; move_user_copies needs them to carry the
    // copy forward.
    copy->m_copy = *original;
    copy->m_original = original;
    copy->m_next = m_user_copies;
    m_user_copies = copy;
    m_user_copy_tree.insert(key, copy);
    return &copy->m_copy;
}

bool pulse_sum_constraint_solver::substitute(rigid_body **slot, rigid_body *stand_in)
{
    // Covers a failed user_copy: the slot is left untouched and no record is made.
    if (!stand_in)
        return false;
    void *storage = allocate(sizeof(pulse_sum_substitution), alignof(pulse_sum_substitution));
    if (!storage)
        return false;
    // The old pointer has to be saved before the slot is overwritten, as undo_substitutions has no
    // other source for it.
    m_substitutions = new (storage) pulse_sum_substitution{slot, *slot, m_substitutions};
    *slot = stand_in;
    return true;
}

// Rows read user bodies through private copies that move with the island's sub-steps, and a
// missing body as the environment body. False when a missing body could not be stood in for (a
// user body without its copy is read as it is).
bool pulse_sum_constraint_solver::substitute_bodies(rigid_body *head)
{
    bool complete = true;
    for (int kind = 0; kind < PHYS_CONSTRAINT_KIND_COUNT; ++kind) {
        pulse_sum_for_chain(head, kind, [&](rbc_base *rbc) {
            // Takes the addresses of the constraint's own pointers, so the swap shows wherever the
            // constraint is read until it is undone.
            for (rigid_body **slot : {&rbc->m_rb1, &rbc->m_rb2}) {
                if (!*slot)
                    complete = substitute(slot, m_environment) && complete;
                else if ((*slot)->is_user_rigid_body())
                    substitute(slot, user_copy(static_cast<user_rigid_body *>(*slot)));
            }
        });
    }
    return complete;
}

void pulse_sum_constraint_solver::undo_substitutions()
{
    // Walks from newest to oldest, so a slot recorded more than once would end with its first
    // pointer.
    for (pulse_sum_substitution *record = m_substitutions; record; record = record->m_next)
        *record->m_slot = record->m_original;
    // The records and copies are only dropped here; their memory goes back with the allocator's
    // reset in end_island.
    m_substitutions = nullptr;
    m_user_copies = nullptr;
    m_user_copy_tree.m_root = nullptr;
}

void pulse_sum_constraint_solver::move_user_copies(float h)
{
    // Only the copies move, at constant velocity and without forces; the original user bodies are
    // not written. This keeps them in time with the island, so the next sub-step's rows are built
    // from positions of the same moment.
    for (pulse_sum_user_copy *copy = m_user_copies; copy; copy = copy->m_next) {
        rigid_body &rb = copy->m_copy;
        rb.m_xform.m_origin = rb.m_xform.m_origin + rb.t_vel * h;
        phys_mat33 rotation;
        if (RotationFromAngularVelocity(&rotation, rb.a_vel, h, 1000.0f))
            phys_mat33_mul(&rb.m_xform.m_axes, rotation, rb.m_xform.m_axes);
    }
}

// Accumulated impulses become forces over the step; the positions go back to where the sub-step
// started.
static void pulse_sum_begin_island(rigid_body *head, float step)
{
    const float inv_step = 1.0f / step;
    for (rigid_body *rb = head; rb; rb = rb->m_island_next) {
        // Spread this way, the full impulse arrives whatever the number of sub-steps. An impulse
        // of 6 over a step of 0.03 becomes a force of 200, and three sub-steps of 0.01 add 2 each.
        rb->m_force_accum = rb->m_force_accum * inv_step;
        rb->m_torque_accum = rb->m_torque_accum * inv_step;
        std::swap(rb->m_xform.m_origin.x, rb->m_last_position.x);
        std::swap(rb->m_xform.m_origin.y, rb->m_last_position.y);
        std::swap(rb->m_xform.m_origin.z, rb->m_last_position.z);
        rigid_body_check_value(rb, rb->m_force_accum);
        rigid_body_check_value(rb, rb->m_torque_accum);
        rigid_body_check_value(rb, rb->m_xform.m_origin);
        rigid_body_check_value(rb, rb->m_last_position);
    }
}

static void pulse_sum_end_island(rigid_body *head)
{
    for (rigid_body *rb = head; rb; rb = rb->m_island_next) {
        rb->m_force_accum = k_zero;
        rb->m_torque_accum = k_zero;
        // The swap in pulse_sum_begin_island left the body's position on entry here. It moves on
        // by the covered part of the sweep: with a sweep of (2, 0, 0) and a fraction of 0.5, by 1
        // along x.
        rb->m_last_position = rb->m_last_position + rb->m_sweep * rb->m_motion_fraction;
        rigid_body_check_value(rb, rb->m_last_position);
        // The nodes are about to be released by the allocator's reset, so no body may keep its
        // pointer.
        rb->m_pulse_sum_node = nullptr;
    }
}

static float pulse_sum_least_max_delta_t(const rigid_body *head)
{
    // The body with the smallest limit sets the sub-step for the whole island, as its bodies are
    // solved together. The head is read without a test, so begin_island checks it first.
    float least = head->m_max_delta_t;
    for (const rigid_body *rb = head->m_island_next; rb; rb = rb->m_island_next)
        least = std::fmin(least, rb->m_max_delta_t);
    return least;
}

static int32_t pulse_sum_iterations(int32_t budget, int32_t sub_steps)
{
    // Integer division drops the remainder: a budget of 20 over 3 sub-steps gives 6 each. A budget
    // of 2 over 4 would give 0, which is raised to 1. The caller has already ruled out a count of
    // zero.
    const int32_t per_step = budget / sub_steps;
    return per_step > 1 ? per_step : 1;
}

// Prepares what stays fixed over the island's sub-steps. False means that no body or constraint
// has been changed, so solve_island leaves without calling end_island.
bool pulse_sum_constraint_solver::begin_island(rigid_body *head)
{
    PHYS_ASSERT(head, "head");
    if (!head)
        return false;
    const float max_delta_t = pulse_sum_least_max_delta_t(head);
    m_sub_steps = phys_sub_step_count(m_outside_delta_t, max_delta_t);
    PHYS_ASSERT(m_outside_delta_t <= max_delta_t * static_cast<float>(m_sub_steps),
                "m_outside_delta_t <= max_delta_t * sub_steps");
    PHYS_ASSERT(m_solver_memory_allocator.is_empty(), "m_solver_memory_allocator.is_empty()");
    // Has to come before the bodies are touched, and it also protects the divisions by the
    // sub-step count below.
    if (m_sub_steps <= 0)
        return false;
    pulse_sum_begin_island(head, m_outside_delta_t);
    // The island's first block stays through its sub-steps rather than going back to the shared
    // pool at every one.
    m_solver_memory_allocator.ensure_block();
    m_substituted = substitute_bodies(head);
    // Marked after the substitutions, so that rewinding to it frees nodes and rows but keeps the
    // user copies and substitution records alive until the island ends.
    m_mark = m_solver_memory_allocator.get_mark();
    m_first_pass_iterations = pulse_sum_iterations(m_first_pass_budget, m_sub_steps);
    m_second_pass_iterations = pulse_sum_iterations(m_second_pass_budget, m_sub_steps);
    // One solver serves many islands, so the thresholds are set anew and a change made during one
    // island does not carry over.
    m_first_pass_threshold = PULSE_SUM_FIRST_PASS_THRESHOLD;
    m_second_pass_threshold = PULSE_SUM_SECOND_PASS_THRESHOLD;
    m_delta_t = m_outside_delta_t / static_cast<float>(m_sub_steps);
    return true;
}

void pulse_sum_constraint_solver::clear_rows()
{
    m_nodes.clear();
    m_normals.clear();
    m_points.clear();
    m_angulars.clear();
    m_wheels.clear();
    m_contacts.clear();
}

bool pulse_sum_constraint_solver::build_sub_step(rigid_body *head)
{
    // Rewinding releases the previous sub-step's nodes and rows, and clearing drops the lists that
    // still lead to them. Without the second step the lists would run into memory that is being
    // reused.
    m_solver_memory_allocator.rewind(m_mark);
    clear_rows();
    // m_substituted is settled once for the island, so false there skips the solve in all its
    // sub-steps, whereas a failed make_nodes costs only the current one. Building rows in either
    // case could meet a constraint with a null body or bodies without nodes.
    if (!m_substituted || !make_nodes(head))
        return false;
    build_rows(head, m_delta_t);
    return true;
}

// Runs even when the solve was skipped, so user copies and the constraints' own sub-step updates
// keep pace with time.
void pulse_sum_constraint_solver::finish_sub_step(rigid_body *head)
{
    move_user_copies(m_delta_t);
    after_sub_step(head, m_delta_t);
    if (m_solver_memory_allocator.m_block_total > m_high_water)
        m_high_water = m_solver_memory_allocator.m_block_total;
}

// The order matters. The real body pointers are put back first, so after_step sees those and not
// the copies, and the last sub-step's rows are still in memory for it. The reset comes last
// because the substitution records live in that same memory.
void pulse_sum_constraint_solver::end_island(rigid_body *head)
{
    undo_substitutions();
    after_step(head);
    pulse_sum_end_island(head);
    clear_rows();
    m_solver_memory_allocator.reset();
}

void pulse_sum_constraint_solver::solve_island(rigid_body *head)
{
    if (!begin_island(head))
        return;
    for (int32_t i = 0; i < m_sub_steps; ++i) {
        if (build_sub_step(head))
            solve_sub_step(head);
        finish_sub_step(head);
    }
    end_island(head);
}

int32_t pulse_sum_constraint_solver::iterate(int32_t count, float threshold)
{
    // Starts above the threshold only to let the loop begin; the value is replaced in the first
    // pass.
    float error = 2.0f * threshold;
    int32_t passes = 0;
    // Allows one pass more than count: with 4, at most 5. It stops sooner once the largest error
    // of a full pass over the rows is at or below the threshold.
    while (error > threshold && passes < count + 1) {
        error = 0.0f;
        for_each_row([&](auto *row) { error = std::fmax(error, row->solve()); });
        ++passes;
    }
    return passes;
}

void pulse_sum_constraint_solver::solve_sub_step(rigid_body *head)
{
    const float h = m_delta_t;
    // Forces have to be in the velocities before the rows start, so that the rows work against the
    // motion the bodies would really have.
    for (phys_pulse_sum_node *node = m_nodes.m_head; node; node = node->m_next) {
        pulse_sum_integrate_velocity(node, h);
        node->m_dv = k_zero;
        node->m_dw = k_zero;
    }
    for_each_row([h](auto *row) { row->warm_start(h); });
    m_first_passes = iterate(m_first_pass_iterations, m_first_pass_threshold);
    zero_warm_starts(head);
    // Sits between the two rounds of passes, so it sees the rows as the first round left them;
    // what the second round changes comes after it.
    for_each_row([h](auto *row) { row->store(h); });
    m_second_passes = iterate(m_second_pass_iterations, m_second_pass_threshold);

    bool asleep = true;
    for (phys_pulse_sum_node *node = m_nodes.m_head; node; node = node->m_next) {
        rigid_body *rb = node->m_rb;
        // The bodies take the gathered change only now, after both rounds, and are then moved by
        // the corrected velocity.
        rb->t_vel = rb->t_vel + node->m_dv;
        rb->a_vel = rb->a_vel + node->m_dw;
        rigid_body_check_value(rb, rb->t_vel);
        rigid_body_check_value(rb, rb->a_vel);
        // The linear and angular squares are added together, so the limit is a combined speed of
        // 100000.
        if (phys_dot(rb->a_vel, rb->a_vel) + phys_dot(rb->t_vel, rb->t_vel) > 1e10f) {
            rb->m_flags |= rigid_body::FLAG_TOO_FAST;
            // A runaway body (its owner takes it away) stops, instead of growing into values the
            // rows of the next sub-steps cannot take.
            rb->t_vel = k_zero;
            rb->a_vel = k_zero;
        }
        pulse_sum_integrate_position(rb, h);
        pulse_sum_rest_test(rb, h);
        // One body that is not at rest, or is flagged to stay awake, keeps the whole island awake.
        // The rest test stands on its own line so that it runs for each body whatever the result
        // so far.
        asleep = asleep && rb->get_flag(rigid_body::FLAG_AT_REST) && !rb->get_flag(rigid_body::FLAG_KEEP_AWAKE);
    }
    // Needs a second walk, because the verdict is known only once the last body has been tested.
    for (phys_pulse_sum_node *node = m_nodes.m_head; node; node = node->m_next) {
        if (asleep)
            node->m_rb->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP;
        else
            node->m_rb->m_flags &= ~rigid_body::FLAG_ISLAND_ASLEEP;
    }
}

// ---------------------------------------------------------------------------------------------
// The job

struct phys_jq_constraint_solver_param {
    const phys_island_array *m_islands;
    int32_t m_island_count;
    // Shared by the jobs, and the one field here through which they change common state; it lives
    // on the stack of phys_solve_islands.
    std::atomic<int32_t> *m_island_counter;
    int32_t m_first_pass_budget;
    int32_t m_second_pass_budget;
    float m_delta_t;
    rigid_body *m_environment;
};

// Each job builds its own solver, so rows, nodes and solver memory are not shared between jobs.
static int phys_jq_constraint_solver(jqBatch *batch)
{
    const phys_jq_constraint_solver_param *param = static_cast<const phys_jq_constraint_solver_param *>(batch->Input);
    pulse_sum_constraint_solver solver(param->m_delta_t, param->m_first_pass_budget, param->m_second_pass_budget,
                                       param->m_environment);
    // The atomic add hands each index out once, so no two jobs take the same island. With 3
    // islands the jobs draw 0, 1 and 2, and a job that draws 3 or more stops.
    for (int32_t island; (island = param->m_island_counter->fetch_add(1)) < param->m_island_count;)
        solver.solve_island((*param->m_islands)[island]);
    // The reset at the end of each island should have given the blocks back by now, the one held
    // by ensure_block included.
    PHYS_ASSERT(solver.m_solver_memory_allocator.m_first_block == NULL, "m_first_block == NULL");
    return JQ_BATCH_DONE;
}

jqModule phys_jq_constraint_solver_module = {"phys_jq_constraint_solver", 0, phys_jq_constraint_solver, 0, {}};

void phys_solve_islands(phys_transient_allocator *allocator, physics_system_internal *system, float delta_t)
{
    const int32_t count = system->m_list_island_count;
    if (count <= 0 || !system->m_list_island) {
        phys_task_manager_wait();
        return;
    }
    void *storage = allocator->allocate(sizeof(phys_jq_constraint_solver_param), 4, true, PHYS_SOLVER_OUT_OF_MEMORY);
    PHYS_LIMITED_WARNING(s_solver_out_of_memory, __FILE__, storage, "ptr || no_error", PHYS_SOLVER_OUT_OF_MEMORY);
    if (!storage)
        return;
    std::atomic<int32_t> counter{0};
    phys_jq_constraint_solver_param *param = new (storage) phys_jq_constraint_solver_param{
        system->m_list_island,           count,
        &counter,                        system->m_first_pass_iterations,
        system->m_second_pass_iterations, delta_t,
        &system->m_environment_rigid_body};
    phys_task_manager_submit(&phys_jq_constraint_solver_module, param, count);
    // Must come before the return: the jobs use the address of the local counter, which is gone
    // once this function ends.
    phys_task_manager_wait();
}
