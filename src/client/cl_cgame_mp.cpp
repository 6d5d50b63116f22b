#include "client/cl_cgame_mp.h"

#include <cstdint>
#include <cstring>

#include "cgame/cg_snapshot.h"
#include "client/cl_snapshot.h"
#include "client/client.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"

enum : int {
    // Slots the snapshot does not fill, so a reader of them shows.
    UNFILLED_SLOT_FILL = 0xAA,
};

int CL_GetSnapshot(int localClientNum, int snapshotNumber, snapshot_t *snapshot)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    if (!cl || !cl->snapshots)
        return 0;
    if (snapshotNumber > cl->snap.messageNum) {
        Com_Error(ERR_DROP, "\x15"
                            "CL_GetSnapshot: snapshotNumber > cl->snapshot.messageNum");
        return 0;
    }
    if (static_cast<int64_t>(cl->snap.messageNum) - snapshotNumber >= cl->snapshotCount)
        return 0;
    const clSnapshot_t *clSnap = &cl->snapshots[snapshotNumber & cl->snapshotMask];
    if (!clSnap->valid || clSnap->messageNum != snapshotNumber)
        return 0;
    if (!CL_RingStillHolds(cl->parseEntitiesNum, clSnap->parseEntitiesNum, cl->parseEntityCount, 1) ||
        !CL_RingStillHolds(cl->parseClientsNum, clSnap->parseClientsNum, cl->parseClientCount, 1) ||
        !CL_RingStillHolds(cl->parseActorsNum, clSnap->parseActorsNum, cl->parseActorCount, 1) ||
        !CL_RingStillHolds(cl->parseMatchStatesNum, clSnap->parseMatchStateNum, cl->matchStateCount, 1))
        return 0;

    snapshot->snapFlags = clSnap->snapFlags;
    snapshot->serverCommandSequence = clSnap->serverCommandNum;
    snapshot->ping = clSnap->ping;
    snapshot->serverTime = clSnap->serverTime;
    snapshot->physicsTime = clSnap->serverTimeWord;
    std::memcpy(&snapshot->ps, &clSnap->ps, sizeof(snapshot->ps));
    std::memcpy(&snapshot->matchState, &cl->matchStates[CL_RingSlot(clSnap->parseMatchStateNum, cl->matchStateCount)],
                sizeof(snapshot->matchState));

    int count = clSnap->numEntities;
    if (count > MAX_SNAPSHOT_ENTITIES) {
        Com_DPrintf(CON_CHANNEL_CLIENT, "CL_GetSnapshot: truncated %i entities to %i\n", count,
                    MAX_SNAPSHOT_ENTITIES);
        count = MAX_SNAPSHOT_ENTITIES;
    }
    const bool baseline = (clSnap->snapFlags & SNAPFLAG_BASELINE_SNAP) != 0;
    // A baseline snapshot's entities are the no-delta store, which holds no more than it read.
    if (baseline && count > cls.nextNoDeltaEntity)
        count = cls.nextNoDeltaEntity;
    if (count < 0)
        count = 0;
    for (int i = 0; i < count; ++i) {
        const entity_state_t *from =
            baseline ? &cls.noDeltaEntities[i]
                     : &cl->parseEntities[CL_RingSlot(clSnap->parseEntitiesNum + i, cl->parseEntityCount)];
        std::memcpy(&snapshot->entities[i], from, sizeof(snapshot->entities[i]));
    }
    snapshot->numEntities = count;

    std::memset(snapshot->clients, UNFILLED_SLOT_FILL, sizeof(snapshot->clients));
    int clientCount = clSnap->numClients < MAX_SNAPSHOT_CLIENTS ? clSnap->numClients : MAX_SNAPSHOT_CLIENTS;
    if (clientCount < 0)
        clientCount = 0;
    for (int i = 0; i < clientCount; ++i)
        std::memcpy(&snapshot->clients[i],
                    &cl->parseClients[CL_RingSlot(clSnap->parseClientsNum + i, cl->parseClientCount)],
                    sizeof(snapshot->clients[i]));
    snapshot->numClients = clientCount;

    std::memset(snapshot->actors, UNFILLED_SLOT_FILL, sizeof(snapshot->actors));
    int actorCount = clSnap->numActors < MAX_SNAPSHOT_ACTORS ? clSnap->numActors : MAX_SNAPSHOT_ACTORS;
    if (actorCount < 0)
        actorCount = 0;
    for (int i = 0; i < actorCount; ++i)
        std::memcpy(&snapshot->actors[i],
                    &cl->parseActors[CL_RingSlot(clSnap->parseActorsNum + i, cl->parseActorCount)],
                    sizeof(snapshot->actors[i]));
    snapshot->numActors = actorCount;
    return 1;
}

void CL_GetCurrentSnapshotNumber(int localClientNum, int *snapshotNumber, int *serverTime)
{
    const ClientActive *cl = CL_GetLocalClientGlobals(localClientNum);
    *snapshotNumber = cl ? cl->snap.messageNum : 0;
    *serverTime = cl ? cl->snap.serverTime : 0;
}
