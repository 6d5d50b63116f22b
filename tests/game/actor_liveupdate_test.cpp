// The level editor's live update on the zombies test map's actor: deleting it stops its
// animation script and tells its scripts "death" before the entity goes with its actor.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "game/actor_animscript.h"
#include "game/actor_test_support.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_scr_callbacks.h"
#include "qcommon/com_velmoor.h"
#include "support/scr_bytecode_assembler.h"

namespace {

// Sends editor commands to the map's first actor and reads back what changed in the actor, its
// notifies and the prints. A test registers the entity under an id, puts that id, a kind and a
// block of quoted keys and values into a zeroed command, and passes it to Velmoor_ProcessCommand.
// SetUp replaces the shared pain script with a waiting function and TearDown puts the saved one
// back, so the two must stay paired.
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
        // The pain entry is global and outlives the fixture. Without this copy, later tests could
        // start a script in m_code after it is gone.
        m_saved = g_scr_data.zombieAnimScripts.pain;
        g_scr_data.zombieAnimScripts.pain = {m_code.Pos(waits), 0};
    }
    void TearDown() override
    {
        g_scr_data.zombieAnimScripts.pain = m_saved;
        // Null after a test that deleted the actor. Otherwise the script is stopped here, while
        // m_code still holds its code.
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
    // The pain script waits, so it is still running when the delete arrives; a finished script
    // would leave nothing to stop.
    Actor_AnimPain(m_actor);
    ASSERT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    Velmoor_RegisterObject(9, VELMOOR_OBJECT_ENTITY, m_actor->ent);
    VelmoorCommand command = {};
    command.kind = VELMOOR_CMD_DELETE;
    command.id = 9;
    const std::string text = "{ \"classname\" \"actor_zombie_test\" }";
    // strncpy adds no terminator when the text fills its limit, so the last byte stays the zero
    // from the initialiser.
    std::strncpy(command.text, text.c_str(), sizeof(command.text) - 1);
    // Taken before the command, because m_actor cannot be used to reach the entity once the actor
    // is freed.
    game_entity_t *ent = m_actor->ent;
    Velmoor_ProcessCommand(&command);
    EXPECT_EQ(1, NotifyCount("killanimscript"));
    EXPECT_EQ(1, NotifyCount("death"));
    EXPECT_FALSE(ent->r.inuse) << "the entity is freed, and its actor with it";
    // Keeps TearDown from stopping a script on the deleted actor.
    m_actor = nullptr;
}

// An update of an actor's block writes the keys that name the actor's own fields with their rules;
// read-only fields and names the row does not know are left as they were.
TEST_F(ActorLiveUpdateTest, AnUpdatedActorTakesItsOwnFieldsFromTheBlock)
{
    Velmoor_RegisterObject(11, VELMOOR_OBJECT_ENTITY, m_actor->ent);
    const int species = m_actor->species;
    const int combatmode = m_actor->combat.combatmode;
    VelmoorCommand command = {};
    command.kind = VELMOOR_CMD_SELECT;
    command.id = 11;
    const std::string text = "{ \"classname\" \"actor_zombie_test\" \"accuracy\" \"0.25\" \"pacifistwait\" \"1.5\" "
                             "\"fovcosine\" \"2\" \"isdog\" \"1\" \"aiweapon\" \"rt_weapon\" \"combatmode\" \"sideways\" }";
    std::strncpy(command.text, text.c_str(), sizeof(command.text) - 1);
    // Set just before the command, so the prints searched below are its own.
    MarkPrints();
    Velmoor_ProcessCommand(&command);
    EXPECT_EQ(0.25f, m_actor->accuracy);
    EXPECT_EQ(1500, m_actor->combat.pacifistwait) << "seconds in the block, milliseconds in the actor";
    EXPECT_EQ(1.0f, m_actor->sight.fovcosine) << "held to its range";
    EXPECT_EQ(species, m_actor->species) << "isdog is read-only";
    EXPECT_STREQ("rt_weapon", SL_ConvertToString(m_actor->aiweapon));
    EXPECT_EQ(combatmode, m_actor->combat.combatmode);
    const std::string prints = PrintsSinceMark();
    EXPECT_NE(std::string::npos, prints.find("unknown combat mode 'sideways'")) << prints;

    command.kind = VELMOOR_CMD_UPDATE_SELECTED;
    const std::string ambush = "{ \"classname\" \"actor_zombie_test\" \"combatmode\" \"ambush\" }";
    std::memset(command.text, 0, sizeof(command.text));
    std::strncpy(command.text, ambush.c_str(), sizeof(command.text) - 1);
    Velmoor_ProcessCommand(&command);
    EXPECT_EQ(3, m_actor->combat.combatmode) << "a named field by its name";
    EXPECT_TRUE(m_actor->combat.doingambush);
}

} // namespace
