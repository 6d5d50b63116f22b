#include "game/g_antilag.h"

#include <cmath>
#include <cstring>

#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/sv_antilag.h"
#include "server/sv_world.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

constexpr int MAX_REWIND_MSEC = 400;
constexpr int MIN_REWIND_MSEC = 50;

bool IsPlaying(const game_entity_t *ent)
{
    return ent->r.inuse && ent->client && ent->client->sess.connected == CON_CONNECTED &&
           ent->client->sess.sessionState == SESS_STATE_PLAYING;
}

} // namespace

void G_AntiLagRewindClientPos(int gameTime, antilagClientStore *store)
{
    std::memset(store, 0, sizeof(*store));
    if (!g_antilag || !Dvar_GetBool(g_antilag))
        return;
    // The time comes from the client's command: a time at or before the start rewinds nothing.
    if (gameTime <= 0)
        return;
    const int target = std::max(gameTime, level.time - MAX_REWIND_MSEC);
    if (level.time - target <= MIN_REWIND_MSEC)
        return;
    vec3_t origins[MAX_CLIENTS];
    vec3_t angles[MAX_CLIENTS];
    bool found[MAX_CLIENTS] = {};
    if (!SV_GetClientPositionsAtTime(target, origins, angles, found))
        return;
    for (int i = 0; i < level.maxclients && i < MAX_GENTITY_CLIENTS; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!found[i] || !IsPlaying(ent))
            continue;
        Vec3Copy(ent->r.currentOrigin, store->realClientPositions[i]);
        Vec3Copy(ent->r.currentAngles, store->realClientAngles[i]);
        Vec3Copy(origins[i], ent->r.currentOrigin);
        Vec3Copy(angles[i], ent->r.currentAngles);
        SV_LinkEntity(ent);
        store->clientMoved[i] = true;
    }
}

void G_AntiLagRestoreClientPos(const antilagClientStore *store)
{
    for (int i = 0; i < MAX_GENTITY_CLIENTS; ++i) {
        if (!store->clientMoved[i])
            continue;
        game_entity_t *ent = &g_entities[i];
        Vec3Copy(store->realClientPositions[i], ent->r.currentOrigin);
        Vec3Copy(store->realClientAngles[i], ent->r.currentAngles);
        SV_LinkEntity(ent);
    }
}
