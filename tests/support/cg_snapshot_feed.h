#pragma once
// Snapshots a test hands the client game in place of the client's store: numbered from 1 in
// the order they are added; the newest is the one the client reports.
#include <memory>
#include <vector>

#include "cgame/cg_snapshot.h"

class CgSnapshotFeed {
public:
    CgSnapshotFeed();
    ~CgSnapshotFeed();
    CgSnapshotFeed(const CgSnapshotFeed &) = delete;
    CgSnapshotFeed &operator=(const CgSnapshotFeed &) = delete;

    // An active snapshot of the local player (client 0) at that server time; it becomes the
    // newest.
    snapshot_t &Add(int serverTime);
    // An entity of the snapshot, standing at the origin.
    entity_state_t &AddEntity(snapshot_t &snapshot, int number, int eType, float x = 0.0f);
    client_state_t &AddClient(snapshot_t &snapshot, int clientIndex, int team, int place);
    // What the client reports as its newest snapshot (by default the last one added).
    void SetLatest(int number) { m_latest = number; }
    int Latest() const { return m_latest; }
    // A snapshot the client lost.
    void Drop(int number) { m_dropped.push_back(number); }

private:
    static int GetSnapshot(int localClientNum, int number, snapshot_t *snapshot);
    static void GetCurrentSnapshotNumber(int localClientNum, int *number, int *serverTime);

    std::vector<std::unique_ptr<snapshot_t>> m_snapshots;
    std::vector<int> m_dropped;
    int m_latest = 0;
};
