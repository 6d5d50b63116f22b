#include "cgame/cg_event.h"
#include "bgame/bg_pmove.h"
#include "cgame/cg_player_weapon.h"
#include "cgame/cg_shoutcaster.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "client/cl_commands.h"
#include "client/cl_input.h"

#include <cstdlib>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_lean.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "client/cl_dvars.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "cgame/cg_weapon_switch.h"
#include "win32/win_critsect.h"

const dvar_t *cl_nodelta;
const dvar_t *tu7_3rdPersonSpecateFix;
const dvar_t *cl_leanCountMin;

int com_clientFrameTime;
int frame_msec;

static ClientKeyButtons s_keyButtons[MAX_LOCAL_CLIENTS];

enum : int {
    EF_FORCED_CROUCH = 0x4000,
};

// The analog aim toggle takes a press from this trigger value on.
static constexpr float ADS_THROW_PRESS_VALUE = 0.1f;

static bool IN_IsValidLocalClient(int localClientNum)
{
    return static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS);
}

ClientKeyButtons *IN_GetKeyButtons(int localClientNum)
{
    ASSERT(IN_IsValidLocalClient(localClientNum));
    return &s_keyButtons[IN_IsValidLocalClient(localClientNum) ? localClientNum : 0];
}

KeyButton *IN_GetKeyButton(int localClientNum, int button)
{
    ASSERT(static_cast<unsigned>(button) < static_cast<unsigned>(NUM_BUTTONS));
    return &IN_GetKeyButtons(localClientNum)->buttons[button];
}

void IN_ButtonDown(KeyButton *b, int key, uint32_t time, float analogValue)
{
    b->analogValue = analogValue;
    if (key == b->down[0] || key == b->down[1])
        return;
    if (!b->down[0]) {
        b->down[0] = key;
    } else if (!b->down[1]) {
        b->down[1] = key;
    } else {
        Com_Printf(CON_CHANNEL_CLIENT, "Three keys down for a button!\n");
        return;
    }
    if (b->active)
        return;
    b->downTime = time;
    b->active = true;
    b->wasPressed = true;
}

void IN_ButtonUp(KeyButton *b, int key, uint32_t time)
{
    if (key == -1) {
        // Typed at the console: whatever holds the button lets go.
        b->down[0] = 0;
        b->down[1] = 0;
    } else if (b->down[0] == key) {
        b->down[0] = 0;
    } else if (b->down[1] == key) {
        b->down[1] = 0;
    } else {
        return;
    }
    if (b->down[0] || b->down[1])
        return;
    b->active = false;
    b->msec += time ? time - b->downTime : static_cast<uint32_t>(frame_msec / 2);
    b->analogValue = 0.0f;
}

float IN_ButtonFraction(KeyButton *b)
{
    // A frame of no length has no part: held is all of it.
    if (frame_msec <= 0) {
        b->msec = 0;
        if (b->active)
            b->downTime = static_cast<uint32_t>(com_clientFrameTime);
        return b->active ? 1.0f : 0.0f;
    }
    int total = static_cast<int>(b->msec);
    b->msec = 0;
    if (b->active) {
        total += b->downTime ? com_clientFrameTime - static_cast<int>(b->downTime) : frame_msec;
        b->downTime = static_cast<uint32_t>(com_clientFrameTime);
    }
    if (total <= 0)
        return 0.0f;
    if (total >= frame_msec)
        return 1.0f;
    return static_cast<float>(total) / static_cast<float>(frame_msec);
}

bool IN_IsTempStanceKeyActive(int localClientNum)
{
    const ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    return kb->buttons[KB_PRONE].active || kb->buttons[KB_DOWN].active;
}

void IN_ClearKeyButtons(int localClientNum)
{
    ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    std::memset(kb->buttons, 0, sizeof(kb->buttons));
    kb->attackLatched = 0;
}

bool IN_IsTalkKeyHeld(int localClientNum)
{
    return IN_IsValidLocalClient(localClientNum) && s_keyButtons[localClientNum].buttons[KB_TALK].active;
}

bool IN_CanDiveToProne(const player_state_t *ps)
{
    if (!ps)
        return false;
    const int standing = player_standingViewHeight ? Dvar_GetInt(player_standingViewHeight) : 60;
    return ps->viewHeightCurrent >= static_cast<float>(standing) && (ps->pm_flags & PMF_SPRINTING) != 0;
}

static const player_state_t *IN_PredictedPlayerState(int localClientNum, const ClientActive *cl)
{
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    return ps ? ps : &cl->snap.ps;
}

static bool IN_IsConnected(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) >= CA_CONNECTED;
}

// Presses and releases

static void IN_Press(int localClientNum, int button, int key, float value)
{
    IN_ButtonDown(IN_GetKeyButton(localClientNum, button), key, static_cast<uint32_t>(com_clientFrameTime), value);
}

static void IN_Release(int localClientNum, int button, int key)
{
    IN_ButtonUp(IN_GetKeyButton(localClientNum, button), key, static_cast<uint32_t>(com_clientFrameTime));
}

// Bindings that only press one slot on "+" and release it on "-": binding, slot. The "-"
// binding is the one after.
struct SlotBinding {
    int binding;
    int slot;
};

static const SlotBinding s_slotBindings[] = {
    {3, KB_MELEE},
    {5, KB_FRAG},
    {7, KB_SMOKE},
    {35, KB_SPEC_NEXT},
    {37, KB_SPEC_PREV},
    {39, KB_TOGGLE_PREV},
    {41, KB_MELEE},
    {47, KB_GAS},
    {49, KB_REVERSE},
    {51, KB_HANDBRAKE},
    {53, KB_VEHICLEATTACK},
    {55, KB_VEHICLEATTACKSECOND},
    {57, KB_VEHICLEBOOST},
    {59, KB_VEHICLEMOVEUP},
    {61, KB_VEHICLEMOVEDOWN},
    {63, KB_SWITCHSEAT},
    {65, KB_FORWARD},
    {67, KB_BACK},
    {69, KB_MOVELEFT},
    {71, KB_MOVERIGHT},
    {73, KB_DOWN},
    {75, KB_LEFT},
    {77, KB_RIGHT},
    {79, KB_LOOKUP},
    {81, KB_LOOKDOWN},
    {83, KB_STRAFE},
    {85, KB_HOLDBREATH},
    {91, KB_PRONE},
    {95, KB_SPRINT},
    {BIND_TALK_DOWN, KB_TALK},
};

static bool IN_ExecSlotBinding(int localClientNum, int binding, int key, float value)
{
    for (const SlotBinding &row : s_slotBindings) {
        if (binding == row.binding) {
            IN_Press(localClientNum, row.slot, key, value);
            return true;
        }
        if (binding == row.binding + 1) {
            IN_Release(localClientNum, row.slot, key);
            return true;
        }
    }
    return false;
}

// Stances

static void IN_SetStance(ClientActive *cl, int stance)
{
    ASSERT(stance >= CL_STANCE_STAND && stance <= CL_STANCE_DIVE_TO_PRONE);
    cl->stance = stance;
}

static void IN_SetStanceUnlessTempHeld(int localClientNum, ClientActive *cl, int stance)
{
    if (!IN_IsTempStanceKeyActive(localClientNum))
        IN_SetStance(cl, stance);
}

static void IN_ToggleStance(int localClientNum, ClientActive *cl, int target)
{
    if (IN_IsTempStanceKeyActive(localClientNum))
        return;
    if (target == CL_STANCE_PRONE && IN_CanDiveToProne(IN_PredictedPlayerState(localClientNum, cl)))
        target = CL_STANCE_DIVE_TO_PRONE;
    IN_SetStance(cl, cl->stance == target ? CL_STANCE_STAND : target);
}

static void IN_StepStance(int localClientNum, ClientActive *cl, bool up)
{
    if (!IN_IsConnected(localClientNum) || IN_IsTempStanceKeyActive(localClientNum))
        return;
    if (up)
        IN_SetStance(cl, cl->stance == CL_STANCE_PRONE ? CL_STANCE_CROUCH : CL_STANCE_STAND);
    else
        IN_SetStance(cl, cl->stance == CL_STANCE_STAND ? CL_STANCE_CROUCH : CL_STANCE_PRONE);
}

static void IN_StanceDown(int localClientNum, ClientActive *cl, int key, float value)
{
    if (!IN_IsConnected(localClientNum))
        return;
    IN_Press(localClientNum, KB_STANCE, key, value);
    if (cl->snap.ps.eFlags & EF_FORCED_CROUCH) {
        IN_Press(localClientNum, KB_DOWN, key, value);
        return;
    }
    if (IN_IsTempStanceKeyActive(localClientNum))
        return;
    cl->stanceChangePending = 1;
    cl->stanceHoldStartTime = com_clientFrameTime;
    if (!IN_CanDiveToProne(IN_PredictedPlayerState(localClientNum, cl))) {
        cl->stanceBeforeHold = cl->stance;
        IN_SetStance(cl, CL_STANCE_CROUCH);
    }
}

static void IN_StanceUp(int localClientNum, ClientActive *cl, int key)
{
    if (!IN_IsConnected(localClientNum))
        return;
    IN_Release(localClientNum, KB_STANCE, key);
    if (cl->snap.ps.eFlags & EF_FORCED_CROUCH) {
        IN_Release(localClientNum, KB_DOWN, key);
        return;
    }
    if (IN_IsTempStanceKeyActive(localClientNum))
        return;
    if (IN_CanDiveToProne(IN_PredictedPlayerState(localClientNum, cl))) {
        if (!BG_WeaponBlocksProne(cl->snap.ps.weapon))
            IN_SetStance(cl, CL_STANCE_CROUCH);
        cl->stanceChangePending = 0;
    }
    if (cl->stanceChangePending && cl->stanceBeforeHold == CL_STANCE_CROUCH)
        IN_SetStance(cl, CL_STANCE_STAND);
    cl->stanceChangePending = 0;
}

// "+gostand" and "+moveup": stand up from a lower stance (one step for "+moveup"), else jump.
static void IN_StandOrJump(int localClientNum, ClientActive *cl, int key, uint32_t time, float value, bool stepUp)
{
    IN_ButtonDown(IN_GetKeyButton(localClientNum, KB_GOSTAND), key, time, value);
    if (IN_IsTempStanceKeyActive(localClientNum))
        return;
    if (cl->stance == CL_STANCE_STAND)
        IN_ButtonDown(IN_GetKeyButton(localClientNum, KB_UP), key, time, value);
    else
        IN_SetStance(cl, stepUp && cl->stance == CL_STANCE_PRONE ? CL_STANCE_CROUCH : CL_STANCE_STAND);
}

static void IN_ReleaseStandOrJump(int localClientNum, int key, uint32_t time)
{
    IN_ButtonUp(IN_GetKeyButton(localClientNum, KB_GOSTAND), key, time);
    IN_ButtonUp(IN_GetKeyButton(localClientNum, KB_UP), key, time);
}

// Attack

static void IN_AttackAssist(int localClientNum, ClientActive *cl, int key, float value)
{
    ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    if (!cl->snap.valid)
        return;
    const int now = Sys_Milliseconds();
    const Weapon weapon = cl->snap.ps.weapon;
    if (BG_ValidateWeaponNumber(weapon) && BG_GetWeaponDef(weapon) && !kb->attackLatched &&
        BG_GetWeaponFireType(weapon) == 1) {
        const int interval = BG_GetWeaponDef(weapon)->fireTime;
        const int since = now - cl->lastAttackPressTime;
        if (since < interval) {
            // A second press within the same millisecond is as fast as it gets.
            int percent = 100;
            if (since > 0)
                percent = static_cast<int>(60000.0f / static_cast<float>(since) -
                                           60000.0f / static_cast<float>(interval));
            percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
            if (now % 100 < percent)
                IN_Press(localClientNum, KB_RAPIDATTACK, key, value);
        }
    }
    if (!kb->attackLatched) {
        kb->attackLatched = 1;
        cl->lastAttackPressTime = now;
    }
}

// Double taps of use and reload.

static void IN_DoubleTapDown(int localClientNum, ClientActive *cl)
{
    if (!IN_IsConnected(localClientNum) || cl->dblTapPressed)
        return;
    if (com_clientFrameTime - cl->dblTapLastPressTime >= Dvar_GetInt(cl_dblTapMaxDelayTime))
        cl->dblTapCount = 0;
    cl->dblTapPressed = 1;
    cl->dblTapLastPressTime = com_clientFrameTime;
}

static void IN_DoubleTapUp(int localClientNum, ClientActive *cl)
{
    if (!IN_IsConnected(localClientNum))
        return;
    cl->dblTapPressed = 0;
    if (com_clientFrameTime - cl->dblTapLastPressTime < Dvar_GetInt(cl_dblTapMaxHoldTime))
        ++cl->dblTapCount;
    else
        cl->dblTapCount = 0;
}

static void IN_AnalogAdsToggle(int localClientNum, ClientActive *cl)
{
    if (!IN_IsConnected(localClientNum))
        return;
    ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    const float value = kb->buttons[KB_SPEED_THROW].analogValue;
    if (value < ADS_THROW_PRESS_VALUE) {
        kb->adsThrowLatched = 0;
    } else if (!kb->adsThrowLatched) {
        cl->adsToggled = !cl->adsToggled;
        kb->adsThrowLatched = 1;
    }
}

static void IN_CenterView(int localClientNum, ClientActive *cl)
{
    if (IN_IsConnected(localClientNum))
        cl->viewangles[0] = -cl->snap.ps.delta_angles[0];
}

// The bindings with more than a single slot's press or release; false when the binding has no
// action here.
static bool IN_ExecActionBinding(int localClientNum, ClientActive *cl, int binding, int key, float value)
{
    ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    switch (binding) {
    case BIND_ATTACK_DOWN:
        IN_AttackAssist(localClientNum, cl, key, value);
        IN_Press(localClientNum, KB_ATTACK, key, value);
        return true;
    case BIND_ATTACK_UP:
        kb->attackLatched = 0;
        IN_Release(localClientNum, KB_ATTACK, key);
        IN_Release(localClientNum, KB_RAPIDATTACK, key);
        return true;
    case 9:
        IN_Press(localClientNum, KB_HOLDBREATH, key, value);
        IN_Press(localClientNum, KB_SPRINT, key, value);
        if (kb->buttons[KB_SPEED_THROW].active) {
            CG_StartHoldBreath(localClientNum);
            CG_ToggleAdsAltWeapon(localClientNum);
        }
        return true;
    case 10:
        IN_Release(localClientNum, KB_HOLDBREATH, key);
        IN_Release(localClientNum, KB_SPRINT, key);
        return true;
    case BIND_USERELOAD_DOWN:
    case 87:
    case 89:
        IN_DoubleTapDown(localClientNum, cl);
        IN_Press(localClientNum, binding == 87 ? KB_ACTIVATE : binding == 89 ? KB_RELOAD : KB_USERELOAD, key, value);
        return true;
    case BIND_USERELOAD_UP:
    case 88:
    case 90:
        IN_DoubleTapUp(localClientNum, cl);
        IN_Release(localClientNum, binding == 88 ? KB_ACTIVATE : binding == 90 ? KB_RELOAD : KB_USERELOAD, key);
        return true;
    case 13:
        cl->adsToggled = 0;
        IN_Press(localClientNum, KB_SPEED, key, value);
        IN_Press(localClientNum, KB_SPEED_THROW, key, value);
        return true;
    case 14:
        cl->adsToggled = 0;
        IN_Release(localClientNum, KB_SPEED, key);
        IN_Release(localClientNum, KB_SPEED_THROW, key);
        return true;
    case BIND_TOGGLEADS_THROW_DOWN:
        IN_Press(localClientNum, KB_SPEED_THROW, key, value);
        IN_AnalogAdsToggle(localClientNum, cl);
        return true;
    case BIND_TOGGLEADS_THROW_UP:
        IN_Release(localClientNum, KB_SPEED_THROW, key);
        IN_AnalogAdsToggle(localClientNum, cl);
        return true;
    case 17:
    case 19:
    case 21:
    case 23:
        CG_ActionSlotDown(localClientNum, (binding - 17) / 2, value);
        return true;
    case 18:
    case 20:
    case 22:
    case 24:
        CG_ActionSlotUp(localClientNum, (binding - 18) / 2);
        return true;
    case BIND_STANCE_DOWN:
        IN_StanceDown(localClientNum, cl, key, value);
        return true;
    case BIND_STANCE_UP:
        IN_StanceUp(localClientNum, cl, key);
        return true;
    case BIND_GOSTAND_DOWN:
        IN_StandOrJump(localClientNum, cl, key, static_cast<uint32_t>(com_clientFrameTime), value, false);
        return true;
    case BIND_GOSTAND_UP:
        IN_ReleaseStandOrJump(localClientNum, key, static_cast<uint32_t>(com_clientFrameTime));
        return true;
    case 45:
        if (IN_IsConnected(localClientNum)) {
            cl->weapnextInventoryPending = 1;
            cl->weapnextInventoryTime = com_clientFrameTime;
        }
        return true;
    case 46:
        if (IN_IsConnected(localClientNum) && cl->weapnextInventoryPending) {
            CG_WeaponCycleCommand(localClientNum, true);
            cl->weapnextInventoryPending = 0;
        }
        return true;
    case BIND_MLOOK_DOWN:
        kb->buttons[KB_MLOOK].active = true;
        return true;
    case BIND_MLOOK_UP:
        kb->buttons[KB_MLOOK].active = false;
        if (cl_freelook && !Dvar_GetBool(cl_freelook))
            IN_CenterView(localClientNum, cl);
        return true;
    case 97:
    case 98:
    case 122:
        if (!CG_IsShoutcaster(localClientNum))
            binding == 97 ? CG_ScoresDown(localClientNum)
            : binding == 98 ? CG_ScoresUp(localClientNum)
                            : CG_ToggleScores(localClientNum);
        return true;
    case 99:
    case 101:
        CG_CountLean();
        IN_Press(localClientNum, binding == 99 ? KB_LEANLEFT : KB_LEANRIGHT, key, value);
        return true;
    case 100:
    case 102:
        IN_Release(localClientNum, binding == 100 ? KB_LEANLEFT : KB_LEANRIGHT, key);
        return true;
    case 105:
        CL_ToggleIngameMenu(localClientNum);
        return true;
    case 106:
    case 111:
        CG_WeaponCycleCommand(localClientNum, binding == 106);
        return true;
    case 108:
        Cbuf_AddText(localClientNum, "chatmodepublic\n");
        return true;
    case 109:
        Cbuf_AddText(localClientNum, "chatmodeteam\n");
        return true;
    case 110:
        if (CG_SelectInventoryWeapon(localClientNum))
            cl->inventoryWeaponPending = 1;
        return true;
    case BIND_CENTERVIEW:
        IN_CenterView(localClientNum, cl);
        return true;
    case BIND_TOGGLECROUCH:
        IN_ToggleStance(localClientNum, cl, CL_STANCE_CROUCH);
        return true;
    case BIND_TOGGLEPRONE:
        IN_ToggleStance(localClientNum, cl, CL_STANCE_PRONE);
        return true;
    case 115:
        IN_SetStanceUnlessTempHeld(localClientNum, cl, CL_STANCE_PRONE);
        return true;
    case 116:
        IN_SetStanceUnlessTempHeld(localClientNum, cl, CL_STANCE_CROUCH);
        return true;
    case 117:
        cl->adsToggled = !cl->adsToggled;
        return true;
    case 118:
        cl->adsToggled = 0;
        return true;
    case 121:
        Cbuf_AddText(localClientNum, "screenshotJpeg\n");
        return true;
    case 124:
        Cbuf_AddText(localClientNum, "chooseclass_hotkey\n");
        return true;
    case 125:
        Cbuf_AddText(localClientNum, "acceptLastGameInvite\n");
        return true;
    default:
        return false;
    }
}

void IN_ExecBinding(int localClientNum, int binding, int key, float analogValue)
{
    if (!IN_IsValidLocalClient(localClientNum) || binding <= 0 || binding >= BIND_COUNT)
        return;
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    const bool talk = binding == BIND_TALK_DOWN || binding == BIND_TALK_UP;
    if (!talk && (!CL_LocalClient_IsCGameInitialized(localClientNum) || !CG_ShouldProcessGameInput(localClientNum)))
        return;
    if (!IN_ExecSlotBinding(localClientNum, binding, key, analogValue))
        IN_ExecActionBinding(localClientNum, cl, binding, key, analogValue);
}

// Console commands

// Argument 1 is the key (empty: typed at the console), 2 the time, 3 the analog value.
static int IN_ArgKey()
{
    const char *text = Cmd_Argv(1);
    return text[0] ? std::atoi(text) : -1;
}

static uint32_t IN_ArgTime()
{
    return static_cast<uint32_t>(std::strtoul(Cmd_Argv(2), nullptr, 10));
}

static float IN_ArgValue()
{
    const char *text = Cmd_Argv(3);
    const float value = text[0] ? static_cast<float>(std::atof(text)) : 1.0f;
    // Console text is outside input: only 0..1 is an analog value.
    return value >= 0.0f && value <= 1.0f ? value : value > 1.0f ? 1.0f : 0.0f;
}

static ClientActive *IN_CommandClient()
{
    const int localClientNum = Cmd_LocalClientNum();
    return IN_IsValidLocalClient(localClientNum) ? CL_GetLocalClientGlobals(localClientNum) : nullptr;
}

static void IN_UpDown_f()
{
    ClientActive *cl = IN_CommandClient();
    if (!cl)
        return;
    IN_StandOrJump(Cmd_LocalClientNum(), cl, IN_ArgKey(), IN_ArgTime(), IN_ArgValue(), true);
}

static void IN_UpUp_f()
{
    if (IN_CommandClient())
        IN_ReleaseStandOrJump(Cmd_LocalClientNum(), IN_ArgKey(), IN_ArgTime());
}

static void IN_SpeedDown_f()
{
    ClientActive *cl = IN_CommandClient();
    if (!cl)
        return;
    cl->adsToggled = 0;
    IN_ButtonDown(IN_GetKeyButton(Cmd_LocalClientNum(), KB_SPEED), IN_ArgKey(), IN_ArgTime(), IN_ArgValue());
}

static void IN_SpeedUp_f()
{
    ClientActive *cl = IN_CommandClient();
    if (!cl)
        return;
    cl->adsToggled = 0;
    IN_ButtonUp(IN_GetKeyButton(Cmd_LocalClientNum(), KB_SPEED), IN_ArgKey(), IN_ArgTime());
}

static void IN_LowerStance_f()
{
    if (ClientActive *cl = IN_CommandClient())
        IN_StepStance(Cmd_LocalClientNum(), cl, false);
}

static void IN_RaiseStance_f()
{
    if (ClientActive *cl = IN_CommandClient())
        IN_StepStance(Cmd_LocalClientNum(), cl, true);
}

struct InputCommand {
    const char *name;
    xcommand_t function;
};

static const InputCommand s_inputCommands[] = {
    {"+moveup", IN_UpDown_f},
    {"-moveup", IN_UpUp_f},
    {"+speed", IN_SpeedDown_f},
    {"-speed", IN_SpeedUp_f},
    {"lowerstance", IN_LowerStance_f},
    {"raisestance", IN_RaiseStance_f},
};
static cmd_function_t s_inputCommandRecords[sizeof(s_inputCommands) / sizeof(s_inputCommands[0])];

// Every command name the input code may have registered, the binding words among them.
static const char *const s_inputCommandNames[] = {
    "mouseMove", "remoteKey", "centerview", "+moveup", "-moveup", "+speed", "-speed", "lowerstance", "raisestance",
    "+attack", "-attack", "+melee", "-melee", "+frag", "-frag", "+smoke", "-smoke", "+breath_sprint",
    "-breath_sprint", "+usereload", "-usereload", "+speed_throw", "-speed_throw", "+toggleads_throw",
    "-toggleads_throw", "+stance", "-stance", "+gostand", "-gostand", "+left", "-left", "+right", "-right",
    "+forward", "-forward", "+back", "-back", "+lookup", "-lookup", "+lookdown", "-lookdown", "+moveleft",
    "-moveleft", "+moveright", "-moveright", "+movedown", "-movedown", "+strafe", "-strafe", "+mlook", "-mlook",
    "+holdbreath", "-holdbreath", "+activate", "-activate", "+reload", "-reload", "+prone", "-prone", "+sprint",
    "-sprint", "+leanleft", "-leanleft", "+leanright", "-leanright", "+talk", "-talk", "+scores", "-scores",
    "togglecrouch", "toggleprone", "goprone", "gocrouch", "toggleads", "leaveads", "togglescores", "weapnext",
    "weapprev", "inventory", "xshowgamercard",
};

void IN_InitInput()
{
    for (size_t i = 0; i < sizeof(s_inputCommands) / sizeof(s_inputCommands[0]); ++i) {
        if (!Cmd_FindCommand(s_inputCommands[i].name))
            Cmd_AddCommand(s_inputCommands[i].name, s_inputCommands[i].function, &s_inputCommandRecords[i]);
    }
    cl_nodelta = Dvar_RegisterBool("cl_nodelta", false, 0x80, "The server does not send snapshot deltas");
    tu7_3rdPersonSpecateFix = Dvar_RegisterBool(
        "tu7_3rdPersonSpecateFix", true, 0x80,
        "Make sure we do not allow 3rd person spectating if the server has it disabled");
    cl_leanCountMin = Dvar_RegisterInt("cl_leanCountMin", 1, 0, 10, 0x20000, "Keep stats of lean use");
}

void IN_ShutdownInput()
{
    for (const char *name : s_inputCommandNames)
        Cmd_RemoveCommand(name);
    for (int i = 0; i < MAX_LOCAL_CLIENTS; ++i) {
        IN_ClearKeyButtons(i);
        s_keyButtons[i].adsThrowLatched = 0;
    }
    CG_ResetLeanCount();
}

bool IN_SpectatorKey(int localClientNum, int key)
{
    // The client-game flag under which gamepad X runs "+gostand" and "-gostand" is not known:
    // that case is left out. The menu items these keys flash have no flash in
    // the menu runtime here.
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg)
        return false;
    const player_state_t &ps = cg->predictedPlayerState;
    if (ps.pm_type != PM_SPECTATOR && !(ps.otherFlags & 0x2))
        return false;
    int press;
    switch (key) {
    case 4:
    case 202:
        press = BIND_TOGGLE_PREV_DOWN;
        break;
    case 5:
    case 200:
        press = BIND_SPEC_PREV_DOWN;
        break;
    case 6:
    case 201:
        press = BIND_SPEC_NEXT_DOWN;
        break;
    default:
        return false;
    }
    IN_ExecBinding(localClientNum, press, key, 1.0f);
    IN_ExecBinding(localClientNum, press + 1, key, 0.0f);
    return true;
}
