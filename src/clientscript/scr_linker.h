#pragma once
// The script linker: every import of an object file becomes a resolved call, to a builtin of
// the instance (found by name in the game's or the client game's builtin tables) or to an
// exported function of the same file, of a named file or of one of the file's includes. Also the
// entry points into script code: function handles, the function that holds a code position, the
// default stub and the run-at-load functions.
#include "clientscript/scr_vm.h"

struct objFileInfo_t;
struct ObjPatchSites;

// The handler of a builtin of the instance (the client game's for instance 1, else the game's);
// on success the name becomes the table's own text.
BuiltinFunction Scr_GetBuiltinFunction(scriptInstance_t inst, const char **name, int *developer, int *minArgs,
                                       int *maxArgs);
BuiltinMethod Scr_GetBuiltinMethod(scriptInstance_t inst, const char **name, int *developer, int *minArgs,
                                   int *maxArgs);

// Resolves every import of a prepared file and notes the builtin call sites in sites (may be
// null). A fatal link error raises "**** %d script error(s):\n%s"; with raise off the result is
// false instead.
bool Scr_LinkObjFile(scriptInstance_t inst, char *buffer, objFileInfo_t *record, ObjPatchSites *sites, bool raise);

// The first instruction of a function of a loaded file by case-insensitive name, marked
// referenced; the default stub, after two warnings, when the file or the function is unknown;
// null when the asset registry has no such file.
const char *Scr_GetFunctionHandle(scriptInstance_t inst, const char *file, const char *function, unsigned int *key,
                                  bool errorIfMissing);
// The first instruction of the exported function that holds pos, its export index and key; the
// default stub, after a warning, when no loaded file holds pos.
const char *Scr_GetFunctionFromCodePos(scriptInstance_t inst, const char *pos, int *index, unsigned int *key);
const char *Scr_GetFunctionInfoFromCodePos(scriptInstance_t inst, const char *pos, const char **fileName,
                                           const char **functionName, unsigned int *key);
// The name of the function that holds pos, "" when no loaded file holds it (no warning).
const char *Scr_GetFunctionNameOfPos(scriptInstance_t inst, const char *pos);
const char *Scr_GetDefaultStub(scriptInstance_t inst);
// The profile record of the function that holds pos, or null; busy files drift to the front.
scrProfileInfo_t *Scr_GetProfileInfoFromCodePos(scriptInstance_t inst, const char *pos);
// Starts and frees a thread for every run-at-load function of every loaded file, in load order.
void Scr_RunAutoExecFunctions(scriptInstance_t inst);
// The default stub's builtin: reports the call and its call stack.
void Scr_Unimplemented(scriptInstance_t inst);

// Session start: the default stub points at the instance's unimplemented-builtin record.
void Scr_InitDefaultStub(scriptInstance_t inst);
void Scr_ForgetDefaultStub(scriptInstance_t inst);
// The per-handler records of builtin call sites (functions or methods), one list per instance.
BuiltinProfileInfo *Scr_GetBuiltinProfiles(scriptInstance_t inst, bool methods);
void Scr_FreeBuiltinProfiles(scriptInstance_t inst);
