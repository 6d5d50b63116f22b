// The level editor's live update on the zombies test map's actor: deleting it stops its
// animation script and tells its scripts "death" before the entity goes with its actor.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/actor_animscript.h"
#include "game/actor_test_support.h"
#include "game/g_scr_callbacks.h"
#include "qcommon/com_velmoor.h"
#include "support/scr_bytecode_assembler.h"

namespace {

class ActorLiveUpdateTest : public ZombieGameTest {
protected:
    void SetUp() override
    {
        ZombieGameTest::SetUp();
        Velmoor_Shutdown();
        m_actor = &g_actors[0];
        m_type->SetModel(m_actor->ent);
        WatchNotifies(m_actor->ent);
        const ScrAssembler::Label waits = ActorTest_AddWaitingFunction(m_code);
        m_code.Finish();
        m_saved = g_scr_data.zombieAnimScripts.pain;
        g_scr_data.zombieAnimScripts.pain = {m_code.Pos(waits), 0};
    }
    void TearDown() override
    {
        g_scr_data.zombieAnimScripts.pain = m_saved;
        if (m_actor)
            Actor_KillAnimScript(m_actor);
        Velmoor_Shutdown();
        ZombieGameTest::TearDown();
    }

    actor_t *m_actor = nullptr;
    ScrAssembler m_code;
    scr_animscript_member_t m_saved = {};
};

TEST_F(ActorLiveUpdateTest, ADeletedActorStopsItsScriptAndIsToldDeath)
{
    Actor_AnimPain(m_actor);
    ASSERT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    Velmoor_RegisterObject(9, VELMOOR_OBJECT_ENTITY, m_actor->ent);
    VelmoorCommand command = {};
    command.kind = VELMOOR_CMD_DELETE;
    command.id = 9;
    const std::string text = "{ \"classname\" \"actor_zombie_test\" }";
    std::strncpy(command.text, text.c_str(), sizeof(command.text) - 1);
    game_entity_t *ent = m_actor->ent;
    Velmoor_ProcessCommand(&command);
    EXPECT_EQ(1, NotifyCount("killanimscript"));
    EXPECT_EQ(1, NotifyCount("death"));
    EXPECT_FALSE(ent->r.inuse) << "the entity is freed, and its actor with it";
    m_actor = nullptr;
}

} // namespace
