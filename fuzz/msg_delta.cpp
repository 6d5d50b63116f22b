// The delta-coded records of a snapshot as a client reads them: entity lists (each entity
// number followed by its changed fields against that entity's last state, until the end
// marker), the archived form, client and actor lists, the match state, the player state and the
// HUD elements. The first part of the input picks the record kind and the time; the second
// part is the message.
#include "fuzz_harness.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "game/actor_state.h"
#include "game/g_client_state.h"
#include "game/g_hudelem.h"
#include "game/g_match_state.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_archived_entity.h"
#include "support/engine_env.h"

// Reads one kind of delta-coded snapshot record from an input message into static state, and
// builds seed messages with the matching writers. Fuzz_One decodes a control part of one kind byte
// and a four-byte time, clears the shared s_last, opens the message and lets Fuzz_ReadRecords pick
// the reader. Fuzz_Seeds lays out its control part the same way, so a change to the layout must be
// made on both sides.
void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

// The order is part of the input format, because Fuzz_One takes the first byte modulo
// FUZZ_RECORD_KINDS: 13 gives 13 % 8 = 5, the player state. Inserting a kind or moving one changes
// what stored inputs select.
enum FuzzRecordKind : uint8_t {
    FUZZ_ENTITIES,
    FUZZ_ARCHIVED_ENTITIES,
    FUZZ_CLIENTS,
    FUZZ_ACTORS,
    FUZZ_MATCH_STATE,
    FUZZ_PLAYER_STATE,
    FUZZ_PLAYER_STATE_LIVE,
    FUZZ_HUD_ELEMS,
    FUZZ_RECORD_KINDS
};

// Numbered lists: client and actor numbers take 5 bits.
enum : int { FUZZ_RECORD_INDEX_BITS = 5 };

// The last state of every record, reset for each input.
struct FuzzSnapshot {
    archivedEntity_t entities[MAX_GENTITIES];
    client_state_t clients[1 << FUZZ_RECORD_INDEX_BITS];
    actorState_t actors[1 << FUZZ_RECORD_INDEX_BITS];
    match_state_t matchState;
    player_state_t playerState;
    hudelem_t hudElems[MAX_HUDELEMS];
};
// Readers get the same record as old and new state, so a record that comes twice in a message is
// decoded the second time against the result of the first.
static FuzzSnapshot s_last;

static void Fuzz_ReadEntities(msg_t *msg, int time, bool archived)
{
    // The bound ends the list even when the end marker never comes; a repeated number uses up a
    // turn too.
    for (int i = 0; i < MAX_GENTITIES; ++i) {
        const int number = MSG_ReadEntityIndex(msg, GENTITYNUM_INDEX_BITS);
        // Checked before the number is used as an index, since a number read past the end of the
        // message means nothing.
        if (msg->overflowed || number == ENTITYNUM_NONE)
            return;
        archivedEntity_t *entity = &s_last.entities[number];
        if (archived)
            MSG_ReadDeltaArchivedEntity(msg, time, entity, entity, number);
        else
            MSG_ReadDeltaEntity(msg, time, &entity->s, &entity->s, number, MAX_ENTITY_DELTA_FIELDS);
        if (msg->overflowed)
            return;
    }
}

// A list of numbered records, each led by a 1 bit, ended by a 0 bit.
template <class Record, class Read> static void Fuzz_ReadNumbered(msg_t *msg, int time, Record *last, Read read)
{
    MSG_ClearLastReferencedEntity(msg);
    // The count is tested before the bit is read, so after 32 records no further bit is consumed.
    // The overflow test follows the read because that read may itself run out of data.
    for (int i = 0; i < (1 << FUZZ_RECORD_INDEX_BITS) && MSG_ReadBit(msg) == 1 && !msg->overflowed; ++i) {
        const int number = MSG_ReadEntityIndex(msg, FUZZ_RECORD_INDEX_BITS);
        if (msg->overflowed)
            return;
        read(msg, time, &last[number], &last[number], number);
    }
}

static void Fuzz_ReadRecords(msg_t *msg, int kind, int time)
{
    switch (kind) {
    case FUZZ_ENTITIES: Fuzz_ReadEntities(msg, time, false); break;
    case FUZZ_ARCHIVED_ENTITIES: Fuzz_ReadEntities(msg, time, true); break;
    case FUZZ_CLIENTS: Fuzz_ReadNumbered(msg, time, s_last.clients, MSG_ReadDeltaClient); break;
    case FUZZ_ACTORS: Fuzz_ReadNumbered(msg, time, s_last.actors, MSG_ReadDeltaActorState); break;
    case FUZZ_MATCH_STATE:
        MSG_ClearLastReferencedEntity(msg);
        MSG_ReadDeltaMatchState(msg, time, &s_last.matchState, &s_last.matchState);
        break;
    case FUZZ_PLAYER_STATE:
    case FUZZ_PLAYER_STATE_LIVE:
        // Both player kinds share this call and differ in the last argument, which is true just
        // for FUZZ_PLAYER_STATE_LIVE.
        MSG_ReadDeltaPlayerstate(0, msg, time, &s_last.playerState, &s_last.playerState,
                                 kind == FUZZ_PLAYER_STATE_LIVE);
        break;
    // The kind is already reduced to 0 to 7, so what arrives here is FUZZ_HUD_ELEMS.
    default: MSG_ReadDeltaHudElems(msg, time, s_last.hudElems, s_last.hudElems, MAX_HUDELEMS); break;
    }
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    // Five bytes are the kind and the time; without a message part there is nothing to read.
    if (parts.size() < 2 || parts[0].size() < 5 || parts[1].empty())
        return;
    int time;
    // Copied rather than cast, as the time starts at offset 1 and need not be aligned for an int.
    // On a little-endian machine the control bytes 2, 0x88, 0x13, 0, 0 mean the client list at
    // time 5000.
    std::memcpy(&time, parts[0].data() + 1, sizeof(time));
    // Without this, records left by the previous input would change how the next one decodes, and
    // a result could not be repeated from its input alone.
    std::memset(&s_last, 0, sizeof(s_last));
    msg_t msg;
    MSG_InitReadOnly(&msg, parts[1].data(), static_cast<int>(parts[1].size()));
    MSG_BeginReading(&msg);
    Fuzz_ReadRecords(&msg, parts[0][0] % FUZZ_RECORD_KINDS, time);
}

// The snapshot writers' output for each kind, against zero states.
static FuzzBytes Fuzz_Written(FuzzRecordKind kind, int time)
{
    // Static storage starts zeroed and nothing here writes to it, so it matches the cleared s_last
    // that the reader starts from.
    static FuzzSnapshot zero;
    static FuzzSnapshot to;
    // Being static, it still holds the fields set for the previous kind until cleared.
    std::memset(&to, 0, sizeof(to));
    static uint8_t buffer[0x10000];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    SnapshotWriteInfo info = {};
    switch (kind) {
    case FUZZ_ENTITIES:
    case FUZZ_ARCHIVED_ENTITIES:
        // Writes entities 7, 14, 21, 28 and 35, ascending with gaps. For n = 2 that is entity 14
        // with eType 6, trBase[0] 200 and time2 2000.
        for (int n = 1; n < 6; ++n) {
            archivedEntity_t &e = to.entities[n * 7];
            e.s.number = n * 7;
            e.s.eType = static_cast<int16_t>(n * 3);
            e.s.lerp.pos.trBase[0] = 100.0f * n;
            e.s.time2 = 1000 * n;
            e.r.absmin[0] = -16.0f;
            if (kind == FUZZ_ARCHIVED_ENTITIES)
                MSG_WriteDeltaArchivedEntity(&info, &msg, time, nullptr, &e, false);
            else
                MSG_WriteDeltaEntity(&info, &msg, 0, 0, time, &zero.entities[0].s, &e.s, false);
        }
        // This is the marker that ends the loop in Fuzz_ReadEntities; it must have the same bit
        // width as the reader uses.
        MSG_WriteEntityIndex(&msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
        break;
    case FUZZ_CLIENTS:
    case FUZZ_ACTORS:
        MSG_ClearLastReferencedEntity(&msg);
        for (int n = 2; n < 5; ++n) {
            if (kind == FUZZ_CLIENTS) {
                to.clients[n].clientIndex = n;
                to.clients[n].team = n % 3;
                MSG_WriteDeltaClient(&info, &msg, time, &zero.clients[n], &to.clients[n], true);
            } else {
                to.actors[n].actorIndex = n;
                MSG_WriteDeltaActorState(&info, &msg, time, &zero.actors[n], &to.actors[n], true);
            }
        }
        // The 0 bit ends the loop in Fuzz_ReadNumbered.
        MSG_WriteBit0(&msg);
        break;
    case FUZZ_MATCH_STATE:
        MSG_ClearLastReferencedEntity(&msg);
        // No field of the new match state is set, so two equal zero states are compared.
        MSG_WriteDeltaMatchState(&info, &msg, time, &zero.matchState, &to.matchState);
        break;
    case FUZZ_PLAYER_STATE:
    case FUZZ_PLAYER_STATE_LIVE:
        to.playerState.commandTime = time;
        to.playerState.origin[0] = 64.0f;
        to.playerState.velocity[1] = -20.0f;
        to.playerState.speed = 190;
        MSG_WriteDeltaPlayerstate(&info, &msg, time, nullptr, &to.playerState);
        break;
    default:
        to.hudElems[0].x = 10.0f;
        to.hudElems[0].fontScale = 1.5f;
        MSG_WriteDeltaHudElems(&info, &msg, time, zero.hudElems, to.hudElems, MAX_HUDELEMS);
        break;
    }
    // The bytes are copied out, so the next call may reuse the static buffer.
    return FuzzBytes(buffer, buffer + msg.cursize);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const int time = 5000;
    std::vector<FuzzBytes> seeds;
    for (int kind = 0; kind < FUZZ_RECORD_KINDS; ++kind) {
        FuzzBytes control = {static_cast<uint8_t>(kind), 0, 0, 0, 0};
        std::memcpy(control.data() + 1, &time, sizeof(time));
        seeds.push_back(Fuzz_Join({control, Fuzz_Written(static_cast<FuzzRecordKind>(kind), time)}));
    }
    return seeds;
}
