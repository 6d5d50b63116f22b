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
