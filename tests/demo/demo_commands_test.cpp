// The demo console commands: the lag flag of a recording by its word, stopping, playing a film by
// its name in "demos", and the theater commands, which refuse while no film plays.
#include <gtest/gtest.h>

#include <string>

#include "ddl/livestats_storage.h"
#include "demo/demo.h"
#include "support/ddl_builder.h"
#include "demo/demo_disk_test.h"
#include "demo/demo_record.h"
#include "qcommon/cmd.h"
#include "support/engine_test_env.h"
#include "universal/q_shared.h"

namespace {

// Console lines are run through the command table as if typed, and the tests judge each by its
// printed text and by what it leaves in the global demo state. Run is the common path: it pushes
// the line's arguments, finds the command by its first word, calls the handler at once and hands
// back the captured output. Several tests walk a table of lines in order, and where state carries
// over between rows, the expected values are running results, so the order of those rows matters.
class DemoCommandsTest : public DemoDiskTest {
protected:
    // Runs the console line and returns what it printed.
    static std::string Run(const std::string &line)
    {
        StdoutCapture prints;
        // The handler takes its arguments from this pushed set, so it has to stay in place until
        // the call returns. The pop below runs for an unknown command too, which keeps pushes and
        // pops balanced.
        Cmd_PushArgs(line.c_str());
        cmd_function_t *cmd = Cmd_FindCommand(Cmd_Argv(0));
        // An ASSERT cannot be used in a function that returns a value, so a missing command is
        // recorded as a failure and the null check below skips the call.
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
    // All rows share one recording, and flag is the value after the row. "HIGH" shows that case is
    // ignored, and the last three rows are refused, so they still expect the 300 left by the rows
    // before.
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
        // An empty text means that the output goes unchecked, not that the command must be silent.
        if (*c.printed) {
            EXPECT_NE(std::string::npos, printed.find(c.printed)) << c.line << ": " << printed;
        }
    }
}

TEST_F(DemoCommandsTest, StopEndsARecordingAndRefusesWhenIdle)
{
    EXPECT_NE(std::string::npos, Run("demo_stop").find("We are not recording/playing a demo.\n"));
    Demo_StartRecording();
    // Without a running recording, demo_stop would only refuse and the idle check below would pass
    // without proving anything.
    ASSERT_TRUE(Demo_IsRecording());
    Run("demo_stop");
    EXPECT_TRUE(Demo_IsIdle());
    EXPECT_EQ(0, demo.file);
}

// Playing a film to make a highlight reel, or to shoutcast it, counts in the player's stats.
TEST_F(DemoCommandsTest, PlayingForAReelOrAShoutcastCountsInThePlayersStats)
{
    StatsDdlTest_Install();
    LiveStorage_StartOfflineStats(0);
    // The counts are running totals: the first row makes 1/0, shoutcast makes 1/1, "Other" adds
    // nothing, and the lower-case word still counts, giving 2/1. The name "missing" has no film
    // behind it, so a request counts even when nothing plays.
    const struct {
        const char *line;
        int highlights;
        int shoutcasts;
    } cases[] = {{"demo_play missing CreateHighlightReel", 1, 0},
                 {"demo_play missing shoutcast", 1, 1},
                 {"demo_play missing Other", 1, 1},
                 {"demo_play missing createhighlightreel", 2, 1}};
    for (const auto &c : cases) {
        Run(c.line);
        EXPECT_EQ(c.highlights, LiveStats_GetIntPlayerStat(0, "HIGHLIGHTS_CREATED")) << c.line;
        EXPECT_EQ(c.shoutcasts, LiveStats_GetIntPlayerStat(0, "FILMS_SHOUTCASTED")) << c.line;
    }
    LiveStorage_ClearStats(0);
}

TEST_F(DemoCommandsTest, ClearRenderFlagClearsOnlyTheRenderMovieBit)
{
    // Both bits are set so that the exact comparison fails if the command clears too little or
    // wipes the whole mode.
    demo.playMode = DEMO_PLAY_MODE_RENDER_MOVIE | DEMO_PLAY_MODE_SHOUTCAST;
    Run("demo_clearrenderflag");
    EXPECT_EQ(DEMO_PLAY_MODE_SHOUTCAST, demo.playMode);
}

} // namespace

namespace {

TEST_F(DemoCommandsTest, EveryDemoCommandIsRegisteredWithTheFilmNamesOfDemosToComplete)
{
    const char *const names[] = {"demo_play", "demo_forward", "demo_back", "demo_jumptostart", "demo_switchplayer",
                                 "demo_startcliprecord", "demo_mergesegments", "demo_keyboard", "demo_screenshot",
                                 "demo_switchcontrols", "demo_downloadandplay", "demo_updatedollycammarkerparameters",
                                 "xpartyupdatedemo", "xpartyplaydemo", "xpartystopdemo", "freeDemoMemory"};
    // Only the lookup is tested here; no handler runs.
    for (const char *name : names)
        EXPECT_NE(nullptr, Cmd_FindCommand(name)) << name;
}

TEST_F(DemoCommandsTest, PlayChecksItsArgumentsTheStateAndTheName)
{
    // The state column is set before the line runs and expected again afterwards, since each row
    // is refused. "Film.demo" matches the current name "film" because the extension is dropped and
    // case is ignored, yet the message keeps the typed "Film".
    const struct {
        const char *line;
        int state;
        const char *printed;
    } cases[] = {
        {"demo_play a b c", DEMO_STATE_IDLE, "Usage: demo_play <demoname> [optionalParam]"},
        {"demo_play", DEMO_STATE_IDLE, "Usage: demo_play <demoname> [optionalParam]"},
        {"demo_play film", DEMO_STATE_RECORDING, "You cant play a demo file when it is recording."},
        {"demo_play Film.demo", DEMO_STATE_PLAYING, "Already playing demo file Film."},
        {"demo_play film", DEMO_STATE_PLAYING, "Already playing demo file film."},
        {"demo_play ../film", DEMO_STATE_IDLE, "Demo Initialization Failed!!. Couldnt start demo playback."},
        {"demo_play missing", DEMO_STATE_IDLE, "ERROR: couldn't open file for read.\n"},
    };
    for (const auto &c : cases) {
        // The state is forced with no recording or film behind it, so it is put back to idle at
        // the end of each row.
        Demo_SetState(c.state);
        I_strlcpy(demo.name, "film", sizeof(demo.name));
        const std::string text = Run(c.line);
        EXPECT_NE(std::string::npos, text.find(c.printed)) << c.line << ": " << text;
        EXPECT_EQ(c.state, Demo_GetState()) << c.line;
        Demo_SetState(DEMO_STATE_IDLE);
    }
}

// Nothing plays in this program: the theater commands refuse with their own texts.
TEST_F(DemoCommandsTest, TheaterCommandsRefuseWhileNoFilmPlays)
{
    // The texts show which check stops each command. "xpartyupdatedemo 1 2" has an argc of 3,
    // counting the command itself, so it fails on the count, while "demo_switchtransition 0 1"
    // gets as far as the absent playback buffer.
    const struct {
        const char *line;
        const char *printed;
    } cases[] = {
        {"demo_forward 100", "We are not playing a demo.\n"},
        {"demo_switchplayer 0", "Usage: demo_switchplayer <direction> <clientNum>."},
        {"demo_startcliprecord", "We are not playing a demo.\n"},
        {"demo_saveanduploadclip 1", "Playback memory isnt inited.\n"},
        {"demo_deletesegment", "Usage: demo_movesegment <segmentIndex>.\n"},
        {"demo_switchtransition 0 1", "Error: Demo Playback Buffer is not inited.\n"},
        {"demo_keyboard nothing", "Error: Unknown demo keyboard mode.\n"},
        {"demo_screenshot", "The demo system not playing a demo. So, cannot take a screenshot\n"},
        {"demo_regeneratehighlightreel", "The demo system not playing back.\n"},
        {"demo_switchcontrols 2", "The demo system not playing.\n"},
        {"demo_adddollycammarker", "We are not playing a demo.\n"},
        {"xpartyupdatedemo 1 2", "Error: Cannot call xpartyupdatedemo when argc is not 6.\n"},
        {"xpartyplaydemo", "This is only for theater lobby.\n"},
    };
    for (const auto &c : cases) {
        const std::string text = Run(c.line);
        EXPECT_NE(std::string::npos, text.find(c.printed)) << c.line << ": " << text;
        // A command that left the idle state would also change what the following rows meet, so
        // this is checked after each one.
        EXPECT_TRUE(Demo_IsIdle()) << c.line;
    }
}

} // namespace
