#pragma once
// The asset registry as localization, string tables and the asset enumeration use it, and the
// zone path of this build.
#include "database/db_registry.h"
#include "database/db_services_cmd.h"

// The path of a zone file of this build: executable folder, "zone", the build's zone folder,
// name and extension.
void DB_BuildZoneFilePath(const char *name, const char *extension, int size, char *out);
