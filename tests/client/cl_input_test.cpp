// Held buttons: presses and releases within and across frames, the third key, the held fraction
// of a frame (also of a frame of no length), "+moveup" by stance and the attack assist's rapid
// attack slot.
#include "client/cl_input.h"

#include <gtest/gtest.h>

#include <string>

#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "client/cl_usercmd.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "client/cl_input_test_support.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/menu_fixtures.h"
#include "bgame/bg_pmove.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "qcommon/dvar.h"
#include "ui/ui_menus.h"

namespace {

using ClientInputTest = ClientInputFixture;

TEST_F(ClientInputTest, APressAndReleaseWithinOneFrameSetTheBitExactlyOnce)
{
    // Press and release both arrive before a command is built, so the button is already up when
    // the first command samples it. The attack bit has to come from the recorded press, not from
    // the held state.
    IN_ExecBinding(0, BIND_ATTACK_DOWN, 200, 1.0f);
    IN_ExecBinding(0, BIND_ATTACK_UP, 200, 0.0f);
    EXPECT_FALSE(Button(KB_ATTACK)->active);
    const user_cmd_t first = CL_CreateCmd(0);
    // No input comes between the two commands, so a bit here would mean that building the first
    // command had not used up the recorded press, and one click would fire twice.
    const user_cmd_t second = CL_CreateCmd(0);
    EXPECT_NE(0u, first.buttons[0] & BUTTON_ATTACK);
    EXPECT_EQ(0u, second.buttons[0] & BUTTON_ATTACK);
}

TEST_F(ClientInputTest, TheHeldFractionOfAFrameCountsReleasesWithAndWithoutTime)
{
    const struct {
        // Every case presses at 1000 in a 20 ms frame. A release at 1015 gives 15/20 = 0.75, one
        // at 1040 gives 40/20 = 2 and is capped at 1.0, and one at 1000 gives 0. Without a time
        // the press counts as half a frame, 10/20 = 0.5.
        uint32_t upTime; // 0: a release without a time
        float fraction;
    } cases[] = {{0, 0.5f}, {1015, 0.75f}, {1040, 1.0f}, {1000, 0.0f}};
    for (const auto &c : cases) {
        KeyButton b{};
        IN_ButtonDown(&b, 5, 1000, 1.0f);
        IN_ButtonUp(&b, 5, c.upTime);
        EXPECT_TRUE(b.wasPressed);
        EXPECT_FLOAT_EQ(c.fraction, IN_ButtonFraction(&b)) << c.upTime;
        // Reading the fraction takes the collected milliseconds out of the button, so a second
        // read in the same frame would not count them again.
        EXPECT_EQ(0u, b.msec);
    }
    // Held across the frame: the time since it went down, then the whole next frame.
    KeyButton held{};
    IN_ButtonDown(&held, 5, 990, 1.0f);
    // The frame ends at 1000 and the key went down at 990, so 10 of its 20 ms are held.
    EXPECT_FLOAT_EQ(0.5f, IN_ButtonFraction(&held));
    com_clientFrameTime = 1020;
    EXPECT_FLOAT_EQ(1.0f, IN_ButtonFraction(&held));
}

TEST_F(ClientInputTest, AFrameOfNoLengthGivesAllForAHeldButtonAndNothingOtherwise)
{
    // The fraction is normally held time divided by this length, so zero needs its own answer: 1
    // while the button is down, 0 otherwise.
    frame_msec = 0;
    KeyButton held{};
    IN_ButtonDown(&held, 5, 1000, 1.0f);
    KeyButton released{};
    // This button collects 10 ms before its release, yet the result must still be 0, because in a
    // frame of no length the held state decides and not the time.
    IN_ButtonDown(&released, 5, 990, 1.0f);
    IN_ButtonUp(&released, 5, 1000);
    EXPECT_EQ(1.0f, IN_ButtonFraction(&held));
    EXPECT_EQ(0.0f, IN_ButtonFraction(&released));
}

TEST_F(ClientInputTest, AThirdKeyOnAButtonIsRefusedAndTheButtonStaysHeldUntilBothKeysLetGo)
{
    KeyButton b{};
    IN_ButtonDown(&b, 10, 1000, 1.0f);
    IN_ButtonDown(&b, 11, 1000, 1.0f);
    EnginePrintCapture prints;
    // Both entries of down are taken by keys 10 and 11, so key 12 is reported and dropped without
    // displacing either.
    IN_ButtonDown(&b, 12, 1000, 1.0f);
    EXPECT_TRUE(prints.Saw("Three keys down for a button!\n"));
    EXPECT_EQ(10, b.down[0]);
    EXPECT_EQ(11, b.down[1]);
    IN_ButtonUp(&b, 12, 1005); // holds neither entry
    // Key 11 still holds the other entry, so the button must stay active and its time keeps
    // running from the first press.
    IN_ButtonUp(&b, 10, 1005);
    EXPECT_TRUE(b.active);
    IN_ButtonUp(&b, 11, 1010);
    EXPECT_FALSE(b.active);
    // The time runs once from the first press to the last release, 1010 - 1000 = 10. Counting the
    // keys separately would give 5 + 10 = 15.
    EXPECT_EQ(10u, b.msec);
    // A key typed at the console lets go of both.
    IN_ButtonDown(&b, 10, 1000, 1.0f);
    IN_ButtonDown(&b, 11, 1000, 1.0f);
    // Key number -1 stands for no particular key, so it empties both entries at once instead of
    // looking for a match.
    IN_ButtonUp(&b, -1, 1000);
    EXPECT_FALSE(b.active);
}

TEST_F(ClientInputTest, MoveUpStandsUpFromALowerStanceAndJumpsOnlyWhenStanding)
{
    const struct {
        int stance;
        int after;
        bool jumps;
    } cases[] = {
        {CL_STANCE_CROUCH, CL_STANCE_STAND, false},
        {CL_STANCE_PRONE, CL_STANCE_CROUCH, false},
        {CL_STANCE_STAND, CL_STANCE_STAND, true},
    };
    for (const auto &c : cases) {
        IN_ClearKeyButtons(0);
        Cl()->stance = c.stance;
        // The arguments are the key number and the time of the event, the form in which a bound
        // key reaches the command. The release below must name the same key 30 to free its entry.
        Cmd_ExecuteLineNoItem(0, 0, "+moveup 30 1000");
        EXPECT_EQ(c.after, Cl()->stance) << c.stance;
        EXPECT_EQ(c.jumps, Button(KB_UP)->active) << c.stance;
        // The stand-up slot is held in all three stances, including the two where the press raises
        // the stance and KB_UP stays up.
        EXPECT_TRUE(Button(KB_GOSTAND)->active);
        Cmd_ExecuteLineNoItem(0, 0, "-moveup 30 1010");
        EXPECT_FALSE(Button(KB_UP)->active);
        EXPECT_FALSE(Button(KB_GOSTAND)->active);
    }
    // A crouch hold keeps the stance and does not jump.
    Cl()->stance = CL_STANCE_CROUCH;
    // The slot is pressed directly, without its command, so that the stance set above stays as it
    // is and the hold alone is what "+moveup" meets.
    IN_ButtonDown(Button(KB_DOWN), 40, 1000, 1.0f);
    Cmd_ExecuteLineNoItem(0, 0, "+moveup");
    EXPECT_EQ(CL_STANCE_CROUCH, Cl()->stance);
    EXPECT_FALSE(Button(KB_UP)->active);
    // Standing, a held stance key does not keep "+gostand" from jumping.
    IN_ClearKeyButtons(0);
    Cl()->stance = CL_STANCE_STAND;
    IN_ButtonDown(Button(KB_PRONE), 41, 1000, 1.0f);
    IN_ExecBinding(0, BIND_GOSTAND_DOWN, 42, 1.0f);
    EXPECT_EQ(CL_STANCE_STAND, Cl()->stance);
    EXPECT_TRUE(Button(KB_UP)->active);
    IN_ClearKeyButtons(0);
}

// Each pair's press holds its slots and its release lets them go, whether the binding only
// presses slots or does more on the way.
TEST_F(ClientInputTest, PairedBindingsHoldAndReleaseTheirSlots)
{
    const struct {
        int press;
        // An unused second slot is -1, which the loops below skip.
        int slots[2];
    } cases[] = {
        {BIND_MELEE_ZOOM_DOWN, {KB_MELEE, -1}},
        {BIND_MOVEDOWN_DOWN, {KB_DOWN, -1}},
        {BIND_BREATH_SPRINT_DOWN, {KB_HOLDBREATH, KB_SPRINT}},
        {BIND_USERELOAD_DOWN, {KB_USERELOAD, -1}},
        {BIND_ACTIVATE_DOWN, {KB_ACTIVATE, -1}},
        {BIND_RELOAD_DOWN, {KB_RELOAD, -1}},
        {BIND_SPEED_THROW_DOWN, {KB_SPEED, KB_SPEED_THROW}},
        {BIND_LEANLEFT_DOWN, {KB_LEANLEFT, -1}},
        {BIND_LEANRIGHT_DOWN, {KB_LEANRIGHT, -1}},
    };
    for (const auto &c : cases) {
        IN_ClearKeyButtons(0);
        IN_ExecBinding(0, c.press, 30, 1.0f);
        for (int slot : c.slots) {
            if (slot >= 0) {
                EXPECT_TRUE(Button(slot)->active) << c.press << " " << slot;
            }
        }
        // A release binding is numbered one above its press. The loop relies on this, so a pair
        // added to the table must keep that order.
        IN_ExecBinding(0, c.press + 1, 30, 0.0f);
        for (int slot : c.slots) {
            if (slot >= 0) {
                EXPECT_FALSE(Button(slot)->active) << c.press + 1 << " " << slot;
            }
        }
    }
    // The aim toggles: one flips it, one clears it, and a held aim button clears it too.
    Cl()->adsToggled = 0;
    IN_ExecBinding(0, BIND_TOGGLEADS, 30, 1.0f);
    EXPECT_TRUE(Cl()->adsToggled);
    IN_ExecBinding(0, BIND_LEAVEADS, 30, 1.0f);
    EXPECT_FALSE(Cl()->adsToggled);
    // The toggle is set again first, so that the aim button's press has something to clear.
    IN_ExecBinding(0, BIND_TOGGLEADS, 30, 1.0f);
    IN_ExecBinding(0, BIND_SPEED_THROW_DOWN, 30, 1.0f);
    EXPECT_FALSE(Cl()->adsToggled);
    IN_ExecBinding(0, BIND_SPEED_THROW_UP, 30, 0.0f);
}

TEST_F(ClientInputTest, InputWaitsForTheClientGameExceptTalk)
{
    // The fixture's SetUp set this flag; clearing it puts the client back to before its client
    // game has started.
    CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
    IN_ExecBinding(0, BIND_FORWARD_DOWN, 30, 1.0f);
    IN_ExecBinding(0, BIND_TALK_DOWN, 31, 1.0f);
    EXPECT_FALSE(Button(KB_FORWARD)->active);
    EXPECT_TRUE(IN_IsTalkKeyHeld(0));
    IN_ExecBinding(0, BIND_TALK_UP, 31, 0.0f);
    EXPECT_FALSE(IN_IsTalkKeyHeld(0));
}

TEST_F(ClientInputTest, ShutdownRemovesTheInputCommands)
{
    // Without this check the lookups after the shutdown would pass even if the commands had never
    // been registered.
    ASSERT_NE(nullptr, Cmd_FindCommand("+moveup"));
    IN_ShutdownInput();
    for (const char *name : {"+moveup", "-moveup", "+speed", "-speed", "lowerstance", "raisestance"})
        EXPECT_EQ(nullptr, Cmd_FindCommand(name)) << name;
    // Registering again shows that a shutdown can be undone, and leaves the commands in place for
    // the shutdown in the fixture's TearDown.
    IN_InitInput();
    EXPECT_NE(nullptr, Cmd_FindCommand("raisestance"));
}

// Adds two registered weapons that differ in name and fire type, 1 for the single shot and 0 for
// the automatic, with the same 100 ms fire time.
class AttackAssistTest : public ClientInputTest {
protected:
    void SetUp() override
    {
        ClientInputTest::SetUp();
        BG_ClearWeaponDefs();
        m_singleShot = Register(&m_single, "assist_single_mp", 1);
        m_automatic = Register(&m_auto, "assist_auto_mp", 0);
    }
    void TearDown() override
    {
        // The registered definitions are members of this fixture, so the weapon table is emptied
        // before they are destroyed.
        BG_ClearWeaponDefs();
        ClientInputTest::TearDown();
    }
    static Weapon Register(WeaponFullDef *def, const char *name, int fireType)
    {
        // The definition is initialised first, since the fields set below would otherwise be
        // overwritten or sit among indeterminate ones.
        BG_InitWeaponFullDef(def);
        def->weapVariantDef.szInternalName = name;
        def->weapDef.fireType = fireType;
        def->weapDef.fireTime = 100;
        return BG_MakeWeapon(BG_RegisterWeaponVariantDef(&def->weapVariantDef));
    }

    WeaponFullDef m_single;
    WeaponFullDef m_auto;
    Weapon m_singleShot{};
    Weapon m_automatic{};
};

TEST_F(AttackAssistTest, RapidAttackOnlyForSingleShotWeaponsPressedAgainWithinTheFireInterval)
{
    const struct {
        bool singleShot;
        int secondPressAt; // the first press is at 10000
        bool rapid;
    } cases[] = {
        {true, 10050, true},   // 60000/50 - 60000/100 = 600%: always
        {true, 10150, false},  // older than the fire interval
        {false, 10050, false}, // another fire type
    };
    EngineTestClock clock(10000);
    for (const auto &c : cases) {
        IN_ClearKeyButtons(0);
        Cl()->snap.valid = 1;
        Cl()->snap.ps.weapon = c.singleShot ? m_singleShot : m_automatic;
        // With no earlier press on record, the first press at 10000 lies far outside the 100 ms
        // interval and must not count as a repeat.
        Cl()->lastAttackPressTime = 0;
        // The previous case left the clock at its second press, so it goes back to the common
        // start.
        clock.Set(10000);
        IN_ExecBinding(0, BIND_ATTACK_DOWN, 200, 1.0f);
        EXPECT_FALSE(Button(KB_RAPIDATTACK)->active);
        EXPECT_EQ(10000, Cl()->lastAttackPressTime);
        IN_ExecBinding(0, BIND_ATTACK_UP, 200, 0.0f);
        clock.Set(c.secondPressAt);
        IN_ExecBinding(0, BIND_ATTACK_DOWN, 200, 1.0f);
        EXPECT_EQ(c.rapid, Button(KB_RAPIDATTACK)->active) << c.singleShot << " " << c.secondPressAt;
        IN_ExecBinding(0, BIND_ATTACK_UP, 200, 0.0f);
        // Letting go of attack also lets go of the rapid slot, although no binding of its own was
        // released.
        EXPECT_FALSE(Button(KB_RAPIDATTACK)->active);
    }
}

} // namespace

namespace {

// A spectator's previous and next keys slide the spectator HUD's player card to the right and
// to the left; keys that change no spectated player slide nothing, nor does a player in play.
TEST_F(ClientInputFixture, SpectatorCycleKeysSlideThePlayerCard)
{
    MenuTestEnv menus;
    menus.SetUp();
    // The item's two events write their direction into a dvar, which makes the slide visible to
    // the test without drawing anything.
    MenuList *list = menus.Parse("menuDef { name spectatingPlayerCard rect 0 0 640 480 "
                                 "itemDef { name spectatingPlayerSlide type 1 visible 1 rect 0 0 10 10 "
                                 "onEvent StartRight { setdvar in_slide right } "
                                 "onEvent StartLeft { setdvar in_slide left } } }");
    ASSERT_NE(nullptr, list);
    Menus_AddList(0, &uiInfoArray, list, 0);
    Dvar_SetFromStringByName("in_slide", "none");
    // Records are allocated here if there are none, and freed at the end in that case alone, so
    // records that existed before survive the test.
    const bool hadRecords = CG_GetLocalClientGlobals(0) != nullptr;
    if (!hadRecords)
        CG_AllocLocalClientRecords();
    player_state_t &ps = CG_GetLocalClientGlobals(0)->predictedPlayerState;
    // The player state is shared with whatever else uses these records, so it is copied here and
    // put back before they may be freed.
    const player_state_t savedPs = ps;
    const auto slide = [] { return std::string(Dvar_GetString(Dvar_FindByName("in_slide"))); };

    ps.pm_type = PM_NORMAL;
    // Key 5 slides the card for a spectator below; for a player in play it is neither taken nor
    // passed to the card.
    EXPECT_FALSE(IN_SpectatorKey(0, 5));
    EXPECT_EQ("none", slide());

    ps.pm_type = PM_SPECTATOR;
    const struct {
        int key;
        const char *slide;
    } cases[] = {{4, "none"}, {202, "none"}, {5, "right"}, {200, "right"}, {6, "left"}, {201, "left"}};
    for (const auto &c : cases) {
        // Two keys in a row give the same direction, so without this reset the second could pass
        // on the value the first one left.
        Dvar_SetFromStringByName("in_slide", "none");
        // Keys 4 and 202 are taken as well, though they slide nothing: the return value tells that
        // the key was used, not that the card moved.
        EXPECT_TRUE(IN_SpectatorKey(0, c.key)) << c.key;
        EXPECT_EQ(c.slide, slide()) << c.key;
    }
    EXPECT_FALSE(IN_SpectatorKey(0, 7));

    ps = savedPs;
    if (!hadRecords)
        CG_FreeLocalClientRecords();
    menus.TearDown();
}

} // namespace
