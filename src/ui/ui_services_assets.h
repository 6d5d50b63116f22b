#pragma once
// What the asset registry asks of the menu system: no menu is ever open in the dedicated server.
#include "database/db_assettypes.h"

void UI_RemoveOpenMenu(MenuDef *menu);
