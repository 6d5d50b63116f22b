// Drawing of the console: its output window with the scroll bar, and the input box with the
// match hints under the command line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_keyevents.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/cmd.h"
#include "qcommon/com_buildinfo.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "stringed/stringed_hooks.h"
#include "universal/com_filenames.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"
#include "win32/win_critsect_scope.h"

namespace {

const float kPromptColor[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kNameColor[4] = {1.0f, 1.0f, 0.8f, 1.0f};
const float kValueColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kCommandColor[4] = {0.8f, 0.8f, 1.0f, 1.0f};
// The input box, hint box, window, bar and slider colours from here on are fallbacks handed to
// BoxColor, which replaces each component the matching dvar supplies in range.
const float kInputBoxColor[4] = {0.25f, 0.25f, 0.2f, 1.0f};
const float kHintBoxColor[4] = {0.4f, 0.4f, 0.35f, 1.0f};
const float kWindowColor[4] = {0.35f, 0.35f, 0.3f, 0.75f};
const float kBarColor[4] = {1.0f, 1.0f, 0.95f, 0.6f};
const float kSliderColor[4] = {0.15f, 0.15f, 0.1f, 0.6f};
const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// With more matches than this, Con_DrawInput shows a one-line notice with the count instead of
// listing the names.
const int kMaxMatchesShown = 24;

// The pen shared by the input box and hint helpers. y is the top of the current line, so text is
// drawn at y + fontHeight; leftX is the column that Con_NextHintLine returns x to. Con_DrawInput
// sets all four fields each time before any helper runs, and later steps depend on where earlier
// ones left the pen.
struct DrawCursor {
    float x;
    float y;
    float leftX;
    int fontHeight;
};
DrawCursor s_draw;

// A colour dvar's value, checked: a component that is not finite or out of 0..1 keeps the default.
struct BoxColor {
    float rgba[4];
    // The fallback is copied first, so a null dvar leaves it whole and a bad component is replaced
    // alone: a dvar of (0.5, 2, 0.1, 1) over kHintBoxColor gives (0.5, 0.4, 0.1, 1). Callers pass
    // the rgba of a temporary, which lives only until the end of that call expression, so the
    // pointer must not be kept.
    BoxColor(const dvar_t *dvar, const float *fallback)
    {
        std::memcpy(rgba, fallback, sizeof(rgba));
        if (!dvar)
            return;
        float value[4];
        Dvar_GetVec4(dvar, value);
        for (int i = 0; i < 4; ++i) {
            if (std::isfinite(value[i]) && value[i] >= 0.0f && value[i] <= 1.0f)
                rgba[i] = value[i];
        }
    }
};

// Fills the rectangle, then lays four 2 pixel edges at half brightness and the same alpha inside
// its bounds, so the border adds nothing to the size. A colour with alpha 0 draws neither fill nor
// border.
void Con_DrawBox(const float *color, float x, float y, float w, float h)
{
    if (color[3] == 0.0f)
        return;
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, color, nullptr);
    const float edge[4] = {color[0] * 0.5f, color[1] * 0.5f, color[2] * 0.5f, color[3]};
    CL_DrawStretchPicPhysical(x, y, 2.0f, h, 0.0f, 0.0f, 1.0f, 1.0f, edge, nullptr);
    CL_DrawStretchPicPhysical(x + w - 2.0f, y, 2.0f, h, 0.0f, 0.0f, 1.0f, 1.0f, edge, nullptr);
    CL_DrawStretchPicPhysical(x, y, w, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, edge, nullptr);
    CL_DrawStretchPicPhysical(x, y + h - 2.0f, w, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, edge, nullptr);
}

// Draws a box around lines that have yet to be written, so it must come before their text and
// needs their number in advance. It starts 6 pixels up and left of the pen and runs to the right
// screen edge; 2 lines of a 16 pixel font give a height of 2 * 16 + 12 = 44. The pen does not
// move.
void Con_DrawHintBox(const float *color, int lineCount)
{
    const float x = s_draw.x - 6.0f;
    const float y = s_draw.y - 6.0f;
    Con_DrawBox(color, x, y, con.screenMax[0] - x, static_cast<float>(lineCount * s_draw.fontHeight + 12));
}

// Moves the pen right by the text's width, so whatever is drawn next continues on the same line.
void Con_DrawInputPrompt(int localClientNum, const char *text, const float *color)
{
    const Font *font = Con_GetConsoleFont();
    CL_DrawTextPhysical(text, 0x7FFFFFFF, font, s_draw.x, s_draw.y + static_cast<float>(s_draw.fontHeight), 1.0f, 1.0f,
                        color, 0);
    s_draw.x += static_cast<float>(R_TextWidth(localClientNum, text, 0, font));
}

void Con_NextHintLine()
{
    s_draw.y += static_cast<float>(s_draw.fontHeight);
    s_draw.x = s_draw.leftX;
}

// The picked name with the typed part marked green, after the first word when it sets a dvar.
void Con_DrawAutoCompleteChoice(int localClientNum, bool isDvarCommand, const char *firstWord)
{
    char line[1024];
    line[0] = 0;
    if (isDvarCommand)
        std::snprintf(line, sizeof(line), "^2%s ", firstWord);
    const char *name = Con_GetAutoCompleteText();
    // For a dvar command the name being completed is the second word, so this reads the tokenized
    // arguments and has to run before Con_DrawInput pops them.
    const char *typed = isDvarCommand ? Cmd_Argv(1) : firstWord;
    const int typedLen = static_cast<int>(std::strlen(typed));
    // Here the typed text is one unbroken run, marked where it is first found: "max" in
    // "com_maxfps" becomes "com_^2max^7fps ". If nothing is typed or the run is not found, the
    // name is appended without marks. A missing dvar counts as this mode.
    if (!con_matchPrefixOnly || Dvar_GetBool(con_matchPrefixOnly)) {
        const char *at = typedLen ? I_stristr(name, typed) : nullptr;
        if (at) {
            char part[1024];
            std::snprintf(part, sizeof(part), "%.*s^2%.*s^7%s ", static_cast<int>(at - name), name, typedLen, at,
                          at + typedLen);
            I_strncat(line, sizeof(line), part);
        } else {
            I_strncat(line, sizeof(line), name);
        }
    } else {
        // Otherwise the typed letters may be scattered through the name, and each is paired with
        // the first later character that equals it, ignoring case. A colour code is written only
        // when the state changes: "cmf" in "com_maxfps" gives "^2c^7o^2m^7_max^2f^7ps^7 ".
        int matched = 0;
        bool green = false;
        for (const char *c = name; *c; ++c) {
            // The casts keep bytes above 127 from reaching tolower as negative values, for which
            // its behaviour is undefined.
            const bool next = matched < typedLen && std::tolower(static_cast<unsigned char>(*c)) ==
                                                        std::tolower(static_cast<unsigned char>(typed[matched]));
            if (next != green) {
                I_strncat(line, sizeof(line), next ? "^2" : "^7");
                green = next;
            }
            if (next)
                ++matched;
            const char one[2] = {*c, 0};
            I_strncat(line, sizeof(line), one);
        }
        I_strncat(line, sizeof(line), "^7 ");
    }
    const int visible = SEH_Utf8VisibleLength(line);
    if (visible > 0)
        Field_DrawText(localClientNum, &g_consoleField, static_cast<int>(s_draw.x), static_cast<int>(s_draw.y), 5, 5,
                       line, visible, static_cast<int>(std::strlen(line)), false);
}

// Callback run for the dvar names and then the command names. It repeats the match test because
// the enumeration is not filtered, and it advances the pen only for a match, so skipped names
// leave no gaps. A name that Dvar_FindVar knows gets a value column 200 pixels to the right; other
// names are drawn as commands.
void Con_DrawHintLine(void *, const char *name)
{
    if (!Con_IsMatch(name, Con_TokenizeInputText(), Con_InputTextLength()))
        return;
    char shown[25];
    I_strlcpy(shown, name, sizeof(shown));
    const Font *font = Con_GetConsoleFont();
    if (const dvar_t *dvar = Dvar_FindVar(name)) {
        CL_DrawTextPhysical(shown, 0x7FFFFFFF, font, s_draw.x, s_draw.y + static_cast<float>(s_draw.fontHeight), 1.0f,
                            1.0f, kNameColor, 0);
        char value[41];
        I_strlcpy(value, Dvar_DisplayableValue(dvar), sizeof(value));
        CL_DrawTextPhysical(value, 0x7FFFFFFF, font, s_draw.x + 200.0f, s_draw.y + static_cast<float>(s_draw.fontHeight),
                            1.0f, 1.0f, kValueColor, 0);
    } else {
        CL_DrawTextPhysical(shown, 0x7FFFFFFF, font, s_draw.x, s_draw.y + static_cast<float>(s_draw.fontHeight), 1.0f,
                            1.0f, kCommandColor, 0);
    }
    Con_NextHintLine();
}

const float kGreyColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float kDomainColor[4] = {0.8f, 0.8f, 1.0f, 1.0f};

// Draws at an offset from the pen without moving it, so several columns can share a line. Null
// text is drawn as empty. maxChars counts bytes without the terminator and is held to the buffer:
// 24 copies with size 25, while 1023 uses all 1,024 bytes.
void Con_DrawHintText(const char *text, int maxChars, float xOffset, const float *color)
{
    char shown[1024];
    I_strlcpy(shown, text ? text : "", maxChars + 1 < static_cast<int>(sizeof(shown)) ? maxChars + 1 : sizeof(shown));
    CL_DrawTextPhysical(shown, 0x7FFFFFFF, Con_GetConsoleFont(), s_draw.x + xOffset,
                        s_draw.y + static_cast<float>(s_draw.fontHeight), 1.0f, 1.0f, color, 0);
}

// Counts newlines plus one, so empty text is still one line and "a\nb" is two.
int Con_LineCount(const char *text)
{
    int lines = 1;
    for (const char *c = text; *c; ++c)
        lines += *c == '\n';
    return lines;
}

// Value, latched value, default, domain and description of one dvar.
void Con_DrawDvarDetails(const dvar_t *dvar)
{
    const bool latched = Dvar_HasLatchedValue(dvar);
    // The box is sized for the rows that follow: name and value, the latched value if there is
    // one, and the default. A new row needs these counts changed too.
    Con_DrawHintBox(BoxColor(con_inputHintBoxColor, kHintBoxColor).rgba, latched ? 3 : 2);
    Con_DrawHintText(dvar->name, 24, 0.0f, kNameColor);
    Con_DrawHintText(Dvar_DisplayableValue(dvar), 40, 200.0f, kValueColor);
    Con_NextHintLine();
    if (latched) {
        Con_DrawHintText("  latched value", 40, 0.0f, kGreyColor);
        Con_DrawHintText(Dvar_DisplayableLatchedValue(dvar), 40, 200.0f, kGreyColor);
        Con_NextHintLine();
    }
    Con_DrawHintText("  default", 40, 0.0f, kGreyColor);
    Con_DrawHintText(Dvar_DisplayableResetValue(dvar), 40, 200.0f, kGreyColor);
    Con_NextHintLine();
    // The second step leaves room between the two boxes, which each reach 6 pixels past their
    // text: with a 16 pixel font the gap is 16 - 12 = 4 pixels.
    Con_NextHintLine();
    char domain[1024];
    int domainLines = 0;
    Dvar_DomainToStringLines(dvar->type, dvar->domain, domain, sizeof(domain), &domainLines);
    const char *description = Dvar_GetDescription(dvar);
    const int descriptionLines = Con_LineCount(description ? description : "");
    Con_DrawHintBox(BoxColor(con_inputHintBoxColor, kHintBoxColor).rgba, descriptionLines + domainLines + 1);
    Con_DrawHintText(description ? description : "", 1023, 0.0f, kValueColor);
    // The description goes out in one call that does not move the pen, so the pen is moved past
    // all its lines here. Con_LineCount gives 1 for an empty description, which keeps a blank line
    // above the domain text.
    s_draw.y += static_cast<float>(descriptionLines * s_draw.fontHeight);
    Con_DrawHintText(domain, 1023, 0.0f, kDomainColor);
    Con_NextHintLine();
}

// The values that start with the line's second word, in a box under it: shown only when at most
// 16 match and their names fit 1,024 bytes.
void Con_DrawValueList(int localClientNum, const char *const *names, int count)
{
    // Reads the command line's tokenized arguments, so it must run before they are popped. An
    // empty second word shows nothing, since every value would match it.
    if (Cmd_Argc() != 2)
        return;
    const char *partial = Cmd_Argv(1);
    const int partialLen = static_cast<int>(std::strlen(partial));
    if (!partialLen)
        return;
    const int kMaxShown = 16;
    char store[1024];
    const char *shown[kMaxShown];
    int used = 0;
    int shownCount = 0;
    float widest = 0.0f;
    const Font *font = Con_GetConsoleFont();
    for (int i = 0; i < count; ++i) {
        if (!names[i] || I_strnicmp(names[i], partial, partialLen))
            continue;
        const int length = static_cast<int>(std::strlen(names[i]));
        // Too many matches abandon the whole list, not just the rest, and nothing has been drawn
        // by then. The size test uses the name with its extension, so the stripped copy is sure to
        // fit: "autoexec.cfg" must have 13 bytes free but then takes up only 9.
        if (shownCount == kMaxShown || used + length + 1 > static_cast<int>(sizeof(store)))
            return;
        Com_StripExtension(names[i], store + used);
        shown[shownCount++] = store + used;
        const float width = static_cast<float>(R_TextWidth(localClientNum, store + used, 0, font));
        widest = width > widest ? width : widest;
        used += static_cast<int>(std::strlen(store + used)) + 1;
    }
    if (!shownCount)
        return;
    // Only the pointers are sorted; the names stay where they were packed in store.
    std::sort(shown, shown + shownCount, [](const char *a, const char *b) { return I_stricmp(a, b) < 0; });
    // The box starts under the second word of the line.
    const char *line = g_consoleField.buffer;
    const char *second = std::strchr(line, ' ');
    while (second && *second == ' ')
        ++second;
    // The number of bytes in front of the second word, spaces included: 4 for "map mp". Measuring
    // that much text gives the word's column, counted from leftX, which Con_DrawInput has set just
    // behind the prompt.
    const int before = second ? static_cast<int>(second - line) : static_cast<int>(std::strlen(line));
    const float x0 = s_draw.leftX + static_cast<float>(R_TextWidth(localClientNum, line, before, font)) - 6.0f;
    // Measured from the top of the screen and not from the pen, so the list sits right under the
    // typed line even after detail boxes have moved the pen down.
    const float y0 = con.screenMin[1] + static_cast<float>(s_draw.fontHeight) + 6.0f;
    Con_DrawBox(BoxColor(con_inputHintBoxColor, kHintBoxColor).rgba, x0, y0, widest + 12.0f,
                static_cast<float>(shownCount * s_draw.fontHeight + 12));
    // Moves the shared left margin too, so that Con_NextHintLine returns to this box's column. It
    // is not put back; Con_DrawInput sets it again on its next run.
    s_draw.leftX = x0 + 6.0f;
    s_draw.x = s_draw.leftX;
    s_draw.y = y0 + 6.0f;
    for (int i = 0; i < shownCount; ++i) {
        Con_DrawHintText(shown[i], 255, 0.0f, kDomainColor);
        Con_NextHintLine();
    }
}

// Details of the names that match: every dvar's, and a command's name.
void Con_DrawDetailLine(void *, const char *name)
{
    if (!Con_IsMatch(name, Con_TokenizeInputText(), Con_InputTextLength()))
        return;
    // With an exact match only the name typed in full is shown.
    if (Con_HasExactMatchForDraw() && I_stricmp(name, Con_TokenizeInputText()) != 0)
        return;
    if (const dvar_t *dvar = Dvar_FindVar(name)) {
        Con_DrawDvarDetails(dvar);
        if (dvar->type == DVAR_TYPE_ENUM)
            Con_DrawValueList(0, dvar->domain.enumeration.strings, dvar->domain.enumeration.stringCount);
        return;
    }
    Con_DrawHintBox(BoxColor(con_inputHintBoxColor, kHintBoxColor).rgba, 1);
    Con_DrawHintText(name, 1023, 0.0f, kCommandColor);
    Con_NextHintLine();
    if (Cmd_Argc() == 2) {
        int count = 0;
        const char **list = Cmd_GetAutoCompleteFileList(name, &count, 0);
        if (list) {
            Con_DrawValueList(0, list, count);
            // The list belongs to this function and is freed whether or not Con_DrawValueList
            // chose to draw it.
            Sys_FreeFileList(list);
        }
    }
}

void Con_DrawOutputText(float x, float y)
{
    const MessageWindow &wnd = con.consoleWindow;
    // A window without lines has to stop here, because lineCount is the divisor of the ring index
    // below.
    if (!con.fontHeight || !wnd.lineCount)
        return;
    // displayLineOffset is the line just past the bottom one shown, counted from the oldest. When
    // fewer lines exist than fit, the text is pushed down to rest on the bottom: with 20 visible
    // lines and an offset of 5, first is -15, so y moves down 15 lines and 5 lines are drawn.
    int first = con.displayLineOffset - con.visibleLineCount;
    int count = con.visibleLineCount;
    if (first < 0) {
        count = con.displayLineOffset;
        y += static_cast<float>(-first * con.fontHeight);
        first = 0;
    }
    for (int i = 0; i < count; ++i) {
        const MessageLine &line = wnd.lines[(wnd.firstLineIndex + first + i) % wnd.lineCount];
        y += static_cast<float>(con.fontHeight);
        char text[CON_TEXT_LINE_SIZE + 1];
        const int size = line.textBufSize < CON_TEXT_LINE_SIZE ? line.textBufSize : CON_TEXT_LINE_SIZE;
        // A line may run past the end of the circular buffer, so it is copied out byte by byte
        // before drawing. The mask works only if textBufSize is a power of two: with 32768, a 4
        // byte line at 32766 reads 32766, 32767, 0 and 1.
        for (int k = 0; k < size; ++k)
            text[k] = wnd.circBuffer[(line.textBufPos + k) & (wnd.textBufSize - 1)];
        text[size] = 0;
        CL_DrawTextPhysical(text, 0x7FFFFFFF, Con_GetConsoleFont(), x, y, 1.0f, 1.0f, kWhite, 0);
    }
}

void Con_DrawOutputScrollBar(float x, float y, float w, float h)
{
    const float barX = x + w - 10.0f;
    Con_DrawBox(BoxColor(con_outputBarColor, kBarColor).rgba, barX, y, 10.0f, h);
    const int active = con.consoleWindow.activeLineCount;
    // When everything fits, the slider fills the bar. Leaving here also keeps the division below
    // from having a zero or negative divisor.
    if (active <= con.visibleLineCount) {
        Con_DrawBox(BoxColor(con_outputSliderColor, kSliderColor).rgba, barX, y, 10.0f, h);
        return;
    }
    // f is one over the number of lines that can be scrolled. With 84 active lines, 20 visible and
    // a bar of 384 pixels, f is 1/64 and the slider is 20/64 * 384 = 120 pixels high; an offset of
    // 52 gives position 0.5, so it starts (384 - 120) * 0.5 = 132 pixels down.
    const float f = 1.0f / static_cast<float>(active - con.visibleLineCount);
    float position = static_cast<float>(con.displayLineOffset - con.visibleLineCount) * f;
    // The offset can be smaller than the visible line count, which would otherwise put the slider
    // above the bar.
    position = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
    float sliderHeight = std::ceil(static_cast<float>(con.visibleLineCount) * f * h);
    if (sliderHeight < 10.0f)
        sliderHeight = 10.0f;
    Con_DrawBox(BoxColor(con_outputSliderColor, kSliderColor).rgba, barX, y + (h - sliderHeight) * position, 10.0f, sliderHeight);
}

// Leaves the top 32 pixels to the input line. The background goes first and the contents are then
// inset by 6 pixels on each side, with the build text at the bottom left and the scroll bar at the
// right.
void Con_DrawOutputWindow()
{
    float x = con.screenMin[0];
    float y = con.screenMin[1] + 32.0f;
    float w = con.screenMax[0] - con.screenMin[0];
    float h = con.screenMax[1] - con.screenMin[1] - 32.0f;
    Con_DrawBox(BoxColor(con_outputWindowColor, kWindowColor).rgba, x, y, w, h);
    x += 6.0f;
    y += 6.0f;
    h -= 12.0f;
    char version[64];
    std::snprintf(version, sizeof(version), "Build %d %s", Com_GetBuildNumber(), "win-x86");
    const Font *font = Con_GetConsoleFont();
    CL_DrawTextPhysical(version, 0x7FFFFFFF, font, x, y + h - 16.0f + static_cast<float>(R_TextHeight(font)), 1.0f, 1.0f,
                        kYellow, 0);
    Con_DrawOutputScrollBar(x, y, w - 12.0f, h);
    Con_DrawOutputText(x, y);
}

} // namespace

void Con_DrawInput(int localClientNum)
{
    if (!Key_IsCatcherActive(localClientNum, CATCH_CONSOLE))
        return;
    char prompt[256];
    std::snprintf(prompt, sizeof(prompt), "%s.%s.%d: %s> ", "1", "0", Com_GetBuildNumber(), Com_GetBuildName());
    s_draw.fontHeight = R_TextHeight(Con_GetConsoleFont());
    s_draw.x = con.screenMin[0] + 6.0f;
    s_draw.y = con.screenMin[1] + 6.0f;
    s_draw.leftX = s_draw.x;
    Con_DrawHintBox(BoxColor(con_inputBoxColor, kInputBoxColor).rgba, 1);
    Con_DrawInputPrompt(localClientNum, prompt, kPromptColor);
    // The margin moves behind the prompt, so the hints line up with the typed text and the field
    // gets only the width that remains.
    s_draw.leftX = s_draw.x;
    g_consoleField.widthInPixels = static_cast<int>(con.screenMax[0] - 6.0f - s_draw.x);

    // Tokenizes the line as well as counting matches, and the helpers below read those arguments.
    // They must stay in place until the drawing is done, and every exit from here on has to pop
    // them exactly once.
    Con_UpdateMatches();
    const char *first = Cmd_Argc() > 0 ? Con_InputFirstWord() : "";
    // With a dvar command the second word names a dvar, so command names are left out of the hints
    // further down.
    const bool dvarCommand = Cmd_Argc() >= 2 && Con_IsDvarCommand(first);
    const int count = Con_GetMatchCount();
    // A negative choice means none is picked; the field is then drawn as typed.
    if (count && Con_GetAutoCompleteChoice() >= 0 && Con_GetAutoCompleteText()[0])
        Con_DrawAutoCompleteChoice(localClientNum, dvarCommand, first);
    else
        Field_Draw(localClientNum, &g_consoleField, static_cast<int>(s_draw.x), static_cast<int>(s_draw.y), 5, 5, false);
    if (!count || !Con_InputTextLength()) {
        Cmd_PopArgs();
        return;
    }

    // Two lines down, because one would put the hint box over the input box: both reach 6 pixels
    // beyond their text.
    s_draw.y += 2.0f * static_cast<float>(s_draw.fontHeight);
    s_draw.x = s_draw.leftX;
    if (count > kMaxMatchesShown) {
        Con_DrawHintBox(BoxColor(con_inputHintBoxColor, kHintBoxColor).rgba, 1);
        char notice[128];
        std::snprintf(notice, sizeof(notice),
                      "%i matches (too many to show here, press shift+tilde to open full console)", count);
        Con_DrawInputPrompt(localClientNum, notice, kNameColor);
    } else if (count == 1 || (Con_HasExactMatchForDraw() && Con_LineHasArguments())) {
        Dvar_ForEachNameWithArg(nullptr, Con_DrawDetailLine);
        if (!dvarCommand)
            Cmd_ForEachWithArg(nullptr, Con_DrawDetailLine);
    } else {
        // The box height comes from the earlier count, while the rows come from the callbacks' own
        // tests, so both must use the same matching rule and the same choice about commands.
        Con_DrawHintBox(BoxColor(con_inputHintBoxColor, kHintBoxColor).rgba, count);
        Dvar_ForEachNameWithArg(nullptr, Con_DrawHintLine);
        if (!dvarCommand)
            Cmd_ForEachWithArg(nullptr, Con_DrawHintLine);
    }
    Cmd_PopArgs();
}

// Flushes before drawing so that the windows are up to date for this frame. If the console does
// not hold the keys, the output window is also marked hidden, and the next opening starts with the
// input line alone.
void Con_DrawSolidConsole(int localClientNum)
{
    Con_FlushPendingLine(localClientNum);
    if (!Key_IsCatcherActive(localClientNum, CATCH_CONSOLE))
        con.outputVisible = false;
    else if (con.outputVisible)
        Con_DrawOutputWindow();
    Con_DrawInput(localClientNum);
}

void Con_DrawConsole(int localClientNum)
{
    // Comes first because the drawing below takes its screen bounds and line counts from con; it
    // runs even when the console is closed.
    Con_ComputeLayout();
    if (Key_IsCatcherActive(localClientNum, CATCH_CONSOLE))
        Con_DrawSolidConsole(localClientNum);
}
