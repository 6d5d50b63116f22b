#pragma once
// A physics world for tests and benchmarks, made the way the game makes it: the job-queue
// workers and the physics task manager, a published system with the game's settings (longest
// sub-step 0.05 s, 8 first-pass iterations), bodies and joints through the library interface,
// gravity along -z, and a pre-step callback that bounds each body's point speed as the broad
// phase would. Header-only, so that the benchmark binary shares it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "support/processors_test_support.h"
#include "win32/win_threads.h"
#include "win32/win_workers.h"
#include "zk/jobqueue/jobqueue.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/phys_task_manager.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/source/physics_system_internal.h"

namespace phys_world {

constexpr float kGravity = 800.0f; // the game's phys_gravity, units per second squared
constexpr float kBodyRadius = 8.0f; // how far a body's geometry reaches from its centre

inline phys_transform PoseAt(const phys_vec3 &origin)
{
    return {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, origin};
}

// The broad phase's bound on the squared speed of a body's points: |v|^2 for a body that does
// not turn, else that of the fastest point of a sphere of kBodyRadius.
inline float PointSpeedBoundSq(const rigid_body *rb)
{
    const float w_sq = phys_dot(rb->a_vel, rb->a_vel);
    const float v_sq = phys_dot(rb->t_vel, rb->t_vel);
    if (w_sq < 1.0000001e-6f)
        return v_sq;
    const float speed = std::sqrt(v_sq) + std::sqrt(w_sq) * kBodyRadius;
    return speed * speed;
}

// The job-queue workers, started once for a process that keeps them (the benchmarks).
inline void StartWorkersOnce()
{
    static const bool started = [] {
        if (jqNWorkers == 0) {
            Sys_InitMainThread();
            Sys_InitProcessors();
            Sys_InitWorkerThreads();
        }
        return true;
    }();
    (void)started;
}

class PhysWorld {
public:
    // Uses the physics memory already set up, or sets up the game's buffer of its own; starts
    // the workers of a machine with that many processors unless the caller keeps its own.
    void Start(int logical_cpus = 8)
    {
        if (!g_phys_memory_manager) {
            m_buffer = std::aligned_alloc(16, 0x380000);
            phys_mem_init(m_buffer, 0x380000);
        }
        m_own_workers = logical_cpus > 0;
        if (m_own_workers) {
            Sys_InitMainThread();
            ProcessorsTest_Use(logical_cpus);
            Sys_InitWorkerThreads();
        }
        phys_task_manager_init();
        phys_system_create();
        phys_set_pre_step_callback(PreStep);
        phys_set_max_delta_t(0.05f);
        phys_set_first_pass_iterations(8);
        Current() = this;
    }

    void Stop()
    {
        Current() = nullptr;
        phys_system_destroy();
        phys_task_manager_shutdown();
        if (m_own_workers) {
            Sys_ShutdownWorkerThreads();
            Sys_InitProcessors();
        }
        if (m_buffer) {
            phys_mem_shutdown();
            std::free(m_buffer);
            m_buffer = nullptr;
        }
    }

    physics_system_internal *System() const { return g_physics_system; }

    // A ball of kBodyRadius at the origin given, falling along -z.
    rigid_body *AddBody(const phys_vec3 &origin, const phys_vec3 &t_vel = {0.0f, 0.0f, 0.0f}, float mass = 10.0f,
                        int32_t rest_contact_threshold = 0)
    {
        rigid_body *rb = phys_create_rigid_body(true);
        if (!rb)
            return nullptr;
        const float i = 0.4f * mass * kBodyRadius * kBodyRadius;
        rigid_body_init(rb, mass, {i, i, i}, PoseAt(origin), t_vel, {0.0f, 0.0f, 0.0f}, rest_contact_threshold);
        rb->m_gravity = phys_vec3(0.0f, 0.0f, -kGravity);
        return rb;
    }

    user_rigid_body *AddUserBody(const phys_transform *dictator)
    {
        user_rigid_body *rb = phys_create_user_rigid_body(true);
        if (rb)
            rigid_body_init_user(rb, dictator);
        return rb;
    }

    rbc_point *AddPoint(rigid_body *b1, rigid_body *b2, const phys_vec3 &anchor1, const phys_vec3 &anchor2)
    {
        rbc_point *rbc = phys_create_rbc_point(b1, b2, true);
        if (rbc)
            rbc_point_set_anchors(rbc, anchor1, anchor2);
        return rbc;
    }

    // A chain of `count` bodies hung from the world at `top`, `spacing` apart along -z.
    rigid_body *AddChain(const phys_vec3 &top, int count, float spacing)
    {
        rigid_body *above = phys_get_world_rigid_body();
        phys_vec3 above_anchor = top;
        rigid_body *last = nullptr;
        for (int i = 0; i < count; ++i) {
            const phys_vec3 origin = top - phys_vec3(0.0f, 0.0f, spacing * static_cast<float>(i + 1));
            last = AddBody(origin);
            AddPoint(last, above, {0.0f, 0.0f, spacing}, above_anchor);
            above = last;
            above_anchor = phys_vec3(0.0f, 0.0f, 0.0f);
        }
        return last;
    }

    // Runs inside every pre-step, after the speed bounds.
    std::function<void()> m_pre_step;

private:
    void *m_buffer = nullptr;
    bool m_own_workers = false;

    static PhysWorld *&Current()
    {
        static PhysWorld *current;
        return current;
    }

    static void PreStep()
    {
        physics_system_internal *system = g_physics_system;
        for (rigid_body *rb = system->m_list_rigid_body.first(); rb; rb = system->m_list_rigid_body.next(rb)) {
            const float bound = PointSpeedBoundSq(rb);
            if (bound > rb->max_point_speed_sq)
                rb->max_point_speed_sq = bound;
        }
        if (Current() && Current()->m_pre_step)
            Current()->m_pre_step();
    }
};

} // namespace phys_world
