/*
 * Exercises info strings, which are lists of \key\value pairs kept in plain character buffers.
 * Lookup and walking read such a string, while the set and remove calls edit the caller's buffer
 * in place, so the tests compare the whole string after each edit. Lookup results live in storage
 * shared between calls and soon get overwritten. Limits are tested from both sides: the longest
 * input that fits, then one character more, which either raises an error or prints a message
 * depending on the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qcommon/com_error.h"
#include "support/files_test_support.h"
#include "universal/info_string.h"

class InfoString : public ::testing::Test {
protected:
    void SetUp() override { FilesTest_InitBase(); }
};

TEST_F(InfoString, ValueForKeyIgnoresCaseAndNeedsWholeKey)
{
    const char *info = "\\name\\Bob\\rate\\25000";
    EXPECT_STREQ(Info_ValueForKey(info, "NAME"), "Bob");
    EXPECT_STREQ(Info_ValueForKey(info, "rate"), "25000");
    // "nam" is a prefix of "name", so a comparison over the length of the wanted key alone would
    // wrongly match.
    EXPECT_STREQ(Info_ValueForKey(info, "nam"), "");
    // The leading backslash is optional for a lookup. A key with no value, a null string and a
    // null key each give an empty string, never null.
    EXPECT_STREQ(Info_ValueForKey("name\\Bob", "name"), "Bob");
    EXPECT_STREQ(Info_ValueForKey("\\name", "name"), "");
    EXPECT_STREQ(Info_ValueForKey(nullptr, "name"), "");
    EXPECT_STREQ(Info_ValueForKey(info, nullptr), "");
}

// Results alternate between two buffers. The call for "a" fills one, "b" the other, and "c" takes
// the first again, so r1 now reads "third". Copy a result that must outlive the next call.
TEST_F(InfoString, ResultSurvivesOneFurtherCallOnly)
{
    const char *info = "\\a\\first\\b\\second\\c\\third";
    const char *r1 = Info_ValueForKey(info, "a");
    const char *r2 = Info_ValueForKey(info, "b");
    EXPECT_NE(r1, r2);
    EXPECT_STREQ(r1, "first");
    EXPECT_STREQ(r2, "second");
    Info_ValueForKey(info, "c");
    EXPECT_STREQ(r1, "third");
}

TEST_F(InfoString, OversizeKeyDrops)
{
    // The limit covers each key passed on the way, not just the wanted one: "x" is looked up, but
    // the first key is too long to copy. 8,191 characters plus the ending zero fill the 8,192-byte
    // scratch exactly.
    std::string info = "\\" + std::string(8192, 'k') + "\\v";
    EXPECT_TRUE(FilesRaises([&] { Info_ValueForKey(info.c_str(), "x"); }));
    std::string fits = "\\" + std::string(8191, 'k') + "\\v";
    EXPECT_TRUE(Com_RunWithRecovery([&] { EXPECT_STREQ(Info_ValueForKey(fits.c_str(), "x"), ""); }));
}

// Each call takes one pair and leaves the cursor on the backslash before the next pair, or on the
// ending zero. No buffer sizes are passed, so the caller must supply arrays that hold the longest
// key and value.
TEST_F(InfoString, NextKeyValueWalksPairs)
{
    const char *cursor = "\\a\\1\\bb\\22\\last";
    char key[64];
    char value[64];
    Info_NextKeyValue(&cursor, key, value);
    EXPECT_STREQ(key, "a");
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(*cursor, '\\');
    Info_NextKeyValue(&cursor, key, value);
    EXPECT_STREQ(key, "bb");
    EXPECT_STREQ(value, "22");
    Info_NextKeyValue(&cursor, key, value);
    EXPECT_STREQ(key, "last");
    EXPECT_STREQ(value, "");
    EXPECT_EQ(*cursor, 0);
}

TEST_F(InfoString, SetDropsForbiddenValueCharactersAndReplaces)
{
    char info[MAX_INFO_STRING] = "\\name\\old\\rate\\1";
    Info_SetValueForKey(info, "name", "B;o\"b\\y");
    // The semicolon, quote and backslash are dropped from the value, turning B;o"b\y into Boby.
    // The old pair is removed and the new one is added at the end, so the order of pairs changes.
    EXPECT_STREQ(info, "\\rate\\1\\name\\Boby");
    // An empty value removes the pair and adds nothing.
    Info_SetValueForKey(info, "rate", "");
    EXPECT_STREQ(info, "\\name\\Boby");
    EXPECT_TRUE(Info_Validate(info));
}

// Unlike a value, a bad key is not stripped: the whole call is refused and the string stays as it
// was. The message shows the value as passed in, with its semicolon.
TEST_F(InfoString, ForbiddenKeyCharactersAreRefusedWithMessage)
{
    struct Case {
        const char *key;
        const char *message;
    } cases[] = {
        {"a\\b", "Can't use keys with a \\\nkey: 'a\\b'\nvalue: 'v;x'"},
        {"a;b", "Can't use keys with a semicolon\nkey: 'a;b'\nvalue: 'v;x'"},
        {"a\"b", "Can't use keys with a \"\nkey: 'a\"b'\nvalue: 'v;x'"},
    };
    for (const Case &c : cases) {
        char info[MAX_INFO_STRING] = "\\name\\Bob";
        FilesAssertCapture asserts;
        FilesPrintCapture prints;
        Info_SetValueForKey(info, c.key, "v;x");
        EXPECT_STREQ(info, "\\name\\Bob") << c.key;
        EXPECT_TRUE(prints.Saw(std::string("\x15") + c.message)) << prints.Text();
        EXPECT_EQ(asserts.Count(), 0) << "text from outside is refused without an assertion: " << c.key;
    }
}

// Editing compares case, while lookup does not. "name" and "Name" can therefore stand side by
// side, and a lookup of "NAME" finds whichever comes first.
TEST_F(InfoString, RemovalAndReplacementAreCaseSensitive)
{
    char info[MAX_INFO_STRING] = "\\name\\old";
    Info_SetValueForKey(info, "Name", "new");
    EXPECT_STREQ(info, "\\name\\old\\Name\\new");
    EXPECT_STREQ(Info_ValueForKey(info, "NAME"), "old");
    Info_RemoveKey(info, "NAME");
    EXPECT_STREQ(info, "\\name\\old\\Name\\new");
    Info_RemoveKey(info, "name");
    EXPECT_STREQ(info, "\\Name\\new");
    // A key containing a backslash can match no stored key, so removal changes nothing.
    Info_RemoveKey(info, "a\\b");
    EXPECT_STREQ(info, "\\Name\\new");
}

TEST_F(InfoString, NormalFormHoldsAtMost1023Characters)
{
    char info[MAX_INFO_STRING] = "\\k\\old";
    // "\\k\\" plus 1,020 characters is exactly 1,023.
    const std::string fits(1020, 'x');
    Info_SetValueForKey(info, "k", fits.c_str());
    EXPECT_EQ(strlen(info), 1023u);

    FilesAssertCapture asserts;
    FilesPrintCapture prints;
    const std::string tooLong(1021, 'y');
    Info_SetValueForKey(info, "k", tooLong.c_str());
    EXPECT_STREQ(info, "") << "the old pair is removed before the length test";
    EXPECT_TRUE(prints.Saw("\x15Info "));
    EXPECT_EQ(asserts.Count(), 0);

    char full[MAX_INFO_STRING + 1];
    // Builds a string of MAX_INFO_STRING characters, already one too long. Removing a key from it
    // raises an error, but setting one just prints and leaves the text alone.
    memset(full, 'a', MAX_INFO_STRING);
    full[MAX_INFO_STRING] = 0;
    EXPECT_TRUE(FilesRaises([&] { Info_RemoveKey(full, "a"); }));
    prints.Clear();
    Info_SetValueForKey(full, "k", "v");
    EXPECT_TRUE(prints.Saw("\x15Info_SetValueForKey: oversize infostring"));
    EXPECT_EQ(full[MAX_INFO_STRING - 1], 'a');
}

TEST_F(InfoString, BigFormHoldsAtMost20479CharactersAndOnlyPrints)
{
    static char info[BIG_INFO_STRING];
    info[0] = 0;
    // Room is kept for the ending zero and for the three characters of "\k\". With a buffer of
    // 20,480 bytes that makes 20,476 characters of value and a string of 20,479.
    const std::string fits(BIG_INFO_STRING - 1 - 3, 'x');
    Info_SetValueForKey_Big(info, "k", fits.c_str());
    EXPECT_EQ(strlen(info), static_cast<size_t>(BIG_INFO_STRING - 1));
    // Editing handles values longer than the 8,192-byte scratch of a lookup.
    Info_SetValueForKey_Big(info, "k", "short");
    EXPECT_STREQ(info, "\\k\\short");
    Info_SetValueForKey_Big(info, "k", fits.c_str());

    FilesAssertCapture asserts;
    FilesPrintCapture prints;
    // The string is full and has no "other" pair to remove first, so the new pair is refused and
    // the length stays the same.
    Info_SetValueForKey_Big(info, "other", "v");
    EXPECT_TRUE(prints.Saw("\x15" "Big info string length exceeded\nkey: 'other'"));
    EXPECT_EQ(asserts.Count(), 0);
    EXPECT_EQ(strlen(info), static_cast<size_t>(BIG_INFO_STRING - 1));

    static char over[BIG_INFO_STRING + 1];
    memset(over, 'a', BIG_INFO_STRING);
    over[BIG_INFO_STRING] = 0;
    EXPECT_TRUE(FilesRaises([&] { Info_RemoveKey_Big(over, "a"); }));
}

TEST_F(InfoString, ValidateRefusesQuoteAndSemicolon)
{
    EXPECT_TRUE(Info_Validate("\\a\\b"));
    EXPECT_FALSE(Info_Validate("\\a\\b;"));
    EXPECT_FALSE(Info_Validate("\\a\\\"b"));
}
