#pragma once
// What the collision map asks of the server game before it exists: the entity parser that reads
// the map's entity text block by block into spawn variables.
#include <cstdint>

enum : int {
    MAX_SPAWN_VARS = 64,
    MAX_SPAWN_VARS_CHARS = 2048,
};

// One parsed entity block.
struct SpawnVar {
    bool spawnVarsValid;
    int32_t numSpawnVars;
    const char *spawnVars[MAX_SPAWN_VARS][2]; // key, value
    int32_t numSpawnVarChars;
    char spawnVarChars[MAX_SPAWN_VARS_CHARS];
};

// The next "{ key value ... }" block of the entity text; false at its end. Malformed text is a
// drop error.
bool G_ParseSpawnVars(SpawnVar *spawnVar);
// The value of a key (case-insensitive), or the default; whether the key was present.
bool SpawnVar_GetString(const SpawnVar *spawnVar, const char *key, const char *defaultString, const char **out);
void G_SetEntityParsePoint(const char *text);
// The parse point back at the start of the map's entity text.
void G_ResetEntityParsePoint();
const char *G_GetEntityParsePoint();
