// The sound debug display, the voice information list and the developer tools.
#include "sound/snd_running_fixture.h"

#include <cmath>
#include <string>

#include "support/cl_debug_capture.h"
#include "support/devhost_client.h"
#include "support/engine_env.h"
#include "qcommon/com_devhost.h"
#include "sound/snd_queue.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_commands.h"
#include "sound/snd_debug.h"
#include "sound/snd_tables.h"

namespace {

// Bit 1 of an alias's flags0. With it set, the voice list below reports the voice's type as "3d".
constexpr uint32_t kSpatial = 1u << 1;

// Plays one loaded alias, "bird", around a listener at the origin. The first row of the listener's
// axis is +x, so a sound's x over its distance is the cosine of its angle off straight ahead.
class SoundDebugTest : public SoundRunningTest {
protected:
    void SetUp() override
    {
        SoundRunningTest::SetUp();
        AddBank({{"bird", {{"bird.wav", SND_STORAGE_LOADED}}}});
        Variant("bird")->flags0 |= kSpatial;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        SNDL_SetListener(0, 0, 0, origin, axis);
        SNDL_Update();
        // Drops whatever the update above may have drawn, so that a test finds just the strings of
        // its own calls.
        TestDebug_ClearStrings();
    }
    void TearDown() override
    {
        // The dvars outlive the fixture. Left set, they would turn on the display or start a sound
        // in the next test's updates.
        Dvar_SetFromString(snd_draw3D, "Off");
        Dvar_SetString(snd_start_alias, "");
        TestDebug_ClearStrings();
        SoundRunningTest::TearDown();
    }
    // Gives the playback id, or -1 when nothing was started. The z of 0 keeps the sound level with
    // the listener.
    int32_t PlayAt(float x, float y, uint32_t ent)
    {
        const float at[3] = {x, y, 0.0f};
        return SNDL_PlayAliasList(List("bird"), 1.0f, ent, at, 0, nullptr, nullptr, nullptr, false, false, false,
                                  1.0f, 0.25f, 1.0f, 0.1f);
    }
    // Matches a whole captured string, not a part of one; with nothing captured the answer is
    // false.
    static bool Shown(const std::string &text)
    {
        for (int i = 0; i < TestDebug_StringCount(); ++i) {
            if (text == TestDebug_Strings()[i].text)
                return true;
        }
        return false;
    }
};

TEST_F(SoundDebugTest, TargetsShowTheDetailsOfASoundAlmostStraightAhead)
{
    // The two cosines bracket the limit for the details: 0.95 is inside it and 0.9 is already
    // outside.
    const struct {
        float dot;
        bool details;
    } cases[] = {{0.95f, true}, {0.9f, false}};
    for (const auto &c : cases) {
        // Both cases use entity 12, so a voice left from the first case would show the same owner
        // line in the second.
        SND_StopAllVoices();
        TestDebug_ClearStrings();
        // Keeps the distance at 300 and varies just the angle: for 0.95, x is 285 and y is 300 *
        // sqrt(0.0975), about 93.7.
        ASSERT_NE(-1, PlayAt(300.0f * c.dot, 300.0f * std::sqrt(1.0f - c.dot * c.dot), 12));
        SND_DebugDrawWorldSounds(SND_DRAW3D_TARGETS);
        EXPECT_EQ(c.details, Shown("Owner: entity #12")) << c.dot;
    }
}

TEST_F(SoundDebugTest, VerboseShowsWorldOwnersAndTheDeveloperToolsRunEachUpdate)
{
    // Entity number 1500 is reported as the world, while 12 in the test above is reported as an
    // entity with its number.
    ASSERT_NE(-1, PlayAt(100.0f, 0.0f, 1500));
    Dvar_SetFromString(snd_draw3D, "Verbose");
    // Here the drawing comes from the regular update, driven by the dvar, and not from a direct
    // call of the draw function.
    SNDL_Update();
    EXPECT_TRUE(Shown("Owner: World"));
    EXPECT_TRUE(Shown("File: bird.wav"));
    // The start tool plays on the worker and clears its dvar.
    SND_StopAllVoices();
    Dvar_SetString(snd_start_alias, "bird");
    SNDL_Update();
    // All voices were stopped before the dvar was set, so the one in use must be the tool's.
    EXPECT_EQ(1, VoicesInUse());
    EXPECT_STREQ("", Dvar_GetString(snd_start_alias));
}

TEST_F(SoundDebugTest, TheVoiceListGivesRamOrStreamVoicesAndMarksFreeSlots)
{
    ASSERT_NE(-1, PlayAt(100.0f, 0.0f, 7));
    // The array must hold at least as many entries as either kind has voices, or the counts below
    // would be cut off at the capacity, as the call with 3 shows.
    static SndVoiceInfo info[100];
    EXPECT_EQ(SND_MAX_RAM_VOICES, SND_GetVoiceInfo(SND_VOICE_INFO_RAM, info, 100));
    EXPECT_STREQ("bird", info[0].aliasName);
    EXPECT_STREQ("3d", info[0].type); // spatial, on the pan named "default"
    EXPECT_EQ(7u, info[0].entIndex);
    // The slot word carries the voice's index in its low bits and the storage kind in the top two.
    EXPECT_EQ(0u | (SND_STORAGE_LOADED << 30), info[0].slot);
    // A free slot still gets an entry: its priority is -1 and its slot word is the bare index.
    EXPECT_EQ(-1.0f, info[1].priority);
    EXPECT_EQ(1u, info[1].slot);
    EXPECT_EQ(SND_MAX_STREAM_VOICES, SND_GetVoiceInfo(SND_VOICE_INFO_STREAM, info, 100));
    EXPECT_EQ(3, SND_GetVoiceInfo(SND_VOICE_INFO_RAM, info, 3));
    // A kind that is neither RAM nor stream gives no entries, and neither does a capacity of 0.
    EXPECT_EQ(0, SND_GetVoiceInfo(3, info, 100));
    EXPECT_EQ(0, SND_GetVoiceInfo(SND_VOICE_INFO_RAM, info, 0));
    EXPECT_EQ(0.0f, SND_MeterValue(0.0f));
    EXPECT_NEAR(100.0f, SND_MeterValue(1.0f), 1e-5f);
}

// Each sound frame opens its telemetry with the frame's start: its number, the sound time and the
// pause as three 32-bit words, before the rest of the frame's messages.
TEST_F(SoundDebugTest, EachSoundFrameBeginsItsTelemetryWithTheFramesStart)
{
    EngineEnv_SetBool("com_devhost", true);
    // Port 0 lets the system choose a free port, which the client then learns from
    // Com_DevHost_GetListenPort.
    EngineEnv_SetInt("com_devhostPort", 0);
    Com_DevHost_Init();
    Com_DevHost_Frame();
    ASSERT_EQ(COM_DEVHOST_STATE_LISTEN, Com_DevHost_GetState());
    DevhostTestClient tool(Com_DevHost_GetListenPort());
    ASSERT_TRUE(tool.Connected());
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_ENABLE, std::string(1, '\x03')));
    // The ping follows the enable message on the same connection, so its reply shows that the
    // enable message has been handled too.
    ASSERT_TRUE(tool.SendMessage(0, COM_DEVHOST_CONTROL_PING));
    // The host does its socket work inside Com_DevHost_Frame on this same thread, so waiting
    // without calling it would never see a reply. Gives up after 200 frames.
    const auto readable = [&tool] {
        for (int frame = 0; frame < 200; ++frame) {
            Com_DevHost_Frame();
            if (tool.Readable(5))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(readable());
    ASSERT_EQ(DevhostMessage(0, 3), tool.Receive(5));
    ASSERT_TRUE(Com_DevHost_IsSystemEnabled(COM_DEVHOST_SYSTEM_SOUND));
    // Set directly before the frame, so that the three words sent are known values.
    g_snd.frame = 41;
    g_snd.time = 1234;
    g_snd.paused = 0;
    SND_Frame();
    ASSERT_TRUE(readable());
    const int32_t words[3] = {41, 1234, 0};
    // A message without a payload is 5 bytes long, as the ping's reply shows; the three words add
    // 12.
    EXPECT_EQ(DevhostMessage(COM_DEVHOST_SYSTEM_SOUND, 1, std::string(reinterpret_cast<const char *>(words), 12)),
              tool.Receive(5 + 12));
    Com_DevHost_Shutdown();
    EngineEnv_SetBool("com_devhost", false);
    EngineEnv_SetInt("com_devhostPort", COM_DEVHOST_PORT);
}

} // namespace
