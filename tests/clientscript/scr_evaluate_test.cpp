/*
 * Checks how debugger text is compiled, evaluated against variables under a live level object and
 * turned into display text. Values and evaluation errors come back through one string, the errors
 * in angle brackets, so a single table can expect either. The helpers that return text or a root
 * kind free the expression they compiled, while a test that inspects compiled code must free it
 * itself. Statements are compiled here but not run.
 */
#include <string>

#include <gtest/gtest.h>

#include "clientscript/scr_evaluate.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_var_test_support.h"

namespace {

class ScriptEvaluateTest : public ScriptVarTest {
protected:
    void SetUp() override
    {
        ScriptVarTest::SetUp();
        gScrVarPub[kServer].levelId = AllocObject(kServer);
        // Makes both names known as canonical strings. A bare x can then get as far as "thread not
        // active", while a name nobody registered stops at "unknown variable".
        Scr_GetCanonicalStringIndex("score", false);
        Scr_GetCanonicalStringIndex("x", false);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: level was allocated after the base set-up, so its reference
        // goes before the base tear-down.
        Scr_RemoveRefToObject(kServer, gScrVarPub[kServer].levelId);
        gScrVarPub[kServer].levelId = 0;
        ScriptVarTest::TearDown();
    }
    void SetLevelField(const char *name, const VariableValue &value)
    {
        // Makes the field on first use, since a fresh level object has none.
        const unsigned int id =
            GetVariable(kServer, gScrVarPub[kServer].levelId, Scr_GetCanonicalStringIndex(name, false));
        SetVariableValue(kServer, id, &value);
    }
    // The caller owns the result and must pass it to Scr_FreeDebugExpr. Text that fails to compile
    // still yields an expression, with a bad kind at its root. The evaluate flag is up only during
    // the compile.
    ScrDebugExpression Compile(const char *text)
    {
        ScrDebugExpression expr{};
        CmdPrintCapture quiet;
        gScrVarPub[kServer].evaluate = 1;
        Scr_CompileText(kServer, text, &expr);
        gScrVarPub[kServer].evaluate = 0;
        return expr;
    }
    // The display text of the text's value in the context of thread, or "<error>".
    std::string Show(const char *text, unsigned int thread = 0)
    {
        ScrDebugExpression expr = Compile(text);
        VariableValue value;
        Scr_EvalDebugExpression(kServer, &expr, thread, &value);
        std::string shown;
        // The message sits in state shared by the whole instance, so it is cleared here; otherwise
        // the next call would show this error instead of its own value.
        if (gScrVarPub[kServer].error_message) {
            shown = std::string("<") + gScrVarPub[kServer].error_message + ">";
            Scr_ClearErrorMessage(kServer);
        } else {
            char text2[256];
            Scr_ValueToDebugString(kServer, thread, &value, sizeof(text2), text2);
            shown = text2;
        }
        Scr_ReleaseDebugValue(kServer, &value);
        Scr_FreeDebugExpr(kServer, &expr);
        return shown;
    }
    uint32_t RootKind(const char *text)
    {
        ScrDebugExpression expr = Compile(text);
        // Copied out first, because the root belongs to the expression freed on the next line.
        const uint32_t kind = expr.root[0];
        Scr_FreeDebugExpr(kServer, &expr);
        return kind;
    }
};

TEST_F(ScriptEvaluateTest, ExpressionsEvaluateAgainstLiveVariables)
{
    // The arithmetic rows follow from 41: adding 1 shows 42, and doubling gives 82, so the
    // comparison shows 1. All rows use thread 0, which is why self and x have no active thread.
    SetLevelField("score", Int(41));
    struct Case {
        const char *text;
        const char *shown;
    } cases[] = {
        {"level.score", "41"},
        {"level.score + 1", "42"},
        {"level.neverseenname", "<unknown field>"},
        {"neverseenname", "<unknown variable>"},
        {"level.score * 2 == 82", "1"},
        {"0 && 1", "0"},
        {"2 || 0", "1"},
        {"(1, 2.5, 0)", "(1, 2.5, 0)"},
        {"\"txt\"", "\"txt\""},
        {"-3", "-3"},
        {"level.nosuch", "<unknown field>"},
        {"x", "<thread not active>"},
        {"self", "<thread not active>"},
        {"$a0", "<parameter 0 does not exist>"},
        {"[]", "<cannot evaluate []>"},
        {"1 / 0", "<divide by 0>"},
        {"level", "level"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Show(c.text), c.shown) << c.text;
}

TEST_F(ScriptEvaluateTest, ArraysShowTheirSize)
{
    const unsigned int array = Scr_AllocArray(kServer);
    for (int i = 0; i < 3; ++i) {
        const VariableValue v = Int(i);
        SetVariableValue(kServer, GetArrayVariable(kServer, array, i), &v);
    }
    SetLevelField("x", Pointer(array));
    // The elements are 0, 1 and 2 at the same indexes, so the whole array shows as size 3 and
    // index 1 shows 1.
    EXPECT_EQ(Show("level.x"), "<array of size 3>");
    EXPECT_EQ(Show("level.x[1]"), "1");
    EXPECT_EQ(Show("level.x.size"), "3");
}

TEST_F(ScriptEvaluateTest, CompileOutcomes)
{
    EXPECT_EQ(RootKind("level.score"), ENUM_expression);
    EXPECT_EQ(RootKind("level.score = 2;"), ENUM_statement);
    EXPECT_EQ(RootKind("<locals>"), ENUM_local_variables);
    // Only builtins can be called from debugger text.
    EXPECT_EQ(RootKind("somescriptfunction()"), ENUM_bad_expression);
    EXPECT_EQ(RootKind("a +"), ENUM_bad_expression);
    EXPECT_EQ(RootKind("if (1) level.score = 2;"), ENUM_bad_statement);
}

// Chains the parser reads in a loop make trees as deep as they are long: past the parser's
// nesting cap the rewrite and the statement compiler refuse them rather than run out of stack.
TEST_F(ScriptEvaluateTest, ChainsDeeperThanTheNestingCapAreRefused)
{
    SetLevelField("score", Int(0));
    const auto chain = [](const char *first, const char *link, int links) {
        std::string text = first;
        for (int i = 0; i < links; ++i)
            text += link;
        return text;
    };
    // One plus 199 links of one is 200, which shows that a long chain below the cap still
    // evaluates.
    EXPECT_EQ(Show(chain("1", " + 1", 199).c_str()), "200");
    // The deep chain stands alone, on the right of an assignment, as its target, and as the
    // operand of ++. The expected kind follows the text as a whole: bad expression for the bare
    // chains, bad statement for the rest.
    const struct {
        std::string text;
        uint32_t kind;
    } refused[] = {
        {chain("1", "+1", 100000), ENUM_bad_expression},
        {chain("level", ".score", 2000), ENUM_bad_expression},
        {chain("level.score", "[0]", 2000), ENUM_bad_expression},
        {"level.score = " + chain("1", "+1", 2000) + ";", ENUM_bad_statement},
        {chain("level", ".score", 2000) + " = 1;", ENUM_bad_statement},
        {chain("level.score", "[0]", 2000) + " = 1;", ENUM_bad_statement},
        {chain("level", ".score", 2000) + "++;", ENUM_bad_statement},
    };
    for (const auto &c : refused)
        EXPECT_EQ(RootKind(c.text.c_str()), c.kind) << c.text.substr(0, 40);
    EXPECT_EQ(Show("level.score + 1"), "1") << "the walk's depth is back to 0";
}

TEST_F(ScriptEvaluateTest, CompiledStatementEndsWithExitInterpreter)
{
    ScrDebugExpression expr = Compile("level.score = 7;");
    // Stops the test on a failed compile, so that root[1] is not followed as a code address.
    ASSERT_EQ(expr.root[0], ENUM_statement);
    const char *code = reinterpret_cast<const char *>(static_cast<uintptr_t>(expr.root[1]));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(code) % 32, 0u);
    EXPECT_EQ(code[0], OP_PushByte);
    EXPECT_EQ(code[1], 7);
    // This 7 is an offset, unrelated to the assigned 7 at index 1. The rest of the assignment lies
    // in bytes 2 to 6.
    EXPECT_EQ(code[7], OP_ExitInterpreter);
    Scr_FreeDebugExpr(kServer, &expr);
}

} // namespace
