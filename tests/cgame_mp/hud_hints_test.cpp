// The cursor hint's latch, fade and table bounds, the invalid-command hint and the war status.
#include <gtest/gtest.h>

#include <string>

#include "cgame_mp/cg_hints_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "hud_fixture.h"
#include "hud_weapons_fixture.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_main.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "demo/demo.h"
#include "gfx_d3d/r_font.h"
#include "ui/ui_fonts.h"
#include "platform/dsound/dsound.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/q_shared.h"
#include "support/loc_test_support.h"
#include "ui/ui_paint.h"
#include "win32/win_voice.h"

namespace {

// The voice layer with a playback device while it lives.
struct VoiceUp {
    // The playback flag goes up before Voice_Init and comes down after Voice_Shutdown, so both
    // calls run while a device counts as present. Because this is a scope object, the voice layer
    // and the flag are also put back when an ASSERT leaves the test early.
    VoiceUp()
    {
        g_directSoundPlaybackPresent = true;
        Voice_Init();
    }
    ~VoiceUp()
    {
        Voice_Shutdown();
        g_directSoundPlaybackPresent = false;
    }
};

// HUD items are drawn one at a time through CG_OwnerDrawText and judged by what the recorder holds
// afterwards. Input goes in through the predicted player state, config strings, dvars and fields
// of the client globals. HintAt and TextOf clear the recorder before they draw, so a result
// belongs to the latest draw alone.
class HudHintsTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        SetBoolDvar("hud_enable", true);
        // The times expected in the seat hint test rest on these two values: an ordinary hint is
        // gone 100 ms after it was last sent, a seat hint after 2000 ms.
        SetDvar("cg_hintFadeTime", "100");
        SetDvar("cg_seatHintFadeTime", "2000");
        for (const char *name : {"war_sb", "war_b", "scr_allies", "scr_axis"}) {
            if (!Dvar_FindByName(name))
                Dvar_RegisterString(name, "", 0, "");
        }
        Cg().time = 10000;
        m_icon.info.name = "test_hint_icon";
    }
    // Slot 6 of the icon table may still point at m_icon, which is a member of this fixture, so
    // the slot is emptied while the fixture is alive. The base teardown comes last because it ends
    // the client.
    void TearDown() override
    {
        CG_SetCursorHintMaterial(6, nullptr);
        if (m_linkedTexts)
            LocTest_ForgetAssets();
        HudTest::TearDown();
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }
    // Draws the cursor hint at a time; the alpha of its first draw, -1 when nothing drew.
    float HintAt(int time)
    {
        Draws().Clear();
        Cg().time = time;
        float colour[4] = {1, 1, 1, 1};
        CG_OwnerDrawText(0, nullptr, 320, 200, 20, 20, 1, 1, 0, 0, 72, 0, 0, nullptr, 1.0f, colour, nullptr, 0, 0,
                         nullptr, "");
        // The marker -1 keeps a hint that drew nothing apart from one drawn with alpha 0. Only the
        // first draw is looked at, be it a text or an icon.
        return Draws().Draws().empty() ? -1.0f : Draws().Draws()[0].colour[3];
    }
    // The caller's colour array is handed straight to the draw code, so anything written into it
    // comes back to the caller; the invalid-command test reads its blink alpha that way. The
    // result is the text of the first draw only, and a wrapped text would give just its first
    // line.
    std::string TextOf(int ownerDraw, float *colour)
    {
        Draws().Clear();
        CG_OwnerDrawText(0, nullptr, 100, 100, 200, 40, 1, 1, 0, 0, ownerDraw, 0, 0, nullptr, 1.0f, colour, nullptr,
                         0, 0, nullptr, "");
        return Draws().Draws().empty() ? std::string("<none>") : Draws().Draws()[0].text;
    }
    Material m_icon{};
    // A test that links localized texts sets this so that TearDown forgets them again; otherwise
    // they would stay linked for later tests.
    bool m_linkedTexts = false;
};

TEST_F(HudHintsTest, ASeatHintOutlastsTheOthers)
{
    SetHintString(0, "Enter the vehicle");
    struct Case {
        int kind;
        int after;
        float alpha;
    };
    // The alphas fit a linear ramp over the last 100 ms of each lifetime. A seat hint at 1950 of
    // 2000 ms has 50 ms left, so 50 / 100 = 0.5, and at 1000 ms the ramp has not begun. An
    // ordinary hint lives 100 ms in all, so it fades from the start and is at 0.5 after 50 ms. At
    // the exact end nothing is drawn, hence -1.
    const Case cases[] = {
        {HINT_SEAT, 1000, 1.0f}, {HINT_SEAT, 1950, 0.5f}, {HINT_SEAT, 2000, -1.0f},
        {1, 0, 1.0f},            {1, 50, 0.5f},           {1, 100, -1.0f},
        {1, 5000, -1.0f},
    };
    for (const Case &c : cases) {
        // The hint is latched in the client and outlives the player state that set it. Without
        // this reset the previous case's hint could still be there when the clock jumps back to
        // 10000.
        CG_ClearCursorHint(0);
        Ps().cursorHint = c.kind;
        Ps().cursorHintString = 0;
        // This draw is also what latches the hint, so it has to come before the player state is
        // cleared. The fade is then counted from 10000, the last time the hint was seen.
        ASSERT_FLOAT_EQ(1.0f, HintAt(10000)) << c.kind;
        EXPECT_EQ(1, Draws().CountText("Enter the vehicle"));
        // The player state stops sending the hint.
        Ps().cursorHint = 0;
        // String index 0 is a real hint, so -1 is the value for no string.
        Ps().cursorHintString = -1;
        // A visible alpha is compared after DrawnColour, in the form the recorder reports it, but
        // the -1 marker is not a colour and is compared unchanged.
        EXPECT_NEAR(c.alpha < 0.0f ? c.alpha : DrawnColour(c.alpha), HintAt(10000 + c.after), 1e-5f) << c.kind << " after " << c.after;
    }
}

// The hint table has 96 entries, config strings 392 to 487. The strings at 391 and 488 are filled
// in on purpose: an index of -1 or 96 that slipped past the bounds check would find real text
// there and fail the test, rather than pass because the string was empty.
TEST_F(HudHintsTest, HintIndicesStayInsideTheirTables)
{
    SetHintString(0, "first hint");
    SetHintString(95, "last hint");
    SetConfigString(392 + 96, "not a hint");
    SetConfigString(391, "not a hint either");
    char text[1024];
    EXPECT_TRUE(CG_GetHintString(0, 0, text, sizeof(text)));
    EXPECT_NE(std::string::npos, std::string(text).find("first hint"));
    EXPECT_TRUE(CG_GetHintString(0, 95, text, sizeof(text)));
    EXPECT_NE(std::string::npos, std::string(text).find("last hint"));
    for (int index : {-1, 96, 97, 100000, -100000}) {
        EXPECT_FALSE(CG_GetHintString(0, index, text, sizeof(text))) << index;
        // On failure the buffer is emptied as well, so the text of the last successful call does
        // not stay in it.
        EXPECT_STREQ("", text);
    }
    EXPECT_FALSE(CG_GetHintString(0, 5, text, sizeof(text))) << "an empty hint text";

    // Text hints with an index outside the table draw nothing.
    for (int index : {96, -2, 487}) {
        CG_ClearCursorHint(0);
        Ps().cursorHint = 1;
        Ps().cursorHintString = index;
        EXPECT_EQ(-1.0f, HintAt(20000)) << index;
    }
    // Icon kinds: only kinds of the material table draw their icon.
    CG_SetCursorHintMaterial(6, &m_icon);
    // Kind 200 lies outside the material table, so this call must store nothing that a later draw
    // could find. The loop below then asks for kind 200 and expects no icon.
    CG_SetCursorHintMaterial(200, &m_icon);
    for (int kind : {6, 8, 200, -4, 1 << 30}) {
        CG_ClearCursorHint(0);
        Ps().cursorHint = kind;
        Ps().cursorHintString = -1;
        // The alpha does not matter here; the call is made for the draws it leaves in the
        // recorder.
        HintAt(30000);
        const bool drawn = !Draws().Draws().empty();
        EXPECT_EQ(kind == 6, drawn) << kind;
        if (drawn) {
            EXPECT_EQ(&m_icon, Draws().Draws()[0].material);
        }
    }
}

// A primary weapon on the ground is named with its attachments; an off-hand one by its own name.
TEST_F(HudHintsTest, AWeaponHintNamesAPrimarysAttachments)
{
    // The name is looked for with the weapon style on.
    SetBoolDvar("cg_weaponHintsVrn1Style", true);
    LocTest_LinkLocalize("HINT_TEST_ACOG", "Scope");
    LocTest_LinkLocalize("HINT_TEST_GRIP", "Grip");
    m_linkedTexts = true;
    HudTestWeapons weapons;
    WeaponDef *rifleDef = nullptr;
    WeaponDef *mineDef = nullptr;
    const Weapon rifle = weapons.Add("hint_test_rifle", &rifleDef);
    const Weapon mine = weapons.Add("hint_test_mine", &mineDef);
    rifleDef->hudIcon = &m_icon;
    mineDef->hudIcon = &m_icon;
    mineDef->inventoryType = 1;
    WeaponAttachment acog{};
    acog.displayName = "HINT_TEST_ACOG";
    WeaponAttachment grip{};
    grip.displayName = "HINT_TEST_GRIP";
    // Attachments are looked up by index, and the slots left null stand for attachments this
    // weapon does not have. Slots 2 and 5 are the ones that the fitted rifle refers to.
    WeaponAttachment *table[ATTACHMENT_TYPE_COUNT + 1] = {};
    table[2] = &acog;
    table[5] = &grip;
    weapons.Variant(rifle).attachments = table;
    // Each inner call returns a new weapon value with one attachment field filled in: field 1 gets
    // index 2 (Scope) and field 2 gets index 5 (Grip). The plain rifle value is left unchanged and
    // serves as the case without attachments. The name is expected to list them in field order,
    // "hint_test_rifle Scope Grip".
    const Weapon fitted = BG_SetWeaponAttachmentField(BG_SetWeaponAttachmentField(rifle, 1, 2), 2, 5);
    struct Case {
        Weapon weapon;
        const char *name;
    };
    const Case cases[] = {{fitted, "hint_test_rifle Scope Grip"}, {rifle, "hint_test_rifle"}, {mine, "hint_test_mine"}};
    for (const Case &c : cases) {
        CG_ClearCursorHint(0);
        Ps().cursorHint = HINT_WEAPON;
        Ps().cursorHintString = -1;
        // No entity is given, so the weapon to name is the one in cursorHintWeapon.
        Ps().cursorHintEntIndex = -1;
        Ps().cursorHintWeapon = static_cast<int32_t>(c.weapon.weaponData);
        HintAt(40000);
        // The hint may consist of several draws, an icon among them, so the name is searched for
        // in the whole list and not just in the first draw.
        bool named = false;
        for (const RecordedDraw &draw : Draws().Draws())
            named = named || draw.text.find(c.name) != std::string::npos;
        EXPECT_TRUE(named) << c.name;
        // The substring search would also accept "hint_test_rifle Scope Grip" for the plain rifle,
        // so the attachment's absence needs a check of its own.
        if (c.weapon.weaponData == rifle.weaponData) {
            EXPECT_EQ(0, Draws().CountText("Scope")) << "no attachment, no name for it";
        }
    }
    Ps().cursorHint = 0;
}

// The alpha is the time into the current 600 ms interval divided by 600. After 150 ms it is 150 /
// 600 = 0.25; after 900 ms one interval is complete and 300 / 600 = 0.5 remains. The hint lasts
// 1800 ms, so at 1801 it draws nothing and its type goes back to 0.
TEST_F(HudHintsTest, TheInvalidCommandHintBlinksThenEnds)
{
    SetDvar("cg_invalidCmdHintDuration", "1800");
    SetDvar("cg_invalidCmdHintBlinkInterval", "600");
    Cg().invalidCmdHintType = 1;
    Cg().invalidCmdHintTime = 10000;
    float colour[4] = {1, 1, 1, 1};
    Cg().time = 10150;
    EXPECT_NE("<none>", TextOf(113, colour));
    EXPECT_FLOAT_EQ(0.25f, colour[3]) << "a saw-tooth over each interval";
    Cg().time = 10900;
    TextOf(113, colour);
    EXPECT_FLOAT_EQ(0.5f, colour[3]);
    Cg().time = 11801;
    EXPECT_EQ("<none>", TextOf(113, colour));
    EXPECT_EQ(0, Cg().invalidCmdHintType) << "the hint ended";
    for (int type : {4, 10, 15, -1, 1 << 20}) {
        Cg().invalidCmdHintType = type;
        // The hint is restarted at the current time, so a missing draw is due to the type and not
        // to an expired duration.
        Cg().invalidCmdHintTime = Cg().time;
        EXPECT_EQ("<none>", TextOf(113, colour)) << type;
    }
}

// A status is exactly a state letter, a space and a flag letter, and the flag letter picks the
// dvar with the flag's name: "c b" reads war_b and shows "Bravo is contested". Empty, short or
// unspaced values and unknown letters must draw nothing.
TEST_F(HudHintsTest, WarStatusReadsOnlyWholeValues)
{
    Ps().clientNum = 2;
    Cg().clientinfo[2].team = 2;
    SetDvar("war_b", "Bravo");
    SetDvar("scr_allies", "");
    SetDvar("scr_axis", "axisname");
    m_linkedTexts = true;
    LocTest_LinkLocalize("MENU_WAR_STATUS_CONTESTED", "&&1 is contested");
    LocTest_LinkLocalize("MENU_WAR_STATUS_WERE_RAISING", "raising &&1");
    struct Case {
        const char *status;
        bool drawn;
        float red;
    };
    const Case cases[] = {
        {"", false, 0.0f},     {"c", false, 0.0f},     {"cb", false, 0.0f},    {"c b", true, 1.0f},
        {"x b", true, 1.0f},   {"a b", false, 0.0f},   {"c z", false, 0.0f},   {"q b", false, 0.0f},
    };
    for (const Case &c : cases) {
        SetDvar("war_sb", c.status);
        // The starting colour differs from the status colour in all three channels, so the blue of
        // 0.3 checked further down can only come from the status and not from the caller's 0.6.
        float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        const std::string text = TextOf(134, colour);
        EXPECT_EQ(c.drawn, text != "<none>") << "'" << c.status << "'";
        if (c.drawn && !Draws().Draws().empty()) {
            EXPECT_NE(std::string::npos, text.find("Bravo")) << c.status << " drew " << text;
        }
    }
    SetDvar("war_sb", "c b");
    float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    TextOf(134, colour);
    ASSERT_FALSE(Draws().Draws().empty());
    EXPECT_FLOAT_EQ(DrawnColour(0.3f), Draws().Draws()[0].colour[2]) << "contested in (1, 1, 0.3)";
    Cg().clientinfo[2].team = 0;
    EXPECT_EQ("<none>", TextOf(134, colour)) << "only players of a team";
}

TEST_F(HudHintsTest, TalkersShowByTheTeamFilter)
{
    if (!Dvar_FindByName("cg_drawTalk")) {
        static const char *names[] = {"NONE", "ALL", "FRIENDLY", "ENEMY", nullptr};
        Dvar_RegisterEnum("cg_drawTalk", names, 1, 0, "");
    }
    // Players 5 and 6 were heard just now; the local player (1) too, who is never listed.
    VoiceUp voice;
    ASSERT_TRUE(Voice_IsInitialised());
    EngineTestClock clock(50000000);
    const uint8_t frame = 0;
    for (int talker : {1, 5, 6})
        Voice_PlayPacket(talker, &frame, 1);
    // Voices count for 300 ms after their last packet. Stopping at 299 keeps the talkers current
    // for the whole case table, and the single millisecond added at the end of the test reaches
    // the limit exactly.
    clock.Advance(299);
    Cg().clientNum = 1;
    Ps().clientNum = 1;
    // Only player 5 gets valid client info. Player 6 is also talking but stays invalid, which is
    // why the second talker item, 196, must remain empty.
    Cg().clientinfo[5].infoValid = 1;
    I_strlcpy(Cg().clientinfo[5].name, "Speaker", sizeof(Cg().clientinfo[5].name));
    struct Case {
        const char *mode;
        int ownTeam;
        int talkerTeam;
        bool drawn;
    };
    // A local player on team 0 has no enemies for this filter: FRIENDLY shows a talker of team 2
    // and ENEMY hides the same one.
    const Case cases[] = {
        {"ALL", 1, 2, true},       {"FRIENDLY", 1, 1, true}, {"ENEMY", 1, 1, false}, {"FRIENDLY", 1, 2, false},
        {"ENEMY", 1, 2, true},     {"FRIENDLY", 0, 2, true}, {"ENEMY", 0, 2, false}, {"NONE", 1, 1, false},
    };
    for (const Case &c : cases) {
        SetDvar("cg_drawTalk", c.mode);
        Cg().clientinfo[1].team = c.ownTeam;
        Cg().clientinfo[5].team = c.talkerTeam;
        float colour[4] = {1, 1, 1, 1};
        EXPECT_EQ(c.drawn, TextOf(195, colour) == "Speaker") << c.mode << " " << c.ownTeam << " " << c.talkerTeam;
    }
    SetDvar("cg_drawTalk", "ALL");
    float colour[4] = {1, 1, 1, 1};
    // A film rendered to a movie shows no talkers.
    const uint8_t savedMode = demo.playMode;
    Demo_SetState(DEMO_STATE_PLAYING);
    // The movie flag is set on top of the playing state and later cleared with the state
    // unchanged, so the two checks differ in that flag alone. The demo record is global, so its
    // mode and state are put back before the test goes on.
    demo.playMode = static_cast<uint8_t>(demo.playMode | DEMO_PLAY_MODE_RENDER_MOVIE);
    EXPECT_EQ("<none>", TextOf(195, colour)) << "rendering a movie";
    demo.playMode = static_cast<uint8_t>(demo.playMode & ~DEMO_PLAY_MODE_RENDER_MOVIE);
    EXPECT_EQ("Speaker", TextOf(195, colour)) << "plain playback";
    demo.playMode = savedMode;
    Demo_SetState(DEMO_STATE_IDLE);
    EXPECT_EQ("<none>", TextOf(196, colour)) << "a talker without valid info";
    EXPECT_EQ("<none>", TextOf(197, colour)) << "nobody third";
    clock.Advance(1);
    EXPECT_EQ("<none>", TextOf(195, colour)) << "300 ms after the last voice";
}

// The bodies stand on the x axis, so the expected distance is simply their x. With the player on
// team 1, client 1 at 50 is a teammate, client 3 at 60 is dead and client 0 at 10 is the player,
// which leaves 200 (client 4, no team) and 300; the nearer one wins. With the player on team 0,
// client 1 no longer counts as a teammate and 50 wins.
TEST_F(HudHintsTest, TheTargetReadoutMeasuresToTheNearestLivingEnemy)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon guided = weapons.Add("tv_missile_mp", &def);
    weapons.Variant(guided).tvguided = 1;
    Ps().weapon = guided;
    Ps().eFlags2 = 0x40000;
    Ps().clientNum = 0;
    Cg().clientinfo[0].team = 1;
    struct Body {
        int client;
        int team;
        float x;
        int eFlags;
    };
    const Body bodies[] = {{1, 1, 50.0f, 0}, {2, 2, 300.0f, 0}, {3, 2, 60.0f, 0x40000}, {4, 0, 200.0f, 0},
                           {0, 1, 10.0f, 0}};
    for (const Body &b : bodies) {
        centity_t *cent = CG_GetEntity(0, b.client);
        // The entity is marked as having a valid next state, because its type and flags are filled
        // in there.
        cent->flags = CENT_FLAG_NEXT_VALID;
        cent->nextState.eType = ET_PLAYER;
        cent->nextState.lerp.eFlags = b.eFlags;
        cent->pose.origin[0] = b.x;
        Cg().clientinfo[b.client].team = b.team;
    }
    float colour[4] = {1, 1, 1, 1};
    EXPECT_EQ("DTT 200.00", TextOf(367, colour)) << "not a teammate, the dead or the player";
    Cg().clientinfo[0].team = 0;
    EXPECT_EQ("DTT 50.00", TextOf(367, colour)) << "a teamless player has no teammates, but never counts itself";
    Ps().eFlags2 = 0;
    EXPECT_EQ("<none>", TextOf(367, colour)) << "the weapon is not aimed";
    // Entity records belong to the client and not to this test, so each one used is reset to its
    // default.
    for (const Body &b : bodies)
        *CG_GetEntity(0, b.client) = centity_t{};
}

// The remote-control car's hints fade with its window group: shown when the group shows, gone
// once the fade time has passed.
TEST_F(HudHintsTest, TheCarHintsFadeFromTheirGroupsShowing)
{
    static VehicleDef car{};
    car.remoteControl = 1;
    car.type = VEH_TYPE_4_WHEEL;
    // The entity refers to its vehicle definition by the index returned here, so the definition
    // has to be added before the entity is filled in.
    const int defIndex = BG_AddVehicleDef(&car);
    constexpr int kCar = 40;
    centity_t *vehicle = CG_GetEntity(0, kCar);
    vehicle->nextState.eType = ET_VEHICLE;
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
    // The player needs both the vehicle flag and the entity number of the car for the hint to find
    // the car's definition.
    Ps().eFlags |= EF_VEHICLE;
    Ps().viewlocked_entNum = kCar;
    SetDvar("hud_fade_vehiclecontrols", "2");
    LocTest_LinkLocalize("PLATFORM_RC_BOMB_STEERING", "steer the car");
    m_linkedTexts = true;
    float colour[4] = {1, 1, 1, 1};
    // Nothing drawn counts as alpha 0, so a hint that is skipped and one that is fully transparent
    // are treated alike.
    auto alpha = [&] {
        Draws().Clear();
        CG_OwnerDrawText(0, nullptr, 100, 100, 200, 40, 1, 1, 0, 0, 373, 0, 0, nullptr, 1.0f, colour, nullptr, 0, 0,
                         nullptr, "");
        return Draws().Draws().empty() ? 0.0f : Draws().Draws()[0].colour[3];
    };
    EXPECT_EQ(0.0f, alpha()) << "the group was not shown";
    // Showing the group starts the fade clock at the current time. With a fade of 2 seconds the
    // hint is still at full alpha after 100 ms and gone after 2100 ms.
    CG_MenuShowNotify(0, 8);
    Cg().time += 100;
    EXPECT_EQ(1.0f, alpha());
    Cg().time += 2000;
    EXPECT_EQ(0.0f, alpha()) << "faded out";
    Ps().eFlags &= ~EF_VEHICLE;
    *vehicle = centity_t{};
    BG_ClearVehicleDefs();
}

TEST_F(HudHintsTest, TheZoomHintWantsTwoZoomLevelsOnAnAimedScope)
{
    HudTestWeapons weapons;
    WeaponDef *def = nullptr;
    const Weapon sniper = weapons.Add("hud_sniper_mp", &def);
    Material overlay{};
    weapons.Variant(sniper).adsOverlayShader = &overlay;
    Ps().weapon = sniper;
    Ps().fWeaponPosFrac = 1.0f;
    m_linkedTexts = true;
    LocTest_LinkLocalize("PLATFORM_HOLD_BREATH_ZOOM", "zoom with &&1");
    struct Case {
        float fov[3];
        bool drawn;
    };
    // What counts is the number of different zoom levels that are set, not the number of fields
    // filled in: 30, 30, 30 is one level and 30, 0, 0 is one level too, so neither has anything to
    // zoom between.
    const Case cases[] = {
        {{30.0f, 15.0f, 0.0f}, true},   // two levels
        {{30.0f, 15.0f, 7.5f}, true},   // three
        {{30.0f, 30.0f, 30.0f}, false}, // one level repeated
        {{30.0f, 0.0f, 0.0f}, false},   // one level, the others unset
        {{0.0f, 0.0f, 0.0f}, false},
    };
    float colour[4] = {1, 1, 1, 1};
    for (const Case &c : cases) {
        weapons.Variant(sniper).adsZoomFov1 = c.fov[0];
        weapons.Variant(sniper).adsZoomFov2 = c.fov[1];
        weapons.Variant(sniper).adsZoomFov3 = c.fov[2];
        const std::string text = TextOf(311, colour);
        EXPECT_EQ(c.drawn, text.find("zoom with") == 0) << c.fov[0] << " " << c.fov[1] << " " << c.fov[2] << ": "
                                                         << text;
    }
    Ps().fWeaponPosFrac = 0.5f;
    EXPECT_EQ("<none>", TextOf(311, colour)) << "only fully aimed";
    Ps().fWeaponPosFrac = 1.0f;
    weapons.Variant(sniper).adsOverlayShader = nullptr;
    EXPECT_EQ("<none>", TextOf(311, colour)) << "only with a scope overlay";
}

} // namespace

TEST_F(HudHintsTest, WarStatusWrapsIntoTheItemWidth)
{
    Ps().clientNum = 2;
    Cg().clientinfo[2].team = 2;
    SetDvar("war_b", "Bravo");
    SetDvar("war_sb", "c b");
    m_linkedTexts = true;
    LocTest_LinkLocalize("MENU_WAR_STATUS_CONTESTED", "the flag &&1 is contested");
    // Every letter 10 pixels wide.
    Glyph glyphs[96] = {};
    for (int i = 0; i < 96; ++i) {
        // The glyphs cover the 96 character codes from 32 to 127, so each letter and space of the
        // test strings has one.
        glyphs[i].letter = static_cast<uint16_t>(32 + i);
        glyphs[i].dx = 10;
        glyphs[i].pixelWidth = 10;
        glyphs[i].pixelHeight = 20;
    }
    Font font{};
    font.fontName = "fonts/war_status_test";
    font.pixelHeight = 20;
    font.glyphCount = 96;
    font.glyphs = glyphs;
    float colour[4] = {1, 1, 1, 1};
    Draws().Clear();
    CG_OwnerDrawText(0, nullptr, 100, 100, 4000, 40, 1, 1, 0, 0, 134, 0, 0, &font, 1.0f, colour, nullptr, 0, 0,
                     nullptr, "");
    ASSERT_EQ(1u, Draws().Draws().size()) << "a wide item holds the line";
    // The height of the unbroken line is kept to check that wrapping adds lines below and does not
    // move the first one.
    const float wideY = Draws().Draws()[0].y;
    Draws().Clear();
    // Just wide enough for the first two words.
    const float narrow = static_cast<float>(UI_TextWidth(0, "the flag", 0, &font, 1.0f));
    CG_OwnerDrawText(0, nullptr, 100, 100, narrow, 40, 1, 1, 0, 0, 134, 0, 0, &font, 1.0f, colour, nullptr, 0, 0,
                     nullptr, "");
    const std::vector<RecordedDraw> &lines = Draws().Draws();
    ASSERT_GT(lines.size(), 1u) << "a narrow item breaks it";
    EXPECT_EQ("the flag", lines[0].text);
    EXPECT_FLOAT_EQ(wideY, lines[0].y) << "the first line stays where the whole line was";
    EXPECT_GT(lines[1].y, lines[0].y);
}

// Centred wrapped text balances its lines; a width so large that widening by 8 no longer moves
// it (a menu's huge scale and rectangle) ends at the rectangle's width instead of never.
TEST_F(HudHintsTest, CentredWrappedTextBalancesItsLinesAndEndsOnHugeWidths)
{
    Glyph glyphs[96] = {};
    for (int i = 0; i < 96; ++i) {
        glyphs[i].letter = static_cast<uint16_t>(32 + i);
        glyphs[i].dx = 10;
        glyphs[i].pixelWidth = 10;
        glyphs[i].pixelHeight = 20;
    }
    Font font{};
    font.fontName = "fonts/wrap_balance_test";
    font.pixelHeight = 48; // scale 1 draws the glyphs at their own size
    font.glyphCount = 96;
    font.glyphs = glyphs;
    const float colour[4] = {1, 1, 1, 1};
    const ScreenPlacement *placement = ScrPlace_GetView(0);
    // 14 letters of 10 units in a rectangle of 100: two lines of 7 rather than 10 and 4.
    const rectDef rect = {0.0f, 0.0f, 100.0f, 40.0f, 0, 0};
    Draws().Clear();
    // The whole text is 14 characters or 140 units wide, so it needs two lines of 100. The
    // balanced break gives "aaa bbb" at 70 and "ccc dd" at 60, and the function returns the width
    // of the wider line.
    const float widest =
        UI_DrawWrappedText(0, placement, "aaa bbb ccc dd", &rect, &font, 0.0f, 20.0f, 1.0f, colour, 0, 1, nullptr);
    const std::vector<RecordedDraw> &lines = Draws().Draws();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "aaa bbb");
    EXPECT_EQ(lines[1].text, "ccc dd");
    EXPECT_FLOAT_EQ(widest, 70.0f);
    // Letters 5e7 units wide in a rectangle of 5e8 units, where a float's step is 32.
    const rectDef huge = {0.0f, 0.0f, 5e8f, 40.0f, 0, 0};
    Draws().Clear();
    // At scale 5e6 a 10-unit letter is 5e7 wide, so ten letters fill the rectangle and the text
    // must wrap. Near 5e8 neighbouring floats are 32 apart, and adding 8 rounds back to the same
    // number. A search that only widens in steps of 8 would never finish, so returning at all is
    // the main point of this check.
    EXPECT_GT(UI_DrawWrappedText(0, placement, "aaaaaaaaaa bbbbbbbbbb cccccccccc dd", &huge, &font, 0.0f, 20.0f,
                                 5e6f, colour, 0, 1, nullptr),
              0.0f);
    EXPECT_FALSE(Draws().Draws().empty());
}
