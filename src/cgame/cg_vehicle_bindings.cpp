#include "cgame/cg_vehicle_bindings.h"

#include "bgame/bg_pmove.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "client/cl_input.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "universal/q_shared.h"
#include "vehicle/vehicle_def.h"
#include "win32/win_gamepad.h"

namespace {

enum : int {
    VEH_BUTTON_COUNT = 9,
    VEH_BUTTON_MOVE_UP = 6,
    VEH_BUTTON_MOVE_DOWN = 7,
    KEY_E = 'e',
    KEY_Q = 'q',
};

// The action of each of the definition's buttons, in their order: gas, reverse or brake,
// handbrake, attack, secondary attack, boost, move up, move down, switch seat.
constexpr int kButtonActions[VEH_BUTTON_COUNT] = {
    BIND_GAS_DOWN,           BIND_REVERSE_DOWN,       BIND_HANDBRAKE_DOWN,
    BIND_VEHICLEATTACK_DOWN, BIND_VEHICLEATTACKSECOND_DOWN, BIND_VEHICLEBOOST_DOWN,
    BIND_VEHICLEMOVEUP_DOWN, BIND_VEHICLEMOVEDOWN_DOWN, BIND_SWITCHSEAT_DOWN,
};

// The gamepad keys whose second binding the vehicle takes over.
constexpr int kClearedKeys[] = {18, 19, 6, 5, 1, 2, 3, 4, 16, 17};

// A button code that names what the player does with it rather than a key: the keys the player
// bound to that action on the device in use stand for it. Gamepad codes always, keyboard letters
// without a gamepad.
struct ButtonAction {
    int code;
    int binding;
    bool keyboard;
};
constexpr ButtonAction kButtonCodeActions[] = {
    {2, BIND_STANCE_DOWN, false},    {4, BIND_WEAPNEXT_INVENTORY_DOWN, false},
    {5, BIND_SMOKE_DOWN, false},     {6, BIND_FRAG_DOWN, false},
    {19, BIND_ATTACK_DOWN, false},   {'e', BIND_LEANRIGHT_DOWN, true},
    {'q', BIND_LEANLEFT_DOWN, true}, {'s', BIND_BACK_DOWN, true},
    {'w', BIND_FORWARD_DOWN, true},  {'x', BIND_WEAPNEXT_INVENTORY_DOWN, true},
};
// The aim trigger stands for the player's aim keys, held or else toggled.
constexpr int kAimTriggerCode = 18;

cmd_function_t s_updateVehicleBindingsCmd;

void CG_UpdateVehicleBindings_f()
{
    CG_SetupRemoteControlBindings(0);
}

// The keys that stand for a button code (-1 for none); the code itself when it names a key.
void KeysOfButton(int localClientNum, int code, bool gamepad, int keys[2])
{
    keys[0] = keys[1] = -1;
    if (code == kAimTriggerCode) {
        if (!Key_GetKeysForBinding(keys, localClientNum, BIND_SPEED_THROW_DOWN, 0, 0))
            Key_GetKeysForBinding(keys, localClientNum, BIND_TOGGLEADS_THROW_DOWN, 0, 0);
        return;
    }
    for (const ButtonAction &entry : kButtonCodeActions) {
        if (entry.code != code || (entry.keyboard && gamepad))
            continue;
        if (entry.keyboard)
            Key_GetKeysForBindingNoPad(keys, localClientNum, entry.binding, 0);
        else
            Key_GetKeysForBinding(keys, localClientNum, entry.binding, 0, 0);
        return;
    }
    keys[0] = code;
}

const VehicleDef *DrivenVehicle(int localClientNum)
{
    if (!CL_LocalClient_IsCGameInitialized(localClientNum) || !CL_IsLocalClientInGame(localClientNum))
        return nullptr;
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->nextSnap)
        return nullptr;
    const player_state_t &ps = cgameGlob->predictedPlayerState;
    if (!(ps.eFlags & EF_VEHICLE) || ps.vehiclePos != 0 || ps.viewlocked_entNum < 0 ||
        ps.viewlocked_entNum >= ENTITYNUM_NONE)
        return nullptr;
    const centity_t *vehicle = CG_GetEntity(localClientNum, ps.viewlocked_entNum);
    return (vehicle->flags & CENT_FLAG_NEXT_VALID) ? CG_GetVehicleDef(vehicle) : nullptr;
}

} // namespace

void CG_InitVehicleBindings()
{
    // Each start-up registers it; the full shutdown alone removes it.
    if (!Cmd_FindCommand("updateVehicleBindings"))
        Cmd_AddCommand("updateVehicleBindings", CG_UpdateVehicleBindings_f, &s_updateVehicleBindingsCmd);
}

void CG_ShutdownVehicleBindings()
{
    Cmd_RemoveCommand("updateVehicleBindings");
}

void CG_SetupRemoteControlBindings(int localClientNum)
{
    const VehicleDef *def = DrivenVehicle(localClientNum);
    if (!def)
        return;
    int codes[VEH_BUTTON_COUNT];
    for (int i = 0; i < VEH_BUTTON_COUNT; ++i)
        codes[i] = def->buttons[i].value;
    Cbuf_ExecuteText("unbindall2", localClientNum, Com_LocalClient_GetControllerIndex(localClientNum), nullptr,
                     nullptr);
    const bool gamepad = GPad_IsActive(localClientNum);
    if (!gamepad && !(def->name && !I_stricmp(def->name, "qrdrone_mp"))) {
        codes[VEH_BUTTON_MOVE_DOWN] = KEY_Q;
        codes[VEH_BUTTON_MOVE_UP] = KEY_E;
    }
    for (int key : kClearedKeys)
        Key_SetBinding(localClientNum, key, 0, 1);
    for (int i = 0; i < VEH_BUTTON_COUNT; ++i) {
        if (codes[i] <= 0)
            continue;
        int keys[2];
        KeysOfButton(localClientNum, codes[i], gamepad, keys);
        Key_SetBindingForKeys(localClientNum, keys, kButtonActions[i], 1);
    }
}
