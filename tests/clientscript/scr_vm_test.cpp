/*
 * Builds small bytecode programs by hand, runs them on the script VM and checks what they leave
 * behind: texts logged by a recording builtin, values taken by a capturing one, printed errors and
 * the VM's own counters. A test emits functions through ScrAssembler, calls Finish, and only then
 * turns labels into code positions to start threads. A started thread runs until it waits or ends,
 * and Frame then resumes the waiting ones. Operands travel on the VM's stack, so the order of
 * pushes, the marker below a call's arguments and the pop of an unwanted result all matter. The
 * two clock tests share one static clock and remove it again before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_test_support.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "qcommon/dvar.h"
#include "win32/win_critsect.h"

using Strings = std::vector<std::string>;

namespace {

// Opens a function that takes no parameters; one with parameters opens with OP_BindParams and its
// names instead.
void EmitCheckParams(ScrAssembler &a)
{
    a.Op(OP_CheckParams);
}

// The wait takes its seconds from the stack, so they are pushed first. A wait of 0 still suspends
// the thread until the next Frame.
void EmitWait(ScrAssembler &a, float seconds)
{
    a.PushFloat(seconds);
    a.Op(OP_Wait);
}

// waittill(level, name) with no variables.
void EmitWaittillLevel(ScrAssembler &a, unsigned int name)
{
    // The name goes below the object on the stack, the same order that notify and endon use.
    a.Op(OP_PushString);
    a.U16(name);
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTill);
    // Drops the values that came with the notify, as no variable takes them; a waiter may be woken
    // with some, as the native notify test does with its 5.
    a.Op(OP_ClearParams);
}

void EmitNotifyLevel(ScrAssembler &a, unsigned int name)
{
    // The marker lies below the values handed to the waiters. There are none here, so the name and
    // the object follow at once.
    a.Op(OP_PushArgsMarker);
    a.Op(OP_PushString);
    a.U16(name);
    a.Op(OP_PushLevel);
    a.Op(OP_Notify);
}

// main calls g(args), and g(first, second) hands its locals 1 and 0 (or whether each is defined)
// to the recording builtin.
ScrAssembler::Label EmitCallOfTwoParams(ScrAssembler &a, unsigned int first, unsigned int second,
                                        std::initializer_list<int> args, bool isDefined, const void *record)
{
    const auto g = a.NewLabel();
    a.Function(g);
    a.Op(OP_BindParams);
    // The operands are the number of parameters and then one name for each. The first name takes
    // the top of the stack, which is the argument pushed last: with {10, 20}, first is 20 and
    // second is 10.
    a.U8(2);
    a.U16(first);
    a.U16(second);
    // Locals are numbered back from the newest, so 1 is the first parameter and 0 the second. The
    // log therefore shows them in the order of their names.
    for (int local : {1, 0}) {
        a.Op(OP_PushCallMarker);
        a.Op(OP_PushLocal);
        a.U8(local);
        if (isDefined)
            a.Op(OP_IsDefined);
        // The builtin records whatever is on top: the local's value, or the 1 or 0 that
        // OP_IsDefined put in its place.
        a.CallBuiltin(1, record);
        a.Op(OP_Pop);
    }
    a.Op(OP_End);
    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    a.Op(OP_PushCallMarker);
    for (int arg : args)
        a.PushInt(arg);
    // The count passed here may differ from the two names g binds; with one argument the second
    // parameter is left undefined.
    a.Call(g, static_cast<int>(args.size()));
    // A call leaves a result even when the function finishes with OP_End, so it has to be popped.
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();
    return main;
}

// The long-call check reads the clock on backward jumps: a builtin that moves the test clock
// 20 ms a call keeps a loop going for 300 turns (6 s of script time).
int s_loopClock;
// Counts the calls of the clock-moving builtin. The test zeroes it before a run, since it is
// static and decides when the loop stops.
int s_loopTurns;

// Stands in for the system clock while a test has it installed. Time moves only when a builtin or
// the test itself adds to s_loopClock, so measured times are exact.
int LoopClock()
{
    return s_loopClock;
}

void AdvanceClockBuiltin()
{
    s_loopClock += 20;
    // The increment comes before the test: calls 1 to 299 return 1 and call 300 returns 0, so the
    // loop makes exactly 300 turns.
    Scr_AddInt(SCRIPTINSTANCE_SERVER, ++s_loopTurns < 300 ? 1 : 0);
}

// Code calls a builtin through the address of such a record, so the record must outlive the run;
// static storage sees to that.
BuiltinProfileInfo s_advanceClock{{AdvanceClockBuiltin}, "advanceclock", 0, 0, 0, nullptr};

// A builtin that takes 7 ms of the test clock.
void SevenMsBuiltin()
{
    // Adds no return value, yet the calling code still pops one result, as it does after any call
    // it makes as a statement.
    s_loopClock += 7;
}

BuiltinProfileInfo s_sevenMs{{SevenMsBuiltin}, "sevenms", 0, 0, 0, nullptr};

} // namespace

// The loop runs far past the limit, from 1000 to 7000 ms on the test clock, so a check without a
// memory of its report would print again on later turns. The script itself must not be stopped by
// the report.
TEST_F(ScriptVmTest, LoopPastOneSecondIsReportedOnceAsALongCall)
{
    ScrAssembler a;
    const auto main = a.NewLabel();
    const auto loop = a.NewLabel();
    const auto done = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    a.Bind(loop);
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_advanceClock);
    // The jump consumes the builtin's result, so no pop follows the call. The label done is used
    // here before it is bound.
    a.Op(OP_JumpIfFalse);
    a.Jump16(done);
    a.Op(OP_Jump);
    a.Jump16(loop);
    a.Bind(done);
    EmitRec(a, "after");
    a.Op(OP_End);
    a.Finish();

    s_loopClock = 1000;
    s_loopTurns = 0;
    // Installed after the clock has its start value and before the run, so that the VM sees no
    // jump between two clocks.
    Sys_SetTestClock(LoopClock);
    CmdPrintCapture quiet;
    MarkPrints();
    Run(a.Pos(main));
    // The clock hook is global; left in place, it would freeze time for the tests that follow.
    Sys_SetTestClock(nullptr);
    const std::string prints = PrintsSinceMark();
    const std::string report = "Very long script function call time";
    EXPECT_NE(prints.find(report), std::string::npos) << prints;
    // Equal first and last positions mean a single occurrence. Both would also be npos for a
    // missing report, which is why the check before this one is needed.
    EXPECT_EQ(prints.find(report), prints.rfind(report));
    EXPECT_EQ(s_loopTurns, 300);
    EXPECT_EQ(Log(), Strings{"after"});
}

// A loop of calls: i < 4 with its exit, s = add(s, i) ending in a return, capture(none()) ending in
// an end. Every instruction is counted once, also where the loop runs two of them as one.
TEST_F(ScriptVmTest, LoopOfCallsKeepsItsValuesAndCountsEveryInstruction)
{
    ScrAssembler a;
    const auto add = a.NewLabel();
    a.Function(add);
    a.Op(OP_BindParams);
    a.U8(2);
    a.U16(Intern("x"));
    a.U16(Intern("y"));
    // Local 1 is x and local 0 is y. The caller pushes i and then s, so x holds s and y holds i;
    // the sum is the same either way.
    a.Op(OP_PushLocal);
    a.U8(1);
    a.Op(OP_PushLocal);
    a.U8(0);
    a.Op(OP_Add);
    a.Op(OP_Return);
    const auto none = a.NewLabel();
    a.Function(none);
    EmitCheckParams(a);
    a.Op(OP_End);

    const auto main = a.NewLabel();
    const auto loop = a.NewLabel();
    const auto done = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    // i is created first and s second, so from here on i is local 1 and s is local 0.
    a.Op(OP_CreateLocal);
    a.U16(Intern("i"));
    a.Op(OP_CreateLocal);
    a.U16(Intern("s"));
    for (int local : {0, 1}) {
        // An assignment wants the value below the reference to its target, so the zero is pushed
        // before OP_LocalRef.
        a.Op(OP_PushZero);
        a.Op(OP_LocalRef);
        a.U8(local);
        a.Op(OP_Assign);
    }
    a.Bind(loop);
    a.Op(OP_PushLocal);
    a.U8(1);
    a.PushInt(4);
    a.Op(OP_Less);
    a.Op(OP_JumpIfFalse);
    a.Jump16(done);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushLocal);
    a.U8(1);
    a.Op(OP_PushLocal);
    a.U8(0);
    a.Call(add, 2);
    // The value returned by add is still on the stack, so the reference goes on top of it and the
    // assignment uses up both; there is nothing to pop. Over the four turns s becomes 0, 1, 3 and
    // 6.
    a.Op(OP_LocalRef);
    a.U8(0);
    a.Op(OP_Assign);
    // The outer marker belongs to the capturing builtin and the inner one to none(). The result of
    // none() then lies just above the outer marker and becomes the builtin's single argument.
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushCallMarker);
    a.Call(none);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_LocalRef);
    a.U8(1);
    a.Op(OP_Inc);
    a.Op(OP_Jump);
    a.Jump16(loop);
    a.Bind(done);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushLocal);
    a.U8(0);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();

    // The counter keeps running from one script to the next, so only the difference over this run
    // is compared.
    const int before = g_vmOpcodeCount[kServer];
    Run(a.Pos(main));
    // 9 before the loop, 25 a turn (the two called functions' own included), 4 for the exit and
    // 5 after it.
    EXPECT_EQ(g_vmOpcodeCount[kServer] - before, 9 + 4 * 25 + 4 + 5);
    // Stops the test on a wrong size, because the lines below index the captures directly.
    ASSERT_EQ(Captured().size(), 5u);
    for (int turn = 0; turn < 4; ++turn)
        EXPECT_EQ(Captured()[turn].type, VAR_UNDEFINED) << turn;
    EXPECT_EQ(Captured()[4].type, VAR_INTEGER);
    EXPECT_EQ(Captured()[4].u.intValue, 0 + 1 + 2 + 3);
    // Calls that ended by return and by end must both give their frame back, or the count would
    // stay above zero.
    EXPECT_EQ(gScrVmPub[kServer].function_count, 0);
}

// A constant vector reads its floats and the code after them wherever its opcode falls against
// the 4-byte boundary (an opcode just before a boundary has its floats right after it).
TEST_F(ScriptVmTest, ConstantVectorAtEachAlignmentRunsTheCodeAfterIt)
{
    // Zero to three no-ops in front move the vector's opcode one byte at a time, which covers the
    // four possible offsets from a 4-byte boundary.
    for (int lead = 0; lead < 4; ++lead) {
        SCOPED_TRACE(lead);
        ScrAssembler a;
        const auto main = a.NewLabel();
        a.Function(main);
        EmitCheckParams(a);
        for (int i = 0; i < lead; ++i)
            a.Op(OP_Nop);
        a.Op(OP_PushCallMarker);
        a.Op(OP_PushVector);
        a.Vec3(1.0f, 2.0f, 3.0f);
        a.CallBuiltin(1, Rec());
        a.Op(OP_Pop);
        // If the VM skipped too few or too many bytes after the floats, it would go on in the
        // wrong place and this text would not be logged.
        EmitRec(a, "after");
        a.Op(OP_End);
        a.Finish();
        // All four turns share one log, so it is emptied to judge the turn alone.
        Log().clear();
        Run(a.Pos(main));
        EXPECT_EQ(Log(), (Strings{"(1, 2, 3)", "after"}));
    }
}

// Two errors of calling are covered: f calls itself without an exit, so only the frame limit ends
// it, and main passes two arguments to g, which binds one.
TEST_F(ScriptVmTest, NestedCallsStopAtTheFrameLimitAndTooManyArgumentsRaise)
{
    gScrVarPub[kServer].developer = 1;
    ScrAssembler a;
    const auto f = a.NewLabel();
    a.Function(f);
    EmitCheckParams(a);
    // The depth is logged before the nested call, so the log shows how far the calls got before
    // the error.
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, Depth());
    a.Op(OP_Pop);
    a.Op(OP_PushCallMarker);
    a.Call(f);
    a.Op(OP_Pop);
    a.Op(OP_End);

    const auto g = a.NewLabel();
    const auto x = Intern("x");
    a.Function(g);
    a.Op(OP_BindParams);
    a.U8(1);
    a.U16(x);
    a.Op(OP_End);

    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    a.Op(OP_PushCallMarker);
    a.PushInt(1);
    a.PushInt(2);
    a.Call(g, 2);
    a.Op(OP_Pop);
    EmitRec(a, "after");
    a.Op(OP_End);
    a.Finish();

    CmdPrintCapture quiet;
    MarkPrints();
    Run(a.Pos(f));
    // The thread's own first function counts as depth 1. Depths 1 to 31 are logged, and the call
    // made from depth 31 is the one that fails.
    ASSERT_EQ(Log().size(), 31u);
    EXPECT_EQ(Log().front(), "1");
    EXPECT_EQ(Log().back(), "31");
    std::string prints = PrintsSinceMark();
    const std::string overflow =
        "******* script runtime error *******\nscript stack overflow (too many embedded function calls)\n";
    EXPECT_NE(prints.find(overflow), std::string::npos) << prints;
    EXPECT_EQ(prints.find(overflow), prints.rfind(overflow));

    Log().clear();
    MarkPrints();
    Run(a.Pos(main));
    prints = PrintsSinceMark();
    EXPECT_NE(prints.find("function called with too many parameters"), std::string::npos) << prints;
    // The error costs only the call: main carries on with the code after it.
    EXPECT_EQ(Log(), Strings{"after"});
}

TEST_F(ScriptVmTest, MissingArgumentsAreUndefined)
{
    ScrAssembler a;
    // The single 5 goes to the first parameter, so the checks of defined give 1 for it and 0 for
    // the second.
    const auto main = EmitCallOfTwoParams(a, Intern("a"), Intern("b"), {5}, true, Rec());
    Run(a.Pos(main));
    EXPECT_EQ(Log(), (Strings{"1", "0"}));
}

// Compiled code is outside input: two locals of one name bind by position and both go when the
// function ends (checking builds assert on the second name instead).
TEST_F(ScriptVmTest, TwoParametersOfOneNameBindByPositionAndBothGo)
{
#ifdef VRN_CHECKING_BUILD
    GTEST_SKIP() << "checking builds assert on a second local of one name";
#endif
    ScrAssembler a;
    // 20 was pushed last and goes to the first parameter, so it is logged first. A lookup by name
    // could not tell the two apart and would give one value twice.
    const auto main = EmitCallOfTwoParams(a, Intern("a"), Intern("a"), {10, 20}, false, Rec());
    // Read before the run, so that a local left behind by either binding shows as a higher count
    // afterwards.
    const int values = Scr_GetNumScriptValues(SCRIPTINSTANCE_SERVER);
    Run(a.Pos(main));
    EXPECT_EQ(Log(), (Strings{"20", "10"}));
    EXPECT_EQ(Scr_GetNumScriptValues(SCRIPTINSTANCE_SERVER), values);
}

// A and B wait for the same moment, and the one that started waiting later resumes first. C shows
// that a wait shorter than a frame is not rounded down to none: 0.01 s resumes in the second
// Frame, just as 0.05 s does, while a wait of 0 would resume in the first.
TEST_F(ScriptVmTest, WaitsResumeInTheirFrameNewestFirst)
{
    ScrAssembler a;
    const auto threadA = a.NewLabel(), threadB = a.NewLabel(), threadC = a.NewLabel();
    for (auto [label, name, seconds] : {std::tuple{threadA, "A", 0.05f}, std::tuple{threadB, "B", 0.05f},
                                        std::tuple{threadC, "C", 0.01f}}) {
        a.Function(label);
        EmitCheckParams(a);
        EmitWait(a, seconds);
        EmitRec(a, name);
        a.Op(OP_End);
    }
    a.Finish();

    Run(a.Pos(threadA));
    Run(a.Pos(threadB));
    // Both threads are suspended in their waits, and suspended threads count.
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 2);
    Frame();
    EXPECT_TRUE(Log().empty());
    Frame();
    EXPECT_EQ(Log(), (Strings{"B", "A"}));

    Log().clear();
    Run(a.Pos(threadC));
    Frame();
    EXPECT_TRUE(Log().empty());
    Frame();
    EXPECT_EQ(Log(), Strings{"C"});
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
}

// The script time a frame adds is what its threads took, not the time since the frame before.
TEST_F(ScriptVmTest, FrameScriptTimeIsTheTimeItsThreadsRan)
{
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    EmitWait(a, 0.05f);
    a.Op(OP_PushCallMarker);
    a.CallBuiltin(0, &s_sevenMs);
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();

    s_loopClock = 1000;
    Sys_SetTestClock(LoopClock);
    Run(a.Pos(main));
    // Cleared after the first run of main, so the sum covers the two frames alone.
    g_vmScriptTime[kServer] = 0;
    // The thread resumes in the second frame, so two are needed. The 50 ms added before each lie
    // outside the frames; if they were counted, the total would be well above 7.
    for (int frame = 0; frame < 2; ++frame) {
        s_loopClock += 50;
        Frame();
    }
    Sys_SetTestClock(nullptr);
    EXPECT_EQ(g_vmScriptTime[kServer], 7);
    g_vmScriptTime[kServer] = 0;
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
}

// Expected course of the single Frame: B runs first as the newest timed thread, and its notify
// puts the waiter at the front of the list, so C comes next and then A. W must come after all of
// them, even after C, which joined the list while it was being run.
TEST_F(ScriptVmTest, WaittillFrameEndRunsAfterEveryThreadOfTheTime)
{
    const unsigned int go = Intern("go");
    ScrAssembler a;
    const auto w = a.NewLabel(), first = a.NewLabel(), second = a.NewLabel(), waiter = a.NewLabel();
    a.Function(w);
    EmitCheckParams(a);
    a.Op(OP_WaitTillFrameEnd);
    EmitRec(a, "W");
    a.Op(OP_End);
    a.Function(first);
    EmitCheckParams(a);
    EmitWait(a, 0.0f);
    EmitRec(a, "A");
    a.Op(OP_End);
    a.Function(second);
    EmitCheckParams(a);
    EmitWait(a, 0.0f);
    EmitRec(a, "B");
    EmitNotifyLevel(a, go);
    a.Op(OP_End);
    a.Function(waiter);
    EmitCheckParams(a);
    EmitWaittillLevel(a, go);
    EmitRec(a, "C");
    a.Op(OP_End);
    a.Finish();

    // The waiter has to be waiting before the frame begins, or the notify from the second thread
    // would find nobody to wake.
    Run(a.Pos(waiter));
    Run(a.Pos(w));
    Run(a.Pos(first));
    Run(a.Pos(second));
    Frame();
    EXPECT_EQ(Log(), (Strings{"B", "C", "A", "W"}));
}

TEST_F(ScriptVmTest, DeathAlsoWakesDeathOrDisconnectWaiters)
{
    ScrAssembler a;
    const auto onDeath = a.NewLabel(), onEither = a.NewLabel();
    a.Function(onDeath);
    EmitCheckParams(a);
    EmitWaittillLevel(a, scr_const.death);
    EmitRec(a, "death");
    a.Op(OP_End);
    a.Function(onEither);
    EmitCheckParams(a);
    EmitWaittillLevel(a, scr_const.death_or_disconnect);
    EmitRec(a, "either");
    a.Op(OP_End);
    a.Finish();

    Run(a.Pos(onEither));
    Run(a.Pos(onDeath));
    // The 0 at the end is the number of values sent along; a caller with values pushes them first
    // and gives their count here.
    Scr_NotifyInternal(kServer, 0, gScrVarPub[kServer].levelId, scr_const.death, 0);
    // "death_or_disconnect" is delivered first, so its waiter is woken first and, as woken
    // threads go to the front of the list, runs after the "death" waiter.
    Frame();
    EXPECT_EQ(Log(), (Strings{"death", "either"}));

    Log().clear();
    // The earlier thread ran to its end, so a new one must be waiting before the next notify.
    Run(a.Pos(onEither));
    Scr_NotifyInternal(kServer, 0, gScrVarPub[kServer].levelId, scr_const.disconnect, 0);
    Frame();
    EXPECT_EQ(Log(), Strings{"either"});
}

// The variables a notify from native code makes (the woken thread's entry in the time list) carry
// the notify's label; the label the caller had is back afterwards.
TEST_F(ScriptVmTest, ANativeNotifyLabelsWhatItsDeliveryMakes)
{
    const unsigned int go = Intern("go");
    ScrAssembler a;
    const auto waiter = a.NewLabel();
    a.Function(waiter);
    EmitCheckParams(a);
    EmitWaittillLevel(a, go);
    EmitRec(a, "woken");
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(waiter));

    // The debug table must exist for this test, since the labels are read from it.
    const scrVarDebugPub_t *debug = gScrVarDebugPub[kServer];
    ASSERT_NE(nullptr, debug);
    // Counts the child variables that carry the notify's label. The null test skips entries
    // without a label, and the labels are compared as text, not by address.
    const auto labelled = [debug] {
        int count = 0;
        for (unsigned int id = 1; id < static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(kServer)); ++id)
            count += debug->childVarUsage[id] && !strcmp(debug->childVarUsage[id], "<script notify variable>");
        return count;
    };
    // Taken once the thread is already waiting, so what the wait itself made is not mistaken for
    // the notify's work.
    const int before = labelled();
    gScrVarPub[kServer].varUsagePos = "<caller>";
    // The value is pushed before the notify, and the last argument of the notify says that there
    // is one.
    Scr_AddInt(kServer, 5);
    Scr_NotifyInternal(kServer, 0, gScrVarPub[kServer].levelId, go, 1);
    // Counted before Frame, while the woken thread still has its entry in the time list.
    EXPECT_GT(labelled(), before);
    EXPECT_STREQ("<caller>", gScrVarPub[kServer].varUsagePos);
    gScrVarPub[kServer].varUsagePos = nullptr;
    Frame();
    EXPECT_EQ(Log(), Strings{"woken"});
}

TEST_F(ScriptVmTest, WrongArgumentTypeGivesUndefinedAndTheThreadGoesOn)
{
    gScrVarPub[kServer].developer = 1;
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    for (bool good : {true, false}) {
        a.Op(OP_PushCallMarker);
        // Two calls are nested, so two markers are needed; the inner builtin's result is the
        // argument of the outer one.
        a.Op(OP_PushCallMarker);
        if (good) {
            a.PushInt(41);
        } else {
            a.Op(OP_PushString);
            a.U16(Intern("text"));
        }
        // 41 comes back as 42. For the string the builtin raises an error, and its call gives
        // undefined in place of a number, so the outer builtin still gets an argument.
        a.CallBuiltin(1, GetIntPlusOne());
        a.CallBuiltin(1, Capture());
        a.Op(OP_Pop);
    }
    EmitRec(a, "after");
    a.Op(OP_End);
    a.Finish();

    CmdPrintCapture quiet;
    MarkPrints();
    Run(a.Pos(main));
    ASSERT_EQ(Captured().size(), 2u);
    EXPECT_EQ(Captured()[0].type, VAR_INTEGER);
    EXPECT_EQ(Captured()[0].u.intValue, 42);
    EXPECT_EQ(Captured()[1].type, VAR_UNDEFINED);
    EXPECT_NE(PrintsSinceMark().find("type string is not an int"), std::string::npos);
    EXPECT_EQ(Log(), Strings{"after"});
}

TEST_F(ScriptVmTest, UnknownOpcodeIsTerminal)
{
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    a.Op(64);
    a.Op(OP_End);
    a.Finish();
    CmdPrintCapture quiet;
    // This error leaves the VM instead of ending one call, so the thread is started directly,
    // inside a helper that hands back the error text.
    const std::string error = RaisedError([&] { Scr_ExecThread(kServer, a.Pos(main), 0); });
    EXPECT_NE(error.find("CODE ERROR: unknown opcode 64"), std::string::npos) << error;
    // The map ends: shutting the system down during execution starts the instance afresh.
    Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
    // The frame that was running when the error struck must not be counted any longer after the
    // shutdown.
    EXPECT_EQ(gScrVmPub[kServer].function_count, 0);
    EXPECT_FALSE(Scr_IsSystemRunning(kServer));
}

// Angles are brought into the range above -180 up to and including 180: 540 - 360 = 180, -190 +
// 360 = 170, and 180 stays as it is.
TEST_F(ScriptVmTest, MathOpcodes)
{
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    for (int angle : {540, -190, 180}) {
        a.Op(OP_PushCallMarker);
        a.PushInt(angle);
        a.Op(OP_AngleClamp180);
        a.CallBuiltin(1, Capture());
        a.Op(OP_Pop);
    }
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushUnitVector);
    // One operand byte stands for the whole vector, here (1, -1, -1).
    a.U8(0x25);
    a.CallBuiltin(1, Capture());
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    ASSERT_EQ(Captured().size(), 4u);
    const float expected[] = {180.0f, 170.0f, 180.0f};
    for (int i = 0; i < 3; ++i) {
        // The angles went in as integers and come out as floats. Comparing them exactly is fine,
        // as these whole numbers have exact float forms.
        EXPECT_EQ(Captured()[i].type, VAR_FLOAT);
        EXPECT_EQ(Captured()[i].u.floatValue, expected[i]) << i;
    }
    ASSERT_EQ(Captured()[3].type, VAR_VECTOR);
    EXPECT_EQ(Captured()[3].u.vectorValue[0], 1.0f);
    EXPECT_EQ(Captured()[3].u.vectorValue[1], -1.0f);
    EXPECT_EQ(Captured()[3].u.vectorValue[2], -1.0f);
}

// g asks to be ended on x and then sends x itself, so it stops inside its own notify. Neither its
// log line nor its return of 7 is reached, and main, on the same thread, goes on with undefined as
// the result of the call.
TEST_F(ScriptVmTest, EndonEndsTheFunctionAndItsCallerGoesOnWithUndefined)
{
    const unsigned int x = Intern("x");
    ScrAssembler a;
    const auto g = a.NewLabel(), main = a.NewLabel();
    a.Function(g);
    EmitCheckParams(a);
    a.Op(OP_PushString);
    a.U16(x);
    a.Op(OP_PushLevel);
    a.Op(OP_EndOn);
    EmitNotifyLevel(a, x);
    EmitRec(a, "not reached");
    a.PushInt(7);
    a.Op(OP_Return);
    a.Function(main);
    EmitCheckParams(a);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushCallMarker);
    a.Call(g);
    // Replaces the result of g with 0 or 1, which is then the recording builtin's argument.
    a.Op(OP_IsDefined);
    a.CallBuiltin(1, Rec());
    a.Op(OP_Pop);
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    EXPECT_EQ(Log(), Strings{"0"});
}

// A thread call runs the new thread at once, up to its end or first wait. The quick one has
// returned 9 by then; the slow one is still waiting, so its caller gets undefined and does not
// wait for it.
TEST_F(ScriptVmTest, ThreadCallReturnsItsValueOrUndefinedWhenItWaits)
{
    ScrAssembler a;
    const auto quick = a.NewLabel(), slow = a.NewLabel(), main = a.NewLabel();
    a.Function(quick);
    EmitCheckParams(a);
    a.PushInt(9);
    a.Op(OP_Return);
    a.Function(slow);
    EmitCheckParams(a);
    EmitWait(a, 0.05f);
    EmitRec(a, "slow");
    a.Op(OP_End);
    a.Function(main);
    EmitCheckParams(a);
    for (auto target : {quick, slow}) {
        a.Op(OP_PushCallMarker);
        a.Op(OP_PushCallMarker);
        a.Thread(target, 0);
        a.CallBuiltin(1, Rec());
        a.Op(OP_Pop);
    }
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    EXPECT_EQ(Log(), (Strings{"9", "undefined"}));
    // The 0.05 s wait ends in the second Frame, and only then is "slow" logged.
    Frame();
    Frame();
    EXPECT_EQ(Log(), (Strings{"9", "undefined", "slow"}));
}

// Three ways to be suspended: waiting for a time, waiting for a notify, and waiting for a time
// with an endon registered on the level as well. No Frame is run, so all three are still waiting
// when the system is shut down.
TEST_F(ScriptVmTest, ShutdownReleasesEveryWaitingThread)
{
    ScrAssembler a;
    const auto timed = a.NewLabel(), notified = a.NewLabel(), guarded = a.NewLabel();
    a.Function(timed);
    EmitCheckParams(a);
    EmitWait(a, 5.0f);
    a.Op(OP_End);
    a.Function(notified);
    EmitCheckParams(a);
    EmitWaittillLevel(a, Intern("never"));
    a.Op(OP_End);
    a.Function(guarded);
    EmitCheckParams(a);
    a.Op(OP_PushString);
    a.U16(Intern("stop"));
    a.Op(OP_PushLevel);
    a.Op(OP_EndOn);
    EmitWait(a, 1.0f);
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(timed));
    Run(a.Pos(notified));
    Run(a.Pos(guarded));
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 3);
    Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
    EXPECT_EQ(Scr_GetNumScriptThreads(kServer), 0);
    // A count above zero would mean that a thread, or something that a waittill or endon
    // registered, was left behind.
    EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, 0);
    EXPECT_EQ(gScrVarPub[kServer].numScriptValues, 1); // the spare variable
}

TEST_F(ScriptVmTest, EachInstanceKeepsItsOwnErrorMessage)
{
    for (scriptInstance_t inst : {kServer, kClient})
        gScrVarPub[inst].evaluate = 1;
    // Both errors are raised before either text is read; with one shared buffer the server's text
    // would be overwritten by the client's.
    Scr_Error(kServer, "server trouble", false);
    Scr_Error(kClient, "client trouble", false);
    EXPECT_STREQ(gScrVarPub[kServer].error_message, "server trouble");
    EXPECT_STREQ(gScrVarPub[kClient].error_message, "client trouble");
    for (scriptInstance_t inst : {kServer, kClient}) {
        gScrVarPub[inst].evaluate = 0;
        // The stored message is dropped once evaluate is off, so no pending error is left for
        // later script code.
        Scr_ClearErrorMessage(inst);
    }
}

// The server instance runs on the server thread and the client instance on the main thread: errors
// raised at the same time in the two keep their own texts.
TEST_F(ScriptVmTest, ErrorsRaisedAtOnceOnTwoThreadsKeepTheirTexts)
{
    constexpr int kErrors = 20000;
    int mismatches[SCRIPT_INSTANCE_MAX] = {};
    // Each thread works on one instance and counts in that instance's own element, so the counters
    // need no lock; they are read only after both joins.
    const auto raise = [&mismatches](scriptInstance_t inst) {
        char text[64];
        for (int i = 0; i < kErrors; ++i) {
            // The running number makes every text differ from the one before, so a stale message
            // is noticed as well as one from the other instance.
            std::snprintf(text, sizeof(text), "%s trouble %d", inst == SCRIPTINSTANCE_SERVER ? "server" : "client", i);
            Scr_Error(inst, text, false);
            // A missing message counts as a mismatch and must be tested first, since strcmp may
            // not be given null.
            if (!gScrVarPub[inst].error_message || std::strcmp(gScrVarPub[inst].error_message, text))
                ++mismatches[inst];
            Scr_ClearErrorMessage(inst);
        }
    };
    for (scriptInstance_t inst : {kServer, kClient})
        gScrVarPub[inst].evaluate = 1; // a notify is being delivered: the errors stay pending
    std::thread server(raise, kServer);
    std::thread client(raise, kClient);
    server.join();
    client.join();
    for (scriptInstance_t inst : {kServer, kClient}) {
        gScrVarPub[inst].evaluate = 0;
        EXPECT_EQ(mismatches[inst], 0) << "instance " << inst;
    }
}

// getdvar, getdvarint and getdvarfloat by name read the value text of a dvar of any type, not
// only of a string dvar; an unknown name gives the empty text and zero.
class ScriptVmDvarTest : public ScriptVmTest {
protected:
    void SetUp() override
    {
        // Registered once, outside the test's fresh string pool, so that they outlive it.
        CmdTest_Init();
        // The four are registered together, so finding the first means that all of them exist from
        // an earlier test.
        if (!Dvar_FindByName("scr_vmTestInt")) {
            Dvar_RegisterInt("scr_vmTestInt", 7, -100, 100, DVAR_NOFLAG, "test");
            Dvar_RegisterFloat("scr_vmTestFloat", 2.5f, 0.0f, 10.0f, DVAR_NOFLAG, "test");
            Dvar_RegisterBool("scr_vmTestBool", true, DVAR_NOFLAG, "test");
            Dvar_RegisterString("scr_vmTestString", "12.75", DVAR_NOFLAG, "test");
        }
        ScriptVmTest::SetUp();
    }
};

TEST_F(ScriptVmDvarTest, GetDvarByNameReadsTheValueTextOfEveryType)
{
    const char *names[] = {"scr_vmTestInt", "scr_vmTestFloat", "scr_vmTestBool", "scr_vmTestString",
                           "scr_vmTestUnknown"};
    ScrAssembler a;
    const auto main = a.NewLabel();
    a.Function(main);
    EmitCheckParams(a);
    for (const char *name : names) {
        // The name is pushed again for each opcode, because the opcode replaces it with the value
        // that the recording builtin then takes.
        for (int opcode : {OP_GetDvar, OP_GetDvarInt, OP_GetDvarFloat}) {
            a.Op(OP_PushCallMarker);
            a.Op(OP_PushString);
            a.U16(Intern(name));
            a.Op(opcode);
            a.CallBuiltin(1, Rec());
            a.Op(OP_Pop);
        }
    }
    a.Op(OP_End);
    a.Finish();
    Run(a.Pos(main));
    // Three results per name, as text, integer and float. The integer form drops the fraction, so
    // 2.5 gives 2 and 12.75 gives 12; the true bool has the text "1".
    EXPECT_EQ(Log(), (Strings{"7", "7", "7", "2.5", "2", "2.5", "1", "1", "1", "12.75", "12", "12.75", "", "0", "0"}));
}
