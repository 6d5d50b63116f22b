#include "ik/ik_services_server.h"

void IK_Update(int time, int localClientNum, int flags)
{
}
