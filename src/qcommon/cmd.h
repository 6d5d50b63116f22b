#pragma once
// The command buffer, command arguments and command tables.
#include <cstdint>

#include "universal/q_shared.h"

#define MAX_LOCAL_CLIENTS 1
#define INVALID_LOCAL_CLIENT (-1)

typedef void (*xcommand_t)();

struct cmd_function_t {
    cmd_function_t *next;
    const char *name;
    const char *autoCompleteDir;
    const char *autoCompleteExt;
    xcommand_t function;
};

// A menu item that issued a command (opaque to the command layer).
struct itemDef;

enum : int32_t {
    CMD_MAX_NESTING = 8,
    MAX_TOKENS_SIZE = 512,
    CMD_TEXT_POOL_SIZE = 8192,
    CMD_BUFFER_SIZE = 65536,
    MAX_CMD_LINE = 4096,
};

struct CmdArgs {
    int32_t nesting;
    int32_t localClientNum[CMD_MAX_NESTING];
    int32_t controllerIndex[CMD_MAX_NESTING];
    itemDef *item[CMD_MAX_NESTING];
    int32_t argshift[CMD_MAX_NESTING];
    int32_t argc[CMD_MAX_NESTING];
    const char **argv[CMD_MAX_NESTING];
    char textPool[CMD_TEXT_POOL_SIZE];
    const char *argvPool[MAX_TOKENS_SIZE];
    int32_t usedTextPool[CMD_MAX_NESTING];
    int32_t totalUsedArgvPool;
    int32_t totalUsedTextPool;
};
static_assert(sizeof(CmdArgs) == 10476);

struct CmdText {
    uint8_t *data;
    int32_t maxsize;
    int32_t cmdsize;
};

// Block 1 serves the render thread (context 1), block 0 every other thread; the thread set-up
// stores the block's address in the thread's value slot THREAD_VALUE_CMD.
extern CmdArgs g_cmd_args[2];
extern CmdArgs sv_cmd_args;
extern CmdText cmd_textArray[MAX_LOCAL_CLIENTS];
extern CmdText sv_cmd_text;
extern int cmd_wait;
extern bool cmd_insideCBufExecute[MAX_LOCAL_CLIENTS];
// The command lists, newest or most recently run first (read only outside the command layer).
extern cmd_function_t *cmd_functions;
extern cmd_function_t *sv_cmd_functions;

// Command buffer
void Cbuf_Init();
void Cbuf_AddText(int localClientNum, const char *text);
void Cbuf_InsertText(int localClientNum, const char *text);
// Cbuf_AddText for text that runs at the next Cbuf_Execute: queued while the buffer runs, it and
// everything queued after it wait for the next call.
void Cbuf_AddTextForNextExecute(int localClientNum, const char *text);
void Cbuf_Execute(int localClientNum, int controllerIndex);
void Cbuf_ExecuteBuffer(const char *buffer, int localClientNum, int controllerIndex, itemDef *item);
// Cbuf_ExecuteBuffer for the text of a file: a line too long to run is refused naming the file
// (source) and the line.
void Cbuf_ExecuteText(const char *buffer, int localClientNum, int controllerIndex, itemDef *item, const char *source);
void Cbuf_ExecuteBufferForClient(int localClientNum, int controllerIndex, const char *buffer);
void Cbuf_ExecuteBufferWithItem(int localClientNum, int controllerIndex, itemDef *item, const char *buffer);
void Cmd_ExecuteLine(int localClientNum, int controllerIndex, itemDef *item, const char *text, bool fromBuffer);
void Cmd_ExecuteLineForClient(int localClientNum, int controllerIndex, const char *text, bool fromBuffer);
void Cmd_ExecuteLineNoItem(int localClientNum, int controllerIndex, const char *text);
void Cmd_ExecuteArgs();
void Cmd_Wait_f();
void Cmd_ReportUnknown(const char *name, bool fromBuffer);
// True (after printing the refusal) when args has no level left for the line text.
bool Cmd_RefuseWithoutLevel(const CmdArgs *args, const char *text);

// Arguments of the running command (calling thread's block)
void Cmd_PushArgsInternal(CmdArgs *args, int maxTokens, int localClientNum, int controllerIndex, itemDef *item,
                          const char *text, bool evaluate);
void Cmd_PopArgsInternal(CmdArgs *args);
// Whether a push would find an argument level left; text from outside is checked with it
// first, since a push beyond the last level is a fault of the caller.
bool Cmd_HasFreeLevel(const CmdArgs *args);
void Cmd_TokenizeString(const char *text);
void Cmd_TokenizeStringWithLimit(const char *text, int maxTokens);
// Tokenizes without evaluating "(" expressions or "@" references (text from outside).
void Cmd_PushArgs(const char *text);
// As Cmd_PushArgs, with at most maxTokens tokens: the last takes the rest of the text as it stands.
void Cmd_PushArgsRaw(const char *text, int maxTokens);
void Cmd_PopArgs();
int Cmd_Argc();
const char *Cmd_Argv(int argIndex);
void Cmd_ArgsBuffer(int start, char *buffer, int bufLength);
itemDef *Cmd_GetItem();
int Cmd_LocalClientNum();
int Cmd_ControllerIndex();
void Cmd_ShiftArgs(int count, CmdArgs *args);
void Cmd_ResetArgs();
CmdArgs *Cmd_GetThreadArgs();

// Server command arguments
void SV_Cmd_TokenizeString(const char *text);
// Tokenizes server text without evaluation (packets from the network).
void SV_Cmd_TokenizeStringNoEval(const char *text);
void SV_Cmd_EndTokenizedString();
int SV_CmdArgCount();
const char *SV_Cmd_Argv(int argIndex);
void SV_Cmd_ArgvBuffer(int argIndex, char *buffer, int bufferSize);

// Command tables
void Cmd_Init();
void Cmd_AddCommand(const char *cmdName, xcommand_t function, cmd_function_t *record);
void Cmd_AddServerCommand(const char *cmdName, xcommand_t function, cmd_function_t *record);
void Cmd_RemoveCommand(const char *cmdName);
cmd_function_t *Cmd_FindCommand(const char *cmdName);
// Execution's lookup: ignores case and moves the record found to the head of the list.
cmd_function_t *Cmd_FindCommandForExecution(const char *cmdName);
void Cmd_SetAutoComplete(const char *cmdName, const char *dir, const char *ext);
const char **Cmd_GetAutoCompleteFileList(const char *cmdName, int *fileCount, int allocKind);
void Cmd_ForEach(void (*callback)(const char *name));
void Cmd_ForEachWithArg(void *value, void (*callback)(void *value, const char *name));
void Cmd_Shutdown();
void SV_Cmd_ExecuteString(const char *text);
// Marker handler: a console command with this function runs the server command of its name.
void Cbuf_AddServerText_f();
void Cmd_RegisterStaticBuffers();
