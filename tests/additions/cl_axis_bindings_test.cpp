// The axis-binding lines of a written configuration.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "additions/cl_axis_bindings.h"
#include "client/cl_gamepad.h"
#include "qcommon/cmd.h"
#include "qcommon/files.h"
#include "support/files_test_support.h"

namespace {

// Binds two axes of local client 0, writes the bindings to a file and compares the file's text
// exactly. The text then runs line by line as commands over other bindings, and the table must
// return to what was saved. The unbind and the reset in between show which part of a binding each
// of them touches.
TEST(AxisBindings, WrittenConfigurationRebindsEachBoundAxis)
{
    FilesTestFileSystem fs;
    fs.Begin();
    CL_UnbindAllAxes(0);
    // The arguments run client, physical axis, virtual axis, map type. Physical axis 0 drives
    // virtual axis 3 squared, so the entry is later found at index 3 as {0, 1}.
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

    // Executed over other bindings, the lines leave exactly the saved ones.
    CL_InitGamepadCommands();
    ASSERT_TRUE(CL_BindAxis(0, 2, 0, 0));
    ASSERT_TRUE(CL_BindAxis(0, 1, 3, 0));
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        Cmd_ExecuteLineNoItem(0, 0, line.c_str());
    // Indexed by virtual axis. Entry 0 keeps map type 0 from the linear binding made just before
    // the replay, because unbinding clears the physical axis alone; entries 1, 2 and 4 still have
    // the squared type of the reset.
    const GpadAxisBinding expected[GPAD_VIRTAXIS_COUNT] = {
        {GPAD_PHYSAXIS_NONE, 0}, {GPAD_PHYSAXIS_NONE, 1}, {GPAD_PHYSAXIS_NONE, 1}, {0, 1}, {GPAD_PHYSAXIS_NONE, 1},
        {5, 0}};
    for (int axis = 0; axis < GPAD_VIRTAXIS_COUNT; ++axis) {
        EXPECT_EQ(expected[axis].physicalAxis, CL_GetAxisBinding(0, axis).physicalAxis) << axis;
        EXPECT_EQ(expected[axis].mapType, CL_GetAxisBinding(0, axis).mapType) << axis;
    }
    CL_ShutdownGamepadCommands();
    CL_ResetAxisBindings(0);
    fs.Stop();
}

} // namespace
