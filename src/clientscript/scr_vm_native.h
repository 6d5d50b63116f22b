#pragma once
// The native-call interface: how builtins read their arguments and return a value, and how
// native code pushes the arguments of the threads it starts and the notifies it sends. Argument
// 0 is the first argument and lives at the stack top; a getter with a bad index or a wrong type
// raises a script runtime error. The first push releases the builtin's arguments.
#include <cstdint>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"

struct XAnim_s;

enum : int {
    SCR_XANIM_CLIENT = 0,
    SCR_XANIM_SERVER = 1,
};

// Counting and inspection
unsigned int Scr_GetNumParam(scriptInstance_t inst);
int Scr_GetType(scriptInstance_t inst, unsigned int index);
const char *Scr_GetTypeName(scriptInstance_t inst, unsigned int index);
int Scr_GetPointerType(scriptInstance_t inst, unsigned int index);
VariableValue *Scr_GetValue(scriptInstance_t inst, unsigned int index);

// Argument getters
int Scr_GetInt(scriptInstance_t inst, unsigned int index);
// A float or an int; what is not a finite number is refused.
float Scr_GetFloat(scriptInstance_t inst, unsigned int index);
// A script float or seconds value as an int, truncated as C++ truncates; a value outside the int
// range is refused as an error on argument index.
int Scr_FloatToInt(scriptInstance_t inst, unsigned int index, float value);
int Scr_GetFloatAsInt(scriptInstance_t inst, unsigned int index);
// Seconds that argument index gave as milliseconds, truncated or to the nearest (halves away from
// zero); a time no int holds is refused as an error on argument index.
int Scr_SecondsToMsec(scriptInstance_t inst, unsigned int index, float seconds, bool nearest = false);
int Scr_GetMsec(scriptInstance_t inst, unsigned int index);
unsigned int Scr_GetAnim(scriptInstance_t inst, unsigned int index);
XAnim_s *Scr_GetAnimTree(scriptInstance_t inst, unsigned int index, int user);
unsigned int Scr_GetConstString(scriptInstance_t inst, unsigned int index);
unsigned int Scr_GetConstLowercaseString(scriptInstance_t inst, unsigned int index);
const char *Scr_GetString(scriptInstance_t inst, unsigned int index);
unsigned int Scr_GetConstIString(scriptInstance_t inst, unsigned int index);
const char *Scr_GetIString(scriptInstance_t inst, unsigned int index);
// A vector whose three components are finite numbers.
void Scr_GetVector(scriptInstance_t inst, unsigned int index, float *vectorValue);
// The readers without the finite check, for a builtin that refuses such values with its own text.
float Scr_GetRawFloat(scriptInstance_t inst, unsigned int index);
void Scr_GetRawVector(scriptInstance_t inst, unsigned int index, float *vectorValue);
bool Scr_IsFiniteVector(const float *v);
// Optional arguments: whether the call passed argument index, and the readers that take a left
// out argument as the fallback (each component of a vector) and read a passed one as above.
bool Scr_HasParam(scriptInstance_t inst, unsigned int index);
int Scr_GetOptionalInt(scriptInstance_t inst, unsigned int index, int fallback);
float Scr_GetOptionalFloat(scriptInstance_t inst, unsigned int index, float fallback);
void Scr_GetOptionalVector(scriptInstance_t inst, unsigned int index, float fallback, float *vectorValue);
const char *Scr_GetFunction(scriptInstance_t inst, unsigned int index);
scr_entref_t Scr_GetEntityRef(scriptInstance_t inst, unsigned int index);
unsigned int Scr_GetObject(scriptInstance_t inst, unsigned int index);
const char *Scr_GetDebugString(scriptInstance_t inst, unsigned int index);
const char *Scr_GetDebugStringIfDefined(scriptInstance_t inst, unsigned int index);
int Scr_GetTeam(scriptInstance_t inst, unsigned int index);

// Value pushers
void Scr_AddBool(scriptInstance_t inst, int value);
void Scr_AddInt(scriptInstance_t inst, int value);
void Scr_AddFloat(scriptInstance_t inst, float value);
void Scr_AddAnim(scriptInstance_t inst, unsigned int value);
void Scr_AddUndefined(scriptInstance_t inst);
void Scr_AddObject(scriptInstance_t inst, unsigned int id);
void Scr_AddEntityNum(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum);
void Scr_AddStruct(scriptInstance_t inst);
void Scr_AddString(scriptInstance_t inst, const char *value);
void Scr_AddIString(scriptInstance_t inst, const char *value);
void Scr_AddConstString(scriptInstance_t inst, unsigned int value);
void Scr_AddVector(scriptInstance_t inst, const float *value);
void Scr_AddValue(scriptInstance_t inst, const VariableValue *value);
void Scr_MakeArray(scriptInstance_t inst);
void Scr_AddTeam(scriptInstance_t inst, int team);

// Building arrays: pops the pushed value into the array below it.
void Scr_AddArray(scriptInstance_t inst);
void Scr_AddArrayStringIndexed(scriptInstance_t inst, unsigned int stringValue);

void Scr_IncInParam(scriptInstance_t inst);
void Scr_ClearOutParams(scriptInstance_t inst);

// Native entity fields through the game's (instance 0) or the client game's (instance 1) tables.
bool Scr_SetEntityField(scriptInstance_t inst, unsigned int entnum, unsigned int classnum, int clientNum,
                        unsigned int offset, VariableValue *value);
VariableValue Scr_GetEntityField(scriptInstance_t inst, unsigned int entnum, unsigned int classnum, int clientNum,
                                 unsigned int offset);
void Scr_SetDynamicEntityField(scriptInstance_t inst, int entnum, unsigned int classnum, unsigned int name);
// The one pushed value becomes the field of a script struct (the level editor's struct keys).
void Scr_SetStructField(scriptInstance_t inst, unsigned int structId, unsigned int name);
