// Shock files into the shock dvars and the records, the default file, saving with refused names,
// and the records a player's index reads.
#include <gtest/gtest.h>

#include "bgame/bg_pmove.h"
#include "bgame/bg_shellshock.h"
#include "bgame/bg_test_support.h"
#include "support/files_test_support.h"
#include "support/weapon_data_writers.h"

namespace {

// Runs shock files through the whole path: text written to a test file system is loaded into the
// shock dvars, and BG_SetShellShockParmsFromDvars then turns those dvars into a record. The dvars
// and the record table are global and outlive a test, so each test loads before it converts, and
// the teardown resets both.
class ShellShockTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        m_fs.Begin({.looseFiles = true});
    }
    void TearDown() override
    {
        // Loading empty text puts every shock dvar back to its default, since a load resets what
        // its text doesn't name. Without it the next test would start from this one's values.
        BG_LoadShellShockDvarsFromText("", "reset");
        BG_ClearShellshockParms();
        m_fs.Stop();
        BgTest::TearDown();
    }
    void WriteShock(const std::string &name, const std::string &text)
    {
        m_fs.Write("main_shared/shock/" + name + ".shock", text);
    }

    FilesTestFileSystem m_fs;
};

} // namespace

TEST_F(ShellShockTest, AFileSettingOneDvarLeavesTheRestAtTheirDefaults)
{
    // A shock loaded before must not leak into the next one.
    WriteShock("first", ShockFile_Text({{"bg_shock_screenBlurBlendTime", "2"}}));
    WriteShock("movement", ShockFile_Text({{"bg_shock_movement", "0.5"}}));
    ASSERT_NE(0, BG_LoadShellShockDvars("first"));
    ASSERT_NE(0, BG_LoadShellShockDvars("movement"));
    shellshock_parms_t *parms = BG_GetShellshockParms(3);
    BG_SetShellShockParmsFromDvars(parms);
    EXPECT_FLOAT_EQ(0.5f, parms->lookControl.speedScale);
    EXPECT_EQ(400, parms->screenBlend.blurredEffectTime);
    EXPECT_EQ(1000, parms->screenBlend.blurredFadeTime);
    // The rate is per millisecond, 0.001 divided by the period in seconds, so the default period
    // is 0.75.
    EXPECT_FLOAT_EQ(0.001f / 0.75f, parms->view.kickRate);
    EXPECT_EQ(3000, parms->view.fadeTime);
    // A negative delay must keep its sign through the conversion to milliseconds.
    EXPECT_EQ(-3000, parms->sound.loopEndDelay);
    EXPECT_STREQ("shellshock_loop", parms->sound.loop);
}

TEST_F(ShellShockTest, SecondsBecomeMillisecondsRoundedOrTruncated)
{
    WriteShock("times", ShockFile_Text({{"bg_shock_visionset_inTime", "0.0019"},
                                        {"bg_shock_soundFadeInTime", "0.0019"},
                                        {"bg_shock_viewKickPeriod", "0.001"}}));
    ASSERT_NE(0, BG_LoadShellShockDvars("times"));
    shellshock_parms_t parms{};
    BG_SetShellShockParmsFromDvars(&parms);
    // 0.0019 seconds is 1.9 ms: the vision set time is truncated to 1, the sound fade below is
    // rounded to 2.
    EXPECT_EQ(1, parms.visionSet.inTime);
    EXPECT_EQ(2, parms.sound.fadeInTime);
    EXPECT_FLOAT_EQ(1.0f, parms.view.kickRate);
}

TEST_F(ShellShockTest, MissingFileFallsBackToTheDefaultAndUnknownNamesAreWarned)
{
    WriteShock("default", ShockFile_Text({{"bg_shock_movement", "0.25"}, {"bg_shock_bogus", "1"}}));
    FilesPrintCapture prints;
    // Falling back still counts as a successful load, so the result alone doesn't tell which file
    // was read.
    EXPECT_NE(0, BG_LoadShellShockDvars("nosuch"));
    EXPECT_TRUE(prints.Saw("couldn't open 'shock/nosuch.shock'.\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("WARNING: unknown dvar 'bg_shock_bogus' in file 'shock/default.shock'\n")) << prints.Text();
    shellshock_parms_t parms{};
    BG_SetShellShockParmsFromDvars(&parms);
    // The unknown name costs only its own line; the valid setting beside it still arrives.
    EXPECT_FLOAT_EQ(0.25f, parms.lookControl.speedScale);
}

TEST_F(ShellShockTest, NoDefaultFileLoadsNothing)
{
    FilesPrintCapture prints;
    EXPECT_EQ(0, BG_LoadShellShockDvars("nosuch"));
    EXPECT_TRUE(prints.Saw("couldn't open 'shock/default.shock'. This is a default shock file that you should have.\n"))
        << prints.Text();
}

TEST_F(ShellShockTest, SavedFileLoadsBackAndNamesThatLeaveTheFolderAreRefused)
{
    WriteShock("src", ShockFile_Text({{"bg_shock_movement", "0.75"}, {"bg_shock_soundLoop", "some loop"}}));
    ASSERT_NE(0, BG_LoadShellShockDvars("src"));
    EXPECT_EQ(1, BG_SaveShellShockDvars("saved"));
    // Saves land under main, not under main_shared where the sources were written.
    const std::string text = m_fs.Read("main/shock/saved.shock");
    EXPECT_NE(std::string::npos, text.find("bg_shock_soundLoop \"some loop\"\n")) << text;
    // Back to defaults first, so the 0.75 and the loop name below can come only from the saved
    // text.
    BG_LoadShellShockDvarsFromText("", "reset");
    ASSERT_NE(0, BG_LoadShellShockDvarsFromText(text.c_str(), "shock/saved.shock"));
    shellshock_parms_t parms{};
    BG_SetShellShockParmsFromDvars(&parms);
    EXPECT_FLOAT_EQ(0.75f, parms.lookControl.speedScale);
    EXPECT_STREQ("some loop", parms.sound.loop);

    for (const char *name : {"../escape", "sub/name", "back\\slash", "c:drive", ""})
        EXPECT_EQ(0, BG_SaveShellShockDvars(name)) << name;
}

TEST_F(ShellShockTest, PlayerIndexOutsideTheTableReadsNoRecord)
{
    BG_GetShellshockParms(5)->animation = true;
    player_state_t ps{};
    ps.pm_flags = PMF_SHELLSHOCKED;
    ps.shellshockIndex = 5;
    EXPECT_TRUE(BG_IsShellshockAnimationActive(&ps));
    FilesAssertCapture asserts;
    // 16 is the first index past the end. The shellshocked flag stays set, so only the index can
    // make the answer false.
    for (int index : {-1, 16, 1000}) {
        ps.shellshockIndex = index;
        EXPECT_EQ(nullptr, BG_GetPlayerShellshockParms(&ps));
        EXPECT_FALSE(BG_IsShellshockAnimationActive(&ps));
    }
    // A bad index is an ordinary answer here, refused without an assert.
    EXPECT_EQ(0, asserts.Count());
}
