#pragma once
// Menus as a fast file carries them: a menufile asset (a menu list) whose menus follow inline,
// each with a name, a priority and an optional onOpen script of one plain segment.
#include <string>
#include <vector>

#include "support/fastfile_writer.h"

struct ZoneScriptedMenu {
    std::string name;
    int priority = 2;
    std::string onOpen; // "" for none
};

ZoneAsset ZoneAsset_ScriptedMenu(const ZoneScriptedMenu &menu);
ZoneAsset ZoneAsset_MenuList(const std::string &name, const std::vector<ZoneScriptedMenu> &menus);
// The fixture's two menus of support/menu_fixtures.h under the list name "ui/fixture.txt".
ZoneAsset ZoneAsset_FixtureMenuList();
