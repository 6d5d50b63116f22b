// Movers: what a turning platform carries, what it leaves alone, and physics entities that
// cannot get a body.
#include <cmath>

#include <gtest/gtest.h>

#include "bgame/bg_trajectory.h"
#include "game/g_mover.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "server/sv_world.h"

namespace {

// Platform() comes first, since Rider() takes the platform's entity number as its ground; Frame()
// then moves the clock and runs the platform alone.
class MoverFrameTest : public GameTest {
protected:
    // A platform turning 90 degrees a second about its origin at (0, 0, 8), keeping a history.
    game_entity_t *Platform()
    {
        game_entity_t *mover = G_Spawn();
        mover->s.eType = ET_SCRIPTMOVER;
        mover->s.lerp.eFlags2 = EF2_POSITION_HISTORY;
        const vec3_t origin = {0.0f, 0.0f, 8.0f}, mins = {-128, -128, -8}, maxs = {128, 128, 0};
        Vec3Copy(origin, mover->r.currentOrigin);
        Vec3Copy(origin, mover->s.lerp.pos.trBase);
        Vec3Copy(mins, mover->r.mins);
        // The box's top lies at the platform's origin height, z 8, which is where Rider() sets the
        // riders' feet.
        Vec3Copy(maxs, mover->r.maxs);
        mover->r.contents = 1;
        mover->s.lerp.apos.trType = TR_LINEAR;
        // Starting the turn at the present time makes the yaw 0 now and 90 * 0.05 = 4.5 degrees
        // after one 50 ms frame.
        mover->s.lerp.apos.trTime = level.time;
        mover->s.lerp.apos.trDelta[1] = 90.0f;
        SV_LinkEntity(mover);
        return mover;
    }

    game_entity_t *Rider(const game_entity_t *mover, int eType, float x)
    {
        game_entity_t *ent = G_Spawn();
        ent->s.eType = static_cast<int16_t>(eType);
        const vec3_t origin = {x, 0.0f, 8.0f}, mins = {-4, -4, 0}, maxs = {4, 4, 8};
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->r.contents = 0x80;
        ent->s.groundEntityNum = static_cast<int16_t>(mover->s.number);
        SV_LinkEntity(ent);
        return ent;
    }

    void Frame(game_entity_t *mover)
    {
        level.previousTime = level.time;
        level.time += 50;
        G_MoverRunFrame(mover);
    }
};

TEST_F(MoverFrameTest, TurningPlatformCarriesItemsOnly)
{
    game_entity_t *mover = Platform();
    game_entity_t *item = Rider(mover, ET_ITEM, 64.0f);
    game_entity_t *player = Rider(mover, ET_PLAYER, -64.0f);
    player->client = &g_clients[0];
    game_entity_t *linked = Rider(mover, ET_ITEM, 0.0f);
    // At the pivot a turn would not move it, so it is shifted off centre to let a wrong carry
    // show.
    linked->r.currentOrigin[1] = 64.0f;
    tagInfo_s link{};
    link.parent = mover;
    linked->tagInfo = &link;
    game_entity_t *elsewhere = Rider(mover, ET_ITEM, 100.0f);
    // It stands over the platform's box, but its ground entity is the world, and that is what must
    // leave it behind.
    elsewhere->s.groundEntityNum = ENTITYNUM_WORLD;

    Frame(mover);
    Frame(mover);
    // 4.5 degrees a frame about the platform's origin.
    const float angle = 4.5f * static_cast<float>(M_PI) / 180.0f;
    EXPECT_NEAR(item->r.currentOrigin[0], 64.0f * std::cos(angle), 0.01f);
    EXPECT_NEAR(item->r.currentOrigin[1], 64.0f * std::sin(angle), 0.01f);
    // Two frames have turned the platform to 9 degrees, yet the item has moved by 4.5: one of the
    // two frames carried it.
    EXPECT_NEAR(item->r.currentAngles[1], 4.5f, 0.001f);
    EXPECT_NEAR(mover->r.currentAngles[1], 9.0f, 0.001f);
    EXPECT_EQ(player->r.currentOrigin[0], -64.0f);
    EXPECT_EQ(player->r.currentOrigin[1], 0.0f);
    EXPECT_EQ(linked->r.currentOrigin[1], 64.0f);
    EXPECT_EQ(elsewhere->r.currentOrigin[0], 100.0f);
    // link lives on this function's stack, so the pointer must go before the fixture tears the
    // entities down.
    linked->tagInfo = nullptr;
    player->client = nullptr;
}

TEST_F(MoverFrameTest, StationaryMoverRecordsNothing)
{
    game_entity_t *mover = Platform();
    mover->s.lerp.apos.trType = TR_STATIONARY;
    Frame(mover);
    // The history flag set by Platform() is not enough: a mover that does not turn gets no history
    // entry, though it is still listed as a mover.
    EXPECT_EQ(BG_FindServerPositionHistory(mover), nullptr);
    const int *list = nullptr;
    ASSERT_EQ(G_GetMovers(&list), 1);
    EXPECT_EQ(list[0], mover->s.number);
}

TEST_F(MoverFrameTest, PhysicsEntityWithoutABodyStopsAtOnce)
{
    game_entity_t *ent = G_Spawn();
    ent->s.eType = ET_MISSILE;
    ent->s.lerp.pos.trType = TR_PHYSICS;
    ent->s.lerp.apos.trType = TR_PHYSICS;
    G_MoverStep(ent, nullptr);
    // The id reads as dead, and both the position and the angle trajectory leave TR_PHYSICS within
    // this one step.
    EXPECT_EQ(G_EntityPhysObj(ent), PHYS_OBJ_ID_DEAD);
    EXPECT_EQ(ent->s.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(ent->s.lerp.apos.trType, TR_STATIONARY);
}

TEST_F(MoverFrameTest, LinkChainIsTheAncestry)
{
    game_entity_t *root = G_Spawn();
    game_entity_t *middle = G_Spawn();
    game_entity_t *leaf = G_Spawn();
    tagInfo_s middleLink{}, leafLink{};
    middleLink.parent = root;
    leafLink.parent = middle;
    middle->tagInfo = &middleLink;
    leaf->tagInfo = &leafLink;
    EXPECT_TRUE(G_EntInLinkChain(root, leaf));
    EXPECT_TRUE(G_EntInLinkChain(middle, leaf));
    EXPECT_FALSE(G_EntInLinkChain(leaf, root));
    // An entity is not its own ancestor, so the chain begins at its parent.
    EXPECT_FALSE(G_EntInLinkChain(leaf, leaf));
    middle->tagInfo = nullptr;
    leaf->tagInfo = nullptr;
}

} // namespace
