#pragma once
// The spawn variables of one entity block of the map's entity text, and the parser that reads
// the text block by block (the collision loader and the level-editor link read it too).
#include <cstdint>
#include <functional>

enum : int {
    MAX_SPAWN_VARS = 64,
    MAX_SPAWN_VARS_CHARS = 2048,
};

// One parsed entity block.
struct SpawnVar {
    bool spawnVarsValid; // true once a block was parsed completely
    int32_t numSpawnVars;
    const char *spawnVars[MAX_SPAWN_VARS][2]; // key, value: into spawnVarChars
    int32_t numSpawnVarChars;
    char spawnVarChars[MAX_SPAWN_VARS_CHARS];
};

// The next "{ key value ... }" block; false when the text is exhausted. Malformed text is a drop
// error. The map's entity text reaches the game only through this entry point.
bool G_ParseSpawnVars(SpawnVar *spawnVar);
// The value of a key (case-insensitive), or the default; whether the key was present.
bool SpawnVar_GetString(const SpawnVar *spawnVar, const char *key, const char *defaultString, const char **out);
// The key's number read from its text (the default text's when missing); whether the key was
// present. A float that is not finite is refused (SpawnVar_RefuseValue) and read as 0.
bool SpawnVar_GetInt(const SpawnVar *spawnVar, const char *key, const char *defaultString, int *out);
bool SpawnVar_GetFloat(const SpawnVar *spawnVar, const char *key, const char *defaultString, float *out);
// One value of the block's key as a float or a vector (missing components 0), for readers that
// walk the block's pairs; one that is not finite is refused and read as 0.
float SpawnVar_ParseFloat(const SpawnVar *spawnVar, const char *key, const char *value);
void SpawnVar_ParseVector(const SpawnVar *spawnVar, const char *key, const char *value, float out[3]);
// The drop error for a value of the block that its users cannot take, naming the key, the value,
// the block's class and target name (the block may be null) and why.
void SpawnVar_RefuseValue(const SpawnVar *spawnVar, const char *key, const char *value, const char *reason);
// The parse point at the start of the map's entity text (the addon text may follow it).
void G_ResetEntityParsePoint();
// Each entity block of the map's entity text, from its start, with its class name ("" when it
// has none); the parse point is rewound afterwards.
void G_ForEachMapEntityBlock(const std::function<void(const SpawnVar *spawnVar, const char *classname)> &fn);
const char *G_GetEntityParsePoint();
// Parsing goes on in another text; the addon text does not follow it.
void G_SetEntityParsePoint(const char *text);
