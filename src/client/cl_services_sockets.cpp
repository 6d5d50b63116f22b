#include "client/cl_services_sockets.h"

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time)
{
    // No key catcher or binding is up in the dedicated server: the key goes nowhere.
}

void CL_CharEvent(int localClientNum, int key)
{
    // No console field or chat line takes typed characters in the dedicated server.
}

void CL_RebuildKeyBindings(int localClientNum)
{
    // The dedicated server loads no key bindings, so there is nothing to rebuild.
}
