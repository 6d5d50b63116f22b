/*
 * Sets up three kinds of map entity from their spawn variables and ranks the connected clients for
 * the scoreboard. The volume and light spawners free their entity when the map data cannot serve
 * it, so it may be gone after the call. A light takes its number from the spawn variables and the
 * rest from that record in comWorld, packed into the data words of its state. Ranking rebuilds
 * level.sortedClients from level.clients, sorts it with one comparison, then writes the resulting
 * places back into the clients.
 */
#include "game/g_misc.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_state.h"
#include "game/g_spawn.h"
#include "game/g_team.h"
#include "game/g_utils.h"
#include "qcommon/com_bsp.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

enum : int {
    FL_INFO_VOLUME = 0x2,
    FL_PRIMARY_LIGHT = 0x1000,
    SCOREBOARD_COLUMN_SCORE = 2,
    SCOREBOARD_COLUMN_KDRATIO = 12,
};

void SP_info_notnull(game_entity_t *ent, const SpawnVar *spawnVar)
{
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
}

void SP_info_volume(game_entity_t *ent, const SpawnVar *spawnVar)
{
    if (!SV_SetBrushModel(ent)) {
        Com_PrintError(CON_CHANNEL_ERROR, "Killing info_volume at (%f %f %f) because the brush model is invalid.\n",
                       ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        G_FreeEntity(ent);
        return;
    }
    ent->flags |= FL_INFO_VOLUME;
    // Cleared after the brush model is set and before the link, so no content mask matches the
    // volume.
    ent->r.contents = 0;
    ent->r.svFlags = SVF_NOCLIENT;
    SV_LinkEntity(ent);
}

// Lights

static uint8_t G_ColorByte(float value)
{
    // Adding a half makes the cast round to nearest: 0.5 gives 128. The clamp catches 1.0, which
    // reaches 255.5, and negative input.
    return static_cast<uint8_t>(std::clamp(value * 255.0f + 0.5f, 0.0f, 255.0f));
}

// The map's light record holds its colour, its direction and its origin in that order.
static void G_SetPrimaryLightState(game_entity_t *ent, const ComPrimaryLight *light)
{
    vec3_t color;
    // The colour's scale travels apart from the bytes, since a light brighter than 1 would be cut
    // off by the byte clamp.
    const float intensity = ColorNormalize(light->vecC, color);
    int32_t *data = ent->s.lerp.u.anonymous.data;
    // Colour (1, 0.5, 0) with type 2 packs to 0x020080FF: red in the lowest byte, type in the
    // highest.
    data[PRIMARY_LIGHT_COLOR_WORD] = static_cast<int32_t>(
        static_cast<uint32_t>(G_ColorByte(color[0])) | static_cast<uint32_t>(G_ColorByte(color[1])) << 8 |
        static_cast<uint32_t>(G_ColorByte(color[2])) << 16 | static_cast<uint32_t>(light->type) << 24);
    // The words are integers, so floats go in by bit pattern and a reader must cast the bits back,
    // not convert the value.
    data[PRIMARY_LIGHT_INTENSITY_WORD] = std::bit_cast<int32_t>(intensity);
    data[PRIMARY_LIGHT_RADIUS_WORD] = std::bit_cast<int32_t>(light->radius);
    data[PRIMARY_LIGHT_COS_OUTER_WORD] = std::bit_cast<int32_t>(light->coneCosOuter);
    data[PRIMARY_LIGHT_COS_INNER_WORD] = std::bit_cast<int32_t>(light->coneCosInner);
}

void SP_light(game_entity_t *ent, const SpawnVar *spawnVar)
{
    ASSERT(spawnVar->spawnVarsValid);
    const char *text;
    SpawnVar_GetString(spawnVar, "pl#", "0", &text);
    const int number = std::atoi(text);
    SpawnVar_GetString(spawnVar, "spawnflags", "0", &text);
    const int spawnflags = std::atoi(text);
    // Only lights scripts may change are entities; a number the map has no light for is refused.
    if (!(spawnflags & LIGHT_SPAWNFLAG_SCRIPTABLE) || number < 0 ||
        static_cast<uint32_t>(number) >= comWorld.primaryLightCount || number > 0xFFFF) {
        G_FreeEntity(ent);
        return;
    }
    const ComPrimaryLight *light = &comWorld.primaryLights[number];
    // The range check above keeps this cast from losing bits.
    ent->s.index = static_cast<uint16_t>(number);
    G_SetPrimaryLightState(ent, light);
    vec3_t backward;
    Vec3Negate(light->vecA, backward);
    vec3_t angles;
    Vec3ToAngles(backward, angles);
    G_SetEntityAngles(ent, angles);
    G_SetEntityOrigin(ent, light->vecB);
    // A cube of half-size radius around the origin, set before the link so that the entity is
    // filed under the light's whole reach.
    Vec3Set(ent->r.mins, -light->radius, -light->radius, -light->radius);
    Vec3Set(ent->r.maxs, light->radius, light->radius, light->radius);
    ent->s.eType = ET_PRIMARY_LIGHT;
    ASSERT(!ent->r.contents);
    ent->flags |= FL_PRIMARY_LIGHT;
    ent->handler = ENT_HANDLER_PRIMARY_LIGHT;
    SV_LinkEntity(ent);
}

// Sorted clients

static bool G_ClientSortsLast(int clientNum)
{
    return svs.clients[clientNum].header.state == CS_RECONNECTING ||
           level.clients[clientNum].sess.connected == CON_CONNECTING;
}

static float G_ClientSortValue(const game_client_t *client)
{
    // Zero deaths count as one, so 5 kills without a death sort as 5, and 6 kills with 4 deaths as
    // 1.5.
    const clientScore_t *score = &client->sess.cs.score;
    switch (level.matchState.unarchivedState.scoreboardColumnTypes[0]) {
    case SCOREBOARD_COLUMN_SCORE:
        return static_cast<float>(score->score);
    case SCOREBOARD_COLUMN_KDRATIO:
        return static_cast<float>(score->kills) / static_cast<float>(score->deaths ? score->deaths : 1);
    default:
        return static_cast<float>(score->scoreboardColumns[0]);
    }
}

// True when a sorts before b.
static bool G_SortClientsBefore(int a, int b)
{
    // Tests run from strongest to weakest: connecting clients last, then spectators, then the
    // column value, then fewer deaths.
    const bool lastA = G_ClientSortsLast(a);
    if (lastA != G_ClientSortsLast(b))
        return !lastA;
    const game_client_t *ca = &level.clients[a];
    const game_client_t *cb = &level.clients[b];
    const bool spectatorA = ca->sess.cs.team == TEAM_SPECTATOR;
    const bool spectatorB = cb->sess.cs.team == TEAM_SPECTATOR;
    if (spectatorA != spectatorB)
        return !spectatorA;
    // Two spectators are equal, which the sort needs answered with false in both directions.
    if (spectatorA)
        return false;
    const float valueA = G_ClientSortValue(ca);
    const float valueB = G_ClientSortValue(cb);
    if (valueA != valueB)
        return valueA > valueB;
    return ca->sess.cs.score.deaths < cb->sess.cs.score.deaths;
}

void G_CalculateSortedClients()
{
    level.numConnectedClients = 0;
    level.numVotingClients = 0;
    for (int i = 0; i < level.maxclients; ++i) {
        const game_client_t *client = &level.clients[i];
        if (client->sess.connected == CON_DISCONNECTED)
            continue;
        level.sortedClients[level.numConnectedClients++] = i;
        // A client still connecting gets a place in the list but no vote.
        if (client->sess.connected == CON_CONNECTED && client->sess.cs.team != TEAM_SPECTATOR)
            ++level.numVotingClients;
    }
    // The list was filled in client number order and the sort is stable, so full ties stay in that
    // order.
    std::stable_sort(level.sortedClients, level.sortedClients + level.numConnectedClients, G_SortClientsBefore);
    // Places start at 1 and are never shared: two tied clients get neighbouring places.
    for (int i = 0; i < level.numConnectedClients; ++i)
        level.clients[level.sortedClients[i]].sess.cs.score.place = i + 1;
    level.sortedClientsValid = 1;
}

int G_GetSavePersist()
{
    return level.savePersist;
}

void G_SetSavePersist(int savePersist)
{
    level.savePersist = savePersist;
}

bool G_DebugPrintTimePrefix(int clientNum)
{
    // Asked for every player's moves each frame, on the server and client sides' threads.
    static thread_local DvarLookup s_debug{"g_debugPlayerAnimScript"};
    const dvar_t *debugDvar = Dvar_FindCached(&s_debug);
    // A missing dvar prints nothing.
    if (!debugDvar || !BG_IsServerState() || Dvar_GetInt(debugDvar) != clientNum)
        return false;
    Com_Printf(CON_CHANNEL_ANIM, "(%i) ", level.time);
    return true;
}
