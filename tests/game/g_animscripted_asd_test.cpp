// "animscripted" on the zombies test map's actor: its state comes from the actor type's
// animation-state definition ("idle" and "walk"), its arguments are checked before anything
// changes, and a living AI is put into its scripted state.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_vm_native.h"
#include "game/actor_test_support.h"
#include "bgame/bg_animstate_defs.h"
#include "game/g_builtin_test_support.h"
#include "game/g_main.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"

namespace {

class AnimScriptedAsdTest : public BuiltinCalls<ZombieGameTest> {
protected:
    void SetUp() override
    {
        BuiltinCalls<ZombieGameTest>::SetUp();
        m_type->SetModel(Actor()->ent);
        // Scripts are off, so the game start left the precached definitions unread.
        BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefServer);
    }
    actor_t *Actor() { return &g_actors[0]; }
    std::string Call(const char *name, std::vector<Arg> args)
    {
        return Method(Actor()->ent->s.number, name, std::move(args)).error;
    }
    int TopState() const
    {
        const ai_state_stack_t &st = g_actors[0].state;
        return st.eSimulatedState[st.simulatedStateLevel];
    }
    static Arg Anim(unsigned int value)
    {
        return [value] { Scr_AddAnim(kInst, value); };
    }
    static Arg Undefined()
    {
        return [] { Scr_AddUndefined(kInst); };
    }
};

TEST_F(AnimScriptedAsdTest, ArgumentsAreRefusedBeforeAnythingChanges)
{
    ASSERT_NE(nullptr, Com_GetServerDObj(Actor()->ent->s.number));
    const int before = TopState();
    struct Case {
        std::vector<Arg> args;
        std::string error; // the start of the error
    };
    const std::vector<Case> cases = {
        {{V(0, 0, 0), V(0, 0, 0), S("fly")}, "ScrCmd_animscriptedInternal: state 'fly' not found in AnimStateDef '"},
        {{V(0, 0, 0), V(0, 0, 0), S("idle"), F(1.5f)},
         "ScrCmd_animscriptedInternal: substate must be either int, string, or unspecified (to select at random)"},
        {{V(0, 0, 0), V(0, 0, 0), S("idle"), I(0), S("fast")},
         "Illegal mode fast for animScripted. Valid modes are normal and deathplant"},
    };
    for (const Case &c : cases) {
        const std::string error = Call("animscripted", c.args);
        EXPECT_EQ(0u, error.find(c.error)) << error;
    }
    EXPECT_EQ(before, TopState());
    EXPECT_EQ(0, Actor()->state.transitionCount);

    game_entity_t *plain = G_Spawn();
    EXPECT_EQ("No model exists.", Method(plain->s.number, "animscripted", {V(0, 0, 0), V(0, 0, 0), S("idle")}).error);
    G_FreeEntity(plain);
}

TEST_F(AnimScriptedAsdTest, ALivingAiEntersItsScriptedStateAndTheSkipRestartFormIsTheSame)
{
    EXPECT_EQ("", Call("animscripted", {V(1, 2, 3), V(0, 90, 0), S("IDLE")})) << "state names in any case";
    EXPECT_EQ(AIS_SCRIPTEDANIM, TopState());
    EXPECT_EQ("", Call("stopanimscripted", {})) << "no scripted-animation record: only the state is left";
    EXPECT_EQ(AIS_EXPOSED, TopState());
    EXPECT_EQ("", Call("stopanimscripted", {}));
    EXPECT_EQ(AIS_EXPOSED, TopState()) << "nothing more to pop";
    EXPECT_EQ("", Call("animscriptedskiprestart", {V(1, 2, 3), V(0, 90, 0), S("walk"), Undefined(), S("deathplant")}));
    EXPECT_EQ(AIS_SCRIPTEDANIM, TopState());
    // A game shut down with the push still queued leaves state behind that a later multiplayer
    // game in the same process trips over: leave the actor as it was.
    EXPECT_EQ("", Call("stopanimscripted", {}));
}

TEST_F(AnimScriptedAsdTest, ADeadAiIsNamedInTheError)
{
    Actor()->Physics.bIsAlive = 0;
    const std::string error = Call("animscripted", {V(0, 0, 0), V(0, 0, 0), S("idle"), S("any")});
    Actor()->Physics.bIsAlive = 1;
    const std::string expected =
        "tried to play a scripted animation on a dead AI; entity " + std::to_string(Actor()->ent->s.number) + " team ";
    EXPECT_EQ(0u, error.find(expected)) << error;
    EXPECT_NE(std::string::npos, error.find("targetname <undefined> classname actor_zombie_test\n")) << error;
    EXPECT_EQ(0, Actor()->state.transitionCount);
}

TEST_F(AnimScriptedAsdTest, AnimRelativeRefusesADeadAiBeforeStarting)
{
    Actor()->Physics.bIsAlive = 0;
    const std::string error = Call("animrelative", {S("done"), V(0, 0, 0), V(0, 0, 0), Anim(1)});
    Actor()->Physics.bIsAlive = 1;
    EXPECT_EQ(0u, error.find("tried to play a scripted animation on a dead AI")) << error;
    EXPECT_EQ(nullptr, Actor()->ent->scrAnimScripted);
    EXPECT_EQ(AI_ANIM_UNKNOWN, Actor()->anim.eAnimMode);
}

} // namespace
