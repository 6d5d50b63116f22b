#include "ik/ik_services_startup.h"

void IK_Init()
{
    // No character is posed before a map loads.
}
