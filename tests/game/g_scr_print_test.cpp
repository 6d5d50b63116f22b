// The print, assertion and message functions of the scripts.
#include "server/sv_client_test_support.h"

#include "support/cl_debug_capture.h"
#include "client/con_channels.h"
#include "game/g_builtin_test_support.h"
#include "game/g_scr_print.h"
#include "server/sv_reliable.h"
#include "support/engine_env.h"

namespace {

// The channel table belongs to the whole process, not to a test. The fixture therefore opens it
// only if it was closed, and rebuilds it afterwards so that channels made by a test, such as
// "scrtest", do not reach the next one.
class PrintTest : public GameBuiltinTest {
protected:
    void SetUp() override
    {
        // The built-in channels are the console's start-up's; the teardown puts back what the
        // process had.
        if (!m_hadChannels)
            Con_InitChannels();
        GameBuiltinTest::SetUp();
    }
    void TearDown() override
    {
        // The channel table is the console's: put back what the process had.
        const bool hadChannels = Con_IsChannelOpen(0) && m_hadChannels;
        // Shutting down first drops the channels the test added; the start-up set is then opened
        // again only if the process had it before.
        Con_ShutdownChannels();
        if (hadChannels)
            Con_InitChannels();
        GameBuiltinTest::TearDown();
    }
    // Initialized when the fixture is constructed, so before SetUp opens the table. Read any later
    // it would always find the channels open, and the teardown could not tell what to put back.
    bool m_hadChannels = Con_IsChannelOpen(0);
};

// setprintchannel returns the channel that was set before, so the first call gives the default and
// the second, by number, gives the channel the first one chose. Names are matched without regard
// to case.
TEST_F(PrintTest, PrintChannelsByNameOrNumber)
{
    EXPECT_EQ(Error("createprintchannel", {S("scrtest")}), "");
    conChannel_t channel = -1;
    ASSERT_TRUE(Con_FindChannel("scrtest", &channel));
    EXPECT_EQ(Value("setprintchannel", {S("SCRTEST")}), std::to_string(SCRIPT_PRINT_CHANNEL_DEFAULT));
    EXPECT_EQ(level.scriptPrintChannel, channel);
    EXPECT_EQ(Value("setprintchannel", {I(channel)}), std::to_string(channel));
    EXPECT_EQ(Error("setprintchannel", {S("nochannel")}), "Invalid Print Channel");
    EXPECT_EQ(Error("setprintchannel", {I(256)}), "Invalid Print Channel");
    // A float is refused for its type, even when its value is a whole number.
    EXPECT_EQ(Error("setprintchannel", {F(1)}), "Invalid Print Channel");
    // "client" does exist, so this is the permission error and not the unknown-channel one.
    EXPECT_EQ(Error("setprintchannel", {S("client")}), "Script does not have permission to print to this channel");
    // None of the four refused calls may have moved the level's channel.
    EXPECT_EQ(level.scriptPrintChannel, channel);
}

// A true condition passes and its message goes unused; a false one raises the error, with the
// message added if there is one.
TEST_F(PrintTest, AssertionsAndForcedErrors)
{
    EXPECT_EQ(Error("assert", {I(1), S("x")}), "");
    // Function is used in place of Error because the terminal flag is needed along with the text.
    const Result failed = Function("assert", {I(0), S("x")});
    EXPECT_EQ(failed.error, "assert fail: x");
    // No remote debugger is attached: a failed assertion ends the scripts.
    EXPECT_TRUE(failed.terminal);
    EXPECT_EQ(Error("assert", {I(0)}), "assert fail");
    EXPECT_EQ(Error("assertmsg", {S("why")}), "assert fail: why");
    EXPECT_EQ(Error("throw", {}), "Forced script exception.");
    EXPECT_EQ(Error("debugbreak", {}), "Debug Break");
    EXPECT_EQ(Error("bbpostdemostreamstatsforround", {F(1)}),
              "GScr_BBPostDemoStreamStatsForRound: Invalid round number, must be an integer");
}

// Both places must pass without a script error. At 1e30 the squared length would be about 3e60,
// far above the float limit of about 3.4e38, so no usable direction comes out of it.
TEST_F(PrintTest, ACircleFacingTheViewerFromItsEyeOrTooFarOffFacesUp)
{
    // Player 0's view is at the origin: a circle there, or beyond what a length can hold, has no
    // direction to face.
    for (float at : {0.0f, 1e30f})
        EXPECT_EQ(Error("circle", {V(at, at, at), F(10.0f)}), "") << at;
}

// The first call gives only the origin and so shows the defaults: radius 10, 10 sides and full
// red. The second gives every argument, in the order origin, radius, colour, alpha, depth test,
// sides, duration.
TEST_F(PrintTest, ASphereKeepsTheSidesTheScriptAsksFor)
{
    TestDebug_ClearSpheres();
    EXPECT_EQ(Error("sphere", {V(1, 2, 3)}), "");
    EXPECT_EQ(Error("sphere", {V(1, 2, 3), F(4.0f), V(0, 1, 0), F(0.5f), I(1), I(24), I(9)}), "");
    ASSERT_EQ(2, TestDebug_SphereCount());
    const TestDebugSphere *spheres = TestDebug_Spheres();
    EXPECT_EQ(10.0f, spheres[0].radius);
    EXPECT_EQ(10, spheres[0].sides);
    EXPECT_EQ(1.0f, spheres[0].color[0]);
    EXPECT_EQ(4.0f, spheres[1].radius);
    EXPECT_EQ(24, spheres[1].sides);
    // Alpha is an argument of its own in the script but is stored as the fourth component of the
    // colour.
    EXPECT_EQ(0.5f, spheres[1].color[3]);
    EXPECT_EQ(1, spheres[1].depthTest);
    EXPECT_EQ(9, spheres[1].duration);
}

TEST_F(PrintTest, ALineListJoinsPointsInPairsAndRefusesOtherEntries)
{
    // Builds an array argument. The values are captured by copy because the returned function runs
    // only when the call is made; each value is pushed first and Scr_AddArray then appends it to
    // the array below.
    const auto list = [](std::vector<Arg> values) -> Arg {
        return [values] {
            Scr_MakeArray(kInst);
            for (const Arg &value : values) {
                value();
                Scr_AddArray(kInst);
            }
        };
    };
    TestDebug_ClearLines();
    // Five points: two lines, the odd last point left out; colour and alpha as given.
    EXPECT_EQ(Error("linelist", {list({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0)}), V(0, 1, 0),
                                 F(0.5f), I(1), I(7)}),
              "");
    ASSERT_EQ(2, TestDebug_LineCount());
    const TestDebugLine *lines = TestDebug_Lines();
    EXPECT_EQ(0.0f, lines[0].start[0]);
    EXPECT_EQ(1.0f, lines[0].end[0]);
    EXPECT_EQ(2.0f, lines[1].start[0]);
    EXPECT_EQ(3.0f, lines[1].end[0]);
    EXPECT_EQ(0.0f, lines[1].color[0]);
    EXPECT_EQ(1.0f, lines[1].color[1]);
    EXPECT_EQ(0.5f, lines[1].color[3]);
    EXPECT_EQ(1, lines[1].depthTest);
    EXPECT_EQ(7, lines[1].duration);
    // Emptied again so that the final count of 0 speaks for the two refused lists alone.
    TestDebug_ClearLines();
    EXPECT_EQ("contents of array must be vectors (line list)", Error("linelist", {list({V(0, 0, 0), I(3)})}));
    // One entry more than the limit of 256. Had the list been drawn up to the limit, 128 lines
    // would show in the count below.
    std::vector<Arg> tooMany(257, V(1, 2, 3));
    EXPECT_EQ("contents of vector array are too large (must be <= 256) (line list)", Error("linelist", {list(tooMany)}));
    EXPECT_EQ(0, TestDebug_LineCount());
}

TEST_F(PrintTest, PrintWritesEveryArgumentOnTheScriptChannel)
{
    EnginePrintCapture prints;
    Error("println", {S("a"), I(3), F(1.5f)});
    EXPECT_TRUE(prints.Saw("a31.5\n")) << prints.Text();
}

} // namespace

namespace {

// The messages the scripts send to connected players.
class PlayerMessageTest : public BuiltinCalls<ServerClientTest> {
protected:
    // The client can be connected only once the base fixture has its server running. If that
    // fails, the assertion here keeps the test body from running with a null m_cl.
    void SetUp() override
    {
        BuiltinCalls<ServerClientTest>::SetUp();
        m_cl = ActivateClient(NewClient());
        ASSERT_TRUE(m_cl);
    }
    // reliableSequence is the number of the newest command queued for the client, so this must be
    // read before another command is sent.
    std::string Last() const { return SV_GetReliableCommandText(m_cl, m_cl->reliableSequence); }
    server_client_t *m_cl = nullptr;
};

TEST_F(PlayerMessageTest, PrintsAndAnnouncementsReachEveryClient)
{
    EXPECT_EQ(Error("iprintlnbold", {IS("MP_CAPTURED"), I(3)}), "");
    // The literal is split after \x15 because a hex escape takes in every hex digit that follows:
    // "\x153" would be read as a single character.
    EXPECT_EQ(Last(), "< \"MP_CAPTURED\x15" "3\"");
    EXPECT_EQ(Error("iprintln", {S("plain")}), "");
    // Plain text follows the 0x15 separator, as every non-localized part does.
    EXPECT_EQ(Last(), "; \"\x15plain\"");
    EXPECT_EQ(Error("announcement", {S("hello"), I(5)}), "");
    // The second argument follows the closing quote as a separate token of the command.
    EXPECT_EQ(Last(), ") \"\x15hello\" 5");
    EXPECT_EQ(Error("allclientsprint", {S("all")}), "");
    // This message carries its text without the 0x15 separator.
    EXPECT_EQ(Last(), "O \"all\"");
}

} // namespace
