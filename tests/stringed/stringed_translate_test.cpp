/*
 * Checks how messages with control bytes, "&&" markers and "[{...}]" directives become display
 * text, and how UTF-8 letters and language numbers are read. The fixture links a few entries into
 * the asset registry and turns fast files on, so that lookups find those entries. Most message
 * tests go through Tr, while the buffer and directive tests call the functions directly because
 * they depend on the returned pointer or the output size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qcommon/com_error.h"
#include "qcommon/com_localclients.h"
#include "stringed/stringed_hooks.h"
#include "support/files_test_support.h"
#include "support/loc_test_support.h"

class Translate : public ::testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        SEH_InitLanguage();
        LocTest_SetFastFiles(true);
        // The registry is emptied before linking, so that only the entries below exist and
        // EXE_MISSING is sure to be unknown.
        LocTest_ForgetAssets();
        LocTest_LinkLocalize("EXE_HELLO", "Hello &&1!");
        // The markers stand in reverse order, which separates filling by number from filling by
        // position.
        LocTest_LinkLocalize("EXE_TWO", "&&2 before &&1");
        LocTest_LinkLocalize("EXE_ZERO", "bad &&0 then &&1");
        LocTest_LinkLocalize("KEY_UNBOUND", "Unbound");
    }
    void TearDown() override
    {
        LocTest_SetWarnings(false, false);
        LocTest_SetDvar("loc_translate", "1");
        LocTest_ForgetAssets();
    }
    // The result is copied into a string at once, so later translations that reuse the buffer
    // cannot change it. Null becomes "<null>" to make a failed message comparable.
    static std::string Tr(const std::string &message, int mode = 0)
    {
        const char *text = SEH_TranslateMessage(message.c_str(), "game message", mode);
        return text ? text : "<null>";
    }
};

TEST_F(Translate, ControlBytesChooseReferenceOrLiteral)
{
    // Byte 0x15 starts literal text and 0x14 starts a reference; text before any control byte is a
    // reference.
    EXPECT_EQ(Tr("\x15plain text"), "plain text");
    // The literal is split after \x15 because a hex escape takes every hex digit that follows:
    // "\x15Bob" would read 'B' as part of the number.
    EXPECT_EQ(Tr("EXE_HELLO\x15" "Bob"), "Hello Bob!");
    EXPECT_EQ(Tr("\x15" "EXE_HELLO"), "EXE_HELLO") << "literal text is not looked up";
    // A is the first argument and fills &&1, B is the second and fills &&2, so "&&2 before &&1"
    // gives "B before A".
    EXPECT_EQ(Tr("EXE_TWO\x15" "A\x15" "B"), "B before A") << "arguments fill markers by number";
    EXPECT_EQ(Tr("EXE_HELLO\x14" "EXE_TWO"), "Hello &&2 before &&1!") << "a translated argument fills the marker";
    // An escaped literal keeps its marker characters; its first '&' reads '%'.
    EXPECT_EQ(Tr("EXE_HELLO\x15\x16" "a&&1b"), "Hello a%&1b!");
    // A literal at the start has no marker to fill, so the translated part is simply appended and
    // its own &&1 stays open.
    EXPECT_EQ(Tr("\x15" "lead\x14" "EXE_HELLO"), "leadHello &&1!") << "no argument was pending";
}

TEST_F(Translate, UnknownReferences)
{
    EXPECT_EQ(Tr("EXE_MISSING", 1), "<null>") << "mode 1 fails the whole message";
    EXPECT_EQ(Tr("EXE_MISSING"), "EXE_MISSING") << "without warnings the reference stands";
    // The first switch prints a warning and marks the text as unlocalized; the second, set further
    // down, raises an error instead. Mode 1 returns null under either setting.
    LocTest_SetWarnings(true, false);
    {
        FilesPrintCapture prints;
        EXPECT_EQ(Tr("EXE_MISSING"), "^1UNLOCALIZED(^7EXE_MISSING^1)^7");
        EXPECT_TRUE(prints.Saw("WARNING: Could not translate part of game message: \"EXE_MISSING\"\n"));
        EXPECT_EQ(Tr("EXE_MISSING", 1), "<null>");
    }
    LocTest_SetWarnings(true, true);
    EXPECT_EQ(Tr("EXE_MISSING", 1), "<null>") << "mode 1 never raises";
    EXPECT_TRUE(FilesRaises([] { Tr("EXE_MISSING"); }));
    EXPECT_STREQ(com_errorMessage, "Could not translate part of game message: \"EXE_MISSING\"");
}

TEST_F(Translate, ZeroMarkersAreReportedAndLongTextIsCut)
{
    {
        FilesPrintCapture prints;
        // The bad marker is reported but does not stop the translation: &&0 stays in the text and
        // &&1 still receives "x".
        EXPECT_EQ(Tr("EXE_ZERO\x15x"), "bad &&0 then x");
        EXPECT_TRUE(prints.Saw("game message cannot have &&0 as conversion format: \"EXE_ZERO\x15x\"\n"));
    }
    // One copy already exceeds the limit. The result keeps 1023 characters, which with the
    // terminator makes 1024 bytes.
    const std::string longText(1500, 'y');
    FilesPrintCapture prints;
    const std::string cut = Tr("\x15" + longText + "\x15" + longText);
    EXPECT_EQ(cut, std::string(1023, 'y'));
    EXPECT_TRUE(prints.Saw("game message too long when translated"));
}

TEST_F(Translate, ResultsRotateThroughTenBuffers)
{
    // The raw pointer is kept, since Tr would copy the text and hide the reuse. This call and the
    // nine in the loop take ten buffers, so "first" is intact; the eleventh call writes over it. A
    // caller must therefore use or copy a result before ten more translations.
    const char *first = SEH_TranslateMessage("\x15" "first", "game message", 0);
    for (int i = 0; i < 9; ++i)
        SEH_TranslateMessage("\x15other", "game message", 0);
    EXPECT_STREQ(first, "first");
    SEH_TranslateMessage("\x15tenth", "game message", 0);
    EXPECT_STREQ(first, "tenth");
}

TEST_F(Translate, LookupsPassShortAndColouredReferences)
{
    const char *colour = "^1EXE_HELLO";
    // EXPECT_EQ on two char pointers compares addresses: a reference that starts with a colour
    // code comes back as the very same pointer.
    EXPECT_EQ(SEH_LookupString(colour), colour);
    EXPECT_STREQ(SEH_LookupString(""), "");
    EXPECT_STREQ(SEH_LookupString("E"), "E");
    EXPECT_STREQ(SEH_LookupString("EXE_HELLO"), "Hello &&1!");
    EXPECT_EQ(SEH_LookupString("EXE_MISSING"), nullptr);
    LocTest_SetDvar("loc_translate", "0");
    EXPECT_STREQ(SEH_LookupString("EXE_HELLO"), "EXE_HELLO");
    // Translation goes back on before the next calls, which would otherwise never reach the
    // missing-entry handling.
    LocTest_SetDvar("loc_translate", "1");

    EXPECT_STREQ(SEH_TranslateExeString("EXE_MISSING"), "EXE_MISSING");
    LocTest_SetWarnings(true, false);
    EXPECT_STREQ(SEH_TranslateExeString("EXE_MISSING"), "^1UNLOCALIZED(^7EXE_MISSING^1)^7");
    LocTest_SetWarnings(true, true);
    EXPECT_TRUE(FilesRaises([] { SEH_TranslateExeString("EXE_MISSING"); }));
    EXPECT_STREQ(com_errorMessage, "Could not translate exe string \"EXE_MISSING\"");
}

TEST_F(Translate, DirectivesBecomeKeyNames)
{
    char out[1024];
    // The game state is global, so the device is saved and put back right after the call. With the
    // mouse as last device, [{primary}] names a mouse button.
    const int device = clientGameStates[0].lastInputDevice;
    clientGameStates[0].lastInputDevice = INPUT_DEVICE_MOUSE;
    // "+attack" has no key here, so it shows the text linked as KEY_UNBOUND, followed by the
    // command in brackets.
    SEH_LocalizeTextMessage(0, "\x15Press [{+attack}] or [{primary}].", "hudelem string", out, sizeof(out));
    clientGameStates[0].lastInputDevice = device;
    EXPECT_STREQ(out, "Press Unbound(+attack) or ^BBUTTON_MOUSE_LEFT^.");
    EXPECT_EQ(SEH_ReplaceDirectivesInString(0, "[{gocrouch:x}]", out), 1);
    EXPECT_STREQ(out, "Unbound(gocrouch:x)");

    EXPECT_TRUE(FilesRaises([&] { SEH_LocalizeTextMessage(0, "\x15open [{+attack", "hudelem string", out, 1024); }));
    EXPECT_STREQ(com_errorMessage, "No end token to match begin token in string 'open [{+attack'");
    EXPECT_TRUE(FilesRaises([&] { SEH_LocalizeTextMessage(0, "\x15[{}]", "hudelem string", out, 1024); }));
    EXPECT_STREQ(com_errorMessage, "Directive empty in string '[{}]'");
    // The message itself has 9 characters and fits in 12 bytes, but "Unbound(x) 123" would have
    // 14, so the failure comes from adding the key name.
    EXPECT_TRUE(FilesRaises([&] { SEH_LocalizeTextMessage(0, "\x15[{x}] 123", "hudelem string", out, 12); }));
    EXPECT_STREQ(com_errorMessage, "String too long to add key binding: [{x}] 123\n");
    // Three characters and a terminator need 4 bytes, one more than the size given.
    EXPECT_TRUE(FilesRaises([&] { SEH_LocalizeTextMessage(0, "\x15" "abc", "hudelem string", out, 3); }));
    EXPECT_STREQ(com_errorMessage, "Translated message too long to process: \x15" "abc\n");

    // 1024 characters leave no room for a terminator in 1024 bytes. This function then prints and
    // returns 0, where SEH_LocalizeTextMessage raises an error.
    const std::string tooLong(1024, 'z');
    FilesPrintCapture prints;
    EXPECT_EQ(SEH_ReplaceDirectivesInString(0, tooLong.c_str(), out), 0);
    EXPECT_TRUE(prints.Saw("Translated string too long to process: "));
}

TEST(Utf8Letters, DecodeAndVisibleLength)
{
    int length = 0;
    EXPECT_EQ(SEH_DecodeLetter('A', 0, 0, &length), 'A');
    EXPECT_EQ(length, 1);
    // Two bytes give 5 + 6 bits: 0x03 << 6 is 0xC0, plus 0x29 makes 0xE9.
    EXPECT_EQ(SEH_DecodeLetter(0xC3, 0xA9, 0, &length), 0xE9u);
    EXPECT_EQ(length, 2);
    // Three bytes give 4 + 6 + 6 bits: 0x2000 + 0x80 + 0x2C makes 0x20AC.
    EXPECT_EQ(SEH_DecodeLetter(0xE2, 0x82, 0xAC, &length), 0x20ACu);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(SEH_DecodeLetter(0xF0, 0x9F, 0x98, &length), 0xF0u) << "four-byte sequences are not decoded";
    EXPECT_EQ(length, 1);

    // The colour code and the line break take no room, which leaves 'a' and 'b'.
    EXPECT_EQ(SEH_Utf8VisibleLength("^1ab\n"), 2);
    EXPECT_EQ(SEH_Utf8VisibleLength("^xa\r"), 3) << "a caret before a non-digit counts";
    EXPECT_EQ(SEH_Utf8VisibleLength("caf\xC3\xA9"), 4);
    EXPECT_EQ(SEH_Utf8VisibleLength(nullptr), 0);
    // 0xE2 announces three bytes but only two are left. The cursor must stop on the terminator at
    // cut + 3 and not step over it; the cut sequence counts as one letter, so the length is 2.
    const char cut[] = "a\xE2\x82";
    const char *cursor = cut + 1;
    SEH_ReadCharFromString(&cursor);
    EXPECT_EQ(cursor, cut + 3) << "a sequence cut by the end of the text stops at the end";
    EXPECT_EQ(SEH_Utf8VisibleLength(cut), 2);
}

TEST(Languages, TableAndOutOfRangeNumbers)
{
    // 13 and 15 are inside the table; 16 and -1 lie just outside its two ends and must answer as
    // English.
    EXPECT_STREQ(SEH_GetLanguageName(13), "fulljap");
    EXPECT_STREQ(SEH_GetLanguagePrefix(15), "ms_");
    EXPECT_STREQ(SEH_GetLanguageName(16), "english");
    EXPECT_STREQ(SEH_GetLanguagePrefix(-1), "en_");
}
