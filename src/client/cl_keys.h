#pragma once
// Key numbers 0..255 of a local client and their names: the name used in configuration text and
// the one shown to players (a localization reference, or a button glyph for gamepad and mouse
// keys). A dedicated server has no keyboard, so no key is ever down there.

enum : int {
    MAX_KEYS = 256,
};

// Fills the name tables; run once by the engine's start-up.
void Key_Init();

// The key number of a name: one character is that character's code, "0x" with two hex digits
// its value ('0'..'9' and 'a'..'f'; any other digit counts 0), otherwise the key whose name
// matches in any case. Null, empty or unknown text gives -1.
int Key_StringToKeynum(int localClientNum, const char *text);
// The name of a key number, in configuration form or, with display set, in display form. The
// one-character and hexadecimal names live in a buffer that the next call overwrites.
const char *Key_KeynumToString(int localClientNum, int keynum, bool display);
// The key's display name; with flag 0 its plain entry of the name table.
const char *Key_GetDisplayName(int localClientNum, int keynum, int flag);
// Gamepad keys: 1..6, 14..25 and 28..31.
bool Key_IsGamepadKey(int keynum);
// Whether the local client holds the key down (false for -1 and numbers outside 0..255).
bool Key_IsDown(int localClientNum, int keynum);
bool Key_IsDownByName(int localClientNum, const char *name);

#include <cstdint>

#include "client/cl_field.h"
#include "client/cl_input.h"
#include "qcommon/cmd.h"

enum : int {
    BIND_INDEX_COUNT = 2,
    // The first single command of the binding table; below it are press/release pairs.
    BIND_FIRST_SINGLE = 105,
    KEY_LOCAL_CLIENTS = 1,
};

// Key numbers the key handling tests by value.
enum : int {
    KEYNUM_TAB = 9,
    KEYNUM_ENTER = 13,
    KEYNUM_ESCAPE = 27,
    KEYNUM_SPACE = 32,
    KEYNUM_GRAVE = 96,
    KEYNUM_TILDE = 126,
    KEYNUM_BACKSPACE = 127,
    KEYNUM_UPARROW = 154,
    KEYNUM_DOWNARROW = 155,
    KEYNUM_LEFTARROW = 156,
    KEYNUM_RIGHTARROW = 157,
    KEYNUM_ALT = 158,
    KEYNUM_CTRL = 159,
    KEYNUM_SHIFT = 160,
    KEYNUM_INS = 161,
    KEYNUM_DEL = 162,
    KEYNUM_PGDN = 163,
    KEYNUM_PGUP = 164,
    KEYNUM_HOME = 165,
    KEYNUM_END = 166,
    KEYNUM_KP_UPARROW = 183,
    KEYNUM_KP_LEFTARROW = 185,
    KEYNUM_KP_RIGHTARROW = 187,
    KEYNUM_KP_DOWNARROW = 189,
    KEYNUM_KP_ENTER = 191,
    KEYNUM_KP_INS = 192,
    KEYNUM_MOUSE1 = 200,
    KEYNUM_MOUSE2 = 201,
    KEYNUM_MWHEELDOWN = 205,
    KEYNUM_MWHEELUP = 206,
    KEYNUM_AUX1 = 207,
};

struct KeyRecord {
    int32_t down;
    int32_t repeats; // down events since the key went down; 0 while up
    int32_t binding[BIND_INDEX_COUNT]; // binding numbers of slots 0 and 1; 0 = none
    const char *command; // free command text of slot 0 (shared string), used when binding[0] is 0
};

struct KeyboardState {
    field_t chatField;
    int32_t chatTeam;
    int32_t overstrike;
    int32_t anyKeyDown;
    KeyRecord keys[MAX_KEYS];
    int32_t modeKeyState; // the key decision under the client game's control mode
};

KeyboardState *Key_GetKeyboardState(int localClientNum);
// Registers a console command of the key and console code unless it is there already (the
// start-up runs again in one process).
void CL_AddCommandOnce(const char *name, xcommand_t function, cmd_function_t *record);

int Key_GetBinding(int localClientNum, int keynum, int slot);
void Key_SetBinding(int localClientNum, int keynum, int binding, int slot);
void Key_SetBindingForKeys(int localClientNum, const int keys[2], int binding, int slot);
int Key_SetCommandText(int localClientNum, int keynum, const char *text);
// The first binding number whose text equals the command in any case, or 0.
int Key_GetBindingIndex(const char *command);
const char *Key_GetBindingCommand(int binding);
// The slot-0 binding text, else the free command text (null when unbound).
const char *Key_GetBindingText(int localClientNum, int keynum);
int Key_GetKeysForBinding(int keys[2], int localClientNum, int binding, int slot, int gamepadOnly);
int Key_GetKeysForBindingNoPad(int keys[2], int localClientNum, int binding, int slot);
int Key_GetKeysForCommandText(int keys[2], int localClientNum, const char *command, int gamepadOnly);
// out is two 128-byte texts; the number of keys found.
int Key_GetBindingDisplayNames(int localClientNum, const char *command, char out[2][128], int gamepadOnly, int slot);
int Key_GetBindingDisplayNamesAny(int localClientNum, const char *command, char out[2][128], int slot);
int Key_GetBindingDisplayNamesGamepad(int localClientNum, const char *command, char out[2][128], int slot);
bool Key_IsCommandBound(int localClientNum, const char *command, int slot);
void Key_UpdateMustHaveBindings(int localClientNum);
// Releases every held key of the local client.
void Key_ClearStates(int localClientNum);
// Clears every binding of local client 0 and releases the command texts.
void Key_FreeBindings();
// Removes the binding commands and frees the bindings (process exit).
void Key_Shutdown();
// Rebuilds the key bindings of a local client for its current input device.
void CL_RebuildKeyBindings(int localClientNum);
// Binds a key to a command in binding set 0 or 1, or unbinds every key of the command there.
void Key_BindCommand(int localClientNum, int bindingSet, int key, const char *command);
void Key_UnbindCommand(int localClientNum, int bindingSet, const char *command);
// The number of keys (0..2) bound to the command in the binding set.
int Key_GetKeysForCommand(int localClientNum, int bindingSet, const char *command, int *keys);
// Runs a key's bound command: a binding number through the input code, other text as a command.
void CL_ButtonCommand(int localClientNum, const char *command, int key, float value);
