/*
 * Runs the console's input line: key and character events edit g_consoleField, walk the history,
 * scroll the output or work with completion, and Enter hands the line to the command buffer. Two
 * searches share Con_IsMatch and the scan passes. Con_UpdateMatches counts the matches and names
 * the chosen one for the match list, while Con_CompleteCommandLine rewrites the line on Tab.
 * Cycling changes only the index of the choice, so Con_UpdateMatches has to run before
 * Con_AcceptAutoComplete can put the chosen name into the line. Con_InitCommandLine must come
 * first, since it sizes the fields and registers the commands.
 */
#include "client/cl_console.h"
#include "client/cl_scrn.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filenames.h"
#include "universal/q_shared.h"
#include "win32/win_shared.h"

field_t g_consoleField;

namespace {

const float kConsoleCharHeight = 16.0f;
const int kMaxMatchesShown = 24;

// A ring of entered lines: line n is stored in slot n % COMMAND_HISTORY, so a new line overwrites
// the oldest once the ring is full.
field_t s_historyEditLines[COMMAND_HISTORY];
// Counts the lines ever stored and is not wrapped itself; only the slot index is.
int s_nextHistoryLine;
// The line being browsed, on the same unwrapped count. Equal to s_nextHistoryLine when no older
// line is being shown.
int s_historyLine;

struct ConDrawInputGlob {
    // Index of the chosen match in scan order, -1 for none. Zero is a real choice, the first
    // match.
    int autoCompleteChoice;
    char autoCompleteText[64];
    // The running index while a scan counts, and the number of matches once it has ended.
    int matchIndex;
    // Points into the tokenized arguments, not into a copy, so it is usable only while those
    // arguments stay pushed.
    const char *inputText;
    int inputTextLen;
    bool hasExactMatch;
    // Gates cycling through the matches: edits set it, while recalling an older line or having no
    // text to match clears it.
    bool mayAutoComplete;
};
ConDrawInputGlob conDrawInputGlob;

// True when the next Tab completes the line, false right after a Tab, when another one steps
// through the matches instead.
bool s_tabCompletes = true;
// The matching mode of the latest scan pass. Con_IsMatch reads it, so calls made after a search
// still match the way its deciding pass did.
bool s_matchLoose;

cmd_function_t s_clearCmd;
cmd_function_t s_conEchoCmd;

void Con_ResetField(field_t *field)
{
    Field_Clear(field);
    // The client's width: 620 until a renderer sets it from the display.
    field->widthInPixels = cls.consoleFieldWidth;
    field->charHeight = kConsoleCharHeight;
    field->fixedSize = 1;
}

bool Con_KeyHeld(int localClientNum, int key)
{
    return Key_GetKeyboardState(localClientNum)->keys[key].down != 0;
}

void Con_CopyHistoryLine(int localClientNum, int index)
{
    // Copies the whole field, cursor and scroll included, so the scroll is then adjusted for the
    // client's present view.
    g_consoleField = s_historyEditLines[index % COMMAND_HISTORY];
    Field_AdjustScroll(localClientNum, ScrPlace_GetView(localClientNum), &g_consoleField);
}

// The line starts with the first four characters of word, case ignored.
bool Con_LineStartsWith(const char *line, const char *word)
{
    return !I_strnicmp(line, word, 4);
}

void Con_ExecuteLine(int localClientNum)
{
    // With a match chosen, Enter only puts it into the line; a second Enter is needed to run it.
    if (Con_AcceptAutoComplete())
        return;
    const char *line = g_consoleField.buffer;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "]%s\n", line);
    char command[FIELD_BUFFER_SIZE + 16];
    // A leading mark makes the line a command whether in a game or not. Only that one character is
    // dropped: "/map x" is queued as "map x".
    if (line[0] == '\\' || line[0] == '/') {
        std::snprintf(command, sizeof(command), "%s\n", line + 1);
        Cbuf_AddText(localClientNum, command);
    } else if (CL_AllLocalClientsDisconnected() && !Con_LineStartsWith(line, "quit") &&
               !Con_LineStartsWith(line, "kill")) {
        std::snprintf(command, sizeof(command), "%s\n", line);
        Cbuf_AddText(localClientNum, command);
    } else if (line[0] && std::strncmp(line, "rcon", 4) != 0) {
        // In a game, unmarked text is chat; a remote-console line without its slash is never sent.
        std::snprintf(command, sizeof(command), "cmd say %s\n", line);
        Cbuf_AddText(localClientNum, command);
    }
    // Empty lines are not stored. The copy must be taken before the field is reset below, which
    // clears the text that line points to.
    if (line[0]) {
        s_historyEditLines[s_nextHistoryLine % COMMAND_HISTORY] = g_consoleField;
        ++s_nextHistoryLine;
        s_historyLine = s_nextHistoryLine;
    }
    Con_ResetField(&g_consoleField);
    // Out of a game nothing else may draw soon: show the line's effect at once.
    if (CL_AllLocalClientsDisconnected())
        CL_UpdateScreen();
}

void Con_Clear_f()
{
    Con_ClearWindow(&con.consoleWindow);
    con.lineOffset = 0;
    con.displayLineOffset = 0;
}

void Con_Echo_f()
{
    // Toggling comes first because it clears the input line; in the other order the prefilled text
    // would be lost. The backslash makes the finished line run as a command even in a game.
    Con_ToggleConsole();
    I_strlcpy(g_consoleField.buffer, "\\echo ", sizeof(g_consoleField.buffer));
    g_consoleField.cursor = static_cast<int>(std::strlen(g_consoleField.buffer));
    Field_AdjustScroll(0, ScrPlace_GetView(0), &g_consoleField);
}

} // namespace

void Con_InitCommandLine()
{
    Con_ResetField(&g_consoleField);
    for (field_t &line : s_historyEditLines)
        Con_ResetField(&line);
    s_nextHistoryLine = 0;
    s_historyLine = 0;
    conDrawInputGlob = {};
    // The value reset above leaves 0 here, which would mean that the first match is chosen.
    conDrawInputGlob.autoCompleteChoice = -1;
    s_tabCompletes = true;
    CL_AddCommandOnce("clear", Con_Clear_f, &s_clearCmd);
    CL_AddCommandOnce("con_echo", Con_Echo_f, &s_conEchoCmd);
}

void Con_ShutdownCommandLine()
{
    Cmd_RemoveCommand("clear");
    Cmd_RemoveCommand("con_echo");
    Con_InitCommandLineState();
}

// Only zeroes the state. Unlike Con_InitCommandLine it gives the fields no width or character
// height, so that method has to run before the line is used again.
void Con_InitCommandLineState()
{
    std::memset(&g_consoleField, 0, sizeof(g_consoleField));
    std::memset(s_historyEditLines, 0, sizeof(s_historyEditLines));
    s_nextHistoryLine = 0;
    s_historyLine = 0;
    conDrawInputGlob = {};
    conDrawInputGlob.autoCompleteChoice = -1;
    s_tabCompletes = true;
}

int Con_GetHistoryCount()
{
    return s_nextHistoryLine;
}

const field_t *Con_GetHistoryLine(int index)
{
    // The second modulo brings negative indexes into range: -1 % COMMAND_HISTORY is -1 in C++, and
    // adding COMMAND_HISTORY gives the last slot.
    return &s_historyEditLines[((index % COMMAND_HISTORY) + COMMAND_HISTORY) % COMMAND_HISTORY];
}

void Con_ToggleConsole()
{
    Con_ResetField(&g_consoleField);
    Con_CancelAutoComplete();
    // The exclusive or flips only the console's bit and leaves the other key catchers alone. The
    // flag is kept on local client 0 whichever client asked.
    CL_GetLocalClientState(0)->keyCatchers ^= CATCH_CONSOLE;
    con.outputVisible = false;
}

bool Con_ToggleOutputWindow()
{
    con.outputVisible = !con.outputVisible;
    return con.outputVisible;
}

bool Con_IsVisible(int localClientNum)
{
    return Key_IsCatcherActive(localClientNum, CATCH_CONSOLE);
}

// Moves two lines back, but not above the first full window. With 20 visible and 100 active lines,
// an offset of 21 goes to 19 and is raised to 20; with only 5 active lines the limit is 5.
void Con_PageUp()
{
    con.displayLineOffset -= 2;
    if (con.displayLineOffset < con.visibleLineCount)
        con.displayLineOffset = con.visibleLineCount < con.consoleWindow.activeLineCount
                                    ? con.visibleLineCount
                                    : con.consoleWindow.activeLineCount;
}

void Con_PageDown()
{
    con.displayLineOffset += 2;
    if (con.displayLineOffset > con.consoleWindow.activeLineCount)
        con.displayLineOffset = con.consoleWindow.activeLineCount;
}

void Con_Top()
{
    con.displayLineOffset = con.visibleLineCount < con.consoleWindow.activeLineCount ? con.visibleLineCount
                                                                                      : con.consoleWindow.activeLineCount;
}

void Con_Bottom()
{
    // The offset counts the lines up to the bottom of the view, so the newest line shows when it
    // equals the active line count.
    con.displayLineOffset = con.consoleWindow.activeLineCount;
}

bool Con_IsDvarCommand(const char *word)
{
    static const char *const kDvarCommands[] = {"set", "seta", "sets", "reset", "toggle", "togglep"};
    for (const char *command : kDvarCommands) {
        if (!I_stricmp(word, command))
            return true;
    }
    return false;
}

bool Con_CancelAutoComplete()
{
    // The result tells whether a choice was pending, which lets Delete and Escape spend their key
    // press on dropping it.
    const bool had = conDrawInputGlob.autoCompleteChoice >= 0;
    conDrawInputGlob.autoCompleteChoice = -1;
    conDrawInputGlob.autoCompleteText[0] = 0;
    return had;
}

void Con_SetMayAutoComplete(bool value)
{
    conDrawInputGlob.mayAutoComplete = value;
}

// Steps the choice and wraps at both ends. With 5 matches and no choice (-1), a step of 1 gives 0
// and a step of -1 gives -2, which wraps to 4; from 4 a step of 1 returns to 0. Returns false,
// changing nothing, with fewer than two matches or with kMaxMatchesShown or more.
bool Con_CycleAutoComplete(int step)
{
    if (!conDrawInputGlob.mayAutoComplete)
        return false;
    const int count = conDrawInputGlob.matchIndex;
    if (count < 2 || count >= kMaxMatchesShown)
        return false;
    // A complete name followed by a space is taken as settled; the user is now typing its
    // arguments.
    if (conDrawInputGlob.hasExactMatch && Con_LineHasArguments())
        return false;
    int choice = conDrawInputGlob.autoCompleteChoice + step;
    if (choice < 0)
        choice = count - 1;
    else if (choice >= count)
        choice = 0;
    conDrawInputGlob.autoCompleteChoice = choice;
    return true;
}

// Replaces the whole line by the chosen name and a space, so arguments already typed are dropped.
// After a dvar-setting word that word is kept: "set ab" with "abc" chosen becomes "set abc ".
bool Con_AcceptAutoComplete()
{
    if (conDrawInputGlob.autoCompleteChoice < 0)
        return false;
    const char *line = g_consoleField.buffer;
    while (*line == '\\' || *line == '/')
        ++line;
    char first[FIELD_BUFFER_SIZE];
    int length = 0;
    while (line[length] && line[length] != ' ' && length < FIELD_MAX_CHARS) {
        first[length] = line[length];
        ++length;
    }
    first[length] = 0;
    char text[FIELD_BUFFER_SIZE + sizeof(conDrawInputGlob.autoCompleteText) + 2];
    if (Con_IsDvarCommand(first))
        std::snprintf(text, sizeof(text), "%s %s ", first, conDrawInputGlob.autoCompleteText);
    else
        std::snprintf(text, sizeof(text), "%s ", conDrawInputGlob.autoCompleteText);
    I_strlcpy(g_consoleField.buffer, text, sizeof(g_consoleField.buffer));
    g_consoleField.cursor = static_cast<int>(std::strlen(g_consoleField.buffer));
    g_consoleField.drawWidth = g_consoleField.cursor;
    Con_CancelAutoComplete();
    return true;
}

void Con_CharEvent(int ch, int localClientNum)
{
    if (Field_CharEvent(localClientNum, ScrPlace_GetView(localClientNum), &g_consoleField, ch))
        conDrawInputGlob.mayAutoComplete = true;
}

void Con_KeyEvent(int localClientNum, int key)
{
    // The flag is read and armed again at once, so a key other than Tab makes the next Tab
    // complete. Only the Tab branch below clears it.
    const bool tabCompletes = s_tabCompletes;
    s_tabCompletes = true;
    const bool ctrl = Con_KeyHeld(localClientNum, KEYNUM_CTRL);
    const bool alt = Con_KeyHeld(localClientNum, KEYNUM_ALT);
    const bool shift = Con_KeyHeld(localClientNum, KEYNUM_SHIFT);
    // The C library defines tolower only for unsigned char values and EOF, so key codes from 128
    // up are left as they are.
    const int lower = key < 128 ? std::tolower(key) : key;

    if (lower == 'l' && ctrl) {
        Cbuf_AddText(localClientNum, "clear\n");
        return;
    }
    if (key == KEYNUM_ENTER || key == KEYNUM_KP_ENTER) {
        Con_ExecuteLine(localClientNum);
        return;
    }
    if (key == KEYNUM_TAB) {
        if (tabCompletes)
            Con_CompleteCommandLine(localClientNum);
        else
            Con_CycleAutoComplete(shift ? -1 : 1);
        s_tabCompletes = false;
        return;
    }
    // Has to be tested before the plain arrow keys, whose branch ignores Ctrl and would walk the
    // history.
    if (key == KEYNUM_UPARROW && ctrl) {
        Con_CycleAutoComplete(-1);
        return;
    }
    if (key == KEYNUM_DOWNARROW && ctrl) {
        Con_CycleAutoComplete(1);
        return;
    }
    if (key == KEYNUM_UPARROW || key == KEYNUM_KP_UPARROW || (key == KEYNUM_MWHEELUP && shift) ||
        (lower == 'p' && ctrl)) {
        if (s_nextHistoryLine - s_historyLine < COMMAND_HISTORY && s_historyLine > 0)
            --s_historyLine;
        Con_CopyHistoryLine(localClientNum, s_historyLine);
        // Without this the Down key would cycle the recalled line's matches instead of going on
        // through the history.
        conDrawInputGlob.mayAutoComplete = false;
        return;
    }
    if (key == KEYNUM_DOWNARROW || key == KEYNUM_KP_DOWNARROW || (key == KEYNUM_MWHEELDOWN && shift) ||
        (lower == 'n' && ctrl)) {
        // Down serves the match list first and moves through the history only when there is
        // nothing to cycle.
        if (Con_CycleAutoComplete(1))
            return;
        if (s_historyLine != s_nextHistoryLine) {
            ++s_historyLine;
            Con_CopyHistoryLine(localClientNum, s_historyLine);
        }
        return;
    }
    if (key == KEYNUM_PGUP) {
        Con_PageUp();
        return;
    }
    // Shift with the wheel was already taken by the history above. Ctrl triples the step: three
    // pages of two lines each.
    if (key == KEYNUM_MWHEELUP) {
        for (int i = ctrl ? 3 : 1; i > 0; --i)
            Con_PageUp();
        return;
    }
    if (key == KEYNUM_PGDN) {
        Con_PageDown();
        return;
    }
    if (key == KEYNUM_MWHEELDOWN) {
        for (int i = ctrl ? 3 : 1; i > 0; --i)
            Con_PageDown();
        return;
    }
    if (key == KEYNUM_HOME && ctrl) {
        Con_Top();
        return;
    }
    if (key == KEYNUM_END && ctrl) {
        Con_Bottom();
        return;
    }

    // From here on a pending choice is settled before the field sees the key. Delete and Escape
    // discard it and stop there, whereas the cursor keys and unmodified other keys accept it and
    // then act on the completed line. Backspace leaves it pending.
    if (key == KEYNUM_DEL || key == KEYNUM_ESCAPE) {
        if (Con_CancelAutoComplete())
            return;
    } else if (key == KEYNUM_RIGHTARROW || key == KEYNUM_KP_RIGHTARROW || key == KEYNUM_LEFTARROW ||
               key == KEYNUM_KP_LEFTARROW) {
        Con_AcceptAutoComplete();
    } else if (key == KEYNUM_HOME || key == KEYNUM_END) {
        if (!alt && !shift)
            Con_AcceptAutoComplete();
    } else if (key != KEYNUM_BACKSPACE && !ctrl && !alt && !shift) {
        Con_AcceptAutoComplete();
    }
    if (Field_KeyDownEvent(&g_consoleField, localClientNum, ScrPlace_GetView(localClientNum), key))
        conDrawInputGlob.mayAutoComplete = true;
}

namespace {

struct ConTabState {
    const char *completionString;
    int completionLen;
    int matchCount;
    // Matches that begin with the typed text. Once there is one, matches found only inside a name
    // no longer affect the completion.
    int prefixMatchCount;
    // The text the line will be completed to: a full name after one match, cut to the common start
    // as more arrive.
    char shortestMatch[1024];
    // True while shortestMatch is itself a whole name and not merely a shared beginning.
    bool shortestMatchIsName;
    bool strictPass;
};
ConTabState s_tab;

bool Con_PrefixOnly()
{
    // An unregistered dvar counts as on, so matching works before the dvar exists.
    return !con_matchPrefixOnly || Dvar_GetBool(con_matchPrefixOnly);
}

// Runs one scan pass over the names: dvars then commands for the match list, commands then
// dvars for Tab completion; commands are left out after a dvar-setting command unless asked.
void Con_ScanNames(void (*callback)(void *value, const char *name), bool commandsFirst, bool withCommands)
{
    if (commandsFirst && withCommands)
        Cmd_ForEachWithArg(nullptr, callback);
    Dvar_ForEachNameWithArg(nullptr, callback);
    if (!commandsFirst && withCommands)
        Cmd_ForEachWithArg(nullptr, callback);
}

void Con_CountMatch(void *, const char *name)
{
    ConDrawInputGlob &g = conDrawInputGlob;
    if (!Con_IsMatch(name, g.inputText, g.inputTextLen))
        return;
    // This is where the chosen index becomes a name. A choice of -1 equals no index, so the text
    // then stays empty.
    if (g.matchIndex == g.autoCompleteChoice)
        I_strlcpy(g.autoCompleteText, name, sizeof(g.autoCompleteText));
    ++g.matchIndex;
    // A name that matches cannot be shorter than the typed text, so this holds only for equal
    // lengths.
    if (static_cast<int>(std::strlen(name)) <= g.inputTextLen)
        g.hasExactMatch = true;
}

// The scan passes of one match search; the matches found by the pass that decided.
template <class Reset, class Count>
void Con_RunScanPasses(void (*callback)(void *, const char *), bool commandsFirst, bool withCommands,
                       bool strictScansCommands, Reset reset, Count count)
{
    // With prefix matching off, one pass is enough. Otherwise a search inside the names comes
    // first and stands if it finds up to 24. At 25 or more a pass over name beginnings replaces
    // it, and that stands if it finds anything. If it finds nothing, the first search is repeated,
    // because the reset has wiped its results.
    if (!Con_PrefixOnly()) {
        s_matchLoose = false;
        reset();
        Con_ScanNames(callback, commandsFirst, withCommands);
        return;
    }
    s_matchLoose = true;
    reset();
    Con_ScanNames(callback, commandsFirst, withCommands);
    if (count() <= kMaxMatchesShown)
        return;
    s_matchLoose = false;
    reset();
    Con_ScanNames(callback, commandsFirst, withCommands || strictScansCommands);
    if (count() > 0)
        return;
    s_matchLoose = true;
    reset();
    Con_ScanNames(callback, commandsFirst, withCommands);
}

// Folds one name into the completion. "map" followed by "map_restart" keeps "map", still a whole
// name; "cl_a" followed by "cl_b" leaves "cl_", which is not a name unless "cl_" itself is also
// found. Matches that do not begin with the typed text count only while no name does: a single one
// completes fully, and several put the typed text back.
void Con_TabMatch(void *, const char *name)
{
    if (!Con_IsMatch(name, s_tab.completionString, s_tab.completionLen))
        return;
    ++s_tab.matchCount;
    const bool prefix = (!s_matchLoose && Con_PrefixOnly()) || !I_strnicmp(name, s_tab.completionString, s_tab.completionLen);
    if (prefix) {
        if (++s_tab.prefixMatchCount == 1) {
            I_strlcpy(s_tab.shortestMatch, name, sizeof(s_tab.shortestMatch));
            s_tab.shortestMatchIsName = true;
            return;
        }
        int common = 0;
        while (s_tab.shortestMatch[common] && name[common] &&
               std::tolower(static_cast<unsigned char>(s_tab.shortestMatch[common])) ==
                   std::tolower(static_cast<unsigned char>(name[common])))
            ++common;
        // Must be read before the cut below, which would make it true in every case.
        const bool shortestEnded = !s_tab.shortestMatch[common];
        s_tab.shortestMatch[common] = 0;
        s_tab.shortestMatchIsName = !name[common] || (shortestEnded && s_tab.shortestMatchIsName);
        return;
    }
    if (s_tab.prefixMatchCount)
        return;
    if (s_tab.matchCount == 1) {
        I_strlcpy(s_tab.shortestMatch, name, sizeof(s_tab.shortestMatch));
        s_tab.shortestMatchIsName = true;
    } else {
        I_strlcpy(s_tab.shortestMatch, s_tab.completionString, sizeof(s_tab.shortestMatch));
        s_tab.shortestMatchIsName = false;
    }
}

// A loose pass lists the names that hold the completed text; otherwise those that start with it
// (even where matching allows gaps).
void Con_PrintMatch(void *, const char *name)
{
    const int length = static_cast<int>(std::strlen(s_tab.shortestMatch));
    const bool listed = s_matchLoose && Con_PrefixOnly() ? Con_IsMatch(name, s_tab.shortestMatch, length)
                                                         : !I_strnicmp(name, s_tab.shortestMatch, length);
    if (listed)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "    %s\n", name);
}

// The longest common start, case ignored, of the names that start with prefix, each without its
// file extension; false when none does.
bool Con_CommonStart(const char *const *names, int count, const char *prefix, char *out, int size)
{
    const int prefixLen = static_cast<int>(std::strlen(prefix));
    bool any = false;
    for (int i = 0; i < count; ++i) {
        // Longer names would not fit the local buffer, so they are skipped.
        if (!names[i] || std::strlen(names[i]) >= 256)
            continue;
        char name[256];
        Com_StripExtension(names[i], name);
        if (I_strnicmp(name, prefix, prefixLen))
            continue;
        // out is written only from the first fitting name on; when the result is false its
        // contents must not be used.
        if (!any) {
            I_strlcpy(out, name, size);
            any = true;
            continue;
        }
        int common = 0;
        while (out[common] && name[common] &&
               std::tolower(static_cast<unsigned char>(out[common])) == std::tolower(static_cast<unsigned char>(name[common])))
            ++common;
        out[common] = 0;
    }
    return any;
}

// Completes the argument after a command (from its completion list) or after an enumeration
// dvar (from its value names) at the end of the line.
void Con_CompleteArgument(const char *name, const char *typed, char *line, int size)
{
    char completed[256];
    bool found = false;
    if (Cmd_FindCommand(name)) {
        int count = 0;
        const char **list = Cmd_GetAutoCompleteFileList(name, &count, 0);
        if (list) {
            found = Con_CommonStart(list, count, typed, completed, sizeof(completed));
            // The list is freed only after the common start has been copied out of it. The
            // enumeration strings below belong to the dvar and are not freed.
            Sys_FreeFileList(list);
        }
    } else if (const dvar_t *dvar = Dvar_FindVar(name)) {
        if (dvar->type == DVAR_TYPE_ENUM)
            found = Con_CommonStart(dvar->domain.enumeration.strings, dvar->domain.enumeration.stringCount, typed,
                                    completed, sizeof(completed));
    }
    if (!found)
        return;
    // Trailing blanks are ignored so that the typed argument lies right at the end. In "\map al"
    // (7 characters) with "al" typed, the line is cut at index 5 and "alpha" appended, giving
    // "\map alpha".
    int length = static_cast<int>(std::strlen(line));
    while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t'))
        --length;
    const int typedLen = static_cast<int>(std::strlen(typed));
    ASSERT_MSG(typedLen < length, "%s: %i, %i", line, typedLen, length);
    if (typedLen >= length)
        return;
    line[length - typedLen] = 0;
    I_strncat(line, size, completed);
}

} // namespace

// Ignores case and works in one of three ways: the name begins with the text, holds it in one
// piece, or, with prefix matching off, holds its characters in order with gaps allowed, as "smr"
// in "sv_maxrate". Empty text matches nothing.
bool Con_IsMatch(const char *name, const char *text, int textLen)
{
    if (!name || !text || textLen <= 0)
        return false;
    if (!s_matchLoose && Con_PrefixOnly())
        return !I_strnicmp(name, text, textLen);
    const bool contiguous = Con_PrefixOnly();
    int matched = 0;
    for (const char *c = name; *c && matched < textLen; ++c) {
        if (std::tolower(static_cast<unsigned char>(*c)) == std::tolower(static_cast<unsigned char>(text[matched]))) {
            ++matched;
        } else if (contiguous && matched) {
            // Restart after a partial match; the name's character may begin the text again.
            c -= matched;
            // Together with the loop's increment, the step back resumes one character after the
            // failed start. For "ab" in "aab" the first try fails at the second "a", which then
            // begins the successful one.
            matched = 0;
        }
    }
    return matched == textLen;
}

const char *Con_TokenizeInput()
{
    // Pushes an argument frame that the caller has to pop once it is done with the returned word.
    Cmd_PushArgs(g_consoleField.buffer);
    return Con_InputFirstWord();
}

void Con_UpdateMatches()
{
    ConDrawInputGlob &g = conDrawInputGlob;
    const char *first = Con_TokenizeInput();
    g.inputText = first;
    g.autoCompleteText[0] = 0;
    g.matchIndex = 0;
    g.hasExactMatch = false;
    // After a word such as "set" the second word is the one to match, and only among dvars at
    // first. With no second word yet, "set" itself is matched.
    const bool dvarCommand = Cmd_Argc() >= 2 && Con_IsDvarCommand(first);
    if (dvarCommand)
        g.inputText = Cmd_Argv(1);
    g.inputTextLen = static_cast<int>(std::strlen(g.inputText));
    if (!g.inputTextLen) {
        g.mayAutoComplete = false;
        return;
    }
    Con_RunScanPasses(
        Con_CountMatch, false, !dvarCommand, true,
        [] {
            conDrawInputGlob.matchIndex = 0;
            conDrawInputGlob.hasExactMatch = false;
            conDrawInputGlob.autoCompleteText[0] = 0;
        },
        [] { return conDrawInputGlob.matchIndex; });
    // Further typing can shorten the list: a choice of 5 with only 3 matches left is dropped.
    if (g.autoCompleteChoice >= g.matchIndex)
        g.autoCompleteChoice = -1;
}

const char *Con_TokenizeInputText()
{
    return conDrawInputGlob.inputText ? conDrawInputGlob.inputText : "";
}

int Con_InputTextLength()
{
    return conDrawInputGlob.inputText ? conDrawInputGlob.inputTextLen : 0;
}

const char *Con_InputFirstWord()
{
    const char *word = Cmd_Argv(0);
    while (*word == ' ' || *word == '\t')
        ++word;
    if (*word == '\\' || *word == '/')
        ++word;
    while (*word == ' ' || *word == '\t')
        ++word;
    return word;
}

bool Con_HasExactMatchForDraw()
{
    return conDrawInputGlob.hasExactMatch;
}

// A space after the first word is enough: "map " counts as having arguments, "map" does not.
bool Con_LineHasArguments()
{
    const char *line = g_consoleField.buffer;
    while (*line == '\\' || *line == '/' || *line == ' ')
        ++line;
    while (*line && *line != ' ')
        ++line;
    return *line == ' ';
}

int Con_GetMatchCount()
{
    return conDrawInputGlob.matchIndex;
}

int Con_GetAutoCompleteChoice()
{
    return conDrawInputGlob.autoCompleteChoice;
}

const char *Con_GetAutoCompleteText()
{
    return conDrawInputGlob.autoCompleteText;
}

void Con_CompleteCommandLine(int localClientNum)
{
    const char *first = Con_TokenizeInput();
    if (!g_consoleField.buffer[0] || !first[0]) {
        Cmd_PopArgs();
        return;
    }
    char firstWord[FIELD_BUFFER_SIZE];
    I_strlcpy(firstWord, first, sizeof(firstWord));
    const bool dvarCommand = Cmd_Argc() >= 2 && Con_IsDvarCommand(firstWord);
    char word[FIELD_BUFFER_SIZE];
    I_strlcpy(word, dvarCommand ? Cmd_Argv(1) : firstWord, sizeof(word));
    s_tab = {};
    // Points to a local buffer, so it is valid only until this method returns.
    s_tab.completionString = word;
    s_tab.completionLen = static_cast<int>(std::strlen(word));
    int listed = 0;
    Con_RunScanPasses(
        Con_TabMatch, true, !dvarCommand, false,
        [] {
            s_tab.matchCount = 0;
            s_tab.prefixMatchCount = 0;
            s_tab.shortestMatch[0] = 0;
            s_tab.shortestMatchIsName = false;
        },
        [&] { return listed = s_tab.matchCount; });
    listed = s_tab.matchCount;
    if (!s_tab.matchCount || !s_tab.shortestMatch[0]) {
        Cmd_PopArgs();
        return;
    }

    char oldLine[FIELD_BUFFER_SIZE];
    I_strlcpy(oldLine, g_consoleField.buffer, sizeof(oldLine));
    // A final completion settles the word, so the match list is not printed and an argument may be
    // completed next.
    const bool final = dvarCommand || s_tab.matchCount == 1 ||
                       (s_tab.shortestMatchIsName && Con_LineHasArguments());
    char line[1024];
    if (final && dvarCommand)
        std::snprintf(line, sizeof(line), "\\%s %s", firstWord, s_tab.shortestMatch);
    else
        std::snprintf(line, sizeof(line), "\\%s", s_tab.shortestMatch);
    // Keeps what followed the completed word exactly as typed: "ma e1" completed to "map" becomes
    // "\map e1".
    const char *at = s_tab.completionLen ? I_stristr(oldLine, word) : nullptr;
    if (at) {
        I_strncat(line, sizeof(line), at + s_tab.completionLen);
    } else {
        // When the word is not found in the raw line, the remaining arguments are put together
        // again from the tokens. Tokenizing removed their quotes, so those with spaces get them
        // back.
        for (int i = dvarCommand ? 2 : 1; i < Cmd_Argc(); ++i) {
            const char *arg = Cmd_Argv(i);
            I_strncat(line, sizeof(line), " ");
            const bool quote = std::strchr(arg, ' ') != nullptr;
            if (quote)
                I_strncat(line, sizeof(line), "\"");
            I_strncat(line, sizeof(line), arg);
            if (quote)
                I_strncat(line, sizeof(line), "\"");
        }
    }
    // The space lets the first argument be typed straight away.
    if (final && !dvarCommand && Cmd_Argc() == 1)
        I_strncat(line, sizeof(line), " ");
    if (final && !dvarCommand && Cmd_Argc() == 2) {
        char typed[FIELD_BUFFER_SIZE];
        I_strlcpy(typed, Cmd_Argv(1), sizeof(typed));
        Con_CompleteArgument(s_tab.shortestMatch, typed, line, sizeof(line));
    }
    Cmd_PopArgs();
    I_strlcpy(g_consoleField.buffer, line, sizeof(g_consoleField.buffer));
    if (!final && listed > kMaxMatchesShown) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "]%s\n", g_consoleField.buffer);
        // Relies on the mode the deciding pass left in s_matchLoose, so no other search may run in
        // between.
        Con_ScanNames(Con_PrintMatch, true, true);
    }
    g_consoleField.cursor = static_cast<int>(std::strlen(g_consoleField.buffer));
    Field_AdjustScroll(localClientNum, ScrPlace_GetView(localClientNum), &g_consoleField);
}

void Con_ResetBuffers()
{
}

void Con_RestoreBuffers()
{
}
