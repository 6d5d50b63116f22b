#include "cgame/cg_services_netfields.h"

void CG_DebugTextPrintf(const char *fmt, ...)
{
    // The client game never draws in the dedicated server, so the text has nowhere to go.
}
