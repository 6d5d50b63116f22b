#include "client/cl_services_sockets.h"

#include "client/client.h"
#include "ui/ui_input.h"

// Until the client's key layer exists, keys and typed characters reach the menus while the
// menus hold the keys (catcher bit 8); else they go nowhere. The dedicated server never raises
// that bit.
static bool CL_MenusTakeKeys(int localClientNum)
{
    return (CL_GetLocalClientState(localClientNum)->keyCatchers & 8u) != 0;
}

void CL_KeyEvent(int localClientNum, int key, int down, unsigned int time)
{
    (void)time;
    if (CL_MenusTakeKeys(localClientNum))
        UI_KeyEvent(localClientNum, key, down != 0);
}

void CL_CharEvent(int localClientNum, int key)
{
    if (CL_MenusTakeKeys(localClientNum))
        UI_KeyEvent(localClientNum, (key & 0xFF) | UI_KEY_CHAR_BIT, true);
}

void CL_RebuildKeyBindings(int localClientNum)
{
    // The dedicated server loads no key bindings, so there is nothing to rebuild.
}
