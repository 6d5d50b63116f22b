// Actor methods about animation: the anim-state definition family on the test type's "idle" and
// "walk" states, custom animation scripts, the look-at's order of calls and the aim weights.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/scr_bytecode_assembler.h"
#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_state.h"
#include "game/actor_animscript.h"
#include "game/actor_methods_test_support.h"
#include "game/actor_state.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "bgame/bg_factions.h"
#include "game/g_scr_actor_methods.h"
#include "game/g_animscripted.h"
#include "game/g_player_model.h"
#include "game/g_scr_anim.h"
#include "clientscript/scr_memorytree.h"
#include "xanim/xanim.h"
#include "game/sentient.h"

namespace {

// Runs actor script methods against an actor whose anim-state definitions have been read, so the
// tests can name real states such as "idle" and "walk". Tests that need the definitions unread, or
// don't use them, take the base fixture instead. Most tests go through Text, which passes script
// arguments to a method and gives back its result as text, with the script error in the last
// parameter.
class ActorAnimMethodsTest : public ActorMethodsTest {
protected:
    void SetUp() override
    {
        // The base fixture starts the game and precaches the definitions, so it has to run before
        // they are read.
        ActorMethodsTest::SetUp();
        // Scripts are off, so the game start left the precached definitions unread.
        BG_LoadAnimStateDefs(Hunk_AllocAnimStateDefServer);
    }
    // A script function that waits on, as the value a method takes.
    VariableValue WaitingFunction()
    {
        // The function is assembled on the first call and its position kept, so each value handed
        // out in a test refers to the same code and can be compared with m_waits.
        if (!m_waits) {
            const ScrAssembler::Label waits = ActorTest_AddWaitingFunction(m_code);
            m_code.Finish();
            m_waits = m_code.Pos(waits);
        }
        VariableValue func = {};
        func.type = VAR_FUNCTION;
        func.u.codePosValue = m_waits;
        return func;
    }
    ScrAssembler m_code;
    // Null until WaitingFunction has run, so a test calls that before it stores m_waits or
    // compares against it.
    const char *m_waits = nullptr;
};

// The rows share one actor and run in order, so a row can depend on the state an earlier one left.
// "set walk" comes first: the getters without arguments then answer "walk", sub-state "0" and a
// length of one second. Moving or removing that row changes what they return.
TEST_F(ActorAnimMethodsTest, TheAnimStateDefinitionFamilyReadsAndSetsTheEntitysState)
{
    struct Row {
        const char *what;
        std::vector<VariableValue> args;
        void (*method)(scr_entref_t);
        std::string result;
        // Empty when the call should succeed; rows that expect an error have an empty result
        // instead.
        std::string error;
    };
    const std::string def = "in AnimStateDef 'zombie_test'";
    const std::vector<Row> rows = {
        {"set walk", {Str("walk")}, ActorCmd_SetAnimStateFromASD, "0", ""},
        {"current state", {}, ActorCmd_GetAnimStateFromASD, "walk", ""},
        {"current sub-state", {}, ActorCmd_GetAnimSubStateFromASD, "0", ""},
        {"count", {Str("idle")}, ActorCmd_GetAnimSubStateCountFromASD, "1", ""},
        {"has idle", {Str("idle")}, ActorCmd_HasAnimStateFromASD, "1", ""},
        {"has run", {Str("run")}, ActorCmd_HasAnimStateFromASD, "0", ""},
        {"walk lasts its second", {}, ActorCmd_GetAnimLengthFromASD, "1.000000", ""},
        {"length by state", {Str("idle"), Int(0)}, ActorCmd_GetAnimLengthFromASD, "1.000000", ""},
        {"no notetrack", {Str("end_of_nothing")}, ActorCmd_GetAnimHasNotetrackFromASD, "0", ""},
        {"unknown state", {Str("run")}, ActorCmd_SetAnimStateFromASD, "",
         "ActorCmd_SetAnimStateFromASD: state 'run' not found " + def},
        {"sub-state index", {Str("walk"), Int(3)}, ActorCmd_SetAnimStateFromASD, "",
         "ActorCmd_SetAnimStateFromASD: subStateIndex '3' not found in state 'walk' " + def},
        {"alias", {Str("walk"), Str("fast")}, ActorCmd_SetAnimStateFromASD, "",
         "ActorCmd_SetAnimStateFromASD: subStateAlias 'fast' not found in state 'walk' " + def},
        {"float sub-state", {Str("walk"), Float(1.5f)}, ActorCmd_SetAnimStateFromASD, "",
         "ActorCmd_SetAnimStateFromASD: substate must be either int, string, or unspecified (to select at random)"},
        {"index for a getter of aliases", {Str("walk"), Int(0)}, ActorCmd_GetAnimSubStateFromASD, "",
         "ActorCmd_GetAnimSubStateFromASD: substate must be string"},
        {"one argument", {Str("walk")}, ActorCmd_GetAnimFromASD, "",
         "ActorCmd_GetAnimFromASD: improper param count, must be 0 or 2"},
        {"string sub-state", {Str("walk"), Str("x")}, ActorCmd_GetAnimLengthFromASD, "",
         "ActorCmd_GetAnimLengthFromASD: substate must be int"},
        {"notetrack count", {Str("walk"), Str("x")}, ActorCmd_GetAnimHasNotetrackFromASD, "",
         "ActorCmd_GetAnimHasNotetrackFromASD: improper param count, must be 1 or 3"},
        {"missing sub-state", {Str("walk"), Int(2)}, ActorCmd_GetAnimFromASD, "",
         "ActorCmd_GetAnimFromASD: subStateIndex '2' not found in state 'walk' " + def},
    };
    for (const Row &row : rows) {
        // Declared inside the loop so that a row that raises nothing is compared with an empty
        // text, not with the error of the row before.
        std::string error;
        EXPECT_EQ(row.result, Text(row.args, row.method, &error)) << row.what;
        EXPECT_EQ(row.error, error) << row.what;
    }
    int state = 0;
    int subState = 0;
    Actor_GetAnimState(&m_actor->ent->s, &state, &subState);
    // The toggle bit is masked off because it is not part of the state's index. What remains is 1,
    // the index of "walk", whether or not the bit is set.
    EXPECT_EQ(1, state & ~ANIM_STATE_TOGGLEBIT) << "the errors left walk set";
}

TEST_F(ActorAnimMethodsTest, AnActorWithoutADefinitionGetsTheErrorNotAnAssertion)
{
    // A dog outside the zombies mode has no anim-state definition.
    int16_t &aiType = m_actor->ent->s.lerp.u.actor.aiType;
    // aiType is a reference into the entity, so the change below reaches the actor at once. The
    // checks in between are EXPECTs, which don't leave the test, so the restore at the end is
    // reached even when one fails and teardown sees the original type.
    const int16_t saved = aiType;
    aiType = 200;
    std::string error;
    Text({}, ActorCmd_GetAnimStateFromASD, &error);
    EXPECT_EQ("ActorCmd_GetAnimStateFromASD: the actor has no AnimStateDef", error);
    Text({Str("walk")}, ActorCmd_SetAnimStateFromASD, &error);
    EXPECT_EQ("ActorCmd_SetAnimStateFromASD: the actor has no AnimStateDef", error);
    aiType = saved;
}

// Built on the base fixture on purpose: ActorAnimMethodsTest reads the definitions in its SetUp,
// and this error could then not occur.
TEST_F(ActorMethodsTest, ADefinitionThatWasNeverLoadedIsAnErrorNotAnAssertion)
{
    // Precached but never read (this fixture's game start has its scripts off): no states.
    std::string error;
    for (auto method : {ActorCmd_GetAnimStateFromASD, ActorCmd_GetAnimSubStateFromASD}) {
        Text({}, method, &error);
        // Only the shared part of the message is searched for, since the text before the colon
        // differs between the two methods.
        EXPECT_NE(std::string::npos, error.find(": the actor's AnimStateDef zombie_test is not loaded")) << error;
    }
}

TEST_F(ActorMethodsTest, ScriptModelTreesGoToTheServersList)
{
    // The game's tree 1 (its actors'); the client side keeps a list of its own.
    std::string error;
    // The builtin takes no entity, so a lambda without captures gives it the signature that Call
    // expects and drops the entity reference.
    Call({Int(1)}, [](scr_entref_t) { GScr_ScriptModelsUseAnimTree(); }, &error);
    EXPECT_EQ("", error);
    EXPECT_EQ(1, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_SERVER));
    EXPECT_EQ(0, BG_GetScriptMoverAnimTreeCount(SCRIPTMOVER_SIDE_CLIENT));
}

TEST_F(ActorMethodsTest, AnActorCannotTargetItself)
{
    std::string error;
    Call({Ent(m_actor->ent)}, ActorCmd_SetEntityTarget, &error);
    EXPECT_EQ("an actor cannot target itself", error);
    // The refusal comes before the target is stored, so the actor is left without a script target.
    EXPECT_FALSE(m_actor->sentient->scriptTargetEnt.isDefined());
}

// An explicit undefined sub-state and a missing one must take the same path. No think runs and
// level.time does not move between the two calls, so both choose under the same conditions. "idle"
// has a single sub-state, so the index is 0 either way.
TEST_F(ActorAnimMethodsTest, AnUndefinedSubStateIsChosenTheSameWayAtTheSameTime)
{
    const std::string first = Text({Str("idle"), VariableValue{}}, ActorCmd_SetAnimStateFromASD);
    EXPECT_EQ("0", first);
    EXPECT_EQ(first, Text({Str("idle")}, ActorCmd_SetAnimStateFromASD));
    EXPECT_EQ("0", Text({Str("idle")}, ActorCmd_GetAnimSubStateFromASD));
}

TEST_F(ActorAnimMethodsTest, AnimCustomPlaysTheFunctionWhenTheCustomStateStarts)
{
    const VariableValue func = WaitingFunction();
    m_type->SetModel(m_actor->ent);
    WatchNotifies(m_actor->ent);
    std::string error;
    // The first function is the animation script and the second its end function. Both are the
    // same code here, so m_waits is the expected position for either.
    Text({func, func}, ActorCmd_AnimCustom, &error);
    EXPECT_EQ("", error);
    // The method changes only the simulated state stack. The actor's real state follows in the
    // next think, which is why eState is checked only after Think.
    EXPECT_EQ(AIS_CUSTOMANIM, m_actor->state.eSimulatedState[m_actor->state.simulatedStateLevel]);
    EXPECT_EQ(m_waits, m_actor->anim.customEndFunc);
    EXPECT_FALSE(Actor_IsAnimScriptRunning(m_actor)) << "nothing plays inside the calling script";

    // Lifts the actor off the ground so that gravity has a fall to show; the height is kept to
    // compare with the one after the think.
    m_actor->ent->r.currentOrigin[2] += 40.0f;
    const float raised = m_actor->ent->r.currentOrigin[2];
    Think(m_actor->ent);
    EXPECT_EQ(AIS_CUSTOMANIM, m_actor->state.eState[m_actor->state.stateLevel]);
    EXPECT_EQ(1, NotifyCount("begin_custom_anim"));
    EXPECT_STREQ("animcustom", m_actor->debugThinkName);
    EXPECT_EQ(AI_ANIM_USE_BOTH_DELTAS, m_actor->anim.eAnimMode);
    EXPECT_EQ(1, m_actor->anim.bUseGoalWeight) << "the custom script plays on the goal weights";
    EXPECT_EQ(level.time, m_actor->state.lastPreThinkTime);
    EXPECT_LT(m_actor->ent->r.currentOrigin[2], raised) << "the animation's move ran, with gravity";
    ASSERT_NE(nullptr, m_actor->anim.pAnimScriptFunc);
    EXPECT_EQ(m_waits, m_actor->anim.pAnimScriptFunc->func);
    EXPECT_STREQ("<custom>", SL_ConvertToString(m_actor->anim.pAnimScriptFunc->name));
    EXPECT_TRUE(Actor_IsAnimScriptRunning(m_actor));
    // Killing the script hands customEndFunc over as the next script to run.
    Actor_KillAnimScript(m_actor);
    EXPECT_EQ(m_waits, m_actor->anim.AnimScriptSpecific.func) << "its end function runs once it ends";
}

// The walk the scripts chose while a custom or scripted animation holds the actor plays on its
// model from the state's next think, not only once the actor is back in its exposed state.
TEST_F(ActorAnimMethodsTest, AStateChosenDuringACustomOrScriptedAnimationReachesTheModel)
{
    const VariableValue func = WaitingFunction();
    // The thinks run as inside the game's frame, with its shared animation state current, and
    // the animation system as the engine's start-up leaves it for models that animate.
    struct InFrame {
        // The member initialisers run before the constructor body, so these two record the game as
        // it was before the animation system is started below.
        scr_animscript_member_t saved = g_scr_data.zombieAnimScripts.scripted;
        bool hadAnimStrings = XAnimGetEndNoteName() != 0;
        game_entity_t *animated = nullptr;
        InFrame()
        {
            XAnim_Init();
            XAnim_InitStrings();
            bgs = &level_bgs;
            G_BindPlayerModelHooks(&level_bgs);
        }
        // A destructor does the clean-up because a failed ASSERT returns from the test early, and
        // the shared pointer, the script entry and the animation system must be put back then too.
        ~InFrame()
        {
            bgs = nullptr;
            g_scr_data.zombieAnimScripts.scripted = saved;
            // The actor's tree goes before the animation system does.
            if (animated)
                G_FreeEntity(animated);
            // Shuts the animation system down only if it was not already running before this test.
            if (!hadAnimStrings)
                XAnim_Shutdown();
        }
    } inFrame;
    // Gives the scripted state a function to play. It is set after inFrame has saved the old
    // entry, which the destructor restores.
    g_scr_data.zombieAnimScripts.scripted = {m_waits, 0};
    game_entity_t *ent = m_actor->ent;
    m_type->SetModel(ent, kZombieEyedModel);
    // From here on the destructor frees the entity, and with it the animation tree the model
    // brought.
    inFrame.animated = ent;
    const struct {
        const char *what;
        aistateEnum_t state;
        // Puts the actor into the row's state: the custom row through the script method, the
        // scripted row by pushing the state directly.
        std::function<void()> enter;
    } rows[] = {
        {"custom", AIS_CUSTOMANIM, [&] { Text({func, func}, ActorCmd_AnimCustom); }},
        {"scripted", AIS_SCRIPTEDANIM,
         [&] {
             ent->scrAnimScripted =
                 static_cast<scr_animscripted_t *>(MT_Alloc(sizeof(scr_animscripted_t), MT_TYPE_ANIMSCRIPTED));
             *ent->scrAnimScripted = {};
             ent->scrAnimScripted->anim = 1;
             // A failed ASSERT here returns from the lambda only; the state check after the next
             // think is what stops the test.
             ASSERT_TRUE(Actor_PushState(m_actor, AIS_SCRIPTEDANIM));
         }},
    };
    for (const auto &row : rows) {
        // Starts each row from "idle". The first row ends with "walk" set, and without this the
        // second would not show a change.
        EXPECT_EQ("0", Text({Str("idle")}, ActorCmd_SetAnimStateFromASD)) << row.what;
        row.enter();
        level.time += ACTOR_THINK_INTERVAL;
        Think(ent);
        ASSERT_EQ(row.state, m_actor->state.eState[m_actor->state.stateLevel]) << row.what;
        EXPECT_EQ("0", Text({Str("walk")}, ActorCmd_SetAnimStateFromASD)) << row.what;
        // Read after "walk" was set, so this is the index of the walk animation in the actor's
        // tree.
        const unsigned int walk = static_cast<unsigned int>(BG_AnimStateDef_GetAnimIndex(&ent->s));
        const unsigned int before = XAnimFindInfo(ent->pAnimTree, walk);
        // Setting the state must not touch the model yet. The walk is either absent from the tree
        // (0) or, as may be left over from the first row, present with no goal weight. The test
        // for 0 comes first so that no missing entry is looked up.
        EXPECT_TRUE(!before || XAnimGetInfo(before)->state.goalWeight == 0.0f) << row.what;

        level.time += ACTOR_THINK_INTERVAL;
        Think(ent);
        // The actor must still be in the held state; otherwise the walk could have been started by
        // the exposed state and the weight below would prove nothing.
        ASSERT_EQ(row.state, m_actor->state.eState[m_actor->state.stateLevel]) << row.what << " still holds";
        const unsigned int after = XAnimFindInfo(ent->pAnimTree, walk);
        ASSERT_NE(0u, after) << row.what;
        EXPECT_EQ(1.0f, XAnimGetInfo(after)->state.goalWeight) << row.what;

        // Leaves the state and thinks once more, so the next row enters its own state from the
        // exposed one.
        Actor_PopState(m_actor);
        level.time += ACTOR_THINK_INTERVAL;
        Think(ent);
        EXPECT_EQ(AIS_EXPOSED, m_actor->state.eState[m_actor->state.stateLevel]) << row.what << " ended";
    }
}

TEST_F(ActorAnimMethodsTest, LookAtNeedsItsNodesAndAimWeightsLandInTheEntity)
{
    const float *o = m_actor->ent->r.currentOrigin;
    std::string error;
    Text({Vec(kServer, o[0] + 100, o[1], o[2])}, ActorCmd_SetLookAt, &error);
    EXPECT_EQ("LookAt Called without setLookAtAnimNodes being called first.", error);
    EXPECT_EQ(0, m_actor->lookAt.active);
    VariableValue anim = {};
    anim.type = VAR_ANIMATION;
    anim.u.animValue = 0xFFFF;
    // All three animations are outside the actor's tree, so the call fails and nodesSet stays 0,
    // which keeps the look-at unavailable.
    Text({anim, anim, anim}, ActorCmd_SetLookAtAnimNodes, &error);
    EXPECT_EQ("animation is not in the entity's animation tree", error);
    EXPECT_EQ(0, m_actor->lookAt.nodesSet);

    Text({Float(30.0f), Float(60.0f), Float(0.0f)}, ActorCmd_SetLookAtYawLimits, &error);
    EXPECT_EQ(30.0f, m_actor->lookAt.yawLimit[0]);
    EXPECT_EQ(60.0f, m_actor->lookAt.yawLimit[1]);

    // The first weight is left and right, the second up and down. Both arrive unchanged, the
    // negative one included.
    Text({Float(0.25f), Float(-0.5f)}, ActorCmd_SetAimAnimWeights);
    EXPECT_EQ(0.25f, m_actor->ent->s.un2.animState.fAimLeftRight);
    EXPECT_EQ(-0.5f, m_actor->ent->s.un2.animState.fAimUpDown);

    EXPECT_EQ("1", Text({Int(0)}, ActorCmd_PredictAnim));
    // The state is compared with its own earlier value, so the check holds whatever state the
    // actor was in.
    const int16_t state = m_actor->ent->s.un2.animState.state;
    Text({Str("move_run")}, ActorCmd_SetAnimState);
    EXPECT_EQ(state, m_actor->ent->s.un2.animState.state) << "the definitions choose the anims in the zombies mode";
}

} // namespace
