/*
 * Turns the keys, mouse and gamepad of a local client into one user command per frame and stores
 * it in the client's command ring. IN_Frame sets the frame time first, because turn rates scale
 * with it, then has the command built. Either the map cursor takes the input, or buttons, movement
 * keys, mouse, gamepad and spectator controls are applied in that order, each adding to or
 * overriding what came before. View angles persist in ClientActive from frame to frame, while the
 * command starts out zeroed. Mouse events gather in file statics that are not kept per client.
 */
#include "client/cl_usercmd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "aim_assist/aim_assist.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame_mp/cg_compass.h"
#include "client/cl_dvars.h"
#include "client/cl_gamepad.h"
#include "client/cl_input.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "ui/ui_active.h"
#include "ui/ui_main.h"
#include "devgui/devgui.h"
#include "client/cl_scrn.h"
#include "demo/demo.h"
#include "demo/demo_camera.h"
#include "demo/demo_playback.h"
#include "game/g_gamerprofile.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar_table.h"
#include "qcommon/msg_usercmd.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"
#include "win32/win_gamepad.h"
#include "win32/win_input.h"

// The BP_ values are bit indexes handed to CL_SetButtonBit. The PMF_, OTHER_FLAG_ and CATCH_
// values are masks, to be tested with "&".
enum : int {
    // Button positions
    BP_ATTACK = 0,
    BP_SPRINT = 1,
    BP_MELEE = 2,
    BP_PRONE = 8,
    BP_CROUCH = 9,
    BP_JUMP = 10,
    BP_ADS = 11,
    BP_TEMP_STANCE = 12,
    BP_SPEC_NEXT = 13,
    BP_LOCATION_CHOSEN = 16,
    BP_LOCATION_CANCEL = 17,
    // First of three consecutive positions, 19 to 21, that carry the gas level as a binary number.
    BP_GAS = 19,
    BP_KEY_CATCHER = 29,
    BP_DIVE = 44,
    BP_DOUBLE_TAP = 50,
    BP_AIRBURST = 51,
    BP_INVENTORY = 53,
    // Player-state bits
    PMF_NO_LOOK = 0x800,
    PMF_SPRINTING = 0x8000,
    OTHER_FLAG_FOLLOW = 0x2,
    OTHER_FLAG_FREE_LOOK = 0x10,
    OTHER_FLAG_FREEZE_MOVE = 0x400,
    WEAPON_STATE_NO_LOOK = 44,
    PM_SPECTATOR = 5,
    CATCH_LOCATION = 0x4,
    // Two bits, 0x40 and 0x08; either one is enough for the test in IN_MouseEvent.
    CATCH_UI_OR_CHAT = 0x48,
    MAX_AIRBURST_DISTANCE = 65535,
    LOCATION_PICKS = 3,
};

// Two buckets of motion: events add to the one at s_mouseIndex, while the other keeps the previous
// read's motion for the filter.
static int s_mouseDx[2];
static int s_mouseDy[2];
static int s_mouseIndex;
static int s_previousFrameTime;

// Must run before a command is built. A clock that steps back from 1000 to 900 gives a frame of 0,
// not -100, so no turn runs backwards; 900 then becomes the new base.
void CL_SetInputFrameTime(int frameTime)
{
    frame_msec = frameTime - s_previousFrameTime;
    if (frame_msec < 0)
        frame_msec = 0;
    s_previousFrameTime = frameTime;
    com_clientFrameTime = frameTime;
}

// Both buckets are emptied, since the filter would otherwise still average in old motion from the
// idle one.
void IN_ClearMouseState()
{
    std::memset(s_mouseDx, 0, sizeof(s_mouseDx));
    std::memset(s_mouseDy, 0, sizeof(s_mouseDy));
    s_mouseIndex = 0;
}

// Keeps a sum within int8_t so that the cast after it cannot wrap: 127 + 127 becomes 127, not -2.
static int CL_ClampChar(int value)
{
    return value < -128 ? -128 : value > 127 ? 127 : value;
}

// Rounds halves away from zero, so 63.5 gives 64 and -63.5 gives -64, and opposite directions stay
// symmetrical.
static int CL_Round(float value)
{
    return static_cast<int>(std::lround(value));
}

// "Held" for a command: down now or pressed since the last command; the press is taken.
static bool CL_TakeHeld(KeyButton *b)
{
    // A key pressed and released between two commands is no longer active, but wasPressed still
    // reports it, so a short tap reaches exactly one command.
    const bool held = b->active || b->wasPressed;
    b->wasPressed = false;
    return held;
}

// Only ever sets the bit. Sampling also takes the press, so a slot sampled twice in one command
// would lose a tap the second time.
static void CL_ButtonToBit(user_cmd_t *cmd, int localClientNum, int slot, int position)
{
    if (CL_TakeHeld(IN_GetKeyButton(localClientNum, slot)))
        CL_SetButtonBit(cmd, position);
}

// Slot and button position, in the order they are sampled.
struct SlotBit {
    int slot;
    int position;
};

// Positions 8 and 9 are provisional, as CL_SetStanceBits decides them afterwards. Position 13 is
// shared: for spectators it is cleared and reused as BP_SPEC_NEXT.
static const SlotBit s_cmdButtons[] = {
    {KB_ATTACK, 0}, {KB_HOLDBREATH, 13}, {KB_FRAG, 14}, {KB_UNUSED21, 59}, {KB_SMOKE, 15}, {KB_MELEE, 2},
    {KB_ACTIVATE, 3}, {KB_RELOAD, 4}, {KB_USERELOAD, 5}, {KB_LEANLEFT, 6}, {KB_LEANRIGHT, 7}, {KB_PRONE, 8},
    {KB_UNUSED29, 9}, {KB_UP, 10}, {KB_SPEED_THROW, 24},
};

// Sampled in every normal command, whether or not the player is in a vehicle.
static const SlotBit s_vehicleButtons[] = {
    {KB_REVERSE, 22}, {KB_HANDBRAKE, 23}, {KB_SWITCHSEAT, 28}, {KB_VEHICLEATTACK, 34},
    {KB_VEHICLEATTACKSECOND, 35}, {KB_VEHICLEMOVEUP, 36}, {KB_VEHICLEMOVEDOWN, 37}, {KB_VEHICLEBOOST, 63},
    {KB_RAPIDATTACK, 38}, {KB_STANCE, 62},
};

static bool CL_IsJumpStandType(int pmType)
{
    return pmType == 2 || pmType == 3 || pmType == PM_SPECTATOR;
}

static void CL_CmdButtons(int localClientNum, const ClientActive *cl, user_cmd_t *cmd)
{
    for (const SlotBit &row : s_cmdButtons)
        CL_ButtonToBit(cmd, localClientNum, row.slot, row.position);
    KeyButton *gas = IN_GetKeyButton(localClientNum, KB_GAS);
    if (gas->active || gas->wasPressed) {
        // Packs the analog value into three bits by truncation: 0.5 gives 3.5, so level 3 and
        // positions 19 and 20; 1.0 gives level 7 and all three. A light press below 1/7 gives
        // level 0 and sets none.
        const int level = static_cast<int>(7.0f * gas->analogValue);
        for (int i = 0; i < 3; ++i) {
            if (level & (1 << i))
                CL_SetButtonBit(cmd, BP_GAS + i);
        }
    }
    gas->wasPressed = false;
    for (const SlotBit &row : s_vehicleButtons)
        CL_ButtonToBit(cmd, localClientNum, row.slot, row.position);
    // The scoreboard does not count as a menu over the game.
    if (CL_GetLocalClientState(localClientNum)->keyCatchers != 0 &&
        UI_GetActiveMenu(localClientNum) != UIMENU_SCOREBOARD)
        CL_SetButtonBit(cmd, BP_KEY_CATCHER);
    // In other movement types the key is not sampled here, so its pending press is left alone.
    if (CL_GetLocalClientConnectionState(localClientNum) >= CA_SENDINGSTATS && CL_IsJumpStandType(cl->snap.ps.pm_type))
        CL_ButtonToBit(cmd, localClientNum, KB_GOSTAND, BP_JUMP);
}

// Completes a stance key held long enough. It changes cl->stance only; the caller turns that into
// button bits.
static void CL_TimedStanceChange(int localClientNum, ClientActive *cl)
{
    if (!cl->stanceChangePending || IN_IsTempStanceKeyActive(localClientNum))
        return;
    const player_state_t *predicted = CG_GetPredictedPlayerState(localClientNum);
    // Prefers the predicted state and falls back on the snapshot's when there is no prediction.
    const bool dive = IN_CanDiveToProne(predicted ? predicted : &cl->snap.ps);
    const int hold = Dvar_GetInt(dive ? cl_dtpHoldTime : cl_stanceHoldTime);
    // With a hold time of 300 and a start at 1000, the change comes in the first command at time
    // 1300 or later. Until then the request stays pending.
    if (com_clientFrameTime - cl->stanceHoldStartTime < hold)
        return;
    // Without a dive, a hold begun while prone stands the player up, and one begun in any other
    // stance goes prone.
    if (dive)
        cl->stance = CL_STANCE_DIVE_TO_PRONE;
    else
        cl->stance = cl->stanceBeforeHold == CL_STANCE_PRONE ? CL_STANCE_STAND : CL_STANCE_PRONE;
    // Makes the change happen once per hold; without it a key that stays down would be handled
    // again in each command.
    cl->stanceChangePending = 0;
}

// A held prone key wins over a held crouch key, and both win over the stored stance. They return
// early, so the stored stance is unchanged and applies again after release. The temporary bit
// tells a held stance from a stored one.
static void CL_SetStanceBits(int localClientNum, ClientActive *cl, user_cmd_t *cmd)
{
    if (IN_GetKeyButton(localClientNum, KB_PRONE)->active) {
        CL_SetButtonBit(cmd, BP_PRONE);
        CL_ClearButtonBit(cmd, BP_CROUCH);
        CL_SetButtonBit(cmd, BP_TEMP_STANCE);
        return;
    }
    if (IN_GetKeyButton(localClientNum, KB_DOWN)->active) {
        CL_SetButtonBit(cmd, BP_CROUCH);
        CL_ClearButtonBit(cmd, BP_PRONE);
        CL_SetButtonBit(cmd, BP_TEMP_STANCE);
        return;
    }
    // Must come before the switch, so that a hold that has just run out shows in this same
    // command.
    CL_TimedStanceChange(localClientNum, cl);
    switch (cl->stance) {
    case CL_STANCE_STAND:
        CL_ClearButtonBit(cmd, BP_PRONE);
        CL_ClearButtonBit(cmd, BP_CROUCH);
        CL_ClearButtonBit(cmd, BP_TEMP_STANCE);
        return;
    case CL_STANCE_CROUCH:
        CL_SetButtonBit(cmd, BP_CROUCH);
        CL_ClearButtonBit(cmd, BP_PRONE);
        break;
    case CL_STANCE_PRONE:
        CL_SetButtonBit(cmd, BP_PRONE);
        CL_ClearButtonBit(cmd, BP_CROUCH);
        break;
    case CL_STANCE_DIVE_TO_PRONE:
        // A dive sends the prone bit as well as its own.
        CL_SetButtonBit(cmd, BP_PRONE);
        CL_SetButtonBit(cmd, BP_DIVE);
        CL_ClearButtonBit(cmd, BP_CROUCH);
        break;
    // An unknown value falls back to standing for later commands; the stance bits of this one are
    // left as they were.
    default:
        ASSERT_MSG(false, "invalid stance %i", cl->stance);
        cl->stance = CL_STANCE_STAND;
        return;
    }
    CL_ClearButtonBit(cmd, BP_TEMP_STANCE);
}

static float CL_Fraction(int localClientNum, int slot)
{
    return IN_ButtonFraction(IN_GetKeyButton(localClientNum, slot));
}

// Looks at the key without taking its press, so it may be asked any number of times per command.
static bool CL_Active(int localClientNum, int slot)
{
    return IN_GetKeyButton(localClientNum, slot)->active;
}

static void CL_KeyMove(int localClientNum, ClientActive *cl, user_cmd_t *cmd)
{
    if (cl->snap.ps.eFlags & EF_VEHICLE) {
        // Remembers the vehicle until the first command after leaving it. The crouch key is then
        // released by force, so one held down during the ride does not leave the player crouching.
        // This must precede CL_SetStanceBits, which reads that key.
        cl->forcedCrouchLatch = 1;
    } else if (cl->forcedCrouchLatch) {
        KeyButton *down = IN_GetKeyButton(localClientNum, KB_DOWN);
        down->down[0] = 0;
        down->down[1] = 0;
        down->active = false;
        cl->forcedCrouchLatch = 0;
    }
    CL_SetStanceBits(localClientNum, cl, cmd);
    // The request is repeated in each command until the snapshot shows the inventory weapon in
    // hand. It is dropped then, or as soon as another weapon is selected.
    if (cl->inventoryWeaponPending) {
        const int selected = CG_GetSelectedWeaponIndex(localClientNum);
        if (selected == cl->snap.ps.inventoryWeapon && selected != static_cast<int>(cl->snap.ps.weapon.weaponData))
            CL_SetButtonBit(cmd, BP_INVENTORY);
        else
            cl->inventoryWeaponPending = 0;
    }
    // Sent once: the count is reset here, so the next double tap starts from nothing.
    if (cl->dblTapCount == 2) {
        CL_SetButtonBit(cmd, BP_DOUBLE_TAP);
        cl->dblTapCount = 0;
        cl->dblTapLastPressTime = 0;
    }
    // The held key inverts the toggle. Toggled on with the key up, or toggled off with the key
    // down, aims; both together cancel out.
    if (CL_Active(localClientNum, KB_SPEED) != (cl->adsToggled != 0))
        CL_SetButtonBit(cmd, BP_ADS);
    else
        CL_ClearButtonBit(cmd, BP_ADS);

    // Opposite keys subtract. Right held for the whole frame and left for half of it gives 127 -
    // 64 = 63.
    int side = CL_Round(127.0f * CL_Fraction(localClientNum, KB_MOVERIGHT)) +
               CL_Round(-127.0f * CL_Fraction(localClientNum, KB_MOVELEFT));
    int forward = CL_Round(127.0f * CL_Fraction(localClientNum, KB_FORWARD)) +
                  CL_Round(-127.0f * CL_Fraction(localClientNum, KB_BACK));
    // While the back key is down the sprint press is not taken, so it stays pending until back is
    // released.
    if (!CL_Active(localClientNum, KB_BACK)) {
        if (CL_TakeHeld(IN_GetKeyButton(localClientNum, KB_SPRINT)))
            CL_SetButtonBit(cmd, BP_SPRINT);
        else
            CL_ClearButtonBit(cmd, BP_SPRINT);
    }
    // With strafe held the turn keys step sideways, except while sprinting. The test needs the
    // sprint bit, so it must follow the block above.
    if (CL_Active(localClientNum, KB_STRAFE) && !CL_HasButtonBit(cmd, BP_SPRINT)) {
        side += CL_Round(127.0f * CL_Fraction(localClientNum, KB_RIGHT));
        side += CL_Round(-127.0f * CL_Fraction(localClientNum, KB_LEFT));
    }
    // Move-right and strafe-right together can reach 254, hence the clamp before the cast.
    cmd->rightmove = static_cast<int8_t>(CL_ClampChar(side));
    cmd->forwardmove = static_cast<int8_t>(CL_ClampChar(forward));
    // These two bytes report the direction keys at full strength and do not turn the view;
    // CL_AdjustAngles does that. Opposite keys held together give 0.
    if (CL_Active(localClientNum, KB_LOOKUP) || CL_Active(localClientNum, KB_LOOKDOWN))
        cmd->pitchmove = static_cast<int8_t>((CL_Active(localClientNum, KB_LOOKUP) ? -127 : 0) +
                                             (CL_Active(localClientNum, KB_LOOKDOWN) ? 127 : 0));
    if (CL_Active(localClientNum, KB_RIGHT) || CL_Active(localClientNum, KB_LEFT))
        cmd->yawmove = static_cast<int8_t>((CL_Active(localClientNum, KB_RIGHT) ? -127 : 0) +
                                           (CL_Active(localClientNum, KB_LEFT) ? 127 : 0));
}

// Turns the view by keyboard, in proportion to frame time and to the fraction reported for each
// key.
static void CL_AdjustAngles(int localClientNum, ClientActive *cl)
{
    if (cl->snap.ps.pm_flags & PMF_NO_LOOK)
        return;
    // Milliseconds to seconds: 16 ms at 100 degrees per second turns the view by 1.6 degrees.
    float speed = static_cast<float>(frame_msec) * 0.001f;
    if (CL_Active(localClientNum, KB_SPEED))
        speed *= Dvar_GetFloat(cl_anglespeedkey);
    // Stops pitch as well as yaw, so no key turns the view while strafe is held.
    if (CL_Active(localClientNum, KB_STRAFE))
        return;
    // A positive limit replaces the dvar's rate instead of capping it, so it can also make turning
    // faster.
    const float yawRate = cl->yawSpeedLimit > 0.0f ? cl->yawSpeedLimit : Dvar_GetFloat(cl_yawspeed);
    // Yaw grows to the left and pitch grows downwards, which fixes the signs of these four steps.
    cl->viewangles[1] -= yawRate * speed * CL_Fraction(localClientNum, KB_RIGHT);
    cl->viewangles[1] += yawRate * speed * CL_Fraction(localClientNum, KB_LEFT);
    const float pitchRate = cl->pitchSpeedLimit > 0.0f ? cl->pitchSpeedLimit : Dvar_GetFloat(cl_pitchspeed);
    cl->viewangles[0] -= pitchRate * speed * CL_Fraction(localClientNum, KB_LOOKUP);
    cl->viewangles[0] += pitchRate * speed * CL_Fraction(localClientNum, KB_LOOKDOWN);
}

// Returns the motion gathered since the last read and uses it up, so it must be called at most
// once per command. The mouse look and the map cursor are alternatives for that reason.
static void IN_GetMouseMovement(float *dx, float *dy)
{
    // The filter averages this read with the previous one: motions of 10 and then 6 give 8.
    if (m_filter && Dvar_GetBool(m_filter)) {
        *dx = static_cast<float>(s_mouseDx[0] + s_mouseDx[1]) * 0.5f;
        *dy = static_cast<float>(s_mouseDy[0] + s_mouseDy[1]) * 0.5f;
    } else {
        *dx = static_cast<float>(s_mouseDx[s_mouseIndex]);
        *dy = static_cast<float>(s_mouseDy[s_mouseIndex]);
    }
    // Switch first, then clear: the bucket just read survives as the filter's history, and the
    // older one is emptied for new events.
    s_mouseIndex ^= 1;
    s_mouseDx[s_mouseIndex] = 0;
    s_mouseDy[s_mouseIndex] = 0;
}

static float CL_MouseSensitivity(int localClientNum)
{
    const int setting = GamerProfile_FindSetting("mouseSensitivity");
    // Uses 5.0 when the profile has no such setting.
    return setting >= 0 ? GamerProfile_GetFloat(setting, Com_LocalClient_GetControllerIndex(localClientNum)) : 5.0f;
}

// A mouse turn of d degrees within the frame's cap (0 or less: none).
static float CL_CapTurn(float d, float cap)
{
    if (cap <= 0.0f)
        return d;
    // With a cap of 360 degrees per second and a 16 ms frame the limit is 5.76 degrees, in either
    // direction.
    const float most = static_cast<float>(frame_msec) * cap * 0.001f;
    return d > most ? most : d < -most ? -most : d;
}

// False when the mouse stops the frame before its aim-assist step: the view is locked, or a guided
// missile's camera holds it still.
static bool CL_MouseMove(int localClientNum, ClientActive *cl, user_cmd_t *cmd)
{
    float dx;
    float dy;
    // Read before any early return, so motion made while the view is locked is dropped and does
    // not jump the view after the lock ends.
    IN_GetMouseMovement(&dx, &dy);
    float sens = 0.0f;
    // A zero-length frame would divide by zero. The sensitivity then stays 0 and the motion is
    // discarded.
    if (frame_msec != 0) {
        const float rate = std::sqrt(dx * dx + dy * dy) / static_cast<float>(frame_msec);
        // Faster motion raises the sensitivity. A move of 30 by 40 in 10 ms has rate 5; with
        // acceleration 0.1, sensitivity 5 and scale 1 the result is 5.5.
        sens = (Dvar_GetFloat(cl_mouseAccel) * rate + CL_MouseSensitivity(localClientNum)) * cl->sensitivityScale;
        if (Dvar_GetBool(cl_showMouseRate) && sens != 0.0f)
            Com_Printf(CON_CHANNEL_CLIENT, "%f : %f\n", rate, sens);
    }
    const player_state_t &ps = cl->snap.ps;
    if ((ps.pm_flags & PMF_NO_LOOK) || ps.weaponstate == WEAPON_STATE_NO_LOOK)
        return false;
    dx *= sens;
    dy *= sens;
    // Wipes the movement CL_KeyMove already wrote, yet returns true, so the aim-assist step still
    // runs. Demo playback is exempt.
    if ((ps.otherFlags & OTHER_FLAG_FREEZE_MOVE) && !Demo_IsPlaying()) {
        cmd->forwardmove = 0;
        cmd->rightmove = 0;
        cmd->pitchmove = 0;
        cmd->yawmove = 0;
        return true;
    }
    // Kept so that a held view can be put back after the motion has been worked out.
    const float savedPitch = cl->viewangles[0];
    const float savedYaw = cl->viewangles[1];
    // The game holds the view still (not a film's camera).
    const bool held = (ps.eFlags2 & EF2_GUIDED_MISSILE_CAMERA) && !Demo_IsPlaying();
    // Without motion there is nothing to turn, but a held view must still stop the frame.
    if (dx == 0.0f && dy == 0.0f)
        return !held;
    // In this state the turn rate may not exceed 360 degrees per second: a missing or larger cap
    // becomes 360, and a smaller one is kept.
    const bool limited = ps.pm_type == 1 && (ps.linkFlags & 1) == 0;
    const bool strafe = CL_Active(localClientNum, KB_STRAFE);
    int yawMove = 0;
    int pitchMove = 0;
    if (strafe) {
        // Adds to the sidestep from the keys, so the clamp covers the sum of both.
        cmd->rightmove = static_cast<int8_t>(CL_ClampChar(cmd->rightmove + CL_Round(Dvar_GetFloat(m_side) * dx)));
    } else {
        float cap = cl->yawSpeedLimit;
        if (limited && !(cap > 0.0f && cap <= 360.0f))
            cap = 360.0f;
        cl->viewangles[1] -= CL_CapTurn(Dvar_GetFloat(m_yaw) * dx, cap);
        // Only the upper end is limited here; a large negative motion is caught by the clamp
        // further down.
        yawMove = -static_cast<int>(dx < 127.0f ? dx : 127.0f);
    }
    // Vertical motion turns the view only in free look or with the look key held, and never while
    // strafing. Otherwise it moves the player, backwards for a positive dy with a positive
    // m_forward.
    if ((CL_Active(localClientNum, KB_MLOOK) || Dvar_GetBool(cl_freelook)) && !strafe) {
        float cap = cl->pitchSpeedLimit;
        if (limited && !(cap > 0.0f && cap <= 360.0f))
            cap = 360.0f;
        cl->viewangles[0] += CL_CapTurn(Dvar_GetFloat(m_pitch) * dy, cap);
        // Follows the sign of m_pitch, so an inverted mouse is also reported inverted in the
        // command.
        pitchMove = static_cast<int>(dy < 127.0f ? dy : 127.0f) * (Dvar_GetFloat(m_pitch) > 0.0f ? 1 : -1);
    } else {
        cmd->forwardmove =
            static_cast<int8_t>(CL_ClampChar(cmd->forwardmove - CL_Round(Dvar_GetFloat(m_forward) * dy)));
    }
    cmd->pitchmove = static_cast<int8_t>(CL_ClampChar(cmd->pitchmove + pitchMove));
    cmd->yawmove = static_cast<int8_t>(CL_ClampChar(cmd->yawmove + yawMove));
    // The view returns to where it was, but pitchmove and yawmove keep the motion, so the game
    // still receives what the mouse did.
    if (held) {
        cl->viewangles[0] = savedPitch;
        cl->viewangles[1] = savedYaw;
        return false;
    }
    return true;
}

static void CL_AirburstCheck(int localClientNum, user_cmd_t *cmd)
{
    CG_ApplyAirburstToCmd(localClientNum, cmd);
}

// The aspect of the local client's view the map cursor moves over.
static float CL_LocationViewAspect(int localClientNum)
{
    const ScreenPlacement *view = ScrPlace_GetView(localClientNum);
    const float width = view ? view->viewportSize[0] : 0.0f;
    const float height = view ? view->viewportSize[1] : 0.0f;
    // A missing or empty view gives 4:3 and avoids a division by zero.
    return width > 0.0f && height > 0.0f ? width / height : 640.0f / 480.0f;
}

// The gamepad's sticks on the map: the left moves the cursor; the right sets the direction where
// one is wanted (a push past the dead zones), else moves the cursor as well.
static void CL_LocationStickMove(int localClientNum, ClientActive *cl, float speed, float aspect, float t)
{
    float side = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_SIDE);
    float forward = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_FORWARD);
    const float length = std::sqrt(side * side + forward * forward);
    // Limits a diagonal push to the speed of a straight one: (1, 1) has length 1.41 and becomes
    // about 0.71 on each axis. Shorter pushes keep their strength.
    if (length > 1.0f) {
        side /= length;
        forward /= length;
    }
    cl->locationCursor[0] += speed * side * t;
    // The cursor's y grows downwards, so pushing forward subtracts. The aspect evens out the two
    // axes, which both run from 0 to 1: on a 4:3 view, 0.03 across and 0.04 down are the same
    // length.
    cl->locationCursor[1] -= speed * forward * aspect * t;
    const float pitch = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_PITCH);
    const float yaw = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_YAW);
    const int type = CG_GetLocationSelectionType(localClientNum);
    if (type == 2 || type == 4) {
        // The product catches diagonal pushes with neither axis past 0.5: 0.4 and 0.4 give 0.16
        // and count, 0.3 and 0.4 give 0.12 and do not.
        const bool pushed = std::fabs(pitch) > 0.5f || std::fabs(yaw) > 0.5f || std::fabs(pitch * yaw) > 0.125f;
        // Equal positive pitch and yaw give 45 degrees. With the yaw negative the angle is -45,
        // which is stored as 315.
        if (pitch != 0.0f && yaw != 0.0f && pushed)
            cl->locationDirectionYaw = AngleNormalize360(std::atan2(yaw, pitch) * (180.0f / 3.14159265f));
        return;
    }
    cl->locationCursor[0] += speed * yaw * t;
    cl->locationCursor[1] -= speed * pitch * aspect * t;
    // Where no direction is wanted it is held at 0, so an earlier selection's angle is not sent
    // with this one.
    cl->locationDirectionYaw = 0.0f;
}

// The map cursor: false when the client game stopped selecting (the frame then runs as usual).
static bool CL_LocationSelectionMove(int localClientNum, ClientActive *cl, user_cmd_t *cmd)
{
    LocalClientState *state = CL_GetLocalClientState(localClientNum);
    // The client game decides when the selection ends. Dropping the catcher bit keeps later
    // commands off this path, and returning false lets this one be built as normal.
    if (!CG_IsSelectingLocation(localClientNum)) {
        state->keyCatchers &= ~CATCH_LOCATION;
        return false;
    }
    // CL_KeyMove is skipped on this path, so the stance has to be sent from here or the player
    // would stand up while choosing.
    CL_SetStanceBits(localClientNum, cl, cmd);
    CL_SetButtonBit(cmd, BP_KEY_CATCHER);
    // The cursor moves with the client game's time: it stands still while that time does.
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    // Without globals the time step is 0 and the cursor stays put.
    const float t = cgameGlob ? static_cast<float>(cgameGlob->frametime) * 0.001f : 0.0f;
    const float aspect = CL_LocationViewAspect(localClientNum);
    // What the keys and buttons decided this frame: 1 fire, 2 fire for a direction, 3 cancel.
    const int mode = Key_GetKeyboardState(localClientNum)->modeKeyState;
    float dx;
    float dy;
    IN_GetMouseMovement(&dx, &dy);
    // While a direction is being set the mouse turns it and the cursor stays still. Returning here
    // also leaves the sticks unread.
    if (mode == 2) {
        cl->locationDirectionYaw += Dvar_GetFloat(cg_mapLocationSelectionRotationSpeed) * dx * t * 2.0f;
        return true;
    }
    const float speed = Dvar_GetFloat(cg_mapLocationSelectionCursorSpeed);
    cl->locationCursor[0] += speed * dx * t * 0.1f;
    cl->locationCursor[1] += t * speed * dy * aspect * 0.1f;
    CL_LocationStickMove(localClientNum, cl, speed, aspect, t);
    // Clamped after both mouse and sticks have moved it. The byte conversion and the pick marker
    // below depend on the range 0..1.
    cl->locationCursor[0] = Clamp01(cl->locationCursor[0]);
    cl->locationCursor[1] = Clamp01(cl->locationCursor[1]);
    const float x = cl->locationCursor[0];
    const float y = cl->locationCursor[1];
    if (mode == 1 || mode == 3) {
        // Maps 0..1 onto a signed byte: 0 gives -128, 0.5 gives 0 and 1 gives 127.
        cmd->selectedLocation[0] = static_cast<int8_t>(CL_Round(x * 255.0f) - 128);
        cmd->selectedLocation[1] = static_cast<int8_t>(CL_Round(y * 255.0f) - 128);
    }
    // A non-zero confirm time blocks repeats, so holding fire chooses one location instead of one
    // per command.
    if (mode == 1 && cl->locationConfirmTime == 0) {
        for (float *pick : cl->locationPicks) {
            // An x of -1 marks a free entry, which the clamped cursor can never produce. When none
            // is free the choice is still sent, just not recorded here.
            if (pick[1] == -1.0f) {
                pick[0] = static_cast<float>(com_clientFrameTime);
                pick[1] = x;
                pick[2] = y;
                break;
            }
        }
        cl->locationConfirmTime = com_clientFrameTime;
        // Halved so that a full circle fits into 256 values. A direction of 90 gives 270, then
        // 135, which the signed byte holds as -121.
        cmd->selectedYaw = static_cast<int8_t>(CL_Round(360.0f - cl->locationDirectionYaw) / 2);
        CL_SetButtonBit(cmd, BP_LOCATION_CHOSEN);
    } else if (mode == 3) {
        CL_SetButtonBit(cmd, BP_LOCATION_CANCEL);
    } else if (mode == 0 || mode == 2) {
        // Allows the next choice once fire is no longer reported.
        cl->locationConfirmTime = 0;
    }
    return true;
}

// Following a player counts even when the movement type is not the spectator's.
static bool CL_IsSpectator(const player_state_t *ps)
{
    return ps->pm_type == PM_SPECTATOR || (ps->otherFlags & OTHER_FLAG_FOLLOW) != 0;
}

// The client game draws its view from behind the player (its third-person view mode).
static bool CL_CGameViewIsThirdPerson(int localClientNum)
{
    // Checks initialisation before fetching the globals; a client game that is not ready counts as
    // first person.
    const CgameGlobals *cgameGlob =
        CL_LocalClient_IsCGameInitialized(localClientNum) ? CG_GetLocalClientGlobals(localClientNum) : nullptr;
    return cgameGlob && cgameGlob->renderingThirdPerson == 1;
}

// Spectators: previous, next and the follow toggle become attack-, sprint- and breath-bits; the
// toggle also switches third-person spectating, which the player's profile keeps and the game
// type may forbid.
static void CL_SpectatorButtons(int localClientNum, ClientActive *cl, const player_state_t *ps, user_cmd_t *cmd)
{
    // Sprint, melee and breath were already sampled as normal keys. Their bits get new meanings
    // here, so the old values must go first.
    CL_ClearButtonBit(cmd, BP_SPRINT);
    CL_ClearButtonBit(cmd, BP_MELEE);
    CL_ClearButtonBit(cmd, BP_SPEC_NEXT);
    const bool toggle = CL_TakeHeld(IN_GetKeyButton(localClientNum, KB_TOGGLE_PREV));
    // Read once, before anything below switches the view, so every later test sees the view as it
    // was at the start.
    const bool thirdPersonView = CL_CGameViewIsThirdPerson(localClientNum);
    const bool forbidden = Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_DISABLE_THIRD_PERSON_SPECTATING) != 0;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    // In free look the toggle leaves third person and sends attack, or sends melee when the view
    // is already first person.
    if (ps->otherFlags & OTHER_FLAG_FREE_LOOK) {
        if (toggle && thirdPersonView) {
            CG_SetThirdPerson(localClientNum, false);
            GamerProfile_SetBool(PROFILE_CG_SPECTATE_THIRD_PERSON, controller, false);
            CL_SetButtonBit(cmd, BP_ATTACK);
        } else if (toggle) {
            CL_SetButtonBit(cmd, BP_MELEE);
        }
    } else if (!(ps->otherFlags & OTHER_FLAG_FOLLOW)) {
        if (toggle) {
            // A forbidding game type stops the switch to third person, but the button is still
            // sent.
            if (!forbidden) {
                CG_SetThirdPerson(localClientNum, true);
                GamerProfile_SetBool(PROFILE_CG_SPECTATE_THIRD_PERSON, controller, true);
            }
            CL_SetButtonBit(cmd, BP_SPEC_NEXT);
        }
    } else {
        // Saves the flipped choice before the next statement reads it back. Where third person is
        // forbidden it saves false.
        if (toggle)
            GamerProfile_SetBool(PROFILE_CG_SPECTATE_THIRD_PERSON, controller, !thirdPersonView && !forbidden);
        // Applied in every command while following, not just on a toggle. A game type that forbids
        // third person thus takes effect without the profile being changed.
        CG_SetThirdPerson(localClientNum,
                          GamerProfile_GetBool(PROFILE_CG_SPECTATE_THIRD_PERSON, controller) && !forbidden);
        if (toggle)
            CL_SetButtonBit(cmd, BP_ATTACK);
    }
    // Both presses are taken before the branches, so a tap with no effect here does not linger
    // into a later command.
    const bool previous = CL_TakeHeld(IN_GetKeyButton(localClientNum, KB_SPEC_PREV));
    const bool next = CL_TakeHeld(IN_GetKeyButton(localClientNum, KB_SPEC_NEXT));
    // 0xA covers the follow flag 0x2 and flag 0x8. With neither set, both keys act as attack.
    if (ps->otherFlags & 0xA) {
        if (previous)
            CL_SetButtonBit(cmd, BP_SPRINT);
        if (next)
            CL_SetButtonBit(cmd, BP_SPEC_NEXT);
        if (thirdPersonView)
            cl->viewangles[0] = std::clamp(cl->viewangles[0], -90.0f, 90.0f);
    } else if (previous || next) {
        CL_SetButtonBit(cmd, BP_ATTACK);
    }
}

// Runs last for normal and map commands alike, because it copies the final view angles into the
// command. A later change to the view would only show in the next one.
static void CL_FinishMove(int localClientNum, ClientActive *cl, user_cmd_t *cmd)
{
    cmd->weapon = cl->cmdWeapon;
    cmd->offHandWeapon = cl->cmdOffHandWeapon;
    cmd->altPrimaryWeapon = cl->cmdAltPrimaryWeapon;
    cmd->serverTime = cl->serverTime;
    for (int i = 0; i < 3; ++i)
        cmd->angles[i] = CL_AngleToShort(cl->userCmdAngleOffset[i] + cl->viewangles[i]);
    cmd->localClientIndex = static_cast<int16_t>(Com_LocalClient_GetPlatformIndex(localClientNum));
    // Bits queued elsewhere are merged in and then cleared, so each goes out with one command.
    cmd->buttons[0] |= cl->extraButtons[0];
    cmd->buttons[1] |= cl->extraButtons[1];
    cl->extraButtons[0] = 0;
    cl->extraButtons[1] = 0;
}

// A command turns the view at most 90 degrees up or down.
static void CL_LimitPitchChange(ClientActive *cl, float oldPitch)
{
    // Measures the whole change of this command. From 10 to 130 is a delta of 120, so the pitch is
    // set to 100.
    const float delta = AngleDelta(cl->viewangles[0], oldPitch);
    if (delta > 90.0f)
        cl->viewangles[0] = AngleNormalize360(oldPitch + 90.0f);
    else if (delta < -90.0f)
        cl->viewangles[0] = AngleNormalize360(oldPitch - 90.0f);
}

// The theater's cameras keep their own pitch ranges; a free camera locked on an entity is
// turned by the camera code instead.
static void CL_ClampDemoCameraPitch(int localClientNum, ClientActive *cl)
{
    if (!Demo_IsPlaying())
        return;
    // A reference, so the changes below go straight into the view angles.
    float &pitch = cl->viewangles[0];
    const int mode = Demo_GetCameraMode();
    if (mode == DEMO_CAMERA_MODE_THIRDPERSON) {
        pitch = std::clamp(pitch, -90.0f, 90.0f);
    } else if (mode == DEMO_CAMERA_MODE_FREECAM && Demo_IsFreeCameraLockedOnEntity()) {
        Demo_ClampLockedCameraPitch(localClientNum);
    } else if (mode == DEMO_CAMERA_MODE_FREECAM) {
        // Pitch may be stored as 0..360. Folding turns 350 into -10; without it the clamp would
        // throw a slightly raised view down to 88.
        if (pitch > 180.0f)
            pitch -= 360.0f;
        pitch = std::clamp(pitch, -88.0f, 88.0f);
    }
}

// Aim assist turns the view from the right stick (yaw positive to the left; the mouse passes no
// stick) and may start a melee charge.
static void CL_AimAssistMove(int localClientNum, ClientActive *cl, user_cmd_t *cmd, bool gamepad, float pitchAxis,
                             float yawAxis, float forwardAxis, float rightAxis)
{
    const player_state_t *predicted = CG_GetPredictedPlayerState(localClientNum);
    AimInput input{};
    input.deltaTime = static_cast<float>(frame_msec) * 0.001f;
    input.pitch = cl->viewangles[0];
    input.pitchAxis = pitchAxis;
    input.yaw = cl->viewangles[1];
    input.yawAxis = yawAxis;
    input.forwardAxis = forwardAxis;
    input.rightAxis = rightAxis;
    // Passes on the buttons gathered so far, so this step must follow the key and trigger
    // sampling.
    input.buttons = static_cast<int32_t>(cmd->buttons[0]);
    input.buttons2 = static_cast<int32_t>(cmd->buttons[1]);
    input.localClientNum = localClientNum;
    input.ps = predicted ? predicted : &cl->snap.ps;
    AimOutput output{};
    if (gamepad)
        AimAssist_UpdateGamepadInput(&input, &output);
    else
        AimAssist_UpdateMouseInput(&input, &output);
    // The output holds complete angles, not differences, and replaces the view outright.
    cl->viewangles[0] = output.pitch;
    cl->viewangles[1] = output.yaw;
    cmd->meleeChargeEnt = output.meleeChargeEnt;
    cmd->meleeChargeDist = output.meleeChargeDist;
}

// The gamepad's virtual axes add to the movement and view of the command: a square stick maps
// onto a circle, the analog trigger fires past its threshold. False, as for the mouse, when the
// frame stops before the aim-assist step.
static bool CL_GamepadMove(int localClientNum, ClientActive *cl, user_cmd_t *cmd)
{
    const player_state_t &ps = cl->snap.ps;
    // Movement types 2 and 3 ignore the look lock here, unlike in CL_MouseMove.
    if (ps.pm_type != 2 && ps.pm_type != 3 && ((ps.pm_flags & PMF_NO_LOOK) || ps.weaponstate == WEAPON_STATE_NO_LOOK))
        return false;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    if (controller < 0)
        return false;
    // The stick's pitch is inverted unless the player's profile asks for it as it is.
    const int invertSetting = GamerProfile_FindSetting("input_invertpitch");
    const bool asIs = invertSetting >= 0 && GamerProfile_GetBool(invertSetting, controller);
    const float pitchAxis = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_PITCH);
    const float pitch = asIs ? pitchAxis : -pitchAxis;
    const float yaw = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_YAW);
    const float forward = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_FORWARD);
    const float side = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_SIDE);
    const float attack = CL_GamepadVirtualAxisValue(localClientNum, GPAD_VA_ATTACK);
    float scale = 127.0f;
    // The guard prevents 0 / 0 with the stick at rest.
    if (side != 0.0f || forward != 0.0f) {
        const float a = std::fabs(side);
        const float b = std::fabs(forward);
        // Smaller over larger, so the ratio stays within 0..1. A full diagonal of (0.707, 0.707)
        // has ratio 1 and scale 179.6, which brings both axes to about 127; a straight push has
        // ratio 0 and keeps 127.
        const float r = a < b ? a / b : b / a;
        scale = 127.0f * std::sqrt(1.0f + r * r);
    }
    // The freeze blocks walking only; the look axes below are still added.
    if (!(ps.otherFlags & OTHER_FLAG_FREEZE_MOVE) || Demo_IsPlaying()) {
        cmd->rightmove = static_cast<int8_t>(CL_ClampChar(cmd->rightmove + static_cast<int>(scale * side)));
        cmd->forwardmove = static_cast<int8_t>(CL_ClampChar(cmd->forwardmove + static_cast<int>(scale * forward)));
    }
    cmd->pitchmove = static_cast<int8_t>(CL_ClampChar(cmd->pitchmove + static_cast<int>(scale * pitch)));
    cmd->yawmove = static_cast<int8_t>(CL_ClampChar(cmd->yawmove + static_cast<int>(scale * -yaw)));
    if (CL_Active(localClientNum, KB_SPEED) != (cl->adsToggled != 0))
        CL_SetButtonBit(cmd, BP_ADS);
    // A trigger at rest never fires, whatever the threshold (its default is 0).
    if (cl_analog_attack_threshold && attack > 0.0f && attack >= Dvar_GetFloat(cl_analog_attack_threshold))
        CL_SetButtonBit(cmd, BP_ATTACK);
    if (!Demo_IsPlaying() && (ps.eFlags2 & EF2_GUIDED_MISSILE_CAMERA))
        return false;
    // Yaw is negated because the stick is positive to the right and the view's yaw to the left.
    // The function returns true even when aim assist is not allowed.
    if (CG_AimAssistAllowed(localClientNum))
        CL_AimAssistMove(localClientNum, cl, cmd, true, pitch, -yaw, forward, side);
    return true;
}

user_cmd_t CL_CreateCmd(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    user_cmd_t cmd{};
    if (!cl)
        return cmd;
    // Taken before the first turn, so the limit below covers keys, mouse, gamepad and aim assist
    // together.
    const float oldPitch = cl->viewangles[0];
    CL_AdjustAngles(localClientNum, cl);
    const bool locating = (CL_GetLocalClientState(localClientNum)->keyCatchers & CATCH_LOCATION) != 0 &&
                          CL_LocationSelectionMove(localClientNum, cl, &cmd);
    if (!locating) {
        // Buttons come first because CL_KeyMove overrides their stance bits. The keys come before
        // mouse and pad because those add to the movement bytes.
        CL_CmdButtons(localClientNum, cl, &cmd);
        CL_KeyMove(localClientNum, cl, &cmd);
        bool aimStep = CL_MouseMove(localClientNum, cl, &cmd);
        const bool gamepad = GPad_IsActive(localClientNum);
        // With an active pad the mouse skips aim assist, so the step is not applied twice to one
        // command.
        if (aimStep && !gamepad && CG_AimAssistAllowed(localClientNum))
            CL_AimAssistMove(localClientNum, cl, &cmd, false, 0.0f, 0.0f, 0.0f, 0.0f);
        // The pad can grant the later step but not revoke it, so a mouse result of true stands.
        if (gamepad && CL_GamepadMove(localClientNum, cl, &cmd))
            aimStep = true;
        const player_state_t *predicted = CG_GetPredictedPlayerState(localClientNum);
        // Needs the normal buttons already in place, as it clears and reuses some of them.
        if (CL_IsSpectator(predicted ? predicted : &cl->snap.ps))
            CL_SpectatorButtons(localClientNum, cl, predicted ? predicted : &cl->snap.ps, &cmd);
        // The airburst mark follows the aim-assist step whether or not aim assist applies, once a
        // command: not when both the mouse and the pad stopped the frame before it.
        if (aimStep)
            CL_AirburstCheck(localClientNum, &cmd);
        CL_LimitPitchChange(cl, oldPitch);
        CL_ClampDemoCameraPitch(localClientNum, cl);
        // With the dvar off the angles stay at the zero the command started with.
        if (Dvar_GetBool(bg_useClientDamageKick)) {
            cmd.damageKickAngles[0] = cl->damageKickAngles[0];
            cmd.damageKickAngles[1] = cl->damageKickAngles[1];
        }
    }
    CL_FinishMove(localClientNum, cl, &cmd);
    return cmd;
}

void CL_CreateNewCommands(int localClientNum)
{
    ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || CL_GetLocalClientConnectionState(localClientNum) < CA_PRIMED)
        return;
    // Advanced before the slot is filled, so cmdNumber names the newest command.
    ++cl->cmdNumber;
    // The mask needs CLIENT_CMD_BACKUP to be a power of two. Each new command overwrites the
    // oldest in the ring.
    user_cmd_t *cmd = &cl->cmds[cl->cmdNumber & (CLIENT_CMD_BACKUP - 1)];
    const int migration = CL_GetLocalClientMigrationState(localClientNum);
    // States 0 and 3 build commands as usual; the others take the branch below.
    if (migration != 0 && migration != 3) {
        // While the host moves, the player stands still as the last snapshot left it.
        *cmd = {};
        // The slot still held an old command, so it is emptied before the player state is written
        // into it.
        MSG_PlayerStateToUsercmd(&cl->snap.ps, cmd);
        return;
    }
    *cmd = CL_CreateCmd(localClientNum);
}

void IN_Frame(int localClientNum)
{
    if (CL_GetLocalClientConnectionState(localClientNum) != CA_ACTIVE)
        return;
    // Must come before CL_CreateNewCommands, whose turn rates and hold times use the times set
    // here.
    CL_SetInputFrameTime(com_lastFrameTime);
    // One local client: it owns the mouse. The platform's frame reads the mouse and the pad.
    if (!CL_IsSplitscreenActive())
        IN_Frame();
    CL_CreateNewCommands(localClientNum);
}

// Returns 1 only when the motion goes to mouse look, and 0 when the event was rejected or taken by
// the developer menu, the menus or the chat.
int IN_MouseEvent(int localClientNum, int x, int y, int dx, int dy)
{
    // The unsigned comparison also rejects negative client numbers.
    if (static_cast<unsigned>(localClientNum) >= static_cast<unsigned>(MAX_LOCAL_CLIENTS))
        return 0;
    // The developer menu takes the pointer while it is open.
    if (DevGui_IsActive()) {
        DevGui_SetMousePos(x, y);
        return 0;
    }
    // The menus' cursor follows the pointer; the menus and the chat line take the motion.
    UI_MouseEvent(localClientNum, x, y);
    const LocalClientState *state = CL_GetLocalClientState(localClientNum);
    // Only real motion is swallowed by the menus. An event with no motion passes on and adds
    // nothing to the buckets.
    if ((dx || dy) && (state->keyCatchers & CATCH_UI_OR_CHAT)) {
        UI_MouseMoved(localClientNum);
        return 0;
    }
    // Mouse look: the system cursor goes.
    CL_ShowSystemCursor(false);
    // Added, not assigned: several events may arrive between two commands, so 3 and then 4 count
    // as 7.
    s_mouseDx[s_mouseIndex] += dx;
    s_mouseDy[s_mouseIndex] += dy;
    return 1;
}
