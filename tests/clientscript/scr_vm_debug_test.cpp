/*
 * Runs hand-assembled script bytecode on the server script instance and checks stepping, thread
 * positions, profiling and the trimming of waiting call chains; a separate fixture checks how
 * script and animation-tree text is read. The bytecode tests emit instructions into a
 * ScrAssembler, bind labels at the places of interest, call Finish, and then compare positions by
 * label or run the code and look at what it left behind. Results come back through the log, the
 * probe list, the profile records and the thread and object counts. The script instance and the
 * file-level probes and ticks are shared by the tests, so each fixture resets what it uses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_debugger.h"
#include "clientscript/scr_source.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_registry.h"
#include "qcommon/com_utils.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"
#include "support/scr_gscobj_writer.h"
#include "universal/com_hunk.h"
#include "win32/win_critsect.h"

namespace {

// What the probe builtin saw: the innermost thread, its caller's position and thread, and the
// positions of the threads noted so far.
struct Probe {
    unsigned int thread = 0;
    const char *callerPos = nullptr;
    unsigned int callerThread = 0;
};
// Entries are in the order the probes ran, so a test can tell which function produced which entry.
// It has to be emptied before each run whose entries are indexed.
std::vector<Probe> s_probes;

// Runs as a builtin, so it samples the VM while the calling script function is still the current
// frame. The caller's thread id is filled in through the pointer argument of the same call that
// returns the position.
void ProbeBuiltin()
{
    const scrVmPub_t &vm = gScrVmPub[SCRIPTINSTANCE_SERVER];
    Probe p;
    p.thread = vm.current_frame->fs.localId;
    p.callerPos = Scr_GetCallerPos(SCRIPTINSTANCE_SERVER, &p.callerThread);
    s_probes.push_back(p);
}
BuiltinProfileInfo s_probe{{ProbeBuiltin}, "probe", 0, 0, 0, nullptr};

// Emits a complete statement: marker, a call with no arguments, and a pop of the result. The stack
// is level afterwards, so it can be placed between any two statements.
void EmitProbe(ScrAssembler &a)
{
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_probe);
    a.Op(OP_Pop);
}

} // namespace

class ScriptVmDebugTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        s_probes.clear();
        // Set after the base set-up and cleared before the base tear-down, so developer mode
        // covers just the body of these tests and does not carry over into other fixtures.
        gScrVarPub[kServer].developer = 1;
    }
    void TearDown() override
    {
        gScrVarPub[kServer].developer = 0;
        ScriptVmTest::TearDown();
    }
    // Passes the opcode found at pos along with pos itself. The cast to uint8_t matters because
    // plain char may be signed, and an opcode of 0x80 or above would otherwise arrive as a
    // negative number.
    static const char *Next(int mode, const char *pos, VariableValue *top, unsigned int *thread)
    {
        return Scr_GetNextCodePos(kServer, mode, static_cast<uint8_t>(*pos), pos, top, thread);
    }
};

TEST_F(ScriptVmDebugTest, NextCodePosFollowsCallsJumpsAndSwitches)
{
    ScrAssembler a;
    const auto callee = a.NewLabel(), call = a.NewLabel(), afterCall = a.NewLabel();
    const auto jump = a.NewLabel(), jumpTarget = a.NewLabel(), afterJump = a.NewLabel();
    const auto sw = a.NewLabel(), table = a.NewLabel(), caseTwo = a.NewLabel(), caseDefault = a.NewLabel();
    const auto assignThenPop = a.NewLabel(), pop = a.NewLabel();
    a.Function(callee);
    a.Op(OP_End);
    a.Bind(call);
    a.Call(callee);
    a.Bind(afterCall);
    a.Op(OP_Pop);
    a.Bind(jump);
    a.Op(OP_JumpIfFalse);
    a.Jump16(jumpTarget);
    a.Bind(afterJump);
    a.Op(OP_Nop);
    a.Bind(jumpTarget);
    a.Op(OP_Nop);
    a.Bind(sw);
    a.Switch(table);
    a.Bind(caseTwo);
    a.Op(OP_Nop);
    a.Bind(caseDefault);
    a.Op(OP_Nop);
    // A local reference followed by its assignment is one statement.
    a.Bind(assignThenPop);
    a.Op(OP_LocalRef);
    a.U8(0);
    a.Op(OP_Assign);
    a.Bind(pop);
    a.Op(OP_Pop);
    // Case keys are internal variable indexes, not raw integers, so the integer 2 has to be
    // converted first. The entry with key 0 is the default.
    a.SwitchTable(table, {{GetInternalVariableIndex(kServer, 2), caseTwo}, {0, caseDefault}});
    a.Finish();

    // Top points at the second slot, so there is also a valid slot beneath it. These values stand
    // in for the script stack; nothing in this test is executed, only stepped over.
    VariableValue slots[2] = {};
    VariableValue *top = &slots[1];
    // A nonzero start value: the 0 expected after stepping into the callee can then only come from
    // the function writing it.
    unsigned int thread = 77;
    // Mode 2 steps into the call and lands on the callee's first instruction, with thread 0
    // because the callee has no thread yet. Mode 1 steps over the call and reports the current
    // frame's thread.
    EXPECT_EQ(Next(2, a.Pos(call), top, &thread), a.Pos(callee));
    EXPECT_EQ(thread, 0u);
    thread = 77;
    EXPECT_EQ(Next(1, a.Pos(call), top, &thread), a.Pos(afterCall));
    EXPECT_EQ(thread, gScrVmPub[kServer].current_frame->fs.localId);

    struct Case {
        VariableValue value;
        const char *expected;
    } const cases[] = {
        {{VAR_INTEGER, {0}}, a.Pos(jumpTarget)},
        {{VAR_INTEGER, {1}}, a.Pos(afterJump)},
        {{VAR_UNDEFINED, {0}}, a.Pos(afterJump)}, // cannot be cast: counts as not jumping
    };
    // The condition is read from top: integer 0 takes the jump, integer 1 falls through. The
    // undefined value fails its cast, and the check on error_message makes sure that asking for
    // the next position leaves no script error pending.
    for (const Case &c : cases) {
        *top = c.value;
        EXPECT_EQ(Next(1, a.Pos(jump), top, &thread), c.expected) << "type " << int(c.value.type);
        EXPECT_FALSE(gScrVarPub[kServer].error_message);
    }
    // The value 2 matches the first table entry and goes to caseTwo; 5 matches no entry and so
    // goes to caseDefault.
    top->type = VAR_INTEGER;
    top->u.intValue = 2;
    EXPECT_EQ(Next(1, a.Pos(sw), top, &thread), a.Pos(caseTwo));
    top->u.intValue = 5;
    EXPECT_EQ(Next(1, a.Pos(sw), top, &thread), a.Pos(caseDefault));
    EXPECT_EQ(Next(1, a.Pos(assignThenPop), top, &thread), a.Pos(pop));
}

// One instruction of every opcode with its operands, as the instruction set lays them out: the
// next statement after each is the instruction that follows it (an assignment or a developer
// block belongs to the statement before it).
TEST_F(ScriptVmDebugTest, NextCodePosStepsOverTheOperandsOfEveryOpcode)
{
    ScrAssembler a;
    const auto callee = a.NewLabel();
    struct Step {
        int opcode;
        ScrAssembler::Label at;
    };
    std::vector<Step> steps;
    a.Function(callee);
    // Walks the opcode enumeration by number, so an opcode added inside this range is picked up
    // automatically. If it has operands it also needs a case below; the default branch emits the
    // bare opcode, and the following label would no longer be where the stepper expects it.
    for (int opcode = OP_PushUndefined; opcode <= OP_Breakpoint2; ++opcode) {
        if (opcode == OP_Unused64 || opcode == OP_Unused124)
            continue;
        const auto at = a.NewLabel();
        a.Bind(at);
        steps.push_back({opcode, at});
        switch (opcode) {
        case OP_PushByte:
        case OP_PushNegByte:
        case OP_RemoveLocals:
        case OP_PushLocal:
        case OP_LocalArrayRef:
        case OP_BindOptionalParam:
        case OP_BindWaittillArg:
        case OP_LocalRef:
        case OP_CallPointer:
        case OP_CallMethodPointer:
        case OP_ThreadPointer:
        case OP_MethodThreadPointer:
        case OP_WaitTillMatch:
        case OP_PushUnitVector:
            a.Op(opcode);
            a.U8(1);
            break;
        case OP_PushShort:
        case OP_PushNegShort:
        case OP_PushString:
        case OP_PushLocString:
        case OP_CreateLocal:
        case OP_PushField:
        case OP_FieldRef:
        case OP_ClearField:
        case OP_PushObjectId:
        case OP_PushLocalByName:
        case OP_LocalRefByName:
        case OP_JumpIfFalse:
        case OP_JumpIfTrue:
        case OP_JumpIfFalseKeep:
        case OP_JumpIfTrueKeep:
        case OP_Jump:
        case OP_DevBlock:
            // A zero offset makes a taken jump land on the following instruction, the same place
            // as falling through. The expected position is therefore the same for conditional and
            // unconditional jumps.
            a.Op(opcode);
            a.U16(0);
            break;
        case OP_PushInt:
        case OP_PushFloat:
        case OP_PushAnimation:
        case OP_PushFunction:
        case OP_PushHash:
        case OP_ProfileStart:
        case OP_EndSwitch:
            a.Op(opcode);
            a.U32(0);
            break;
        case OP_PushVector:
            a.Op(opcode);
            a.Vec3(1.0f, 2.0f, 3.0f);
            break;
        case OP_PushEntity:
            a.Op(opcode);
            a.U32(0);
            a.U32(0);
            break;
        case OP_BindParams:
            a.Op(opcode);
            // The leading count says how many 16-bit names follow, so this instruction has a
            // variable length: here a count of 2 and then two names.
            a.U8(2);
            a.U16(1);
            a.U16(2);
            break;
        case OP_CallBuiltin:
        case OP_CallBuiltinMethod:
        case OP_Call:
        case OP_CallMethod:
        case OP_Thread:
        case OP_MethodThread:
            // The builtin calls get the same operand shape as script calls, a count byte and a
            // code-sized reference. Using the callee label for a builtin works here because the
            // instructions are stepped over and not run.
            a.Op(opcode);
            a.U8(1);
            a.CodeRef(callee);
            break;
        case OP_Switch: {
            const auto table = a.NewLabel();
            // The empty table is placed directly after the switch, so the next statement lies
            // beyond the table.
            a.Switch(table);
            a.SwitchTable(table, {});
            break;
        }
        default:
            a.Op(opcode);
            break;
        }
    }
    // Gives the last opcode of the loop a following instruction to step to.
    const auto end = a.NewLabel();
    a.Bind(end);
    a.Op(OP_End);
    a.Finish();

    VariableValue slots[2] = {};
    VariableValue *top = &slots[1];
    // The value stays 0 from the initialisation, so the conditional opcodes have an integer they
    // can test.
    top->type = VAR_INTEGER;
    unsigned int thread;
    for (size_t i = 0; i < steps.size(); ++i) {
        size_t next = i + 1;
        // Passes over a whole run of assignments and developer blocks, since they belong to the
        // statement before them. If step 5 were followed by an assignment and then an ordinary
        // opcode, the position expected after step 5 would be that of step 7.
        while (next < steps.size() && (steps[next].opcode == OP_Assign || steps[next].opcode == OP_DevBlock))
            ++next;
        const char *expected = next < steps.size() ? a.Pos(steps[next].at) : a.Pos(end);
        EXPECT_EQ(Next(1, a.Pos(steps[i].at), top, &thread), expected) << "opcode " << steps[i].opcode;
    }
}

TEST_F(ScriptVmDebugTest, CallerPosAndRunningThreadPositions)
{
    ScrAssembler a;
    const auto inner = a.NewLabel(), main = a.NewLabel(), resume = a.NewLabel();
    a.Function(inner);
    a.Op(OP_CheckParams);
    EmitProbe(a);
    a.Op(OP_End);
    a.Function(main);
    a.Op(OP_CheckParams);
    EmitProbe(a);
    a.Op(OP_PushCallMarker);
    a.Call(inner);
    // Bound directly behind the call, which is the return position that the caller's frame holds
    // while inner runs.
    a.Bind(resume);
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    // An assertion and not an expectation, because the entries are indexed below. Entry 0 comes
    // from main, which probes before it calls inner; entry 1 comes from inner.
    ASSERT_EQ(s_probes.size(), 2u);
    EXPECT_EQ(s_probes[0].callerPos, nullptr) << "one frame: no caller";
    EXPECT_EQ(s_probes[1].callerPos, a.Pos(resume));
    EXPECT_EQ(s_probes[1].callerThread, s_probes[0].thread);
}

// main calls inner, which notes both threads and waits for a notify; the position of main is
// where it resumes after the call, not inner's.
TEST_F(ScriptVmDebugTest, ThreadPositionsOfAWaitingChainReadAndMove)
{
    // Runs the same chain with both kinds of wait, since a thread parked on a notify and one
    // parked on a timer must both report and accept positions. Probes and log are emptied so the
    // second pass starts from nothing.
    for (const bool byNotify : {true, false}) {
        s_probes.clear();
        Log().clear();
        ScrAssembler a;
        const unsigned int go = Intern("go");
        const auto inner = a.NewLabel(), main = a.NewLabel(), resume = a.NewLabel(), moved = a.NewLabel();
        const auto innerResume = a.NewLabel();
        a.Function(inner);
        a.Op(OP_CheckParams);
        EmitProbe(a);
        if (byNotify) {
            a.Op(OP_PushString);
            a.U16(go);
            a.Op(OP_PushLevel);
            a.Op(OP_WaitTill);
        } else {
            a.PushFloat(0.05f);
            a.Op(OP_Wait);
        }
        // The label goes before the parameter clean-up, because that is the first instruction the
        // notified thread executes when it wakes.
        a.Bind(innerResume);
        if (byNotify)
            a.Op(OP_ClearParams);
        EmitRec(a, "inner");
        a.Op(OP_End);
        a.Function(main);
        a.Op(OP_CheckParams);
        a.Op(OP_PushCallMarker);
        a.Call(inner);
        a.Bind(resume);
        a.Op(OP_Pop);
        EmitRec(a, "not moved");
        a.Op(OP_End);
        // An alternative continuation for main. It starts with a pop just as the code at resume
        // does, because the result of the call is on the stack at either place; without it the
        // stack would be one value too high.
        a.Bind(moved);
        a.Op(OP_Pop);
        EmitRec(a, "moved");
        a.Op(OP_End);
        a.Finish();

        Run(a.Pos(main));
        ASSERT_EQ(s_probes.size(), 1u);
        const unsigned int innerThread = s_probes[0].thread, mainThread = s_probes[0].callerThread;
        EXPECT_EQ(Scr_GetThreadPos(kServer, mainThread), a.Pos(resume));
        EXPECT_EQ(Scr_GetThreadPos(kServer, innerThread), a.Pos(innerResume));
        // Main is suspended inside its call, so this changes where it continues once inner
        // returns. The log then shows "moved" in place of "not moved".
        Scr_SetThreadPos(kServer, mainThread, a.Pos(moved));
        EXPECT_EQ(Scr_GetThreadPos(kServer, mainThread), a.Pos(moved));
        EXPECT_EQ(Scr_GetThreadPos(kServer, innerThread), a.Pos(innerResume)) << "only main's position moved";
        // The timed variant needs no notify: the frames below let its 0.05 second wait run out.
        if (byNotify)
            Scr_NotifyInternal(kServer, 0, gScrVarPub[kServer].levelId, go, 0);
        Frame();
        Frame();
        EXPECT_EQ(Log(), (std::vector<std::string>{"inner", "moved"})) << (byNotify ? "notify" : "time");
    }
}

// Sets up the file system base and the hunk before anything is read, and switches to fast files so
// that reads are answered from linked raw-file assets. Assets are forgotten both before and after
// each test, so that no test sees files linked by another, and the temporary hunk memory used by
// the reads is released at the end.
class ScriptReadFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        FilesTest_EnsureHunk();
        LocTest_SetFastFiles(true);
        LocTest_ForgetAssets();
    }
    void TearDown() override
    {
        Hunk_ClearTempMemoryHigh();
        LocTest_ForgetAssets();
    }
    // A raw file whose length field is len (the data's size when -1), its data followed by the
    // NUL that zones put there.
    static void Link(const char *name, const std::string &data, int len = -1)
    {
        // The registry keeps pointing at the data: its strings never move.
        static std::deque<std::string> kept;
        // A deque does not relocate its elements on push_back, whereas a growing vector would move
        // short strings along with their inline characters. The string's own terminator supplies
        // the NUL behind the data.
        kept.push_back(data);
        // With the default of -1 the length is the size of the data. An explicit length changes
        // just the field and leaves the data whole, which lets a test declare an asset shorter
        // than its bytes.
        RawFile record{name, len < 0 ? static_cast<int32_t>(data.size()) : len, kept.back().data()};
        XAssetEntry entry = {};
        entry.asset.type = ASSET_TYPE_RAWFILE;
        entry.asset.header.rawfile = &record;
        // The registry is changed with the database lookup section held, and the section is left
        // again before returning.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_LinkXAssetEntry(&entry, 0);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
    static std::string AnimTree(const std::string &text)
    {
        const std::vector<uint8_t> bytes = AtrRawFile_Build(text);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(ScriptReadFileTest, RawfilesAreReadAndAnimTreesInflated)
{
    // The explicit count of 10 keeps the embedded NUL: nine characters of text plus the
    // terminator. Without it the string would end at the NUL and the asset length would be 9.
    Link("maps/plain.gsc", std::string("main() {}\0", 10));
    const std::string tree = "root { walk run }";
    // The asset's length counts the 4-byte inflated length and the deflated bytes after it.
    const std::string atr = AnimTree(tree);
    // The upper-case extension checks that animation trees are recognised regardless of case;
    // otherwise the deflated bytes would come back unchanged.
    Link("animtrees/test.ATR", atr);
    // Inflation stops at the asset's end: a stream cut one byte short inflates to nothing.
    Link("animtrees/cut.atr", atr, static_cast<int>(atr.size()) - 1);

    EXPECT_STREQ(Scr_ReadFile(SCRIPTINSTANCE_SERVER, "maps/plain.gsc"), "main() {}");
    EXPECT_STREQ(Scr_AddSourceBuffer1(SCRIPTINSTANCE_SERVER, "animtrees/test.ATR"), tree.c_str());
    // A damaged stream yields an empty string, while a file that does not exist yields null.
    // Callers can tell the two apart.
    EXPECT_STREQ(Scr_AddSourceBuffer1(SCRIPTINSTANCE_SERVER, "animtrees/cut.atr"), "");
    EXPECT_EQ(Scr_ReadFile(SCRIPTINSTANCE_SERVER, "animtrees/missing.atr"), nullptr);
}

// An inflated length that the asset cannot hold, or whose text and NUL do not fit the temporary
// hunk, is refused with a drop error that names the file.
TEST_F(ScriptReadFileTest, AnimTreesWithoutAUsableLengthAreRefused)
{
    struct Case {
        const char *name;
        std::string data;
        const char *why;
    };
    // Drops the 4-byte length but keeps valid deflated bytes, so in the cases built from it the
    // length is the one thing wrong.
    const std::string stream = AnimTree("root").substr(4);
    auto withLength = [&](uint32_t len) { return std::string(reinterpret_cast<const char *>(&len), 4) + stream; };
    // The lengths sit at the edges of 32-bit arithmetic: adding one for the NUL wraps 0xFFFFFFFF
    // to 0 and takes 0x7FFFFFFF past the signed range, while 0x7FFFFFF0 survives the addition and
    // is simply too large. The messages show the length as unsigned, so 0x80000000 is reported as
    // 2147483648. "abc" has three bytes, one fewer than the length field needs.
    const Case cases[] = {
        {"animtrees/empty.atr", "", "it holds no inflated length"},
        {"animtrees/short.atr", "abc", "it holds no inflated length"},
        {"animtrees/all_ones.atr", withLength(0xFFFFFFFFu), "its inflated length 4294967295 does not fit the hunk"},
        {"animtrees/sign.atr", withLength(0x80000000u), "its inflated length 2147483648 does not fit the hunk"},
        {"animtrees/int_max.atr", withLength(0x7FFFFFFFu), "its inflated length 2147483647 does not fit the hunk"},
        {"animtrees/big.atr", withLength(0x7FFFFFF0u), "its inflated length 2147483632 does not fit the hunk"},
    };
    for (const Case &c : cases) {
        Link(c.name, c.data);
        EnginePrintCapture quiet;
        EXPECT_TRUE(EngineEnv_Raises([&] { Scr_ReadFile(SCRIPTINSTANCE_SERVER, c.name); })) << c.name;
        // The literal is split after \x15 because a hex escape takes in every hex digit that
        // follows, and the A of "Animation" is one.
        EXPECT_EQ(std::string(Com_GetErrorMessage()),
                  std::string("\x15" "Animation tree file '") + c.name + "' is corrupt: " + c.why);
        // The raised error stays pending until it is cleared, and the next case has to start
        // without one.
        EngineEnv_ClearPendingError();
    }
}

TEST_F(ScriptReadFileTest, LooseFilesAreReadWithoutFastFiles)
{
    FilesTestFileSystem fs;
    fs.Prepare({.clearHunk = false, .looseFiles = true});
    fs.Write("main_shared/animtrees/loose.atr", "loose { tree }");
    fs.Start();
    // A loose .atr file is plain text and comes back as written, with no inflation.
    EXPECT_STREQ(Scr_AddSourceBuffer1(SCRIPTINSTANCE_SERVER, "animtrees/loose.atr"), "loose { tree }");
    EXPECT_EQ(Scr_ReadFile(SCRIPTINSTANCE_SERVER, "animtrees/missing.atr"), nullptr);
    Hunk_ClearTempMemoryHigh();
    fs.Stop();
}

TEST_F(ScriptReadFileTest, AModFolderIsPreferredOverTheRawfile)
{
    // File a exists both as an asset and in the mod folder, and b only as an asset, so the two
    // reads show the preference and the fallback.
    Link("maps/a.gsc", std::string("asset a\0", 8));
    Link("maps/b.gsc", std::string("asset b\0", 8));
    FilesTestFileSystem fs;
    fs.Prepare({.clearHunk = false});
    // Set before the file system starts, so that the mod folder is part of its search paths. It is
    // reset at the end because the dvar outlives this test.
    FilesTest_SetDvarText("fs_game", "mods/m");
    fs.Write("mods/m/maps/a.gsc", "mod a");
    fs.Start();
    EXPECT_STREQ(Scr_ReadFile(SCRIPTINSTANCE_SERVER, "maps/a.gsc"), "mod a");
    EXPECT_STREQ(Scr_ReadFile(SCRIPTINSTANCE_SERVER, "maps/b.gsc"), "asset b");
    Hunk_ClearTempMemoryHigh();
    fs.Stop();
    FilesTest_SetDvarText("fs_game", "");
}

namespace {

// A clock that moves only when TickBuiltin runs, or when SetUp resets it. Script instructions
// themselves cost nothing, so the profile times can be compared exactly.
int64_t s_ticks;
int64_t TestCounter()
{
    return s_ticks;
}
// A builtin that takes 10 ticks.
void TickBuiltin()
{
    s_ticks += 10;
}
BuiltinProfileInfo s_tick{{TickBuiltin}, "tick", 0, 0, 0, nullptr};

} // namespace

// Replaces the performance counter with the test clock while a test runs. The builtin's profile
// record is static and accumulates, so it is zeroed for each test. Tear-down ends the capture
// while the test clock is still installed, and removes the clock after that.
class ScriptVmProfileTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        ScriptVmTest::SetUp();
        s_ticks = 1000;
        s_tick.inclusiveTime = s_tick.exclusiveTime = s_tick.callCount = 0;
        Sys_SetTestPerformanceCounter(TestCounter);
    }
    void TearDown() override
    {
        StopCapture();
        Sys_SetTestPerformanceCounter(nullptr);
        ScriptVmTest::TearDown();
    }
    // A continuous capture of the server instance.
    static void StartCapture()
    {
        Scr_SetProfileMode(kServer, 0, 0);
        Scr_ProfileBeginFrame(kServer);
    }
    static void StopCapture()
    {
        // Also reached from TearDown after a test has already stopped its capture, so the pair has
        // to tolerate being run twice.
        Scr_ClearProfileModes();
        Scr_ProfileEndFrame(kServer);
    }
};

// main calls f; f calls tick, then tick again inside a profile block.
TEST_F(ScriptVmProfileTest, ChargesGoToOpenRecordsOfEveryActivation)
{
    // The assembled code refers to these records by address, so they must stay alive for as long
    // as the code can run.
    scrProfileInfo_t mainRec{}, fRec{}, point{};
    ScrAssembler a;
    const auto main = a.NewLabel(), f = a.NewLabel();
    a.Function(f, &fRec);
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_tick);
    a.Op(OP_Pop);
    a.Op(OP_ProfileStart);
    a.Ptr(&point);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_tick);
    a.Op(OP_Pop);
    a.Op(OP_ProfileStop);
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Function(main, &mainRec);
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    a.Call(f);
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();

    Run(a.Pos(main));
    EXPECT_EQ(s_tick.callCount, 0u) << "profiling is off";
    EXPECT_EQ(fRec.callCount, 0u);

    StartCapture();
    Run(a.Pos(main));
    // Each tick costs 10. Both ticks happen below main, giving it 20 inclusive and 0 exclusive. In
    // f the first tick is its own and the second belongs to the block, giving 20 and 10. A
    // builtin's time is charged to its own record and also counts as exclusive time of the script
    // record that called it.
    struct Expect {
        const char *name;
        uint32_t inclusive, exclusive, calls, gotInclusive, gotExclusive, gotCalls;
    } const expected[] = {
        {"main", 20, 0, 1, mainRec.inclusiveTime, mainRec.exclusiveTime, mainRec.callCount},
        {"f", 20, 10, 1, fRec.inclusiveTime, fRec.exclusiveTime, fRec.callCount},
        {"block", 10, 10, 1, point.inclusiveTime, point.exclusiveTime, point.callCount},
        {"builtin", 20, 20, 2, s_tick.inclusiveTime, s_tick.exclusiveTime, s_tick.callCount},
    };
    for (const Expect &e : expected) {
        EXPECT_EQ(e.gotInclusive, e.inclusive) << e.name;
        EXPECT_EQ(e.gotExclusive, e.exclusive) << e.name;
        EXPECT_EQ(e.gotCalls, e.calls) << e.name;
    }
}

// A thread started by a thread call charges its caller as an enclosing activation, and the
// caller's list is back when the thread waits.
TEST_F(ScriptVmProfileTest, AThreadCallChargesItsCallerUntilItWaits)
{
    scrProfileInfo_t mainRec{}, gRec{};
    ScrAssembler a;
    const auto main = a.NewLabel(), g = a.NewLabel();
    a.Function(g, &gRec);
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_tick);
    a.Op(OP_Pop);
    a.PushFloat(0.05f);
    a.Op(OP_Wait);
    a.Op(OP_End);
    a.Function(main, &mainRec);
    a.Op(OP_CheckParams);
    a.Op(OP_PushCallMarker);
    a.Thread(g, 0);
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_tick);
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();

    StartCapture();
    Run(a.Pos(main));
    // The tick in g counts for g and, inclusively, for main, which started it. The second tick
    // comes after g has begun to wait, so it is main's alone: main has 10 + 10 = 20 inclusive and
    // 10 exclusive.
    EXPECT_EQ(gRec.inclusiveTime, 10u);
    EXPECT_EQ(gRec.exclusiveTime, 10u);
    EXPECT_EQ(mainRec.inclusiveTime, 20u);
    EXPECT_EQ(mainRec.exclusiveTime, 10u);
    // Profiling stops before the frames that let g's wait run out, so g's resumption adds no
    // charges.
    StopCapture();
    Frame();
    Frame();
}

// main calls f, which registers endon(level, "stop") and calls g; g waits on an object that is
// then freed. The chain can never be woken, but f's end-on may still end f: g is ended and the
// chain is kept (parked) at f.
class ScriptVmTrimTest : public ScriptVmTest {
protected:
    // Reads withEndon while emitting, so a test must set it beforehand. The object's id is baked
    // into the code as a 16-bit operand, which is why the object has to exist before the code is
    // built.
    void Build(unsigned int object)
    {
        const unsigned int x = Intern("x"), stop = Intern("stop");
        const auto g = a.NewLabel(), f = a.NewLabel();
        a.Function(g);
        a.Op(OP_CheckParams);
        a.Op(OP_PushString);
        a.U16(x);
        a.Op(OP_PushObjectId);
        a.U16(object);
        a.Op(OP_WaitTill);
        EmitRec(a, "g woke");
        a.Op(OP_End);
        a.Function(f);
        a.Op(OP_CheckParams);
        if (withEndon) {
            a.Op(OP_PushString);
            a.U16(stop);
            a.Op(OP_PushLevel);
            a.Op(OP_EndOn);
        }
        a.Op(OP_PushCallMarker);
        a.Call(g);
        a.Op(OP_Pop);
        // Reached only if g returns normally to f. None of the expected logs contain it, since f
        // is either left parked or ended.
        EmitRec(a, "f after g");
        a.Op(OP_End);
        a.Function(main);
        a.Op(OP_CheckParams);
        a.Op(OP_PushCallMarker);
        a.Call(f);
        a.Op(OP_Pop);
        EmitRec(a, "main after f");
        a.Op(OP_End);
        a.Finish();
    }
    // Runs main until g waits, then frees the object: the chain is parked at f.
    void Park()
    {
        const unsigned int object = AllocObject(kServer);
        Build(object);
        Run(a.Pos(main));
        // Counted while g still waits, so the difference taken later covers exactly what
        // cancelling and releasing the object freed.
        objectsWaiting = gScrVarPub[kServer].numScriptObjects;
        // Cancelling the notify list is what ends g's wait and trims the chain; dropping the
        // reference afterwards releases the object itself.
        Scr_CancelNotifyList(kServer, object);
        Scr_RemoveRefToObject(kServer, object);
    }
    int objectsWaiting = 0;
    ScrAssembler a;
    // Takes its label from the assembler, so it has to be declared after it: members are
    // initialised in declaration order.
    ScrAssembler::Label main = a.NewLabel();
    bool withEndon = true;
};

TEST_F(ScriptVmTrimTest, AChainWithoutEndonsEndsWhenItsObjectIsFreed)
{
    withEndon = false;
    const unsigned int object = AllocObject(kServer);
    Build(object);
    Run(a.Pos(main));
    // The suspended chain of main, f and g counts as one script thread.
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 1);
    Scr_CancelNotifyList(kServer, object);
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
    Scr_RemoveRefToObject(kServer, object);
    Frame();
    Frame();
    EXPECT_TRUE(Log().empty());
}

TEST_F(ScriptVmTrimTest, AParkedChainEndsWhenItsLastEndonIsCancelled)
{
    Park();
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 1) << "parked at f";
    // Gone: g's thread, the object, its notify list and name list, and the waiter's pause list;
    // f's thread, its end-on marker and main's thread stay.
    EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objectsWaiting - 5);
    Frame();
    Frame();
    EXPECT_TRUE(Log().empty()) << "a parked chain does not resume by itself";
    // Cancelling the end-on trims the chain again: nothing is left to keep.
    Scr_CancelNotifyList(kServer, gScrVarPub[kServer].levelId);
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
    Frame();
    EXPECT_TRUE(Log().empty());
}

TEST_F(ScriptVmTrimTest, TheEndonOfAParkedChainEndsItsFunctionAndTheCallerGoesOn)
{
    Park();
    ASSERT_EQ(Scr_GetNumScriptThreads(kServer), 1);
    // The notify triggers f's end-on: f ends without reaching its own log entry, and main
    // continues as if the call had returned.
    Scr_NotifyInternal(kServer, 0, gScrVarPub[kServer].levelId, Intern("stop"), 0);
    Frame();
    EXPECT_EQ(Log(), std::vector<std::string>{"main after f"});
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
}

TEST_F(ScriptVmTrimTest, ShutdownEndsAParkedChain)
{
    Park();
    ASSERT_EQ(Scr_GetNumScriptThreads(kServer), 1);
    Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
    // Zero objects shows that shutdown released the parked threads and the end-on marker too, not
    // just the thread count.
    EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, 0);
}
