#include "cgame_mp/cg_services_consolecmds_mp.h"

#include <cstring>

#include "ui/ui_active.h"

// The quick-message menu is the only UI menu name the client game opens.
bool UI_OpenMenuByUIMenuName(int localClientNum, const char *name)
{
    if (!name || std::strcmp(name, "UIMENU_WM_QUICKMESSAGE") != 0)
        return false;
    UI_OpenMenu(localClientNum, "quickmessage");
    return true;
}
