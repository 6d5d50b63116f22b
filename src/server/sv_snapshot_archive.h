#pragma once
// The last minute of the world: after every send pass one delta-coded archived snapshot of all
// sendable entities, connected clients with their player states, actors and the match state goes
// into a circular buffer indexed by the last 1,200 frames. Frames decode on demand into the cache
// rings; a delta frame decodes its key frame first. Server thread only.
#include <cstdint>

#include "qcommon/msg.h"
#include "server/server.h"

enum : int {
    ARCHIVED_SNAPSHOT_MSG_SIZE = 65536,
    ARCHIVE_FRAMES_PER_SECOND = 20,
};

// Writes this frame's archived snapshot (a key frame also goes into the cache); the send pass
// calls it while the snapshot header is valid.
void SV_WriteArchivedSnapshot(msg_t *msg);
// Forgets the archive and the cache (map spawn and restart). The cached actor counter is reset
// with the others, so a long uptime never runs it into its wrap limit.
void SV_ResetSnapshotArchive();
// Appends the written message to the archive buffer (dropped when it overflowed).
void SV_StoreArchivedSnapshot(msg_t *msg);
// The live player state as archived: false and zeroed while the client is not in play; the
// current HUD elements are left out.
bool SV_GetArchivedPlayerState(int clientNum, player_state_t *ps);
bool SV_IsArchivedDataValid(int start);

// Decodes archived frame n into the cache (or finds it there); null when it cannot be decoded.
// callDepth keeps room in the rings for the frames the recursion may still add.
const cachedSnapshot_t *SV_GetCachedSnapshotInternal(int archivedFrame, int callDepth, bool verbose);
// Whether SV_GetCachedSnapshotInternal with the same arguments would succeed.
bool SV_HasCachedSnapshotInternal(int archivedFrame, int callDepth);
// The cached frame about *offsetMs in the past; *offsetMs becomes the offset obtained (0: none).
const cachedSnapshot_t *SV_GetCachedSnapshot(int *offsetMs);
// How far back in ms the archive can be decoded (also kept in svs).
int SV_GetEarliestArchivedClientInfoTime();

// The records of a cached frame: its index-th entity, client or actor, and its match state.
const archivedEntity_t *SV_GetCachedSnapshotEntity(const cachedSnapshot_t *frame, int index);
const cachedClient_t *SV_GetCachedSnapshotClient(const cachedSnapshot_t *frame, int index);
const actorState_t *SV_GetCachedSnapshotActor(const cachedSnapshot_t *frame, int index);
const match_state_t *SV_GetCachedSnapshotMatchState(const cachedSnapshot_t *frame);

// The size of the archive buffer and of the virtual space its write position wraps in, as the
// start-up sets them before the archive is built.
extern int32_t sv_archivedSnapshotBufferSize;
extern int32_t sv_archivedSnapshotWrapSize;
void SV_SetSnapshotArchiveSizes(int archivedSnapshotBufferSize, int archivedSnapshotWrapSize);
