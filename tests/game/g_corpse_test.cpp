// Player corpses: the four slots, the one a fifth corpse takes, and a corpse that falls and lies
// on the floor.
#include <gtest/gtest.h>

#include "bgame/bg_animscript.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "game/g_corpse.h"
#include "game/g_main.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"
#include "xanim/xanim_test_support.h"
#include "support/slide_course_map.h"

namespace {

// Works on the global corpse slots directly: tests place corpses in chosen slots and then call the
// code that picks, frees or runs them.
class PlayerCorpseTest : public GameTest {
protected:
    std::vector<uint8_t> BuildMap() const override { return SlideCourseMap_Build(); }

    // Spawns a clone at y -200 with a box 30 high, starts it falling from that spot at the current
    // time and writes it into the given slot. The slot is overwritten without a look at what it
    // held, so a test must pick distinct ones.
    game_entity_t *Corpse(int slot, float x, float z = 0.25f)
    {
        game_entity_t *ent = G_SpawnPlayerClone();
        ent->s.eType = ET_PLAYER_CORPSE;
        const vec3_t origin = {x, -200.0f, z}, mins = {-15, -15, 0}, maxs = {15, 15, 30};
        Vec3Copy(origin, ent->r.currentOrigin);
        Vec3Copy(mins, ent->r.mins);
        Vec3Copy(maxs, ent->r.maxs);
        ent->clipmask = 1;
        ent->s.lerp.pos.trType = TR_GRAVITY;
        ent->s.lerp.pos.trTime = level.time;
        Vec3Copy(origin, ent->s.lerp.pos.trBase);
        SV_LinkEntity(ent);
        // Resetting the whole record first keeps data of an earlier corpse, its animation tree
        // pointer included, out of this one.
        g_playerCorpseInfo[slot] = player_corpse_info_t{};
        g_playerCorpseInfo[slot].entnum = ent->s.number;
        g_playerCorpseInfo[slot].time = level.time;
        g_playerCorpseInfo[slot].falling = true;
        return ent;
    }
};

TEST_F(PlayerCorpseTest, FifthCorpseReplacesTheFarthestLowestSlotOnTies)
{
    game_entity_t *player = G_Spawn();
    Scr_SetString(&player->classname, scr_const.player);
    player->s.lerp.pos.trBase[1] = -200.0f;
    // Measured along x from the player at 0, the distances are 10, 300, 300 and 20. Slots 1 and 2
    // tie as farthest, and the lower index gives way.
    game_entity_t *corpses[MAX_CLIENT_CORPSES] = {Corpse(0, 10), Corpse(1, 300), Corpse(2, -300), Corpse(3, 20)};
    EXPECT_EQ(G_GetFreePlayerCorpseIndex(), 1);
    EXPECT_FALSE(corpses[1]->r.inuse);
    EXPECT_EQ(g_playerCorpseInfo[1].entnum, -1);
    // Slot 1 is empty now, so asking again returns it without evicting a second corpse.
    EXPECT_EQ(G_GetFreePlayerCorpseIndex(), 1);
    EXPECT_TRUE(corpses[2]->r.inuse);
}

TEST_F(PlayerCorpseTest, CorpseWithoutASlotTouchesNone)
{
    game_entity_t *owned = Corpse(0, 0);
    game_entity_t *stray = Corpse(1, 50);
    // Once the slot forgets the stray, freeing that entity must leave slot 0 alone; freeing the
    // entity slot 0 does name sets it to -1.
    g_playerCorpseInfo[1].entnum = -1;
    G_FreeEntity(stray);
    EXPECT_EQ(g_playerCorpseInfo[0].entnum, owned->s.number);
    G_FreeEntity(owned);
    EXPECT_EQ(g_playerCorpseInfo[0].entnum, -1);
}

TEST_F(PlayerCorpseTest, FallingCorpseLandsAndLies)
{
    game_entity_t *corpse = Corpse(0, -300.0f, 64.0f);
    // Twenty steps of 50 ms allow one second for the fall. The bound makes a corpse that never
    // lands fail the check below instead of looping forever.
    for (int frame = 0; frame < 20 && g_playerCorpseInfo[0].falling; ++frame) {
        level.time += 50;
        G_RunCorpse(corpse);
    }
    EXPECT_FALSE(g_playerCorpseInfo[0].falling);
    EXPECT_NEAR(corpse->r.currentOrigin[2], 0.0f, 0.2f);
    EXPECT_EQ(corpse->s.lerp.pos.trType, TR_INTERPOLATE);
    EXPECT_EQ(corpse->s.groundEntityNum, ENTITYNUM_WORLD);
    EXPECT_NEAR(corpse->r.currentAngles[0], 0.0f, 0.01f);
}

TEST_F(PlayerCorpseTest, ACloneTakesASlotWithThePlayersAnimationRecordAndKeepsTheSlotsTree)
{
    game_entity_t *player = &g_entities[0];
    ASSERT_NE(nullptr, player->client);
    clientinfo_t &ci = level_bgs.clientinfo[0];
    ci.infoValid = 1;
    I_strlcpy(ci.model, "body_test", sizeof(ci.model));
    ci.legs.animationNumber = 3;
    ci.torso.animationNumber = 0x400 | 2;
    XAnimTree_s *playerTree = ci.pXAnimTree;
    ASSERT_NE(nullptr, level_bgs.animData->animList);
    // A tree distinct from the player's lets the pointer checks tell a kept tree from a copied
    // one.
    XAnimTree_s *slotTree = XAnimCreateTree(level_bgs.animData->animList, XAnimTestTreeAlloc);
    g_playerCorpseInfo[2].clientInfo.pXAnimTree = slotTree;
    // The other slots get an entity number and look taken, which leaves slot 2 as the one to be
    // handed out.
    for (int slot = 0; slot < MAX_CLIENT_CORPSES; ++slot)
        g_playerCorpseInfo[slot].entnum = slot == 2 ? -1 : CLIENT_CORPSES + slot;
    game_entity_t *body = G_SpawnPlayerClone();
    body->s.eType = ET_PLAYER_CORPSE;
    // Moves the clock past the clone's spawn, so the slot's time must be the moment it was taken.
    level.time += 50;

    ASSERT_EQ(2, PlayerCorpse_TakeSlot(body, player));
    const player_corpse_info_t &info = g_playerCorpseInfo[2];
    EXPECT_EQ(body->s.number, info.entnum);
    EXPECT_EQ(level.time, info.time);
    EXPECT_TRUE(info.falling);
    EXPECT_EQ(1, info.clientInfo.infoValid);
    EXPECT_STREQ("body_test", info.clientInfo.model);
    EXPECT_EQ(3, info.clientInfo.legs.animationNumber);
    EXPECT_EQ(0x402, info.clientInfo.torso.animationNumber);
    EXPECT_EQ(slotTree, info.clientInfo.pXAnimTree) << "the slot animates its own tree";
    EXPECT_EQ(playerTree, ci.pXAnimTree);
    EXPECT_EQ(2, player->client->ps.corpseIndex);
    // Drops the record's pointer to the tree before the tree is freed.
    g_playerCorpseInfo[2].clientInfo = clientinfo_t{};
    XAnimFreeTree(slotTree, XAnimTestTreeFree);
}

} // namespace
