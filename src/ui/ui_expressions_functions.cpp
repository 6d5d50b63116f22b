// The frame the built-in functions share: the remaps and the functions with constant answers.
#include "ui/ui_expressions_functions.h"

#include "ui/ui_expressions.h"

int g_expressionNameToFunction[EXPRESSION_REMAP_SIZE];
int g_expressionFunctionToHandler[EXPRESSION_REMAP_SIZE];

// Filled before anything can compile (the function table itself is constant data).
static const bool s_tablesFilled = (Expression_InitFunctionTables(), true);

void Expression_InitFunctionTables()
{
    for (int i = 0; i < EXPRESSION_REMAP_SIZE; ++i) {
        const bool available = i > 0 && i < EXPRESSION_FUNCTION_COUNT && g_expressionFunctions[i].handler;
        g_expressionNameToFunction[i] = available ? i : -1;
        g_expressionFunctionToHandler[i] = i < EXPRESSION_FUNCTION_COUNT ? i : 0;
    }
}

ExpressionHandler Expression_FunctionHandler(int position)
{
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
