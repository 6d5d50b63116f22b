// Prompts that wait on the client's state: the hold-breath hint during a host migration and the
// zombies mantle prompt without its art.
#include <gtest/gtest.h>

#include <string>

#include "cgame_mp/cg_newDraw_mp.h"
#include "client/client.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "hud_fixture.h"
#include "hud_weapons_fixture.h"
#include "qcommon/com_sessionmode.h"
#include "support/loc_test_support.h"

namespace {

// Draws one owner-draw text at a time and judges it by the first entry of the recorded draw list.
// TextOf empties that list before drawing, so an answer belongs to its own call. Between calls the
// test changes one condition in state shared with the HUD code: the migration state, the session
// mode or a material's texture table.
class HudPromptsTest : public HudTest {
protected:
    void TearDown() override
    {
        LocTest_ForgetAssets();
        HudTest::TearDown();
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }
    std::string TextOf(int ownerDraw, float *colour)
    {
        Draws().Clear();
        CG_OwnerDrawText(0, nullptr, 100, 100, 200, 40, 1, 1, 0, 0, ownerDraw, 0, 0, nullptr, 1.0f, colour, nullptr,
                         0, 0, nullptr, "");
        // The marker tells "nothing was drawn" apart from a draw whose text is empty.
        return Draws().Draws().empty() ? std::string("<none>") : Draws().Draws()[0].text;
    }
};


TEST_F(HudPromptsTest, HintsThatWaitOnTheHostAndOnTheMantleArt)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon sniper = weapons.Add("hud_breath_sniper_mp", &def);
    Material overlay{};
    weapons.Variant(sniper).adsOverlayShader = &overlay;
    def->holdBreathToSteady = true;
    Ps().weapon = sniper;
    Ps().fWeaponPosFrac = 1.0f;
    LocTest_LinkLocalize("PLATFORM_HOLD_BREATH", "steady with &&1");
    LocTest_LinkLocalize("PLATFORM_MANTLE", "mantle with &&1");
    float colour[4] = {1, 1, 1, 1};
    EXPECT_EQ(0u, TextOf(71, colour).find("steady with"));
    CL_SetLocalClientMigrationState(0, 1);
    EXPECT_EQ("<none>", TextOf(71, colour)) << "not while the host migrates";
    CL_SetLocalClientMigrationState(0, 0);

    // The mantle prompt in a zombies session needs the mantle art itself, not the renderer's
    // default material standing in for it.
    LinkMaterial("hint_mantle");
    Material *art = Material_Register("hint_mantle", 7, true, -1);
    ASSERT_NE(nullptr, art);
    MtlTextureEntry defaultTextures{};
    Material defaultMaterial{};
    defaultMaterial.textureTable = &defaultTextures;
    Material *savedDefault = rgp.defaultMaterial;
    rgp.defaultMaterial = &defaultMaterial;
    // Sharing the default material's table makes the art count as the default. The null table set
    // later differs from it, so the zombies prompt comes back.
    art->textureTable = &defaultTextures;
    Ps().mantleState.flags = 0x10;
    const bool wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_EQ(0u, TextOf(80, colour).find("mantle with")) << "the default art outside zombies";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    EXPECT_EQ("<none>", TextOf(80, colour));
    art->textureTable = nullptr;
    EXPECT_EQ(0u, TextOf(80, colour).find("mantle with"));
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
    // The default set above is a local of this test, so the global must not keep pointing at it.
    rgp.defaultMaterial = savedDefault;
    Ps().mantleState.flags = 0;
}

} // namespace
