// The UI visibility word: built only in game, from the match's and the player's flags and the
// menus' own bits, with the client-game rows on top.
#include "client/cl_uivisibility.h"

#include <gtest/gtest.h>

#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "client/cl_keyevents.h"
#include "client/client.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_test_support.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "universal/physicalmemory.h"
#include "ui/ui_menus.h"

namespace {

// Checks the word of up to 64 bits that tells the UI what to show for local client 0. The fixture
// puts that client in game: a client-game record with a snapshot, a valid player 3, an active
// connection and no menu bits or key catchers. A test then writes to the record or to engine
// state, calls CL_UpdateUIVisibilityBits to rebuild the word, and reads single bits back with Bit.
// The word holds what the last rebuild saw, so a change made after it does not show until the next
// one. Connection state, menu bits, key catchers and dvars outlive a test, so they are saved and
// put back.
class UiVisibilityTest : public RendererTest {
  protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The record has to exist before Cg() runs, because Cg() dereferences the pointer it looks
        // up.
        CG_AllocLocalClientRecords();
        CgameGlobals &cg = Cg();
        // Without a snapshot the word comes out empty, so the record's own first slot serves as
        // one.
        cg.snap = &cg.activeSnapshots[0];
        // The predicted client number picks the clientinfo entry that supplies the player's flags
        // and team. It must stay in step with the clientinfo[3] that the tests write to.
        cg.predictedPlayerState.clientNum = 3;
        cg.predictedPlayerState.viewlocked_entNum = 1023;
        cg.clientinfo[3].infoValid = 1;
        // Read before the next call overwrites it, so TearDown can return the connection to where
        // it was.
        m_state = CL_GetLocalClientConnectionState(0);
        CL_SetLocalClientConnectionState(0, CA_ACTIVE);
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        m_menuBits = UI_GetContext(0)->visibilityBits;
        // The menus' bits are merged into the word, so one left over from another test would show
        // up as a set bit here.
        UI_GetContext(0)->visibilityBits = 0;
        // A menu an earlier test opened may have left its key catcher, which covers the HUD.
        m_keyCatchers = CL_GetLocalClientState(0)->keyCatchers;
        CL_GetLocalClientState(0)->keyCatchers = 0;
    }
    void TearDown() override
    {
        CL_GetLocalClientState(0)->keyCatchers = m_keyCatchers;
        UI_GetContext(0)->visibilityBits = m_menuBits;
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        CL_SetLocalClientConnectionState(0, m_state);
        CG_FreeLocalClientRecords();
        // Runs after the connection state is back and the record is freed, so the word does not
        // carry this test's bits into the next one.
        CL_UpdateUIVisibilityBits(0);
        RendererTest::TearDown();
    }
    // Looked up afresh on each call, and valid only between the allocation in SetUp and the
    // release in TearDown.
    static CgameGlobals &Cg() { return *CG_GetLocalClientGlobals(0); }
    static bool Bit(int bit) { return CL_IsUIVisibilityBitSet(0, bit); }

    connstate_t m_state = CA_DISCONNECTED;
    uint64_t m_menuBits = 0;
    uint32_t m_keyCatchers = 0;
};

TEST_F(UiVisibilityTest, FlagsAndMenuBitsLandInTheirPlaces)
{
    // Match flags land four places up: bit 0 becomes word bit 4 and bit 31 becomes bit 35. Both
    // values here are negative as int32_t, so the top flag also exercises the sign bit.
    Cg().matchUIVisibilityFlags = static_cast<int32_t>(0x80000001u);
    Cg().clientinfo[3].UIVisibilityFlags = static_cast<int32_t>(0x80000000u);
    UI_GetContext(0)->visibilityBits = 1ull << 60;
    CL_UpdateUIVisibilityBits(0);
    EXPECT_TRUE(Bit(4)) << "match flag bit 0";
    EXPECT_TRUE(Bit(35)) << "match flag bit 31";
    EXPECT_TRUE(Bit(31)) << "player flag bit 31 stays";
    EXPECT_TRUE(Bit(60)) << "a menu's own bit";
    // Match flag bit 0 is set, yet word bit 0 stays clear: the flag is moved, not copied to both
    // places.
    EXPECT_FALSE(Bit(0));
    // Numbers outside 0 to 63 must answer false; shifting a 64-bit value by 64 or by -1 would be
    // undefined.
    EXPECT_FALSE(Bit(64));
    EXPECT_FALSE(Bit(-1));
    // Clearing acts on the built word directly, with no rebuild between this call and the check.
    CL_ClearUIVisibilityBit(0, 60);
    EXPECT_FALSE(Bit(60));
}

TEST_F(UiVisibilityTest, TheLocalPlayersTeamPicksOneBit)
{
    const struct {
        bool valid;
        int team;
        // Teams 0, 1 and 2 give bits 40, 41 and 42, and team 9 gives 43. An entry that is not
        // valid counts as team 0 whatever its team field says, so {false, 1} gives 40 and not 41.
        int bit;
    } cases[] = {{true, 0, 40}, {false, 1, 40}, {true, 1, 41}, {true, 2, 42}, {true, 9, 43}};
    for (const auto &c : cases) {
        Cg().clientinfo[3].infoValid = c.valid;
        Cg().clientinfo[3].team = c.team;
        CL_UpdateUIVisibilityBits(0);
        // Checks the whole group, so a bit left set from the previous team fails as well as a
        // missing one.
        for (int bit = 40; bit <= 43; ++bit)
            EXPECT_EQ(Bit(bit), bit == c.bit) << "team " << c.team << " valid " << c.valid << " bit " << bit;
    }
}

TEST_F(UiVisibilityTest, ClientGameRowsSetTheirBits)
{
    // A baseline with nothing set, so the checks further down show a change and not a value that
    // was there from the start.
    CL_UpdateUIVisibilityBits(0);
    EXPECT_FALSE(Bit(58));
    EXPECT_TRUE(Bit(44)) << "the compass shows without player flag 13";
    EXPECT_TRUE(Bit(47)) << "nothing covers the HUD";
    Cg().predictedPlayerState.pm_type = 10;
    Cg().clientinfo[3].UIVisibilityFlags = 1 << 13;
    CL_GetLocalClientState(0)->keyCatchers |= CATCH_UI;
    CL_UpdateUIVisibilityBits(0);
    // The catcher can go before the checks because the word was already built with it; the next
    // rebuild then runs without it.
    CL_GetLocalClientState(0)->keyCatchers &= ~CATCH_UI;
    EXPECT_TRUE(Bit(58)) << "dead";
    EXPECT_FALSE(Bit(44)) << "player flag 13 hides the compass";
    EXPECT_TRUE(Bit(26));
    EXPECT_FALSE(Bit(47)) << "the UI is up";
    EXPECT_FALSE(Bit(39));
    // A remote view clears the compass bit again after the row that set it.
    Cg().clientinfo[3].UIVisibilityFlags = 0;
    Cg().predictedPlayerState.eFlags2 = 0x8;
    CL_UpdateUIVisibilityBits(0);
    EXPECT_TRUE(Bit(30));
    EXPECT_FALSE(Bit(44));
}

// The rows that read the predicted player state: the guided-missile and remote views, the
// full-screen map of a location selection, the EMP's HUD, which a remote-controlled view or a
// weapon-view link keeps off, and a spectator's view, which covers the HUD.
TEST_F(UiVisibilityTest, ThePredictedPlayerStateSetsItsRows)
{
    // Each case gives the bits that must be set and those that must be clear; a bit in neither
    // list is not checked.
    struct Case {
        const char *name;
        int eFlags2;
        float aim;
        int locationSelection;
        int otherFlags;
        int linkFlags;
        std::vector<int> set;
        std::vector<int> clear;
    };
    // The pairs mark where a row switches. Aim 0.9 leaves bit 30 clear and 0.95 sets it, so the
    // limit lies between them. Selections 0x21 and 0x2F share 0x20 and differ in the low four
    // bits: 1 brings up the map bit 32, 15 does not. The missile view keeps the compass bit 44,
    // while eFlags2 0x8 sets the same bit 30 and clears 44.
    const Case cases[] = {
        {"nothing", 0, 0.0f, 0, 0, 0, {44, 47}, {30, 52, 24, 32, 38, 55, 27, 49, 50}},
        {"steering a missile, not yet aimed", 0x40000, 0.9f, 0, 0, 0, {44}, {30}},
        {"steering a missile", 0x40000, 0.95f, 0, 0, 0, {30, 44}, {}},
        {"weapon view", 0x8, 0.0f, 0, 0, 0, {30}, {44}},
        {"flag 0x10", 0x10, 0.0f, 0, 0, 0, {52}, {44}},
        {"location selection", 0, 0.0f, 0x21, 0, 0, {24, 32}, {}},
        {"location selection without a map", 0, 0.0f, 0x2F, 0, 0, {24}, {32}},
        {"EMP", 0, 0.0f, 0, 0x40, 0, {38, 55}, {}},
        {"EMP in a remote-controlled view", 0x10000000, 0.0f, 0, 0x40, 0, {}, {38, 55}},
        {"EMP through a weapon-view link", 0, 0.0f, 0, 0x40, 0x4, {30}, {38, 55}},
        {"following a player", 0, 0.0f, 0, 0x2, 0, {27, 50}, {49, 47}},
        {"a spectator who may cycle", 0, 0.0f, 0, 0x8, 0, {27}, {49, 50, 47}},
        {"a spectator who may look freely", 0, 0.0f, 0, 0x10, 0, {27, 49}, {50, 47}},
        {"in play", 0, 0.0f, 0, 0x4, 0, {47}, {27, 49, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        player_state_t &ps = Cg().predictedPlayerState;
        // The five fields are written on each pass, zeros included, so no case inherits a flag
        // from the one before.
        ps.eFlags2 = c.eFlags2;
        ps.fWeaponPosFrac = c.aim;
        ps.locationSelectionInfo = c.locationSelection;
        ps.otherFlags = c.otherFlags;
        ps.linkFlags = c.linkFlags;
        CL_UpdateUIVisibilityBits(0);
        for (int bit : c.set)
            EXPECT_TRUE(Bit(bit)) << bit;
        for (int bit : c.clear)
            EXPECT_FALSE(Bit(bit)) << bit;
    }
}

// The weapon in hand: a scoped weapon sets the reticle row once its overlay shows, a TV-guided one
// never does, and a fully aimed launcher with the javelin's overlay interface sets the full-aim row.
TEST_F(UiVisibilityTest, TheWeaponInHandDecidesTheReticleAndFullAimRows)
{
    // The two test weapons take the next free indices, so the weapons already registered keep
    // theirs.
    const int first = BG_GetNumWeapons();
    static const char *const kNames[2] = {"uivis_launcher_mp", "uivis_tv_mp"};
    WeaponDef defs[2] = {};
    WeaponVariantDef variants[2] = {};
    for (int i = 0; i < 2; ++i) {
        variants[i].szInternalName = kNames[i];
        variants[i].weapDef = &defs[i];
        ASSERT_EQ(first + i, BG_RegisterWeaponVariantDef(&variants[i]));
    }
    for (int i = 0; i < 2; ++i) {
        // Set after registration: the weapon table holds pointers to these structures, so later
        // edits still count.
        defs[i].adsOverlayReticle = 1;
        // With both fractions at 0.5 the overlay's limit is the same for either one. Aim 0.75 is
        // past it and shows the reticle; exactly 0.5 does not.
        variants[i].adsZoomInFrac = 0.5f;
        variants[i].adsZoomOutFrac = 0.5f;
    }
    // Only the first weapon gets the overlay interface, so the second fails the full-aim row even
    // at aim 1.0.
    defs[0].adsOverlayInterface = 1;
    defs[1].guidedMissileType = 6;
    const struct {
        int weapon;
        float aim;
        bool reticle;
        bool fullAim;
    } cases[] = {{0, 1.0f, true, true}, {0, 0.75f, true, false}, {0, 0.5f, false, false}, {1, 1.0f, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << kNames[c.weapon] << " aim " << c.aim);
        Cg().predictedPlayerState.weapon = BG_MakeWeapon(first + c.weapon);
        Cg().predictedPlayerState.fWeaponPosFrac = c.aim;
        CL_UpdateUIVisibilityBits(0);
        EXPECT_EQ(c.reticle, Bit(28));
        // Match flag 31 lands on bit 35 too; this test sets no match flags, so the bit can only
        // come from the weapon row.
        EXPECT_EQ(c.fullAim, Bit(35));
    }
    Cg().predictedPlayerState.weapon = Weapon{};
    // The slots point at local variables of this test and must be emptied before it returns. The
    // loop comes before the index is reset, while the count still includes the two weapons.
    for (int index = first; index < BG_GetNumWeapons(); ++index)
        bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

// Bit 37 follows the client game's answer whether the extra camera is drawn: only with the
// renderer's extra-camera target and a camera to show (here the debug display's).
TEST_F(UiVisibilityTest, TheExtraCameraBitsFollowTheClientGamesExtraCamera)
{
    // The dvar may not be registered in this process, hence the null checks; its value is kept and
    // restored at the end.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    const bool wasFastFile = useFastFile && Dvar_GetBool(useFastFile);
    if (useFastFile)
        Dvar_SetBool(useFastFile, false);
    // Takes down any target an earlier test left, so the first case really has none.
    R_ExtraCamShutdown();
    const dvar_t *debugDisplay = EngineEnv_SetInt("r_missile_cam_debug_display", 1);
    struct Case {
        bool target;
        int display;
        bool shown;
    };
    // The case without a target comes first, since nothing in the loop takes the target down
    // again. Target and display are each tried alone before both together.
    for (const Case c : {Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " display " << c.display);
        if (c.target)
            R_ExtraCamInit(PHYS_ALLOC_LOW);
        EngineEnv_SetDvar(debugDisplay, c.display);
        CL_UpdateUIVisibilityBits(0);
        EXPECT_EQ(c.shown, Bit(37));
        // A camera the client scripts do not render shows the extra-camera HUD.
        EXPECT_EQ(c.shown, Bit(36));
    }
    // The player-state flag of bit 29 keeps the extra-camera HUD off.
    Cg().predictedPlayerState.eFlags2 = 0x4000;
    // The last case left the target and the display on, so bit 37 stays set and only the HUD bit
    // 36 gives way to bit 29.
    CL_UpdateUIVisibilityBits(0);
    EXPECT_TRUE(Bit(37));
    EXPECT_TRUE(Bit(29));
    EXPECT_FALSE(Bit(36));
    Cg().predictedPlayerState.eFlags2 = 0;
    EngineEnv_SetDvar(debugDisplay, 0);
    R_ExtraCamShutdown();
    if (useFastFile)
        Dvar_SetBool(useFastFile, wasFastFile);
}

// Bit 38 outside an EMP: the client scripts' extra camera held still, or switched on while no
// camera spike carries it.
TEST_F(UiVisibilityTest, TheScriptsExtraCameraSetsTheStaticCameraRow)
{
    // A static camera is enough by itself, so the last case is set despite the weapon flag. An
    // active camera counts only while 0x800000 is clear: {false, true, 0} sets the bit, {false,
    // true, 0x800000} does not.
    const struct {
        bool isStatic;
        bool active;
        uint64_t weapFlags;
        bool set;
    } cases[] = {{false, false, 0, false}, {true, false, 0, true},          {false, true, 0, true},
                 {false, true, 0x800000, false}, {true, true, 0x800000, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "static " << c.isStatic << " active " << c.active << " weapFlags "
                                        << c.weapFlags);
        Cg().scriptMP.extraCamStatic = c.isStatic;
        Cg().extraCamWeaponActive = c.active;
        Cg().predictedPlayerState.weapFlags = c.weapFlags;
        CL_UpdateUIVisibilityBits(0);
        EXPECT_EQ(c.set, Bit(38));
        EXPECT_EQ(c.set, Bit(36));
        EXPECT_FALSE(Bit(29));
        EXPECT_FALSE(Bit(55)) << "only the EMP sets bit 55";
    }
}

TEST_F(UiVisibilityTest, OutsideTheGameOrWithTheHudHiddenEveryBitIsClear)
{
    // All 32 match flags are raised, and the assertion below proves the word is not empty.
    // Otherwise the later checks for an empty word could pass without showing anything.
    Cg().matchUIVisibilityFlags = -1;
    CL_UpdateUIVisibilityBits(0);
    ASSERT_TRUE(Bit(4));

    const auto noBits = [] {
        for (int bit = 0; bit < 64; ++bit) {
            if (CL_IsUIVisibilityBitSet(0, bit))
                return false;
        }
        return true;
    };
    CL_SetLocalClientConnectionState(0, CA_PRIMED);
    CL_UpdateUIVisibilityBits(0);
    EXPECT_TRUE(noBits()) << "not active";
    // Each condition is undone before the next is tried, so each is shown to empty the word by
    // itself.
    CL_SetLocalClientConnectionState(0, CA_ACTIVE);

    Cg().snap = nullptr;
    CL_UpdateUIVisibilityBits(0);
    EXPECT_TRUE(noBits()) << "no frame";
    Cg().snap = &Cg().activeSnapshots[0];

    const dvar_t *hud = Dvar_FindByName("ui_hud_visible");
    // Registered here, visible by default, when nothing else has done so, so there is a dvar to
    // switch off.
    if (!hud)
        hud = Dvar_RegisterBool("ui_hud_visible", true, 0, "");
    const bool saved = Dvar_GetBool(hud);
    Dvar_SetBool(hud, false);
    CL_UpdateUIVisibilityBits(0);
    EXPECT_TRUE(noBits()) << "HUD hidden";
    Dvar_SetBool(hud, saved);
}

} // namespace
