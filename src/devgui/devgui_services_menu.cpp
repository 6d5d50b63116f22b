/*
 * Answers the menu query with a constant, reading no state.
 */
#include "devgui/devgui_services_menu.h"

bool DevGui_IsActive()
{
    return false;
}
