// The console record, the message windows and the print path that wraps text into them.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/cl_console.h"
#include "client/cl_keyevents.h"
#include "client/cl_scrplace.h"
#include "client/con_channels.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "ui/ui_fonts.h"
#include "universal/assertive.h"
#include "universal/com_utf8.h"
#include "win32/win_critsect_scope.h"
#include "universal/com_zero_pages.h"

// Holds the storage of the windows and one shared pending line: textTempLine, with lineOffset as
// its length. The windows copy their text from that line, so it must stay intact until the last of
// them has been served.
Console con;

namespace {

// Null until Con_SetConsoleFont; the layout then has no lines and no width.
const Font *s_consoleFont;
// Set while Con_PrintToWindows runs. A print made from inside a print returns at once instead of
// changing the pending line under the outer one.
bool s_printingToWindows;
const dvar_t *s_gameMsgMsgTime[GAMEMSG_WINDOW_COUNT];
const dvar_t *s_gameMsgLineCount[GAMEMSG_WINDOW_COUNT];
const dvar_t *s_gameMsgScrollTime[GAMEMSG_WINDOW_COUNT];
const dvar_t *s_gameMsgFadeInTime[GAMEMSG_WINDOW_COUNT];
const dvar_t *s_gameMsgFadeOutTime[GAMEMSG_WINDOW_COUNT];
const dvar_t *s_gameMsgSplitscreenScale[GAMEMSG_WINDOW_COUNT];
const dvar_t *s_typewriterColorBase;
const dvar_t *cl_deathMessageWidth;

const float kFloatMax = 3.4028235e38f;
// Longest time a window keeps from a dvar; keeps the millisecond sums inside an int.
const int kMaxWindowTimeMs = 0x3FFFFFFF;

// Relies on the game channels standing together in the enum, from GAMENOTIFY to SUBTITLE. Their
// text is measured with the HUD font, and its last line is finished at the end of the print
// instead of staying pending.
bool Con_IsWrappedGameChannel(conChannel_t channel)
{
    return channel >= CON_CHANNEL_GAMENOTIFY && channel <= CON_CHANNEL_SUBTITLE;
}

// 0.25 gives 250. Zero, negative and non-finite values give 0, and a missing dvar gives the
// fallback. The limit is tested as a float before the cast, because converting a float beyond the
// int range is undefined; a product that overflows to infinity ends at the limit too.
int Con_SecondsToMs(const dvar_t *dvar, float fallback)
{
    const float seconds = dvar ? Dvar_GetFloat(dvar) : fallback;
    if (!std::isfinite(seconds) || seconds <= 0.0f)
        return 0;
    const float ms = std::round(seconds * 1000.0f);
    return ms >= static_cast<float>(kMaxWindowTimeMs) ? kMaxWindowTimeMs : static_cast<int>(ms);
}

// Without client globals the time is 0.
int Con_ServerTime(int localClientNum)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    return cl ? cl->serverTime : 0;
}

// The window keeps pointers to the caller's arrays and owns none of them. Lines and messages are
// both indexed modulo lineCount, so each array needs at least that many entries. The text size
// must be a power of two, because ring positions wrap with a mask of size - 1.
void Con_InitMessageWindow(MessageWindow *msgwnd, Message *messages, MessageLine *lines, char *circBuffer,
                           int lineCount, int padding, int textBufSize, int scrollTime, int fadeIn, int fadeOut)
{
    ASSERT_MSG(lineCount >= padding, "lineCount >= padding\n\t%i, %i", lineCount, padding);
    ASSERT((textBufSize & (textBufSize - 1)) == 0);
    msgwnd->lines = lines;
    msgwnd->messages = messages;
    msgwnd->circBuffer = circBuffer;
    msgwnd->textBufSize = textBufSize;
    msgwnd->lineCount = lineCount;
    msgwnd->padding = padding;
    msgwnd->scrollTime = scrollTime;
    msgwnd->fadeIn = fadeIn;
    msgwnd->fadeOut = fadeOut > 0 ? fadeOut : 1;
    msgwnd->textBufPos = 0;
    msgwnd->firstLineIndex = 0;
    msgwnd->activeLineCount = 0;
    msgwnd->messageIndex = 0;
}

void Con_InitMessageBuffer(int localClientNum)
{
    MessageBuffer &mb = con.messageBuffer[localClientNum];
    for (int i = 0; i < GAMEMSG_WINDOW_COUNT; ++i) {
        // The line count comes from the configuration; keep it within the storage.
        int lines = Dvar_GetIntOr(s_gameMsgLineCount[i], 4) + 3;
        // Three lines are added to the configured count and passed as padding below: 4 configured
        // lines give a window of 7, whose spare lines hold text that is fading out. The lower
        // bound keeps lineCount from falling under the padding.
        if (lines < 3)
            lines = 3;
        if (lines > GAMEMSG_LINE_STORAGE)
            lines = GAMEMSG_LINE_STORAGE;
        Con_InitMessageWindow(&mb.gamemsgWindows[i], mb.gamemsgMessages[i], mb.gamemsgLines[i], mb.gamemsgText[i],
                              lines, 3, GAMEMSG_TEXT_SIZE, Con_SecondsToMs(s_gameMsgScrollTime[i], 0.25f),
                              Con_SecondsToMs(s_gameMsgFadeInTime[i], 0.25f),
                              Con_SecondsToMs(s_gameMsgFadeOutTime[i], 0.5f));
    }
    int miniconLines = Dvar_GetIntOr(con_miniconlines, 5);
    // At least one line is needed, since the count is used as a divisor for the ring indexes.
    if (miniconLines < 1)
        miniconLines = 1;
    if (miniconLines > MINICON_LINE_STORAGE)
        miniconLines = MINICON_LINE_STORAGE;
    // With a padding of 0 the early fade in Con_AddLineToWindow does not happen; a message here
    // keeps its full time unless its lines are pushed out.
    Con_InitMessageWindow(&mb.miniconWindow, mb.miniconMessages, mb.miniconLines, mb.miniconText, miniconLines, 0,
                          MINICON_TEXT_SIZE, 0, 0, 1);
    Con_InitMessageWindow(&mb.errorWindow, mb.errorMessages, mb.errorLines, mb.errorText, ERRORWND_LINE_COUNT, 0,
                          ERRORWND_TEXT_SIZE, 0, 1, 1);
}

void Con_RegisterWindowDvars()
{
    // These tables are indexed by window number and have four entries, so a larger
    // GAMEMSG_WINDOW_COUNT needs longer tables.
    static const float kMsgTime[4] = {5.0f, 3.0f, 5.0f, 0.0f};
    static const int kLineCount[4] = {4, 1, 7, 0};
    static const float kFadeIn[4] = {0.25f, 0.25f, 0.75f, 0.25f};
    static const float kFadeOut[4] = {0.5f, 0.01f, 0.5f, 0.5f};
    // Static, so the strings handed to the registration stay valid after this function returns.
    // The longest name, the splitscreen scale's, has 34 characters and fits in 40.
    static char names[GAMEMSG_WINDOW_COUNT][6][40];
    static char descriptions[GAMEMSG_WINDOW_COUNT][6][100];
    for (int i = 0; i < GAMEMSG_WINDOW_COUNT; ++i) {
        auto text = [&](int k, const char *nameFormat, const char *descFormat) {
            std::snprintf(names[i][k], sizeof(names[i][k]), nameFormat, i);
            std::snprintf(descriptions[i][k], sizeof(descriptions[i][k]), descFormat, i);
        };
        text(0, "con_gameMsgWindow%dMsgTime", "On screen time for game messages in seconds in game message window %d");
        text(1, "con_gameMsgWindow%dLineCount",
             "Maximum number of lines of text visible at once in game message window %d");
        text(2, "con_gameMsgWindow%dScrollTime",
             "Time to scroll messages when the oldest message is removed in game message window %d");
        text(3, "con_gameMsgWindow%dFadeInTime", "Time to fade in new messages in game message window %d");
        text(4, "con_gameMsgWindow%dFadeOutTime", "Time to fade out old messages in game message window %d");
        text(5, "con_gameMsgWindow%dSplitscreenScale", "Scaling of game message window %d in splitscreen");
        s_gameMsgMsgTime[i] = Dvar_RegisterFloat(names[i][0], kMsgTime[i], 0.0f, kFloatMax, DVAR_ARCHIVE, descriptions[i][0]);
        s_gameMsgLineCount[i] = Dvar_RegisterInt(names[i][1], kLineCount[i], 1, 9, DVAR_ARCHIVE, descriptions[i][1]);
        s_gameMsgScrollTime[i] = Dvar_RegisterFloat(names[i][2], 0.25f, 0.0f, kFloatMax, DVAR_ARCHIVE, descriptions[i][2]);
        s_gameMsgFadeInTime[i] = Dvar_RegisterFloat(names[i][3], kFadeIn[i], 0.0f, kFloatMax, DVAR_ARCHIVE, descriptions[i][3]);
        // The fade-out is the one time here with a minimum above zero: 0.01 seconds, or 10 ms.
        s_gameMsgFadeOutTime[i] =
            Dvar_RegisterFloat(names[i][4], kFadeOut[i], 0.01f, kFloatMax, DVAR_ARCHIVE, descriptions[i][4]);
        s_gameMsgSplitscreenScale[i] =
            Dvar_RegisterFloat(names[i][5], 1.5f, 0.0f, kFloatMax, DVAR_ARCHIVE, descriptions[i][5]);
    }
    s_typewriterColorBase = Dvar_RegisterVec3("con_typewriterColorBase", 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0x1000,
                                              "Base color of typewritten objective text.");
}

// The dvars come first because Con_InitMessageBuffer reads its line counts and times from them.
// The initialized flag is set last, and Con_Shutdown clears it with the rest of the record, so
// this can run again later.
void Con_OneTimeInit()
{
    Con_RegisterWindowDvars();
    Con_InitMessageWindow(&con.consoleWindow, con.consoleMessages, con.consoleLines, con.consoleText, CON_LINE_COUNT,
                          0, CON_TEXT_SIZE, 0, 1, 1);
    for (int i = 0; i < 1; ++i)
        Con_InitMessageBuffer(i);
    con.color[0] = con.color[1] = con.color[2] = con.color[3] = 1.0f;
    Con_ComputeLayout();
    con.initialized = 1;
}

bool Con_DeveloperOn()
{
    return developer && Dvar_GetInt(developer) != 0;
}

// The window of each destination in print order: console, mini console, the game windows, then
// the error window while developer is on.
template <class Fn> void Con_ForEachDestination(int localClientNum, conChannel_t channel, uint32_t flags,
                                                bool withConsole, Fn fn)
{
    // The numbers 3 to 6 are the four game message windows, as in Con_GetWindow.
    static const int kOrder[] = {CON_DEST_CONSOLE, CON_DEST_MINICON, 3, 4, 5, 6, CON_DEST_ERROR};
    for (int dest : kOrder) {
        if (dest == CON_DEST_CONSOLE && !withConsole)
            continue;
        if (dest == CON_DEST_ERROR && !Con_DeveloperOn())
            continue;
        if (!Con_IsChannelShown(dest, channel, static_cast<int>(flags)))
            continue;
        fn(dest, Con_GetWindow(dest, localClientNum));
    }
}

// Frees the oldest line by moving the ring's head. Its text is not touched; the space becomes free
// because the next line's textBufPos is now the limit for new text.
void Con_DropOldestLine(MessageWindow *msgwnd)
{
    ASSERT(msgwnd->activeLineCount > 0);
    if (msgwnd->activeLineCount <= 0)
        return;
    msgwnd->firstLineIndex = (msgwnd->firstLineIndex + 1) % msgwnd->lineCount;
    --msgwnd->activeLineCount;
    // Line numbers shift down by one, so the scroll position moves with them and a scrolled-back
    // view stays on the same text. It stops at the smaller of the visible and the active count:
    // with 20 visible and 99 left, 50 becomes 49 but 20 stays 20.
    if (msgwnd == &con.consoleWindow) {
        const int floor = con.visibleLineCount < msgwnd->activeLineCount ? con.visibleLineCount : msgwnd->activeLineCount;
        if (--con.displayLineOffset < floor)
            con.displayLineOffset = floor;
    }
}

// Counts what the reader sees: a colour code counts nothing and a multi-byte UTF-8 letter counts
// once, so "^3Hi" gives 2. A caret as the last byte counts as a character.
int Con_VisibleCharCount(const char *text, int length)
{
    int count = 0;
    int i = 0;
    while (i < length) {
        if (text[i] == '^' && i + 1 < length && (std::isdigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == 'F')) {
            i += 2;
            continue;
        }
        uint32_t letter = 0;
        const char *next = Com_UTF8DecodeChar(text + i, length - i, &letter);
        // Advances by at least one byte, so a byte the decoder can't use does not stop the loop.
        i += next > text + i ? static_cast<int>(next - (text + i)) : 1;
        ++count;
    }
    return count;
}

// Typed lines queue up: a line starts 250 ms from now or 150 ms after the previous typed line is
// done, whichever is later. At 40 ms a letter, a 20-letter line begun at 1000 gives 1000 + 150 +
// 800 = 1950; with now at 1200 the earliest would be 1450, so the new line starts at 1950.
void Con_StartTypewriter(MessageWindow *msgwnd, MessageLine *line, int now)
{
    const int speed = Dvar_GetIntOr(con_typewriterPrintSpeed, 40);
    const int earliest = now + 250;
    int64_t start = earliest;
    // Searches backwards for the newest typed line and stops there. The line being added is not
    // counted as active yet, so it does not find itself.
    for (int i = msgwnd->activeLineCount - 1; i >= 0; --i) {
        const MessageLine &previous = msgwnd->lines[(msgwnd->firstLineIndex + i) % msgwnd->lineCount];
        if (!(previous.flags & 1))
            continue;
        int64_t candidate = static_cast<int64_t>(previous.typingStartTime) + 150;
        candidate += static_cast<int64_t>(Con_LineVisibleCharCount(msgwnd, previous)) * speed;
        if (candidate > start)
            start = candidate;
        break;
    }
    if (start - earliest >= 0x7fffff06)
        start = earliest;
    // The start is settled before the end is worked out from it.
    line->typingStartTime = static_cast<int>(start);
    const int visible = Con_VisibleCharCount(con.textTempLine, static_cast<int>(con.lineOffset));
    int64_t show = static_cast<int64_t>(visible) * speed;
    // A short line still stays for the decay start time: 10 letters at 40 ms are 400, raised to
    // 4000, and with 1000 of decay a start of 1950 ends at 6950.
    const int decayStart = Dvar_GetIntOr(con_typewriterDecayStartTime, 4000);
    if (show < decayStart)
        show = decayStart;
    int64_t end = start + show + Dvar_GetIntOr(con_typewriterDecayDuration, 1000);
    if (end > 0x7FFFFFFF)
        end = 0x7FFFFFFF;
    // The end time belongs to the whole message, so each further typed line of the same message
    // replaces it with its own.
    msgwnd->messages[line->messageIndex].endTime = static_cast<int>(end);
}

// Copies the pending line into the slot behind the last active one. An unfinished line is written
// but not counted, so the next call takes the same slot again with the longer text; a finished one
// is counted and may push an older line into its fade.
void Con_AddLineToWindow(MessageWindow *msgwnd, int localClientNum, bool finished, uint32_t flags)
{
    const int size = msgwnd->textBufSize;
    const int mask = size - 1;
    // A full window gives up its oldest line before its slot is reused.
    if (msgwnd->activeLineCount == msgwnd->lineCount)
        Con_DropOldestLine(msgwnd);
    const int slot = (msgwnd->firstLineIndex + msgwnd->activeLineCount) % msgwnd->lineCount;
    MessageLine *line = &msgwnd->lines[slot];
    // Ties the line to the message that Con_StartMessages opened last for this window, which holds
    // its times.
    line->messageIndex = static_cast<uint32_t>(msgwnd->messageIndex);
    line->flags = flags;
    line->typingStartTime = 0;
    line->lastTypingSoundTime = 0;
    if (flags & 1)
        Con_StartTypewriter(msgwnd, line, Con_ServerTime(localClientNum));

    const int length = static_cast<int>(con.lineOffset);
    // Drops old lines until the text and its newline fit. In a ring of 1024 with the write
    // position at 1000 and the oldest text at 100, the room is (100 - 1000) & 1023 = 124, enough
    // for 123 characters. Equal positions give 0 and so read as full; once no line is active, the
    // whole ring is free.
    while (msgwnd->activeLineCount > 0) {
        const int oldest = msgwnd->lines[msgwnd->firstLineIndex].textBufPos;
        const int room = (oldest - msgwnd->textBufPos) & mask;
        if (room >= length + 1)
            break;
        Con_DropOldestLine(msgwnd);
    }
    for (int i = 0; i < length; ++i)
        msgwnd->circBuffer[(msgwnd->textBufPos + i) & mask] = con.textTempLine[i];
    line->textBufPos = msgwnd->textBufPos;
    // The newline written behind the text is not part of the line's length. It separates the lines
    // when Con_GetTextCopy reads the ring straight through.
    line->textBufSize = length;
    msgwnd->textBufPos = (msgwnd->textBufPos + length) & mask;
    msgwnd->circBuffer[msgwnd->textBufPos] = '\n';
    msgwnd->textBufPos = (msgwnd->textBufPos + 1) & mask;
    if (!finished)
        return;

    ++msgwnd->activeLineCount;
    // Finds the line that has just moved into the padding. In a window of 7 with a padding of 3,
    // the fifth active line gives k = 1 and picks the oldest line, the sixth gives k = 2 and picks
    // the one after it.
    const int k = msgwnd->padding + msgwnd->activeLineCount - msgwnd->lineCount;
    if (k > 0) {
        const MessageLine &fading = msgwnd->lines[(msgwnd->firstLineIndex + k - 1) % msgwnd->lineCount];
        Message &message = msgwnd->messages[fading.messageIndex % static_cast<uint32_t>(msgwnd->lineCount)];
        const int now = Con_ServerTime(localClientNum);
        // This can only shorten a message: one that is already due to end within the fade-out time
        // keeps its end.
        if (now < message.endTime - msgwnd->fadeOut) {
            message.endTime = now + msgwnd->fadeOut;
            ASSERT(message.endTime >= message.startTime);
        }
    }
}

// Leaves con.lineOffset alone, because every destination copies the same pending line;
// Con_FinishLine resets it afterwards.
void Con_UpdateWindows(int localClientNum, conChannel_t channel, bool finished, uint32_t flags)
{
    ASSERT_MSG(Con_IsChannelOpen(channel), "%s", "(Con_IsChannelOpen(channel))");
    Con_ForEachDestination(localClientNum, channel, flags, true, [&](int, MessageWindow *msgwnd) {
        Con_AddLineToWindow(msgwnd, localClientNum, finished, flags);
    });
}

void Con_FinishLine(int localClientNum, conChannel_t channel, uint32_t flags)
{
    Con_UpdateWindows(localClientNum, channel, true, flags);
    con.lineOffset = 0;
    // The new line is counted by now. With 10 lines and an offset of 10 the view stood at the end;
    // after the eleventh, 10 equals 11 - 1 and the offset follows to 11. A view scrolled further
    // back stays where it is.
    if (con.displayLineOffset == con.consoleWindow.activeLineCount - 1)
        ++con.displayLineOffset;
}

// Opens a new message in each window that shows the channel, before its lines are added. The
// console window is passed over, so its lines all stay with message 0.
void Con_StartMessages(int localClientNum, conChannel_t channel, int duration, uint32_t flags)
{
    ASSERT_MSG(Con_IsChannelOpen(channel), "%s", "(Con_IsChannelOpen(channel))");
    Con_ForEachDestination(localClientNum, channel, flags, false, [&](int dest, MessageWindow *msgwnd) {
        msgwnd->messageIndex = (msgwnd->messageIndex + 1) % msgwnd->lineCount;
        Message &message = msgwnd->messages[msgwnd->messageIndex];
        message.startTime = Con_ServerTime(localClientNum);
        // A duration of 0 stands for the destination's own time, and a negative one ends the
        // message as it starts.
        int time = duration ? duration : Con_GetDestTime(dest);
        if (time < 0)
            time = 0;
        // Summed in 64 bits so that a long duration late in a game stops at the largest int
        // instead of wrapping.
        const int64_t end = static_cast<int64_t>(message.startTime) + time;
        message.endTime = end > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(end);
    });
}

// Makes no check of its own; the caller has to know that count bytes still fit in the pending
// line.
void Con_AppendToLine(const char *bytes, int count)
{
    std::memcpy(con.textTempLine + con.lineOffset, bytes, count);
    con.lineOffset += static_cast<uint32_t>(count);
}

// Null means that the rest of the text fits; otherwise the result is where the next line begins.
// The character budget is what the pending line leaves of CON_TEXT_LINE_SIZE.
const char *Con_WrapPosition(const char *text, int pixelWidth, const Font *font, float scale)
{
    const char *wrap = R_TextLineWrapPosition(text, CON_TEXT_LINE_SIZE - static_cast<int>(con.lineOffset),
                                              pixelWidth, font, scale);
    ASSERT_MSG(wrap, "%s", "(lineWrapPos)");
    // A wrap at the end of the text is none, unless a newline ends the text there.
    if (wrap && !*wrap && (wrap == text || wrap[-1] != '\n'))
        return nullptr;
    return wrap;
}

// Walks the text once, collects it in the pending line and finishes that line at each wrap
// position or newline. The result is the last colour in force. It works on the shared pending
// line, so Con_PrintText calls it under the console lock.
char Con_PrintToWindows(int localClientNum, conChannel_t channel, const char *text, int duration, int pixelWidth,
                        char color, uint32_t flags)
{
    ASSERT(text);
    ASSERT_MSG(color >= '0' && color <= '9', "color not in [COLOR_FIRST, COLOR_LAST]\n\t%i not in [%i, %i]", color,
               '0', '9');
    if (s_printingToWindows)
        return color;
    s_printingToWindows = true;

    Con_StartMessages(localClientNum, channel, duration, flags);
    // A line left pending by another channel is ended first, and under its own channel, so that it
    // reaches the right windows and does not run together with the new text.
    if (channel != con.prevChannel && con.lineOffset > 0)
        Con_FinishLine(localClientNum, con.prevChannel, flags);

    const Font *font = s_consoleFont;
    float scale = 1.0f;
    if (Con_IsWrappedGameChannel(channel)) {
        // The HUD draws these channels with the menus' font at a quarter scale.
        const float uiScale = 0.25f;
        font = UI_GetFontHandle(&g_scrPlaceFull, channel == CON_CHANNEL_BOLDGAME ? 4 : 0, uiScale);
        scale = R_NormalizedTextScale(font, uiScale);
    }
    // A width of 0 asks for the width of the console.
    if (!pixelWidth)
        pixelWidth = con.visiblePixelWidth;

    const char *wrap = Con_WrapPosition(text, pixelWidth, font, scale);
    // Nothing of the new text fits behind the pending text. That line is ended and the text
    // measured again with the full character budget.
    if (wrap && wrap == text && con.lineOffset > 0 && *text) {
        Con_FinishLine(localClientNum, channel, flags);
        wrap = Con_WrapPosition(text, pixelWidth, font, scale);
    }

    const char *p = text;
    bool skipSpaces = false;
    while (*p) {
        const int room = CON_TEXT_LINE_SIZE - static_cast<int>(con.lineOffset);
        const int escape = Con_EscapeLength(p, room);
        int step = 1;
        // These escapes are copied in one piece, so a line end can't fall inside one and leave
        // half of it on each line.
        if (escape && (p[1] == 'H' || p[1] == 'I')) {
            Con_AppendToLine(p, escape);
            step = escape;
            skipSpaces = false;
        } else if (p[0] == '^' && p[1] && p[1] != '^' && (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == 'F') &&
                   room >= 2) {
            Con_AppendToLine(p, 2);
            // Remembered so that a continuation line can repeat it.
            color = p[1];
            step = 2;
            skipSpaces = false;
        } else if (*p == ' ' && skipSpaces) {
        } else if (*p == '\n') {
        } else {
            if (room < 1)
                Con_FinishLine(localClientNum, channel, flags);
            Con_AppendToLine(p, 1);
            skipSpaces = false;
        }
        p += step;
        // A line also ends one byte before it is full, even when the measured wrap position is
        // further on.
        if ((wrap && p >= wrap) || con.lineOffset >= CON_TEXT_LINE_SIZE - 1) {
            const bool newline = p[-1] == '\n';
            Con_FinishLine(localClientNum, channel, flags);
            const char *next = p;
            if (!newline) {
                // The spaces at a wrap are dropped, so the continuation does not begin indented.
                // After a real newline they are kept, since they belong to the text.
                skipSpaces = true;
                while (*next == ' ')
                    ++next;
            }
            // When nothing but spaces is left, no further line is begun.
            if (!*next)
                break;
            // Lines are stored separately, so a colour would be lost at the wrap: red text begun
            // with "^1" gets "^1" again on its second line. '7' is the colour a print starts with
            // and needs no code.
            if (!newline && color != '7') {
                const char code[2] = {'^', color};
                Con_AppendToLine(code, 2);
            }
            // Measured from behind the spaces, although p still has to step over them, because
            // they will not be on the line.
            wrap = Con_WrapPosition(next, pixelWidth, font, scale);
        }
    }

    // A game message is complete when its print ends. On other channels the rest is shown but
    // stays pending, so "Loading..." followed by "done\n" comes out as one line.
    if (con.lineOffset > 0) {
        if (Con_IsWrappedGameChannel(channel))
            Con_FinishLine(localClientNum, channel, flags);
        else
            Con_UpdateWindows(localClientNum, channel, false, flags);
    }
    con.prevChannel = channel;
    s_printingToWindows = false;
    return color;
}

// Calls apply once per message, not once per line. Three lines wrapped from one message share a
// messageIndex, and a shift of 500 has to move it by 500, not by 1500. Comparing with the previous
// line is enough because a message's lines stand next to each other.
void Con_ClearMessageTimes(MessageWindow *msgwnd, void (*apply)(Message *message, int value, int serverTime), int value,
                           int serverTime)
{
    // No line carries this index, so the first line is not skipped.
    uint32_t last = 0xFFFFFFFFu;
    for (int i = 0; i < msgwnd->activeLineCount; ++i) {
        const MessageLine &line = msgwnd->lines[(msgwnd->firstLineIndex + i) % msgwnd->lineCount];
        if (line.messageIndex == last)
            continue;
        last = line.messageIndex;
        apply(&msgwnd->messages[line.messageIndex % static_cast<uint32_t>(msgwnd->lineCount)], value, serverTime);
    }
}

// Covers the windows whatever channels they show, and the error window even while developer is
// off.
template <class Fn> void Con_ForEachClientWindow(int localClientNum, Fn fn)
{
    fn(&con.consoleWindow);
    for (int dest = CON_DEST_GAME_FIRST; dest <= CON_DEST_GAME_LAST; ++dest)
        fn(Con_GetWindow(dest, localClientNum));
    fn(Con_GetWindow(CON_DEST_MINICON, localClientNum));
    fn(Con_GetWindow(CON_DEST_ERROR, localClientNum));
}

} // namespace

const Font *Con_GetConsoleFont()
{
    return s_consoleFont;
}

// The visible line count and the width depend on the font, so the layout is worked out again at
// once.
void Con_SetConsoleFont(const Font *font)
{
    s_consoleFont = font;
    Con_ComputeLayout();
}

void Con_Init()
{
    cl_deathMessageWidth = Dvar_RegisterInt("cl_deathMessageWidth", 320, 1, 640, 0, "Pixel width of the obituary area");
    Con_InitCommandLine();
    CL_AddChatCommands();
    // An earlier print may have set the windows up already; the test keeps the text they hold.
    if (!con.initialized)
        Con_OneTimeInit();
    ASSERT(con.initialized);
}

void Con_Shutdown()
{
    CL_RemoveChatCommands();
    Con_ShutdownCommandLine();
    // The console's line buffers go back: a dedicated server shuts it down at each map change.
    Com_ZeroPages(&con, sizeof(con));
    // This flag lives outside con and is not reached by the clearing above.
    s_printingToWindows = false;
}

void CL_FreeConsoleBuffers()
{
    Con_Shutdown();
}

// The cheap refusals come before the lock: printing turned off, the log-only channel, a channel
// that is not open, and local clients other than 0. A print that comes before Con_Init sets up the
// windows itself.
void Con_PrintText(int localClientNum, conChannel_t channel, const char *text, int duration, int pixelWidth,
                   uint32_t flags)
{
    ASSERT(text);
    if (!text || (cl_noprint && Dvar_GetBool(cl_noprint)) || channel == CON_CHANNEL_LOGFILEONLY)
        return;
    // No window shows a channel that was never opened; its text is not kept either.
    if (!Con_IsChannelOpen(channel))
        return;
    if (localClientNum != 0)
        return;
    if (!con.initialized)
        Con_OneTimeInit();
    // Held for the whole print, since the pending line and the rings are shared by all callers.
    CriticalSectionScope lock(CRITSECT_CONSOLE);
    Con_PrintToWindows(localClientNum, channel, text, duration, pixelWidth, '7', flags);
}

// A destination that matches no case gives the console window. The local client number has no
// influence: there is one message buffer, and it is used for all.
MessageWindow *Con_GetWindow(int dest, int localClientNum)
{
    ASSERT_MSG(dest >= CON_DEST_CONSOLE && dest <= CON_DEST_GAME_LAST, "%s",
               "(dest >= CON_DEST_GAME_FIRST && dest <= CON_DEST_GAME_LAST)");
    (void)localClientNum;
    MessageBuffer &mb = con.messageBuffer[0];
    switch (dest) {
    case CON_DEST_MINICON:
        return &mb.miniconWindow;
    case CON_DEST_ERROR:
        return &mb.errorWindow;
    case 3:
    case 4:
    case 5:
    case 6:
        return &mb.gamemsgWindows[dest - CON_DEST_GAME_FIRST];
    default:
        return &con.consoleWindow;
    }
}

// Gives the time on screen in milliseconds, used when a print names no duration. The fallbacks are
// 4 seconds for the mini console, 8 for errors and 5 for the game windows; the console itself gets
// 0.
int Con_GetDestTime(int dest)
{
    if (dest == CON_DEST_MINICON)
        return Con_SecondsToMs(con_minicontime, 4.0f);
    if (dest == CON_DEST_ERROR)
        return Con_SecondsToMs(con_errormessagetime, 8.0f);
    if (dest >= CON_DEST_GAME_FIRST && dest <= CON_DEST_GAME_LAST)
        return Con_SecondsToMs(s_gameMsgMsgTime[dest - CON_DEST_GAME_FIRST], 5.0f);
    return 0;
}

// Resets the positions and leaves the stored bytes and times as they are; with no active line
// nothing refers to them.
void Con_ClearWindow(MessageWindow *msgwnd)
{
    ASSERT(msgwnd && msgwnd->lines && msgwnd->messages && msgwnd->circBuffer);
    msgwnd->textBufPos = 0;
    msgwnd->messageIndex = 0;
    msgwnd->firstLineIndex = 0;
    msgwnd->activeLineCount = 0;
}

void Con_ClearGameWindows(int localClientNum)
{
    if (!con.initialized)
        return;
    for (int dest = CON_DEST_GAME_FIRST; dest <= CON_DEST_GAME_LAST; ++dest)
        Con_ClearWindow(Con_GetWindow(dest, localClientNum));
}

// Empties the input field and the client's message windows, but leaves the text of the main
// console window. A client that is not running is skipped altogether.
void Con_ClearForLocalClient(int localClientNum)
{
    if (!(CL_GetLocalClientState(localClientNum)->flags & LCF_RUNNING))
        return;
    Field_Clear(&g_consoleField);
    Con_CancelAutoComplete();
    if (con.initialized) {
        Con_ClearGameWindows(localClientNum);
        Con_ClearWindow(Con_GetWindow(CON_DEST_MINICON, localClientNum));
        Con_ClearWindow(Con_GetWindow(CON_DEST_ERROR, localClientNum));
    }
    CL_GetLocalClientState(localClientNum)->keyCatchers &= ~CATCH_CONSOLE;
}

// Ends a line that was printed without a newline, so that the next print starts on a new one. It
// goes to the windows of the channel that began it.
void Con_FlushPendingLine(int localClientNum)
{
    CriticalSectionScope lock(CRITSECT_CONSOLE);
    if (con.lineOffset > 0)
        Con_FinishLine(localClientNum, con.prevChannel, 0);
}

void Con_PrintNewLine()
{
    Con_PrintText(Com_LocalClients_GetPrimaryOrFirst(), CON_CHANNEL_DONT_FILTER, "\n", 0, 0, 0);
    con.displayLineOffset = con.consoleWindow.activeLineCount - 1;
}

// Moves the messages when the server clock jumps and keeps each one's length. The new start is
// held between 0 and one second from now: at a time of 5000, a message from 4000 to 9000 shifted
// by 3000 would start at 7000, is held to 6000 and ends at 11000.
void Con_ShiftMessageTimes(int localClientNum, int delta)
{
    if (!con.initialized)
        return;
    const int serverTime = Con_ServerTime(localClientNum);
    Con_ForEachClientWindow(localClientNum, [&](MessageWindow *msgwnd) {
        Con_ClearMessageTimes(
            msgwnd,
            [](Message *message, int shift, int now) {
                const int64_t length = static_cast<int64_t>(message->endTime) - message->startTime;
                int64_t start = static_cast<int64_t>(message->startTime) + shift;
                if (start < 0)
                    start = 0;
                if (start > static_cast<int64_t>(now) + 1000)
                    start = static_cast<int64_t>(now) + 1000;
                int64_t end = start + length;
                if (end > 0x7FFFFFFF)
                    end = 0x7FFFFFFF;
                message->startTime = static_cast<int>(start);
                message->endTime = static_cast<int>(end);
            },
            delta, serverTime);
    });
}

// Gives the shown messages one common start and keeps their lengths: one from 4000 to 9000 set to
// 100 then ends at 5100.
void Con_SetMessageStartTimes(int localClientNum, int time)
{
    if (!con.initialized)
        return;
    Con_ForEachClientWindow(localClientNum, [&](MessageWindow *msgwnd) {
        Con_ClearMessageTimes(
            msgwnd,
            [](Message *message, int start, int) {
                const int64_t length = static_cast<int64_t>(message->endTime) - message->startTime;
                int64_t end = static_cast<int64_t>(start) + length;
                if (end > 0x7FFFFFFF)
                    end = 0x7FFFFFFF;
                message->startTime = start;
                message->endTime = static_cast<int>(end);
            },
            time, 0);
    });
}

// Copies the console text as one string and keeps the newest part when it does not fit. A size of
// 0 or less leaves dest untouched, without even a terminator.
void Con_GetTextCopy(char *dest, int size)
{
    if (size <= 0)
        return;
    const MessageWindow &wnd = con.consoleWindow;
    if (!con.initialized || wnd.activeLineCount == 0) {
        dest[0] = 0;
        return;
    }
    int start = wnd.lines[wnd.firstLineIndex].textBufPos;
    // The text may run over the end of the ring: from 900 to 100 in a ring of 1024 the difference
    // is -800, so 224 bytes.
    int length = wnd.textBufPos - start;
    if (length < 0)
        length += wnd.textBufSize;
    if (length > size - 1) {
        // Skips the oldest bytes. For those 224 bytes and a size of 101, the start becomes (900 +
        // 224 - 100) & 1023 = 0 and the last 100 bytes are copied.
        start = (start + length - (size - 1)) & (wnd.textBufSize - 1);
        length = size - 1;
    }
    for (int i = 0; i < length; ++i)
        dest[i] = wnd.circBuffer[(start + i) & (wnd.textBufSize - 1)];
    dest[length] = 0;
}

// Must run again after a change of font or display. With corners at 4 and 636 the width is 632 -
// 28 = 604 pixels; with 4 and 476 and a font height of 16, the lines are (472 - 32 - 24) / 16 =
// 26.
void Con_ComputeLayout()
{
    const ScreenPlacement *placement = &g_scrPlaceFull;
    con.screenMin[0] = std::floor(ScrPlace_ApplyX(placement, 4.0f, 1));
    con.screenMin[1] = std::floor(ScrPlace_ApplyY(placement, 4.0f, 1));
    con.screenMax[0] = std::floor(ScrPlace_ApplyX(placement, -4.0f, 3));
    con.screenMax[1] = std::floor(ScrPlace_ApplyY(placement, -4.0f, 3));
    if (!s_consoleFont) {
        con.fontHeight = 0;
        con.visibleLineCount = 0;
        con.visiblePixelWidth = 0;
        return;
    }
    con.fontHeight = R_TextHeight(s_consoleFont);
    ASSERT_MSG(con.fontHeight > 0, "%s", "(con.fontHeight > 0)");
    // The height is a divisor below, so a font without one is treated like no font.
    if (con.fontHeight <= 0) {
        con.visibleLineCount = 0;
        con.visiblePixelWidth = 0;
        return;
    }
    con.visiblePixelWidth = static_cast<int>(con.screenMax[0] - con.screenMin[0] - 10.0f - 18.0f);
    con.visibleLineCount =
        static_cast<int>(con.screenMax[1] - con.screenMin[1] - 2.0f * static_cast<float>(con.fontHeight) - 24.0f) /
        con.fontHeight;
}

void Con_CheckResize()
{
    Con_ComputeLayout();
}

// The line may run over the end of the ring, and the counter needs its bytes in one piece, so they
// are copied out first. Text beyond CON_TEXT_LINE_SIZE is not counted.
int Con_LineVisibleCharCount(const MessageWindow *msgwnd, const MessageLine &line)
{
    char text[CON_TEXT_LINE_SIZE];
    const int size = line.textBufSize < CON_TEXT_LINE_SIZE ? line.textBufSize : CON_TEXT_LINE_SIZE;
    for (int k = 0; k < size; ++k)
        text[k] = msgwnd->circBuffer[(line.textBufPos + k) & (msgwnd->textBufSize - 1)];
    return Con_VisibleCharCount(text, size);
}

// Gives the length in bytes of the escape at text, or 0 when there is none; a doubled caret is no
// escape. The budget is tested for the 'H' and 'I' forms alone, so a caller has to check the room
// for a two-byte code itself.
int Con_EscapeLength(const char *text, int budget)
{
    if (text[0] != '^' || !text[1] || text[1] == '^')
        return 0;
    if (text[1] == 'H' || text[1] == 'I') {
        // '^', the letter, width, height, the name length n and n name bytes.
        if (!text[2] || !text[3] || !text[4])
            return 0;
        // A name of 5 bytes makes 10 in all. The length byte is read as unsigned, so names above
        // 127 bytes do not come out negative.
        const int size = 5 + static_cast<unsigned char>(text[4]);
        // A text that ends before the announced length holds no whole escape, and reading on would
        // pass its terminator.
        if (size > budget || static_cast<int>(strnlen(text, size)) < size)
            return 0;
        return size;
    }
    return 2;
}
