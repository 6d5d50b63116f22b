/*
 * Feeds made-up XInput states to the gamepad code and checks what comes out at two levels. Apply
 * hands a state straight to GPad_UpdateState, which tests scaling, dead zones and press or release
 * edges on their own. Connect plugs in a fake device instead, and GPad_Frame or GPad_ReadDevice
 * then runs the path from reading it, with GPad_Frame going on to the client's axes and keys. Pad,
 * client and settings are global state, so the fixture resets them around each test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/cl_gamepad.h"
#include "client/cl_keys.h"
#include "database/db_registry.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "support/engine_test_env.h"
#include "support/gamepad_test_support.h"
#include "support/gamerprofile_ddl.h"
#include "win32/win_gamepad.h"

namespace {

// The callbacks that count here capture nothing, so the counters have to live outside the fixture.
int g_connects;
int g_disconnects;

// What local client 0, on controller 0, took from the pad: the axes it holds that are not 0, then
// the keys down with their down-event counts.
std::vector<std::string> ClientInput()
{
    // The order is fixed, axes by number and then keys by number, so a test can compare the whole
    // list at once. That also catches input that should not have arrived.
    std::vector<std::string> input;
    for (int axis = 0; axis < GPAD_PHYSAXIS_COUNT; ++axis) {
        if (const int value = cl_gamepadAxes[0].axisValues[axis])
            input.push_back("axis " + std::to_string(axis) + " " + std::to_string(value));
    }
    const KeyboardState *keys = Key_GetKeyboardState(0);
    for (int key = 0; key < MAX_KEYS; ++key) {
        if (keys->keys[key].down)
            input.push_back("key " + std::to_string(key) + " x" + std::to_string(keys->keys[key].repeats));
    }
    return input;
}

// Axes and keys are held separately by the client, and either would show up in the next test's
// ClientInput.
void ClearClientInput()
{
    CL_GamepadResetAxes();
    Key_ClearStates(0);
}

class GamepadTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        GPadTest_Reset();
        ClearClientInput();
        g_connects = 0;
        g_disconnects = 0;
        GPad_SetConnectionCallbacks([](int) { ++g_connects; }, [](int) { ++g_disconnects; });
        // With no dead zone, saturation or hysteresis, stick and trigger values pass unshaped; a
        // test that needs shaping calls Settings again.
        Settings(0.0f, 0.0f, 0.0f, 0.5f, 0.0f);
        // The pad starts disabled, so a device is ignored until Connect turns the setting on.
        EngineEnv_SetBool(GPAD_SETTING_ENABLED, false);
        EngineEnv_SetInt(GPAD_SETTING_READ_INTERVAL, 0);
    }
    void TearDown() override
    {
        EngineEnv_SetBool(GPAD_SETTING_ENABLED, false);
        Settings(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        XInputTest_SetPad(nullptr);
        GPadTest_Reset();
        GPad_SetConnectionCallbacks(nullptr, nullptr);
        ClearClientInput();
        EngineTest::TearDown();
    }
    static void Settings(float deadZone, float saturation, float buttonDeadZone, float threshold, float hysteresis)
    {
        EngineEnv_SetFloat(GPAD_SETTING_STICK_DEADZONE, deadZone);
        EngineEnv_SetFloat(GPAD_SETTING_STICK_SATURATION, saturation);
        EngineEnv_SetFloat(GPAD_SETTING_BUTTON_DEADZONE, buttonDeadZone);
        EngineEnv_SetFloat(GPAD_SETTING_STICK_PRESSED, threshold);
        EngineEnv_SetFloat(GPAD_SETTING_STICK_HYSTERESIS, hysteresis);
    }
    // The tests fill XINPUT_GAMEPAD by position: buttons, left trigger, right trigger, then left
    // x, left y, right x and right y. Each call counts as one frame, so edges such as "pressed"
    // compare it with the call before.
    static void Apply(const XINPUT_GAMEPAD &gamepad) { GPad_UpdateState(0, &gamepad); }
    static void Connect(const XINPUT_GAMEPAD &gamepad)
    {
        XINPUT_STATE state = {};
        state.Gamepad = gamepad;
        XInputTest_SetPad(&state);
        EngineEnv_SetBool(GPAD_SETTING_ENABLED, true);
    }
};

} // namespace

TEST_F(GamepadTest, SticksHaveADeadZoneAndASaturationAndKeepTheirDirection)
{
    Settings(0.2f, 0.1f, 0.0f, 0.5f, 0.0f);
    Apply({0, 0, 0, 16384, 0, 0, 0});
    // 16384 is about 0.5 of full range. The span left between dead zone and saturation is 1 - 0.2
    // - 0.1 = 0.7, so the result is 0.3 / 0.7, about 0.43.
    EXPECT_NEAR(GPad_GetStick(0, GPAD_LX), (0.5f - 0.2f) / (1.0f - 0.3f), 1e-4f);
    EXPECT_EQ(GPad_GetStick(0, GPAD_LY), 0.0f);

    // 4000 is about 0.12 on each axis, a length of about 0.17, which is under the dead zone of
    // 0.2.
    Apply({0, 0, 0, 0, 0, 4000, -4000});
    EXPECT_EQ(GPad_GetStick(0, GPAD_RX), 0.0f) << "inside the dead zone";
    // 30000 is about 0.92 on each axis, a length of about 1.29. That is past 0.9, where saturation
    // starts, so the length becomes 1 and each axis 1 / sqrt(2).
    Apply({0, 0, 0, 0, 0, 30000, -30000});
    EXPECT_NEAR(GPad_GetStick(0, GPAD_RX), 0.70711f, 1e-4f) << "saturated: a unit vector along the push";
    EXPECT_NEAR(GPad_GetStick(0, GPAD_RY), -0.70711f, 1e-4f);
    // The left stick has been centred for two updates by now, so its last and current values are
    // both 0.
    EXPECT_EQ(g_gamePads[0].lastSticks[0], GPad_GetStick(0, GPAD_LX)) << "the previous frame's values";
}

TEST_F(GamepadTest, TriggersScaleAboveTheirDeadZone)
{
    // A full trigger must reach exactly 1 whatever the dead zone, even when 0.99 leaves almost no
    // travel to scale.
    for (float deadZone : {0.0f, 0.5f, 0.99f}) {
        Settings(0.0f, 0.0f, deadZone, 0.5f, 0.0f);
        Apply({0, 255, 0, 0, 0, 0, 0});
        EXPECT_FLOAT_EQ(GPad_GetButton(0, GPAD_L_TRIG), 1.0f) << deadZone;
        EXPECT_EQ(GPad_GetButton(0, GPAD_R_TRIG), 0.0f) << deadZone;
    }
    Settings(0.0f, 0.0f, 0.5f, 0.5f, 0.0f);
    // 102 / 255 is 0.4, under the dead zone of 0.5.
    Apply({0, 0, 102, 0, 0, 0, 0});
    EXPECT_EQ(GPad_GetButton(0, GPAD_R_TRIG), 0.0f) << "below the dead zone";
    EXPECT_FALSE(GPad_IsAnalogDown(0, GPAD_R_TRIG));
}

TEST_F(GamepadTest, StickDirectionsUseHysteresis)
{
    // A direction sets at 0.5 + 0.1 = 0.6 and clears at 0.5 - 0.1 = 0.4; between the two it keeps
    // its state.
    Settings(0.0f, 0.0f, 0.0f, 0.5f, 0.1f);
    const int16_t at055 = 18022;
    Apply({0, 0, 0, at055, 0, 0, 0});
    EXPECT_FALSE(GPad_StickDirPressed(0, GPAD_LX, GPAD_STICK_POS)) << "0.55 does not reach 0.6 from clear";
    // 23000 is about 0.70, enough to set the direction.
    Apply({0, 0, 0, 23000, 0, 0, 0});
    EXPECT_TRUE(GPad_StickDirPressed(0, GPAD_LX, GPAD_STICK_POS));
    Apply({0, 0, 0, at055, 0, 0, 0});
    EXPECT_FALSE(GPad_StickDirReleased(0, GPAD_LX, GPAD_STICK_POS)) << "0.55 stays above 0.4 once set";
    EXPECT_TRUE(g_gamePads[0].stickDown[0][GPAD_STICK_POS]);
    // One update swings the stick right across, so the release of one side and the press of the
    // other must both show in the same frame.
    Apply({0, 0, 0, -23000, 0, 0, 0});
    EXPECT_TRUE(GPad_StickDirReleased(0, GPAD_LX, GPAD_STICK_POS));
    EXPECT_TRUE(GPad_StickDirPressed(0, GPAD_LX, GPAD_STICK_NEG));
}

TEST_F(GamepadTest, ButtonsPressAndReleaseAndTheDirectionPadNeedsAnExactMatch)
{
    Apply({XINPUT_GAMEPAD_A, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(GPad_ButtonPressed(0, GPAD_A));
    EXPECT_EQ(GPad_GetButton(0, GPAD_A), 1.0f);
    Apply({XINPUT_GAMEPAD_A, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(GPad_ButtonPressed(0, GPAD_A)) << "held, not pressed again";
    Apply({0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(GPad_ButtonReleased(0, GPAD_A));

    Apply({XINPUT_GAMEPAD_DPAD_UP | XINPUT_GAMEPAD_DPAD_LEFT, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(GPad_ButtonPressed(0, GPAD_UP)) << "a diagonal is not a press of up";
    Apply({XINPUT_GAMEPAD_DPAD_UP, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(GPad_ButtonPressed(0, GPAD_UP));
    Apply({0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(GPad_ButtonReleased(0, GPAD_UP));

    // A stick pushed past the profile's dead zone is not also clicked. The profile lives on the
    // fast-file road, whatever road a test before this one left.
    const bool fastFiles = IsFastFileLoad();
    EngineEnv_SetBool("useFastFile", true);
    GamerProfileDdlTest_Install();
    GamerProfile_MapStart();
    GamerProfile_SetFloat(PROFILE_GPAD_RSTICK_DEFLECT_MAX, 0, 0.3f);
    GamerProfile_SetFloat(PROFILE_GPAD_LSTICK_DEFLECT_MAX, 0, 0.3f);
    // The right stick is at about 0.61, past 0.3, so its click is dropped. The left one is at
    // about 0.09, so its click counts.
    Apply({XINPUT_GAMEPAD_RIGHT_THUMB | XINPUT_GAMEPAD_LEFT_THUMB, 0, 0, 3000, 0, 20000, 0});
    EXPECT_EQ(GPad_GetButton(0, GPAD_R3), 0.0f);
    EXPECT_EQ(GPad_GetButton(0, GPAD_L3), 1.0f);
    // Shut the profile down while the fast-file setting it was started under still holds, then
    // restore the setting.
    GamerProfile_Shutdown();
    EngineEnv_SetBool("useFastFile", fastFiles);
}

TEST_F(GamepadTest, FrameSendsNothingWhileThePadIsDisabled)
{
    GPad_Frame();
    XINPUT_STATE state = {};
    state.Gamepad.wButtons = XINPUT_GAMEPAD_A;
    XInputTest_SetPad(&state);
    GPad_Frame();
    EXPECT_FALSE(GPad_IsConnected(0)) << "a device without the pad setting";
    EXPECT_TRUE(ClientInput().empty());
    EXPECT_EQ(g_connects, 0);
}

TEST_F(GamepadTest, FrameHandsTheAxesAndButtonsToTheClient)
{
    // ClientInput reads client 0 while Connect fills pad 0, so the two must be paired for the
    // lists to mean anything.
    ASSERT_EQ(0, Com_LocalClient_GetControllerIndex(0));
    Connect({XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X, 0, 255, 0, 0, 32767, 0});
    GPad_Frame();
    EXPECT_EQ(g_connects, 1);
    EXPECT_EQ(ClientInput(),
              (std::vector<std::string>{"axis 0 65535", "axis 4 65535", "key 2 x1", "key 3 x1", "key 19 x1"}))
        << "the right stick's x and the right trigger; B, X and the trigger's key";
    // X stays down without a new down event and keeps x1, while the held trigger sends another and
    // goes to x2.
    Connect({XINPUT_GAMEPAD_X, 0, 255, 0, 0, 0, 0});
    GPad_Frame();
    EXPECT_EQ(ClientInput(), (std::vector<std::string>{"axis 4 65535", "key 3 x1", "key 19 x2"}))
        << "B comes up, the stick goes back; the held trigger repeats as held";
}

TEST_F(GamepadTest, DisconnectClearsThePadOnceAndRumbleStops)
{
    Connect({XINPUT_GAMEPAD_A, 200, 0, 20000, 0, 0, 0});
    GPad_Frame();
    GPad_SetLowRumble(0, 0.5f);
    EXPECT_EQ(g_gamePads[0].lowRumble, 0.5f);
    GPad_StopRumble(0);
    EXPECT_EQ(g_xinputDevice.vibration.wLeftMotorSpeed, 0);

    // The setting stays on, so only the missing device can cause the disconnect. The second frame
    // shows that the callback fires on the change and not on every frame without a pad.
    XInputTest_SetPad(nullptr);
    GPad_Frame();
    GPad_Frame();
    EXPECT_EQ(g_disconnects, 1);
    EXPECT_FALSE(GPad_IsConnected(0));
    EXPECT_EQ(GPad_GetButton(0, GPAD_A), 0.0f);
    EXPECT_EQ(GPad_GetButton(0, GPAD_L_TRIG), 0.0f);
    EXPECT_EQ(GPad_GetStick(0, GPAD_LX), 0.0f);
}

TEST_F(GamepadTest, NegativeReadIntervalReadsEveryFewFramesAndAppliesTheNextFrame)
{
    EngineEnv_SetInt(GPAD_SETTING_READ_INTERVAL, -2);
    Connect({XINPUT_GAMEPAD_A, 0, 0, 0, 0, 0, 0});
    // With an interval of -2 the first call counts, the second reads the device and the third
    // applies what was read.
    GPad_ReadDevice();
    EXPECT_FALSE(GPad_IsConnected(0)) << "the first frame only counts";
    GPad_ReadDevice();
    EXPECT_TRUE(GPad_IsConnected(0));
    EXPECT_EQ(GPad_GetButton(0, GPAD_A), 0.0f) << "read, not applied yet";
    GPad_ReadDevice();
    EXPECT_EQ(GPad_GetButton(0, GPAD_A), 1.0f);
    // TearDown does not touch the read interval, so it is put back here.
    EngineEnv_SetInt(GPAD_SETTING_READ_INTERVAL, 0);
}
