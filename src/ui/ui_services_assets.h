#pragma once
// What the asset registry asks of the menu system when a menu asset is freed.
#include "database/db_assettypes.h"

// Takes the menu off the open-menu stack (no events: its zone is going) and out of the registry.
void UI_RemoveOpenMenu(MenuDef *menu);
