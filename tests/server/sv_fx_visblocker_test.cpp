// Sight blockers: one entry per entity with its latest radius, 32 entries at most, and only the
// part of the line between the two points counts.
#include <gtest/gtest.h>

#include <vector>

#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "server/sv_fx_visblocker.h"
#include "support/engine_env.h"

namespace {

class VisBlockerTest : public GameTest {
protected:
    game_entity_t *Blocker(float x, float y)
    {
        game_entity_t *ent = G_Spawn();
        ent->s.eType = ET_GENERAL;
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        ent->r.currentOrigin[2] = 0.0f;
        return ent;
    }
    static float Visibility(float toX)
    {
        const vec3_t from = {0.0f, 0.0f, 0.0f};
        const vec3_t to = {toX, 0.0f, 0.0f};
        return SV_FX_GetVisibility(from, to);
    }
};

TEST_F(VisBlockerTest, AnEntityAddedTwiceKeepsOneEntryWithTheLatestRadius)
{
    game_entity_t *ent = Blocker(500.0f, 30.0f);
    SV_FX_SetVisBlocker(ent, 10.0f);
    EXPECT_EQ(1.0f, Visibility(1000.0f));
    SV_FX_SetVisBlocker(ent, 50.0f);
    EXPECT_EQ(0.0f, Visibility(1000.0f));
    // One free then clears it for good.
    SV_FX_FreeVisBlocker(ent);
    EXPECT_EQ(1.0f, Visibility(1000.0f));
    G_FreeEntity(ent);
}

TEST_F(VisBlockerTest, OnlyTheSegmentBetweenThePointsIsBlockedAndShortLinesNever)
{
    game_entity_t *ent = Blocker(1040.0f, 0.0f);
    SV_FX_SetVisBlocker(ent, 30.0f);
    // Behind `to` along the line, 40 units from it: farther than the radius.
    EXPECT_EQ(1.0f, Visibility(1000.0f));
    EXPECT_EQ(0.0f, Visibility(1020.0f));
    // Below sv_fx_blockMinDist (80) nothing blocks.
    game_entity_t *near = Blocker(40.0f, 0.0f);
    SV_FX_SetVisBlocker(near, 30.0f);
    EXPECT_EQ(1.0f, Visibility(79.0f));
    EXPECT_EQ(0.0f, Visibility(81.0f));
    // Freeing the entity takes its blocker away.
    G_FreeEntity(near);
    G_FreeEntity(ent);
    EXPECT_EQ(1.0f, Visibility(1020.0f));
}

TEST_F(VisBlockerTest, TheThirtyThirdBlockerIsRefused)
{
    std::vector<game_entity_t *> ents;
    for (int i = 0; i < MAX_FX_VIS_BLOCKERS; ++i) {
        ents.push_back(Blocker(5000.0f, 5000.0f + i));
        SV_FX_SetVisBlocker(ents.back(), 1.0f);
    }
    game_entity_t *extra = Blocker(500.0f, 0.0f);
    EnginePrintCapture prints;
    SV_FX_SetVisBlocker(extra, 100.0f);
    EXPECT_EQ(1, prints.Count("SV_FX_SetVisBlocker: no free visibility blockers\n"));
    EXPECT_EQ(1.0f, Visibility(1000.0f));
    G_FreeEntity(extra);
    for (game_entity_t *ent : ents)
        G_FreeEntity(ent);
}

} // namespace
