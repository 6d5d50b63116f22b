#include "server/sv_services_stream.h"

void SV_WaitServer()
{
    // The server thread runs no frame before the server exists, so nothing is in flight.
}
