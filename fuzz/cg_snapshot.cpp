// Snapshots as the client connection hands them to the client game, with whatever values they
// carry, into a client game started as a client starts it over the sample map's game state with
// the sample's weapons registered: after every snapshot several frames run (the snapshot
// pipeline, prediction, the entity pass and its events, the view and the HUD's draw lists), and
// the client game shuts down at the end.
#include "fuzz_harness.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_weapon_state.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_main.h"
#include "cgame/cg_view.h"
#include "client/client.h"
#include "qcommon/common.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/phys_memory_scope.h"
#include "support/sample_game_scripts.h"

namespace {

constexpr int kFramesPerSnapshot = 3;
constexpr int kFrameStep = 17;

// The harness stands for the level the client joins: the map, its game state and the weapons
// stay from one input to the next; each input is one start of the client game and its shutdown.
CgHarness *s_harness;

// The client game's shutdown, also when the input ends in a drop.
struct ClientGameRun {
    ClientGameRun() { s_harness->Init(); }
    ~ClientGameRun() { s_harness->Shutdown(); }
    ClientGameRun(const ClientGameRun &) = delete;
    ClientGameRun &operator=(const ClientGameRun &) = delete;
};

// The local player's commands, as the client makes one a frame: prediction replays them over
// the snapshot's player state. The ring starts full of commands older than any snapshot.
user_cmd_t s_command;

void StartCommands()
{
    s_command = user_cmd_t{};
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    cl->cmdNumber = CLIENT_CMD_BACKUP;
    std::fill(std::begin(cl->cmds), std::end(cl->cmds), user_cmd_t{});
}

void Frame(int *frameTime, int step)
{
    *frameTime += step;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    user_cmd_t &cmd = cl->cmds[++cl->cmdNumber & (CLIENT_CMD_BACKUP - 1)];
    cmd = s_command;
    cmd.serverTime = *frameTime;
    CG_DrawActiveFrame(0, *frameTime, 0, 0, 0, 1);
}

} // namespace

void Fuzz_Init()
{
    // The movement's collision queries of prediction take physics slots, as in the client.
    static PhysMemoryScope physMemory;
    s_harness = new CgHarness;
    s_harness->RegisterWeapons(SampleGame_WeaponFiles());
}

// Parts by their first byte: 'S' a new snapshot (2-byte time step, then the flags byte), 'P' the
// bytes over its player state, 'E' an entity, 'C' a client, 'A' an actor, 'M' the match state,
// 'U' the local player's command of the frames after it, 'F' a frame (2-byte time step); the
// bytes after the letter lie over the record. The frames of a snapshot run when the next one
// begins and at the end.
void Fuzz_One(const uint8_t *input, size_t size)
{
    CgSnapshotFeed feed;
    const ClientGameRun run;
    StartCommands();
    CgFedSnapshot *current = nullptr;
    int time = 1000;
    int frameTime = 1000;
    const auto runFrames = [&] {
        for (int i = 0; current && i < kFramesPerSnapshot; ++i)
            Frame(&frameTime, kFrameStep);
    };
    for (const FuzzBytes &part : Fuzz_Split(input, size)) {
        if (part.empty())
            continue;
        switch (part[0]) {
        case 'S':
            runFrames();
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
        case 'U':
            Fuzz_Overlay(&s_command, part);
            break;
        default:
            Frame(&frameTime, Fuzz_Word(part, 1));
            break;
        }
    }
    runFrames();
    Frame(&frameTime, 50);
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
    // The local player with the sample rifle, aiming and leaning, and firing events in its rings.
    player_state_t armed = ps;
    armed.weapon = BG_MakeWeapon(2);
    armed.fWeaponPosFrac = 1.0f;
    armed.leanf = 0.5f;
    armed.predictableEventSequence = 1;
    armed.predictableEvents[0] = EV_FIRE_WEAPON;
    armed.unpredictableEventSequence = 1;
    armed.unpredictableEvents[0] = EV_GRENADE_BOUNCE;
    armed.unpredictableEventParms[0] = 3;
    // Event entities and an entity whose ring carries an explosion, a ricochet and a bounce.
    entity_state_t blast = Entity(60, int(ET_EVENTS) + int(EV_PHYS_EXPLOSION_SPHERE), 5.0f);
    blast.eventParm = 200;
    entity_state_t ricochet = Entity(61, int(ET_EVENTS) + int(EV_FIRE_RICOCHET), 6.0f);
    ricochet.weapon = BG_MakeWeapon(2);
    ricochet.eventParm = 10;
    entity_state_t ring = Entity(62, ET_MISSILE, 7.0f);
    ring.weapon = BG_MakeWeapon(3);
    ring.eventSequence = 3;
    ring.events[0] = EV_GRENADE_BOUNCE;
    ring.events[1] = EV_ROCKET_EXPLODE;
    ring.events[2] = EV_DUD_IMPACT;
    ring.eventParms[1] = 20;
    entity_state_t mover = Entity(63, ET_SCRIPTMOVER, 8.0f);
    mover.lerp.pos.trType = TR_SINE;
    mover.lerp.pos.trDuration = 1000;
    mover.lerp.pos.trDelta[2] = 16.0f;
    mover.lerp.apos.trType = TR_ACCELERATE;
    mover.lerp.apos.trDuration = 500;
    mover.lerp.apos.trDelta[1] = 90.0f;
    // The local player predicted from the snapshot with his commands: moving, aiming, firing.
    player_state_t predicted = armed;
    predicted.commandTime = 1000;
    user_cmd_t command = {};
    command.forwardmove = 127;
    command.rightmove = -40;
    PM_SetButton(&command, WEAP_BUTTON_ADS);
    PM_SetButton(&command, WEAP_BUTTON_LEFT_ATTACK);
    return {
        Fuzz_Join({Snapshot(0), Record('P', predicted), Record('U', command), Frame(16), Frame(16), Snapshot(50),
                   Record('P', predicted), Frame(16), Frame(16)}),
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
        Fuzz_Join({Snapshot(0), Record('P', armed), Record('E', mover), Frame(0), Snapshot(50), Record('P', armed),
                   Record('E', mover), Record('E', blast), Record('E', ricochet), Record('E', ring), Frame(30),
                   Snapshot(50), Record('P', armed), Record('E', ring), Frame(50)}),
    };
}
