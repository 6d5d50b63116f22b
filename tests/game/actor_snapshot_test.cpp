// The actors in the snapshot archive: an in-use actor's state is archived with every frame and
// decodes back from key and delta frames; a freed slot leaves the list.
#include <gtest/gtest.h>

#include "game/actor.h"
#include "game/g_local.h"
#include "server/server.h"
#include "server/sv_archive_test_support.h"
#include "server/sv_snapshot_archive.h"

namespace {

class ActorArchiveTest : public SnapshotArchiveTest {
protected:
    void TearDown() override
    {
        g_actors[3].flags = 0;
        g_actors[3].actorState = {};
        SnapshotArchiveTest::TearDown();
    }
};

TEST_F(ActorArchiveTest, AnInUseActorDecodesFromKeyAndDeltaFrames)
{
    ASSERT_EQ(g_actors, level.actors);
    g_actors[3].flags = ACTOR_FLAG_INUSE;
    g_actors[3].actorState.actorIndex = 3;
    g_actors[3].actorState.entityNum = 25;
    FillArchive(6, [](int i) { g_actors[3].actorState.modelindex = i + 1; });
    for (int n = 0; n < 6; ++n) {
        const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(n, 0, false);
        ASSERT_NE(nullptr, frame) << n;
        ASSERT_EQ(1, frame->actorCount) << n;
        const actorState_t *state = SV_GetCachedSnapshotActor(frame, 0);
        EXPECT_EQ(3, state->actorIndex);
        EXPECT_EQ(25, state->entityNum);
        EXPECT_EQ(n + 1, state->modelindex) << n;
    }
    g_actors[3].flags = 0;
    ArchiveFrame();
    const cachedSnapshot_t *frame = SV_GetCachedSnapshotInternal(6, 0, false);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(0, frame->actorCount);
}

} // namespace
