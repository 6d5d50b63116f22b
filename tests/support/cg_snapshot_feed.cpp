#include "support/cg_snapshot_feed.h"

#include <algorithm>

#include "cgame/cg_local.h"

namespace {

CgSnapshotFeed *s_feed;

} // namespace

CgSnapshotFeed::CgSnapshotFeed()
{
    static const CgSnapshotSource source = {&CgSnapshotFeed::GetSnapshot, &CgSnapshotFeed::GetCurrentSnapshotNumber};
    s_feed = this;
    CG_SetSnapshotSourceForTest(&source);
}

CgSnapshotFeed::~CgSnapshotFeed()
{
    CG_SetSnapshotSourceForTest(nullptr);
    s_feed = nullptr;
}

snapshot_t &CgSnapshotFeed::Add(int serverTime)
{
    m_snapshots.push_back(std::make_unique<snapshot_t>());
    snapshot_t &s = *m_snapshots.back();
    s.serverTime = serverTime;
    s.physicsTime = serverTime;
    s.ps.clientNum = 0;
    s.ps.vehicleState.entity = CG_ENTITYNUM_NONE;
    s.ps.viewlocked_entNum = CG_ENTITYNUM_NONE;
    m_latest = static_cast<int>(m_snapshots.size());
    return s;
}

entity_state_t &CgSnapshotFeed::AddEntity(snapshot_t &snapshot, int number, int eType, float x)
{
    entity_state_t &es = snapshot.entities[snapshot.numEntities++];
    es.number = number;
    es.eType = static_cast<int16_t>(eType);
    es.lerp.pos.trBase[0] = x;
    es.clientNum = static_cast<uint8_t>(number < CG_MAX_CLIENTS ? number : 0);
    return es;
}

client_state_t &CgSnapshotFeed::AddClient(snapshot_t &snapshot, int clientIndex, int team, int place)
{
    client_state_t &cs = snapshot.clients[snapshot.numClients++];
    cs.clientIndex = clientIndex;
    cs.team = team;
    cs.score.place = place;
    return cs;
}

int CgSnapshotFeed::GetSnapshot(int, int number, snapshot_t *snapshot)
{
    if (!s_feed || number < 1 || number > static_cast<int>(s_feed->m_snapshots.size()))
        return 0;
    if (std::find(s_feed->m_dropped.begin(), s_feed->m_dropped.end(), number) != s_feed->m_dropped.end())
        return 0;
    *snapshot = *s_feed->m_snapshots[number - 1];
    return 1;
}

void CgSnapshotFeed::GetCurrentSnapshotNumber(int, int *number, int *serverTime)
{
    *number = s_feed ? s_feed->m_latest : 0;
    const bool held = s_feed && *number >= 1 && *number <= static_cast<int>(s_feed->m_snapshots.size());
    *serverTime = held ? s_feed->m_snapshots[*number - 1]->serverTime : 0;
}
