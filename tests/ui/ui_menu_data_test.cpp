// The menus' game-type script list and material aliases, read from the loose game folder.
#include "ui/ui_menu_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/cl_loose_files_test_support.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_error.h"
#include "support/engine_env.h"

namespace {

class UiGameTypeScriptsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EngineEnv_ClearPendingError();
        g_uiGameTypeScripts = {};
        files.Stop();
    }
    static const UiGameTypeScript *Find(const char *name)
    {
        for (int i = 0; i < g_uiGameTypeScripts.count; ++i) {
            if (!std::strcmp(g_uiGameTypeScripts.entries[i].internalName, name))
                return &g_uiGameTypeScripts.entries[i];
        }
        return nullptr;
    }

    ClientLooseFiles files;
};

TEST_F(UiGameTypeScriptsTest, EachScriptOfTheFolderIsAnEntryNamedByItsDescriptionFile)
{
    files.Start();
    files.fs.Write("main/maps/mp/gametypes/_callbacksetup.gsc", "");
    files.fs.Write("main/maps/mp/gametypes/dm.gsc", "");
    files.fs.Write("main/maps/mp/gametypes/dm.txt", "\"Deathmatch\" DM \"Everyone alone\"");
    files.fs.Write("main/maps/mp/gametypes/tdm.gsc", "");
    UI_LoadGameTypeScripts();
    // The three entries are the fixed empty one, dm and tdm. A script whose name begins with an
    // underscore is not listed.
    ASSERT_EQ(3, g_uiGameTypeScripts.count);
    EXPECT_EQ(3, g_uiGameTypeScripts.feederCount);
    EXPECT_STREQ("", g_uiGameTypeScripts.entries[0].displayName) << "the fixed first entry";
    EXPECT_EQ(nullptr, Find("_callbacksetup"));
    const UiGameTypeScript *dm = Find("dm");
    const UiGameTypeScript *tdm = Find("tdm");
    ASSERT_TRUE(dm && tdm);
    EXPECT_STREQ("Deathmatch", dm->displayName);
    EXPECT_STREQ("", dm->secondName) << "the folder listing reads the display name alone";
    EXPECT_STREQ("", dm->description);
    // There is no tdm.txt, so the script's own name serves as its display name.
    EXPECT_STREQ("tdm", tdm->displayName);
    EXPECT_STREQ("", tdm->description);
}

// One character that is not blank is enough, so " a" passes while "  " fails. A single reserved
// character, control character or byte outside ASCII refuses the whole text, wherever it stands.
TEST(UiValidText, RefusesEmptyBlankAndReservedCharacters)
{
    struct Case {
        const char *text;
        bool valid;
    } const cases[] = {
        {"", false},         {"  ", false},      {"a;b", false},     {" a", true},       {"Clan", true},
        {"a\"b", false},     {"50%", false},     {"a@b", false},     {"a\\b", false},   {"^1red", false},
        {"{x}", false},      {"tab\there", false}, {"del\x7f", false}, {"\xe9t\xe9", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.valid, UI_IsValidText(c.text)) << c.text;
}

// Game data without a game type is reported and the list keeps only its fixed first entry: the
// client goes on.
TEST_F(UiGameTypeScriptsTest, TheListStopsWhenFullAndAnEmptyFolderIsReported)
{
    files.Start();
    files.fs.Write("main/maps/mp/gametypes/_only.gsc", "");
    {
        EnginePrintCapture empty;
        // The lambda must return normally: an empty folder is printed as a message and does not
        // raise an engine error.
        EXPECT_FALSE(EngineEnv_Raises([] { UI_LoadGameTypeScripts(); }));
        EXPECT_EQ(1, empty.Count("No game type scripts found in maps/mp/gametypes folder\n"));
        EXPECT_EQ(1, g_uiGameTypeScripts.count);
    }

    // The fixed first entry counts toward the limit, so one script fewer than
    // UI_MAX_GAMETYPE_SCRIPTS fits and this many files must overflow the list.
    for (int i = 0; i < UI_MAX_GAMETYPE_SCRIPTS + 2; ++i)
        files.fs.Write("main/maps/mp/gametypes/g" + std::to_string(i) + ".gsc", "");
    EnginePrintCapture prints;
    UI_LoadGameTypeScripts();
    EXPECT_EQ(UI_MAX_GAMETYPE_SCRIPTS, g_uiGameTypeScripts.count);
    EXPECT_EQ(1, prints.Count("Too many game type scripts found! Only loading the first 31\n"));
}

// Run-time materials over a default one, so that every named material exists as a default copy.
class UiMaterialAliasesTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_files.Start();
        m_default.info.name = "$default";
        int slot;
        // False means the name is not in the hash yet. The call has still set slot to the place
        // where Material_AddToHash must put it.
        ASSERT_FALSE(Material_FindHashIndex("$default", &slot));
        Material_AddToHash(&m_default, slot);
        rgp.defaultMaterial = &m_default;
    }
    void TearDown() override
    {
        EngineEnv_ClearPendingError();
        RendererTest::TearDown();
        m_files.Stop();
    }
    // Registering an unknown name makes a default copy under that name, so the result alone does
    // not tell whether an alias exists. The tests compare the pointers of two names, or check that
    // the material carries the very name asked for.
    static Material *Find(const char *name) { return Material_Register(name, 3, false, 0); }

    ClientLooseFiles m_files;
    Material m_default{};
};

TEST_F(UiMaterialAliasesTest, EachLineMakesItsMaterialKnownAsDollarKey)
{
    // The text mixes both line endings, an upper-case key, a third column, a blank line, a line
    // without a key and a last line without a line end.
    m_files.fs.Write("main/ui/aliases.csv", "Panel,ui/panel_bg\r\nbutton,ui/button,ignored\n\n,skipped\nlast,ui/last");
    UI_LoadMaterialAliases("ui/aliases.csv");
    EXPECT_EQ(Find("$panel"), Find("ui/panel_bg"));
    EXPECT_EQ(Find("$button"), Find("ui/button"));
    EXPECT_EQ(Find("$last"), Find("ui/last"));
    EXPECT_STREQ("$ignored", Find("$ignored")->info.name) << "no alias: a default copy of its own";
    EXPECT_STREQ("$skipped", Find("$skipped")->info.name);
}

TEST_F(UiMaterialAliasesTest, LongKeysAndMissingValuesAreDropErrors)
{
    // The limit itself is already too long: a key of 255 characters is refused and one of 254 is
    // accepted.
    const std::string longest(UI_ALIAS_KEY_LIMIT - 1, 'k');
    const std::string tooLong(UI_ALIAS_KEY_LIMIT, 'k');
    m_files.fs.Write("main/fits.csv", longest + ",ui/long");
    m_files.fs.Write("main/long.csv", "a,ui/a\n" + tooLong + ",ui/long");
    m_files.fs.Write("main/lonely.csv", "a,ui/a\nlonely\nb,ui/b");
    UI_LoadMaterialAliases("fits.csv");
    // The dollar sign counts toward the 63 characters, so 62 of the key's letters remain in the
    // alias.
    EXPECT_EQ(Find(("$" + longest).substr(0, 63).c_str()), Find("ui/long")) << "the alias is cut to 63";

    struct Case {
        const char *file;
        std::string message;
    };
    const Case cases[] = {
        {"long.csv", "key '" + tooLong + "' is 255 > 255 characters long"},
        {"lonely.csv", "key 'lonely' missing value in 'lonely.csv'\n"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(EngineEnv_Raises([&] { UI_LoadMaterialAliases(c.file); })) << c.file;
        EXPECT_EQ(ERR_DROP, com_errorCode);
        EXPECT_EQ(c.message, com_errorMessage);
        // The pending error is cleared before the next file is loaded, so each case sees its own
        // code and message.
        EngineEnv_ClearPendingError();
    }
    EXPECT_EQ(Find("$a"), Find("ui/a")) << "lines before the error stay";
    // The line for b follows the faulty one and was not reached, so $b is a default copy of its
    // own.
    EXPECT_STREQ("$b", Find("$b")->info.name);

    EnginePrintCapture prints;
    UI_LoadMaterialAliases("");
    UI_LoadMaterialAliases("nothere.csv");
    // A count of one for two calls shows that the empty file name is passed over without a
    // warning.
    EXPECT_EQ(1, prints.Count("Could not find")) << prints.Text();
    EXPECT_TRUE(prints.Saw("WARNING: Could not find 'nothere.csv'.\n"));
}

} // namespace
