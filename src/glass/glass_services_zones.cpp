/*
 * Both calls return at once, so they may come in either order.
 */
#include "glass/glass_services_zones.h"

void DynEnt_ClientRefreshAfterGumpLoad()
{
}

void DynEnt_ClientRefreshAfterGumpFlush()
{
}
