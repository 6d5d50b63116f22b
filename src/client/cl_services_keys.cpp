/*
 * Answers key queries with constants: no name resolves and no key is down.
 */
#include "client/cl_services_keys.h"

int Key_StringToKeynum(int, const char *)
{
    return -1;
}

bool Key_IsDown(int, int)
{
    return false;
}
