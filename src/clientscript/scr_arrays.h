#pragma once
// Script arrays: objects whose children are keyed by integers, strings or objects. Arrays behave
// as values: a shared array is copied before its first element write. Also the operations behind
// the array builtins of the server game and the client game.
#include "clientscript/scr_variable.h"

// VM access
void Scr_EvalArray(scriptInstance_t inst, VariableValue *value, VariableValue *index);
unsigned int Scr_EvalArrayRef(scriptInstance_t inst, unsigned int parentId);
void Scr_ClearArray(scriptInstance_t inst, unsigned int parentId, VariableValue *value);
unsigned int Scr_FindArrayIndex(scriptInstance_t inst, unsigned int parentId, VariableValue *index);
unsigned int Scr_FindArrayKeyParam(scriptInstance_t inst, unsigned int parentId, VariableValue *index);
VariableValue Scr_GetArrayKeyValue(scriptInstance_t inst, unsigned int id);
void SetNewArrayValue(scriptInstance_t inst, unsigned int id);

// Operations of the array builtins
void Scr_GetArrayKeys(scriptInstance_t inst, unsigned int id);
void Scr_GetFirstArrayKey(scriptInstance_t inst, unsigned int id);
void Scr_GetNextArrayKey(scriptInstance_t inst, unsigned int id, VariableValue *key);
void Scr_GetLastArrayKey(scriptInstance_t inst, unsigned int id);
void Scr_GetPrevArrayKey(scriptInstance_t inst, unsigned int id, VariableValue *key);
void Scr_ArrayCopy(scriptInstance_t inst, unsigned int fromId, unsigned int toId);
void Scr_ArrayInsert(scriptInstance_t inst, unsigned int id, unsigned int index, const VariableValue *value);
bool Scr_IsInArray(scriptInstance_t inst, unsigned int id, const VariableValue *value);
void Scr_ArrayRemoveValue(scriptInstance_t inst, unsigned int id, const VariableValue *value, bool keepKeys);
void Scr_ArrayRemoveIndex(scriptInstance_t inst, unsigned int id, int index, bool keepKeys);
void Scr_RenumberArray(scriptInstance_t inst, unsigned int id);
void Scr_ArrayCombine(scriptInstance_t inst, unsigned int id1, unsigned int id2, bool allowDuplicates,
                      bool stringKeys);
bool Scr_RemoveCodeValuesFromArray(scriptInstance_t inst, unsigned int id);
// Pushes a new array of the first count arguments, stopping at the first undefined one;
// count is at most SCR_ARRAY_ARGS_MAX.
constexpr unsigned int SCR_ARRAY_ARGS_MAX = 256;
void Scr_MakeArrayOfArgs(scriptInstance_t inst, unsigned int count);

// Argument index of the running builtin, which must be an array: its object id.
unsigned int Scr_ArrayParam(scriptInstance_t inst, unsigned int index);

// Handlers of the array builtins, as the builtin tables of the server game and the client game
// call them for their instance: each reads its arguments (argument 0, and for arraycombine 1,
// must be an array: "Parameter (%s) must be an array") and runs the operation above.
void Scr_BuiltinGetArrayKeys(scriptInstance_t inst);
void Scr_BuiltinGetFirstArrayKey(scriptInstance_t inst);
void Scr_BuiltinGetNextArrayKey(scriptInstance_t inst);
void Scr_BuiltinGetLastArrayKey(scriptInstance_t inst);
void Scr_BuiltinGetPrevArrayKey(scriptInstance_t inst);
void Scr_BuiltinArrayCopy(scriptInstance_t inst);
void Scr_BuiltinArrayInsert(scriptInstance_t inst);
void Scr_BuiltinArrayRemoveValue(scriptInstance_t inst);
void Scr_BuiltinArrayRemoveIndex(scriptInstance_t inst);
void Scr_BuiltinArrayCombine(scriptInstance_t inst);
void Scr_BuiltinIsInArray(scriptInstance_t inst);
