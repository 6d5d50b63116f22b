#pragma once
// The zone manager's batch state, the gump slots and the developer-side asset logs as the
// registry's lookup and the zone memory statistics use them, before those parts exist. No batch
// is queued here beyond the zones counted in g_loadingZoneCount, no gump is ever loaded and no
// zone source is being recorded.
#include "database/db_registry.h"

// All zones of the last batch are linked: every queued file has been read and the overrides it
// postponed have been applied.
bool DB_AreAssetsLinked();
// The database thread has finished reading its batch.
bool DB_IsDatabaseBatchDone();
// Links the batch on the main thread: applies the postponed overrides.
void DB_PostLoadXZone();

// Gump slots the heaps are divided into, and the sum of the eight blocks' slot sizes.
int DB_GetGumpSlotCount();
int DB_GetGumpSlotSizeTotal();

// The zone-source recorder hears of every lookup; nothing is recorded here.
void DB_ZoneSourceOnFind(const XAssetEntry *entry, XAssetType type, const char *name);
// The log of assets replaced by defaults ("missingasset.csv"); nothing is written here.
void DB_LogMissingAsset(XAssetType type, const char *name);
