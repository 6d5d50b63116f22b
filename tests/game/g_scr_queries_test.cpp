// Animation-delta arguments, the game log line, missile settings and the demo and zombies
// builtins through the builtin tables.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "bgame/bg_dvars.h"
#include "cgame/cg_zero_gravity.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "demo/demo.h"
#include "game/g_bot_test_support.h"
#include "game/g_builtin_test_support.h"
#include "game/g_dvars.h"
#include "game/g_log.h"
#include "game/g_missile.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/demo_test_env.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"

namespace {

// Adds to the bot game the argument kinds and the rocket entity that these tests need.
class ScrQueriesTest : public BuiltinCalls<BotGameTest> {
protected:
    // The demo's string dvars keep their texts in the script strings: registered before the
    // tests' fresh pool.
    static void SetUpTestSuite()
    {
        BuiltinCalls<BotGameTest>::SetUpTestSuite();
        DemoTestEnv_Init();
    }
    // An animation value holds its tree's number in the upper 16 bits and the entry within the
    // tree in the lower 16. Anim(0) therefore names tree 0, which the tests use for an animation
    // that no tree holds.
    static Arg Anim(unsigned int value)
    {
        return [value] { Scr_AddAnim(kInst, value); };
    }
    // Pushes an explicit undefined, which is not the same as leaving the argument out.
    static Arg Undefined()
    {
        return [] { Scr_AddUndefined(kInst); };
    }
    // Gives a spawned entity the type and classname of a rocket. Without them the missile methods
    // answer that the entity "is not a rocket".
    game_entity_t *Rocket()
    {
        game_entity_t *ent = G_Spawn();
        ent->s.eType = ET_MISSILE;
        Scr_SetString(&ent->classname, scr_const.rocket);
        return ent;
    }
};

TEST_F(ScrQueriesTest, MoveDeltaTimesAreCheckedEndFirst)
{
    // Both times are out of range here, and the error names the end time, so that one is tested
    // first.
    EXPECT_EQ("end time must be between 0 and 1", Error("getmovedelta", {Anim(0), F(-1), F(1.5f)}));
    // An end time of exactly 1 is allowed, which leaves the start time as the one at fault.
    EXPECT_EQ("start time must be between 0 and 1", Error("getmovedelta", {Anim(0), F(-1), F(1)}));
    // No tree holds the animation: no movement and no turn.
    EXPECT_EQ("(0, 0, 0)", Value("getmovedelta", {Anim(0), F(0.5f)}));
    EXPECT_EQ("0f", Value("getangledelta", {Anim(0)}));
    EXPECT_EQ("non-primitive animation has no concept of length", Error("getanimlength", {Anim(0)}));
}

// Without a tree the start delta is none: the start is the place itself, turned as given.
TEST_F(ScrQueriesTest, StartOfAnAnimationWithoutDeltaIsThePlaceItself)
{
    EXPECT_EQ("(10, 20, 30)", Value("getstartorigin", {V(10, 20, 30), V(0, 90, 0), Anim(0)}));
    // The angles are read back from the text because the yaw may come back with a small rounding
    // error; pitch and roll must be exactly zero.
    float angles[3];
    const std::string text = Value("getstartangles", {V(10, 20, 30), V(0, 90, 0), Anim(0)});
    ASSERT_EQ(3, std::sscanf(text.c_str(), "(%f, %f, %f)", &angles[0], &angles[1], &angles[2])) << text;
    EXPECT_EQ(0.0f, angles[0]);
    EXPECT_NEAR(90.0f, angles[1], 1e-4f);
    EXPECT_EQ(0.0f, angles[2]);
}

// An empty name on either side gives undefined without an error, while a tree name that is given
// but unknown is a script error.
TEST_F(ScrQueriesTest, FindAnimByNameNeedsBothNamesAndAKnownTree)
{
    EXPECT_EQ("undefined", Value("findanimbyname", {S(""), S("idle")}));
    EXPECT_EQ("undefined", Value("findanimbyname", {S("some_tree"), S("")}));
    EXPECT_EQ("Couldn't find animtree no_such_tree\n", Error("findanimbyname", {S("no_such_tree"), S("idle")}));
}

TEST_F(ScrQueriesTest, LogPrintStopsBeforeTheLineWouldOverflow)
{
    // The log's name has to be set before the log is opened.
    Dvar_SetString(g_log, "b7_games.log");
    G_OpenGameLog();
    ASSERT_NE(0, level.logFile);
    // The lengths are chosen around the room in one line: 600 characters fit, another 600 after
    // them do not, and 1024 do not fit after even a short text.
    const std::string a(600, 'a'), b(600, 'b'), c(1024, 'c');
    // Leaving a text out is no script error, so the call gives an empty string and only the file
    // shows what was dropped.
    EXPECT_EQ("", Error("logprint", {S(a), S(b)}));
    EXPECT_EQ("", Error("logprint", {S("100% sure;"), S(c)}));
    EXPECT_EQ("", Error("logprint", {S("done\n")}));
    // The log is closed before the file is read back, so that everything written has reached it.
    G_CloseGameLog();
    Dvar_SetString(g_log, "");
    const std::string text = GameFiles().Read("main/b7_games.log");
    EXPECT_NE(std::string::npos, text.find(a));
    // A run of only 20 letters is searched for, so that a text cut off part of the way would be
    // found too, not just a complete one.
    EXPECT_EQ(std::string::npos, text.find(std::string(20, 'b'))) << "the second text is left out";
    EXPECT_NE(std::string::npos, text.find("100% sure; ")) << "a per cent sign is written as it stands";
    EXPECT_NE(std::string::npos, text.find(" done\n"));
    EXPECT_EQ(std::string::npos, text.find(std::string(20, 'c')));
}

TEST_F(ScrQueriesTest, MissileTargetsCoastingAndTheDroneFlag)
{
    game_entity_t *rocket = Rocket();
    game_entity_t *target = G_Spawn();
    EXPECT_EQ("", Method(rocket->s.number, "missile_settarget", {E(target->s.number), V(1, 2, 3)}).error);
    EXPECT_EQ(target, rocket->missileTargetEnt.ent());
    EXPECT_EQ(2.0f, rocket->missile.targetOffset[1]);
    // An undefined target clears the old one and also sets the offset back to zero; otherwise the
    // offset from the first call would remain.
    EXPECT_EQ("", Method(rocket->s.number, "missile_settarget", {Undefined()}).error);
    EXPECT_FALSE(rocket->missileTargetEnt.isDefined());
    EXPECT_EQ(0.0f, rocket->missile.targetOffset[1]);
    // Coasting is one bit of the status word, set by a nonzero argument and cleared by zero.
    EXPECT_EQ("", Method(rocket->s.number, "setmissilecoasting", {I(1)}).error);
    EXPECT_TRUE(rocket->missile.status & MISSILE_STATUS_COASTING);
    EXPECT_EQ("", Method(rocket->s.number, "setmissilecoasting", {I(0)}).error);
    EXPECT_FALSE(rocket->missile.status & MISSILE_STATUS_COASTING);
    // The target is a plain spawned entity, so both methods must refuse it with the same text.
    const std::string notRocket = "Entity " + std::to_string(target->s.number) + " is not a rocket\n";
    EXPECT_EQ(notRocket, Method(target->s.number, "missile_settarget", {Undefined()}).error);
    EXPECT_EQ(notRocket, Method(target->s.number, "missile_dronesetvisible", {I(1)}).error);
}

TEST_F(ScrQueriesTest, DemoAndGravityBuiltinsOutsideTheirModes)
{
    // These are nine strings where a recording demo takes ten numbers. The call passes only
    // because it returns before it looks at them.
    EXPECT_EQ("", Error("adddemobookmark", {S("x"), S("x"), S("x"), S("x"), S("x"), S("x"), S("x"), S("x"), S("x")}))
        << "no demo records: the arguments are not read";
    // The file id comes as a string, hence the quotes around the 0.
    EXPECT_EQ("\"0\"", Value("getdemofileid", {}));
    EXPECT_EQ(std::to_string(level.startTime), Value("getstarttime", {}));
    const float gravity = Dvar_GetFloat(bg_gravity);
    // Outside a zombies session the call is ignored without an error, so the unchanged dvar is the
    // only evidence.
    EXPECT_EQ("", Error("setgravity", {F(100)}));
    EXPECT_EQ(gravity, Dvar_GetFloat(bg_gravity)) << "only in a zombies session";
}

// While a demo records, the ten arguments go to the footer's bookmark in their order; the tenth
// counts from 22.
TEST_F(ScrQueriesTest, ADemoBookmarkTakesItsTenArgumentsInOrder)
{
    // The dvar and the demo state are global. The results are copied into locals and everything is
    // put back before the first assertion, so that a failing one cannot leave the demo state
    // changed for later tests.
    const bool useFileSystem = Dvar_GetBool(demo_usefilesystem);
    Dvar_SetBool(demo_usefilesystem, true);
    Demo_SetState(DEMO_STATE_RECORDING);
    EXPECT_EQ("", Error("adddemobookmark", {I(1), I(5000), I(4), I(11), I(3), I(77), I(2), I(4000), I(1), I(27)}));
    Demo_SetState(DEMO_STATE_IDLE);
    // Unpacked before Demo_Reset, which comes ahead of the comparisons.
    const DemoBookmarkFields f = Demo_UnpackBookmark(demo.footer.defaultBookmarks[0]);
    const int bookmarks = demo.footer.bookmarkCount;
    Dvar_SetBool(demo_usefilesystem, useFileSystem);
    Demo_Reset();
    ASSERT_EQ(1, bookmarks);
    // The first nine values are stored as given; the tenth was 27 and is stored as 27 - 22 = 5.
    const int expected[] = {1, 5000, 4, 11, 3, 77, 2, 4000, 1, 5};
    const int got[] = {f.type, f.time, f.clientNum1, f.clientNum2, f.value, f.entityNum, f.entityType, f.birthTime, f.flag, f.extra};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expected[i], got[i]) << "argument " << i;
}

// A registered tree 1: its root (entry 0) blends entry 1, a leaf with the notetracks "hit" at
// 0.25 and 0.75 and "step" at 0.5 between them.
class ScrNotetrackTest : public ScrQueriesTest {
protected:
    void SetUp() override
    {
        ScrQueriesTest::SetUp();
        // The two strings are held for the length of the test because the notetracks below store
        // only their numbers; TearDown releases them.
        m_hit = SL_GetString("hit", 0);
        m_step = SL_GetString("step", 0);
        m_notes[0] = {static_cast<uint16_t>(m_hit), 0.25f};
        m_notes[1] = {static_cast<uint16_t>(m_step), 0.5f};
        m_notes[2] = {static_cast<uint16_t>(m_hit), 0.75f};
        m_parts.notify = m_notes;
        m_parts.notifyCount = 3;
        XAnim_s *anims = XAnimTestOneLeafList(&m_block, &m_parts);
        scrAnimPub_t &pub = gScrAnimPub[kInst];
        // The server's tree table is global, so the count and the slot about to be overwritten are
        // saved for TearDown.
        m_savedNum = pub.xanim_num[SCR_XANIM_SERVER];
        m_savedList = pub.xanim_lookup[SCR_XANIM_SERVER][1];
        // The tree goes into slot 1, so the count of 1 makes it the last valid number.
        pub.xanim_num[SCR_XANIM_SERVER] = 1;
        pub.xanim_lookup[SCR_XANIM_SERVER][1] = anims;
    }
    void TearDown() override
    {
        // The table must let go of the list before the fixture is destroyed, as the list is built
        // from the fixture's own members.
        scrAnimPub_t &pub = gScrAnimPub[kInst];
        pub.xanim_num[SCR_XANIM_SERVER] = m_savedNum;
        pub.xanim_lookup[SCR_XANIM_SERVER][1] = m_savedList;
        SL_RemoveRefToString(m_hit);
        SL_RemoveRefToString(m_step);
        ScrQueriesTest::TearDown();
    }
    // Asks for the times of a notetrack on an entry of tree 1. Entry 1, for example, becomes
    // 0x10001: tree 1 in the upper half, entry 1 in the lower.
    std::string Times(unsigned int entry, const char *name)
    {
        return Value("getnotetracktimes", {Anim((1u << 16) | entry), S(name)});
    }

    unsigned int m_hit = 0;
    unsigned int m_step = 0;
    XAnimNotify m_notes[3] = {};
    XAnimParts m_parts = {};
    // Handed to XAnimTestOneLeafList and kept as a member so that it lives as long as the
    // registered tree.
    std::vector<uint8_t> m_block;
    unsigned int m_savedNum = 0;
    XAnim_s *m_savedList = nullptr;
};

// "hit" stands first and third among the notetracks, yet its times get the keys 0 and 1: the keys
// count the matches, not the places in the list. No match gives an empty array rather than
// undefined.
TEST_F(ScrNotetrackTest, NotetrackTimesInListOrderAndEmptyWithoutMatch)
{
    EXPECT_EQ("{0:0.25f, 1:0.75f}", Times(1, "hit"));
    EXPECT_EQ("{0:0.5f}", Times(1, "step"));
    EXPECT_EQ("{}", Times(1, "end"));
    EXPECT_EQ("{}", Times(0, "hit")) << "a blend node has no notetracks";
    EXPECT_EQ("{}", Value("getnotetracktimes", {Anim(0), S("hit")})) << "no tree holds the animation";
    EXPECT_EQ("1", Value("animhasnotetrack", {Anim((1u << 16) | 1), S("step")}));
}

TEST_F(ScrQueriesTest, ZombiesPhysicsOutsideTheZombiesMode)
{
    const vec3_t mins = {0, 0, 0}, maxs = {64, 64, 64};
    ASSERT_TRUE(CG_AddZeroGravityVolume("space", mins, maxs));
    EXPECT_EQ("", Error("zerogravityvolumeon", {S("space")}));
    EXPECT_EQ(0, zero_gravity_volumes[0].on) << "nothing changes in a multiplayer session";
    // The volumes are kept in a global table, so the one added here is removed again.
    CG_ClearZeroGravityVolumes();
    game_entity_t *ent = G_Spawn();
    // Unlike the gravity volume call, which does nothing without a word, this method raises an
    // error, and the entity's bounds stay as they were.
    EXPECT_EQ("Invalid call to SetPhysParams()\n", Method(ent->s.number, "setphysparams", {F(8), F(0), F(40)}).error);
    EXPECT_EQ(0.0f, ent->r.maxs[0]);
}

} // namespace
