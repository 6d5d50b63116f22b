#pragma once
// What the level-zone code and the asset-editor live update ask of the asset database beyond
// the start-up requests: the common zone's pre-load step and the asset-name check.
#include "database/db_services_cmd.h"

// Prepares the common zone's load (fast files only).
void DB_PreloadCommonZone();
// The common zone of the current session mode ("common_mp" or "common_zm").
const char *DB_GetCommonZoneName();
// The name names a registered asset of the type (not empty, fits the asset names).
bool DB_IsXAssetNameValid(XAssetType type, const char *name);
