// Weapon registration: the registration bits and the weapon list in their config strings, the
// weapons' hint strings shared with the use triggers, and the overflow of the hint strings.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bgame/bg_weapons.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_test_support.h"
#include "game/g_weapon_register.h"
#include "qcommon/com_error.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"
#include "support/game_test_model.h"
#include "support/game_test_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "game/g_csindex.h"

namespace {

// Reads a config string back from the server, so the tests check what was published there and not
// the game's own tables.
std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

class WeaponRegisterTest : public GameTest {
protected:
    void ReleaseTestData() override { m_weapons.reset(); }
    std::optional<GameTestWeapons> m_weapons;
};

TEST_F(WeaponRegisterTest, RegistrationBitsAreHexDigitsWithTrailingZerosCut)
{
    G_ResetItemRegistry();
    SaveRegisteredItems();
    EXPECT_EQ("1", Configstring(CS_ITEMS_REGISTERED));
    // Each hex digit holds four weapon indices, the lowest digit first, and bit 0 is set even in
    // an empty registry. So 1, 2 and 3 give 1 + 2 + 4 + 8 = f; 5 gives 1 for bit 0, then 2 for bit
    // 1 of the second digit; 255 is bit 3 of digit 63, an 8 after 62 zeros.
    const struct {
        std::vector<int> indices;
        const char *text;
    } cases[] = {
        {{1, 2, 3}, "f"},
        {{5}, "12"},
        {{255}, "1000000000000000000000000000000000000000000000000000000000000008"},
    };
    for (const auto &c : cases) {
        G_ResetItemRegistry();
        for (int index : c.indices)
            G_RegisterWeaponItem(index);
        // Registering raises the flag; the save writes the config string and lowers it again.
        EXPECT_EQ(1, level.registerItems);
        SaveRegisteredItems();
        EXPECT_EQ(0, level.registerItems);
        EXPECT_EQ(c.text, Configstring(CS_ITEMS_REGISTERED));
        EXPECT_TRUE(G_IsWeaponRegistered(c.indices[0]));
        // Index 4 is in no row; next to 5 it is the neighbouring bit of the same digit.
        EXPECT_FALSE(G_IsWeaponRegistered(4));
    }
}

TEST_F(WeaponRegisterTest, TheWeaponListNamesEachWeaponAndTheFrameRewritesIt)
{
    m_weapons.emplace();
    EXPECT_EQ(1, level.registerWeapons);
    EXPECT_TRUE(G_IsWeaponRegistered(m_weapons->rifle));
    G_RunFrame(kStartTime + 50);
    EXPECT_EQ(0, level.registerWeapons);
    // Weapon n is listed in slot n - 1, as index 0 is no weapon.
    EXPECT_EQ(std::to_string(m_weapons->rifle) + " test_rifle_mp", Configstring(CS_WEAPONFILES + m_weapons->rifle - 1));
    EXPECT_EQ(std::to_string(m_weapons->keeper) + " test_keeper_mp", Configstring(CS_WEAPONFILES + m_weapons->keeper - 1));
    // The rifle and the frag share one hint string.
    EXPECT_EQ("PLATFORM_PICKUP_RIFLE", Configstring(CS_HINTSTRINGS + G_GetWeaponUseHintStringIndex(m_weapons->rifle)));
    EXPECT_EQ(G_GetWeaponUseHintStringIndex(m_weapons->rifle), G_GetWeaponUseHintStringIndex(m_weapons->frag));
    EXPECT_EQ(-1, G_GetWeaponUseHintStringIndex(m_weapons->smg));
}

TEST_F(WeaponRegisterTest, AWeaponWithANewHintWhenAllNinetySixAreTakenEndsTheMap)
{
    // Every slot is filled by hand, so a new hint finds no free one while a known one is still
    // found.
    for (int i = 0; i < MAX_HINTSTRINGS; ++i)
        SV_SetConfigstring(CS_HINTSTRINGS + i, ("hint" + std::to_string(i)).c_str());
    EXPECT_EQ(5, G_FindHintStringIndex("hint5"));
    EXPECT_EQ(-1, G_FindHintStringIndex("another"));
    m_weapons.emplace(false);
    EXPECT_TRUE(EngineEnv_Raises([this] { m_weapons->Register("test_hinted_mp", {{"useHintString", "another"}}); }));
    EXPECT_STREQ("\x15Too many different hintstring values on weapons. Max allowed is 96 different strings",
                 com_errorMessage);
}

TEST_F(WeaponRegisterTest, TheSecondWorldModelIsPrecachedWithTheWeapon)
{
    GameTestModel stowed("test_stowed");
    m_weapons.emplace(false);
    const int index = m_weapons->Register("test_stowed_mp", {});
    WeaponDef *def = BG_GetWeaponDef(BG_MakeWeapon(index));
    XModel *models[2] = {nullptr, stowed.Get()};
    // The replacement table is a local array, so the definition must get its own pointer back
    // before the test returns.
    XModel **saved = def->worldModel;
    def->worldModel = models;
    G_ResetItemRegistry();
    level.initializing = 1;
    G_RegisterWeaponItem(index);
    level.initializing = 0;
    def->worldModel = saved;
    // The null first entry takes no model index: the second world model lands in slot 1.
    EXPECT_EQ("test_stowed", Configstring(CS_MODELS + 1));
}

} // namespace
