/*
 * Lets native handlers exchange values with script code over the instance's value stack. Script
 * arguments lie at the top, counted by outparamcount; the readers check a slot's type, convert
 * some slots in place and raise an error on a mismatch. Results are pushed through Scr_IncInParam,
 * which first releases the arguments still there and counts in inparamcount, so a handler has to
 * read before it pushes. Native field access reuses the same counters: a value being written poses
 * as one argument, and a value being read is collected on the separate eval_stack.
 */
#include "clientscript/scr_vm_native.h"

#include <cmath>
#include <cstring>

#include "cgame/cscr_fields.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_operators.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_internal.h"
#include "game/g_spawn.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

// ---------------------------------------------------------------------------------------------
// Arguments

unsigned int Scr_GetNumParam(scriptInstance_t inst)
{
    // Drops to 0 with the first result pushed, as that push releases the arguments.
    return gScrVmPub[inst].outparamcount;
}

// Argument 0 is at the top of the stack and later ones lie below it: with three arguments, index 2
// is top - 2, while index 3 raises "parameter 4 does not exist". The error call can come back
// without unwinding, for instance while evaluate is set, so callers must cope with the null
// pointer.
static VariableValue *Scr_Arg(scriptInstance_t inst, unsigned int index)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    if (index >= vm.outparamcount) {
        Scr_Errorf(inst, "parameter %d does not exist", index + 1);
        return nullptr;
    }
    return vm.top - index;
}

// format must hold exactly one %s, for the type name. Recording index + 1 before the raise ties
// the error to its argument.
static void Scr_ArgTypeError(scriptInstance_t inst, unsigned int index, const char *format, const char *typeName)
{
    gScrVarPub[inst].error_index = static_cast<int>(index) + 1;
    Scr_Errorf(inst, format, typeName);
}

// An absent argument is an error here, not a quiet VAR_UNDEFINED, so an optional one has to be
// tested with Scr_HasParam first.
int Scr_GetType(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    return value ? value->type : VAR_UNDEFINED;
}

const char *Scr_GetTypeName(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    return var_typename[value ? value->type : VAR_UNDEFINED];
}

int Scr_GetPointerType(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return VAR_UNDEFINED;
    // Only a VAR_POINTER slot holds an object id; the union of another type must not go to
    // GetObjectType.
    if (value->type != VAR_POINTER) {
        Scr_ArgTypeError(inst, index, "type %s is not an object", var_typename[value->type]);
        return VAR_UNDEFINED;
    }
    return GetObjectType(inst, value->u.pointerValue);
}

// Hands out the stack slot itself, not a copy: the pointer is good only until the arguments are
// released, and it is null if the argument is missing and the error returned.
VariableValue *Scr_GetValue(scriptInstance_t inst, unsigned int index)
{
    return Scr_Arg(inst, index);
}

int Scr_GetInt(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return 0;
    if (value->type == VAR_INTEGER)
        return value->u.intValue;
    Scr_ArgTypeError(inst, index, "type %s is not an int", var_typename[value->type]);
    return 0;
}

float Scr_GetRawFloat(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return 0.0f;
    if (value->type == VAR_FLOAT)
        return value->u.floatValue;
    // An int is accepted too, but beyond 2^24 it may be rounded: 16777217 becomes 16777216.
    if (value->type == VAR_INTEGER)
        return static_cast<float>(value->u.intValue);
    Scr_ArgTypeError(inst, index, "type %s is not a float", var_typename[value->type]);
    return 0.0f;
}

// Script arithmetic can make infinities and NaNs, and compiled constants can hold them: the
// readers refuse them so that no builtin hands one to the world, collision or movement code.
float Scr_GetFloat(scriptInstance_t inst, unsigned int index)
{
    const float value = Scr_GetRawFloat(inst, index);
    // The 0 that Scr_GetRawFloat gives after an error that returned is finite, so one bad argument
    // does not raise a second error here.
    if (std::isfinite(value))
        return value;
    Scr_ParamErrorf(inst, index, "float %g is not a finite number", value);
    return 0.0f;
}

// Both bounds are exact floats: -2^31 is an int, 2^31 is not. A NaN fits nowhere.
static bool FitsInInt(float value)
{
    return value >= -2147483648.0f && value < 2147483648.0f;
}

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The range is tested before the
// cast because converting a float that does not fit is undefined behaviour.
int Scr_FloatToInt(scriptInstance_t inst, unsigned int index, float value)
{
    if (FitsInInt(value))
        return static_cast<int>(value);
    Scr_ParamErrorf(inst, index, "%g is out of the range of an int", value);
    return 0;
}

int Scr_GetFloatAsInt(scriptInstance_t inst, unsigned int index)
{
    return Scr_FloatToInt(inst, index, Scr_GetFloat(inst, index));
}

int Scr_SecondsToMsec(scriptInstance_t inst, unsigned int index, float seconds, bool nearest)
{
    // Rounding comes before the range test, so the number tested is the one that is cast. For
    // 1.0016 seconds, nearest gives 1002 and truncation 1001. The limit lies near 2147483 seconds.
    const float msec = nearest ? std::round(seconds * 1000.0f) : seconds * 1000.0f;
    if (FitsInInt(msec))
        return static_cast<int>(msec);
    Scr_ParamErrorf(inst, index, "%g seconds is out of range", seconds);
    return 0;
}

int Scr_GetMsec(scriptInstance_t inst, unsigned int index)
{
    return Scr_SecondsToMsec(inst, index, Scr_GetFloat(inst, index));
}

unsigned int Scr_GetAnim(scriptInstance_t inst, unsigned int index)
{
    VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return 0;
    if (value->type == VAR_ANIMATION)
        return value->u.animValue;
    // The type is saved for the message, since the slot is about to be overwritten. Leaving
    // undefined in place of the released value keeps Scr_ClearOutParams from dropping the same
    // reference again.
    const int type = value->type;
    Scr_RemoveRefToValue(inst, value);
    *value = Scr_UndefinedValue();
    Scr_ArgTypeError(inst, index, "type %s is not an anim", var_typename[type]);
    return 0;
}

XAnim_s *Scr_GetAnimTree(scriptInstance_t inst, unsigned int index, int user)
{
    VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return nullptr;
    if (value->type != VAR_INTEGER) {
        const int type = value->type;
        Scr_RemoveRefToValue(inst, value);
        *value = Scr_UndefinedValue();
        Scr_ArgTypeError(inst, index, "type %s is not an animtree", var_typename[type]);
        return nullptr;
    }
    // The tree number counts in the trees of the animation user the caller names.
    const unsigned int n = static_cast<unsigned int>(value->u.intValue);
    // Zero and negative numbers are turned down before any lookup; as unsigned, -1 would ask for
    // tree 4294967295.
    XAnim_s *tree = value->u.intValue <= 0                ? nullptr
                    : user == SCR_XANIM_CLIENT ? Scr_GetAnimsClient(inst, n)
                                               : Scr_GetAnims(inst, n);
    if (!tree) {
        *value = Scr_UndefinedValue();
        gScrVarPub[inst].error_index = static_cast<int>(index) + 1;
        Scr_Error(inst, "bad anim tree", false);
    }
    return tree;
}

// Converts a non-string argument in the slot itself, so the slot owns the resulting string and the
// caller gets an id without a reference of its own. An id that has to outlive the arguments needs
// SL_AddRefToString.
unsigned int Scr_GetConstString(scriptInstance_t inst, unsigned int index)
{
    VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return 0;
    if (value->type != VAR_STRING) {
        // Set before the cast so that a failure is already tied to this argument, and cleared
        // after success so that a later, unrelated error is not blamed on it.
        gScrVarPub[inst].error_index = static_cast<int>(index) + 1;
        if (!Scr_CastString(inst, value)) {
            // The cast left its message pending: raise it now, as the other readers do.
            Scr_Error(inst, gScrVarPub[inst].error_message, false);
            return 0;
        }
        gScrVarPub[inst].error_index = 0;
    }
    return value->u.stringValue;
}

// The lower-case string replaces the original in the argument slot, so a later read of the same
// argument sees "axis" where the script passed "Axis".
unsigned int Scr_GetConstLowercaseString(scriptInstance_t inst, unsigned int index)
{
    const unsigned int stringValue = Scr_GetConstString(inst, index);
    if (!stringValue)
        return 0;
    static char buffer[8192];
    const char *text = SL_ConvertToString(stringValue);
    int i = 0;
    // One byte is kept for the terminator, so text past 8191 characters is cut. The cast to
    // unsigned char is needed because tolower is not defined for negative char values.
    for (; text[i] && i < static_cast<int>(sizeof(buffer)) - 1; ++i)
        buffer[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
    buffer[i] = 0;
    VariableValue *value = gScrVmPub[inst].top - index;
    // The new string is taken before the old one is released: for text already in lower case both
    // can be the same string, which must not lose its last reference in between. The slot takes
    // over the reference from SL_GetString, so the returned id is released with the arguments.
    const unsigned int lower = SL_GetString(buffer, 0);
    SL_RemoveRefToString(value->u.stringValue);
    value->u.stringValue = lower;
    return lower;
}

// The text is only sure to last while the argument does, so it has to be used or copied before the
// first result is pushed.
const char *Scr_GetString(scriptInstance_t inst, unsigned int index)
{
    const unsigned int stringValue = Scr_GetConstString(inst, index);
    return stringValue ? SL_ConvertToString(stringValue) : "";
}

unsigned int Scr_GetConstIString(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return 0;
    // No conversion is tried, so a plain string is refused as well.
    if (value->type == VAR_LOCALIZED_STRING)
        return value->u.stringValue;
    Scr_ArgTypeError(inst, index, "type %s is not a localized string", var_typename[value->type]);
    return 0;
}

const char *Scr_GetIString(scriptInstance_t inst, unsigned int index)
{
    const unsigned int stringValue = Scr_GetConstIString(inst, index);
    return stringValue ? SL_ConvertToString(stringValue) : "";
}

void Scr_GetRawVector(scriptInstance_t inst, unsigned int index, float *vectorValue)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (value && value->type == VAR_VECTOR) {
        vectorValue[0] = value->u.vectorValue[0];
        vectorValue[1] = value->u.vectorValue[1];
        vectorValue[2] = value->u.vectorValue[2];
        return;
    }
    // Zeroed before the error is raised, as the raise may throw. A missing argument ends here too,
    // its error already raised by Scr_Arg.
    vectorValue[0] = vectorValue[1] = vectorValue[2] = 0.0f;
    if (value)
        Scr_ArgTypeError(inst, index, "type %s is not a vector", var_typename[value->type]);
}

bool Scr_IsFiniteVector(const float *v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Callers may read straight into an entity's field: a refused vector never reaches it.
void Scr_GetVector(scriptInstance_t inst, unsigned int index, float *vectorValue)
{
    // Read into a local first and then written whole: (1, NaN, 3) stores (0, 0, 0), not a mix,
    // while v keeps the refused numbers for the message.
    float v[3];
    Scr_GetRawVector(inst, index, v);
    const bool finite = Scr_IsFiniteVector(v);
    for (int i = 0; i < 3; ++i)
        vectorValue[i] = finite ? v[i] : 0.0f;
    if (!finite)
        Scr_ParamErrorf(inst, index, "vector (%g, %g, %g) is not a finite number", v[0], v[1], v[2]);
}

// Tells whether the argument was passed: with two arguments, index 1 is true and index 2 false. An
// explicit undefined counts as passed, so the optional readers below raise a type error for it
// instead of using the fallback.
bool Scr_HasParam(scriptInstance_t inst, unsigned int index)
{
    return Scr_GetNumParam(inst) > index;
}

int Scr_GetOptionalInt(scriptInstance_t inst, unsigned int index, int fallback)
{
    return Scr_HasParam(inst, index) ? Scr_GetInt(inst, index) : fallback;
}

float Scr_GetOptionalFloat(scriptInstance_t inst, unsigned int index, float fallback)
{
    return Scr_HasParam(inst, index) ? Scr_GetFloat(inst, index) : fallback;
}

void Scr_GetOptionalVector(scriptInstance_t inst, unsigned int index, float fallback, float *vectorValue)
{
    if (Scr_HasParam(inst, index)) {
        Scr_GetVector(inst, index, vectorValue);
        return;
    }
    vectorValue[0] = vectorValue[1] = vectorValue[2] = fallback;
}

const char *Scr_GetFunction(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return nullptr;
    if (value->type == VAR_FUNCTION)
        return value->u.codePosValue;
    Scr_ArgTypeError(inst, index, "type %s is not a function", var_typename[value->type]);
    return nullptr;
}

// Two checks are needed: the slot must hold a pointer, and the object behind it must be an entity.
// A struct fails the second, and the message then names the kind of object instead of the pointer
// type.
scr_entref_t Scr_GetEntityRef(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (value && value->type == VAR_POINTER) {
        const int kind = GetObjectType(inst, value->u.pointerValue);
        if (kind == VAR_ENTITY)
            return Scr_GetEntityIdRef(inst, value->u.pointerValue);
        Scr_ArgTypeError(inst, index, "type %s is not an entity", var_typename[kind]);
    } else if (value) {
        Scr_ArgTypeError(inst, index, "type %s is not an entity", var_typename[value->type]);
    }
    return scr_entref_t{};
}

// Takes an object of any kind; a caller that needs a certain one checks Scr_GetPointerType. No
// reference is added, so the id is only borrowed from the slot.
unsigned int Scr_GetObject(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return 0;
    if (value->type == VAR_POINTER)
        return value->u.pointerValue;
    Scr_ArgTypeError(inst, index, "type %s is not an object", var_typename[value->type]);
    return 0;
}

// The cast turns the slot itself into a string, so the argument's original value is gone
// afterwards and typed reads must come earlier.
const char *Scr_GetDebugString(scriptInstance_t inst, unsigned int index)
{
    VariableValue *value = Scr_Arg(inst, index);
    if (!value)
        return "";
    Scr_CastDebugString(inst, value);
    return SL_ConvertToString(value->u.stringValue);
}

// Null stands for an explicit undefined; a missing argument is still an error.
const char *Scr_GetDebugStringIfDefined(scriptInstance_t inst, unsigned int index)
{
    const VariableValue *value = Scr_Arg(inst, index);
    if (value && value->type == VAR_UNDEFINED)
        return nullptr;
    return Scr_GetDebugString(inst, index);
}

// Compares string ids, not text. allies gives 1, axis 2, team3 3 and spectator 9; 0 covers none,
// free and neutral as well as a read that failed.
int Scr_GetTeam(scriptInstance_t inst, unsigned int index)
{
    const unsigned int team = Scr_GetConstString(inst, index);
    if (!team)
        return 0;
    const uint16_t named[] = {scr_const.allies, scr_const.axis,  scr_const.team3, scr_const.team4, scr_const.team5,
                              scr_const.team6,  scr_const.team7, scr_const.team8, scr_const.spectator};
    const int teams[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) {
        if (named[i] && team == named[i])
            return teams[i];
    }
    if (team == scr_const.none || team == scr_const.free || team == scr_const.neutral)
        return 0;
    Scr_Errorf(inst,
               "'%s' is an illegal team string. Must be allies, axis, team3, team4, team5, team6, team7, team8, "
               "none, or spectator.",
               SL_ConvertToString(team));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Pushes

void Scr_ClearOutParams(scriptInstance_t inst)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    // top and the count go down together, so after each round the count matches the argument slots
    // that are left.
    while (vm.outparamcount) {
        Scr_RemoveRefToValue(inst, vm.top);
        --vm.top;
        --vm.outparamcount;
    }
}

// The first push of a call frees what is left of the arguments and reuses their slots, so results
// start where the arguments did; later pushes find outparamcount at 0 and just stack up.
void Scr_IncInParam(scriptInstance_t inst)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVmGlob_t &glob = gScrVmGlob[inst];
    ASSERT((vm.top >= glob.eval_stack && vm.top <= glob.eval_stack + 1) ||
           (vm.top >= vm.stack && vm.top <= vm.maxstack));
    Scr_ClearOutParams(inst);
    // top may reach maxstack but not pass it, so the test comes before the step. An overflow here
    // ends the program, not just the script.
    if (vm.top == vm.maxstack)
        Sys_Error("Internal script stack overflow");
    ++vm.top;
    ++vm.inparamcount;
}

// Takes over the reference held in u. Callers acquire it before this call, because Scr_IncInParam
// may release an argument that shares the same string, object or vector.
static void Push(scriptInstance_t inst, int type, VariableUnion u)
{
    Scr_IncInParam(inst);
    gScrVmPub[inst].top->type = type;
    gScrVmPub[inst].top->u = u;
}

void Scr_AddBool(scriptInstance_t inst, int value)
{
    ASSERT(value == 0 || value == 1);
    Scr_AddInt(inst, value);
}

void Scr_AddInt(scriptInstance_t inst, int value)
{
    VariableUnion u;
    u.intValue = value;
    Push(inst, VAR_INTEGER, u);
}

void Scr_AddFloat(scriptInstance_t inst, float value)
{
    VariableUnion u;
    u.floatValue = value;
    Push(inst, VAR_FLOAT, u);
}

void Scr_AddAnim(scriptInstance_t inst, unsigned int value)
{
    VariableUnion u;
    u.animValue = value;
    Push(inst, VAR_ANIMATION, u);
}

void Scr_AddUndefined(scriptInstance_t inst)
{
    VariableUnion u;
    u.intValue = 0;
    Push(inst, VAR_UNDEFINED, u);
}

void Scr_AddObject(scriptInstance_t inst, unsigned int id)
{
    ASSERT(id);
    // Thread objects may not be pushed this way; the test relies on the thread types forming one
    // run from VAR_THREAD to VAR_CHILD_THREAD.
    ASSERT(GetObjectType(inst, id) < VAR_THREAD || GetObjectType(inst, id) > VAR_CHILD_THREAD);
    Scr_AddRefToObject(inst, id);
    VariableUnion u;
    u.pointerValue = id;
    Push(inst, VAR_POINTER, u);
}

void Scr_AddEntityNum(scriptInstance_t inst, int entnum, unsigned int classnum, int clientNum)
{
    const char *saved = gScrVarPub[inst].varUsagePos;
    // The label is in force only for GetEntityId; the previous one is put back before the push.
    gScrVarPub[inst].varUsagePos = "<script entity variable>";
    const unsigned int id = GetEntityId(inst, entnum, classnum, clientNum);
    gScrVarPub[inst].varUsagePos = saved;
    Scr_AddObject(inst, id);
}

void Scr_AddStruct(scriptInstance_t inst)
{
    VariableUnion u;
    // The new object's first reference passes to the stack slot, so unlike in Scr_AddObject none
    // is added.
    u.pointerValue = AllocObject(inst);
    Push(inst, VAR_POINTER, u);
}

void Scr_AddString(scriptInstance_t inst, const char *value)
{
    ASSERT(value);
    VariableUnion u;
    // SL_GetString already supplies the slot's reference; adding another, as Scr_AddConstString
    // does for an id it was given, would leak the string.
    u.stringValue = SL_GetString(value, 0);
    Push(inst, VAR_STRING, u);
}

void Scr_AddIString(scriptInstance_t inst, const char *value)
{
    ASSERT(value);
    VariableUnion u;
    u.stringValue = SL_GetString(value, 0);
    Push(inst, VAR_LOCALIZED_STRING, u);
}

void Scr_AddConstString(scriptInstance_t inst, unsigned int value)
{
    ASSERT(value);
    SL_AddRefToString(value);
    VariableUnion u;
    u.stringValue = value;
    Push(inst, VAR_STRING, u);
}

void Scr_AddVector(scriptInstance_t inst, const float *value)
{
    VariableUnion u;
    u.vectorValue = Scr_AllocVectorFromVec3(inst, value);
    Push(inst, VAR_VECTOR, u);
}

void Scr_AddValue(scriptInstance_t inst, const VariableValue *value)
{
    // value may point at an argument of the running call. The reference taken here, and the copies
    // of type and u made for the call, keep it usable while Push releases the arguments.
    Scr_AddRefToValue(inst, value);
    Push(inst, value->type, value->u);
}

// The array stays on the stack while it is filled: push a value, call Scr_AddArray or
// Scr_AddArrayStringIndexed to move it in, and repeat.
void Scr_MakeArray(scriptInstance_t inst)
{
    VariableUnion u;
    u.pointerValue = Scr_AllocArray(inst);
    Push(inst, VAR_POINTER, u);
}

void Scr_AddTeam(scriptInstance_t inst, int team)
{
    const uint16_t names[] = {scr_const.free,  scr_const.allies, scr_const.axis,  scr_const.team3,
                              scr_const.team4, scr_const.team5,  scr_const.team6, scr_const.team7,
                              scr_const.team8, scr_const.spectator};
    // team indexes names directly, from 0 for free to 9 for spectator. A zero string id is refused
    // as well, since Scr_AddConstString cannot take it.
    if (team < 0 || team > 9 || !names[team]) {
        // Undefined goes on first because the error may throw and never reach a later push.
        Scr_AddUndefined(inst);
        Scr_Errorf(inst, "Unhandled team name %i.\n", team);
        return;
    }
    Scr_AddConstString(inst, names[team]);
}

void Scr_AddArray(scriptInstance_t inst)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVarPub_t &pub = gScrVarPub[inst];
    // Expects the array with the new value right above it and leaves the array alone on top, still
    // counted as one result.
    --vm.inparamcount;
    VariableValue *value = vm.top--;
    ASSERT(vm.top->type == VAR_POINTER);
    const unsigned int arrayId = vm.top->u.pointerValue;
    const char *saved = pub.varUsagePos;
    pub.varUsagePos = "<script array variable>";
    // The key is the current size: with elements 0, 1 and 2 the new value gets index 3.
    const unsigned int id = GetNewArrayVariable(inst, arrayId, static_cast<int>(GetArraySize(inst, arrayId)));
    pub.varUsagePos = saved;
    // The value was popped without a release, so its reference goes with it into the variable. Its
    // slot above top stays readable only until the next push.
    SetNewVariableValue(inst, id, value);
}

void Scr_AddArrayStringIndexed(scriptInstance_t inst, unsigned int stringValue)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    --vm.inparamcount;
    VariableValue *value = vm.top--;
    ASSERT(vm.top->type == VAR_POINTER);
    const unsigned int arrayId = vm.top->u.pointerValue;
    // The key has to be new, because GetNewVariable is asked for a fresh variable and no existing
    // value is replaced.
    ASSERT(!FindVariable(inst, arrayId, stringValue));
    SetNewVariableValue(inst, GetNewVariable(inst, arrayId, stringValue), value);
}

// ---------------------------------------------------------------------------------------------
// Native entity fields

bool Scr_SetEntityField(scriptInstance_t inst, unsigned int entnum, unsigned int classnum, int clientNum,
                        unsigned int offset, VariableValue *value)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    ASSERT(value > vm.stack && value <= vm.maxstack + 1);
    ASSERT(!vm.outparamcount && !vm.inparamcount);
    VariableValue *savedTop = vm.top;
    // Presents the value as the only argument of a call, so that the field handler can read it
    // with index 0. Both counters must be 0 beforehand, or pending arguments or results would be
    // lost.
    vm.outparamcount = 1;
    vm.top = value;
    const bool handled = inst == SCRIPTINSTANCE_CLIENT
                             ? CScr_SetObjectField(classnum, static_cast<int>(entnum), clientNum, offset)
                             : GScr_SetEntityFieldValue(classnum, static_cast<int>(entnum), offset);
    if (handled) {
        // A handler that pushed something or called Scr_ClearOutParams has already released the
        // value and brought the count to 0; a second release would drop one reference too many.
        if (vm.outparamcount)
            Scr_RemoveRefToValue(inst, value);
        vm.outparamcount = 0;
        vm.top = savedTop;
        return true;
    }
    // Without a handler for the field, the value is not released here and remains the caller's.
    vm.outparamcount = 0;
    vm.top = savedTop;
    return false;
}

VariableValue Scr_GetEntityField(scriptInstance_t inst, unsigned int entnum, unsigned int classnum, int clientNum,
                                 unsigned int offset)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    scrVmGlob_t &glob = gScrVmGlob[inst];
    ASSERT(!vm.outparamcount && !vm.inparamcount);
    VariableValue *savedTop = vm.top;
    // top starts at eval_stack[0], so the handler's one push lands in eval_stack[1] and the
    // script's own stack stays untouched. That slot is set to undefined first, which is the result
    // when the handler pushes nothing.
    vm.top = glob.eval_stack;
    glob.eval_stack[1] = Scr_UndefinedValue();
    if (inst == SCRIPTINSTANCE_CLIENT)
        CScr_GetObjectField(classnum, static_cast<int>(entnum), clientNum, offset);
    else
        GScr_GetEntityFieldValue(classnum, static_cast<int>(entnum), offset);
    ASSERT(vm.inparamcount <= 1);
    // The count and top are reset without a release: the value's reference goes to the caller with
    // the returned copy.
    vm.inparamcount = 0;
    vm.top = savedTop;
    return glob.eval_stack[1];
}

// The level editor's fields carry their own usage label.
static constexpr const char *kEditorFieldUsage = "<velmoor field variable>";

// The one pushed value into the variable.
static void Scr_PopIntoVariable(scriptInstance_t inst, unsigned int id)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    ASSERT(vm.inparamcount == 1);
    vm.inparamcount = 0;
    // The value's reference moves into the variable, so top is lowered afterwards without a
    // release.
    SetVariableValue(inst, id, vm.top);
    --vm.top;
}

void Scr_SetDynamicEntityField(scriptInstance_t inst, int entnum, unsigned int classnum, unsigned int name)
{
    unsigned int id;
    {
        // The block limits the usage label to finding the variable and ends before the value is
        // stored. The caller must have pushed that value, and nothing else, before the call.
        const ScrVarUsageScope usage(inst, kEditorFieldUsage);
        const unsigned int entId = GetEntityId(inst, entnum, classnum, 0);
        ASSERT(GetObjectType(inst, entId) == VAR_ENTITY);
        id = GetVariable(inst, entId, name);
    }
    Scr_PopIntoVariable(inst, id);
}

void Scr_SetStructField(scriptInstance_t inst, unsigned int structId, unsigned int name)
{
    unsigned int id;
    {
        const ScrVarUsageScope usage(inst, kEditorFieldUsage);
        // The id is used directly, so it must be a struct; entity fields go through
        // Scr_SetDynamicEntityField, which looks up the object first.
        ASSERT(GetObjectType(inst, structId) == VAR_STRUCT);
        id = GetVariable(inst, structId, name);
    }
    Scr_PopIntoVariable(inst, id);
}
