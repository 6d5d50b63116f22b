#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qcommon/dvar.h"
#include "ragdoll/ragdoll_dvars.h"
#include "ragdoll/ragdoll_test_support.h"
#include "zk/physics/include/physics_system.h"

namespace {

// Frozen bodies of the character, each with a captured pose at its own place: an impulse that
// reaches one wakes it and builds its physics from that pose.
class RagdollImpulsesTest : public RagdollClientGameTest {
protected:
    RagdollBody *FrozenAt(const vec3_t position)
    {
        const RagdollHandle handle = Ragdoll_Create(0, kRagdollEntity, false, false);
        RagdollBody *body = Ragdoll_HandleToBody(handle);
        EXPECT_EQ(body->state, BS_VELOCITY_CAPTURE);
        Ragdoll_CapturePose(body, Ragdoll_CurrentOrientations(body));
        RagdollOrientation *pose = Ragdoll_CurrentOrientations(body);
        vec3_t shift;
        Vec3Sub(position, pose[0].origin, shift);
        for (int i = 0; i < body->numBones; ++i)
            Vec3Add(pose[i].origin, shift, pose[i].origin);
        body->state = BS_FROZEN;
        return body;
    }
    static RagdollBody *FrozenAt(RagdollImpulsesTest *test, float x, float y = 0.0f)
    {
        const vec3_t at = {x, y, 40.0f};
        return test->FrozenAt(at);
    }
    static void Explode(const vec3_t origin, float inner, float outer, bool flat = false)
    {
        const vec3_t away = {0.0f, 0.0f, 0.0f};
        Ragdoll_ExplosionEvent(0, flat, origin, inner, outer, away, 1.0f);
    }
};

const vec3_t kOrigin = {0.0f, 0.0f, 40.0f};

} // namespace

// Of five bodies in range only the four nearest are considered, even with one of them culled.
TEST_F(RagdollImpulsesTest, AnExplosionConsidersOnlyTheFourNearestBodies)
{
    Dvar_SetInt(ragdoll_max_simulating, 32);
    std::vector<RagdollBody *> bodies;
    for (float x : {50.0f, 10.0f, 40.0f, 20.0f})
        bodies.push_back(FrozenAt(this, x));
    bodies.push_back(FrozenAt(this, 0.0f, 30.0f));
    // The view keeps y below 15 (margin included): the third nearest, 30 along y, lies outside it.
    DpvsViewState &view = dpvsGlob.views[0][SCENE_VIEW_CAMERA];
    view.frustumPlanes[0] = DpvsClipPlane{{0.0f, -1.0f, 0.0f}, -85.0f, {}, 0};
    view.frustumPlaneCount = 1;
    Explode(kOrigin, 0.0f, 200.0f);
    EXPECT_EQ(bodies[1]->state, BS_SIMULATING); // 10
    EXPECT_EQ(bodies[3]->state, BS_SIMULATING); // 20
    EXPECT_EQ(bodies[4]->state, BS_FROZEN);     // 30: culled
    EXPECT_EQ(bodies[2]->state, BS_SIMULATING); // 40
    EXPECT_EQ(bodies[0]->state, BS_FROZEN);     // 50: fifth
    EXPECT_NE(bodies[1]->bones[0].physObj, nullptr);
    // The push reached the woken bones: forces wait in their bodies for the step.
    const rigid_body *rb = bodies[1]->bones[0].physObj->body;
    EXPECT_GT(rb->m_force_accum.x * rb->m_force_accum.x + rb->m_force_accum.z * rb->m_force_accum.z, 0.0f);
}

// Bodies that wait for their skeletons have no position: they sort after every pushable one.
TEST_F(RagdollImpulsesTest, BodiesWithoutAPositionSortAfterEveryPushableBody)
{
    for (int i = 0; i < 4; ++i)
        Ragdoll_Create(0, 300 + i, false, false); // no model instance: state 1, a zero pose buffer
    RagdollBody *frozen = FrozenAt(this, 60.0f);
    const vec3_t atZero = {0.0f, 0.0f, 0.0f}; // where the waiting bodies' zeroed buffers lie
    Explode(atZero, 0.0f, 100.0f);
    EXPECT_EQ(frozen->state, BS_SIMULATING);
}

TEST_F(RagdollImpulsesTest, ABodyBeyondTheReactivationCutoffFromTheViewIgnoresExplosions)
{
    RagdollBody *body = FrozenAt(this, 1300.0f);
    Explode(body->orientations[body->curOrientationBuffer][0].origin, 0.0f, 100.0f);
    EXPECT_EQ(body->state, BS_FROZEN); // 1300 from the view at the origin, cutoff 1200
    RagdollTest_SetView(clientGame, 1000.0f, 0.0f, 40.0f);
    Explode(body->orientations[body->curOrientationBuffer][0].origin, 0.0f, 100.0f);
    EXPECT_EQ(body->state, BS_SIMULATING);
}

// A frozen body among the nearest but outside the radius: the explosion leaves it, the
// directional impulse wakes it without a push.
TEST_F(RagdollImpulsesTest, OutsideTheRadiusAnExplosionLeavesAFrozenBodyADirectionalImpulseWakesIt)
{
    RagdollBody *body = FrozenAt(this, 300.0f);
    Explode(kOrigin, 0.0f, 100.0f);
    EXPECT_EQ(body->state, BS_FROZEN);
    const vec3_t velocity = {100.0f, 0.0f, 0.0f};
    Ragdoll_DirectionalImpulse(0, kOrigin, velocity, 100.0f, 0.9f);
    EXPECT_EQ(body->state, BS_SIMULATING);
    EXPECT_EQ(body->pendingImpulseCount, 0);
}

TEST_F(RagdollImpulsesTest, ADirectionalImpulseReachesBodiesAheadAndBehindButNotToTheSide)
{
    Dvar_SetInt(ragdoll_max_simulating, 32);
    RagdollBody *ahead = FrozenAt(this, 50.0f);
    RagdollBody *behind = FrozenAt(this, -50.0f);
    RagdollBody *side = FrozenAt(this, 0.0f, 50.0f);
    const vec3_t velocity = {200.0f, 0.0f, 0.0f};
    Ragdoll_DirectionalImpulse(0, kOrigin, velocity, 100.0f, 0.9f);
    ASSERT_EQ(ahead->pendingImpulseCount, 1);
    ASSERT_EQ(behind->pendingImpulseCount, 1);
    EXPECT_EQ(side->pendingImpulseCount, 0);
    EXPECT_EQ(side->state, BS_SIMULATING); // woken all the same
    // (d + up bias) * bullet force * -cos * speed / bones: 50 * 0.5 * -200 / 4 ahead.
    EXPECT_FLOAT_EQ(ahead->pendingImpulses[0][0], -1250.0f);
    EXPECT_FLOAT_EQ(behind->pendingImpulses[0][0], -1250.0f); // -50 * 0.5 * 200 / 4
    EXPECT_FLOAT_EQ(ahead->pendingImpulses[0][2], 0.8f * 0.5f * -200.0f / 4.0f);
    EXPECT_EQ(ahead->pendingHitLocations[0], 0);
}

// The client game's explosion events give no direction (null): the bones are pushed away from
// the origin. Radii, scale or points that describe no blast push nothing and fail no assertion.
TEST_F(RagdollImpulsesTest, AnExplosionWithoutADirectionPushesAwayAndOneItCannotDescribePushesNothing)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const vec3_t bad = {nan, 0.0f, 0.0f};
    struct Row {
        float inner, outer, scale;
        const float *origin;
        const float *direction;
    };
    const Row refused[] = {
        {-1.0f, 200.0f, 1.0f, kOrigin, nullptr}, {100.0f, 50.0f, 1.0f, kOrigin, nullptr},
        {nan, 200.0f, 1.0f, kOrigin, nullptr},   {0.0f, inf, 1.0f, kOrigin, nullptr},
        {0.0f, 200.0f, nan, kOrigin, nullptr},   {0.0f, 200.0f, 1.0f, bad, nullptr},
        {0.0f, 200.0f, 1.0f, kOrigin, bad},
    };
    RagdollBody *body = FrozenAt(this, 30.0f);
    EngineAssertCapture asserts;
    for (const Row &row : refused)
        Ragdoll_ExplosionEvent(0, false, row.origin, row.inner, row.outer, row.direction, row.scale);
    Ragdoll_DirectionalImpulse(0, kOrigin, bad, 100.0f, 0.5f);
    Ragdoll_DirectionalImpulse(0, kOrigin, kOrigin, 100.0f, nan);
    EXPECT_EQ(body->state, BS_FROZEN);
    EXPECT_EQ(asserts.Count(), 0);
    Ragdoll_ExplosionEvent(0, true, kOrigin, 0.0f, 200.0f, nullptr, 1.0f);
    ASSERT_EQ(body->state, BS_SIMULATING);
    const rigid_body *rb = body->bones[0].physObj->body;
    EXPECT_GT(rb->m_force_accum.x, 0.0f); // the body lies along +x from the origin
    EXPECT_GT(rb->m_force_accum.z, 0.0f); // and the up bias lifts it
}

TEST_F(RagdollImpulsesTest, AThirdBulletImpulseBeforeAStepIsDropped)
{
    RagdollBody *body = FrozenAt(this, 10.0f);
    const RagdollHandle handle = Ragdoll_BodyToHandle(body);
    const vec3_t dir = {0.0f, 4.0f, 0.0f};
    Ragdoll_BulletImpulse(0, handle, dir, 0);
    Ragdoll_BulletImpulse(0, handle, dir, 5);
    Ragdoll_BulletImpulse(0, handle, dir, 2);
    Ragdoll_BulletImpulse(1, handle, dir, 2); // not the first active local client: nothing
    ASSERT_EQ(body->pendingImpulseCount, 2);
    EXPECT_FLOAT_EQ(body->pendingImpulses[0][1], 0.5f); // whole body: 4 * 0.5 / 4 bones
    EXPECT_EQ(body->pendingHitLocations[1], 5);
    EXPECT_FLOAT_EQ(body->pendingImpulses[1][1], 2.0f); // one bone: 4 * 0.5
    // The step wakes the frozen body and applies them.
    Ragdoll_ApplyPendingImpulses(body);
    EXPECT_EQ(body->state, BS_SIMULATING);
    EXPECT_EQ(body->pendingImpulseCount, 0);
    EXPECT_GT(body->bones[2].physObj->body->m_force_accum.y, 0.0f);
}

// The event's launch vector is the impulse itself: on one bone for a hit location, else spread.
TEST_F(RagdollImpulsesTest, ALaunchPushesItsHitLocationOrSpreadsOverTheBody)
{
    RagdollBody *body = FrozenAt(this, 10.0f);
    const RagdollHandle handle = Ragdoll_BodyToHandle(body);
    const vec3_t launch = {0.0f, 0.0f, 80.0f};
    Ragdoll_Launch(0, handle, launch, 0);
    Ragdoll_Launch(0, handle, launch, 5);
    Ragdoll_Launch(1, handle, launch, 0); // not the first active local client
    ASSERT_EQ(body->pendingImpulseCount, 2);
    EXPECT_FLOAT_EQ(body->pendingImpulses[0][2], 20.0f); // 80 over 4 bones
    EXPECT_EQ(body->pendingHitLocations[1], 5);
    EXPECT_FLOAT_EQ(body->pendingImpulses[1][2], 80.0f);
    Ragdoll_ApplyPendingImpulses(body);
    EXPECT_EQ(body->state, BS_SIMULATING);
    EXPECT_GT(body->bones[0].physObj->body->m_force_accum.z, 0.0f);
}

TEST_F(RagdollImpulsesTest, AFrozenBodyStaysFrozenWhenTheSimulatingLimitIsReached)
{
    RagdollBody *body = FrozenAt(this, 10.0f);
    Dvar_SetInt(ragdoll_max_simulating, 0);
    const RagdollHandle handle = Ragdoll_BodyToHandle(body);
    const vec3_t dir = {0.0f, 4.0f, 0.0f};
    Ragdoll_BulletImpulse(0, handle, dir, 0);
    Ragdoll_ApplyPendingImpulses(body);
    EXPECT_EQ(body->state, BS_FROZEN);
    EXPECT_EQ(body->pendingImpulseCount, 1); // kept for a later step
    EXPECT_EQ(body->bones[0].physObj, nullptr);
}

TEST_F(RagdollImpulsesTest, TheBoneLookupFindsTheBoneBySecondNameAndTiesAreOnlyRecorded)
{
    RagdollBody *body = FrozenAt(this, 10.0f);
    ASSERT_TRUE(Ragdoll_SetState(body, BS_SIMULATING));
    const unsigned int knee = SL_FindString("rd_knee");
    EXPECT_EQ(Ragdoll_GetBoneObj(kRagdollEntity, knee), body->bones[2].physObj);
    EXPECT_NE(body->bones[2].physObj, nullptr);
    EXPECT_EQ(Ragdoll_GetBoneObj(kRagdollEntity, SL_FindString("rd_pelvis")), nullptr); // a first name only
    EXPECT_EQ(Ragdoll_GetBoneObj(kRagdollEntity + 1, knee), nullptr);
    Ragdoll_TieRequest(0, Ragdoll_BodyToHandle(body), 12, 0x12345);
    EXPECT_EQ(body->tieRequest.entityNum, 12);
    EXPECT_EQ(body->tieRequest.parameter, 0x2345);
    EXPECT_EQ(body->tiedEntity, 0);
    body->stateMsec = 500;
    Ragdoll_DetachFromEntity(11); // nothing tied
    EXPECT_EQ(body->stateMsec, 500);
}

// Nothing here ties a body (the tie request is only recorded); a tie made by hand shows the
// detach and that a tied body is never judged idle.
TEST_F(RagdollImpulsesTest, DetachingFromAnEntityDestroysTheTieOfItsBodies)
{
    RagdollBody *body = FrozenAt(this, 10.0f);
    ASSERT_TRUE(Ragdoll_SetState(body, BS_SIMULATING));
    body->rbc_dist = phys_create_rbc_dist(body->bones[0].physObj->body, phys_get_world_rigid_body(), true);
    ASSERT_NE(body->rbc_dist, nullptr);
    body->tiedEntity = 12 + 1;
    for (int i = 0; i < body->numBones; ++i)
        body->bones[i].physObj->body->m_flags |= rigid_body::FLAG_ISLAND_ASLEEP;
    for (int step = 0; step < 8; ++step)
        Ragdoll_StepBody(body, 50);
    EXPECT_EQ(body->state, BS_SIMULATING);
    Ragdoll_DetachFromEntity(12);
    EXPECT_EQ(body->tiedEntity, 0);
    EXPECT_EQ(body->rbc_dist, nullptr);
    EXPECT_EQ(body->stateMsec, 0);
    EXPECT_EQ(phys_get_rbc_dist_count(), 0);
}
