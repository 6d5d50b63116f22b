#pragma once
// What the UI zone reset asks of the menu system before it exists; no menu is open here.

void UI_CloseAllMenus(int localClientNum);
