/*
 * Exercises the local client table through its single slot, clientGameStates[0], together with two
 * globals: the primary client number and the time a pending input device switch falls due. The
 * fixture copies those three before each test and puts them back afterwards, so a test may
 * overwrite them freely. Tests fill the slot directly or through the setters and read it back
 * through the getters. A driven clock steps the timed cases, and an assert capture collects what
 * bad indexes report.
 */
#include <gtest/gtest.h>

#include "client/client.h"
#include "qcommon/com_localclients.h"
#include "qcommon/netproto_test_support.h"

namespace {

class ComLocalClientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before the copies are taken, so TearDown brings back the state this call leaves and
        // not the one before it.
        NetProtoTest_Init();
        m_savedState = clientGameStates[0];
        m_savedPrimary = primaryLocalClient;
        m_savedSwitchTime = inputDeviceSwitchTime;
    }
    void TearDown() override
    {
        // Only the slot and the two globals come back here. A test that changes other client
        // state, such as keyCatchers, has to undo it itself.
        clientGameStates[0] = m_savedState;
        primaryLocalClient = m_savedPrimary;
        inputDeviceSwitchTime = m_savedSwitchTime;
    }

    clientGameState_t m_savedState = {};
    int32_t m_savedPrimary = INVALID_LOCAL_CLIENT;
    int32_t m_savedSwitchTime = 0;
};
} // namespace

TEST_F(ComLocalClientsTest, InitFillsSlotZeroAndSwitchesToTheKeyboard)
{
    NetTestClock clock(1000);
    // A nonzero time that is long past at clock 1000 reads as a pending switch whose wait is over.
    // With 0, a request would only start the 200 ms wait.
    inputDeviceSwitchTime = 1; // as at process start
    // Junk in the flags and indexes proves that the zeros read below were written by Init and not
    // left over.
    clientGameStates[0] = {0xFF, 7, 3, 2, 4, 1};
    Com_LocalClients_Init();
    EXPECT_EQ(0u, clientGameStates[0].flags);
    EXPECT_EQ(0, Com_LocalClient_GetControllerIndex(0));
    EXPECT_EQ(0, Com_LocalClient_GetUIContextIndex(0));
    EXPECT_EQ(NS_CLIENT1, Com_LocalClient_GetNetworkID(0));
    EXPECT_EQ(INPUT_DEVICE_KEYBOARD, Com_LocalClient_GetLastInputDevice(0));
}

TEST_F(ComLocalClientsTest, MinusOneIsNeitherPrimaryNorInUse)
{
    // The invalid number is an accepted input: the queries answer false and the setter ignores it,
    // with no assert. Other bad numbers, such as -2 or 1, do assert in the lookups.
    NetAssertCapture asserts;
    EXPECT_FALSE(Com_LocalClient_IsPrimary(INVALID_LOCAL_CLIENT));
    EXPECT_FALSE(Com_LocalClient_IsBeingUsed(INVALID_LOCAL_CLIENT));
    Com_LocalClient_SetBeingUsed(INVALID_LOCAL_CLIENT, true);
    EXPECT_EQ(0, asserts.Count());
}

TEST_F(ComLocalClientsTest, PrimaryMarks)
{
    primaryLocalClient = INVALID_LOCAL_CLIENT;
    Com_LocalClients_SetPrimary(0, false);
    EXPECT_FALSE(Com_LocalClients_IsPrimarySet());
    // With no primary set, this falls back to the first slot, while the controller lookup gives
    // -1. GetPrimary below returns the invalid number and also asserts, so it is called under a
    // capture.
    EXPECT_EQ(0, Com_LocalClients_GetPrimaryOrFirst());
    EXPECT_EQ(-1, Com_LocalClients_GetPrimaryControllerIndex());
    {
        NetAssertCapture asserts;
        EXPECT_EQ(INVALID_LOCAL_CLIENT, Com_LocalClients_GetPrimary());
        EXPECT_TRUE(asserts.Saw("Someone asked for the primary client and it was not set"));
    }
    Com_LocalClients_SetPrimary(0, true);
    EXPECT_TRUE(Com_LocalClient_IsPrimary(0));
    EXPECT_EQ(0, Com_LocalClients_GetPrimary());
    Com_LocalClients_SetPrimary(0, false);
    EXPECT_FALSE(Com_LocalClients_IsPrimarySet());
}

TEST_F(ComLocalClientsTest, InUseCounts)
{
    Com_LocalClient_SetBeingUsed(0, false);
    EXPECT_TRUE(Com_LocalClients_NoneBeingUsed());
    Com_LocalClient_SetBeingUsed(0, true);
    EXPECT_TRUE(Com_LocalClient_IsBeingUsed(0));
    EXPECT_EQ(1, Com_LocalClients_GetUsedCount());
    EXPECT_FALSE(Com_LocalClients_NoneBeingUsed());
}

TEST_F(ComLocalClientsTest, LookupsOutOfRangeGiveTheirNoneValues)
{
    NetAssertCapture asserts;
    // Slot 1 is already past the end. -2 is used below because -1 has a meaning of its own as the
    // invalid client.
    EXPECT_EQ(-1, Com_LocalClient_GetUIContextIndex(1));
    EXPECT_EQ(-1, Com_LocalClient_GetControllerIndex(-2));
    EXPECT_EQ(MAX_NETWORK_ID, Com_LocalClient_GetNetworkID(1));
    EXPECT_EQ(-1, Com_ControllerIndex_GetLocalClientNum(1));
    EXPECT_EQ(MAX_NETWORK_ID, Com_ControllerIndex_GetNetworkID(1));
    EXPECT_EQ(-1, Com_ControllerIndex_GetUIContextIndex(1));
    EXPECT_EQ(-1, Com_NetworkID_GetControllerIndex(5));
    EXPECT_TRUE(asserts.Saw("localClientNum doesn't index MAX_LOCAL_CLIENTS"));
    EXPECT_TRUE(asserts.Saw("controllerIndex doesn't index MAX_GPAD_COUNT"));
    EXPECT_TRUE(asserts.Saw("netID doesn't index MAX_NETWORK_ID"));
}

TEST_F(ComLocalClientsTest, ReverseLookupsAndTheServerNetworkId)
{
    clientGameStates[0] = {CLIENT_GAME_STATE_IN_USE, 0, 0, 0, NS_CLIENT1, INPUT_DEVICE_KEYBOARD};
    Com_LocalClients_SetPrimary(0, true);
    EXPECT_EQ(0, Com_ControllerIndex_GetLocalClientNum(0));
    EXPECT_EQ(NS_CLIENT1, Com_ControllerIndex_GetNetworkID(0));
    EXPECT_EQ(0, Com_ControllerIndex_GetUIContextIndex(0));
    EXPECT_EQ(0, Com_NetworkID_GetControllerIndex(NS_CLIENT1));
    // A valid id that no slot holds gives -1, the same value as an id out of range.
    EXPECT_EQ(-1, Com_NetworkID_GetControllerIndex(NS_CLIENT2));
    EXPECT_EQ(0, Com_NetworkID_GetControllerIndex(NS_SERVER)); // the primary slot's controller
}

TEST_F(ComLocalClientsTest, InputDeviceSwitchWaitsTwoHundredMilliseconds)
{
    NetTestClock clock(5000);
    clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
    inputDeviceSwitchTime = 0;

    // The current device cancels a pending switch.
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_GAMEPAD);
    // 5000 + 200: the first request only notes when the switch falls due and leaves the device
    // alone. A time of 0 means that nothing is pending.
    EXPECT_EQ(5200, inputDeviceSwitchTime);
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(0, inputDeviceSwitchTime);

    // 150 ms later the old device stays; at 200 ms the new one applies.
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_GAMEPAD);
    clock.Advance(150);
    // The switch is due at 5200 and the clock reads 5150. Asking again must not move the due time
    // to 5350, or the call at 5200 would still come too early.
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_GAMEPAD);
    EXPECT_EQ(INPUT_DEVICE_KEYBOARD, Com_LocalClient_GetLastInputDevice(0));
    // 5150 + 50 is exactly the due time, so the check has to include equality.
    clock.Advance(50);
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_GAMEPAD);
    EXPECT_EQ(INPUT_DEVICE_GAMEPAD, Com_LocalClient_GetLastInputDevice(0));
    EXPECT_EQ(0, inputDeviceSwitchTime);
}

TEST_F(ComLocalClientsTest, MouseToKeyboardKeepsTheBindings)
{
    NetTestClock clock(100);
    clientGameStates[0].lastInputDevice = INPUT_DEVICE_MOUSE;
    inputDeviceSwitchTime = 0;
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_KEYBOARD);
    // The switch asked for at 100 falls due at 300, so the second request at 350 applies it.
    clock.Advance(250);
    Com_LocalClient_SetLastInputDevice(0, INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(INPUT_DEVICE_KEYBOARD, Com_LocalClient_GetLastInputDevice(0));
}

TEST_F(ComLocalClientsTest, SwapAndCompactKeepEachSlotItsOwnNumber)
{
    clientGameStates[0] = {CLIENT_GAME_STATE_IN_USE, 0, 0, 5, NS_CLIENT1, INPUT_DEVICE_MOUSE};
    CL_GetLocalClientState(0)->keyCatchers = 8;
    primaryLocalClient = 0;
    // With one slot, the only valid swap is with itself. It must not lose the markers 5 and 8 set
    // above, nor the primary number.
    Com_LocalClients_Swap(0, 0);
    Com_LocalClients_Compact();
    EXPECT_EQ(0, clientGameStates[0].localClientNum);
    EXPECT_EQ(5, clientGameStates[0].uiContextIndex);
    EXPECT_EQ(8u, CL_GetLocalClientState(0)->keyCatchers);
    EXPECT_EQ(0, primaryLocalClient);
    Com_LocalClients_ResetUIContexts();
    EXPECT_EQ(0, Com_LocalClient_GetUIContextIndex(0));
    CL_GetLocalClientState(0)->keyCatchers = 0;
}
