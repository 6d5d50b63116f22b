#include "ui/ui_services_core.h"

void UI_SetActiveMenu(int localClientNum, int menu)
{
}

bool UI_IsStarted()
{
    return false;
}
