// The objective functions: records, entity links, per-player visibility and their limits.
#include "game/g_builtin_test_support.h"

#include "game/g_scr_objective.h"

namespace {

using ObjectiveTest = GameBuiltinTest;

// Calls the objective builtins by script name and reads their effect straight from the level's
// objective records, the hidden masks, entity flags and player state. Error returns the script
// error text, empty when the call succeeds, so each check pairs a call with either its message or
// the state it left. Within a test the calls build on each other, so their order matters.
TEST_F(ObjectiveTest, TheLevelStartsWithEmptyObjectivesFollowingNothing)
{
    for (const objective_t &objective : level.objectives) {
        EXPECT_EQ(objective.state, OBJST_EMPTY);
        EXPECT_EQ(objective.entNum, ENTITYNUM_NONE);
    }
}

TEST_F(ObjectiveTest, IconNamesProgressAndIndexes)
{
    // 63 characters is the longest name accepted and 64 the first refused.
    const std::string fits(63, 'a');
    const std::string tooLong(64, 'a');
    level.initializing = 1;
    EXPECT_EQ(Error("objective_icon", {I(0), S(fits)}), "");
    EXPECT_NE(level.objectives[0].icon, 0);
    level.initializing = 0;
    EXPECT_EQ(Error("objective_icon", {I(0), S(tooLong)}), "Objective icon name is too long (> 63): " + tooLong + "\n");
    EXPECT_EQ(Error("objective_icon", {I(0), S("a\tb")}), "Illegal character '\t'(ascii 9) in objective icon name: a\tb\n");
    // The fraction is clamped to 0-1 and scaled to 255 with the remainder dropped: 0.5 gives
    // 127.5, stored as 127.
    const struct {
        float fraction;
        int progress;
    } progress[] = {{0.5f, 127}, {2.0f, 255}, {-1.0f, 0}};
    for (const auto &p : progress) {
        Error("objective_setprogress", {I(3), F(p.fraction)});
        EXPECT_EQ(level.objectives[3].progress, p.progress) << p.fraction;
    }
    const std::string refused = "index 32 is an illegal objective index. Valid indexes are 0 to 31\n";
    for (const char *name : {"objective_add", "objective_setgamemodeflags", "objective_team", "objective_visibleteams"})
        EXPECT_EQ(Error(name, {I(32), S("active")}), refused) << name;
}

TEST_F(ObjectiveTest, EntityLinksAndTheHiddenMask)
{
    game_entity_t *flag = &g_entities[30];
    flag->r.inuse = 1;
    flag->s.number = 30;
    EXPECT_EQ(Error("objective_add", {I(1), S("active"), V(1.7f, -2.7f, 3), IS("MP_FLAG")}), "");
    // Coordinates are cut toward zero, so -2.7 becomes -2 where rounding down would give -3.
    EXPECT_EQ(level.objectives[1].origin[0], 1.0f);
    EXPECT_EQ(level.objectives[1].origin[1], -2.0f);
    const uint16_t name = level.objectives[1].name;
    EXPECT_NE(name, 0);
    EXPECT_EQ(Error("objective_onentity", {I(1), E(30)}), "");
    EXPECT_TRUE(flag->r.svFlags & 0x10);
    Error("objective_state", {I(1), S("active")});
    // Setting the state again must not drop the entity link made above.
    EXPECT_EQ(level.objectives[1].entNum, 30);
    // Two arguments keep the origin and the text; the link is dropped.
    Error("objective_add", {I(1), S("active")});
    EXPECT_FALSE(flag->r.svFlags & 0x10);
    EXPECT_EQ(level.objectives[1].name, name);
    EXPECT_EQ(level.objectives[1].origin[0], 1.0f);
    EXPECT_NE(Error("objective_state", {I(1), S("hidden")}), "");

    Error("objective_setinvisibletoall", {I(1)});
    EXPECT_EQ(level.objectiveHiddenMask[1][0], ~0u);
    EXPECT_EQ(Error("objective_setvisibletoplayer", {I(1), E(30)}), "SetVisibleToPlayer called on non player entity\n");
    EXPECT_EQ(Error("objective_setvisibletoplayer", {I(1), E(0)}), "");
    // One bit per client: showing the objective to client 0 clears bit 0 only, and the refused
    // call for entity 30 changed nothing.
    EXPECT_EQ(level.objectiveHiddenMask[1][0], ~1u);
}

TEST_F(ObjectiveTest, ArtilleryIconsAreFriendlyToTheTeamOrTheNamedPlayer)
{
    Error("artilleryiconlocation", {V(0, 0, 0), S("free"), I(1), I(1), I(1)});
    EXPECT_EQ(g_clients[1].ps.artilleryInboundIconLocation & 0x70000, 0x10000 | 0x40000);
    EXPECT_EQ(g_clients[0].ps.artilleryInboundIconLocation & 0x70000, 0x20000 | 0x40000);
    // Marks the low 16 bits, to show that the next call clears the icon's 0x70000 bits and leaves
    // the rest.
    g_clients[0].ps.artilleryInboundIconLocation |= 0x123;
    Error("artilleryiconlocation", {V(0, 0, 0), S("free"), I(0)});
    EXPECT_EQ(g_clients[0].ps.artilleryInboundIconLocation & 0x70000, 0);
    EXPECT_EQ(g_clients[0].ps.artilleryInboundIconLocation & 0xFFFF, 0x123);
}

} // namespace
