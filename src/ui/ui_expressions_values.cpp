// Built-in functions that read dvars, profile settings and local variables, convert values and
// do 64-bit arithmetic on decimal texts.
#include <sys/stat.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/g_gamerprofile.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_localvars.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

enum : int {
    // Expr_LocalVarString hands out its buffers in turn, so a text it returned is overwritten by
    // the fourth localVarString call after it.
    LOCAL_VAR_STRING_COUNT = 4,
    LOCAL_VAR_STRING_SIZE = 32,
    // Keeps every "%*.*f" of a float inside one va buffer.
    FORMAT_FLOAT_MAX_WIDTH = 500,
    // The largest float has 39 digits before the point; with a sign, the point and 100 decimals
    // that makes 141 characters, so the width limit of 500 sets the longest text.
    FORMAT_FLOAT_MAX_PRECISION = 100,
};

// Dvars

// The dvar named by the argument; a name constant of the program becomes the dvar's handle once
// the dvar exists. False (after pushing "") when the argument cannot name a dvar.
static bool Expression_PopDvar(OperandStack *stack, const dvar_t **dvar)
{
    // Every path that returns false has pushed the result already, so a caller must return at
    // once; a second push would leave an extra value on the stack. True can still come with a null
    // dvar, and callers have to check for that.
    Operand name;
    Operand *programRef;
    Expression_PopOperand(stack, &name, &programRef);
    *dvar = nullptr;
    switch (name.dataType) {
    case VAL_STRING:
        *dvar = Dvar_FindByName(name.internals.stringVal);
        break;
    // An int argument is taken as the hash of a dvar name, not as a number to be turned into text.
    case VAL_INT:
        *dvar = Dvar_FindByHash(name.internals.intVal);
        break;
    // This case is reached on later evaluations, after the rewrite below has put the handle into
    // the program; no lookup is needed then.
    case VAL_DVAR:
        *dvar = name.internals.dvar;
        break;
    default:
        Expression_Error("Must use a string as the name of a dvar, not a %s\n", Expression_TypeName(name.dataType));
        Expression_PushString(stack, "");
        return false;
    }
    // The rewrite waits until the lookup has succeeded. While the dvar does not exist the constant
    // keeps its name or hash, so the next evaluation looks again and can find a dvar registered in
    // the meantime.
    if (*dvar && programRef && (programRef->dataType == VAL_STRING || programRef->dataType == VAL_INT)) {
        // Type and value must change together, because the switch above chooses the member to read
        // by dataType.
        programRef->dataType = VAL_DVAR;
        programRef->internals.dvar = *dvar;
    }
    // An unknown name is no error here: each handler turns the null dvar into its own default,
    // such as "" or 0.
    return true;
}

static const char *Expression_DvarCopy(const dvar_t *dvar)
{
    // The text goes into a temporary operand buffer, with the copy bounded by OPERAND_STRING_SIZE,
    // so the caller gets that buffer and not the pointer Dvar_GetString returned.
    char *buffer = Expression_GetTempString();
    Expression_CopyString(buffer, Dvar_GetString(dvar), OPERAND_STRING_SIZE);
    return buffer;
}

// The int reading of "DvarBool" and "DvarInt" (ENUM dvars count only for the latter).
static int Expression_DvarAsInt(const dvar_t *dvar, bool enumAsInt)
{
    // A missing dvar reads as 0, so the two handlers need no null check before the call.
    if (!dvar)
        return 0;
    switch (Dvar_GetType(dvar)) {
    case DVAR_TYPE_BOOL:
        return Dvar_GetBool(dvar) ? 1 : 0;
    case DVAR_TYPE_FLOAT: {
        return I_TruncToInt(Dvar_GetFloat(dvar));
    }
    case DVAR_TYPE_INT:
        return Dvar_GetInt(dvar);
    // With enumAsInt the number of the entry is returned. Without it the entry's displayed text is
    // parsed below, where a text that begins with a letter gives 0.
    case DVAR_TYPE_ENUM:
        if (enumAsInt)
            return Dvar_GetInt(dvar);
        [[fallthrough]];
    default:
        // atoi reads the leading number and ignores the rest: "12 abc" gives 12 and "abc" gives 0.
        return std::atoi(Dvar_DisplayableValue(dvar));
    }
}

// The type of the pushed value follows the type of the dvar, so the same expression can yield an
// int, a float or a string. The typed variants below fix the result type instead.
EXPRESSION_HANDLER(Expr_Dvar)
{
    const dvar_t *dvar;
    if (!Expression_PopDvar(stack, &dvar))
        return;
    Expression_Trace("dvar( %s ) = %s\n", dvar ? Dvar_GetName(dvar) : "NULL", dvar ? Dvar_DisplayableValue(dvar) : "");
    if (!dvar) {
        Expression_PushString(stack, "");
        return;
    }
    switch (Dvar_GetType(dvar)) {
    case DVAR_TYPE_BOOL:
        Expression_PushInt(stack, Dvar_GetBool(dvar) ? 1 : 0);
        break;
    case DVAR_TYPE_FLOAT:
        Expression_PushFloat(stack, Dvar_GetFloat(dvar));
        break;
    case DVAR_TYPE_INT:
        Expression_PushInt(stack, Dvar_GetInt(dvar));
        break;
    case DVAR_TYPE_STRING:
        Expression_PushString(stack, Expression_DvarCopy(dvar));
        break;
    // Types without a case of their own, ENUM among them, are pushed as their displayed text, so
    // dvar() gives the entry's text where dvarInt() gives its number.
    default:
        Expression_PushString(stack, Dvar_DisplayableValue(dvar));
        break;
    }
}

// Pushes text for every dvar type; where Expr_Dvar would push a number, this one pushes the
// displayed value.
EXPRESSION_HANDLER(Expr_DvarString)
{
    const dvar_t *dvar;
    if (!Expression_PopDvar(stack, &dvar))
        return;
    const char *text = "";
    if (dvar)
        text = Dvar_GetType(dvar) == DVAR_TYPE_STRING ? Expression_DvarCopy(dvar) : Dvar_DisplayableValue(dvar);
    Expression_Trace("dvarstring( %s ) = %s\n", dvar ? Dvar_GetName(dvar) : "NULL", text);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_DvarBool)
{
    const dvar_t *dvar;
    if (!Expression_PopDvar(stack, &dvar))
        return;
    // The number is not reduced to 0 or 1: an int dvar holding 5 pushes 5. False keeps ENUM dvars
    // on the text reading.
    const int value = Expression_DvarAsInt(dvar, false);
    Expression_Trace("dvarbool( %s ) = %i\n", dvar ? Dvar_GetName(dvar) : "NULL", value);
    Expression_PushInt(stack, value);
}

EXPRESSION_HANDLER(Expr_DvarInt)
{
    const dvar_t *dvar;
    if (!Expression_PopDvar(stack, &dvar))
        return;
    const int value = Expression_DvarAsInt(dvar, true);
    Expression_Trace("dvarint( %s ) = %i\n", dvar ? Dvar_GetName(dvar) : "NULL", value);
    Expression_PushInt(stack, value);
}

EXPRESSION_HANDLER(Expr_DvarFloat)
{
    const dvar_t *dvar;
    if (!Expression_PopDvar(stack, &dvar))
        return;
    // Stays 0.0 when the dvar does not exist, so the trace and the push below serve that case as
    // well.
    float value = 0.0f;
    if (dvar) {
        switch (Dvar_GetType(dvar)) {
        case DVAR_TYPE_BOOL:
            value = Dvar_GetBool(dvar) ? 1.0f : 0.0f;
            break;
        case DVAR_TYPE_FLOAT:
            value = Dvar_GetFloat(dvar);
            break;
        case DVAR_TYPE_INT:
            value = static_cast<float>(Dvar_GetInt(dvar));
            break;
        default:
            // Strings and the remaining types are parsed from their text: "1.5x" gives 1.5, and a
            // text without a leading number gives 0.
            value = static_cast<float>(std::atof(Dvar_DisplayableValue(dvar)));
            break;
        }
    }
    Expression_Trace("dvarfloat( %s ) = %f\n", dvar ? Dvar_GetName(dvar) : "NULL", value);
    Expression_PushFloat(stack, value);
}

// Profile settings of the local client's controller

static bool Expression_PopProfileName(OperandStack *stack, const char **name)
{
    // As with Expression_PopDvar, false means that "" has been pushed and the caller must not push
    // again. The int and float handlers therefore also yield a string when the name is no text.
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    if (operand.dataType != VAL_STRING) {
        Expression_Error("Must use a string as the name of a profile value, not a %s\n",
                         Expression_TypeName(operand.dataType));
        Expression_PushString(stack, "");
        return false;
    }
    *name = operand.internals.stringVal;
    return true;
}

EXPRESSION_HANDLER(Expr_ProfileInt)
{
    const char *name;
    if (!Expression_PopProfileName(stack, &name))
        return;
    // Settings belong to a controller, not to the local client, so the client number is mapped
    // first. A negative index means that no controller is there, and the default is used without
    // asking the profile.
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    const int value = controller < 0 ? 0 : GamerProfile_GetIntByName(name, controller);
    Expression_Trace("profileint( %s ) = %d\n", name, value);
    Expression_PushInt(stack, value);
}

EXPRESSION_HANDLER(Expr_ProfileFloat)
{
    const char *name;
    if (!Expression_PopProfileName(stack, &name))
        return;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    const float value = controller < 0 ? 0.0f : GamerProfile_GetFloatByName(name, controller);
    Expression_Trace("profilefloat( %s ) = %f\n", name, value);
    Expression_PushFloat(stack, value);
}

EXPRESSION_HANDLER(Expr_ProfileString)
{
    const char *name;
    if (!Expression_PopProfileName(stack, &name))
        return;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    const char *value = controller < 0 ? nullptr : GamerProfile_GetStringByName(name, controller);
    // Both a missing controller and a null from the profile end up here; the trace's "%s" and the
    // push need a real string.
    if (!value)
        value = "";
    Expression_Trace("profilestring( %s ) = %s\n", name, value);
    Expression_PushString(stack, value);
}

EXPRESSION_HANDLER(Expr_ProfileValueAsString)
{
    const char *name;
    if (!Expression_PopProfileName(stack, &name))
        return;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    char *text = Expression_GetTempString();
    // On failure the buffer is emptied afterwards, so whatever it held before is not pushed as the
    // setting's value.
    if (controller < 0 || !GamerProfile_GetAsText(controller, name, text, OPERAND_STRING_SIZE))
        text[0] = 0;
    Expression_Trace("profilevalueasstring( %s ) = %s\n", name, text);
    Expression_PushString(stack, text);
}

EXPRESSION_HANDLER(Expr_ProfileArrayString)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    // A wrong count is reported but does not end the call: with three operands the first two are
    // still used.
    if (list.operandCount != 2)
        Expression_Error(
            "Invalid operand count - profilearraystring expected to find two operands but instead found %i\n",
            list.operandCount);
    // A single value leaves no index: the missing slot reads as the int 0.
    if (list.operandCount < 2) {
        list.operands[1].dataType = VAL_INT;
        list.operands[1].internals.intVal = 0;
    }
    if (list.operands[0].dataType != VAL_STRING) {
        Expression_Error("Must use a string as the name of a profile value, not a %s\n",
                         Expression_TypeName(list.operands[0].dataType));
        Expression_PushString(stack, "");
        return;
    }
    // The index must already be an int. No conversion is tried, so a float such as 1.0 is refused
    // with an error.
    if (list.operands[1].dataType != VAL_INT) {
        Expression_Error("Must use an integer as the second argument (array index) for profilearraystring, not a %s\n",
                         Expression_TypeName(list.operands[1].dataType));
        Expression_PushString(stack, "");
        return;
    }
    const char *name = list.operands[0].internals.stringVal;
    const int controller = Com_LocalClient_GetControllerIndex(localClientNum);
    const char *value =
        controller < 0 ? nullptr : GamerProfile_GetArrayStringByName(name, controller, list.operands[1].internals.intVal);
    if (!value)
        value = "";
    Expression_Trace("profilearraystring( %s ) = %s\n", name, value);
    Expression_PushString(stack, value);
}

// Local variables of the local client's UI context

// The variable named by the argument, or null (after a message when the name is no text).
static const UILocalVar *Expression_PopLocalVar(int localClientNum, OperandStack *stack, const char **name)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    *name = "";
    // Unlike the dvar and profile helpers, this one pushes nothing on an error. Its callers push a
    // default for a null variable, which keeps it at one result per call.
    if (operand.dataType != VAL_STRING) {
        Expression_Error("Must use a string as the name of a localVar, not a %s\n",
                         Expression_TypeName(operand.dataType));
        return nullptr;
    }
    *name = operand.internals.stringVal;
    // Local variables live in a UI context, so the client number is mapped to a context index
    // first; without a context the result is the same as for an unknown variable.
    UILocalVarContext *context = UILocalVars_GetContext(Com_LocalClient_GetUIContextIndex(localClientNum));
    return context ? UILocalVars_Find(context, *name) : nullptr;
}

EXPRESSION_HANDLER(Expr_LocalVarString)
{
    static char s_buffers[LOCAL_VAR_STRING_COUNT][LOCAL_VAR_STRING_SIZE];
    static int s_next;
    const char *name;
    const UILocalVar *var = Expression_PopLocalVar(localClientNum, stack, &name);
    char *buffer = s_buffers[s_next];
    // The index runs 0, 1, 2, 3 and back to 0. It moves on even when no variable was found, so a
    // missing variable uses up a buffer too.
    s_next = (s_next + 1) % LOCAL_VAR_STRING_COUNT;
    // Clears the text of an earlier call before the buffer is handed to UILocalVars_GetString.
    buffer[0] = 0;
    const char *value = var ? UILocalVars_GetString(var, buffer, LOCAL_VAR_STRING_SIZE) : "";
    Expression_Trace("localVarString( %s ) = %s\n", name, value);
    Expression_PushString(stack, value);
}

EXPRESSION_HANDLER(Expr_LocalVarBool)
{
    const char *name;
    const UILocalVar *var = Expression_PopLocalVar(localClientNum, stack, &name);
    const int value = var && UILocalVars_GetBool(var) ? 1 : 0;
    Expression_Trace("localVarBool( %s ) = %i\n", name, value);
    Expression_PushInt(stack, value);
}

EXPRESSION_HANDLER(Expr_LocalVarInt)
{
    const char *name;
    const UILocalVar *var = Expression_PopLocalVar(localClientNum, stack, &name);
    const int value = var ? UILocalVars_GetInt(var) : 0;
    Expression_Trace("localVarInt( %s ) = %i\n", name, value);
    Expression_PushInt(stack, value);
}

EXPRESSION_HANDLER(Expr_LocalVarFloat)
{
    const char *name;
    const UILocalVar *var = Expression_PopLocalVar(localClientNum, stack, &name);
    const float value = var ? UILocalVars_GetFloat(var) : 0.0f;
    Expression_Trace("localVarFloat( %s ) = %f\n", name, value);
    Expression_PushFloat(stack, value);
}

// Numbers and conversions

EXPRESSION_HANDLER(Expr_Milliseconds)
{
    Expression_PushInt(stack, Sys_Milliseconds());
}

EXPRESSION_HANDLER(Expr_Sin)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    const float angle = Expression_OperandToFloat(&operand);
    // std::sin takes radians: an argument of 1.5708 gives about 1, while 90 is read as 90 radians
    // and not as degrees.
    const float value = std::sin(angle);
    Expression_Trace("sin( %f ) = %f\n", angle, value);
    Expression_PushFloat(stack, value);
}

EXPRESSION_HANDLER(Expr_Cos)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    const float angle = Expression_OperandToFloat(&operand);
    const float value = std::cos(angle);
    Expression_Trace("cos( %f ) = %f\n", angle, value);
    Expression_PushFloat(stack, value);
}

EXPRESSION_HANDLER(Expr_Int)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    Expression_PushInt(stack, Expression_OperandToInt(&operand));
}

EXPRESSION_HANDLER(Expr_Float)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    Expression_PushFloat(stack, Expression_OperandToFloat(&operand));
}

EXPRESSION_HANDLER(Expr_String)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    Expression_PushString(stack, Expression_OperandAsTempString(&operand));
}

// Expects low <= high. With the limits -500 and 500 used below, 700 becomes 500 and -700 becomes
// -500.
static int Expression_Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

EXPRESSION_HANDLER(Expr_FormatFloat)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    // The value has to be a float already, so an int constant is refused. The width is looser: it
    // is converted with Expression_OperandToInt.
    if ((list.operandCount != 2 && list.operandCount != 3) || list.operands[0].dataType != VAL_FLOAT ||
        list.operands[1].dataType != VAL_INT) {
        Expression_Error("Usage: FormatFloat( value, precision, width ). Value should be a float and precision and "
                         "width should be an int. Width is optional\n");
        Expression_PushString(stack, "");
        return;
    }
    // A negative precision stays: "%*.*f" then writes six decimals, as if none were given.
    const int requested = list.operands[1].internals.intVal;
    const int precision = requested > FORMAT_FLOAT_MAX_PRECISION ? FORMAT_FLOAT_MAX_PRECISION : requested;
    // A negative width is allowed because printf reads it as left alignment: -8 pads on the right
    // to 8 characters. Zero, used when the operand is absent, adds no padding.
    const int width = list.operandCount == 3 ? Expression_Clamp(Expression_OperandToInt(&list.operands[2]),
                                                                -FORMAT_FLOAT_MAX_WIDTH, FORMAT_FLOAT_MAX_WIDTH)
                                             : 0;
    // For the value 3.14159, precision 2 and width 8 the text is "3.14" with four spaces before
    // it.
    Expression_PushString(stack, va("%*.*f", width, precision, list.operands[0].internals.floatVal));
}

EXPRESSION_HANDLER(Expr_ApproxEquals)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount != 3) {
        Expression_Error("UI Expression Error: Expected at least 3 parameters to approxEquals( valueA, valueB, "
                         "tolerance )\n");
        Expression_PushInt(stack, 0);
        return;
    }
    const float a = Expression_OperandToFloat(&list.operands[0]);
    const float b = Expression_OperandToFloat(&list.operands[1]);
    const float tolerance = Expression_OperandToFloat(&list.operands[2]);
    // The comparison is strict: a difference equal to the tolerance counts as unequal, so a
    // tolerance of 0 gives 0 even for identical values. A NaN in any operand makes the comparison
    // false and also gives 0.
    Expression_PushInt(stack, tolerance > std::fabs(a - b) ? 1 : 0);
}

// 64-bit arithmetic: two decimal texts (other values are read as their texts), unsigned.

enum Arith64 { ARITH64_ADD, ARITH64_SUB, ARITH64_MUL, ARITH64_DIV };

// Numbers go in and come out as text because an int operand cannot hold 64 bits. One function
// serves all four operators, so they share the operand check, the parsing and the result format.
static void Expression_Arith64(OperandStack *stack, Arith64 kind, const char *name)
{
    OperandList list;
    Expression_PopOperandList(stack, &list);
    if (list.operandCount != 2) {
        Expression_Error("Binary operator function %s() needs 2 operand parameters. Got %d\n", name,
                         list.operandCount);
        Expression_PushString(stack, "");
        return;
    }
    // Each text is parsed before the next one is requested, so the second conversion cannot
    // disturb the first.
    const uint64_t a = static_cast<uint64_t>(I_atoi64(Expression_OperandAsTempString(&list.operands[0])));
    const uint64_t b = static_cast<uint64_t>(I_atoi64(Expression_OperandAsTempString(&list.operands[1])));
    uint64_t result = 0;
    switch (kind) {
    case ARITH64_ADD:
        result = a + b;
        break;
    case ARITH64_SUB:
        // Unsigned arithmetic wraps at 2^64 and does not go negative: 3 - 5 gives
        // 18446744073709551614. Sums and products wrap in the same way.
        result = a - b;
        break;
    case ARITH64_MUL:
        result = a * b;
        break;
    case ARITH64_DIV:
        // An integer division by zero is undefined in C++, so it is caught here. The return skips
        // the push at the end, leaving "" as the one result.
        if (!b) {
            Expression_PushString(stack, "");
            return;
        }
        // The remainder is dropped: 7 / 2 gives 3.
        result = a / b;
        break;
    }
    // PRIu64 supplies the length modifier that fits uint64_t on the platform; a plain "%u" would
    // read the wrong size.
    Expression_PushString(stack, va("%" PRIu64, result));
}

EXPRESSION_HANDLER(Expr_Add64)
{
    Expression_Arith64(stack, ARITH64_ADD, "Add64");
}

EXPRESSION_HANDLER(Expr_Sub64)
{
    Expression_Arith64(stack, ARITH64_SUB, "Sub64");
}

EXPRESSION_HANDLER(Expr_Mul64)
{
    Expression_Arith64(stack, ARITH64_MUL, "Mul64");
}

EXPRESSION_HANDLER(Expr_Div64)
{
    Expression_Arith64(stack, ARITH64_DIV, "Div64");
}

EXPRESSION_HANDLER(Expr_FileExists)
{
    Operand operand;
    Expression_PopOperand(stack, &operand, nullptr);
    // Only the success of stat counts and its data is ignored, so a directory gives 1 as well. A
    // relative path is resolved against the process's working directory.
    struct stat info;
    Expression_PushInt(stack, stat(Expression_OperandAsTempString(&operand), &info) == 0 ? 1 : 0);
}

EXPRESSION_HANDLER(Expr_GetSystemInfo)
{
    // The argument is taken off to keep the stack balanced; its value plays no part in the result.
    Operand ignored;
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_Trace("GetSystemInfo() = %d\n", 0);
    Expression_PushString(stack, "");
}

EXPRESSION_HANDLER(Expr_GetCounterTotal)
{
    // Pops the whole argument list, so any number of arguments leaves the stack balanced before
    // the empty text is pushed.
    OperandList ignored;
    Expression_PopOperandList(stack, &ignored);
    Expression_Trace("GetCounterTotal() = %s\n", "");
    Expression_PushString(stack, "");
}
