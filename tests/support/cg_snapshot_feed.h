#pragma once
// Snapshots a test puts in the client's own store (local client 0: its snapshot ring and the
// rings of entities, clients, actors and match states), numbered from 1 in the order they are
// added; the newest is the one the client reports. The client game reads them through the
// client. Needs the local clients allocated (CgHarness does).
#include <memory>
#include <vector>

#include "cgame/cg_snapshot.h"
#include "client/cl_snapshot.h"
#include "client/client.h"

class CgSnapshotFeed;

// The items of one list of a stored snapshot, where the ring holds them.
template <class T> class CgFedList {
public:
    CgFedList(T *ring, int ringSize, const int32_t &start) : m_ring(ring), m_ringSize(ringSize), m_start(start) {}
    T &operator[](int i) const { return m_ring[CL_RingSlot(m_start + i, m_ringSize)]; }

private:
    T *m_ring;
    int m_ringSize;
    const int32_t &m_start;
};

// A snapshot as the client stores it: every field is the stored one, so editing it after Add
// edits what the client hands the client game.
struct CgFedSnapshot {
    CgFedSnapshot(CgSnapshotFeed &feed, ClientActive &cl, clSnapshot_t &stored);
    CgFedSnapshot(const CgFedSnapshot &) = delete;
    // The whole record in place of what is stored.
    CgFedSnapshot &operator=(const snapshot_t &whole);

    CgSnapshotFeed &feed;
    clSnapshot_t &stored;
    int32_t &snapFlags;
    int32_t &ping;
    int32_t &serverTime;
    int32_t &physicsTime;
    player_state_t &ps;
    int32_t &numEntities;
    int32_t &numClients;
    int32_t &numActors;
    CgFedList<entity_state_t> entities;
    CgFedList<client_state_t> clients;
    CgFedList<actorState_t> actors;
    match_state_t &matchState;
    int32_t &serverCommandSequence;
};

class CgSnapshotFeed {
public:
    CgSnapshotFeed();
    ~CgSnapshotFeed();
    CgSnapshotFeed(const CgSnapshotFeed &) = delete;
    CgSnapshotFeed &operator=(const CgSnapshotFeed &) = delete;

    // An active snapshot of the local player (client 0) at that server time; it becomes the
    // newest.
    CgFedSnapshot &Add(int serverTime);
    // An entity of the snapshot, standing at the origin.
    entity_state_t &AddEntity(CgFedSnapshot &snapshot, int number, int eType, float x = 0.0f);
    client_state_t &AddClient(CgFedSnapshot &snapshot, int clientIndex, int team, int place);
    // What the client reports as its newest snapshot (by default the last one added).
    void SetLatest(int number);
    int Latest() const { return m_latest; }
    // A snapshot the client lost.
    void Drop(int number);
    // Snapshots the client never received: the next one added is numbered that many later.
    void Skip(int count) { m_number += count; }

private:
    friend struct CgFedSnapshot;
    struct Placed {
        clSnapshot_t *entities = nullptr;
        clSnapshot_t *clients = nullptr;
        clSnapshot_t *actors = nullptr;
    };
    ClientActive &Client() const;
    void Clear();
    void Close();
    void ShowLatest();
    void Assign(CgFedSnapshot &snapshot, const snapshot_t &whole);

    std::vector<std::unique_ptr<CgFedSnapshot>> m_snapshots;
    Placed m_last;
    int m_number = 0;
    int m_latest = 0;
};
