// Icons above players' heads: which one a player gets, how a script icon lifts the others, and
// client numbers from the snapshot that name no client.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "cgame/cg_head_icons.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "EffectsCore/fx_sprite.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "gfx_d3d/r_material.h"
#include "win32/win_critsect.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "support/asset_registry_reset.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"

namespace {

// The icons' materials as assets of the registry, so that the start-up and the script icon find
// them.
void LinkIconMaterials()
{
    static const char *const names[] = {"headicondisconnected", "headicontalkballoon", "headiconyouinkillcam",
                                        "hud_script_icon"};
    // Static, because the registry goes on pointing at these materials after the fixture that
    // linked them is gone.
    static Material materials[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) {
        // Every test's SetUp comes through here; a name already linked is left alone, so a
        // material in use is not cleared or linked twice.
        if (DB_XAssetExists(ASSET_TYPE_MATERIAL, names[i]))
            continue;
        materials[i] = {};
        materials[i].info.name = names[i];
        AssetRegistryTest_LinkMaterial(&materials[i], names[i]);
    }
}

constexpr int kSelf = 0;
constexpr int kOther = 5;

// Sets up a viewer and one other player on the same team, with the other's entity standing at z =
// 100. Draw runs the icon code for that entity and returns the sprites it added, in order.
class CgHeadIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LinkIconMaterials();
        // The script icon's material name is read from the config strings; the script icon test
        // selects it by setting iHeadIcon to 1.
        harness.SetConfigString(2610, "hud_script_icon");
        for (const char *name : {"headicondisconnected", "headicontalkballoon", "headiconyouinkillcam"}) {
            const int index = CG_MediaScreenMaterialIndex(name);
            ASSERT_GE(index, 0);
            // The media table outlives the test, so the old entries are kept in the order of this
            // name list, and TearDown must walk the same list to put each one back in its place.
            saved.push_back(cgMedia.screenMaterials[index]);
            cgMedia.screenMaterials[index] = DB_FindXAssetHeader(ASSET_TYPE_MATERIAL, name, false, -1).material;
        }
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        // The viewer is taken from the next snapshot, so one has to be in place before an icon is
        // drawn.
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        SetTeam(kSelf, 1);
        SetTeam(kOther, 1);
        cent = CG_GetEntity(0, kOther);
        cent->nextState.number = kOther;
        cent->nextState.eType = ET_PLAYER;
        cent->nextState.clientNum = kOther;
        cent->pose.origin[2] = 100.0f;
        FX_SpriteBegin();
    }
    void TearDown() override
    {
        // Empties the sprite list, which still points at the materials of the last draw.
        FX_SpriteBegin();
        int i = 0;
        for (const char *name : {"headicondisconnected", "headicontalkballoon", "headiconyouinkillcam"})
            cgMedia.screenMaterials[CG_MediaScreenMaterialIndex(name)] = saved[i++];
    }
    void SetTeam(int clientNum, int team)
    {
        cgameGlob->clientinfo[clientNum].infoValid = 1;
        cgameGlob->clientinfo[clientNum].team = team;
    }
    std::vector<FxSprite> Draw()
    {
        // Starts the list afresh, so the result holds this draw's sprites and none from an earlier
        // one.
        FX_SpriteBegin();
        // The script icon is found among the loaded assets; a missing "useFastFile" reads as on.
        const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
        const bool before = !useFastFile || Dvar_GetBool(useFastFile);
        // Forced on for the one call and then put back, since the dvar is shared with other tests.
        EngineEnv_SetBool("useFastFile", true);
        CG_DrawPlayerHeadIcons(cent, 0);
        EngineEnv_SetBool("useFastFile", before);
        const FxSpriteInfo *info = FX_SpriteGetInfo();
        // Copied out, because the next FX_SpriteBegin reuses the list.
        return std::vector<FxSprite>(info->sprites, info->sprites + info->count);
    }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
    centity_t *cent = nullptr;
    std::vector<Material *> saved;
};

// The flag 0x80 marks the connection problem and 0x200000 the talking. The problem shows on friend
// and enemy alike and hides the talk balloon; the balloon needs a shared team, except for the
// viewer on team 9, who sees everyone's. Two players both on team 0 do not count as team mates.
TEST_F(CgHeadIconsTest, ConnectionProblemWinsOverTalkingAndTalkNeedsTheTeam)
{
    const Material *disconnected = CG_MediaScreenMaterial("headicondisconnected");
    const Material *talking = CG_MediaScreenMaterial("headicontalkballoon");
    // If the two icons were one material, the cases could not show which of them won.
    ASSERT_TRUE(disconnected && talking && disconnected != talking);
    struct Case {
        const char *what;
        int eFlags;
        int myTeam, theirTeam;
        const Material *icon;
    } cases[] = {
        {"problem and talking", 0x80 | 0x200000, 1, 1, disconnected},
        {"talking team mate", 0x200000, 1, 1, talking},
        {"talking enemy", 0x200000, 1, 2, nullptr},
        {"talking without teams", 0x200000, 0, 0, nullptr},
        {"talking, seen by a spectator", 0x200000, 9, 2, talking},
        {"enemy with a problem", 0x80, 1, 2, disconnected},
        {"quiet", 0, 1, 1, nullptr},
    };
    for (const Case &c : cases) {
        cent->nextState.lerp.eFlags = c.eFlags;
        SetTeam(kSelf, c.myTeam);
        SetTeam(kOther, c.theirTeam);
        const std::vector<FxSprite> sprites = Draw();
        if (!c.icon) {
            EXPECT_TRUE(sprites.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(sprites.size(), 1u) << c.what;
        EXPECT_EQ(sprites[0].material, c.icon) << c.what;
        EXPECT_EQ(sprites[0].flags, FX_SPRITE_RAISE_BY_RADIUS | FX_SPRITE_SCREEN_SIZE) << c.what;
        // The icon sits 82 units above the entity's origin.
        EXPECT_FLOAT_EQ(sprites[0].pos[2], 100.0f + 82.0f) << c.what;
    }
}

TEST_F(CgHeadIconsTest, AScriptIconLiftsTheOthersByItsSizePlusSixteen)
{
    // The fraction shows the rounding: 10.5 + 16 is 26.5, but the lift is the whole number 26, so
    // the connection icon moves from 182 to 208. The script icon itself stays at 182, with a
    // radius 5 above the size, 15.5.
    EngineEnv_SetFloat("cg_scriptIconSize", 10.5f);
    cent->nextState.iHeadIcon = 1;
    cent->nextState.lerp.eFlags = 0x80;
    const std::vector<FxSprite> sprites = Draw();
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_FLOAT_EQ(sprites[0].pos[2], 182.0f);
    EXPECT_FLOAT_EQ(sprites[0].radius, 15.5f) << "not of constant size";
    EXPECT_FLOAT_EQ(sprites[1].pos[2], 182.0f + 26.0f);
    // An icon for another team is not shown to us.
    cent->nextState.lerp.faction.teamAndOwnerIndex = 2;
    // Only the connection icon is left.
    EXPECT_EQ(Draw().size(), 1u);
    // A size from configuration that is no size draws nothing and lifts nothing.
    cent->nextState.lerp.faction.teamAndOwnerIndex = 0;
    EngineEnv_SetFloat("cg_scriptIconSize", -4.0f);
    const std::vector<FxSprite> negative = Draw();
    // The one sprite is the connection icon, back at 182 because no script icon lifts it.
    ASSERT_EQ(negative.size(), 1u);
    EXPECT_FLOAT_EQ(negative[0].pos[2], 182.0f);
    EngineEnv_SetFloat("cg_scriptIconSize", 0.0f);
}

TEST_F(CgHeadIconsTest, ClientNumbersThatNameNoClientHaveNoIcon)
{
    // The connection problem stays set throughout, so each empty result comes from the client
    // number or the view and not from a lack of anything to show.
    cent->nextState.lerp.eFlags = 0x80;
    cent->nextState.clientNum = 18;
    EXPECT_TRUE(Draw().empty());
    cent->nextState.clientNum = 200;
    EXPECT_TRUE(Draw().empty());
    // The entity's number is made good again before the viewer's is spoiled, so that each is
    // tested alone.
    cent->nextState.clientNum = kOther;
    cgameGlob->nextSnap->ps.clientNum = 40;
    EXPECT_TRUE(Draw().empty());
    cgameGlob->nextSnap->ps.clientNum = kSelf;
    // The viewer's own entity in first person has none.
    cent->nextState.number = kSelf;
    // Entity and client are now both the viewer's, and this flag puts the view in first person.
    cgameGlob->nextSnap->ps.otherFlags = 4;
    cent->nextState.clientNum = kSelf;
    EXPECT_TRUE(Draw().empty());
}

} // namespace
