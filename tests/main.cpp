#include <gtest/gtest.h>

#include "database/db_zones.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The build writes the sample fast files beside this binary (zone/): tests in this process
    // read only the zones they write themselves. The test data folder has no zone folder.
    DB_SetZoneFolderForTest(VRN_TEST_DATA_DIR);
    return RUN_ALL_TESTS();
}
