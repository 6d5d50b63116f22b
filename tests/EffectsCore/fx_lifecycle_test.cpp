/*
 * Spawns effects through the shared fixture and checks what happens to their references, elements
 * and handles until they are gone. The tests act on an effect through its handle and read the
 * counts straight from the effect it resolves to. A killed effect drops to zero references but can
 * still be looked up until FX_RunGarbageCollection runs, so counts are read before collection and
 * null lookups are expected after it. Tests that change state outside their own effects, such as
 * the renderer's world, the trail pool or the running system, put it back before they end.
 */
#include <gtest/gtest.h>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_system_test_support.h"
#include "gfx_d3d/r_lightgrid_test_world.h"
#include "support/engine_env.h"
#include "universal/com_random.h"

namespace {

using FxLifecycle = FxSystemTest;

TEST_F(FxLifecycle, ThroughWithAHandleTwiceReleasesTheCreatorOnce)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 2);
    const FxUniqueHandle handle = Spawn(def.Def());
    FxEffect *effect = Effect(handle);
    EXPECT_EQ(RefCount(effect), 3u); // the creator and two elements
    FX_ThroughWithEffectHandle(0, handle, false);
    EXPECT_EQ(RefCount(effect), 2u);
    // The repeat must drop nothing. The two references left belong to the two elements, so a
    // second release would leave a count of 1 for two living elements.
    FX_ThroughWithEffectHandle(0, handle, false);
    EXPECT_EQ(RefCount(effect), 2u);
    EXPECT_TRUE(effect->status.load() & FX_STATUS_CREATOR_RELEASED);
    // Handle 0 and the number after the real handle name no effect here. Both calls pass true, so
    // a lookup that wrongly landed on this effect would kill its elements and show up as a count
    // below 2.
    FX_ThroughWithEffectHandle(0, 0, true);
    FX_ThroughWithEffectHandle(0, handle + 1, true);
    EXPECT_EQ(RefCount(effect), 2u);
}

TEST_F(FxLifecycle, EndingALoopingEffectLetsItsElementsRunUnlessEverythingIsKilled)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true);
    def.AddElem(FX_ELEM_TYPE_CLOUD, false);
    // The effect of the first pass is left running while the second pass spawns and kills its own.
    // That is why one effect with two elements is expected after the loop, once collection has
    // removed the killed one.
    for (bool killAll : {false, true}) {
        const FxUniqueHandle handle = Spawn(def.Def());
        FxEffect *effect = Effect(handle);
        EXPECT_EQ(RefCount(effect), 4u); // creator, looping, two elements
        FX_ThroughWithEffectHandle(0, handle, killAll);
        EXPECT_FALSE(effect->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS);
        const int elems = killAll ? 0 : 1;
        EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], elems) << killAll;
        EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_CLOUD], elems) << killAll;
        // Without a kill the creator's and the looping reference go, 4 - 2 = 2, and the two
        // elements keep theirs. With a kill all four go.
        EXPECT_EQ(RefCount(effect), killAll ? 0u : 2u);
        EXPECT_EQ(static_cast<bool>(effect->atomicFlags.load() & FX_ATOMIC_STOPPED_WHILE_LOOPING), !killAll);
    }
    FX_RunGarbageCollection(m_system);
    EXPECT_EQ(FX_GetActiveEffectCount(m_system), 1);
    EXPECT_EQ(m_system->shared->activeElemCount.load(), 2);
}

TEST_F(FxLifecycle, KillingAnOwnerKillsItsChildrenAndItsOwnedCountReturnsToZero)
{
    FxTestDef ownerDef("test/owner"), childDef("test/child");
    ownerDef.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true);
    childDef.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 3);
    const FxUniqueHandle owner = Spawn(ownerDef.Def());
    std::vector<FxUniqueHandle> children;
    for (int i = 0; i < 4; ++i) {
        FxSpawnRequest request{};
        request.def = childDef.Def();
        request.quat[3] = 1.0f;
        request.owner = owner;
        request.dobjHandle = FX_DOBJ_HANDLE_NONE;
        request.boneIndex = FX_BONE_INDEX_NONE;
        request.markEntnum = ENTITYNUM_NONE;
        request.groundEntNum = -1;
        request.sortOrder = 255;
        request.uniqueHandle = FX_AllocUniqueHandle(m_system);
        FX_AddRefToEffect(Effect(owner)); // what queueing the request takes
        FX_RunSpawnRequest(&request);
        children.push_back(request.uniqueHandle);
    }
    // The pointer is fetched while the owner is alive and is still read after the kill. It must
    // not be used past the collection below, which removes the effect.
    FxEffect *ownerEffect = Effect(owner);
    EXPECT_EQ(OwnedCount(ownerEffect), 4u);
    for (FxUniqueHandle child : children)
        EXPECT_EQ(RefCount(Effect(child)), 3u) << child; // its elements only

    FX_ThroughWithEffectHandle(0, owner, true);
    EXPECT_EQ(OwnedCount(ownerEffect), 0u);
    EXPECT_EQ(RefCount(ownerEffect), 0u);
    FX_RunGarbageCollection(m_system);
    for (FxUniqueHandle handle : children)
        EXPECT_EQ(Effect(handle), nullptr);
    EXPECT_EQ(Effect(owner), nullptr);
    ExpectEmpty();
}

TEST_F(FxLifecycle, SightBlockingEffectsOfOneSpawnTimeShareTheirSeedAndOthersStayInTheTable)
{
    FxTestDef smoke("test/smoke"), plain("test/plain");
    smoke.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false).flags |= FX_ELEM_BLOCK_SIGHT;
    const int msecBegin = 123456;
    const uint16_t a = Effect(Spawn(smoke.Def(), msecBegin))->randomSeed;
    const uint16_t b = Effect(Spawn(smoke.Def(), msecBegin, 500.0f))->randomSeed;
    EXPECT_EQ(a, b);
    // Worked through: 123456 * 214013 + 2531011 is 653916163 modulo 2^32, the shift by 17 leaves
    // the 15-bit value 4988, and 4988 * 479 >> 15 is 72. The unsigned cast matters because the
    // product overflows 32 bits, which is undefined for a signed int.
    EXPECT_EQ(a, ((((static_cast<uint32_t>(msecBegin) * 214013u + 2531011u)) >> 17) * 479u) >> 15);
    // The C library generator's 15 bits keep rand() * 479 / 32768 inside the table.
    I_srand(7);
    for (int i = 0; i < 200; ++i)
        EXPECT_LT(Effect(Spawn(plain.Def()))->randomSeed, FX_RANDOM_TABLE_SIZE);
}

TEST_F(FxLifecycle, LitEffectsTakeTheLightGridColourAboveTheirSpawnPoint)
{
    LightGridTestWorld grid;
    GfxWorld *savedWorld = rgp.world;
    rgp.world = &grid.world;
    FxTestDef lit;
    lit.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 10000);
    lit.Def()->flags |= FX_DEF_HAS_LIT_ELEMS;
    FxTestDef unlit("test/unlit");
    unlit.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 10000);
    // The sample is taken 64 units above the spawn point: the grid's colour at the origin.
    const float below[3] = {0.0f, 0.0f, -64.0f};
    const FxUniqueHandle litHandle =
        FX_SpawnEffectWithMarkEntity(0, lit.Def(), 0, below, kAxis, ENTITYNUM_NONE, false, -1);
    const FxUniqueHandle unlitHandle =
        FX_SpawnEffectWithMarkEntity(0, unlit.Def(), 0, below, kAxis, ENTITYNUM_NONE, false, -1);
    float expected[3];
    const float sample[3] = {0.0f, 0.0f, 0.0f};
    R_LightGridSampleColor(sample, 1.0f, expected);
    // The world is put back before the first ASSERT. A failing ASSERT returns from the test at
    // once and would leave rgp.world pointing at the grid, which is a local of this test.
    rgp.world = savedWorld;
    ASSERT_NE(Effect(litHandle), nullptr);
    ASSERT_NE(Effect(unlitHandle), nullptr);
    // Guards the comparisons below: a black sample would look the same as an effect that was not
    // lit.
    EXPECT_GT(expected[1], 0.0f);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Effect(litHandle)->spawnLighting[c], expected[c]) << c;
    EXPECT_EQ(Effect(litHandle)->spawnLighting[3], 1.0f);
    for (float channel : Effect(unlitHandle)->spawnLighting)
        EXPECT_EQ(channel, 0.0f);
}

TEST_F(FxLifecycle, QueriesByHandle)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    const FxUniqueHandle handle = Spawn(def.Def(), 250);
    EXPECT_FALSE(FX_IsEffectGone(0, handle));
    EXPECT_EQ(FX_GetEffectElapsedTime(0, handle), 0);
    FX_HideEffectInExtracam(0, handle, true);
    EXPECT_TRUE(Effect(handle)->effectFlags & FX_EFFECT_HIDDEN_IN_EXTRACAM);
    EnginePrintCapture prints;
    FX_HideEffectInExtracam(0, 0, true);
    EXPECT_TRUE(prints.Saw("FX_HideEffectInExtracam() received NULL hEffect, returning\n"));
    // The effect was spawned without an owner and is the one effect this test made, so a single
    // match on the owner field means that it is filed as its own owner.
    EXPECT_EQ(FX_PrintMatchingEffects(0, offsetof(FxEffect, owner), handle), 1);

    FX_ThroughWithEffectHandle(0, handle, true);
    // The effect is killed but not yet collected, so the error can still give the name of its
    // definition, test/def.
    EXPECT_TRUE(EngineEnv_Raises([&] { FX_AssertAllocatedEffect(0, handle, "context"); }));
    EXPECT_NE(std::string(com_errorMessage).find("FX_AssertAllocatedEffect: test/def context."), std::string::npos);
    FX_RunGarbageCollection(m_system);
    EXPECT_TRUE(FX_IsEffectGone(0, handle));
}

TEST_F(FxLifecycle, DefinitionsWithMoreTrailsThanFreeGetTheFirstOnes)
{
    FxTestDef def;
    for (int i = 0; i < 3; ++i)
        def.AddElem(FX_ELEM_TYPE_TRAIL, false);
    FxSystemShared *shared = m_system->shared;
    std::vector<FxTrail *> taken;
    // Two trails are left for a definition that wants three. A new trail is linked at the front,
    // so elements 0 and 1 give the list {1, 0} and element 2 gets none.
    for (int i = 0; i < FX_TRAIL_LIMIT - 2; ++i)
        taken.push_back(FX_PoolAlloc(&shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount));
    FxEffect *effect = Effect(Spawn(def.Def()));
    std::vector<int> indices;
    for (uint16_t h = effect->firstTrailHandle; h != FX_HANDLE_NONE; h = FX_TrailFromHandle(m_system, h)->nextTrailHandle)
        indices.push_back(FX_TrailFromHandle(m_system, h)->defIndex);
    EXPECT_EQ(indices, (std::vector<int>{1, 0}));
    for (FxTrail *trail : taken)
        FX_PoolFree(trail, &shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT);
    // FX_PoolFree is not handed the active count, unlike FX_PoolAlloc, so the test subtracts its
    // own trails. Otherwise the count would stay FX_TRAIL_LIMIT - 2 too high.
    shared->activeTrailCount -= static_cast<int>(taken.size());
}

TEST_F(FxLifecycle, KillingADefinitionKillsOnlyItsEffects)
{
    FxTestDef smoke("test/smoke"), spark("test/spark");
    smoke.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    spark.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    const FxUniqueHandle smokes[2] = {Spawn(smoke.Def()), Spawn(smoke.Def())};
    const FxUniqueHandle sparkHandle = Spawn(spark.Def());
    FX_KillEffectDef(0, smoke.Def());
    for (FxUniqueHandle handle : smokes)
        EXPECT_EQ(Effect(handle)->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    EXPECT_EQ(Effect(sparkHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 1);
}

// A dedicated server never starts the system: what callers reach by handle does nothing.
TEST_F(FxLifecycle, CallsByHandleDoNothingWhileTheSystemIsDown)
{
    FxTestDef def;
    FX_ShutdownSystem(0);
    FX_ThroughWithEffectHandle(0, 65538, true);
    FX_KillAllEffects(0);
    FX_KillEffectDef(0, def.Def());
    EXPECT_FALSE(m_system->isInitialized);
    // Undoes the shutdown, so the test ends with the system running as it began.
    FX_InitSystem(0);
}

} // namespace
