/*
 * Draws the timed message windows (game messages, mini console, errors) and builds the kill and
 * revive lines printed to the obituary channel. A window is a ring of lines, each pointing to a
 * message that holds its start and end time. The draw entry points pack their settings into one
 * WindowDraw and pass it to DrawWindow, which drops expired lines and lays out the rest by mode.
 * Positions, scrolling and fading are computed afresh from the client's server time on each draw.
 * Two further helpers decide when typewriter sounds are due, based on the time of the last one.
 */
#include "client/cl_gamemsg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "client/cl_console.h"
#include "client/cl_keyevents.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "demo/demo.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_rendercmds_2d.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "ui/ui_fonts.h"
#include "ui/ui_text.h"
#include "universal/assertive.h"

namespace {

// Bits that can be combined. The checkpoint, completed and failed bits select a glow colour, which
// takes effect only with the typewriter glow bit; the plain glow bit applies to lines without
// typewriter effect.
enum : uint32_t {
    LINE_FLAG_TYPEWRITER = 1,
    LINE_FLAG_COMPLETED = 4,
    LINE_FLAG_FAILED = 8,
    LINE_FLAG_CHECKPOINT = 16,
    LINE_FLAG_GLOW = 32,
    LINE_FLAG_TYPEWRITER_GLOW = 64,
};

enum : int {
    OBITUARY_LINE_SIZE = 1024,
    // The movement type that lets the windows draw while the HUD is hidden.
    PM_MSGWINDOW_TYPE = 6,
    // In units where 48 is text scale 1, so the mini console and error lines draw at a quarter of
    // that.
    MINICON_CHAR_HEIGHT = 12,
    DEMO_FUTURE_SKIP_MS = 1000,
};

const dvar_t *Find(const char *name)
{
    return Dvar_FindByName(name);
}

// Without a client the time is 0, so callers need no check of their own.
int ClientServerTime(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    return cl ? cl->serverTime : 0;
}

// Null for a bad client number or before the console is set up; every caller tests for it.
MessageBuffer *Buffer(int localClientNum)
{
    if (localClientNum < 0 || localClientNum >= MAX_LOCAL_CLIENTS || !con.initialized)
        return nullptr;
    return &con.messageBuffer[localClientNum];
}

// The HUD draws the windows unless the menus cover it, or the player's movement type asks for
// them regardless.
bool WindowsShown(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (cl && cl->snap.ps.pm_type == PM_MSGWINDOW_TYPE)
        return true;
    return Dvar_GetBoolOr(cl_hudDrawsBehindUI, true) || !(CL_GetLocalClientState(localClientNum)->keyCatchers & CATCH_UI) ||
           CL_LocalClient_DrawsHudWithUI(localClientNum);
}

// Counts k from the oldest line and wraps around the ring: with 5 lines and the first at 4, k 2 is
// slot 1. The window must have lineCount above 0, which DrawWindow checks.
const MessageLine &LineAt(const MessageWindow *msgwnd, int k)
{
    return msgwnd->lines[(msgwnd->firstLineIndex + k) % msgwnd->lineCount];
}

// The message index may run past the ring, which has as many messages as lines: index 12 of 5 is
// message 2.
const Message &MessageOf(const MessageWindow *msgwnd, const MessageLine &line)
{
    return msgwnd->messages[line.messageIndex % static_cast<uint32_t>(msgwnd->lineCount)];
}

// The end time itself already counts as ended.
bool Ended(const Message &message, int now)
{
    return now - message.endTime >= 0;
}

// During demo playback a message can lie ahead of the clock; one more than a second ahead is held
// back.
bool SkippedInDemo(const Message &message, int now)
{
    return Demo_IsPlaying() && message.startTime - now > DEMO_FUTURE_SKIP_MS;
}

// Stops at the first line still alive. A newer line that ends sooner stays in the ring until the
// older ones go, which is why the drawing code tests Ended again.
void DropExpiredLines(MessageWindow *msgwnd, int now)
{
    while (msgwnd->activeLineCount > 0 && Ended(MessageOf(msgwnd, LineAt(msgwnd, 0)), now)) {
        msgwnd->firstLineIndex = (msgwnd->firstLineIndex + 1) % msgwnd->lineCount;
        --msgwnd->activeLineCount;
    }
}

void PlayLocalSound(int localClientNum, const char *alias)
{
    // The client number's low two bits go in at bit 17, where the constant has no bits set.
    SND_Play(alias, 0, 1.0f, (static_cast<uint32_t>(localClientNum) & 3) << 17 | 0x80FFF, nullptr, nullptr, false);
}

// The glow colour of a typewriter line by its kind: checkpoint, else completed, else failed, else
// updated.
void TypewriterGlowColor(uint32_t flags, float glow[4])
{
    const dvar_t *dvar = (flags & LINE_FLAG_CHECKPOINT) ? con_typewriterColorGlowCheckpoint
                         : (flags & LINE_FLAG_COMPLETED) ? con_typewriterColorGlowCompleted
                         : (flags & LINE_FLAG_FAILED)    ? con_typewriterColorGlowFailed
                                                         : con_typewriterColorGlowUpdated;
    // Without the dvar the caller's glow stays as it was; DrawLine passes zeros.
    if (dvar)
        Dvar_GetVec4(dvar, glow);
}

void TypewriterSound(int localClientNum, const MessageWindow *msgwnd, MessageLine &line, int now)
{
    const int printSpeed = Dvar_GetIntOr(con_typewriterPrintSpeed, 40);
    // A speed of 0 or less must leave here, because the code below divides by it.
    if (!Dvar_GetBoolOr(con_typewriterEnabledSounds, false) || printSpeed <= 0)
        return;
    const int elapsed = now - line.typingStartTime;
    const int typingTime = Con_LineVisibleCharCount(msgwnd, line) * printSpeed;
    // A sound is due when the last one is older than the latest whole letter. At speed 40 with 130
    // ms gone, that letter began at 120: a last sound at 90 plays a new one, and the next is due
    // at 160. Letters missed between two frames share one sound.
    if (elapsed <= typingTime && line.lastTypingSoundTime - line.typingStartTime < printSpeed * (elapsed / printSpeed)) {
        PlayLocalSound(localClientNum, "uin_typewriter");
        line.lastTypingSoundTime = now;
    }
}

// The settings all lines of one draw share. The time is taken once, so lines in the same frame
// agree on fading and scrolling.
struct WindowDraw {
    MessageWindow *msgwnd;
    int localClientNum;
    const ScreenPlacement *placement;
    int x;
    int charHeight;
    int horzAlign;
    int vertAlign;
    const Font *font;
    const float *color;
    int textStyle;
    float scale;
    int textAlign;
    int now;
};

void DrawLine(const WindowDraw &d, MessageLine &line, int y, float alpha)
{
    const MessageWindow *msgwnd = d.msgwnd;
    const bool typewriter = (line.flags & LINE_FLAG_TYPEWRITER) != 0;
    // The line keeps its place in the window while it waits for its typing to begin.
    if (typewriter && d.now < line.typingStartTime)
        return;
    const Font *font = typewriter ? UI_GetFontHandle(d.placement, 1, 1.0f) : d.font;
    float x = static_cast<float>(d.x);
    float fy = static_cast<float>(y);
    // Height over 48 times the caller's scale, normalised for the font actually used, which for
    // typewriter lines is not the caller's.
    float xScale = R_NormalizedTextScale(font, static_cast<float>(d.charHeight) * 0.020833334f * d.scale);
    float yScale = xScale;
    const int width = R_ConsoleTextWidth(msgwnd->circBuffer, msgwnd->textBufSize, line.textBufPos, line.textBufSize, font);
    // The low two bits of textAlign align horizontally, 1 centring and 2 right-aligning; the next
    // two shift the line down by a full height (1) or half of it (2). A value of 4 therefore means
    // left-aligned and one height down.
    if ((d.textAlign & 3) == 1)
        x -= static_cast<float>(width) * xScale * 0.5f;
    else if ((d.textAlign & 3) == 2)
        x -= static_cast<float>(width) * xScale;
    const float height = static_cast<float>(R_TextHeight(font)) * yScale;
    if (((d.textAlign >> 2) & 3) == 1)
        fy += height;
    else if (((d.textAlign >> 2) & 3) == 2)
        fy += height * 0.5f;
    // Converts position and scale in place. The alignment has to come first, since its widths and
    // heights are in the units used before the conversion.
    ScrPlace_ApplyRect(d.placement, &x, &fy, &xScale, &yScale, d.horzAlign, d.vertAlign);
    // The alpha passed in already includes the window colour's own alpha, so it replaces that
    // component.
    float color[4] = {d.color[0], d.color[1], d.color[2], alpha};
    if (!typewriter) {
        // The client keeps no text glow colour of its own: a glowing line takes the glow variant
        // with none, so only its "^2" letters are highlighted.
        static const float kNoGlowColor[4] = {};
        if (line.flags & LINE_FLAG_GLOW)
            R_AddCmdDrawConsoleTextGlow(msgwnd->circBuffer, msgwnd->textBufSize, line.textBufPos, line.textBufSize,
                                        font, x, fy, xScale, yScale, color, d.textStyle, kNoGlowColor);
        else
            R_AddCmdDrawConsoleText(msgwnd->circBuffer, msgwnd->textBufSize, line.textBufPos, line.textBufSize, font,
                                    x, fy, xScale, yScale, color, d.textStyle);
        return;
    }
    TypewriterSound(d.localClientNum, msgwnd, line, d.now);
    // A glowing typewriter line takes the base colour and the glow colour of its kind.
    float glow[4] = {};
    const bool glowing = (line.flags & LINE_FLAG_TYPEWRITER_GLOW) != 0;
    if (glowing) {
        if (const dvar_t *base = Find("con_typewriterColorBase"))
            Dvar_GetVec3(base, color);
        // Overrides the message's fade: a glowing typewriter line disappears through the decay
        // times given to the draw command.
        color[3] = 1.0f;
        TypewriterGlowColor(line.flags, glow);
    }
    R_AddCmdDrawConsoleTextWithEffect(msgwnd->circBuffer, msgwnd->textBufSize, line.textBufPos, line.textBufSize,
                                      font, x, fy, xScale, yScale, color, d.textStyle, line.typingStartTime,
                                      Dvar_GetIntOr(con_typewriterPrintSpeed, 40),
                                      Dvar_GetIntOr(con_typewriterDecayStartTime, 4000),
                                      Dvar_GetIntOr(con_typewriterDecayDuration, 1000), glowing ? glow : nullptr);
}

int RoundToInt(float value)
{
    return static_cast<int>(std::lround(value));
}

void DrawOldToNew(const WindowDraw &d, int y, bool growsUp)
{
    MessageWindow *msgwnd = d.msgwnd;
    // Growing up, the first line sits one line height above y; growing down, it starts at y.
    int y0 = growsUp ? y - d.charHeight : y;
    for (int k = 0; k < msgwnd->activeLineCount; ++k) {
        MessageLine &line = msgwnd->lines[(msgwnd->firstLineIndex + k) % msgwnd->lineCount];
        const Message &message = MessageOf(msgwnd, line);
        // Leaves before the position advances, so a skipped line leaves no gap.
        if (SkippedInDemo(message, d.now) || Ended(message, d.now))
            continue;
        // In its last scrollTime milliseconds a line slides away and draws the following ones
        // along, because y0 carries the shift. With scrollTime 500, height 12 and 250 ms left, the
        // shift is 6. At the end it reaches a full line, so removing the line causes no jump.
        if (msgwnd->scrollTime > 0 && d.now > message.endTime - msgwnd->scrollTime) {
            const float t = static_cast<float>(d.now + msgwnd->scrollTime - message.endTime) /
                            static_cast<float>(msgwnd->scrollTime);
            const int shift = RoundToInt(t * static_cast<float>(d.charHeight));
            y0 += growsUp ? shift : -shift;
        }
        DrawLine(d, line, y0, Con_GetMessageAlpha(&message, msgwnd, d.now, false) * d.color[3]);
        y0 += growsUp ? -d.charHeight : d.charHeight;
    }
}

void DrawNewToOld(const WindowDraw &d, int y, bool growsUp)
{
    MessageWindow *msgwnd = d.msgwnd;
    int m = growsUp ? y : y - d.charHeight;
    // Adds up how far the newest lines still have to slide in, before anything is drawn, so that
    // the whole window moves together. With scrollTime 400, age 100 and height 16, t is 0.75 and
    // the start is displaced by 12; at age 400 nothing is left.
    for (int k = 0; k < msgwnd->activeLineCount; ++k) {
        const Message &message = MessageOf(msgwnd, LineAt(msgwnd, k));
        const int age = d.now - message.startTime;
        if (SkippedInDemo(message, d.now) || msgwnd->scrollTime <= 0 || age >= msgwnd->scrollTime)
            continue;
        const float t = std::clamp(1.0f - static_cast<float>(age) / static_cast<float>(msgwnd->scrollTime), 0.0f, 1.0f);
        const int shift = RoundToInt(t * static_cast<float>(d.charHeight));
        m += growsUp ? shift : -shift;
    }
    // From the newest line back to the oldest. The position moves on before the Ended test, so an
    // ended line still in the ring keeps its slot and the older ones do not jump.
    for (int k = msgwnd->activeLineCount - 1; k >= 0; --k) {
        MessageLine &line = msgwnd->lines[(msgwnd->firstLineIndex + k) % msgwnd->lineCount];
        const Message &message = MessageOf(msgwnd, line);
        m += growsUp ? -d.charHeight : d.charHeight;
        if (!Ended(message, d.now))
            DrawLine(d, line, m, Con_GetMessageAlpha(&message, msgwnd, d.now, true) * d.color[3]);
    }
}

void DrawWindow(const WindowDraw &d, int y, int mode)
{
    // The ring arithmetic divides by lineCount, so an empty window must stop here. A hidden window
    // also returns before its expired lines are dropped.
    if (!d.msgwnd || !d.msgwnd->lines || d.msgwnd->lineCount <= 0 || !WindowsShown(d.localClientNum))
        return;
    DropExpiredLines(d.msgwnd, d.now);
    switch (mode) {
    case MSGWND_MODE_OLD_TO_NEW_DOWN:
    case MSGWND_MODE_OLD_TO_NEW_UP:
        DrawOldToNew(d, y, mode == MSGWND_MODE_OLD_TO_NEW_UP);
        break;
    case MSGWND_MODE_NEW_TO_OLD_UP:
    case MSGWND_MODE_NEW_TO_OLD_DOWN:
        DrawNewToOld(d, y, mode == MSGWND_MODE_NEW_TO_OLD_UP);
        break;
    default:
        // A menu's owner-draw item names the mode: one the windows do not have draws nothing.
        break;
    }
}

int IconSizeByte(float size)
{
    // Packs a size into a byte from 32 to 143: 1.0 gives 32 + 16 = 48, anything up to 0.5 gives
    // 32. The byte is never 0, which would end the string in the middle of the escape.
    return std::clamp(static_cast<int>(std::lround(size * 32.0f)), 16, 127) + 16;
}

bool IsColorCode(char c)
{
    return c >= '0' && c <= '9';
}

// Appends text while it fits below the line's size.
bool Append(char *line, int &length, const char *text, int count)
{
    // All or nothing: text that does not fit with its terminator is left out whole, and line and
    // length stay as they were.
    if (count < 0 || length + count + 1 > OBITUARY_LINE_SIZE)
        return false;
    std::memcpy(line + length, text, count);
    length += count;
    line[length] = '\0';
    return true;
}

bool AppendText(char *line, int &length, const char *text)
{
    return Append(line, length, text, static_cast<int>(std::strlen(text)));
}

int ObituaryWidth()
{
    const int width = Dvar_GetIntOr(Find("cl_deathMessageWidth"), 0);
    // A width of 0, or no such dvar, means the console's visible width.
    return width ? width : con.visiblePixelWidth;
}

void PrintObituaryLine(int localClientNum, const char *line)
{
    Con_FlushPendingLine(localClientNum);
    Con_PrintText(localClientNum, CON_CHANNEL_OBITUARY, line, 0, ObituaryWidth(), 0);
}

} // namespace

bool Con_IsValidGameMessageWindow(int index)
{
    return index >= 0 && index < GAMEMSG_WINDOW_COUNT;
}

bool Con_IsGameMessageWindowActive(int localClientNum, int index)
{
    const MessageBuffer *buffer = Buffer(localClientNum);
    // The index is checked before it is used on the array. Expired lines still count until a draw
    // drops them.
    return Con_IsValidGameMessageWindow(index) && buffer && buffer->gamemsgWindows[index].activeLineCount > 0;
}

// Multiplies the fade-in by the fade-out, so a short message may be in both at once. With fadeOut
// 1000 and 250 ms left the factor is 0.25.
float Con_GetMessageAlpha(const Message *message, const MessageWindow *msgwnd, int now, bool scrollsIn)
{
    float alpha = 1.0f;
    const int left = message->endTime - now;
    if (msgwnd->fadeOut > 0 && left < msgwnd->fadeOut)
        alpha = static_cast<float>(left) / static_cast<float>(msgwnd->fadeOut);
    const int age = now - message->startTime;
    // A line that scrolls in stays invisible until the last fadeIn milliseconds of the scroll.
    // With scrollTime 500 and fadeIn 200, age 300 still gives 0 and age 400 gives 0.5. A fadeIn of
    // 0 never reaches the division, because every age below scrollTime takes the first branch.
    if (scrollsIn && msgwnd->fadeIn < msgwnd->scrollTime) {
        if (age < msgwnd->scrollTime) {
            if (age <= msgwnd->scrollTime - msgwnd->fadeIn)
                alpha = 0.0f;
            else
                alpha *= static_cast<float>(msgwnd->fadeIn + age - msgwnd->scrollTime) / static_cast<float>(msgwnd->fadeIn);
        }
    } else if (msgwnd->fadeIn > 0 && age < msgwnd->fadeIn) {
        alpha *= static_cast<float>(age) / static_cast<float>(msgwnd->fadeIn);
    }
    // A message past its end yields a negative fraction, which is cut to 0.
    return alpha <= 0.0f ? 0.0f : alpha;
}

void Con_DrawMessageWindow(MessageWindow *msgwnd, int localClientNum, int x, int y, int charHeight, int horzAlign,
                           int vertAlign, const Font *font, const float *color, int textStyle, float scale, int mode,
                           int textAlign)
{
    const WindowDraw d = {msgwnd, localClientNum, ScrPlace_GetView(localClientNum), x, charHeight, horzAlign,
                          vertAlign, font, color, textStyle, scale, textAlign, ClientServerTime(localClientNum)};
    DrawWindow(d, y, mode);
}

void Con_DrawGameMessageWindow(int localClientNum, int windowIndex, float x, float y, int horzAlign, int vertAlign,
                               const Font *font, float fontScale, const float *color, int textStyle, int textAlign,
                               int mode)
{
    // Non-finite numbers are refused because they are converted to integers below, which is
    // undefined for them.
    if (Dvar_GetIntOr(Find("cl_paused"), 0) || !Con_IsValidGameMessageWindow(windowIndex) || !std::isfinite(x) ||
        !std::isfinite(y) || !std::isfinite(fontScale))
        return;
    MessageBuffer *buffer = Buffer(localClientNum);
    if (!buffer)
        return;
    // Font scale to line height, 48 being scale 1: 0.5 gives 24. The clamp keeps the height
    // between 0 and 4800.
    const int charHeight = static_cast<int>(std::lround(std::clamp(fontScale, 0.0f, 100.0f) * 48.0f));
    Con_DrawMessageWindow(&buffer->gamemsgWindows[windowIndex], localClientNum, static_cast<int>(x),
                          static_cast<int>(y), charHeight, horzAlign, vertAlign, font, color, textStyle, 1.0f, mode,
                          textAlign);
}

void Con_DrawMiniConsole(int localClientNum, int x, int y, float alpha)
{
    MessageBuffer *buffer = Buffer(localClientNum);
    if (!buffer)
        return;
    // Remembers the line count of the last draw, since a change of the dvar empties the window.
    // Starting at -1, it makes the first draw with the default of 5 clear it as well.
    static int s_lastLines = -1;
    const int lines = Dvar_GetIntOr(con_miniconlines, 5);
    if (lines != s_lastLines) {
        s_lastLines = lines;
        Con_ClearWindow(&buffer->miniconWindow);
    }
    const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    // The font is that of the full screen; the lines are placed on the local client's view.
    const WindowDraw d = {&buffer->miniconWindow, localClientNum, ScrPlace_GetView(localClientNum), x,
                          MINICON_CHAR_HEIGHT, 1, 1, UI_GetFontHandle(&g_scrPlaceFull, 0, 1.0f), color, 3, 1.0f, 4,
                          ClientServerTime(localClientNum)};
    DrawWindow(d, y, MSGWND_MODE_OLD_TO_NEW_DOWN);
}

void Con_DrawErrors(int localClientNum, int x, int y, float alpha)
{
    MessageBuffer *buffer = Buffer(localClientNum);
    if (!buffer)
        return;
    const ScreenPlacement *view = ScrPlace_GetView(localClientNum);
    const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
    // Same layout as the mini console, but with UI font 1, chosen for the client's own view.
    const WindowDraw d = {&buffer->errorWindow, localClientNum, view, x, MINICON_CHAR_HEIGHT, 1, 1,
                          UI_GetFontHandle(view, 1, 1.0f), color, 3, 1.0f, 4, ClientServerTime(localClientNum)};
    DrawWindow(d, y, MSGWND_MODE_OLD_TO_NEW_DOWN);
}

// Appends a caret, 'H' or 'I' for a flipped icon, a byte each for width, height and name length,
// and then the name. Returns false with text untouched if the material has no name, a size is not
// a positive finite number, or the result would not fit.
bool CL_AppendIconEscape(char *text, int size, const Material *material, float width, float height, bool flip)
{
    if (!material || !material->info.name || !material->info.name[0] || !std::isfinite(width) || !std::isfinite(height) ||
        width <= 0.0f || height <= 0.0f)
        return false;
    const char *name = Material_GetName(material);
    const size_t nameLength = std::strlen(name);
    const size_t length = std::strlen(text);
    // The name length has to fit one byte. The sum covers the existing text, five header bytes,
    // the name and the terminator: 3 characters and a name of 8 need 17 bytes.
    if (nameLength >= 256 || length + 5 + nameLength + 1 > static_cast<size_t>(size))
        return false;
    char *out = text + length;
    *out++ = '^';
    *out++ = static_cast<char>('H' + (flip ? 1 : 0));
    *out++ = static_cast<char>(IconSizeByte(width));
    *out++ = static_cast<char>(IconSizeByte(height));
    *out++ = static_cast<char>(nameLength);
    std::memcpy(out, name, nameLength);
    out[nameLength] = '\0';
    return true;
}

void CL_ObituaryMessage(int localClientNum, const char *attackerName, char attackerColor, const char *victimName,
                        char victimColor, const Material *iconShader, float iconWidth, float iconHeight, bool flipIcon)
{
    // Names and colours come from the server's config strings.
    attackerName = attackerName ? attackerName : "";
    victimName = victimName ? victimName : "";
    // Anything but a digit becomes '7', so the caret before it always forms a complete colour
    // code.
    attackerColor = IsColorCode(attackerColor) ? attackerColor : '7';
    victimColor = IsColorCode(victimColor) ? victimColor : '7';
    if (Dvar_GetBoolOr(cl_noprint, false))
        return;
    char line[OBITUARY_LINE_SIZE] = {};
    int length = 0;
    // Without an attacker the line starts with the icon and gets the suicide text at its end.
    if (attackerName[0]) {
        const char prefix[2] = {'^', attackerColor};
        Append(line, length, prefix, 2);
        AppendText(line, length, attackerName);
        AppendText(line, length, "^7 ");
    }
    // The size passed is one short of the buffer, so the newline still fits directly after the
    // icon.
    CL_AppendIconEscape(line, OBITUARY_LINE_SIZE - 1, iconShader, iconWidth, iconHeight, flipIcon);
    // The icon is appended without touching length, so it is measured again. This is right even if
    // no icon was added.
    length = static_cast<int>(std::strlen(line));
    const char victim[3] = {' ', '^', victimColor};
    // These three bytes have no terminator, so they go through Append with a count and not through
    // AppendText.
    Append(line, length, victim, 3);
    AppendText(line, length, victimName);
    if (!attackerName[0]) {
        AppendText(line, length, " ");
        AppendText(line, length, UI_TranslateString("CGAME_QUAKE_SUICIDE"));
    }
    // The line always ends, even when a name had to be cut.
    if (!AppendText(line, length, "\n")) {
        // The newline fails only at length 1023. It then replaces the last character, at 1022, and
        // the terminator takes 1023.
        length = std::min(length, OBITUARY_LINE_SIZE - 2);
        line[length++] = '\n';
        line[length] = '\0';
    }
    PrintObituaryLine(localClientNum, line);
}

// Builds the icon followed by the text, with the same forced newline as the obituary; cl_noprint
// is not consulted here.
void CL_ReviveMessage(int localClientNum, const char *text, const Material *iconShader, float iconWidth,
                      float iconHeight, bool flipIcon)
{
    char line[OBITUARY_LINE_SIZE] = {};
    CL_AppendIconEscape(line, OBITUARY_LINE_SIZE - 1, iconShader, iconWidth, iconHeight, flipIcon);
    int length = static_cast<int>(std::strlen(line));
    AppendText(line, length, text ? text : "");
    if (!AppendText(line, length, "\n")) {
        length = std::min(length, OBITUARY_LINE_SIZE - 2);
        line[length++] = '\n';
        line[length] = '\0';
    }
    PrintObituaryLine(localClientNum, line);
}

// Plays a sound per typed letter, then a single one when the text begins to decay. The caller
// keeps lastSoundTime between frames, since it is the sole record of what has been played.
void CL_TypewriterPulseSound(int localClientNum, int now, int charCount, int startTime, int letterTime,
                             int decayStartTime, int *lastSoundTime)
{
    const int elapsed = now - startTime;
    if (elapsed < 0)
        return;
    // The letter time comes with the text's element: only the typing needs it above 0.
    const int64_t typingTime = static_cast<int64_t>(charCount) * letterTime;
    // Decay never starts before the typing is over: 20 letters of 50 ms take 1000, so a decay
    // start of 800 becomes 1000.
    const int64_t decay = std::max<int64_t>(decayStartTime, typingTime);
    if (elapsed > decay) {
        // True once per text: after the sound, the stored time lies beyond the decay start.
        if (*lastSoundTime - startTime < decay) {
            PlayLocalSound(localClientNum, "uin_pulse_text_delete");
            *lastSoundTime = now;
        }
    } else if (letterTime > 0 && elapsed < typingTime &&
               *lastSoundTime - startTime < letterTime * (elapsed / letterTime)) {
        PlayLocalSound(localClientNum, "uin_pulse_text_type");
        *lastSoundTime = now;
    }
}
