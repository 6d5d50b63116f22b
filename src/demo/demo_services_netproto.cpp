#include "demo/demo_services_netproto.h"

void Demo_AddPacketStatistics(const netchan_t *chan, int size, bool fragment)
{
    // No demo is being recorded, so the statistics are never active.
}
