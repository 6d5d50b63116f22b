// The pain state on the zombies test map: leaving it when the pain script ends, and the one
// report of the attacker to the team.
#include <gtest/gtest.h>

#include "game/actor_animscript.h"
#include "game/actor_pain.h"
#include "game/actor_state.h"
#include "game/actor_test_support.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "support/scr_bytecode_assembler.h"

namespace {

// The tests hurt an actor and step its thinks by hand, watching when the pain state ends and when
// the stored attacker is dropped, which stands for the report having been made. Hurt records the
// attacker, pushes pain and thinks without moving time, and NextThink advances the clock by one
// interval first. The pain script is global data, so the fixture saves it and puts it back
// afterwards.
class ActorPainTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent);
        WatchNotifies(m_actor->ent);
        Sentient_SetTeam(m_actor->sentient, 1);
        const vec3_t near = {0.0f, 64.0f, 0.0f};
        m_attacker = AddPlayer(0, near, 2);
        const ScrAssembler::Label waits = ActorTest_AddWaitingFunction(m_code);
        m_code.Finish();
        m_waits = m_code.Pos(waits);
        m_saved = g_scr_data.zombieAnimScripts.pain;
    }
    void TearDown() override
    {
        g_scr_data.zombieAnimScripts.pain = m_saved;
        // A waiting script never ends by itself, so it is stopped before the base fixture is torn
        // down.
        Actor_KillAnimScript(m_actor);
        ZombieGameTest::TearDown();
    }
    // Pushes pain and runs the think that starts it.
    void Hurt()
    {
        m_actor->sentient->lastAttacker.setEnt(m_attacker);
        ASSERT_TRUE(Actor_PushState(m_actor, AIS_PAIN));
        Think(m_actor->ent);
    }
    void NextThink()
    {
        level.time += ACTOR_THINK_INTERVAL;
        Think(m_actor->ent);
    }
    bool AttackerKept() const { return m_actor->sentient->lastAttacker.isDefined(); }

    actor_t *m_actor = nullptr;
    game_entity_t *m_attacker = nullptr;
    ScrAssembler m_code;
    const char *m_waits = nullptr;
    scr_animscript_member_t m_saved = {};
};

TEST_F(ActorPainTest, APainScriptEndingAtOnceLeavesTheStateOnTheNextThinkAndReportsAtFinish)
{
    Hurt();
    // Time has not moved since the push, so the state holds even though its script is already
    // over.
    EXPECT_TRUE(Actor_IsInPain(m_actor)) << "the pain began this level time";
    EXPECT_EQ(level.time, m_actor->damage.painTime);
    EXPECT_EQ(1, NotifyCount("pain"));
    EXPECT_STREQ("pain", m_actor->debugThinkName);
    EXPECT_TRUE(AttackerKept());
    NextThink();
    EXPECT_FALSE(Actor_IsInPain(m_actor));
    EXPECT_EQ(AIS_EXPOSED, m_actor->state.eState[m_actor->state.stateLevel]);
    EXPECT_FALSE(AttackerKept()) << "reported when the state ended";
}

TEST_F(ActorPainTest, ARunningPainScriptReportsTheAttackerAt500Ms)
{
    // Must be in place before Hurt, whose think starts the script.
    g_scr_data.zombieAnimScripts.pain = {m_waits, 0};
    Hurt();
    ASSERT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    EXPECT_EQ(AI_ANIM_USE_BOTH_DELTAS, m_actor->anim.eAnimMode);
    EXPECT_FALSE(Actor_HasPath(m_actor));
    // Covers the thinks before 500 ms. With an interval of 50, for example, t runs from 50 to 450,
    // and the think after the loop lands on 500.
    for (int t = ACTOR_THINK_INTERVAL; t < 500; t += ACTOR_THINK_INTERVAL) {
        NextThink();
        ASSERT_TRUE(AttackerKept()) << t;
    }
    NextThink();
    EXPECT_TRUE(Actor_IsInPain(m_actor));
    EXPECT_FALSE(AttackerKept()) << "reported at 500 ms";
    EXPECT_EQ(1, NotifyCount("pain")) << "the running script is kept, not restarted";
}

} // namespace
