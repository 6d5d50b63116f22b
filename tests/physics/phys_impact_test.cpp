#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "physics/phys_impact.h"
#include "qcommon/dvar.h"
#include "support/phys_game_world.h"

namespace {

std::map<std::string, uint32_t> g_aliases;
std::vector<std::string> g_lookups;

uint32_t LookUpTestAlias(const char *name)
{
    g_lookups.push_back(name);
    const auto found = g_aliases.find(name);
    return found == g_aliases.end() ? 0 : found->second;
}

class PhysImpact : public testing::Test {
protected:
    void SetUp() override
    {
        g_aliases.clear();
        g_lookups.clear();
    }
    void TearDown() override
    {
        Phys_EffectsSetAliasLookupForTest(nullptr);
        Phys_EffectsInit();
    }
};

} // namespace

TEST_F(PhysImpact, WithNoSoundAliasesEveryPairIsZeroAndLookedUpTwice)
{
    Phys_EffectsInit(); // the sound system's own lookup: nothing loaded in this process
    for (int a = 0; a < EFFECT_SURF_TYPE_COUNT; ++a) {
        for (int b = 0; b < EFFECT_SURF_TYPE_COUNT; ++b)
            EXPECT_EQ(Phys_ImpactSoundAlias(a, b), 0u) << a << " " << b;
    }

    Phys_EffectsSetAliasLookupForTest(LookUpTestAlias);
    Phys_EffectsInit();
    ASSERT_EQ(g_lookups.size(), 72u);
    EXPECT_EQ(g_lookups[0], "phy_impact_hard_hard");
    EXPECT_EQ(g_lookups[1], "phy_impact_hard_hard");
    EXPECT_EQ(g_lookups[2], "phy_impact_hard_soft");
    EXPECT_EQ(g_lookups[3], "phy_impact_soft_hard");
    EXPECT_EQ(g_lookups[71], "phy_impact_flesh_flesh");
}

TEST_F(PhysImpact, PairsShareOneEntryAndTheFirstNamedOrderWins)
{
    struct Case {
        const char *label;
        std::map<std::string, uint32_t> aliases;
        uint32_t hardMetal;
    };
    const Case cases[] = {
        {"metal first only", {{"phy_impact_metal_hard", 7}}, 7},
        {"hard first only", {{"phy_impact_hard_metal", 5}}, 5},
        {"both orders", {{"phy_impact_hard_metal", 5}, {"phy_impact_metal_hard", 7}}, 5},
    };
    Phys_EffectsSetAliasLookupForTest(LookUpTestAlias);
    for (const Case &c : cases) {
        g_aliases = c.aliases;
        Phys_EffectsInit();
        EXPECT_EQ(Phys_ImpactSoundAlias(0, 2), c.hardMetal) << c.label;
        EXPECT_EQ(Phys_ImpactSoundAlias(2, 0), c.hardMetal) << c.label;
        EXPECT_EQ(Phys_ImpactSoundAlias(0, 0), 0u) << c.label;
    }
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(0, 0), 0);
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(0, 2), 3);
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(2, 0), 3);
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(7, 7), NUM_EFFECT_SURF_TYPE_PAIRS - 1);
}

// Every start of the physics world rebuilds the table; its first start registers the switches.
TEST_F(PhysImpact, ThePhysicsStartFillsTheTableAndRegistersTheDvars)
{
    Phys_EffectsSetAliasLookupForTest(LookUpTestAlias);
    g_aliases = {{"phy_impact_flesh_wood", 9}};
    PhysGameWorld world;
    world.Start();
    EXPECT_EQ(Phys_ImpactSoundAlias(5, 7), 9u);
    g_aliases = {{"phy_impact_flesh_wood", 11}};
    Phys_Init();
    EXPECT_EQ(Phys_ImpactSoundAlias(7, 5), 11u);

    ASSERT_NE(phys_impact_fx, nullptr);
    EXPECT_TRUE(Phys_ImpactFxEnabled());
    EXPECT_FLOAT_EQ(Dvar_GetFloat(phys_impact_intensity_limit), 50.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(phys_impact_distance_cutoff), 800.0f);
    EXPECT_EQ(Dvar_FindVar("phys_impact_fx"), phys_impact_fx);
    world.Stop();
}
