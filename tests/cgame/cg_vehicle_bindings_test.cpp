// The keys of a driven vehicle: "updateVehicleBindings" gives the player's own keys for the
// vehicle's buttons the vehicle's actions in the second binding slot, and goes with the client game.
#include <gtest/gtest.h>

#include "bgame/bg_pmove.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_init.h"
#include "cgame/cg_main.h"
#include "client/cl_input.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "support/cg_harness.h"
#include "vehicle/vehicle_def.h"

namespace {

// Seats a predicted player in a vehicle whose definition names a key for some of its buttons, then
// checks which keys receive the vehicle's actions. SetUp wires the player, the vehicle entity, the
// definition and the snapshot together; Layout resets the keys, and the command or a camera update
// then rewrites the second slot. The definition and the snapshot are fixture members that global
// state points to, so TearDown detaches them. The tests change the definition's name after it has
// been added.
constexpr int kVehicle = 200;
constexpr int kRightTrigger = 19;
constexpr int kMouse1 = 200;

// Indexes into VehicleDef::buttons, so the order matters. SetUp gives keys to five of them; the
// others keep the value 0.
enum Button { GAS, REVERSE, HANDBRAKE, ATTACK, ATTACK2, BOOST, MOVE_UP, MOVE_DOWN, SWITCH_SEAT };

class CgVehicleBindingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Key_Init();
        harness.Init();
        // The input device is global state that the tests overwrite, so it is saved here and put
        // back in TearDown.
        m_savedDevice = clientGameStates[0].lastInputDevice;
        harness.Client().ActivateLocalClient(0, CA_ACTIVE);
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->nextSnap = &snapshot;
        BG_AddVehicleDef(&def);
        centity_t *vehicle = CG_GetEntity(0, kVehicle);
        vehicle->nextState.number = kVehicle;
        vehicle->nextState.eType = ET_VEHICLE;
        vehicle->flags |= CENT_FLAG_NEXT_VALID;
        player_state_t &ps = cgameGlob->predictedPlayerState;
        // The view lock names the vehicle and the flag below marks the player as riding; together
        // they tie him to entity kVehicle.
        ps.viewlocked_entNum = kVehicle;
        ps.eFlags = EF_VEHICLE;
        def.buttons[GAS].value = 'w';
        // A gamepad key on purpose: on the keyboard the attack has to move to the player's own
        // attack key, kMouse1.
        def.buttons[ATTACK].value = kRightTrigger;
        def.buttons[HANDBRAKE].value = ' ';
        def.buttons[MOVE_UP].value = 'r';
        def.buttons[MOVE_DOWN].value = 'f';
    }
    void TearDown() override
    {
        clientGameStates[0].lastInputDevice = m_savedDevice;
        Key_Shutdown();
        BG_ClearVehicleDefs();
        cgameGlob->nextSnap = nullptr;
    }
    // The player's own layout, with a second binding left from before.
    static void Layout()
    {
        // Binding 0 in slot 1 empties it. Without this, the gunner case would still find the
        // vehicle keys of the case before it.
        for (int key : {int('w'), kMouse1, kRightTrigger, int('e'), int('q'), int('r'), int('f'), int(' '), int('z')})
            Key_SetBinding(0, key, 0, 1);
        Key_SetBinding(0, 'w', BIND_FORWARD_DOWN, 0);
        Key_SetBinding(0, kMouse1, BIND_ATTACK_DOWN, 0);
        Key_SetBinding(0, kRightTrigger, BIND_ATTACK_DOWN, 0);
        Key_SetBinding(0, 'e', BIND_LEANRIGHT_DOWN, 0);
        Key_SetBinding(0, 'q', BIND_LEANLEFT_DOWN, 0);
        // A leftover on a key that no vehicle button uses. It disappears when the slot is rebuilt
        // and stays when the command does nothing.
        Key_SetBinding(0, 'z', BIND_RELOAD_DOWN, 1);
    }
    static int Second(int key) { return Key_GetBinding(0, key, 1); }

    CgHarness harness;
    snapshot_t snapshot{};
    VehicleDef def{};
    CgameGlobals *cgameGlob = nullptr;
    int m_savedDevice = 0;
};

} // namespace

TEST_F(CgVehicleBindingsTest, TheCommandBindsThePlayersKeysForTheButtonsToTheVehiclesActions)
{
    // The first two cases differ only in the vehicle's name. The tank's up and down move from 'r'
    // and 'f' to the player's lean keys 'e' and 'q', while the drone's stay. The gunner's keys are
    // 0 because they are never looked up.
    struct Case {
        const char *name;
        const char *vehicle;
        int seat;
        bool gamepad;
        bool bound;
        int attackKey;
        int moveUpKey;
        int moveDownKey;
    } cases[] = {
        {"driver on the keyboard", "tank_mp", 0, false, true, kMouse1, 'e', 'q'},
        {"the drone keeps its own up and down", "qrdrone_mp", 0, false, true, kMouse1, 'r', 'f'},
        {"driver on the gamepad", "tank_mp", 0, true, true, kRightTrigger, 'r', 'f'},
        {"gunner", "tank_mp", 1, false, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Layout();
        def.name = c.vehicle;
        cgameGlob->predictedPlayerState.vehiclePos = c.seat;
        clientGameStates[0].lastInputDevice = c.gamepad ? INPUT_DEVICE_GAMEPAD : INPUT_DEVICE_KEYBOARD;
        Cbuf_ExecuteText("updateVehicleBindings", 0, 0, nullptr, nullptr);
        if (!c.bound) {
            EXPECT_EQ(Second('z'), BIND_RELOAD_DOWN) << "nothing changes";
            // The gas key is not bound either, so a seat other than the driver's leaves the slot
            // wholly alone.
            EXPECT_EQ(Second('w'), 0);
            continue;
        }
        EXPECT_EQ(Second('z'), 0) << "the second slot starts empty";
        // 'w' is both the player's forward key and the definition's own gas key, so the same check
        // serves the keyboard and gamepad cases.
        EXPECT_EQ(Second('w'), BIND_GAS_DOWN) << "the player's forward key, or the key itself";
        EXPECT_EQ(Key_GetBinding(0, 'w', 0), BIND_FORWARD_DOWN) << "the first slot stays the player's";
        EXPECT_EQ(Second(c.attackKey), BIND_VEHICLEATTACK_DOWN) << "the player's attack key on the device";
        // Layout gives the space bar no action of the player's, so the handbrake falls on the key
        // named by the definition.
        EXPECT_EQ(Second(' '), BIND_HANDBRAKE_DOWN) << "a key of its own";
        EXPECT_EQ(Second(c.moveUpKey), BIND_VEHICLEMOVEUP_DOWN);
        EXPECT_EQ(Second(c.moveDownKey), BIND_VEHICLEMOVEDOWN_DOWN);
    }
}

TEST_F(CgVehicleBindingsTest, TheCommandGoesWithTheClientGame)
{
    // Checked first, so that the null afterwards means the command was removed and not that it was
    // never there.
    EXPECT_NE(Cmd_FindCommand("updateVehicleBindings"), nullptr);
    harness.Shutdown();
    CG_ShutdownClientGame();
    EXPECT_EQ(Cmd_FindCommand("updateVehicleBindings"), nullptr);
}

TEST_F(CgVehicleBindingsTest, ADriverCameraStartingBindsTheKeys)
{
    Layout();
    def.name = "tank_mp";
    clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
    // No command is run here: the update that returns the driver camera has to rebind the keys
    // itself.
    EXPECT_EQ(CG_UpdateCameraType(0), CG_CAMERA_VEHICLE_DRIVER);
    EXPECT_EQ(Second('w'), BIND_GAS_DOWN);
    EXPECT_EQ(Second('z'), 0);
}
