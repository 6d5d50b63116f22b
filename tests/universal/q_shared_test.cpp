/*
 * Checks the shared string, formatting, number and thread-local helpers against literal results,
 * with the edge of each buffer as the main concern. Raised errors arrive as a ComErrorUnwind
 * exception, with their code and text left in com_errorCode and com_errorMessage. Tests that pass
 * bad arguments first install CountingAssertHandler, so that a failed assertion is counted and the
 * helper goes on to its fallback result. Exact counts need g_assertCount to be zero when a test
 * begins.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "qcommon/com_error.h"
#include "support/engine_test_env.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

namespace {

class QSharedTest : public EngineTest {
  protected:
    // Clears the error that the overrun tests leave pending, so that it does not carry over into
    // the next test.
    void TearDown() override
    {
        EngineTest::TearDown();
        CoreTest_ClearPendingError();
    }
};

} // namespace

TEST_F(QSharedTest, VaRingHandsOutFourBuffersInTurn)
{
    char *first = va("%d", 1);
    char *second = va("%d", 2);
    char *third = va("%d", 3);
    char *fourth = va("%d", 4);
    char *fifth = va("%d", 5);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(third, fourth);
    // The fifth call reuses the first buffer, so a result of va lasts for three more calls on the
    // same thread. That is why first now reads "5" while fourth still reads "4".
    EXPECT_EQ(first, fifth);
    EXPECT_STREQ("5", first);
    EXPECT_STREQ("4", fourth);
}

TEST_F(QSharedTest, VaTakes1023CharactersAndDropsAt1024)
{
    // 1023 characters and the terminator fill 1024 bytes. One character more raises a drop error,
    // whose message quotes the text cut to 1023 characters.
    const std::string fits(1023, 'a');
    EXPECT_EQ(fits, va("%s", fits.c_str()));

    const std::string overrun(1024, 'b');
    bool unwound = false;
    try {
        va("%s", overrun.c_str());
    } catch (const ComErrorUnwind &unwind) {
        unwound = true;
        EXPECT_EQ(-1, unwind.value);
    }
    ASSERT_TRUE(unwound);
    EXPECT_EQ(ERR_DROP, com_errorCode);
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \x15 escape.
    const std::string expected = "\x15" "Attempted to overrun string in call to va(): '" + std::string(1023, 'b') + "'";
    EXPECT_EQ(expected, com_errorMessage);
}

TEST_F(QSharedTest, VaRingsBelongToTheirThreadContext)
{
    char *mainBuffer = va("main");
    char *otherBuffer = nullptr;
    std::thread other([&] {
        // The thread has to take on a context before it calls va, since the ring is found through
        // it.
        Sys_SetThreadValues(THREAD_CONTEXT_STREAM);
        otherBuffer = va("other");
    });
    other.join();
    EXPECT_NE(mainBuffer, otherBuffer);
    EXPECT_STREQ("main", mainBuffer);
}

TEST_F(QSharedTest, StrlcpyAlwaysTerminates)
{
    // Filled without a terminator, so the one found afterwards must come from the copy: size 4
    // leaves three characters and the terminator.
    char dest[4] = {'x', 'x', 'x', 'x'};
    I_strlcpy(dest, "abcdef", sizeof(dest));
    EXPECT_STREQ("abc", dest);

    char one[1] = {'x'};
    I_strlcpy(one, "abc", 1);
    EXPECT_EQ(0, one[0]);

    Assert_SetHandler(CountingAssertHandler);
    char fallback[8] = "keep";
    // A null source asserts once and still empties the destination.
    I_strlcpy(fallback, nullptr, sizeof(fallback));
    EXPECT_STREQ("", fallback);
    EXPECT_EQ(1, g_assertCount);
}

TEST_F(QSharedTest, StrncatAppendsWithinTheBuffer)
{
    // 15 characters and a terminator use all 16 bytes. Nothing is appended, and this is not an
    // error.
    char full[16] = "123456789012345";
    I_strncat(full, sizeof(full), "xyz");
    EXPECT_STREQ("123456789012345", full);

    char room[16] = "ab";
    I_strncat(room, sizeof(room), "cdef");
    EXPECT_STREQ("abcdef", room);
}

TEST_F(QSharedTest, StrncatOnAnOverflowedBufferIsFatal)
{
    // Six characters in six bytes leave no terminator, which counts as an overflow that has
    // already happened and is fatal, unlike the full but terminated buffer above.
    char six[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    try {
        I_strncat(six, 6, "g");
        FAIL() << "expected an unwind";
    } catch (const ComErrorUnwind &) {
    }
    EXPECT_EQ(ERR_FATAL, com_errorCode);
    EXPECT_STREQ("\x15" "I_strncat: already overflowed", com_errorMessage);
}

TEST_F(QSharedTest, StrncatWithPointerSizeIsAnAssertion)
{
    Assert_SetHandler(CountingAssertHandler);
    char buffer[16] = "ab";
    // A size equal to that of a pointer suggests sizeof was applied to a pointer, so it asserts
    // even though the append fits and is carried out.
    I_strncat(buffer, sizeof(char *), "c");
    EXPECT_EQ(1, g_assertCount);
    EXPECT_STREQ("abc", buffer);
}

TEST_F(QSharedTest, ComparisonsReturnMinusOneZeroOrOne)
{
    struct Case {
        const char *a;
        const char *b;
        int n;
        int cmp;
        int icmp;
    };
    // 0x7fffffff stands for no limit. "[" and "{" are 32 apart, as upper and lower case letters
    // are, yet are not folded. Byte 0xE9 sorts below "a" in the case-sensitive comparison, as a
    // signed value would, and above it when case is ignored.
    const Case cases[] = {
        {"ABC", "abd", 0x7fffffff, -1, -1},
        {"abc", "abc", 0x7fffffff, 0, 0},
        {"ABC", "abc", 0x7fffffff, -1, 0},
        {"abcz", "abcy", 3, 0, 0},
        {"abz", "aba", 0x7fffffff, 1, 1},
        {"ab", "abc", 0x7fffffff, -1, -1},
        {"a[", "A{", 0x7fffffff, 1, -1},
        {"\xE9", "a", 1, -1, 1},
        {"zzzzzzzzzzzz", "a", 0x7fffffff, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.cmp, I_strncmp(c.a, c.b, c.n)) << c.a << " vs " << c.b;
        EXPECT_EQ(c.icmp, I_strnicmp(c.a, c.b, c.n)) << c.a << " vs " << c.b;
        EXPECT_EQ(-c.icmp, I_strnicmp(c.b, c.a, c.n)) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(-1, I_stricmp("ABC", "abd"));
    EXPECT_EQ(-1, I_stricmp("a[", "A{"));
    EXPECT_EQ(0, I_strcmp("same", "same"));
}

TEST_F(QSharedTest, ComparisonsOfNullsAssert)
{
    Assert_SetHandler(CountingAssertHandler);
    EXPECT_EQ(0, I_stricmp(nullptr, nullptr));
    EXPECT_NE(0, I_stricmp("a", nullptr));
    EXPECT_NE(0, I_strcmp(nullptr, "a"));
    EXPECT_GT(g_assertCount, 0);
}

TEST_F(QSharedTest, StristrFoldsAsciiOnly)
{
    const char *text = "Hello World";
    EXPECT_EQ(text + 6, I_stristr(text, "WORLD"));
    EXPECT_EQ(text, I_stristr(text, ""));
    // An empty search string is found at the start of a text, but an empty text gives null even
    // for that.
    EXPECT_EQ(nullptr, I_stristr("", ""));
    EXPECT_EQ(nullptr, I_stristr(text, "worlds"));
}

TEST_F(QSharedTest, WildcardMatch)
{
    // Zero means a match, as with strcmp. Otherwise the sign tells how the pattern compares with
    // the text: "abc" against "abd" gives -1.
    EXPECT_EQ(0, Com_WildcardMatch("mp_*", "MP_Crash"));
    EXPECT_NE(0, Com_WildcardMatch("a?c", "ac"));
    EXPECT_EQ(0, Com_WildcardMatch("a?c", "abc"));
    EXPECT_EQ(0, Com_WildcardMatch("*", ""));
    EXPECT_EQ(0, Com_WildcardMatch("x*", "xanything at all"));
    EXPECT_EQ(0, Com_WildcardMatch("*.cfg", "config.CFG"));
    EXPECT_EQ(0, Com_WildcardMatch("a*b*c", "aXXbYYc"));
    EXPECT_NE(0, Com_WildcardMatch("*.cfg", "a.cfgx"));
    EXPECT_EQ(-1, Com_WildcardMatch("abc", "abd"));
    EXPECT_EQ(1, Com_WildcardMatch("abd", "abc"));
    EXPECT_EQ(1, Com_WildcardMatch("ab", "a"));
}

TEST_F(QSharedTest, CaseAndCharacterClasses)
{
    char text[] = "MiXeD 123 \xC9";
    EXPECT_STREQ("mixed 123 \xC9", I_strlwr(text));
    // Both conversions work in place, so this one starts from the lower-case text. Byte 0xC9
    // passes through both unchanged.
    EXPECT_STREQ("MIXED 123 \xC9", I_strupr(text));
    EXPECT_TRUE(I_isnamechar('-'));
    EXPECT_FALSE(I_isidentchar('-'));
    EXPECT_TRUE(I_isidentchar('_'));
    EXPECT_FALSE(I_isalnum(0xC9));
    EXPECT_TRUE(I_isdigit('7'));
}

TEST_F(QSharedTest, ColourCodesAndEscapes)
{
    char colours[] = "^1Red^7 ok\x01";
    EXPECT_STREQ("Red ok", I_StripColorCodes(colours));

    // Removing a code joins "^" and "2" into a new code, which the next pass removes.
    char joined[] = "^^12x";
    EXPECT_STREQ("x", I_StripColorCodes(joined));

    char escapes[] = "a^xb[{c\x80";
    EXPECT_STREQ("abc", I_StripEscapeCodes(escapes));

    // Counts a, b, c and also "^d", which is no colour code and so shows as two characters.
    EXPECT_EQ(5, I_VisibleStrlen("^1ab^2c^d"));
    EXPECT_EQ(2, I_EscapeSequenceLength("^1"));
    EXPECT_EQ(3, I_EscapeSequenceLength("[^1"));
    EXPECT_EQ(3, I_EscapeSequenceLength("[[{"));
    EXPECT_EQ(0, I_EscapeSequenceLength("ab"));
    EXPECT_EQ(0, I_EscapeSequenceLength(nullptr));
    EXPECT_FALSE(I_IsEscapeSequence("^"));
    EXPECT_EQ(3, I_ColorIndexOfCode('3'));
    EXPECT_EQ(7, I_ColorIndexOfCode('x'));
    EXPECT_EQ('\'', I_CleanChar(static_cast<char>(0x92)));
    EXPECT_EQ('a', I_CleanChar('a'));
}

TEST_F(QSharedTest, BoundedPrinting)
{
    char buffer[8];
    EXPECT_EQ(3, I_snprintf(buffer, sizeof(buffer), "%s", "abc"));
    // Truncation returns -1 but still leaves the first seven characters and a terminator.
    EXPECT_EQ(-1, I_snprintf(buffer, sizeof(buffer), "%s", "abcdefghij"));
    EXPECT_STREQ("abcdefg", buffer);

    char append[8] = "";
    int pos = 0;
    EXPECT_EQ(3, I_snprintfAppend(append, sizeof(append), &pos, "%s", "abc"));
    EXPECT_EQ(3, pos);
    // Four of the seven characters fit behind "abc", so the position moves to 7 despite the -1.
    // Later appends fail and leave it there.
    EXPECT_EQ(-1, I_snprintfAppend(append, sizeof(append), &pos, "%s", "defghij"));
    EXPECT_EQ(7, pos);
    EXPECT_STREQ("abcdefg", append);
    EXPECT_EQ(-1, I_snprintfAppend(append, sizeof(append), &pos, "%s", "x"));
    EXPECT_EQ(7, pos);
}

TEST_F(QSharedTest, NumbersAndText)
{
    // Exactly enough for INT_MIN: 11 characters and the terminator.
    char digits[12];
    EXPECT_STREQ("-2147483648", I_itoa(INT_MIN, digits, sizeof(digits)));
    EXPECT_STREQ("2147483647", I_itoa(INT_MAX, digits, sizeof(digits)));
    EXPECT_STREQ("0", I_itoa(0, digits, sizeof(digits)));

    Assert_SetHandler(CountingAssertHandler);
    char small[8];
    // The assertion goes by the buffer size, not by the value: "5" would fit, yet the result is
    // "0".
    EXPECT_STREQ("0", I_itoa(5, small, sizeof(small)));
    EXPECT_EQ(1, g_assertCount);

    EXPECT_EQ(0xFFFFFFFFu, I_atoui("9999999999"));
    EXPECT_EQ(0xFFFFFFFFu, I_atoui("4294967296"));
    EXPECT_EQ(4294967295u, I_atoui("4294967295"));
    // I_atoui rejects the whole text for a stray letter, whereas I_atoi64 below skips leading
    // spaces and stops at the first non-digit. Both clamp values that are too large.
    EXPECT_EQ(0u, I_atoui("12a"));
    EXPECT_EQ(0u, I_atoui(""));
    EXPECT_EQ(0u, I_atoui(nullptr));

    EXPECT_EQ(-42, I_atoi64("  -42xyz"));
    EXPECT_EQ(INT64_MAX, I_atoi64("99999999999999999999"));
    EXPECT_EQ(1099511627776ll, I_atoi64("1099511627776"));
}

TEST_F(QSharedTest, StringPointersOnTheStackOrInVaCannotBeKept)
{
    static const char kept[] = "static";
    char local[16] = "local";
    EXPECT_TRUE(CanKeepStringPointer(kept));
    EXPECT_FALSE(CanKeepStringPointer(local));
    // Buffers of va are reused by later calls, so a pointer into them cannot be kept any more than
    // one into the stack.
    EXPECT_FALSE(CanKeepStringPointer(va("ring")));
}

TEST_F(QSharedTest, ThreadLocalsFillTheFourSlots)
{
    Com_InitThreadLocals(THREAD_CONTEXT_MAIN);
    for (int slot = 1; slot <= 4; ++slot)
        EXPECT_NE(nullptr, Sys_GetValue(slot)) << slot;

    void *mainArgs = Sys_GetValue(THREAD_VALUE_CMD);
    void *renderArgs = nullptr;
    void *serverArgs = nullptr;
    std::thread render([&] {
        Sys_SetThreadValues(THREAD_CONTEXT_BACKEND);
        renderArgs = Sys_GetValue(THREAD_VALUE_CMD);
    });
    render.join();
    std::thread server([&] {
        Sys_SetThreadValues(THREAD_CONTEXT_TITLE_SERVER);
        serverArgs = Sys_GetValue(THREAD_VALUE_CMD);
    });
    server.join();
    EXPECT_NE(mainArgs, renderArgs);
    // The title server context shares the command arguments of the main thread, while the back end
    // has its own.
    EXPECT_EQ(mainArgs, serverArgs);
}
