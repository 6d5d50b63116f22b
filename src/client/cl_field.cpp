/*
 * Edits and draws a single line of text held in a fixed buffer. Key events move the cursor or
 * delete, character events insert or erase, and a paste feeds the clipboard through the character
 * path byte by byte. Most edits end in Field_AdjustScroll, which measures the text and picks the
 * first byte shown and how much follows it. Field_Draw then cuts the buffer at that scroll
 * position and passes the piece on with a cursor relative to it. Overstrike mode is kept per local
 * client in the keyboard state, not in the field.
 */
#include "client/cl_field.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/com_utils.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_fonts.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_events.h"

namespace {

// This is 1/48, so a charHeight of 16 gives a text scale of about 0.333.
const float kTextScaleOfHeight = 0.020833334f;
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Stops at 255 even if the buffer has no terminator, so the result is always a valid index into
// it.
int Field_Length(const field_t *field)
{
    return static_cast<int>(strnlen(field->buffer, FIELD_MAX_CHARS));
}

bool Field_KeyHeld(int localClientNum, int key)
{
    return Key_GetKeyboardState(localClientNum)->keys[key].down != 0;
}

// The fixed-size fields' factor from virtual units; 1 while the placement scales are not set.
float Field_FixedScale(const ScreenPlacement *placement, int axis)
{
    // A null placement gives 1, and so does a zero, negative or non-finite quotient, such as one
    // from a divisor of 0. Callers can therefore multiply by the result without a check.
    const float divisor = s_scrPlaceHudScale * ScrPlace_GetScaleFactor();
    const float factor = placement ? placement->realToVirtualScale[axis] / divisor : 1.0f;
    return std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

// The font and text scale a field measures and draws with.
const Font *Field_Font(const ScreenPlacement *placement, const field_t *field, float *textScale)
{
    // The console font is scaled by the fixed-size factor before normalising; the UI font is
    // chosen by the scale itself and takes no such factor.
    float scale = field->charHeight * kTextScaleOfHeight;
    const Font *font;
    if (field->fixedSize) {
        font = Con_GetConsoleFont();
        scale *= Field_FixedScale(placement, 0);
    } else {
        font = UI_GetFontHandle(placement, 0, scale);
    }
    *textScale = R_NormalizedTextScale(font, scale);
    return font;
}

} // namespace

bool Key_GetOverstrikeMode(int localClientNum)
{
    return Key_GetKeyboardState(localClientNum)->overstrike != 0;
}

void Key_SetOverstrikeMode(int localClientNum, bool value)
{
    Key_GetKeyboardState(localClientNum)->overstrike = value;
}

bool Field_KeyDownEvent(field_t *field, int localClientNum, const ScreenPlacement *placement, int key)
{
    const int length = Field_Length(field);
    const bool ctrl = Field_KeyHeld(localClientNum, KEYNUM_CTRL);
    const bool shift = Field_KeyHeld(localClientNum, KEYNUM_SHIFT);
    // Tested before the other keys, because Insert without shift toggles overstrike further down.
    if ((key == KEYNUM_INS || key == KEYNUM_KP_INS) && shift)
        return Field_Paste(localClientNum, placement, field);
    // Removes the character under the cursor. The count takes the terminator along: in "abcd" with
    // the cursor at 1, the three bytes "cd" and the null move down.
    if (key == KEYNUM_DEL) {
        if (field->cursor < length)
            std::memmove(field->buffer + field->cursor, field->buffer + field->cursor + 1, length - field->cursor);
    } else if (key == KEYNUM_RIGHTARROW) {
        if (field->cursor < length)
            ++field->cursor;
        // With ctrl the cursor skips the rest of the word and then the separators, stopping at the
        // next word. In "ab, cd" it goes from 0 to 4.
        if (ctrl) {
            while (field->cursor < length && std::isalnum(static_cast<unsigned char>(field->buffer[field->cursor])))
                ++field->cursor;
            while (field->cursor < length && !std::isalnum(static_cast<unsigned char>(field->buffer[field->cursor])))
                ++field->cursor;
        }
    } else if (key == KEYNUM_LEFTARROW) {
        if (field->cursor > 0)
            --field->cursor;
        // Ctrl goes on to the start of the word. In "ab cd" it goes from 5 to 3, and a second
        // press goes from 3 over the space to 0.
        if (ctrl) {
            while (field->cursor > 0 && std::isalnum(static_cast<unsigned char>(field->buffer[field->cursor - 1])))
                --field->cursor;
        }
        if (field->cursor < field->scroll)
            field->scroll = field->cursor;
    } else if (key == KEYNUM_HOME || (ctrl && std::tolower(key) == 'a')) {
        field->cursor = 0;
    } else if (key == KEYNUM_END || (ctrl && std::tolower(key) == 'e')) {
        field->cursor = length;
    } else if (key == KEYNUM_INS) {
        Key_SetOverstrikeMode(localClientNum, !Key_GetOverstrikeMode(localClientNum));
    }
    // Reached by unhandled keys too, so scroll and drawWidth are refreshed on any key but the
    // paste, which does it per character.
    Field_AdjustScroll(localClientNum, placement, field);
    return false;
}

bool Field_CharEvent(int localClientNum, const ScreenPlacement *placement, field_t *field, int ch)
{
    const int length = Field_Length(field);
    // The cursor is ours, but keep it inside the text whatever a caller stored.
    if (field->cursor < 0 || field->cursor > length)
        field->cursor = length;
    bool result;
    // The codes below 32 are ASCII control characters: ctrl with the letter of that position in
    // the alphabet, so 22 is ctrl+V, 3 is ctrl+C, 1 is ctrl+A and 5 is ctrl+E. Code 8 is
    // backspace.
    if (ch == 22) {
        return Field_Paste(localClientNum, placement, field);
    } else if (ch == 3) {
        Field_Clear(field);
        result = true;
    } else if (ch == 8) {
        result = field->cursor > 0;
        if (result) {
            // The extra byte is the terminator. In "abcd" with the cursor at 2, three bytes move
            // from 2 to 1 and leave "acd". The cursor is lowered afterwards because the move is
            // computed from its old place.
            std::memmove(field->buffer + field->cursor - 1, field->buffer + field->cursor, length - field->cursor + 1);
            --field->cursor;
        }
    } else if (ch == 1) {
        field->cursor = 0;
        field->scroll = 0;
        return false;
    } else if (ch == 5) {
        field->cursor = length;
        result = false;
    } else if (ch >= 32 && ch <= 127) {
        // Checks the new character together with the one before it, so an escape sequence cannot
        // be completed by typing.
        if (field->cursor > 0) {
            const char pair[3] = {field->buffer[field->cursor - 1], static_cast<char>(ch), 0};
            if (I_IsEscapeSequence(pair))
                return false;
        }
        if (Key_GetOverstrikeMode(localClientNum)) {
            // Index 255 is kept for the terminator, so a cursor there has no character to
            // overwrite.
            if (field->cursor == FIELD_MAX_CHARS)
                return false;
            field->buffer[field->cursor] = static_cast<char>(ch);
        } else {
            if (length >= FIELD_MAX_CHARS)
                return false;
            // Opens a gap of one byte and shifts the terminator too. With the largest length
            // allowed here, 254, the terminator lands on 255, the last byte.
            std::memmove(field->buffer + field->cursor + 1, field->buffer + field->cursor, length - field->cursor + 1);
            field->buffer[field->cursor] = static_cast<char>(ch);
        }
        ++field->cursor;
        // Here length is still the old one. Overstriking at the end of the text has just replaced
        // the terminator, so a new one is written behind the character.
        if (field->cursor > length)
            field->buffer[field->cursor] = 0;
        result = true;
    } else {
        return false;
    }
    Field_AdjustScroll(localClientNum, placement, field);
    return result;
}

bool Field_Paste(int localClientNum, const ScreenPlacement *placement, field_t *field)
{
    char *text = Sys_GetClipboardData();
    if (!text)
        return false;
    // Each byte obeys the rules of typing: line breaks are dropped, and once the field is full the
    // rest is refused while the paste still returns true.
    for (const char *c = text; *c; ++c)
        Field_CharEvent(localClientNum, placement, field, static_cast<unsigned char>(*c));
    Sys_FreeClipboardData(text);
    return true;
}

void Field_AdjustScroll(int localClientNum, const ScreenPlacement *placement, field_t *field)
{
    const int length = Field_Length(field);
    if (field->cursor < 0 || field->cursor > length)
        field->cursor = length;
    // The scroll never starts beyond the cursor, which the width loops below rely on.
    if (field->scroll < 0 || field->scroll > field->cursor)
        field->scroll = field->cursor;
    float textScale = 1.0f;
    const Font *font = Field_Font(placement, field, &textScale);
    float width = static_cast<float>(field->widthInPixels);
    if (field->fixedSize)
        width *= Field_FixedScale(placement, 1);
    // Pixel widths of the text before each byte, measured once: colour codes take no room.
    float before[FIELD_BUFFER_SIZE + 1];
    // Running sums, so the width of any stretch is one subtraction. If a and b are 8 pixels wide
    // each, "^1ab" gives 0, 0, 0, 8, 16.
    before[0] = 0.0f;
    for (int i = 0; i < length;) {
        if (field->buffer[i] == '^' && i + 1 < length && field->buffer[i + 1] != '^') {
            before[i + 1] = before[i];
            before[i + 2] = before[i];
            i += 2;
            continue;
        }
        const char one[2] = {field->buffer[i], 0};
        before[i + 1] = before[i] + static_cast<float>(R_TextWidth(localClientNum, one, 0, font)) * textScale;
        ++i;
    }
    auto widthFrom = [&](int pos) { return before[length] - before[pos]; };
    // The whole text fits, so it is shown from its start and the visible length can serve as
    // drawWidth.
    if (width > widthFrom(0)) {
        field->scroll = 0;
        field->drawWidth = SEH_Utf8VisibleLength(field->buffer);
        return;
    }
    if (width > 0.0f) {
        // Pulls hidden text back in after a deletion so that no room is wasted on the right. With
        // 8 characters of 10 pixels, width 50 and scroll 6, it stops at 4, since a tail from 3
        // would be 50 and no longer below the width.
        while (field->scroll > 0 && widthFrom(field->scroll - 1) < width)
            --field->scroll;
    }
    // The text between scroll and cursor must fit; the scroll never passes the cursor, so a
    // field with no width ends with the cursor at its left edge.
    for (;;) {
        // The distance from the left edge to the cursor. With 10-pixel characters, width 50,
        // cursor 12 and scroll 0, the scroll climbs to 8, where the distance is 40.
        const float d = widthFrom(field->scroll) - widthFrom(field->cursor);
        if (d < 0.0f) {
            if (field->scroll > 0) {
                --field->scroll;
                continue;
            }
            break;
        }
        if (d >= width && field->scroll < field->cursor) {
            ++field->scroll;
            continue;
        }
        break;
    }
    // Starts with the text up to the cursor and adds what still fits to its right. In the case of
    // cursor 12 and scroll 8 it stays at 4, because a fifth character would make exactly 50.
    field->drawWidth = field->cursor - field->scroll;
    if (width > 0.0f) {
        const int rest = length - field->scroll;
        while (field->drawWidth < rest && before[field->scroll + field->drawWidth + 1] - before[field->scroll] < width)
            ++field->drawWidth;
    }
}

void Field_Draw(int localClientNum, field_t *field, int x, int y, int horzAlign, int vertAlign, bool useFullPlacement)
{
    if (field->drawWidth == 0)
        field->drawWidth = FIELD_BUFFER_SIZE;
    ASSERT_MSG(field->scroll >= 0, "(edit->scroll) = %i", field->scroll);
    if (field->scroll < 0 || field->scroll >= FIELD_BUFFER_SIZE)
        field->scroll = 0;
    char text[1024];
    // At most 256 bytes, well within text; a scroll of 200 copies 56. The terminator added after
    // them bounds the string whatever the buffer held.
    const int copy = FIELD_BUFFER_SIZE - field->scroll;
    std::memcpy(text, field->buffer + field->scroll, copy);
    text[copy] = 0;
    if (field->drawWidth > 0)
        Field_DrawText(localClientNum, field, x, y, horzAlign, vertAlign, text, field->drawWidth,
                       field->cursor - field->scroll, useFullPlacement);
}

void Field_DrawText(int localClientNum, const field_t *field, int x, int y, int horzAlign, int vertAlign,
                    const char *text, int drawLen, int cursorPos, bool useFullPlacement)
{
    ASSERT_MSG(drawLen > 0, "%s", "(drawLen > 0)");
    if (drawLen <= 0)
        return;
    const ScreenPlacement *placement = useFullPlacement ? &g_scrPlaceFull : ScrPlace_GetView(localClientNum);
    const char cursorChar = Key_GetOverstrikeMode(localClientNum) ? '_' : '|';
    const Font *font;
    float xScale = 1.0f;
    float yScale = 1.0f;
    int style = 0;
    // The console font keeps scale 1 and style 0 here; charHeight affects the UI font alone.
    if (field->fixedSize) {
        font = Con_GetConsoleFont();
    } else {
        const float scale = field->charHeight / 48.0f;
        font = UI_GetFontHandle(placement, 0, scale);
        const float t = R_NormalizedTextScale(font, scale);
        xScale = yScale = t;
        // Alignment 5 gets its scale multiplied out to real units per axis, so x and y may differ;
        // otherwise both stay equal.
        if (vertAlign == 5 && placement) {
            xScale = t * s_scrPlaceHudScale * ScrPlace_GetScaleFactor() * placement->virtualToRealScale[0];
            yScale = t * s_scrPlaceHudScale * ScrPlace_GetScaleFactor() * placement->virtualToRealScale[1];
        }
        style = 3;
    }
    // The placement maps the scale with the position; "noscale" leaves both as computed above.
    CL_DrawText3(placement, text, drawLen, font, static_cast<float>(x),
                 static_cast<float>(y) + static_cast<float>(R_TextHeight(font)) * yScale, horzAlign, vertAlign, xScale,
                 yScale, kWhite, style, cursorPos, cursorChar);
}
