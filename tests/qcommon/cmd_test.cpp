/*
 * Exercises the console command layer: splitting text into arguments, queuing and running buffered
 * lines, looking up commands, and running script files. Test commands registered with the engine
 * append their arguments to g_runs, so a test feeds in text, runs it and compares g_runs with the
 * lines it expects to have run, in order. Messages and asserts are checked through capture
 * objects, which have to exist before the call they observe. The command list, the buffer and the
 * argument levels are global, so the fixtures reset the buffer and the levels around each of their
 * tests, while registered commands stay linked from one test to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qcommon/cmd.h"
#include "support/engine_test_env.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"

namespace {

// Pushes one argument level, copies its arguments out and pops it again, so the level is balanced
// and the result outlives the pools. A limit of 0 stands for all pointers still free in the pool:
// with 500 of 512 in use the limit passed on is 12.
std::vector<std::string> Tokens(const char *text, bool evaluate = true, int limit = 0)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    Cmd_PushArgsInternal(args, limit ? limit : MAX_TOKENS_SIZE - args->totalUsedArgvPool, -1, 0, nullptr, text,
                         evaluate);
    std::vector<std::string> out;
    for (int i = 0; i < Cmd_Argc(); ++i)
        out.push_back(Cmd_Argv(i));
    Cmd_PopArgs();
    return out;
}

using Args = std::vector<std::string>;

// Every run of a test command, as its arguments.
std::vector<Args> g_runs;

// Copies the arguments while the command's level is still on top; once the line has been run,
// Cmd_Argv refers to an outer level or to none.
void RecordCommand()
{
    Args args;
    for (int i = 0; i < Cmd_Argc(); ++i)
        args.push_back(Cmd_Argv(i));
    g_runs.push_back(args);
}

int g_serverRuns;
std::string g_serverArg;

// Reads its argument through SV_Cmd_Argv, because a server command gets its arguments in the
// server store and not in the thread's console store.
void ServerCommand()
{
    ++g_serverRuns;
    g_serverArg = SV_Cmd_Argv(1);
}

// The engine links these caller-owned records into its command list, so they need static storage:
// a record on a test's stack would leave a dangling link behind.
cmd_function_t g_recordCmd;
cmd_function_t g_serverConsoleCmd;
cmd_function_t g_serverCmd;

// Gives each test an empty buffer, no argument levels, no pending wait and an empty g_runs. The
// test commands are registered once per process and are never removed here.
class CmdFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        CmdTest_Init();
        Cbuf_Init();
        Cmd_ResetArgs();
        cmd_wait = 0;
        g_runs.clear();
        g_serverRuns = 0;
        // The look-up guards against registering the name again in the next test, which would
        // print an "already defined" message.
        if (!Cmd_FindCommand("testrec"))
            Cmd_AddCommand("testrec", RecordCommand, &g_recordCmd);
        if (!Cmd_FindCommand("testsv")) {
            // testsv takes two records: the console one carries Cbuf_AddServerText_f as a marker,
            // and the server one holds the function that does the work.
            Cmd_AddCommand("testsv", Cbuf_AddServerText_f, &g_serverConsoleCmd);
            Cmd_AddServerCommand("testsv", ServerCommand, &g_serverCmd);
        }
    }
    // Text a test leaves queued (the overflow cases fill the buffer) would run in a later test's
    // first Cbuf_Execute.
    void TearDown() override
    {
        Cmd_ResetArgs();
        Cbuf_Init();
        cmd_wait = 0;
    }
};

} // namespace

// Each case goes through Tokens with evaluation on. The table pins down the separators, the quotes
// and the comment forms, including input that ends before its quote or comment is closed.
TEST(CmdArgs, TokenizerCases)
{
    CmdTest_Init();
    struct Case {
        const char *text;
        Args expected;
    };
    // A quote opens a string only at the start of an argument: wo"rd stays one word, while "ab"cd
    // gives ab and cd. Bytes 0x14 to 0x16 belong to a word, but 0x1b separates like a blank. The
    // literals are split after the hex escapes because an escape takes in every hex digit that
    // follows: "\x14b" would be read as one number.
    const Case cases[] = {
        {"set a \"b c\" d", {"set", "a", "b c", "d"}},
        {"say \"x\\\"y\" \"a\\b\"", {"say", "x\"y", "a\\b"}},
        {"word//comment here", {"word"}},
        {"/* skipped */ word", {"word"}},
        {"/* never closed word", {}},
        {"wo\"rd", {"wo\"rd"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"  \t  ", {}},
        {"a\x14" "b\x15" "c\x16" "d", {"a\x14" "b\x15" "c\x16" "d"}},
        {"a\tb\rc\x1b" "d", {"a", "b", "c", "d"}},
        {"\x01glyph\x1f", {"\x01glyph\x1f"}},
        {"\"unterminated quote", {"unterminated quote"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tokens(c.text), c.expected) << c.text;
}

// The argument that reaches the limit is the unparsed remainder of the text. With limit 2, a is
// parsed as usual and the second argument keeps its quotes and even the // that would otherwise
// start a comment.
TEST(CmdArgs, LimitTakesTheRestVerbatim)
{
    CmdTest_Init();
    EXPECT_EQ(Tokens("a b c d", true, 2), (Args{"a", "b c d"}));
    EXPECT_EQ(Tokens("a \"b\" // c", true, 2), (Args{"a", "\"b\" // c"}));
}

// An index past the count yields an empty string rather than null, so a command may read a missing
// argument without checking Cmd_Argc first.
TEST(CmdArgs, EmptyLineHasNoArguments)
{
    CmdTest_Init();
    Cmd_TokenizeString("   ");
    EXPECT_EQ(Cmd_Argc(), 0);
    EXPECT_STREQ(Cmd_Argv(0), "");
    EXPECT_STREQ(Cmd_Argv(5), "");
    // A line without arguments still occupies a level, so it needs its pop like any other.
    Cmd_PopArgs();
}

// The evaluate flag decides whether a parenthesised expression is computed. Switched off, (1 + 2)
// is split at its blanks into three plain arguments.
TEST(CmdArgs, EvaluationOnlyForConsoleText)
{
    CmdTest_Init();
    // Console text: an expression becomes its value, an unknown reference keeps its at sign.
    EXPECT_EQ(Tokens("echo (1 + 2) @MENU_X"), (Args{"echo", "3", "@MENU_X"}));
    // Text from outside is never evaluated.
    EXPECT_EQ(Tokens("echo (1 + 2) @MENU_X", false), (Args{"echo", "(1", "+", "2)", "@MENU_X"}));
    // A reference longer than 47 characters continues as the next argument.
    const std::string ref = "@" + std::string(50, 'r');
    // The reference has 51 characters, the at sign included, and so splits into 47 and 4.
    EXPECT_EQ(Tokens(ref.c_str()), (Args{ref.substr(0, 47), ref.substr(47)}));
}

// Levels form a stack: Cmd_Argc and Cmd_Argv see the innermost one, and a pop brings back the one
// below untouched.
TEST(CmdArgs, NestedLevelsKeepOuterArguments)
{
    CmdTest_Init();
    Cmd_ResetArgs();
    CmdAssertCapture asserts;
    Cmd_TokenizeString("outer one two");
    Cmd_TokenizeString("inner x");
    EXPECT_EQ(Cmd_Argc(), 2);
    EXPECT_STREQ(Cmd_Argv(0), "inner");
    Cmd_PopArgs();
    EXPECT_EQ(Cmd_Argc(), 3);
    EXPECT_STREQ(Cmd_Argv(2), "two");
    Cmd_PopArgs();
    // Each pop returns what its level took from both pools, so balanced pushes and pops end at
    // zero. A remainder here would shrink the room for every later line.
    EXPECT_EQ(Cmd_GetThreadArgs()->totalUsedArgvPool, 0);
    EXPECT_EQ(Cmd_GetThreadArgs()->totalUsedTextPool, 0);
    EXPECT_EQ(asserts.Count(), 0);
}

// nesting is the index of the current level, -1 when there is none, so the eight levels are 0 to
// 7. The ninth push asserts and leaves the index at 7 instead of stepping past the array.
TEST(CmdArgs, NinthLevelAsserts)
{
    CmdTest_Init();
    Cmd_ResetArgs();
    CmdAssertCapture asserts;
    for (int i = 0; i < CMD_MAX_NESTING; ++i)
        Cmd_TokenizeString("level");
    EXPECT_EQ(asserts.Count(), 0);
    Cmd_TokenizeString("ninth");
    EXPECT_TRUE(asserts.Saw("args->nesting doesn't index CMD_MAX_NESTING"));
    EXPECT_EQ(Cmd_GetThreadArgs()->nesting, CMD_MAX_NESTING - 1);
    // Drops all eight levels at once; leaving them would make the next push assert.
    Cmd_ResetArgs();
}

// Both pools are driven past their size, the pointer pool by the number of words and the text pool
// by the length of one word. The input is cut to fit and no assert fires.
TEST(CmdArgs, PoolsNeverOverflow)
{
    CmdTest_Init();
    Cmd_ResetArgs();
    CmdAssertCapture asserts;
    // 700 words: the limit of "everything left" makes the 512th argument hold the rest.
    std::string many;
    // The 700 words exceed the 512 pointers by 188, so both ways of setting the limit below run
    // into the end of the pool.
    for (int i = 0; i < 700; ++i)
        many += "w ";
    Cmd_TokenizeString(many.c_str());
    EXPECT_EQ(Cmd_Argc(), MAX_TOKENS_SIZE);
    Cmd_PopArgs();
    // No limit at all: the tokenization is cut at the pointer pool.
    Cmd_PushArgsInternal(Cmd_GetThreadArgs(), 0, -1, 0, nullptr, many.c_str(), false);
    EXPECT_EQ(Cmd_Argc(), MAX_TOKENS_SIZE);
    Cmd_PopArgs();
    // 9,000 characters of text stay inside the 8,192-character pool.
    const std::string longWord(9000, 'x');
    Cmd_TokenizeString(longWord.c_str());
    EXPECT_EQ(Cmd_Argc(), 1);
    EXPECT_LE(Cmd_GetThreadArgs()->totalUsedTextPool, CMD_TEXT_POOL_SIZE - 2);
    // The word of 9,000 characters is cut to 8,190, two short of the pool size.
    EXPECT_EQ(std::string(Cmd_Argv(0)).size(), static_cast<size_t>(CMD_TEXT_POOL_SIZE - 2));
    Cmd_PopArgs();
    EXPECT_EQ(asserts.Count(), 0);
}

// Shifting drops arguments from the front, which is how a prefix such as "if 1" can be taken off:
// five arguments become three and say moves to index 0.
TEST(CmdArgs, ShiftAndJoin)
{
    CmdTest_Init();
    Cmd_TokenizeString("if 1 say hello world");
    Cmd_ShiftArgs(2, Cmd_GetThreadArgs());
    EXPECT_EQ(Cmd_Argc(), 3);
    EXPECT_STREQ(Cmd_Argv(0), "say");
    // Eight bytes hold seven characters and the terminator, so "hello world", joined from index 1
    // on, is cut to "hello w".
    char buffer[8];
    Cmd_ArgsBuffer(1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "hello w");
    // Shifting by more than the three arguments left stops at zero. The level itself remains and
    // must still be popped, and the pop has to give back all five pointers, not just those that
    // survived the shifts.
    Cmd_ShiftArgs(10, Cmd_GetThreadArgs());
    EXPECT_EQ(Cmd_Argc(), 0);
    Cmd_PopArgs();
    EXPECT_EQ(Cmd_GetThreadArgs()->totalUsedArgvPool, 0);
}

// Holds a console level and a server level open at the same time to show that neither overwrites
// the other. Server text is not evaluated, so (x) and @y arrive as written.
TEST(CmdArgs, ServerStoreIsSeparate)
{
    CmdTest_Init();
    Cmd_TokenizeString("client side");
    SV_Cmd_TokenizeString("server (x) @y");
    EXPECT_EQ(SV_CmdArgCount(), 3);
    EXPECT_STREQ(SV_Cmd_Argv(1), "(x)");
    char buf[4];
    SV_Cmd_ArgvBuffer(0, buf, sizeof(buf));
    EXPECT_STREQ(buf, "ser");
    EXPECT_STREQ(Cmd_Argv(1), "side");
    SV_Cmd_EndTokenizedString();
    Cmd_PopArgs();
}

// A semicolon or a line end closes a command, except that a semicolon inside quotes is text. The
// empty line between the two carriage returns runs nothing.
TEST_F(CmdFixture, LineSplitting)
{
    CmdPrintCapture prints;
    Cbuf_AddText(0, "testrec \"a;b\" c;testrec d\ntestrec \"e\nf\"\r\rtestrec g");
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 4u);
    EXPECT_EQ(g_runs[0], (Args{"testrec", "a;b", "c"}));
    EXPECT_EQ(g_runs[1], (Args{"testrec", "d"}));
    // A newline ends the line even inside quotes; the rest is a line of its own.
    EXPECT_EQ(g_runs[2], (Args{"testrec", "e"}));
    // The tail of the split string is the word f", whose quote is kept because it does not start
    // the word; hence the doubled quote in the message.
    EXPECT_TRUE(prints.Saw("Unknown command \"f\"\""));
    EXPECT_EQ(g_runs[3], (Args{"testrec", "g"}));
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

// A line longer than a command line holds is refused whole, never cut into a head and a tail
// that both run; the lines around it run. Text of a file names the file and the line.
TEST_F(CmdFixture, ALongLineIsRefusedWholeAndTheLinesAroundItRun)
{
    // The prefix "testrec " has 8 characters, so the lines are exactly 5,000 and 4,095 long: one
    // well over the limit, the other the longest that still runs.
    const std::string longLine = "testrec " + std::string(5000 - 8, 'x');
    const std::string exact = "testrec " + std::string(4095 - 8, 'y');
    Cbuf_AddText(0, ("testrec a;" + longLine + "\n" + exact + "\ntestrec b").c_str());
    CmdPrintCapture prints;
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[0], (Args{"testrec", "a"}));
    EXPECT_EQ(g_runs[1][1].size(), 4095u - 8u);
    EXPECT_EQ(g_runs[2], (Args{"testrec", "b"}));
    EXPECT_TRUE(prints.Saw("A command line of 5000 characters is longer than 4095 and is not run\n")) << prints.Text();
    EXPECT_FALSE(prints.Saw("Unknown command"));

    g_runs.clear();
    prints.Clear();
    Cbuf_ExecuteText(("testrec c\r\n\ntestrec d;" + longLine + ";testrec e").c_str(), 0, 0, nullptr, "long.cfg");
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[2], (Args{"testrec", "e"}));
    EXPECT_TRUE(prints.Saw("long.cfg, line 3: a command line of 5000 characters is longer than 4095 and is not run\n"))
        << prints.Text();
}

// The prefix p0, in either case, is dropped before the command is looked up. p1 is not recognised
// as a prefix and stays part of the name, so that line is unknown. The second and third pieces
// begin with a semicolon because Cbuf_AddText joins texts without a separator.
TEST_F(CmdFixture, ClientPrefix)
{
    Cbuf_AddText(0, "p0testrec a");
    Cbuf_AddText(0, ";P0testrec b");
    CmdPrintCapture prints;
    Cbuf_AddText(0, ";p1testrec c");
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[1], (Args{"testrec", "b"}));
    EXPECT_TRUE(prints.Saw("Unknown command \"p1testrec\""));

    g_runs.clear();
    // The prefix is also accepted when the line comes with no valid local client.
    Cmd_ExecuteLine(INVALID_LOCAL_CLIENT, 0, nullptr, "p0testrec z", false);
    ASSERT_EQ(g_runs.size(), 1u);
}

// Adding accepts at most CMD_BUFFER_SIZE - 1 characters. A text that does not fit is refused
// whole, so cmdsize stays as it was and no partial command is left to run.
TEST_F(CmdFixture, OverflowAtExactSize)
{
    CmdPrintCapture prints;
    const std::string fill(CMD_BUFFER_SIZE - 1, 'a');
    Cbuf_AddText(0, fill.c_str());
    EXPECT_FALSE(prints.Saw("Cbuf_AddText: overflow\n"));
    EXPECT_EQ(cmd_textArray[0].cmdsize, CMD_BUFFER_SIZE - 1);
    Cbuf_AddText(0, "b");
    EXPECT_TRUE(prints.Saw("Cbuf_AddText: overflow\n"));
    EXPECT_EQ(cmd_textArray[0].cmdsize, CMD_BUFFER_SIZE - 1);

    Cbuf_Init();
    prints.Clear();
    const std::string exact(CMD_BUFFER_SIZE, 'a');
    Cbuf_AddText(0, exact.c_str());
    EXPECT_TRUE(prints.Saw("Cbuf_AddText: overflow\n"));
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);

    // Insertion needs room for the text and its newline.
    Cbuf_InsertText(0, fill.c_str());
    EXPECT_FALSE(prints.Saw("Cbuf_InsertText overflowed\n"));
    EXPECT_EQ(cmd_textArray[0].cmdsize, CMD_BUFFER_SIZE);
    Cbuf_Init();
    Cbuf_AddText(0, "x");
    Cbuf_InsertText(0, fill.c_str());
    EXPECT_TRUE(prints.Saw("Cbuf_InsertText overflowed\n"));
    EXPECT_EQ(cmd_textArray[0].cmdsize, 1);
}

// The inserted text has no newline of its own. Cbuf_InsertText supplies one, otherwise both texts
// would run as a single command.
TEST_F(CmdFixture, InsertTextRunsFirst)
{
    Cbuf_AddText(0, "testrec second\n");
    Cbuf_InsertText(0, "testrec first");
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0][1], "first");
    EXPECT_EQ(g_runs[1][1], "second");
}

// A zero condition drops the line, and a nonzero one runs what follows it with the prefix shifted
// away. Without a command after the condition, "if" itself is reported as unknown.
TEST_F(CmdFixture, IfPrefix)
{
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "if 0 testrec skipped", false);
    EXPECT_TRUE(g_runs.empty());
    Cmd_ExecuteLine(0, 0, nullptr, "if 1 testrec ran", false);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0], (Args{"testrec", "ran"}));
    Cmd_ExecuteLine(0, 0, nullptr, "if 1", false);
    EXPECT_TRUE(prints.Saw("Unknown command \"if\""));
    // All three paths, skipped, run and unknown, must have popped their level.
    EXPECT_EQ(Cmd_GetThreadArgs()->nesting, -1);
}

// Quotes can put a blank into argument 0. Such a line is reported and not run, although its first
// word names a registered command.
TEST_F(CmdFixture, WhitespaceInCommandName)
{
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "\"testrec x\" y", false);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_TRUE(prints.Saw("Command arg0 contains whitespace (\"testrec x\"), most likely an error: \"testrec x\" y"));
}

// missingCommandWillError turns an unknown command into an error only for text run through
// Cbuf_ExecuteBuffer; a line from the queued buffer just prints the message even with the setting
// on.
TEST_F(CmdFixture, UnknownCommandRules)
{
    const dvar_t *willError = Dvar_FindByName("missingCommandWillError");
    if (!willError)
        willError = Dvar_RegisterBool("missingCommandWillError", false, 0, "test");
    Dvar_SetBool(willError, true);
    {
        CmdPrintCapture prints;
        Cbuf_AddText(0, "nosuchcommand_a");
        Cbuf_Execute(0, 0);
        EXPECT_TRUE(prints.Saw("Unknown command \"nosuchcommand_a\""));
    }
    {
        CmdPrintCapture prints;
        // Com_RunWithRecovery returns false when the error cut the call short. The state that
        // error leaves behind is then cleaned up by CmdTest_RecoverFromError before the next case.
        const bool completed = Com_RunWithRecovery([] { Cbuf_ExecuteBuffer("nosuchcommand_b", 0, 0, nullptr); });
        EXPECT_FALSE(completed);
        EXPECT_TRUE(prints.Saw("Unknown command \"nosuchcommand_b\""));
        CmdTest_RecoverFromError();
    }
    // With the setting off, the unknown command is only reported and the command after the
    // semicolon still runs. The setting is global, so this also restores it for later tests.
    Dvar_SetBool(willError, false);
    CmdPrintCapture prints;
    EXPECT_TRUE(Com_RunWithRecovery([] { Cbuf_ExecuteBuffer("nosuchcommand_c;testrec ok", 0, 0, nullptr); }));
    ASSERT_EQ(g_runs.size(), 1u);
}

// A wait ends the current Cbuf_Execute and leaves the rest queued. Five calls are needed here: the
// first runs a, the second b, the third and fourth nothing, and the fifth c.
TEST_F(CmdFixture, WaitDefersTheRest)
{
    Cbuf_AddText(0, "testrec a;wait;testrec b;wait 3;testrec c");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_runs.size(), 1u);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_runs.size(), 2u);
    // "wait 3" skips two further frames entirely.
    Cbuf_Execute(0, 0);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_runs.size(), 2u);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_runs.size(), 3u);
}

// Text added by a running command is picked up by the same Cbuf_Execute, which goes on until the
// buffer is empty.
TEST_F(CmdFixture, CommandsMayQueueMoreText)
{
    static cmd_function_t queueCmd;
    if (!Cmd_FindCommand("testqueue"))
        Cmd_AddCommand("testqueue", [] { Cbuf_AddText(0, "testrec queued\n"); }, &queueCmd);
    Cbuf_AddText(0, "testqueue\n");
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0][1], "queued");
}

// Lines are taken by a read offset: text a command inserts or adds while the buffer runs keeps
// its place, and what a wait leaves is moved to the front of the buffer.
TEST_F(CmdFixture, TextQueuedWhileRunningKeepsItsOrder)
{
    static cmd_function_t insertCmd;
    static cmd_function_t appendCmd;
    static cmd_function_t bigCmd;
    if (!Cmd_FindCommand("testinsert"))
        Cmd_AddCommand("testinsert", [] { Cbuf_InsertText(0, "testrec inserted"); }, &insertCmd);
    if (!Cmd_FindCommand("testappend"))
        Cmd_AddCommand("testappend", [] { Cbuf_AddText(0, "testrec appended\n"); }, &appendCmd);
    // The first call runs a, then the inserted line ahead of b, then b. The appended line goes
    // behind c, and the wait stops the call before either of them.
    Cbuf_AddText(0, "testrec a;testinsert;testrec b;testappend;wait;testrec c\n");
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 3u);
    EXPECT_EQ(g_runs[1][1], "inserted");
    EXPECT_EQ(g_runs[2][1], "b");
    const std::string rest = "testrec c\ntestrec appended\n";
    ASSERT_EQ(cmd_textArray[0].cmdsize, static_cast<int>(rest.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cmd_textArray[0].data), rest.size()), rest);
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 5u);
    EXPECT_EQ(g_runs[4][1], "appended");

    // Text that fits beside what is pending, but not behind the spent lines, still goes in.
    if (!Cmd_FindCommand("testbig"))
        Cmd_AddCommand("testbig", [] { Cbuf_AddText(0, ("wait\ntestrec " + std::string(CMD_BUFFER_SIZE - 100, 'z')).c_str()); },
                       &bigCmd);
    CmdPrintCapture prints;
    // The spent text is 3,016 characters and testbig adds CMD_BUFFER_SIZE - 87 more, so both
    // together exceed the buffer while the new text alone fits. It is accepted only if the spent
    // lines are no longer counted.
    Cbuf_AddText(0, ("testrec " + std::string(3000, 'x') + ";testbig").c_str());
    Cbuf_Execute(0, 0);
    EXPECT_FALSE(prints.Saw("Cbuf_AddText: overflow\n"));
    // The wait and its newline have been consumed, which leaves "testrec " and the z characters,
    // moved to the start of data.
    ASSERT_EQ(cmd_textArray[0].cmdsize, CMD_BUFFER_SIZE - 100 + 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cmd_textArray[0].data), 9), "testrec z");
    Cbuf_Init();
}

// Sets the running flag by hand to imitate a command that calls Cbuf_Execute from within
// Cbuf_Execute. The flag is global and is cleared again at the end.
TEST_F(CmdFixture, NestedExecuteAsserts)
{
    CmdAssertCapture asserts;
    cmd_insideCBufExecute[0] = true;
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(asserts.Saw("Nesting Cbuf_Execute() is not allowed."));
    cmd_insideCBufExecute[0] = false;
}

// Covers both ways to a server command: a console line that finds the marker record, and server
// text run directly. The server path also honours the if prefix and ignores case in the name.
TEST_F(CmdFixture, ServerCommandThroughMarker)
{
    Cmd_ExecuteLine(0, 0, nullptr, "testsv first", false);
    EXPECT_EQ(g_serverRuns, 1);
    EXPECT_EQ(g_serverArg, "first");
    SV_Cmd_ExecuteString("if 0 testsv skipped");
    SV_Cmd_ExecuteString("TESTSV second");
    EXPECT_EQ(g_serverRuns, 2);
    EXPECT_EQ(g_serverArg, "second");
    // Every server line, the skipped one included, has given back its level in the server store.
    EXPECT_EQ(sv_cmd_args.nesting, -1);
    CmdAssertCapture asserts;
    Cbuf_AddServerText_f();
    EXPECT_TRUE(asserts.Saw("Cbuf_AddServerText_f was called."));
}

// The words after if_mp are run as a command of their own, so testrec sees itself as argument 0
// and not if_mp.
TEST_F(CmdFixture, IfMpRunsTheRest)
{
    Cmd_ExecuteLine(0, 0, nullptr, "if_mp testrec mp only", false);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0], (Args{"testrec", "mp", "only"}));
}

// A line whose first word is no command but names a dvar sets it when a value follows and prints
// it otherwise. The name is found regardless of case and printed as registered.
TEST_F(CmdFixture, ExecuteLineFromDvarName)
{
    const dvar_t *dvar = Dvar_RegisterInt("cmdtest_value", 1, 0, 10, 0, "test");
    Cmd_ExecuteLine(0, 0, nullptr, "cmdtest_value 7", false);
    EXPECT_EQ(Dvar_GetInt(dvar), 7);
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "CMDTEST_VALUE", false);
    // The ^7 is printed after each value and is not part of it: the current value is 7 and the
    // default 1.
    EXPECT_TRUE(prints.Saw("\"cmdtest_value\" is: \"7^7\" default: \"1^7\""));
    EXPECT_TRUE(prints.Saw("Domain is any integer from 0 to 10"));
}

// Cmd_FindCommand compares exactly, so two names that differ only in case can both be registered.
// Running a line ignores case and takes the first match in the list.
TEST_F(CmdFixture, RegistrationIsCaseSensitiveLookupIsNot)
{
    static cmd_function_t upper;
    static cmd_function_t lower;
    static int upperRuns;
    static int lowerRuns;
    if (!Cmd_FindCommand("Foocase")) {
        Cmd_AddCommand("Foocase", [] { ++upperRuns; }, &upper);
        Cmd_AddCommand("foocase", [] { ++lowerRuns; }, &lower);
    }
    upperRuns = lowerRuns = 0;
    EXPECT_EQ(Cmd_FindCommand("Foocase"), &upper);
    EXPECT_EQ(Cmd_FindCommand("foocase"), &lower);
    EXPECT_EQ(Cmd_FindCommand("FOOCASE"), nullptr);
    // Whichever is nearer the head runs, and it moves to the head.
    Cmd_ExecuteLine(0, 0, nullptr, "FOOCASE", false);
    Cmd_ExecuteLine(0, 0, nullptr, "fooCase", false);
    // Which record matches first depends on the order of the list, so the test accepts either. The
    // one that ran moves to the head and therefore also takes the second line: the counts are 2
    // and 0, never 1 and 1.
    EXPECT_EQ(upperRuns + lowerRuns, 2);
    EXPECT_TRUE(upperRuns == 2 || lowerRuns == 2);
    EXPECT_TRUE(cmd_functions == &upper || cmd_functions == &lower);
}

// The second and third calls print the message. The fourth passes a null function and is ignored
// silently, which makes two messages for three repeats.
TEST_F(CmdFixture, DoubleRegistration)
{
    static cmd_function_t record;
    CmdPrintCapture prints;
    Cmd_AddCommand("cmdtest_twice", RecordCommand, &record);
    Cmd_AddCommand("cmdtest_twice", RecordCommand, &record);
    Cmd_AddCommand("cmdtest_twice", RecordCommand, &record);
    Cmd_AddCommand("cmdtest_twice", nullptr, &record);
    EXPECT_EQ(prints.Count("Cmd_AddCommand: cmdtest_twice already defined\n"), 2);
    int links = 0;
    // Linking the same record twice would overwrite its next pointer and could turn the list into
    // a loop, so the walk has to meet it exactly once.
    for (cmd_function_t *cmd = cmd_functions; cmd; cmd = cmd->next)
        links += cmd == &record;
    EXPECT_EQ(links, 1);
    Cmd_RemoveCommand("cmdtest_twice");
    EXPECT_EQ(Cmd_FindCommand("cmdtest_twice"), nullptr);
    // Removing a name that is no longer registered has to be harmless.
    Cmd_RemoveCommand("cmdtest_twice");
}

// The record is in the list, yet running the line must not call through the null pointer; it is
// reported like a name that was never registered.
TEST_F(CmdFixture, NullFunctionCountsAsUnknown)
{
    static cmd_function_t record;
    if (!Cmd_FindCommand("cmdtest_null"))
        Cmd_AddCommand("cmdtest_null", nullptr, &record);
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "cmdtest_null", false);
    EXPECT_TRUE(prints.Saw("Unknown command \"cmdtest_null\""));
}

// Anything but one file name prints the usage. A name without an extension gets .cfg, while
// missing.txt keeps its own.
TEST_F(CmdFixture, ExecUsageAndMissingFile)
{
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "exec", false);
    Cmd_ExecuteLine(0, 0, nullptr, "exec a b", false);
    EXPECT_EQ(prints.Count("exec <filename> : execute a script file\n"), 2);
    Cmd_ExecuteLine(0, 0, nullptr, "exec_addtext", false);
    EXPECT_TRUE(prints.Saw("exec_addtext <filename> : execute a script file, appending the contents to the command "
                           "buffer\n"));
    prints.Clear();
    Cmd_ExecuteLine(0, 0, nullptr, "exec cmdtest_missing", false);
    EXPECT_TRUE(prints.Saw("Exec From Disk failed to open cmdtest_missing.cfg\n"));
    EXPECT_TRUE(prints.Saw("couldn't exec cmdtest_missing\n"));
    prints.Clear();
    Cmd_ExecuteLine(0, 0, nullptr, "exec_addtext dir.x/missing.txt", false);
    EXPECT_TRUE(prints.Saw("Exec From Disk failed to open dir.x/missing.txt\n"));
}

// The pattern narrows both the printed names and the total; without a pattern the built-in
// commands appear as well.
TEST_F(CmdFixture, CmdListFilters)
{
    static cmd_function_t a;
    static cmd_function_t b;
    if (!Cmd_FindCommand("zzlist_alpha")) {
        Cmd_AddCommand("zzlist_alpha", RecordCommand, &a);
        Cmd_AddCommand("zzlist_beta", RecordCommand, &b);
    }
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "cmdlist zzlist_*", false);
    EXPECT_TRUE(prints.Saw("zzlist_alpha\n"));
    EXPECT_TRUE(prints.Saw("zzlist_beta\n"));
    EXPECT_TRUE(prints.Saw("\n2 commands\n"));
    prints.Clear();
    Cmd_ExecuteLine(0, 0, nullptr, "cmdlist", false);
    EXPECT_TRUE(prints.Saw("exec\n"));
    EXPECT_TRUE(prints.Saw("if_mp\n"));
}

namespace {

// "exec" over a file system started on a fresh folder.
class CmdExecFixture : public CmdFixture {
protected:
    void SetUp() override
    {
        CmdFixture::SetUp();
        // The file system starts after the base set-up and stops before the base tear-down, so the
        // command state exists for as long as files can be executed.
        m_base.Begin();
    }
    void TearDown() override
    {
        m_base.Stop();
        CmdFixture::TearDown();
    }

    FilesTestFileSystem m_base;
};

} // namespace

// exec runs the whole file before the buffer moves on: one, two words and three, then the inner
// file, and only then the line queued after the exec.
TEST_F(CmdExecFixture, ExecRunsTheFileAtOnce)
{
    m_base.Write("main/cmdtest_exec.cfg", "testrec one\r\ntestrec \"two words\";testrec three\nexec cmdtest_inner\n");
    m_base.Write("main/cmdtest_inner.cfg", "testrec inner");
    CmdPrintCapture prints;
    Cbuf_AddText(0, "exec cmdtest_exec\ntestrec after\n");
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(prints.Saw("execing cmdtest_exec.cfg from disk\n"));
    EXPECT_TRUE(prints.Saw("execing cmdtest_inner.cfg from disk\n"));
    ASSERT_EQ(g_runs.size(), 5u);
    EXPECT_EQ(g_runs[1], (Args{"testrec", "two words"}));
    EXPECT_EQ(g_runs[3], (Args{"testrec", "inner"}));
    EXPECT_EQ(g_runs[4], (Args{"testrec", "after"}));
    // Both files' load buffers have been released, the nested one included.
    EXPECT_EQ(FS_LoadStack(), 0);
}

// With fast files enabled, a script that exists only on disk must still be found there.
TEST_F(CmdExecFixture, ExecWithFastFilesFallsBackToDisk)
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    if (!useFastFile)
        useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
    const bool old = Dvar_GetBool(useFastFile);
    Dvar_SetBool(useFastFile, true);
    m_base.Write("main/cmdtest_ff.cfg", "testrec from_disk");
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "exec cmdtest_ff.cfg", false);
    // Restored before the assertions, because a failing ASSERT returns from the test and would
    // leave the setting changed for later ones.
    Dvar_SetBool(useFastFile, old);
    EXPECT_TRUE(prints.Saw("execing cmdtest_ff.cfg from disk\n"));
    ASSERT_EQ(g_runs.size(), 1u);
}

TEST_F(CmdExecFixture, ExecAddTextQueuesTheFile)
{
    m_base.Write("main/cmdtest_queue.cfg", "testrec queued");
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "exec_addtext cmdtest_queue", false);
    EXPECT_TRUE(prints.Saw("execing cmdtest_queue.cfg from disk to command buffer\n"));
    EXPECT_TRUE(g_runs.empty());
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0][1], "queued");
}

// "exec_addtext" run from the buffer queues the file for the next Cbuf_Execute: a file that
// queues itself runs once a call, what was queued before it still runs now, and what is typed
// later runs after it.
TEST_F(CmdExecFixture, FileThatQueuesItselfRunsOncePerExecute)
{
    static cmd_function_t guardCmd;
    // Stops a buffer that never empties, so that the test fails instead of hanging.
    if (!Cmd_FindCommand("testguard"))
        Cmd_AddCommand("testguard", [] {
            if (g_runs.size() > 20)
                Com_Error(ERR_DROP, "the buffer did not stop");
        }, &guardCmd);
    m_base.Write("main/cmdtest_requeue.cfg", "testrec again\ntestguard\nexec_addtext cmdtest_requeue\n");
    CmdPrintCapture prints;
    Cbuf_AddText(0, "exec_addtext cmdtest_requeue\ntestrec before\n");
    // The first call only queues the file behind a mark and runs before. The guard raises an error
    // if a call loops, and EngineEnv_Raises turns that into a failed assertion.
    ASSERT_FALSE(EngineEnv_Raises([] { Cbuf_Execute(0, 0); }));
    EXPECT_EQ(g_runs, (std::vector<Args>{{"testrec", "before"}}));
    ASSERT_FALSE(EngineEnv_Raises([] { Cbuf_Execute(0, 0); }));
    EXPECT_EQ(g_runs.size(), 2u);
    Cbuf_InsertText(0, "testrec inserted");
    Cbuf_AddText(0, "testrec typed\n");
    ASSERT_FALSE(EngineEnv_Raises([] { Cbuf_Execute(0, 0); }));
    // At the third call the file's text is already pending, so the inserted line runs ahead of it
    // and the typed line behind it. Each of the three calls loaded the file once, which gives the
    // count of 3 below.
    EXPECT_EQ(g_runs, (std::vector<Args>{{"testrec", "before"}, {"testrec", "again"}, {"testrec", "inserted"},
                                         {"testrec", "again"}, {"testrec", "typed"}}));
    EXPECT_EQ(prints.Count("execing cmdtest_requeue.cfg from disk to command buffer\n"), 3);
    // Queued outside a run of the buffer, the text runs at the next call as before.
    Cbuf_Init();
    g_runs.clear();
    Cmd_ExecuteLine(0, 0, nullptr, "exec_addtext cmdtest_requeue", false);
    ASSERT_FALSE(EngineEnv_Raises([] { Cbuf_Execute(0, 0); }));
    EXPECT_EQ(g_runs.size(), 1u);
    Cbuf_Init();
}

// A file that is still running cannot be started again, whether it names itself or is reached
// through another file. The comparison ignores case, as CMDTEST_LOOP_A.cfg shows. Only the
// offending exec is dropped; the lines after it run.
TEST_F(CmdExecFixture, FileThatExecsItselfIsRefusedAndTheRestRuns)
{
    m_base.Write("main/cmdtest_self.cfg", "testrec before\nexec cmdtest_self\ntestrec after\n");
    m_base.Write("main/cmdtest_loop_a.cfg", "testrec a\nexec cmdtest_loop_b\n");
    m_base.Write("main/cmdtest_loop_b.cfg", "testrec b\nexec CMDTEST_LOOP_A.cfg\n");
    CmdPrintCapture prints;
    Cbuf_AddText(0, "exec cmdtest_self\nexec cmdtest_loop_a\ntestrec last\n");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(prints.Count("couldn't exec cmdtest_self.cfg: it is already running\n"), 1);
    EXPECT_EQ(prints.Count("couldn't exec CMDTEST_LOOP_A.cfg: it is already running\n"), 1);
    EXPECT_EQ(g_runs, (std::vector<Args>{{"testrec", "before"}, {"testrec", "after"}, {"testrec", "a"},
                                         {"testrec", "b"}, {"testrec", "last"}}));
    EXPECT_EQ(Cmd_GetThreadArgs()->nesting, -1);
    EXPECT_EQ(FS_LoadStack(), 0);
    // Once it has ended a file may run again.
    prints.Clear();
    Cmd_ExecuteLine(0, 0, nullptr, "exec cmdtest_loop_b", false);
    // Started from the other end, the loop adds two runs, b and then a, to the five before.
    EXPECT_EQ(g_runs.size(), 7u);
    EXPECT_TRUE(prints.Saw("couldn't exec cmdtest_loop_b.cfg: it is already running\n"));
}

TEST_F(CmdExecFixture, ExecChainDeeperThanTheArgumentLevelsIsRefused)
{
    // Ten files are written although only seven can run, so the eighth is stopped by its depth and
    // not because it is missing.
    for (int i = 1; i <= 10; ++i)
        m_base.Write("main/cmdtest_chain" + std::to_string(i) + ".cfg",
                     "testrec " + std::to_string(i) + "\nexec cmdtest_chain" + std::to_string(i + 1) + "\ntestrec back" +
                         std::to_string(i) + "\n");
    CmdPrintCapture prints;
    Cbuf_AddText(0, "exec cmdtest_chain1\ntestrec last\n");
    Cbuf_Execute(0, 0);
    // The buffered line takes the first level, each file's lines the next one.
    EXPECT_EQ(prints.Count("couldn't exec cmdtest_chain8.cfg: execs nested more than 8 deep\n"), 1);
    EXPECT_FALSE(prints.Saw("execing cmdtest_chain8.cfg"));
    // Seven numbers on the way in, seven "back" lines in reverse on the way out and the final line
    // make 15. File 7 runs its lines on the eighth and last level, so file 8 would need a ninth.
    ASSERT_EQ(g_runs.size(), 15u);
    EXPECT_EQ(g_runs[6], (Args{"testrec", "7"}));
    EXPECT_EQ(g_runs[7], (Args{"testrec", "back7"}));
    EXPECT_EQ(g_runs[13], (Args{"testrec", "back1"}));
    EXPECT_EQ(g_runs[14], (Args{"testrec", "last"}));
    EXPECT_EQ(Cmd_GetThreadArgs()->nesting, -1);
    EXPECT_EQ(Cmd_GetThreadArgs()->totalUsedArgvPool, 0);
    EXPECT_EQ(FS_LoadStack(), 0);
}

TEST_F(CmdFixture, LineWithoutAnArgumentLevelIsNeitherRunNorPopped)
{
    CmdPrintCapture prints;
    std::string line;
    // Each if_mp runs its remainder one level deeper, so eight of them use up all levels and
    // testrec deep finds none left.
    for (int i = 0; i < CMD_MAX_NESTING; ++i)
        line += "if_mp ";
    line += "testrec deep";
    Cbuf_AddText(0, (line + "\ntestrec next\n").c_str());
    Cbuf_Execute(0, 0);
    EXPECT_TRUE(prints.Saw("Commands nested more than 8 deep: \"testrec deep\" is not run\n")) << prints.Text();
    EXPECT_EQ(g_runs, (std::vector<Args>{{"testrec", "next"}}));
    // Popping for the refused line would have taken away the level of the if_mp around it, and the
    // counts would not come out even.
    EXPECT_EQ(Cmd_GetThreadArgs()->nesting, -1);
    EXPECT_EQ(Cmd_GetThreadArgs()->totalUsedArgvPool, 0);
    EXPECT_EQ(Cmd_GetThreadArgs()->totalUsedTextPool, 0);

    // The same for a server command behind its console marker once the server store is full.
    for (int i = 0; i < CMD_MAX_NESTING; ++i)
        SV_Cmd_TokenizeString("level");
    prints.Clear();
    SV_Cmd_ExecuteString("testsv refused");
    EXPECT_EQ(g_serverRuns, 0);
    EXPECT_TRUE(prints.Saw("Commands nested more than 8 deep: \"testsv refused\" is not run\n"));
    // The eight levels pushed by the loop are all still there: the refused line neither added one
    // nor removed one.
    EXPECT_EQ(sv_cmd_args.nesting, CMD_MAX_NESTING - 1);
}

TEST_F(CmdExecFixture, FileWithANulByteRunsTheTextBeforeIt)
{
    // The length is given because a string built from the bare literal would end at the NUL. 12
    // characters for the first line and 11 for the second put the NUL at offset 23; it and the 14
    // characters after it are the 15 bytes reported.
    m_base.Write("main/cmdtest_nul.cfg", std::string("testrec one\ntestrec two\0testrec three\n", 38));
    CmdPrintCapture prints;
    Cmd_ExecuteLine(0, 0, nullptr, "exec cmdtest_nul", false);
    EXPECT_EQ(g_runs, (std::vector<Args>{{"testrec", "one"}, {"testrec", "two"}}));
    EXPECT_TRUE(prints.Saw("WARNING: cmdtest_nul.cfg holds a NUL byte at offset 23; its last 15 bytes were not run\n"))
        << prints.Text();
    g_runs.clear();
    Cmd_ExecuteLine(0, 0, nullptr, "exec_addtext cmdtest_nul", false);
    EXPECT_TRUE(prints.Saw("WARNING: cmdtest_nul.cfg holds a NUL byte at offset 23"));
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_runs.size(), 2u);
}

// Commands are found and removed by names of any length, also from a destructor that runs while
// a thread ends (at the process's exit, objects of static duration remove theirs the same way).
TEST_F(CmdFixture, CommandsAreRemovedByAnyNameAlsoWhileAThreadEnds)
{
    static cmd_function_t longCmd;
    static cmd_function_t exitCmd;
    // The name is 208 characters long. Look-ups use longName while the command is registered from
    // longKey, a separate copy, so a match has to compare the characters and not the pointers.
    const std::string longName = "testLong" + std::string(200, 'N');
    static std::string longKey;
    longKey = longName;
    Cmd_AddCommand(longKey.c_str(), RecordCommand, &longCmd);
    EXPECT_EQ(Cmd_FindCommand(longName.c_str()), &longCmd);
    // Spelled in the opposite case, so running a line must ignore case over the full length of the
    // name as well.
    Cbuf_AddText(0, ("TESTLONG" + std::string(200, 'n') + " 1\n").c_str());
    Cbuf_Execute(0, 0);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0][1], "1");
    Cmd_RemoveCommand(longName.c_str());
    EXPECT_EQ(Cmd_FindCommand(longName.c_str()), nullptr);

    Cmd_AddCommand("testexit", RecordCommand, &exitCmd);
    // join returns only after the thread's thread_local destructors have run, so the removal is
    // complete when the check that follows it is made.
    std::thread([] {
        struct RemoveAtThreadEnd {
            ~RemoveAtThreadEnd() { Cmd_RemoveCommand("testexit"); }
        };
        // Constructed before any look-up of this thread, so it is destroyed after what the
        // look-ups left behind.
        static thread_local RemoveAtThreadEnd remover;
        (void)&remover;
        // Shows that the command was still registered while the thread ran, and leaves this
        // thread's look-up state in place for its destructor to follow.
        EXPECT_NE(Cmd_FindCommand("testexit"), nullptr);
    }).join();
    EXPECT_EQ(Cmd_FindCommand("testexit"), nullptr);
}
