#include "qcommon/com_keyvaluepairs.h"

#include "database/db_zones.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"

KeyValuePairs *g_keyValuePairs[KEYVALUEPAIRS_ZONE_COUNT];
int g_keyValuePairsLastAddedZone = -1;

static const char *KeyValuePairs_Name(const KeyValuePairs *asset)
{
    return asset->name ? asset->name : "";
}

static int KeyValuePairs_FindZone(const KeyValuePairs *asset)
{
    for (int zoneIndex = 0; zoneIndex < KEYVALUEPAIRS_ZONE_COUNT; ++zoneIndex) {
        if (g_keyValuePairs[zoneIndex] == asset)
            return zoneIndex;
    }
    return -1;
}

void KeyValuePairs_Add(KeyValuePairs *asset, int zoneIndex)
{
    ASSERT_MSG(static_cast<unsigned>(zoneIndex) < static_cast<unsigned>(KEYVALUEPAIRS_ZONE_COUNT),
               "zoneIndex doesn't index ARRAY_COUNT( g_keyValuePairs )\n\t%i not in [0, %i)", zoneIndex,
               KEYVALUEPAIRS_ZONE_COUNT);
    ASSERT(asset);
    if (static_cast<unsigned>(zoneIndex) >= static_cast<unsigned>(KEYVALUEPAIRS_ZONE_COUNT) || !asset)
        return;
    // Both refusals come from the zone's contents: two pair assets in one zone, or a zone whose
    // asset of the same name stands behind another zone's and shares its record.
    const int holder = KeyValuePairs_FindZone(asset);
    if (g_keyValuePairs[zoneIndex] || holder >= 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM,
                         "Ignoring key/value pairs '%s' of zone '%s': zone '%s' already holds key/value pairs\n",
                         KeyValuePairs_Name(asset), DB_GetZoneName(zoneIndex),
                         DB_GetZoneName(holder >= 0 ? holder : zoneIndex));
        return;
    }
    g_keyValuePairs[zoneIndex] = asset;
    g_keyValuePairsLastAddedZone = zoneIndex;
}

void KeyValuePairs_Remove(KeyValuePairs *asset)
{
    const int zoneIndex = KeyValuePairs_FindZone(asset);
    if (zoneIndex < 0) {
        // A refused asset, or one that an overriding zone brought and never registered.
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "KeyValuePair already removed, or was never added\n");
        return;
    }
    g_keyValuePairs[zoneIndex] = nullptr;
    if (g_keyValuePairsLastAddedZone == zoneIndex)
        g_keyValuePairsLastAddedZone = -1;
}

// The entry index of the next match after the cursor in one zone's asset, -1 when none. With a
// cursor, the search goes on after the last entry holding that value, so that entries sharing
// one text can never send a walk round in a circle.
static int KeyValuePairs_NextInZone(const KeyValuePairs *asset, int keyHash, int namespaceHash, const char *cursor)
{
    if (!asset->keyValuePairs)
        return -1;
    const KeyValuePair *pairs = asset->keyValuePairs;
    int first = 0;
    if (cursor) {
        int cursorAt = -1;
        for (int i = 0; i < asset->numVariables; ++i) {
            if (pairs[i].keyHash == keyHash && pairs[i].namespaceHash == namespaceHash && pairs[i].value == cursor)
                cursorAt = i;
        }
        if (cursorAt < 0)
            return -1;
        first = cursorAt + 1;
    }
    for (int i = first; i < asset->numVariables; ++i) {
        if (pairs[i].keyHash == keyHash && pairs[i].namespaceHash == namespaceHash && pairs[i].value &&
            pairs[i].value != cursor)
            return i;
    }
    return -1;
}

bool KeyValuePairs_GetNext(const char *key, const char *keyNamespace, const char **cursor)
{
    ASSERT(key);
    ASSERT(cursor);
    const int keyHash = Com_HashKey(key, KEYVALUEPAIRS_HASH_MAX_CHARS);
    const int namespaceHash = Com_HashKey(keyNamespace ? keyNamespace : "GLOBAL", KEYVALUEPAIRS_HASH_MAX_CHARS);
    for (int zoneIndex = 0; zoneIndex < KEYVALUEPAIRS_ZONE_COUNT; ++zoneIndex) {
        const KeyValuePairs *asset = g_keyValuePairs[zoneIndex];
        if (!asset)
            continue;
        const int found = KeyValuePairs_NextInZone(asset, keyHash, namespaceHash, *cursor);
        if (found >= 0) {
            *cursor = asset->keyValuePairs[found].value;
            return true;
        }
    }
    *cursor = nullptr;
    return false;
}
