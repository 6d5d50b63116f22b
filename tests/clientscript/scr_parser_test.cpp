/*
 * Each test hands a script text to the fixture's Parse and walks the resulting tree by word index,
 * or expects a null root and compares the message left in m_error. Word 0 of a syntax node is its
 * ENUM_ kind and its operands start at word 1, while the cells that chain lists carry no kind.
 * Both m_error and the tree belong to the latest Parse, so a test checks one text before it parses
 * the next.
 */
#include <bit>
#include <string>

#include <gtest/gtest.h>

#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_text_test_support.h"

namespace {

class ScriptParserTest : public ScriptTextTest {
protected:
    // Only for words that lead to another node; words holding a string handle, an opcode or a
    // number's bits are read directly. The node must not be null, since it is indexed at once.
    static ScrNode Child(ScrNode node, int word) { return Scr_WordNode(node[word]); }
    // The statement of a "*" text parsed as a statement.
    ScrNode Statement(const char *text)
    {
        ScrNode root = Parse(text);
        if (!root || root[0] != ENUM_statement)
            return nullptr;
        return Child(root, 1);
    }
    // The primitive of a text that parses as an expression made of one primitive.
    ScrNode Primitive(const char *text)
    {
        ScrNode root = Parse(text);
        // The order matters: word 1 is followed only once the root is known to exist and to be an
        // expression.
        if (!root || root[0] != ENUM_expression || Child(root, 1)[0] != ENUM_primitive_expression)
            return nullptr;
        return Child(Child(root, 1), 1);
    }
    static std::string Name(uint32_t handle) { return SL_ConvertToString(handle); }
};

TEST_F(ScriptParserTest, DebuggerTextsAreClassifiedByTheirShape)
{
    ScrNode root = Parse("foo");
    ASSERT_TRUE(root);
    EXPECT_EQ(root[0], ENUM_expression);
    root = Parse("a = 1");
    ASSERT_TRUE(root);
    EXPECT_EQ(root[0], ENUM_statement);
    EXPECT_EQ(Child(root, 1)[0], ENUM_assignment);
    for (const char *text : {"a = 1;", "{ a = 1; }", "setarchive();"}) {
        root = Parse(text);
        ASSERT_TRUE(root) << text << ": " << m_error;
        EXPECT_EQ(root[0], ENUM_statement) << text;
    }
    // Without a semicolon a call stays an expression, unlike "setarchive();" above, whereas an
    // assignment is a statement with or without one.
    root = Parse("level.player getname()");
    ASSERT_TRUE(root) << m_error;
    EXPECT_EQ(root[0], ENUM_expression);
}

TEST_F(ScriptParserTest, SyntaxErrorsAndBadTokens)
{
    struct Case {
        const char *text;
        const char *error;
    } cases[] = {
        {"-a", "bad syntax"},
        {"a -", "unexpected end of file found"},
        {"\"abc", "bad token '\"'"},
        {"'", "bad token '''"},
        {"# 1", "bad token '#'"},
        {"#animtreex", "bad syntax"},
        {"a b", "bad syntax"},
        {"a + b = 1", "bad syntax"},
        {"a;", "bad syntax"},
    };
    for (const Case &c : cases) {
        // A refused text gives a null root, and m_error must be read before the next case parses.
        EXPECT_FALSE(Parse(c.text)) << c.text;
        EXPECT_EQ(m_error, c.error) << c.text;
    }
}

TEST_F(ScriptParserTest, ConditionalWithQuestionMarkIsAnIfElseOfTwoSimpleStatements)
{
    // One semicolon ends the whole construct; the branch before the colon takes none.
    ScrNode statement = Statement("if (x) ? a = 1 : b = 2;");
    ASSERT_TRUE(statement) << m_error;
    ASSERT_EQ(statement[0], ENUM_if_else);
    EXPECT_EQ(Child(statement, 1)[0], ENUM_primitive_expression);
    ScrNode then = Child(statement, 2);
    ScrNode otherwise = Child(statement, 3);
    ASSERT_EQ(then[0], ENUM_assignment);
    ASSERT_EQ(otherwise[0], ENUM_assignment);
    EXPECT_EQ(Name(Child(then, 1)[1]), "a");
    EXPECT_EQ(Name(Child(otherwise, 1)[1]), "b");
}

TEST_F(ScriptParserTest, StringLiteralLengthLimit)
{
    // The limit counts the characters between the quotes: 8191 pass and 8192 fail.
    const std::string ok = "\"" + std::string(8191, 'x') + "\"";
    ScrNode primitive = Primitive(ok.c_str());
    ASSERT_TRUE(primitive) << m_error;
    EXPECT_EQ(SL_GetStringLen(primitive[1]), 8191);

    const std::string tooLong = "\"" + std::string(8192, 'x') + "\"";
    EXPECT_FALSE(Parse(tooLong.c_str()));
    // rfind with position 0 matches only at the start, making this a prefix test; the printed
    // message is cut because it quotes the overlong text.
    EXPECT_EQ(m_error.rfind("max string length exceeded: \"xxxx", 0), 0u) << m_error.substr(0, 60);
}

TEST_F(ScriptParserTest, OverlongNameIsACompileError)
{
    const std::string name(9000, 'n');
    EXPECT_FALSE(Parse(name.c_str()));
    EXPECT_EQ(m_error.rfind("max string length exceeded", 0), 0u);
}

TEST_F(ScriptParserTest, NumbersStringsAndNames)
{
    ScrNode p = Primitive("1.5E2");
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0], ENUM_float);
    // The word holds the float's bits, not a converted number. 150 and 0.25 are exact in binary,
    // so plain equality works.
    EXPECT_EQ(std::bit_cast<float>(p[1]), 150.0f);
    p = Primitive(".25");
    ASSERT_TRUE(p);
    EXPECT_EQ(std::bit_cast<float>(p[1]), 0.25f);
    p = Primitive("-7");
    ASSERT_TRUE(p);
    // The sign lives in the kind and the word keeps the magnitude: -7 becomes ENUM_minus_integer
    // with 7.
    EXPECT_EQ(p[0], ENUM_minus_integer);
    EXPECT_EQ(p[1], 7u);
    // A lower-case e ends the number: 1 followed by the name e5 is no expression.
    EXPECT_FALSE(Parse("1e5"));
    p = Primitive("\"a\\tb\\\\\\\"\"");
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0], ENUM_string);
    EXPECT_EQ(Name(p[1]), "a\tb\\\"");
    p = Primitive("#\"\"");
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0], ENUM_integer);
    EXPECT_EQ(p[1], 5381u);
    p = Primitive("&\"Key\"");
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0], ENUM_istring);
    EXPECT_EQ(Name(p[1]), "Key");

    ScrNode a = Primitive("MyVar");
    ASSERT_TRUE(a);
    // A variable's name sits one node deeper than a literal's value, hence the extra Child.
    const uint32_t lower = Child(a, 1)[1];
    EXPECT_EQ(Name(lower), "myvar");
    // A comment left open ends the input quietly.
    EXPECT_TRUE(Primitive("x /* open"));
}

TEST_F(ScriptParserTest, MinusBindsAsSubtractionOrNegativeLiteral)
{
    ScrNode root = Parse("a - -1");
    ASSERT_TRUE(root) << m_error;
    ScrNode binary = Child(root, 1);
    // A binary node holds its left operand in word 1, its right in word 2 and its opcode in word
    // 3.
    ASSERT_EQ(binary[0], ENUM_binary);
    EXPECT_EQ(binary[3], static_cast<uint32_t>(OP_Subtract));
    EXPECT_EQ(Child(Child(binary, 2), 1)[0], ENUM_minus_integer);

    root = Parse("!a == b");
    ASSERT_TRUE(root);
    binary = Child(root, 1);
    ASSERT_EQ(binary[0], ENUM_binary);
    EXPECT_EQ(Child(binary, 1)[0], ENUM_bool_not);

    // Groups as (1 + (2 * 3)) || 4; the logical or has a kind of its own instead of an opcode.
    root = Parse("1 + 2 * 3 || 4");
    ASSERT_TRUE(root);
    ScrNode orNode = Child(root, 1);
    ASSERT_EQ(orNode[0], ENUM_bool_or);
    ScrNode plus = Child(orNode, 1);
    ASSERT_EQ(plus[0], ENUM_binary);
    EXPECT_EQ(plus[3], static_cast<uint32_t>(OP_Add));
    EXPECT_EQ(Child(plus, 2)[3], static_cast<uint32_t>(OP_Multiply));
}

TEST_F(ScriptParserTest, ListsKeepTheirOrders)
{
    ScrNode root = Parse("f(a, b, c)");
    ASSERT_TRUE(root) << m_error;
    ScrNode call = Child(Child(Child(root, 1), 1), 1);
    ASSERT_EQ(call[0], ENUM_call);
    ScrNode args = Child(call, 2);
    std::string order;
    // Word 0 of a cell leads to its entry and word 1 to the next cell, with 0 ending the chain.
    // Call arguments are chained last first, so a, b, c reads back as "cba".
    for (ScrNode cell = Scr_WordNode(args[0]); cell; cell = Scr_WordNode(cell[1])) {
        ScrNode expr = Scr_WordNode(Scr_WordNode(cell[0])[0]);
        order += Name(Child(Child(expr, 1), 1)[1]);
    }
    EXPECT_EQ(order, "cba");

    ScrNode statement = Statement("self waittill(\"go\", a, b);");
    ASSERT_TRUE(statement) << m_error;
    ASSERT_EQ(statement[0], ENUM_waittill);
    ScrNode list = Child(statement, 2);
    // This list runs in source order, and its first entry is reached through word 1 of the cell
    // that list[0] leads to.
    ScrNode first = Scr_WordNode(Scr_WordNode(list[0])[1]);
    ScrNode second = Scr_WordNode(first[1]);
    ScrNode third = Scr_WordNode(second[1]);
    EXPECT_EQ(Scr_WordNode(Scr_WordNode(first[0])[0])[0], ENUM_primitive_expression);
    // Entries after the notify name hold a variable's name handle directly in word 0, not an
    // expression.
    EXPECT_EQ(Name(Scr_WordNode(second[0])[0]), "a");
    EXPECT_EQ(Name(Scr_WordNode(third[0])[0]), "b");
    EXPECT_EQ(third[1], 0u);

    statement = Statement("{ }");
    ASSERT_TRUE(statement);
    ScrNode empty = Child(statement, 1);
    // With no statements, both words of the list lead to the same cell.
    EXPECT_EQ(Scr_WordNode(empty[0]), Scr_WordNode(empty[1]));
}

TEST_F(ScriptParserTest, DeepNestingIsRefusedAsBadSyntax)
{
    // The parentheses balance around a valid number, so only the depth of 2000 can cause the
    // refusal.
    const std::string deep = std::string(2000, '(') + "1" + std::string(2000, ')');
    EXPECT_FALSE(Parse(deep.c_str()));
    EXPECT_EQ(m_error, "bad syntax");
}

} // namespace
