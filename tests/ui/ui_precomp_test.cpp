// The menu-file lexer and precompiler through the source handles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files_test_support.h"
#include "ui/ui_precomp.h"

namespace {

// Null ends the list. The #ifdef PC and defined(PC) cases count on "PC" being defined for the
// sources loaded here.
const char *const kMenuDefines[] = {"PC", nullptr};

// Loads menu text from memory and compares the tokens read back, joined by blanks, with an
// expected string. An error in the text ends the reading, so it shows as output that stops early,
// together with a printed message that FilesPrintCapture holds for checking.
class UiPrecomp : public ::testing::Test {
protected:
    void SetUp() override { FilesTest_InitBase(); }
    // Also frees what a test leaves open: HandlesRunOutAtSixtyFour ends with its handles still in
    // use.
    void TearDown() override { Source_FreeAll(); }

    static int Open(const std::string &text)
    {
        return Source_LoadMemory("test.menu", text.c_str(), static_cast<int>(text.size()), kMenuDefines);
    }
    // Every token's text, joined by blanks; "!" marks a failed read before the end.
    static std::string ReadAll(const std::string &text, std::vector<SourceToken> *tokens = nullptr)
    {
        const int handle = Open(text);
        EXPECT_NE(0, handle);
        std::string out;
        SourceToken token;
        // The read returns false at the end of the input and on an error alike, so the text
        // gathered so far is the result in both cases.
        while (Source_ReadToken(handle, &token)) {
            if (!out.empty())
                out += ' ';
            out += token.string;
            if (tokens)
                tokens->push_back(token);
        }
        Source_Free(handle);
        return out;
    }
};

// A leading zero picks the kind: "017" is octal, 1 * 8 + 7 = 15, while the 9 in "019" makes it
// decimal 19. "0.5" keeps the octal bit next to the float one. "1.5.5" is read as one token whose
// value stops at the second point, 1.5.
TEST_F(UiPrecomp, NumbersGiveTheirValuesAndKinds)
{
    struct Case {
        const char *text;
        int intValue;
        float floatValue;
        int kindBits;
    } const cases[] = {
        {"0x1f", 31, 31.0f, NUMBER_HEX | NUMBER_INTEGER},
        {"0b101", 5, 5.0f, NUMBER_BINARY | NUMBER_INTEGER},
        {"017", 15, 15.0f, NUMBER_OCTAL | NUMBER_INTEGER},
        {"019", 19, 19.0f, NUMBER_DECIMAL | NUMBER_INTEGER},
        {"1.5", 1, 1.5f, NUMBER_DECIMAL | NUMBER_FLOAT},
        {"10u", 10, 10.0f, NUMBER_DECIMAL | NUMBER_INTEGER | NUMBER_UNSIGNED},
        {"1.", 1, 1.0f, NUMBER_DECIMAL | NUMBER_FLOAT},
        {"0.5", 0, 0.5f, NUMBER_OCTAL | NUMBER_FLOAT},
        {"2.75", 2, 2.75f, NUMBER_DECIMAL | NUMBER_FLOAT},
        {"1.5.5", 1, 1.5f, NUMBER_DECIMAL | NUMBER_FLOAT},
    };
    for (const Case &c : cases) {
        std::vector<SourceToken> tokens;
        ReadAll(c.text, &tokens);
        ASSERT_EQ(1u, tokens.size()) << c.text;
        EXPECT_EQ(TOKEN_NUMBER, tokens[0].type) << c.text;
        EXPECT_EQ(c.intValue, tokens[0].intvalue) << c.text;
        EXPECT_EQ(c.floatValue, tokens[0].floatvalue) << c.text;
        EXPECT_EQ(c.kindBits, tokens[0].subtype) << c.text;
    }
}

TEST_F(UiPrecomp, StringsEscapesAndJoins)
{
    FilesPrintCapture prints;
    EXPECT_EQ("A", ReadAll("\"\\x41\""));
    // Digits after the backslash are decimal: 65 is "A", where the octal reading of C would give
    // 53, "5".
    EXPECT_EQ("A", ReadAll("\"\\65\""));
    EXPECT_FALSE(prints.Saw("too large"));
    // 0x1ff is 511, more than a byte holds; the token gets 0xff and reading goes on.
    EXPECT_EQ("\xff", ReadAll("\"\\x1ff\""));
    EXPECT_TRUE(prints.Saw("too large value in escape character")) << prints.Text();
    EXPECT_EQ("ab", ReadAll("\"a\"\n  \"b\""));
    // An expansion can make a string token of one quote: it joins nothing (the join wrote one
    // byte before the token's text).
    const std::string oneQuote = ReadAll("#define SQR\"\"\\\"\\#\"\nSQR \"x\" \"y\"");
    EXPECT_EQ("\" xy", oneQuote) << "the quote stands alone, the two texts after it join";
    // Single quotes stay in the token's text, unlike the double ones above.
    EXPECT_EQ("'c'", ReadAll("'c'"));
    prints.Clear();
    EXPECT_EQ("x", ReadAll("x \"open\n\""));
    EXPECT_TRUE(prints.Saw("newline inside string")) << prints.Text();
}

TEST_F(UiPrecomp, MacrosExpand)
{
    EXPECT_EQ("( ( 2 + 1 ) * ( 2 + 1 ) )", ReadAll("#define SQR(x) ((x)*(x))\nSQR(2+1)"));
    // The argument's tokens are joined without the blank between them: a b gives "ab", where
    // standard C gives "a b".
    EXPECT_EQ("ab", ReadAll("#define STR(x) #x\nSTR(a b)"));
    std::vector<SourceToken> tokens;
    EXPECT_EQ("ab12", ReadAll("#define CAT(a,b) a##b\nCAT(ab,12)", &tokens));
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ(TOKEN_NAME, tokens[0].type);
    EXPECT_EQ("yes", ReadAll("#ifdef PC\nyes\n#else\nno\n#endif"));
}

TEST_F(UiPrecomp, MacrosThatExpandIntoEachOtherStop)
{
    FilesPrintCapture prints;
    // A becomes B and B becomes A again until the depth limit. Standard C leaves a name met in its
    // own expansion alone; here it is an error, and "after" is not reached.
    EXPECT_EQ("", ReadAll("#define A B\n#define B A\nA after"));
    EXPECT_TRUE(prints.Saw("nested too deeply")) << prints.Text();
}

// Within the expansion depth a macro of two copies of the one before doubles at each step:
// thirty of them would make 2^30 tokens. A load's work has a budget, and says when it is spent.
TEST_F(UiPrecomp, MacrosThatDoubleStopAtTheLoadsBudget)
{
    std::string text = "#define L0 x\n";
    for (int i = 1; i <= 30; ++i)
        text += "#define L" + std::to_string(i) + " L" + std::to_string(i - 1) + " L" + std::to_string(i - 1) + "\n";
    text += "L30\n";
    FilesPrintCapture prints;
    // Opened directly, not through ReadAll, as the handle is read once more after the budget is
    // spent.
    const int handle = Open(text);
    ASSERT_NE(0, handle);
    int read = 0;
    SourceToken token;
    while (Source_ReadToken(handle, &token))
        ++read;
    EXPECT_GT(read, 1 << 17) << "a large expansion still reads";
    EXPECT_LT(read, 1 << 20);
    EXPECT_EQ(1, prints.Count("more than 1048576 tokens of work from macro expansions and includes")) << prints.Text();
    EXPECT_FALSE(Source_ReadToken(handle, &token)) << "the spent load reads nothing more";
    Source_Free(handle);
    EXPECT_EQ("x x x x", ReadAll("#define L0 x\n#define L1 L0 L0\nL1 L1")) << "the next load has its own";
}

// A macro that uses its parameter many times holds the whole expansion before any of it is
// read: the tokens waiting are bounded (each holds a whole token's text), a few lines of 200
// uses and a 100-token argument no longer ask for 20,000 of them at once.
TEST_F(UiPrecomp, ExpansionsWaitingToBeReadAreBounded)
{
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += " a";
    std::string argument;
    for (int i = 0; i < 100; ++i)
        argument += " x";
    FilesPrintCapture prints;
    // 200 uses of 100 tokens are 20000, over the limit of 16384. The expansion is refused as a
    // whole: not one "x" comes out, nor the "end" after it.
    EXPECT_EQ("", ReadAll("#define MANY(a)" + body + "\nMANY(" + argument + ")\nend\n")) << "the read ends there";
    EXPECT_TRUE(prints.Saw("define MANY expands to more than 16384 tokens waiting")) << prints.Text().substr(0, 400);
    EXPECT_EQ("x x", ReadAll("#define TWICE(a) a a\nTWICE(x)\n")) << "a small expansion";
}

// Each case gives the tokens read before any error and, unless message is null, a text that must
// be printed. An #if inside a skipped block is still evaluated, so NOPE2 is an error there, while
// #error in such a block is passed over. The lowest int divided by -1, an overflow in C++, must
// come out non-zero. For "1 ++ 2 +" the trailing operator is the error expected.
TEST_F(UiPrecomp, Conditionals)
{
    struct Case {
        const char *text;
        const char *tokens;
        const char *message;
    } const cases[] = {
        {"#if 1 ? 2 : 3\nyes\n#endif", "yes", nullptr},
        {"#if 0 ? 2 : 0\nyes\n#endif\nend", "end", nullptr},
        {"#if defined(PC) && !defined(X)\nyes\n#endif", "yes", nullptr},
        {"#if 1\na\n#elif 1\nb\n#else\nc\n#endif", "a", nullptr},
        {"#if 0\na\n#elif 1\nb\n#else\nc\n#endif", "b", nullptr},
        {"#if (1 + 2) * 3 == 9\nyes\n#endif", "yes", nullptr},
        {"before\n#if 5/0\nyes\n#endif", "before", "divide by zero in #if/#elif\n"},
        {"#if (-2147483647 - 1) / -1\nyes\n#endif", "yes", nullptr},
        {"#ifdef NOPE\n#if NOPE2\n#endif\n#endif\nafter", "", "can't evaluate NOPE2, not defined"},
        {"#else\nx", "", "misplaced #else"},
        {"#if 1 +\n#endif", "", "trailing operator in #if/#elif"},
        {"#bogus\nx", "", "unknown precompiler directive bogus"},
        {"a\n#error stop\nb", "a", "#error directive: stop"},
        {"#ifdef NOPE\n#error\n#endif\nafter", "after", nullptr},
        {"#error\nnext", "", "#error directive: \n"},
        {"#if 1 ++ 2\nyes\n#endif", "", "++ or -- used in #if/#elif"},
        {"#if 1 ++ 2 +\nyes\n#endif", "", "trailing operator in #if/#elif"},
    };
    for (const Case &c : cases) {
        // A capture for each case, so that an earlier case's message can't satisfy the check.
        FilesPrintCapture prints;
        EXPECT_EQ(c.tokens, ReadAll(c.text)) << c.text;
        if (c.message) {
            EXPECT_TRUE(prints.Saw(c.message)) << c.text << "\n" << prints.Text();
        }
    }
}

TEST_F(UiPrecomp, EvalPushesSignAndMagnitude)
{
    std::vector<SourceToken> tokens;
    // 2 - 5 = -3 comes back as two tokens, a "-" and a 3; the number token holds the magnitude.
    EXPECT_EQ("- 3", ReadAll("#eval 2-5", &tokens));
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(TOKEN_PUNCTUATION, tokens[0].type);
    EXPECT_EQ(3, tokens[1].intvalue);
    EXPECT_EQ(3.0f, tokens[1].floatvalue);
    EXPECT_EQ(NUMBER_DECIMAL | NUMBER_INTEGER | NUMBER_LONG, tokens[1].subtype);
    // A float result is written with two decimals: 3.0 / 2 gives 1.50.
    EXPECT_EQ("1.50", ReadAll("#evalfloat 3.0 / 2"));
    // The $ form stands inside a line, takes its expression in parentheses and may run over a
    // newline; "y" after it is read as usual.
    EXPECT_EQ("x 7 y", ReadAll("x $evalint(3 +\n 4) y"));
    EXPECT_EQ("x 7", ReadAll("x $evalint(3 + 4")) << "the end of the input closes the expression";
    struct Case {
        const char *text;
        const char *message;
    } const errors[] = {
        {"x $evalint(", "nothing to evaluate"},
        {"x $evalint", "no leading ( after $evalint/$evalfloat"},
        {"x $\nevalint(1)", "found $ at end of line"},
        {"x $", "found $ without name"},
        {"x $evalnot(1)", "unknown precompiler directive evalnot"},
    };
    for (const Case &c : errors) {
        FilesPrintCapture prints;
        EXPECT_EQ("x", ReadAll(c.text)) << c.text;
        EXPECT_TRUE(prints.Saw(c.message)) << c.text << "\n" << prints.Text();
    }
}

TEST_F(UiPrecomp, HandlesRunOutAtSixtyFour)
{
    std::vector<int> handles;
    // Handle 0 means failure, so with a limit of 64 the usable ones are 1 to 63, given out lowest
    // first.
    for (int i = 1; i < MAX_SOURCE_HANDLES; ++i) {
        handles.push_back(Open("x"));
        EXPECT_EQ(i, handles.back());
    }
    EXPECT_EQ(0, Open("x"));
    char name[MAX_SOURCE_PATH];
    int line = -1;
    EXPECT_EQ(0, Source_GetFileAndLine(0, name, sizeof(name), &line));
    // Size 5 leaves room for four characters and the terminator: "test.menu" becomes "test".
    EXPECT_EQ(1, Source_GetFileAndLine(handles[0], name, 5, &line));
    EXPECT_STREQ("test", name) << "cut to the caller's buffer";
    EXPECT_EQ(1, Source_Free(handles[3]));
    EXPECT_EQ(0, Source_Free(handles[3]));
    // The slot just freed, number 4, is the one free, and it is handed out again.
    EXPECT_EQ(handles[3], Open("x"));
}

class UiPrecompFiles : public UiPrecomp {
protected:
    void SetUp() override
    {
        UiPrecomp::SetUp();
        m_fs.Begin();
    }
    void TearDown() override
    {
        // Handles are freed before the test file system stops, the reverse of SetUp.
        UiPrecomp::TearDown();
        m_fs.Stop();
    }
    FilesTestFileSystem m_fs;
};

TEST_F(UiPrecompFiles, IncludesFilesOnce)
{
    // The #if is still open at the end of this file: that is reported, yet main.menu reads on,
    // with FROM_INC defined.
    m_fs.Write("main_shared/ui/inc.h", "#define FROM_INC 4\ninc\n#if 1\n");
    m_fs.Write("main_shared/ui/self.menu", "#include \"ui/self.menu\"\nself\n");
    m_fs.Write("main_shared/ui/main.menu", "#include \"ui/inc.h\"\nFROM_INC\n#include <ui/self.menu>\nend\n");
    FilesPrintCapture prints;
    const int handle = Source_LoadFile("ui/main.menu", kMenuDefines);
    ASSERT_NE(0, handle);
    std::string out;
    SourceToken token;
    while (Source_ReadToken(handle, &token))
        out += std::string(token.string) + " ";
    EXPECT_EQ("inc 4 self end ", out);
    EXPECT_TRUE(prints.Saw("missing #endif")) << prints.Text();
    EXPECT_TRUE(prints.Saw("ui\\self.menu recursively included")) << prints.Text();
    Source_Free(handle);

    // The outermost file keeps the slashes it was opened with.
    prints.Clear();
    // Opened with a forward slash, while the include inside is reported with a backslash. The two
    // must count as one file, or it would nest until the depth limit.
    const int self = Source_LoadFile("ui/self.menu", kMenuDefines);
    ASSERT_NE(0, self);
    out.clear();
    while (Source_ReadToken(self, &token))
        out += std::string(token.string) + " ";
    EXPECT_EQ("self ", out);
    EXPECT_TRUE(prints.Saw("ui\\self.menu recursively included")) << prints.Text();
    EXPECT_FALSE(prints.Saw("nested too deeply")) << prints.Text();
    Source_Free(self);
    EXPECT_EQ(0, Source_LoadFile("ui/missing.menu", kMenuDefines));
    // The last path would lead to the main.menu written above, so it is refused for its form, not
    // for a missing file.
    for (const char *path : {"../main_shared/ui/main.menu", "/etc/passwd", "c:/x.menu", "ui/../ui/main.menu"})
        EXPECT_EQ(0, Source_LoadFile(path, kMenuDefines)) << path;
}

// Files that each include the one before twice load 2^n files without any nesting deeper than n.
TEST_F(UiPrecompFiles, IncludesThatFanOutStopAtTheLoadsBudget)
{
    m_fs.Write("main_shared/ui/f0.h", "leaf\n");
    // f1.h gives 2 leaves, f2.h 4 and f20.h 2^20 = 1048576, at a depth of 20.
    for (int i = 1; i <= 20; ++i) {
        const std::string before = "#include \"ui/f" + std::to_string(i - 1) + ".h\"\n";
        m_fs.Write("main_shared/ui/f" + std::to_string(i) + ".h", before + before);
    }
    FilesPrintCapture prints;
    const int handle = Source_LoadFile("ui/f20.h", kMenuDefines);
    ASSERT_NE(0, handle);
    int leaves = 0;
    SourceToken token;
    while (Source_ReadToken(handle, &token))
        ++leaves;
    EXPECT_GT(leaves, 256);
    // A budget of 1048576 spent in fewer than 1024 leaves is over 1024 for each leaf, so an
    // include is charged far more than the few tokens it holds.
    EXPECT_LT(leaves, 1024) << "2^20 leaves without the budget";
    EXPECT_TRUE(prints.Saw("more than 1048576 tokens of work from macro expansions and includes")) << prints.Text();
    Source_Free(handle);
}

} // namespace
