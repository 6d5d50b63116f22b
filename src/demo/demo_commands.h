#pragma once
// The demo system's console commands ("demo_" and the theater lobby's), registered once by the
// client start-up beside the demo dvars. Each checks its arguments and the demo state and prints
// its refusal before it does anything.

void Demo_RegisterCommands();

enum { DEMO_KEYBOARD_TITLE_SIZE = 256 };

// The on-screen keyboard "demo_keyboard" opened: its localized title, its default text (always
// empty) and the longest text it takes (0 when none); the segment it names (-1 when none).
const char *Demo_GetKeyboardTitle();
const char *Demo_GetKeyboardDefaultText();
int Demo_GetKeyboardMaxLength();
int Demo_GetKeyboardSegmentIndex();
void Demo_ResetKeyboard();
// The keyboard's end: the text names the segment, the clip or the screenshot, or goes to the file
// share, the custom game or the emblem, by the mode demo_keyboard opened it with; a cancelled or
// refused text shows errorText instead. The keyboard's state is cleared either way.
void Demo_KeyboardComplete(int localClientNum, const char *text, bool cancelled, const char *errorText);
