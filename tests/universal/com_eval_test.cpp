/*
 * Feeds expression texts through EvalText_Evaluate and compares the answer, a type with its value
 * or an error text, with the expected string. Other tests drive the Eval calls directly: values
 * and operators are pushed in reading order onto two stacks, and Eval_Finish works off what is
 * pending and returns the result.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/eval_text.h"
#include "universal/com_eval.h"

namespace {

// For a result, expected is the type name, a space and the value; otherwise it is the error text.
struct EvalCase {
    const char *text;
    std::string expected;
};

} // namespace

TEST(EvalTest, ExpressionsFollowCPrecedenceAndTypes)
{
    // A conditional takes the wider type of its branches, so 1 ? 2 : 3.5 gives FLOAT 2. Chained
    // conditionals group from the left: (1 ? 2 : 0) ? 3 : 4 gives 3. A float modulo takes the
    // divisor's sign, and shifting a float scales it by a power of two, so 3 >> 1.0 is 1.5.
    const EvalCase cases[] = {
        {"2 + 3 * 4", "INT 14"},
        {"(2 + 3) * 4", "INT 20"},
        {"2 - 3 - 4", "INT -5"},
        {"- - 2", "INT 2"},
        {"+ 3", "INT 3"},
        {"7 / 2", "INT 3"},
        {"7.0 / 2", "FLOAT 3.5"},
        {"-7 % 3", "INT -1"},
        {"-7.0 % 3", "FLOAT 2"},
        {"1 ? 2 : 3", "INT 2"},
        {"0 ? 2 : 3.5", "FLOAT 3.5"},
        {"1 ? 2 : 3.5", "FLOAT 2"},
        {"1 ? 2 : 0 ? 3 : 4", "INT 3"},
        {"1 << 33", "INT 2"},
        {"-8 >> 1", "INT -4"},
        {"3.0 << 2", "FLOAT 12"},
        {"3 >> 1.0", "FLOAT 1.5"},
        {"6 & 3 | 8 ^ 1", "INT 11"},
        {"2 && 0.5", "INT 1"},
        {"0 || 0.0", "INT 0"},
        {"!0.0 + !3", "INT 1"},
        {"~5.9", "INT -6"},
        {"3 >= 3.0 == 1", "INT 1"},
        {"1 < 2 != 2 > 1", "INT 0"},
        {"2 <= 1", "INT 0"},
        {"", "FLOAT 0"},
    };
    for (const EvalCase &c : cases)
        EXPECT_EQ(EvalText_Evaluate(c.text), c.expected) << c.text;
}

// Integer arithmetic wraps as two's complement and never traps; conversions saturate.
TEST(EvalTest, IntegerArithmeticNeverTraps)
{
    // Shift counts use their low five bits: 40 acts as 8, and -2147483648 / 256 is -8388608. A
    // float too large for an int becomes INT_MAX, so 1e300 & 3 is 3. In the last row, zero times
    // infinity is not a number and converts to 0.
    const EvalCase cases[] = {
        {"(-2147483647 - 1) / -1", "INT " + std::to_string(INT_MIN)},
        {"(-2147483647 - 1) % -1", "INT 0"},
        {"7 % -1", "INT 0"},
        {"2147483647 + 1", "INT " + std::to_string(INT_MIN)},
        {"2147483647 * 2", "INT -2"},
        {"-(-2147483647 - 1)", "INT " + std::to_string(INT_MIN)},
        {"-1 << 31", "INT " + std::to_string(INT_MIN)},
        {"1 << -1", "INT " + std::to_string(INT_MIN)},
        {"(-2147483647 - 1) >> 40", "INT -8388608"},
        {"1e300 & 3", "INT 3"},
        {"~1e300", "INT " + std::to_string(INT_MIN)},
        {"-1e300 | 0", "INT " + std::to_string(INT_MIN)},
        {"(0.0 * 1e309) & 5", "INT 0"},
    };
    for (const EvalCase &c : cases)
        EXPECT_EQ(EvalText_Evaluate(c.text), c.expected) << c.text;
}

TEST(EvalTest, ErrorsAreThrownAsTheirTexts)
{
    // A stray colon has its own error inside parentheses but is plainly refused outside them.
    const EvalCase cases[] = {
        {"5 / 0", EVAL_ERROR_DIVIDE_BY_ZERO},
        {"5.0 / 0.0", EVAL_ERROR_DIVIDE_BY_ZERO},
        {"5 % 0", EVAL_ERROR_DIVIDE_BY_ZERO},
        {"1 +", EVAL_ERROR_MISSING_OPERAND},
        {"-", EVAL_ERROR_MISSING_OPERAND},
        {"? 2 : 3", EVAL_ERROR_MISSING_OPERAND},
        {"(1", EVAL_ERROR_MISSING_PAREN},
        {"1 ? 2", EVAL_ERROR_QUESTION_WITHOUT_COLON},
        {"(1 : 2)", EVAL_ERROR_COLON_WITHOUT_QUESTION},
        {"1 : 2", "refused"},
        {"1 2", "refused"},
        {"(1) 2", "refused"},
        {"1 (2)", "refused"},
        {"1 )", "refused"},
        {"1 = 2", "bad text"},
    };
    for (const EvalCase &c : cases)
        EXPECT_EQ(EvalText_Evaluate(c.text), c.expected) << c.text;
}

TEST(EvalTest, StacksOverflowAtTheirSizeAndFinishEmptiesThemOnError)
{
    // Ending in the missing parenthesis error proves that all the pushes succeeded; one more
    // parenthesis changes the error.
    std::string operators(EVAL_STACK_SIZE, '(');
    EXPECT_EQ(EvalText_Evaluate(operators.c_str()), EVAL_ERROR_MISSING_PAREN) << "1,024 pending operators fit";
    EXPECT_EQ(EvalText_Evaluate((operators + "(").c_str()), EVAL_ERROR_STACK_OVERFLOW);

    // The loop makes EVAL_STACK_SIZE operators, which still fit, and one operand more than that,
    // so the operand stack is the one that overflows.
    std::string operands = "1";
    for (int i = 0; i < EVAL_STACK_SIZE; ++i)
        operands += "?1";
    EXPECT_EQ(EvalText_Evaluate(operands.c_str()), EVAL_ERROR_STACK_OVERFLOW) << "the 1,025th pending operand";

    static Eval eval;
    // Static storage outlives the test, so the state is zeroed by hand for a repeated run.
    memset(&eval, 0, sizeof(eval));
    Eval_PushInteger(&eval, 1);
    Eval_PushOperator(&eval, EVAL_OP_DIVIDE);
    Eval_PushInteger(&eval, 0);
    // The division by zero surfaces only here. Both stacks must be empty after the throw, so that
    // the same Eval can be used again.
    EXPECT_THROW(Eval_Finish(&eval), const char *);
    EXPECT_EQ(eval.valueCount, 0);
    EXPECT_EQ(eval.opStackPos, 0);
}

TEST(EvalTest, OperatorsParseFromTheirFirstTwoCharacters)
{
    // An op of -1 means the text must not parse.
    const struct {
        const char *text;
        int op;
    } cases[] = {
        {"!=", EVAL_OP_NOT_EQUAL}, {"!x", EVAL_OP_LOGICAL_NOT}, {"&&", EVAL_OP_LOGICAL_AND}, {"&1", EVAL_OP_BITWISE_AND},
        {"||", EVAL_OP_LOGICAL_OR}, {"|", EVAL_OP_BITWISE_OR}, {"<<", EVAL_OP_LSHIFT}, {"<=", EVAL_OP_LESS_EQUAL},
        {"<", EVAL_OP_LESS}, {">>", EVAL_OP_RSHIFT}, {">=", EVAL_OP_GREATER_EQUAL}, {">", EVAL_OP_GREATER},
        {"==", EVAL_OP_EQUALS}, {"=", -1}, {" +", -1}, {"\t", -1}, {"\x7f", -1}, {"\x80", -1}, {"", -1},
    };
    for (const auto &c : cases) {
        // Starts at a value no row expects, so a parse that succeeds without setting op fails the
        // comparison.
        EvalOperator op = EVAL_OP_COUNT;
        const bool parsed = Eval_ParseOperator(c.text, &op);
        EXPECT_EQ(parsed ? static_cast<int>(op) : -1, c.op) << c.text;
    }
}

TEST(EvalTest, OperandCountMismatchComparesOperandsWithPendingOperators)
{
    static Eval eval;
    memset(&eval, 0, sizeof(eval));
    Eval_PushInteger(&eval, 1);
    EXPECT_FALSE(Eval_OperandCountMismatch(&eval));
    Eval_PushOperator(&eval, EVAL_OP_PLUS);
    EXPECT_TRUE(Eval_OperandCountMismatch(&eval));
    // A minus straight after another operator is unary. With operand 2 the expression is 1 + (-2),
    // hence -1.
    Eval_PushOperator(&eval, EVAL_OP_MINUS);
    Eval_PushInteger(&eval, 2);
    EXPECT_FALSE(Eval_OperandCountMismatch(&eval)) << "the unary minus needs no operand of its own";
    EXPECT_EQ(Eval_Finish(&eval).u.intValue, -1);
}
