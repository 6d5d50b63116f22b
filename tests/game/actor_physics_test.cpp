// Actor movement on the zombies test map with both collision back ends: standing still on flat
// ground, the 16-unit step climbed with the full step and refused with the small one, the wall
// blocking the walk as the step's blocking hit, and the touch list and footstep timer of a step;
// the modes, the debug capsule, footsteps and foliage.
#include <gtest/gtest.h>

#include <cmath>

#include "game/actor_physics.h"
#include "game/actor_test_support.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/cl_debug_capture.h"
#include "universal/com_vector.h"

namespace {

// Runs each TEST_P once per collision mode, 0 and 1, on the physics record of g_actors[0]. A test
// sets the origin and the wished delta in the record, runs Actor_RunPhysicsWithContext and reads
// the outcome from the same record.
class ActorPhysicsTest : public ZombieGameTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        // The dvar is global, so the mode chosen here outlasts the test until TearDown writes 1
        // again; without that, tests run later would inherit mode 0.
        Dvar_SetIntFromSource(phys_ai_collision_mode, GetParam(), DVAR_SOURCE_INTERNAL);
        m_phys = &g_actors[0].Physics;
        m_phys->ePhysicsType = AIPHYS_NORMAL;
        m_phys->fGravity = 800.0f;
    }
    void TearDown() override
    {
        Dvar_SetIntFromSource(phys_ai_collision_mode, 1, DVAR_SOURCE_INTERNAL);
        ZombieGameTest::TearDown();
    }
    void PlaceAt(float x, float y, float z)
    {
        m_phys->vOrigin[0] = x;
        m_phys->vOrigin[1] = y;
        m_phys->vOrigin[2] = z;
    }
    // Steps with a wish delta of dx along +x each 50 ms.
    void Walk(float dx, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            m_phys->prevanimdelta[0] = dx;
            Actor_RunPhysicsWithContext(m_phys);
        }
    }

    actor_physics_t *m_phys = nullptr;
};

TEST_P(ActorPhysicsTest, StandingStillOnFlatGroundDoesNotMove)
{
    PlaceAt(-128.0f, -200.0f, 0.0f);
    Vec3Clear(m_phys->prevanimdelta);
    EXPECT_EQ(1, Actor_RunPhysicsWithContext(m_phys));
    EXPECT_EQ(-128.0f, m_phys->vOrigin[0]);
    EXPECT_EQ(-200.0f, m_phys->vOrigin[1]);
    EXPECT_NEAR(0.0f, m_phys->vOrigin[2], 0.25f);
    EXPECT_EQ(0, m_phys->bHitSomething) << "no slide trace hit anything";
    // The floor underfoot counts as ground, not as a hit: the ground entity is the world while
    // iHitEntnum keeps 1023, the value for no blocking hit.
    EXPECT_EQ(ENTITYNUM_WORLD, m_phys->wGroundEntNum);
    EXPECT_EQ(1, m_phys->bOnGround);
    EXPECT_EQ(1.0f, m_phys->fGroundNormalZ);
    EXPECT_EQ(1023, m_phys->iHitEntnum);
}

TEST_P(ActorPhysicsTest, TheSixteenUnitStepIsClimbedWithTheFullStepOnly)
{
    PlaceAt(kZombieStepX - 40.0f, 0.0f, 0.0f);
    // Twelve steps of 8 wish for 96 units from 40 short of the face, which would end 56 past it,
    // so a refused climb shows clearly in x.
    Walk(8.0f, 12);
    EXPECT_NEAR(kZombieStepHeight, m_phys->vOrigin[2], 0.25f) << "on the step";
    EXPECT_GT(m_phys->vOrigin[0], kZombieStepX);

    PlaceAt(kZombieStepX - 40.0f, 0.0f, 0.0f);
    m_phys->bSmallStep = 1;
    Walk(8.0f, 12);
    EXPECT_NEAR(0.0f, m_phys->vOrigin[2], 0.25f) << "a 10-unit step does not climb 16";
    EXPECT_LT(m_phys->vOrigin[0], kZombieStepX - 14.0f) << "the step's face blocks the capsule";
    EXPECT_NE(1023, m_phys->iHitEntnum) << "the blocking hit is recorded";
}

TEST_P(ActorPhysicsTest, TheWallStopsTheWalkAndIsTheBlockingHit)
{
    PlaceAt(kZombieWallX - 40.0f, 200.0f, 0.0f);
    Walk(8.0f, 10);
    // Ten steps of 8 would carry the actor 40 units past the face. It must end between 20 and 14.5
    // units short of it: the upper bound leaves about 15 units for the body, the lower one proves
    // that it reached the wall.
    EXPECT_LE(m_phys->vOrigin[0], kZombieWallX - 15.0f + 0.5f);
    EXPECT_GT(m_phys->vOrigin[0], kZombieWallX - 20.0f);
    // The wall's normal; the plane clipping keeps the actor's place, the convex-shape slide the
    // point it touched.
    EXPECT_EQ(ENTITYNUM_WORLD, m_phys->iHitEntnum);
    EXPECT_NEAR(-1.0f, m_phys->vHitNormal[0], 1e-3f);
    EXPECT_NEAR(0.0f, m_phys->vHitNormal[1], 1e-3f);
    const float hitX = GetParam() == 1 ? kZombieWallX : m_phys->vOrigin[0];
    EXPECT_NEAR(hitX, m_phys->vHitPos[0], 0.5f);
    EXPECT_NEAR(200.0f, m_phys->vHitPos[1], 15.0f);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, ActorPhysicsTest, ::testing::Values(0, 1));

TEST(ActorPhysicsRecord, TheTouchListKeepsThirtyTwoDistinctEntitiesAndNeverTheWorld)
{
    actor_physics_t phys = {};
    Actor_AddTouchEnt(&phys, ENTITYNUM_WORLD);
    // Each entity is added twice. Were duplicates stored, the list would be full after entity 16;
    // as they are not, entities 1 to 32 fill it in order and 33 finds no room.
    for (int ent = 1; ent <= 33; ++ent) {
        Actor_AddTouchEnt(&phys, ent);
        Actor_AddTouchEnt(&phys, ent);
    }
    ASSERT_EQ(32, phys.iTouchEntCount);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(i + 1, phys.iTouchEnts[i]);
}

TEST(ActorPhysicsRecord, ClippingKeepsTheHorizontalDirectionOnWalkableSlopes)
{
    const vec3_t slope = {-0.6f, 0.0f, 0.8f};
    const vec3_t in = {100.0f, 0.0f, 0.0f};
    vec3_t out;
    // Plain projection onto the slope would give (64, 0, 48), a speed of 80. The expected (80, 0,
    // 60) lies in the same plane but keeps the full speed of 100, so a walkable slope does not
    // slow the actor.
    Actor_ClipVelocity(slope, in, out, true, 1.001f);
    EXPECT_FLOAT_EQ(80.0f, out[0]);
    EXPECT_FLOAT_EQ(0.0f, out[1]);
    EXPECT_FLOAT_EQ(60.0f, out[2]);
    const vec3_t wall = {-1.0f, 0.0f, 0.0f};
    // Here the part going into the wall is 100, and removing 1.001 times that leaves 100 - 100.1 =
    // -0.1, a slight motion away from the surface.
    Actor_ClipVelocity(wall, in, out, false, 1.001f);
    EXPECT_NEAR(-0.1f, out[0], 1e-3f) << "backed off with the overbounce";
}

class ActorFootstepTest : public ZombieGameTest {};

TEST_F(ActorFootstepTest, TwelveHundredMillisecondsOnTheGroundGiveTwoFootsteps)
{
    actor_physics_t *phys = &g_actors[0].Physics;
    phys->eStepType = AIPHYS_NORMAL;
    phys->wGroundEntNum = ENTITYNUM_WORLD;
    int events = 0;
    // Time advances by the record's own iMsec, which must be above zero for the loop to end. Two
    // events with 200 ms left over fit one footstep per 500 ms: 2 * 500 + 200 = 1200.
    for (int t = 0; t < 1200; t += phys->iMsec)
        events += Actor_FootstepEvents(phys);
    EXPECT_EQ(2, events);
    EXPECT_EQ(200, phys->iFootstepTimer);
    phys->wGroundEntNum = 1023;
    EXPECT_EQ(0, Actor_FootstepEvents(phys));
    EXPECT_EQ(0, phys->iFootstepTimer) << "a step in the air resets the timer";
}

} // namespace

namespace {

class ActorModesTest : public ZombieGameTest {
protected:
    // Puts the shared record at floor height in the given mode. Velocity and prevanimdelta are not
    // reset, so a test must set those it depends on, and one that starts higher must raise
    // vOrigin[2] after this call.
    actor_physics_t *Phys(float x, float y, int mode)
    {
        actor_physics_t *phys = &g_actors[0].Physics;
        phys->vOrigin[0] = x;
        phys->vOrigin[1] = y;
        phys->vOrigin[2] = 0.0f;
        phys->ePhysicsType = mode;
        phys->fGravity = 800.0f;
        return phys;
    }
};

TEST_F(ActorModesTest, NoclipMovesThroughTheWallAndNoGravityFloats)
{
    actor_physics_t *phys = Phys(kZombieWallX - 20.0f, 200.0f, AIPHYS_NOCLIP);
    phys->prevanimdelta[0] = 40.0f;
    EXPECT_EQ(1, Actor_RunPhysicsWithContext(phys));
    EXPECT_EQ(kZombieWallX + 20.0f, phys->vOrigin[0]);

    phys = Phys(0.0f, -200.0f, AIPHYS_NOGRAVITY);
    phys->vOrigin[2] = 100.0f;
    // The same record is used again, so the 40 from the noclip move has to be cleared.
    phys->prevanimdelta[0] = 0.0f;
    phys->prevanimdelta[2] = 5.0f;
    EXPECT_EQ(1, Actor_RunPhysicsWithContext(phys));
    // Gravity is still 800, and even one 50 ms step of it would drop the actor by a unit or more,
    // far outside this tolerance.
    EXPECT_NEAR(105.0f, phys->vOrigin[2], 0.01f);
}

TEST_F(ActorModesTest, WalkingOffTheStepLeavesTheGroundAndFalls)
{
    actor_physics_t *phys = Phys(kZombieStepX + 40.0f, 0.0f, AIPHYS_NORMAL);
    phys->vOrigin[2] = kZombieStepHeight;
    phys->prevanimdelta[1] = -8.0f; // off the step's side at y = -64
    for (int i = 0; i < 12; ++i)
        Actor_RunPhysicsWithContext(phys);
    EXPECT_LT(phys->vOrigin[1], -64.0f - 15.0f);
    EXPECT_NEAR(0.0f, phys->vOrigin[2], 0.25f) << "down on the floor";
}

TEST_F(ActorModesTest, ABigDogsHeadInTheWallPushesItBack)
{
    actor_t *actor = &g_actors[0];
    actor->species = AI_SPECIES_BIGDOG;
    actor->ent->r.currentAngles[1] = 0.0f; // facing +x, the wall
    actor_physics_t *phys = Phys(kZombieWallX - 50.0f, 200.0f, AIPHYS_NORMAL);
    Vec3Clear(phys->prevanimdelta);
    // The head's centre starts 50 - 40 = 10 units from the face, so the push has to move the actor
    // back by 17, from 50 to 67 units short. With no wished delta, the push accounts for the whole
    // move.
    Actor_RunPhysicsWithContext(phys);
    // The head's centre 40 ahead must end 27 from the wall's face.
    EXPECT_NEAR(kZombieWallX - 27.0f - 40.0f, phys->vOrigin[0], 0.01f);
    // g_actors is global, so the species is put back by hand; the check above is an EXPECT, which
    // lets a failing test still get here.
    actor->species = AI_SPECIES_ZOMBIE;
}

// The slide move falls on its own: no ground record and no push-out of a big dog's head.
TEST_F(ActorModesTest, TheSlideMoveLeavesTheGroundRecordAndThePushOutAlone)
{
    actor_t *actor = &g_actors[0];
    actor->species = AI_SPECIES_BIGDOG;
    actor->ent->r.currentAngles[1] = 0.0f;
    actor_physics_t *phys = Phys(kZombieWallX - 50.0f, 200.0f, AIPHYS_SLIDE);
    Vec3Clear(phys->prevanimdelta);
    Vec3Clear(phys->vVelocity);
    phys->groundtype = 7;
    EXPECT_EQ(1, Actor_RunPhysicsWithContext(phys));
    EXPECT_EQ(kZombieWallX - 50.0f, phys->vOrigin[0]) << "the head stays in the wall";
    EXPECT_EQ(0, phys->bOnGround);
    EXPECT_EQ(0.0f, phys->fGroundNormalZ);
    EXPECT_EQ(7u, phys->groundtype);
    EXPECT_EQ(ENTITYNUM_WORLD, phys->wGroundEntNum) << "the ground trace still ran";
    actor->species = AI_SPECIES_ZOMBIE;
}

// "render_actor_collision" draws the capsule of the actor's box where the step left it.
TEST_F(ActorModesTest, TheCollisionCapsuleIsDrawnWhereTheStepEnds)
{
    actor_physics_t *phys = Phys(-128.0f, -200.0f, AIPHYS_NORMAL);
    Vec3Clear(phys->prevanimdelta);
    TestDebug_ClearLines();
    Actor_RunPhysicsWithContext(phys);
    EXPECT_EQ(0, TestDebug_LineCount()) << "off by default";
    Dvar_SetBool(render_actor_collision, true);
    Actor_RunPhysicsWithContext(phys);
    // Switched off before the ASSERT below, which returns at once on failure and would otherwise
    // leave the drawing on for later tests.
    Dvar_SetBool(render_actor_collision, false);
    // Two rings of 12, four cap arcs of 6, four sides.
    ASSERT_EQ(52, TestDebug_LineCount());
    const float radius = 0.5f * (phys->vMaxs[0] - phys->vMins[0]);
    const TestDebugLine *lines = TestDebug_Lines();
    for (int i = 0; i < TestDebug_LineCount(); ++i) {
        for (const float *p : {lines[i].start, lines[i].end}) {
            EXPECT_LE(std::hypot(p[0] - phys->vOrigin[0], p[1] - phys->vOrigin[1]), radius + 1e-3f);
            EXPECT_GE(p[2], phys->vOrigin[2] + phys->vMins[2] - 1e-3f);
            EXPECT_LE(p[2], phys->vOrigin[2] + phys->vMaxs[2] + 1e-3f);
        }
    }
    // This index depends on the order of drawing: after a ring of 12 lines, three of an arc's six
    // segments, 12 to 14, lead to the middle of the arc.
    EXPECT_NEAR(phys->vOrigin[2] + phys->vMaxs[2], lines[14].end[2], 1e-3f) << "the top of the upper cap";
}

TEST_F(ActorModesTest, MovingThroughFoliageSoundsAndStandingStillAwhileResetsIt)
{
    actor_physics_t *phys = Phys(-384.0f, -384.0f, AIPHYS_NORMAL);
    level.time += 10000;
    phys->vVelocity[0] = 200.0f; // past bg_foliagesnd_maxspeed: the fast interval
    Actor_MovementNoise(phys);
    EXPECT_EQ(level.time, phys->iFoliageSoundTime) << "in the foliage";
    const int sounded = level.time;
    level.time += 100;
    Actor_MovementNoise(phys);
    EXPECT_EQ(sounded, phys->iFoliageSoundTime) << "within the fast interval";
    phys->vVelocity[0] = 0.0f;
    level.time += 1000;
    Actor_MovementNoise(phys);
    EXPECT_EQ(0, phys->iFoliageSoundTime) << "still for longer than the reset interval";
    // Moving at 200 again, so the timer stays at zero because of the place and not for lack of
    // speed.
    Phys(0.0f, -200.0f, AIPHYS_NORMAL)->vVelocity[0] = 200.0f;
    Actor_MovementNoise(phys);
    EXPECT_EQ(0, phys->iFoliageSoundTime) << "no foliage there";
}

} // namespace
