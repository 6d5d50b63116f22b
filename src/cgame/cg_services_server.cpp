#include "cgame/cg_services_server.h"

void AimAssist_RegisterDvars()
{
}
