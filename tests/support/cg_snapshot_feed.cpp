/*
 * Writes test snapshots straight into local client 0's store, where a record holds only the start
 * and count of its lists and the items live in separate rings. Add settles the previous snapshot's
 * lists, opens empty ones at the ring counters and returns a view of references into the stored
 * record. Later calls append items or replace the whole record. A list that can no longer grow in
 * place is moved to the counter, and each change made through the feed ends by refreshing cl.snap,
 * the client's own copy of its newest snapshot.
 */
#include "support/cg_snapshot_feed.h"

#include <algorithm>
#include <cstring>

#include "cgame/cg_local.h"
#include "universal/assertive.h"

namespace {

// One of the rings a snapshot's lists live in. A list is contiguous from its start; the ring's
// counter is where the next list begins.
template <class T> struct Ring {
    T *items;
    int size;
    // The client's own counter, by reference. It runs on without wrapping; CL_RingSlot turns it
    // into a slot.
    int32_t &counter;
    // Pointers to the snapshot's fields for this list's start and length, which let one template
    // serve three kinds of list.
    int32_t clSnapshot_t::*start;
    int32_t clSnapshot_t::*count;
    int max;

    // Tests can write the count directly, so it is brought into range before it is used to reach
    // items.
    int Count(const clSnapshot_t &snap) const { return std::clamp<int>(snap.*count, 0, max); }
    T &At(int counter) const { return items[CL_RingSlot(counter, size)]; }
    // The list placed last ends where the test left its count.
    void Close(clSnapshot_t *last) const
    {
        // A count raised by hand moves the counter past those items: start 10 and count 3 give 13.
        // The maximum keeps the counter from going back when a count was lowered.
        if (last)
            counter = std::max<int32_t>(counter, last->*start + Count(*last));
    }
    // Each new list starts on cleared items, as a fresh record would.
    void Open(clSnapshot_t &snap) const
    {
        // The counter stays put, so an empty list takes no room. All slots up to the limit are
        // cleared because a test may fill items through the view first and set the count
        // afterwards.
        snap.*start = counter;
        snap.*count = 0;
        for (int i = 0; i < max; ++i)
            At(counter + i) = T{};
    }
    // A new item at the end of the snapshot's list; a list that no longer ends at the counter
    // moves there first.
    T &Append(clSnapshot_t *&last, clSnapshot_t &snap) const
    {
        Close(last);
        const int n = Count(snap);
        // Example: this list has 2 items at 10, another snapshot's item sits at 12 and the counter
        // is 13. The two are copied to 13 and 14, the start becomes 13 and the new item lands at
        // 15. References to the old items then no longer refer to this list.
        if (snap.*start + n != counter) {
            for (int i = 0; i < n; ++i)
                At(counter + i) = At(snap.*start + i);
            snap.*start = counter;
            counter += n;
        }
        snap.*count = n + 1;
        T &item = At(counter++);
        item = T{};
        last = &snap;
        return item;
    }
    // The list replaced by the items given, placed at the counter.
    void Assign(clSnapshot_t *&last, clSnapshot_t &snap, const T *from, int n) const
    {
        Close(last);
        n = std::clamp(n, 0, max);
        // Placed afresh and not over the old items, since a longer list could run into the one
        // stored after it.
        snap.*start = counter;
        snap.*count = n;
        for (int i = 0; i < n; ++i)
            At(counter + i) = from[i];
        counter += n;
        last = &snap;
    }
};

// The initialisers follow Ring's member order; start and count have the same type, so swapping
// them would still compile. The object holds no state of its own and is made anew for each call.
Ring<entity_state_t> Entities(ClientActive &cl)
{
    return {cl.parseEntities,   cl.parseEntityCount,          cl.parseEntitiesNum,
            &clSnapshot_t::parseEntitiesNum, &clSnapshot_t::numEntities, SNAPSHOT_MAX_ENTITIES};
}

Ring<client_state_t> Clients(ClientActive &cl)
{
    return {cl.parseClients,   cl.parseClientCount,          cl.parseClientsNum,
            &clSnapshot_t::parseClientsNum, &clSnapshot_t::numClients, SNAPSHOT_MAX_CLIENTS};
}

Ring<actorState_t> Actors(ClientActive &cl)
{
    return {cl.parseActors,   cl.parseActorCount,          cl.parseActorsNum,
            &clSnapshot_t::parseActorsNum, &clSnapshot_t::numActors, SNAPSHOT_MAX_ACTORS};
}

match_state_t &MatchState(ClientActive &cl, const clSnapshot_t &stored)
{
    return cl.matchStates[CL_RingSlot(stored.parseMatchStateNum, cl.matchStateCount)];
}

} // namespace

// The references are bound once. The lists keep the start field by reference and so follow a list
// that moves, but the match state slot is worked out here, so its number must already be set. Once
// the snapshot ring comes round to the same record, an old view shows the newer snapshot.
CgFedSnapshot::CgFedSnapshot(CgSnapshotFeed &feed, ClientActive &cl, clSnapshot_t &stored)
    : feed(feed), stored(stored), snapFlags(stored.snapFlags), ping(stored.ping), serverTime(stored.serverTime),
      physicsTime(stored.serverTimeWord), ps(stored.ps), numEntities(stored.numEntities),
      numClients(stored.numClients), numActors(stored.numActors),
      entities(cl.parseEntities, cl.parseEntityCount, stored.parseEntitiesNum),
      clients(cl.parseClients, cl.parseClientCount, stored.parseClientsNum),
      actors(cl.parseActors, cl.parseActorCount, stored.parseActorsNum), matchState(MatchState(cl, stored)),
      serverCommandSequence(stored.serverCommandNum)
{
}

CgFedSnapshot &CgFedSnapshot::operator=(const snapshot_t &whole)
{
    feed.Assign(*this, whole);
    return *this;
}

CgSnapshotFeed::CgSnapshotFeed()
{
    // A feed may be made or destroyed without local clients, with nothing to clear; calls that
    // reach the store assert instead.
    if (CL_GetLocalClientGlobals(0))
        Clear();
}

CgSnapshotFeed::~CgSnapshotFeed()
{
    if (CL_GetLocalClientGlobals(0))
        Clear();
}

ClientActive &CgSnapshotFeed::Client() const
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_MSG(cl, "the snapshot feed needs the local clients allocated");
    return *cl;
}

// Nothing of one test's snapshots is left for the next.
void CgSnapshotFeed::Clear()
{
    ClientActive &cl = Client();
    if (!cl.snapshots)
        CL_InitSnapshotRings(&cl);
    for (int i = 0; i < cl.snapshotCount; ++i)
        cl.snapshots[i] = clSnapshot_t{};
    cl.snap = clSnapshot_t{};
    // Old items may stay in the rings: Open clears the slots before a new list uses them.
    cl.parseEntitiesNum = 0;
    cl.parseClientsNum = 0;
    cl.parseActorsNum = 0;
    cl.parseMatchStatesNum = 0;
}

void CgSnapshotFeed::Close()
{
    ClientActive &cl = Client();
    Entities(cl).Close(m_last.entities);
    Clients(cl).Close(m_last.clients);
    Actors(cl).Close(m_last.actors);
}

// The client's newest snapshot is a copy of the stored one it reports.
void CgSnapshotFeed::ShowLatest()
{
    ClientActive &cl = Client();
    // Numbers share slots, so messageNum is compared too: in a ring of 4, numbers 1 and 5 both
    // land in slot 1. A number that was skipped or overwritten gives a blank record that carries
    // just the number.
    const clSnapshot_t &stored = cl.snapshots[m_latest & cl.snapshotMask];
    if (m_latest >= 1 && stored.messageNum == m_latest)
        cl.snap = stored;
    else
        cl.snap = clSnapshot_t{};
    cl.snap.messageNum = m_latest;
}

CgFedSnapshot &CgSnapshotFeed::Add(int serverTime)
{
    ClientActive &cl = Client();
    Close();
    const int number = ++m_number;
    clSnapshot_t &stored = cl.snapshots[number & cl.snapshotMask];
    stored = clSnapshot_t{};
    stored.valid = 1;
    stored.messageNum = number;
    stored.serverTime = serverTime;
    stored.serverTimeWord = serverTime;
    stored.ps.clientNum = 0;
    // Zero would name entity 0, the local player, as vehicle and view lock.
    stored.ps.vehicleState.entity = ENTITYNUM_NONE;
    stored.ps.viewlocked_entNum = ENTITYNUM_NONE;
    Entities(cl).Open(stored);
    Clients(cl).Open(stored);
    Actors(cl).Open(stored);
    // The new snapshot now ends all three rings, so counts set on it by hand are picked up by the
    // next Close.
    m_last = {&stored, &stored, &stored};
    // Set before the view is built, whose constructor resolves the match state from it.
    stored.parseMatchStateNum = cl.parseMatchStatesNum++;
    MatchState(cl, stored) = match_state_t{};
    // Allocated one by one, so references handed out earlier survive the vector's growth.
    m_snapshots.push_back(std::make_unique<CgFedSnapshot>(*this, cl, stored));
    m_latest = number;
    ShowLatest();
    return *m_snapshots.back();
}

entity_state_t &CgSnapshotFeed::AddEntity(CgFedSnapshot &snapshot, int number, int eType, float x)
{
    entity_state_t &es = Entities(Client()).Append(m_last.entities, snapshot.stored);
    es.number = number;
    es.eType = static_cast<int16_t>(eType);
    es.lerp.pos.trBase[0] = x;
    es.clientNum = static_cast<uint8_t>(number < CG_MAX_CLIENTS ? number : 0);
    // Updates the start and count in cl.snap. The item itself lives in the ring, so the caller's
    // later edits to it need no refresh.
    ShowLatest();
    return es;
}

client_state_t &CgSnapshotFeed::AddClient(CgFedSnapshot &snapshot, int clientIndex, int team, int place)
{
    client_state_t &cs = Clients(Client()).Append(m_last.clients, snapshot.stored);
    cs.clientIndex = clientIndex;
    cs.team = team;
    cs.score.place = place;
    ShowLatest();
    return cs;
}

void CgSnapshotFeed::Assign(CgFedSnapshot &snapshot, const snapshot_t &whole)
{
    ClientActive &cl = Client();
    clSnapshot_t &stored = snapshot.stored;
    stored.snapFlags = whole.snapFlags;
    stored.ping = whole.ping;
    stored.serverTime = whole.serverTime;
    stored.serverTimeWord = whole.physicsTime;
    stored.ps = whole.ps;
    stored.serverCommandNum = whole.serverCommandSequence;
    snapshot.matchState = whole.matchState;
    Entities(cl).Assign(m_last.entities, stored, whole.entities, whole.numEntities);
    Clients(cl).Assign(m_last.clients, stored, whole.clients, whole.numClients);
    Actors(cl).Assign(m_last.actors, stored, whole.actors, whole.numActors);
    ShowLatest();
}

void CgSnapshotFeed::SetLatest(int number)
{
    m_latest = number;
    ShowLatest();
}

void CgSnapshotFeed::Drop(int number)
{
    ClientActive &cl = Client();
    clSnapshot_t &stored = cl.snapshots[number & cl.snapshotMask];
    // The slot may already belong to a later snapshot, which must stay valid.
    if (stored.messageNum == number)
        stored.valid = 0;
    ShowLatest();
}
