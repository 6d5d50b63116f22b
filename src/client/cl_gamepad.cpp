/*
 * Takes axis and button events from the controller that belongs to local client 0 and drops those
 * from other controllers. Axis events store the raw value, which CL_GamepadVirtualAxisValue later
 * reads through the axis bindings; left stick directions also become key events. Those and real
 * buttons meet in CL_GamepadButtonEvent, which updates the shared key records first and then
 * offers the key to the developer menu, the menus and the bindings in that order.
 * CL_InitGamepadCommands registers the console commands and the scroll delays, and
 * CL_ShutdownGamepadCommands removes the commands and clears the axis and timing state.
 */
#include "client/cl_gamepad.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "additions/cl_axis_bindings.h"
#include "cgame_mp/cg_consolecmds_mp.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "demo/demo_controls.h"
#include "devgui/devgui.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"
#include "ui/ui_input.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_gamepad.h"

// Indexed by axis number, since CL_FindName returns the position as the number. The names must
// stay upper case because CL_UpperArg raises the typed text before an exact comparison.
const char *const g_gpadPhysicalAxisNames[GPAD_PHYSAXIS_COUNT] = {"A_RSTICK_X", "A_RSTICK_Y", "A_LSTICK_X",
                                                                   "A_LSTICK_Y", "A_RTRIGGER", "A_LTRIGGER"};
const char *const g_gpadVirtualAxisNames[GPAD_VIRTAXIS_COUNT] = {"VA_SIDE", "VA_FORWARD", "VA_UP",
                                                                 "VA_YAW",  "VA_PITCH",   "VA_ATTACK"};
const char *const g_gpadMapTypeNames[GPAD_MAP_COUNT] = {"MAP_LINEAR", "MAP_SQUARED"};

namespace {

// The stick partner of each physical axis for the squared mapping (-1: none).
const int kAxisPartner[GPAD_PHYSAXIS_COUNT] = {1, 0, 3, 2, -1, -1};
// The platform's analog sources of physical axes 0..3.
const unsigned kAxisAnalogSource[4] = {0x40000002u, 0x40000003u, 0x40000000u, 0x40000001u};

// Key numbers index the key records; kBindingActionSlot4 is compared with binding numbers and
// kMenuPassesKeys with the active menu.
const int kKeyButtonA = 1;
const int kKeyButtonB = 2;
const int kKeyStart = 14;
const int kKeyBack = 15;
const int kKeyLeftStick = 16;
const int kKeyRightStick = 17;
const int kKeyDpadDown = 21;
const int kKeyDpadRight = 23;
const int kBindingActionSlot4 = 23;
const int kMenuPassesKeys = 8;

// A Sys_Milliseconds reading, not an event time. Axis and button events refresh it only in the
// early connection states, so input during play leaves it alone.
int s_lastGamepadInputTime;
// One deadline shared by all scroll keys: pressing a second scroll key restarts the delay for the
// first one too.
int s_menuScrollNextTime[1];

// These stay null until CL_InitGamepadCommands runs, which is why readers carry fallback values.
const dvar_t *gpad_menu_scroll_delay_first;
const dvar_t *gpad_menu_scroll_delay_rest;
const dvar_t *emblem_scroll_delay_first;
const dvar_t *emblem_scroll_delay_rest;

cmd_function_t s_bindAxisCmd;
cmd_function_t s_unbindAllAxisCmd;

// Returns -1 for a controller not assigned to client 0; callers must test for it before indexing
// per-client state.
int CL_LocalClientOfController(int controllerIndex)
{
    return Com_LocalClient_GetControllerIndex(0) == controllerIndex ? 0 : -1;
}

int CL_FindName(const char *const *names, int count, const char *text)
{
    for (int i = 0; i < count; ++i) {
        if (!std::strcmp(names[i], text))
            return i;
    }
    return -1;
}

// Argument i copied and upper-cased.
void CL_UpperArg(int i, char *out, int size)
{
    // The copy is cut to the buffer size, and the cast to unsigned char below keeps toupper
    // defined for characters above 127.
    I_strlcpy(out, Cmd_Argv(i), size);
    for (char *c = out; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

// Checks the arguments from left to right and binds only after the last check, so a mistyped
// command leaves the existing bindings as they were. Error messages print the argument as typed,
// not the upper-cased copy.
void CL_BindAxis_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "bindaxis <real axis> [virtual axis] : setup pad axis\n");
        return;
    }
    char text[1024];
    CL_UpperArg(1, text, sizeof(text));
    const int physical = CL_FindName(g_gpadPhysicalAxisNames, GPAD_PHYSAXIS_COUNT, text);
    if (physical < 0) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid axis\n", Cmd_Argv(1));
        return;
    }
    // Without a virtual axis there is nothing to bind to: show the usage instead.
    if (Cmd_Argc() < 3) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "bindaxis <real axis> [virtual axis] : setup pad axis\n");
        return;
    }
    CL_UpperArg(2, text, sizeof(text));
    const int virtualAxis = CL_FindName(g_gpadVirtualAxisNames, GPAD_VIRTAXIS_COUNT, text);
    if (virtualAxis < 0) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid axis\n", Cmd_Argv(2));
        return;
    }
    // Squared is the default when the third argument is left out; linear has to be asked for by
    // name.
    int mapType = GPAD_MAP_SQUARED;
    if (Cmd_Argc() >= 4) {
        CL_UpperArg(3, text, sizeof(text));
        mapType = CL_FindName(g_gpadMapTypeNames, GPAD_MAP_COUNT, text);
        if (mapType < 0) {
            Com_Printf(CON_CHANNEL_DONT_FILTER, "\"%s\" isn't a valid input type\n", Cmd_Argv(3));
            return;
        }
    }
    CL_BindAxis(0, physical, virtualAxis, mapType);
}

void CL_UnbindAllAxis_f()
{
    CL_UnbindAllAxes(0);
}

// Keys 28 to 31 are the ones CL_GamepadEvent produces from the left stick, so the stick and keys
// 20 to 23 share one repeat limiter.
bool CL_IsMenuScrollKey(int key)
{
    return (key >= 20 && key <= 23) || (key >= 28 && key <= 31);
}

int CL_ScrollDelay(int localClientNum, bool first)
{
    const bool emblem = Key_IsCatcherActive(localClientNum, CATCH_EMBLEM);
    const dvar_t *dvar = emblem ? (first ? emblem_scroll_delay_first : emblem_scroll_delay_rest)
                                : (first ? gpad_menu_scroll_delay_first : gpad_menu_scroll_delay_rest);
    // The same numbers as the defaults registered in CL_InitGamepadCommands; change both together.
    const int fallback = emblem ? (first ? 150 : 50) : (first ? 420 : 210);
    return dvar ? Dvar_GetInt(dvar) : fallback;
}

void CL_SendPlusCommand(const char *text, int key, bool down, unsigned int time, float analog)
{
    char line[1024];
    if (down)
        std::snprintf(line, sizeof(line), "%s %i %i %0.3f\n", text, key, static_cast<int>(time), analog);
    else
        std::snprintf(line, sizeof(line), "-%s %i %i\n", text + 1, key, static_cast<int>(time));
    Cbuf_AddText(0, line);
}

// Bit i stands for key 16 + i, so mask 19 (1 + 2 + 16) means keys 16, 17 and 20 held and 18, 19
// and 21 up. The step happens when that exact set ends, not when it forms, so holding it counts
// once. It is evaluated on axis events only.
void CL_UpdateHeldCombo(int localClientNum)
{
    int mask = 0;
    for (int i = 0; i < 6; ++i) {
        if (Key_IsDown(localClientNum, kKeyLeftStick + i))
            mask |= 1 << i;
    }
    LocalClientState *state = CL_GetLocalClientState(localClientNum);
    if (state->heldComboMask == 19 && mask != 19) {
        if (const dvar_t *quick = Dvar_FindVar("sv_debugPacketContentsQuick")) {
            // Wraps past the top of the range: with a maximum of 2 the values run 0, 1, 2, 0.
            int value = Dvar_GetInt(quick) + 1;
            if (value > quick->domain.integer.max)
                value = 0;
            Dvar_SetInt(quick, value);
            Com_Printf(CON_CHANNEL_SYSTEM, "Network logging: %d\n", value);
        }
    }
    state->heldComboMask = mask;
}

} // namespace

GamepadAxes cl_gamepadAxes[1];

void CL_InitGamepadCommands()
{
    gpad_menu_scroll_delay_first = Dvar_RegisterInt("gpad_menu_scroll_delay_first", 420, 0, 1000, 0,
                                                    "Menu scroll key-repeat delay, for the first repeat, in milliseconds");
    gpad_menu_scroll_delay_rest = Dvar_RegisterInt("gpad_menu_scroll_delay_rest", 210, 0, 1000, 0,
                                                   "Menu scroll key-repeat delay, for repeats after the first, in milliseconds");
    emblem_scroll_delay_first = Dvar_RegisterInt("emblem_scroll_delay_first", 150, 0, 1000, 0,
                                                 "Emblem editor scroll key-repeat delay, for the first repeat");
    emblem_scroll_delay_rest = Dvar_RegisterInt("emblem_scroll_delay_rest", 50, 0, 1000, 0,
                                                "Emblem editor scroll key-repeat delay, for repeats after the first");
    CL_AddCommandOnce("bindaxis", CL_BindAxis_f, &s_bindAxisCmd);
    CL_AddCommandOnce("unbindallaxis", CL_UnbindAllAxis_f, &s_unbindAllAxisCmd);
}

void CL_ShutdownGamepadCommands()
{
    Cmd_RemoveCommand("bindaxis");
    Cmd_RemoveCommand("unbindallaxis");
    CL_GamepadResetAxes();
    s_lastGamepadInputTime = 0;
    s_menuScrollNextTime[0] = 0;
}

// Clears the bindings as well as the values, so virtual axes read 0 until something binds them
// again.
void CL_GamepadResetAxes()
{
    CL_ResetAxisBindings(0);
    std::memset(cl_gamepadAxes, 0, sizeof(cl_gamepadAxes));
}

void CL_GamepadSetLastEventTime()
{
    s_lastGamepadInputTime = Sys_Milliseconds();
}

int CL_GamepadGetLastEventTime()
{
    return s_lastGamepadInputTime;
}

// Converts the stored integer at read time, so a changed binding takes effect without a new axis
// event.
float CL_GamepadVirtualAxisValue(int localClientNum, int virtualAxis)
{
    if (DevGui_IsActive() || localClientNum != 0)
        return 0.0f;
    const GpadAxisBinding binding = CL_GetAxisBinding(localClientNum, virtualAxis);
    if (binding.physicalAxis < 0 || binding.physicalAxis >= GPAD_PHYSAXIS_COUNT)
        return 0.0f;
    const GamepadAxes &pad = cl_gamepadAxes[localClientNum];
    float v = static_cast<float>(pad.axisValues[binding.physicalAxis]) * (1.0f / 65535.0f);
    // Scales the axis by the length of the whole stick vector, which keeps its direction while
    // softening small moves. Alone, 0.6 becomes 0.36; with the partner at 0.8 the length is 1 and
    // it stays 0.6. Triggers have no partner, so 0.5 becomes 0.25.
    if (binding.mapType == GPAD_MAP_SQUARED) {
        const int partner = kAxisPartner[binding.physicalAxis];
        const float p = partner >= 0 ? static_cast<float>(pad.axisValues[partner]) * (1.0f / 65535.0f) : 0.0f;
        v = v * std::sqrt(v * v + p * p);
    }
    // Written as a negated comparison so that NaN also enters the branch and becomes 0. The upper
    // clamp matters for the squared mapping: both axes at 1 give about 1.41.
    if (!(v >= -1.0f))
        v = v != v ? 0.0f : -1.0f;
    if (v > 1.0f)
        v = 1.0f;
    return v;
}

void CL_GamepadEvent(int controllerIndex, int physicalAxis, int value, int time)
{
    const int localClientNum = CL_LocalClientOfController(controllerIndex);
    if (localClientNum < 0)
        return;
    // ERR_DROP does not return, so the array accesses below see an index of 0 to 5.
    if (physicalAxis < 0 || physicalAxis >= GPAD_PHYSAXIS_COUNT)
        Com_Error(ERR_DROP, "\x15" "CL_GamepadEvent: bad axis %i", physicalAxis);
    GamepadAxes &pad = cl_gamepadAxes[localClientNum];
    const connstate_t state = CL_GetLocalClientConnectionState(localClientNum);
    // Compares with the previous value, so this must come before the new one is stored; a stick
    // resting at the same reading does not count as input.
    if ((state == CA_DISCONNECTED || state == CA_CINEMATIC || state == CA_LOGO) && pad.axisValues[physicalAxis] != value)
        s_lastGamepadInputTime = Sys_Milliseconds();
    if (physicalAxis == 2 || physicalAxis == 3) {
        // Left stick: entering or leaving a direction presses or releases an analog-direction key.
        const int keys[2] = {physicalAxis == 3 ? 28 : 31, physicalAxis == 3 ? 29 : 30};
        // Each direction is tested separately, so one event can release one side and press the
        // other. Axis 3 gives keys 28 and 29, axis 2 gives 31 and 30.
        for (int dir = 0; dir < 2; ++dir) {
            if (GPad_StickDirPressed(controllerIndex, kAxisAnalogSource[physicalAxis], dir))
                CL_GamepadButtonEvent(localClientNum, controllerIndex, keys[dir], 1, static_cast<unsigned>(time), 0);
            else if (GPad_StickDirReleased(controllerIndex, kAxisAnalogSource[physicalAxis], dir))
                CL_GamepadButtonEvent(localClientNum, controllerIndex, keys[dir], 0, static_cast<unsigned>(time), 0);
        }
    }
    pad.axisValues[physicalAxis] = value;
    CL_UpdateHeldCombo(localClientNum);
}

void CL_GamepadButtonEventForPort(int controllerIndex, int key, int event, int time, int analogSource)
{
    const int localClientNum = CL_LocalClientOfController(controllerIndex);
    if (localClientNum < 0)
        return;
    if (Key_IsCatcherActive(localClientNum, CATCH_UI))
        CL_GamepadMenuScrollReset(localClientNum, key, event != 0, time);
    CL_GamepadButtonEvent(localClientNum, controllerIndex, key, event, static_cast<unsigned>(time), analogSource);
}

// Outside the menus, and for keys that do not scroll, only the first press passes. With the
// default menu delays, a scroll key pressed at 1000 sets the deadline to 1420; a repeat at 1420 is
// refused, one at 1421 passes and moves the deadline to 1631.
bool CL_GamepadMenuScrollRepeat(int localClientNum, int key, int repeats, int time)
{
    if (!Key_IsCatcherActive(localClientNum, CATCH_UI))
        return repeats <= 1;
    if (!CL_IsMenuScrollKey(key))
        return repeats <= 1;
    int &next = s_menuScrollNextTime[0];
    if (repeats <= 1) {
        next = time + CL_ScrollDelay(localClientNum, true);
        return true;
    }
    if (time > next) {
        next = time + CL_ScrollDelay(localClientNum, false);
        return true;
    }
    return false;
}

// Releases leave the deadline unchanged. This takes the menu delay even in the emblem editor;
// CL_GamepadMenuScrollRepeat picks between the two.
void CL_GamepadMenuScrollReset(int localClientNum, int key, bool down, int time)
{
    (void)localClientNum;
    if (down && CL_IsMenuScrollKey(key))
        s_menuScrollNextTime[0] = time + (gpad_menu_scroll_delay_first ? Dvar_GetInt(gpad_menu_scroll_delay_first) : 420);
}

// The order of the steps matters: the key record is updated before any early return, so held state
// stays current even when the developer menu, a menu or the limiter consumes the event.
void CL_GamepadButtonEvent(int localClientNum, int controllerIndex, int key, int event, unsigned int time,
                           int analogSource)
{
    if (key < 0 || key >= MAX_KEYS)
        return;
    // Keys 24 and 25 take the ordinary keyboard path even if they count as gamepad keys.
    if (!Key_IsGamepadKey(key) || (key >= 24 && key <= 25)) {
        CL_KeyEvent(localClientNum, key, event == 1, time);
        return;
    }
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    KeyRecord &record = state->keys[key];
    const bool down = event == 1 || event == 2;
    record.down = down;
    const connstate_t connState = CL_GetLocalClientConnectionState(localClientNum);
    // A caller passing time 0 does not refresh the last input time.
    if (connState <= CA_LOGO && time)
        s_lastGamepadInputTime = Sys_Milliseconds();
    // anyKeyDown counts held keys, not events: only the move from 0 to 1 repeats adds to it. The
    // clamp keeps a release without a counted press from making it negative.
    if (down) {
        if (++record.repeats == 1)
            ++state->anyKeyDown;
    } else {
        record.repeats = 0;
        if (--state->anyKeyDown < 0)
            state->anyKeyDown = 0;
    }

    // Reads the flags set above, so the two buttons may go down in either order, and letting go of
    // one no longer matches.
    if (state->keys[kKeyStart].down && state->keys[kKeyBack].down) {
        if (!DevGui_IsActive()) {
            Cbuf_AddText(localClientNum, "devgui\n");
            CG_ScoresUp(localClientNum);
        } else {
            DevGui_Toggle_f();
        }
        return;
    }
    if (DevGui_IsActive())
        return;
    if (!CL_AllLocalClientsDisconnected() && !Com_LocalClient_IsBeingUsed(localClientNum))
        return;

    // Recomputed for each event that gets this far. Button B is tested first, so B bound to attack
    // yields 3, not 1. A press that sets a mode ends here and never reaches its binding.
    state->modeKeyState = 0;
    if (Key_IsCatcherActive(localClientNum, CATCH_CGAME) && down) {
        if (key == kKeyButtonB || record.binding[0] == kBindingActionSlot4)
            state->modeKeyState = 3;
        else if (key == kKeyButtonA || record.binding[0] == BIND_ATTACK_DOWN)
            state->modeKeyState = 1;
        if (state->modeKeyState)
            return;
    }

    // The limiter runs first and may move its deadline, but its refusal drops only event 1; event
    // 2 goes on regardless.
    if (down && !CL_GamepadMenuScrollRepeat(localClientNum, key, record.repeats, static_cast<int>(time)) && event != 2)
        return;

    // Handled as a press of Back for the menus instead of as a console command. During active play
    // with no menu open the press is consumed without effect.
    if (down && record.command && !I_stricmp(record.command, "mainmenu")) {
        if (Key_IsCatcherActive(localClientNum, CATCH_UI) || connState != CA_ACTIVE)
            UI_KeyEvent(localClientNum, kKeyBack, true);
        return;
    }

    Demo_HandleKeyEvent(localClientNum, key, down);
    // There is no return after either shortcut, so the key also goes on to the menus or its own
    // binding.
    if (down && key == kKeyDpadDown && state->keys[kKeyLeftStick].down && !state->keys[kKeyRightStick].down)
        Cbuf_AddText(localClientNum, "noclip\n");
    if (down && key == kKeyDpadRight && state->keys[kKeyLeftStick].down && !state->keys[kKeyRightStick].down)
        Cbuf_AddText(localClientNum, "notarget\n");

    // Source 0 means a key without an analog reading, such as the stick directions.
    const float analog = analogSource ? GPad_GetButton(controllerIndex, static_cast<uint32_t>(analogSource)) : 0.0f;
    if (down) {
        // Menus take the press before the bindings do, except when the active menu is
        // kMenuPassesKeys. With only the overlay catcher set and the UI not started, the press is
        // dropped.
        if (Key_IsCatcherActive(localClientNum, CATCH_UI | CATCH_UI_OVERLAY) &&
            UI_GetActiveMenu(localClientNum) != kMenuPassesKeys) {
            if (cls.uiStarted || Key_IsCatcherActive(localClientNum, CATCH_UI))
                UI_KeyEvent(localClientNum, key, true);
            return;
        }
        if (connState == CA_DISCONNECTED || connState == CA_UICINEMATIC)
            return;
        // A key used by the spectator code skips slot 0 only; the other slots still run. The
        // command text is a fallback for an empty slot 0, and only text starting with '+' is sent
        // from here.
        for (int slot = 0; slot < BIND_INDEX_COUNT; ++slot) {
            const int binding = record.binding[slot];
            if (slot == 0 && IN_SpectatorKey(localClientNum, key))
                continue;
            if (binding) {
                IN_ExecBinding(localClientNum, binding, key, analog);
            } else if (slot == 0) {
                if (record.command && record.command[0] == '+')
                    CL_SendPlusCommand(record.command, key, true, time, analog);
                else if ((!record.command || !record.command[0]) && key >= 200)
                    Com_Printf(CON_CHANNEL_CLIENT, "%s is unbound, use controls menu to set.\n",
                               Key_KeynumToString(localClientNum, key, false));
            }
        }
        return;
    }
    // Odd bindings below BIND_FIRST_SINGLE are the press half of a pair whose release is the next
    // number, so a held 5 ends with 6. This runs before the menu is told, and without a menu
    // check, so an action held while a menu opens still gets its release.
    for (int slot = 0; slot < BIND_INDEX_COUNT; ++slot) {
        const int binding = record.binding[slot];
        if (binding > 0 && binding < BIND_FIRST_SINGLE && (binding & 1))
            IN_ExecBinding(localClientNum, binding + 1, key, 0.0f);
        else if (slot == 0 && !binding && record.command && record.command[0] == '+')
            CL_SendPlusCommand(record.command, key, false, time, 0.0f);
    }
    if (Key_IsCatcherActive(localClientNum, CATCH_UI))
        UI_KeyEvent(localClientNum, key, false);
}
