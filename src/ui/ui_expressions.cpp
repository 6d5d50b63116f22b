// The expression compiler, the evaluator and the operators.
#include "ui/ui_expressions.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ui/ui_expressions_functions.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

// Compiles UI expressions into postfix programs and runs them on a stack of operand lists.
// Compilation reads tokens into s_tokens, orders them by precedence into s_program, then copies
// entries and texts into one block for the statement. Evaluation walks that program, pushing
// operands and calling handlers, and typed wrappers convert the single result. The working storage
// is static, so compiling and evaluating both assert the main thread. Operators inspect operand
// types at run time: texts may become numbers, and bad operands print a rate-limited message with
// the statement's file and line.
enum : int {
    EXPRESSION_MESSAGE_SIZE = 1024,
    EXPRESSION_FLOOD_COUNT = 10,
    EXPRESSION_FLOOD_MSEC = 5000,
    EXPRESSION_MAX_TOKENS = 2 * MAX_EXPRESSION_ENTRIES,
    EXPRESSION_TEXT_POOL_SIZE = 8192,
};

namespace {
// op counts when isOperator is set, operand when it is not. Slots are reused without clearing, so
// an operator token may still hold the operand of an earlier compilation.
struct ExpressionToken {
    bool isOperator;
    int op;
    Operand operand;
};

// What the reader saw last. It separates subtraction from negation and catches a "(" directly
// after an operand.
enum CompileState {
    COMPILE_START,
    COMPILE_AFTER_OPERAND,
    COMPILE_AFTER_OPERATOR,
};

// A lower precedence binds tighter: "*" at 11 is applied before "+" at 13, and "," at 80 waits
// until the arguments on both sides are finished.
struct OperatorInfo {
    const char *text;
    int precedence;
};
} // namespace

// The row index is the operator number. "-" appears twice: a lookup by text finds the first row,
// subtraction, and Expression_ReadTokens changes it to OP_NEGATE where a sign is meant.
static const OperatorInfo s_operators[NUM_EXPRESSION_OPERATORS] = {
    {"NOOP", 2147483647}, {")", 0},   {"*", 11},  {"/", 11},  {"%", 11},  {"+", 13},  {"-", 13},  {"-", 9},
    {"!", 9},             {"<", 15},  {"<=", 15}, {">", 15},  {">=", 15}, {"==", 16}, {"!=", 16}, {"&&", 25},
    {"||", 25},           {"(", 99},  {",", 80},  {"&", 17},  {"|", 18},  {"~", 9},   {"<<", 14}, {">>", 14},
};

// Process-wide state of the one compilation and evaluation at a time.
static const ExpressionStatement *s_currentStatement;
// A ring of buffers for texts built during evaluation. A text stays valid until
// NUM_OPERAND_STRINGS further requests have come round to its buffer, so nothing may keep one for
// long.
static char s_tempStrings[NUM_OPERAND_STRINGS][OPERAND_STRING_SIZE];
static int s_currentTempOperand;
static char s_resultString[EXPRESSION_RESULT_STRING_SIZE];
static ExpressionToken s_tokens[EXPRESSION_MAX_TOKENS];
// Holds the texts of one compilation. Operands in s_tokens and s_program point into it until
// Expression_CopyProgram moves the texts into the statement's block.
static char s_textPool[EXPRESSION_TEXT_POOL_SIZE];
static ExpressionEntry s_program[MAX_EXPRESSION_ENTRIES];
static int s_floodCount;
static int s_floodLastTime;
// Zero is a valid clock value, so without this flag a first message within 5 s of clock zero would
// count as part of a burst.
static bool s_floodStarted;

// Messages

bool Expression_TraceEnabled()
{
    static DvarLookup s_debug{"uiscript_debug"};
    const dvar_t *debug = Dvar_FindCached(&s_debug);
    return debug && Dvar_GetInt(debug) != 0;
}

// Errors and warnings together: once more than 10 have been printed in a burst, the rest are
// dropped until 5 s pass after the last one printed.
static bool Expression_FloodAllows()
{
    const int now = Sys_Milliseconds();
    const bool recent = s_floodStarted && now - s_floodLastTime < EXPRESSION_FLOOD_MSEC;
    // The first message sets the count to 1 and the eleventh to 11; the twelfth then finds 11 > 10
    // and is dropped.
    if (recent && s_floodCount > EXPRESSION_FLOOD_COUNT)
        return false;
    s_floodCount = s_floodStarted && now - s_floodLastTime <= EXPRESSION_FLOOD_MSEC ? s_floodCount + 1 : 1;
    s_floodStarted = true;
    // Dropped messages return earlier and leave the time alone, so a steady stream of them cannot
    // prolong the silence.
    s_floodLastTime = now;
    return true;
}

static void Expression_PrintV(const char *kind, int printType, bool limited, const char *format, va_list args)
{
    if (limited && !Expression_FloodAllows())
        return;
    char message[EXPRESSION_MESSAGE_SIZE];
    int pos = 0;
    // Errors and warnings raised during an evaluation name the statement; traces, and messages
    // printed outside an evaluation, carry the kind alone.
    if (limited && s_currentStatement)
        I_snprintfAppend(message, sizeof(message), &pos, "%s (%s:%d): ", kind,
                         s_currentStatement->filename ? s_currentStatement->filename : "", s_currentStatement->line);
    else
        I_snprintfAppend(message, sizeof(message), &pos, "%s: ", kind);
    // A long file name may have used up the buffer, and a remaining size below zero would turn
    // into a huge unsigned one.
    if (pos < static_cast<int>(sizeof(message)))
        std::vsnprintf(message + pos, sizeof(message) - pos, format, args);
    Com_PrintMessage(CON_CHANNEL_SYSTEM, message, printType);
}

void Expression_Error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Expression_PrintV("^1Expression Error", 3, true, format, args);
    va_end(args);
}

void Expression_Warning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Expression_PrintV("^3Expression Warning", 2, true, format, args);
    va_end(args);
}

void Expression_Trace(const char *format, ...)
{
    // Tested before any formatting, so calls left in the operators cost little while tracing is
    // off.
    if (!Expression_TraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    Expression_PrintV("^2Expression Trace", 0, false, format, args);
    va_end(args);
}

void Expression_Init()
{
    Expression_InitFunctionTables();
}

void Expression_Shutdown()
{
    // Clears the burst state along with the rest, so the first message after a restart is printed
    // even if the previous session ended in a flood.
    s_currentStatement = nullptr;
    s_floodStarted = false;
    s_floodCount = 0;
    s_floodLastTime = 0;
    s_currentTempOperand = 0;
    Expression_ResetFunctionState();
}

// Conversions

// Truncation toward zero with the processor's answer (INT_MIN) for what no int holds.
static int Expression_FloatToInt(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, takes this branch
    // too. The upper bound is exclusive because the largest int has no exact float; converting
    // anything outside the range would be undefined.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int>(value);
}

static int64_t Expression_FloatToInt64(float value)
{
    if (!(value >= -9223372036854775808.0f && value < 9223372036854775808.0f))
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

static bool Expression_FloatIsTrue(float value)
{
    // NaN does not equal zero, so it counts as true.
    return !(value == 0.0f);
}

int Expression_OperandToInt(const Operand *operand)
{
    switch (operand->dataType) {
    case VAL_INT:
        return operand->internals.intVal;
    case VAL_FLOAT:
        return Expression_FloatToInt(operand->internals.floatVal);
    case VAL_STRING:
        // Parsing stops at the first character that is no digit: "12abc" gives 12 and "abc" gives
        // 0.
        return std::atoi(operand->internals.stringVal);
    default:
        return 0;
    }
}

int64_t Expression_OperandToInt64(const Operand *operand)
{
    switch (operand->dataType) {
    case VAL_INT:
        return operand->internals.intVal;
    case VAL_FLOAT:
        return Expression_FloatToInt64(operand->internals.floatVal);
    case VAL_STRING:
        return I_atoi64(operand->internals.stringVal);
    default:
        return 0;
    }
}

float Expression_OperandToFloat(const Operand *operand)
{
    switch (operand->dataType) {
    case VAL_INT:
        return static_cast<float>(operand->internals.intVal);
    case VAL_FLOAT:
        return operand->internals.floatVal;
    case VAL_STRING:
        return static_cast<float>(std::atof(operand->internals.stringVal));
    default:
        return 0.0f;
    }
}

// A number text becomes an int when its float value is a whole int, else a float.
static Operand Expression_NumberFromText(const char *text)
{
    Operand result;
    const float f = static_cast<float>(std::atof(text));
    const int i = std::atoi(text);
    // "2.0" gives 2.0 and 2, which agree, so it becomes the int 2; "2.5" gives 2.5 and 2 and stays
    // a float. "abc" becomes the int 0. The int comes from the text itself, so 16777217 stays
    // exact although its float is rounded.
    if (f == static_cast<float>(i)) {
        result.dataType = VAL_INT;
        result.internals.intVal = i;
    } else {
        result.dataType = VAL_FLOAT;
        result.internals.floatVal = f;
    }
    return result;
}

Operand Expression_ApplyLiteralRule(const Operand *operand)
{
    // Lets arithmetic and comparisons treat a text as the number it spells; ints and floats pass
    // unchanged.
    if (operand->dataType == VAL_STRING)
        return Expression_NumberFromText(operand->internals.stringVal);
    return *operand;
}

char *Expression_GetTempString()
{
    char *buffer = s_tempStrings[s_currentTempOperand];
    s_currentTempOperand = (s_currentTempOperand + 1) % NUM_OPERAND_STRINGS;
    return buffer;
}

char *Expression_CopyString(char *buffer, const char *text, int size)
{
    // With no room at all the buffer stays unwritten, without even a terminator.
    if (size <= 0)
        return buffer;
    int i = 0;
    for (; i < size - 1 && text[i]; ++i)
        buffer[i] = text[i];
    // The result points at this terminator, so a caller can append the next piece there.
    buffer[i] = 0;
    return buffer + i;
}

const char *Expression_OperandAsTempString(const Operand *operand)
{
    // A text operand is returned by its own pointer, which may lead into the compiled program, so
    // the caller must treat it as read-only.
    if (operand->dataType == VAL_STRING)
        return operand->internals.stringVal;
    char *buffer = Expression_GetTempString();
    if (operand->dataType == VAL_FLOAT)
        std::snprintf(buffer, OPERAND_STRING_SIZE, "%f", operand->internals.floatVal);
    else if (operand->dataType == VAL_INT)
        std::snprintf(buffer, OPERAND_STRING_SIZE, "%i", operand->internals.intVal);
    else
        buffer[0] = 0;
    return buffer;
}

const char *Expression_TypeName(int dataType)
{
    switch (dataType) {
    case VAL_INT:
        return "Int";
    case VAL_FLOAT:
        return "Float";
    case VAL_STRING:
        return "String";
    default:
        return "Unknown";
    }
}

// The value stack

static bool s_stackOverflow;

static void Expression_PushList(OperandStack *stack, const OperandList *list)
{
    // Overflow just sets a flag here; Expression_RunProgram tests it after each entry and ends the
    // evaluation with a message.
    if (stack->numOperandLists >= OPERAND_STACK_SIZE) {
        s_stackOverflow = true;
        return;
    }
    stack->stack[stack->numOperandLists++] = *list;
}

void Expression_PushOperand(OperandStack *stack, const Operand *operand, Operand *programRef)
{
    if (stack->numOperandLists >= OPERAND_STACK_SIZE) {
        s_stackOverflow = true;
        return;
    }
    OperandList *top = &stack->stack[stack->numOperandLists++];
    top->operands[0] = *operand;
    // The slot behind the single operand carries the address of the program's own operand, or null
    // for a computed value. operandCount stays 1, so list operations do not see it, and
    // Expression_PopOperand hands it out on request.
    top->operands[1].dataType = programRef ? VAL_PROGRAM_REF : VAL_INT;
    top->operands[1].internals.programRef = programRef;
    top->operandCount = 1;
}

void Expression_PushInt(OperandStack *stack, int value)
{
    Operand operand;
    operand.dataType = VAL_INT;
    operand.internals.intVal = value;
    Expression_PushOperand(stack, &operand, nullptr);
}

void Expression_PushFloat(OperandStack *stack, float value)
{
    Operand operand;
    operand.dataType = VAL_FLOAT;
    operand.internals.floatVal = value;
    Expression_PushOperand(stack, &operand, nullptr);
}

void Expression_PushString(OperandStack *stack, const char *text)
{
    Operand operand;
    operand.dataType = VAL_STRING;
    // A null text is stored as an empty one, because the operators read stringVal without a test.
    operand.internals.stringVal = text ? text : "";
    Expression_PushOperand(stack, &operand, nullptr);
}

static void Expression_SetInt(Operand *operand, int value)
{
    operand->dataType = VAL_INT;
    operand->internals.intVal = value;
}

bool Expression_PopOperand(OperandStack *stack, Operand *operand, Operand **programRef)
{
    if (programRef)
        *programRef = nullptr;
    // Set before the checks, so a caller that ignores the return value still works with an int 0.
    Expression_SetInt(operand, 0);
    if (stack->numOperandLists <= 0) {
        Expression_Error(" Invalid operation - missing parameter inside function or parenthesis\n");
        // Leaves a value for the next pop. A binary operator on an empty stack therefore reports
        // one error: the right operand is the default 0 and the left one is the 0 pushed here.
        Expression_PushInt(stack, 0);
        return false;
    }
    const OperandList *top = &stack->stack[stack->numOperandLists - 1];
    // A joined argument list such as (1, 2) is not a single value. It stays on the stack and the
    // caller gets 0.
    if (top->operandCount != 1) {
        Expression_Error(" Invalid operand count - expected to find one operand but instead found %i\n",
                         top->operandCount);
        return false;
    }
    *operand = top->operands[0];
    if (programRef && top->operands[1].dataType == VAL_PROGRAM_REF)
        *programRef = top->operands[1].internals.programRef;
    --stack->numOperandLists;
    return true;
}

bool Expression_PopOperandList(OperandStack *stack, OperandList *list)
{
    if (stack->numOperandLists <= 0) {
        Expression_Error(" Invalid operation - missing parameter inside function or parenthesis\n");
        Expression_PushInt(stack, 0);
        // The caller also receives a well-formed list of one 0, so Op_Comma can go on without
        // testing the result.
        list->operandCount = 1;
        Expression_SetInt(&list->operands[0], 0);
        return false;
    }
    *list = stack->stack[--stack->numOperandLists];
    return true;
}

// Operators: a binary operator pops its right operand, then its left one.

static void Expression_PopTwo(OperandStack *stack, Operand *left, Operand *right)
{
    Expression_PopOperand(stack, right, nullptr);
    Expression_PopOperand(stack, left, nullptr);
}

static void Op_Noop(int, itemDef *, OperandStack *)
{
    Expression_Error("Invalid operator NOOP made it into the stack!\n");
}

static void Op_RightParen(int, itemDef *, OperandStack *)
{
    Expression_Error("Invalid operator ) made it into the stack!\n");
}

static void Op_LeftParen(int, itemDef *, OperandStack *)
{
    Expression_Error("Invalid operator ( made it into the stack!\n");
}

static bool Expression_BothInts(const Operand &a, const Operand &b)
{
    return a.dataType == VAL_INT && b.dataType == VAL_INT;
}

static void Op_Multiply(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    // Both sides go through the number rule first, so "2" * "3" is the int 6 and "2.5" * 2 the
    // float 5.
    left = Expression_ApplyLiteralRule(&left);
    right = Expression_ApplyLiteralRule(&right);
    // Multiplied as unsigned because signed overflow is undefined; too large a product wraps
    // around.
    if (Expression_BothInts(left, right))
        Expression_PushInt(stack, static_cast<int>(static_cast<uint32_t>(left.internals.intVal) *
                                                   static_cast<uint32_t>(right.internals.intVal)));
    else
        Expression_PushFloat(stack, Expression_OperandToFloat(&left) * Expression_OperandToFloat(&right));
}

static void Op_Divide(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    float divisor = Expression_OperandToFloat(&right);
    // Division by zero divides by 1 instead, so 7 / 0 gives 7. The result is a float even for two
    // ints: 7 / 2 is 3.5.
    if (divisor == 0.0f)
        divisor = 1.0f;
    Expression_PushFloat(stack, Expression_OperandToFloat(&left) / divisor);
}

// "%" rounds floats to the nearest int, halves up.
static int Expression_RoundedInt(const Operand *operand)
{
    if (operand->dataType != VAL_FLOAT)
        return Expression_OperandToInt(operand);
    // nearbyint rounds halves to even in the default mode; the tiny addend tips them upward, so
    // 2.5 becomes 3 instead of 2 and -2.5 becomes -2. The sum is made in double, where the addend
    // is not lost for such values.
    const double value = std::nearbyint(static_cast<double>(operand->internals.floatVal) + 9.31322574615478515625e-10);
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int>(value);
}

static void Op_Modulus(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    const int dividend = Expression_RoundedInt(&left);
    int divisor = Expression_RoundedInt(&right);
    // A zero divisor counts as 1, which makes the remainder 0.
    if (divisor == 0)
        divisor = 1;
    // Any remainder by -1 is 0, and answering directly avoids INT_MIN % -1, which overflows.
    Expression_PushInt(stack, divisor == -1 ? 0 : dividend % divisor);
}

static void Op_Add(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    // One text operand is enough to make this a concatenation, and the number rule is not applied:
    // "2" + 3 gives "23", while "2" * 3 gives 6.
    if (left.dataType != VAL_STRING && right.dataType != VAL_STRING) {
        if (Expression_BothInts(left, right))
            Expression_PushInt(stack, static_cast<int>(static_cast<uint32_t>(left.internals.intVal) +
                                                       static_cast<uint32_t>(right.internals.intVal)));
        else
            Expression_PushFloat(stack, Expression_OperandToFloat(&left) + Expression_OperandToFloat(&right));
        return;
    }
    // Numbers are converted into ring buffers of their own, so with at least three buffers in the
    // ring the result never overlaps its sources. A longer result is cut to OPERAND_STRING_SIZE.
    char *buffer = Expression_GetTempString();
    const char *a = Expression_OperandAsTempString(&left);
    const char *b = Expression_OperandAsTempString(&right);
    std::snprintf(buffer, OPERAND_STRING_SIZE, "%s%s", a, b);
    Expression_PushString(stack, buffer);
}

static void Op_Subtract(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    left = Expression_ApplyLiteralRule(&left);
    right = Expression_ApplyLiteralRule(&right);
    if (Expression_BothInts(left, right))
        Expression_PushInt(stack, static_cast<int>(static_cast<uint32_t>(left.internals.intVal) -
                                                   static_cast<uint32_t>(right.internals.intVal)));
    else
        Expression_PushFloat(stack, Expression_OperandToFloat(&left) - Expression_OperandToFloat(&right));
}

static void Op_Negate(int, itemDef *, OperandStack *stack)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    if (value.dataType == VAL_STRING) {
        Expression_Error(" trying to negate a string: %s\n", value.internals.stringVal);
        return;
    }
    // Subtracting from zero as unsigned keeps INT_MIN defined: it negates to itself.
    if (value.dataType == VAL_FLOAT)
        Expression_PushFloat(stack, -value.internals.floatVal);
    else
        Expression_PushInt(stack, static_cast<int>(0u - static_cast<uint32_t>(Expression_OperandToInt(&value))));
}

static void Op_Not(int, itemDef *, OperandStack *stack)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    int result = 0;
    // A text is not tested for truth here: the error is printed and 0 is pushed, so the operator
    // still leaves one value behind.
    if (value.dataType == VAL_STRING)
        Expression_Error("You cannot ! a '%s' (%s)\n", Expression_TypeName(value.dataType), value.internals.stringVal);
    else if (value.dataType == VAL_FLOAT)
        result = value.internals.floatVal == 0.0f;
    else
        result = Expression_OperandToInt(&value) == 0;
    Expression_PushInt(stack, result);
}

static void Op_BitwiseNot(int, itemDef *, OperandStack *stack)
{
    Operand value;
    Expression_PopOperand(stack, &value, nullptr);
    if (value.dataType == VAL_STRING) {
        Expression_Error(" You cannot ~ a '%s' (%s)\n", Expression_TypeName(value.dataType),
                         value.internals.stringVal);
        Expression_PushInt(stack, 0);
        return;
    }
    const int input = Expression_OperandToInt(&value);
    Expression_Trace("~%i = %i\n", input, ~input);
    Expression_PushInt(stack, ~input);
}

static void Op_ShiftLeft(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    const int a = Expression_OperandToInt(&left);
    const int b = Expression_OperandToInt(&right);
    // Masking the count to 0..31 keeps the shift defined: 1 << 33 shifts by 1 and gives 2. The
    // unsigned cast does the same for negative values.
    const int result = static_cast<int>(static_cast<uint32_t>(a) << (b & 31));
    Expression_Trace("%i << %i = %i\n", a, b, result);
    Expression_PushInt(stack, result);
}

static void Op_ShiftRight(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    const int a = Expression_OperandToInt(&left);
    const int b = Expression_OperandToInt(&right);
    // The shift acts on the signed value and keeps its sign: -8 >> 1 is -4.
    const int result = a >> (b & 31);
    Expression_Trace("%i >> %i = %i\n", a, b, result);
    Expression_PushInt(stack, result);
}

enum CompareKind { CMP_LT, CMP_LE, CMP_GT, CMP_GE };

static void Expression_Compare(OperandStack *stack, CompareKind kind)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    // Texts are compared as numbers, not alphabetically: "10" < "9" is false. A text without a
    // number counts as 0.
    left = Expression_ApplyLiteralRule(&left);
    right = Expression_ApplyLiteralRule(&right);
    bool result;
    // Two ints are compared as ints, since large neighbours such as 16777216 and 16777217 become
    // equal as floats.
    if (Expression_BothInts(left, right)) {
        const int a = left.internals.intVal;
        const int b = right.internals.intVal;
        result = kind == CMP_LT ? a < b : kind == CMP_LE ? a <= b : kind == CMP_GT ? a > b : a >= b;
    } else {
        const float a = Expression_OperandToFloat(&left);
        const float b = Expression_OperandToFloat(&right);
        result = kind == CMP_LT ? a < b : kind == CMP_LE ? a <= b : kind == CMP_GT ? a > b : a >= b;
    }
    Expression_PushInt(stack, result);
}

static void Op_LessThan(int, itemDef *, OperandStack *stack)
{
    Expression_Compare(stack, CMP_LT);
}
static void Op_LessThanEqualTo(int, itemDef *, OperandStack *stack)
{
    Expression_Compare(stack, CMP_LE);
}
static void Op_GreaterThan(int, itemDef *, OperandStack *stack)
{
    Expression_Compare(stack, CMP_GT);
}
static void Op_GreaterThanEqualTo(int, itemDef *, OperandStack *stack)
{
    Expression_Compare(stack, CMP_GE);
}

static bool Expression_AreEqual(OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    // Texts are converted only against another type: "1.0" == 1 is true, while "1.0" == "1"
    // compares the letters and is false. Two texts are equal regardless of case.
    if (left.dataType != right.dataType) {
        left = Expression_ApplyLiteralRule(&left);
        right = Expression_ApplyLiteralRule(&right);
    }
    if (left.dataType == VAL_STRING && right.dataType == VAL_STRING)
        return !I_stricmp(left.internals.stringVal, right.internals.stringVal);
    if (Expression_BothInts(left, right))
        return left.internals.intVal == right.internals.intVal;
    return Expression_OperandToFloat(&left) == Expression_OperandToFloat(&right);
}

static void Op_Equals(int, itemDef *, OperandStack *stack)
{
    Expression_PushInt(stack, Expression_AreEqual(stack));
}

static void Op_NotEqual(int, itemDef *, OperandStack *stack)
{
    Expression_PushInt(stack, !Expression_AreEqual(stack));
}

static bool Expression_IsTrue(const Operand *operand)
{
    switch (operand->dataType) {
    case VAL_STRING:
        // A text is true when it is not empty, so "0" is true for && and ||.
        return static_cast<signed char>(operand->internals.stringVal[0]) != 0;
    case VAL_FLOAT:
        return Expression_FloatIsTrue(operand->internals.floatVal);
    default:
        return Expression_OperandToInt(operand) != 0;
    }
}

static void Op_And(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    // Both sides have been evaluated by the time the handler runs, so there is no short circuit: a
    // function on the right is called even when the left side is false.
    Expression_PopTwo(stack, &left, &right);
    Expression_PushInt(stack, Expression_IsTrue(&left) && Expression_IsTrue(&right));
}

static void Op_Or(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    Expression_PushInt(stack, Expression_IsTrue(&left) || Expression_IsTrue(&right));
}

static void Op_BitwiseAnd(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    Expression_PushInt(stack, Expression_OperandToInt(&left) & Expression_OperandToInt(&right));
}

static void Op_BitwiseOr(int, itemDef *, OperandStack *stack)
{
    Operand left, right;
    Expression_PopTwo(stack, &left, &right);
    Expression_PushInt(stack, Expression_OperandToInt(&left) | Expression_OperandToInt(&right));
}

static void Op_Comma(int, itemDef *, OperandStack *stack)
{
    OperandList left, right;
    // The right list was pushed last and comes off first. Its operands are appended behind the
    // left ones, so 1, 2, 3 joins (1, 2) with (3) and a function finds its arguments in written
    // order.
    Expression_PopOperandList(stack, &right);
    Expression_PopOperandList(stack, &left);
    const int total = left.operandCount + right.operandCount;
    // Tested before the copy below, which would otherwise write past the end of the list.
    if (total > OPERAND_LIST_SIZE) {
        Expression_Error("UI Script error: No function takes %i parameters\n", total);
        Expression_PushInt(stack, 0);
        return;
    }
    for (int i = 0; i < right.operandCount; ++i)
        left.operands[left.operandCount + i] = right.operands[i];
    left.operandCount = total;
    Expression_PushList(stack, &left);
}

// Indexed by operator number in the same order as s_operators; a new operator needs its row at the
// same index in both tables.
const ExpressionHandler g_expressionOperatorHandlers[NUM_EXPRESSION_OPERATORS] = {
    Op_Noop,     Op_RightParen, Op_Multiply, Op_Divide,    Op_Modulus,      Op_Add,
    Op_Subtract, Op_Negate,     Op_Not,      Op_LessThan,  Op_LessThanEqualTo, Op_GreaterThan,
    Op_GreaterThanEqualTo, Op_Equals, Op_NotEqual, Op_And, Op_Or,           Op_LeftParen,
    Op_Comma,    Op_BitwiseAnd, Op_BitwiseOr, Op_BitwiseNot, Op_ShiftLeft,  Op_ShiftRight,
};

// Name lookup

int Expression_LookupOp(const char *text)
{
    // Operators are searched first and 0, the number of NOOP, means that the text is none. Callers
    // then read the token as an operand.
    for (int op = 0; op < NUM_EXPRESSION_OPERATORS; ++op) {
        if (!I_stricmp(text, s_operators[op].text))
            return op;
    }
    for (int j = 0; g_expressionFunctions[j].name; ++j) {
        if (I_stricmp(text, g_expressionFunctions[j].name))
            continue;
        // Names and functions are numbered separately: the position of the name is mapped to a
        // function number, and a negative one means that the name has no function behind it.
        const int function = g_expressionNameToFunction[j];
        if (function < 0) {
            Com_PrintError(CON_CHANNEL_SYSTEM, "Expression function '%s' not found\n", text);
            return 0;
        }
        // Function numbers follow the operators: function 3 is returned as
        // NUM_EXPRESSION_OPERATORS + 3. Expression_ResolveEntry subtracts the offset again.
        return NUM_EXPRESSION_OPERATORS + function;
    }
    return 0;
}

// Compilation

namespace {
// The state of one compilation. source keeps the start of the text for error messages, because the
// reader moves the caller's pointer on; textUsed counts the bytes taken from s_textPool.
struct Compiler {
    ExpressionStatement *statement;
    const char *source;
    int tokenCount = 0;
    int textUsed = 0;
    bool failed = false;
};
} // namespace

static void Expression_CompileError(Compiler *c, const char *format, const char *detail)
{
    // The format itself goes to the printer: its "Error" decides the printer's prefix.
    Com_PrintError(CON_CHANNEL_SYSTEM, format, c->statement->filename ? c->statement->filename : "",
                   c->statement->line, detail);
    Com_PrintError(CON_CHANNEL_SYSTEM, "%s\n", c->source);
    c->failed = true;
}

static bool Expression_AddToken(Compiler *c, bool isOperator, int op, const Operand *operand)
{
    // The limit is spelled out in the message, so a change of the constant needs a change of the
    // text as well.
    if (c->tokenCount >= EXPRESSION_MAX_TOKENS) {
        Expression_CompileError(c, "%s:%d - Expression Error: more than %s tokens in expression\n", "300");
        return false;
    }
    ExpressionToken *token = &s_tokens[c->tokenCount++];
    token->isOperator = isOperator;
    token->op = op;
    if (operand)
        token->operand = *operand;
    return true;
}

// The token's text kept for the program (strings are copied into it at the end).
static const char *Expression_PoolText(Compiler *c, const char *text)
{
    const int length = static_cast<int>(std::strlen(text)) + 1;
    // length includes the terminator, so texts can lie back to back in the pool.
    if (c->textUsed + length > EXPRESSION_TEXT_POOL_SIZE) {
        Expression_CompileError(c, "%s:%d - Expression Error: %s\n", "expression text too long");
        return nullptr;
    }
    char *copy = s_textPool + c->textUsed;
    std::memcpy(copy, text, static_cast<size_t>(length));
    c->textUsed += length;
    return copy;
}

static bool Expression_OperandFromToken(Compiler *c, const char *token, int type, Operand *operand)
{
    switch (type) {
    case PARSE_TOKEN_NUMBER:
        *operand = Expression_NumberFromText(token);
        return true;
    // A bare name that is no operator or function is kept as text, just like a quoted string.
    case PARSE_TOKEN_STRING:
    case PARSE_TOKEN_NAME: {
        const char *text = Expression_PoolText(c, token);
        if (!text)
            return false;
        operand->dataType = VAL_STRING;
        operand->internals.stringVal = text;
        return true;
    }
    case PARSE_TOKEN_HASHED:
        operand->dataType = VAL_INT;
        operand->internals.intVal = Dvar_GenerateHash(token);
        return true;
    default:
        Expression_CompileError(c, "%s:%d - Expression Error: Unknown token '%s'\n", token);
        return false;
    }
}

// Reads tokens up to the end of the expression into s_tokens; false after printing the error.
static bool Expression_ReadTokens(Compiler *c, const char **text)
{
    CompileState state = COMPILE_START;
    int lastOp = OP_NOOP;
    int lastOperandType = VAL_INT;
    TypedValue lastOperandValue{};
    int depth = 0;
    for (;;) {
        const char *token = Com_ParseOnLine(text);
        int type = Com_GetTokenType();
        // The tokenizer starts names with '/' or '\' (paths); here the character is a token of its own.
        char single[2];
        if (type == PARSE_TOKEN_NAME && (token[0] == '/' || token[0] == '\\')) {
            single[0] = token[0];
            single[1] = 0;
            // Only one character is used up: for "/foo" reading resumes at the "f". A lone "/" has
            // nothing to give back.
            if (token[1])
                *text = Com_GetLastTokenStart() + 1;
            token = single;
            type = PARSE_TOKEN_PUNCTUATION;
        }
        if (!I_stricmp(token, ";"))
            return true;
        // Quoted texts are not looked up, so "+" in quotes stays a text.
        int op = type == PARSE_TOKEN_STRING ? 0 : Expression_LookupOp(token);
        if (op) {
            // A minus is a sign at the start or after an operator other than ")". In 3 - -2 the
            // first follows an operand and subtracts, the second follows an operator and negates;
            // in (1) - 2 it subtracts.
            if (op == OP_SUBTRACT &&
                (state == COMPILE_START || (state == COMPILE_AFTER_OPERATOR && lastOp != OP_RIGHTPAREN)))
                op = OP_NEGATE;
            if (op == OP_LEFTPAREN) {
                ++depth;
                // An operand cannot be called, so this catches names that are no function; the
                // message shows the operand.
                if (state == COMPILE_AFTER_OPERAND) {
                    Expression_CompileError(c, "%s:%d - Expression Error: %s(...\n",
                                            Com_TypedValueToText(lastOperandType, lastOperandValue));
                    return false;
                }
                // The parenthesis of a call is not stored, because the function's own token takes
                // its place in Expression_ToPostfix. lastOp still becomes "(", so in f((1)) the
                // second one is stored and a following minus is a sign.
                if (state == COMPILE_AFTER_OPERATOR && lastOp >= NUM_EXPRESSION_OPERATORS) {
                    lastOp = OP_LEFTPAREN;
                    continue;
                }
            } else if (op == OP_RIGHTPAREN) {
                if (--depth < 0) {
                    Expression_CompileError(
                        c, "%s:%d - Expression Error: Found a right parenthesis that doesn't match any left parenthesis%s\n",
                        "");
                    return false;
                }
                // The parenthesis that closes the outermost one ends the expression and is not
                // stored. For (1 + 2) the tokens are "(", 1, + and 2, and the rest of the text is
                // left to the caller.
                if (depth == 0)
                    return true;
            }
            if (!Expression_AddToken(c, true, op, nullptr))
                return false;
            lastOp = op;
            state = COMPILE_AFTER_OPERATOR;
            continue;
        }
        Operand operand;
        if (!Expression_OperandFromToken(c, token, type, &operand))
            return false;
        if (!Expression_AddToken(c, false, 0, &operand))
            return false;
        lastOperandType = operand.dataType;
        // Kept for the message about a "(" after an operand, since operand goes out of scope with
        // this pass.
        std::memcpy(&lastOperandValue, &operand.internals, sizeof(lastOperandValue));
        state = COMPILE_AFTER_OPERAND;
    }
}

static bool Expression_IsFunction(int op)
{
    return op >= NUM_EXPRESSION_OPERATORS;
}

static bool Expression_Emit(Compiler *c, int *count, int type, int op, const Operand *operand)
{
    if (*count >= MAX_EXPRESSION_ENTRIES) {
        Expression_CompileError(c, "%s:%d - Expression Error: more than %s program entries\n", "150");
        return false;
    }
    ExpressionEntry *entry = &s_program[(*count)++];
    entry->type = type;
    if (operand)
        entry->data.operand = *operand;
    else
        entry->data.op = op;
    return true;
}

// Shunting-yard over s_tokens into s_program, PROG_END included; the entry count or 0.
static int Expression_ToPostfix(Compiler *c)
{
    int stack[MAX_EXPRESSION_ENTRIES];
    int depth = 0;
    int count = 0;
    for (int i = 0; i < c->tokenCount; ++i) {
        const ExpressionToken &token = s_tokens[i];
        // Operands go straight to the output; only operators wait on the stack.
        if (!token.isOperator) {
            if (!Expression_Emit(c, &count, EET_OPERAND, 0, &token.operand))
                return 0;
            continue;
        }
        const int op = token.op;
        if (op == OP_RIGHTPAREN) {
            // Emits what waits inside the parentheses, back to the "(" or the function that opened
            // them.
            while (depth > 0 && stack[depth - 1] != OP_LEFTPAREN && !Expression_IsFunction(stack[depth - 1])) {
                if (!Expression_Emit(c, &count, EET_OPERATOR, stack[--depth], nullptr))
                    return 0;
            }
            if (depth > 0) {
                // A plain "(" is just dropped, while a function is emitted here, after its
                // arguments: f(1, 2) becomes 1 2 , f.
                const int top = stack[--depth];
                if (Expression_IsFunction(top) && !Expression_Emit(c, &count, EET_OPERATOR, top, nullptr))
                    return 0;
            }
            continue;
        }
        if (op != OP_LEFTPAREN && !Expression_IsFunction(op)) {
            // Waiting operators that bind at least as tightly go out first. In 1 + 2 * 3 the "+"
            // (13) stays below the "*" (11), giving 1 2 3 * +. Equal values go out too, which
            // groups 8 - 3 - 2 as (8 - 3) - 2 = 3.
            while (depth > 0 && stack[depth - 1] != OP_LEFTPAREN && !Expression_IsFunction(stack[depth - 1]) &&
                   s_operators[stack[depth - 1]].precedence <= s_operators[op].precedence) {
                if (!Expression_Emit(c, &count, EET_OPERATOR, stack[--depth], nullptr))
                    return 0;
            }
        }
        if (depth >= MAX_EXPRESSION_ENTRIES) {
            Expression_CompileError(c, "%s:%d - Expression Error: more than %s operators\n", "150");
            return 0;
        }
        stack[depth++] = op;
    }
    // Stops at the outermost "(", whose partner the reader did not store. For a bare f(1) the
    // closing parenthesis is also absent, and the waiting function is emitted here.
    while (depth > 0 && stack[depth - 1] != OP_LEFTPAREN) {
        if (!Expression_Emit(c, &count, EET_OPERATOR, stack[--depth], nullptr))
            return 0;
    }
    // The end marker counts as an entry, so a successful result is at least 1 and 0 can stand for
    // failure.
    if (!Expression_Emit(c, &count, EET_END, 0, nullptr))
        return 0;
    return count;
}

static void *Expression_Alloc(ExpressionAllocState *alloc, int size)
{
    // Rounded up to a multiple of 4, so 13 bytes take 16 and the next block from the same buffer
    // keeps its alignment.
    size = (size + 3) & ~3;
    if (!alloc)
        return Z_Malloc(size, "Expression_Alloc", TRACK_UI);
    if (size > alloc->size)
        return nullptr;
    void *block = alloc->next;
    alloc->next += size;
    alloc->size -= size;
    return block;
}

int Expression_ProgramSize(const ExpressionEntry *entries, int count)
{
    // Must count exactly what Expression_CopyProgram writes: the entries, then each text operand
    // with its terminator.
    int size = count * static_cast<int>(sizeof(ExpressionEntry));
    for (int i = 0; i < count; ++i) {
        if (entries[i].type == EET_OPERAND && entries[i].data.operand.dataType == VAL_STRING)
            size += static_cast<int>(std::strlen(entries[i].data.operand.internals.stringVal)) + 1;
    }
    return size;
}

ExpressionEntry *Expression_CopyProgram(const ExpressionEntry *entries, int count, void *block)
{
    ExpressionEntry *copy = static_cast<ExpressionEntry *>(block);
    std::memcpy(copy, entries, static_cast<size_t>(count) * sizeof(ExpressionEntry));
    // The texts start right behind the last entry and follow in program order. The block must hold
    // at least Expression_ProgramSize bytes.
    char *text = static_cast<char *>(block) + count * sizeof(ExpressionEntry);
    for (int i = 0; i < count; ++i) {
        Operand &operand = copy[i].data.operand;
        if (copy[i].type != EET_OPERAND || operand.dataType != VAL_STRING)
            continue;
        const size_t length = std::strlen(operand.internals.stringVal) + 1;
        std::memcpy(text, operand.internals.stringVal, length);
        // Points the copy at its own text, so the source program and s_textPool may be overwritten
        // afterwards.
        operand.internals.stringVal = text;
        text += length;
    }
    return copy;
}

// The program and its string texts in one block: freeing the entries frees everything.
static bool Expression_StoreProgram(Compiler *c, int count, ExpressionAllocState *alloc)
{
    void *block = Expression_Alloc(alloc, Expression_ProgramSize(s_program, count));
    if (!block) {
        Expression_CompileError(c, "%s:%d - Expression Error: %s\n", "expression does not fit its buffer");
        return false;
    }
    c->statement->entries = Expression_CopyProgram(s_program, count, block);
    c->statement->numEntries = count;
    return true;
}

bool Expression_Compile(const char **text, ExpressionStatement *statement, void *scratch, int scratchSize)
{
    ASSERT(Sys_IsMainThread());
    // Cleared first, so a failed compilation leaves an empty statement that EvaluateExpression
    // rejects.
    statement->numEntries = 0;
    statement->entries = nullptr;
    Compiler c;
    c.statement = statement;
    c.source = *text ? *text : "";
    ExpressionAllocState allocState{scratchSize, static_cast<char *>(scratch)};
    // With a scratch buffer the program lives in the caller's memory and lasts as long as that
    // does; without one it is allocated from the zone.
    ExpressionAllocState *alloc = scratch ? &allocState : nullptr;

    Com_BeginParseSession("expression");
    Com_SetSpaceDelimited(0);
    bool ok = false;
    if (Expression_ReadTokens(&c, text)) {
        const int count = Expression_ToPostfix(&c);
        ok = count > 0 && Expression_StoreProgram(&c, count, alloc);
    }
    // Reached on success and on failure alike, which keeps the parse sessions balanced.
    Com_EndParseSession();
    return ok;
}

void Expression_RelocateStrings(ExpressionStatement *statement)
{
    // Expects each stringVal to hold an offset from the start of the entries and turns it into a
    // pointer. It must run once per loaded statement, since a second pass would add the base
    // again.
    const uintptr_t base = reinterpret_cast<uintptr_t>(statement->entries);
    for (int i = 0; i < statement->numEntries; ++i) {
        ExpressionEntry *entry = &statement->entries[i];
        if (entry->type == EET_OPERAND && entry->data.operand.dataType == VAL_STRING)
            entry->data.operand.internals.stringVal =
                reinterpret_cast<const char *>(base + reinterpret_cast<uintptr_t>(entry->data.operand.internals.stringVal));
    }
}

// Evaluation

// The handler of an operator entry, found once: the entry is rewritten to hold it.
static ExpressionHandler Expression_ResolveEntry(ExpressionEntry *entry)
{
    const int op = entry->data.op;
    ExpressionHandler handler = nullptr;
    // Both ranges are checked before a table is indexed; a number outside them gives no handler
    // and becomes an error in Expression_RunProgram.
    if (op >= 0 && op < NUM_EXPRESSION_OPERATORS) {
        handler = g_expressionOperatorHandlers[op];
    } else if (op >= NUM_EXPRESSION_OPERATORS && op < static_cast<int>(NUM_EXPRESSION_OPERATORS) + static_cast<int>(EXPRESSION_FUNCTION_COUNT)) {
        const int remapped = g_expressionFunctionToHandler[op - NUM_EXPRESSION_OPERATORS];
        handler = Expression_FunctionHandler(remapped);
    }
    if (!handler)
        return nullptr;
    // Type and data change together, because the type tells how data is read. The statement must
    // therefore be writable, and later runs skip the lookup.
    entry->type = EET_RESOLVED;
    entry->data.handler = handler;
    return handler;
}

static bool Expression_RunProgram(OperandStack *stack, int localClientNum, itemDef *item,
                                  ExpressionStatement *statement)
{
    for (int i = 0; i < statement->numEntries; ++i) {
        ExpressionEntry *entry = &statement->entries[i];
        if (entry->type == EET_END)
            return true;
        if (entry->type == EET_OPERAND) {
            // Passed twice: once as the value to copy and once as the address in the program, so
            // that a handler can reach the literal it was called with.
            Expression_PushOperand(stack, &entry->data.operand, &entry->data.operand);
        } else {
            ExpressionHandler handler =
                entry->type == EET_RESOLVED ? entry->data.handler
                                            : (entry->type == EET_OPERATOR ? Expression_ResolveEntry(entry) : nullptr);
            if (!handler) {
                Expression_Error("Invalid operator %i in expression\n", entry->data.op);
                return false;
            }
            handler(localClientNum, item, stack);
        }
        // Tested after each entry, since the push functions return nothing and a handler may have
        // overflowed the stack.
        if (s_stackOverflow) {
            Expression_Error("Expression needs more than %i values\n", static_cast<int>(OPERAND_STACK_SIZE));
            return false;
        }
    }
    Expression_Error("Expression program has no end\n");
    return false;
}

bool EvaluateExpression(OperandList *results, int localClientNum, itemDef *item, ExpressionStatement *statement,
                        int wanted)
{
    ASSERT(Sys_IsMainThread());
    s_currentStatement = statement;
    s_stackOverflow = false;
    // Shared by all evaluations, like s_currentStatement, so a handler must not start another one:
    // it would reset the stack under the running program.
    static OperandStack stack;
    stack.numOperandLists = 0;
    bool ok = false;
    // An expression without operands compiles to the end marker alone and is reported like a
    // missing program.
    if (!statement->entries || statement->numEntries <= 0 || statement->entries[0].type == EET_END) {
        Expression_Error("At the end of EvaluateExpression, we have no operands!");
    } else if (Expression_RunProgram(&stack, localClientNum, item, statement)) {
        if (stack.numOperandLists >= 2)
            Expression_Error("stray operands in expression\n");
        else if (stack.numOperandLists == 0)
            Expression_Error("At the end of EvaluateExpression, we have no operands!");
        else if (stack.stack[0].operandCount != wanted)
            Expression_Error("Incorrect number of results in expression\n");
        else
            ok = true;
    }
    // results is written on success only. Text results still point into the program or the temp
    // ring, so they have to be used or copied before later evaluations reuse the buffers.
    if (ok) {
        for (int i = 0; i < wanted; ++i)
            results->operands[i] = stack.stack[0].operands[i];
        results->operandCount = wanted;
    }
    s_currentStatement = nullptr;
    return ok;
}

const char *Expression_EvaluateToString(int localClientNum, itemDef *item, ExpressionStatement *statement)
{
    OperandList result;
    if (!EvaluateExpression(&result, localClientNum, item, statement, 1))
        return "";
    const Operand &value = result.operands[0];
    int written;
    if (value.dataType == VAL_STRING)
        written = std::snprintf(s_resultString, sizeof(s_resultString), "%s", value.internals.stringVal);
    else if (value.dataType == VAL_FLOAT)
        written = std::snprintf(s_resultString, sizeof(s_resultString), "%f", value.internals.floatVal);
    else
        written = std::snprintf(s_resultString, sizeof(s_resultString), "%i", Expression_OperandToInt(&value));
    // snprintf returns the full length it needed, so a value of at least the buffer size means the
    // text was cut. The cut text is terminated and still returned.
    if (written >= static_cast<int>(sizeof(s_resultString)))
        Expression_Warning("Expression result string has been truncated, longer than %d characters: %s...\n",
                           static_cast<int>(EXPRESSION_RESULT_STRING_SIZE), s_resultString);
    // One static buffer serves each call, so the next string evaluation overwrites this text.
    return s_resultString;
}

bool Expression_EvaluateToBool(int localClientNum, itemDef *item, ExpressionStatement *statement)
{
    OperandList result;
    if (!EvaluateExpression(&result, localClientNum, item, statement, 1))
        return false;
    // The result goes through an int: the text "0" is false here, and a float loses its fraction
    // first.
    return Expression_OperandToInt(&result.operands[0]) != 0;
}

int64_t Expression_EvaluateToInt(int localClientNum, itemDef *item, ExpressionStatement *statement)
{
    OperandList result;
    if (!EvaluateExpression(&result, localClientNum, item, statement, 1))
        return 0;
    // Uses the 64-bit conversion, so texts and floats beyond the int range keep their value.
    return Expression_OperandToInt64(&result.operands[0]);
}

float Expression_EvaluateToFloat(int localClientNum, itemDef *item, ExpressionStatement *statement)
{
    OperandList result;
    if (!EvaluateExpression(&result, localClientNum, item, statement, 1))
        return 0.0f;
    return Expression_OperandToFloat(&result.operands[0]);
}

// Off the main thread the expression is passed over, up to its matching ")".
static void Expression_SkipParenthesised(const char **text)
{
    const char *p = *text;
    int depth = 0;
    // For "(a (b)) c" the depth runs 1, 2, 1, 0 and the scan stops before " c". If nothing
    // follows, the caller's pointer becomes null, which marks the text as used up.
    while (*p) {
        const char c = *p++;
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            break;
    }
    *text = *p ? p : nullptr;
}

const char *Expression_EvaluateRuntimeText(int localClientNum, itemDef *item, const char **text, void *scratch,
                                           int scratchSize)
{
    if (!Sys_IsMainThread()) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Expression Error: expressions are evaluated on the main thread only\n");
        Expression_SkipParenthesised(text);
        return "";
    }
    char filename[] = "runtime";
    ExpressionStatement statement{};
    // Gives messages a place to name: errors during this evaluation are marked (runtime:0). The
    // array and the statement last for this call, which covers both compiling and evaluating.
    statement.filename = filename;
    statement.line = 0;
    if (!Expression_Compile(text, &statement, scratch, scratchSize))
        return "";
    return Expression_EvaluateToString(localClientNum, item, &statement);
}
