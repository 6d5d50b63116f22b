#include "qcommon/com_services_dobj.h"

DObj *Com_GetServerDObj(int entnum)
{
    return nullptr;
}
