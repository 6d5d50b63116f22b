#include "cgame/cg_services_physics.h"

#include "cgame/cg_main.h"

// The physics world is stepped by the main frame with the server's time; a second step here with
// the client game's clock, which runs behind it, would take the world back and run it twice. So
// the client frame's step stays off.
bool CG_IsClientGameInitialised(int localClientNum)
{
    (void)localClientNum;
    return false;
}

int CG_GetClientGameTime(int localClientNum)
{
    return localClientNum == 0 ? CG_GetLocalClientTime(localClientNum) : 0;
}
