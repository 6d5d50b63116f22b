/*
 * Formats the path without adding a dot: "common" and ".ff" end in "zone/dedicated/common.ff".
 */
#include "database/db_services_loc.h"

#include "universal/q_shared.h"
#include "win32/win_shared.h"

void DB_BuildZoneFilePath(const char *name, const char *extension, int size, char *out)
{
    I_snprintf(out, size, "%s/zone/%s/%s%s", Sys_GetExeDirectory(), "dedicated", name, extension);
}
