#include "ui/ui_services_assets.h"

void UI_RemoveOpenMenu(menuDef_t *)
{
}
