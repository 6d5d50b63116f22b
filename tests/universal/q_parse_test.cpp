/*
 * Drives the text parser through a cursor that each call advances and that turns null once a call
 * finds nothing left. Modes and the line count belong to the open parse session, not to the
 * cursor, so pointing the cursor at new text keeps the modes. Both fixtures reset the sessions
 * before and after each test; ParseTokens then opens one named test.txt, while ParseSessions
 * leaves that to its tests. Errors are provoked inside FilesRaises, and their text is then read
 * from com_errorMessage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qcommon/com_error.h"
#include "support/files_test_support.h"
#include "universal/q_parse.h"

namespace {
struct Token {
    std::string text;
    int type;
};
} // namespace

class ParseTokens : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        Com_ResetParseSessions();
        Com_BeginParseSession("test.txt");
    }
    void TearDown() override { Com_ResetParseSessions(); }

    // Collects text and type of each token up to the end. A null cursor and an empty token must
    // come together to stop the loop, so an empty token with a live cursor is still collected.
    static std::vector<Token> ReadAll(const char *text)
    {
        std::vector<Token> tokens;
        const char *p = text;
        for (;;) {
            const char *token = Com_Parse(&p);
            if (!p && !token[0])
                break;
            tokens.push_back({token, Com_GetTokenType()});
        }
        return tokens;
    }
};

TEST_F(ParseTokens, SpaceDelimitedByDefault)
{
    const std::vector<Token> tokens = ReadAll("a=b;c  \"quoted text\" x");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].text, "a=b;c");
    EXPECT_EQ(tokens[0].type, PARSE_TOKEN_NONE);
    EXPECT_EQ(tokens[1].text, "quoted text");
    EXPECT_EQ(tokens[1].type, PARSE_TOKEN_STRING);
    EXPECT_EQ(tokens[2].text, "x");
}

TEST_F(ParseTokens, TypedTokensWithoutSpaceDelimiting)
{
    // In the table below, 1 goes with numbers, 3 with names and 5 with punctuation. A slash counts
    // as the start of a name, so "a/=b" splits into "/" and "=", while "+=" stays whole; "<<="
    // gives "<<" and "=".
    Com_SetSpaceDelimited(0);
    struct Case {
        const char *text;
        std::vector<Token> expected;
    } cases[] = {
        {"a=b;c", {{"a", 3}, {"=", 5}, {"b", 3}, {";", 5}, {"c", 3}}},
        {"1.5e-3 .5 1.2.3", {{"1.5e-3", 1}, {".5", 1}, {"1.2.3", 1}}},
        {"-5", {{"-", 5}, {"5", 1}}},
        {"x+=1", {{"x", 3}, {"+=", 5}, {"1", 1}}},
        {"maps/mp a/=b", {{"maps", 3}, {"/mp", 3}, {"a", 3}, {"/", 3}, {"=", 5}, {"b", 3}}},
        {"_id9 <<= a||b", {{"_id9", 3}, {"<<", 5}, {"=", 5}, {"a", 3}, {"||", 5}, {"b", 3}}},
    };
    for (const Case &c : cases) {
        const std::vector<Token> tokens = ReadAll(c.text);
        // Has to abort the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ(tokens.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].text, c.expected[i].text) << c.text;
            EXPECT_EQ(tokens[i].type, c.expected[i].type) << c.text << " token " << i;
        }
    }
    // A minus now joins a digit that follows it directly, but not one after a space: "-5 - 5" is
    // three tokens, not four.
    Com_SetParseNegativeNumbers(1);
    const std::vector<Token> negative = ReadAll("-5 - 5");
    ASSERT_EQ(negative.size(), 3u);
    EXPECT_EQ(negative[0].text, "-5");
    EXPECT_EQ(negative[0].type, PARSE_TOKEN_NUMBER);
    EXPECT_EQ(negative[1].text, "-");
}

TEST_F(ParseTokens, QuotedStrings)
{
    const char *p = "\"a\\\"b\\\\c\\n\" next";
    EXPECT_STREQ(Com_Parse(&p), "a\"b\\c\\n");
    EXPECT_STREQ(Com_Parse(&p), "next");

    Com_SetKeepStringQuotes(1);
    p = "\"kept\"";
    EXPECT_STREQ(Com_Parse(&p), "\"kept\"");
    Com_SetKeepStringQuotes(0);

    // A missing closing quote ends the string at the end of the text. The cursor is still set
    // after that token; the next call returns the empty token and nulls it.
    p = "\"open to the end";
    EXPECT_STREQ(Com_Parse(&p), "open to the end");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(Com_Parse(&p), "");
    EXPECT_EQ(p, nullptr);
}

TEST_F(ParseTokens, CommentsAndLineCounts)
{
    const char *p = "a // line comment\n/* block\n\ncomment */ b /*/ c\n// end";
    EXPECT_STREQ(Com_Parse(&p), "a");
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
    EXPECT_STREQ(Com_Parse(&p), "b");
    EXPECT_EQ(Com_GetCurrentParseLine(), 4);
    EXPECT_STREQ(Com_Parse(&p), "c") << "/*/ is a complete comment";
    EXPECT_STREQ(Com_Parse(&p), "");
    EXPECT_EQ(p, nullptr);

    // Stripping works in place and returns the new length. Newlines survive, even the one inside
    // the block comment, so later text keeps its line number.
    char buf[] = "x // gone\ny /* a\nb */ z /*/ w";
    const int len = Com_StripComments(buf);
    EXPECT_STREQ(buf, "x \ny \n z  w");
    EXPECT_EQ(len, static_cast<int>(strlen(buf)));
}

TEST_F(ParseTokens, OnLineStopsAtLineEnd)
{
    const char *p = "a b\nc";
    EXPECT_STREQ(Com_ParseOnLine(&p), "a");
    EXPECT_STREQ(Com_ParseOnLine(&p), "b");
    EXPECT_STREQ(Com_ParseOnLine(&p), "");
    EXPECT_STREQ(Com_ParseOnLine(&p), "");
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
    EXPECT_STREQ(Com_Parse(&p), "c");
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);

    p = "one two three\nnext";
    // Counting leaves the cursor where it was, so the rest of the line can still be read whole.
    EXPECT_EQ(Com_CountTokensOnLine(&p), 3);
    EXPECT_STREQ(Com_ParseRestOfLine(&p), "one two three");
    EXPECT_STREQ(Com_Parse(&p), "next");

    p = "skip this\nkept";
    Com_SkipRestOfLine(&p);
    EXPECT_STREQ(Com_Parse(&p), "kept");
}

TEST_F(ParseTokens, UngetReturnsTheSameTokenOnce)
{
    const char *p = "first\n\nsecond third";
    EXPECT_STREQ(Com_Parse(&p), "first");
    EXPECT_STREQ(Com_Parse(&p), "second");
    EXPECT_EQ(Com_GetCurrentParseLine(), 3);
    UngetToken();
    EXPECT_EQ(Com_GetCurrentParseLine(), 3);
    EXPECT_STREQ(Com_Parse(&p), "second");
    EXPECT_STREQ(Com_Parse(&p), "third");

    // One token can be pushed back at a time. This call takes back "third"; another without a
    // parse in between is an error.
    UngetToken();
    EXPECT_TRUE(FilesRaises([] { UngetToken(); }));
    EXPECT_NE(std::string(com_errorMessage).find("UngetToken called twice"), std::string::npos);
}

TEST_F(ParseTokens, NumbersListsAndMatch)
{
    Com_SetSpaceDelimited(0);
    const char *p = "( 1 2.5 -3 ) 42 7";
    float out[3];
    Com_SetParseNegativeNumbers(1);
    // Reads the parentheses as well as the three values. With negative numbers off, -3 would
    // arrive as two tokens.
    Com_ParseFloatList(&p, 3, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 2.5f);
    EXPECT_FLOAT_EQ(out[2], -3.0f);
    EXPECT_EQ(Com_ParseInt(&p), 42);
    EXPECT_EQ(Com_ParseUIntOnLine(&p), 7u);

    p = "{ x }";
    EXPECT_TRUE(MatchToken(&p, "{", 0));
    // With 1 as last argument a mismatch returns false; with 0 it raises an error.
    EXPECT_FALSE(MatchToken(&p, "y", 1));
    EXPECT_TRUE(FilesRaises([&] { MatchToken(&p, "y", 0); }));

    p = "( 1 2 ]";
    EXPECT_TRUE(FilesRaises([&] { Com_ParseFloatList(&p, 2, out); }));
}

TEST_F(ParseTokens, BracedSectionsAndMarks)
{
    const char *p = "a { b { c } d } after";
    EXPECT_STREQ(Com_Parse(&p), "a");
    EXPECT_STREQ(Com_Parse(&p), "{");
    // The 1 is the depth already open, as the first brace has been read. The depth goes 1, 2, 1,
    // 0, and the cursor stops behind the last brace.
    EXPECT_FALSE(Com_SkipBracedSection(&p, 1, 0x7fffffff));
    EXPECT_STREQ(Com_Parse(&p), "after");

    p = "{ { } }";
    EXPECT_STREQ(Com_Parse(&p), "{");
    // The inner brace would take the depth to 2, beyond the limit of 1, which is reported as true.
    EXPECT_TRUE(Com_SkipBracedSection(&p, 1, 1));

    p = "x\ny";
    com_parse_mark_t mark;
    Com_ParseSetMark(&p, &mark);
    Com_Parse(&p);
    Com_Parse(&p);
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);
    // The mark brings back the line number along with the cursor.
    Com_ParseReturnToMark(&p, &mark);
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
    EXPECT_STREQ(Com_Parse(&p), "x");
}

TEST_F(ParseTokens, CsvCells)
{
    Com_SetCSVMode(1);
    const char *p = "a,\"b,\"\"c\"\"\",,d\nnext";
    std::vector<std::string> cells;
    // An empty cell and the end of the line both give an empty token, so a fixed count ends the
    // loop: four cells, then the line end.
    for (int i = 0; i < 5; ++i)
        cells.push_back(Com_ParseOnLine(&p));
    const std::vector<std::string> expected = {"a", "b,\"c\"", "", "d", ""};
    EXPECT_EQ(cells, expected);
    EXPECT_STREQ(Com_Parse(&p), "next");
    EXPECT_STREQ(Com_Parse(&p), "");
    EXPECT_EQ(p, nullptr);
}

TEST_F(ParseTokens, LongTokensAreCut)
{
    const std::string longToken(2000, 'q');
    const std::string text = longToken + " after";
    const char *p = text.c_str();
    // One character is kept back for the terminator. The excess is dropped, not returned as
    // another token, so "after" comes next.
    EXPECT_EQ(std::string(Com_Parse(&p)), std::string(MAX_TOKEN_CHARS - 1, 'q'));
    EXPECT_STREQ(Com_Parse(&p), "after");
}

TEST_F(ParseTokens, ErrorsCarryFileAndLine)
{
    Com_SetParseErrorPrefix("PFX: ");
    const char *p = "a\nb";
    Com_Parse(&p);
    Com_Parse(&p);
    FilesPrintCapture prints;
    Com_ParsePrintWarning("careful %d\n", 7);
    EXPECT_TRUE(prints.Saw("File test.txt, line 2: careful 7")) << prints.Text();
    EXPECT_TRUE(FilesRaises([] { Com_ParseError("bad %s", "thing"); }));
    EXPECT_STREQ(com_errorMessage, "\x15PFX: File test.txt, line 2: bad thing");
    EXPECT_STREQ(Com_GetParseErrorPrefix(), "PFX: ");
}

class ParseSessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        Com_ResetParseSessions();
    }
    void TearDown() override { Com_ResetParseSessions(); }
};

TEST_F(ParseSessions, SixteenthSessionOverflows)
{
    static const char *names[15] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
                                    "f8", "f9", "f10", "f11", "f12", "f13", "f14"};
    for (const char *name : names)
        Com_BeginParseSession(name);
    FilesPrintCapture prints;
    // Fifteen sessions fit. The refused one takes no slot, so the count stays at 15 and the
    // printed list ends with number 14.
    EXPECT_TRUE(FilesRaises([] { Com_BeginParseSession("overflow.txt"); }));
    EXPECT_STREQ(com_errorMessage, "\x15" "Com_BeginParseSession: session overflow trying to parse overflow.txt\n");
    EXPECT_TRUE(prints.Saw("Already parsing:\n0. f0\n1. f1\n")) << prints.Text();
    EXPECT_TRUE(prints.Saw("14. f14\n"));
    EXPECT_EQ(Com_GetParseContext()->parseInfoNum, 15);
}

TEST_F(ParseSessions, SessionsNestWithTheirOwnModes)
{
    EXPECT_STREQ(Com_GetParseErrorPrefix(), "");
    Com_BeginParseSession("outer");
    Com_SetSpaceDelimited(0);
    Com_BeginParseSession("inner");
    const char *p = "a=b";
    EXPECT_STREQ(Com_Parse(&p), "a=b") << "a new session starts space delimited";
    Com_EndParseSession();
    // Ending the inner session brings back the outer one's mode, so the same text now splits at
    // the equals sign.
    p = "a=b";
    EXPECT_STREQ(Com_Parse(&p), "a");
    Com_EndParseSession();
    EXPECT_TRUE(FilesRaises([] { Com_EndParseSession(); }));
}
