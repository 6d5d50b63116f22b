#include "ddl/ddl_services_startup.h"

void DDL_Init()
{
    // The definitions come from fast files; none is loaded yet.
}
