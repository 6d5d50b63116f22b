/*
 * Checks that the test program is a 32-bit build and that the end-to-end tests' game folder copies
 * hold the listed files and nothing else. One test copies the game folder twice, adding stray
 * files in between, and compares the result with the tracked and generated lists. Another holds
 * the tracked list against git's own, so a stale list shows up there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/server_process.h"

TEST(Build, Is32Bit)
{
    EXPECT_EQ(sizeof(void *), 4u);
    EXPECT_EQ(sizeof(wchar_t), 4u);
}

// The end-to-end tests start from the tracked game files only.
TEST(Build, GameFilesCopiedForTheServerAreTheTrackedOnes)
{
    TempFolder source("vrn_game_source");
    TempFolder copy("vrn_game_copy");
    ASSERT_FALSE(source.Path().empty());
    ASSERT_FALSE(copy.Path().empty());
    ASSERT_TRUE(CopyGameFiles(VRN_GAME_DIR, source.Path()));
    // What a run of the server leaves in the game folder.
    std::filesystem::create_directories(source.Path() + "/identities/local/players");
    std::ofstream(source.Path() + "/identities/local/players/left.cfg") << "seta g_password x\n";
    // The stream creates no folders, so main must already exist from the first copy.
    std::ofstream(source.Path() + "/main/console_mp.log") << "old log\n";
    ASSERT_TRUE(CopyGameFiles(source.Path(), copy.Path()));
    std::set<std::string> copied;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(copy.Path())) {
        // Folders are not compared, so an empty one left in the copy would go unnoticed.
        if (entry.is_regular_file())
            copied.insert(std::filesystem::relative(entry.path(), copy.Path()).string());
    }
    // The tracked files and what the build writes (the sample map), nothing a run left.
    std::set<std::string> expected(TrackedGameFiles().begin(), TrackedGameFiles().end());
    expected.insert(GeneratedGameFiles().begin(), GeneratedGameFiles().end());
    EXPECT_EQ(copied, expected);
}

TEST(Build, TrackedGameFileListMatchesTheRepository)
{
    // Run with -C, ls-files prints paths relative to the game folder, the form the list must have.
    const std::string command = std::string("git -C '") + VRN_GAME_DIR + "' ls-files 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> tracked;
    char line[512];
    while (fgets(line, sizeof(line), pipe)) {
        std::string name(line);
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        tracked.insert(name);
    }
    const int status = pclose(pipe);
    // A missing git also ends here, as the shell then returns a non-zero status.
    if (status != 0 || tracked.empty())
        GTEST_SKIP() << "the game folder is not a git checkout";
    EXPECT_EQ(tracked, std::set<std::string>(TrackedGameFiles().begin(), TrackedGameFiles().end()));
}
