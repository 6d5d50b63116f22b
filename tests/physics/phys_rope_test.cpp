#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_constraints.h"
#include "game/g_local.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "bgame/bg_wind.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "support/cg_world_fixture.h"
#include "support/engine_env.h"
#include "support/xmodel_in_memory.h"
#include "support/rope_array.h"

namespace {

const RopeView kNoView = {0, false, {}, {}};

// A map's rope array of its own, bound as the dynamic entities bind theirs.
class PhysRopes : public testing::Test {
protected:
    RopeArrayScope scope{12};
    std::vector<Rope> &ropes = scope.ropes;

    // A rope from (0, 0, 100) towards (200, 0, 100) pinned at both ends to the world.
    void MakePinnedRope(int index, float length)
    {
        const vec3_t start = {0.0f, 0.0f, 100.0f};
        const vec3_t end = {length, 0.0f, 100.0f};
        Rope_Create(index, start, end, length, 1.0f, 1.8f, 1.0f, 1);
        Rope_AddConstraint(index, 0, start, 0, 0, ROPE_CONSTRAINT_WORLD);
        const int last = Rope_GetNumParticles(index) - 1;
        Rope_AddConstraint(index, last, Rope_Get(index)->particles[last].position, 0, 0, ROPE_CONSTRAINT_WORLD);
    }
};

} // namespace

TEST_F(PhysRopes, TheParticleCountFollowsTheLength)
{
    struct Case {
        float length;
        int particles;
    };
    const Case cases[] = {{50.0f, 4}, {100.0f, 4}, {125.0f, 5}, {250.0f, 10}, {625.0f, 25}, {1000.0f, 25},
                          {-50.0f, 4}, {1e30f, 25}};  // past what an int holds: the most particles
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t end = {0.0f, 0.0f, -10.0f};
    for (const Case &c : cases) {
        Rope_Create(0, start, end, c.length, 0.9f, 1.8f, 1.0f, 1);
        EXPECT_EQ(Rope_GetNumParticles(0), c.particles) << c.length;
        const Rope *rope = Rope_Get(0);
        EXPECT_EQ(rope->m_num_constraints, c.particles - 1) << c.length;
        EXPECT_FLOAT_EQ(rope->segmentLength, c.length * 0.9f / static_cast<float>(c.particles - 1));
        EXPECT_FLOAT_EQ(rope->particles[1].position[2], -rope->segmentLength); // along start to end
    }
}

TEST_F(PhysRopes, LimitsWarnAndAddNothing)
{
    EnginePrintCapture prints;
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < static_cast<int>(ropes.size()); ++i)
        Rope_Create(i, start, start, 100.0f, 0.9f, 1.8f, 1.0f, 1);
    EXPECT_EQ(Rope_GetInUseCount(), 12);
    Rope_Create(12, start, start, 100.0f, 0.9f, 1.8f, 1.0f, 1);
    EXPECT_TRUE(prints.Saw("WARNING: Ran out of ropes. Max is 12\n"));
    EXPECT_EQ(Rope_GetInUseCount(), 12);

    for (int anchor = 0; anchor < 4; ++anchor)
        Rope_AddEntityAnchor(0, anchor, start, 5 + anchor, 0);
    EXPECT_EQ(prints.Count("WARNING: Max number of entity nachors exeeded. (3)\n"), 1);
    EXPECT_EQ(Rope_Get(0)->entityAnchorCount, 3);
    EXPECT_EQ(Rope_Get(0)->m_num_constraints, 3 + 3);

    for (int i = 1; i < 11; ++i)
        Rope_AddEntityAnchor(i, 0, start, 5, 0);
    EXPECT_EQ(prints.Count("WARNING: Max number of ropes with ent anchors exceeded. (10)\n"), 1);
    EXPECT_EQ(Rope_Get(10)->entityAnchorCount, 0);

    // A rope that loses its entity anchors leaves the list, making room for another.
    Rope_RemoveAnchors(0, 0);
    Rope_RemoveAnchors(0, 1);
    Rope_RemoveAnchors(0, 2);
    EXPECT_EQ(Rope_Get(0)->entityAnchorCount, 0);
    EXPECT_EQ(Rope_Get(0)->m_num_constraints, 3);
    Rope_AddEntityAnchor(10, 0, start, 5, 0);
    EXPECT_EQ(Rope_Get(10)->entityAnchorCount, 1);
}

TEST_F(PhysRopes, ASettledPinnedRopeSagsBetweenItsAnchors)
{
    MakePinnedRope(0, 200.0f);
    Rope_Settle(0);
    const Rope *rope = Rope_Get(0);
    EXPECT_NEAR(rope->particles[0].position[2], 100.0f, 0.5f); // the last pass runs backwards
    EXPECT_LT(rope->particles[4].position[2], 95.0f);
    EXPECT_GT(rope->updateCount, 30);
}

// The wind of the rope's slot pushes half as hard as it blows, unevenly (0.3 to 0.7) near a
// viewer; a strong wind is marked; no wind with 0x80.
TEST_F(PhysRopes, TheWindPushesByItsShareAndNearAViewerUnevenly)
{
    const WindSlot saved = bg_wind.slots[3];
    Vec3Set(bg_wind.slots[3].windVector, 1000.0f, 0.0f, 0.0f);
    const auto drift = [&](uint32_t flags) {
        const vec3_t start = {0.0f, 0.0f, 0.0f}, end = {0.0f, 0.0f, -10.0f};
        Rope_Create(3, start, end, 100.0f, 1.0f, 1.8f, 2.0f, 1);
        Rope *rope = Rope_Get(3);
        rope->m_flags |= flags | ROPE_FLAG_ALWAYS_UPDATE;
        const float before = rope->particles[2].position[0];
        Rope_UpdateInternal(3, kNoView);
        EXPECT_TRUE(rope->m_flags & ROPE_FLAG_STRONG_WIND);
        return rope->particles[2].position[0] - before;
    };
    const float far = drift(0);
    EXPECT_NEAR(0.5f * 2.0f * 1000.0f * 0.017f * 0.017f, far, 1e-4f);
    EXPECT_EQ(0.0f, drift(ROPE_FLAG_NO_WIND));
    I_srand(7);
    float least = 1e9f, most = 0.0f;
    for (int i = 0; i < 20; ++i) {
        const float near = drift(ROPE_FLAG_NEAR_VIEWER);
        least = std::fmin(least, near);
        most = std::fmax(most, near);
    }
    EXPECT_GE(least, far * 0.6f - 1e-4f);
    EXPECT_LE(most, far * 1.4f + 1e-4f);
    EXPECT_GT(most - least, far * 0.1f) << "uneven";
    bg_wind.slots[3] = saved;
}

// Break hits 2: the first hit pushes the rope, the second snaps it off its first world anchor.
TEST_F(PhysRopes, BreakHitsTwoSnapTheRopeOnTheSecondHit)
{
    // The map's rope constraint behind rope 0 (its joint still being made), and another rope's.
    DynEntityConstraint constraints[2] = {};
    for (int i = 0; i < 2; ++i) {
        constraints[i].type = CONSTRAINT_ROPE;
        constraints[i].ropeIndex = i;
        constraints[i].handle = CONSTRAINT_IN_PROGRESS;
    }
    cm.constraints = constraints;
    cm.numConstraints = 2;
    MakePinnedRope(0, 200.0f);
    Rope *rope = Rope_Get(0);
    rope->breakHits = 2;
    Rope_Settle(0);
    Rope_BuildRenderPoints(rope, nullptr);
    Rope_BuildRenderPoints(rope, nullptr);
    ASSERT_EQ(rope->currentRenderBuffer, 0);
    EXPECT_TRUE(rope->m_flags & ROPE_FLAG_MAY_SLEEP);
    const int anchors = rope->m_num_constraints;

    const vec3_t *point = &rope->renderBuffers[0].points[6];
    const vec3_t start = {(*point)[0], (*point)[1] - 50.0f, (*point)[2]};
    const vec3_t end = {(*point)[0], (*point)[1] + 50.0f, (*point)[2]};
    const float before = rope->particles[2].position[1];
    rope->m_flags |= ROPE_FLAG_ASLEEP;
    Rope_Trace(start, end);
    EXPECT_FALSE(rope->m_flags & ROPE_FLAG_ASLEEP); // woken and moved
    EXPECT_EQ(rope->breakHits, 1);
    EXPECT_GT(rope->particles[2].position[1], before);
    EXPECT_EQ(rope->m_num_constraints, anchors);
    EXPECT_EQ(constraints[0].handle, CONSTRAINT_IN_PROGRESS);
    Rope_Trace(start, end);
    EXPECT_EQ(rope->breakHits, 0);
    EXPECT_EQ(rope->m_num_constraints, anchors - 1);
    EXPECT_EQ(constraints[0].handle, nullptr) << "its dynamic entity let go of it";
    EXPECT_EQ(constraints[1].handle, CONSTRAINT_IN_PROGRESS);

    Rope_Settle(0);
    EXPECT_LT(rope->particles[0].position[2], 50.0f); // hangs from the other end
    Rope_Trace(start, end); // no more breaking
    EXPECT_EQ(rope->breakHits, 0);
    cm.constraints = nullptr;
    cm.numConstraints = 0;
}

// A rope of no length lies on one point: the constraint step leaves coincident particles alone.
TEST_F(PhysRopes, CoincidentParticlesStayFinite)
{
    const vec3_t start = {5.0f, 5.0f, 5.0f};
    Rope_Create(0, start, start, 0.0f, 0.9f, 1.8f, 1.0f, 1);
    Rope_AddConstraint(0, 0, start, 0, 0, ROPE_CONSTRAINT_WORLD);
    Rope_AddConstraint(0, 3, start, 0, 0, ROPE_CONSTRAINT_WORLD);
    Rope_Settle(0);
    const Rope *rope = Rope_Get(0);
    for (int i = 0; i < rope->m_num_particles; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_TRUE(std::isfinite(rope->particles[i].position[j])) << i;
    }
    vec3_t mid;
    Rope_GetPosition(0, 0.5f, mid);
    EXPECT_TRUE(std::isfinite(mid[2]));
}

// The server names, per map rope and per end hung from a game entity, that entity.
TEST_F(PhysRopes, TheGameStateBlockNamesTheAnchorEntities)
{
    std::vector<DynEntityConstraint> constraints(3);
    memset(constraints.data(), 0, constraints.size() * sizeof(DynEntityConstraint));
    constraints[0].type = CONSTRAINT_ROPE;
    constraints[0].targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[0].targetEnt1 = 501;
    constraints[0].targetKind2 = DYNENT_CONSTRAINT_END_WORLD;
    constraints[1].type = CONSTRAINT_HINGE;
    constraints[1].targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[2].type = CONSTRAINT_ROPE;
    constraints[2].targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[2].targetEnt1 = 502;
    constraints[2].targetKind2 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[2].targetEnt2 = 501;
    cm.constraints = constraints.data();
    cm.numConstraints = 3;

    const int savedCount = level.num_entities;
    const game_entity_t saved[2] = {g_entities[20], g_entities[21]};
    level.num_entities = std::max(savedCount, 22);
    g_entities[20].r.inuse = 1;
    g_entities[20].targetname = 501;
    g_entities[21].r.inuse = 1;
    g_entities[21].targetname = 501;

    uint8_t data[64];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    Rope_WriteGameState(&msg);
    g_entities[20] = saved[0];
    g_entities[21] = saved[1];
    level.num_entities = savedCount;

    ASSERT_EQ(msg.cursize, 12);
    MSG_BeginReading(&msg);
    EXPECT_EQ(MSG_ReadLong(&msg), 20);
    EXPECT_EQ(MSG_ReadLong(&msg), -1);
    EXPECT_EQ(MSG_ReadLong(&msg), 20);
}

// The client reads the numbers into the script ends in the same order; a number that names no
// entity, or one the message does not hold, leaves the end at -1.
TEST_F(PhysRopes, TheClientReadsTheGameStateBlockIntoTheRopeEnds)
{
    std::vector<DynEntityConstraint> constraints(3);
    memset(constraints.data(), 0, constraints.size() * sizeof(DynEntityConstraint));
    constraints[0].type = CONSTRAINT_ROPE;
    constraints[0].targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[0].targetKind2 = DYNENT_CONSTRAINT_END_WORLD;
    constraints[0].targetIndex2 = 7;
    constraints[1].type = CONSTRAINT_HINGE;
    constraints[1].targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[1].targetIndex1 = 7;
    constraints[2].type = CONSTRAINT_ROPE;
    constraints[2].targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
    constraints[2].targetKind2 = DYNENT_CONSTRAINT_END_SCRIPT;
    cm.constraints = constraints.data();
    cm.numConstraints = 3;

    struct Case {
        std::vector<int32_t> numbers;
        int32_t first, second, third;
    };
    const Case cases[] = {
        {{20, -1, 21}, 20, -1, 21},
        {{MAX_GENTITIES, -5, MAX_GENTITIES - 1}, -1, -1, MAX_GENTITIES - 1},
        {{20}, 20, -1, -1},
        {{}, -1, -1, -1},
    };
    for (const Case &c : cases) {
        uint8_t data[64];
        msg_t msg;
        MSG_Init(&msg, data, sizeof(data));
        for (int32_t n : c.numbers)
            MSG_WriteLong(&msg, n);
        MSG_BeginReading(&msg);
        for (DynEntityConstraint &constraint : constraints)
            constraint.targetIndex1 = constraint.targetIndex2 = 99;
        constraints[0].targetIndex2 = 7;
        constraints[1].targetIndex1 = 7;
        Rope_ParseGameState(&msg, 0);
        EXPECT_EQ(constraints[0].targetIndex1, c.first);
        EXPECT_EQ(constraints[2].targetIndex1, c.second);
        EXPECT_EQ(constraints[2].targetIndex2, c.third);
        EXPECT_EQ(constraints[0].targetIndex2, 7); // world end untouched
        EXPECT_EQ(constraints[1].targetIndex1, 7); // not a rope
    }
}

// Within the inner radius the full inner damage pushes; beyond it the push falls off to the
// outer damage at 1.5 x the outer radius.
TEST_F(PhysRopes, AnExplosionWakesAndPushesVisibleRopesNearIt)
{
    MakePinnedRope(0, 200.0f);
    Rope_Settle(0);
    Rope *rope = Rope_Get(0);
    rope->m_flags |= ROPE_FLAG_ASLEEP;
    const vec3_t origin = {rope->particles[4].position[0], rope->particles[4].position[1] - 10.0f,
                           rope->particles[4].position[2]};
    const float y4 = rope->particles[4].position[1];
    const float y0 = rope->particles[0].position[1];
    Rope_RadiusImpulse(origin, 20.0f, 100.0f, 100.0f, 0.0f);
    EXPECT_FALSE(rope->m_flags & ROPE_FLAG_ASLEEP);
    EXPECT_NEAR(rope->particles[4].position[1] - y4, 7.5f, 0.05f); // 100 x 0.075 at distance 10
    EXPECT_GT(rope->particles[0].position[1], y0);
    EXPECT_LT(rope->particles[0].position[1] - y0, 7.5f);

    const float moved = rope->particles[4].position[1];
    Rope_RadiusImpulse(origin, 200.0f, 100.0f, 100.0f, 0.0f); // no falloff: refused quietly
    EXPECT_FLOAT_EQ(rope->particles[4].position[1], moved);
    rope->visible = 0; // ropes out of view are left alone
    Rope_RadiusImpulse(origin, 20.0f, 100.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(rope->particles[4].position[1], moved);
}

// A new rope settles (many steps at once) at its first update once the local client has a
// snapshot; before that the update takes a single step.
TEST_F(PhysRopes, ANewRopeSettlesOnlyOnceTheClientHasASnapshot)
{
    MakePinnedRope(0, 200.0f);
    MakePinnedRope(1, 200.0f);
    MakePinnedRope(2, 200.0f);
    ASSERT_TRUE(Rope_Get(0)->m_flags & ROPE_FLAG_SETTLE);
    Rope_UpdateInternal(0, kNoView);
    EXPECT_EQ(Rope_Get(0)->updateCount, 1) << "no client game";
    CgWorldFixture world;
    world.Globals().snap = nullptr;
    Rope_UpdateInternal(1, kNoView);
    EXPECT_EQ(Rope_Get(1)->updateCount, 1) << "no snapshot yet";
    world.Globals().snap = &world.Globals().activeSnapshots[0];
    Rope_UpdateInternal(2, kNoView);
    EXPECT_GT(Rope_Get(2)->updateCount, 2) << "settled first";
}

// A rope that updates even out of view simulates, builds its points and flips its buffer; one
// that needs a viewer has none on a dedicated server and is left as it is, near flag cleared.
TEST_F(PhysRopes, AFrameSimulatesOnlyRopesThatMayUpdateUnseen)
{
    MakePinnedRope(0, 200.0f);
    MakePinnedRope(1, 200.0f);
    Rope *always = Rope_Get(0);
    Rope *seen = Rope_Get(1);
    Rope_SetFlags(0, ROPE_FLAG_ALWAYS_UPDATE, true);
    seen->m_flags &= ~ROPE_FLAG_SETTLE;
    seen->m_flags |= ROPE_FLAG_NEAR_VIEWER;
    const float z0 = always->particles[4].position[2];
    const float seenZ = seen->particles[4].position[2];

    Rope_UpdateInternal(0, kNoView);
    Rope_UpdateInternal(1, kNoView);
    EXPECT_LT(always->particles[4].position[2], z0);
    EXPECT_EQ(always->updateCount, 1);
    EXPECT_EQ(always->currentRenderBuffer, 1);
    EXPECT_EQ(always->renderBuffers[1].count, 24); // 8 particles x 3
    EXPECT_FALSE(seen->visible);
    EXPECT_FALSE(seen->m_flags & ROPE_FLAG_NEAR_VIEWER);
    EXPECT_FLOAT_EQ(seen->particles[4].position[2], seenZ);
    EXPECT_EQ(seen->updateCount, 0);

    // Without an active local client the frame moves no rope and draws none.
    EngineEnv_InitCore();
    Rope_RegisterDvars();
    const float z1 = always->particles[4].position[2];
    Rope_Update(0, 100);
    Rope_Render(0);
    EXPECT_FLOAT_EQ(always->particles[4].position[2], z1);
    EXPECT_EQ(always->updateCount, 1);
}

// Three points per particle for a rope that fills the view; fewer as it looks shorter, never
// below six; the fixed count, or ends on both sides of the view plane, keep all of them.
TEST_F(PhysRopes, RenderPointsShrinkWithTheRopesSizeOnScreen)
{
    MakePinnedRope(0, 200.0f); // 8 particles: 24 intervals, ends at x = 0 and x = 200
    Rope *rope = Rope_Get(0);
    struct Case {
        float depth;
        bool fixed;
        int count;
    };
    const Case cases[] = {
        {100.0f, false, 24},   // 2 across the view: capped at 24
        {800.0f, false, 12},   // 0.25 x 2 x 24
        {10000.0f, false, 6},  // 0.02 x 2 x 24 is below the six kept
        {10000.0f, true, 24},  // the fixed count
        {-800.0f, false, 12},  // both behind the view still count as one side
    };
    for (const Case &c : cases) {
        RopeView view = {0, true, {100.0f, -c.depth, 100.0f}, {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
        Rope_SetFlags(0, ROPE_FLAG_FIXED_RENDER_COUNT, c.fixed);
        Rope_BuildRenderPoints(rope, &view);
        const RopeRenderBuffer &buffer = rope->renderBuffers[rope->currentRenderBuffer];
        EXPECT_EQ(buffer.count, c.count) << c.depth;
        EXPECT_EQ(rope->renderCount, c.count) << c.depth;
        EXPECT_FLOAT_EQ(buffer.points[c.count][0], rope->particles[7].position[0]) << c.depth; // the last at t = 1
    }
    RopeView across = {0, true, {100.0f, -50.0f, 100.0f}, {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    Rope_SetFlags(0, ROPE_FLAG_FIXED_RENDER_COUNT, false);
    Rope_BuildRenderPoints(rope, &across);
    EXPECT_EQ(rope->renderCount, 24);
}

// An entity anchor holds its particle at the offset through the entity's pose (or its tag); one
// whose entity is away leaves the particle and marks the rope to be settled; both keep it awake.
TEST_F(PhysRopes, EntityAnchorsFollowTheirEntitysPoseAndTag)
{
    // Entity 17 stands at (0, 0, 80) turned 90 degrees in yaw; its tag bone lies 10 higher.
    // Entity 18 is not in the snapshot.
    InMemoryModel model(2, "rope_anchor_model");
    model.NameBones({"rope_root", "rope_tag"});
    model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 10.0f});
    CgWorldFixture world;
    const vec3_t entityOrigin = {0.0f, 0.0f, 80.0f};
    const vec3_t entityAngles = {0.0f, 90.0f, 0.0f};
    world.Place(17, entityOrigin, entityAngles);
    world.GiveModel(17, model.Get());
    const int noBone = static_cast<int>(SL_GetString("rope_no_such_bone", 0));
    const int tags[] = {0, model.Names()[1], noBone}; // none, the tag bone, a name no bone has
    struct Case {
        int entity;
        int tag;
        float x, y, z; // where the rope's first particle ends; nan: left where it hung
    };
    const float left = std::nanf("");
    const Case cases[] = {{17, 0, -4.0f, 2.0f, 75.0f}, {17, 1, -4.0f, 2.0f, 85.0f}, {18, 0, left, 0, 0}, {17, 2, left, 0, 0}};
    for (const Case &c : cases) {
        const vec3_t start = {0.0f, 0.0f, 40.0f};
        const vec3_t end = {0.0f, 0.0f, 0.0f};
        Rope_Create(0, start, end, 100.0f, 1.0f, 1.8f, 1.0f, 1);
        const vec3_t offset = {2.0f, 4.0f, -5.0f}; // forward 2, left 4, down 5 in the entity's frame
        Rope_AddEntityAnchor(0, 0, offset, c.entity, tags[c.tag]);
        Rope *rope = Rope_Get(0);
        rope->m_flags &= ~ROPE_FLAG_SETTLE;
        rope->restCount = 20;
        Rope_Settle(0);
        if (std::isnan(c.x)) {
            EXPECT_TRUE(rope->m_flags & ROPE_FLAG_SETTLE) << c.entity << " " << c.tag;
            EXPECT_LT(rope->particles[0].position[2], 40.0f) << c.entity << " " << c.tag; // fell
        } else {
            EXPECT_FALSE(rope->m_flags & ROPE_FLAG_SETTLE) << c.entity << " " << c.tag;
            EXPECT_NEAR(rope->particles[0].position[0], c.x, 0.01f) << c.tag;
            EXPECT_NEAR(rope->particles[0].position[1], c.y, 0.01f) << c.tag;
            EXPECT_NEAR(rope->particles[0].position[2], c.z, 0.5f) << c.tag; // a backward pass ends the update
        }
        EXPECT_EQ(rope->updateCount, 1000) << c.entity << " " << c.tag; // never at rest
        Rope_Clear(0);
    }
    SL_RemoveRefToString(static_cast<unsigned int>(noBone));
}
