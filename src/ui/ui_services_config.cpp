/*
 * Gives the close-all call an empty body, so it changes nothing.
 */
#include "ui/ui_services_config.h"

void UI_CloseAllMenus(int localClientNum)
{
}
