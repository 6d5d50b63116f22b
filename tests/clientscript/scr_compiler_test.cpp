/*
 * Compiles short statement texts as the debugger does and checks the bytecode at fixed offsets, or
 * the error text when a statement is refused. Each test hands a text to Compile, which parses it,
 * lets the compiler write code into temporary memory and copies out what was added. The fixture
 * makes a hunk of its own the temporary one for that time and restores the previous one
 * afterwards. A refused text yields an empty vector with the message in m_error, so tests look at
 * emptiness before they index the code.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_animtree.h"
#include "clientscript/scr_compiler.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_text_test_support.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"

namespace {

class ScriptCompilerTest : public ScriptTextTest {
protected:
    void SetUp() override
    {
        ScriptTextTest::SetUp();
        m_hunk = Hunk_UserCreate(65536, HU_SCHEME_DEFAULT, 0, nullptr, "Scr_CompileTextInternal", TRACK_SCRIPT);
        // The hunk in use before is remembered before the switch, as TearDown has to make it
        // current again.
        m_savedHunk = TempMemoryGetHunk();
        TempMemorySetHunk(m_hunk);
        gScrCompilePub[kInst].developer_statement = SCR_DEV_EVALUATE;
    }
    void TearDown() override
    {
        // The earlier hunk becomes current before this one is destroyed; otherwise temporary
        // memory would still point into a destroyed hunk.
        TempMemorySetHunk(m_savedHunk);
        Hunk_UserDestroy(m_hunk);
        gScrCompilePub[kInst].developer_statement = SCR_DEV_NO;
        ScriptTextTest::TearDown();
    }

    // The code of a statement text, or empty with m_error set.
    std::vector<uint8_t> Compile(const char *text)
    {
        ScrNode root = Parse(text);
        // A text that does not parse stops here, before any code is generated.
        if (!root)
            return {};
        EXPECT_EQ(root[0], ENUM_statement) << text;
        // A zero-size allocation gives the current end of the hunk without using any of it. The
        // second one, after the compile, gives the end of the new code, so the bytes between the
        // two are what this statement produced.
        char *start = static_cast<char *>(TempMalloc(0));
        gScrVarPub[kInst].evaluate = 1;
        Scr_CompileStatement(kInst, Scr_WordNode(root[1]));
        // The message is copied before it is cleared, and clearing it keeps one refused text from
        // failing the next Compile.
        m_error = gScrVarPub[kInst].error_message ? gScrVarPub[kInst].error_message : "";
        Scr_ClearErrorMessage(kInst);
        char *end = static_cast<char *>(TempMalloc(0));
        if (!m_error.empty())
            return {};
        return std::vector<uint8_t>(start, end);
    }
    static uint16_t Canon(const char *name) { return static_cast<uint16_t>(Scr_GetCanonicalStringIndex(name, false)); }
    // The u16 operand at the next 2-byte boundary after the opcode at offset i (relative to the
    // hunk's own alignment, which is at least 4).
    static uint16_t U16After(const std::vector<uint8_t> &code, size_t i)
    {
        // Rounds the byte after the opcode up to an even offset: an opcode at 3 has its operand at
        // 4, one at 0 skips a padding byte and has it at 2.
        const size_t at = (i + 1 + 1) & ~size_t(1);
        uint16_t v;
        std::memcpy(&v, &code[at], 2);
        return v;
    }

    HunkUser *m_hunk = nullptr;
    HunkUser *m_savedHunk = nullptr;
};

TEST_F(ScriptCompilerTest, ConstantProductIsFolded)
{
    // The product leaves no multiply behind, just a one-byte push of 6.
    const std::vector<uint8_t> code = Compile("level.x = 2 * 3;");
    ASSERT_FALSE(code.empty()) << m_error;
    ASSERT_GE(code.size(), 2u);
    EXPECT_EQ(code[0], OP_PushByte);
    EXPECT_EQ(code[1], 6);
    EXPECT_EQ(code[2], OP_SelectLevel);
    EXPECT_EQ(code[3], OP_FieldRef);
    EXPECT_EQ(U16After(code, 3), Canon("x"));
    // The field operand fills bytes 4 and 5 without padding, which puts the assignment at 6.
    EXPECT_EQ(code[6], OP_Assign);
    EXPECT_EQ(code[7], OP_ExitInterpreter);
    EXPECT_EQ(code.size(), 8u);
}

TEST_F(ScriptCompilerTest, PendingConstantIsEmittedBeforeTheOtherOperand)
{
    // The 1 is held back in case it can be folded. Once the right side proves to be a run-time
    // value, the push has to come first, or the addition would get its operands in the wrong
    // order.
    const std::vector<uint8_t> code = Compile("level.y = 1 + level.z;");
    ASSERT_FALSE(code.empty()) << m_error;
    EXPECT_EQ(code[0], OP_PushByte);
    EXPECT_EQ(code[1], 1);
    EXPECT_EQ(code[2], OP_SelectLevel);
    EXPECT_EQ(code[3], OP_PushField);
    EXPECT_EQ(code[6], OP_Add);
}

TEST_F(ScriptCompilerTest, FoldedStringsStayWithTheDebuggerUser)
{
    std::vector<uint8_t> code = Compile("level.s = \"a\" + \"b\";");
    ASSERT_FALSE(code.empty()) << m_error;
    EXPECT_EQ(code[0], OP_PushString);
    // Byte 1 is padding, so the string handle starts at 2.
    uint16_t handle;
    std::memcpy(&handle, &code[2], 2);
    EXPECT_STREQ(SL_ConvertToString(handle), "ab");
    // Strings join with + but have no difference, and the message quotes both values with their
    // types.
    EXPECT_TRUE(Compile("self notify(\"go\" - 1);").empty());
    EXPECT_EQ(m_error, "pair 'go' and '1' has unmatching types 'string' and 'int'");
}

TEST_F(ScriptCompilerTest, UndefinedClearsAFieldButAssignsALocal)
{
    // A field needs no pushed value and no assignment, as one opcode clears it; a local gets
    // undefined as an ordinary value.
    std::vector<uint8_t> code = Compile("level.x = undefined;");
    ASSERT_FALSE(code.empty()) << m_error;
    EXPECT_EQ(code[0], OP_SelectLevel);
    EXPECT_EQ(code[1], OP_ClearField);
    code = Compile("x = undefined;");
    ASSERT_FALSE(code.empty()) << m_error;
    EXPECT_EQ(code[0], OP_PushUndefined);
    EXPECT_EQ(code[1], OP_LocalRefByName);
}

TEST_F(ScriptCompilerTest, ConstantVectorAndMixedList)
{
    std::vector<uint8_t> code = Compile("level.v = (1, 2, 3);");
    ASSERT_FALSE(code.empty()) << m_error;
    ASSERT_EQ(code[0], OP_PushVector);
    float v[3];
    // The floats start at offset 4, in the order of the source text.
    std::memcpy(v, &code[4], 12);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(code[3], 12); // the constant flag of the header around the floats

    // One run-time element rules out the constant block. The elements are then pushed last first,
    // level.z, 2, 1, and joined by OP_MakeVector.
    code = Compile("level.v = (1, 2, level.z);");
    ASSERT_FALSE(code.empty()) << m_error;
    EXPECT_EQ(code[0], OP_SelectLevel);
    EXPECT_EQ(code[1], OP_PushField);
    EXPECT_EQ(code[4], OP_PushByte);
    EXPECT_EQ(code[5], 2);
    EXPECT_EQ(code[6], OP_PushByte);
    EXPECT_EQ(code[7], 1);
    EXPECT_EQ(code[8], OP_MakeVector);
}

TEST_F(ScriptCompilerTest, BuiltinCallPushesArgumentsLastFirst)
{
    const std::vector<uint8_t> code = Compile("setarchive(1, 2);");
    ASSERT_FALSE(code.empty()) << m_error;
    EXPECT_EQ(code[0], OP_PushCallMarker);
    EXPECT_EQ(code[1], OP_PushByte);
    EXPECT_EQ(code[2], 2);
    EXPECT_EQ(code[3], OP_PushByte);
    EXPECT_EQ(code[4], 1);
    EXPECT_EQ(code[5], OP_CallBuiltin);
    EXPECT_EQ(code[6], 2);
    // Bytes 7 to 11 belong to the call and are not compared. The pop drops the result, which the
    // statement does not use.
    EXPECT_EQ(code[12], OP_Pop);
}

// Each text has to fail with exactly its message. The two large $e numbers differ in kind: 65536
// is one past what 16 bits hold and 99999999999 does not fit 32 bits, and neither may wrap round
// to a smaller number.
TEST_F(ScriptCompilerTest, RefusedStatementsAndExpressions)
{
    std::string args = "setarchive(";
    // Builds a call with exactly 256 arguments, a count that is already refused.
    for (int i = 0; i < 256; ++i)
        args += i ? ",1" : "1";
    args += ");";
    struct Case {
        std::string text;
        const char *error;
    } cases[] = {
        {"if (x) y = 1;", "illegal statement in debugger"},
        {"wait 1;", "illegal statement in debugger"},
        {args, "parameter count exceeds 256"},
        {"nosuchbuiltin();", "unknown builtin function"},
        {"maps\\a::f();", "unknown builtin function"},
        {"level.x = 1 / 0;", "divide by 0"},
        {"level.x = (1, 2);", "expression list must have 1 or 3 parameters"},
        {"level.x = (1, \"a\", 3);", "type string is not a float"},
        {"level.x = ::f;", "cannot evaluate in the debugger"},
        {"$a1 = 1;", "not an lvalue"},
        {"level.x = $a1;", "argument expressions not supported in statements"},
        {"level.x = $t99;", "bad expression"},
        {"1.x = 2;", "not an object"},
        {"level.x = %walk;", "#using_animtree was not specified"},
        {"level.x = %mytree::walk;", "cannot evaluate in the debugger"},
        {"$e65536.x = 1;", "bad expression"},
        {"$e99999999999.x = 1;", "bad expression"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(Compile(c.text.c_str()).empty()) << c.text;
        EXPECT_EQ(m_error, c.error) << c.text;
    }
}

// Debugger code is freed after its run: while a tree is current (the load's last one) no
// animation reference of it may join the tree's chain, which the tree build writes through.
TEST_F(ScriptCompilerTest, AnimationReferencesAreRefusedWhileATreeIsCurrent)
{
    const unsigned int names = Scr_AllocArray(kInst);
    // A nonzero name array is what makes a tree current here; with zero, %walk gets the message
    // about #using_animtree instead, as in the test above.
    gScrAnimPub[kInst].animTreeNames = names;
    for (const char *text : {"level.x = %walk;", "level.x = %mytree::walk;"}) {
        EXPECT_TRUE(Compile(text).empty()) << text;
        EXPECT_EQ(m_error, "cannot evaluate in the debugger") << text;
        // The array is still empty, so the refusal came before the name was entered.
        EXPECT_EQ(GetArraySize(kInst, names), 0u) << text;
    }
    // Reset before the reference is dropped, so that the global does not keep the id of a freed
    // array.
    gScrAnimPub[kInst].animTreeNames = 0;
    Scr_RemoveRefToObject(kInst, names);
}

} // namespace
