#include "ui/ui_services_core.h"

#include <cstring>

#include "universal/q_shared.h"

void UI_SetActiveMenu(int localClientNum, int menu)
{
}

void UI_OpenPopupWithText(int, const char *, const char *, const char *, int)
{
}

bool UI_IsStarted()
{
    return false;
}

// The look-alikes a tag may use at each position of "Vrn".
static bool UI_ReadsAs(char c, const char *lookAlikes)
{
    return c && std::strchr(lookAlikes, c) != nullptr;
}

bool UI_IsRestrictedClanTag(const char *tag)
{
    if (!I_stricmp(tag, "vqz3"))
        return true;
    return std::strlen(tag) == 3 && UI_ReadsAs(tag[0], "vV") && UI_ReadsAs(tag[1], "rR") && UI_ReadsAs(tag[2], "nN");
}
