#pragma once
// Constant infix expressions, evaluated with an operator stack and an operand stack: the menu
// parser pushes the numbers and operators of a parenthesised expression one at a time and asks
// for the value at the closing parenthesis. Errors in the expression are thrown as a
// `const char *` holding one of the constant message texts below.
#include <cstdint>

enum : int32_t {
    EVAL_VALUE_FLOAT = 0,
    EVAL_VALUE_INT = 1,
};

struct EvalValue {
    int32_t type;
    union {
        double floatValue;
        int32_t intValue;
    } u;
};

enum EvalOperator : int32_t {
    EVAL_OP_LPAREN,
    EVAL_OP_RPAREN,
    EVAL_OP_COLON,
    EVAL_OP_QUESTION,
    EVAL_OP_PLUS,
    EVAL_OP_MINUS,
    EVAL_OP_UNARY_PLUS,
    EVAL_OP_UNARY_MINUS,
    EVAL_OP_MULTIPLY,
    EVAL_OP_DIVIDE,
    EVAL_OP_MODULUS,
    EVAL_OP_LSHIFT,
    EVAL_OP_RSHIFT,
    EVAL_OP_BITWISE_NOT,
    EVAL_OP_BITWISE_AND,
    EVAL_OP_BITWISE_OR,
    EVAL_OP_BITWISE_XOR,
    EVAL_OP_LOGICAL_NOT,
    EVAL_OP_LOGICAL_AND,
    EVAL_OP_LOGICAL_OR,
    EVAL_OP_EQUALS,
    EVAL_OP_NOT_EQUAL,
    EVAL_OP_LESS,
    EVAL_OP_LESS_EQUAL,
    EVAL_OP_GREATER,
    EVAL_OP_GREATER_EQUAL,
    EVAL_OP_COUNT,
};

enum : int32_t {
    EVAL_STACK_SIZE = 1024,
};

// The state of one evaluation, owned by the caller; valid when zero-filled.
struct Eval {
    int32_t opStack[EVAL_STACK_SIZE];
    EvalValue valueStack[EVAL_STACK_SIZE];
    int32_t opStackPos;
    int32_t valueCount;
    int32_t parenDepth;
    bool lastWasOperator;
};

// The message texts thrown.
extern const char EVAL_ERROR_MISSING_OPERAND[];
extern const char EVAL_ERROR_QUESTION_WITHOUT_COLON[];
extern const char EVAL_ERROR_COLON_WITHOUT_QUESTION[];
extern const char EVAL_ERROR_DIVIDE_BY_ZERO[];
extern const char EVAL_ERROR_STACK_OVERFLOW[];
extern const char EVAL_ERROR_MISSING_PAREN[];
extern const char EVAL_ERROR_EXTRA_OPERAND[];

// The operator at the start of text; the caller steps past its one or two characters.
bool Eval_ParseOperator(const char *text, EvalOperator *op);
// False when the operator cannot stand here (an unmatched ")", a "(" right after an operand, a
// ":" without "?" at the top level): the caller decides what that means.
bool Eval_PushOperator(Eval *eval, EvalOperator op);
// False for a second operand in a row.
bool Eval_PushInteger(Eval *eval, int value);
bool Eval_PushNumber(Eval *eval, double value);
bool Eval_OperandCountMismatch(const Eval *eval);
// Reduces what is left; on an error both stacks are emptied before it is thrown on.
EvalValue Eval_Finish(Eval *eval);
