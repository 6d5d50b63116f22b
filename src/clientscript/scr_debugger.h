#pragma once
// The remote script debugger: breakpoints by file and line, stepping, watches and notify watches,
// inspection of threads, objects and entities, evaluation and execution of typed text, over the
// remote-debug link of the debug monitor (loopback only, off unless enabled). Only instances whose
// developer flag is set take part.
#include "clientscript/scr_variable.h"

// Message types of the debugger protocol.
enum DebuggerMessage : int {
    DEBUG_MSG_PROTOCOL = 30,
    DEBUG_MSG_LOADED_FILES = 31,
    DEBUG_MSG_CALL_STACK = 33,
    DEBUG_MSG_BREAKPOINT_ID = 34,
    DEBUG_MSG_STOPPED_BREAKPOINT = 35,
    DEBUG_MSG_STOPPED_WATCH = 36,
    DEBUG_MSG_STOPPED_NOTIFY = 37,
    DEBUG_MSG_DONE = 38,
    DEBUG_MSG_WATCH_ELEMENT = 39,
    DEBUG_MSG_CHILD_LIST = 40,
    DEBUG_MSG_PROFILE = 41,
    DEBUG_MSG_UNUSED_CODE = 42,
    DEBUG_MSG_TEXT = 43,
    DEBUG_MSG_PRINT = 44,
    DEBUG_MSG_EXPRESSION = 45,
    DEBUG_MSG_SELF = 48,
    DEBUG_MSG_LOCALS = 49,
    DEBUG_MSG_KEEP_ALIVE = 50,
    DEBUG_MSG_BREAK_ENDED = 51,
    DEBUG_MSG_THREAD_USAGE = 52,
};

enum : int {
    SCR_DEBUGGER_PROTOCOL = 22,
    SCR_MAX_BREAKPOINTS = 128,
    SCR_DEBUGGER_HUNK_SIZE = 262144,
    SCR_DEBUGGER_KEEPALIVE_MSEC = 5000,
};

// Set while the debugger holds watches, notify watches, a break request or a new resume position
// for the instance; the interpreter calls the hooks below only then.
extern bool g_scrDebuggerActive[SCRIPT_INSTANCE_MAX];

// Interpreter hooks.
bool Scr_IsDebuggerBreakRequested(scriptInstance_t inst);
void Scr_DebuggerBreakRequested(scriptInstance_t inst, const char *pos);
void Scr_CheckWatches(scriptInstance_t inst, VariableValue *top, unsigned int localId, int localVarCount,
                      const char *pos);
const char *Scr_GetDebuggerResumePos(scriptInstance_t inst, const char *pos);
// The opcode to execute in place of a breakpoint byte, or after an error stop or a watch stop.
int Scr_DebuggerBreakpointHit(scriptInstance_t inst, int opcode, VariableValue *top, unsigned int localId,
                              int localVarCount, const char *pos);
void Scr_CheckNotifyWatches(scriptInstance_t inst, unsigned int name, VariableValue *top, unsigned int localId,
                            int localVarCount, const char *pos);

// The per-frame service of an instance.
void Scr_UpdateDebugger(scriptInstance_t inst);
// A runtime error report, passed on as printed text.
void Scr_DebuggerSetErrorMessage(scriptInstance_t inst, const char *message);
void Scr_DebuggerPrint(const char *text);
void Scr_DebuggerSendText(const char *text);

// The load cycle's hooks.
void Scr_InitDebuggerSystem(scriptInstance_t inst);
void Scr_ShutdownDebuggerSystem(scriptInstance_t inst);
void Scr_DebuggerMarkRefresh(scriptInstance_t inst);
void Scr_DebuggerWaitAfterLoad(scriptInstance_t inst);
void Scr_RemoveAllBreakpoints(scriptInstance_t inst);
// The re-linker lifts the breakpoints out of the code while it replaces a file.
void Scr_ParkBreakpoints(scriptInstance_t inst);
void Scr_RestoreBreakpoints(scriptInstance_t inst);

// Every console text queued: "map_restart" ends a stop of the instance.
void Scr_DebuggerNoteCommand(const char *text, int inst);

bool Scr_IsDebuggerStopped(scriptInstance_t inst);
// The opcode of the code byte at pos: the one a breakpoint byte stands on, else the byte.
int Scr_GetCodeOpcode(scriptInstance_t inst, const char *pos);
void TRACK_scr_debugger();
