/*
 * Drives the script debugger from the remote tool's side and checks its replies, the patched code
 * bytes and the level fields the script wrote. A test loads a small script with LoadFile, attaches
 * the tool, queues commands and calls Update to have them handled, then runs main. A stop holds
 * the script until a command releases it, so a pump fetches output during the run, and the
 * continue is either queued beforehand or sent from the pump's callback. Commands are lists of
 * strings that begin with the command number.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "clientscript/scr_debugger.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objcheck.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_code.h"
#include "support/scr_debugger_tool.h"
#include "support/stream_pack_writer.h"
#include "support/win_exe_directory.h"
#include "universal/com_stream.h"
#include "win32/win_debugsocket.h"

namespace {

// A developer server instance with one loaded file of three lines (with its line table), and a
// remote debugger attached after loading.
class ScriptDebuggerTest : public ScriptLoadTest {
protected:
    void SetUp() override
    {
        ScriptLoadTest::SetUp();
        Stream_Init();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        m_dir = std::filesystem::temp_directory_path() / ("vrn_scrdebugger_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir / "zone" / "dedicated");
        // From here on the temporary directory counts as the program's own, which is how the
        // archives under zone/dedicated are found.
        m_exeDirectory.emplace(m_dir.string());
        Sys_InitRemoteDebugSocket();
        // Without developer the instance takes no debugger commands, as the last test shows.
        gScrVarPub[kServer].developer = 1;
    }
    void TearDown() override
    {
        // The pump goes first, so that it no longer uses the socket when that is shut down further
        // on.
        m_tool.StopPump();
        Scr_FreeScripts(kServer, SCR_SYS_GAME, true);
        gScrVarPub[kServer].developer = 0;
        Sys_ShutdownRemoteDebugSocket();
        // The directory override ends before the directory it names is deleted.
        m_exeDirectory.reset();
        // With an error code, a failed removal is ignored rather than thrown out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        ScriptLoadTest::TearDown();
    }
    void WriteArchive(const char *name, const std::vector<StreamPackWriterEntry> &entries)
    {
        const std::string pack = StreamPack_Build(entries);
        std::ofstream((m_dir / "zone" / "dedicated" / name).string(), std::ios::binary)
            .write(pack.data(), static_cast<std::streamsize>(pack.size()));
    }
    // main(): level.a = 1; level.b = 2; level.c = 3; one statement a line. Split, the first
    // statement's push is line 0, its selection of the level line 1, and the rest from line 2.
    // Second, it is loaded after another file.
    void LoadFile(bool split = false, bool second = false)
    {
        GscObjWriter w("maps/mp/dbg.gsc");
        w.Export("main");
        w.Code().Op(OP_CheckParams);
        // Code offset at which each line begins; the line table is built from these three.
        uint32_t lines[3];
        const char *fields[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            if (split && i == 0) {
                lines[0] = w.HereOffset();
                w.Code().PushInt(1);
                lines[1] = w.HereOffset();
                w.Code().Op(OP_SelectLevel);
                lines[2] = w.HereOffset();
                w.StringOperand(OP_FieldRef, fields[0], GSC_STRING_CANONICAL);
                w.Code().Op(OP_Assign);
                continue;
            }
            // When split, lines[1] and lines[2] are already set and must not be overwritten by the
            // later statements.
            if (!split)
                lines[i] = w.HereOffset();
            SetLevelField(w, fields[i], i + 1);
        }
        w.Code().Op(OP_End);
        AddScript("maps/mp/dbg.gsc", w.Build());
        const std::vector<uint8_t> gdb = GscGdb_Build({lines[0], lines[1], lines[2]});
        // The line table is written before the load further down, under the script's name with
        // backslashes and .gdb added.
        WriteArchive("scriptgdb.clump", {{"maps\\mp\\dbg.gsc.gdb", std::string(gdb.begin(), gdb.end())}});
        if (second) {
            GscObjWriter first("maps/mp/first.gsc");
            first.Export("main");
            first.Code().Op(OP_CheckParams);
            first.Code().Op(OP_End);
            AddScript("maps/mp/first.gsc", first.Build());
        }
        // The order of this list decides the file table: with second set, maps/mp/dbg.gsc lands at
        // index 1.
        ASSERT_EQ(LoadAll(second ? std::vector<std::string>{"maps/mp/first", "maps/mp/dbg"}
                                 : std::vector<std::string>{"maps/mp/dbg"}),
                  "");
        m_main = Scr_GetFunctionHandle(kServer, "maps/mp/dbg", "main", &m_key, true);
        ASSERT_NE(m_main, nullptr);
    }
    // Runs main with a continue queued for its stop.
    void RunContinuing()
    {
        // One continue answers one stop. It is queued before the run because this thread of
        // control is inside Run when the stop comes; a second stop would find no answer.
        m_tool.Command({"3"});
        m_tool.StartPump();
        Run(m_main);
        m_tool.StopPump();
    }
    // The stop message of a breakpoint of the loaded file at a 0-based line.
    static std::string StoppedAt(uint8_t line)
    {
        return std::string(1, DEBUG_MSG_STOPPED_BREAKPOINT) + ScrDebuggerTool::Text("maps/mp/dbg.gsc") +
               std::string(1, static_cast<char>(line)) + std::string(3, '\0');
    }
    // One debugger update with the tool fetching.
    void Update()
    {
        m_tool.StartPump();
        Scr_UpdateDebugger(kServer);
        m_tool.StopPump();
    }
    // Runs main while the tool answers each new stop of the output (numbered from 1); returns
    // the number of stops.
    template <typename OnStop>
    int RunAnsweringStops(const std::string &stop, OnStop onStop)
    {
        // Output holds everything received so far, so each pass counts all stops again and calls
        // onStop just when the count has grown. With one stop seen and answered, a later pass that
        // still finds one does nothing.
        int stops = 0;
        m_tool.StartPump([&] {
            const std::string output = m_tool.Output();
            int seen = 0;
            for (size_t at = output.find(stop); at != std::string::npos; at = output.find(stop, at + 1))
                ++seen;
            if (seen > stops) {
                stops = seen;
                onStop(stops);
            }
        });
        Run(m_main);
        // The callback refers to locals of this function, so the pump has to end before the
        // return.
        m_tool.StopPump();
        return stops;
    }

    std::filesystem::path m_dir;
    // Optional so that TearDown can end the override at a chosen moment, ahead of the removal of
    // m_dir.
    std::optional<ExeDirectoryScope> m_exeDirectory;
    ScrDebuggerTool m_tool;
    // Start of main's code, set by LoadFile and passed to Run.
    const char *m_main = nullptr;
    unsigned int m_key = 0;
};

TEST_F(ScriptDebuggerTest, ProtocolQueryIsAnsweredWithTheProtocolNumber)
{
    LoadFile();
    m_tool.Attach();
    m_tool.Command({"1"});
    Update();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_PROTOCOL, {SCR_DEBUGGER_PROTOCOL})));
}

TEST_F(ScriptDebuggerTest, BreakpointPastTheEndLandsOnTheLastLine)
{
    LoadFile();
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "40", "5"});
    Update();
    // The printed text counts lines from 1, while the stop message below counts from 0: 3 here and
    // 2 there are the same line.
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Text("Setting breakpoint to on at maps/mp/dbg.gsc:3\n")));
    // The breakpoint stops the run at line 3; continuing lets it finish.
    RunContinuing();
    EXPECT_TRUE(m_tool.Saw(StoppedAt(2)));
    EXPECT_EQ(FieldInt("c"), 3);
    // An unknown file gets the id back.
    m_tool.Command({"7", "0", "maps/mp/none.gsc", "1", "9"});
    Update();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_BREAKPOINT_ID, {9})));
}

TEST_F(ScriptDebuggerTest, TwoBreakpointsAtOnePositionShareTheSavedOpcode)
{
    LoadFile();
    m_tool.Attach();
    // Both breakpoints patch the same byte. The second must not take the first one's OP_Breakpoint
    // for the original opcode, or the last removal would put a breakpoint back.
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "1", "1"});
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "1", "2"});
    Update();
    const char *lineStart = Scr_GetCodePosForLine(Scr_FindObjFileByName(kServer, "maps/mp/dbg.gsc"), 1);
    ASSERT_NE(lineStart, nullptr);
    EXPECT_EQ(static_cast<uint8_t>(*lineStart), OP_Breakpoint);
    // Command 11 removes by id. The byte stays patched as long as the other breakpoint needs it.
    m_tool.Command({"11", "0", "1"});
    Update();
    EXPECT_EQ(static_cast<uint8_t>(*lineStart), OP_Breakpoint);
    m_tool.Command({"11", "0", "2"});
    Update();
    EXPECT_NE(static_cast<uint8_t>(*lineStart), OP_Breakpoint);
    EXPECT_NE(static_cast<uint8_t>(*lineStart), OP_Breakpoint2);
}

// The profiler moves a busy file towards the front of the file table: a breakpoint still names
// its own file when it stops and is still found by its file and line.
TEST_F(ScriptDebuggerTest, ABreakpointKeepsItsFileWhenTheProfilerReordersTheFiles)
{
    LoadFile(false, true);
    // The file has to start at index 1, or there would be no move to test.
    ASSERT_EQ(Scr_FindObjFileByName(kServer, "maps/mp/dbg.gsc"), &gObjFileInfo[kServer][1]);
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "1", "4"});
    Update();
    // Looking up the profile entry for a position in main moves its file one place forward, to
    // index 0, after the breakpoint was set.
    Scr_GetProfileInfoFromCodePos(kServer, m_main);
    const objFileInfo_t *file = Scr_FindObjFileByName(kServer, "maps/mp/dbg.gsc");
    ASSERT_EQ(file, &gObjFileInfo[kServer][0]);
    const char *lineStart = Scr_GetCodePosForLine(file, 1);
    ASSERT_NE(lineStart, nullptr);

    RunContinuing();
    EXPECT_TRUE(m_tool.Saw(StoppedAt(1)));

    ASSERT_EQ(static_cast<uint8_t>(*lineStart), OP_Breakpoint);
    // Command 10 names the breakpoint by file and line instead of id. The reply carries id 4 and
    // the original byte is back.
    m_tool.Command({"10", "0", "maps/mp/dbg.gsc", "1"});
    Update();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_BREAKPOINT_ID, {4})));
    EXPECT_NE(static_cast<uint8_t>(*lineStart), OP_Breakpoint);
}

// Walking a function's instructions reads a breakpoint byte as the instruction it stands on.
TEST_F(ScriptDebuggerTest, InstructionStartsSeeThroughABreakpoint)
{
    LoadFile();
    const char *start;
    const char *end;
    ASSERT_TRUE(Scr_FindFunctionCode(kServer, m_main, &start, &end));
    // Taken before any breakpoint exists, as the reference for the same walk over patched code.
    const std::vector<uint8_t> before = Scr_MarkInstructionStarts(kServer, start, end);
    const char *lineStart = Scr_GetCodePosForLine(Scr_FindObjFileByName(kServer, "maps/mp/dbg.gsc"), 1);
    ASSERT_NE(lineStart, nullptr);
    const int opcode = static_cast<uint8_t>(*lineStart);
    // The comparison has force just for an instruction with operands: a walk that took the
    // breakpoint byte at face value would then step by the wrong length and shift the starts after
    // it.
    ASSERT_NE(Scr_OpcodeOperands(opcode), OPERANDS_NONE);
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "1", "1"});
    Update();
    ASSERT_EQ(static_cast<uint8_t>(*lineStart), OP_Breakpoint);
    EXPECT_EQ(Scr_GetCodeOpcode(kServer, lineStart), opcode);
    EXPECT_EQ(Scr_MarkInstructionStarts(kServer, start, end), before);
}

TEST_F(ScriptDebuggerTest, StringConditionStopsWithTheBoolMessage)
{
    LoadFile();
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "0", "4"});
    // Sets a condition on breakpoint 4, so it has to follow the command that creates it. The
    // condition is a string constant, which evaluates but is no bool.
    m_tool.Command({"14", "0", "4", "\"text\""});
    Update();
    // The stop happens in spite of the unusable condition, so a continue has to be waiting for it.
    m_tool.Command({"3"});
    m_tool.StartPump();
    Run(m_main);
    m_tool.StopPump();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Text("Breakpoint condition must evaluate to a bool '\"text\"'\n")));
    EXPECT_TRUE(m_tool.Saw(std::string(1, DEBUG_MSG_DONE)));
    EXPECT_EQ(FieldInt("a"), 1);
}

TEST_F(ScriptDebuggerTest, MapRestartWhileStoppedEndsTheBreakLoop)
{
    LoadFile();
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "0", "4"});
    Update();
    // Limits the restart to one, since the callback runs repeatedly while the script is stopped.
    bool sent = false;
    m_tool.StartPump([&] {
        // The restart is noted just while the script is held. No continue is sent in this test, so
        // the restart is what lets Run return.
        if (!sent && Scr_IsDebuggerStopped(kServer)) {
            sent = true;
            Scr_DebuggerNoteCommand("map_restart", 0);
        }
    });
    Run(m_main);
    m_tool.StopPump();
    // Proves that the stop took place, without which the checks below would say little.
    EXPECT_TRUE(sent);
    EXPECT_TRUE(m_tool.Saw(std::string(1, DEBUG_MSG_BREAK_ENDED)));
    EXPECT_FALSE(Scr_IsDebuggerStopped(kServer));
}

TEST_F(ScriptDebuggerTest, LevelWatchStopsWhenItsValueChanges)
{
    LoadFile();
    m_tool.Attach();
    // Command 8 takes an expression and an id. level.a goes from undefined to 1 in the first
    // statement and does not change again, so the writes to b and c cause no stop.
    m_tool.Command({"8", "0", "level.a", "7"});
    Update();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Text("Adding Watch for \"level.a\"\n")));
    m_tool.Command({"3"});
    m_tool.StartPump();
    Run(m_main);
    m_tool.StopPump();
    const std::string stopped = std::string(1, DEBUG_MSG_STOPPED_WATCH) + ScrDebuggerTool::Text("maps/mp/dbg.gsc");
    const std::string output = m_tool.Output();
    const size_t at = output.find(stopped);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(output.find(stopped, at + 1), std::string::npos) << "one change, one stop";
    EXPECT_EQ(FieldInt("c"), 3);
    // A watch text that does not compile is refused with the id.
    m_tool.Command({"8", "0", "level.", "8"});
    Update();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_BREAKPOINT_ID, {8})));
}

TEST_F(ScriptDebuggerTest, ChildListOfTheLevelShowsItsFieldsSorted)
{
    LoadFile();
    // Run before the tool attaches, so that the three fields exist when the list is asked for.
    Run(m_main);
    m_tool.Attach();
    // The object id sits in the low 16 bits with a 1 above them: an id of 5 would give 65541.
    const unsigned int packed = gScrVarPub[kServer].levelId | 1u << 16;
    m_tool.Command({"20", "11", std::to_string(packed)});
    // A packed id below 65,536 gets no reply.
    m_tool.Command({"20", "12", "5"});
    Update();
    const std::string output = m_tool.Output();
    // The reply repeats the request number 11 and the packed id, and gives 3 as the number of
    // children.
    const std::string head = ScrDebuggerTool::Message(DEBUG_MSG_CHILD_LIST, {0, 11, 3, packed});
    const size_t at = output.find(head);
    ASSERT_NE(at, std::string::npos);
    // Each search starts at the reply's head, so earlier output cannot match, and the positions
    // give the order of the names.
    const size_t a = output.find(ScrDebuggerTool::Text("a"), at);
    const size_t b = output.find(ScrDebuggerTool::Text("b"), at);
    const size_t c = output.find(ScrDebuggerTool::Text("c"), at);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(output.find(ScrDebuggerTool::Text("3"), at), std::string::npos);
    EXPECT_EQ(output.find(ScrDebuggerTool::Message(DEBUG_MSG_CHILD_LIST, {0, 12})), std::string::npos);
}

TEST_F(ScriptDebuggerTest, CommandsNamingNoInstanceAreIgnored)
{
    LoadFile();
    m_tool.Attach();
    // Instance 5 does not exist, so the breakpoint is refused by sending its id back. The break
    // request for -1 gets no check of its own; the answered protocol query after it shows that
    // later commands still get through.
    m_tool.Command({"7", "5", "maps/mp/dbg.gsc", "0", "3"});
    m_tool.Command({"6", "-1"});
    m_tool.Command({"1"});
    Update();
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_BREAKPOINT_ID, {3})));
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_PROTOCOL, {SCR_DEBUGGER_PROTOCOL})));
}

TEST_F(ScriptDebuggerTest, PendingExpressionsEvaluateAndStatementsRun)
{
    LoadFile();
    Run(m_main);
    m_tool.Attach();
    // main left level.a at 1, so the sum is 2. It has to be evaluated before the next command's
    // assignment, which would make it 6.
    m_tool.Command({"26", "level.a + 1", "0"});
    m_tool.Command({"26", "level.a = 5;", "0"});
    m_tool.Command({"26", "if (", "0"});
    // main has finished by now, and the usage reply expected below holds two zeros.
    m_tool.Command({"52"});
    Update();
    Update();
    EXPECT_TRUE(m_tool.Saw(std::string(1, DEBUG_MSG_EXPRESSION) + ScrDebuggerTool::Text("2")));
    EXPECT_TRUE(m_tool.Saw(std::string(1, DEBUG_MSG_EXPRESSION) + ScrDebuggerTool::Text("<ok>")));
    EXPECT_TRUE(m_tool.Saw(std::string(1, DEBUG_MSG_EXPRESSION) +
                           ScrDebuggerTool::Text("parse error - bad statement or expression")));
    EXPECT_TRUE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_THREAD_USAGE, {0, 0})));
    EXPECT_EQ(FieldInt("a"), 5);
}

TEST_F(ScriptDebuggerTest, SteppingOverStopsAtTheNextLine)
{
    LoadFile();
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "0", "1"});
    Update();
    // At the first stop the tool steps over, at the second it continues.
    const std::string stop = std::string(1, DEBUG_MSG_STOPPED_BREAKPOINT) + ScrDebuggerTool::Text("maps/mp/dbg.gsc");
    const int stops = RunAnsweringStops(stop, [&](int stopNumber) {
        // Command 5 steps to the next line, where the temporary breakpoint stops the script a
        // second time; the continue then lets it finish.
        if (stopNumber == 1)
            m_tool.Command({"5", "1"});
        else
            m_tool.Command({"3"});
    });
    EXPECT_EQ(stops, 2);
    // The length is given because the four zero bytes would otherwise end the string at once.
    EXPECT_TRUE(m_tool.Saw(stop + std::string("\0\0\0\0", 4)));
    EXPECT_TRUE(m_tool.Saw(stop + std::string("\x01\0\0\0", 4)));
    EXPECT_EQ(FieldInt("c"), 3);
    // The temporary record is gone: the line's byte is back.
    const char *line1 = Scr_GetCodePosForLine(Scr_FindObjFileByName(kServer, "maps/mp/dbg.gsc"), 1);
    EXPECT_NE(static_cast<uint8_t>(*line1), OP_Breakpoint2);
}

// A break requested while the script stands at a breakpoint stops at the next instruction: the
// interpreter takes up the debugger's checks at once.
TEST_F(ScriptDebuggerTest, ABreakRequestedAtABreakpointStopsAtTheNextInstruction)
{
    LoadFile(true);
    m_tool.Attach();
    m_tool.Command({"7", "0", "maps/mp/dbg.gsc", "0", "1"});
    Update();
    const std::string stop = std::string(1, DEBUG_MSG_STOPPED_BREAKPOINT) + ScrDebuggerTool::Text("maps/mp/dbg.gsc");
    const int stops = RunAnsweringStops(stop, [&](int stopNumber) {
        // At the first stop the break request goes out ahead of the continue, so it is pending
        // when the script resumes. The second stop just gets the continue.
        if (stopNumber == 1)
            m_tool.Command({"6", "0"});
        m_tool.Command({"3"});
    });
    EXPECT_EQ(stops, 2);
    EXPECT_TRUE(m_tool.Saw(stop + std::string("\x01\0\0\0", 4)));
    EXPECT_FALSE(m_tool.Saw(stop + std::string("\x02\0\0\0", 4)));
    EXPECT_EQ(FieldInt("c"), 3);
}

TEST_F(ScriptDebuggerTest, AnInstanceWithoutDeveloperTakesNoCommands)
{
    // Switched off again before the load, since SetUp turned it on.
    gScrVarPub[kServer].developer = 0;
    LoadFile();
    m_tool.Attach();
    m_tool.Command({"1"});
    Update();
    EXPECT_FALSE(m_tool.Saw(ScrDebuggerTool::Message(DEBUG_MSG_PROTOCOL, {SCR_DEBUGGER_PROTOCOL})));
    // The query was not taken and may still be queued, so it is dropped here.
    Sys_FlushRemoteDebugQueue();
}

} // namespace
