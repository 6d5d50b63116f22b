// The on-screen keyboard: opening by type, completing with the character check, the password
// keyboards, and the e-mail address rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "additions/cl_profanity.h"
#include "ddl/ddl_runtime.h"
#include "ddl/livestats_storage.h"
#include "demo/demo_commands.h"
#include "live/live_fileshare_names.h"
#include "qcommon/com_error.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/ddl_builder.h"
#include "support/engine_env.h"
#include "support/menu_fixtures.h"
#include "ui/ui_keyboard.h"
#include "ui/ui_menus.h"

namespace {

// Fixture that drives the keyboard as a player would: Console opens it by command, SetDvar on
// ui_keyboard_dvar_edit stands in for typing, and a complete or cancel command ends it. The checks
// then read uiKeyboard, the dvars and the menu stack, which are global, so SetUp and TearDown
// bring them to a known state.
class UiKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_env.SetUp();
        // With the profanity check off, only the character check decides what a completed text may
        // hold; TearDown puts the build's own setting back.
        cl_profanityCheck = false;
        Dvar_RegisterString("ui_keyboardtitle", "", 0, "");
        Dvar_RegisterString("ui_keyboard_dvar_edit", "", 0, "");
        Dvar_RegisterString("ui_errorMessage", "", 0, "");
        Dvar_RegisterString("ui_errorTitle", "", 0, "");
        UI_Keyboard_AddCommands();
        // The keyboard code finds these menus by name, so bare ones are enough to see which of
        // them it opens.
        MenuList *list = m_env.Parse("menuDef { name popmenu_ui_keyboard_text rect 0 0 10 10 }"
                                     "menuDef { name email_accepted rect 0 0 10 10 }"
                                     "menuDef { name email_rejected rect 0 0 10 10 }");
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(list);
        Menus_AddList(0, &uiInfoArray, list, 0);
    }
    void TearDown() override
    {
        UI_Keyboard_RemoveCommands();
        cl_profanityCheck = CL_ProfanityCheckInBuild();
        SetDvar("ui_keyboard_dvar_edit", "");
        SetDvar("ui_keyboardtitle", "");
        SetDvar("ui_errorMessage", "");
        SetDvar("ui_email_address", "");
        m_env.TearDown();
    }
    static void Console(const std::string &text)
    {
        // The newline ends the command, and running the buffer at once means the effects can be
        // checked as soon as this returns.
        Cbuf_AddText(0, (text + "\n").c_str());
        Cbuf_Execute(0, 0);
    }
    static void SetDvar(const char *name, const char *value) { Dvar_SetFromStringByName(name, value); }
    static std::string Dvar(const char *name) { return Dvar_GetString(Dvar_FindByName(name)); }
    static bool IsOpen(const char *name)
    {
        MenuDef *menu = Menus_FindByName(&uiInfoArray, name);
        return menu && Menus_IsInStack(&uiInfoArray, menu);
    }

    MenuTestEnv m_env;
};

} // namespace

TEST_F(UiKeyboardTest, TheTypeChoosesTitleTextAndLimit)
{
    struct Case {
        const char *command;
        int type;
        const char *title;
        const char *text;
        int maxLength;
    };
    // In the long form the command gives title, text and limit. Types 9 and 11 read n/a, in either
    // case, as no text, while type 8 keeps it as typed. A negative limit becomes 0 and an extra
    // word at the end is ignored. Types 14 and 16, given alone, bring their own title and limit.
    const Case cases[] = {
        {"ui_keyboard_new 7 Title abc 10", 7, "Title", "abc", 10},
        {"ui_keyboard_new 9 Name n/a 12 extra", 9, "Name", "", 12},
        {"ui_keyboard_new 11 Name N/A 3", 11, "Name", "", 3},
        {"ui_keyboard_new 8 Name n/a 3", 8, "Name", "n/a", 3},
        {"ui_keyboard_new 13 T x -5", 13, "T", "x", 0},
        {"ui_keyboard_new 14", 14, "MENU_CLAN_NAME", "", 5},
        {"ui_keyboard_new 16", 16, "MENU_TWITTER_PASSWORD", "", 128},
    };
    for (const Case &c : cases) {
        Console(c.command);
        EXPECT_EQ(c.type, uiKeyboard.keyboardType) << c.command;
        EXPECT_TRUE(uiKeyboard.keyboardActive) << c.command;
        EXPECT_EQ(c.maxLength, uiKeyboard.maxLength) << c.command;
        // The length is that of the starting text even when the limit is smaller: type 13 starts
        // with x, so it is 1 with a limit of 0.
        EXPECT_EQ(static_cast<int>(std::strlen(c.text)), uiKeyboard.textLength) << c.command;
        EXPECT_NE(std::string::npos, Dvar("ui_keyboardtitle").find(c.title)) << c.command;
        EXPECT_EQ(c.text, Dvar("ui_keyboard_dvar_edit")) << c.command;
        EXPECT_TRUE(IsOpen("popmenu_ui_keyboard_text")) << c.command;
    }
    // Type 2 starts from the stored address, not from an empty field.
    SetDvar("ui_email_address", "me@example.org");
    Console("ui_keyboard_new 2");
    EXPECT_EQ(2, uiKeyboard.keyboardType) << "a second keyboard replaces the open one";
    EXPECT_EQ("me@example.org", Dvar("ui_keyboard_dvar_edit"));
    EXPECT_EQ(64, uiKeyboard.maxLength);
}

// The theater's film names: "demo_keyboard" sets up the request and opens keyboard type 1 with it.
TEST_F(UiKeyboardTest, TheDemoSystemsRequestGivesTypeOneItsTitleAndLimit)
{
    if (!Cmd_FindCommand("demo_keyboard"))
        Demo_RegisterCommands();
    int limits[2] = {};
    const char *modes[] = {"filmName", "filmDesc"};
    for (int i = 0; i < 2; ++i) {
        Console(std::string("demo_keyboard ") + modes[i]);
        EXPECT_EQ(1, uiKeyboard.keyboardType) << modes[i];
        // The expected values come from the theater's request itself, so the test holds whatever
        // limits and titles that request picks.
        EXPECT_EQ(Demo_GetKeyboardMaxLength(), uiKeyboard.maxLength) << modes[i];
        EXPECT_EQ(Demo_GetKeyboardTitle(), Dvar("ui_keyboardtitle")) << modes[i];
        EXPECT_EQ("", Dvar("ui_keyboard_dvar_edit")) << modes[i];
        EXPECT_TRUE(IsOpen("popmenu_ui_keyboard_text")) << modes[i];
        limits[i] = uiKeyboard.maxLength;
    }
    EXPECT_LT(limits[0], limits[1]) << "a name is shorter than a description";
    Console("ui_keyboard_cancel");
    Demo_ResetKeyboard();
}

// Type 1 hands its text to the theater, accepted or refused: the theater shows its own error.
TEST_F(UiKeyboardTest, TypeOneHandsItsTextOrItsErrorToTheTheater)
{
    if (!Cmd_FindCommand("demo_keyboard"))
        Demo_RegisterCommands();
    Console("demo_keyboard filmName");
    SetDvar("ui_keyboard_dvar_edit", "Rooftop run");
    Console("ui_keyboard_complete");
    EXPECT_STREQ("Rooftop run", LiveFileShare_GetPendingName());
    EXPECT_EQ(0, uiKeyboard.keyboardType);

    // Emptied first so that the message checked below can only come from this refusal.
    com_errorMessage[0] = 0;
    Console("demo_keyboard filmName");
    // The semicolon goes in through the dvar call, as in a console line it would split the command
    // in two.
    SetDvar("ui_keyboard_dvar_edit", "bad;name");
    Console("ui_keyboard_complete");
    // Type 1 reports its error here, where type 7 puts the same message in ui_errorMessage.
    EXPECT_STREQ("MENU_INVALIDCHARS", com_errorMessage);
    EXPECT_STREQ("Rooftop run", LiveFileShare_GetPendingName()) << "a refused text names nothing";
    EXPECT_STREQ("", Demo_GetKeyboardTitle()) << "the theater's request is over";
    EXPECT_EQ(0, uiKeyboard.keyboardType);
    LiveFileShare_SetPendingName("");
    com_errorMessage[0] = 0;
    Demo_ResetKeyboard();
}

TEST_F(UiKeyboardTest, WrongCommandsPrintAndOpenNothing)
{
    EnginePrintCapture prints;
    // A type with one more word fits neither the short form nor the one with title, text and size,
    // so it gives the usage text just as a missing type does.
    Console("ui_keyboard_new 2 extra");
    Console("ui_keyboard_new");
    EXPECT_EQ(2, prints.Count("Usage: ui_keyboard_new <type>\n OR \n ui_keyboard_new <type> <title> <defaultString> "
                              "<size>\n OR \n type specific\n"));
    for (const char *type : {"0", "18", "-3"})
        Console(std::string("ui_keyboard_new ") + type);
    EXPECT_TRUE(prints.Saw("Unsupported keyboard type 0.\n"));
    EXPECT_TRUE(prints.Saw("Unsupported keyboard type 18.\n"));
    EXPECT_TRUE(prints.Saw("Unsupported keyboard type -3.\n"));
    // Refused commands must stop before they change any keyboard state; type 0 means that no
    // keyboard is open.
    EXPECT_EQ(0, uiKeyboard.keyboardType);
    EXPECT_FALSE(IsOpen("popmenu_ui_keyboard_text"));
}

TEST_F(UiKeyboardTest, CompletionChecksCharactersAndForgetsPasswords)
{
    struct Case {
        const char *open;
        const char *typed;
        const char *error; // "" when accepted
    };
    // Type 7 refuses a semicolon, while types 6 and 15 let control characters through. Type 3
    // accepts an empty text.
    const Case cases[] = {
        {"ui_keyboard_new 7 T x 20", "bad;text", "MENU_INVALIDCHARS"},
        {"ui_keyboard_new 7 T x 20", "fine text", ""},
        {"ui_keyboard_new 6", "pass\x01word", ""},
        {"ui_keyboard_new 15", "user\x02", ""},
        {"ui_keyboard_new 3", "", ""},
    };
    for (const Case &c : cases) {
        // Cleared for each case, or an accepted text would still show the refusal before it.
        SetDvar("ui_errorMessage", "");
        Console(c.open);
        SetDvar("ui_keyboard_dvar_edit", c.typed);
        Console("ui_keyboard_complete");
        // A refused text closes the keyboard as well; it isn't left open for another try.
        EXPECT_EQ(0, uiKeyboard.keyboardType) << c.open;
        EXPECT_FALSE(uiKeyboard.keyboardActive) << c.open;
        EXPECT_EQ(c.error, Dvar("ui_errorMessage")) << c.open << " " << c.typed;
    }
    // The password keyboards leave nothing in the edit dvar, completed or cancelled.
    for (const char *open : {"ui_keyboard_new 6", "ui_keyboard_new 16"}) {
        for (const char *end : {"ui_keyboard_complete", "ui_keyboard_cancel"}) {
            Console(open);
            SetDvar("ui_keyboard_dvar_edit", "secret");
            Console(end);
            EXPECT_EQ("", Dvar("ui_keyboard_dvar_edit")) << open << " " << end;
        }
    }
    // An ordinary keyboard leaves its text in the dvar when cancelled, so the clearing above
    // belongs to the password types.
    Console("ui_keyboard_new 7 T x 20");
    SetDvar("ui_keyboard_dvar_edit", "kept");
    Console("ui_keyboard_cancel");
    EXPECT_EQ("kept", Dvar("ui_keyboard_dvar_edit"));
    EXPECT_EQ(0, uiKeyboard.keyboardType);
}

TEST_F(UiKeyboardTest, EmailAddressRules)
{
    struct Case {
        const char *address;
        bool valid;
    };
    // Quotes must enclose a whole piece between dots: a."quoted".b passes, while "q"x and a"b"
    // fail. Inside them a space or an escaped quote is allowed, but a tab is not. The domain needs
    // a dot between two names, so user@example fails, yet a single dot at its end is accepted.
    const Case cases[] = {
        {"user@example.com", true},
        {"first.last@example.co.uk", true},
        {"user@example.com.", true},
        {"\"with space\"@example.com", true},
        {"\"esc\\\"aped\"@example.com", true},
        {"a.\"quoted\".b@example.com", true},
        {"\"q\"x@example.com", false},
        {"a\"b\"@example.com", false},
        {"\"never closes@example.com", false},
        {"user@example", false},
        {"user.@example.com", false},
        {"@example.com", false},
        {"user@", false},
        {"user@.example.com", false},
        {"user@example..com", false},
        {"", false},
        {"no at sign", false},
        {"sp ace@example.com", false},
        {"user@exa(mple.com", false},
        {"us,er@example.com", false},
        {"user@exa\xc3\xa9mple.com", false},
        {"\"tab\there\"@example.com", false},
        {"a@b@c.com", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.valid, UI_IsValidEmailAddress(c.address)) << c.address;
    EXPECT_FALSE(UI_IsValidEmailAddress(nullptr));

    SetDvar("ui_email_address", "user@example.com");
    Console("ui_keyboard_checkvalidemail");
    EXPECT_TRUE(IsOpen("email_accepted"));
    EXPECT_EQ("user@example.com", std::string(uiKeyboard.lastEmail));
    // A rejected address leaves lastEmail at the last accepted one.
    SetDvar("ui_email_address", "user@example");
    Console("ui_keyboard_checkvalidemail");
    EXPECT_TRUE(IsOpen("email_rejected"));
    EXPECT_EQ("user@example.com", std::string(uiKeyboard.lastEmail));
}

// The clan-tag keyboard writes the tag, then the client rewrites it from the online clan name,
// which this program never has.
TEST_F(UiKeyboardTest, ClanTagKeyboardEndsWithTheOnlineClanName)
{
    const ddlDef_t *ddl = StatsDdlTest_Install();
    // The buffer must have the size the definition gives, and DDL_InitBuffer prepares it before it
    // is handed over as the stats of client 0.
    std::vector<uint8_t> stats(static_cast<size_t>(DDL_GetBufferSize(ddl)), 0);
    DDL_InitBuffer(stats.data(), static_cast<int>(stats.size()), ddl);
    ASSERT_TRUE(LiveStorage_SetStats(0, stats.data(), static_cast<int>(stats.size())));
    ddlState_t root;
    ddlState_t clanName{};
    ASSERT_TRUE(LiveStats_GetStatsDDLState(&root));
    ASSERT_TRUE(DDL_MoveToPath(&root, &clanName, 2, "clanTagStats", "clanName"));
    // Written first so that the empty name at the end can't be just an untouched buffer, and
    // before the version is read, so that this write isn't taken for the keyboard's own.
    ASSERT_TRUE(LiveStats_SetClanTagText(0, "OLD"));
    const int version = g_statsVersion;
    Console("ui_keyboard_new 14");
    SetDvar("ui_keyboard_dvar_edit", "ABC");
    Console("ui_keyboard_complete");
    EXPECT_EQ("", std::string(DDL_GetString(&clanName, LiveStorage_GetStatsBuffer(0, STATS_LOCATION_NORMAL))));
    EXPECT_NE(version, g_statsVersion) << "the tag was written";
    EXPECT_EQ(KEYBOARD_TYPE_NONE, uiKeyboard.keyboardType);
    // The stats are global, so they are cleared here to keep this buffer's contents out of later
    // tests.
    LiveStorage_ClearStats(0);
}
