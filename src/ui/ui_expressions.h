#pragma once
// The expression language of menus and command text: a compiler to postfix programs and an
// evaluator over a fixed value stack. Main thread only (the state below is process-wide).
#include <cstdint>

#include "ui/ui_menu_def.h"

struct itemDef;

enum : int {
    OPERAND_LIST_SIZE = 10,
    OPERAND_STACK_SIZE = 60,
    MAX_EXPRESSION_ENTRIES = 150,
    NUM_OPERAND_STRINGS = 32,
    OPERAND_STRING_SIZE = 256,
    EXPRESSION_RESULT_STRING_SIZE = 2048,
    EXPRESSION_SCRATCH_SIZE = 3072,
};

enum : int {
    OP_NOOP = 0,
    OP_RIGHTPAREN = 1,
    OP_MULTIPLY = 2,
    OP_DIVIDE = 3,
    OP_MODULUS = 4,
    OP_ADD = 5,
    OP_SUBTRACT = 6,
    OP_NEGATE = 7,
    OP_NOT = 8,
    OP_LESSTHAN = 9,
    OP_LESSTHANEQUALTO = 10,
    OP_GREATERTHAN = 11,
    OP_GREATERTHANEQUALTO = 12,
    OP_EQUALS = 13,
    OP_NOTEQUAL = 14,
    OP_AND = 15,
    OP_OR = 16,
    OP_LEFTPAREN = 17,
    OP_COMMA = 18,
    OP_BITWISEAND = 19,
    OP_BITWISEOR = 20,
    OP_BITWISENOT = 21,
    OP_BITSHIFTLEFT = 22,
    OP_BITSHIFTRIGHT = 23,
    NUM_EXPRESSION_OPERATORS = 24,
};

struct OperandList {
    Operand operands[OPERAND_LIST_SIZE];
    int32_t operandCount;
};

struct OperandStack {
    OperandList stack[OPERAND_STACK_SIZE];
    int32_t numOperandLists;
};

struct ExpressionAllocState {
    int32_t size;
    char *next;
};

// Compiling and evaluating
bool Expression_Compile(const char **text, ExpressionStatement *statement, void *scratch, int scratchSize);
bool EvaluateExpression(OperandList *results, int localClientNum, itemDef *item, ExpressionStatement *statement,
                        int wanted);
const char *Expression_EvaluateToString(int localClientNum, itemDef *item, ExpressionStatement *statement);
bool Expression_EvaluateToBool(int localClientNum, itemDef *item, ExpressionStatement *statement);
int64_t Expression_EvaluateToInt(int localClientNum, itemDef *item, ExpressionStatement *statement);
float Expression_EvaluateToFloat(int localClientNum, itemDef *item, ExpressionStatement *statement);
// Collects one expression from a menu source (up to a ";" or the ")" closing the first "(") and
// compiles it onto the heap; the statement names the source's file and line.
bool Expression_ParseFromSource(int handle, ExpressionStatement *statement);
// Compiles the expression at the cursor (standing on its "(") into the scratch buffer and gives
// its text; "" when it does not compile or when called off the main thread.
const char *Expression_EvaluateRuntimeText(int localClientNum, itemDef *item, const char **text, void *scratch,
                                           int scratchSize);
// Op index of an operator or function name, 0 when the text is neither.
int Expression_LookupOp(const char *text);
void Expression_RelocateStrings(ExpressionStatement *statement);
// Bytes of a program with its string constants, and a copy of it into such a block.
int Expression_ProgramSize(const ExpressionEntry *entries, int count);
ExpressionEntry *Expression_CopyProgram(const ExpressionEntry *entries, int count, void *block);

// The value stack, for the handlers
bool Expression_PopOperand(OperandStack *stack, Operand *operand, Operand **programRef);
bool Expression_PopOperandList(OperandStack *stack, OperandList *list);
void Expression_PushOperand(OperandStack *stack, const Operand *operand, Operand *programRef);
void Expression_PushInt(OperandStack *stack, int value);
void Expression_PushFloat(OperandStack *stack, float value);
void Expression_PushString(OperandStack *stack, const char *text);

// One argument read with the to-int conversion, as a text (a temporary buffer for numbers), or as
// a decimal 64-bit user id; the list of several arguments and its count check.
int Expression_PopInt(OperandStack *stack);
const char *Expression_PopText(OperandStack *stack);
uint64_t Expression_PopXuid(OperandStack *stack);
// Pops the list; false (after the message, when there is one, and pushing the int fallback) when
// it does not hold exactly `count` values.
bool Expression_PopExactList(OperandStack *stack, OperandList *list, int count, const char *message, int fallback);
// Pops a text value; false after the message (formatted with the value's type name) otherwise.
bool Expression_PopString(OperandStack *stack, const char **text, const char *message);
// Pushes an int or a text and traces it with a format of one value.
void Expression_PushTracedInt(OperandStack *stack, const char *traceFormat, int value);
void Expression_PushTracedString(OperandStack *stack, const char *traceFormat, const char *text);
// The controller of the evaluation's local client.
int Expression_Controller(int localClientNum);

// Conversions
int Expression_OperandToInt(const Operand *operand);
int64_t Expression_OperandToInt64(const Operand *operand);
float Expression_OperandToFloat(const Operand *operand);
// A text operand as VAL_INT or VAL_FLOAT (the rule of number tokens); others unchanged.
Operand Expression_ApplyLiteralRule(const Operand *operand);
const char *Expression_OperandAsTempString(const Operand *operand);
char *Expression_GetTempString();
// Copies at most size - 1 characters; the end of the copy.
char *Expression_CopyString(char *buffer, const char *text, int size);
// A copy of the text (null as "") in the next temporary buffer.
const char *Expression_TempText(const char *text);
const char *Expression_TypeName(int dataType);

// Messages (console channel 10); errors and warnings share one flood limit.
void Expression_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Expression_Warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Expression_Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
bool Expression_TraceEnabled();

// Init fills the function remaps; Shutdown forgets the flood state and the current statement.
void Expression_Init();
void Expression_Shutdown();
