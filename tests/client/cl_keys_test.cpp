// Key numbers and their configuration and display names.
#include "client/cl_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets up the key tables before each test, with no bindings or client state beyond that.
class KeyNamesTest : public ::testing::Test {
protected:
    void SetUp() override { Key_Init(); }
};

TEST_F(KeyNamesTest, NamesOneCharacterAndHexTextMapToKeyNumbers)
{
    // "0x" needs exactly two hex digits: 0x41 gives 65, other lengths give -1, and 0xAF gives 0. A
    // single character keeps its case, while longer names match in any case. "252" is looked up as
    // a name and gives 147, not 252.
    const struct {
        const char *text;
        int keynum;
    } cases[] = {
        {"0x41", 65}, {"0xAF", 0}, {"0x4", -1}, {"0x123", -1}, {"x", 'x'}, {"X", 'X'},
        {"enter", 13}, {"Button_A", 1}, {"f12", 178}, {"MOUSE3", 202}, {"aux16", 222},
        {"252", 147}, {"", -1}, {"nosuchkey", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.keynum, Key_StringToKeynum(0, c.text)) << c.text;
    EXPECT_EQ(-1, Key_StringToKeynum(0, nullptr));
}

TEST_F(KeyNamesTest, ConfigurationAndDisplayFormsFollowTheirOrder)
{
    // One key can read differently in the two forms: 59 is spelled out for a configuration, where
    // a semicolon separates commands, and shown as ";" on screen. Keys without a name fall back to
    // hex.
    const struct {
        int keynum;
        bool display;
        const char *name;
    } cases[] = {
        {59, false, "SEMICOLON"},
        {59, true, ";"},
        {34, false, "0x22"},
        {97, false, "A"},
        {300, false, "<OUT OF RANGE>"},
        {-1, true, "<KEY NOT FOUND>"},
        {1, false, "BUTTON_A"},
        {1, true, "^BXENONButtonA^"},
        {24, true, "0x18"},
        {13, true, "KEY_ENTER"},
        {201, true, "^BmouseButtonRight^"},
        {203, true, "KEY_MOUSE4"},
        {130, true, " "},
        {130, false, "223"},
        {240, false, "0xf0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(std::string(c.name), Key_KeynumToString(0, c.keynum, c.display)) << c.keynum << " " << c.display;
    EXPECT_EQ(std::string("BUTTON_A"), Key_GetDisplayName(0, 1, 0));
}

TEST_F(KeyNamesTest, GamepadKeysAreTestedAsASignedByteAndNoKeyIsDownOnTheServer)
{
    for (int key : {1, 6, 14, 25, 28, 31})
        EXPECT_TRUE(Key_IsGamepadKey(key)) << key;
    // As a signed byte 129 becomes -127, so it falls outside the gamepad numbers.
    for (int key : {0, 7, 13, 26, 32, 129})
        EXPECT_FALSE(Key_IsGamepadKey(key)) << key;
    // An invalid number or an unknown name simply counts as not down.
    EXPECT_FALSE(Key_IsDown(0, -1));
    EXPECT_FALSE(Key_IsDownByName(0, "BUTTON_A"));
    EXPECT_FALSE(Key_IsDownByName(0, "nosuchkey"));
}

} // namespace
