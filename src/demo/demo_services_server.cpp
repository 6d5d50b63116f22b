#include "demo/demo_services_server.h"

void Demo_AddServerCommandBytes(int clientNum, int bytes)
{
}
