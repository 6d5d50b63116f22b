#pragma once
// Menus for the menu tests: the UI context, keyword tables and string pool up, on a hunk mark
// that TearDown returns to; menu text parsed from memory or from a temporary game folder.
#include <string>

#include "support/files_test_support.h"
#include "ui/ui_menu_def.h"

// The menu list and two menu files of the shared fixture: "main" (its onOpen sets the dvar
// "menu_fixture_opened" to 1 and opens "second") and "second" (priority 1).
extern const char *const kMenuFixtureList;
extern const char *const kMenuFixtureMainFile;
extern const char *const kMenuFixtureSecondFile;
// Writes ui/fixture.txt, ui/main.menu and ui/second.menu below the folder.
void MenuFixture_WriteGameFolder(const FilesTempDir &folder);

class MenuTestEnv {
public:
    // Core, hunk, menu runtime and string pool; remembers the hunk's low mark.
    void SetUp();
    // Empties the registry and the stack, frees the sources and returns to the mark.
    void TearDown();
    // Parses menu text into a fresh load record.
    MenuList *Parse(const std::string &text);

private:
    int m_hunkMark = 0;
};
