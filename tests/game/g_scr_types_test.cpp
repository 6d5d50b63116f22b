// The type tests, conversions, dvar functions and the score types scripts register.
#include "game/g_builtin_test_support.h"

#include "game/actor.h"
#include "game/g_scr_scoreinfo.h"
#include "qcommon/dvar.h"
#include "support/loc_test_support.h"
#include "support/string_table_builder.h"

namespace {

class TypesTest : public GameBuiltinTest {
protected:
    static void SetUpTestSuite()
    {
        GameBuiltinTest::SetUpTestSuite();
        // Dvar names are interned outside the tests' string pool: the dvars set here exist first.
        Dvar_RegisterString("scr_testQuoted", "", DVAR_EXTERNAL, "test");
        Dvar_RegisterInt("scr_testInt", 0, -100, 100, DVAR_EXTERNAL, "test");
    }
};

class ScoreInfoTest : public GameBuiltinTest {
protected:
    static void SetUpTestSuite()
    {
        GameBuiltinTest::SetUpTestSuite();
        // Registered here, outside the tests' string pool; the tests find the score table in
        // the asset registry as a fast file would give it.
        LocTest_SetFastFiles(false);
        StringTableTest_ForgetTables();
    }
    static void TearDownTestSuite()
    {
        // The suite's tests read without fast files; the process has them on.
        LocTest_SetFastFiles(true);
        GameBuiltinTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        LocTest_SetFastFiles(true);
        // Row 2 scales its XP (column 7) and counts as weapon XP (column 8).
        m_scoreTable.Link();
        ScoreInfo_Reset();
    }
    void TearDown() override
    {
        ScoreInfo_Reset();
        StringTableTest_ForgetTables();
        LocTest_SetFastFiles(false);
        GameBuiltinTest::TearDown();
    }
    StringTableBuilder m_scoreTable{"mp/scoreinfo.csv",
                                    {{"0"}, {"1"}, {"2", "", "", "", "", "", "", "scaled", "weapon"}}};
};

TEST_F(TypesTest, TypeTestsAndConversions)
{
    g_entities[0].r.inuse = 1;
    g_entities[0].health = 100;
    g_entities[1].r.inuse = 1;
    g_entities[1].health = 0;
    struct Case {
        const char *name;
        std::vector<GameBuiltinTest::Arg> args;
        const char *value;
    };
    const Case cases[] = {
        {"isstring", {IS("GAME_X")}, "0"},
        {"isstring", {S("x")}, "1"},
        {"isfloat", {F(1)}, "1"},
        {"isint", {F(1)}, "0"},
        {"isvec", {V(1, 2, 3)}, "1"},
        {"isalive", {E(0)}, "1"},
        {"isalive", {E(1)}, "0"},
        {"isalive", {I(5)}, "0"},
        {"isplayer", {E(0)}, "1"},
        {"isplayer", {E(ENTITYNUM_WORLD)}, "0"},
        {"isplayer", {S("x")}, "0"},
        {"isplayernumber", {I(18)}, "0"},
        {"isplayernumber", {I(-1)}, "0"},
        {"isplayernumber", {I(17)}, "1"},
        {"int", {S("  42abc")}, "42"},
        {"int", {F(-2.7f)}, "-2"},
        {"int", {S("abc")}, "0"},
        {"float", {S("1.5e1x")}, "15f"},
        {"float", {I(3)}, "3f"},
        {"float", {S("nan")}, "0f"},
        {"float", {S("-inf")}, "0f"},
        {"float", {S("1e39")}, "0f"},
        // Decimal text only: a hexadecimal form reads as its leading 0.
        {"float", {S("0x10")}, "0f"},
        {"float", {S(" 0x1p4")}, "0f"},
        {"float", {S("-.5e+1e")}, "-5f"},
        {"float", {S("7.e")}, "7f"},
        {"float", {S("-.e3")}, "0f"},
        {"gettime", {}, "1000"},
        {"getmaxvehicles", {}, "16"},
        {"getvehicletriggerflags", {}, "16"},
        {"getaitriggerflags", {}, "7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Value(c.name, c.args), c.value) << c.name;
    EXPECT_EQ(Value("isarray", {[] { Scr_AddStruct(kInst); }}), "0");
    // A dead actor whose health is still above 0 is not alive.
    actor_t actor = {};
    g_entities[2].r.inuse = 1;
    g_entities[2].health = 50;
    g_entities[2].actor = &actor;
    EXPECT_EQ(Value("isalive", {E(2)}), "0");
    actor.Physics.bIsAlive = 1;
    EXPECT_EQ(Value("isalive", {E(2)}), "1");
    EXPECT_EQ(Value("isai", {E(2)}), "1");
    g_entities[2].actor = nullptr;
    EXPECT_EQ(Error("int", {V(1, 2, 3)}), "cannot cast vector to int");
    EXPECT_EQ(Error("istring", {I(1)}), "cannot cast int to istring");
}

TEST_F(TypesTest, ScriptDvarsCleanTheirValues)
{
    EXPECT_EQ(Error("setdvar", {S("scr_testQuoted"), S("say \"hi\"")}), "");
    const dvar_t *dvar = Dvar_FindVar("scr_testQuoted");
    ASSERT_TRUE(dvar);
    EXPECT_STREQ(Dvar_GetString(dvar), "say 'hi'");
    EXPECT_EQ(Error("setdvar", {S("bad name"), S("1")}), "Dvar bad name has an invalid dvar name");
    EXPECT_EQ(Error("makedvarserverinfo", {S("scr_testQuoted"), S("other")}), "");
    EXPECT_STREQ(Dvar_GetString(dvar), "say 'hi'");
    EXPECT_EQ(Error("setdvarint", {S("scr_testInt"), I(-7)}), "");
    EXPECT_EQ(Dvar_GetInt(Dvar_FindVar("scr_testInt")), -7);
    // Dvars of the code that hold no int take the number as their text.
    const dvar_t *codeFloat = Dvar_RegisterFloat("scr_testCodeFloat", 0.5f, 0.0f, 10.0f, 0, "test float");
    const dvar_t *codeBool = Dvar_RegisterBool("scr_testCodeBool", false, 0, "test bool");
    EXPECT_EQ(Error("setdvarint", {S("scr_testCodeFloat"), I(3)}), "");
    EXPECT_EQ(Dvar_GetFloat(codeFloat), 3.0f);
    EXPECT_EQ(Error("setdvarint", {S("scr_testCodeBool"), I(1)}), "");
    EXPECT_TRUE(Dvar_GetBool(codeBool));
    // String dvar values live outside the test's string pool.
    Dvar_SetFromStringByName("scr_testQuoted", "");
}

TEST_F(ScoreInfoTest, RegisterXPKeepsTheTableSortedAndBounded)
{
    EXPECT_EQ(Error("registerxp", {S("kill"), F(100), I(1), I(2), I(3), I(4), I(5)}),
              "RegisterXP: must take between 2 and 6 parameters");
    EXPECT_EQ(Error("registerxp", {S("Kill"), F(100), I(1), I(2), I(3), I(600)}), "");
    const score_info_t *kill = ScoreInfo_Find("KILL");
    ASSERT_TRUE(kill);
    EXPECT_EQ(kill->xp, 100.0f);
    // Flag B of 2 is not 1: its bit stays clear; row 600 is out of range and stored as 511.
    EXPECT_EQ(kill->flags, SCORE_INFO_FLAG_A | (3u << SCORE_INFO_CATEGORY_SHIFT) | (511u << SCORE_INFO_ROW_SHIFT));
    Error("registerxp", {S("assist"), F(50)});
    EXPECT_EQ(ScoreInfo_Find("assist")->flags, 511u << SCORE_INFO_ROW_SHIFT);
    Error("registerxp", {S("capture"), F(10), I(0), I(1), I(0), I(2)});
    EXPECT_EQ(ScoreInfo_Find("capture")->flags,
              SCORE_INFO_MEDAL | SCORE_INFO_XP_SCALED | SCORE_INFO_WEAPON_XP | (2u << SCORE_INFO_ROW_SHIFT));
    for (int i = ScoreInfo_GetCount(); i < MAX_SCORE_INFO + 1; ++i)
        Error("registerxp", {S("score" + std::to_string(i)), F(1)});
    EXPECT_EQ(ScoreInfo_GetCount(), MAX_SCORE_INFO);
    EXPECT_FALSE(ScoreInfo_Find(("score" + std::to_string(MAX_SCORE_INFO)).c_str()));
    for (int i = 1; i < ScoreInfo_GetCount(); ++i)
        EXPECT_LE(ScoreInfo_Get(i - 1)->hash, ScoreInfo_Get(i)->hash);
}

TEST_F(ScoreInfoTest, EqualHashesKeepBothRecordsInOrder)
{
    // Names compare without case: the second is a hash collision of the first.
    Error("registerxp", {S("plant"), F(1)});
    Error("registerxp", {S("PLANT"), F(2)});
    ASSERT_EQ(ScoreInfo_GetCount(), 2);
    EXPECT_EQ(ScoreInfo_Get(0)->xp, 1.0f);
    EXPECT_EQ(ScoreInfo_Get(1)->xp, 2.0f);
    EXPECT_EQ(ScoreInfo_Find("plant")->xp, 1.0f);
}

} // namespace
