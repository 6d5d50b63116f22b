#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/build_paths.h"
#include "support/win_exe_directory.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The build writes the sample fast files beside this binary (zone/): tests in this process
    // read only the zones they write themselves, so the executable's folder is the test data
    // folder, which has no zone folder. A test that needs files beside the executable points
    // the folder at one of its own.
    WinTest_SetExeDirectory(VRN_TEST_DATA_DIR);
    // The file system makes the user's documents folder: this process and the servers it starts
    // make theirs in a scratch home of their own.
    char home[] = "/tmp/vrn_home_XXXXXX";
    const bool scratchHome = mkdtemp(home) != nullptr;
    if (scratchHome)
        setenv("HOME", home, 1);
    const int result = RUN_ALL_TESTS();
    if (scratchHome) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return result;
}
