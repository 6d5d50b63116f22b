/*
 * Takes animation state definitions from text to playback: the fixture writes .asd text,
 * BG_PrecacheAnimStateDef records which tree and file belong to an aiType, and
 * BG_LoadAnimStateDefs then parses what was recorded. Queries go through an entity state, whose
 * aiType picks the definition and whose state and sub-state pick the animation. Bad text and
 * exceeded limits raise an error with its text in com_errorMessage, while out-of-range queries
 * return error codes. The records are shared until they are freed, so LoadError frees them before
 * its index is used again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_player_side_support.h"
#include "bgame/bg_test_support.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "support/animstatedef_fixtures.h"
#include "support/engine_env.h"
#include "support/loc_test_support.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// The values follow the order of the names given to FlatList in SetUp, counting from 1: "zm_run"
// is third and so is 3.
enum : int {
    ZM_IDLE = 1,
    ZM_WALK = 2,
    ZM_RUN = 3,
    ZM_ATTACK = 4,
};

class AnimStateDefTest : public BgTest, protected XAnimTestEnv {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        Begin();
        LocTest_SetFastFiles(false);
        for (const char *name : {"zm_idle", "zm_walk", "zm_run", "zm_attack"})
            Load(name, XAnimFileWriter().Frames(11).Looping());
        m_anims = FlatList({"zm_idle", "zm_walk", "zm_run", "zm_attack"});
        m_body.NameBones({"tag_origin"});
    }
    void TearDown() override
    {
        // The definitions go first, while the animations and strings they refer to still exist;
        // the rest undoes SetUp in reverse.
        BG_FreeAnimStateDefs();
        m_body.ReleaseNames();
        LocTest_SetFastFiles(true);
        End();
        BgTest::TearDown();
    }
    void WriteDef(const char *aiType, const std::string &text) { Write(std::string("animstatedefs/") + aiType + ".asd", text); }
    // The drop error of loading text as the definition of aiType index 0; empty when it loads.
    std::string LoadError(const std::string &text)
    {
        WriteDef("zm_test", text);
        BG_PrecacheAnimStateDef(0, m_anims, "zm_test");
        const bool raised = EngineEnv_Raises([&] { BG_LoadAnimStateDefs(Hunk_AllocXAnimPrecache); });
        // Freed whether or not the load raised, so that the next text can be registered under the
        // same index and name.
        BG_FreeAnimStateDefs();
        return raised ? com_errorMessage : "";
    }
    AnimStateDef *LoadGood()
    {
        WriteDef("zm_good", kAnimStateDefGood);
        BG_PrecacheAnimStateDef(7, m_anims, "zm_good");
        BG_LoadAnimStateDefs(Hunk_AllocXAnimPrecache);
        // BG_AnimStateDef_Get looks the definition up by this field. Left at 0 it would miss the
        // record, which sits at index 7.
        m_es.lerp.u.actor.aiType = 7;
        return BG_AnimStateDef_Get(&m_es);
    }
    void SetState(int state, int subState)
    {
        m_es.un2.animState.state = static_cast<int16_t>(state);
        m_es.un2.animState.subState = static_cast<uint8_t>(subState);
    }

    XAnim_s *m_anims = nullptr;
    InMemoryModel m_body{1, "zombie"};
    entity_state_t m_es = {};
};

TEST_F(AnimStateDefTest, AFileWithFlagsNotifiesAndAliasesLoads)
{
    const AnimStateDef *def = LoadGood();
    ASSERT_EQ(3, def->size);
    EXPECT_STREQ("idle", SL_ConvertToString(def->states[0].name)) << "names are lower-cased";
    EXPECT_EQ(ANIMSTATE_FLAG_RESTART, def->states[0].flags);
    EXPECT_STREQ("idle_done", SL_ConvertToString(def->states[0].notify));
    EXPECT_EQ(ANIMSTATE_FLAG_ALIASED | ANIMSTATE_FLAG_MISSING_LEGS, def->states[1].flags);
    EXPECT_STREQ("done", SL_ConvertToString(def->states[2].notify)) << "DONE keeps the default";
    // 0x101 is state 1 with bit 0x100 set on top. With that bit removed, state 1 and sub-state 1
    // lead to zm_run; kept, it would make the index 257, far past the three states.
    SetState(0x100 | 1, 1);
    EXPECT_EQ(ZM_RUN, BG_AnimStateDef_GetAnimIndex(&m_es)) << "the toggle bit is stripped";
    EXPECT_TRUE(BG_AnimStateDef_IsMissingLegs(&m_es));
    EXPECT_EQ(1, BG_AnimStateDef_FindState(&m_es, SL_FindString("move")));
    EXPECT_EQ(ANIMSTATE_ERR_STATE_NOT_FOUND, BG_AnimStateDef_FindState(&m_es, SL_FindString("zm_idle")));
    EXPECT_EQ(5, BG_AnimStateDef_GetSubStateCount(&m_es, SL_FindString("move")));
    // Starts at a value that is no animation, so the 4 seen below must come from the call. With
    // three states, index 3 is the first one refused.
    int anim = -1;
    EXPECT_EQ(1, BG_AnimStateDef_GetAnimAt(&m_es, 2, 0, &anim));
    EXPECT_EQ(ZM_ATTACK, anim);
    EXPECT_EQ(ANIMSTATE_ERR_STATE_INDEX, BG_AnimStateDef_GetAnimAt(&m_es, 3, 0, &anim));
    EXPECT_EQ(ANIMSTATE_ERR_SUBSTATE_INDEX, BG_AnimStateDef_GetAnimAt(&m_es, 0, -1, &anim));
}

TEST_F(AnimStateDefTest, ChoosingASubStateByAliasOrAtRandom)
{
    LoadGood();
    const unsigned int fast = SL_FindString("fast");
    // Six seeds, 1 to 36 in steps of 7. A random pick can only be checked against the permitted
    // results: sub-states 1 and 3 share the alias, and without an alias any of the five may come
    // up.
    for (int32_t seed = 1; seed < 40; seed += 7) {
        int32_t holdrand = seed;
        const int chosen = BG_AnimStateDef_ChooseSubState(&m_es, 1, fast, 0, &holdrand);
        EXPECT_TRUE(chosen == 1 || chosen == 3) << chosen;
        holdrand = seed;
        const int any = BG_AnimStateDef_ChooseSubState(&m_es, 1, 0, -1, &holdrand);
        EXPECT_TRUE(any >= 0 && any < 5) << any;
    }
    int32_t holdrand = 1;
    // With no alias and a sub-state other than -1, the number is taken as the choice itself, and 5
    // is one past the last of state 1.
    EXPECT_EQ(ANIMSTATE_ERR_SUBSTATE_INDEX, BG_AnimStateDef_ChooseSubState(&m_es, 1, 0, 5, &holdrand));
    EXPECT_EQ(ANIMSTATE_ERR_STATE_INDEX, BG_AnimStateDef_ChooseSubState(&m_es, 3, 0, 0, &holdrand));
    // "idle" is in the string table as the name of state 0, so this is a real, non-zero string
    // that no sub-state of state 1 carries as an alias.
    EXPECT_EQ(ANIMSTATE_ERR_ALIAS_NOT_FOUND, BG_AnimStateDef_ChooseSubState(&m_es, 1, SL_FindString("idle"), 0, &holdrand));
}

TEST_F(AnimStateDefTest, EachParseErrorNamesTheFileAndLine)
{
    for (const AnimStateDefBadCase &c : AnimStateDefBadCases()) {
        const std::string expected =
            "\x15" + c.message + ": (file animstatedefs/zm_test.asd, line " + std::to_string(c.line) + ")";
        EXPECT_EQ(expected, LoadError(c.text)) << c.text;
    }
}

TEST_F(AnimStateDefTest, LimitsOfSubStatesStatesAndFiles)
{
    // Both limits are inclusive: 64 sub-states and 256 states load, one more of either raises. An
    // empty file is no error.
    EXPECT_EQ("", LoadError(AnimStateDefManySubStates(64)));
    EXPECT_NE(std::string::npos, LoadError(AnimStateDefManySubStates(65)).find("MAX_ANIMSUBSTATES exceeded (64) in state 'idle'"));
    EXPECT_EQ("", LoadError(AnimStateDefManyStates(256)));
    EXPECT_NE(std::string::npos, LoadError(AnimStateDefManyStates(257)).find("MAX_ANIMSTATES exceeded (256)"));
    EXPECT_EQ("", LoadError(""));
    BG_PrecacheAnimStateDef(0, m_anims, "zm_absent");
    ASSERT_TRUE(EngineEnv_Raises([&] { BG_LoadAnimStateDefs(Hunk_AllocXAnimPrecache); }));
    // The literal is split because a hex escape takes every hex digit that follows it: joined up,
    // the C of "Couldn't" would be read as part of the number.
    EXPECT_STREQ("\x15" "Couldn't load AnimStateDef animstatedefs/zm_absent.asd\n", com_errorMessage);
}

TEST_F(AnimStateDefTest, ANinthDefinitionABadIndexOrALongNameIsRefused)
{
    const char *names[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i, BG_PrecacheAnimStateDef(i, m_anims, names[i]));
    EXPECT_EQ(3, BG_PrecacheAnimStateDef(3, m_anims, "a4")) << "the same pair takes no new record";
    ASSERT_TRUE(EngineEnv_Raises([&] { BG_PrecacheAnimStateDef(9, m_anims, "a9"); }));
    EXPECT_STREQ("BG_PrecacheAnimStateDef: Exceeded max number of animStateDefs (8)\n", com_errorMessage);
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_PrecacheAnimStateDef(255, m_anims, "a1"); }));
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_PrecacheAnimStateDef(-1, m_anims, "a1"); }));
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_PrecacheAnimStateDef(0, m_anims, std::string(45, 'x').c_str()); }));
    // The refused calls leave the earlier records in place: the first pair still finds record 0.
    EXPECT_EQ(0, BG_PrecacheAnimStateDef(0, m_anims, "a1"));
    EXPECT_EQ(nullptr, BG_GetAnimStateDefForAiType(255));
}

TEST_F(AnimStateDefTest, AMultiplayerGamesShutdownReleasesWhatItsScriptsPrecached)
{
    // Multiplayer scripts precache too (precacheanimstatedef): the records point at the level's
    // tree and hold their names, which must not outlive the game.
    ASSERT_FALSE(Com_SessionMode_IsZombiesGame());
    BG_PrecacheAnimStateDef(5, m_anims, "mp_def");
    ASSERT_NE(nullptr, BG_GetAnimStateDefForAiType(5));
    BG_ShutdownEntityAnimStates();
    EXPECT_EQ(nullptr, BG_GetAnimStateDefForAiType(5));
    // 0 means the string is no longer in the table, which shows that the record's hold on its name
    // was given up.
    EXPECT_EQ(0u, SL_FindString("mp_def"));
}

TEST_F(AnimStateDefTest, ALoadedDefinitionPlaysOnAnActorsModelInstance)
{
    LoadGood();
    FakeModelSide side;
    DObjModel model = {};
    model.model = m_body.Get();
    XAnimTree_s *tree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
    side.state.createDObj(&model, 1, tree, 30, -1, nullptr);
    m_es.number = 30;
    SetState(0x100 | 1, 1);
    AnimStateInfo info = {tree, {}};
    BG_AnimStateDef_Update(-1, &m_es, &info);
    // The applied word keeps the 0x100 bit, so the same state sent with that bit changed can be
    // told from the one applied before.
    EXPECT_EQ(1, info.applied.applied);
    EXPECT_EQ(0x101, info.applied.stateWord);
    XAnimUpdateWeightsObj(side.Get(30), 0.2f);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(tree, ZM_RUN));
    SetState(9, 0);
    BG_AnimStateDef_Update(-1, &m_es, &info);
    EXPECT_EQ(0x101, info.applied.stateWord) << "a state outside the definition plays nothing";
    SetState(0x100 | 1, 7);
    BG_AnimStateDef_Update(-1, &m_es, &info);
    EXPECT_EQ(0x101, info.applied.stateWord) << "nor does a sub-state outside it";
    XAnimClearTree(tree);
    side.state.freeDObj(30, -1);
    XAnimFreeTree(tree, XAnimTestTreeFree);
}

TEST_F(AnimStateDefTest, EntitiesPastTheRateTablePlayAtRateOne)
{
    LoadGood();
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    FakeModelSide side;
    DObjModel model = {};
    model.model = m_body.Get();
    XAnimTree_s *tree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
    side.state.createDObj(&model, 1, tree, 70, -1, nullptr);
    m_es.number = 70;
    SetState(2, 0);
    AnimStateInfo info = {tree, {}};
    BG_UpdateEntityAnimState(-1, &m_es, &info);
    // Put back before the checks: the ASSERT below returns from the test on failure and would
    // leave zombies mode on for the tests that follow.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_EQ(2, info.applied.stateWord);
    const unsigned int playing = XAnimFindInfo(tree, ZM_ATTACK);
    ASSERT_NE(0u, playing);
    EXPECT_FLOAT_EQ(1.0f, g_xAnimInfo[playing].state.rate);
    XAnimClearTree(tree);
    side.state.freeDObj(70, -1);
    XAnimFreeTree(tree, XAnimTestTreeFree);
}

} // namespace
