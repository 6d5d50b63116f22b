// Ropes in a loaded world: their particles fall onto its brushes and triangles and rest there,
// and people walking through them push them aside.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "DynEntity/dynent_client_ropes.h"
#include "physics/phys_rope.h"
#include "physics/phys_rope_collide.h"
#include "qcommon/cm_local.h"
#include "support/bsp_writer.h"
#include "support/cg_world_fixture.h"
#include "support/xmodel_in_memory.h"
#include "universal/assertive.h"

namespace {

const RopeView kNoView = {0, false, {}, {}};

// The room of the test maps (floor top at z = 0, a ramp of two triangles at x 16..80) with its
// 32 spare rope slots bound.
class RopeWorld : public testing::Test {
protected:
    void SetUp() override
    {
        Assert_SetHandler(nullptr);
        m_scope.emplace();
        m_scope->LoadMap(BspMapBuilder::Room().Write());
        DynEntCl_InitRopes(0);
        ASSERT_EQ(Rope_Get(0), cm.ropes);
    }
    void TearDown() override
    {
        m_scope.reset();
        Rope_InitAll();
    }

    // A free rope lying along x at the height, colliding with the world.
    Rope *MakeFreeRope(int index, const vec3_t start, float length)
    {
        const vec3_t end = {start[0] + length, start[1], start[2]};
        Rope_Create(index, start, end, length, 1.0f, 1.8f, 1.0f, 1);
        Rope_SetFlags(index, ROPE_FLAG_COLLIDE, true);
        return Rope_Get(index);
    }
    // Updates as the frame does; a woken rope is simulated before its visibility is tested, and
    // the dedicated server sees no rope.
    static void Run(int index, int updates)
    {
        for (int i = 0; i < updates; ++i) {
            Rope_Wake(index);
            Rope_UpdateInternal(index, kNoView);
        }
    }

    std::optional<BspLoadScope> m_scope;
};

} // namespace

// Dropped onto the floor brush, every particle stops on its face and rests there marked as on a
// floor; none ends below it.
TEST_F(RopeWorld, ParticlesDroppedOntoABoxStopOnItsFace)
{
    const vec3_t start = {-100.0f, -20.0f, 60.0f};
    Rope *rope = MakeFreeRope(0, start, 40.0f);
    Run(0, 120);
    for (int i = 0; i < rope->m_num_particles; ++i) {
        EXPECT_GE(rope->particles[i].position[2], 0.0f) << i;
        EXPECT_LT(rope->particles[i].position[2], 2.0f) << i;
        EXPECT_TRUE(rope->particles[i].flags & ROPE_PARTICLE_ON_FLOOR) << i;
    }
    EXPECT_EQ(Rope_GetContactCount(), rope->m_num_particles);
    // Resting: another update barely moves it.
    const float z = rope->particles[1].position[2];
    Run(0, 1);
    EXPECT_NEAR(rope->particles[1].position[2], z, 0.1f);
}

// The ramp's triangles face up (z = (y + 64) / 4): a rope thrown down onto them stops on them,
// resting on a floor.
TEST_F(RopeWorld, TrianglesStopARopeThrownAtTheirFace)
{
    const vec3_t start = {30.0f, 0.0f, 26.0f};
    Rope *rope = MakeFreeRope(0, start, 40.0f);
    for (int i = 0; i < rope->m_num_particles; ++i)
        rope->particles[i].previous[2] += 6.0f; // falling 6 per update
    Run(0, 3);
    for (int i = 0; i < rope->m_num_particles; ++i) {
        const float *p = rope->particles[i].position;
        EXPECT_GT(p[2], (p[1] + 64.0f) / 4.0f - 0.01f) << i;
        EXPECT_LT(p[2], 17.0f) << i;
    }
    EXPECT_TRUE(rope->particles[0].flags & ROPE_PARTICLE_ON_FLOOR);
}

// Falling at a slant onto the floor, a particle keeps its motion along the face (the slide) and a
// rope thrown against a wall is held in front of it, touching but not on a floor.
TEST_F(RopeWorld, MotionIntoAFaceSlidesAlongItAndWallsHoldTheRope)
{
    const vec3_t low = {-60.0f, 0.0f, 3.0f};
    Rope *rope = MakeFreeRope(0, low, 40.0f);
    for (int i = 0; i < rope->m_num_particles; ++i) {
        rope->particles[i].previous[0] += 4.0f; // moving towards -x, 4 per update
        rope->particles[i].previous[2] += 4.0f; // and down, 4 per update
    }
    Run(0, 1);
    ASSERT_GT(Rope_GetContactCount(), 0);
    // The first update's fall of 4 meets the floor after 3 and slides on along -x.
    EXPECT_LT(rope->particles[0].position[0], -63.0f);
    EXPECT_GE(rope->particles[0].position[2], 0.0f);

    const vec3_t nearWall = {-120.0f, 0.0f, 60.0f};
    Rope *thrown = MakeFreeRope(1, nearWall, 40.0f);
    for (int i = 0; i < thrown->m_num_particles; ++i)
        thrown->particles[i].previous[0] += 10.0f; // flying at the west wall (x = -128)
    Run(1, 8);
    bool touching = false;
    for (int i = 0; i < thrown->m_num_particles; ++i) {
        EXPECT_GE(thrown->particles[i].position[0], -128.0f) << i;
        touching |= (thrown->particles[i].flags & ROPE_PARTICLE_TOUCHING) != 0;
    }
    EXPECT_TRUE(touching);
}

// Without the collide flag a rope meets nothing of the world.
TEST_F(RopeWorld, ARopeWithoutCollisionFallsThroughTheFloor)
{
    const vec3_t start = {-100.0f, -20.0f, 20.0f};
    Rope *rope = MakeFreeRope(0, start, 40.0f);
    Rope_SetFlags(0, ROPE_FLAG_COLLIDE, false);
    Run(0, 40);
    EXPECT_LT(rope->particles[0].position[2], -16.0f);
    EXPECT_EQ(Rope_GetContactCount(), 0);
}

// A particle that numbers too large to simulate have left nowhere is not traced (a trace asserts
// on such a path): the rope, spoilt through its constraints, meets nothing and the frame goes on.
TEST_F(RopeWorld, AParticleThatIsNoNumberIsNotTraced)
{
    const vec3_t start = {-100.0f, -20.0f, 1.0f};
    Rope *rope = MakeFreeRope(0, start, 40.0f);
    rope->particles[3].position[2] = std::nanf("");
    rope->particles[3].previous[2] = std::nanf("");
    Run(0, 2);
    EXPECT_EQ(Rope_GetContactCount(), 0);
    EXPECT_EQ(rope->updateCount, 2);
}

namespace {

// A player body (a model instance of no contents of its own) walking in y: a box of half size 15,
// 72 high from its origin, filed in the client game's collision tree.
void PlaceWalker(CgWorldFixture &world, const vec3_t origin)
{
    world.Place(7, origin).nextState.eType = ET_PLAYER;
    const vec3_t mins = {origin[0] - 15.0f, origin[1] - 15.0f, origin[2]};
    const vec3_t maxs = {origin[0] + 15.0f, origin[1] + 15.0f, origin[2] + 72.0f};
    world.Link(7, mins, maxs);
}

} // namespace

// A rope hanging across a corridor at chest height: a box walking into it pushes the particles
// within 20 of it aside, those of its height band only; the player pushes the same way.
TEST_F(RopeWorld, AnEntityWalkingThroughARopePushesItAside)
{
    InMemoryModel body(1);
    CgWorldFixture world;
    const vec3_t away = {1000.0f, 1000.0f, -1000.0f};
    world.SetPlayerOrigin(away);
    const vec3_t start = {-100.0f, 0.0f, 40.0f};
    const vec3_t end = {-20.0f, 0.0f, 40.0f};
    Rope_Create(0, start, end, 80.0f, 1.0f, 1.8f, 1.0f, 1);
    Rope_AddConstraint(0, 0, start, 0, 0, ROPE_CONSTRAINT_WORLD);
    Rope_AddConstraint(0, Rope_GetNumParticles(0) - 1, end, 0, 0, ROPE_CONSTRAINT_WORLD);
    Rope_SetFlags(0, ROPE_FLAG_COLLIDE, true);
    Rope_Settle(0);
    Rope *rope = Rope_Get(0);
    const int middle = rope->m_num_particles / 2;
    const float x = rope->particles[middle].position[0];

    // Out of reach (30 away in y) nothing happens beyond the rope's own swing.
    vec3_t walker = {x, -30.0f, 0.0f};
    PlaceWalker(world, walker);
    world.GiveModel(7, body.Get());
    Run(0, 1);
    EXPECT_NEAR(rope->particles[middle].position[1], 0.0f, 0.01f);
    // Walking in: 8 away, the middle is pushed towards +y.
    walker[1] = -8.0f;
    PlaceWalker(world, walker);
    Run(0, 1);
    EXPECT_GT(rope->particles[middle].position[1], 1.0f);
    for (int i = 0; i < 4; ++i) {
        walker[1] += 4.0f;
        PlaceWalker(world, walker);
        Run(0, 1);
    }
    EXPECT_GT(rope->particles[middle].position[1], walker[1] - 20.0f);

    // A box whose feet are level with the rope (height 0) is outside the band and pushes nothing.
    Rope_Settle(0);
    const float settledY = rope->particles[middle].position[1];
    Vec3Set(walker, x, settledY - 8.0f, rope->particles[middle].position[2]);
    PlaceWalker(world, walker);
    Run(0, 1);
    EXPECT_NEAR(rope->particles[middle].position[1], settledY, 0.5f);

    // The local player pushes too, and the other way from the other side.
    world.Remove(7);
    const vec3_t player = {x, settledY + 8.0f, rope->particles[middle].position[2] - 30.0f};
    world.SetPlayerOrigin(player);
    const float before = rope->particles[middle].position[1];
    Run(0, 1);
    EXPECT_LT(rope->particles[middle].position[1], before - 1.0f);
}
