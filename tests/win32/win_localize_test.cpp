/*
 * Writes small localization files into a fresh working folder, loads them with
 * Win_InitLocalization and checks what Win_LocalizeText gives for a key. A key without a usable
 * text comes back as itself, so callers have something to show. The loaded text is shared by the
 * whole process, which is why each test ends with a shutdown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "support/engine_test_env.h"
#include "support/files_test_support.h"
#include "universal/q_parse.h"
#include "win32/win_localize.h"

namespace {

// Runs with the working folder in a fresh folder, where the executable's files are looked for.
class WinLocalize : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTest_Init();
        Com_InitParse();
        ASSERT_NE(getcwd(m_saved, sizeof(m_saved)), nullptr);
        ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    }
    void TearDown() override
    {
        Win_ShutdownLocalization();
        // Leaves the temporary folder before m_dir is destroyed, which happens only after
        // TearDown.
        EXPECT_EQ(chdir(m_saved), 0);
    }

    FilesTempDir m_dir;
    char m_saved[1024];
};

} // namespace

TEST_F(WinLocalize, WithoutAFileTheKeyIsShown)
{
    Win_InitLocalization(false);
    EXPECT_STREQ(Win_LocalizeText("WIN_ERROR"), "WIN_ERROR");
    EXPECT_STREQ(Win_GetLanguage(), "english");
}

TEST_F(WinLocalize, TheModeFileIsPreferredAndTheFirstLineSkipped)
{
    m_dir.Write("localization.txt", "header\nWIN_ERROR \"Generic\"\n");
    // The skipped first line is a valid pair for the same key, so reading it would give "not this"
    // instead of "Error".
    m_dir.Write("localization_mp.txt", "WIN_ERROR \"not this\"\nWIN_ERROR \"Error\"\nWIN_LOW_MEMORY_TITLE \"Low memory\"\n");
    Win_InitLocalization(false);
    EXPECT_STREQ(Win_LocalizeText("WIN_ERROR"), "Error");
    EXPECT_STREQ(Win_LocalizeText("WIN_LOW_MEMORY_TITLE"), "Low memory");

    // The zombies game has no file of its own here: the shared one is read.
    Win_InitLocalization(true);
    EXPECT_STREQ(Win_LocalizeText("WIN_ERROR"), "Generic");
    Win_ShutdownLocalization();
    EXPECT_STREQ(Win_LocalizeText("WIN_ERROR"), "WIN_ERROR");
}

TEST_F(WinLocalize, MissingKeysAndValuesAreReported)
{
    // DANGLING is the last word and has no value, so a search that runs past WIN_ERROR ends there.
    // The message names the key that was asked for, not DANGLING.
    m_dir.Write("localization_mp.txt", "first line\nWIN_ERROR \"Error\"\nDANGLING");
    Win_InitLocalization(false);
    // The file is not ours: what it lacks is printed, with no assertion handler installed.
    FilesPrintCapture prints;
    EXPECT_STREQ(Win_LocalizeText("EXE_COULDNT_START_PROCESS"), "EXE_COULDNT_START_PROCESS");
    EXPECT_TRUE(prints.Saw("missing value: EXE_COULDNT_START_PROCESS\n"));

    m_dir.Write("localization_mp.txt", "first line\nWIN_ERROR \"Error\"\n");
    // Loading again without a shutdown replaces the earlier text: the dangling key no longer stops
    // the search.
    Win_InitLocalization(false);
    EXPECT_STREQ(Win_LocalizeText("NOT_THERE"), "NOT_THERE");
    EXPECT_TRUE(prints.Saw("unlocalized: NOT_THERE\n"));
    EXPECT_STREQ(Win_LocalizeText("WIN_ERROR"), "Error");
}

TEST_F(WinLocalize, OverLongFileIsReadInPart)
{
    std::string text = "first line\nWIN_ERROR \"Error\"\n";
    // The text starts at 29 bytes and grows by 23 a line, so it ends at 5020. The cut at 4095
    // falls inside a padding line, well after WIN_ERROR.
    while (text.size() < 5000)
        text += "PAD_KEY \"padding text\"\n";
    m_dir.Write("localization_mp.txt", text);
    FilesPrintCapture prints;
    Win_InitLocalization(false);
    EXPECT_TRUE(prints.Saw("WARNING: localization file of " + std::to_string(text.size()) +
                           " bytes: only the first 4095 are read\n"));
    EXPECT_STREQ(Win_LocalizeText("WIN_ERROR"), "Error");
}
