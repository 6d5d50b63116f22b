/*
 * Checks the script debugging dumps and queries against small known states: an array that contains
 * itself, the variables the VM already holds, two waiting threads, and an object with a
 * bookkeeping child. Console output is caught by a CmdPrintCapture, which has to exist before the
 * command prints. The thread test assembles its script code with EndonAndWait and runs it through
 * Scr_ExecThread, while the cycle and field tests build their variables directly in the server
 * instance's store. Tests that make objects or threads release them at their end.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_vardebug.h"
#include "clientscript/scr_vm_test_support.h"
#include "clientscript/scr_vm_threads.h"

namespace {

class ScriptVarDebug : public ScriptVmTest {
protected:
    // A function that registers endon(level, "stop") and then waits a second.
    const char *EndonAndWait(ScrAssembler &a)
    {
        const auto f = a.NewLabel();
        a.Function(f);
        a.Op(OP_CheckParams);
        a.Op(OP_PushString);
        a.U16(Intern("stop"));
        a.Op(OP_PushLevel);
        a.Op(OP_EndOn);
        a.PushFloat(1.0f);
        a.Op(OP_Wait);
        a.Op(OP_End);
        a.Finish();
        return a.Pos(f);
    }
};

TEST_F(ScriptVarDebug, FindCyclesReportsAnArrayThatHoldsItself)
{
    gScrVarPub[kServer].varUsagePos = "<cycle test>";
    const unsigned int array = Scr_AllocArray(kServer);
    VariableValue self = Pointer(array);
    // SetVariableValue hands this reference over to the element, so the array ends up with two
    // holders: the test and its own element 0. Dropping the test's reference alone would leave the
    // array keeping itself alive, which is why the element is removed first below.
    Scr_AddRefToObject(kServer, array);
    SetVariableValue(kServer, GetArrayVariable(kServer, array, 0), &self);
    gScrVarPub[kServer].varUsagePos = nullptr;

    CmdPrintCapture prints;
    Scr_FindCycles_f();
    EXPECT_EQ(prints.Count("\n****data cycle detected*****\n"), 1);
    EXPECT_TRUE(prints.Saw("\n****data cycle detected*****\n\t<cycle test>\n\n*********\n"));
    RemoveArrayVariable(kServer, array, 0);
    Scr_RemoveRefToObject(kServer, array);
}

// "-total" gives only the number of labelled entries; the listing accounts for every entry.
TEST_F(ScriptVarDebug, UsageDumpCountsLabelledEntries)
{
    const scrVarDebugPub_t *debug = gScrVarDebugPub[kServer];
    ASSERT_NE(debug, nullptr);
    int labelled = 0;
    // Entry 0 of either pool is the head of the free list and not a variable, so both counts start
    // at 1.
    for (int id = 1; id < VARIABLELIST_PARENT_SIZE(kServer); ++id)
        labelled += debug->objectVarUsage[id] ? 1 : 0;
    for (int id = 1; id < VARIABLELIST_CHILD_SIZE(kServer); ++id)
        labelled += debug->childVarUsage[id] ? 1 : 0;
    {
        CmdPrintCapture prints;
        Scr_DumpScriptVariables(kServer, false, false, true, false, false, nullptr, nullptr, 0);
        EXPECT_EQ(prints.Text(), "num vars:          " + std::to_string(labelled) + "\n");
    }
    CmdPrintCapture prints;
    Scr_DumpScriptVariablesDefault(kServer);
    const int all = gScrVarPub[kServer].numScriptValues + gScrVarPub[kServer].numScriptObjects;
    EXPECT_TRUE(prints.Saw("num vars:          " + std::to_string(labelled) + "\nnum unlisted vars: " +
                           std::to_string(all - labelled) + "\n"));
    CmdPrintCapture none;
    Scr_DumpScriptVariables(kServer, true, false, false, false, false, nullptr, nullptr, 0);
    EXPECT_EQ(none.Text(), "") << "spreadsheets are for developers";
}

// Two threads suspended at one place with the same callers are one entry of count 2; the thread
// inspection finds them, their self's threads and the notifies that end them.
TEST_F(ScriptVarDebug, ThreadDumpAndInspection)
{
    ScrAssembler a;
    const char *f = EndonAndWait(a);
    const unsigned short first = Scr_ExecThread(kServer, f, 0);
    const unsigned short second = Scr_ExecThread(kServer, f, 0);
    {
        CmdPrintCapture prints;
        Scr_DumpScriptThreads(kServer);
        EXPECT_EQ(prints.Count("count: 2, var usage: "), 1) << prints.Text();
        EXPECT_TRUE(prints.Saw("called from:\n"));
    }
    // Threads are objects of the parent pool, so a buffer of that size has room for all of them.
    // The searches below stop at the returned count, because the rest of the buffer holds zeros or
    // results of an earlier call.
    std::vector<unsigned int> ids(VARIABLELIST_PARENT_SIZE(kServer));
    const int threads = Scr_FindAllThreads(kServer, ids.data());
    EXPECT_NE(std::find(ids.begin(), ids.begin() + threads, first), ids.begin() + threads);
    EXPECT_NE(std::find(ids.begin(), ids.begin() + threads, second), ids.begin() + threads);
    const int ofLevel = Scr_FindAllThreadsOfObject(kServer, Scr_GetLevelId(kServer), ids.data(), 0);
    EXPECT_NE(std::find(ids.begin(), ids.begin() + ofLevel, first), ids.begin() + ofLevel);
    unsigned int names[8];
    ASSERT_EQ(Scr_GetThreadWaitNotifies(kServer, first, names), 1);
    EXPECT_STREQ(SL_ConvertToString(names[0]), "stop");
    Scr_FreeThread(kServer, first);
    Scr_FreeThread(kServer, second);
}

TEST_F(ScriptVarDebug, ObjectFieldNamesSkipTheVmBookkeeping)
{
    const unsigned int object = AllocObject(kServer);
    VariableValue one = Int(1);
    SetVariableValue(kServer, GetVariable(kServer, object, Intern("field")), &one);
    // The notify list is stored as a child of the object like any field. The object therefore has
    // two children here, while the name query must count and return one.
    GetArray(kServer, GetVariable(kServer, object, OBJECT_NOTIFY_LIST(kServer)));
    unsigned int names[4];
    unsigned int ids[4];
    ASSERT_EQ(Scr_GetObjectFieldNames(kServer, object, names, ids), 1);
    EXPECT_STREQ(SL_ConvertToString(names[0]), "field");
    EXPECT_EQ(ids[0], FindVariable(kServer, object, names[0]));
    EXPECT_EQ(Scr_GetObjectFieldNames(kServer, object, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(Scr_GetObjectUsage(kServer, object), 1.0f + 2.0f + 1.0f);
    Scr_RemoveRefToObject(kServer, object);
}

} // namespace
