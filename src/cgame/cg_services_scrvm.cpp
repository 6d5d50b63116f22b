/*
 * Stands in for the client script hooks: field writes report false, field reads do nothing and
 * each method lookup gives null.
 */
#include "cgame/cg_services_scrvm.h"

bool CScr_SetEntityFieldValue(unsigned int, int, int, unsigned int)
{
    return false;
}

void CScr_GetEntityFieldValue(unsigned int, int, int, unsigned int)
{
}

BuiltinMethod CScr_GetMethod(const char **, int *, int *, int *)
{
    return nullptr;
}
