/*
 * Evaluates an infix expression while its tokens are being pushed, by operator precedence. Numbers
 * go on the operand stack; a new operator first applies the waiting ones that bind at least as
 * tightly, then waits itself, and Eval_Finish applies what remains. The flag lastWasOperator links
 * the two push paths: it tells a sign from a subtraction and rejects two operands in a row.
 * Failures take two forms, a false return that leaves the decision to the caller and a thrown
 * message that ends the evaluation. All state lives in the caller's Eval, which has to be
 * zero-filled before the first push.
 */
#include "universal/com_eval.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "universal/assertive.h"

const char EVAL_ERROR_MISSING_OPERAND[] = "missing operand (for example, 'a + ' or ' / b')";
const char EVAL_ERROR_QUESTION_WITHOUT_COLON[] = "found '?' with no following ':' in expression of type 'a ? b : c'";
const char EVAL_ERROR_COLON_WITHOUT_QUESTION[] = "found ':' without preceding '?' in expression of type 'a ? b : c'";
const char EVAL_ERROR_DIVIDE_BY_ZERO[] = "divide by zero";
const char EVAL_ERROR_STACK_OVERFLOW[] = "evaluation stack overflow - expression is too complex";
const char EVAL_ERROR_MISSING_PAREN[] = "missing ')'";
const char EVAL_ERROR_EXTRA_OPERAND[] = "extra operand (for example, 'a b +')";

namespace {

// A higher precedence binds tighter. Among equals, rightToLeft makes the earlier operator wait for
// the later one.
struct EvalOperatorInfo {
    const char *text;
    int precedence;
    bool rightToLeft;
    int balance; // operands the operator adds to the count an expression needs
};

} // namespace

// Indexed by EvalOperator, so the rows must keep the enum's order; the second "+" and "-" are the
// unary forms. "(" ranks above the rest so that it is stacked without applying anything, and ")"
// ranks below the rest so that it applies everything back to its "(".
static const EvalOperatorInfo s_precedence[EVAL_OP_COUNT] = {
    {"(", 99, false, 1},
    {")", 0, false, -1},
    {":", 3, true, 2},
    {"?", 2, true, 0},
    {"+", 11, false, 1},
    {"-", 11, false, 1},
    {"+", 13, true, 0},
    {"-", 13, true, 0},
    {"*", 12, false, 1},
    {"/", 12, false, 1},
    {"%", 12, false, 1},
    {"<<", 10, false, 1},
    {">>", 10, false, 1},
    {"~", 13, true, 0},
    {"&", 7, false, 1},
    {"|", 5, false, 1},
    {"^", 6, false, 1},
    {"!", 13, true, 0},
    {"&&", 2, false, 1},
    {"||", 1, false, 1},
    {"==", 8, false, 1},
    {"!=", 8, false, 1},
    {"<", 9, false, 1},
    {"<=", 9, false, 1},
    {">", 9, false, 1},
    {">=", 9, false, 1},
};

[[noreturn]] static void Eval_Raise(const char *message)
{
    // The pointer itself is thrown, so a handler must catch const char * and can tell the errors
    // apart by comparing addresses with the EVAL_ERROR_ arrays.
    throw message;
}

bool Eval_ParseOperator(const char *text, EvalOperator *op)
{
    ASSERT((text));
    ASSERT((op));
    // The second character is read only when the first is not the terminator, so an empty string
    // is not read past its end; it ends in the default case.
    const char second = text[0] ? text[1] : 0;
    switch (text[0]) {
    case '(': *op = EVAL_OP_LPAREN; return true;
    case ')': *op = EVAL_OP_RPAREN; return true;
    case ':': *op = EVAL_OP_COLON; return true;
    case '?': *op = EVAL_OP_QUESTION; return true;
    // Signs come out as the binary operators here; Eval_PushOperator, which knows what came
    // before, changes them to the unary ones.
    case '+': *op = EVAL_OP_PLUS; return true;
    case '-': *op = EVAL_OP_MINUS; return true;
    case '*': *op = EVAL_OP_MULTIPLY; return true;
    case '/': *op = EVAL_OP_DIVIDE; return true;
    case '%': *op = EVAL_OP_MODULUS; return true;
    case '~': *op = EVAL_OP_BITWISE_NOT; return true;
    case '^': *op = EVAL_OP_BITWISE_XOR; return true;
    case '!': *op = second == '=' ? EVAL_OP_NOT_EQUAL : EVAL_OP_LOGICAL_NOT; return true;
    case '&': *op = second == '&' ? EVAL_OP_LOGICAL_AND : EVAL_OP_BITWISE_AND; return true;
    case '|': *op = second == '|' ? EVAL_OP_LOGICAL_OR : EVAL_OP_BITWISE_OR; return true;
    case '<':
        *op = second == '<' ? EVAL_OP_LSHIFT : second == '=' ? EVAL_OP_LESS_EQUAL : EVAL_OP_LESS;
        return true;
    case '>':
        *op = second == '>' ? EVAL_OP_RSHIFT : second == '=' ? EVAL_OP_GREATER_EQUAL : EVAL_OP_GREATER;
        return true;
    case '=':
        // A single "=" is no operator, and *op stays unset.
        if (second != '=')
            return false;
        *op = EVAL_OP_EQUALS;
        return true;
    default:
        return false;
    }
}

// ---- values -----------------------------------------------------------------------------------

static EvalValue Eval_IntValue(int32_t value)
{
    EvalValue result;
    result.type = EVAL_VALUE_INT;
    result.u.intValue = value;
    return result;
}

static EvalValue Eval_FloatValue(double value)
{
    EvalValue result;
    result.type = EVAL_VALUE_FLOAT;
    result.u.floatValue = value;
    return result;
}

// Truncation toward zero that saturates at the int range; NaN gives 0.
static int32_t Eval_TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined behaviour.
    if (value >= 2147483648.0)
        return INT_MAX;
    // The limit lies one below INT_MIN because a value such as -2147483648.5 still truncates to
    // INT_MIN.
    if (value <= -2147483649.0)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

static double Eval_AsFloat(const EvalValue &value)
{
    return value.type == EVAL_VALUE_INT ? static_cast<double>(value.u.intValue) : value.u.floatValue;
}

static int32_t Eval_AsInt(const EvalValue &value)
{
    return value.type == EVAL_VALUE_INT ? value.u.intValue : Eval_TruncateToInt(value.u.floatValue);
}

static bool Eval_IsTrue(const EvalValue &value)
{
    // NaN differs from 0.0 and therefore counts as true, although Eval_AsInt turns it into 0.
    return value.type == EVAL_VALUE_INT ? value.u.intValue != 0 : value.u.floatValue != 0.0;
}

// Brings two operands to one type: a FLOAT on either side makes both FLOAT.
static void Eval_Unify(EvalValue *a, EvalValue *b)
{
    // Two INT operands stay INT, so 7 / 2 is 3 while 7 / 2.0 is 3.5.
    if (a->type == b->type)
        return;
    *a = Eval_FloatValue(Eval_AsFloat(*a));
    *b = Eval_FloatValue(Eval_AsFloat(*b));
}

// Integer arithmetic wraps as two's complement and never traps.
static int32_t Eval_Wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

static EvalValue Eval_Divide(int op, const EvalValue &a, const EvalValue &b)
{
    // Testing one operand is enough here and in the shift and arithmetic helpers, since
    // Eval_Binary has unified the types.
    if (a.type == EVAL_VALUE_INT) {
        const int32_t x = a.u.intValue;
        const int32_t y = b.u.intValue;
        if (y == 0)
            Eval_Raise(EVAL_ERROR_DIVIDE_BY_ZERO);
        // INT_MIN / -1 does not fit an int and would trap on x86, as would its remainder. Negating
        // in unsigned arithmetic wraps it to INT_MIN instead, and a remainder by -1 is 0 for every
        // x.
        if (y == -1)
            return Eval_IntValue(op == EVAL_OP_DIVIDE ? Eval_Wrap(0u - static_cast<uint32_t>(x)) : 0);
        return Eval_IntValue(op == EVAL_OP_DIVIDE ? x / y : x % y);
    }
    const double x = a.u.floatValue;
    const double y = b.u.floatValue;
    if (y == 0.0)
        Eval_Raise(EVAL_ERROR_DIVIDE_BY_ZERO);
    // The FLOAT remainder is floored and takes the divisor's sign: -7.0 % 3.0 is -7 + 3 * 3 = 2.
    // The INT one above truncates, so -7 % 3 is -1.
    return Eval_FloatValue(op == EVAL_OP_DIVIDE ? x / y : x - std::floor(x / y) * y);
}

static EvalValue Eval_Shift(int op, const EvalValue &a, const EvalValue &b)
{
    if (a.type == EVAL_VALUE_INT) {
        // Masking keeps the count within 0 to 31, the range a 32-bit shift permits: 33 shifts by 1
        // and -1 by 31.
        const int count = b.u.intValue & 31;
        if (op == EVAL_OP_LSHIFT)
            return Eval_IntValue(Eval_Wrap(static_cast<uint32_t>(a.u.intValue) << count));
        return Eval_IntValue(a.u.intValue >> count);
    }
    // A FLOAT shift scales by a power of two, so negative and fractional counts work as well: 3.0
    // << 2 is 3 * 4 = 12.
    const double power = op == EVAL_OP_LSHIFT ? b.u.floatValue : -b.u.floatValue;
    return Eval_FloatValue(a.u.floatValue * std::pow(2.0, power));
}

static EvalValue Eval_Arithmetic(int op, const EvalValue &a, const EvalValue &b)
{
    if (a.type == EVAL_VALUE_INT) {
        // Signed overflow is undefined, so the sum is formed in unsigned: INT_MAX + 1 becomes
        // INT_MIN.
        const uint32_t x = static_cast<uint32_t>(a.u.intValue);
        const uint32_t y = static_cast<uint32_t>(b.u.intValue);
        return Eval_IntValue(Eval_Wrap(op == EVAL_OP_PLUS ? x + y : op == EVAL_OP_MINUS ? x - y : x * y));
    }
    const double x = a.u.floatValue;
    const double y = b.u.floatValue;
    return Eval_FloatValue(op == EVAL_OP_PLUS ? x + y : op == EVAL_OP_MINUS ? x - y : x * y);
}

static bool Eval_Compare(int op, double x, double y)
{
    switch (op) {
    case EVAL_OP_EQUALS: return x == y;
    case EVAL_OP_NOT_EQUAL: return x != y;
    case EVAL_OP_LESS: return x < y;
    case EVAL_OP_LESS_EQUAL: return x <= y;
    case EVAL_OP_GREATER: return x > y;
    default: return x >= y;
    }
}

static EvalValue Eval_Comparison(int op, const EvalValue &a, const EvalValue &b)
{
    // Every int32 is exact as a double, so INT operands compare the same way.
    return Eval_IntValue(Eval_Compare(op, Eval_AsFloat(a), Eval_AsFloat(b)) ? 1 : 0);
}

static EvalValue Eval_Bitwise(int op, const EvalValue &a, const EvalValue &b)
{
    int32_t x = Eval_AsInt(a);
    int32_t y = Eval_AsInt(b);
    // Logical operators need truth values, not bits: 2 && 1 would otherwise be 2 & 1 = 0, and 0.5
    // would truncate to false. Both sides have been evaluated by now, so nothing is
    // short-circuited and 0 && 1 / 0 still raises the division error.
    if (op == EVAL_OP_LOGICAL_AND || op == EVAL_OP_LOGICAL_OR) {
        x = Eval_IsTrue(a) ? 1 : 0;
        y = Eval_IsTrue(b) ? 1 : 0;
    }
    switch (op) {
    case EVAL_OP_BITWISE_AND:
    case EVAL_OP_LOGICAL_AND:
        return Eval_IntValue(x & y);
    case EVAL_OP_BITWISE_OR:
    case EVAL_OP_LOGICAL_OR:
        return Eval_IntValue(x | y);
    default:
        return Eval_IntValue(x ^ y);
    }
}

static EvalValue Eval_Binary(int op, EvalValue a, EvalValue b)
{
    // These work on integers whatever the operand types, truncating each FLOAT on its own: 6.9 & 3
    // is 6 & 3 = 2.
    switch (op) {
    case EVAL_OP_BITWISE_AND:
    case EVAL_OP_BITWISE_OR:
    case EVAL_OP_BITWISE_XOR:
    case EVAL_OP_LOGICAL_AND:
    case EVAL_OP_LOGICAL_OR:
        return Eval_Bitwise(op, a, b);
    default:
        break;
    }
    Eval_Unify(&a, &b);
    switch (op) {
    case EVAL_OP_DIVIDE:
    case EVAL_OP_MODULUS:
        return Eval_Divide(op, a, b);
    case EVAL_OP_LSHIFT:
    case EVAL_OP_RSHIFT:
        return Eval_Shift(op, a, b);
    case EVAL_OP_PLUS:
    case EVAL_OP_MINUS:
    case EVAL_OP_MULTIPLY:
        return Eval_Arithmetic(op, a, b);
    // Only comparisons are left, because Eval_ApplyOperator deals with brackets, conditionals and
    // unary operators before calling this.
    default:
        return Eval_Comparison(op, a, b);
    }
}

static EvalValue Eval_Unary(int op, const EvalValue &value)
{
    switch (op) {
    case EVAL_OP_UNARY_MINUS:
        if (value.type == EVAL_VALUE_INT)
            return Eval_IntValue(Eval_Wrap(0u - static_cast<uint32_t>(value.u.intValue)));
        return Eval_FloatValue(-value.u.floatValue);
    case EVAL_OP_BITWISE_NOT:
        return Eval_IntValue(~Eval_AsInt(value));
    case EVAL_OP_LOGICAL_NOT:
        return Eval_IntValue(Eval_IsTrue(value) ? 0 : 1);
    // Unary plus leaves its operand as it is.
    default:
        return value;
    }
}

// ---- the stacks -------------------------------------------------------------------------------

static bool Eval_IsUnary(int op)
{
    // A balance of 0 marks the unary operators, with "?" as the one exception; a new table row
    // with that balance would be applied to a single operand.
    return s_precedence[op].balance == 0 && op != EVAL_OP_QUESTION;
}

// The ":" of a ? b : c with its "?" right below it: the condition picks one of the two operands.
static void Eval_ApplyConditional(Eval *eval)
{
    ASSERT(eval->opStackPos > 0 && eval->opStack[eval->opStackPos - 1] == EVAL_OP_QUESTION);
    if (eval->valueCount < 3)
        Eval_Raise(EVAL_ERROR_MISSING_OPERAND);
    EvalValue *values = &eval->valueStack[eval->valueCount - 3];
    // Both branches have been evaluated, and unifying them makes the result type independent of
    // the condition: 1 ? 2 : 3.5 gives 2.0, not the INT 2.
    Eval_Unify(&values[1], &values[2]);
    values[0] = Eval_IsTrue(values[0]) ? values[1] : values[2];
    eval->valueCount -= 2;
    --eval->opStackPos;
}

// Pops one operator and replaces its operands with the result. False means only that no operator
// was left; errors are thrown.
static bool Eval_ApplyOperator(Eval *eval)
{
    if (eval->opStackPos == 0)
        return false;
    const int op = eval->opStack[--eval->opStackPos];
    if (op == EVAL_OP_LPAREN)
        return true;
    // A completed conditional removes its "?" together with the ":", so a "?" popped on its own
    // never got one.
    if (op == EVAL_OP_QUESTION)
        Eval_Raise(EVAL_ERROR_QUESTION_WITHOUT_COLON);
    if (eval->valueCount == 0)
        Eval_Raise(EVAL_ERROR_MISSING_OPERAND);
    if (op == EVAL_OP_COLON) {
        Eval_ApplyConditional(eval);
        return true;
    }
    EvalValue *top = &eval->valueStack[eval->valueCount - 1];
    if (Eval_IsUnary(op)) {
        *top = Eval_Unary(op, *top);
        return true;
    }
    if (eval->valueCount < 2)
        Eval_Raise(EVAL_ERROR_MISSING_OPERAND);
    top[-1] = Eval_Binary(op, top[-1], top[0]);
    --eval->valueCount;
    return true;
}

bool Eval_PushOperator(Eval *eval, EvalOperator op)
{
    ASSERT((op >= 0 && op < EVAL_OP_COUNT));
    if (op < 0 || op >= EVAL_OP_COUNT)
        return false;
    // A zero-filled Eval also has lastWasOperator false, so the count is needed to recognise the
    // start of an expression.
    const bool afterOperand = eval->valueCount > 0 && !eval->lastWasOperator;
    if (op == EVAL_OP_RPAREN) {
        if (eval->parenDepth == 0)
            return false;
    } else if (op == EVAL_OP_LPAREN) {
        if (afterOperand)
            return false;
        ++eval->parenDepth;
    } else if ((op == EVAL_OP_PLUS || op == EVAL_OP_MINUS) && !afterOperand) {
        // In 2 * -3 the "-" follows an operator and becomes a sign; in 2 - 3 it follows an operand
        // and stays a subtraction.
        op = op == EVAL_OP_PLUS ? EVAL_OP_UNARY_PLUS : EVAL_OP_UNARY_MINUS;
    }

    while (eval->opStackPos > 0) {
        const int top = eval->opStack[eval->opStackPos - 1];
        const EvalOperatorInfo &topInfo = s_precedence[top];
        const int precedence = s_precedence[op].precedence;
        // Equal precedence applies the earlier operator first unless it is right-to-left: in 8 - 3
        // - 2 the second "-" triggers 8 - 3, giving 5 and finally 3, whereas in - - 5 the first
        // sign waits.
        if (topInfo.precedence < precedence || (topInfo.precedence == precedence && topInfo.rightToLeft))
            break;
        // An open bracket shields the operators below it from everything but its ")". The pair
        // then vanishes, and its result counts as an operand, so the "-" in (1) - 2 subtracts.
        if (top == EVAL_OP_LPAREN) {
            if (op != EVAL_OP_RPAREN)
                break;
            --eval->opStackPos;
            --eval->parenDepth;
            eval->lastWasOperator = false;
            return true;
        }
        if (!Eval_ApplyOperator(eval))
            return false;
    }

    // A ":" may be stacked only directly on its "?", because Eval_ApplyConditional takes the two
    // off together. In 1 ? 2 + 3 : 4 the loop has already applied the "+" by this point.
    if (op == EVAL_OP_COLON && (eval->opStackPos == 0 || eval->opStack[eval->opStackPos - 1] != EVAL_OP_QUESTION)) {
        if (eval->parenDepth == 0)
            return false;
        Eval_Raise(EVAL_ERROR_COLON_WITHOUT_QUESTION);
    }
    if (eval->opStackPos >= EVAL_STACK_SIZE)
        Eval_Raise(EVAL_ERROR_STACK_OVERFLOW);
    eval->opStack[eval->opStackPos++] = op;
    eval->lastWasOperator = true;
    return true;
}

static bool Eval_PushValue(Eval *eval, const EvalValue &value)
{
    // The first value is accepted whatever the flag says, as lastWasOperator is false in a fresh
    // Eval.
    if (eval->valueCount > 0) {
        if (eval->valueCount >= EVAL_STACK_SIZE)
            Eval_Raise(EVAL_ERROR_STACK_OVERFLOW);
        if (!eval->lastWasOperator)
            return false;
    }
    eval->valueStack[eval->valueCount++] = value;
    eval->lastWasOperator = false;
    return true;
}

bool Eval_PushInteger(Eval *eval, int value)
{
    return Eval_PushValue(eval, Eval_IntValue(value));
}

bool Eval_PushNumber(Eval *eval, double value)
{
    return Eval_PushValue(eval, Eval_FloatValue(value));
}

bool Eval_OperandCountMismatch(const Eval *eval)
{
    // Counts without evaluating anything. Pending 1 + 2 expects 1 + 1 = 2 operands, and a ? b : c
    // expects 1 + 0 + 2 = 3; "1 +" has one operand too few, and an open "(" raises the expected
    // number until it is closed.
    int expected = 1;
    for (int i = 0; i < eval->opStackPos; ++i)
        expected += s_precedence[eval->opStack[i]].balance;
    return eval->valueCount != expected;
}

static EvalValue Eval_Reduce(Eval *eval)
{
    // This has to come before the loop, since Eval_ApplyOperator discards a "(" silently and "(1 +
    // 2" would pass as 3.
    if (eval->parenDepth != 0)
        Eval_Raise(EVAL_ERROR_MISSING_PAREN);
    while (Eval_ApplyOperator(eval)) {
    }
    ASSERT((eval->opStackPos == 0));
    if (eval->valueCount >= 2)
        Eval_Raise(EVAL_ERROR_EXTRA_OPERAND);
    // An empty expression has the value 0.0.
    return eval->valueCount ? eval->valueStack[0] : Eval_FloatValue(0.0);
}

EvalValue Eval_Finish(Eval *eval)
{
    try {
        // On success the result also stays on the operand stack, so the Eval must be zero-filled
        // again before another expression.
        return Eval_Reduce(eval);
    } catch (...) {
        eval->valueCount = 0;
        eval->opStackPos = 0;
        throw;
    }
}
