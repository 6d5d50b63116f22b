#include "client/cl_services_sockets.h"

#include "client/client.h"

void CL_RebuildKeyBindings(int localClientNum)
{
    // The dedicated server loads no key bindings, so there is nothing to rebuild.
}
