#include "qcommon/net_services_startup.h"

void ReliableMsg_Init()
{
    // No reliable message is kept yet, so there are no records to clear.
}
