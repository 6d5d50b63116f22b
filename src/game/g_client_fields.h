#pragma once
// The fields of the player entity that game-type scripts read and write ("sessionstate",
// "score", "pers", ...): one table of typed members of game_client_t, with a setter or getter
// of its own where a plain typed access does not do. The entity-field code dispatches a field id
// with the client-field bits to Scr_SetClientField / Scr_GetClientField.
#include <cstdint>

#include "game/g_local.h"

enum : unsigned int {
    CLIENT_FIELD_COUNT = 52,
    // The id bits of a client field among the entity's fields (row index | these bits).
    CLIENT_FIELD_ID_BITS = 0x6000,
};

enum clientFieldType_t : int {
    CF_INT = 0,
    CF_TIME = 3,
    CF_STRING = 4,
    CF_SPECIAL = 5,
    CF_ENTITY = 7,
    CF_OBJECT = 16,
    CF_BIT = 19,
};

struct client_field_t;
using ClientFieldSetter = void (*)(game_client_t *client, const client_field_t *field);
using ClientFieldGetter = void (*)(game_client_t *client, const client_field_t *field);

struct client_field_t {
    const char *name;
    int32_t ofs;
    int32_t size;
    clientFieldType_t type;
    uint32_t mask;
    ClientFieldSetter setter;
    ClientFieldGetter getter;
};

extern const client_field_t clientFields[CLIENT_FIELD_COUNT + 1];

// Registers every row as a field of the entity class (script start).
void GScr_AddClientFields();
// The script's value (argument 0) into field index of the client; getters push the value.
void Scr_SetClientField(game_client_t *client, int index);
void Scr_GetClientField(game_client_t *client, int index);

// Scoreboard column types by name (0 when none) and their names.
int G_GetScoreboardColumnTypeIndex(const char *name);
const char *G_GetScoreboardColumnTypeName(int type);
