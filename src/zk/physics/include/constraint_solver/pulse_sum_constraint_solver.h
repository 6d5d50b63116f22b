#pragma once
// The island solver. Each worker of the "phys_jq_constraint_solver" job takes islands from a
// shared counter and advances each through the step: forces into velocities, one set of rows per
// constraint for each of its own sub-steps, a two-pass pulse-sum iteration, positions, the rest
// test, and the warm-start data written back into the constraints.
#include <cstdint>

#include "zk/jobqueue/jobqueue.h"
#include "zk/physics/include/constraint_solver/pulse_sum.h"
#include "zk/physics/include/constraint_solver/pulse_sum_contact.h"
#include "zk/physics/include/phys_avl_tree.h"
#include "zk/physics/include/phys_mem.h"

struct physics_system_internal;
struct rbc_contact;

// Equal sub-steps no longer than max_delta_t that cover step: none for no time, one when the
// limit is not positive.
inline int32_t phys_sub_step_count(float step, float max_delta_t)
{
    if (!(step > 0.0f))
        return 0;
    if (!(max_delta_t > 0.0f))
        return 1;
    int32_t count = static_cast<int32_t>(step / max_delta_t);
    if (max_delta_t * static_cast<float>(count) < step)
        ++count;
    return count;
}

template <class T> struct pulse_sum_list {
    T *m_head = nullptr;
    T *m_tail = nullptr;
    int32_t m_count = 0;

    void clear()
    {
        m_head = nullptr;
        m_tail = nullptr;
        m_count = 0;
    }
    void push(T *item)
    {
        item->m_next = nullptr;
        if (m_tail)
            m_tail->m_next = item;
        else
            m_head = item;
        m_tail = item;
        ++m_count;
    }
};

// A private copy of a user rigid body for one island solve, found by the body's address.
struct pulse_sum_user_copy {
    user_rigid_body m_copy;
    user_rigid_body *m_original;
    pulse_sum_user_copy *m_next;
    phys_avl_node<pulse_sum_user_copy> m_avl_node;
    phys_avl_key m_key;
};

// A constraint body slot that points at a substitute body for the island solve, and what it held.
struct pulse_sum_substitution {
    rigid_body **m_slot;
    rigid_body *m_original;
    pulse_sum_substitution *m_next;
};

struct pulse_sum_user_copy_accessor {
    static phys_avl_node<pulse_sum_user_copy> *get_avl_node(pulse_sum_user_copy *c) { return &c->m_avl_node; }
    static phys_avl_key get_avl_key(const pulse_sum_user_copy *c) { return c->m_key; }
    static void set_avl_key(pulse_sum_user_copy *c, phys_avl_key key) { c->m_key = key; }
};

#define PULSE_SUM_FIRST_PASS_THRESHOLD 0.115600005f
#define PULSE_SUM_SECOND_PASS_THRESHOLD 2.89f

struct pulse_sum_constraint_solver {
    float m_outside_delta_t; // the step an island solve covers
    int32_t m_first_pass_budget;
    int32_t m_second_pass_budget;
    int32_t m_first_pass_iterations; // per sub-step
    int32_t m_second_pass_iterations;
    float m_first_pass_threshold;
    float m_second_pass_threshold;
    float m_delta_t; // this island's sub-step
    phys_transient_allocator m_solver_memory_allocator;
    pulse_sum_list<phys_pulse_sum_node> m_nodes;
    pulse_sum_list<pulse_sum_normal> m_normals;
    pulse_sum_list<pulse_sum_point> m_points;
    pulse_sum_list<pulse_sum_angular> m_angulars;
    pulse_sum_list<pulse_sum_wheel> m_wheels;
    pulse_sum_list<pulse_sum_contact> m_contacts;
    uint32_t m_high_water; // most transient bytes one island held
    int32_t m_sub_steps; // of the island solved last
    int32_t m_first_passes; // passes the last sub-step's iterations ran
    int32_t m_second_passes;
    pulse_sum_user_copy *m_user_copies;
    phys_avl_tree<pulse_sum_user_copy, pulse_sum_user_copy_accessor> m_user_copy_tree;
    pulse_sum_substitution *m_substitutions;
    rigid_body *m_environment; // stands in for a missing body
    bool m_substituted; // every missing body of the island has its substitute
    phys_transient_mark m_mark; // what the island keeps across its sub-steps

    pulse_sum_constraint_solver(float step, int32_t first_pass_budget, int32_t second_pass_budget,
                                rigid_body *environment);
    pulse_sum_constraint_solver(const pulse_sum_constraint_solver &) = delete;
    pulse_sum_constraint_solver &operator=(const pulse_sum_constraint_solver &) = delete;

    // One island through the whole step: begin_island, then per sub-step build_sub_step,
    // solve_sub_step and finish_sub_step, then end_island.
    void solve_island(rigid_body *head);
    // The island's sub-steps and iteration counts, its bodies back at the sub-step's start, the
    // user bodies' copies. False when there is nothing to solve.
    bool begin_island(rigid_body *head);
    // Fresh body nodes and every constraint's rows; false when they could not be made.
    bool build_sub_step(rigid_body *head);
    // Warm start, two passes and integration of one sub-step.
    void solve_sub_step(rigid_body *head);
    void finish_sub_step(rigid_body *head);
    // The constraints' post-step updates; the solver memory is released.
    void end_island(rigid_body *head);
    // One pass of at most count + 1 sweeps over the rows; returns the sweeps made.
    int32_t iterate(int32_t count, float threshold);

    // Rows in solver memory; null (nothing built) when the memory or the bodies do not allow one.
    pulse_sum_normal *add_normal(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2,
                                 const phys_vec3 &n, float *cache, const phys_vec3 &e = phys_vec3(0.0f, 0.0f, 0.0f));
    // A normal row in no list (a wheel's friction rows).
    pulse_sum_normal *new_normal(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2,
                                 const phys_vec3 &n, float *cache, const phys_vec3 &e);
    pulse_sum_angular *add_angular(rigid_body *b1, const phys_vec3 &u, rigid_body *b2, const phys_vec3 &w,
                                   const phys_vec3 &a, float *cache);
    pulse_sum_point *add_point(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2, float *cache,
                               float h, bool spring, float k, float c);
    // A wheel row with its suspension set up as a normal row; no friction rows yet.
    pulse_sum_wheel *add_wheel(rigid_body *b1, const phys_vec3 &r1, rigid_body *b2, const phys_vec3 &r2,
                               const phys_vec3 &n, float *cache, const phys_vec3 &e);
    // The block of one contact-point record, linked at the tail of the contact blocks.
    pulse_sum_contact *add_contact(const contact_point_info *cpi, rigid_body *b1, rigid_body *b2, float h);

private:
    // Every row of the sub-step, list by list: normal, point, angular, wheel.
    template <class F> void for_each_row(F &&visit)
    {
        for (pulse_sum_normal *row = m_normals.m_head; row; row = row->m_next)
            visit(row);
        for (pulse_sum_point *row = m_points.m_head; row; row = row->m_next)
            visit(row);
        for (pulse_sum_angular *row = m_angulars.m_head; row; row = row->m_next)
            visit(row);
        for (pulse_sum_wheel *row = m_wheels.m_head; row; row = row->m_next)
            visit(row);
        for (pulse_sum_contact *row = m_contacts.m_head; row; row = row->m_next)
            visit(row);
    }
    void *allocate(uint32_t size, uint32_t alignment);
    void clear_rows();
    bool make_nodes(rigid_body *head);
    void clear_nodes(rigid_body *head);
    void build_rows(rigid_body *head, float h);
    bool substitute_bodies(rigid_body *head);
    bool substitute(rigid_body **slot, rigid_body *stand_in);
    rigid_body *user_copy(user_rigid_body *original);
    void undo_substitutions();
    void move_user_copies(float h);
    void after_sub_step(rigid_body *head, float h);
    void after_step(rigid_body *head);
    void zero_warm_starts(rigid_body *head);
};

extern jqModule phys_jq_constraint_solver_module;

// Solves the system's islands on the task manager's workers and waits for them; with no islands
// it only waits for work still running. The job's parameters come from `allocator`.
void phys_solve_islands(phys_transient_allocator *allocator, physics_system_internal *system, float delta_t);

// What the island solver does per constraint kind, in island-chain order.
struct rbc_solver_ops {
    void (*build_rows)(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
    void (*zero_warm_start)(rbc_base *rbc);
    void (*after_sub_step)(rbc_base *rbc, float h); // may be null
    void (*after_step)(pulse_sum_constraint_solver *solver, rbc_base *rbc); // may be null
};

// The kinds' entries, defined beside each kind.
void rbc_point_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_point_zero_warm_start(rbc_base *rbc);
void rbc_point_after_step(pulse_sum_constraint_solver *solver, rbc_base *rbc);
void rbc_hinge_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_hinge_zero_warm_start(rbc_base *rbc);
void rbc_dist_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_dist_zero_warm_start(rbc_base *rbc);
void rbc_dist_after_sub_step(rbc_base *rbc, float h);
void rbc_ragdoll_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_ragdoll_zero_warm_start(rbc_base *rbc);
void rbc_wheel_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_wheel_zero_warm_start(rbc_base *rbc);
void rbc_wheel_after_step(pulse_sum_constraint_solver *solver, rbc_base *rbc);
void rbc_angular_actuator_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_angular_actuator_zero_warm_start(rbc_base *rbc);
void rbc_angular_actuator_after_sub_step(rbc_base *rbc, float h);
void rbc_upright_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_upright_zero_warm_start(rbc_base *rbc);
void rbc_upright_after_step(pulse_sum_constraint_solver *solver, rbc_base *rbc);
void rbc_custom_orientation_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_custom_orientation_zero_warm_start(rbc_base *rbc);
void rbc_custom_path_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_custom_path_zero_warm_start(rbc_base *rbc);
void rbc_contact_build_rows(pulse_sum_constraint_solver *solver, rbc_base *rbc, float h);
void rbc_contact_post_step(pulse_sum_constraint_solver *solver, rbc_base *rbc);
// This step's records become the previous ones.
void rbc_contact_shift_chains(rbc_contact *rbc);
