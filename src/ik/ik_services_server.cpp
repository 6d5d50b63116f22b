/*
 * Answers the game frame without IK: an update does nothing.
 */
#include "ik/ik_services_server.h"

void IK_Update(int time, int localClientNum, int flags)
{
}

bool IK_GetPitchSetting()
{
    return false;
}
