/*
 * Gives the hook an empty body so that its callers link.
 */
#include "live/live_client_map.h"

void Live_OnClientMapStart()
{
}
