/*
 * Fills a client-game snapshot in two steps: the decoded message gives the header, player state
 * and entities, and the server's live state gives the clients and match state. Both steps append
 * at the list's current count, so the target starts with empty lists, and the second step has to
 * run before the server moves on to another frame.
 */
#include "support/cg_peer_snapshot.h"

#include "game/g_client_state.h"
#include "game/g_main.h"
#include "server/server.h"

void CgPeerSnapshot_Convert(const testclient::Snapshot &from, snapshot_t &to,
                            const std::function<bool(const entity_state_t &)> &keep)
{
    to.snapFlags = from.flags;
    to.serverTime = from.serverTime;
    to.physicsTime = from.physicsTime;
    to.ps = from.playerState;
    for (int number : from.entities) {
        const auto state = from.entityStates.find(number);
        // keep is tested before it is called, because calling an empty std::function throws.
        if (state == from.entityStates.end() || (keep && !keep(state->second)))
            continue;
        if (to.numEntities < SNAPSHOT_MAX_ENTITIES)
            to.entities[to.numEntities++] = state->second;
    }
}

void CgPeerSnapshot_AddServerClients(snapshot_t &to)
{
    for (int i = 0; i < svs.clientCount && to.numClients < SNAPSHOT_MAX_CLIENTS; ++i) {
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        to.clients[to.numClients] = *G_GetClientState(i);
        to.clients[to.numClients++].clientIndex = i;
    }
    to.matchState = *G_GetMatchState();
}
