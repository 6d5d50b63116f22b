// The owner-draw entries, the common fade rule, server material names, the player status widgets
// and the loading line.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cgame/cg_event_handlers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "cgame_mp/cg_loadingtext.h"
#include "demo/demo_keyframe.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_playerstatus_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "client/cl_keys.h"
#include "qcommon/com_localclients.h"
#include "support/loc_test_support.h"
#include "hud_fixture.h"
#include "qcommon/dvar.h"
#include "ui/ui_active.h"

namespace {

// Fixture for the status widgets. It adds one way of producing a hit on top of HudTest, so the
// marker and theater tests feed the real event handler instead of writing the indicator array
// themselves.
class HudStatusTest : public HudTest {
protected:
    // A directional hit event of the server naming client as the attacker, standing at (x, y).
    void HitFrom(int client, float x, float y, int serverTime)
    {
        // The event carries no position. The handler finds the attacker by client number, so the
        // entity's pose must be in place before the event is added.
        centity_t *attacker = CG_GetEntity(0, client);
        attacker->pose.origin[0] = x;
        attacker->pose.origin[1] = y;
        attacker->pose.origin[2] = 40.0f;
        // The snapshot's server time becomes the marker's time, as the theater test below reads it
        // back. The value stays in the snapshot after the call, so a test that draws afterwards
        // sets Cg().time itself.
        Cg().snap->serverTime = serverTime;
        entity_state_t event{};
        // Attackers travel as a bit mask with one bit per client: client 3 gives 1 << 3 = 8. A
        // single event could therefore name several attackers, but here it names one.
        event.eventParms[0] = 1 << client;
        CG_AddHitIndicators(&event, 0);
    }
};

TEST_F(HudStatusTest, TheFadeRuleHidesEverythingWithoutTheHud)
{
    SetBoolDvar("hud_enable", true);
    Cg().time = 10000;
    struct Case {
        float seconds;
        int start;
        int msec;
        float alpha;
    };
    // At time 10000 the remaining time is start + msec - 10000. The second case has 1000 ms left,
    // more than the 700 ms fade, so it is opaque. The third has 8350 + 2000 - 10000 = 350 ms left,
    // and 350 / 700 gives 0.5. The fourth ended at 9000, and a start of 0 counts as never shown.
    const Case cases[] = {
        {0.0f, 0, 0, 1.0f},          // never fades
        {2.0f, 9000, 2000, 1.0f},    // within its time
        {2.0f, 8350, 2000, 0.5f},    // half way through the last 700 ms
        {2.0f, 7000, 2000, 0.0f},    // faded out
        {2.0f, 0, 2000, 0.0f},       // never started
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(c.alpha, CG_GetHudFadeAlpha(0, c.seconds, c.start, c.msec)) << c.start;
    // The HUD switch must win over the fade setting. The same arguments gave 1.0 in the first case
    // above, so the 0 here can only come from hud_enable.
    SetBoolDvar("hud_enable", false);
    EXPECT_EQ(0.0f, CG_GetHudFadeAlpha(0, 0.0f, 0, 0)) << "even a widget that never fades";
}

TEST_F(HudStatusTest, ServerMaterialNamesStayInsideTheTable)
{
    // Server material n is read from config string 2090 + n. Both ends of the usable range 1 to
    // 255 get a name, so the refusals of 0, 256 and -1 below are about the index and not about an
    // empty string.
    SetConfigString(2090 + 1, "hud_icon");
    SetConfigString(2090 + 255, "last");
    char name[64];
    EXPECT_FALSE(CG_GetServerMaterialName(0, 0, name, sizeof(name)));
    EXPECT_FALSE(CG_GetServerMaterialName(0, 256, name, sizeof(name)));
    EXPECT_FALSE(CG_GetServerMaterialName(0, -1, name, sizeof(name)));
    EXPECT_FALSE(CG_GetServerMaterialName(0, 2, name, sizeof(name))) << "unnamed";
    // The size counts the terminating null. "hud_icon" has 8 characters and needs 9 bytes, so 8 is
    // refused outright instead of being cut short, and 9 is the smallest buffer that works.
    EXPECT_FALSE(CG_GetServerMaterialName(0, 1, name, 8)) << "a name of exactly the size does not fit";
    ASSERT_TRUE(CG_GetServerMaterialName(0, 1, name, 9));
    EXPECT_STREQ("hud_icon", name);
    EXPECT_TRUE(CG_GetServerMaterialName(0, 255, name, sizeof(name)));
}

TEST_F(HudStatusTest, ObjectiveIconsComeFromTheCacheTheServerOrTheDefault)
{
    SetConfigString(2090 + 7, "objective_flag");
    LinkMaterial("objective_flag");
    CgHudGlobals *hud = CG_GetHudGlobals(0);
    Material cached{};
    Material fallback{};
    // The cache is indexed by the objective's place in the snapshot and then by variant. Only slot
    // 3, variant 1 is filled, so returning the address of cached proves that both indices were
    // used.
    hud->objectiveMaterials[3][1] = &cached;
    hud->defaultObjectiveMaterial = &fallback;
    // Three objectives cover the three sources: icon 7 has a server name, icon 0 asks for no
    // material, and icon 2 points at an unnamed config string. The last two must both end at the
    // default material.
    objective_t *objectives = Snap().ps.objective;
    objectives[3].icon = 7;
    objectives[4].icon = 0;
    objectives[5].icon = 2; // an unnamed server material
    const Material *server = CG_GetObjectiveMaterial(0, &objectives[3], 0, 0, false);
    ASSERT_NE(nullptr, server);
    EXPECT_STREQ("objective_flag", server->info.name) << "variant 0 is not cached";
    // Icon 7 also has a valid server material, so this shows the cache being preferred over the
    // server's name when the slot and variant match.
    EXPECT_EQ(&cached, CG_GetObjectiveMaterial(0, &objectives[3], 0, 1, false));
    EXPECT_EQ(server, CG_GetObjectiveMaterial(0, &objectives[3], 0, 1, true)) << "a client-side slot is another";
    EXPECT_EQ(&fallback, CG_GetObjectiveMaterial(0, &objectives[4], 0, 0, false));
    EXPECT_EQ(&fallback, CG_GetObjectiveMaterial(0, &objectives[5], 0, 0, false));
    EXPECT_EQ(server, CG_GetObjectiveMaterial(0, &objectives[3], 0, 7, false)) << "no such variant: not cached";
    EXPECT_EQ(nullptr, CG_GetObjectiveMaterial(0, &objectives[3], 1, 0, false)) << "one kind only";
    EXPECT_EQ(nullptr, CG_GetObjectiveMaterial(0, nullptr, 0, 0, false));
    // The copy has the same icon but lives on the stack. The slot is found from the objective's
    // place in the snapshot's array, so a copy has none, and the lookup goes to the server
    // material although variant 1 is cached for the original.
    const objective_t copy = objectives[3];
    EXPECT_EQ(server, CG_GetObjectiveMaterial(0, &copy, 0, 1, false)) << "not in the snapshot: no slot";
}

TEST_F(HudStatusTest, TheInGameMenuHidesItsWidgets)
{
    LocalClientState *state = CL_GetLocalClientState(0);
    // The catcher bits belong to the client state and not to the fixture, so they are saved here
    // and put back at the end.
    const uint32_t catchers = state->keyCatchers;
    state->keyCatchers |= CG_KEYCATCH_UI;
    // Widgets are hidden when the UI holds the keys and the in-game menu is the active one. Id 7
    // is among the hidden widgets and id 126 is not; with another menu active, id 7 shows again
    // even though the catcher bit is still set.
    UI_SetActiveMenu(0, CG_UI_MENU_INGAME);
    EXPECT_TRUE(CG_OwnerDrawHiddenByMenu(0, 7));
    EXPECT_FALSE(CG_OwnerDrawHiddenByMenu(0, 126));
    UI_SetActiveMenu(0, 0);
    EXPECT_FALSE(CG_OwnerDrawHiddenByMenu(0, 7)) << "another menu";
    state->keyCatchers = catchers;
}

TEST_F(HudStatusTest, OwnerDrawIdsReachTheirWidgets)
{
    float colour[4] = {1, 1, 1, 1};
    CG_OwnerDraw(0, nullptr, 10, 20, 30, 40, 1, 1, 126, 0, colour, nullptr);
    ASSERT_EQ(1u, Draws().Draws().size()) << "the alive life counter";
    // The recorder is not cleared after the first widget, so a total that stays at 1 shows that
    // none of these ids added a draw. The negative id checks that an id below the range is ignored
    // as well.
    for (int id : {91, 92, 93, 95, 0, 200, 411, -5})
        CG_OwnerDraw(0, nullptr, 10, 20, 30, 40, 1, 1, id, 0, colour, nullptr);
    EXPECT_EQ(1u, Draws().Draws().size()) << "reserved and unknown ids draw nothing";
}

TEST_F(HudStatusTest, HealthFractionAndBar)
{
    player_state_t ps{};
    struct Case {
        int health, maxHealth, pmType;
        float fraction;
    };
    // The fraction is health over maximum, held between 0 and 1: 50 / 100 is 0.5, 150 / 100 is cut
    // to 1 and -5 is raised to 0. A maximum of 0 gives 0 instead of a division, and player type 10
    // gives 0 whatever the health is.
    const Case cases[] = {
        {50, 100, 0, 0.5f}, {150, 100, 0, 1.0f}, {-5, 100, 0, 0.0f}, {50, 0, 0, 0.0f}, {50, 100, 10, 0.0f},
    };
    for (const Case &c : cases) {
        ps.stats[0] = c.health;
        ps.stats[2] = c.maxHealth;
        ps.pm_type = c.pmType;
        EXPECT_FLOAT_EQ(c.fraction, CG_GetHealthFraction(&ps)) << c.health << " " << c.pmType;
    }

    SetBoolDvar("cg_drawHealth", true);
    SetBoolDvar("hud_enable", true);
    // A fade time of 0 means the bar never fades, so it draws here without its window group having
    // been shown.
    SetDvar("hud_fade_healthbar", "0");
    Snap().ps.stats[0] = 100;
    Snap().ps.stats[2] = 100;
    Snap().ps.clientNum = 3;
    const rectDef_s rect = {0, 0, 100, 10, 1, 1};
    float colour[4] = {1, 1, 1, 1};
    // This first draw at full health is what the trail later measures from. Without it the bar
    // would have no earlier health to compare with the drop to 40.
    CG_DrawPlayerHealthBar(0, &rect, colour, nullptr);
    Snap().ps.stats[0] = 40;
    Cg().frametime = 50;
    // Each call is one more frame for the widget, so the order and number of calls matter: the
    // trail moves on between them. The bar is the first draw and the trail the second; with any
    // other number of draws the width counts as 0.
    auto trailWidth = [&] {
        Draws().Clear();
        float c[4] = {1, 1, 1, 1};
        CG_DrawPlayerHealthBar(0, &rect, c, nullptr);
        return Draws().Draws().size() == 2 ? Draws().Draws()[1].w : 0.0f;
    };
    // The drop from 1.0 to 0.4 leaves a trail of 0.6 of the 100-wide bar, which is 60. The next
    // frame takes 50 ms x 0.0012 = 0.06 of the bar, or 6 units, leaving 54.
    EXPECT_NEAR(60.0f, trailWidth(), 1e-3f) << "the trail waits a frame";
    EXPECT_NEAR(60.0f - 6.0f, trailWidth(), 1e-3f) << "then shrinks 0.0012 a millisecond";
    // Only the client number changes and health stays at 40. The 54 units of trail belonged to
    // client 3 and must not be carried over when the view moves to another player.
    Snap().ps.clientNum = 4;
    EXPECT_EQ(0.0f, trailWidth()) << "another client starts without a trail";
}

// With the default fades the health and sprint widgets show once their window groups are shown
// (as the damage feedback and the HUD windows show them) and fade out after their fade time.
TEST_F(HudStatusTest, HealthAndSprintShowFromTheirGroupsShowingWithTheDefaultFades)
{
    SetBoolDvar("cg_drawHealth", true);
    SetBoolDvar("hud_enable", true);
    SetDvar("hud_fade_healthbar", "2");
    SetDvar("hud_fade_sprint", "1.7");
    Snap().ps.stats[0] = 50;
    Snap().ps.stats[2] = 100;
    const rectDef_s rect = {0, 0, 100, 10, 1, 1};
    // One row per widget: the group that shows it and the time after which it must be gone. The
    // lambdas capture rect by reference, so the table must not outlive the test body.
    struct Widget {
        const char *name;
        int notifyKind;
        int fadeMsec;
        std::function<void()> draw;
    };
    // The fade times repeat the settings above in milliseconds: 2 s for health and 1.7 s for
    // sprint. Both health widgets answer to group 0, while sprint has group 7.
    const Widget widgets[] = {
        {"health bar", 0, 2000, [&] { float c[4] = {1, 1, 1, 1}; CG_DrawPlayerHealthBar(0, &rect, c, nullptr); }},
        {"health pulse", 0, 2000, [&] { float c[4] = {1, 1, 1, 1}; CG_DrawHealthPulsePanel(0, &rect, nullptr, c); }},
        {"sprint", 7, 1700, [&] { float c[4] = {1, 1, 1, 1}; CG_DrawSprintMeterBackground(&rect, 0, nullptr, c); }},
    };
    int time = 10000;
    for (const Widget &w : widgets) {
        // The ten-second step is needed because the two health widgets share a group. The bar's
        // notification at 20000 has run out by 22000, so at 30000 the pulse panel again starts
        // with its group hidden.
        time += 10000;
        Cg().time = time;
        Draws().Clear();
        w.draw();
        EXPECT_TRUE(Draws().Draws().empty()) << w.name << ": its group was not shown";
        // The notification takes its start from the current client time, so it has to come before
        // the clock is moved on. After 100 ms the sprint group still has 1600 ms left, well before
        // its final fade.
        CG_MenuShowNotify(0, w.notifyKind);
        Cg().time = time + 100;
        Draws().Clear();
        w.draw();
        EXPECT_FALSE(Draws().Draws().empty()) << w.name << ": shown";
        // Exactly at the end of the fade time nothing remains to draw, so the limit itself already
        // counts as hidden.
        Cg().time = time + w.fadeMsec;
        Draws().Clear();
        w.draw();
        EXPECT_TRUE(Draws().Draws().empty()) << w.name << ": faded out";
    }
}

// The low-health overlay ramps through its pulse phases, waits for a running ramp before it fades
// out on recovery, hides for a flagged player and resets when health is gone.
TEST_F(HudStatusTest, TheHealthOverlayPulsesThenFadesOutOnRecovery)
{
    SetBoolDvar("hud_enable", true);
    Snap().ps.stats[2] = 100;
    // The pulse state lives outside the widget's arguments, so it is cleared first. Otherwise a
    // ramp left by an earlier draw would shift every alpha in the table below.
    CG_ResetHealthOverlay(&Cg());
    const rectDef_s rect = {0, 0, 640, 480, 1, 1};
    // Draws one frame at the given time and health. The widget writes its alpha back into the
    // colour it is given, and the helper returns that value. It also checks that a visible overlay
    // makes one draw and an invisible one makes none.
    auto alphaAt = [&](int time, int health) {
        Cg().time = time;
        Snap().ps.stats[0] = health;
        Draws().Clear();
        float colour[4] = {1, 1, 1, 1};
        CG_DrawHealthOverlay(0, &rect, nullptr, colour);
        EXPECT_EQ(colour[3] > 0.0f ? 1u : 0u, Draws().Draws().size()) << time;
        return colour[3];
    };
    // The rows must run in order, because each draw continues from the state the last one left.
    // The rise takes 150 ms, so 10075 is half way. Recovery at 10300 changes nothing until the
    // running ramp ends. The draw at 10470 finds it over and starts the fade there, so 10820 is
    // 350 / 700 of the way down and 11170 is the end.
    const struct {
        int time, health;
        float alpha;
        const char *what;
    } steps[] = {
        {10000, 50, 0.0f, "the first pulse starts from nothing"},
        {10075, 50, 0.5f, "half way up its 150 ms"},
        {10150, 50, 1.0f, "the second phase holds the peak"},
        {10300, 95, 1.0f, "recovery waits for the running ramp"},
        {10470, 95, 1.0f, "then the fade-out starts from the current alpha"},
        {10820, 95, 0.5f, "half way through its 700 ms"},
        {11170, 95, 0.0f, "and ends at nothing"},
    };
    for (const auto &step : steps)
        EXPECT_NEAR(step.alpha, alphaAt(step.time, step.health), 1e-4f) << step.what;

    // The first call starts a new pulse and its result is not needed. The second confirms that the
    // pulse is half way up, so the empty draw that follows comes from the flag and not from a
    // pulse that never began.
    alphaAt(20000, 50);
    EXPECT_NEAR(0.5f, alphaAt(20075, 50), 1e-4f);
    Snap().ps.eFlags2 = 0x10;
    Draws().Clear();
    float colour[4] = {1, 1, 1, 1};
    CG_DrawHealthOverlay(0, &rect, nullptr, colour);
    EXPECT_TRUE(Draws().Draws().empty()) << "a flagged player sees no overlay";
    Snap().ps.eFlags2 = 0;
    // Health of 0 both hides the overlay and clears its state. The last check depends on the
    // second part: a pulse begun at 20000 would still be climbing at 20110, about 110 / 150 of the
    // way up, and recovery alone would let it finish.
    Snap().ps.stats[0] = 0;
    Draws().Clear();
    CG_DrawHealthOverlay(0, &rect, nullptr, colour);
    EXPECT_TRUE(Draws().Draws().empty()) << "no health: reset, nothing drawn";
    EXPECT_EQ(0.0f, alphaAt(20110, 95)) << "the reset left no pulse running";
}

TEST_F(HudStatusTest, DamageMarkersWrapBehindToMinus180)
{
    // The result is the first angle minus the second, wrapped into the range from -180 up to but
    // not including 180. Both ways of being exactly opposite therefore give -180, and 5 - 355 =
    // -350 wraps to 10.
    EXPECT_FLOAT_EQ(-180.0f, CG_DamageMarkerAngle(0.0f, 180.0f));
    EXPECT_FLOAT_EQ(-180.0f, CG_DamageMarkerAngle(180.0f, 0.0f));
    EXPECT_FLOAT_EQ(90.0f, CG_DamageMarkerAngle(90.0f, 0.0f));
    EXPECT_FLOAT_EQ(-90.0f, CG_DamageMarkerAngle(0.0f, 90.0f));
    EXPECT_NEAR(10.0f, CG_DamageMarkerAngle(5.0f, 355.0f), 1e-3f);

    // The server's directional hit events record the markers; the widget draws what they hold.
    HitFrom(1, -100.0f, 0.0f, 900);
    HitFrom(2, 0.0f, 100.0f, 2000);
    Cg().time = 1000;
    const rectDef_s rect = {0, 0, 64, 64, 1, 1};
    const float colour[4] = {1, 1, 1, 1};
    CG_DrawDamageDirectionMarkers(colour, &rect, 0, nullptr);
    ASSERT_EQ(2u, Draws().Draws().size());
    EXPECT_FLOAT_EQ(180.0f, Draws().Draws()[0].angle) << "the hit from behind";
    // The hit at 900 is 100 ms old at time 1000 and has lost a tenth of its alpha. DrawnColour
    // puts the expected 0.9 into the form that recorded draws hold.
    EXPECT_FLOAT_EQ(DrawnColour(0.9f), Draws().Draws()[0].colour[3]);
    // Markers later than the given time are dropped, so the hit at 2000 goes and the one at 900
    // stays. The remaining draw must still have the angle from behind, which proves that the right
    // one was kept.
    CG_ClearDamageMarkersAfter(0, 1000);
    Draws().Clear();
    CG_DrawDamageDirectionMarkers(colour, &rect, 0, nullptr);
    ASSERT_EQ(1u, Draws().Draws().size()) << "the later hit is gone";
    EXPECT_FLOAT_EQ(180.0f, Draws().Draws()[0].angle);
}

TEST_F(HudStatusTest, ATheaterJumpResetsTheOverlayAndForgetsLaterHits)
{
    CgHudGlobals *hud = CG_GetHudGlobals(0);
    // The overlay is left in the middle of a pulse on purpose, so that the zeros checked after the
    // jump are the work of the reset and not the fields' starting values.
    hud->healthOverlayActive = 1;
    hud->healthOverlayPhase = 2;
    hud->healthOverlayToAlpha = 1.0f;
    HitFrom(1, 1.0f, 2.0f, 2000);
    HitFrom(2, 4.0f, 5.0f, 5000);
    HitFrom(3, 7.0f, 8.0f, 3000);
    Demo_ResetWorld(0, 3000);
    EXPECT_EQ(0, hud->healthOverlayActive);
    EXPECT_EQ(0, hud->healthOverlayPhase);
    std::vector<int> times;
    for (const cg_hit_indicator_t &marker : Cg().hitIndicators)
        times.push_back(marker.time);
    // The array has four slots, filled in the order of the hits, and 0 marks an empty one. The hit
    // at 5000 is emptied in place and the one at 3000 keeps its slot, so the jump does not close
    // the gap. The fourth slot was never used.
    EXPECT_EQ((std::vector<int>{2000, 0, 3000, 0}), times)
        << "a hit after the time jumped to goes; one at that time stays";
}

TEST_F(HudStatusTest, TheLoadingLinePrintsWhileItShows)
{
    EnginePrintCapture prints;
    CG_LoadingString(0, "sounds");
    EXPECT_NE(0, Cg().isLoading);
    EXPECT_TRUE(prints.Saw("LOADING... sounds\n"));
    prints.Clear();
    // An empty string ends the loading state and prints nothing. The capture was cleared just
    // before, so any text in it would come from this call.
    CG_LoadingString(0, "");
    EXPECT_EQ(0, Cg().isLoading);
    EXPECT_EQ("", prints.Text());
    const char *dots[] = {"", ".", "..", "...", ""};
    // The dots change every 500 ms and start again after four steps. Sampling at i x 500 + 250
    // lands in the middle of each step, away from the edges: 1750 gives three dots and 2250 is
    // back to none.
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(dots[i], CG_WaitingDots(i * 500 + 250));
}

// Keys bound for one test and unbound at its end.
class HudStanceTest : public HudTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so the client state changed by
        // this class is put back while the base set-up still stands.
        HudTest::SetUp();
        // A keyboard player (the gamepad's bindings are other keys).
        m_device = clientGameStates[0].lastInputDevice;
        clientGameStates[0].lastInputDevice = INPUT_DEVICE_KEYBOARD;
    }
    void TearDown() override
    {
        clientGameStates[0].lastInputDevice = m_device;
        // Binding 0 means no command. A key that a test has already unbound is simply cleared
        // again, which does no harm.
        for (int key : m_bound)
            Key_SetBinding(0, key, 0, 0);
        // The tests link their own localized strings, and these must be forgotten so that they do
        // not reach tests that run later.
        LocTest_ForgetAssets();
        HudTest::TearDown();
    }
    // Every binding a test adds should go through here. The key is remembered for TearDown, while
    // a direct Key_SetBinding call would leave it bound for the next test.
    void Bind(int key, const char *command)
    {
        Key_SetBinding(0, key, Key_GetBindingIndex(command), 0);
        m_bound.push_back(key);
    }
    // Draws one frame of the stance text and returns the draws by value, so a caller can hold one
    // frame's result and compare it with a later one after the recorder has been cleared.
    std::vector<RecordedDraw> DrawStance()
    {
        Draws().Clear();
        // The three channels differ, so a test can tell from one of them that the caller's colour
        // reached the text unchanged.
        float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        CG_OwnerDrawText(0, nullptr, 100, 200, 50, 40, 1, 1, 0, 0, 20, 0, 0, nullptr, 1.0f, colour, nullptr, 0, 0,
                         nullptr, "");
        return Draws().Draws();
    }
    std::vector<int> m_bound;
    int m_device = 0;
};

TEST_F(HudStanceTest, StanceHintsNameTheFirstBoundKeyForEachOtherStance)
{
    SetBoolDvar("hud_enable", true);
    SetBoolDvar("cg_hudStanceHintPrints", true);
    // With no group fade the hints' own three-second limit is the only clock, and the alphas
    // checked below belong to it alone.
    SetDvar("hud_fade_stance", "0");
    LocTest_LinkLocalize("PLATFORM_STANCEHINT_STAND", "stand with &&1");
    LocTest_LinkLocalize("PLATFORM_STANCEHINT_CROUCH", "crouch with &&1");
    LocTest_LinkLocalize("PLATFORM_STANCEHINT_PRONE", "prone with &&1");
    // A key already bound to one of these commands would be named in a hint in place of the
    // expected one, so the test stops here if it finds any.
    for (const char *command : {"+gostand", "toggleprone", "gocrouch", "togglecrouch", "+movedown", "+moveup",
                                "goprone", "+prone"})
        ASSERT_FALSE(Key_IsCommandBound(0, command, 0)) << command;
    Bind('g', "+gostand");
    Bind('t', "toggleprone");
    Bind('p', "+prone");
    Bind('d', "+movedown");
    Cg().time = 10000;
    Cg().predictedPlayerState.pm_flags = 2; // crouched
    // A crouched player gets hints for standing and for going prone but none for the stance
    // already held, hence two lines. The key bound as 'g' is shown as a capital G.
    std::vector<RecordedDraw> draws = DrawStance();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("stand with G", draws[0].text);
    EXPECT_EQ("prone with T", draws[1].text) << "goprone is unbound; toggleprone comes before +prone";
    EXPECT_FLOAT_EQ(0.6f, draws[0].colour[2]);
    EXPECT_FLOAT_EQ(1.0f, draws[0].colour[3]);
    EXPECT_GT(draws[1].y, draws[0].y);

    // At 11500 the first hints would still have 1500 ms to run. The change to prone starts a new
    // three seconds, which end at 14500.
    Cg().time = 11500;
    Cg().predictedPlayerState.pm_flags = 1; // prone: a new stance restarts the hints
    Key_SetBinding(0, 'g', 0, 0);
    draws = DrawStance();
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ("stand with T", draws[0].text) << "+gostand is unbound now, toggleprone is next";
    // Neither gocrouch nor togglecrouch is bound, so the crouch hint falls through to the key of
    // +movedown.
    EXPECT_EQ("crouch with D", draws[1].text);
    EXPECT_FLOAT_EQ(1.0f, draws[0].colour[3]);
    // At 14000 there are 500 ms left of the final 1000 ms fade, which gives an alpha of 0.5.
    Cg().time = 14000;
    draws = DrawStance();
    ASSERT_EQ(2u, draws.size());
    EXPECT_NEAR(DrawnColour(0.5f), draws[0].colour[3], 1e-4f) << "fading out over the hints' last second";
    Cg().time = 14500;
    EXPECT_TRUE(DrawStance().empty()) << "three seconds after the change";

    SetBoolDvar("cg_hudStanceHintPrints", false);
    // Standing up is another stance change and would start new hints, so the empty result is down
    // to the setting and not to hints that have run out.
    Cg().predictedPlayerState.pm_flags = 0;
    Cg().time = 20000;
    EXPECT_TRUE(DrawStance().empty()) << "no hints without the setting";
}

// The stance texts show with the stance group's default fade, and move right with the compass
// when the compass is scaled up: by the compass menu's width the media registration kept.
TEST_F(HudStanceTest, StanceTextsFadeWithTheirGroupAndMoveWithTheCompass)
{
    SetBoolDvar("hud_enable", true);
    SetBoolDvar("cg_hudStanceHintPrints", true);
    SetDvar("hud_fade_stance", "1.7");
    LocTest_LinkLocalize("PLATFORM_STANCEHINT_STAND", "stand with &&1");
    LocTest_LinkLocalize("PLATFORM_STANCEHINT_PRONE", "prone with &&1");
    Bind('g', "+gostand");
    Cg().time = 30000;
    Cg().predictedPlayerState.pm_flags = 2;
    EXPECT_TRUE(DrawStance().empty()) << "the stance group was not shown";
    // Group 4 is the stance group. The notification counts from 30000, which makes 31800 below 1.8
    // s later and past the 1.7 s fade. The hints' own three seconds would not have ended by then,
    // so the group's fade is what hides them.
    CG_MenuShowNotify(0, 4);
    Cg().time = 30100;
    const std::vector<RecordedDraw> plain = DrawStance();
    ASSERT_FALSE(plain.empty());
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    // The width is normally kept by the media registration. It is replaced by a round 100 for the
    // sum below and put back afterwards, because the statics outlive the test.
    const float savedWidth = cgs->compassWindow[2];
    cgs->compassWindow[2] = 100.0f;
    SetDvar("compassSize", "2");
    const std::vector<RecordedDraw> moved = DrawStance();
    ASSERT_EQ(plain.size(), moved.size());
    // The shift is worked out in virtual units and scaled to the view's real pixels. Both frames
    // are drawn at the same time, so position is their only difference, and the tolerance of about
    // half a pixel allows for rounding to whole pixels.
    const float pixels = 70.0f * ScrPlace_GetView(0)->virtualToRealScale[0];
    EXPECT_NEAR(plain[0].x + pixels, moved[0].x, 0.51f) << "(2 - 1) x 100 x 0.7 virtual units to the right";
    SetDvar("compassSize", "1");
    cgs->compassWindow[2] = savedWidth;
    Cg().time = 31800;
    EXPECT_TRUE(DrawStance().empty()) << "faded out 1.7 s after the group showed";
    SetBoolDvar("cg_hudStanceHintPrints", false);
    Cg().predictedPlayerState.pm_flags = 0;
}

TEST_F(HudStanceTest, ProneBlockedBlinksForOneAndAHalfSeconds)
{
    SetBoolDvar("hud_enable", true);
    SetDvar("hud_fade_stance", "0");
    LocTest_LinkLocalize("CGAME_PRONE_BLOCKED", "cannot go prone here");
    Cg().time = 20000;
    // One draw with the blocked flag set is enough to start the message at 20000. The flag is
    // cleared straight after, so the later frames show that the message runs on its own clock.
    Cg().predictedPlayerState.pm_flags = 0x1000;
    DrawStance();
    Cg().predictedPlayerState.pm_flags = 0;
    struct Case {
        int time;
        float alpha; // -1: not drawn
    };
    // The alpha follows the absolute value of a sine with a hump every 500 ms: 125 ms is 45
    // degrees, giving 0.7071, and 750 ms is 270 degrees, giving 1. At the zero points the text is
    // still drawn with alpha 0, which is why "not drawn" at 21500 needs its own mark of -1.
    const Case cases[] = {{20125, 0.7071f}, {20500, 0.0f}, {20750, 1.0f}, {21000, 0.0f}, {21250, 1.0f}, {21500, -1.0f}};
    for (const Case &c : cases) {
        Cg().time = c.time;
        const std::vector<RecordedDraw> draws = DrawStance();
        if (c.alpha < 0.0f) {
            EXPECT_TRUE(draws.empty()) << c.time;
            continue;
        }
        ASSERT_EQ(1u, draws.size()) << c.time;
        EXPECT_EQ("cannot go prone here", draws[0].text);
        EXPECT_NEAR(c.alpha, draws[0].colour[3], 2e-3f) << c.time;
    }
}

} // namespace
