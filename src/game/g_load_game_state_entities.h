#pragma once
// The sections of a migrated game state's history up to the sentients, in reading order: the
// player corpses, the entities with the free-entity list rebuilt after them, the actors and the
// sentients.
struct SaveGame;

void G_LoadHistoryPlayerCorpses(SaveGame *save);
void G_LoadHistoryEntities(SaveGame *save);
// Chains the unused entities past the reserved ones up to the level's entity count.
void G_RebuildFreeEntityList();
// Once every section is read: the records the entities name are in use.
void G_CheckHistoryRecords();
// Links the loaded entities that were linked on the old host into this server's world.
void G_RelinkHistoryEntities();
// After a refused history: cuts what a shutdown could not free soundly.
void G_ReleaseRefusedHistory();
void G_LoadHistoryActors(SaveGame *save);
void G_LoadHistorySentients(SaveGame *save);
