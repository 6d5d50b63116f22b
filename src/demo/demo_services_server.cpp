/*
 * Empty bodies: calls to these three recording hooks do nothing.
 */
#include "demo/demo_services_server.h"

void Demo_PostStreamStatsForRound(int)
{
}

void Demo_AddServerCommandBytes(int clientNum, int bytes)
{
}

void Demo_SetServerUpload(int bytesSent, int budget)
{
}

