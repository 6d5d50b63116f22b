// Effect entities: a one-shot effect follows its start time, a looping effect repeats at its
// period on the effect system of local client 0; bad ids and periods are refused with a print.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_system_test_support.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_entity_reset.h"
#include "EffectsCore/fx_lifecycle.h"
#include "cgame/cg_main.h"
#include "support/engine_env.h"

namespace {

// Gives each test a one-sprite effect under id kId. Effect() stands in for the snapshot, and a
// test then plays frames by changing time2 or the client time and calling CG_AddFxEntity.
class CgEntsFxTest : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        def = std::make_unique<FxTestDef>("test/entity");
        // One sprite for each start: the loop test counts on this when it expects three more
        // elements after three repeats.
        def->AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
        CG_GetLocalClientStatics(0)->fxs[kId] = def->Def();
        cgameGlob = CG_GetLocalClientGlobals(0);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the definition goes first, then the effect
        // system under it.
        def.reset();
        FxSystemTest::TearDown();
    }
    // Writes the type to both the snapshot state and the pose before the type change. Tests set
    // start times, periods and positions after this returns, so those take effect only when the
    // entity is next added.
    centity_t *Effect(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->pose.eType = static_cast<uint8_t>(eType);
        cent->nextState.un1 = kId;
        CG_ChangeEntityType(0, cent);
        return cent;
    }
    // Looks the handle up on each call, so after a restart it gives the new effect. The base class
    // must be named because the Effect() above hides the base's function of the same name.
    FxEffect *Running(const centity_t *cent) { return FxSystemTest::Effect(cent->pose.u.fx.effect); }

    // Slot 8, right after this one, stays empty, and the bad id test uses it as an id with nothing
    // loaded.
    static constexpr int kId = 7;
    std::unique_ptr<FxTestDef> def;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgEntsFxTest, OneShotStartsAgainOnlyWhenItsStartTimeChanges)
{
    centity_t *cent = Effect(40, ET_FX);
    cent->nextState.time2 = 500;
    CG_AddFxEntity(cent, 0);
    // Kept aside because a restart overwrites the handle in the pose; 0 means no effect.
    const int first = cent->pose.u.fx.effect;
    ASSERT_NE(first, 0);
    EXPECT_EQ(Running(cent)->msecBegin, 500);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 500);
    for (int frame = 0; frame < 3; ++frame)
        CG_AddFxEntity(cent, 0);
    EXPECT_EQ(cent->pose.u.fx.effect, first) << "an unchanged time2 does not restart";
    // The pose remembers 500 as the time it started for, so 900 differs and a second effect begins
    // with a handle of its own.
    cent->nextState.time2 = 900;
    CG_AddFxEntity(cent, 0);
    EXPECT_NE(cent->pose.u.fx.effect, first);
    EXPECT_EQ(Running(cent)->msecBegin, 900);
    EXPECT_TRUE(FxSystemTest::Effect(first)->status.load() & FX_STATUS_CREATOR_RELEASED)
        << "the old one is let go";
}

TEST_F(CgEntsFxTest, AOneShotThatCouldNotStartIsTriedAgain)
{
    centity_t *cent = Effect(44, ET_FX);
    cent->nextState.time2 = 500;
    FxSystem *system = FX_GetSystem(0);
    // Makes the spawn fail for one call. The trigger time must then stay 0: had it become 500, the
    // next call would take this start time as already served and never try again.
    system->isInitialized = false;
    CG_AddFxEntity(cent, 0);
    system->isInitialized = true;
    EXPECT_EQ(cent->pose.u.fx.effect, 0);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 0);
    CG_AddFxEntity(cent, 0);
    ASSERT_NE(cent->pose.u.fx.effect, 0);
    EXPECT_EQ(Running(cent)->msecBegin, 500);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 500);
}

TEST_F(CgEntsFxTest, TheEntityPassStartsASnapshotEffectOnce)
{
    // The pass finds its entities through nextSnap, so the snapshot has to list number 45, the
    // same number the entity is given below.
    snapshot_t &next = cgameGlob->activeSnapshots[1];
    next = snapshot_t{};
    next.numEntities = 1;
    next.entities[0].number = 45;
    next.entities[0].eType = ET_FX;
    cgameGlob->nextSnap = &next;
    centity_t *cent = Effect(45, ET_FX);
    cent->nextState.time2 = 700;
    cent->nextState.lerp.pos.trBase[0] = 12.0f;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    CG_AddPacketEntities(0);
    const int first = cent->pose.u.fx.effect;
    ASSERT_NE(first, 0);
    EXPECT_EQ(Running(cent)->msecBegin, 700);
    EXPECT_EQ(cent->pose.origin[0], 12.0f) << "placed at its trajectory base";
    // time2 is still 700, so the second pass must leave the running effect alone.
    CG_AddPacketEntities(0);
    EXPECT_EQ(cent->pose.u.fx.effect, first);
    cgameGlob->nextSnap = nullptr;
}

TEST_F(CgEntsFxTest, LoopShorterThanAFrameRetriggersAtEachScheduledTime)
{
    centity_t *cent = Effect(41, ET_LOOP_FX);
    cent->nextState.lerp.u.loopFx.period = 10;
    // The first call starts the loop at 100 and schedules the next repeat for 100 + 10 = 110.
    cgameGlob->time = 100;
    CG_AddFxEntity(cent, 0);
    ASSERT_NE(cent->pose.u.fx.effect, 0);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 110);
    // Repeats go into this same effect, moving its begin time on and adding to its elements, so
    // the pointer stays good for the checks after the next call.
    FxEffect *effect = Running(cent);
    const int elemsBefore = effect->elemCount[FX_ELEM_CLASS_SPRITE];
    cgameGlob->time = 135;
    CG_AddFxEntity(cent, 0);
    // 110, 120 and 130: three repeats, the last at its own time.
    EXPECT_EQ(effect->msecBegin, 130);
    EXPECT_EQ(effect->elemCount[FX_ELEM_CLASS_SPRITE], elemsBefore + 3);
    // The schedule advances from the last due time, 130 + 10, and not from the current time, which
    // would give 145.
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 140);
}

TEST_F(CgEntsFxTest, ALoopWithMoreThanTwoTrailsRetriggersEveryTrail)
{
    // An effect file may give any number of trails: each repeat starts every one of them again.
    FxTestDef trails("test/trails");
    // All three trail elements point to this one local, so it has to outlive every effect that
    // uses them.
    FxTrailDef trailDef{};
    trailDef.splitDist = 5;
    for (int i = 0; i < 3; ++i)
        trails.AddElem(FX_ELEM_TYPE_TRAIL, true, 1, 100000).extended.trailDef = &trailDef;
    CG_GetLocalClientStatics(0)->fxs[kId] = trails.Def();
    centity_t *cent = Effect(46, ET_LOOP_FX);
    cent->nextState.lerp.u.loopFx.period = 50;
    cgameGlob->time = 100;
    CG_AddFxEntity(cent, 0);
    FxEffect *effect = Running(cent);
    ASSERT_NE(effect, nullptr);
    // Walks the effect's linked list of trails and gives the begin time of each one's newest
    // element, or -1 for a trail with none. One trail missed by a repeat would show as an older
    // time in its place.
    auto newestBirths = [&] {
        std::vector<int> births;
        for (uint16_t h = effect->firstTrailHandle; h != FX_HANDLE_NONE;) {
            const FxTrail *trail = FX_TrailFromHandle(m_system, h);
            births.push_back(trail->lastElemHandle == FX_HANDLE_NONE
                                 ? -1
                                 : FX_TrailElemFromHandle(m_system, trail->lastElemHandle)->msecBegin);
            h = trail->nextTrailHandle;
        }
        return births;
    };
    EXPECT_EQ(newestBirths(), (std::vector<int>{100, 100, 100}));
    // The repeat due at 100 + 50 = 150 has passed and the one at 200 has not, so every trail gets
    // an element born at 150, not at 160.
    cgameGlob->time = 160;
    CG_AddFxEntity(cent, 0);
    EXPECT_EQ(effect->msecBegin, 150);
    EXPECT_EQ(newestBirths(), (std::vector<int>{150, 150, 150}));
    // The trail definitions are locals of this test, so the slot gets the fixture's effect back
    // and the running effects are killed before they go out of scope.
    CG_GetLocalClientStatics(0)->fxs[kId] = def->Def();
    FX_KillAllEffects(0);
}

TEST_F(CgEntsFxTest, LoopOutsideItsCullDistanceWaitsThenCatchesUp)
{
    centity_t *cent = Effect(42, ET_LOOP_FX);
    cent->nextState.lerp.u.loopFx.period = 100;
    cent->nextState.lerp.u.loopFx.cullDist = 50.0f;
    cgameGlob->time = 1000;
    // The player is still within 50 units here, so the loop starts and sets its next repeat to
    // 1100.
    CG_AddFxEntity(cent, 0);
    ASSERT_NE(cent->pose.u.fx.effect, 0);
    // At 60 units the loop is beyond its cull distance of 50. The repeats due since 1100 are held
    // back and the trigger time does not move.
    cgameGlob->predictedPlayerState.origin[0] = 60.0f;
    cgameGlob->time = 1500;
    CG_AddFxEntity(cent, 0);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 1100);
    cgameGlob->predictedPlayerState.origin[0] = 10.0f;
    // Back in range at 10 units. A repeat due exactly now counts, so the last one begins at 1500
    // and the next is set to 1600.
    CG_AddFxEntity(cent, 0);
    EXPECT_EQ(Running(cent)->msecBegin, 1500);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 1600);
}

TEST_F(CgEntsFxTest, BadEffectIdsAndPeriodsAreSkippedWithOnePrint)
{
    struct Case {
        int eType;
        int id;
        int period;
        const char *print;
    };
    const Case cases[] = {
        {ET_FX, 0, 0, "effect id 0 names no loaded effect"},
        {ET_FX, 196, 0, "effect id 196 names no loaded effect"},
        {ET_FX, 8, 0, "effect id 8 names no loaded effect"}, // in range, nothing loaded
        {ET_LOOP_FX, kId, 0, "period 0 ms is not positive"},
        {ET_LOOP_FX, kId, -5, "period -5 ms is not positive"},
    };
    for (const Case &c : cases) {
        centity_t *cent = Effect(43, c.eType);
        cent->nextState.un1 = static_cast<uint8_t>(c.id);
        cent->nextState.lerp.u.loopFx.period = c.period;
        cent->nextState.time2 = 300;
        // A new capture for each case, so the count covers that case's three frames alone.
        EnginePrintCapture prints;
        for (int frame = 0; frame < 3; ++frame) {
            cgameGlob->time = 300 + frame;
            // A new start time every frame (300, 301, 302) asks the one-shot to start afresh each
            // time, yet the refusal may be printed only once.
            cent->nextState.time2 = 300 + frame;
            CG_AddFxEntity(cent, 0);
        }
        EXPECT_EQ(cent->pose.u.fx.effect, 0) << c.print;
        EXPECT_EQ(prints.Count(c.print), 1) << prints.Text();
        // Entity 43 serves every case, so its type-specific state is cleared before the next one.
        CG_ResetEntityTypeUnion(0, cent);
    }
}

} // namespace

// An entity reset for a new use of its slot stops the trail and explosion effects the old one
// left running, and forgets their handles.
TEST_F(CgEntsFxTest, AResetEntityStopsItsTrailAndExplosionEffects)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    centity_t *cent = CG_GetEntity(0, 60);
    cent->nextState.number = 60;
    cent->nextState.eType = ET_MISSILE;
    const FxUniqueHandle trail = FX_SpawnEffectWithMarkEntity(0, def->Def(), 0, origin, axis, 1023, false, 1023);
    // A second spawn of the same definition is a separate effect with its own handle, so each
    // field is checked on its own.
    const FxUniqueHandle explosion = FX_SpawnEffectWithMarkEntity(0, def->Def(), 0, origin, axis, 1023, false, 1023);
    ASSERT_TRUE(trail && explosion);
    cent->trailEffect = static_cast<int32_t>(trail);
    cent->explosionEffect = static_cast<int32_t>(explosion);
    CG_ResetEntity(0, cent, false);
    EXPECT_EQ(cent->trailEffect, 0);
    EXPECT_EQ(cent->explosionEffect, 0);
    // Uses the local copies, since the reset has already zeroed the entity's fields. Each effect
    // must carry the flag that says its creator let it go.
    for (FxUniqueHandle handle : {trail, explosion})
        EXPECT_TRUE(FxSystemTest::Effect(handle)->status.load() & FX_STATUS_CREATOR_RELEASED);
}
