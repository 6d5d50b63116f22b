// Snapshots as the client connection hands them to the client game, with whatever values they
// carry, run through the snapshot pipeline and the client game's frames on the local-client
// harness: the pipeline, the client and match records, the entity pass and the blending.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>

#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "qcommon/common.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"

void Fuzz_Init()
{
}

namespace {

} // namespace

// Parts by their first byte: 'S' a new snapshot (2-byte time step, then the flags byte), 'P' the
// bytes over its player state, 'E' an entity, 'C' a client, 'A' an actor, 'M' the match state,
// 'F' a frame (2-byte time step); the bytes after the letter lie over the record.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgHarness harness;
    CgSnapshotFeed feed;
    snapshot_t *current = nullptr;
    int time = 1000;
    int frameTime = 1000;
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.empty())
            continue;
        switch (part[0]) {
        case 'S':
            time += Fuzz_Word(part, 1);
            current = &feed.Add(time);
            current->snapFlags = part.size() > 3 ? part[3] : 0;
            break;
        case 'P':
            if (current)
                Fuzz_Overlay(&current->ps, part);
            break;
        case 'E':
            if (current && current->numEntities < SNAPSHOT_MAX_ENTITIES)
                Fuzz_Overlay(&current->entities[current->numEntities++], part);
            break;
        case 'C':
            if (current && current->numClients < SNAPSHOT_MAX_CLIENTS)
                Fuzz_Overlay(&current->clients[current->numClients++], part);
            break;
        case 'A':
            if (current && current->numActors < SNAPSHOT_MAX_ACTORS)
                Fuzz_Overlay(&current->actors[current->numActors++], part);
            break;
        case 'M':
            if (current)
                Fuzz_Overlay(&current->matchState, part);
            break;
        default:
            frameTime += Fuzz_Word(part, 1);
            CG_DrawActiveFrame(0, frameTime, 0, 0, 0, 1);
            break;
        }
    }
    CG_DrawActiveFrame(0, frameTime + 50, 0, 0, 0, 1);
    Com_ResetTimeScale();
}

namespace {

FuzzBytes Snapshot(int step, uint8_t flags = 0)
{
    return {'S', static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8), flags};
}

FuzzBytes Frame(int step)
{
    return {'F', static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8)};
}

template <class T> FuzzBytes Record(char letter, const T &record)
{
    FuzzBytes part = {static_cast<uint8_t>(letter)};
    const auto *bytes = reinterpret_cast<const uint8_t *>(&record);
    part.insert(part.end(), bytes, bytes + sizeof(T));
    return part;
}

entity_state_t Entity(int number, int eType, float x)
{
    entity_state_t es = {};
    es.number = number;
    es.eType = static_cast<int16_t>(eType);
    es.lerp.pos.trType = 1;
    es.lerp.pos.trBase[0] = x;
    es.groundEntityNum = 1023;
    return es;
}

client_state_t Client(int index, int team, int place)
{
    client_state_t cs = {};
    cs.clientIndex = index;
    cs.team = team;
    cs.score.place = place;
    return cs;
}

} // namespace

std::vector<FuzzBytes> Fuzz_Seeds()
{
    player_state_t ps = {};
    ps.vehicleState.entity = 1023;
    ps.viewlocked_entNum = 1023;
    player_state_t killCam = ps;
    killCam.deltaTime = 3000;
    killCam.killCamEntity = 20;
    killCam.killCamTargetEntity = 21;
    player_state_t killCamTurret = killCam;
    killCamTurret.killCamEntity = 22;
    player_state_t killCamHeli = killCam;
    killCamHeli.killCamEntity = 23;
    player_state_t killCamVehicle = killCam;
    killCamVehicle.killCamEntity = 24;
    player_state_t killCamActor = killCam;
    killCamActor.killCamEntity = 25;
    return {
        Fuzz_Join({Snapshot(0), Record('P', ps), Record('E', Entity(20, 0, 1.0f)), Record('C', Client(0, 1, 1)),
                   Frame(0), Snapshot(50), Record('P', ps), Record('E', Entity(20, 0, 9.0f)),
                   Record('C', Client(0, 1, 1)), Frame(25), Frame(50)}),
        Fuzz_Join({Snapshot(0, 2), Frame(0), Snapshot(50), Record('E', Entity(30, 14, 0.0f)),
                   Record('E', Entity(31, 1, 0.0f)), Frame(10), Snapshot(-20), Frame(10)}),
        Fuzz_Join({Snapshot(0), Record('E', Entity(40, 23, 0.0f)), Record('E', Entity(41, 8, 0.0f)), Frame(0),
                   Snapshot(0, 4), Frame(40)}),
        // A kill camera following a mover, then a turret, looking at a player, and its end.
        Fuzz_Join({Snapshot(0), Record('P', ps), Record('E', Entity(20, 6, 1.0f)), Frame(0), Snapshot(50),
                   Record('P', killCam), Record('E', Entity(20, 6, 9.0f)), Record('E', Entity(21, 1, 40.0f)),
                   Record('E', Entity(22, 11, 20.0f)), Frame(25), Snapshot(50), Record('P', killCamTurret),
                   Record('E', Entity(21, 1, 40.0f)), Record('E', Entity(22, 11, 20.0f)), Frame(50), Snapshot(50),
                   Record('P', ps), Frame(50)}),
        // A kill camera following a helicopter, a vehicle and an actor in turn.
        Fuzz_Join({Snapshot(0), Record('P', ps), Frame(0), Snapshot(50), Record('P', killCamHeli),
                   Record('E', Entity(23, 12, 5.0f)), Record('E', Entity(21, 1, 40.0f)), Frame(25), Snapshot(50),
                   Record('P', killCamVehicle), Record('E', Entity(24, 14, 5.0f)), Record('E', Entity(21, 1, 40.0f)),
                   Frame(50), Snapshot(50), Record('P', killCamActor), Record('E', Entity(25, 16, 5.0f)),
                   Record('E', Entity(21, 1, 40.0f)), Frame(50)}),
    };
}
