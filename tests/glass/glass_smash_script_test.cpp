// A pane that shatters runs the client scripts' glass smash callback with the pane's origin and
// the hit's direction, whether the shatter is new or read from the game state; a crack does not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgame/cg_scripts.h"
#include "cgame/cscr_harness_test_support.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_opcodes.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "support/cscr_harness.h"
#include "support/gsc_function_writer.h"
#include "support/scr_gscobj_writer.h"

using namespace cscr_harness_test;

namespace {

// Shatters panes through GlassCl_SetState and watches a script callback run. The level script is
// generated in memory: its smashed function counts its runs and compares its arguments, storing
// the results in level fields that the test reads back as integers. The fixture sets up the script
// system, then the client's glass with three panes. kOrigin and kDir are shared by the panes, the
// hits and the script, so the vectors compare exactly.
constexpr char kLevelFile[] = "clientscripts/mp/mp_room";
constexpr float kOrigin[3] = {40.0f, 8.0f, 16.0f};
constexpr float kDir[3] = {0.0f, 1.0f, 0.0f};

// The callback counts its runs in level.a_runs and keeps whether its arguments were the pane's
// origin and the hit's direction.
CScrScriptFile LevelWithSmashRecorder()
{
    // The comparison is made inside the script and only its outcome is kept, so the test needs no
    // way to read a vector from a level field.
    return CScr_RecorderScript(kLevelFile, "smashed", {"origin", "direction"}, [](GscFunction &f) {
        f.SetLevel("a_origin", f.Binary(OP_Equal, f.Local("origin"), f.Vec(kOrigin[0], kOrigin[1], kOrigin[2])));
        f.SetLevel("a_direction", f.Binary(OP_Equal, f.Local("direction"), f.Vec(kDir[0], kDir[1], kDir[2])));
    });
}

class GlassSmashScriptTest : public CScrOneScriptTest {
protected:
    CScrScriptFile Script() override { return LevelWithSmashRecorder(); }
    void SetUp() override
    {
        // The base brings up the script system first. The dvars are registered before
        // GlassCl_ReadSettings reads them, and both come before the panes are created.
        CScrOneScriptTest::SetUp();
        GlassCl_RegisterDvars();
        GlassCl_ReadSettings();
        type.sounds[0] = "glass_crack";
        type.sounds[1] = "glass_shatter";
        type.sounds[2] = "glass_shatter_still";
        for (int i = 0; i < 3; ++i) {
            GlassPane &pane = panes[i];
            pane.type = &type;
            pane.index = static_cast<uint32_t>(i);
            pane.numOutlineVerts = 4;
            pane.outline = outline;
            pane.onFrame = 1;
            // Three axes followed by the origin. The third axis is the cross product of the first
            // two: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
            const float frame[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {kOrigin[0], kOrigin[1], kOrigin[2]}};
            std::memcpy(pane.frame, frame, sizeof(frame));
            std::memcpy(pane.origin, kOrigin, sizeof(kOrigin));
        }
        glasses = GlassCl_Create(panes, 3, nullptr);
        ASSERT_NE(glasses, nullptr);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the panes go before the glass module, and the script system
        // last.
        GlassCl_Destroy(glasses);
        GlassCl_Shutdown();
        CScrOneScriptTest::TearDown();
    }
    void SetState(int index, uint32_t state, bool fromGamestate)
    {
        GlassCl_SetState(glasses, 0, static_cast<uint32_t>(index), state, kOrigin, kDir, fromGamestate);
    }

    // The panes point at this type and outline, so all three are fixture members and last until
    // after TearDown.
    GlassType type{};
    float outline[4][2] = {{0, 0}, {0, 30}, {30, 30}, {30, 0}};
    GlassPane panes[3]{};
    GlassesClient *glasses = nullptr;
};

TEST_F(GlassSmashScriptTest, EachShatterRunsTheCallbackWithThePaneOriginAndTheHitDirection)
{
    {
        // A null function name means that the level has no such callback. The inner scope ends
        // this override before the next one begins.
        CScrCallbackOverride none(CG_SCRIPT_GLASS_SMASH, kLevelFile, nullptr);
        SetState(0, GLASS_SHATTERED, false);
        EXPECT_EQ(H().LevelInt("a_runs"), 0) << "scripts without the callback run nothing";
    }
    CScrCallbackOverride smashed(CG_SCRIPT_GLASS_SMASH, kLevelFile, "smashed");
    // Makes sure the function was found by its name; otherwise a count of 0 after the crack would
    // prove nothing.
    ASSERT_NE(cg_scriptHandles.callbacks[CG_SCRIPT_GLASS_SMASH], nullptr);
    SetState(1, GLASS_CRACKED, false);
    EXPECT_EQ(H().LevelInt("a_runs"), 0) << "a crack is no smash";
    SetState(1, GLASS_SHATTERED, false);
    // No frame is run between the state change and this check, so the callback must have run
    // within the call.
    EXPECT_EQ(H().LevelInt("a_runs"), 1);
    EXPECT_EQ(H().LevelInt("a_origin"), 1);
    EXPECT_EQ(H().LevelInt("a_direction"), 1);
    // Takes an untouched pane, as pane 1 is already shattered.
    SetState(2, GLASS_SHATTERED, true);
    EXPECT_EQ(H().LevelInt("a_runs"), 2) << "a pane broken in the game state smashes too";
}

} // namespace
