/*
 * Holds the owner-draw answers in one record, filled during static initialization.
 */
#include "ui/ui_services_ownerdraw.h"

UiOwnerDrawStandIn g_uiOwnerDrawStandIn;

void UI_ResetOwnerDrawStandIn()
{
    g_uiOwnerDrawStandIn = {};
    // Clearing leaves this pointer null, so it is set afterwards.
    g_uiOwnerDrawStandIn.lobbyStatus = "";
}

static const bool s_reset = (UI_ResetOwnerDrawStandIn(), true);
