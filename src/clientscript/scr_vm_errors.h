#pragma once
// Script runtime errors. A recoverable error raised while script code runs unwinds to the
// recovery point of the running interpreter invocation, which reports it, repairs the stack of
// the failing instruction and goes on with the next one. Terminal errors, and errors raised when
// no script code runs, go to the runtime error report as terminal, which ends the map.
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"

void Scr_Error(scriptInstance_t inst, const char *error, bool force_terminal);
// An error about argument paramIndex of the builtin being called.
void Scr_ParamError(scriptInstance_t inst, unsigned int paramIndex, const char *error);
// An error about the entity a builtin method was called on.
void Scr_ObjectError(scriptInstance_t inst, const char *error);
// Resource exhaustion: dumps the threads and variables first.
void Scr_TerminalError(scriptInstance_t inst, const char *error);
// Raises the pending error.
void Scr_ErrorInternal(scriptInstance_t inst);
// Stores the message as the instance's pending error unless one is pending already.
void Scr_SetErrorMessage(scriptInstance_t inst, const char *error);

// Error texts that hold script strings may be longer than the message buffer: they are built
// here and cut to it, never by va(), whose overrun is a drop error.
struct ScrErrorText {
    char text[SCR_ERROR_MESSAGE_SIZE];
};
ScrErrorText Scr_FormatErrorText(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Scr_Error (recoverable), Scr_ParamError and Scr_ObjectError with such a text.
void Scr_Errorf(scriptInstance_t inst, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Scr_ParamErrorf(scriptInstance_t inst, unsigned int paramIndex, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void Scr_ObjectErrorf(scriptInstance_t inst, const char *format, ...) __attribute__((format(printf, 2, 3)));
