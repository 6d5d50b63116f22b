#pragma once
// What the UI zone reset asks of the menu system: UI_CloseAllMenus closes every open menu and
// sets the active menu to none.
#include "ui/ui_active.h"
