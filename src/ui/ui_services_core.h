#pragma once
// What the error path asks of the menus; no menu is loaded in the dedicated server.

// Opens menu number `menu` for a local client (1 = the main menu).
void UI_SetActiveMenu(int localClientNum, int menu);
// True once the menus have started.
bool UI_IsStarted();

// Clan tags reserved for the studio: "vqz3", or three characters that read as "Vrn".
bool UI_IsRestrictedClanTag(const char *tag);
