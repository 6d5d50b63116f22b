// Objects made and taken away as owners do: from a preset and a geometry list, shared by id,
// kinematic bodies for players, and what a full pool gives.
#include <gtest/gtest.h>

#include "physics/phys_assets.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_objects.h"
#include "physics/phys_world.h"
#include "support/engine_env.h"
#include "support/phys_game_world.h"
#include "win32/win_threads.h"
#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/physics/include/physics_system.h"
#include "zk/physics/include/rigid_body.h"

#include <limits>
#include <thread>
#include <vector>

namespace {

class PhysObjCreate : public testing::Test {
protected:
    PhysGameWorld world;
    PhysPreset preset = {};

    void SetUp() override
    {
        world.Start();
        preset.mass = 2.0f;
        preset.friction = 0.5f;
        preset.bounce = 0.25f;
        preset.gravityScale = 1.0f;
    }
    void TearDown() override { world.Stop(); }

    // A list of count boxes, each 16 units wide, stacked along x.
    static gjk_geom_list Boxes(int count)
    {
        gjk_geom_list list = {nullptr, 0};
        create_gjk_geom_collision_visitor builder(&list);
        for (int i = 0; i < count; ++i) {
            const vec3_t mins = {16.0f * i - 8.0f, -8.0f, -8.0f};
            const vec3_t maxs = {16.0f * i + 8.0f, 8.0f, 8.0f};
            builder.push_geom(gjk_aabb_create_from_bounds(mins, maxs, 0, &builder));
        }
        return list;
    }

    physObjId Create(const vec3_t origin, int geoms, int sharedId = -1, int objectType = PHYS_OBJ_TYPE_ENTITY)
    {
        gjk_geom_list list = Boxes(geoms);
        const vec4_t quat = {0.0f, 0.0f, 0.0f, 1.0f};
        const vec3_t still = {0.0f, 0.0f, 0.0f};
        return Phys_ObjCreate(origin, quat, still, &preset, &list, sharedId, 0, objectType);
    }
};

} // namespace

TEST_F(PhysObjCreate, OneSharedIdGivesOneObjectAndMinusOneNeverMatches)
{
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    const physObjId first = Create(origin, 1, 7);
    ASSERT_NE(first, PHYS_OBJ_ID_NULL);
    EXPECT_EQ(Create(origin, 1, 7), first);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->m_gjk_geom_list.get_geom_count(), 1);
    EXPECT_EQ(Phys_ObjListCount(), 1);
    EXPECT_EQ(phys_get_rigid_body_count() >= 1, true);

    const physObjId loneA = Create(origin, 1);
    const physObjId loneB = Create(origin, 1);
    EXPECT_NE(loneA, loneB);
    EXPECT_EQ(Phys_ObjListCount(), 3);

    Phys_ObjDestroy(first);
    EXPECT_EQ(Phys_ObjListCount(), 3);
    Phys_ObjDestroy(first);
    Phys_ObjDestroy(loneA);
    Phys_ObjDestroy(loneB);
    EXPECT_EQ(Phys_ObjListCount(), 0);
}

// One geometry gives a single node, three a group of three whose members carry the mask.
TEST_F(PhysObjCreate, TheNodeIsSingleForOneGeometryAndAGroupForMore)
{
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    const physObjId single = Create(origin, 1);
    ASSERT_NE(single, PHYS_OBJ_ID_NULL);
    ASSERT_NE(single->m_bpb, nullptr);
    EXPECT_EQ(single->m_bpb->m_flags & ~broad_phase_base::FLAG_ON_ENV_LIST, 0x201u);
    EXPECT_EQ(single->m_bpb->m_contents, PHYS_COLLISION_MASK_DEFAULT);
    EXPECT_EQ(static_cast<broad_phase_info *>(single->m_bpb)->m_game_word, 32u);

    const physObjId grouped = Create(origin, 3);
    ASSERT_NE(grouped, PHYS_OBJ_ID_NULL);
    ASSERT_TRUE(grouped->m_bpb->is_bpg());
    const broad_phase_group *group = static_cast<broad_phase_group *>(grouped->m_bpb);
    EXPECT_EQ(group->m_count, 3);
    EXPECT_EQ(group->m_contents, PHYS_COLLISION_MASK_DEFAULT);
    // The body sits at the middle of the three boxes.
    EXPECT_FLOAT_EQ(grouped->body->position().x, 16.0f);
    EXPECT_FLOAT_EQ(grouped->centerOfMassOffset.m_origin.x, -16.0f);
    // The collision flags change the members' masks; the group keeps its own.
    Phys_ObjRemoveCollisionFlags(grouped, PHYS_COLLISION_MASK_ENTITIES);
    Phys_ObjAddCollisionFlags(grouped, 0x1000);
    for (const broad_phase_info *member = group->m_list_bpi_head; member;
         member = static_cast<const broad_phase_info *>(member->m_list_bpb_next))
        EXPECT_EQ(member->m_contents, 0x11C5u);
    EXPECT_EQ(group->m_contents, PHYS_COLLISION_MASK_DEFAULT);
    Phys_ObjDestroy(single);
    Phys_ObjDestroy(grouped);
    EXPECT_EQ(Phys_ObjListCount(), 0);
}

// The geometries come from a model: bounds too wide, or not numbers, make no body (and no
// assertion), flat ones a body that takes no turn.
TEST_F(PhysObjCreate, GeometryTooWideOrNotANumberMakesNoBodyAndFlatGeometryNoTurn)
{
    const vec4_t quat = {0.0f, 0.0f, 0.0f, 1.0f};
    const vec3_t still = {0.0f, 0.0f, 0.0f};
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        vec3_t mins, maxs;
        bool made;
    } cases[] = {
        {{-6000.0f, -8.0f, -8.0f}, {6000.0f, 8.0f, 8.0f}, false},
        {{nan, -8.0f, -8.0f}, {8.0f, 8.0f, 8.0f}, false},
        {{-8.0f, -8.0f, 0.0f}, {8.0f, 8.0f, 0.0f}, true},
    };
    for (const auto &c : cases) {
        gjk_geom_list list = {nullptr, 0};
        create_gjk_geom_collision_visitor builder(&list);
        builder.push_geom(gjk_aabb_create_from_bounds(c.mins, c.maxs, 0, &builder));
        EnginePrintCapture prints;
        const physObjId id = Phys_ObjCreate(origin, quat, still, &preset, &list, -1, 0, PHYS_OBJ_TYPE_ENTITY);
        EXPECT_EQ(id != PHYS_OBJ_ID_NULL, c.made) << c.mins[0];
        if (!c.made) {
            EXPECT_TRUE(prints.Saw("units across is too large\n")) << prints.Text();
            continue;
        }
        EXPECT_EQ(id->body->m_inv_inertia.x, 0.0f);
        EXPECT_TRUE(world.Capture().AnyWarningContains("inertia refused"));
        Phys_ObjDestroy(id);
    }
    EXPECT_TRUE(world.Capture().fatals.empty());
    EXPECT_EQ(Phys_ObjListCount(), 0);
}

TEST_F(PhysObjCreate, AFullBodyPoolSaysSoAndGivesNull)
{
    // Free slots for the geometries, nodes and records of many objects, then an arena that gives
    // no more: the bodies run out first.
    const vec3_t origin = {0.0f, 0.0f, 100.0f};
    std::vector<physObjId> warm;
    for (int i = 0; i < 64; ++i)
        warm.push_back(Create(origin, 2));
    std::vector<phys_user_data *> records;
    for (int i = 0; i < 64; ++i)
        records.push_back(Phys_ObjListAdd());
    for (phys_user_data *record : records)
        Phys_ObjListRemove(record);
    for (physObjId each : warm)
        Phys_ObjDestroy(each);
    const uint32_t remaining = phys_mem_arena_remaining();
    if (remaining > 64) {
        ASSERT_NE(phys_mem_arena_alloc(remaining - 64, 16), nullptr);
    }
    EnginePrintCapture prints;
    std::vector<physObjId> made;
    physObjId id;
    while ((id = Create(origin, 1)) != PHYS_OBJ_ID_NULL && made.size() < 128)
        made.push_back(id);
    EXPECT_EQ(id, PHYS_OBJ_ID_NULL);
    EXPECT_TRUE(prints.Saw("Maximum number of physics bodies exceeded\n")) << prints.Text();
    for (physObjId each : made)
        Phys_ObjDestroy(each);
    EXPECT_EQ(Phys_ObjListCount(), 0);
}

TEST_F(PhysObjCreate, APlayersKinematicBodyIsSharedByOwnerAndListed)
{
    const vec3_t origin = {10.0f, 20.0f, 0.0f};
    const physObjId body = Phys_ObjCreateUserRigidBody(origin, 3, 0);
    ASSERT_NE(body, PHYS_OBJ_ID_NULL);
    EXPECT_TRUE(body->body->is_user_rigid_body());
    EXPECT_EQ(body->m_bpb, nullptr);
    EXPECT_EQ(body->m_gjk_geom_list.m_head->get_geom_type(), GJK_GEOM_AABB);
    // The box (-15, -15, 0)-(15, 15, 60): its centre 30 above the origin.
    EXPECT_FLOAT_EQ(body->body->position().z, 30.0f);
    EXPECT_EQ(Phys_ObjCreateUserRigidBody(origin, 3, 0), body);
    EXPECT_EQ(Phys_UserRigidBodyListGet(0), body);
    Phys_ObjDestroy(body);
    Phys_ObjDestroy(body);
    EXPECT_EQ(Phys_UserRigidBodyListGet(0), nullptr);
    EXPECT_EQ(Phys_ObjListCount(), 0);
}

// A box made on another thread under the physics lock falls in the steps of the main thread.
TEST_F(PhysObjCreate, ABoxMadeOnTheServerThreadFallsUnderGravity)
{
    physObjId id = PHYS_OBJ_ID_NULL;
    std::thread server([&] {
        Phys_Lock();
        const vec3_t origin = {0.0f, 0.0f, 500.0f};
        id = Create(origin, 1);
        Phys_Unlock();
    });
    server.join();
    ASSERT_NE(id, PHYS_OBJ_ID_NULL);
    for (int time = 50; time <= 300; time += 50)
        Phys_RunToTime(time);
    vec3_t velocity, angular, origin, axis[3];
    Phys_ObjGetVelocity(id, velocity, angular);
    Phys_ObjGetTransform(id, origin, axis);
    EXPECT_LT(velocity[2], -100.0f);
    EXPECT_LT(origin[2], 490.0f);
    Phys_ObjDestroy(id);
}
