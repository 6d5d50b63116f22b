#include "live/live_services_netproto.h"

void Live_XNADDRToString(const uint8_t *xnaddr, int xnaddrSize, char *buffer, int bufferSize)
{
    // Without an online session the address has no readable form.
    if (buffer && bufferSize > 0)
        buffer[0] = 0;
}
