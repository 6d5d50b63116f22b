// The timed screen blur with priorities, the burning and electrified states and the fog query.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_filters.h"
#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/dvar.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "client/client.h"
#include "hud_fixture.h"

namespace {

// The flame-style view effect runs and is not fading out.
bool FlameFxOn(const cg_distortion_fx_t &fx)
{
    return fx.active && fx.fadeDuration == 0;
}


// The client clock starts at 1000, so an effect of 400 ms ends at 1400. The blur record is reached
// through the local client's index and is not a member here, so it is cleared both before and
// after a test; a leftover priority would refuse the next test's weaker blur.
class CgScreenBlurTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        CG_ClearScreenBlur(0);
        Cg().time = 1000;
        Cg().refdef.blurRadius = 0.0f;
    }
    void TearDown() override
    {
        CG_ClearScreenBlur(0);
        Cg().refdef.blurRadius = 0.0f;
        HudTest::TearDown();
    }
    // The view code copies the current blur into the view each frame.
    void Frame(int time)
    {
        // The order matters: the update works from the client's clock, and the view must receive
        // the radius that this update produced, not the previous one.
        Cg().time = time;
        CG_UpdateScreenBlur(0);
        Cg().refdef.blurRadius = CG_GetScreenBlur(0);
    }
    const CgScreenBlur &Blur() { return *CG_GetScreenBlurRecord(0); }
};

TEST_F(CgScreenBlurTest, LowerPriorityIgnoredEqualOrHigherStartsFromTheCurrentRadius)
{
    // The blur climbs from 0 to 4.0 over 1000 ms starting at 1000. At 1500 half the time has
    // passed, so the radius is 4.0 * 500 / 1000 = 2.0.
    CG_SetScreenBlur(0, 1000, 4.0f, 0, 2);
    Frame(1500);
    EXPECT_FLOAT_EQ(CG_GetScreenBlur(0), 2.0f);

    CG_SetScreenBlur(0, 100, 0.0f, 0, 1); // lower: nothing changes
    EXPECT_EQ(Blur().priority, 2);
    EXPECT_EQ(Blur().endTime, 2000);
    EXPECT_FLOAT_EQ(Blur().endBlur, 4.0f);

    CG_SetScreenBlur(0, 1000, 0.0f, 0, 2); // equal: replaces, from the radius now shown
    EXPECT_EQ(Blur().startTime, 1500);
    EXPECT_FLOAT_EQ(Blur().startBlur, 2.0f);
    // The replacement runs from 2.0 at 1500 down to 0 at 2500, so at 2000 it is halfway, at 1.0.
    // The priority 5 request below then takes that 1.0 as its start.
    Frame(2000);
    EXPECT_FLOAT_EQ(CG_GetScreenBlur(0), 1.0f);

    CG_SetScreenBlur(0, 200, 3.0f, 0, 5); // higher: replaces
    EXPECT_FLOAT_EQ(Blur().startBlur, 1.0f);
    EXPECT_EQ(Blur().priority, 5);
}

// One millisecond before the end the ramp still gives 2.0 * 399 / 400 = 1.995. At the end time the
// radius becomes the target itself and stays, while startTime and priority go back to 0; that zero
// priority is what lets the later request of priority 1 in.
TEST_F(CgScreenBlurTest, AtTheEndTimeTheBlurSnapsAndReleases)
{
    CG_SetScreenBlur(0, 400, 2.0f, 0, 3);
    Frame(1399);
    EXPECT_LT(CG_GetScreenBlur(0), 2.0f);
    Frame(1400);
    EXPECT_FLOAT_EQ(CG_GetScreenBlur(0), 2.0f);
    EXPECT_EQ(Blur().startTime, 0);
    EXPECT_EQ(Blur().priority, 0);
    CG_SetScreenBlur(0, 100, 0.0f, 0, 1); // released: any priority may start
    EXPECT_EQ(Blur().priority, 1);
}

TEST_F(CgScreenBlurTest, FlashRefusedUnderPriorityTwoAndBadValuesRefused)
{
    CG_SetScreenBlur(0, 1000, 1.0f, 0, 2);
    CG_SetScreenBlurFlash(0, 100, 5.0f);
    EXPECT_FLOAT_EQ(Blur().endBlur, 1.0f);
    CG_ClearScreenBlur(0);
    // On a cleared record the flash takes priority 1, which is why the blur of priority 2 above
    // held it off. It starts at its full radius, 5.0, and ends at 1000 + 150 = 1150 for an
    // argument of 100.
    CG_SetScreenBlurFlash(0, 100, 5.0f);
    EXPECT_EQ(Blur().priority, 1);
    EXPECT_EQ(Blur().endTime, 1150);
    EXPECT_FLOAT_EQ(Blur().startBlur, 5.0f);

    CG_ClearScreenBlur(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Priority 9 would win over a cleared record, so a priority still at 0 shows that the value
    // itself was refused. NaN needs its own case: it compares false with everything, so a plain
    // test for less than zero lets it through.
    CG_SetScreenBlur(0, -1, 1.0f, 0, 9);
    CG_SetScreenBlur(0, 100, -1.0f, 0, 9);
    CG_SetScreenBlur(0, 100, nan, 0, 9);
    EXPECT_EQ(Blur().priority, 0);
    EXPECT_EQ(Blur().startTime, 0);
}

TEST_F(CgScreenBlurTest, BurningAndElectrifiedSwitchTheirEffect)
{
    // Runs from the clock's 1000 to 1000 + 300 = 1300. Starting one effect must leave the other
    // off, hence the check on electrified.
    CG_StartBurning(0, 300);
    EXPECT_EQ(CG_GetBurningState(0)->startTime, 1000);
    EXPECT_EQ(CG_GetBurningState(0)->endTime, 1300);
    EXPECT_TRUE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.burning));
    EXPECT_FALSE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.electrified));
    CG_StopBurning(0);
    EXPECT_EQ(CG_GetBurningState(0)->endTime, 0);
    EXPECT_FALSE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.burning));
    CG_StartElectrified(0, 50);
    EXPECT_TRUE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.electrified));
    CG_StopElectrified(0);
    EXPECT_FALSE(FlameFxOn(CG_GetLocalClientGlobals(0)->refdef.electrified));
}

// The scripts' three overlay slots: each enabled slot with a material draws over the whole
// screen in the pass its sort names; nothing while the game is paused.
TEST_F(CgScreenBlurTest, ScriptOverlaysDrawInTheirPassUnlessPaused)
{
    LinkMaterial("cg_test_overlay_a");
    LinkMaterial("cg_test_overlay_b");
    Material *a = Material_Register("cg_test_overlay_a", 7, true, -1);
    Material *b = Material_Register("cg_test_overlay_b", 7, true, -1);
    CScrOverlay *overlays = Cg().scriptFilters.overlays;
    // The third field is the pass. Slot 2 shares material b and names pass 0 but is disabled, so a
    // count of 0 for b in pass 0 proves that the enabled field is honoured.
    overlays[0] = CScrOverlay{a, 1, 0, {}};
    overlays[1] = CScrOverlay{b, 1, 1, {}};
    overlays[2] = CScrOverlay{b, 0, 0, {}}; // not enabled
    auto count = [&](const Material *m) {
        int n = 0;
        for (const RecordedDraw &d : Draws().Draws())
            n += d.material == m;
        return n;
    };
    // The client registers the pause as an int.
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    struct Case {
        int pass;
        const char *paused;
        int as, bs;
    } cases[] = {{0, "0", 1, 0}, {1, "0", 0, 1}, {0, "1", 0, 0}, {1, "1", 0, 0}};
    for (const Case &c : cases) {
        SetDvar("cl_paused", c.paused);
        Draws().Clear();
        CG_DrawFullScreenOverlays(0, c.pass);
        EXPECT_EQ(count(a), c.as) << c.pass << " paused " << c.paused;
        EXPECT_EQ(count(b), c.bs) << c.pass << " paused " << c.paused;
    }
    // The dvar outlives this test: left paused, a later test's overlays would not draw.
    SetDvar("cl_paused", "0");
    for (int i = 0; i < CSCR_OVERLAYS; ++i)
        overlays[i] = CScrOverlay{};
}

// The main pass draws the first overlay that applies: the EMP static, the infrared view, a
// pending one-shot overlay (once), the static overlay. A remote view with the suppression flag,
// a host migration and the late pass draw none of them.
TEST_F(CgScreenBlurTest, TheMainPassDrawsTheFirstOverlayThatApplies)
{
    LinkMaterial("emp_filter_overlay");
    const Material *emp = Material_RegisterHandle("emp_filter_overlay", 7, false, -1);
    // These materials live on the stack while the HUD state keeps pointers to them, so the HUD
    // state is reset at the end of the body.
    Material infrared{}, oneShot{}, still{};
    infrared.info.name = "cg_test_infrared";
    oneShot.info.name = "cg_test_one_shot";
    still.info.name = "cg_test_static";
    CgHudGlobals &hud = Cg().hudState;
    const float rect[4] = {-200.0f, -150.0f, 400.0f, 300.0f};
    std::copy(rect, rect + 4, hud.scopeOverlayRect);
    hud.infraredOverlayMaterial = &infrared;
    hud.oneShotOverlayMaterial = &oneShot;
    hud.staticOverlayMaterial = &still;
    hud.staticOverlayActive = 1;
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
    SetDvar("cl_paused", "0");
    constexpr int kEmp = 1 << 6, kInfrared = 1 << 12;
    struct Case {
        const char *what;
        int otherFlags;
        uint32_t eFlags2;
        bool oneShot, suppression;
        int migration, pass;
        const Material *drawn;
    } cases[] = {
        {"emp first", kEmp | kInfrared, 0, true, false, 0, 0, emp},
        {"emp not in a remote missile view", kEmp, 1u << 28, true, false, 0, 0, &oneShot},
        // Out of the scope the thermal picture is transparent, yet it takes the pass.
        {"infrared before the one-shot", kInfrared, 0, true, false, 0, 0, nullptr},
        {"one-shot before the static", 0, 0, true, false, 0, 0, &oneShot},
        {"static", 0, 0, false, false, 0, 0, &still},
        {"remote view without the flag", 0, 0x8, false, false, 0, 0, &still},
        {"remote view with the flag", 0, 0x8, true, true, 0, 0, nullptr},
        {"host migration", 0, 0, true, false, 1, 0, nullptr},
        {"late pass", 0, 0, true, false, 0, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Cg().predictedPlayerState.otherFlags = c.otherFlags;
        Cg().predictedPlayerState.eFlags2 = static_cast<int>(c.eFlags2);
        hud.oneShotOverlayPending = c.oneShot;
        hud.overlaySuppression = c.suppression;
        CL_SetLocalClientMigrationState(0, c.migration);
        Draws().Clear();
        CG_DrawFullScreenOverlays(0, c.pass);
        // Put back before the ASSERT, which leaves the test on failure and would otherwise keep
        // the client in migration.
        CL_SetLocalClientMigrationState(0, 0);
        ASSERT_EQ(Draws().Draws().size(), c.drawn ? 1u : 0u);
        if (!c.drawn) {
            EXPECT_EQ(hud.oneShotOverlayPending, c.oneShot) << "a one-shot waits for a pass that draws it";
            continue;
        }
        const RecordedDraw &d = Draws().Draws()[0];
        EXPECT_EQ(d.material, c.drawn);
        if (c.drawn == &oneShot) {
            // The rectangle's x counts from the middle of the 640-wide screen: 320 - 200 = 120.
            // The width is taken as it is.
            EXPECT_FLOAT_EQ(d.x, 120.0f) << "over the scope's rectangle, centred";
            EXPECT_FLOAT_EQ(d.w, 400.0f);
            EXPECT_FALSE(hud.oneShotOverlayPending) << "drawn once";
        } else {
            EXPECT_FLOAT_EQ(d.w, 640.0f) << "the whole screen";
            EXPECT_FLOAT_EQ(d.colour[3], DrawnColour(c.drawn == emp ? 0.3f : 1.0f));
        }
    }
    Cg().predictedPlayerState.otherFlags = 0;
    Cg().predictedPlayerState.eFlags2 = 0;
    hud = CgHudGlobals{};
}

// A box 0..10 on x: plane 0 is x <= 10, plane 1 is x >= 0.
float s_fogPlanes[3][4] = {{1, 0, 0, -10}, {-1, 0, 0, 0}, {0, 0, 1, -1000}};

// The low byte of the plane word is a mask of banks, the next byte the number of planes less one,
// and the upper half the first plane. 0x00000102 is thus bank mask 2 with planes 0 and 1, and (2
// << 16) | 0x0201 is bank mask 1 with planes 2 to 4.
GfxWorldFogVolume FogVolume(uint32_t planeWord, int scriptId)
{
    GfxWorldFogVolume v{};
    v.planeWord = planeWord;
    v.scriptId = scriptId;
    return v;
}

// A point is inside while normal * point + distance is at most 0 for the volume's planes. At x 10
// plane 0 gives 0, inside; at 11 it gives 1, so volume 8 fails and the search goes on. Volume 9
// comes before 10 in the list and would claim that point if its missing planes were ignored. Bank
// 3 matches masks 1 and 2 alike, and the first in the list, 7, wins.
TEST(CgWorldFog, ScriptIdOfTheVolumeHoldingTheView)
{
    const GfxWorldFogVolume volumes[] = {
        FogVolume(0x00000102u, 7),           // bank 2, planes 0..1
        FogVolume(0x00000101u, 8),           // bank 1, planes 0..1
        FogVolume((2u << 16) | 0x0201u, 9),  // bank 1, planes 2..4: past the world's planes, skipped
        FogVolume((2u << 16) | 0x0001u, 10), // bank 1, plane 2 (z <= 1000)
    };
    const GfxWorldSpan planes{3, s_fogPlanes};
    struct Case {
        float x;
        uint32_t bank;
        int scriptId;
    };
    const Case cases[] = {
        {5, 1, 8}, {10, 1, 8}, {0, 1, 8}, // on a plane counts as inside
        {5, 2, 7}, {5, 3, 7},  {11, 1, 10}, {5, 4, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " bank " << c.bank);
        const float origin[3] = {c.x, 0, 0};
        EXPECT_EQ(CG_FindWorldFogScriptId(volumes, 4, planes, origin, c.bank), c.scriptId);
    }
    const float origin[3] = {5, 0, 0};
    EXPECT_EQ(CG_FindWorldFogScriptId(nullptr, 0, planes, origin, 1), -1);
    // Without planes the plane ranges of both volumes lie past the end, so they are skipped
    // instead of counting as boundless.
    EXPECT_EQ(CG_FindWorldFogScriptId(volumes, 2, GfxWorldSpan{0, nullptr}, origin, 1), -1);
}

// The loaded world's volumes, the scripts' active bank and the local client's view: the client
// scripts' fog query.
TEST_F(CgScreenBlurTest, TheScriptsFogQueryNamesTheVolumeOfTheActiveBankHoldingTheView)
{
    GfxWorldFogVolume volumes[] = {FogVolume(0x00000102u, 7), FogVolume(0x00000101u, 8)};
    GfxWorld world{};
    world.spans[GFX_SPAN_WORLD_FOG_VOLUMES] = {2, volumes};
    world.spans[GFX_SPAN_WORLD_FOG_VOLUMES + 1] = {3, s_fogPlanes};
    GfxWorld *const saved = rgp.world;
    // Relies on no world being set when the test begins. The pointer saved above is put back at
    // the end because world is a local.
    EXPECT_EQ(CG_GetWorldFogScriptId(0), -1) << "no world";
    rgp.world = &world;
    Cg().refdef.vieworg[0] = 5.0f;
    CG_SetWorldFogActiveBank(0, 0);
    EXPECT_EQ(CG_GetWorldFogScriptId(0), -1) << "bank 0";
    CG_SetWorldFogActiveBank(0, 1);
    EXPECT_EQ(CG_GetWorldFogScriptId(0), 8);
    CG_SetWorldFogActiveBank(0, 2);
    EXPECT_EQ(CG_GetWorldFogScriptId(0), 7);
    Cg().refdef.vieworg[0] = 20.0f;
    EXPECT_EQ(CG_GetWorldFogScriptId(0), -1) << "outside every volume";
    EXPECT_EQ(CG_GetWorldFogScriptId(3), -1) << "no such local client";
    world.spans[GFX_SPAN_WORLD_FOG_VOLUMES] = {0, nullptr};
    Cg().refdef.vieworg[0] = 5.0f;
    EXPECT_EQ(CG_GetWorldFogScriptId(0), -1) << "a world without fog volumes";
    rgp.world = saved;
    CG_SetWorldFogActiveBank(0, 0);
    Cg().refdef.vieworg[0] = 0.0f;
}

} // namespace
