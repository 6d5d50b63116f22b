// Animation scripts on the zombies test map: a slot's thread, its restart and its replacement
// with the custom slot's end function, the move and anim modes of the starters, and the melee's
// once-a-level-time rule.
#include <gtest/gtest.h>

#include "clientscript/scr_opcodes.h"
#include "game/actor_animscript.h"
#include "game/actor_test_support.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "clientscript/scr_variable.h"
#include "game/sentient.h"
#include "support/scr_bytecode_assembler.h"
#include "universal/com_vector.h"

namespace {

// Starts animation slots on actor 0 with two small hand-assembled script functions, then reads the
// outcome from the actor's anim fields and from the notifies counted on its entity. One function
// waits, so its thread stays alive to be restarted, replaced or freed; the other sends a notify,
// so a test can count how often it ran. Two slots share the waiting function and differ only as
// objects. The melee and starter tests use the same actor but work on its path and times. A test
// that frees the actor must null the fixture's pointer, because TearDown ends the script through
// it.
class ActorAnimScriptTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        WatchNotifies(m_actor->ent);
        const ScrAssembler::Label waits = m_code.NewLabel();
        const ScrAssembler::Label ends = m_code.NewLabel();
        m_code.Function(waits);
        m_code.Op(OP_CheckParams);
        // No test here advances level time, so a thread started on this function stays in its wait
        // until something ends it.
        m_code.PushFloat(10.0f);
        m_code.Op(OP_Wait);
        m_code.Op(OP_End);
        m_code.Function(ends);
        m_code.Op(OP_CheckParams);
        // The marker opens an argument list that stays empty: the function only notifies "goal" on
        // self, and that count shows how often it ran.
        m_code.Op(OP_PushArgsMarker);
        m_code.Op(OP_PushString);
        m_code.U16(scr_const.goal);
        m_code.Op(OP_PushSelf);
        m_code.Op(OP_Notify);
        m_code.Op(OP_End);
        m_code.Finish();
        // Same code position as the next slot on purpose: a replacement has to be told by the
        // slot, since the code cannot show it.
        m_combat = {m_code.Pos(waits), 0};
        m_stop = {m_code.Pos(waits), 0};
        m_endFunc = m_code.Pos(ends);
    }
    void TearDown() override
    {
        if (m_actor)
            Actor_KillAnimScript(m_actor);
        ZombieGameTest::TearDown();
    }

    actor_t *m_actor = nullptr;
    ScrAssembler m_code;
    scr_animscript_member_t m_combat = {};
    scr_animscript_member_t m_stop = {};
    const char *m_endFunc = nullptr;
};

TEST_F(ActorAnimScriptTest, RestartingTheRunningSlotOnlyChangesItsModes)
{
    SetAnimScript(m_actor, &m_combat, 0, AI_ANIM_USE_BOTH_DELTAS);
    const int thread = m_actor->anim.AnimScriptHandle;
    ASSERT_NE(0, thread);
    EXPECT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    // Same slot with new modes: the move mode goes from 0 to 2 with one "movemode" notify, while
    // the thread handle stays.
    SetAnimScript(m_actor, &m_combat, 2, AI_ANIM_MOVE_CODE);
    EXPECT_EQ(thread, m_actor->anim.AnimScriptHandle) << "the thread runs on";
    EXPECT_EQ(0, NotifyCount("killanimscript"));
    EXPECT_EQ(1, NotifyCount("movemode"));
    EXPECT_EQ(2, m_actor->anim.movemode);
    EXPECT_EQ(AI_ANIM_MOVE_CODE, m_actor->anim.eAnimMode);
    SetAnimScript(m_actor, &m_stop, 0, AI_ANIM_MOVE_CODE);
    EXPECT_EQ(1, NotifyCount("killanimscript")) << "another slot replaces it";
    EXPECT_EQ(0, m_actor->anim.movemode) << "set without a notify";
    EXPECT_EQ(1, NotifyCount("movemode"));
}

TEST_F(ActorAnimScriptTest, FreeingTheActorEndsItsScriptAndLetsItsThreadGo)
{
    // Counted before the start, so the checks hold however many threads the map's own scripts have
    // running.
    const int threads = gScrVarPub[SCRIPTINSTANCE_SERVER].ext_threadcount;
    SetAnimScript(m_actor, &m_combat, 0, AI_ANIM_USE_BOTH_DELTAS);
    ASSERT_EQ(threads + 1, gScrVarPub[SCRIPTINSTANCE_SERVER].ext_threadcount);
    G_FreeEntity(m_actor->ent);
    // The entity is gone, so TearDown must not end a script through this pointer.
    m_actor = nullptr;
    EXPECT_EQ(threads, gScrVarPub[SCRIPTINSTANCE_SERVER].ext_threadcount) << "the script system holds no thread of it";
    EXPECT_EQ(1, NotifyCount("killanimscript"));
}

TEST_F(ActorAnimScriptTest, AReplacedCustomSlotsEndFunctionRunsOnce)
{
    SetAnimScript(m_actor, &m_combat, 0, AI_ANIM_USE_BOTH_DELTAS);
    // Set by hand while the combat slot runs, so the next replacement is the one that has to call
    // it.
    m_actor->anim.customEndFunc = m_endFunc;
    SetAnimScript(m_actor, &m_stop, 0, AI_ANIM_MOVE_CODE);
    EXPECT_EQ(1, NotifyCount("goal")) << "the end function ran";
    // Two more replacements without setting the end function again: the count stays at 1 only if
    // the first replacement used the pointer up.
    SetAnimScript(m_actor, &m_combat, 0, AI_ANIM_MOVE_CODE);
    SetAnimScript(m_actor, &m_stop, 0, AI_ANIM_MOVE_CODE);
    EXPECT_EQ(1, NotifyCount("goal")) << "once";
}

TEST_F(ActorAnimScriptTest, StartersSetTheirMoveAndAnimModes)
{
    path_t &path = m_actor->navigation.Path;
    path.wPathLen = 2;
    path.iPathTime = level.time - 1000;
    struct Case {
        int endAhead;
        bool run;
        int movemode;
    };
    // A path that ends 200 ms ahead: the stop slot when running, the move slot when walking.
    for (const Case c : {Case{200, true, 1}, Case{200, false, 2}, Case{150, false, 1}, Case{0, true, 3}}) {
        // Walking gives mode 2 with 200 ms left but 1 with 150 ms, so its limit lies between them,
        // while running already gives 1 at 200 ms. An end time of 0 is stored as plain 0, not as
        // the current time, and running then gives 3.
        path.iPathEndTime = c.endAhead ? level.time + c.endAhead : 0;
        if (c.run)
            Actor_AnimRunPath(m_actor);
        else
            Actor_AnimWalkPath(m_actor);
        EXPECT_EQ(c.movemode, m_actor->anim.movemode) << c.endAhead << (c.run ? " running" : " walking");
        EXPECT_EQ(AI_ANIM_MOVE_CODE, m_actor->anim.eAnimMode);
    }
    path.wPathLen = 0;
    path.iPathEndTime = 0;
    Actor_AnimPain(m_actor);
    EXPECT_EQ(AI_ANIM_USE_BOTH_DELTAS, m_actor->anim.eAnimMode);
    m_actor->anim.eScriptAnimMode = AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY;
    Actor_AnimDeath(m_actor);
    EXPECT_EQ(AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY, m_actor->anim.eAnimMode) << "the script's request wins";
}

TEST_F(ActorAnimScriptTest, AMeleeTwiceInOneLevelTimeHitsNothingTheSecondTime)
{
    const float *o = m_actor->ent->r.currentOrigin;
    const vec3_t ahead = {o[0] + 30.0f, o[1], o[2]};
    game_entity_t *player = AddPlayer(0, ahead, 2);
    player->r.contents = 0x2000000;
    Sentient_SetTeam(m_actor->sentient, 1);
    // One step in the past, so the first attack is not taken for a repeat; it then stamps the
    // current time.
    m_actor->anim.lastMeleeTime = level.time - 50;
    Actor_MeleeAttack(m_actor, nullptr, nullptr);
    EXPECT_EQ(level.time, m_actor->anim.lastMeleeTime);
    // Level time has not moved since the stamp, so the result is null although the player still
    // stands 30 units ahead.
    EXPECT_EQ(nullptr, Actor_MeleeAttack(m_actor, nullptr, nullptr));
}

} // namespace
