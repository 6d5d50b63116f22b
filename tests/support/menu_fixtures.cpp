/*
 * Holds the menu sources shared by tests and brings the menu runtime up and down around each test.
 * SetUp has to run before Parse, and TearDown ends the life of what was loaded in between. Parse
 * takes text straight from memory, while MenuFixture_WriteGameFolder puts the same kind of text on
 * disk for tests that load by path.
 */
#include "support/menu_fixtures.h"

#include "ui/ui_localvars.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_menus.h"
#include "ui/ui_precomp.h"
#include "universal/com_hunk.h"

// The two paths must match the names MenuFixture_WriteGameFolder writes below main_shared.
const char *const kMenuFixtureList = "// the fixture's menus\n"
                                     "{\n"
                                     "  loadMenu { \"ui/main.menu\" \"ui/second.menu\" }\n"
                                     "}\n";

// The whole menu sits inside #ifdef PC, so it exists only for a parser that defines PC.
const char *const kMenuFixtureMainFile = "#ifdef PC\n"
                                         "menuDef\n"
                                         "{\n"
                                         "  name \"Main\"\n"
                                         "  rect 0 0 640 480\n"
                                         "  priority 2\n"
                                         "  onOpen { setdvar menu_fixture_opened 1; open second }\n"
                                         "  itemDef { name \"title\" type 1 text \"MENU_TITLE\" rect 10 20 100 30 }\n"
                                         "}\n"
                                         "#endif\n";

const char *const kMenuFixtureSecondFile = "menuDef\n"
                                           "{\n"
                                           "  name second\n"
                                           "  priority 1\n"
                                           "  onClose { setdvar menu_fixture_closed 1 }\n"
                                           "}\n";

void MenuFixture_WriteGameFolder(const FilesTempDir &folder)
{
    folder.Write("main_shared/ui/fixture.txt", kMenuFixtureList);
    folder.Write("main_shared/ui/main.menu", kMenuFixtureMainFile);
    folder.Write("main_shared/ui/second.menu", kMenuFixtureSecondFile);
}

void MenuTestEnv::SetUp()
{
    FilesTest_InitBase();
    FilesTest_EnsureHunk();
    // Taken once the hunk exists and before the menus start, so that low allocations made from
    // here on lie above the mark.
    m_hunkMark = Hunk_GetMarkLow();
    Menus_Init(&uiInfoArray);
    String_Init();
    // Local variables left by an earlier test would otherwise show up in this one.
    if (UILocalVarContext *context = UILocalVars_GetContext(0))
        UILocalVars_Clear(context);
}

void MenuTestEnv::TearDown()
{
    // The menus and sources are let go first and the hunk is rewound last, because menu data may
    // sit above the mark until then.
    Menus_Shutdown(&uiInfoArray);
    Source_FreeAll();
    String_Init();
    UILocalVars_Shutdown();
    Hunk_ClearToMarkLow(m_hunkMark);
}

// The load record is opened before the parse so the menus have a list to go into. The list is
// returned whatever the text held, so tests must inspect it.
MenuList *MenuTestEnv::Parse(const std::string &text)
{
    MenuList *list = UI_BeginMenuLoad("test");
    UI_ParseMenuText("test.menu", text.c_str(), static_cast<int>(text.size()), 0);
    return list;
}
