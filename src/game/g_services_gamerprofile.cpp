/*
 * Answers profile queries without any stored profile. The typed getters print a warning and give
 * back a zero or an empty string, while the name check and the setters just report false.
 */
#include "game/g_services_gamerprofile.h"

#include <cstring>

#include "ddl/livestats_storage.h"
#include "qcommon/com_print.h"

void GamerProfile_GetCACRoot(cacRoot *root, int controller)
{
    (void)controller;
    // The whole root is zeroed, so a caller's uninitialised record holds no stale pointer
    // afterwards.
    std::memset(root, 0, sizeof(*root));
}

namespace {

void WarnLookupFailed(const char *name)
{
    Com_PrintWarning(CON_CHANNEL_SYSTEM, "profile DDL lookup failed for %s\n", name);
}

} // namespace

bool GamerProfile_IsValidSettingName(const char *)
{
    return false;
}

unsigned int GamerProfile_GetUIntByName(const char *name, int)
{
    WarnLookupFailed(name);
    return 0;
}

float GamerProfile_GetFloatByName(const char *name, int)
{
    WarnLookupFailed(name);
    return 0.0f;
}

const char *GamerProfile_GetStringByName(const char *name, int)
{
    WarnLookupFailed(name);
    return "";
}

int GamerProfile_GetArrayIntByName(const char *name, int, int index)
{
    // Has its own message because the index is part of the failed lookup, as in "name[3]".
    Com_PrintWarning(CON_CHANNEL_SYSTEM, "profile DDL lookup failed for %s[%d]\n", name, index);
    return 0;
}

bool GamerProfile_SetByName(const char *, int, const char *)
{
    // Refuses without a warning, unlike the getters; the return value is the one sign of failure.
    return false;
}

bool GamerProfile_SetArrayByName(const char *, int, int, const char *)
{
    return false;
}
