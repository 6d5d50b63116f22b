#include "physics/phys_services_core.h"

void Phys_RunToTime(int time)
{
}
