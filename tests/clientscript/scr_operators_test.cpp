/*
 * Applies the script operators and casts directly to VariableValue operands and compares the
 * results as text. Binary runs an operator and returns the left operand, which holds the result,
 * and Show turns a value into text and releases it, so that Show(Binary(...)) leaves no reference
 * behind. The operators consume one reference for each operand, also when they fail, so an object
 * used more than once needs more references beforehand. ScriptError supplies the error text, which
 * is empty if nothing was raised.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_operators.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_var_test_support.h"

namespace {

class ScrOperators : public ScriptVarTest {
protected:
    // Runs a binary operator; the result lands in left. error receives the script error text.
    VariableValue Binary(void (*op)(scriptInstance_t, VariableValue *, VariableValue *), VariableValue left,
                         VariableValue right, std::string *error = nullptr)
    {
        // left and right are copies of the caller's values, but any reference in them is real and
        // is used up by the operator.
        const std::string text = ScriptError(kServer, [&] { op(kServer, &left, &right); });
        // Without an error pointer a script error fails the test, so a caller that expects one has
        // to pass it.
        if (error)
            *error = text;
        else
            EXPECT_EQ(text, "");
        return left;
    }
    // The result as text, releasing it.
    std::string Show(VariableValue value)
    {
        std::string text;
        switch (value.type) {
        case VAR_INTEGER:
            text = "int " + std::to_string(value.u.intValue);
            break;
        case VAR_FLOAT: {
            char buffer[64];
            snprintf(buffer, sizeof(buffer), "float %g", value.u.floatValue);
            text = buffer;
            break;
        }
        case VAR_STRING:
            text = "string " + Text(value);
            break;
        case VAR_VECTOR: {
            char buffer[96];
            const float *v = value.u.vectorValue;
            snprintf(buffer, sizeof(buffer), "vector %g %g %g", v[0], v[1], v[2]);
            text = buffer;
            break;
        }
        // Types without a readable value, such as undefined, are shown by their type name alone.
        default:
            text = var_typename[value.type];
            break;
        }
        // Released only after the text is built, since strings and vectors are read through the
        // value.
        Scr_RemoveRefToValue(kServer, &value);
        return text;
    }
};

TEST_F(ScrOperators, ArithmeticAndComparisons)
{
    struct Case {
        void (*op)(scriptInstance_t, VariableValue *, VariableValue *);
        VariableValue left;
        VariableValue right;
        const char *expected;
    };
    // Dividing two ints gives a float (7 / 2 = 3.5), and modulo keeps the sign of the left side
    // (-7 mod 2 = -1). A shift count works modulo 32, so 33 shifts by 1. Sums and products wrap at
    // 32 bits: 65536 * 65536 is 2^32 and leaves 0. A mix of int and float is computed as float.
    const Case cases[] = {
        {Scr_EvalDivide, Int(7), Int(2), "float 3.5"},
        {Scr_EvalMod, Int(7), Int(2), "int 1"},
        {Scr_EvalMod, Int(-7), Int(2), "int -1"},
        {Scr_EvalShiftRight, Int(-8), Int(1), "int -4"},
        {Scr_EvalShiftLeft, Int(1), Int(33), "int 2"},
        {Scr_EvalPlus, Int(INT32_MAX), Int(1), "int -2147483648"},
        {Scr_EvalMultiply, Int(65536), Int(65536), "int 0"},
        {Scr_EvalMinus, Float(1.5f), Int(2), "float -0.5"},
        {Scr_EvalOr, Int(5), Int(2), "int 7"},
        {Scr_EvalExOr, Int(6), Int(3), "int 5"},
        {Scr_EvalAnd, Int(6), Int(3), "int 2"},
        {Scr_EvalEquality, Int(1), Float(1.0f), "int 1"},
        {Scr_EvalEquality, Float(1.0f), Float(1.0000005f), "int 1"},
        {Scr_EvalEquality, Float(1.0f), Float(1.00001f), "int 0"},
        {Scr_EvalEquality, Undefined(), Undefined(), "int 1"},
        {Scr_EvalInequality, Int(3), Int(4), "int 1"},
        {Scr_EvalLess, Int(-1), Int(0), "int 1"},
        {Scr_EvalGreater, Float(2.5f), Int(2), "int 1"},
        {Scr_EvalLessEqual, Int(2), Int(2), "int 1"},
        {Scr_EvalGreaterEqual, Int(1), Int(2), "int 0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(Binary(c.op, c.left, c.right)), c.expected);

    // A float sum need not match its decimal literal bit for bit, so equality allows a small
    // difference. The table above places the limit between 0.0000005 and 0.00001 for values near
    // 1.
    const VariableValue sum = Binary(Scr_EvalPlus, Float(0.1f), Float(0.2f));
    EXPECT_EQ(Show(Binary(Scr_EvalEquality, sum, Float(0.3f))), "int 1");
}

TEST_F(ScrOperators, StringsVectorsAndPromotion)
{
    // One string operand is enough to turn plus into concatenation; the other side is converted to
    // text, whichever side it is on.
    EXPECT_EQ(Show(Binary(Scr_EvalPlus, Str("x"), Int(5))), "string x5");
    EXPECT_EQ(Show(Binary(Scr_EvalPlus, Int(5), Str("x"))), "string 5x");
    EXPECT_EQ(Show(Binary(Scr_EvalPlus, Vec(kServer, 1, 2, 3), Str(""))), "string (1, 2, 3)");
    EXPECT_EQ(Show(Binary(Scr_EvalPlus, Float(1.5f), Str("x"))), "string 1.5x");
    EXPECT_EQ(Show(Binary(Scr_EvalPlus, Vec(kServer, 1, 2, 3), Vec(kServer, 1, 1, 1))), "vector 2 3 4");
    std::string error;
    // Plus does not spread a number over a vector, while the multiplication below does: 2 * (1, 2,
    // 3) = (2, 4, 6).
    Binary(Scr_EvalPlus, Vec(kServer, 1, 2, 3), Int(1), &error);
    EXPECT_EQ(error, "pair '(1, 2, 3)' and '1' has unmatching types 'vector' and 'int'");
    EXPECT_EQ(Show(Binary(Scr_EvalMultiply, Float(2), Vec(kServer, 1, 2, 3))), "vector 2 4 6");
    EXPECT_EQ(Show(Binary(Scr_EvalEquality, Vec(kServer, 1, 2, 3), Vec(kServer, 1, 2, 3))), "int 1");
    EXPECT_EQ(Show(Binary(Scr_EvalEquality, Str("a"), Str("a"))), "int 1");
    EXPECT_EQ(Show(Binary(Scr_EvalLess, Str("abc"), Str("abd"))), "int 1");
    // Order depends on case: 'b' is 98 and 'B' is 66.
    EXPECT_EQ(Show(Binary(Scr_EvalGreater, Str("b"), Str("B"))), "int 1");

    // hash + string folds the text into the hash, case-insensitively.
    VariableValue hash;
    hash.type = VAR_HASH;
    hash.u.hashValue = 5381;
    const VariableValue updated = Binary(Scr_EvalPlus, hash, Str("Ab"));
    EXPECT_EQ(updated.type, VAR_HASH);
    // Each character, in lower case, goes in as hash * 33 + character, so 'A' counts as 'a'.
    EXPECT_EQ(updated.u.hashValue, (5381u * 33 + 'a') * 33 + 'b');
}

TEST_F(ScrOperators, ErrorsReleaseTheOperands)
{
    std::string error;
    // Undefined can be compared with undefined, but against an int it is an error, not simply
    // unequal, and the result becomes undefined.
    VariableValue result = Binary(Scr_EvalEquality, Undefined(), Int(0), &error);
    EXPECT_EQ(error, "pair 'undefined' and '0' has unmatching types 'undefined' and 'int'");
    EXPECT_EQ(result.type, VAR_UNDEFINED);

    // Division by zero raises an error and still leaves a zero of the usual result type: float for
    // divide, int for modulo. For vectors a single zero component in the divisor is enough to make
    // the whole result zero.
    result = Binary(Scr_EvalDivide, Int(1), Int(0), &error);
    EXPECT_EQ(error, "divide by 0");
    EXPECT_EQ(Show(result), "float 0");
    result = Binary(Scr_EvalMod, Int(1), Int(0), &error);
    EXPECT_EQ(error, "divide by 0");
    EXPECT_EQ(Show(result), "int 0");
    result = Binary(Scr_EvalDivide, Vec(kServer, 1, 2, 3), Vec(kServer, 1, 0, 1), &error);
    EXPECT_EQ(error, "divide by 0");
    EXPECT_EQ(Show(result), "vector 0 0 0");

    // This pair is no error, because plus takes it as a concatenation; minus has no such reading
    // and refuses it.
    result = Binary(Scr_EvalPlus, Str("s"), Vec(kServer, 0, 0, 0), &error);
    EXPECT_EQ(error, "");
    Show(result);
    result = Binary(Scr_EvalMinus, Str("s"), Vec(kServer, 1, 2, 3), &error);
    EXPECT_EQ(error, "pair 's' and '(1, 2, 3)' has unmatching types 'string' and 'vector'");
    // The bit operators do not convert a float. Both operands print as '1', so only the type names
    // in the message tell them apart.
    result = Binary(Scr_EvalOr, Float(1), Int(1), &error);
    EXPECT_EQ(error, "pair '1' and '1' has unmatching types 'float' and 'int'");

    VariableValue localized = Str("loc");
    // Changes the type tag only; the value keeps the string and the reference that Str made.
    localized.type = VAR_LOCALIZED_STRING;
    result = Binary(Scr_EvalPlus, localized, Str("x"), &error);
    EXPECT_EQ(error, "pair 'loc' and 'x' has unmatching types 'localized string' and 'string'");
    EXPECT_EQ(result.type, VAR_UNDEFINED);

    // The smallest int modulo -1 would trap the processor.
    EXPECT_EQ(Show(Binary(Scr_EvalMod, Int(INT32_MIN), Int(-1))), "int 0");
}

// The longest result is 8191 characters: 4000 + 4191 just fits, while 4000 + 4192 = 8192 is
// refused.
TEST_F(ScrOperators, ConcatenationLimit)
{
    const std::string a(4000, 'a');
    const std::string b(4191, 'b');
    std::string error;
    VariableValue result = Binary(Scr_EvalPlus, Str(a.c_str()), Str(b.c_str()), &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Text(result).size(), 8191u);
    Show(result);

    const std::string c(4192, 'c');
    result = Binary(Scr_EvalPlus, Str(a.c_str()), Str(c.c_str()), &error);
    // Searching backwards from position 0 tests for a prefix. The operands are thousands of
    // characters long, so only the start is compared and printed.
    EXPECT_EQ(error.rfind("cannot concat \"aaaa", 0), 0u) << error.substr(0, 40);
    EXPECT_EQ(result.type, VAR_UNDEFINED);
}

TEST_F(ScrOperators, ObjectsCompareByIdentityButArraysAreRefused)
{
    const unsigned int s1 = AllocObject(kServer);
    const unsigned int s2 = AllocObject(kServer);
    // s1 is an operand three times below and each use consumes a reference. Allocation gave one,
    // so two more are added; s2 is used once and needs none.
    Scr_AddRefToObject(kServer, s1);
    Scr_AddRefToObject(kServer, s1);
    EXPECT_EQ(Show(Binary(Scr_EvalEquality, Pointer(s1), Pointer(s1))), "int 1");
    EXPECT_EQ(Show(Binary(Scr_EvalEquality, Pointer(s1), Pointer(s2))), "int 0");

    const unsigned int array = Scr_AllocArray(kServer);
    // Two comparisons with the array on both sides use up four references: the one from allocation
    // and these three.
    for (int i = 0; i < 3; ++i)
        Scr_AddRefToObject(kServer, array);
    std::string error;
    Binary(Scr_EvalEquality, Pointer(array), Pointer(array), &error);
    EXPECT_EQ(error, "pair 'array' and 'array' has unmatching types 'object' and 'object'");

    // The debugger's evaluation compares arrays by identity.
    gScrVarPub[kServer].evaluate = 1;
    EXPECT_EQ(Show(Binary(Scr_EvalEquality, Pointer(array), Pointer(array))), "int 1");
    // The flag belongs to the whole instance, so it goes back to 0 before anything else is
    // evaluated.
    gScrVarPub[kServer].evaluate = 0;
    // The array is gone only if the refused comparison released its two references as well.
    EXPECT_TRUE(IsObjectFree(kServer, array));
}

TEST_F(ScrOperators, UnaryOperatorsAndSize)
{
    VariableValue v = Int(0);
    Scr_EvalBoolNot(kServer, &v);
    EXPECT_EQ(Show(v), "int 1");
    // NaN is not equal to zero and so counts as true, which makes its negation 0.
    v = Float(std::numeric_limits<float>::quiet_NaN());
    Scr_EvalBoolNot(kServer, &v);
    EXPECT_EQ(Show(v), "int 0");
    v = Int(5);
    Scr_EvalBoolComplement(kServer, &v);
    EXPECT_EQ(Show(v), "int -6");

    v = Str("s");
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalBoolNot(kServer, &v); }), "cannot cast string to bool");
    // The failed operator has released the string and left undefined, so there is nothing to clean
    // up.
    EXPECT_EQ(v.type, VAR_UNDEFINED);
    v = Float(1);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalBoolComplement(kServer, &v); }),
              "~ cannot be applied to \"float\"");

    v = Str("abc");
    Scr_EvalSizeValue(kServer, &v);
    EXPECT_EQ(Show(v), "int 3");
    // An object that is not an array has size 1, and so has the entity below.
    v = Pointer(AllocObject(kServer));
    Scr_EvalSizeValue(kServer, &v);
    EXPECT_EQ(Show(v), "int 1");
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    const unsigned int ent = GetEntityId(kServer, 1, CLASS_NUM_ENTITY, 0);
    // The size operator drops a reference to its operand, so one is taken for it to drop.
    Scr_AddRefToObject(kServer, ent);
    v = Pointer(ent);
    Scr_EvalSizeValue(kServer, &v);
    EXPECT_EQ(Show(v), "int 1");
    const unsigned int array = Scr_AllocArray(kServer);
    // Size counts elements and not the highest index: 0 and 5 give 2, not 6.
    GetArrayVariable(kServer, array, 0);
    GetArrayVariable(kServer, array, 5);
    v = Pointer(array);
    Scr_EvalSizeValue(kServer, &v);
    EXPECT_EQ(Show(v), "int 2");
    v = Vec(kServer, 1, 2, 3);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_EvalSizeValue(kServer, &v); }), "size cannot be applied to vector");
}

TEST_F(ScrOperators, Casts)
{
    VariableValue v = Vec(kServer, 1, 2.5f, 3);
    EXPECT_TRUE(Scr_CastString(kServer, &v));
    EXPECT_EQ(Show(v), "string (1, 2.5, 3)");
    v = Str("key");
    v.type = VAR_LOCALIZED_STRING;
    // This cast reports failure by returning false and leaving a message in error_message; it does
    // not raise a script error.
    EXPECT_FALSE(Scr_CastString(kServer, &v));
    EXPECT_EQ(v.type, VAR_UNDEFINED);
    EXPECT_STREQ(gScrVarPub[kServer].error_message, "cannot cast localized string to string");
    // Nothing has consumed the message, so it is cleared by hand to keep it from being taken for a
    // later error.
    gScrVarPub[kServer].error_message = nullptr;

    const unsigned int array = Scr_AllocArray(kServer);
    v = Pointer(array);
    // The debug cast accepts what the normal one cannot turn into text and gives the type name
    // instead. It also releases the array.
    Scr_CastDebugString(kServer, &v);
    EXPECT_EQ(Show(v), "string array");
    EXPECT_TRUE(IsObjectFree(kServer, array));
    v.type = VAR_FUNCTION;
    Scr_CastDebugString(kServer, &v);
    EXPECT_EQ(Show(v), "string function");

    // Three stack slots: z, y, x from the bottom.
    VariableValue xyz[3] = {Int(3), Float(2), Int(1)};
    // The slots are read from the top down: x is xyz[2] = 1 and z is xyz[0] = 3. Ints are
    // converted, and the vector replaces the bottom slot.
    Scr_CastVector(kServer, xyz);
    EXPECT_EQ(Show(xyz[0]), "vector 1 2 3");

    VariableValue bad[3] = {Int(3), Str("y"), Int(1)};
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_CastVector(kServer, bad); }), "type string is not a float");
    // The string stands in the middle slot, bad[1], and is reported as 2, so the index counts from
    // 1.
    EXPECT_EQ(gScrVarPub[kServer].error_index, 2);
    EXPECT_EQ(bad[0].type, VAR_UNDEFINED);
}

TEST_F(ScrOperators, BinaryOperatorDispatch)
{
    // The result replaces a, which is therefore set again before each call. b is an int without a
    // reference, so the same value can serve all three calls.
    VariableValue a = Int(9);
    VariableValue b = Int(4);
    Scr_EvalBinaryOperator(kServer, 82, &a, &b);
    EXPECT_EQ(Show(a), "int 1");
    a = Int(9);
    Scr_EvalBinaryOperator(kServer, 66, &a, &b);
    EXPECT_EQ(Show(a), "int 9");
    a = Int(9);
    Scr_EvalBinaryOperator(kServer, 76, &a, &b);
    EXPECT_EQ(Show(a), "int 144");
}

} // namespace
