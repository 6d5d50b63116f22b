/*
 * Gives the menu removal call an empty body, so it changes nothing.
 */
#include "ui/ui_services_assets.h"

void UI_RemoveOpenMenu(MenuDef *)
{
}
