#include "qcommon/com_services_core.h"

bool GDT_RunPendingCommands()
{
    return true;
}
