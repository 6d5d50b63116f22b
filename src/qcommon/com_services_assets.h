#pragma once
// What the asset registry asks of the engine core for key-value-pair assets: their pairs are
// registered under the loading zone and removed with it. No pair is looked up in this build.
#include "database/db_assettypes.h"

void Com_AddKeyValuePairs(KeyValuePairs *pairs, int zoneIndex);
void Com_RemoveKeyValuePairs(KeyValuePairs *pairs);
// The next value of key in a zone's pairs after *cursor (null starts); false at the end.
bool KeyValuePairs_GetNext(const char *key, const char *zoneName, const char **cursor);

// The map-load profiler's scopes, which the asset lookup's wait opens, are the profiler's own.
#include "qcommon/com_profilemapload.h"
