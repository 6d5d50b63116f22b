#pragma once
// One editable line of text with a cursor and horizontal scrolling: the console command line and
// the chat line. Typing, cursor keys, paste and the scroll that keeps the cursor in view.
#include <cstdint>

struct ScreenPlacement;

enum : int {
    FIELD_BUFFER_SIZE = 256,
    FIELD_MAX_CHARS = FIELD_BUFFER_SIZE - 1,
};

struct field_t {
    int32_t cursor; // byte index into buffer, 0..length
    int32_t scroll; // first byte shown, never below 0
    int32_t drawWidth; // characters shown from scroll; 0 draws as 256
    int32_t widthInPixels;
    float charHeight; // text scale is charHeight / 48
    int32_t fixedSize; // 1: console font at a fixed size
    char buffer[FIELD_BUFFER_SIZE];
};
static_assert(sizeof(field_t) == 280);
using EditField = field_t;

// True only when a paste inserted text.
bool Field_KeyDownEvent(field_t *field, int localClientNum, const ScreenPlacement *placement, int key);
// True when the text changed in a way the caller should note.
bool Field_CharEvent(int localClientNum, const ScreenPlacement *placement, field_t *field, int ch);
// True when the clipboard held text.
bool Field_Paste(int localClientNum, const ScreenPlacement *placement, field_t *field);
void Field_AdjustScroll(int localClientNum, const ScreenPlacement *placement, field_t *field);
void Field_Draw(int localClientNum, field_t *field, int x, int y, int horzAlign, int vertAlign, bool useFullPlacement);
void Field_DrawText(int localClientNum, const field_t *field, int x, int y, int horzAlign, int vertAlign,
                    const char *text, int drawLen, int cursorPos, bool useFullPlacement);

bool Key_GetOverstrikeMode(int localClientNum);
void Key_SetOverstrikeMode(int localClientNum, bool value);
