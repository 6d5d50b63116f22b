#pragma once
// A physics world that collides: the game's collision pass as the pre-step callback (the broad
// phase update, which runs the narrow phase, then the step's collision memory goes back), the
// game's broad-phase settings, a terrain query that offers a static ground box (top at z = 0),
// a contact callback with the test's friction and bounce (largest bounce speed 3400), and box
// bodies with their broad-phase infos on the environment list and in the sweep-and-prune.
// Header-only, so that the benchmark binary shares it.
#include <deque>
#include <memory>

#include "physics/phys_collision_stage.h"
#include "physics/phys_world.h"
#include "support/engine_env.h"
#include "support/phys_geoms.h"
#include "support/phys_world.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/phys_narrow_phase.h"

namespace phys_collision_world {

inline float g_friction = 0.5f;
inline float g_bounce = 0.0f;

inline void ContactCallback(contact_point_info *cpi, phys_collision_pair *)
{
    cpi->m_fric_coef = g_friction;
    cpi->m_bounce_coef = g_bounce;
    cpi->m_max_restitution_vel = 3400.0f;
    cpi->m_flags &= ~0xFu;
}

// The ground: a static box of the environment body, offered to every query it meets.
class GroundQuery : public broad_phase_terrain_query_callback {
public:
    broad_phase_info m_ground{};
    phys_transform m_xform = phys_geoms::PoseAt({0.0f, 0.0f, -50.0f});
    phys_geoms::Box m_box{phys_vec3(2000.0f, 2000.0f, 50.0f)};
    bool m_enabled = true;

    void Make(rigid_body *world_body)
    {
        m_ground.m_flags = broad_phase_base::FLAG_IS_BPI | broad_phase_base::FLAG_IS_BPI_ENV;
        m_ground.m_rb = world_body;
        m_ground.m_rb_xform = &world_body->m_xform;
        m_ground.m_geom_xform = &m_xform;
        m_ground.m_geom = &m_box;
        m_ground.m_geom_id = 1;
        m_ground.m_contents = 1;
        m_ground.m_game_word = 32;
        // Grown as the game grows every piece it hands the broad phase.
        m_box.world_box(m_xform, &m_ground.m_box_min, &m_ground.m_box_max);
        m_ground.m_box_min = m_ground.m_box_min - phys_vec3(0.51f, 0.51f, 0.51f);
        m_ground.m_box_max = m_ground.m_box_max + phys_vec3(0.51f, 0.51f, 0.51f);
    }
    void query(const terrain_query *q, terrain_query_result *result) override
    {
        float t;
        if (m_enabled && phys_swept_box_test(q->m_box_min, q->m_box_max, q->m_translation, m_ground.m_box_min,
                                             m_ground.m_box_max, &t))
            terrain_query_result_add(result, &m_ground);
    }
};

struct Body {
    rigid_body *m_rb;
    broad_phase_info *m_bpi;
    phys_transform m_geom_xform;
    phys_transform m_local_xform;
    std::unique_ptr<phys_geoms::Box> m_box;
};

class CollisionWorld {
public:
    phys_world::PhysWorld m_world;
    GroundQuery m_ground;
    std::deque<Body> m_bodies;
    uint32_t m_next_id = 100;

    void Start(int logical_cpus = 8)
    {
        EngineEnv_InitCore(); // the sub-step reads the physics dvars
        m_world.Start(logical_cpus);
        Phys_InitBroadPhase();
        phys_set_contact_info_callback(ContactCallback);
        m_ground.Make(phys_get_world_rigid_body());
        G_BPM->m_terrain_query = &m_ground;
    }
    void Stop()
    {
        for (Body &b : m_bodies)
            broad_phase_free_info(b.m_bpi);
        m_bodies.clear();
        Phys_ShutdownBroadPhase();
        m_world.Stop();
    }

    // A box body of the given half sizes, at rest until gravity takes it.
    Body *AddBox(const phys_vec3 &origin, const phys_vec3 &half, float mass = 10.0f, int32_t rest_threshold = 0,
                 bool in_sap = true)
    {
        rigid_body *rb = phys_create_rigid_body(true);
        if (!rb)
            return nullptr;
        float volume;
        phys_vec3 inertia;
        phys_box_mass_properties(half * 2.0f, &volume, &inertia);
        const float density = mass / volume;
        rigid_body_init(rb, mass, inertia * density, phys_geoms::PoseAt(origin), {0.0f, 0.0f, 0.0f},
                        {0.0f, 0.0f, 0.0f}, rest_threshold);
        rb->m_gravity = phys_vec3(0.0f, 0.0f, -phys_world::kGravity);
        m_bodies.emplace_back();
        Body &b = m_bodies.back();
        b.m_rb = rb;
        b.m_box = std::make_unique<phys_geoms::Box>(half);
        b.m_geom_xform = phys_geoms::PoseAt(origin);
        b.m_local_xform = phys_geoms::PoseAt({0.0f, 0.0f, 0.0f});
        b.m_bpi = MakeInfo(rb, b.m_box.get(), &b.m_geom_xform, &b.m_local_xform);
        phys_bpb_add_pending(b.m_bpi);
        if (in_sap)
            broad_phase_add_to_sap(b.m_bpi);
        return &b;
    }

    broad_phase_info *MakeInfo(rigid_body *rb, const phys_gjk_geom *geom, phys_transform *geom_xform,
                               const phys_transform *local)
    {
        broad_phase_info *bpi = broad_phase_alloc_info();
        bpi->m_box_min = bpi->m_box_max = bpi->m_translation = phys_vec3(0.0f, 0.0f, 0.0f);
        bpi->m_flags = broad_phase_base::FLAG_IS_BPI | broad_phase_base::FLAG_COMPOSE_XFORM;
        bpi->m_list_bpb_next = nullptr;
        bpi->m_bpb_cluster_next = nullptr;
        bpi->m_sap_node = nullptr;
        bpi->m_pair_filter_flags = 0;
        bpi->m_contents = 1;
        bpi->m_second_mask = 0;
        bpi->m_rb = rb;
        bpi->m_rb_xform = &rb->m_xform;
        bpi->m_geom_xform = geom_xform;
        bpi->m_local_xform = local;
        bpi->m_geom = geom;
        bpi->m_geom_id = m_next_id++;
        bpi->m_game_word = 32;
        return bpi;
    }
};

} // namespace phys_collision_world
