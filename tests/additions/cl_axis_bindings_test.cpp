// The axis-binding lines of a written configuration.
#include <gtest/gtest.h>

#include <string>

#include "additions/cl_axis_bindings.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"

namespace {

TEST(AxisBindings, WrittenConfigurationRebindsEachBoundAxis)
{
    FilesTestFileSystem fs;
    fs.Begin();
    CL_UnbindAllAxes(0);
    ASSERT_TRUE(CL_BindAxis(0, 0, 3, 1));
    ASSERT_TRUE(CL_BindAxis(0, 5, 5, 0));
    EXPECT_FALSE(CL_BindAxis(0, 6, 0, 0));
    EXPECT_FALSE(CL_BindAxis(0, 0, 0, 2));
    EXPECT_FALSE(CL_BindAxis(1, 0, 0, 0));

    const fileHandle_t file = FS_FOpenFileWrite("axis_test.cfg");
    ASSERT_NE(0, file);
    CL_WriteAxisBindings(0, file);
    FS_FCloseFile(file);
    CL_UnbindAllAxes(0);
    EXPECT_EQ(GPAD_PHYSAXIS_NONE, CL_GetAxisBinding(0, 5).physicalAxis);
    EXPECT_EQ(0, CL_GetAxisBinding(0, 5).mapType) << "unbinding keeps the map type";
    CL_ResetAxisBindings(0);
    EXPECT_EQ(1, CL_GetAxisBinding(0, 5).mapType) << "the start-up state maps squared";
    void *buffer = nullptr;
    const int length = FS_ReadFile("axis_test.cfg", &buffer);
    ASSERT_GT(length, 0);
    const std::string written(static_cast<const char *>(buffer), static_cast<size_t>(length));
    FS_FreeFile(buffer);
    EXPECT_EQ("unbindallaxis\nbindaxis A_RSTICK_X VA_YAW MAP_SQUARED\nbindaxis A_LTRIGGER VA_ATTACK MAP_LINEAR\n",
              written);
    fs.Stop();
}

} // namespace
