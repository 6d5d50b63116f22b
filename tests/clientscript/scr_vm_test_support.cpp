/*
 * Runs script bytecode for tests and records what it hands to builtins. A test assembles code that
 * calls the builtins defined here, Run executes it, and the builtins append to two file-wide
 * vectors that Log and Captured give back. SetUp empties those vectors, so results last until the
 * next test starts. TearDown shuts both script systems down first, checks that no thread or stack
 * frame is left, and only then releases strings, constants and hunk memory.
 */
#include "clientscript/scr_vm_test_support.h"

#include <gtest/gtest.h>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_local.h"
#include "game/g_scr_const.h"
#include "qcommon/com_print.h"
#include "support/engine_env.h"
#include "support/print_mark.h"
#include "universal/com_hunk.h"

namespace {

std::vector<std::string> s_log;
std::vector<VariableValue> s_captured;

void RecBuiltin()
{
    s_log.push_back(Scr_GetDebugString(SCRIPTINSTANCE_SERVER, 0));
}

void DepthBuiltin()
{
    s_log.push_back(std::to_string(gScrVmPub[SCRIPTINSTANCE_SERVER].function_count));
}

void GetIntPlusOneBuiltin()
{
    const int i = Scr_GetInt(SCRIPTINSTANCE_SERVER, 0);
    Scr_AddInt(SCRIPTINSTANCE_SERVER, i + 1);
}

void CaptureBuiltin()
{
    // Copies the type and the value union only; no reference is taken here for a captured string
    // or object.
    VariableValue value = *Scr_GetValue(SCRIPTINSTANCE_SERVER, 0);
    if (value.type == VAR_VECTOR) {
        // Keep the components: the vector itself is released with the argument.
        static float v[64][3];
        // Slots are used in turn, so the 65th captured vector overwrites the first. The counter
        // runs on from test to test.
        static int next;
        float *copy = v[next++ % 64];
        copy[0] = value.u.vectorValue[0];
        copy[1] = value.u.vectorValue[1];
        copy[2] = value.u.vectorValue[2];
        value.u.vectorValue = copy;
    }
    s_captured.push_back(value);
}

BuiltinProfileInfo s_rec{{RecBuiltin}, "rec", 0, 0, 0, nullptr};
BuiltinProfileInfo s_depth{{DepthBuiltin}, "depth", 0, 0, 0, nullptr};
BuiltinProfileInfo s_getint{{GetIntPlusOneBuiltin}, "getint", 0, 0, 0, nullptr};
BuiltinProfileInfo s_capture{{CaptureBuiltin}, "capture", 0, 0, 0, nullptr};

} // namespace

void ScriptVmTest::SetUp()
{
    // The constant strings build their bone map on the hunk; the test gives it back.
EngineEnv_InitHunk();
// Must come before GScr_LoadConsts: a mark taken later would lie past the bone map, and clearing
// to it would leave the map behind.
m_hunkMark = Hunk_GetMarkHigh();
    ScriptVarTest::SetUp();
    s_log.clear();
    s_captured.clear();
    level = game_level_t{};
    GScr_LoadConsts();
    for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst) {
        gScrVmPub[inst].abort_on_error = false;
        gScrVmPub[inst].notifyCallback = nullptr;
        Scr_InitSystem(inst, SCR_SYS_GAME);
    }
}

void ScriptVmTest::TearDown()
{
    for (scriptInstance_t inst = 0; inst < SCRIPT_INSTANCE_MAX; ++inst) {
        Scr_ShutdownSystem(inst, SCR_SYS_GAME, false);
        EXPECT_EQ(gScrVarPub[inst].numScriptThreads, 0) << "instance " << inst;
        EXPECT_EQ(gScrVarPub[inst].ext_threadcount, 0) << "instance " << inst;
        EXPECT_EQ(gScrVmPub[inst].function_count, 0) << "instance " << inst;
        // With no call active, localVars rests one slot below the start of its stack, hence the +
        // 1; another distance means a call left its locals behind.
        EXPECT_EQ(gScrVmPub[inst].localVars + 1, gScrVmGlob[inst].localVarsStack) << "instance " << inst;
        // The tests' code lives in assemblers freed with the test, as freeing the scripts does:
        // the last run's position must not reach the next test's error reports.
        gFs[inst].pos = nullptr;
    }
    // Intern adds an entry on each call, repeats included, so the references dropped here match
    // the ones taken.
    for (unsigned int s : m_strings)
        SL_RemoveRefToString(s);
    m_strings.clear();
    GScr_FreeConsts();
    Hunk_ClearToMarkHigh(m_hunkMark);
    ScriptVarTest::TearDown();
}

std::vector<std::string> &ScriptVmTest::Log()
{
    return s_log;
}

std::vector<VariableValue> &ScriptVmTest::Captured()
{
    return s_captured;
}

const BuiltinProfileInfo *ScriptVmTest::Rec()
{
    return &s_rec;
}

const BuiltinProfileInfo *ScriptVmTest::Depth()
{
    return &s_depth;
}

const BuiltinProfileInfo *ScriptVmTest::GetIntPlusOne()
{
    return &s_getint;
}

const BuiltinProfileInfo *ScriptVmTest::Capture()
{
    return &s_capture;
}

unsigned int ScriptVmTest::Intern(const char *text)
{
    const unsigned int s = SL_GetString(text, 0);
    m_strings.push_back(s);
    return s;
}

// The marker has to precede the argument, and the closing pop discards the call's result so that
// emitted code can follow on a level stack. The code holds only the string's 16-bit id; the
// reference taken by Intern keeps that id valid.
void ScriptVmTest::EmitRec(ScrAssembler &a, const char *text)
{
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushString);
    a.U16(Intern(text));
    a.CallBuiltin(1, Rec());
    a.Op(OP_Pop);
}

void ScriptVmTest::Run(const char *pos, scriptInstance_t inst)
{
    const unsigned short handle = Scr_ExecThread(inst, pos, 0);
    Scr_FreeThread(inst, handle);
}

void ScriptVmTest::Frame(scriptInstance_t inst)
{
    Scr_IncTime(inst);
}

void ScriptVmTest::MarkPrints()
{
    PrintMark_Set();
}

std::string ScriptVmTest::PrintsSinceMark()
{
    return PrintMark_TextSince();
}
