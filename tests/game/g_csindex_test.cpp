// Config-string indices: names in order from offset 1, matched without case from the lower-case
// ranges on, refused outside the precache window for the kinds that need it, a full range ends
// the map; the model range keeps the loaded model of each index.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"
#include "qcommon/com_error.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "support/engine_test_env.h"
#include "support/game_test_model.h"

namespace {

// Copies the string out of a local buffer, so the result stays valid when the config string
// changes later.
std::string Configstring(int index)
{
    char text[1024];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// Adds a loaded test model to the game fixture. It is held in an optional so that it can be made
// after the base set-up and let go in ReleaseTestData, ahead of the fixture's own destruction.
class ConfigstringIndexTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        m_model.emplace();
    }
    void ReleaseTestData() override { m_model.reset(); }

    std::optional<GameTestModel> m_model;
};

TEST_F(ConfigstringIndexTest, ModelsShareAnIndexWhateverTheirCaseAndKeepTheirModel)
{
    // A nonzero value opens the precache window, in which new names may be added; tests set it to
    // 0 to close the window.
    level.initializing = 1;
    EXPECT_EQ(1, G_ModelIndex(GameTestModel::kName));
    EXPECT_EQ(1, G_ModelIndex(GameTestModel::kName)) << "precached twice";
    EXPECT_EQ(1, G_ModelIndex("TEST_TwoTag"));
    EXPECT_EQ(m_model->Get(), G_GetModel(1));
    EXPECT_EQ(GameTestModel::kName, Configstring(CS_MODELS + 1));
    // The next slot is still empty, so the three spellings and repeats above made one entry
    // between them.
    EXPECT_EQ("", Configstring(CS_MODELS + 2));
    EXPECT_EQ(0, G_ModelIndex(""));
    level.initializing = 0;
    EXPECT_EQ(1, G_ModelIndex(GameTestModel::kName)) << "a precached model is found outside the window";

    game_entity_t *ent = G_Spawn();
    G_SetModelIndexIfPrecached(ent, "Test_TwoTag");
    EXPECT_EQ(1, ent->model);
    // An unknown name resets the entity's model from 1 to 0 and raises no error, although the
    // window is closed.
    G_SetModelIndexIfPrecached(ent, "never_seen");
    EXPECT_EQ(0, ent->model) << "never adds";
}

TEST_F(ConfigstringIndexTest, AFullRangeEndsTheMap)
{
    level.initializing = 1;
    ASSERT_EQ(1, G_ModelIndex(GameTestModel::kName));
    // The other 510 slots taken (one text for all keeps the test's string pool small).
    for (int i = 2; i < MAX_MODELS; ++i)
        SV_SetConfigstring(CS_MODELS + i, "filler");
    CmdPrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([] { G_ModelIndex("one_too_many"); }));
    // The expected text begins with one control byte: the hex escape ends at G, which is not a hex
    // digit.
    EXPECT_STREQ("\x15G_ModelIndex: overflow", com_errorMessage);
    EXPECT_FALSE(prints.Saw("Dumping")) << "models overflow without the dump";

    for (int i = 1; i < MAX_EFFECT_NAMES; ++i)
        SV_SetConfigstring(CS_EFFECT_NAMES + i, "fx");
    EXPECT_TRUE(EngineEnv_Raises([] { G_EffectIndex("fx_extra"); }));
    EXPECT_STREQ("\x15G_FindConfigstringIndex: overflow (1590): 'fx_extra'", com_errorMessage);
    // The dump counts all 196 slots, index 0 included, although the loop filled just 1 to 195.
    EXPECT_TRUE(prints.Saw("Dumping these 196 Config Strings:\n"));
    EXPECT_TRUE(prints.Saw("195: fx\n"));
    // The search for an existing name comes before the overflow error, so a full range still
    // answers for names it holds.
    EXPECT_EQ(1, G_EffectIndex("fx")) << "a name in the full range is still found";
}

TEST_F(ConfigstringIndexTest, OutsideThePrecacheWindowEffectsAreRefusedAndTagsAdded)
{
    level.initializing = 0;
    EXPECT_EQ("effect \"fx_late\" not precached", ScriptError(kServer, [] { G_EffectIndex("fx_late"); }));
    // The refused name has not taken a slot.
    EXPECT_EQ("", Configstring(CS_EFFECT_NAMES + 1));
    // The message shows the name already lower-cased, so the conversion happens before the
    // refusal.
    EXPECT_EQ("material \"mtl_late\" not precached", ScriptError(kServer, [] { G_MaterialIndex("MTL_Late"); }));
    EXPECT_EQ("model 'late' not precached", ScriptError(kServer, [] { G_ModelIndex("late"); }));
    // Tags, shell shocks and rumbles may be added at any time, and each kind counts from 1 in a
    // range of its own.
    EXPECT_EQ(1, G_TagIndex("tag_late"));
    EXPECT_EQ(1, G_TagIndex("TAG_LATE"));
    EXPECT_EQ(1, G_ShellShockIndex("concussion"));
    EXPECT_EQ(1, G_RumbleIndex("damage_light"));
    EXPECT_EQ("tag_late", Configstring(CS_TAGS + 1));

    level.initializing = 1;
    EXPECT_EQ(1, G_MaterialIndex("MTL_Early"));
    EXPECT_EQ("mtl_early", Configstring(CS_SERVER_MATERIALS + 1)) << "stored lower-cased";
    // A script's name longer than a material name is refused, cut in the message.
    const std::string tooLong(4096, 'm');
    EXPECT_EQ("material name is too long (> 63): " + std::string(64, 'm'),
              ScriptError(kServer, [&] { G_MaterialIndex(tooLong.c_str()); }));
    EXPECT_EQ("", Configstring(CS_SERVER_MATERIALS + 2));
}

TEST_F(ConfigstringIndexTest, LocalizedStringsKeepTheirCase)
{
    level.initializing = 1;
    EXPECT_EQ(1, G_LocalizedStringIndex("MP_HELLO"));
    // The two spellings get indices 1 and 2, unlike model, material and tag names, where case
    // makes no difference.
    EXPECT_EQ(2, G_LocalizedStringIndex("mp_hello"));
    EXPECT_EQ(1, G_LocalizedStringIndex("MP_HELLO"));
}

TEST(GameRandom, SeedZeroGivesNineteenAndTheNextSeed)
{
    // The seed is global state, so it is saved here and put back at the end.
    const uint32_t saved = *G_GetRandomSeed();
    G_SeedRandom(0);
    // From seed 0 the next seed is 2531011, and 19 is that number shifted right by 17 bits.
    EXPECT_EQ(19, G_Random());
    EXPECT_EQ(2531011u, *G_GetRandomSeed());
    // Equal bounds give the bound itself. Otherwise the upper bound is excluded, so 0 to 10 yields
    // 0 to 9.
    EXPECT_EQ(5, G_RandomIntRange(5, 5));
    for (int i = 0; i < 100; ++i) {
        const int value = G_RandomIntRange(0, 10);
        ASSERT_TRUE(value >= 0 && value < 10) << value;
    }
    EXPECT_EQ(32767, G_QuantizeUnitFloat(1.0f));
    // The scale is symmetric: -1 maps to -32767, not to -32768.
    EXPECT_EQ(-32767, G_QuantizeUnitFloat(-1.0f));
    G_SeedRandom(saved);
}

} // namespace
