#pragma once
// The command buffer, command arguments and command tables.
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

// Command buffer
void Cbuf_Init();
void Cbuf_AddText(int localClientNum, const char *text);
void Cbuf_InsertText(int localClientNum, const char *text);
void Cbuf_Execute(int localClientNum, int controllerIndex);
void Cbuf_ExecuteBufferForClient(int localClientNum, int controllerIndex, const char *buffer);
void Cmd_ExecuteLineForClient(int localClientNum, int controllerIndex, const char *text, bool fromBuffer);

// Arguments of the running command (calling thread's block)
void Cmd_TokenizeString(const char *text);
void Cmd_PopArgs();
int Cmd_Argc();
const char *Cmd_Argv(int argIndex);
void Cmd_ArgsBuffer(int start, char *buffer, int bufLength);
void Cmd_ResetArgs();

// Server command arguments
void SV_Cmd_TokenizeString(const char *text);
void SV_Cmd_EndTokenizedString();
int SV_CmdArgCount();
const char *SV_Cmd_Argv(int argIndex);

// Command tables
void Cmd_Init();
void Cmd_AddCommand(const char *cmdName, xcommand_t function, cmd_function_t *record);
void Cmd_AddServerCommand(const char *cmdName, xcommand_t function, cmd_function_t *record);
void Cmd_RemoveCommand(const char *cmdName);
cmd_function_t *Cmd_FindCommand(const char *cmdName);
void Cmd_Shutdown();
