/*
 * Turns key bindings and a few console commands into button, stance, aim and attack state for each
 * local client. IN_ExecBinding tries the table of plain button slots first and then the table of
 * handlers, and the button presses of both end in IN_ButtonDown and IN_ButtonUp. Button state
 * lives in s_keyButtons, while stance, aim toggle and double-tap state live in the client's
 * ClientActive. IN_ButtonFraction later turns the time a button was held into its share of the
 * frame and uses that time up. IN_InitInput registers the commands and dvars, and IN_ShutdownInput
 * removes the commands and clears the buttons.
 */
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
#include "bgame/bg_entity_state.h"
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
#include "ui/ui_item_script.h"
#include "ui/ui_menus.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "cgame/cg_weapon_switch.h"
#include "win32/win_critsect.h"

// These three stay null until IN_InitInput registers them.
const dvar_t *cl_nodelta;
const dvar_t *tu7_3rdPersonSpecateFix;
const dvar_t *cl_leanCountMin;

// Button times are measured against this clock, in milliseconds, and frame_msec is the length of
// the frame that IN_ButtonFraction divides by.
int com_clientFrameTime;
int frame_msec;

static ClientKeyButtons s_keyButtons[MAX_LOCAL_CLIENTS];

// The analog aim toggle takes a press from this trigger value on.
static constexpr float ADS_THROW_PRESS_VALUE = 0.1f;

static bool IN_IsValidLocalClient(int localClientNum)
{
    // The cast turns a negative number into a huge one, so one comparison rejects both ends of the
    // range.
    return static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS);
}

ClientKeyButtons *IN_GetKeyButtons(int localClientNum)
{
    ASSERT(IN_IsValidLocalClient(localClientNum));
    // A number out of range falls back to client 0, so the result is never null and callers don't
    // test it.
    return &s_keyButtons[IN_IsValidLocalClient(localClientNum) ? localClientNum : 0];
}

KeyButton *IN_GetKeyButton(int localClientNum, int button)
{
    ASSERT(static_cast<unsigned>(button) < static_cast<unsigned>(NUM_BUTTONS));
    return &IN_GetKeyButtons(localClientNum)->buttons[button];
}

void IN_ButtonDown(KeyButton *b, int key, uint32_t time, float analogValue)
{
    // Set before the repeat test, so a key that is already down still refreshes its value.
    // IN_AnalogAdsToggle depends on this to follow a trigger as it moves.
    b->analogValue = analogValue;
    if (key == b->down[0] || key == b->down[1])
        return;
    // Two keys may hold one button, and 0 marks a free place. A third key is dropped, so its later
    // release matches neither place and changes nothing.
    if (!b->down[0]) {
        b->down[0] = key;
    } else if (!b->down[1]) {
        b->down[1] = key;
    } else {
        Com_Printf(CON_CHANNEL_CLIENT, "Three keys down for a button!\n");
        return;
    }
    // A second key joins a press already under way: downTime must keep the first key's time, or
    // the time held so far would be lost.
    if (b->active)
        return;
    b->downTime = time;
    b->active = true;
    // No release clears this, so a press that begins and ends within one frame still leaves a
    // mark.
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
    // The button stays down until the last key holding it lets go.
    if (b->down[0] || b->down[1])
        return;
    b->active = false;
    // Adds this press to the time not yet used by IN_ButtonFraction: down at 1000 and up at 1006
    // adds 6. A time of 0 means none was given, and half a frame is assumed.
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
    // The time is used up here and downTime moves to now, so a button can be asked once per frame.
    // A second call in the same frame would find no time left and return 0 even for a held button.
    b->msec = 0;
    if (b->active) {
        // With a 16 ms frame, a button pressed 4 ms before com_clientFrameTime and still held
        // gives 4 / 16 = 0.25. A downTime of 0 counts as held for the whole frame.
        total += b->downTime ? com_clientFrameTime - static_cast<int>(b->downTime) : frame_msec;
        b->downTime = static_cast<uint32_t>(com_clientFrameTime);
    }
    if (total <= 0)
        return 0.0f;
    // Time can add up to more than a frame, for instance when a button went unread for a while, so
    // the result stops at 1.
    if (total >= frame_msec)
        return 1.0f;
    return static_cast<float>(total) / static_cast<float>(frame_msec);
}

bool IN_IsTempStanceKeyActive(int localClientNum)
{
    // While either key is held it decides the stance, and the toggles, steps and direct stance
    // bindings leave cl->stance alone.
    const ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    return kb->buttons[KB_PRONE].active || kb->buttons[KB_DOWN].active;
}

void IN_ClearKeyButtons(int localClientNum)
{
    ClientKeyButtons *kb = IN_GetKeyButtons(localClientNum);
    std::memset(kb->buttons, 0, sizeof(kb->buttons));
    // adsThrowLatched is not cleared here; IN_ShutdownInput resets it separately.
    kb->attackLatched = 0;
}

bool IN_IsTalkKeyHeld(int localClientNum)
{
    // Tests the number itself instead of using IN_GetKeyButtons, so a bad client number reads as
    // not held and not as client 0's key.
    return IN_IsValidLocalClient(localClientNum) && s_keyButtons[localClientNum].buttons[KB_TALK].active;
}

bool IN_CanDiveToProne(const player_state_t *ps)
{
    if (!ps)
        return false;
    // 60 serves as the standing height until the dvar is registered.
    const int standing = player_standingViewHeight ? Dvar_GetInt(player_standingViewHeight) : 60;
    // The view must have risen all the way to standing height, so a player still getting up can't
    // dive even while sprinting.
    return ps->viewHeightCurrent >= static_cast<float>(standing) && (ps->pm_flags & PMF_SPRINTING) != 0;
}

static const player_state_t *IN_PredictedPlayerState(int localClientNum, const ClientActive *cl)
{
    const player_state_t *ps = CG_GetPredictedPlayerState(localClientNum);
    // The prediction is preferred because it runs ahead of the last snapshot, which serves only
    // when there is no prediction.
    return ps ? ps : &cl->snap.ps;
}

static bool IN_IsConnected(int localClientNum)
{
    return CL_GetLocalClientConnectionState(localClientNum) >= CA_CONNECTED;
}

// Presses and releases

static void IN_Press(int localClientNum, int button, int key, float value)
{
    // Bindings carry no time of their own, so they take the frame's time. The console commands
    // pass the time from their arguments instead.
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

// Each row claims two binding numbers, its own and the one after it, so those two must stay
// neighbours in the binding list. Two rows may share a slot, as both melee bindings do.
static const SlotBinding s_slotBindings[] = {
    {BIND_MELEE_DOWN, KB_MELEE},
    {BIND_FRAG_DOWN, KB_FRAG},
    {BIND_SMOKE_DOWN, KB_SMOKE},
    {BIND_SPEC_NEXT_DOWN, KB_SPEC_NEXT},
    {BIND_SPEC_PREV_DOWN, KB_SPEC_PREV},
    {BIND_TOGGLE_PREV_DOWN, KB_TOGGLE_PREV},
    {BIND_MELEE_ZOOM_DOWN, KB_MELEE},
    {BIND_GAS_DOWN, KB_GAS},
    {BIND_REVERSE_DOWN, KB_REVERSE},
    {BIND_HANDBRAKE_DOWN, KB_HANDBRAKE},
    {BIND_VEHICLEATTACK_DOWN, KB_VEHICLEATTACK},
    {BIND_VEHICLEATTACKSECOND_DOWN, KB_VEHICLEATTACKSECOND},
    {BIND_VEHICLEBOOST_DOWN, KB_VEHICLEBOOST},
    {BIND_VEHICLEMOVEUP_DOWN, KB_VEHICLEMOVEUP},
    {BIND_VEHICLEMOVEDOWN_DOWN, KB_VEHICLEMOVEDOWN},
    {BIND_SWITCHSEAT_DOWN, KB_SWITCHSEAT},
    {BIND_FORWARD_DOWN, KB_FORWARD},
    {BIND_BACK_DOWN, KB_BACK},
    {BIND_MOVELEFT_DOWN, KB_MOVELEFT},
    {BIND_MOVERIGHT_DOWN, KB_MOVERIGHT},
    {BIND_MOVEDOWN_DOWN, KB_DOWN},
    {BIND_LEFT_DOWN, KB_LEFT},
    {BIND_RIGHT_DOWN, KB_RIGHT},
    {BIND_LOOKUP_DOWN, KB_LOOKUP},
    {BIND_LOOKDOWN_DOWN, KB_LOOKDOWN},
    {BIND_STRAFE_DOWN, KB_STRAFE},
    {BIND_HOLDBREATH_DOWN, KB_HOLDBREATH},
    {BIND_PRONE_DOWN, KB_PRONE},
    {BIND_SPRINT_DOWN, KB_SPRINT},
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
    // False sends IN_ExecBinding on to the action table.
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
    // Done before the comparison below, so a second prone toggle that still counts as a dive
    // matches the dive stance and stands the player up.
    if (target == CL_STANCE_PRONE && IN_CanDiveToProne(IN_PredictedPlayerState(localClientNum, cl)))
        target = CL_STANCE_DIVE_TO_PRONE;
    // Asking for the present stance stands the player up: crouch toggled while crouched gives
    // standing, but crouch toggled while prone gives crouch.
    IN_SetStance(cl, cl->stance == target ? CL_STANCE_STAND : target);
}

static void IN_StepStance(int localClientNum, ClientActive *cl, bool up)
{
    if (!IN_IsConnected(localClientNum) || IN_IsTempStanceKeyActive(localClientNum))
        return;
    // One step at a time: prone, crouch, stand. A stance already at the end stays there, and the
    // dive stance goes up straight to standing and down to prone.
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
    // In a vehicle the stance key acts as the down button and the stance is left alone.
    // IN_StanceUp makes the same test to release that button.
    if (cl->snap.ps.eFlags & EF_VEHICLE) {
        IN_Press(localClientNum, KB_DOWN, key, value);
        return;
    }
    if (IN_IsTempStanceKeyActive(localClientNum))
        return;
    // Marks the key as held, with its start time, until IN_StanceUp clears the mark.
    cl->stanceChangePending = 1;
    cl->stanceHoldStartTime = com_clientFrameTime;
    if (!IN_CanDiveToProne(IN_PredictedPlayerState(localClientNum, cl))) {
        // The old stance must be saved before it is overwritten, because the release decides from
        // it. From standing, a tap saves standing, crouches now and stays crouched. From crouch,
        // it saves crouch and the release stands up. From prone, it ends in crouch.
        cl->stanceBeforeHold = cl->stance;
        IN_SetStance(cl, CL_STANCE_CROUCH);
    }
}

static void IN_StanceUp(int localClientNum, ClientActive *cl, int key)
{
    if (!IN_IsConnected(localClientNum))
        return;
    IN_Release(localClientNum, KB_STANCE, key);
    if (cl->snap.ps.eFlags & EF_VEHICLE) {
        IN_Release(localClientNum, KB_DOWN, key);
        return;
    }
    if (IN_IsTempStanceKeyActive(localClientNum))
        return;
    if (IN_CanDiveToProne(IN_PredictedPlayerState(localClientNum, cl))) {
        if (!BG_WeaponBlocksProne(cl->snap.ps.weapon))
            IN_SetStance(cl, CL_STANCE_CROUCH);
        // Cleared early so that the test below is skipped: a press that could dive did not save
        // stanceBeforeHold, which may still hold the stance of an earlier press.
        cl->stanceChangePending = 0;
    }
    if (cl->stanceChangePending && cl->stanceBeforeHold == CL_STANCE_CROUCH)
        IN_SetStance(cl, CL_STANCE_STAND);
    cl->stanceChangePending = 0;
}

// "+gostand" and "+moveup": stand up from a lower stance (one step for "+moveup"), else jump.
static void IN_StandOrJump(int localClientNum, ClientActive *cl, int key, uint32_t time, float value, bool stepUp)
{
    // KB_GOSTAND goes down in any stance, but KB_UP only when already standing, so the press that
    // raises the player does not press the jump button too.
    IN_ButtonDown(IN_GetKeyButton(localClientNum, KB_GOSTAND), key, time, value);
    if (cl->stance == CL_STANCE_STAND)
        IN_ButtonDown(IN_GetKeyButton(localClientNum, KB_UP), key, time, value);
    else if (!IN_IsTempStanceKeyActive(localClientNum)) // a held stance key keeps its stance
        IN_SetStance(cl, stepUp && cl->stance == CL_STANCE_PRONE ? CL_STANCE_CROUCH : CL_STANCE_STAND);
}

static void IN_ReleaseStandOrJump(int localClientNum, int key, uint32_t time)
{
    // Both slots are released whatever the press did, since the stance may have changed in
    // between. A key that does not hold a slot is ignored there.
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
    // Only a fresh press of a known weapon with fire type 1 can add the rapid attack button. The
    // latch keeps repeats of a held key from counting as new presses.
    if (BG_IsKnownWeapon(weapon) && !kb->attackLatched && BG_GetWeaponFireType(weapon) == 1) {
        const int interval = BG_GetWeaponDef(weapon)->fireTime;
        const int since = now - cl->lastAttackPressTime;
        // Presses slower than the weapon's own fire time need no help.
        if (since < interval) {
            // A second press within the same millisecond is as fast as it gets.
            int percent = 100;
            if (since > 0)
                percent = static_cast<int>(60000.0f / static_cast<float>(since) -
                                           60000.0f / static_cast<float>(interval));
            percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
            // The last two digits of the millisecond clock stand in for a random number from 0 to
            // 99, so 100 percent always passes and 0 never does.
            if (now % 100 < percent)
                IN_Press(localClientNum, KB_RAPIDATTACK, key, value);
        }
    }
    if (!kb->attackLatched) {
        // The time is taken once per press, so the next interval runs from press to press.
        // IN_AttackUp opens the latch again.
        kb->attackLatched = 1;
        cl->lastAttackPressTime = now;
    }
}

// Double taps of use and reload.

static void IN_DoubleTapDown(int localClientNum, ClientActive *cl)
{
    // dblTapPressed stays set until the release, so key repeats don't move the press time.
    if (!IN_IsConnected(localClientNum) || cl->dblTapPressed)
        return;
    // Too long a gap since the previous press starts the count again. It must be measured before
    // dblTapLastPressTime is overwritten.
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
    // Only a short hold counts as a tap. If the limits were 300 ms between presses and 200 ms of
    // holding, presses at 1000 and 1250 released at 1100 and 1300 would make a count of 2. A long
    // hold sets it back to 0.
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
    // The latch makes one pull of the trigger flip the aim once. Values of 0.05, 0.4, 0.9 and 0
    // flip it at 0.4 only, and the last one readies it for the next pull.
    if (value < ADS_THROW_PRESS_VALUE) {
        kb->adsThrowLatched = 0;
    } else if (!kb->adsThrowLatched) {
        cl->adsToggled = !cl->adsToggled;
        kb->adsThrowLatched = 1;
    }
}

static void IN_CenterView(int localClientNum, ClientActive *cl)
{
    // The new pitch cancels the snapshot's delta angle, so the two add up to 0.
    if (IN_IsConnected(localClientNum))
        cl->viewangles[0] = -cl->snap.ps.delta_angles[0];
}

// A binding run: who, by which key and how far pressed.
struct BindingRun {
    int localClientNum;
    ClientActive *cl;
    int key;
    float value;
};

static void IN_AttackDown(const BindingRun &r, int)
{
    IN_AttackAssist(r.localClientNum, r.cl, r.key, r.value);
    IN_Press(r.localClientNum, KB_ATTACK, r.key, r.value);
}

static void IN_AttackUp(const BindingRun &r, int)
{
    // Opened on every release of an attack key, so the next press is timed as a new one.
    IN_GetKeyButtons(r.localClientNum)->attackLatched = 0;
    IN_Release(r.localClientNum, KB_ATTACK, r.key);
    // IN_AttackAssist may not have pressed this slot for this key, in which case the release does
    // nothing.
    IN_Release(r.localClientNum, KB_RAPIDATTACK, r.key);
}

static void IN_BreathSprintDown(const BindingRun &r, int)
{
    IN_Press(r.localClientNum, KB_HOLDBREATH, r.key, r.value);
    IN_Press(r.localClientNum, KB_SPRINT, r.key, r.value);
    // The extra actions apply only while the speed-throw button is held; aim that was toggled on
    // without that button does not count.
    if (IN_GetKeyButtons(r.localClientNum)->buttons[KB_SPEED_THROW].active) {
        CG_StartHoldBreath(r.localClientNum);
        CG_ToggleAdsAltWeapon(r.localClientNum);
    }
}

static void IN_BreathSprintUp(const BindingRun &r, int)
{
    IN_Release(r.localClientNum, KB_HOLDBREATH, r.key);
    IN_Release(r.localClientNum, KB_SPRINT, r.key);
}

static void IN_DoubleTapPress(const BindingRun &r, int slot)
{
    // The use, activate and reload bindings all share one tap count per client, so a tap of one
    // followed by a tap of another adds up.
    IN_DoubleTapDown(r.localClientNum, r.cl);
    IN_Press(r.localClientNum, slot, r.key, r.value);
}

static void IN_DoubleTapRelease(const BindingRun &r, int slot)
{
    IN_DoubleTapUp(r.localClientNum, r.cl);
    IN_Release(r.localClientNum, slot, r.key);
}

static void IN_SpeedThrowDown(const BindingRun &r, int)
{
    // Holding the key replaces toggled aim. Its release clears the toggle as well, so aim does not
    // stay on after the key is let go.
    r.cl->adsToggled = 0;
    IN_Press(r.localClientNum, KB_SPEED, r.key, r.value);
    IN_Press(r.localClientNum, KB_SPEED_THROW, r.key, r.value);
}

static void IN_SpeedThrowUp(const BindingRun &r, int)
{
    r.cl->adsToggled = 0;
    IN_Release(r.localClientNum, KB_SPEED, r.key);
    IN_Release(r.localClientNum, KB_SPEED_THROW, r.key);
}

static void IN_ToggleAdsThrowDown(const BindingRun &r, int)
{
    // The press comes first because IN_AnalogAdsToggle reads the value that it stores.
    IN_Press(r.localClientNum, KB_SPEED_THROW, r.key, r.value);
    IN_AnalogAdsToggle(r.localClientNum, r.cl);
}

static void IN_ToggleAdsThrowUp(const BindingRun &r, int)
{
    // The release comes first: once no key holds the slot its value is 0, and that is what lets
    // IN_AnalogAdsToggle open the latch.
    IN_Release(r.localClientNum, KB_SPEED_THROW, r.key);
    IN_AnalogAdsToggle(r.localClientNum, r.cl);
}

static void IN_ActionSlotDown(const BindingRun &r, int slot)
{
    // Slots count from 0 here, so the binding for action slot 1 passes 0.
    CG_ActionSlotDown(r.localClientNum, slot, r.value);
}

static void IN_ActionSlotUp(const BindingRun &r, int slot)
{
    CG_ActionSlotUp(r.localClientNum, slot);
}

static void IN_StanceBindingDown(const BindingRun &r, int)
{
    IN_StanceDown(r.localClientNum, r.cl, r.key, r.value);
}

static void IN_StanceBindingUp(const BindingRun &r, int)
{
    IN_StanceUp(r.localClientNum, r.cl, r.key);
}

static void IN_GoStandDown(const BindingRun &r, int)
{
    // The false makes one press go from prone straight to standing, where "+moveup" stops at
    // crouch.
    IN_StandOrJump(r.localClientNum, r.cl, r.key, static_cast<uint32_t>(com_clientFrameTime), r.value, false);
}

static void IN_GoStandUp(const BindingRun &r, int)
{
    IN_ReleaseStandOrJump(r.localClientNum, r.key, static_cast<uint32_t>(com_clientFrameTime));
}

static void IN_WeapNextInventoryDown(const BindingRun &r, int)
{
    if (IN_IsConnected(r.localClientNum)) {
        // The press only notes the request and its time. The weapon changes on the release, and
        // only if the request is still pending by then.
        r.cl->weapnextInventoryPending = 1;
        r.cl->weapnextInventoryTime = com_clientFrameTime;
    }
}

static void IN_WeapNextInventoryUp(const BindingRun &r, int)
{
    if (IN_IsConnected(r.localClientNum) && r.cl->weapnextInventoryPending) {
        CG_WeaponCycleCommand(r.localClientNum, true);
        r.cl->weapnextInventoryPending = 0;
    }
}

static void IN_MlookDown(const BindingRun &r, int)
{
    // Set directly, without noting which key holds it, so any release of the binding ends it, even
    // if a second key is still down.
    IN_GetKeyButtons(r.localClientNum)->buttons[KB_MLOOK].active = true;
}

static void IN_MlookUp(const BindingRun &r, int)
{
    IN_GetKeyButtons(r.localClientNum)->buttons[KB_MLOOK].active = false;
    // The view is centred only when free look is off. The pointer is tested first because the dvar
    // may not be registered yet.
    if (cl_freelook && !Dvar_GetBool(cl_freelook))
        IN_CenterView(r.localClientNum, r.cl);
}

// Passed as the table's argument, so that one handler serves all three score bindings.
enum : int { SCORES_DOWN, SCORES_UP, SCORES_TOGGLE };

static void IN_Scores(const BindingRun &r, int which)
{
    if (CG_IsShoutcaster(r.localClientNum))
        return;
    if (which == SCORES_DOWN)
        CG_ScoresDown(r.localClientNum);
    else if (which == SCORES_UP)
        CG_ScoresUp(r.localClientNum);
    else
        CG_ToggleScores(r.localClientNum);
}

static void IN_LeanPress(const BindingRun &r, int slot)
{
    CG_CountLean();
    IN_Press(r.localClientNum, slot, r.key, r.value);
}

static void IN_SlotRelease(const BindingRun &r, int slot)
{
    IN_Release(r.localClientNum, slot, r.key);
}

static void IN_ToggleMenu(const BindingRun &r, int)
{
    CL_ToggleIngameMenu(r.localClientNum);
}

static void IN_WeaponCycle(const BindingRun &r, int forward)
{
    CG_WeaponCycleCommand(r.localClientNum, forward != 0);
}

static void IN_Inventory(const BindingRun &r, int)
{
    // The mark is set only when a weapon was really selected.
    if (CG_SelectInventoryWeapon(r.localClientNum))
        r.cl->inventoryWeaponPending = 1;
}

static void IN_CenterViewBinding(const BindingRun &r, int)
{
    IN_CenterView(r.localClientNum, r.cl);
}

static void IN_ToggleStanceBinding(const BindingRun &r, int stance)
{
    IN_ToggleStance(r.localClientNum, r.cl, stance);
}

static void IN_GoStance(const BindingRun &r, int stance)
{
    IN_SetStanceUnlessTempHeld(r.localClientNum, r.cl, stance);
}

static void IN_ToggleAds(const BindingRun &r, int)
{
    r.cl->adsToggled = !r.cl->adsToggled;
}

static void IN_LeaveAds(const BindingRun &r, int)
{
    r.cl->adsToggled = 0;
}

// The bindings with more than a single slot's press or release, one row a binding: its handler,
// the number the handler takes (a slot, an action slot, a stance) and, for the bindings that
// only run a console command, that command.
struct ActionBinding {
    int binding;
    // Null in the rows that have a command, which is why the command is tested before this is
    // called.
    void (*run)(const BindingRun &r, int arg);
    // The weapon cycle rows use it as a direction: 1 for the next weapon, 0 for the previous one.
    int arg;
    const char *command;
};

// A binding needs one row here at most, since the search stops at the first match. A binding
// already in s_slotBindings never gets this far, because that table is tried first.
static const ActionBinding s_actionBindings[] = {
    {BIND_ATTACK_DOWN, IN_AttackDown, 0, nullptr},
    {BIND_ATTACK_UP, IN_AttackUp, 0, nullptr},
    {BIND_BREATH_SPRINT_DOWN, IN_BreathSprintDown, 0, nullptr},
    {BIND_BREATH_SPRINT_UP, IN_BreathSprintUp, 0, nullptr},
    {BIND_USERELOAD_DOWN, IN_DoubleTapPress, KB_USERELOAD, nullptr},
    {BIND_USERELOAD_UP, IN_DoubleTapRelease, KB_USERELOAD, nullptr},
    {BIND_SPEED_THROW_DOWN, IN_SpeedThrowDown, 0, nullptr},
    {BIND_SPEED_THROW_UP, IN_SpeedThrowUp, 0, nullptr},
    {BIND_TOGGLEADS_THROW_DOWN, IN_ToggleAdsThrowDown, 0, nullptr},
    {BIND_TOGGLEADS_THROW_UP, IN_ToggleAdsThrowUp, 0, nullptr},
    {BIND_ACTIONSLOT_1_DOWN, IN_ActionSlotDown, 0, nullptr},
    {BIND_ACTIONSLOT_1_UP, IN_ActionSlotUp, 0, nullptr},
    {BIND_ACTIONSLOT_2_DOWN, IN_ActionSlotDown, 1, nullptr},
    {BIND_ACTIONSLOT_2_UP, IN_ActionSlotUp, 1, nullptr},
    {BIND_ACTIONSLOT_3_DOWN, IN_ActionSlotDown, 2, nullptr},
    {BIND_ACTIONSLOT_3_UP, IN_ActionSlotUp, 2, nullptr},
    {BIND_ACTIONSLOT_4_DOWN, IN_ActionSlotDown, 3, nullptr},
    {BIND_ACTIONSLOT_4_UP, IN_ActionSlotUp, 3, nullptr},
    {BIND_STANCE_DOWN, IN_StanceBindingDown, 0, nullptr},
    {BIND_STANCE_UP, IN_StanceBindingUp, 0, nullptr},
    {BIND_GOSTAND_DOWN, IN_GoStandDown, 0, nullptr},
    {BIND_GOSTAND_UP, IN_GoStandUp, 0, nullptr},
    {BIND_WEAPNEXT_INVENTORY_DOWN, IN_WeapNextInventoryDown, 0, nullptr},
    {BIND_WEAPNEXT_INVENTORY_UP, IN_WeapNextInventoryUp, 0, nullptr},
    {BIND_ACTIVATE_DOWN, IN_DoubleTapPress, KB_ACTIVATE, nullptr},
    {BIND_ACTIVATE_UP, IN_DoubleTapRelease, KB_ACTIVATE, nullptr},
    {BIND_RELOAD_DOWN, IN_DoubleTapPress, KB_RELOAD, nullptr},
    {BIND_RELOAD_UP, IN_DoubleTapRelease, KB_RELOAD, nullptr},
    {BIND_MLOOK_DOWN, IN_MlookDown, 0, nullptr},
    {BIND_MLOOK_UP, IN_MlookUp, 0, nullptr},
    {BIND_SCORES_DOWN, IN_Scores, SCORES_DOWN, nullptr},
    {BIND_SCORES_UP, IN_Scores, SCORES_UP, nullptr},
    {BIND_LEANLEFT_DOWN, IN_LeanPress, KB_LEANLEFT, nullptr},
    {BIND_LEANLEFT_UP, IN_SlotRelease, KB_LEANLEFT, nullptr},
    {BIND_LEANRIGHT_DOWN, IN_LeanPress, KB_LEANRIGHT, nullptr},
    {BIND_LEANRIGHT_UP, IN_SlotRelease, KB_LEANRIGHT, nullptr},
    {BIND_TOGGLEMENU, IN_ToggleMenu, 0, nullptr},
    {BIND_WEAPNEXT, IN_WeaponCycle, 1, nullptr},
    {BIND_CHATMODEPUBLIC, nullptr, 0, "chatmodepublic\n"},
    {BIND_CHATMODETEAM, nullptr, 0, "chatmodeteam\n"},
    {BIND_INVENTORY, IN_Inventory, 0, nullptr},
    {BIND_WEAPPREV, IN_WeaponCycle, 0, nullptr},
    {BIND_CENTERVIEW, IN_CenterViewBinding, 0, nullptr},
    {BIND_TOGGLECROUCH, IN_ToggleStanceBinding, CL_STANCE_CROUCH, nullptr},
    {BIND_TOGGLEPRONE, IN_ToggleStanceBinding, CL_STANCE_PRONE, nullptr},
    {BIND_GOPRONE, IN_GoStance, CL_STANCE_PRONE, nullptr},
    {BIND_GOCROUCH, IN_GoStance, CL_STANCE_CROUCH, nullptr},
    {BIND_TOGGLEADS, IN_ToggleAds, 0, nullptr},
    {BIND_LEAVEADS, IN_LeaveAds, 0, nullptr},
    {BIND_SCREENSHOT_JPEG, nullptr, 0, "screenshotJpeg\n"},
    {BIND_TOGGLESCORES, IN_Scores, SCORES_TOGGLE, nullptr},
    {BIND_CHOOSECLASS_HOTKEY, nullptr, 0, "chooseclass_hotkey\n"},
    {BIND_ACCEPT_LAST_GAME_INVITE, nullptr, 0, "acceptLastGameInvite\n"},
};

// False when the binding has no action here.
static bool IN_ExecActionBinding(int localClientNum, ClientActive *cl, int binding, int key, float value)
{
    for (const ActionBinding &row : s_actionBindings) {
        if (row.binding != binding)
            continue;
        // The commands end in a newline so that the next text added to the buffer starts a new
        // command.
        if (row.command)
            Cbuf_AddText(localClientNum, row.command);
        else
            row.run(BindingRun{localClientNum, cl, key, value}, row.arg);
        return true;
    }
    return false;
}

void IN_ExecBinding(int localClientNum, int binding, int key, float analogValue)
{
    // Binding 0 is no binding, so it is refused along with numbers past the end.
    if (!IN_IsValidLocalClient(localClientNum) || binding <= 0 || binding >= BIND_COUNT)
        return;
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl)
        return;
    // Talk passes even when the client game is not up or takes no input, and both halves pass, so
    // a key pressed before that change can still be released after it.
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
    // The -1 takes a place in the button like a real key, and on release IN_ButtonUp takes it to
    // mean that every key lets go.
    return text[0] ? std::atoi(text) : -1;
}

static uint32_t IN_ArgTime()
{
    // Empty text gives 0, which the button code reads as no time given: half a frame is added on
    // release, and a button still held counts as a full frame.
    return static_cast<uint32_t>(std::strtoul(Cmd_Argv(2), nullptr, 10));
}

static float IN_ArgValue()
{
    const char *text = Cmd_Argv(3);
    // A missing value means fully pressed.
    const float value = text[0] ? static_cast<float>(std::atof(text)) : 1.0f;
    // Console text is outside input: only 0..1 is an analog value.
    return Clamp01(value);
}

static ClientActive *IN_CommandClient()
{
    const int localClientNum = Cmd_LocalClientNum();
    // Null for a bad client number, so each command can give up before it touches any button.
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
    // As with the speed-throw bindings, holding the key takes over from toggled aim.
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
// One record per row of s_inputCommands, in static storage so that the pointers given to
// Cmd_AddCommand stay valid for the whole run.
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
        // A name that already exists is skipped, so a second IN_InitInput does not add the same
        // record twice.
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
    // The list is longer than what IN_InitInput adds, so some of these names may have no command
    // when this runs.
    for (const char *name : s_inputCommandNames)
        Cmd_RemoveCommand(name);
    for (int i = 0; i < MAX_LOCAL_CLIENTS; ++i) {
        IN_ClearKeyButtons(i);
        s_keyButtons[i].adsThrowLatched = 0;
    }
    CG_ResetLeanCount();
}

// The spectator HUD's player card slides towards the player the key moved to.
static void IN_SlideSpectatingPlayerCard(int localClientNum, const char *event)
{
    // The slide is only decoration: if the context, the menu or the item is missing, nothing
    // happens.
    UiContext *dc = UI_GetContext(localClientNum);
    MenuDef *menu = dc ? Menus_FindByName(dc, "spectatingPlayerCard") : nullptr;
    ItemDef *item = menu ? Menu_FindItemByName(menu, "spectatingPlayerSlide") : nullptr;
    if (item)
        Item_RunNamedEvent(localClientNum, dc, item, event);
}

bool IN_SpectatorKey(int localClientNum, int key)
{
    // The client-game flag under which gamepad X runs bindings 11 and 12 ("+usereload" and
    // "-usereload") is not known: that case is left out. The items the keys flash name no script
    // to run for the flash.
    const CgameGlobals *cg = CG_GetLocalClientGlobals(localClientNum);
    if (!cg)
        return false;
    const player_state_t &ps = cg->predictedPlayerState;
    // Keys are taken over only while spectating or with this flag set. Otherwise false leaves the
    // key to the caller.
    if (ps.pm_type != PM_SPECTATOR && !(ps.otherFlags & 0x2))
        return false;
    // Holds the "+" binding; its "-" partner is the next number, as in s_slotBindings.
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
    // Press and release run in one go, so the key acts as a tap however long it is held. Both
    // carry the same frame time, so the button's held time does not grow, and wasPressed is what
    // remains of the tap.
    IN_ExecBinding(localClientNum, press, key, 1.0f);
    IN_ExecBinding(localClientNum, press + 1, key, 0.0f);
    // The card slides in from the side that matches the direction, and the toggle binding moves to
    // no other player card, so it has no slide.
    if (press == BIND_SPEC_PREV_DOWN)
        IN_SlideSpectatingPlayerCard(localClientNum, "StartRight");
    else if (press == BIND_SPEC_NEXT_DOWN)
        IN_SlideSpectatingPlayerCard(localClientNum, "StartLeft");
    // The key counts as used once it matched, even if IN_ExecBinding turned the binding away.
    return true;
}
