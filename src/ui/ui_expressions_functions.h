#pragma once
// The built-in functions of the expression language: the table of names and handlers in
// function-id order, the remaps between them and the handlers of each family.
#include "ui/ui_menu_def.h"

struct itemDef;
struct OperandStack;

enum : int {
    EXPRESSION_FUNCTION_COUNT = 445,
    EXPRESSION_REMAP_SIZE = 1024,
};

struct ExpressionFunctionDef {
    const char *name;
    ExpressionHandler handler;
};

// Names and handlers in id order ("INVALID" first), closed by a null row.
extern const ExpressionFunctionDef g_expressionFunctions[EXPRESSION_FUNCTION_COUNT + 1];
extern const ExpressionHandler g_expressionOperatorHandlers[];
// Name position -> function id (-1: not available); function id -> handler position.
extern int g_expressionNameToFunction[EXPRESSION_REMAP_SIZE];
extern int g_expressionFunctionToHandler[EXPRESSION_REMAP_SIZE];

// Fills both remaps: every name but "INVALID" that has a handler reaches it.
void Expression_InitFunctionTables();
ExpressionHandler Expression_FunctionHandler(int position);

#define EXPRESSION_HANDLER(name)                                                                            \
    void name([[maybe_unused]] int localClientNum, [[maybe_unused]] itemDef *item,                              \
              [[maybe_unused]] OperandStack *stack)

// Menus
EXPRESSION_HANDLER(Expr_MenuIsOpen);

// Frame: constant answers
EXPRESSION_HANDLER(Expr_Invalid);
EXPRESSION_HANDLER(Expr_ConstIntZero);
EXPRESSION_HANDLER(Expr_ConstIntZeroAfterArgument);
EXPRESSION_HANDLER(Expr_ConstEmptyText);
EXPRESSION_HANDLER(Expr_ConstIntOne);
EXPRESSION_HANDLER(Expr_ConstNothing);

// Values and conversions
EXPRESSION_HANDLER(Expr_Sin);
EXPRESSION_HANDLER(Expr_Cos);
EXPRESSION_HANDLER(Expr_Milliseconds);
EXPRESSION_HANDLER(Expr_Dvar);
EXPRESSION_HANDLER(Expr_DvarInt);
EXPRESSION_HANDLER(Expr_DvarBool);
EXPRESSION_HANDLER(Expr_DvarFloat);
EXPRESSION_HANDLER(Expr_DvarString);
EXPRESSION_HANDLER(Expr_ProfileInt);
EXPRESSION_HANDLER(Expr_ProfileFloat);
EXPRESSION_HANDLER(Expr_ProfileString);
EXPRESSION_HANDLER(Expr_ProfileValueAsString);
EXPRESSION_HANDLER(Expr_ProfileArrayString);
EXPRESSION_HANDLER(Expr_LocalVarInt);
EXPRESSION_HANDLER(Expr_LocalVarBool);
EXPRESSION_HANDLER(Expr_LocalVarFloat);
EXPRESSION_HANDLER(Expr_LocalVarString);
EXPRESSION_HANDLER(Expr_Int);
EXPRESSION_HANDLER(Expr_String);
EXPRESSION_HANDLER(Expr_Float);
EXPRESSION_HANDLER(Expr_FormatFloat);
EXPRESSION_HANDLER(Expr_ApproxEquals);
EXPRESSION_HANDLER(Expr_Add64);
EXPRESSION_HANDLER(Expr_Sub64);
EXPRESSION_HANDLER(Expr_Mul64);
EXPRESSION_HANDLER(Expr_Div64);
EXPRESSION_HANDLER(Expr_FileExists);
EXPRESSION_HANDLER(Expr_GetSystemInfo);
EXPRESSION_HANDLER(Expr_GetCounterTotal);

// Math, text and tables
EXPRESSION_HANDLER(Expr_Min);
EXPRESSION_HANDLER(Expr_Max);
EXPRESSION_HANDLER(Expr_Select);
EXPRESSION_HANDLER(Expr_Choose);
EXPRESSION_HANDLER(Expr_RandomIntRange);
EXPRESSION_HANDLER(Expr_ToUpper);
EXPRESSION_HANDLER(Expr_ToOrdinal);
EXPRESSION_HANDLER(Expr_FormatNumberWithCommas);
EXPRESSION_HANDLER(Expr_SecondsAsTime);
EXPRESSION_HANDLER(Expr_SecondsAsCountdown);
EXPRESSION_HANDLER(Expr_GetFloatAsFormattedString);
EXPRESSION_HANDLER(Expr_LocString);
EXPRESSION_HANDLER(Expr_TableLookup);
EXPRESSION_HANDLER(Expr_TableLookupGetColumnValueForRow);
EXPRESSION_HANDLER(Expr_StatsTableLookup);
