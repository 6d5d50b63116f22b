// The sound debug display, the voice information list and the developer tools.
#include "sound/snd_running_fixture.h"

#include <cmath>
#include <string>

#include "support/cl_debug_capture.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_commands.h"
#include "sound/snd_debug.h"
#include "sound/snd_tables.h"

namespace {

constexpr uint32_t kSpatial = 1u << 1;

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
        TestDebug_ClearStrings();
    }
    void TearDown() override
    {
        Dvar_SetFromString(snd_draw3D, "Off");
        Dvar_SetString(snd_start_alias, "");
        TestDebug_ClearStrings();
        SoundRunningTest::TearDown();
    }
    int32_t PlayAt(float x, float y, uint32_t ent)
    {
        const float at[3] = {x, y, 0.0f};
        return SNDL_PlayAliasList(List("bird"), 1.0f, ent, at, 0, nullptr, nullptr, nullptr, false, false, false,
                                  1.0f, 0.25f, 1.0f, 0.1f);
    }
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
    const struct {
        float dot;
        bool details;
    } cases[] = {{0.95f, true}, {0.9f, false}};
    for (const auto &c : cases) {
        SND_StopAllVoices();
        TestDebug_ClearStrings();
        ASSERT_NE(-1, PlayAt(300.0f * c.dot, 300.0f * std::sqrt(1.0f - c.dot * c.dot), 12));
        SND_DebugDrawWorldSounds(SND_DRAW3D_TARGETS);
        EXPECT_EQ(c.details, Shown("Owner: entity #12")) << c.dot;
    }
}

TEST_F(SoundDebugTest, VerboseShowsWorldOwnersAndTheDeveloperToolsRunEachUpdate)
{
    ASSERT_NE(-1, PlayAt(100.0f, 0.0f, 1500));
    Dvar_SetFromString(snd_draw3D, "Verbose");
    SNDL_Update();
    EXPECT_TRUE(Shown("Owner: World"));
    EXPECT_TRUE(Shown("File: bird.wav"));
    // The start tool plays on the worker and clears its dvar.
    SND_StopAllVoices();
    Dvar_SetString(snd_start_alias, "bird");
    SNDL_Update();
    EXPECT_EQ(1, VoicesInUse());
    EXPECT_STREQ("", Dvar_GetString(snd_start_alias));
}

TEST_F(SoundDebugTest, TheVoiceListGivesRamOrStreamVoicesAndMarksFreeSlots)
{
    ASSERT_NE(-1, PlayAt(100.0f, 0.0f, 7));
    static SndVoiceInfo info[100];
    EXPECT_EQ(SND_MAX_RAM_VOICES, SND_GetVoiceInfo(SND_VOICE_INFO_RAM, info, 100));
    EXPECT_STREQ("bird", info[0].aliasName);
    EXPECT_STREQ("3d", info[0].type); // spatial, on the pan named "default"
    EXPECT_EQ(7u, info[0].entIndex);
    EXPECT_EQ(0u | (SND_STORAGE_LOADED << 30), info[0].slot);
    EXPECT_EQ(-1.0f, info[1].priority);
    EXPECT_EQ(1u, info[1].slot);
    EXPECT_EQ(SND_MAX_STREAM_VOICES, SND_GetVoiceInfo(SND_VOICE_INFO_STREAM, info, 100));
    EXPECT_EQ(3, SND_GetVoiceInfo(SND_VOICE_INFO_RAM, info, 3));
    EXPECT_EQ(0, SND_GetVoiceInfo(3, info, 100));
    EXPECT_EQ(0, SND_GetVoiceInfo(SND_VOICE_INFO_RAM, info, 0));
    EXPECT_EQ(0.0f, SND_MeterValue(0.0f));
    EXPECT_NEAR(100.0f, SND_MeterValue(1.0f), 1e-5f);
}

} // namespace
