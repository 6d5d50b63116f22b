// The frame the built-in functions share: the remaps and the functions with constant answers.
#include "ui/ui_expressions_functions.h"

#include "qcommon/com_localclients.h"
#include "ui/ui_expressions.h"
#include "ui/ui_text.h"
#include "universal/q_shared.h"

int g_expressionNameToFunction[EXPRESSION_REMAP_SIZE];
int g_expressionFunctionToHandler[EXPRESSION_REMAP_SIZE];

// Filled before anything can compile (the function table itself is constant data).
static const bool s_tablesFilled = (Expression_InitFunctionTables(), true);

void Expression_InitFunctionTables()
{
    for (int i = 0; i < EXPRESSION_REMAP_SIZE; ++i) {
        // Position 0 is "INVALID" and must not be reachable by name. The range is tested before
        // the table is read, because the loop runs on to 1023, far past the table's end.
        const bool available = i > 0 && i < EXPRESSION_FUNCTION_COUNT && g_expressionFunctions[i].handler;
        g_expressionNameToFunction[i] = available ? i : -1;
        // Handlers sit at their own function id, so 5 maps to 5; ids from 445 up fall back to
        // position 0, the "INVALID" row.
        g_expressionFunctionToHandler[i] = i < EXPRESSION_FUNCTION_COUNT ? i : 0;
    }
}

ExpressionHandler Expression_FunctionHandler(int position)
{
    // The range ends before the closing null row, and a null result can also mean a row that has
    // no handler.
    if (position < 0 || position >= EXPRESSION_FUNCTION_COUNT)
        return nullptr;
    return g_expressionFunctions[position].handler;
}

EXPRESSION_HANDLER(Expr_Invalid)
{
    Expression_Error("Invalid function made it into the stack!\n");
}

EXPRESSION_HANDLER(Expr_ConstIntZero)
{
    Expression_PushInt(stack, 0);
}

EXPRESSION_HANDLER(Expr_ConstIntZeroAfterArgument)
{
    Operand ignored;
    // The argument has to come off the stack even though it is not used, or it would be left
    // beneath the result.
    Expression_PopOperand(stack, &ignored, nullptr);
    Expression_PushInt(stack, 0);
}

EXPRESSION_HANDLER(Expr_ConstEmptyText)
{
    Expression_PushString(stack, "");
}

EXPRESSION_HANDLER(Expr_ConstIntOne)
{
    Expression_PushInt(stack, 1);
}

EXPRESSION_HANDLER(Expr_ConstNothing)
{
}

// Argument and result helpers of the handlers

const char *Expression_TempText(const char *text)
{
    char *buffer = Expression_GetTempString();
    Expression_CopyString(buffer, text ? text : "", OPERAND_STRING_SIZE);
    return buffer;
}

int Expression_PopInt(OperandStack *stack)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    return Expression_OperandToInt(&value);
}

const char *Expression_PopText(OperandStack *stack)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    return Expression_OperandAsTempString(&value);
}

uint64_t Expression_PopXuid(OperandStack *stack)
{
    // The id travels as text because the integer path through Expression_OperandToInt cannot carry
    // 64 bits.
    return static_cast<uint64_t>(I_atoi64(Expression_PopText(stack)));
}

bool Expression_PopExactList(OperandStack *stack, OperandList *list, int count, const char *message, int fallback)
{
    Expression_PopOperandList(stack, list);
    if (list->operandCount == count)
        return true;
    // The message is a format that receives the actual operand count; a null message makes the
    // mismatch silent.
    if (message)
        Expression_Error(message, list->operandCount);
    // The result for the failed call is pushed here, so a caller that gets false must not push
    // another.
    Expression_PushInt(stack, fallback);
    return false;
}

bool Expression_PopString(OperandStack *stack, const char **text, const char *message)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    // No conversion is tried, so a number is refused. Unlike Expression_PopExactList, a failure
    // pushes nothing and leaves the output untouched; the result is then up to the caller.
    if (value.dataType != VAL_STRING) {
        Expression_Error(message, Expression_TypeName(value.dataType));
        return false;
    }
    *text = value.internals.stringVal;
    return true;
}

void Expression_PushTracedInt(OperandStack *stack, const char *traceFormat, int value)
{
    Expression_Trace(traceFormat, value);
    Expression_PushInt(stack, value);
}

void Expression_PushTracedString(OperandStack *stack, const char *traceFormat, const char *text)
{
    Expression_Trace(traceFormat, text);
    Expression_PushString(stack, text);
}

int Expression_Controller(int localClientNum)
{
    return Com_LocalClient_GetControllerIndex(localClientNum);
}

const char *Expression_TranslateWithArgs(const char *reference, int argCount, const char *const *args)
{
    UI_SubstitutionArgs arguments{};
    // Arguments beyond the limit are dropped, which keeps the copy below inside the fixed array.
    arguments.argCount = argCount < UI_MAX_SUBSTITUTION_ARGS ? argCount : UI_MAX_SUBSTITUTION_ARGS;
    for (int i = 0; i < arguments.argCount; ++i)
        arguments.args[i] = args[i];
    char *text = Expression_GetTempString();
    UI_SubstituteArgsInto(UI_TranslateString(reference), &arguments, text, OPERAND_STRING_SIZE);
    return text;
}
