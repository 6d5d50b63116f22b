#pragma once
// Config-string indices: the game names models, effects, materials, localized texts, rumbles,
// shell shocks and tags to clients by their offset in a range of config strings. Names are added
// in order and never freed during a map; some kinds only while the game starts (the precache
// window), others always. Beside the model range the loaded model of every model index is kept.
#include <cstdint>

#include "game/g_local.h"

struct XModel;

// The game's single config strings.
enum : int {
    CS_SLOW_MOTION = 14,
    CS_VOTE_TIME = 15,
    CS_VOTE_STRING = 16,
    CS_VOTE_YES = 17,
    CS_VOTE_NO = 18,
    CS_GAME_INFO = 21,
    CS_MINIMAP = 1059,
    CS_VISION_NAKED = 1060,
    CS_VISION_NIGHT = 1061,
    CS_SCRIPT_MENUS = 2058,
};

enum : int {
    CS_LOCALIZED_STRINGS = 488,
    MAX_LOCALIZED_STRINGS = 512,
    CS_RUMBLES = 1010,
    MAX_RUMBLES = 48,
    CS_MODELS = 1078,
    MAX_MODELS = 512,
    CS_EFFECT_NAMES = 1590,
    MAX_EFFECT_NAMES = 196,
    CS_EFFECT_TAGS = 1786,
    MAX_EFFECT_TAGS = 256,
    CS_SHELLSHOCKS = 2042,
    MAX_SHELLSHOCKS = 16,
    CS_SERVER_MATERIALS = 2090,
    MAX_SERVER_MATERIALS = 256,
    CS_TAGS = 2625,
    MAX_TAGS = 64,
    CS_PRECACHED_LEADERBOARDS = 2803,
    PRECACHED_LEADERBOARDS_SIZE = 1024,
};

int G_FindConfigstringIndex(const char *name, int start, int max, bool create, const char *label);
int G_LocalizedStringIndex(const char *text);
int G_MaterialIndex(const char *name);
int G_ModelIndex(const char *name);
int G_EffectIndex(const char *name);
int G_ShellShockIndex(const char *name);
int G_RumbleIndex(const char *name);
int G_TagIndex(const char *name);

XModel *G_GetModel(int modelIndex);
// The bounds of the model's hit-trace surfaces; false when it has none.
bool G_GetModelBounds(int modelIndex, vec3_t mins, vec3_t maxs);
// The script string of the model's config string.
unsigned int G_ModelName(int modelIndex);
void G_EntitySetModelIndex(game_entity_t *ent, const char *name);
// The index of a model already in the range, else 0; never adds one.
void G_SetModelIndexIfPrecached(game_entity_t *ent, const char *name);
// Makes an existing index draw another model; clients keep the old name.
void G_OverrideModelIndex(int modelIndex, const char *name);
// The map start forgets the models of the previous map.
void G_ClearModelCache();

// The leaderboard list that the script's "precacheleaderboards" appends to, names separated by
// single spaces, and whether some leaderboard was precached since the clear. An append that would
// not fit the list's 1,023 characters is refused (false) and leaves the list as it was.
void G_ClearPrecachedLeaderboards();
bool G_AppendPrecachedLeaderboards(const char *names);
void G_SetLeaderboardsPrecached();
bool G_LeaderboardsPrecached();
const char *G_GetPrecachedLeaderboards();
void G_PublishPrecachedLeaderboards();
