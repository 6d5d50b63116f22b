// The demo console commands a server runs: the lag flag of a recording by its word, and stopping.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo.h"
#include "demo/demo_disk_test.h"
#include "demo/demo_record.h"
#include "qcommon/cmd.h"
#include "support/engine_test_env.h"

namespace {

class DemoCommandsTest : public DemoDiskTest {
protected:
    // Runs the console line and returns what it printed.
    static std::string Run(const std::string &line)
    {
        StdoutCapture prints;
        Cmd_PushArgs(line.c_str());
        cmd_function_t *cmd = Cmd_FindCommand(Cmd_Argv(0));
        EXPECT_NE(nullptr, cmd) << line;
        if (cmd)
            cmd->function();
        Cmd_PopArgs();
        return prints.Text();
    }
};

TEST_F(DemoCommandsTest, TheLagFlagIsSetByItsWordOnlyWhileRecording)
{
    EXPECT_NE(std::string::npos, Run("demo_setlagflag high").find("DEMO: Could not set the lag flag since a demo is "
                                                                    "not being recorded currently.\n"));
    EXPECT_EQ(0, Demo_GetLagFlag());

    Demo_StartRecording();
    ASSERT_TRUE(Demo_IsRecording());
    const struct {
        const char *line;
        int flag;
        const char *printed;
    } cases[] = {
        {"demo_setlagflag low", 100, ""},
        {"demo_setlagflag HIGH", 300, ""},
        {"demo_setlagflag med", 300, ""},
        {"demo_setlagflag bogus", 300, "Could not set lag flag. Invalid input parameter bogus. demo_setlagflag usage: "
                                       "demo_setlagflag <low/med/high>\n"},
        {"demo_setlagflag", 300, "demo_setlagflag usage: demo_setlagflag <low/med/high>\n"},
        {"demo_setlagflag low med", 300, "demo_setlagflag usage: demo_setlagflag <low/med/high>\n"},
    };
    for (const auto &c : cases) {
        const std::string printed = Run(c.line);
        EXPECT_EQ(c.flag, Demo_GetLagFlag()) << c.line;
        if (*c.printed) {
            EXPECT_NE(std::string::npos, printed.find(c.printed)) << c.line << ": " << printed;
        }
    }
}

TEST_F(DemoCommandsTest, StopEndsARecordingAndRefusesWhenIdle)
{
    EXPECT_NE(std::string::npos, Run("demo_stop").find("We are not recording/playing a demo.\n"));
    Demo_StartRecording();
    ASSERT_TRUE(Demo_IsRecording());
    Run("demo_stop");
    EXPECT_TRUE(Demo_IsIdle());
    EXPECT_EQ(0, demo.file);
}

TEST_F(DemoCommandsTest, ClearRenderFlagClearsOnlyTheRenderMovieBit)
{
    demo.playMode = DEMO_PLAY_MODE_RENDER_MOVIE | DEMO_PLAY_MODE_SHOUTCAST;
    Run("demo_clearrenderflag");
    EXPECT_EQ(DEMO_PLAY_MODE_SHOUTCAST, demo.playMode);
}

} // namespace
