// The entity questions: the player lists by team and connection, touch tests that answer alike
// whichever entity asks, and setcontents answering with the old contents.
#include <gtest/gtest.h>

#include "game/g_utils.h"
#include "server/sv_world.h"
#include "turret/turret_support.h"

namespace {

using ScrEntityQueryTest = TurretGameTest;

// Both orders of the question are asked at each position, because the answer must not depend on
// which of the two entities is the caller.
TEST_F(ScrEntityQueryTest, TouchingAnswersAlikeWhicheverEntityAsks)
{
    ASSERT_EQ("", Function("spawn", {S("trigger_radius"), V(0, -80, 0), I(0), F(40), F(60)}));
    game_entity_t *trigger = ResultEntity();
    ASSERT_TRUE(trigger);
    // This second trigger never takes part in the player checks. It is needed only for the refused
    // pair at the end.
    ASSERT_EQ("", Function("spawn", {S("trigger_radius"), V(0, 80, 0), I(0), F(40), F(60)}));
    game_entity_t *other = ResultEntity();
    // The player stands 10 units from the first trigger's axis, well inside its radius of 40.
    const vec3_t inside = {10.0f, -80.0f, 0.0f};
    game_entity_t *player = Player(1, inside);
    SV_LinkEntity(player);
    for (const bool touching : {true, false}) {
        if (!touching) {
            // The new spot is 90 units along x and 160 along y from the first trigger.
            const vec3_t outside = {90.0f, 80.0f, 0.0f};
            Vec3Copy(outside, player->r.currentOrigin);
            // The origin was written straight into the entity, so it is linked again to bring its
            // place in the world up to date.
            SV_LinkEntity(player);
        }
        ASSERT_EQ("", Method(trigger, "istouching", {E(player)}));
        EXPECT_EQ(touching ? 1 : 0, ResultInt());
        ASSERT_EQ("", Method(player, "istouching", {E(trigger)}));
        EXPECT_EQ(touching ? 1 : 0, ResultInt());
    }
    // A trigger can be asked about a player, but two brush or cylinder shapes cannot be tested
    // against each other.
    EXPECT_EQ("istouching cannot be called on 2 brush/cylinder entities", Method(trigger, "istouching", {E(other)}));
    G_FreeEntity(trigger);
    G_FreeEntity(other);
}

TEST_F(ScrEntityQueryTest, AVolumeWithMinsAboveItsMaxsOrOutOfRangeIsRefused)
{
    const vec3_t at = {0.0f, 0.0f, 0.0f};
    game_entity_t *player = Player(1, at);
    EXPECT_EQ("gettouchingvolume: mins (10, 10, 10) above maxs (0, 0, 0)",
              Function("gettouchingvolume", {V(0, 0, 0), V(10, 10, 10), V(0, 0, 0)}));
    // The message shows the corners with the origin already added: (5, 0, 0) + (0, -5, 5) = (5,
    // -5, 5) and (5, 0, 0) + (0, 5, 4) = (5, 5, 4). One bad axis is enough, here z with 5 above 4.
    // Equal corners, as on x, are not the complaint.
    EXPECT_EQ("istouchingvolume: mins (5, -5, 5) above maxs (5, 5, 4)",
              Method(player, "istouchingvolume", {V(5, 0, 0), V(0, -5, 5), V(0, 5, 4)}));
    // The origin plus the mins is past the largest float.
    EXPECT_EQ("gettouchingvolume: the box (inf, 0, 0) to (inf, 1, 1) is out of range",
              Function("gettouchingvolume", {V(3e38f, 0, 0), V(3e38f, 0, 0), V(3e38f, 1, 1)}));
    // A well-formed box round the player's feet is still accepted after the refusals and touches.
    EXPECT_EQ("", Method(player, "istouchingvolume", {V(0, 0, 0), V(-5, -5, 0), V(5, 5, 40)}));
    EXPECT_EQ(1, ResultInt());
    // istouching's growth shrinking the box past its middle.
    game_entity_t *other = Player(2, at);
    // Growing by -1e30 moves each side inwards past the other, so mins become 1e30 and maxs -1e30.
    // The player's own size is lost in rounding beside such numbers. Only the start of the message
    // is compared.
    const std::string shrunk = Method(player, "istouching", {E(other), V(-1e30f, -1e30f, -1e30f)});
    EXPECT_EQ(0u, shrunk.find("istouching: mins (1e+30, 1e+30, 1e+30) above maxs (-1e+30, -1e+30, -1e+30)")) << shrunk;
}

TEST_F(ScrEntityQueryTest, PlayerListsFilterByTeamAndConnection)
{
    const vec3_t spot = {0, 0, 0};
    Player(0, spot);
    // Team 1 is the one the name "allies" selects below.
    Player(1, spot)->client->sess.cs.team = 1;
    Player(2, spot)->client->sess.connected = CON_CONNECTING;
    ASSERT_EQ("", Function("countplayers", {}));
    EXPECT_EQ(3, ResultInt()) << "a connecting player is counted";
    // Players 0 and 2 are not on the team, so the filter takes the count from 3 to 1.
    ASSERT_EQ("", Function("countplayers", {S("allies")}));
    EXPECT_EQ(1, ResultInt());
    EXPECT_EQ("", Function("getplayers", {S("all")}));
    EXPECT_EQ("", Function("worldentnumber", {}));
    EXPECT_EQ(ENTITYNUM_WORLD, ResultInt());
}

TEST_F(ScrEntityQueryTest, SetContentsAnswersWithTheOldContents)
{
    game_entity_t *ent = Spawned("script_origin");
    // The old value is written directly, so the 5 in the answer can only have been read before the
    // 9 replaced it.
    ent->r.contents = 5;
    ASSERT_EQ("", Method(ent, "setcontents", {I(9)}));
    EXPECT_EQ(5, ResultInt());
    EXPECT_EQ(9, ent->r.contents);
    G_FreeEntity(ent);
}

} // namespace
