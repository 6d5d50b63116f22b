// The expression language through command text: operators, compile and evaluation errors, the
// message limit, the limits of the program, the stack and the scratch buffer, and the built-in
// functions of the value, math and constant families.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "leaderboard/lb_calc.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/csv_string_table.h"
#include "support/files_test_support.h"
#include "stringed/stringed_hooks.h"
#include "support/loc_test_support.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_lookups.h"
#include "ui/ui_localvars.h"
#include "universal/com_filters.h"
#include "win32/win_critsect.h"

namespace {

// Holds the time that TestClock reports. It moves only when a test changes it, so the message
// limit can be checked at exact instants without waiting.
int s_testTime;
int TestClock()
{
    return s_testTime;
}

// Gives each test a known clock value and calls Expression_Shutdown both before and after it, so
// the message burst of one test is not meant to count against the next.
class Expressions : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        Expression_Init();
        Expression_Shutdown();
        // Set before the clock is installed, so the first reading through TestClock is already the
        // fixed value.
        s_testTime = 100000;
        Sys_SetTestClock(TestClock);
    }
    void TearDown() override
    {
        // The hook is shared by the whole test program; left in place, it would go on serving the
        // frozen s_testTime to later tests.
        Sys_SetTestClock(nullptr);
        Expression_Shutdown();
        UILocalVars_Shutdown();
    }
    // The text an argument in parentheses becomes, and what the evaluation printed.
    static std::string Eval(const std::string &text, std::string *printed = nullptr, int scratchSize = 3072)
    {
        alignas(4) static char scratch[EXPRESSION_SCRATCH_SIZE];
        FilesPrintCapture prints;
        const char *cursor = text.c_str();
        // Kept as a std::string because the static scratch buffer is used again by the next call.
        const std::string result = Expression_EvaluateRuntimeText(0, nullptr, &cursor, scratch, scratchSize);
        if (printed)
            *printed = prints.Stop();
        return result;
    }
};

// One row of a table-driven test. The message is looked for as a substring, and a null message
// means that the output is not checked at all, not that it must be empty. A null result is allowed
// only in the value function table, whose loop tests for it.
struct Case {
    const char *text;
    const char *result;
    const char *message; // printed text, or null when nothing need be printed
};

TEST_F(Expressions, OperatorsAndErrorsGiveTheirTexts)
{
    // Several rows differ from C. Division gives a float even for whole numbers, so 8/4 is
    // 2.000000. A shift count wraps at 32: 33 acts as 1, and 5 << 1 is 10. The operators || and &&
    // group from left to right, so 1 || 0 && 0 is (1 || 0) && 0, which is 0. With a text operand +
    // joins, while * and - read a number from it, and "x" counts as 0. Text comparison ignores
    // case.
    const std::vector<Case> cases = {
        {"(7/2)", "3.500000", nullptr},
        {"(1/0)", "1.000000", nullptr},
        {"(5 << 33)", "10", nullptr},
        {"(1 || 0 && 0)", "0", nullptr},
        {"(1 2)", "", "stray operands in expression\n"},
        {"((1), 2)", "", "Incorrect number of results in expression\n"},
        {"(1+2)", "3", nullptr},
        {"(7%2)", "1", nullptr},
        {"(-7 % 2)", "-1", nullptr},
        {"(2.5 % 2)", "1", nullptr},
        {"(\"abc\" + 1)", "abc1", nullptr},
        {"(1 + \"2\")", "12", nullptr},
        {"(\"2\" * 3)", "6", nullptr},
        {"(\"abc\" == \"ABC\")", "1", nullptr},
        {"(0.5 && 1)", "1", nullptr},
        {"(-5)", "-5", nullptr},
        {"(3 - -2)", "5", nullptr},
        {"(- -5)", "", "missing parameter inside function or parenthesis"},
        {"(!!1)", "", "missing parameter inside function or parenthesis"},
        {"(1+2", "", "Unknown token ''"},
        {"(1 ++ 2)", "", "Unknown token '++'"},
        {"(2.0)", "2", nullptr},
        {"(2.5)", "2.500000", nullptr},
        {"(abc)", "abc", nullptr},
        {"(1 (2))", "", "1(...\n"},
        {"(1 > 0.5)", "1", nullptr},
        {"(~1.9)", "-2", nullptr},
        {"(-16 >> 2)", "-4", nullptr},
        {"(6 & 3 | 8)", "10", nullptr},
        {"(\"x\" - 1)", "-1", nullptr},
        {"(8 /4)", "2.000000", nullptr},
        {"(8 \\ 4)", "", "Unknown token '\\'"},
        {"(-\"x\")", "", "trying to negate a string: x"},
        {"(1; 2)", "1", nullptr},
        {"(\xFFuiscript_debug\xFF == 0)", "0", nullptr},
    };
    for (const Case &c : cases) {
        std::string printed;
        EXPECT_EQ(c.result, Eval(c.text, &printed)) << c.text;
        // A rejected expression gives an empty text, so only the message tells which error was
        // met.
        if (c.message) {
            EXPECT_NE(std::string::npos, printed.find(c.message)) << c.text << "\n" << printed;
        }
    }
}

TEST_F(Expressions, CompileErrorsPrintTheirLineThenTheSource)
{
    std::string printed;
    EXPECT_EQ("", Eval("(1 ++ 2)", &printed));
    // Compares the whole output, so the file name, the line number, the colour codes and the
    // echoed source are all fixed by this test.
    EXPECT_EQ("^1runtime:0 - Expression Error: Unknown token '++'\n^1Error: (1 ++ 2)\n", printed);
    EXPECT_EQ("1", Eval("(1))", &printed));
    EXPECT_EQ("", printed) << "the ')' closing the first '(' ends the expression";
}

TEST_F(Expressions, AProgramStoredWithStringOffsetsRunsOnceRelocated)
{
    alignas(4) static char scratch[EXPRESSION_SCRATCH_SIZE];
    char filename[] = "stored";
    ExpressionStatement statement{};
    statement.filename = filename;
    const char *text = "(\"ab\" + \"cd\" + 1)";
    // The entries and texts are used after compiling, so the scratch buffer has to live as long as
    // the statement does. There is no Com_FreeExpressionRecord call here, unlike in the dvar test,
    // which compiles with a null buffer.
    ASSERT_TRUE(Expression_Compile(&text, &statement, scratch, sizeof(scratch)));
    // As a stored program holds them: each text as its offset from the start of the entries.
    const uintptr_t base = reinterpret_cast<uintptr_t>(statement.entries);
    int strings = 0;
    for (int i = 0; i < statement.numEntries; ++i) {
        Operand &operand = statement.entries[i].data.operand;
        // The entry type is tested first, since dataType means something only for an operand. The
        // constant 1 is an operand but not a string, so it stays as it is.
        if (statement.entries[i].type != EET_OPERAND || operand.dataType != VAL_STRING)
            continue;
        operand.internals.stringVal =
            reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(operand.internals.stringVal) - base);
        ++strings;
    }
    // Proves that both "ab" and "cd" were turned into offsets; with none converted, the final
    // comparison would say nothing about relocation.
    ASSERT_EQ(2, strings);
    // Until this call the string operands hold offsets rather than usable pointers, so the
    // statement must not be evaluated earlier.
    Expression_RelocateStrings(&statement);
    EXPECT_STREQ("abcd1", Expression_EvaluateToString(0, nullptr, &statement));
}

TEST_F(Expressions, MoreThanTenMessagesInABurstAreDropped)
{
    std::string printed;
    // The clock stands still through the loop, and all eleven messages are expected to appear; the
    // next one is the first to be dropped.
    for (int i = 0; i < 11; ++i) {
        Eval("(1 2)", &printed);
        EXPECT_NE(std::string::npos, printed.find("stray operands")) << i;
    }
    // One message is still refused 4999 after the burst. The second step brings the total to
    // 10000, and there a message must come through again.
    s_testTime += 4999;
    Eval("(1 2)", &printed);
    EXPECT_EQ(std::string::npos, printed.find("stray operands")) << printed;
    s_testTime += 5001;
    Eval("(1 2)", &printed);
    // Evaluation errors put the source name in parentheses after "Expression Error", whereas
    // compile errors put it in front.
    EXPECT_NE(std::string::npos, printed.find("^1Expression Error (runtime:0): stray operands")) << printed;
}

TEST_F(Expressions, ProgramStackAndScratchLimitsRejectTheExpression)
{
    // 81 numbers and 80 additions make 161 operands and operators, past the limit of 150 entries.
    std::string longSum = "(1";
    for (int i = 0; i < 80; ++i)
        longSum += "+1";
    longSum += ")";
    std::string printed;
    EXPECT_EQ("", Eval(longSum, &printed));
    EXPECT_NE(std::string::npos, printed.find("more than 150 program entries")) << printed;

    // 61 values waiting for their additions.
    std::string deep = "(";
    for (int i = 0; i < 60; ++i)
        deep += "1+(";
    deep += "1" + std::string(60, ')') + ")";
    EXPECT_EQ("", Eval(deep, &printed));
    EXPECT_NE(std::string::npos, printed.find("more than 60 values")) << printed;
    // The largest depth that still works: 59 nested additions hold exactly 60 values, and their
    // sum is 60.
    std::string fits = "(";
    for (int i = 0; i < 59; ++i)
        fits += "1+(";
    fits += "1" + std::string(59, ')') + ")";
    EXPECT_EQ("60", Eval(fits));

    // The constant alone has 20 characters and a terminator, which cannot fit in 16 bytes.
    EXPECT_EQ("", Eval("(\"a long text constant\" + 1)", &printed, 16));
    EXPECT_NE(std::string::npos, printed.find("does not fit")) << printed;
}

TEST_F(Expressions, DvarFunctionsReadEachTypeAndKeepTheHandle)
{
    Dvar_RegisterFloat("t_exprFloat", 2.7f, 0.0f, 10.0f, 0, "");
    Dvar_RegisterInt("t_exprInt", 5, 0, 10, 0, "");
    // The float 2.7 is cut to 2, not rounded. The name may be bare or quoted, and the case of the
    // function name does not matter.
    EXPECT_EQ("2", Eval("(DvarInt(t_exprFloat))"));
    EXPECT_EQ("2", Eval("(DVARINT(\"t_exprFloat\"))"));
    // The value of an int dvar comes through unchanged, as 5 and not as 1.
    EXPECT_EQ("5", Eval("(dvarbool(t_exprInt))"));
    EXPECT_EQ("2.700000", Eval("(DvarFloat(t_exprFloat))"));
    EXPECT_EQ("", Eval("(DvarString(t_exprMissing))"));

    // The first evaluation turns the name constant into the dvar's handle.
    char filename[] = "test";
    ExpressionStatement statement{};
    statement.filename = filename;
    const char *text = "(DvarInt(t_exprLater) + 1)";
    ASSERT_TRUE(Expression_Compile(&text, &statement, nullptr, 0));
    // The dvar does not exist yet and reads as 0, so the sum is 1. The same compiled statement
    // must see the value once the dvar is registered: 41 + 1 is 42.
    EXPECT_EQ("1", std::string(Expression_EvaluateToString(0, nullptr, &statement)));
    Dvar_RegisterInt("t_exprLater", 41, 0, 100, 0, "");
    EXPECT_EQ("42", std::string(Expression_EvaluateToString(0, nullptr, &statement)));
    // Evaluation rewrites the program in place, so a compiled statement cannot be treated as
    // read-only.
    EXPECT_EQ(VAL_DVAR, statement.entries[0].data.operand.dataType);
    EXPECT_EQ(EET_RESOLVED, statement.entries[1].type);
    // The name is a local array and must not be released with the record, so the pointer is
    // cleared first.
    statement.filename = nullptr;
    Com_FreeExpressionRecord(&statement);
}

TEST_F(Expressions, ValueFunctionsFormatAndCompute)
{
    // The 64-bit functions are unsigned: 1 - 2 wraps to 18446744073709551615, and a zero divisor
    // gives an empty text. Choose clamps its index, so 0 and -1 pick the first value and 9 the
    // last. SecondsAsCountdown takes thousandths: 61234 is 61.234 seconds, shown as 1:01.2. Both
    // min and max answer with a float even for whole numbers. Int("7x") reads the leading 7 and
    // Int(2.9) drops the fraction, giving 9.
    const std::vector<Case> cases = {
        {"(Add64(\"9223372036854775807\", \"1\"))", "9223372036854775808", nullptr},
        {"(Sub64(\"1\", \"2\"))", "18446744073709551615", nullptr},
        {"(Div64(\"7\", \"0\"))", "", nullptr},
        {"(Mul64(\"4294967296\", 3))", "12884901888", nullptr},
        {"(Add64(\"1\"))", "", "Binary operator function Add64() needs 2 operand parameters. Got 1"},
        {"(FormatFloat(2.0, 2))", "", "Usage: FormatFloat( value, precision, width )"},
        {"(FormatFloat(2.5, 2))", "2.50", nullptr},
        {"(FormatFloat(2.5, 1, 6))", "   2.5", nullptr},
        {"(FormatFloat(2.5, -1))", "2.500000", nullptr},
        {"(FormatFloat(2.5, 1, -6))", "2.5   ", nullptr},
        {"(FormatFloat(2.5, 2, 100000))", nullptr, nullptr},
        {"(ApproxEquals(1, 1.05, 0.1))", "1", nullptr},
        {"(ApproxEquals(1, 2))", "0", "Expected at least 3 parameters to approxEquals"},
        {"(Int(\"7x\") + Int(2.9))", "9", nullptr},
        {"(String(1.5))", "1.500000", nullptr},
        {"(Float(3))", "3.000000", nullptr},
        {"(min(3, 1.5, \"2\"))", "1.500000", nullptr},
        {"(max(4))", "4.000000", nullptr},
        {"(Choose(0, 10, 20, 30))", "10", nullptr},
        {"(Choose(9, 10, 20, 30))", "30", nullptr},
        {"(Choose(-1, 10, 20))", "10", nullptr},
        {"(Select(\"0\", 1, \"two\"))", "two", nullptr},
        {"(SecondsAsCountdown(-5))", " 0:00", nullptr},
        {"(SecondsAsCountdown(61234, 1))", " 1:01.2", nullptr},
        {"(FormatNumberWithCommas(-1))", "18,446,744,073,709,551,615", nullptr},
        {"(FormatNumberWithCommas(1000))", "1,000", nullptr},
        {"(GetFloatAsFormattedString(3.14159, 2))", "3.14", nullptr},
        {"(GetFloatAsFormattedString(1.5, 100000))", nullptr, nullptr},
        {"(ToUpper(\"abc\"))", "ABC", nullptr},
        {"(ToOrdinal(13))", "", "Could not translate integer to ordinal: 13"},
        {"(TableLookup(\"t.csv\", 0, \"x\", 1, 2))", "", "Expected 4 params to function StringTableLookup, found 5"},
        {"(GetMaxControllerCount())", "1", nullptr},
        {"(GetClanMOTD())", "", nullptr},
        {"(IsClanOwner(1))", "0", nullptr},
        {"(GetItemPrice(1))", "", "stray operands in expression\n"},
        {"(GetRecentUnlockedPerkSlots())", "", "At the end of EvaluateExpression, we have no operands!"},
        {"(INVALID)", "INVALID", nullptr},
    };
    for (const Case &c : cases) {
        std::string printed;
        const std::string result = Eval(c.text, &printed);
        // The rows with a width or precision of 100000 have no expected text; they only require
        // that the call returns.
        if (c.result) {
            EXPECT_EQ(c.result, result) << c.text;
        }
        if (c.message) {
            EXPECT_NE(std::string::npos, printed.find(c.message)) << c.text << "\n" << printed;
        }
    }
}

TEST_F(Expressions, TableLookupsReadFastFileTables)
{
    CsvStringTable table("mp/expr_test.csv", "a,1,x\nb,2,y\nb,3,z");
    // Column 0 is searched without regard to case, and the first matching row wins: "B" finds
    // b,2,y, whose column 2 is y.
    EXPECT_EQ("y", Eval("(TableLookup(\"mp/expr_test.csv\", 0, \"B\", 2))"));
    // Further column and value pairs narrow the search: column 0 must be b and column 1 must be 3,
    // which leaves the third row. This is why a call with five parameters is refused in the value
    // function test.
    EXPECT_EQ("z", Eval("(TableLookup(\"mp/expr_test.csv\", 0, \"b\", 1, 3, 2))"));
    EXPECT_EQ("x", Eval("(TableLookupGetColumnValueForRow(\"mp/expr_test.csv\", 0, 2))"));
    // A row or column outside the table gives an empty text.
    EXPECT_EQ("", Eval("(TableLookupGetColumnValueForRow(\"mp/expr_test.csv\", -4, 99))"));
    LocTest_SetFastFiles(false);
    EXPECT_EQ("", Eval("(TableLookup(\"mp/expr_test.csv\", 0, \"b\", 2))"));
    // The switch outlives this test, so it is put back. The checks above are EXPECTs, which do not
    // return early and skip this line.
    LocTest_SetFastFiles(true);
}

TEST_F(Expressions, LocalVariablesReadThroughTheUiContext)
{
    // The index has to match the 0 that Eval passes, or the expressions would not see these
    // variables.
    UILocalVarContext *context = UILocalVars_GetContext(0);
    ASSERT_NE(nullptr, context);
    UILocalVars_SetString(UILocalVars_FindOrCreate(context, "ui_text"), "3.5");
    UILocalVars_SetFloat(UILocalVars_FindOrCreate(context, "ui_float"), 0.1234567890123f);
    // The text "3.5" is converted on reading: 3 as an int, and 1 as a bool because it is not zero.
    EXPECT_EQ("3", Eval("(LocalVarInt(\"ui_text\"))"));
    EXPECT_EQ("1", Eval("(LocalVarBool(\"ui_text\"))"));
    EXPECT_EQ("0.123457", Eval("(LocalVarString(\"ui_float\"))"));
    EXPECT_EQ("0", Eval("(LocalVarInt(\"ui_missing\"))"));
    std::string printed;
    // An unquoted 5 is an int and not a name, so it is reported and the result falls back to 0.
    EXPECT_EQ("0", Eval("(LocalVarInt(5))", &printed));
    EXPECT_NE(std::string::npos, printed.find("Must use a string as the name of a localVar, not a Int")) << printed;
}

TEST_F(Expressions, CommandTextEvaluatesWhereTheConsoleTokenizes)
{
    Cmd_TokenizeString("set t (7/2) (1+1)x");
    // The closing parenthesis ends its argument, so the x directly behind (1+1) becomes an
    // argument of its own and the count is five.
    ASSERT_EQ(5, Cmd_Argc());
    EXPECT_STREQ("3.500000", Cmd_Argv(2));
    EXPECT_STREQ("2", Cmd_Argv(3));
    EXPECT_STREQ("x", Cmd_Argv(4));
    // Balances Cmd_TokenizeString above, so the arguments of this test do not stay on the stack.
    Cmd_PopArgs();

    // Text from the network is taken literally.
    SV_Cmd_TokenizeString("say (DvarString(rcon_password))");
    ASSERT_EQ(2, SV_CmdArgCount());
    // The parentheses still group the text into one argument, but evaluating it would replace it
    // with the value of the dvar.
    EXPECT_STREQ("(DvarString(rcon_password))", SV_Cmd_Argv(1));
    SV_Cmd_EndTokenizedString();
}

TEST_F(Expressions, OffTheMainThreadAnExpressionIsPassedOverAndGivesNothing)
{
    std::string result = "unset";
    std::string rest;
    FilesPrintCapture prints;
    // The lambda writes to result and rest by reference, so the join must come before they are
    // read. It has its own scratch buffer rather than the static one in Eval.
    std::thread worker([&] {
        alignas(4) char scratch[64];
        const char *text = "(DvarString(rcon_password)) next";
        result = Expression_EvaluateRuntimeText(0, nullptr, &text, scratch, sizeof(scratch));
        rest = text ? text : "<end>";
    });
    worker.join();
    EXPECT_EQ("", result);
    // The cursor must pass the outer closing parenthesis, not the inner one, so that the caller
    // can go on with the text that follows.
    EXPECT_EQ(" next", rest);
    EXPECT_TRUE(prints.Saw("expressions are evaluated on the main thread only")) << prints.Text();
}

TEST_F(Expressions, LeaderboardCalcColumnsTakeTheIntOfTheExpression)
{
    int value = -1;
    // 7 * 3 + 0.9 is 21.9, which is cut to 21. The second call shows that the parentheses are
    // optional and that a semicolon may end the expression.
    EXPECT_TRUE(Live_EvaluateLeaderboardCalcColumn(0, "#calc  (7 * 3 + 0.9)", &value));
    EXPECT_EQ(21, value);
    EXPECT_TRUE(Live_EvaluateLeaderboardCalcColumn(0, "#calc 2 + 2;", &value));
    EXPECT_EQ(4, value);
    // Only the "#calc" prefix is accepted; other column texts return false.
    EXPECT_FALSE(Live_EvaluateLeaderboardCalcColumn(0, "#delta kills", &value));
    EXPECT_FALSE(Live_EvaluateLeaderboardCalcColumn(0, "kills", &value));
}

TEST_F(Expressions, ClassBonusRowsNarrowColumnByColumn)
{
    // Without stats every loadout item reads as "": only empty cells match it.
    CsvStringTable table("mp/classbonus_test.csv", "stats,primary,secondary\n0,,\n5,,\n7,<none>,\n9,,m16|ak47");
    std::string printed;
    {
        FilesPrintCapture prints;
        EXPECT_EQ(5, Expression_GetClassBonus(table.Table(), 0, "customclass1"));
        printed = prints.Stop();
    }
    EXPECT_NE(std::string::npos, printed.find("DDL:Error getting player stat value for primary.")) << printed;
    CsvStringTable noDefault("mp/classbonus_nodefault.csv", "stats,primary\n5,");
    // This table has no row for 0, and the result is 0 even though the empty cell of row 5 would
    // match.
    EXPECT_EQ(0, Expression_GetClassBonus(noDefault.Table(), 0, "customclass1"));
}

// Stands outside the fixture, so it has to call FilesTest_InitBase itself and runs on the normal
// clock.
TEST(ExpressionStatsPath, TooDeepAPathFailsWithTheLimit)
{
    FilesTest_InitBase();
    OperandList list{};
    // Nine elements are one more than the limit. Each is a valid int, so only the length can be
    // the cause of the failure.
    list.operandCount = 9;
    for (int i = 0; i < 9; ++i) {
        list.operands[i].dataType = VAL_INT;
        list.operands[i].internals.intVal = 0;
    }
    ddlState_t state{};
    state.arrayIndex = -1;
    FilesPrintCapture prints;
    EXPECT_FALSE(Expression_WalkDDLPath(&list, &state, 0));
    EXPECT_TRUE(prints.Saw("DDL: path should be at most 8 element deep")) << prints.Text();
    // A path of one element passes the length check and reaches the type check, where the float is
    // refused.
    list.operandCount = 1;
    list.operands[0].dataType = VAL_FLOAT;
    EXPECT_FALSE(Expression_WalkDDLPath(&list, &state, 0));
    EXPECT_TRUE(prints.Saw("DDL: Expected strings or integers only.")) << prints.Text();
}

// "LocString" joins its references with the reference byte and puts numbers after the number
// byte: the translator assembles the message.
TEST_F(Expressions, LocStringAssemblesItsPiecesIntoOneMessage)
{
    SEH_InitLanguage();
    LocTest_SetFastFiles(true);
    // Clears entries left by earlier tests before linking the two used here; the same call at the
    // end keeps these from reaching later tests.
    LocTest_ForgetAssets();
    LocTest_LinkLocalize("MENU_LOC_HELLO", "Hello &&1!");
    LocTest_LinkLocalize("MENU_LOC_NAME", "World");
    LocTest_SetDvar("loc_translate", "1");
    const struct {
        const char *text, *result;
    } cases[] = {
        {"(LocString(\"MENU_LOC_HELLO\", \"MENU_LOC_NAME\"))", "Hello World!"},
        {"(LocString(\"@MENU_LOC_HELLO\", 5))", "Hello 5!"},
        {"(LocString(\"MENU_LOC_NAME\"))", "World"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, Eval(c.text)) << c.text;
    LocTest_ForgetAssets();
}

} // namespace
