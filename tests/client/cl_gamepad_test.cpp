// Gamepad axes reach the user command: a full forward push of a stick bound to the forward axis
// moves the player forward at full speed, the analog trigger fires past its threshold.
#include <gtest/gtest.h>

#include "additions/cl_axis_bindings.h"
#include "client/cl_gamepad.h"
#include "client/cl_input_test_support.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

class GamepadMoveTest : public ClientInputFixture {
protected:
    void SetUp() override
    {
        ClientInputFixture::SetUp();
        Com_LocalClient_SetControllerIndex(0, 0);
        UseDevice(INPUT_DEVICE_GAMEPAD);
        CL_GamepadResetAxes();
    }
    void TearDown() override
    {
        CL_GamepadResetAxes();
        UseDevice(INPUT_DEVICE_KEYBOARD);
        ClientInputFixture::TearDown();
    }
    // The active input at once (a device switch otherwise waits its delay).
    static void UseDevice(int device)
    {
        clientGameStates[0].lastInputDevice = device;
        inputDeviceSwitchTime = 0;
    }
};

TEST_F(GamepadMoveTest, StickAndTriggerAxesReachTheCommand)
{
    ASSERT_TRUE(CL_BindAxis(0, 3, GPAD_VA_FORWARD, GPAD_MAP_LINEAR));
    ASSERT_TRUE(CL_BindAxis(0, 4, GPAD_VA_ATTACK, GPAD_MAP_LINEAR));
    CL_GamepadEvent(0, 3, 65535, 10);
    CL_GamepadEvent(0, 4, 65535, 10);
    const user_cmd_t cmd = CL_CreateCmd(0);
    EXPECT_EQ(127, cmd.forwardmove);
    EXPECT_EQ(0, cmd.rightmove);
    ASSERT_TRUE(cl_analog_attack_threshold);
    EXPECT_TRUE(CL_HasButtonBit(&cmd, 0)) << "the trigger fires";

    UseDevice(INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(0, CL_CreateCmd(0).forwardmove) << "the pad is not the active input";
}

} // namespace
