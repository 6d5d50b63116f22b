/*
 * Runs the archiving part of a server frame on demand, so that tests can build a known history.
 * ArchiveFrame advances the time, lets the script change the world, and then records the client
 * positions and a snapshot; FillArchive repeats it. PlaceEntity and RemoveEntity stage the world
 * in the global entity array, and CachedEntityX reads a result back from a cached frame. SetUp and
 * TearDown swap the global archive sizes, so they must stay paired.
 */
#include "server/sv_archive_test_support.h"

#include <algorithm>
#include <cmath>

#include "game/g_local.h"
#include "server/sv_antilag.h"
#include "server/sv_snapshot.h"
#include "server/sv_snapshot_archive.h"

void SnapshotArchiveTest::SetUp()
{
    m_savedBufferSize = sv_archivedSnapshotBufferSize;
    m_savedWrapSize = sv_archivedSnapshotWrapSize;
    // The sizes are in place before the base class sets up, and go back after it has torn down.
    SV_SetSnapshotArchiveSizes(kBufferSize, kWrapSize);
    ServerClientTest::SetUp();
    SV_ResetSnapshotArchive();
    SV_ClearClientPositionArchive();
}

void SnapshotArchiveTest::TearDown()
{
    SV_ClearClientPositionArchive();
    ServerClientTest::TearDown();
    SV_SetSnapshotArchiveSizes(m_savedBufferSize, m_savedWrapSize);
}

void SnapshotArchiveTest::ArchiveFrame(const std::function<void()> &script)
{
    svs.time += SV_FRAME_MSEC;
    if (script)
        script();
    static uint8_t buffer[ARCHIVED_SNAPSHOT_MSG_SIZE];
    msg_t msg;
    MSG_Init(&msg, buffer, sizeof(buffer));
    SV_ArchiveClientPositions();
    SV_SetupSvsHeader();
    SV_WriteArchivedSnapshot(&msg);
    SV_ReleaseSvsHeader();
    SV_StoreArchivedSnapshot(&msg);
}

void SnapshotArchiveTest::FillArchive(int frames, const std::function<void(int)> &script)
{
    for (int i = 0; i < frames; ++i)
        ArchiveFrame([&] {
            if (script)
                script(i);
        });
}

void SnapshotArchiveTest::PlaceEntity(int number, float x)
{
    game_entity_t *ent = &g_entities[number];
    ent->s.number = number;
    ent->s.eType = ET_GENERAL;
    ent->s.lerp.pos.trBase[0] = x;
    ent->r.linked = 1;
    ent->r.svFlags = 0;
    // The count grows but does not shrink here: RemoveEntity just unlinks.
    sv.num_entities = std::max(sv.num_entities, number + 1);
}

void SnapshotArchiveTest::RemoveEntity(int number)
{
    g_entities[number].r.linked = 0;
}

float SnapshotArchiveTest::CachedEntityX(const cachedSnapshot_t *frame, int number)
{
    for (int i = 0; i < frame->entityCount; ++i) {
        const archivedEntity_t *ent = SV_GetCachedSnapshotEntity(frame, i);
        if (ent->s.number == number)
            return ent->s.lerp.pos.trBase[0];
    }
    // NAN equals nothing, itself included, so a caller has to test for it with std::isnan.
    return NAN;
}
