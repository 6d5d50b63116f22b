// The weapon crosshair: the reticle's alpha floor under a flash, the hip reticle's shrink while
// aiming down the sights, the side pieces kept apart at zero spread, the friend colour and the
// states that draw no crosshair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_main.h"
#include "cgame/cg_pose_vehicle.h"
#include "cgame_mp/cg_crosshair_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "gfx_d3d/r_material.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "hud_fixture.h"
#include "support/engine_env.h"
#include "vehicle/vehicle_def.h"

namespace {

// Runs the crosshair and overlay code against a weapon built from the fixture's own members and
// judges it by what reaches the draw recorder. SetUp registers the variant and puts it in the
// predicted player's hands. The tests then change the definition, player state or dvars, call a
// CG_ function, and pick its draws out by material with DrawsOf. Draws pile up until the recorder
// is cleared, so a test that draws twice clears it in between or accounts for the older entries.
// TearDown takes the weapon out of the global table before the members it points to are destroyed.
class HudCrosshairTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        CG_RegisterDvars();
        // The index the next registration will get, so it has to be read before registering; the
        // ASSERT below confirms it.
        m_first = BG_GetNumWeapons();
        m_variant.szInternalName = "crosshair_rifle_mp";
        m_variant.weapDef = &m_def;
        ASSERT_EQ(m_first, BG_RegisterWeaponVariantDef(&m_variant));
        m_center.info.name = "reticle_center";
        m_side.info.name = "reticle_side";
        m_overlay.info.name = "scope_overlay";
        m_def.reticleCenter = &m_center;
        m_def.reticleSide = &m_side;
        m_def.reticleCenterSize = 16;
        m_def.reticleSideSize = 8;
        m_def.reticleMinOfs = 10;
        // With 0.25 the hip reticle changes only over the last quarter of the aim, from 0.75 to 1.
        m_def.adsCrosshairInFrac = 0.25f;
        m_def.adsCrosshairOutFrac = 0.25f;
        player_state_t &ps = Cg().predictedPlayerState;
        ps.weapon = BG_MakeWeapon(m_first);
        ps.viewlocked_entNum = 1023;
        // With zoomingIn set the In fraction is the one that counts: the transition test zeroes
        // only adsCrosshairInFrac and sees the scale change.
        Cg().zoomingIn = 1;
        CG_ClearCrosshairTargets();
        // Nothing draws the overlay, nor the HUD, while a key catcher is up, whatever an earlier
        // test left.
        LocalClientState *state = CL_GetLocalClientState(0);
        ASSERT_NE(nullptr, state);
        m_savedCatchers = state->keyCatchers;
        state->keyCatchers = 0;
    }
    void TearDown() override
    {
        CL_GetLocalClientState(0)->keyCatchers = m_savedCatchers;
        CG_ClearCrosshairTargets();
        // Undoes the registration by hand: the slot must not keep a pointer to m_variant, and
        // moving the last index back to m_first - 1 frees the same index for the next test.
        bg_weaponVariantDefs[m_first] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        HudTest::TearDown();
    }
    // The rotated pieces are quads: their extent on one axis.
    static float Min(const RecordedDraw &draw, int axis)
    {
        return std::min({draw.quad[0][axis], draw.quad[1][axis], draw.quad[2][axis], draw.quad[3][axis]});
    }
    static float Max(const RecordedDraw &draw, int axis)
    {
        return std::max({draw.quad[0][axis], draw.quad[1][axis], draw.quad[2][axis], draw.quad[3][axis]});
    }
    // Matches by material address, not by name, and keeps the drawing order, so index 0 is the
    // first piece drawn. The result holds copies, which stay valid after the recorder is cleared.
    std::vector<RecordedDraw> DrawsOf(const Material *material) const
    {
        std::vector<RecordedDraw> found;
        for (const RecordedDraw &draw : m_recorder->Draws())
            if (draw.material == material)
                found.push_back(draw);
        return found;
    }

    int m_first = 0;
    uint32_t m_savedCatchers = 0;
    // The global weapon table refers to this variant, and the variant to m_def and the materials,
    // while a test runs. Value initialisation leaves the fields SetUp does not set at zero, and
    // tests may change them after registration.
    WeaponVariantDef m_variant{};
    WeaponDef m_def{};
    Material m_center{};
    Material m_side{};
    Material m_overlay{};
};

// The expected values follow cg_crosshairAlpha x alpha x (1 - flash / 255), raised to the minimum.
// In the first row that is 0.5 x 1 x 0 = 0, lifted to 0.5; in the fourth 1 x 0.5 x 1 = 0.5 is
// already above the floor of 0.2. A minimum of 0 lets a full flash hide the reticle.
TEST_F(HudCrosshairTest, TheReticleAlphaNeverFallsBelowTheMinimum)
{
    struct Case {
        const char *alphaDvar;
        const char *minDvar;
        float alpha;
        float flash;
        float expected;
    };
    const Case cases[] = {
        {"0.5", "0.5", 1.0f, 255.0f, 0.5f}, // fully flashed keeps the floor
        {"0.5", "0.5", 1.0f, 0.0f, 0.5f},
        {"1", "0.5", 1.0f, 127.5f, 0.5f},
        {"1", "0.2", 0.5f, 0.0f, 0.5f},
        {"1", "0", 1.0f, 255.0f, 0.0f},
        {"1", "0.5", 1.0f, 0.0f, 1.0f},
    };
    const float white[3] = {1.0f, 1.0f, 1.0f};
    for (const Case &c : cases) {
        SetDvar("cg_crosshairAlpha", c.alphaDvar);
        SetDvar("cg_crosshairAlphaMin", c.minDvar);
        float colour[4];
        CG_GetReticleColor(colour, white, c.alpha, c.flash);
        EXPECT_FLOAT_EQ(c.expected, colour[3]) << c.alphaDvar << " " << c.minDvar << " flash " << c.flash;
    }
}

// Between 0.75 and 1 the scale falls in a straight line from 1 to 0.5. At 0.875 half of that last
// quarter is done, so the scale is 1 - 0.5 x 0.5 = 0.75.
TEST_F(HudCrosshairTest, TheHipReticleHoldsUntilTheLastQuarterOfAdsThenHalves)
{
    struct Case {
        float fraction;
        float scale;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{0.5f, 1.0f}, Case{0.75f, 1.0f}, Case{0.875f, 0.75f},
                         Case{1.0f, 0.5f}}) {
        float scale = 0.0f;
        // Starts at a value no case expects, so the check for 0 also shows that the function wrote
        // the shift.
        float shift = -1.0f;
        CG_GetAdsCrosshairTransition(&Cg(), &m_def, c.fraction, &scale, &shift);
        EXPECT_FLOAT_EQ(c.scale, scale) << c.fraction;
        EXPECT_FLOAT_EQ(0.0f, shift) << "no aim pitch, no shift";
    }
    // The weapon's aim pitch lifts the reticle: tan 45 x 240 / tanHalfFovY 0.75 at full ADS.
    m_def.adsAimPitch = 45.0f;
    float scale = 0.0f;
    float shift = 0.0f;
    CG_GetAdsCrosshairTransition(&Cg(), &m_def, 1.0f, &scale, &shift);
    EXPECT_NEAR(320.0f, shift, 1e-3f);
    // A weapon file that leaves the fraction 0 keeps the hip reticle instead of dividing by it.
    m_def.adsCrosshairInFrac = 0.0f;
    // The fraction is still a full 1, where the scale was 0.5 before, so the change comes from the
    // zeroed field alone.
    CG_GetAdsCrosshairTransition(&Cg(), &m_def, 1.0f, &scale, &shift);
    EXPECT_FLOAT_EQ(1.0f, scale);
}

TEST_F(HudCrosshairTest, TheDrawnCrosshairShrinksWhileAimingAndGoesAtFullAds)
{
    SetBoolDvar("cg_drawGun", true);
    player_state_t &ps = Cg().predictedPlayerState;
    ASSERT_TRUE(CG_DrawCrosshair(0));
    // Kept as copies because the hip sizes are compared with the aimed ones after the recorder is
    // cleared.
    const std::vector<RecordedDraw> hipCentre = DrawsOf(&m_center);
    const std::vector<RecordedDraw> hipSides = DrawsOf(&m_side);
    ASSERT_EQ(1u, hipCentre.size());
    ASSERT_EQ(4u, hipSides.size()) << "top, right, bottom and left";
    // At zero spread reticleMinOfs 10 keeps the pieces apart: the top piece's lower edge sits
    // 10 + 8 / 8 above the centre.
    const float centreY = (Min(hipCentre[0], 1) + Max(hipCentre[0], 1)) * 0.5f;
    EXPECT_NEAR(11.0f, centreY - Max(hipSides[0], 1), 1e-3f);

    Draws().Clear();
    // Halfway through the last quarter, where the transition gives a scale of 0.75. The width is
    // checked against the hip width instead of a fixed number of units.
    ps.fWeaponPosFrac = 0.875f;
    ASSERT_TRUE(CG_DrawCrosshair(0));
    const std::vector<RecordedDraw> adsCentre = DrawsOf(&m_center);
    ASSERT_EQ(1u, adsCentre.size());
    EXPECT_NEAR((Max(hipCentre[0], 0) - Min(hipCentre[0], 0)) * 0.75f, Max(adsCentre[0], 0) - Min(adsCentre[0], 0),
                1e-3f);

    Draws().Clear();
    ps.fWeaponPosFrac = 1.0f;
    EXPECT_FALSE(CG_DrawCrosshair(0)) << "fully aimed with the gun drawn";
    m_def.keepCrosshairWhenADS = 1;
    EXPECT_TRUE(CG_DrawCrosshair(0)) << "unless the weapon keeps it";

    struct Case {
        int weaponState;
        bool drawn;
    };
    // Back to the hip with the keep flag off, so that the weapon state alone decides the cases
    // below. The hiding states are not one unbroken range: 13 is drawn although 11 and 19 are not.
    m_def.keepCrosshairWhenADS = 0;
    ps.fWeaponPosFrac = 0.0f;
    for (const Case c : {Case{0, true}, Case{1, false}, Case{5, false}, Case{11, false}, Case{13, true},
                         Case{19, false}, Case{21, false}, Case{22, true}, Case{57, false}}) {
        ps.weaponstate = c.weaponState;
        EXPECT_EQ(c.drawn, CG_DrawCrosshair(0)) << "weapon state " << c.weaponState;
    }
}

// A menu that switches the UI's crosshair off hides the hip reticle too.
TEST_F(HudCrosshairTest, TheUisCrosshairSwitchHidesTheReticle)
{
    SetBoolDvar("ui_drawCrosshair", false);
    Draws().Clear();
    EXPECT_FALSE(CG_DrawCrosshair(0));
    EXPECT_TRUE(DrawsOf(&m_center).empty());
    // The same call must draw again, which shows that the switch was the cause; it also leaves the
    // dvar on for later tests.
    SetBoolDvar("ui_drawCrosshair", true);
    EXPECT_TRUE(CG_DrawCrosshair(0));
    EXPECT_EQ(1u, DrawsOf(&m_center).size());
}

TEST_F(HudCrosshairTest, AFriendUnderTheCrosshairTintsItWhileTheWeaponChangesColour)
{
    SetDvar("cg_crosshairAlpha", "1");
    Cg().predictedPlayerState.weapFlags = 0x8;
    Cg().time = 1000;
    // The tint depends on how long ago the target was last seen: 100 here, which is fresh, and
    // 1500 at the end of the test, which is too old.
    CG_GetCrosshairTarget(0)->lastTime = 900;
    float colour[4];
    // The alpha argument passes through to colour[3], since cg_crosshairAlpha is 1.
    CG_GetCrosshairColor(0, 0.5f, colour);
    EXPECT_FLOAT_EQ(1.0f, colour[1]) << "white without crosshairColorChange";
    EXPECT_FLOAT_EQ(0.5f, colour[3]);
    m_def.crosshairColorChange = 1;
    CG_GetCrosshairColor(0, 1.0f, colour);
    EXPECT_NEAR(0.4f, colour[0], 0.01f) << "g_TeamColor_MyTeam";
    EXPECT_NEAR(0.7f, colour[1], 0.01f);
    // A friend of the local party takes the party colour.
    const PartyData savedParty = g_partyData;
    g_partyData.active = true;
    g_partyData.inParty = true;
    g_partyData.members[0].status = 2;
    // The same id goes into the client info below; that match makes the client under the crosshair
    // a party member.
    g_partyData.members[0].xuid = 4242;
    constexpr int kFriend = 3;
    const uint64_t savedXuid = Cg().clientinfo[kFriend].xuid;
    Cg().clientinfo[kFriend].xuid = 4242;
    // Points the crosshair at the client whose id and entity are prepared here. The party colour
    // then replaces the team colour: red drops from 0.4 to 0.27.
    Cg().crosshairClientNum = kFriend;
    centity_t *friendEnt = CG_GetEntity(0, kFriend);
    const int16_t savedType = friendEnt->nextState.eType;
    friendEnt->nextState.eType = ET_PLAYER;
    float party[4];
    CG_GetCrosshairColor(0, 1.0f, party);
    EXPECT_NEAR(0.27f, party[0], 0.01f) << "g_TeamColor_Party";
    EXPECT_NEAR(0.84f, party[2], 0.01f);
    friendEnt->nextState.eType = savedType;
    Cg().clientinfo[kFriend].xuid = savedXuid;
    Cg().crosshairClientNum = 1023;
    g_partyData = savedParty;
    // Only the clock moves, to 1500 past lastTime; crosshairColorChange is still on, so the white
    // comes from the target's age.
    Cg().time = 900 + 1500;
    CG_GetCrosshairColor(0, 1.0f, colour);
    EXPECT_FLOAT_EQ(1.0f, colour[0]) << "after cg_friendlyNameFadeOut the tint is gone";
}

TEST_F(HudCrosshairTest, TheScopeOverlayFadesInAndTheReticleOutEvenWithABadFadeScale)
{
    m_variant.adsOverlayShader = &m_overlay;
    m_variant.adsZoomInFrac = 0.5f;
    m_variant.adsOverlayAlphaScale = std::nanf(""); // from a weapon file: counts as 1
    m_def.adsOverlayWidth = 400.0f;
    m_def.adsOverlayHeight = 300.0f;
    m_def.keepCrosshairWhenADS = 1;
    Cg().predictedPlayerState.fWeaponPosFrac = 0.9f; // (0.9 - 0.5) / 0.5 of the overlay's fade
    SetBoolDvar("cg_debug_overlay_viewport", false);
    float fraction = 0.0f;
    ASSERT_TRUE(CG_GetAdsOverlayFrac(&Cg(), &fraction));
    EXPECT_FLOAT_EQ(0.8f, fraction);
    EXPECT_TRUE(CG_DrawCrosshair(0));
    const std::vector<RecordedDraw> overlay = DrawsOf(&m_overlay);
    ASSERT_EQ(1u, overlay.size()) << "wider than 320: one picture";
    // The NaN scale counts as 1, so the overlay's alpha is the plain fraction of 0.8 and the
    // reticle is left with 1 - 0.8 = 0.2.
    EXPECT_FLOAT_EQ(0.8f, overlay[0].colour[3]);
    const std::vector<RecordedDraw> centre = DrawsOf(&m_center);
    ASSERT_EQ(1u, centre.size());
    EXPECT_NEAR(0.2f, centre[0].colour[3], 1e-5f) << "the crosshair keeps 1 - the overlay's alpha";

    // Exactly at the start of the fade, (0.5 - 0.5) / 0.5 = 0, which is reported as no overlay.
    Cg().predictedPlayerState.fWeaponPosFrac = 0.5f;
    EXPECT_FALSE(CG_GetAdsOverlayFrac(&Cg(), &fraction)) << "the overlay waits for the last half";
}

// A full scope overlay (bigger than 320 x 240) drawn opaque narrows the view's scissor to its
// rectangle, once a frame; a translucent or a quartered one leaves the scene whole.
TEST_F(HudCrosshairTest, AnOpaqueFullScopeOverlaySetsTheScissorOnce)
{
    m_variant.adsOverlayShader = &m_overlay;
    m_def.adsOverlayWidth = 400.0f;
    m_def.adsOverlayHeight = 300.0f;
    SetBoolDvar("cg_debug_overlay_viewport", false);
    const float centre[2] = {0.0f, 0.0f};
    const float opaque[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float faded[4] = {1.0f, 1.0f, 1.0f, 0.99f};
    cg_refdef_t &refdef = Cg().refdef;

    // A set flag makes later overlays keep the rectangle already stored, so it has to be cleared
    // before each check of whether an overlay sets it.
    refdef.useScissorViewport = 0;
    CG_DrawAdsOverlay(centre, faded, 0, BG_MakeWeapon(m_first));
    EXPECT_FALSE(refdef.useScissorViewport) << "alpha 0.99 is not above 0.99";

    CG_DrawAdsOverlay(centre, opaque, 0, BG_MakeWeapon(m_first));
    ASSERT_TRUE(refdef.useScissorViewport);
    const std::vector<RecordedDraw> overlay = DrawsOf(&m_overlay);
    ASSERT_FALSE(overlay.empty());
    // The recorder was not cleared after the translucent call, so the last entry is the opaque
    // picture.
    const RecordedDraw &picture = overlay.back();
    // The scissor holds whole pixels and the recorded picture floats, hence the tolerance of one
    // pixel.
    EXPECT_NEAR(static_cast<float>(refdef.scissor[2]), picture.w, 1.0f) << "the overlay's width in real pixels";
    EXPECT_NEAR(static_cast<float>(refdef.scissor[3]), picture.h, 1.0f);
    EXPECT_NEAR(static_cast<float>(refdef.scissor[0]), picture.x, 1.0f);
    EXPECT_NEAR(static_cast<float>(refdef.scissor[1]), picture.y, 1.0f);

    // A second overlay in the same frame keeps the first rectangle.
    const int first[4] = {refdef.scissor[0], refdef.scissor[1], refdef.scissor[2], refdef.scissor[3]};
    // A different centre, so that a second write of the scissor would show up as a moved
    // rectangle.
    const float aside[2] = {50.0f, 20.0f};
    CG_DrawAdsOverlay(aside, opaque, 0, BG_MakeWeapon(m_first));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first[i], refdef.scissor[i]);

    // Clears the flag left by the opaque overlay; otherwise the check below would fail whatever
    // the small one did. 200 x 200 is under 320 x 240, so this scope is drawn as quarters.
    refdef.useScissorViewport = 0;
    m_def.adsOverlayWidth = 200.0f;
    m_def.adsOverlayHeight = 200.0f;
    CG_DrawAdsOverlay(centre, opaque, 0, BG_MakeWeapon(m_first));
    EXPECT_FALSE(refdef.useScissorViewport) << "four quarters leave the scene whole";
}

// The infrared view fills the scope's rectangle with the same part of its full-screen picture,
// fading in with the square of the scope's fade; while the scope is up the suppression flag
// hides it.
TEST_F(HudCrosshairTest, TheInfraredOverlayFillsTheScopeAndTheSuppressionFlagHidesIt)
{
    m_variant.adsOverlayShader = &m_overlay;
    m_variant.adsZoomInFrac = 0.5f;
    // The scale divides the fade in the infrared alpha: 0.8 / 2 = 0.4, and 0.4 squared is the 0.16
    // expected below.
    m_variant.adsOverlayAlphaScale = 2.0f;
    m_def.adsOverlayWidth = 400.0f;
    m_def.adsOverlayHeight = 300.0f;
    SetBoolDvar("cg_debug_overlay_viewport", false);
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    Cg().predictedPlayerState.fWeaponPosFrac = 0.9f; // the scope's fade 0.8
    Cg().predictedPlayerState.otherFlags = 1 << 12;  // the thermal view is on
    Material thermal{};
    thermal.info.name = "cg_test_thermal";
    Cg().hudState.infraredOverlayMaterial = &thermal;
    const float centre[2] = {0.0f, 0.0f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    CG_DrawAdsOverlay(centre, white, 0, BG_MakeWeapon(m_first));
    Draws().Clear();

    CG_DrawFullScreenOverlays(0, 0);
    const std::vector<RecordedDraw> drawn = DrawsOf(&thermal);
    ASSERT_EQ(1u, drawn.size());
    const RecordedDraw &d = drawn[0];
    // A 400 x 300 scope centred on 640 x 480 starts at (640 - 400) / 2 = 120 and (480 - 300) / 2 =
    // 90. The texture coordinates are the same edges over the screen size, so s runs from 120 /
    // 640 to (120 + 400) / 640.
    EXPECT_FLOAT_EQ(120.0f, d.x);
    EXPECT_FLOAT_EQ(90.0f, d.y);
    EXPECT_FLOAT_EQ(400.0f, d.w);
    EXPECT_FLOAT_EQ(120.0f / 640.0f, d.s0);
    EXPECT_FLOAT_EQ(520.0f / 640.0f, d.s1);
    EXPECT_FLOAT_EQ(90.0f / 480.0f, d.t0);
    EXPECT_FLOAT_EQ(390.0f / 480.0f, d.t1);
    EXPECT_NEAR(DrawnColour(0.16f), d.colour[3], 1e-6f) << "(0.8 / 2) squared";

    Cg().hudState.overlaySuppression = 1;
    Draws().Clear();
    CG_DrawFullScreenOverlays(0, 0);
    EXPECT_TRUE(DrawsOf(&thermal).empty()) << "the scope is up and the flag is set";

    // Resets the suppression flag and also drops the pointer to the local thermal material before
    // it goes out of scope.
    Cg().hudState = CgHudGlobals{};
    Cg().predictedPlayerState.otherFlags = 0;
    CL_SetLocalClientConnectionState(0, savedState);
}

TEST_F(HudCrosshairTest, NightVisionCoversTheScreenOrWarnsWithoutItsOverlay)
{
    const connstate_t savedState = CL_GetLocalClientConnectionState(0);
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);
    Cg().predictedPlayerState.weapFlags = 0x40; // goggles on
    EnginePrintCapture prints;
    // With the goggles on but no material the function must print the warning; the capture has to
    // exist before the call to see it.
    CG_SetNightVisionOverlayMaterial(nullptr);
    CG_DrawNightVisionOverlay(0);
    EXPECT_TRUE(prints.Saw("CG_DrawNightVisionOverlay(): Nightvision Assets not Precached.\n"));
    Material goggles{};
    goggles.info.name = "nightvision_overlay";
    CG_SetNightVisionOverlayMaterial(&goggles);
    CG_DrawNightVisionOverlay(0);
    const std::vector<RecordedDraw> overlay = DrawsOf(&goggles);
    ASSERT_EQ(1u, overlay.size());
    EXPECT_FLOAT_EQ(0.0f, overlay[0].x);
    EXPECT_FLOAT_EQ(640.0f, overlay[0].w) << "the whole 640 x 480 screen";
    Cg().predictedPlayerState.weapFlags = 0;
    // The earlier overlay is still recorded and would fail the check. The material stays set, so
    // only the cleared flag can stop the draw.
    Draws().Clear();
    CG_DrawNightVisionOverlay(0);
    EXPECT_TRUE(DrawsOf(&goggles).empty());
    // The material is a local, so the stored pointer has to be cleared before the test returns.
    CG_SetNightVisionOverlayMaterial(nullptr);
    CL_SetLocalClientConnectionState(0, savedState);
}

} // namespace

// The dvar is on in all four rows, yet those without bit 9 are not hardcore, so the dvar alone
// does not decide. ~(1 << 9) sets the other 31 bits and must still draw the crosshair; -1 sets all
// of them and must hide it.
TEST_F(HudCrosshairTest, OnlyTheMatchsHardcoreBitHidesTheCrosshair)
{
    SetBoolDvar("ui_hud_hardcore", true);
    struct Case {
        int32_t matchFlags;
        bool hardcore;
    };
    const Case cases[] = {
        {0, false},
        {1 << 9, true},
        {~(1 << 9), false},
        {-1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "match flags " << c.matchFlags);
        Cg().matchUIVisibilityFlags = c.matchFlags;
        EXPECT_EQ(c.hardcore, CG_IsHardcoreMode(0));
        EXPECT_EQ(!c.hardcore, CG_CanDrawCrosshair(&Cg().predictedPlayerState, 0));
    }
    SetBoolDvar("ui_hud_hardcore", false);
}

// The driver's crosshair shows while the turret aims inside its weapon's arcs and goes out beyond
// them, for the vehicle's own gun and for a gunner turret the driver works.
TEST_F(HudCrosshairTest, TheVehicleCrosshairGoesOutWhenTheDriversTurretLeavesItsArcs)
{
    SetDvar("cg_crosshairAlpha", "1");
    constexpr int kVehicle = 40;
    m_def.leftArc = 30.0f;
    m_def.rightArc = 20.0f;
    m_def.topArc = 10.0f;
    m_def.bottomArc = 5.0f;
    VehicleDef vehDef{};
    vehDef.driverControlledGunPos = -1;
    VehicleDef *savedDef = bg_vehicleDefs[0];
    // Slot 0 of the global table points to a local definition until the end of the test, so the
    // old pointer is kept for restoring.
    bg_vehicleDefs[0] = &vehDef;
    const int savedCount = bg_numVehicleDefs;
    // The count must cover slot 0: an empty table goes from 0 to 1, while a larger count stays as
    // it is.
    bg_numVehicleDefs = std::max(bg_numVehicleDefs, 1);
    player_state_t &ps = Cg().predictedPlayerState;
    ps.eFlags |= 0x4000;
    // Ties the player to the vehicle entity; this and the 0x4000 flag are undone at the end for
    // the tests that follow.
    ps.viewlocked_entNum = kVehicle;
    centity_t *vehicle = CG_GetEntity(0, kVehicle);
    *vehicle = centity_t{};
    vehicle->nextState.number = kVehicle;
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.weapon = BG_MakeWeapon(m_first);
    LerpEntityStateVehicle &state = vehicle->nextState.lerp.u.vehicle;
    struct Case {
        float yaw, pitch;
        int inArc;
    } const cases[] = {
        {0, 0, 1}, {29, 9, 1}, {-19, -4, 1}, {31, 0, 0}, {-21, 0, 0}, {0, 11, 0}, {0, -6, 0},
    };
    // Positive yaw is measured against leftArc and negative against rightArc, positive pitch
    // against topArc and negative against bottomArc. So yaw 29 is inside the left 30 and 31 is
    // not, while -21 already passes the right 20. The limits differ, so a swapped pair would show.
    for (const Case &c : cases) {
        // Angles are stored in a short form that rounds; the cases stay a full degree away from
        // the limits, so rounding cannot change an answer.
        state.gunYaw = CG_AngleToShort(c.yaw);
        state.gunPitch = CG_AngleToShort(c.pitch);
        EXPECT_EQ(c.inArc, CG_IsVehicleTurretAimInArc(0)) << c.yaw << " " << c.pitch;
    }
    // The vehicle crosshair takes the answer as its alpha: drawn inside, out of sight beyond.
    state.gunYaw = state.gunPitch = 0;
    CG_DrawVehicleCrosshair(0);
    std::vector<RecordedDraw> centres = DrawsOf(&m_center);
    ASSERT_EQ(1u, centres.size());
    EXPECT_FLOAT_EQ(1.0f, centres[0].colour[3]);
    m_recorder->Clear();
    state.gunYaw = CG_AngleToShort(45.0f);
    CG_DrawVehicleCrosshair(0);
    // Passes both when nothing is drawn and when the centre is drawn with alpha 0; either way
    // nothing can be seen.
    for (const RecordedDraw &draw : DrawsOf(&m_center))
        EXPECT_EQ(0.0f, draw.colour[3]);

    // Without a gun of its own the driver works the gunner turret the definition names.
    vehicle->nextState.weapon = Weapon{};
    // The aim is straight ahead again, so the 0 below comes from having no gun, not from the
    // angle.
    state.gunYaw = 0;
    EXPECT_EQ(0, CG_IsVehicleTurretAimInArc(0)) << "no driver turret";
    vehDef.driverControlledGunPos = 2;
    // The same weapon, so the same arcs apply to the gunner turret.
    vehDef.gunnerWeaponIndex[2] = static_cast<int16_t>(m_first);
    // gunYaw is still 0, which would be inside; the answer 0 shows that the gunner's own angle is
    // read. -25 passes the right limit of 20, while +25 below stays within the left 30.
    state.gunnerAngles[2].yaw = CG_AngleToShort(-25.0f);
    EXPECT_EQ(0, CG_IsVehicleTurretAimInArc(0));
    state.gunnerAngles[2].yaw = CG_AngleToShort(25.0f);
    EXPECT_EQ(1, CG_IsVehicleTurretAimInArc(0));

    *vehicle = centity_t{};
    // vehDef is a local, so the table must stop pointing to it before the test returns.
    bg_vehicleDefs[0] = savedDef;
    bg_numVehicleDefs = savedCount;
    ps.eFlags &= ~0x4000;
    ps.viewlocked_entNum = 1023;
}
