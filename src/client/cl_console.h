#pragma once
// The client console: the message windows that printed text is wrapped into (the console, and
// per local client the mini console, the error window and four game message windows), the
// console's opening and scrolling, and its command line with history and completion.
#include <cstdint>

#include "client/cl_field.h"
#include "qcommon/com_print.h"

struct Font;

enum : int {
    CON_DEST_CONSOLE = 0,
    CON_DEST_MINICON = 1,
    CON_DEST_ERROR = 2,
    CON_DEST_GAME_FIRST = 3,
    CON_DEST_GAME_LAST = 6,
    GAMEMSG_WINDOW_COUNT = 4,
    CON_TEXT_LINE_SIZE = 512,
    CON_LINE_COUNT = 1024,
    CON_TEXT_SIZE = 32768,
    GAMEMSG_LINE_STORAGE = 12,
    GAMEMSG_TEXT_SIZE = 2048,
    MINICON_LINE_STORAGE = 100,
    MINICON_TEXT_SIZE = 4096,
    ERRORWND_LINE_COUNT = 5,
    ERRORWND_TEXT_SIZE = 1024,
    COMMAND_HISTORY = 32,
};

struct Message {
    int32_t startTime;
    int32_t endTime;
};
static_assert(sizeof(Message) == 8);

struct MessageLine {
    uint32_t messageIndex;
    int32_t textBufPos;
    int32_t textBufSize;
    int32_t typingStartTime;
    int32_t lastTypingSoundTime;
    uint32_t flags;
};

struct MessageWindow {
    MessageLine *lines;
    Message *messages;
    char *circBuffer;
    int32_t textBufSize;
    int32_t lineCount;
    int32_t padding;
    int32_t scrollTime;
    int32_t fadeIn;
    int32_t fadeOut;
    int32_t textBufPos;
    int32_t firstLineIndex;
    int32_t activeLineCount;
    int32_t messageIndex;
};

struct MessageBuffer {
    char gamemsgText[GAMEMSG_WINDOW_COUNT][GAMEMSG_TEXT_SIZE];
    MessageWindow gamemsgWindows[GAMEMSG_WINDOW_COUNT];
    MessageLine gamemsgLines[GAMEMSG_WINDOW_COUNT][GAMEMSG_LINE_STORAGE];
    Message gamemsgMessages[GAMEMSG_WINDOW_COUNT][GAMEMSG_LINE_STORAGE];
    char miniconText[MINICON_TEXT_SIZE];
    MessageWindow miniconWindow;
    MessageLine miniconLines[MINICON_LINE_STORAGE];
    Message miniconMessages[MINICON_LINE_STORAGE];
    char errorText[ERRORWND_TEXT_SIZE];
    MessageWindow errorWindow;
    MessageLine errorLines[ERRORWND_LINE_COUNT];
    Message errorMessages[ERRORWND_LINE_COUNT];
};

struct Console {
    int32_t initialized;
    MessageWindow consoleWindow;
    MessageLine consoleLines[CON_LINE_COUNT];
    Message consoleMessages[CON_LINE_COUNT];
    char consoleText[CON_TEXT_SIZE];
    char textTempLine[CON_TEXT_LINE_SIZE];
    uint32_t lineOffset;
    int32_t displayLineOffset;
    int32_t prevChannel;
    bool outputVisible;
    int32_t fontHeight;
    int32_t visibleLineCount;
    int32_t visiblePixelWidth;
    float screenMin[2];
    float screenMax[2];
    MessageBuffer messageBuffer[1];
    float color[4];
};

extern Console con;
extern field_t g_consoleField;

// Start-up from the client start-up (also in the dedicated server) and shutdown to a clean state.
void Con_Init();
void Con_Shutdown();
// The console font; null until a renderer registers one (never in the dedicated server).
const Font *Con_GetConsoleFont();
// The font that measures console text, set when the renderer starts (null: nothing wraps by
// width) and recomputes the layout.
void Con_SetConsoleFont(const Font *font);

// Printing.
void Con_PrintText(int localClientNum, conChannel_t channel, const char *text, int duration, int pixelWidth,
                   uint32_t flags);
MessageWindow *Con_GetWindow(int dest, int localClientNum);
int Con_GetDestTime(int dest);
void Con_ClearWindow(MessageWindow *msgwnd);
void Con_ClearGameWindows(int localClientNum);
void Con_ClearForLocalClient(int localClientNum);
void Con_FlushPendingLine(int localClientNum);
void Con_PrintNewLine();
void Con_ShiftMessageTimes(int localClientNum, int delta);
void Con_SetMessageStartTimes(int localClientNum, int time);
void Con_GetTextCopy(char *dest, int size);

// Layout, toggling and scrolling.
void Con_ComputeLayout();
void Con_CheckResize();
void Con_ToggleConsole();
bool Con_ToggleOutputWindow();
bool Con_IsVisible(int localClientNum);
void Con_PageUp();
void Con_PageDown();
void Con_Top();
void Con_Bottom();

// The command line.
void Con_KeyEvent(int localClientNum, int key);
void Con_CharEvent(int ch, int localClientNum);
bool Con_IsDvarCommand(const char *word);
bool Con_CancelAutoComplete();
bool Con_CycleAutoComplete(int step);
bool Con_AcceptAutoComplete();
void Con_SetMayAutoComplete(bool value);
void Con_CompleteCommandLine(int localClientNum);
bool Con_IsMatch(const char *name, const char *text, int textLen);
// Tokenizes the command line (the caller pops the arguments); its first word without one
// leading slash.
const char *Con_TokenizeInput();
// Scans the names matching the command line for the match list (the input box does it each
// frame); pops nothing: the caller pops the arguments.
void Con_UpdateMatches();
int Con_GetMatchCount();
// Whether the last scan found a name equal to the typed text, and whether white space follows
// the command line's first word.
bool Con_HasExactMatchForDraw();
bool Con_LineHasArguments();
// The text the last scan matched, its length, and the first word of the tokenized line.
const char *Con_TokenizeInputText();
int Con_InputTextLength();
const char *Con_InputFirstWord();
int Con_GetAutoCompleteChoice();
const char *Con_GetAutoCompleteText();

// Drawing: the console each frame, its output window and its input box with match hints.
void Con_DrawConsole(int localClientNum);
void Con_DrawSolidConsole(int localClientNum);
void Con_DrawInput(int localClientNum);
// The history entries ever stored and the one being browsed (tests).
int Con_GetHistoryCount();
const field_t *Con_GetHistoryLine(int index);

// Between the console's own files: the command line's start-up, shutdown and blank state.
void Con_InitCommandLine();
void Con_ShutdownCommandLine();
void Con_InitCommandLineState();
void Con_ResetBuffers();
void Con_RestoreBuffers();
// The byte length of the escape at text ("^" and a colour code, or a whole icon escape that fits
// within the budget), or 0 when text does not start one.
int Con_EscapeLength(const char *text, int budget);
// The characters a line shows: colour codes ('^' and a digit or 'F') left out, a UTF-8 sequence
// counted once.
int Con_LineVisibleCharCount(const MessageWindow *msgwnd, const MessageLine &line);
void CL_FreeConsoleBuffers();
