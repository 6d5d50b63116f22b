/*
 * Drives the effect system's fixed-size pools, its ring of effects and its unique handles up to
 * their limits, and checks that a refused request leaves no trace. Most tests spawn effects
 * through the fixture's helper, then read the shared counters and indices directly. Some set those
 * indices by hand or fill a pool completely, and they put things back before the fixture shuts the
 * system down. Garbage collection, removal by priority, queued sounds and sight blockers are
 * covered with the same live system.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_system_test_support.h"
#include "support/engine_env.h"

namespace {

using FxPools = FxSystemTest;

TEST_F(FxPools, FullFreeListReturnsNullAndKeepsItsHeadAndAFreedItemComesBackWithTheNextTag)
{
    FxSystemShared *shared = m_system->shared;
    for (int i = 0; i < FX_TRAIL_LIMIT; ++i)
        ASSERT_NE(FX_PoolAlloc(&shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount), nullptr);
    // The head packs two values. The high half is the index of the first free item, with 0xFFFF
    // for none, and the low half is a tag that a successful allocation raises by one, so it stands
    // at FX_TRAIL_LIMIT here.
    const uint32_t fullHead = shared->firstFreeTrail.load();
    EXPECT_EQ(fullHead, (0xFFFFu << 16) | FX_TRAIL_LIMIT);
    EXPECT_EQ(FX_PoolAlloc(&shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount), nullptr);
    EXPECT_EQ(shared->firstFreeTrail.load(), fullHead);

    // Freeing puts item 5 at the head and leaves the tag alone. Taking it again raises the tag, so
    // the head differs from the earlier empty one although the list is equally empty.
    FX_PoolFree(&m_system->trails[5], &shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT);
    EXPECT_EQ(shared->firstFreeTrail.load(), (5u << 16) | FX_TRAIL_LIMIT);
    EXPECT_EQ(FX_PoolAlloc(&shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount),
              &m_system->trails[5]);
    EXPECT_EQ(shared->firstFreeTrail.load(), (0xFFFFu << 16) | (FX_TRAIL_LIMIT + 1));
    // Give them back so that the shutdown finds a consistent pool.
    for (int i = 0; i < FX_TRAIL_LIMIT; ++i)
        FX_PoolFree(&m_system->trails[i], &shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT);
    // FX_PoolFree is not given the active counter, so the counter is reset by hand.
    shared->activeTrailCount = 0;
}

// Every live effect holds a unique handle, so the pools run out together: the refusal is the
// handle allocation's, and nothing of the failed spawn is kept.
TEST_F(FxPools, TheLastEffectSlotSpawnsAndTheNextIsRefusedWithoutKeepingAHandle)
{
    FxTestDef def;
    for (int i = 0; i < FX_EFFECT_LIMIT - 1; ++i)
        ASSERT_NE(Spawn(def.Def()), 0u);
    EXPECT_NE(Spawn(def.Def()), 0u);
    // Both values are read after the last successful spawn, so the comparison below shows that the
    // refused one kept neither a handle nor a ring slot.
    const int used = m_system->uniqueHandleDb->usedCount.load();
    const int32_t firstFree = m_system->shared->firstFreeEffect.load();
    EnginePrintCapture prints;
    NextWarningFrame();
    EXPECT_EQ(Spawn(def.Def()), 0u);
    EXPECT_EQ(prints.Text(), "^3Max fx unique handles (1024) exceeded\n");
    EXPECT_EQ(m_system->uniqueHandleDb->usedCount.load(), used);
    EXPECT_EQ(m_system->shared->firstFreeEffect.load(), firstFree);
    EXPECT_EQ(FX_GetActiveEffectCount(m_system), FX_EFFECT_LIMIT);
}

TEST_F(FxPools, AFullEffectRingRefusesAReservationAndLeavesItsIndices)
{
    FxSystemShared *shared = m_system->shared;
    // Sets up a full ring without spawning: the free index is a whole ring ahead of the active
    // one, 1024 - 0 = 1024.
    shared->firstFreeEffect = FX_EFFECT_LIMIT;
    int32_t index = -1;
    EXPECT_FALSE(FX_ReserveRingSlot(&shared->firstFreeEffect, &shared->firstActiveEffect, FX_EFFECT_LIMIT, &index));
    EXPECT_EQ(shared->firstFreeEffect.load(), FX_EFFECT_LIMIT);
    EXPECT_EQ(index, -1);
    // Moving the active index by one opens one slot. The reserved index is 1024, not 0: indices
    // keep counting and are masked only when a slot is read.
    shared->firstActiveEffect = 1;
    EXPECT_TRUE(FX_ReserveRingSlot(&shared->firstFreeEffect, &shared->firstActiveEffect, FX_EFFECT_LIMIT, &index));
    EXPECT_EQ(index, FX_EFFECT_LIMIT);
    // No effects stand behind these numbers, so the ring is made empty again before the fixture
    // shuts down.
    shared->firstActiveEffect = shared->firstNewEffect = shared->firstFreeEffect = 0;
}

TEST_F(FxPools, ElementAndSpotLightLimitsWarnAndSpawnNothing)
{
    FxTestDef full("test/full");
    // One element definition with a count of FX_ELEM_LIMIT uses up the whole element pool in a
    // single spawn.
    full.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, FX_ELEM_LIMIT);
    FxTestDef one("test/one");
    one.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    FxTestDef spot("test/spot");
    spot.AddElem(FX_ELEM_TYPE_SPOT_LIGHT, false);

    const FxUniqueHandle fullHandle = Spawn(full.Def());
    EXPECT_EQ(m_system->shared->activeElemCount.load(), FX_ELEM_LIMIT);
    EnginePrintCapture prints;
    NextWarningFrame();
    // Running out of elements does not refuse the effect. Its handle is valid and only its sprite
    // is missing.
    const FxUniqueHandle oneHandle = Spawn(one.Def());
    EXPECT_EQ(Effect(oneHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    EXPECT_EQ(prints.Count("FX_ELEM_LIMIT(2048) exceeded - not spawning fx elem\n"), 1);
    // Killing the full effect returns its elements, so the spot light below is held back by its
    // own limit alone.
    FX_ThroughWithEffectHandle(0, fullHandle, true);

    EXPECT_NE(Spawn(spot.Def()), 0u);
    EXPECT_EQ(m_system->shared->activeSpotLightElemCount.load(), 1);
    NextWarningFrame();
    // Unlike a missing sprite, a second spot light refuses the whole effect: the handle is 0 and
    // the count of spot light effects stays at 1.
    EXPECT_EQ(Spawn(spot.Def()), 0u);
    EXPECT_EQ(prints.Count("FX_SPOT_LIGHT_LIMIT(1) exceeded - not spawning spot light effect\n"), 1);
    EXPECT_EQ(m_system->shared->activeSpotLightEffectCount.load(), 1);
}

TEST_F(FxPools, The129thActionIsDroppedAndQueuedSoundsPlayInOrder)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // Alternating names make a change of order visible when the sounds are played.
    for (int i = 0; i < FX_ACTION_LIMIT; ++i)
        ASSERT_TRUE(FX_QueueSoundAction(m_system, i % 2 ? "odd" : "even", origin));
    EnginePrintCapture prints;
    NextWarningFrame();
    EXPECT_FALSE(FX_QueueSoundAction(m_system, "dropped", origin));
    EXPECT_EQ(prints.Count("Max fx actions (128) exceeded\n"), 1);

    // Processing plays the queue and empties it. Exactly 128 sounds show that the refused one did
    // not get in.
    FX_ProcessActionsPPU(m_system);
    const std::vector<FxPlayedSound> &played = FxTest_PlayedSounds();
    ASSERT_EQ(played.size(), static_cast<size_t>(FX_ACTION_LIMIT));
    for (int i = 0; i < FX_ACTION_LIMIT; ++i)
        EXPECT_EQ(played[i].alias, i % 2 ? "odd" : "even") << i;
    // The ring has room again.
    EXPECT_TRUE(FX_QueueSoundAction(m_system, "again", origin));
}

TEST_F(FxPools, GarbageCollectionWaitsForTheLastReaderAndKeepsTheLiveOrder)
{
    FxTestDef def;
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    // Braced initialisers run from left to right, so the three effects are spawned in array order.
    const FxUniqueHandle handles[3] = {Spawn(def.Def(), 0, 1.0f), Spawn(def.Def(), 0, 2.0f), Spawn(def.Def(), 0, 3.0f)};
    FxEffect *middle = Effect(handles[1]);

    // While someone iterates, a killed effect stays in the ring. Its count is already 0, yet its
    // handle still resolves and it is still among the 3 active.
    FX_BeginIteratingOverEffects(m_system);
    FX_ThroughWithEffect(m_system, middle, true);
    EXPECT_EQ(RefCount(middle), 0u);
    // Dead, but its handle resolves until it is collected.
    EXPECT_EQ(Effect(handles[1]), middle);
    EXPECT_EQ(FX_GetActiveEffectCount(m_system), 3);
    // The last reader to leave triggers the collection, with no separate call here.
    FX_EndIteratingOverEffects(m_system);

    EXPECT_EQ(Effect(handles[1]), nullptr);
    EXPECT_EQ(FX_GetActiveEffectCount(m_system), 2);
    const FxSystemShared *shared = m_system->shared;
    // Collecting the middle effect closes the gap in the ring. The first and third keep their
    // order and now sit next to each other; 1023 is the ring's index mask.
    const int first = shared->firstActiveEffect.load();
    EXPECT_EQ(FX_EffectFromHandle(m_system, shared->allEffectHandles[first & 1023]), Effect(handles[0]));
    EXPECT_EQ(FX_EffectFromHandle(m_system, shared->allEffectHandles[(first + 1) & 1023]), Effect(handles[2]));
    // A collected effect is cleared, so nothing of it remains when its slot is reused.
    EXPECT_EQ(middle->def, nullptr);
    EXPECT_EQ(middle->status.load(), 0u);
}

TEST_F(FxPools, PriorityRemovalTakesTheTwoLowestPlainEffectsAndOnlyWhenEnabled)
{
    FxTestDef low("test/low"), lower("test/lower"), lowest("test/lowest"), looping("test/looping");
    for (FxTestDef *def : {&low, &lower, &lowest})
        def->AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    low.Def()->priority = 3;
    lower.Def()->priority = 2;
    lowest.Def()->priority = 1;
    looping.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, true);
    // Priority 0 is below all the plain sprite effects, so if looping effects were eligible this
    // one would be among the first to go.
    looping.Def()->priority = 0;
    const FxUniqueHandle lowHandle = Spawn(low.Def());
    const FxUniqueHandle lowerHandle = Spawn(lower.Def());
    const FxUniqueHandle lowestHandle = Spawn(lowest.Def());
    const FxUniqueHandle loopingHandle = Spawn(looping.Def());
    // Owned and owning effects and locked ones are never taken.
    FxTestDef plain("test/plain"), child("test/child");
    plain.Def()->priority = 0;
    child.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false);
    child.Def()->priority = 0;
    const FxUniqueHandle ownerHandle = Spawn(plain.Def());
    // Spawned through the full call because the owner has to be passed in. This ties the child to
    // the owner and makes both ineligible.
    const FxUniqueHandle ownedHandle =
        FX_SpawnEffect(m_system, child.Def(), 0, kAxis[0], kAxis, FX_DOBJ_HANDLE_NONE, FX_BONE_INDEX_NONE, 255,
                       ownerHandle, ENTITYNUM_NONE, &Effect(ownerHandle)->boltOffset, false, 0, -1, 1.0f, 64);
    // Drops the reference the spawner holds, so the effect does not live on merely because the
    // test holds it.
    FX_ReleaseCreatorRef(Effect(ownedHandle), m_system);
    const FxUniqueHandle lockedHandle = Spawn(plain.Def());
    FX_LockEffect(Effect(lockedHandle));

    // With fx_priority_enable off a raised warning is not recorded: it reads -1 after the flip and
    // the removal does nothing.
    FX_RaisePriorityWarning(m_system, 10);
    FX_FlipPriorityWarning(m_system);
    EXPECT_EQ(FX_GetPriorityWarning(m_system), -1);
    FX_RemoveLowPriorityEffects(m_system);
    EXPECT_EQ(Effect(lowestHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 1);

    Dvar_SetBool(fx_priority_enable, true);
    // The later, smaller value must not replace the 10. The flip then makes the recorded warning
    // the one that the removal reads.
    FX_RaisePriorityWarning(m_system, 10);
    FX_RaisePriorityWarning(m_system, 4);
    FX_FlipPriorityWarning(m_system);
    EXPECT_EQ(FX_GetPriorityWarning(m_system), 10);
    // One pass takes two effects, those with priorities 1 and 2. Priority 3 survives although it
    // was eligible too.
    FX_RemoveLowPriorityEffects(m_system);
    // Killed: their elements are gone; the creator's reference keeps the handle.
    EXPECT_EQ(Effect(lowestHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    EXPECT_EQ(Effect(lowerHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 0);
    EXPECT_EQ(Effect(lowHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 1);
    EXPECT_EQ(Effect(ownedHandle)->elemCount[FX_ELEM_CLASS_SPRITE], 1);
    EXPECT_TRUE(Effect(loopingHandle)->status.load() & FX_STATUS_HAS_PENDING_LOOP_ELEMS);
    EXPECT_EQ(OwnedCount(Effect(ownerHandle)), 1u);
    // Acting on the warning uses it up, so another pass would not kill two more for the same
    // shortage.
    EXPECT_EQ(FX_GetPriorityWarning(m_system), -1);
    // Unlocked again so that the shutdown does not meet a lock still held.
    FX_UnlockEffect(Effect(lockedHandle));
}

TEST_F(FxPools, SightBlockersOnTheSegmentMultiplyTheirVisibility)
{
    const float start[3] = {0.0f, 0.0f, 0.0f};
    const float end[3] = {400.0f, 0.0f, 0.0f};
    const float onSegment[2][3] = {{100.0f, 0.0f, 0.0f}, {300.0f, 5.0f, 0.0f}};
    const float beyondTheEnd[3] = {500.0f, 0.0f, 0.0f};
    EXPECT_EQ(FX_GetClientVisibility(0, start, end), 1.0f);
    // The blockers have radius 20. The second lies 5 off the line and still touches it; the third
    // is 100 past the end and does not.
    for (const float *position : {onSegment[0], onSegment[1], beyondTheEnd})
        FX_AddVisBlocker(m_system, position, 20.0f, 0.5f);
    // Blockers are gathered for the coming frame, and the toggle makes them the ones that queries
    // read.
    FX_ToggleVisBlockerFrame(m_system);
    // Visibility is stored in 16 bits: 0.5 * 65535 = 32767.5, rounded to 32768. The expected
    // product is therefore slightly above 0.25.
    EXPECT_EQ(m_system->visState->blockers[0].visibility, 32768);

    const float expected = (32768.0f / 65535.0f) * (32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(FX_GetClientVisibility(0, start, end), expected);
    EXPECT_TRUE(FX_IsVisibleToClient(0, start, end));
    // The nearest blocker covers x from 80 to 120, so a segment that ends at 79 stops just short
    // of it.
    const float shortEnd[3] = {79.0f, 0.0f, 0.0f};
    EXPECT_EQ(FX_GetClientVisibility(0, start, shortEnd), 1.0f);
}

using FxUniqueHandles = FxSystemTest;

TEST_F(FxUniqueHandles, HandlesCountTheirNodeSequenceAndGoStale)
{
    FxTestDef def;
    const FxUniqueHandle first = Spawn(def.Def());
    // 65538 is 1 * 65536 + 2: the high half is the node's index plus one and the low half its
    // sequence number.
    EXPECT_EQ(first, 65538u);
    EXPECT_NE(Effect(first), nullptr);
    FX_ThroughWithEffectHandle(0, first, true);
    FX_RunGarbageCollection(m_system);
    EXPECT_EQ(Effect(first), nullptr);
    const FxUniqueHandle second = Spawn(def.Def());
    // The same node is used again, but its sequence has moved from 2 to 4. The old handle names
    // the right node with the wrong sequence and resolves to null.
    EXPECT_EQ(second, 65540u);
    EXPECT_EQ(Effect(first), nullptr);
    EXPECT_NE(Effect(second), nullptr);
    // 0 and 0xFFFF have a high half of 0, which names no node; the other two lie above the last
    // node, 1024.
    for (FxUniqueHandle outOfRange : {0u, 0xFFFFu, 1025u << 16, 0xFFFFFFFFu})
        EXPECT_EQ(Effect(outOfRange), nullptr) << outOfRange;
}

TEST_F(FxUniqueHandles, The1025thHandleIsRefusedUntilOneIsFreed)
{
    std::vector<FxUniqueHandle> handles;
    for (int i = 0; i < FX_UNIQUE_HANDLE_LIMIT; ++i)
        handles.push_back(FX_AllocUniqueHandle(m_system));
    EnginePrintCapture prints;
    NextWarningFrame();
    EXPECT_EQ(FX_AllocUniqueHandle(m_system), 0u);
    EXPECT_EQ(prints.Count("Max fx unique handles (1024) exceeded\n"), 1);
    // Allocated but not bound: resolves to nothing.
    EXPECT_EQ(Effect(handles[7]), nullptr);
    FX_FreeUniqueHandle(m_system, handles[7]);
    // The node just freed is the only one available, so the new handle has the same high half and
    // a sequence two higher.
    const FxUniqueHandle again = FX_AllocUniqueHandle(m_system);
    EXPECT_EQ(again >> 16, handles[7] >> 16);
    EXPECT_EQ(again & 0xFFFF, (handles[7] & 0xFFFF) + 2);
    // The stale value is replaced so that the loop below frees the live handle, and the used count
    // comes back to 0.
    handles[7] = again;
    for (FxUniqueHandle handle : handles)
        FX_FreeUniqueHandle(m_system, handle);
    EXPECT_EQ(m_system->uniqueHandleDb->usedCount.load(), 0);
}

} // namespace
