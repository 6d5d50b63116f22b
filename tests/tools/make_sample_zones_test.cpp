// The sample zones tool is deterministic: two runs write byte-identical fast files, the same as
// the ones the build wrote beside the server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/server_process.h"

namespace {

// Every file below the folder by its path relative to it, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path &root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root, error)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(root).string()] = ReadWholeFile(entry.path().string());
    }
    return files;
}

TEST(MakeSampleZones, TwoRunsWriteByteIdenticalFastFiles)
{
    TempFolder folder("vrn_sample_zones");
    ASSERT_FALSE(folder.Path().empty());
    for (const char *run : {"a", "b"}) {
        const std::string command =
            std::string("'") + VRN_MAKE_SAMPLE_ZONES_EXE + "' '" + folder.Path() + "/" + run + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    }
    const std::map<std::string, std::string> first = FilesBelow(std::filesystem::path(folder.Path()) / "a");
    EXPECT_TRUE(first.count("dedicated/mp_room.ff"));
    EXPECT_TRUE(first.count("dedicated/mp_yard.ff"));
    EXPECT_TRUE(first.count("dedicated/common_mp.ff"));
    EXPECT_TRUE(first.count("english/en_code_post_gfx_mp.ff"));
    // The zombies mode's start-up zones, its map and the zombies the map depends on.
    for (const char *zone : {"dedicated/code_pre_gfx_zm.ff", "dedicated/code_post_gfx_zm.ff", "dedicated/patch_zm.ff",
                             "dedicated/ui_zm.ff", "dedicated/common_zm.ff", "english/en_code_post_gfx_zm.ff",
                             "dedicated/zm_room.ff", "dedicated/zm_walkers.ff"})
        EXPECT_TRUE(first.count(zone)) << zone;
    EXPECT_TRUE(first == FilesBelow(std::filesystem::path(folder.Path()) / "b"));
    EXPECT_TRUE(first == FilesBelow(VRN_SAMPLE_ZONE_DIR));
}

} // namespace
