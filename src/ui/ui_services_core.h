#pragma once
// What the error path asks of the menus; no menu is loaded in the dedicated server.
#include "ui/ui_active.h"

// Opens a popup menu with a localized title and text and a value for the menu.
void UI_OpenPopupWithText(int localClientNum, const char *menuName, const char *titleReference,
                          const char *textReference, int value);
// True once the menus have started.
bool UI_IsStarted();

// The server's name for UI_IsReservedClanTag.
bool UI_IsRestrictedClanTag(const char *tag);
