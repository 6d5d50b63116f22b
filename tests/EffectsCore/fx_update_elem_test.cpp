/*
 * Checks how effect elements move, emit, collide and die, and the placement, wind and culling
 * maths beneath them. The element tests spawn an effect at time 0, step it to chosen times with
 * UpdateTo and then look at its first sprite or count the effects it caused. They rely on the
 * spawn keeping the creator's reference, so the handle still resolves after the last element has
 * died. The placement tests need no running effect system and compare results with values worked
 * out by hand.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "EffectsCore/fx_elem_spawn.h"
#include "cgame/cg_local.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_update_elem.h"
#include "support/engine_env.h"
#include "support/fx_update_doubles.h"

namespace {

// Elements of one effect updated frame by frame over a floor at height 0.
class FxElemUpdate : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        // The floor goes in once the system is up, and TearDown removes it before the system goes.
        m_floor.emplace();
    }
    void TearDown() override
    {
        m_floor.reset();
        FxSystemTest::TearDown();
    }
    // A sprite starting at height z with gravity scale 1 (800 units/s^2).
    FxElemDef &AddFalling(FxTestDef &def, float z, int life = 10000)
    {
        FxElemDef &elem = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, life);
        elem.flags |= FX_ELEM_HAS_GRAVITY;
        elem.gravity = {1.0f, 0.0f};
        elem.spawnOrigin[2] = {z, 0.0f};
        return elem;
    }
    // The effect's first sprite, null when its list is empty.
    FxElem *FirstElem(FxUniqueHandle handle)
    {
        // The effect itself must still be alive: only an empty list is handled here, not a handle
        // that no longer resolves.
        const uint16_t head = Effect(handle)->firstElemHandle[FX_ELEM_CLASS_SPRITE];
        return head == FX_HANDLE_NONE ? nullptr : FX_ElemFromHandle(m_system, head);
    }
    // The time is absolute, and one call covers the whole span since the last update, however
    // long. The effect is locked for the update.
    void UpdateTo(FxUniqueHandle handle, int msec)
    {
        FxEffect *effect = Effect(handle);
        m_system->msecNow = msec;
        FX_LockEffect(effect);
        FX_UpdateEffect(m_system, effect);
        FX_UnlockEffect(effect);
    }
    // Live effects of def once the queued spawns have run.
    int LiveEffectsOf(const FxEffectDef *def)
    {
        // Emitted and impact effects go through the spawn queue, so counting without this wait
        // could miss some.
        FX_WaitForFxSpawnWorkers(0);
        int count = 0;
        const FxSystemShared *shared = m_system->shared;
        for (int32_t i = shared->firstActiveEffect.load(); i != shared->firstNewEffect.load(); ++i) {
            const FxEffect *effect = FX_EffectFromHandle(m_system, shared->allEffectHandles[i & 1023]);
            // Effects without references may still lie in the active range until garbage
            // collection, so they are not counted.
            count += RefCount(effect) && effect->def == def ? 1 : 0;
        }
        return count;
    }
    std::optional<FxFloorWorld> m_floor;
};

TEST_F(FxElemUpdate, ElementsAreKeptBeforeBirthAndDieInTheirWindowUnlessTheyEmitFirst)
{
    struct Case {
        int delay;
        int life;
        bool emits;
        int updateTo;
        bool alive;
        int emitted;
    };
    // The fall after 100 ms is 0.5 * 800 * 0.1 * 0.1 = 4 units. With an emission distance of 1
    // that makes four effects, whether the element then dies at 100 ms or lives on.
    const Case cases[] = {
        {500, 1000, false, 300, true, 0}, // not born: kept where it is
        {0, 100, false, 200, false, 0},   // dies at once, not moved
        {0, 100, true, 200, false, 4},    // carried to its death at 100: 4 units fallen, one effect per unit
        {0, 1000, true, 100, true, 4},
    };
    FxTestDef child("test/child");
    // The long life keeps emitted effects countable after the parent sprite has died.
    child.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.delay << " " << c.life << " " << c.emits);
        FxTestDef def;
        FxElemDef &elem = AddFalling(def, 100.0f, c.life);
        elem.spawnDelayMsec = {c.delay, 0};
        if (c.emits) {
            elem.effectEmitted.handle = child.Def();
            elem.emitDist = {1.0f, 0.0f};
        }
        m_system->msecNow = 0;
        const FxUniqueHandle handle = Spawn(def.Def(), 0);
        // The element exists from the spawn on, even when its delay puts its birth at 500 ms.
        FxElem *spawned = FirstElem(handle);
        ASSERT_NE(spawned, nullptr);
        UpdateTo(handle, c.updateTo);
        FxElem *after = FirstElem(handle);
        EXPECT_EQ(after != nullptr, c.alive);
        if (after && c.delay) {
            EXPECT_EQ(after->origin[2], 100.0f);
        }
        EXPECT_EQ(LiveEffectsOf(child.Def()), c.emitted);
        // The child definition is shared by all cases, so its effects must go or the next case
        // would count them too.
        FX_KillEffectDef(0, child.Def());
        FX_ThroughWithEffectHandle(0, handle, true);
    }
}

TEST_F(FxElemUpdate, AnElementWithoutElasticityStopsAtItsFirstImpactAndRestsAtTheNextContact)
{
    FxTestDef def;
    FxElemDef &elem = AddFalling(def, 100.0f);
    elem.flags |= FX_ELEM_USE_COLLISION;
    // No reflection means no bounce, so the sprite loses its speed at the floor.
    elem.reflectionFactor = {0.0f, 0.0f};
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(def.Def(), 0);
    int restedAt = 0;
    // Steps of 16 ms put the impact at about 500 ms inside the update from 496 to 512, hence the
    // expected 512.
    for (int msec = 16; msec <= 800 && !restedAt; msec += 16) {
        UpdateTo(handle, msec);
        // The value 255 marks an element that is not at rest; any other value records how far into
        // its life it came to rest.
        if (FirstElem(handle)->atRestFraction != 255)
            restedAt = msec;
    }
    // 100 units at 800 units/s^2 take 500 ms.
    ASSERT_EQ(restedAt, 512);
    // About 500 of 10000 ms is a twentieth of the life, which on a byte scale is close to 12.8 and
    // is stored as 13.
    FxElem *rested = FirstElem(handle);
    // The world trace stops an eighth of a unit short of the floor.
    EXPECT_NEAR(rested->origin[2], 0.125f, 1e-3f);
    // About 500 ms into a 10 s life.
    EXPECT_EQ(rested->atRestFraction, 13);
    // Copied out because rested points at the live element, which the next update could change.
    const float where[3] = {rested->origin[0], rested->origin[1], rested->origin[2]};
    const int traces = FxFloorWorld::MainTraceStamp();
    // One long step from 512 to 2000 ms: the unchanged stamp shows that a resting element costs no
    // world trace, and its position must match exactly.
    UpdateTo(handle, 2000);
    EXPECT_EQ(FxFloorWorld::MainTraceStamp(), traces);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(rested->origin[k], where[k]);
}

TEST_F(FxElemUpdate, DieOnTouchEndsAtTheFirstImpactWithItsImpactEffectEvenWhenSlow)
{
    FxTestDef impact("test/impact");
    impact.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
    FxTestDef def;
    // Half gravity is 400 units/s^2, so a drop of 0.001 units ends at sqrt(2 * 400 * 0.001), about
    // 0.9 units/s, after roughly 2 ms. The touch must end the element even at this speed.
    FxElemDef &elem = AddFalling(def, 0.001f);
    elem.gravity = {0.5f, 0.0f}; // about 0.9 units/s at the floor
    elem.flags |= FX_ELEM_USE_COLLISION | FX_ELEM_DIE_ON_TOUCH;
    elem.effectOnImpact.handle = impact.Def();
    m_system->msecNow = 0;
    const FxUniqueHandle handle = Spawn(def.Def(), 0);
    // Stops as soon as the sprite is gone; the ten steps are only an upper bound.
    for (int msec = 16; msec <= 160 && FirstElem(handle); msec += 16)
        UpdateTo(handle, msec);
    EXPECT_EQ(FirstElem(handle), nullptr);
    EXPECT_EQ(LiveEffectsOf(impact.Def()), 1);
}

TEST_F(FxElemUpdate, EmissionAlongThePathKeepsItsResidualInSteps)
{
    struct Case {
        float speed; // units per second, for 100 ms
        int emitted;
        int residual;
    };
    // 25 units: emissions at 10 and 20, 5 left (128/256). Just short of one emission distance the
    // residual rounds to 256 and stays at the top of the byte.
    const Case cases[] = {{250.0f, 2, 128}, {99.995f, 0, 255}, {0.0f, 0, 0}};
    FxTestDef child("test/child");
    child.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        FxTestDef def;
        FxElemDef &elem = AddFalling(def, 10.0f);
        // Replaces the gravity AddFalling set, so the path is a straight line along x and its
        // length is speed times 0.1 s.
        elem.gravity = {0.0f, 0.0f};
        elem.effectEmitted.handle = child.Def();
        elem.emitDist = {10.0f, 0.0f};
        m_system->msecNow = 0;
        const FxUniqueHandle handle = Spawn(def.Def(), 0);
        // The speed is written into the spawned element itself, before its first update: 250
        // units/s gives 25 units by 100 ms.
        FirstElem(handle)->baseVel[0] = c.speed;
        UpdateTo(handle, 100);
        EXPECT_EQ(LiveEffectsOf(child.Def()), c.emitted);
        EXPECT_EQ(FirstElem(handle)->emitResidual, c.residual);
        FX_KillEffectDef(0, child.Def());
        FX_ThroughWithEffectHandle(0, handle, true);
    }
}

TEST_F(FxElemUpdate, SightBlockersPastTheLimitAreDroppedWithOneWarningAFrame)
{
    EnginePrintCapture prints;
    const float position[3] = {1.0f, 2.0f, 3.0f};
    for (int frame = 0; frame < 2; ++frame) {
        // Forty calls go past the limit, yet together they may print just one warning.
        for (int i = 0; i < FX_VIS_BLOCKER_LIMIT + 40; ++i)
            FX_AddVisBlocker(m_system, position, 10.0f, 1.0f);
        EXPECT_EQ(m_system->visStateNext->blockerCount, FX_VIS_BLOCKER_LIMIT);
        // Blockers are gathered in the next state and become current at the toggle. The second
        // pass reaches the same count and warns once more, so the total printed is 1, then 2.
        FX_ToggleVisBlockerFrame(m_system);
        EXPECT_EQ(m_system->visState->blockerCount, FX_VIS_BLOCKER_LIMIT);
        EXPECT_EQ(prints.Count("More than 256 visibility blocking particles exist concurrently"), frame + 1);
    }
}

TEST(FxPlacement, OrientationsByRunModeAndTheirPositionsRoundTrip)
{
    FxSpatialFrame spawn{};
    spawn.quat[2] = std::sqrt(0.5f); // 90 degrees of yaw
    spawn.quat[3] = std::sqrt(0.5f);
    spawn.origin[0] = 10.0f;
    FxSpatialFrame now{};
    now.quat[3] = 1.0f;
    now.origin[1] = 5.0f;
    FxElemDef elem{};
    struct Case {
        uint32_t runMode;
        float origin[3];
        float forward[3];
    };
    // World mode ignores both frames. Spawn mode takes the spawn frame whole, so its yaw turns +x
    // into +y, and effect mode takes the current frame. Offset mode takes the spawn origin but
    // keeps the world's axes.
    const Case cases[] = {
        {FX_ELEM_RUN_RELATIVE_TO_WORLD, {0, 0, 0}, {1, 0, 0}},
        {FX_ELEM_RUN_RELATIVE_TO_SPAWN, {10, 0, 0}, {0, 1, 0}},
        {FX_ELEM_RUN_RELATIVE_TO_EFFECT, {0, 5, 0}, {1, 0, 0}},
        {FX_ELEM_RUN_RELATIVE_TO_OFFSET, {10, 0, 0}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runMode);
        elem.flags = c.runMode;
        FxOrientation orient;
        FX_GetOrientation(&elem, &spawn, &now, 0, &orient);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(orient.origin[k], c.origin[k], 1e-5f);
            EXPECT_NEAR(orient.axis[0][k], c.forward[k], 1e-5f);
        }
        // In spawn mode this point lands at (8, 1, 3): local x runs along world +y and local y
        // along world -x, from an origin at x = 10.
        const float local[3] = {1.0f, 2.0f, 3.0f};
        float world[3];
        float back[3];
        FX_OrientationPosToWorld(&orient, local, world);
        FX_OrientationPosFromWorld(&orient, world, back);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], local[k], 1e-5f);
    }
}

TEST(FxPlacement, LifeSpanFollowsTheWindAndTheBoxTestUsesTheFarCorner)
{
    FxElemDef elem{};
    elem.lifeSpanMsec = {1000, 0};
    elem.maxWindStrength = 100;
    elem.lifespanAtMaxWind = 200;
    EXPECT_EQ(FX_GetElemLifeSpan(0, 0.0f, &elem), 1000);
    // Life moves linearly from 1000 ms in still air to 200 at full wind, so half wind gives 1000 -
    // 0.5 * 800 = 600.
    EXPECT_EQ(FX_GetElemLifeSpan(0, 0.5f, &elem), 600);
    EXPECT_EQ(FX_GetElemLifeSpan(0, 1.0f, &elem), 200);
    // The strength comes from the vector's length, sqrt(30 * 30 + 40 * 40) = 50, which is half of
    // the element's maximum of 100.
    const FxWind wind = {{30.0f, 40.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f};
    FX_SetWind(&wind);
    EXPECT_FLOAT_EQ(FX_GetWind()->strength, 50.0f);
    EXPECT_FLOAT_EQ(FX_WindFraction(&elem), 0.5f);
    const FxWind calm{};
    // The wind is shared state, so it is calmed again for the tests that follow.
    FX_SetWind(&calm);

    // One plane facing +x through the origin.
    const float planes[1][4] = {{1.0f, 0.0f, 0.0f, 0.0f}};
    // The box is culled only when its corner farthest along the plane's normal is behind: x = -1
    // is, while x = 1 keeps the straddling box.
    const float behindMins[3] = {-5.0f, -1.0f, -1.0f};
    const float behindMaxs[3] = {-1.0f, 1.0f, 1.0f};
    const float straddleMaxs[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(FX_CullBox(planes, 1, behindMins, behindMaxs));
    EXPECT_FALSE(FX_CullBox(planes, 1, behindMins, straddleMaxs));
}

TEST(FxPlacement, TheCameraFrustumCullsSpheresOutsideItsPlanes)
{
    cg_refdef_t refdef{};
    refdef.vieworg[0] = 100.0f;
    refdef.viewaxis[0][0] = refdef.viewaxis[1][1] = refdef.viewaxis[2][2] = 1.0f;
    refdef.tanHalfFovX = refdef.tanHalfFovY = 1.0f; // 90 degrees each way
    const FxCameraParams params = FX_GetCameraParams(&refdef, 1000.0f);
    FxCamera camera{};
    FX_BuildCamera(&camera, &params);
    camera.isValid = 1;
    ASSERT_EQ(camera.frustumPlaneCount, 6);
    struct Case {
        float centre[3];
        bool culled;
    };
    // The camera stands at x = 100 looking along +x. At x = 150 it is 50 units ahead, so the side
    // plane lies at y = 50: y = 60 is about 7 units outside, more than the radius of 1, and y = 40
    // is inside. The far plane is at x = 1100.
    const Case cases[] = {
        {{300.0f, 0.0f, 0.0f}, false},  // ahead
        {{50.0f, 0.0f, 0.0f}, true},    // behind
        {{150.0f, 60.0f, 0.0f}, true},  // left of the 45 degree side plane
        {{150.0f, 40.0f, 0.0f}, false},
        {{1200.0f, 0.0f, 0.0f}, true},  // past the far plane
    };
    for (const Case &c : cases)
        EXPECT_EQ(FX_CullSphere(&camera, camera.frustumPlaneCount, c.centre, 1.0f), c.culled) << c.centre[0];
    // Five planes leave the far one out.
    EXPECT_FALSE(FX_CullSphere(&camera, 5, cases[4].centre, 1.0f));
}

} // namespace
