#pragma once
// What the asset registry asks of the engine core for key-value-pair assets: their pairs are
// registered under the loading zone and removed with it. No pair is looked up in this build.
#include "database/db_assettypes.h"

void Com_AddKeyValuePairs(KeyValuePairs *pairs, int zoneIndex);
void Com_RemoveKeyValuePairs(KeyValuePairs *pairs);
// The next value of key in a zone's pairs after *cursor (null starts); false at the end.
bool KeyValuePairs_GetNext(const char *key, const char *zoneName, const char **cursor);

// The map-load profiler's named scopes, as the asset lookup's wait uses them. No map load is
// profiled here.

void Com_ProfileMapLoad_BeginScope(const char *name);
void Com_ProfileMapLoad_EndScope();
