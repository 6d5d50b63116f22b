/*
 * Routes key and character events of a local client to whoever should have them: developer menu,
 * console, control mode, chat line, menus, demo controls or the game bindings. CL_KeyEvent tries
 * these in a fixed order and the first taker usually ends the event, so the order of its tests is
 * the priority. The keyCatchers bits of the client state say who is listening, and the Key_
 * catcher functions change them. Releases pass most of the takers and reach the bindings, so that
 * a button held when a menu or the console opened is still let go.
 */
#include "client/cl_keyevents.h"

#include <cstdio>
#include <cstring>

#include "cgame_mp/cg_compass.h"
#include "cgame_mp/cg_scoreboard_mp.h"
#include "client/cl_cgame.h"
#include "client/cl_commands.h"
#include "client/cl_connection.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_field.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_controls.h"
#include "devgui/devgui.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_active.h"
#include "ui/ui_fonts.h"
#include "ui/ui_input.h"
#include "gfx_d3d/r_font.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"

namespace {

// The active-menu number of the menu that leaves game keys to the bindings.
const int kMenuPassesKeys = 8;
// Equal to BIND_ACTIONSLOT_1_DOWN in cl_input.h; the two have to change together.
const int kBindingActionSlot1 = 17;

cmd_function_t s_chatModePublicCmd;
cmd_function_t s_chatModeTeamCmd;

// The menu catcher is raised only by running menus, so with it up the menus take keys.
bool CL_MenusRunning(int localClientNum)
{
    return cls.uiStarted || Key_IsCatcherActive(localClientNum, CATCH_UI);
}

// Drops LCF_HUD_WITH_UI once the menu catcher is gone. Catcher changes that can clear CATCH_UI
// call it afterwards, so the flag does not outlive the menu.
void Key_ClearHudWithUi(int localClientNum)
{
    LocalClientState *state = CL_GetLocalClientState(localClientNum);
    if (!(state->keyCatchers & CATCH_UI))
        state->flags &= ~static_cast<uint32_t>(LCF_HUD_WITH_UI);
}

bool CL_ModePhaseWantsDirection(int localClientNum)
{
    const int phase = CG_GetLocationSelectionType(localClientNum);
    return phase == 2 || phase == 4;
}

// Sends the free command text of a key: a "+" text with the key and time, on press and release.
void CL_SendKeyCommandText(const char *text, int key, bool down, unsigned int time)
{
    char line[1024];
    // A text "+foo" on key 100 at time 5000 becomes "+foo 100 5000" on the press and "-foo 100
    // 5000" on the release. A text without the plus runs on the press alone.
    if (text[0] == '+') {
        if (down)
            std::snprintf(line, sizeof(line), "%s %i %i\n", text, key, static_cast<int>(time));
        else
            std::snprintf(line, sizeof(line), "-%s %i %i\n", text + 1, key, static_cast<int>(time));
        Cbuf_AddText(0, line);
    } else if (down) {
        std::snprintf(line, sizeof(line), "%s\n", text);
        Cbuf_AddText(0, line);
    }
}

// Returns true when the key is used up. With con_restricted set and the console closed, pressing
// Home while Backspace is held opens it, and the grave and tilde keys are swallowed. An open
// console skips that branch, so the usual keys can still close it.
bool CL_ConsoleKeyEvent(int localClientNum, int key, const KeyboardState *state)
{
    const bool consoleOpen = Key_IsCatcherActive(localClientNum, CATCH_CONSOLE);
    const KeyRecord &record = state->keys[key];
    if (con_restricted && Dvar_GetBool(con_restricted) && !consoleOpen) {
        if (key == KEYNUM_HOME && record.down && state->keys[KEYNUM_BACKSPACE].down) {
            Con_ToggleConsole();
            return true;
        }
        return key == KEYNUM_GRAVE || key == KEYNUM_TILDE;
    }
    if (key != KEYNUM_GRAVE && key != KEYNUM_TILDE)
        return false;
    // The release is swallowed too, so the console key never reaches a binding.
    if (!record.down)
        return true;
    // Checked only when opening, and not while a server runs here. The dvar is looked up by name
    // on each press and may not exist, hence the null test.
    if (!consoleOpen && !(sv_running && Dvar_GetBool(sv_running))) {
        const dvar_t *disable = Dvar_FindVar("sv_disableClientConsole");
        if (disable && Dvar_GetBool(disable))
            return true;
    }
    // With Shift held a closed console opens together with a toggle of its output window; an open
    // one stays open and only the window toggles.
    if (state->keys[KEYNUM_SHIFT].down) {
        if (!consoleOpen)
            Con_ToggleConsole();
        Con_ToggleOutputWindow();
    } else {
        Con_ToggleConsole();
    }
    return true;
}

// The client game's control mode takes key presses as fire or cancel decisions.
bool CL_ControlModeKeyEvent(int localClientNum, int key, bool down, KeyboardState *state)
{
    if (!Key_IsCatcherActive(localClientNum, CATCH_CGAME)) {
        state->modeKeyState = 0;
        return false;
    }
    // Every press is used up while CATCH_CGAME is set, even one that leaves modeKeyState alone.
    // Escape therefore sets state 3 here and does not reach CL_EscapeKeyEvent.
    if (down) {
        const int binding = state->keys[key].binding[0];
        if (key == KEYNUM_ESCAPE || binding == kBindingActionSlot1)
            state->modeKeyState = 3;
        else if (binding == BIND_ATTACK_DOWN)
            state->modeKeyState = CL_ModePhaseWantsDirection(localClientNum) ? 2 : 1;
        return true;
    }
    // Any key's release runs this, not just the attack key's. State 2 becomes 1 if the phase is
    // still 2 or 4 and stays 2 otherwise; other states return to 0. Returning false lets the
    // release go on to the bindings.
    if (state->modeKeyState == 2)
        state->modeKeyState = CL_ModePhaseWantsDirection(localClientNum) ? 1 : 2;
    else
        state->modeKeyState = 0;
    return false;
}

// Gives Escape to the first listener in the order chat, console, menus. In the console it cancels
// auto-completion and does not close it. With none of them up, the demo controls see the key and
// the in-game menu toggles.
void CL_EscapeKeyEvent(int localClientNum)
{
    if (Key_IsCatcherActive(localClientNum, CATCH_CHAT)) {
        CL_ChatKeyEvent(localClientNum, KEYNUM_ESCAPE);
    } else if (Key_IsCatcherActive(localClientNum, CATCH_CONSOLE)) {
        Con_CancelAutoComplete();
    } else if (Key_IsCatcherActive(localClientNum, CATCH_UI | CATCH_UI_ALT | CATCH_UI_OVERLAY)) {
        UI_KeyEvent(localClientNum, KEYNUM_ESCAPE, true);
    } else {
        Demo_HandleKeyEvent(localClientNum, KEYNUM_ESCAPE, true);
        CL_ToggleIngameMenu(localClientNum);
    }
}

// Runs every binding slot of the key. Free command text is a fallback for an empty first slot
// only. The spectator check sits inside the loop but runs once per press, after the first slot and
// before the others.
void CL_BindingKeyDown(int localClientNum, int key, unsigned int time, KeyboardState *state)
{
    const KeyRecord &record = state->keys[key];
    for (int slot = 0; slot < BIND_INDEX_COUNT; ++slot) {
        const int binding = record.binding[slot];
        if (binding) {
            IN_ExecBinding(localClientNum, binding, key, 1.0f);
        } else if (slot == 0) {
            if (record.command && record.command[0])
                CL_SendKeyCommandText(record.command, key, true, time);
            else if (key >= KEYNUM_AUX1)
                Com_Printf(CON_CHANNEL_CLIENT, "%s is unbound, use controls menu to set.\n",
                           Key_KeynumToString(localClientNum, key, false));
        }
        if (slot == 0)
            IN_SpectatorKey(localClientNum, key);
    }
}

void CL_BindingKeyUp(int localClientNum, int key, unsigned int time, KeyboardState *state)
{
    const KeyRecord &record = state->keys[key];
    for (int slot = 0; slot < BIND_INDEX_COUNT; ++slot) {
        const int binding = record.binding[slot];
        // Odd numbers below BIND_FIRST_SINGLE are presses and the next number is the matching
        // release: a key bound to BIND_FORWARD_DOWN (65) runs BIND_FORWARD_UP (66). Single
        // commands have no release and are skipped.
        if (binding > 0 && binding < BIND_FIRST_SINGLE && (binding & 1)) {
            ASSERT_MSG(binding + 1 < BIND_COUNT, "kbValue + 1 doesn't index BIND_COUNT\n\t%i not in [0, %i)",
                       binding + 1, BIND_COUNT);
            IN_ExecBinding(localClientNum, binding + 1, key, 0.0f);
        }
    }
    if (!record.binding[0] && record.command && record.command[0] == '+')
        CL_SendKeyCommandText(record.command, key, false, time);
    // Menus get the release in addition to the bindings, not instead of them.
    if (Key_IsCatcherActive(localClientNum, CATCH_UI) && CL_MenusRunning(localClientNum))
        UI_KeyEvent(localClientNum, key, false);
}

// Prepares an empty chat field and flips the chat catcher, so running the command while the line
// is open closes it. Team is 1 for team chat, 0 for public.
void CL_OpenChatLine(int team)
{
    const int localClientNum = 0;
    if (Demo_IsPlaying())
        return;
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    state->chatTeam = team;
    Field_Clear(&state->chatField);
    state->chatField.widthInPixels = team ? 543 : 588;
    state->chatField.fixedSize = 0;
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    state->chatField.charHeight = height > 768 ? 12.0f : 16.0f;
    CL_GetLocalClientState(localClientNum)->keyCatchers ^= CATCH_CHAT;
}

void CL_ChatModePublic_f()
{
    CL_OpenChatLine(0);
}

void CL_ChatModeTeam_f()
{
    CL_OpenChatLine(1);
}

} // namespace

// True when at least one bit of the mask is set. A client number of -1 means no client and has no
// catchers.
bool Key_IsCatcherActive(int localClientNum, uint32_t mask)
{
    if (localClientNum == -1)
        return false;
    ASSERT(localClientNum == 0);
    return (CL_GetLocalClientState(localClientNum)->keyCatchers & mask) != 0;
}

void Key_AddCatcher(int localClientNum, uint32_t bits)
{
    if (localClientNum == -1)
        return;
    CL_GetLocalClientState(localClientNum)->keyCatchers |= bits;
}

// Takes the bits to keep, not the bits to remove: pass ~CATCH_CHAT to drop the chat catcher. The
// assertion catches the mix-up, since a single bit such as 0x10 gives 0x10 & 0x0F = 0, while its
// complement leaves many bits set.
void Key_RemoveCatcher(int localClientNum, uint32_t andMask)
{
    ASSERT_MSG((andMask & (andMask - 1)) != 0, "%s", "(!(((andMask) & ((andMask) - 1)) == 0))");
    if (localClientNum == -1)
        return;
    CL_GetLocalClientState(localClientNum)->keyCatchers &= andMask;
    Key_ClearHudWithUi(localClientNum);
}

// Replaces the whole set except the console bit, which keeps its value, so a menu change does not
// close an open console.
void Key_SetCatcher(int localClientNum, uint32_t bits)
{
    if (localClientNum == -1)
        return;
    LocalClientState *state = CL_GetLocalClientState(localClientNum);
    state->keyCatchers = bits | (state->keyCatchers & CATCH_CONSOLE);
    Key_ClearHudWithUi(localClientNum);
}

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time)
{
    // Key numbers come from the platform layer; anything outside the table is no key.
    if (key < 0 || key >= MAX_KEYS)
        return;
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    KeyRecord &record = state->keys[key];
    const bool pressed = down != 0;

    record.down = down;
    if (pressed) {
        Com_LocalClient_SetLastInputDevice(localClientNum, INPUT_DEVICE_KEYBOARD);
        // Auto-repeat arrives as further presses without a release. Only the first counts towards
        // anyKeyDown, and the clamp below keeps a release without a counted press from driving it
        // negative.
        if (++record.repeats == 1)
            ++state->anyKeyDown;
    } else {
        record.repeats = 0;
        if (--state->anyKeyDown < 0)
            state->anyKeyDown = 0;
    }

    // The developer menu: the console keys and the open console close it; while it is open it has
    // the keys.
    if (key == KEYNUM_GRAVE || key == KEYNUM_TILDE || Key_IsCatcherActive(localClientNum, CATCH_CONSOLE)) {
        if (DevGui_IsActive())
            DevGui_Toggle_f();
    } else {
        // Tested before the open developer menu takes the key, so the key bound to "devgui" can
        // also close that menu.
        if (pressed && record.repeats == 1 && record.command && !I_stricmp(record.command, "devgui")) {
            Cbuf_AddText(localClientNum, "devgui\n");
            return;
        }
        if (DevGui_IsActive()) {
            // The open menu has the keys.
            DevGui_KeyEvent(key, pressed);
            return;
        }
    }

    // Filters auto-repeat: console and chat accept it except for grave, tilde and Escape, menus
    // accept it for the arrows up and down and the page keys, and the game gets none, so a held
    // key runs its binding once.
    if (pressed && record.repeats > 1) {
        if (Key_IsCatcherActive(localClientNum, CATCH_CONSOLE | CATCH_CHAT)) {
            if (key == KEYNUM_GRAVE || key == KEYNUM_TILDE || key == KEYNUM_ESCAPE)
                return;
        } else if (Key_IsCatcherActive(localClientNum, CATCH_UI)) {
            if (key != KEYNUM_UPARROW && key != KEYNUM_DOWNARROW && key != KEYNUM_PGDN && key != KEYNUM_PGUP)
                return;
        } else {
            return;
        }
    }

    if (CL_ConsoleKeyEvent(localClientNum, key, state))
        return;
    if (CL_ControlModeKeyEvent(localClientNum, key, pressed, state))
        return;

    // During a cinematic or logo with no catcher set, mouse 1 or a key below 128 acts as Escape.
    // Only the press is changed; the release keeps its own number.
    int effectiveKey = key;
    if (pressed && (key == KEYNUM_MOUSE1 || key < 128)) {
        const connstate_t connState = CL_GetLocalClientConnectionState(localClientNum);
        if ((connState == CA_CINEMATIC || connState == CA_LOGO) && !CL_GetLocalClientState(localClientNum)->keyCatchers)
            effectiveKey = KEYNUM_ESCAPE;
    }
    if (pressed && effectiveKey == KEYNUM_ESCAPE) {
        CL_EscapeKeyEvent(localClientNum);
        return;
    }

    if (pressed && CL_LocalClient_IsCGameInitialized(localClientNum) && CG_IsPopupMenuActive(localClientNum) &&
        CG_ScoreboardHandleKey(localClientNum, key))
        return;

    // Console and chat take presses only. Their releases continue to CL_BindingKeyUp below.
    if (pressed && Key_IsCatcherActive(localClientNum, CATCH_CONSOLE)) {
        Con_KeyEvent(localClientNum, key);
        return;
    }
    if (pressed && Key_IsCatcherActive(localClientNum, CATCH_CHAT)) {
        CL_ChatKeyEvent(localClientNum, key);
        return;
    }
    if (!Key_IsCatcherActive(localClientNum, CATCH_CONSOLE | CATCH_UI | CATCH_UI_ALT | CATCH_CHAT))
        Demo_HandleKeyEvent(localClientNum, key, pressed);

    if (pressed) {
        // A menu blocks the bindings unless it is number kMenuPassesKeys. The key is dropped even
        // when no menu is running to receive it.
        if (Key_IsCatcherActive(localClientNum, CATCH_UI | CATCH_UI_OVERLAY) &&
            UI_GetActiveMenu(localClientNum) != kMenuPassesKeys) {
            if (CL_MenusRunning(localClientNum))
                UI_KeyEvent(localClientNum, key, true);
            return;
        }
        CL_BindingKeyDown(localClientNum, key, time, state);
    } else {
        CL_BindingKeyUp(localClientNum, key, time, state);
    }
}

void CL_CharEvent(int localClientNum, int key)
{
    const PixNamedEventScope profile("CL_CharEvent");
    if (DevGui_IsActive())
        return;
    // Only the low byte is used as the character. Grave and tilde are dropped because their key
    // events already toggle the console and would otherwise be typed into it.
    const int ch = key & 0xFF;
    if (ch == KEYNUM_GRAVE || ch == KEYNUM_TILDE)
        return;
    if (Key_IsCatcherActive(localClientNum, CATCH_CONSOLE)) {
        // Character 8 is backspace; when it cancels a pending auto-completion it deletes nothing.
        if (ch == 8 && Con_CancelAutoComplete())
            return;
        Con_CharEvent(ch, localClientNum);
    } else if (Key_IsCatcherActive(localClientNum, CATCH_CHAT)) {
        Field_CharEvent(localClientNum, ScrPlace_GetView(localClientNum), &Key_GetKeyboardState(localClientNum)->chatField,
                        ch);
    } else if (Key_IsCatcherActive(localClientNum, CATCH_UI)) {
        // The extra bit lets UI_KeyEvent tell a typed character from a key number.
        UI_KeyEvent(localClientNum, ch | UI_KEY_CHAR_BIT, true);
    } else if (CL_GetLocalClientConnectionState(localClientNum) == CA_DISCONNECTED) {
        Con_CharEvent(ch, localClientNum);
    }
}

void CL_ChatKeyEvent(int localClientNum, int key)
{
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    if (key == KEYNUM_ENTER || key == KEYNUM_KP_ENTER) {
        if (state->chatField.buffer[0] && CL_GetLocalClientConnectionState(localClientNum) == CA_ACTIVE) {
            // A double quote typed into the chat would end the quoted argument early.
            char text[FIELD_BUFFER_SIZE];
            int length = 0;
            for (const char *c = state->chatField.buffer; *c && length < FIELD_MAX_CHARS; ++c) {
                if (*c != '"')
                    text[length++] = *c;
            }
            text[length] = 0;
            char line[1024];
            std::snprintf(line, sizeof(line), state->chatTeam ? "say_team \"%s\"\n" : "say \"%s\"\n", text);
            CL_QueueReliableCommand(localClientNum, line);
        }
        // Enter finishes through the Escape path, which closes and clears the line whether or not
        // anything was sent. Text is sent only when the field is not empty and the connection is
        // CA_ACTIVE.
        key = KEYNUM_ESCAPE;
    }
    if (key == KEYNUM_ESCAPE) {
        CL_GetLocalClientState(localClientNum)->keyCatchers &= ~CATCH_CHAT;
        Field_Clear(&state->chatField);
        return;
    }
    Field_KeyDownEvent(&state->chatField, localClientNum, ScrPlace_GetView(localClientNum), key);
}

void CL_DrawChatLine(int localClientNum, int x, int y)
{
    if (!Key_IsCatcherActive(localClientNum, CATCH_CHAT))
        return;
    KeyboardState *state = Key_GetKeyboardState(localClientNum);
    char prompt[256];
    std::snprintf(prompt, sizeof(prompt), "%s: ", SEH_TranslateExeString(state->chatTeam ? "EXE_SAYTEAM" : "EXE_SAY"));
    const ScreenPlacement *placement = &g_scrPlaceFull;
    // The character heights 16 and 12 set by CL_OpenChatLine give scales of about 0.33 and 0.25.
    const float scale = state->chatField.charHeight / 48.0f;
    Font *font = UI_GetFontHandle(placement, 0, scale);
    const float textScale = R_NormalizedTextScale(font, scale);
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CL_DrawText(placement, prompt, 0x7FFFFFFF, font, static_cast<float>(x),
                static_cast<float>(y) + static_cast<float>(R_TextHeight(font)) * textScale, 1, 1, textScale, textScale,
                kWhite, 3);
    // The field starts where the prompt ends, so the width is measured with the same font and
    // scale the prompt was drawn with.
    const int promptWidth = static_cast<int>(static_cast<float>(R_TextWidth(localClientNum, prompt, 0, font)) * textScale);
    Field_Draw(localClientNum, &state->chatField, x + promptWidth, y, 1, 1, true);
}

void CL_AddChatCommands()
{
    CL_AddCommandOnce("chatmodepublic", CL_ChatModePublic_f, &s_chatModePublicCmd);
    CL_AddCommandOnce("chatmodeteam", CL_ChatModeTeam_f, &s_chatModeTeamCmd);
}

void CL_RemoveChatCommands()
{
    Cmd_RemoveCommand("chatmodepublic");
    Cmd_RemoveCommand("chatmodeteam");
}

// Counts the set bits by adding neighbouring groups of 1, 2, 4, 8 and then 16 bits in parallel.
// For 0xF0 the value goes to 0xA0, 0x40 and then 4, which the last two steps leave unchanged. Zero
// gives 0 and all ones give 32.
int Com_CountBits32(uint32_t value)
{
    value = (value & 0x55555555u) + ((value >> 1) & 0x55555555u);
    value = (value & 0x33333333u) + ((value >> 2) & 0x33333333u);
    value = (value & 0x0F0F0F0Fu) + ((value >> 4) & 0x0F0F0F0Fu);
    value = (value & 0x00FF00FFu) + ((value >> 8) & 0x00FF00FFu);
    return static_cast<int>((value & 0x0000FFFFu) + (value >> 16));
}
