#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
