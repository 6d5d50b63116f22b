/*
 * Checks how effect elements come into being and go away: which are made or skipped, how they are
 * linked into their effect, and what sounds, runners and physics models set off. The tests spawn
 * small effects and then walk the element lists by handle, or call a single spawn, cull or free
 * function directly. FxModelPhysics adds a running physics world and a box model, so that an
 * element's rigid body can be followed from spawn to removal.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_system_test_support.h"
#include "EffectsCore/fx_update.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"
#include "support/phys_box_model.h"
#include "support/phys_game_world.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

using FxElemSpawn = FxSystemTest;

// The camera is 250 from the effect while the spawn range is 100, which makes the trail a distant
// one. Each of the 13 calls still advances the sequence, but only the numbers 0, 4, 8 and 12
// become elements. The effect is spawned from another definition, so the trail linked to it by
// hand is the one under test.
TEST_F(FxElemSpawn, DistantTrailsMakeOnlyEveryFourthElementButCountEverySequence)
{
    FxTestDef def;
    FxElemDef &trailDef = def.AddElem(FX_ELEM_TYPE_TRAIL, true, 1, 10000);
    trailDef.spawnRange = {100.0f, 0.0f};
    FxTestDef plain("test/plain");
    FxEffect *effect = Effect(Spawn(plain.Def()));
    FxSystemShared *shared = m_system->shared;
    FxTrail *trail = FX_PoolAlloc(&shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount);
    *trail = {FX_HANDLE_NONE, FX_HANDLE_NONE, FX_HANDLE_NONE, 0, 0};
    effect->firstTrailHandle = FX_TrailToHandle(m_system, trail);
    m_system->cameraPrev.origin[0] = 250.0f;

    for (int i = 0; i < 13; ++i)
        FX_SpawnTrailElemIfVisible(m_system, effect, def.Def(), trail, &trailDef, &effect->frameNow, 0, 0.0f);
    EXPECT_EQ(trail->sequence, 13);
    std::vector<int> made;
    for (uint16_t h = trail->firstElemHandle; h != FX_HANDLE_NONE; h = FX_TrailElemFromHandle(m_system, h)->nextTrailElemHandle)
        made.push_back(FX_TrailElemFromHandle(m_system, h)->sequence);
    EXPECT_EQ(made, (std::vector<int>{0, 4, 8, 12}));
    EXPECT_EQ(shared->activeTrailElemCount.load(), 4);
}

// The effect starts at 0 and the clock is already at 150. The first element is delayed by 50 and
// lives 100, so it ends at exactly 150 and is skipped. The second ended at 100 but is kept for its
// death effect, and the third lives on. New elements go to the head of the list, hence 2 before 1.
TEST_F(FxElemSpawn, ElementsBornDeadAreSkippedUnlessTheyHaveChildEffects)
{
    FxTestDef child("test/child");
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100).spawnDelayMsec = {50, 0};
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100).effectOnDeath.handle = child.Def();
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 1000);
    m_system->msecNow = 150;
    FxEffect *effect = Effect(Spawn(def.Def()));
    std::vector<int> made;
    for (uint16_t h = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE]; h != FX_HANDLE_NONE;
         h = FX_ElemFromHandle(m_system, h)->nextElemHandleInEffect)
        made.push_back(FX_ElemFromHandle(m_system, h)->defIndex);
    EXPECT_EQ(made, (std::vector<int>{2, 1}));
}

TEST_F(FxElemSpawn, SpawnCullingByRangeAndItsDvar)
{
    FxTestDef def;
    FxElemDef &elemDef = def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    elemDef.spawnRange = {10.0f, 20.0f};
    struct Case {
        float distance;
        bool cullOn;
        uint8_t bits;
    };
    // A result of 0 means the element is culled. At 5 it is too near and at 40 too far, while 15
    // is within the range. With the dvar off, the same distance of 40 is not culled and gives 3.
    const Case cases[] = {{5.0f, true, 0}, {15.0f, true, FX_CULL_VISIBLE_PREV}, {40.0f, true, 0}, {40.0f, false, 3}};
    for (const Case &c : cases) {
        Dvar_SetBool(fx_cull_elem_spawn, c.cullOn);
        const float origin[3] = {c.distance, 0.0f, 0.0f};
        EXPECT_EQ(FX_CullElemForSpawn(m_system, &elemDef, origin), c.bits) << c.distance << " " << c.cullOn;
    }
    // The last case leaves the dvar off, so it is put back for the tests that follow.
    Dvar_SetBool(fx_cull_elem_spawn, true);
}

TEST_F(FxElemSpawn, FreeingTheFirstSortedSpriteMovesItOn)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3);
    FxEffect *effect = Effect(Spawn(def.Def()));
    const uint16_t head = effect->firstElemHandle[FX_ELEM_CLASS_SPRITE];
    const uint16_t second = FX_ElemFromHandle(m_system, head)->nextElemHandleInEffect;
    // Set by hand to the head of the list, so that the free has to move both the sorted start and
    // the list head to the second element.
    effect->firstSortedElemHandle = head;
    FX_LockEffect(effect);
    // The element is unlinked from the effect's lists with the effect locked.
    FX_FreeElem(m_system, head, effect, effect->def, FX_ELEM_CLASS_SPRITE);
    FX_UnlockEffect(effect);
    EXPECT_EQ(effect->firstSortedElemHandle, second);
    EXPECT_EQ(effect->firstElemHandle[FX_ELEM_CLASS_SPRITE], second);
    EXPECT_EQ(FX_ElemFromHandle(m_system, second)->prevElemHandleInEffect, FX_HANDLE_NONE);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], 2);
}

TEST_F(FxElemSpawn, SoundElementsQueueTheirAliasAndRunnersQueueTheirChild)
{
    FxTestDef child("test/child");
    child.AddSound("child_alias");
    FxTestDef def;
    def.AddSound("fx_alias");
    def.AddSound(nullptr);
    FxElemDef &runner = def.AddElem(FX_ELEM_TYPE_RUNNER, false);
    runner.visualCount = 1;
    runner.visuals.instance.effectDef.handle = child.Def();
    EnginePrintCapture prints;
    const FxUniqueHandle handle = Spawn(def.Def(), 0, 40.0f);
    EXPECT_TRUE(prints.Saw("No visuals for sound particle element in 'test/def'\n"));
    // Spawning only queues the sounds and the runner's child. The spawn workers must be done
    // before the actions are processed, and the processing is what plays both aliases.
    FX_WaitForFxSpawnWorkers(0);
    FX_ProcessActionsPPU(m_system);
    const std::vector<FxPlayedSound> &played = FxTest_PlayedSounds();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].alias, "fx_alias");
    EXPECT_EQ(played[0].origin[0], 40.0f);
    EXPECT_EQ(played[1].alias, "child_alias");
    // The child was owned by the spawner (its own owner) and gave it back when its sound was all it had.
    EXPECT_EQ(OwnedCount(Effect(handle)), 0u);
}


// Model elements that use physics, in the client's physics world.
class FxModelPhysics : public FxSystemTest {
protected:
    void SetUp() override
    {
        // The world starts before the effect system and stops after it, so the bodies of elements
        // can be released while it is still running.
        m_world.Start();
        FxSystemTest::SetUp();
    }
    void TearDown() override
    {
        FxSystemTest::TearDown();
        m_world.Stop();
    }
    FxElemDef &AddDebris(FxTestDef &def)
    {
        FxElemDef &elem = def.AddElem(FX_ELEM_TYPE_MODEL, false, 1, 5000);
        elem.flags |= FX_ELEM_USE_MODEL_PHYSICS | FX_ELEM_RUN_RELATIVE_TO_WORLD;
        elem.visualCount = 1;
        elem.visuals.instance.model = &m_model;
        elem.visStateIntervalCount = 1;
        elem.visSamples = m_samples;
        // Its yaw rate, 2 radians a second, is the second component of the body's spin.
        elem.angularVelocity[1] = {0.002f, 0.0f};
        return elem;
    }
    // Walks the whole list of physics objects, whoever made them, so tests compare it with a count
    // taken before the spawn.
    static int BodyCount()
    {
        int count = 0;
        for (phys_user_data *body = Phys_ObjListFirst(); body; body = Phys_ObjListNext(body))
            ++count;
        return count;
    }
    // Gives null when the effect has no element in the non-sprite class.
    FxElem *FirstModel(FxEffect *effect) const
    {
        const uint16_t handle = effect->firstElemHandle[FX_ELEM_CLASS_NONSPRITE];
        return handle == FX_HANDLE_NONE ? nullptr : FX_ElemFromHandle(m_system, handle);
    }

    PhysGameWorld m_world;
    static constexpr vec3_t kHalf = {2.0f, 2.0f, 2.0f};
    PhysBoxModel m_debris{"fx_debris_model", "fx_debris", 2.0f, kHalf, 3.5f};
    XModel &m_model = m_debris.model;
    FxElemVisStateSample m_samples[2] = {};
};

TEST_F(FxModelPhysics, AModelThatUsesPhysicsKeepsABodyAtItsSpawnPoseThatDrawsItAndGoesWithIt)
{
    FxTestDef def;
    AddDebris(def);
    const int bodiesBefore = BodyCount();
    FxEffect *effect = Effect(Spawn(def.Def(), 0, 40.0f));
    FxElem *elem = FirstModel(effect);
    ASSERT_NE(nullptr, elem);
    EXPECT_EQ(1, effect->elemCount[FX_ELEM_CLASS_NONSPRITE]);
    // For an element with a body, the storage of its origin holds the body's id, so it must not be
    // read as a position.
    const physObjId body = FX_GetElemPhysObj(elem->origin);
    ASSERT_NE(PHYS_OBJ_ID_NULL, body);
    EXPECT_EQ(bodiesBefore + 1, BodyCount());
    EXPECT_EQ(PHYS_OBJ_TYPE_EFFECT, body->objectType);
    // The definition gives 0.002 radians per msec, and the body turns in radians per second: 0.002
    // x 1000 = 2.
    EXPECT_NEAR(2.0f, body->body->a_vel.y, 1e-4f);
    vec3_t origin;
    vec4_t quat;
    Phys_ObjGetInterpolatedState(body, origin, quat);
    EXPECT_NEAR(40.0f, origin[0], 1e-3f);
    EXPECT_NEAR(0.0f, origin[2], 1e-3f);

    // Drawn where its body is, not where it spawned.
    const vec3_t moved = {40.0f, 12.0f, 30.0f};
    Phys_ObjSetPosition(body, moved);
    // Reads the state back after the move, because the drawn origin is compared with the
    // interpolated one and not with the position that was set.
    Phys_ObjGetInterpolatedState(body, origin, quat);
    FxCamera camera{};
    const FxCameraParams params{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 1.0f, 0.0f};
    FX_BuildCamera(&camera, &params);
    FxDrawState draw;
    std::memset(&draw, 0, sizeof(draw));
    draw.camera = &camera;
    draw.effect = effect;
    draw.elemDef = &def.Def()->elemDefs[elem->defIndex];
    draw.msecDrawTime = 100;
    FxElemDrawState state;
    FX_SetupElemDrawState(&draw, elem, &state, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(origin[k], state.origin[k]);

    // Killing the effects of this definition has to remove the body along with the element, which
    // brings the count back to where it started.
    FX_KillEffectDef(0, def.Def());
    EXPECT_EQ(bodiesBefore, BodyCount());
}

TEST_F(FxModelPhysics, AModelWithoutAPhysicsPresetIsFreedAtOnce)
{
    FxTestDef def;
    AddDebris(def);
    // Changes the fixture's own model, which is built afresh for each test. Without a preset no
    // body is made, and the element does not stay on without one: the lists and the active count
    // end up empty.
    m_model.physPreset = nullptr;
    const int bodiesBefore = BodyCount();
    // Away from the world's origin: the free must not take the spawn position for a body.
    FxEffect *effect = Effect(Spawn(def.Def(), 0, 40.0f));
    EXPECT_EQ(nullptr, FirstModel(effect));
    EXPECT_EQ(0, effect->elemCount[FX_ELEM_CLASS_NONSPRITE]);
    EXPECT_EQ(0, m_system->shared->activeElemCount.load());
    EXPECT_EQ(bodiesBefore, BodyCount());
}

} // namespace
