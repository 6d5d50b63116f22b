// Link methods: why a link failed, the arcs of a player link and the view clamp's times.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_pmove.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_player_link.h"
#include "game/g_scr_link.h"
#include "game/g_tagging.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_sessionmode.h"
#include "support/game_test_model.h"
#include "xanim/dobj.h"

namespace {

// Calls the link methods as native script calls and compares the error text that comes back, an
// empty string meaning that the call was accepted. Each test starts with a script mover as parent,
// carrying a test model, and with entity 0 set up as a player; WithParent puts that mover in front
// of the other arguments. An accepted link shows in the child's tagInfo and, for players, in the
// client's view clamp and player state. The tests also change flags and pm_type by hand to reach a
// single refusal at a time.
class LinkMethodTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // g_empty is a global that outlives the test, so its value is kept here and put back in
        // ReleaseTestData.
        m_savedEmpty = g_empty;
        g_empty = 0;
        DObj_InitStrings();
        // The model has to exist before the parent is given its name below.
        m_model.emplace();
        m_parent = G_Spawn();
        m_parent->s.eType = ET_SCRIPTMOVER;
        level.initializing = 1;
        G_EntitySetModelIndex(m_parent, GameTestModel::kName);
        level.initializing = 0;
        // Tags are looked up on the parent, so its DObj is built once the model is set.
        G_UpdateEntityDObj(m_parent);
        m_player = &g_entities[0];
        m_player->r.inuse = 1;
        m_player->client = &g_clients[0];
        m_player->flags |= FL_SUPPORTS_LINKTO; // as a spawned player has
    }
    void TearDown() override
    {
        // Detached while the entity still has its client and is in use; both are taken away next.
        G_DetachEntity(m_player);
        m_player->client = nullptr;
        m_player->r.inuse = 0;
        GameTest::TearDown();
    }
    // Undoes SetUp in reverse: the model goes first, then the DObj strings that were set up before
    // it.
    void ReleaseTestData() override
    {
        m_model.reset();
        DObj_ShutdownStrings();
        g_empty = m_savedEmpty;
    }

    // Builds the reference from the entity's number and runs the method with args as its script
    // arguments; the result is the error text.
    std::string Call(game_entity_t *self, void (*method)(scr_entref_t), const std::vector<VariableValue> &args)
    {
        const scr_entref_t ref{static_cast<uint16_t>(self->s.number), 0, 0};
        return AsNative(args, [&] { method(ref); });
    }
    std::vector<VariableValue> WithParent(std::vector<VariableValue> rest)
    {
        const unsigned int id = GetEntityId(SCRIPTINSTANCE_SERVER, m_parent->s.number, 0, 0);
        Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, id); // the argument's reference
        rest.insert(rest.begin(), Pointer(id));
        return rest;
    }

    std::optional<GameTestModel> m_model;
    unsigned int m_savedEmpty = 0;
    game_entity_t *m_parent = nullptr;
    game_entity_t *m_player = nullptr;
};

TEST_F(LinkMethodTest, AFailedLinkSaysWhy)
{
    game_entity_t *child = G_Spawn();
    EXPECT_EQ("entity (classname: 'noclass', type: 'General') does not currently support linkTo",
              Call(child, ScrCmd_LinkTo, WithParent({Str("tag_upper")})));
    // Sets what the first call lacked, so the same method now gets as far as looking up the tag.
    EXPECT_EQ("", Call(child, ScrCmd_EnableLinkTo, {}));
    EXPECT_EQ("failed to link entity since tag 'tag_missing' does not exist in parent model 'test_twotag'",
              Call(child, ScrCmd_LinkTo, WithParent({Str("tag_missing")})));
    // A link refused for its tag leaves no half-made tagInfo behind.
    EXPECT_FALSE(child->tagInfo);
    EXPECT_EQ("", Call(child, ScrCmd_LinkTo, WithParent({Str("tag_upper")})));
    ASSERT_TRUE(child->tagInfo);
    EXPECT_EQ(m_parent, child->tagInfo->parent);
    EXPECT_EQ("", Call(child, ScrCmd_Unlink, {}));
    EXPECT_FALSE(child->tagInfo);
    EXPECT_EQ("", Call(child, ScrCmd_LinkTo, WithParent({Str("")})));
    ASSERT_TRUE(child->tagInfo);
    EXPECT_EQ(0, child->tagInfo->name);
    G_DetachEntity(child);
}

TEST_F(LinkMethodTest, PlayerLinkArcsAreClampedToZeroAnd180)
{
    // After the tag come the view fraction and the right, left, top and bottom arcs.
    ASSERT_EQ("", Call(m_player, ScrCmd_PlayerLinkTo,
                       WithParent({Str("tag_origin"), Float(0.5f), Float(-10.0f), Float(500.0f), Float(30.0f),
                                   Float(40.0f)})));
    const playerLinkViewClamp_t &clamp = m_player->client->linkViewClamp;
    EXPECT_EQ(0.0f, clamp.goal[0][1]);    // right arc -10: minimum yaw 0
    EXPECT_EQ(180.0f, clamp.goal[1][1]);  // left arc 500: maximum yaw 180
    // goal[0] holds the minimum and goal[1] the maximum, pitch before yaw. The top arc is stored
    // negated, so 30 becomes -30, while the bottom arc 40 stays as it is.
    EXPECT_EQ(-30.0f, clamp.goal[0][0]);
    EXPECT_EQ(40.0f, clamp.goal[1][0]);
    EXPECT_EQ(0.5f, m_player->client->linkViewFraction);
    // The player is linked, but by PlayerLinkTo, which this method does not accept.
    EXPECT_EQ("Player must be linked using PlayerLinkWeaponViewToDelta()",
              Call(m_player, ScrCmd_PlayerLinkedSetUseBaseAngleForViewClamp, {Int(1)}));
}

TEST_F(LinkMethodTest, ViewClampTimesMayExceedTheTotalOnlyByARoundingStep)
{
    ASSERT_EQ("", Call(m_player, ScrCmd_PlayerLinkTo, WithParent({Str("tag_origin")})));
    player_state_t &ps = m_player->client->ps;
    // Total time 1.0 and acceleration 0.6 are fixed, so decel alone decides whether the times fit;
    // the last four numbers are the arcs.
    const auto clamp = [&](float decel) {
        return Call(m_player, ScrCmd_LerpViewAngleClamp,
                    {Float(1.0f), Float(0.6f), Float(decel), Float(10.0f), Float(20.0f), Float(30.0f), Float(40.0f)});
    };
    // The link made above still exists, yet the call is refused: the method goes by pm_type.
    ps.pm_type = PM_NORMAL;
    EXPECT_EQ("Must be linked to an entity.\n", clamp(0.4f));
    ps.pm_type = PM_NORMAL_LINKED;
    // 0.6 + 0.4000002 is over the total of 1.0 by about 0.0000002 and passes as rounding; 0.6 +
    // 0.5 = 1.1 below does not.
    EXPECT_EQ("", clamp(0.4000002f));
    EXPECT_FLOAT_EQ(1.0000005f, m_player->client->linkViewClamp.lerpTime);
    EXPECT_EQ("accel time plus decel time is greater than total time", clamp(0.5f));
    // With a locked view even times that fit are refused.
    ps.linkFlags |= LINK_FLAG_VIEW_LOCKED;
    EXPECT_EQ("Angle locked to linked entity.  View clamp is 0.\n", clamp(0.4f));
}

TEST_F(LinkMethodTest, PlayerLinksNeedAPlayerThatTakesLinksAsLinkToDoes)
{
    m_player->flags &= ~FL_SUPPORTS_LINKTO; // as before the player's spawn
    const std::string refused = "entity (classname: '', type: 'General') does not currently support linkTo";
    using Method = void (*)(scr_entref_t);
    // The four player variants and plain linkTo give the same refusal, and each must give it
    // before any tagInfo is made.
    for (Method method : {ScrCmd_PlayerLinkTo, ScrCmd_PlayerLinkToDelta, ScrCmd_PlayerLinkToBlend,
                          ScrCmd_PlayerLinkToAbsolute, ScrCmd_LinkTo}) {
        EXPECT_EQ(refused, Call(m_player, method, WithParent({Str("tag_origin")})));
        EXPECT_FALSE(m_player->tagInfo);
    }
}

TEST_F(LinkMethodTest, UpdatingTheOffsetOfAnEntityThatIsNotLinkedIsRefused)
{
    game_entity_t *child = G_Spawn();
    // Set directly so that the refusal below is about the missing link and not about this flag.
    child->flags |= FL_SUPPORTS_LINKTO;
    const std::string refused = "entity " + std::to_string(child->s.number) + " is not linked";
    EXPECT_EQ(refused, Call(child, ScrCmd_LinkToUpdateOffset, {Vec(kServer, 5, 6, 7)}));
    EXPECT_EQ(0.0f, child->r.currentOrigin[0]) << "nothing moved";
    ASSERT_EQ("", Call(child, ScrCmd_LinkTo, WithParent({Str("tag_upper")})));
    EXPECT_EQ("", Call(child, ScrCmd_LinkToUpdateOffset, {Vec(kServer, 5, 6, 7)}));
    // axis[3] is the translation row of the link's matrix, so the vector (5, 6, 7) puts 5 in its
    // first place and 7 in its third.
    EXPECT_EQ(5.0f, child->tagInfo->axis[3][0]);
    EXPECT_EQ(7.0f, child->tagInfo->axis[3][2]);
    G_DetachEntity(child);
    G_FreeEntity(child);
}

// A weapon view links to the parent's "tag_player" and shows the parent to that player only; a
// local split-screen game offline shows it to every client.
TEST_F(LinkMethodTest, AWeaponViewLinkShowsTheParentToThePlayer)
{
    // Declared first so that it outlives the parent, which is freed at the end of the test while
    // the model still exists.
    GameTestModel seat("test_seat", "tag_origin", "tag_player");
    game_entity_t *parent = G_Spawn();
    parent->s.eType = ET_SCRIPTMOVER;
    level.initializing = 1;
    G_EntitySetModelIndex(parent, "test_seat");
    level.initializing = 0;
    G_UpdateEntityDObj(parent);
    // WithParent reads m_parent, so the seat takes its place for this test and the fixture's own
    // parent is put back at the end.
    game_entity_t *const modelParent = m_parent;
    m_parent = parent;
    const auto link = [&](const char *tag) {
        // Each attempt starts unlinked, whatever the one before it left.
        G_DetachEntity(m_player);
        return Call(m_player, ScrCmd_PlayerLinkWeaponViewToDelta, WithParent({Str(tag)}));
    };
    parent->s.clientMask[0] = 0xFFFFFFFFu;
    ASSERT_EQ("", link("tag_player"));
    // A set bit hides the entity from that client. The mask starts with all bits set, and the link
    // clears bit 0 for player 0.
    EXPECT_EQ(~1u, parent->s.clientMask[0]) << "sent to player 0 alone";
    EXPECT_EQ(parent->s.number, m_player->client->ps.viewlocked_entNum);
    parent->s.clientMask[0] = 0xFFFFFFFFu;
    Com_GameMode_SetMode(GAMEMODE_LOCAL_SPLITSCREEN, true);
    // The result is kept and checked after the mode is off again: a failing ASSERT leaves the test
    // at once and would leave split screen on for later tests.
    const std::string splitScreen = link("tag_player");
    Com_GameMode_SetMode(GAMEMODE_LOCAL_SPLITSCREEN, false);
    ASSERT_EQ("", splitScreen);
    EXPECT_EQ(0u, parent->s.clientMask[0]);
    EXPECT_EQ("This function only supports linking to tags named 'tag_player'.", link("tag_origin"));
    G_DetachEntity(m_player);
    m_parent = modelParent;
    G_FreeEntity(parent);
}

} // namespace
