#pragma once
// What the UI zone reset asks of the menu system.

// Closes every registered menu at once.
void UI_CloseAllMenus(int localClientNum);
