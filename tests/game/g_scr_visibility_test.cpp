// Who receives an entity and how it is drawn: the client mask by player and team, the hide and
// ghost bits on the entity and a player's state, and the refused non-player arguments.
#include "game/g_scr_player_test_support.h"

namespace {

// Bit n of the mask stands for client n, and a set bit means that client does not receive the
// entity. With client 0 in the allies and client 1 in the axis, each team is a single bit: 1 for
// allies, 2 for axis.
class VisibilityBuiltinTest : public PlayerBuiltinTest {
protected:
    void SetUp() override
    {
        PlayerBuiltinTest::SetUp();
        g_entities[kProp].r.inuse = 1;
        Client(0)->sess.cs.team = TEAM_ALLIES;
        Client(1)->sess.cs.team = TEAM_AXIS;
    }
    void TearDown() override
    {
        // The entity array is global, so the slot is wiped here or its mask and flags would carry
        // over into the next test.
        g_entities[kProp] = game_entity_t{};
        PlayerBuiltinTest::TearDown();
    }
    static uint32_t Mask() { return g_entities[kProp].s.clientMask[0]; }
    static constexpr int kProp = 40;
};

// The mask decides who is sent the entity, and the 0x20 bit of eFlags is separate from it. Hide
// changes both, show undoes both, and ghost sets the bit alone.
TEST_F(VisibilityBuiltinTest, HideThenShowClearsEveryPlayersBit)
{
    Method(kProp, "setinvisibletoplayer", {E(1)});
    EXPECT_EQ(Mask(), 2u);
    Method(kProp, "hide", {});
    EXPECT_EQ(Mask(), 0xffffffffu);
    EXPECT_EQ(g_entities[kProp].s.lerp.eFlags & 0x20, 0x20);
    Method(kProp, "show", {});
    EXPECT_EQ(Mask(), 0u);
    EXPECT_EQ(g_entities[kProp].s.lerp.eFlags & 0x20, 0);
    // A ghost is still sent to everyone.
    Method(kProp, "ghost", {});
    EXPECT_EQ(Mask(), 0u);
    EXPECT_EQ(g_entities[kProp].s.lerp.eFlags & 0x20, 0x20);
    // A player's own state carries the bit too.
    Method(1, "hide", {});
    EXPECT_EQ(Ps(1).eFlags & 0x20, 0x20);
}

TEST_F(VisibilityBuiltinTest, PlayersAndTeams)
{
    Method(kProp, "setinvisibletoplayer", {E(0)});
    // The optional second argument switches the effect: 1 hides the entity and 0 takes the hiding
    // back, so the mask goes from 3 to 1.
    Method(kProp, "setinvisibletoplayer", {E(1), I(1)});
    EXPECT_EQ(Mask(), 3u);
    Method(kProp, "setinvisibletoplayer", {E(1), I(0)});
    EXPECT_EQ(Mask(), 1u);
    Method(kProp, "setvisibletoplayer", {E(0)});
    EXPECT_EQ(Mask(), 0u);
    Method(kProp, "setvisibletoteam", {S("axis")});
    // Only bit 1 is clear, so the slots without a player count as hidden too.
    EXPECT_EQ(Mask(), ~2u);
    Method(kProp, "setvisibletoallexceptteam", {S("axis")});
    EXPECT_EQ(Mask(), ~1u);
    // Neither client is a spectator, so no bit is cleared and the entity goes to nobody.
    Method(kProp, "setvisibletoteam", {S("spectator")});
    EXPECT_EQ(Mask(), 0xffffffffu);
    Method(kProp, "setvisibletoall", {});
    EXPECT_EQ(Mask(), 0u);
}

// An entity number of 32 or more would shift past the mask's word: every non-player is refused.
TEST_F(VisibilityBuiltinTest, NonPlayerArgumentsAreRefused)
{
    // Set beforehand so that the refused showtoplayer can be seen to leave it alone; the accepted
    // call at the end clears it.
    g_entities[kProp].s.lerp.eFlags = 0x20;
    EXPECT_EQ(Method(kProp, "showtoplayer", {E(18)}).error, "showToClient error: param must be a client entity\n");
    EXPECT_EQ(g_entities[kProp].s.lerp.eFlags, 0x20);
    EXPECT_NE(Method(kProp, "setvisibletoplayer", {E(kProp)}).error, "");
    // On x86 a 32-bit shift uses its count modulo 32, so 33 would land on bit 33 - 32 = 1 and hide
    // the prop from client 1. The mask check below would show that.
    EXPECT_NE(Method(kProp, "setinvisibletoplayer", {E(33)}).error, "");
    EXPECT_EQ(Mask(), 0u);
    Method(kProp, "setinvisibletoall", {});
    EXPECT_EQ(Method(kProp, "showtoplayer", {E(1)}).error, "");
    EXPECT_EQ(Mask(), ~2u);
    EXPECT_EQ(g_entities[kProp].s.lerp.eFlags, 0);
}

TEST_F(VisibilityBuiltinTest, PresentationBits)
{
    Method(1, "setplayercollision", {I(0)});
    EXPECT_EQ(Ps(1).eFlags2 & 0x1000000, 0x1000000);
    EXPECT_EQ(g_entities[1].s.lerp.eFlags2 & 0x1000000, 0x1000000);
    Method(1, "starttanning", {});
    EXPECT_EQ(Ps(1).eFlags2 & 0x200000, 0x200000);
    // This bit lives in the player state only, unlike the collision bit above, which is written to
    // the entity as well.
    EXPECT_EQ(g_entities[1].s.lerp.eFlags2 & 0x200000, 0);
    Method(kProp, "laseron", {});
    Method(kProp, "setforcenocull", {});
    Method(kProp, "ghostindemo", {});
    // Compared as a whole and not masked, so the three calls must add exactly these bits and keep
    // each other's.
    EXPECT_EQ(g_entities[kProp].s.lerp.eFlags2, 0x2000 | 0x4000000 | 0x20000);
    Method(kProp, "allowbottargetting", {I(0)});
    Method(kProp, "allowtacticalinsertion", {I(0)});
    // Both methods store a denial: passing 0 sets the bit.
    EXPECT_EQ(g_entities[kProp].flags, 0x20 | 0x400);
    EXPECT_EQ(Method(kProp, "enableaimassist", {}).error,
              "Currently only supported on entities with brush models or actors");
    EXPECT_EQ(Method(kProp, "useweaponhidetags", {S("nosuch_mp")}).error,
              "useweaponhidetags called with unknown weapon name nosuch_mp\n");
}

} // namespace
