/*
 * Holds one shared record; the reset value-initializes it, zeroing the integer too.
 */
#include "client/cl_services_uivis.h"

ClUiVisibilityStandIn g_clUiVisibilityStandIn;

void CL_ResetUiVisibilityStandIn()
{
    g_clUiVisibilityStandIn = ClUiVisibilityStandIn{};
}
