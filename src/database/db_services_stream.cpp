#include "database/db_services_stream.h"

#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_sessionmode.h"

void DB_PreloadCommonZone()
{
    // No fast file is read in this build, so there is nothing to prepare.
}

const char *DB_GetCommonZoneName()
{
    return Com_SessionMode_IsZombiesGame() ? "common_zm" : "common_mp";
}

bool DB_IsXAssetNameValid(XAssetType type, const char *name)
{
    return name && *name && strlen(name) < 64 && DB_XAssetExists(type, name);
}
