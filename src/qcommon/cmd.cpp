// The command buffer and command execution.
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_debugger.h"
#include "qcommon/cmd.h"
#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/sv_game.h"
#include "server/sv_main.h"
#include "universal/com_filters.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

static uint8_t cmd_text_buf[CMD_BUFFER_SIZE];
static uint8_t sv_cmd_text_buf[CMD_BUFFER_SIZE];
CmdText cmd_textArray[MAX_LOCAL_CLIENTS];
CmdText sv_cmd_text;
bool cmd_insideCBufExecute[MAX_LOCAL_CLIENTS];
int cmd_wait;

// Cbuf_Execute takes lines by a read offset and moves the rest to the front once, when it
// stops: the text before the offset is spent. Adding and inserting honour the offset.
static int cmd_textRead[MAX_LOCAL_CLIENTS];
static int sv_cmd_textRead;

// Text from this offset on waits for the next Cbuf_Execute of its client: a configuration file
// that queues itself runs once per call instead of holding the loop for ever.
struct CbufHold {
    bool held;
    int from;
};
static CbufHold cmd_textHold[MAX_LOCAL_CLIENTS];

static int *Cbuf_ReadOffset(CmdText *cmdText)
{
    return cmdText == &sv_cmd_text ? &sv_cmd_textRead : &cmd_textRead[cmdText - cmd_textArray];
}

// Drops the spent text before the read offset.
static void Cbuf_Compact(CmdText *cmdText)
{
    int *read = Cbuf_ReadOffset(cmdText);
    if (*read == 0)
        return;
    if (cmdText != &sv_cmd_text && cmd_textHold[cmdText - cmd_textArray].held)
        cmd_textHold[cmdText - cmd_textArray].from -= *read;
    cmdText->cmdsize -= *read;
    if (cmdText->cmdsize > 0)
        std::memmove(cmdText->data, cmdText->data + *read, static_cast<size_t>(cmdText->cmdsize));
    *read = 0;
}

void Cbuf_Init()
{
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    cmd_textArray[0].data = cmd_text_buf;
    cmd_textArray[0].maxsize = CMD_BUFFER_SIZE;
    cmd_textArray[0].cmdsize = 0;
    sv_cmd_text.data = sv_cmd_text_buf;
    sv_cmd_text.maxsize = CMD_BUFFER_SIZE;
    sv_cmd_text.cmdsize = 0;
    cmd_textRead[0] = 0;
    sv_cmd_textRead = 0;
    cmd_textHold[0] = CbufHold{};
    cmd_insideCBufExecute[0] = false;
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

// "p0"/"P0" in front of a text addresses local client 0.
static bool Cmd_HasClientPrefix(const char *text, int *localClientNum)
{
    if ((text[0] == 'p' || text[0] == 'P') && text[1] >= '0' && text[1] - '0' < MAX_LOCAL_CLIENTS) {
        *localClientNum = text[1] - '0';
        return true;
    }
    return false;
}

void Cbuf_AddText(int localClientNum, const char *text)
{
    ASSERT(text);
    ASSERT_MSG(static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum,
               MAX_LOCAL_CLIENTS);
    if (!text || static_cast<unsigned>(localClientNum) >= static_cast<unsigned>(MAX_LOCAL_CLIENTS))
        return;
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    int prefixClient;
    if (Cmd_HasClientPrefix(text, &prefixClient))
        text += 2;
    CmdText *cmdText = &cmd_textArray[localClientNum];
    const int length = static_cast<int>(std::strlen(text));
    const int pending = cmdText->cmdsize - cmd_textRead[localClientNum];
    if (cmdText->data && static_cast<int64_t>(pending) + length < cmdText->maxsize) {
        if (static_cast<int64_t>(cmdText->cmdsize) + length >= cmdText->maxsize)
            Cbuf_Compact(cmdText);
        std::memcpy(cmdText->data + cmdText->cmdsize, text, static_cast<size_t>(length) + 1);
        cmdText->cmdsize += length;
        Scr_DebuggerNoteCommand(text, 0);
    } else {
        Com_Printf(CON_CHANNEL_SYSTEM, "Cbuf_AddText: overflow\n");
    }
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

void Cbuf_InsertText(int localClientNum, const char *text)
{
    ASSERT(text);
    ASSERT_MSG(localClientNum == 0, "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)",
               localClientNum, MAX_LOCAL_CLIENTS);
    if (!text || localClientNum != 0)
        return;
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    CmdText *cmdText = &cmd_textArray[localClientNum];
    if (cmdText->data)
        Cbuf_Compact(cmdText);
    const int length = static_cast<int>(std::strlen(text));
    if (!cmdText->data || cmdText->maxsize < static_cast<int64_t>(cmdText->cmdsize) + length + 1) {
        Com_PrintError(CON_CHANNEL_ERROR, "Cbuf_InsertText overflowed\n");
    } else {
        std::memmove(cmdText->data + length + 1, cmdText->data, static_cast<size_t>(cmdText->cmdsize));
        std::memcpy(cmdText->data, text, static_cast<size_t>(length));
        cmdText->data[length] = '\n';
        cmdText->cmdsize += length + 1;
        if (cmd_textHold[localClientNum].held)
            cmd_textHold[localClientNum].from += length + 1;
    }
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

void Cbuf_AddTextForNextExecute(int localClientNum, const char *text)
{
    if (static_cast<unsigned>(localClientNum) >= static_cast<unsigned>(MAX_LOCAL_CLIENTS)) {
        Cbuf_AddText(localClientNum, text);
        return;
    }
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    CbufHold &hold = cmd_textHold[localClientNum];
    if (cmd_insideCBufExecute[localClientNum] && !hold.held)
        hold = CbufHold{true, cmd_textArray[localClientNum].cmdsize};
    Cbuf_AddText(localClientNum, text);
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

// Finds the end of the first command line of text[0..size): the first ';' outside double
// quotes, any newline or carriage return, or the end. Returns the line's length, which may pass
// what a command line holds; *consumed gets the characters to remove (line and separator).
static int Cmd_NextLineLength(const uint8_t *text, int size, int *consumed)
{
    int quotes = 0;
    int i = 0;
    for (; i < size; ++i) {
        const uint8_t c = text[i];
        if (c == '"')
            ++quotes;
        if ((!(quotes & 1) && c == ';') || c == '\n' || c == '\r')
            break;
    }
    *consumed = i < size ? i + 1 : size;
    return i;
}

// A line longer than a command line holds is refused whole: cutting it would run its tail as a
// command of its own. source names the file the line comes from (null when none).
static void Cmd_RefuseLongLine(const char *source, int lineNumber, int length)
{
    if (source)
        Com_PrintError(CON_CHANNEL_ERROR, "%s, line %i: a command line of %i characters is longer than %i and is not run\n",
                       source, lineNumber, length, MAX_CMD_LINE - 1);
    else
        Com_PrintError(CON_CHANNEL_ERROR, "A command line of %i characters is longer than %i and is not run\n", length,
                       MAX_CMD_LINE - 1);
}

// Copies a line of the given length into line (MAX_CMD_LINE characters); false when it does
// not fit.
static bool Cmd_CopyLine(const uint8_t *text, int length, char *line)
{
    if (length > MAX_CMD_LINE - 1)
        return false;
    std::memcpy(line, text, static_cast<size_t>(length));
    line[length] = 0;
    return true;
}

static bool Cbuf_HasText(CmdText *cmdText)
{
    return cmdText->data && cmdText->cmdsize > *Cbuf_ReadOffset(cmdText);
}

// Whether the local buffer's next line runs in this call: there is one, and it is not held.
static bool Cbuf_HasTextToRun(int localClientNum)
{
    const CbufHold &hold = cmd_textHold[localClientNum];
    return Cbuf_HasText(&cmd_textArray[localClientNum]) && !(hold.held && cmd_textRead[localClientNum] >= hold.from);
}

// Takes the next line of a command buffer into line (MAX_CMD_LINE characters); gives its length,
// and leaves line empty for one too long to run.
static int Cbuf_TakeLine(CmdText *cmdText, char *line)
{
    int *read = Cbuf_ReadOffset(cmdText);
    const uint8_t *text = cmdText->data + *read;
    int consumed;
    const int length = Cmd_NextLineLength(text, cmdText->cmdsize - *read, &consumed);
    if (!Cmd_CopyLine(text, length, line))
        line[0] = 0;
    *read += consumed;
    return length;
}

static void SV_Cmd_ExecuteLineWhenPaused(const char *line)
{
    SV_WaitServer();
    SV_Cmd_ExecuteString(line);
}

void Cbuf_Execute(int localClientNum, int controllerIndex)
{
    const PixNamedEventScope profile("Cbuf_Execute");
    ASSERT_MSG(static_cast<unsigned>(localClientNum) < static_cast<unsigned>(MAX_LOCAL_CLIENTS),
               "localClientNum doesn't index MAX_LOCAL_CLIENTS\n\t%i not in [0, %i)", localClientNum,
               MAX_LOCAL_CLIENTS);
    if (static_cast<unsigned>(localClientNum) >= static_cast<unsigned>(MAX_LOCAL_CLIENTS))
        return;
    ASSERT_MSG(!cmd_insideCBufExecute[localClientNum], "Nesting Cbuf_Execute() is not allowed.");
    if (cmd_insideCBufExecute[localClientNum])
        return;
    cmd_insideCBufExecute[localClientNum] = true;

    char line[MAX_CMD_LINE];
    CmdText *cmdText = &cmd_textArray[localClientNum];
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    while (Cbuf_HasTextToRun(localClientNum)) {
        if (cmd_wait > 0) {
            --cmd_wait;
            break;
        }
        const int length = Cbuf_TakeLine(cmdText, line);
        Sys_LeaveCriticalSection(CRITSECT_CBUF);
        if (length > MAX_CMD_LINE - 1)
            Cmd_RefuseLongLine(nullptr, 0, length);
        else
            Cmd_ExecuteLine(localClientNum, controllerIndex, nullptr, line, true);
        Sys_EnterCriticalSection(CRITSECT_CBUF);
    }
    cmd_textHold[localClientNum] = CbufHold{};
    if (cmdText->data)
        Cbuf_Compact(cmdText);
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
    cmd_insideCBufExecute[localClientNum] = false;

    while (Cbuf_HasText(&sv_cmd_text)) {
        const int length = Cbuf_TakeLine(&sv_cmd_text, line);
        if (length > MAX_CMD_LINE - 1)
            Cmd_RefuseLongLine(nullptr, 0, length);
        else
            SV_Cmd_ExecuteLineWhenPaused(line);
    }
    if (sv_cmd_text.data)
        Cbuf_Compact(&sv_cmd_text);
}

// Handles a client prefix: strips it, switches to that client and takes its controller.
static const char *Cmd_ApplyClientPrefix(const char *text, int *localClientNum, int *controllerIndex)
{
    int prefixClient;
    if (!text[0] || !Cmd_HasClientPrefix(text, &prefixClient))
        return text;
    if (prefixClient != *localClientNum) {
        *localClientNum = prefixClient;
        *controllerIndex = Com_LocalClient_GetControllerIndex(prefixClient);
    }
    ASSERT((*localClientNum >= INVALID_LOCAL_CLIENT && *localClientNum < 1));
    return text + 2;
}

// Steps shared by a buffered line and a line run at once; the arguments are pushed already.
static void Cmd_DispatchTokenized(const char *text, bool fromBuffer)
{
    CmdArgs *args = Cmd_GetThreadArgs();
    if (!args || Cmd_Argc() == 0)
        return;

    if (I_stricmp(Cmd_Argv(0), "if") == 0 && Cmd_Argc() >= 3) {
        if (std::atoi(Cmd_Argv(1)) == 0)
            return;
        Cmd_ShiftArgs(2, args);
    }

    const char *name = Cmd_Argv(0);
    if (std::strchr(name, ' ')) {
        Com_PrintError(CON_CHANNEL_ERROR, "Command arg0 contains whitespace (\"%s\"), most likely an error: %s\n",
                       name, text);
        return;
    }

    cmd_function_t *cmd = Cmd_FindCommandForExecution(name);
    if (cmd && cmd->function) {
        if (cmd->function == Cbuf_AddServerText_f)
            SV_Cmd_ExecuteLineWhenPaused(text);
        else
            cmd->function();
        return;
    }

    if (Dvar_Command())
        return;
    if (Dvar_IsOnByName("sv_running") && SV_GameCommand())
        return;
    Cmd_ReportUnknown(name, fromBuffer);
}

// Configuration text can nest commands (exec, if_mp) past the argument levels: such a line is
// refused before anything is pushed, so nothing is dispatched or popped for it.
bool Cmd_RefuseWithoutLevel(const CmdArgs *args, const char *text)
{
    if (Cmd_HasFreeLevel(args))
        return false;
    Com_PrintError(CON_CHANNEL_ERROR, "Commands nested more than %i deep: \"%s\" is not run\n",
                   static_cast<int>(CMD_MAX_NESTING), text);
    return true;
}

void Cmd_ExecuteLine(int localClientNum, int controllerIndex, itemDef *item, const char *text, bool fromBuffer)
{
    ASSERT(text);
    if (!text)
        return;
    text = Cmd_ApplyClientPrefix(text, &localClientNum, &controllerIndex);
    CmdArgs *args = Cmd_GetThreadArgs();
    if (!args || Cmd_RefuseWithoutLevel(args, text))
        return;
    Cmd_PushArgsInternal(args, MAX_TOKENS_SIZE - args->totalUsedArgvPool, localClientNum, controllerIndex, item,
                         text, true);
    Cmd_DispatchTokenized(text, fromBuffer);
    Cmd_PopArgsInternal(args);
}

void Cmd_ExecuteLineForClient(int localClientNum, int controllerIndex, const char *text, bool fromBuffer)
{
    Cmd_ExecuteLine(localClientNum, controllerIndex, nullptr, text, fromBuffer);
}

void Cmd_ExecuteLineNoItem(int localClientNum, int controllerIndex, const char *text)
{
    Cmd_ExecuteLine(localClientNum, controllerIndex, nullptr, text, false);
}

void Cbuf_ExecuteText(const char *buffer, int localClientNum, int controllerIndex, itemDef *item, const char *source)
{
    ASSERT(buffer);
    if (!buffer)
        return;
    char line[MAX_CMD_LINE];
    const uint8_t *p = reinterpret_cast<const uint8_t *>(buffer);
    int remaining = static_cast<int>(std::strlen(buffer));
    int lineNumber = 1;
    while (remaining > 0) {
        int consumed;
        const int length = Cmd_NextLineLength(p, remaining, &consumed);
        const bool fits = Cmd_CopyLine(p, length, line);
        const bool endsTextLine = consumed > length && p[length] == '\n';
        p += consumed;
        remaining -= consumed;
        // An unknown command in text run at once always follows missingCommandWillError.
        if (fits)
            Cmd_ExecuteLine(localClientNum, controllerIndex, item, line, false);
        else
            Cmd_RefuseLongLine(source, lineNumber, length);
        if (endsTextLine)
            ++lineNumber;
    }
}

void Cbuf_ExecuteBuffer(const char *buffer, int localClientNum, int controllerIndex, itemDef *item)
{
    Cbuf_ExecuteText(buffer, localClientNum, controllerIndex, item, nullptr);
}

void Cbuf_ExecuteBufferForClient(int localClientNum, int controllerIndex, const char *buffer)
{
    Cbuf_ExecuteBuffer(buffer, localClientNum, controllerIndex, nullptr);
}

void Cbuf_ExecuteBufferWithItem(int localClientNum, int controllerIndex, itemDef *item, const char *buffer)
{
    Cbuf_ExecuteBuffer(buffer, localClientNum, controllerIndex, item);
}

void Cmd_ExecuteArgs()
{
    char buffer[1024];
    buffer[0] = 0;
    const int argc = Cmd_Argc();
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            I_strncat(buffer, sizeof(buffer), " ");
        I_strncat(buffer, sizeof(buffer), Cmd_Argv(i));
    }
    Cmd_ExecuteLine(0, 0, nullptr, buffer, false);
}

void Cmd_Wait_f()
{
    cmd_wait = Cmd_Argc() == 2 ? std::atoi(Cmd_Argv(1)) : 1;
}

void Cmd_ReportUnknown(const char *name, bool fromBuffer)
{
    if (Dvar_IsOnByName("missingCommandWillError") && !fromBuffer)
        Com_Error(ERR_DROP, "Unknown command \"%s\"\n", name);
    else
        Com_Printf(CON_CHANNEL_CLIENT, "Unknown command \"%s\"\n", name);
}

void Cmd_RegisterStaticBuffers()
{
    track_static_alloc(g_cmd_args, sizeof(g_cmd_args), "g_cmd_args", TRACK_MISC);
    track_static_alloc(cmd_textArray, sizeof(cmd_textArray), "cmd_textArray", TRACK_MISC);
    track_static_alloc(cmd_text_buf, sizeof(cmd_text_buf), "cmd_text_buf", TRACK_MISC);
    track_static_alloc(&sv_cmd_args, sizeof(sv_cmd_args), "sv_cmd_args", TRACK_MISC);
    track_static_alloc(&sv_cmd_text, sizeof(sv_cmd_text), "sv_cmd_text", TRACK_MISC);
    track_static_alloc(sv_cmd_text_buf, sizeof(sv_cmd_text_buf), "sv_cmd_text_buf", TRACK_MISC);
}

void TRACK_cmd()
{
    Cmd_RegisterStaticBuffers();
}
