// The zombie's scripted-animation state through the actor's think: the entity is marked while
// the state runs, the actor stays while both its scripted animation script and the entity's
// scripted animation go on, and it leaves the state (record freed, mark cleared) when either ends.
#include <gtest/gtest.h>

#include "game/actor_animscript.h"
#include "game/actor_state.h"
#include "game/actor_test_support.h"
#include "game/g_animscripted.h"
#include "game/g_local.h"
#include "game/g_scr_callbacks.h"
#include "game/sentient.h"
#include "support/scr_bytecode_assembler.h"
#include "clientscript/scr_memorytree.h"

namespace {

class ActorScriptedAnimTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent);
        const ScrAssembler::Label waits = ActorTest_AddWaitingFunction(m_code);
        m_code.Finish();
        m_waits = m_code.Pos(waits);
        m_saved = g_scr_data.zombieAnimScripts.scripted;
    }
    void TearDown() override
    {
        g_scr_data.zombieAnimScripts.scripted = m_saved;
        Actor_KillAnimScript(m_actor);
        G_AnimScripted_Free(m_actor->ent);
        ZombieGameTest::TearDown();
    }
    // What "animscripted" leaves: the entity's record and the pushed state, then the think.
    void StartScripted()
    {
        game_entity_t *ent = m_actor->ent;
        ent->scrAnimScripted = static_cast<scr_animscripted_t *>(MT_Alloc(sizeof(scr_animscripted_t), MT_TYPE_ANIMSCRIPTED));
        *ent->scrAnimScripted = {};
        ent->scrAnimScripted->anim = 1;
        ASSERT_TRUE(Actor_PushState(m_actor, AIS_SCRIPTEDANIM));
        Think(ent);
    }
    void NextThink()
    {
        level.time += ACTOR_THINK_INTERVAL;
        Think(m_actor->ent);
    }
    int State() const { return m_actor->state.eState[m_actor->state.stateLevel]; }
    bool Marked() const { return (m_actor->ent->s.lerp.eFlags2 & EF2_ANIM_SCRIPTED) != 0; }

    actor_t *m_actor = nullptr;
    ScrAssembler m_code;
    const char *m_waits = nullptr;
    scr_animscript_member_t m_saved = {};
};

TEST_F(ActorScriptedAnimTest, TheActorStaysWhileItsScriptAndAnimationRunAndLeavesWhenTheAnimationEnds)
{
    g_scr_data.zombieAnimScripts.scripted = {m_waits, 0};
    m_actor->flags |= ACTOR_FLAG_PUSHABLE;
    StartScripted();
    EXPECT_EQ(AIS_SCRIPTEDANIM, State());
    EXPECT_TRUE(Marked());
    EXPECT_STREQ("animscripted", m_actor->debugThinkName);
    EXPECT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    EXPECT_FALSE(m_actor->flags & ACTOR_FLAG_PUSHABLE);
    EXPECT_FALSE(Actor_HasPath(m_actor));
    NextThink();
    EXPECT_EQ(AIS_SCRIPTEDANIM, State()) << "both still run";

    // The entity's animation ended (its motion step freed the record).
    G_AnimScripted_Free(m_actor->ent);
    NextThink();
    EXPECT_EQ(AIS_EXPOSED, State());
    EXPECT_FALSE(Marked());
}

TEST_F(ActorScriptedAnimTest, AScriptedScriptThatIsNotRunningEndsTheStateAndFreesTheRecord)
{
    // Without a scripted animation script the state cannot hold the actor.
    g_scr_data.zombieAnimScripts.scripted = {nullptr, 0};
    StartScripted();
    EXPECT_EQ(AIS_EXPOSED, State());
    EXPECT_FALSE(Marked());
    EXPECT_EQ(nullptr, m_actor->ent->scrAnimScripted) << "the finish gives the record back";
}

} // namespace
