/*
 * Checks the table that maps a pair of surface types to the hash of an impact sound alias. A test
 * loads banks holding the alias names it wants, has the table built by Phys_EffectsInit or a
 * physics start, then reads it through Phys_ImpactSoundAlias. Loading must come before the build,
 * since a change of banks shows up only after the next one.
 */
#include <memory>
#include <string>
#include <vector>

#include "physics/phys_impact.h"
#include "qcommon/dvar.h"
#include "sound/snd_test_fixture.h"
#include "sound/snd_util.h"
#include "support/phys_game_world.h"
#include "support/sound_bank_writer.h"

namespace {

// The impact table reads the sound system's loaded banks; each test loads the aliases it names.
class PhysImpact : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Start();
    }
    // The table is global and outlives the fixture, so it is rebuilt after the sound teardown;
    // otherwise the next test could read this one's aliases.
    void TearDown() override
    {
        SoundTest::TearDown();
        Phys_EffectsInit();
    }
    // Builds one bank with an alias list for each name. The bank's own name takes the current size
    // of m_banks, which keeps banks loaded together apart. A failed ASSERT_TRUE leaves this helper
    // but not the calling test.
    void Load(const std::vector<std::string> &names)
    {
        std::vector<SndTestAliasList> lists;
        for (const std::string &name : names)
            lists.push_back({name, {{"", SND_STORAGE_LOADED}}});
        m_banks.push_back(std::make_unique<SndTestBank>("impacts" + std::to_string(m_banks.size()), lists));
        ASSERT_TRUE(SNDL_AddBank(m_banks.back()->Asset()));
        // Set by hand, since no loader runs here to bring the bank to the loaded state.
        m_banks.back()->Asset()->state = SND_BANK_LOADED;
    }
    void Unload()
    {
        // Banks leave g_sb before m_banks destroys the objects that own their assets. The loop
        // ends because each removal lowers bankCount.
        while (g_sb.bankCount)
            SNDL_RemoveBank(g_sb.banks[g_sb.bankCount - 1]);
        m_banks.clear();
    }
    std::vector<std::unique_ptr<SndTestBank>> m_banks;
};

} // namespace

TEST_F(PhysImpact, WithNoSoundAliasesEveryPairIsZeroAndBothOrdersAreLookedUp)
{
    Phys_EffectsInit(); // nothing loaded
    for (int a = 0; a < EFFECT_SURF_TYPE_COUNT; ++a) {
        for (int b = 0; b < EFFECT_SURF_TYPE_COUNT; ++b)
            EXPECT_EQ(Phys_ImpactSoundAlias(a, b), 0u) << a << " " << b;
    }

    // The first pair's one name, a pair found only in its second order, and the last pair.
    Load({"phy_impact_hard_hard", "phy_impact_soft_hard", "phy_impact_flesh_flesh"});
    Phys_EffectsInit();
    EXPECT_EQ(Phys_ImpactSoundAlias(0, 0), SND_HashName("phy_impact_hard_hard"));
    // No alias is named hard_soft, so the pair is found by its second order, and asking for (0, 1)
    // or (1, 0) gives the same hash.
    EXPECT_EQ(Phys_ImpactSoundAlias(0, 1), SND_HashName("phy_impact_soft_hard"));
    EXPECT_EQ(Phys_ImpactSoundAlias(1, 0), SND_HashName("phy_impact_soft_hard"));
    EXPECT_EQ(Phys_ImpactSoundAlias(7, 7), SND_HashName("phy_impact_flesh_flesh"));
    EXPECT_EQ(Phys_ImpactSoundAlias(0, 7), 0u);
}

// When both names are loaded, the one that starts with the lower type number is taken: type 0 is
// hard and 2 is metal, so hard_metal beats metal_hard.
TEST_F(PhysImpact, PairsShareOneEntryAndTheFirstNamedOrderWins)
{
    struct Case {
        const char *label;
        std::vector<std::string> aliases;
        const char *hardMetal;
    };
    const Case cases[] = {
        {"metal first only", {"phy_impact_metal_hard"}, "phy_impact_metal_hard"},
        {"hard first only", {"phy_impact_hard_metal"}, "phy_impact_hard_metal"},
        {"both orders", {"phy_impact_hard_metal", "phy_impact_metal_hard"}, "phy_impact_hard_metal"},
    };
    for (const Case &c : cases) {
        Unload();
        Load(c.aliases);
        Phys_EffectsInit();
        EXPECT_EQ(Phys_ImpactSoundAlias(0, 2), SND_HashName(c.hardMetal)) << c.label;
        EXPECT_EQ(Phys_ImpactSoundAlias(2, 0), SND_HashName(c.hardMetal)) << c.label;
        // No case loads hard_hard, so this pair must stay zero next to the filled one.
        EXPECT_EQ(Phys_ImpactSoundAlias(0, 0), 0u) << c.label;
    }
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(0, 0), 0);
    // The expected indices fit high * (high + 1) / 2 + low: (0, 2) gives 3 + 0 = 3 and (7, 7)
    // gives 28 + 7 = 35, the last entry.
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(0, 2), 3);
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(2, 0), 3);
    EXPECT_EQ(Phys_EffectSurfTypePairIndex(7, 7), NUM_EFFECT_SURF_TYPE_PAIRS - 1);
}

// Every start of the physics world rebuilds the table; its first start registers the switches.
TEST_F(PhysImpact, ThePhysicsStartFillsTheTableAndRegistersTheDvars)
{
    // Loaded before the world starts, because the start is what fills the table.
    Load({"phy_impact_flesh_wood"});
    PhysGameWorld world;
    world.Start();
    EXPECT_EQ(Phys_ImpactSoundAlias(5, 7), SND_HashName("phy_impact_flesh_wood"));
    Unload();
    Load({"phy_impact_wood_flesh"});
    // A second start with other banks must replace the earlier hash. This time the name has the
    // lower type, wood, in front.
    Phys_Init();
    EXPECT_EQ(Phys_ImpactSoundAlias(7, 5), SND_HashName("phy_impact_wood_flesh"));

    ASSERT_NE(phys_impact_fx, nullptr);
    EXPECT_TRUE(Phys_ImpactFxEnabled());
    EXPECT_FLOAT_EQ(Dvar_GetFloat(phys_impact_intensity_limit), 50.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(phys_impact_distance_cutoff), 800.0f);
    EXPECT_EQ(Dvar_FindVar("phys_impact_fx"), phys_impact_fx);
    world.Stop();
}
