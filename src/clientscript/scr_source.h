#pragma once
// Script source buffers and error reports: reading the script text files (the animation trees),
// the compile error and runtime error reports with their call stack, and short descriptions of
// code positions for logs, dumps and the debugger. File and line come from the debug information
// of the byte before a code position; lines are 0-based inside and printed 1-based.
#include <cstdarg>

#include "clientscript/scr_variable.h"

// Script text files: a loose file (preferred under a mod folder) or the rawfile asset in fast-file
// mode; the text lives on the high temporary hunk ("Scr_ReadFile"), which the caller clears.
// Null when the file is missing.
char *Scr_ReadFile(scriptInstance_t inst, const char *fileName);
char *Scr_AddSourceBuffer1(scriptInstance_t inst, const char *fileName);

// Compile errors at a source position of the text being compiled, or at a code position.
void CompileError(scriptInstance_t inst, unsigned int sourcePos, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void CompileError2(scriptInstance_t inst, const char *codePos, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The runtime error report of the virtual machine; raises when the error ends the map.
void RuntimeError(scriptInstance_t inst, const char *codePos, int index, const char *msg, const char *dialogMessage);

void Scr_PrintPrevCodePos(scriptInstance_t inst, int channel, const char *codePos, int index);
void Scr_GetCodePosDescription(scriptInstance_t inst, const char *codePos, char *buffer);
void Scr_GetCodePosShortDescription(scriptInstance_t inst, const char *codePos, char *buffer, int size);
const char *Scr_PrevCodePosFileName(scriptInstance_t inst, const char *codePos);
const char *Scr_PrevCodePosFunctionName(scriptInstance_t inst, const char *codePos);
bool Scr_PrevCodePosFileNameMatches(scriptInstance_t inst, const char *codePos, const char *fileName);
void Scr_PrintPrevCodePosSpreadSheet(scriptInstance_t inst, int channel, const char *codePos, bool summary);
