#pragma once
// The life of the clip map: loading it for a map (from the BSP or from the asset database),
// merging an addon entity set's brush models, the filtered entity text the server game parses,
// the per-thread trace data after every load, the map's rope counters for the game, and the
// refusal to unload collision that is still in use.
#include "qcommon/cm_local.h"
#include "universal/q_parse.h"

struct SpawnVar;

extern AddonMapEnts *g_addonMapEnts;

// Loads the collision of a map (nothing is reloaded for the map already in use) and marks it in
// use; the checksum stored with the clip map.
void CM_LoadMap(const char *name, uint32_t *checksum);
void CM_Shutdown();
// The quit and restart paths: forgets the map's collision and world.
void CM_Unload();
// The quit and restart paths' reset of the quiet flag; the clip map keeps none (its loads print
// nothing to silence), so there is nothing to clear.
void CM_ResetQuiet();
// The asset database's check before it unloads "col_map_mp" (fast files only): fatal while in use.
void CM_UnloadCheck();
// The renderer's quit with fast files: forgets the entity data the map's scripts read. A map
// still in use keeps it; CM_Unload releases it with the map.
void CM_ReleaseScriptData();
void CM_LoadAddonMapEnts(const char *name);
// The map's entity text without the entities only the map compiler and the client use.
MapEnts *CMod_LoadEntityString(const char *mapname, const char *text, int size);
bool CMod_IsFilteredEntity(const SpawnVar *spawnVar);
void CM_InitThreadData(int threadContext);
void CM_InitAllThreadData();
// G_InitGame and ShutdownGame: the rope system's counters of the map's ropes.
void CM_InitMapRopeCounts();
void CM_ResetMapConstraints();

// A parse session over an entity text while it lives, ended also when a parse error unwinds.
struct EntityParseSession {
    explicit EntityParseSession(const char *name) { Com_BeginParseSession(name); }
    ~EntityParseSession() { Com_EndParseSession(); }
    EntityParseSession(const EntityParseSession &) = delete;
    EntityParseSession &operator=(const EntityParseSession &) = delete;
};
