#pragma once
// Key/value pairs by zone: each loaded zone may carry one key/value-pairs asset, and values are
// looked up by key and namespace across the loaded zones in zone order.
#include "database/db_assettypes.h"

enum : int {
    KEYVALUEPAIRS_ZONE_COUNT = 65,
    KEYVALUEPAIRS_HASH_MAX_CHARS = 64,
};

// Registers a zone's asset as its zone loads. A second asset in the same zone, or an asset that
// another zone already holds, is refused with a warning: both come from zone data.
void KeyValuePairs_Add(KeyValuePairs *asset, int zoneIndex);
// Forgets the asset as its zone unloads; an asset that no zone holds is reported and ignored.
void KeyValuePairs_Remove(KeyValuePairs *asset);
// The next value of key in keyNamespace (null: "GLOBAL") after *cursor (null starts). A cursor
// only continues within the zone that returned it. False, with *cursor null, at the end.
bool KeyValuePairs_GetNext(const char *key, const char *keyNamespace, const char **cursor);

// The asset each zone index holds (null: none) and the zone that added one last (-1: none or
// removed since).
extern KeyValuePairs *g_keyValuePairs[KEYVALUEPAIRS_ZONE_COUNT];
extern int g_keyValuePairsLastAddedZone;
