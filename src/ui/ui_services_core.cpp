/*
 * Gives the error path its menu answers where no menu runs: popups do nothing, the menus never
 * count as started, and the clan tag question is passed on.
 */
#include "ui/ui_services_core.h"

#include <cstring>

#include "ui/ui_text.h"

void UI_OpenPopupWithText(int, const char *, const char *, const char *, int)
{
}

bool UI_IsStarted()
{
    return false;
}

bool UI_IsRestrictedClanTag(const char *tag)
{
    return UI_IsReservedClanTag(tag);
}
