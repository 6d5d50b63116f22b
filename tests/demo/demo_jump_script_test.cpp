// A jump in the film (every world reset: keyframes, restore points, a clip's reset) runs the
// client scripts' "demo_jump" callback with the local client and the time jumped to, when the
// scripts define it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cg_scripts.h"
#include "cgame/cscr_harness_test_support.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_opcodes.h"
#include "client/client.h"
#include "demo/demo_keyframe.h"
#include "support/cscr_harness.h"
#include "support/gsc_function_writer.h"
#include "support/scr_gscobj_writer.h"

using namespace cscr_harness_test;

namespace {

constexpr char kLevelFile[] = "clientscripts/mp/mp_room";

// The level script: an empty main and a callback keeping its arguments in level.a_lc and
// level.a_time and counting its runs in level.a_runs.
CScrScriptFile LevelWithJumpRecorder()
{
    GscObjWriter w(std::string(kLevelFile) + ".csc");
    {
        GscFunction f(w, "main");
        f.SetLevel("a_runs", f.Int(0));
        f.End();
    }
    GscFunction f(w, "jumped", {"lc", "time"});
    f.SetLevel("a_lc", f.Local("lc"));
    f.SetLevel("a_time", f.Local("time"));
    f.SetLevel("a_runs", f.Binary(OP_Add, f.LevelField("a_runs"), f.Int(1)));
    f.End();
    return {std::string(kLevelFile) + ".csc", w.Build()};
}

class DemoJumpScriptTest : public CScrHarnessTest {
protected:
    CScrHarness::Options HarnessOptions() override
    {
        CScrHarness::Options options;
        options.scripts.push_back(LevelWithJumpRecorder());
        return options;
    }
    void TearDown() override
    {
        cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP] = m_saved;
        CScrHarnessTest::TearDown();
    }
    const char *m_saved = cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP];
};

TEST_F(DemoJumpScriptTest, TheCallbackGetsTheLocalClientAndTheTimeJumpedTo)
{
    ClientActive &cl = *CL_GetLocalClientGlobals(0);
    const int savedTime = cl.snap.serverTime;
    cl.snap.serverTime = 4321;
    cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP] = nullptr;
    Demo_ResetWorld(0, 4321);
    EXPECT_EQ(H().LevelInt("a_runs"), 0) << "scripts without the callback run nothing";
    cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP] = Scr_GetFunctionHandle(kInst, kLevelFile, "jumped", nullptr, true);
    ASSERT_NE(cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP], nullptr);
    Demo_ResetWorld(0, 4321);
    EXPECT_EQ(H().LevelInt("a_runs"), 1);
    EXPECT_EQ(H().LevelInt("a_lc"), 0);
    EXPECT_EQ(H().LevelInt("a_time"), 4321);
    cl.snap.serverTime = savedTime;
}

} // namespace
