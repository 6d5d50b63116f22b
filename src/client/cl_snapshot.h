#pragma once
// The snapshot of a server message: match state, player state, entities, clients, actors, glass
// and the performance block, delta-coded against an acknowledged snapshot (or the last baseline
// snapshot), read into the active record's rings and its snapshot ring.
#include "qcommon/msg.h"

enum : int {
    SNAPFLAG_BASELINE_SNAP = 0x10,
};

// A snapshot that cannot be decoded is discarded and, where the stream can no longer be
// trusted, marks msg overflowed.
void CL_ParseSnapshot(int localClientNum, msg_t *msg);

// The ring slot of a running counter (a stale frame of an earlier connection may name any
// number, even a negative one).
int CL_RingSlot(int counter, int count);
// Whether the items starting at `start` are still in a ring whose counter is at `counter`, with
// room for `incoming` new ones that must not overwrite them.
bool CL_RingStillHolds(int counter, int start, int count, int incoming);
