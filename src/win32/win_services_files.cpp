#include "win32/win_services_files.h"

#include "universal/q_shared.h"
#include "win32/win_shared.h"

// No minidump handler is installed here, so dumps stay off.
static bool sys_dumpsEnabled;
static char s_dumpFolder[260];

bool Sys_AreDumpsEnabled()
{
    return sys_dumpsEnabled;
}

void Sys_SetDumpFolder(const char *folder)
{
    Sys_CreatePath(folder);
    I_strlcpy(s_dumpFolder, folder, sizeof(s_dumpFolder));
}
