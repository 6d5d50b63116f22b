// The grenade indicator list and range factor, the damage direction markers and the damage flash.
#include <gtest/gtest.h>

#include "qcommon/common.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_entity_record.h"
#include "client/client.h"
#include "gfx_d3d/r_material.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "support/cg_bullet_fixture.h"
#include "universal/com_vector.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "hud_fixture.h"
#include "hud_weapons_fixture.h"

namespace {

// Checks the grenade indicators, the damage markers and flash, and the revive markers over
// teammates. The plain tests feed tables of numbers to the functions that work out range,
// brightness and alpha. The fixtures based on HudTest fill in the cgame state, entities and dvars,
// then call the intake or the drawing code and read back the indicator list or the recorded draws.
// The indicator list persists between calls until CG_ClearGrenadeIndicators empties it, so a test
// clears it before it counts entries.
TEST(CgGrenadeIndicators, AThirtyThirdGrenadeInAFrameIsDropped)
{
    CG_ClearGrenadeIndicators(0);
    const vec3_t origin = {10.0f, 0.0f, 0.0f};
    for (int i = 0; i < CG_MAX_GRENADE_INDICATORS; ++i)
        ASSERT_TRUE(CG_AddGrenadeIndicatorEntry(0, origin, 0.5f, 1.0f, nullptr)) << i;
    EXPECT_FALSE(CG_AddGrenadeIndicatorEntry(0, origin, 0.5f, 1.0f, nullptr));
    EXPECT_EQ(CG_GetGrenadeIndicatorCount(0), CG_MAX_GRENADE_INDICATORS);
    EXPECT_FLOAT_EQ(CG_GetGrenadeIndicators(0)[0].rangeAlpha, 0.5f);
    // A grenade out of range takes no slot; the next frame starts empty.
    CG_ClearGrenadeIndicators(0);
    // A range factor of 0 means "not shown", so the entry is refused although the list is empty.
    EXPECT_FALSE(CG_AddGrenadeIndicatorEntry(0, origin, 0.0f, 1.0f, nullptr));
    EXPECT_EQ(CG_GetGrenadeIndicatorCount(0), 0);
}

TEST(CgGrenadeIndicators, RangeFactorByDistanceAndHeight)
{
    struct Case {
        vec3_t delta;
        // The height limits work separately: maxHeight bounds a grenade below the player,
        // aboveLimit one above him, and a negative aboveLimit lifts the upper bound.
        float range, maxHeight, aboveLimit;
        float factor;
    };
    // The factor is the squared distance over the squared range: 125 of 250 gives 15625 / 62500 =
    // 0.25, and 150 straight up gives 22500 / 62500 = 0.36. A distance of 0 is raised to 0.001,
    // because 0 is kept for "not shown".
    const Case cases[] = {
        {{0, 0, 0}, 250, 100, 100, 0.001f},  // at the feet: shown, not 0
        {{125, 0, 0}, 250, 100, 100, 0.25f}, // half way: a quarter of the squared range
        {{250, 0, 0}, 250, 100, 100, 1.0f},  // exactly at the limit
        {{251, 0, 0}, 250, 100, 100, 0.0f},  // past it
        {{10, 0, 0}, 0, 100, 100, 0.0f},     // no range (hardcore): never
        {{0, 0, -101}, 250, 100, 100, 0.0f}, // too far below
        {{0, 0, 101}, 250, 200, 100, 0.0f},  // above the ceiling limit
        {{0, 0, 150}, 250, 100, -1, 0.36f},  // a sticky grenade has no limit above
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.delta[0] << " " << c.delta[2] << " range " << c.range);
        EXPECT_NEAR(CG_GrenadeIndicatorRangeFactor(c.delta, c.range, c.maxHeight, c.aboveLimit), c.factor, 1e-5f);
    }
}

TEST(CgGrenadeIndicators, RangeByTypeWithHardcoreHidingFragsOnly)
{
    struct Case {
        int type;
        bool alwaysShow, hardcore;
        float indicatorRadius, outerRadius, range;
    };
    // The last two arguments of the call are the frag range 250 and the flash range 500. Without a
    // radius of its own, a frag type takes the larger of 250 and the outer radius, so 200 gives
    // 250 and 300 gives 300. Hardcore comes before the weapon's own radius: type 7 with 400 still
    // ends at 0.
    const Case cases[] = {
        {0, false, false, 0, 200, 250},  // the frag range
        {0, false, false, 0, 300, 300},  // raised to the outer radius
        {6, false, false, 400, 300, 400}, // the weapon's own radius
        {7, false, true, 400, 300, 0},   // hardcore: no frag indicator
        {2, false, true, 0, 300, 500},   // flash bangs keep theirs in hardcore
        {3, false, false, 0, 300, 500},  // other types use the flash range
        {3, true, false, 0, 100, 250},   // unless always shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " hardcore " << c.hardcore);
        EXPECT_FLOAT_EQ(CG_GrenadeIndicatorRange(c.type, c.alwaysShow, c.hardcore, c.indicatorRadius, c.outerRadius,
                                                 250.0f, 500.0f),
                        c.range);
    }
    // A frag range of 0 turns the indicator off before the outer radius is looked at; taking the
    // larger value first would give 300.
    EXPECT_FLOAT_EQ(CG_GrenadeIndicatorRange(0, false, false, 0, 300, 0.0f, 500.0f), 0.0f);
}

TEST(CgDamageIndicators, FullUntilHalfThenFadingToBlackAndNotAtElapsedZero)
{
    struct Case {
        int elapsed, duration;
        float brightness;
    };
    // From half time on, the brightness is twice the share of time left: 750 of 1000 gives 2 x
    // 0.25 = 0.5, and 999 gives 0.002. At 500 this is exactly 1, so there is no jump. The value -1
    // means "do not draw" and covers elapsed times at or below 0, at or past the end, and a
    // duration of 0.
    const Case cases[] = {
        {0, 1000, -1.0f},   {1, 1000, 1.0f},      {500, 1000, 1.0f}, {750, 1000, 0.5f},
        {999, 1000, 0.002f}, {1000, 1000, -1.0f}, {-5, 1000, -1.0f}, {10, 0, -1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << "/" << c.duration);
        EXPECT_NEAR(CG_DamageIndicatorBrightness(c.elapsed, c.duration), c.brightness, 1e-5f);
    }
}

TEST(CgDamageIndicators, FlashAlphaFollowsTheTimeLeftAndIsCapped)
{
    // With no time left, or an end already past, the alpha is 0 and does not go negative.
    EXPECT_FLOAT_EQ(CG_DamageFlashAlpha(1000, 1000, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(CG_DamageFlashAlpha(1000, 1200, 1.0f), 0.0f);
    // With 500 left at strength 1, the result is 1 x 0.14.
    EXPECT_NEAR(CG_DamageFlashAlpha(1500, 1000, 1.0f), 1.0f * 0.14f, 1e-6f);
    // The sign of the third argument does not matter, just its size.
    EXPECT_NEAR(CG_DamageFlashAlpha(1500, 1000, -1.0f), 1.0f * 0.14f, 1e-6f);
    // However much time is left, the factor stops at 5, so the alpha does not pass 5 x 0.14 = 0.7.
    EXPECT_NEAR(CG_DamageFlashAlpha(100000, 0, 1.0f), 5.0f * 0.14f, 1e-6f);
}

class CgDamageMarkersDraw : public HudTest {};

// Only records strictly inside their time draw, each with its own brightness.
TEST_F(CgDamageMarkersDraw, DrawsLiveRecordsOnly)
{
    CgameGlobals &cg = Cg();
    cg.time = 10000;
    // With 1023 here the markers are drawn, whereas 5 further down counts as riding a vehicle.
    cg.predictedPlayerState.vehicleState.entity = 1023;
    // The records are emptied first because a leftover live one would add to the number of draws.
    for (cg_damage_indicator_t &record : cg.damageIndicators)
        record = {};
    // The first two values are the start time and the duration, so the elapsed time is 10000 minus
    // the first: 250 for the second record and 750 for the third.
    cg.damageIndicators[0] = {10000, 1000, 90.0f}; // elapsed 0
    cg.damageIndicators[1] = {9750, 1000, 90.0f};  // first half: full
    cg.damageIndicators[2] = {9250, 1000, 0.0f};   // three quarters: half
    cg.damageIndicators[3] = {9000, 1000, 0.0f};   // at its end
    Draws().Clear();
    CG_DrawDamageDirectionIndicators(0);
    ASSERT_EQ(Draws().Draws().size(), 2u);
    EXPECT_FLOAT_EQ(Draws().Draws()[0].colour[0], 1.0f);
    EXPECT_FLOAT_EQ(Draws().Draws()[1].colour[0], DrawnColour(0.5f));
    // The alpha stays full while the colour drops to a half: a marker fades to black, not to
    // transparent.
    EXPECT_FLOAT_EQ(Draws().Draws()[1].colour[3], 1.0f);
    // Looking through a zoomed scope hides them unless cg_hudDamageIconInScope lets them show.
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon sniper = weapons.Add("cg_test_scoped_mp", &def);
    Material scope{};
    scope.info.name = "cg_test_scope_overlay";
    // The scoped view is put together from an overlay material, the zoom fractions and a weapon
    // position of 1.0, fully aimed.
    weapons.Variant(sniper).adsOverlayShader = &scope;
    weapons.Variant(sniper).adsZoomInFrac = weapons.Variant(sniper).adsZoomOutFrac = 0.5f;
    const Weapon savedWeapon = cg.predictedPlayerState.weapon;
    cg.predictedPlayerState.weapon = sniper;
    cg.predictedPlayerState.fWeaponPosFrac = 1.0f;
    // The same two records are still live, so the dvar alone decides between no draws and two.
    for (const char *inScope : {"0", "1"}) {
        Dvar_SetFromStringByName("cg_hudDamageIconInScope", inScope);
        Draws().Clear();
        CG_DrawDamageDirectionIndicators(0);
        EXPECT_EQ(Draws().Draws().size(), inScope[0] == '1' ? 2u : 0u) << inScope;
    }
    // The dvar, weapon and aim go back to their earlier state here, so in the next step the
    // vehicle alone can hide the markers.
    Dvar_SetFromStringByName("cg_hudDamageIconInScope", "0");
    cg.predictedPlayerState.weapon = savedWeapon;
    cg.predictedPlayerState.fWeaponPosFrac = 0.0f;
    // Riding a vehicle hides them.
    cg.predictedPlayerState.vehicleState.entity = 5;
    Draws().Clear();
    CG_DrawDamageDirectionIndicators(0);
    EXPECT_TRUE(Draws().Draws().empty());
    for (cg_damage_indicator_t &record : cg.damageIndicators)
        record = {};
}

} // namespace

namespace {

// The missile pass offers each missile; the intake keeps live grenades near the player that can
// hurt it.
class CgGrenadeIntake : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        WeaponDef def{};
        def.weaponType = 1; // grenade
        def.projExplosionType = 0;
        def.showIndicator = 1;
        frag = std::make_unique<CgTestWeapon>(def, "cg_test_frag_mp");
        def.projExplosionType = 2;
        flash = std::make_unique<CgTestWeapon>(def, "cg_test_flash_mp");
        // The same definition is changed from weapon to weapon, so the rifle keeps showIndicator
        // at 1 and the frag's explosion type. It differs from the frag in weaponType, and that is
        // what the intake has to refuse it for.
        def.weaponType = 0; // bullet
        def.projExplosionType = 0;
        rifle = std::make_unique<CgTestWeapon>(def, "cg_test_rifle_mp");
        Cg().predictedPlayerState.clientNum = 0;
        Vec3Set(Cg().predictedPlayerState.origin, 0.0f, 0.0f, 0.0f);
        // Client 0 is the local player, client 1 an enemy and client 2 a teammate; the thrower
        // numbers in the cases refer to these.
        Cg().clientinfo[0].team = 1;
        Cg().clientinfo[1].team = 2;
        Cg().clientinfo[2].team = 1;
        CG_ClearGrenadeIndicators(0);
    }
    void TearDown() override
    {
        SetFriendlyFire(0);
        Dvar_SetFromStringByName("cg_hudGrenadeIconEnabledFlash", "0");
        CG_ClearGrenadeIndicators(0);
        // The weapons are released in the reverse order of their making, before HudTest takes its
        // own state down.
        rifle.reset();
        flash.reset();
        frag.reset();
        HudTest::TearDown();
    }
    // Any type other than 0 is set as "1".
    static void SetFriendlyFire(int type)
    {
        Dvar_SetFromStringByName("scr_team_fftype", type ? "1" : "0");
    }
    // Makes the entity a live grenade at rest, x units from the player and attached to nothing.
    // Speed, dud mark and link are reset on purpose: the cases reuse entity 300, and a value from
    // the case before would otherwise carry over. A test that needs another value sets it after
    // this call.
    centity_t *Grenade(int number, Weapon weapon, int thrower, float x)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.eType = ET_MISSILE;
        cent->nextState.number = number;
        cent->nextState.weapon = weapon;
        cent->nextState.lerp.u.missile.parentClientNum = thrower;
        cent->nextState.lerp.u.missile.forcedDud = 0;
        Vec3Set(cent->nextState.lerp.pos.trDelta, 0.0f, 0.0f, 0.0f);
        Vec3Set(cent->pose.origin, x, 0.0f, 0.0f);
        cent->linkInfo = nullptr;
        return cent;
    }
    std::unique_ptr<CgTestWeapon> frag, flash, rifle;
};

TEST_F(CgGrenadeIntake, KeepsLiveGrenadesNearThePlayerThatCanHurtIt)
{
    // The number is the entity the grenade sticks to: 0 is the local player's own, 500 stands for
    // something else in the world.
    ClientEntityLinkInfo onPlayer{0}, onWall{500};
    struct Case {
        const char *what;
        int weapon; // 0 frag, 1 flash, 2 rifle
        int thrower;
        float x;
        int dud;
        // Goes into the first axis of the velocity. A frag at 500 is refused unless it is linked
        // to a wall; a flash bang passes at 0.5 and is refused at 2.
        float speed;
        ClientEntityLinkInfo *link;
        const char *fftype;
        const char *flashIcons;
        bool shown;
    } cases[] = {
        {"an enemy's frag", 0, 1, 100, 0, 0, nullptr, "0", "0", true},
        {"the player's own", 0, 0, 100, 0, 0, nullptr, "0", "0", true},
        {"a teammate's without friendly fire", 0, 2, 100, 0, 0, nullptr, "0", "0", false},
        {"a teammate's with friendly fire", 0, 2, 100, 0, 0, nullptr, "1", "0", true},
        {"a dud", 0, 1, 100, 1, 0, nullptr, "0", "0", false},
        {"stuck to the player", 0, 1, 100, 0, 0, &onPlayer, "0", "0", false},
        {"still flying fast", 0, 1, 100, 0, 500, nullptr, "0", "0", false},
        {"fast but stuck to a wall", 0, 1, 100, 0, 500, &onWall, "0", "0", true},
        {"out of range", 0, 1, 1000, 0, 0, nullptr, "0", "0", false},
        {"a bullet weapon's missile", 2, 1, 100, 0, 0, nullptr, "0", "0", false},
        {"a flash bang with its icons off", 1, 1, 100, 0, 0, nullptr, "0", "0", false},
        {"a flash bang with its icons on", 1, 1, 100, 0, 0, nullptr, "0", "1", true},
        {"a slow flash bang", 1, 1, 100, 0, 0.5f, nullptr, "0", "1", true},
        {"a flash bang a little faster", 1, 1, 100, 0, 2.0f, nullptr, "0", "1", false},
    };
    const Weapon weapons[] = {frag->weapon(), flash->weapon(), rifle->weapon()};
    for (const Case &c : cases) {
        // The list starts empty for each case, so the count below is 1 or 0 for this grenade
        // alone.
        CG_ClearGrenadeIndicators(0);
        SetFriendlyFire(std::atoi(c.fftype));
        Dvar_SetFromStringByName("cg_hudGrenadeIconEnabledFlash", c.flashIcons);
        centity_t *cent = Grenade(300, weapons[c.weapon], c.thrower, c.x);
        cent->nextState.lerp.u.missile.forcedDud = c.dud;
        cent->nextState.lerp.pos.trDelta[0] = c.speed;
        cent->linkInfo = c.link;
        EXPECT_EQ(CG_AddGrenadeIndicator(0, cent), c.shown) << c.what;
        EXPECT_EQ(CG_GetGrenadeIndicatorCount(0), c.shown ? 1 : 0) << c.what;
    }
    // A velocity that is not a number shows nothing.
    CG_ClearGrenadeIndicators(0);
    centity_t *cent = Grenade(300, frag->weapon(), 1, 100);
    // A comparison with NaN is false, so a plain "faster than the limit" test would let this
    // grenade through; the intake has to turn it away all the same.
    cent->nextState.lerp.pos.trDelta[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CG_AddGrenadeIndicator(0, cent));
}

// A grenade above the player shows only below the ceiling over him (plus 70 units): the ceiling
// the view queries keep for the frame.
TEST_F(CgGrenadeIntake, AGrenadeAboveTheCeilingOverThePlayerIsNotShown)
{
    // A height limit of 104 lets a grenade 95 units up pass, which leaves the decision to the
    // ceiling: 10 + 70 = 80 is below 95 and hides it, 200 + 70 = 270 shows it.
    Dvar_SetFromStringByName("cg_hudGrenadeIconMaxHeight", "104");
    for (const float ceiling : {10.0f, 200.0f}) {
        // Stamping the height with the current frame makes it count as already found for this
        // frame, so the value set here is the one used.
        Cg().ceilingHeightFrame = com_frameCount;
        Cg().ceilingHeight = ceiling;
        CG_ClearGrenadeIndicators(0);
        centity_t *cent = Grenade(300, frag->weapon(), 1, 50);
        cent->pose.origin[2] = 95.0f;
        EXPECT_EQ(CG_AddGrenadeIndicator(0, cent), ceiling + 70.0f > 95.0f) << ceiling;
    }
    Dvar_Reset(Dvar_FindByName("cg_hudGrenadeIconMaxHeight"), DVAR_SOURCE_INTERNAL);
}

TEST_F(CgGrenadeIntake, TheThirtyThirdGrenadeAndTheThrowBackIcon)
{
    for (int i = 0; i < CG_MAX_GRENADE_INDICATORS; ++i)
        ASSERT_TRUE(CG_AddGrenadeIndicator(0, Grenade(300 + i, frag->weapon(), 1, 10.0f + i))) << i;
    // The loop used entities 300 to 331, so this is a further grenade. At 50 units it would be
    // accepted by itself; the full list is what refuses it.
    EXPECT_FALSE(CG_AddGrenadeIndicator(0, Grenade(340, frag->weapon(), 1, 50.0f)));
    EXPECT_EQ(CG_GetGrenadeIndicatorCount(0), CG_MAX_GRENADE_INDICATORS);
    // The grenade the player may throw back shows the throw-back icon.
    CG_ClearGrenadeIndicators(0);
    Snap().ps.cursorHint = 7;
    // The two grenades differ just in their entity number, so the match with this index picks the
    // icon.
    Snap().ps.cursorHintEntIndex = 301;
    ASSERT_TRUE(CG_AddGrenadeIndicator(0, Grenade(300, frag->weapon(), 1, 100)));
    ASSERT_TRUE(CG_AddGrenadeIndicator(0, Grenade(301, frag->weapon(), 1, 100)));
    // The pointer is read again after the list is cleared and refilled below, so the test relies
    // on the list staying at the same place.
    const CgGrenadeIndicator *list = CG_GetGrenadeIndicators(0);
    EXPECT_EQ(list[0].material, CG_MediaScreenMaterial("hud_grenadeicon"));
    EXPECT_EQ(list[1].material, CG_MediaScreenMaterial("hud_grenadethrowback"));
    // At the player's feet: shown with the least range factor.
    CG_ClearGrenadeIndicators(0);
    ASSERT_TRUE(CG_AddGrenadeIndicator(0, Grenade(300, frag->weapon(), 1, 0.0f)));
    // The list stores one minus the range factor: the least factor, 0.001, becomes 0.999.
    EXPECT_FLOAT_EQ(list[0].rangeAlpha, 0.999f);
    Snap().ps.cursorHint = 0;
}

} // namespace

namespace {

// Zombies: teammates being revived or bleeding out get the revive marker over their heads.
class CgTeammateMarkers : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // Linked before it is registered, so that the lookup by name on the next line has a
        // material to find.
        LinkMaterial("waypoint_revive_zm");
        revive = Material_Register("waypoint_revive_zm", 7, true, -1);
        wasZombies = Com_SessionMode_IsMode(SESSIONMODE_ZOMBIES);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        Cg().time = 20000;
        Cg().predictedPlayerState.clientNum = 0;
        // A fresh record has neither a revive nor a last stand under way, so a test starts with
        // nobody in need of help.
        Cg().clientinfo[0] = cg_client_info_t{};
        Cg().clientinfo[0].infoValid = 1;
        Cg().clientinfo[0].team = 1;
        for (int n = 1; n <= 2; ++n) {
            centity_t *cent = CG_GetEntity(0, n);
            cent->flags |= CENT_FLAG_NEXT_VALID;
            cent->nextState.eType = ET_PLAYER;
            cent->nextState.lerp.eFlags = 0;
            Vec3Set(cent->pose.origin, 200.0f, 0.0f, -74.0f); // the marker lies straight ahead
            Cg().clientinfo[n] = cg_client_info_t{};
            Cg().clientinfo[n].infoValid = 1;
            Cg().clientinfo[n].team = 1;
        }
    }
    void TearDown() override
    {
        for (int n = 1; n <= 2; ++n)
            CG_GetEntity(0, n)->flags &= ~CENT_FLAG_NEXT_VALID;
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, wasZombies);
        HudTest::TearDown();
    }
    // Sends the same owner draw down both paths. The text path must draw nothing, and from the
    // plain path just the draws with the revive material are returned, so other HUD drawing does
    // not upset the counts.
    std::vector<RecordedDraw> Markers()
    {
        Draws().Clear();
        // The markers are a plain owner draw (id 199), not a text one.
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        CG_OwnerDrawText(0, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0.0f, 0.0f, 199, 0, 0, nullptr, 1.0f, colour,
                         nullptr, 0, 0, nullptr, "");
        EXPECT_TRUE(Draws().Draws().empty());
        CG_OwnerDraw(0, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 199, 0, colour, nullptr);
        std::vector<RecordedDraw> out;
        for (const RecordedDraw &d : Draws().Draws())
            if (d.material == revive)
                out.push_back(d);
        return out;
    }
    const Material *revive = nullptr;
    bool wasZombies = false;
};

TEST_F(CgTeammateMarkers, RevivedAndBleedingTeammatesOnly)
{
    EXPECT_TRUE(Markers().empty()) << "nobody needs help";
    Cg().clientinfo[1].beingRevived = 1;
    Cg().clientinfo[2].lastStandStartTime = 20000 - 15000; // half of the 30 s bleed-out
    std::vector<RecordedDraw> markers = Markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_FLOAT_EQ(markers[0].colour[1], 1.0f) << "being revived: white";
    EXPECT_FLOAT_EQ(markers[1].colour[0], 1.0f);
    // Last stand began at 5000 and the time is 20000, so 15 of 30 seconds are left: 0.7 x 0.5 =
    // 0.35 for green, with red full and blue 0.
    EXPECT_NEAR(markers[1].colour[1], DrawnColour(0.35f), 1e-4f) << "bleeding out: 0.7 x the time left";
    EXPECT_FLOAT_EQ(markers[1].colour[2], 0.0f);
    // The marker is centred over the teammate, straight ahead.
    EXPECT_NEAR(markers[0].x + markers[0].w * 0.5f, 320.0f, 1.0f);
    // Another team's player, a player of the local player's own last stand, and outside zombies:
    // nothing.
    Cg().clientinfo[2].team = 2;
    // Client 1 is still being revived and keeps its marker; client 2 drops out by changing team.
    EXPECT_EQ(Markers().size(), 1u);
    // Client 1 still needs help here, so the empty result comes from the local player's own state.
    Cg().predictedPlayerState.pm_type = 7;
    EXPECT_TRUE(Markers().empty());
    // Put back first, so that the last check turns on the session mode alone.
    Cg().predictedPlayerState.pm_type = 0;
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    EXPECT_TRUE(Markers().empty());
}

} // namespace
