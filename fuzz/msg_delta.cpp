// Entity deltas as a snapshot carries them: entity numbers, each followed by its changed fields
// against the last state of that entity, until the end marker. The first part of the input picks
// the plain or the archived form and the time, the second part is the message.
#include "fuzz_harness.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "qcommon/msg.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_archived_entity.h"
#include "support/engine_env.h"

void Fuzz_Init()
{
    EngineEnv_InitMessages();
}

static archivedEntity_t s_entities[MAX_GENTITIES];

void Fuzz_One(const uint8_t *input, size_t size)
{
    std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 2 || parts[0].size() < 5 || parts[1].empty())
        return;
    const bool archived = parts[0][0] & 1;
    int time;
    std::memcpy(&time, parts[0].data() + 1, sizeof(time));
    std::memset(s_entities, 0, sizeof(s_entities));
    msg_t msg;
    MSG_InitReadOnly(&msg, parts[1].data(), static_cast<int>(parts[1].size()));
    MSG_BeginReading(&msg);
    for (int i = 0; i < MAX_GENTITIES; ++i) {
        const int number = MSG_ReadEntityIndex(&msg, GENTITYNUM_INDEX_BITS);
        if (msg.overflowed || number == ENTITYNUM_NONE)
            return;
        archivedEntity_t *entity = &s_entities[number];
        if (archived)
            MSG_ReadDeltaArchivedEntity(&msg, time, entity, entity, number);
        else
            MSG_ReadDeltaEntity(&msg, time, &entity->s, &entity->s, number, MAX_ENTITY_DELTA_FIELDS);
        if (msg.overflowed)
            return;
    }
}

// Entity lists written by the snapshot writers: a few entity types, changed against zero.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    static uint8_t buffer[4096];
    for (int archived = 0; archived < 2; ++archived) {
        msg_t msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        for (int n = 1; n < 6; ++n) {
            const archivedEntity_t zero = {};
            archivedEntity_t to = {};
            to.s.number = n * 7;
            to.s.eType = static_cast<int16_t>(n * 3);
            to.s.lerp.pos.trBase[0] = 100.0f * n;
            to.s.lerp.pos.trBase[2] = -8.0f;
            to.s.time2 = 1000 * n;
            to.r.absmin[0] = -16.0f;
            SnapshotWriteInfo info = {};
            if (archived)
                MSG_WriteDeltaArchivedEntity(&info, &msg, 5000, nullptr, &to, false);
            else
                MSG_WriteDeltaEntity(&info, &msg, 0, 0, 5000, &zero.s, &to.s, false);
        }
        MSG_WriteEntityIndex(&msg, ENTITYNUM_NONE, GENTITYNUM_INDEX_BITS);
        const FuzzBytes control = {static_cast<uint8_t>(archived), 0x88, 0x13, 0, 0};
        seeds.push_back(Fuzz_Join({control, FuzzBytes(buffer, buffer + msg.cursize)}));
    }
    return seeds;
}
