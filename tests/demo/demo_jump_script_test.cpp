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
    return CScr_RecorderScript(kLevelFile, "jumped", {"lc", "time"}, [](GscFunction &f) {
        f.SetLevel("a_lc", f.Local("lc"));
        f.SetLevel("a_time", f.Local("time"));
    });
}

class DemoJumpScriptTest : public CScrOneScriptTest {
protected:
    CScrScriptFile Script() override { return LevelWithJumpRecorder(); }
};

TEST_F(DemoJumpScriptTest, TheCallbackGetsTheLocalClientAndTheTimeJumpedTo)
{
    ClientActive &cl = *CL_GetLocalClientGlobals(0);
    const int savedTime = cl.snap.serverTime;
    cl.snap.serverTime = 4321;
    {
        CScrCallbackOverride none(CG_SCRIPT_DEMO_JUMP, kLevelFile, nullptr);
        Demo_ResetWorld(0, 4321);
        EXPECT_EQ(H().LevelInt("a_runs"), 0) << "scripts without the callback run nothing";
    }
    CScrCallbackOverride jumped(CG_SCRIPT_DEMO_JUMP, kLevelFile, "jumped");
    ASSERT_NE(cg_scriptHandles.callbacks[CG_SCRIPT_DEMO_JUMP], nullptr);
    Demo_ResetWorld(0, 4321);
    EXPECT_EQ(H().LevelInt("a_runs"), 1);
    EXPECT_EQ(H().LevelInt("a_lc"), 0);
    EXPECT_EQ(H().LevelInt("a_time"), 4321);
    cl.snap.serverTime = savedTime;
}

} // namespace
