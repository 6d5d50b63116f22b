/*
 * Does nothing, whatever the elapsed time passed in.
 */
#include "physics/phys_services_xdoll.h"

void XDoll_Update(int msec)
{
}
