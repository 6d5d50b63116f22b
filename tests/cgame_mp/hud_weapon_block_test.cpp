// The HUD's weapon block: digit strips, the ammo texts and their caps, the vehicle weapon's
// cool-down, clip icons by clip kind, the clip text's widths, the AltWeapon refusal and the
// ammo display's fade.
#include <gtest/gtest.h>

#include "client/cl_scrplace.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_main.h"
#include "cgame_mp/cg_ammo_counter_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_weapon_widgets_mp.h"
#include "cgame/cg_weapon_minigun.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame/cg_weapon_vehicle.h"
#include "bgame/bg_event_numbers.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "hud_fixture.h"
#include "support/engine_env.h"

namespace {

// Runs the HUD's owner-draw routines on hand-made weapon records and checks the pictures and texts
// that a recorder collects. A test usually adds a weapon, puts it in the predicted player's hand,
// sets the state under test and draws one item by id; some call a drawing or query function
// directly. The recorder gathers draws until it is cleared, so a test clears it between cases. The
// weapon table and the client's key catchers are shared beyond one test, so the fixture restores
// both at the end. The entity number here serves as the vehicle in one test and the turret in
// another.
constexpr int kVehicleEntity = 200;

// Held-weapon records with clip and reserve ammunition, and a vehicle whose driver fires the
// vehicle gun.
class HudWeaponBlockTest : public HudTest {
protected:
    // The variant points at the def beside it, so a record must stay at one address for as long as
    // it is registered.
    struct TestWeapon {
        WeaponVariantDef variant{};
        WeaponDef def{};
        int index = 0;
    };

    void SetUp() override
    {
        HudTest::SetUp();
        BG_RegisterDvars();
        CG_RegisterDvars();
        CG_ClearWeaponWidgetState();
        SetBoolDvar("hud_enable", true);
        // Zero turns fading off, so items draw at full strength whatever time a test sets. The
        // fade test changes this itself.
        SetDvar("hud_fade_ammodisplay", "0");
        // Taken before a test adds anything, so this is the index its first weapon gets. AddWeapon
        // checks its indices against it and TearDown clears the table from it.
        m_first = BG_GetNumWeapons();
        BuildFont();
        LocalClientState *state = CL_GetLocalClientState(0);
        m_savedCatchers = state->keyCatchers;
        state->keyCatchers = 0;
        // The clock starts well above zero so that tests can place events in the past, such as a
        // shot at 9000, and still keep zero for "never happened".
        Cg().time = 10000;
        player_state_t &ps = Cg().predictedPlayerState;
        ps.viewlocked_entNum = 1023;
    }
    void TearDown() override
    {
        CL_GetLocalClientState(0)->keyCatchers = m_savedCatchers;
        // The table holds bare pointers into m_weapons, so its entries are cleared before the
        // records are freed.
        for (size_t i = 0; i < m_weapons.size(); ++i)
            bg_weaponVariantDefs[m_first + static_cast<int>(i)] = nullptr;
        // Winds the registration back so that the next test's weapons start at the same index.
        // With m_first at 5, two weapons take 5 and 6 and the last index returns to 4.
        bg_lastParsedWeaponIndex = m_first - 1;
        m_weapons.clear();
        CG_ClearWeaponWidgetState();
        HudTest::TearDown();
    }

    // Registers a weapon with defaults that suit most tests and returns a reference for further
    // changes. The reference stays valid while more weapons are added, because the vector holds
    // pointers to the records and not the records themselves.
    TestWeapon &AddWeapon(const char *name, int clipKind, int clipSize)
    {
        m_weapons.push_back(std::make_unique<TestWeapon>());
        TestWeapon &w = *m_weapons.back();
        w.variant.szInternalName = name;
        w.variant.szDisplayName = name;
        w.variant.weapDef = &w.def;
        w.variant.clipSize = clipSize;
        w.def.ammoCounterClip = clipKind;
        w.def.maxAmmo = 120;
        w.def.sharedAmmoCapIndex = -1;
        // With a 30-round clip this makes 9 rounds the highest count that is low; several tests
        // rely on that number.
        w.def.lowAmmoWarningThreshold = 0.3f;
        w.index = BG_RegisterWeaponVariantDef(&w.variant);
        // TearDown finds the table entries by counting up from m_first, so the indices have to be
        // consecutive.
        EXPECT_EQ(m_first + static_cast<int>(m_weapons.size()) - 1, w.index);
        return w;
    }
    // Puts the weapon into a held slot with its rounds and makes it the weapon in hand.
    void Hold(const TestWeapon &w, int clip, int reserve, int slot = 0)
    {
        player_state_t &ps = Cg().predictedPlayerState;
        ps.heldWeapons[slot].weapon = BG_MakeWeapon(w.index);
        ps.ammoInClip[slot] = clip;
        ps.ammoNotInClip[slot] = reserve;
        ps.weapon = BG_MakeWeapon(w.index);
        // The player's entity carries the weapon as well, so code that reads it there agrees with
        // the player state.
        CG_GetEntity(0, ps.clientNum)->nextState.weapon = ps.weapon;
    }
    // Fills 96 glyphs for the character codes 32 to 127, all with the same advance and size, so
    // the width of a text depends on its length and scale and not on its letters.
    void BuildFont()
    {
        for (int i = 0; i < 96; ++i) {
            Glyph &g = m_glyphs[i];
            g.letter = static_cast<uint16_t>(32 + i);
            g.dx = 10;
            g.pixelWidth = 10;
            g.pixelHeight = 20;
        }
        m_font.fontName = "fonts/weapon_block_test";
        m_font.pixelHeight = 20;
        m_font.glyphCount = 96;
        // The font refers to the fixture's own glyph array, so the two must live equally long.
        m_font.glyphs = m_glyphs;
    }
    // Copies the picture draws in the order they were made, so the result outlives a later Clear
    // and tests may rely on which was painted last.
    std::vector<RecordedDraw> Pics() const
    {
        std::vector<RecordedDraw> pics;
        for (const RecordedDraw &d : m_recorder->Draws())
            if (d.kind == CL_DRAW_STRETCH_PIC)
                pics.push_back(d);
        return pics;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const RecordedDraw &d : m_recorder->Draws())
            if (d.kind == CL_DRAW_TEXT)
                texts.push_back(d.text);
        return texts;
    }
    // Draws a text item in a fixed 100 by 20 rectangle at scale 1 with no material. Tests that
    // need another width, scale or a background call CG_OwnerDrawText themselves.
    void DrawText(int ownerDraw)
    {
        float colour[4] = {1, 1, 1, 1};
        CG_OwnerDrawText(0, nullptr, 400, 400, 100, 20, 0, 0, 0, 0, ownerDraw, 0, 0, &m_font, 1.0f, colour, nullptr,
                         0, 0, nullptr, "");
    }
    // Draws a picture item in a fixed 80 by 10 rectangle. It does not clear the recorder, so two
    // calls in a row add up.
    void Draw(int ownerDraw)
    {
        float colour[4] = {1, 1, 1, 1};
        CG_OwnerDraw(0, nullptr, 100, 100, 80, 10, 0, 0, ownerDraw, 0, colour, m_recorder->White());
    }

    int m_first = 0;
    uint32_t m_savedCatchers = 0;
    // Held by pointer because growth of the vector would otherwise move records whose addresses
    // are in the weapon table.
    std::vector<std::unique_ptr<TestWeapon>> m_weapons;
    Glyph m_glyphs[96] = {};
    Font m_font = {};
};

TEST_F(HudWeaponBlockTest, DigitsDrawFromTheLeastSignificantLeftward)
{
    const float colour[4] = {1, 1, 1, 1};
    const rectDef_s rect = {300, 50, 10, 20, 0, 0};
    struct Case {
        uint32_t value;
        std::vector<float> s0; // per cell from the right
    };
    // The strip is ten cells, each a tenth of the texture, so digit d starts at d / 10. For 1234
    // the draws are 4, 3, 2, 1, starting at 0.4, 0.3, 0.2, 0.1. Zero still draws one cell, and 70
    // keeps its trailing zero.
    const Case cases[] = {{0, {0.0f}}, {1234, {0.4f, 0.3f, 0.2f, 0.1f}}, {70, {0.0f, 0.7f}}};
    for (const Case &c : cases) {
        m_recorder->Clear();
        CG_DrawDigits(c.value, &rect, 0, colour, m_recorder->White());
        const std::vector<RecordedDraw> cells = Pics();
        // Ends the test on a wrong cell count, since the loop indexes the expected list by cell.
        ASSERT_EQ(c.s0.size(), cells.size()) << c.value;
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_NEAR(c.s0[i], cells[i].s0, 1e-6f) << c.value << " cell " << i;
            EXPECT_NEAR(c.s0[i] + 0.1f, cells[i].s1, 1e-6f) << c.value << " cell " << i;
            EXPECT_FLOAT_EQ(cells[0].x - cells[0].w * static_cast<float>(i), cells[i].x) << "right to left";
        }
    }
}

TEST_F(HudWeaponBlockTest, AmmoTextsShowAtMostNineHundredNinetyNine)
{
    TestWeapon &gun = AddWeapon("hud_lmg_mp", AMMO_COUNTER_CLIP_MAGAZINE, 999);
    // Raised above the reserve of 1000, so that the weapon's default maximum of 120 is not what
    // lowers the number shown.
    gun.def.maxAmmo = 2000;
    Hold(gun, 999, 1000);
    DrawText(5);
    const std::vector<std::string> texts = Texts();
    // The clip really holds 999 while the reserve of 1000 is cut to 999, so the same text appears
    // twice.
    EXPECT_EQ(2, std::count(texts.begin(), texts.end(), "999")) << "clip and carried ammunition";
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "|"));
    EXPECT_EQ(0, std::count(texts.begin(), texts.end(), "1000"));
    m_recorder->Clear();
    DrawText(122);
    EXPECT_EQ(std::vector<std::string>{"/ 999"}, Texts());
}

TEST_F(HudWeaponBlockTest, TheVehicleCoolDownBarIsFullOnceTheWeaponIsReady)
{
    TestWeapon &gun = AddWeapon("hud_vehicle_gun_mp", AMMO_COUNTER_CLIP_NONE, 0);
    gun.def.fireTime = 1000;
    player_state_t &ps = Cg().predictedPlayerState;
    ps.eFlags = 0x4000;
    ps.vehiclePos = 0;
    ps.viewlocked_entNum = kVehicleEntity;
    centity_t *vehicle = CG_GetEntity(0, kVehicleEntity);
    vehicle->nextState.weapon = BG_MakeWeapon(gun.index);
    vehicle->nextState.eType = ET_VEHICLE;
    // Gives the entity the vehicle record whose joltStartTime the loop resets and the fire event
    // stamps. CG_FreeClientVehicle releases it at the end.
    CG_AllocClientVehicle(0, vehicle, nullptr);
    struct Case {
        int lastFire; // 0: never fired
        bool panel;
        float bar; // texture extent of the bar, 0 for none
    };
    // The bar's extent is the time since the shot divided by the fire time: a shot at 9750 seen at
    // 10000 gives 250 / 1000 = 0.25. The panel, id 9, appears while the weapon is cooling; the
    // bar, id 10, appears whenever its extent is above zero, so it also shows when ready.
    const Case cases[] = {
        {0, false, 1.0f},           // never fired: ready
        {10000 - 1000, false, 1.0f}, // the fire time has passed: ready
        {10000 - 250, true, 0.25f},  // a quarter cooled down
        {10000, true, 0.0f},         // fired this frame: the bar is empty
    };
    for (const Case &c : cases) {
        // The turret's fire event stamps the vehicle at the client time it plays.
        vehicle->vehicle->joltStartTime = 0;
        if (c.lastFire) {
            // The event stamps the current client time, so the clock goes back to the moment of
            // the shot and then returns to 10000 for drawing.
            Cg().time = c.lastFire;
            CG_VehicleWeaponFired(0, vehicle, &ps, EV_FIRE_VEHICLE_TURRET, nullptr);
            Cg().time = 10000;
        }
        m_recorder->Clear();
        Draw(9);
        EXPECT_EQ(c.panel ? 1u : 0u, Pics().size()) << "panel, fired at " << c.lastFire;
        m_recorder->Clear();
        Draw(10);
        const std::vector<RecordedDraw> bar = Pics();
        // An empty bar makes no draw at all rather than one of zero width, hence the check before
        // its extent is read.
        ASSERT_EQ(c.bar > 0.0f ? 1u : 0u, bar.size()) << "bar, fired at " << c.lastFire;
        if (!bar.empty()) {
            EXPECT_FLOAT_EQ(c.bar, bar[0].s1) << c.lastFire;
        }
    }
    ps.vehiclePos = 1;
    m_recorder->Clear();
    Draw(10);
    EXPECT_TRUE(Pics().empty()) << "only the driver sees the cool-down";
    CG_FreeClientVehicle(vehicle);
}

TEST_F(HudWeaponBlockTest, ATurretsHeatBarReadsTheTurretEntity)
{
    TestWeapon &gun = AddWeapon("hud_turret_mg_mp", AMMO_COUNTER_CLIP_NONE, 0);
    gun.def.overheatWeapon = 1;
    player_state_t &ps = Cg().predictedPlayerState;
    ps.eFlags = 0x100;
    ps.viewlocked_entNum = kVehicleEntity;
    centity_t *turret = CG_GetEntity(0, kVehicleEntity);
    // The weapon is set on the turret entity and not in the player's hand; the bar has to find it
    // through viewlocked_entNum.
    turret->nextState.weapon = BG_MakeWeapon(gun.index);
    struct Case {
        float heat;
        int overheating;
        size_t pics;  // the icon, the overheat flash, the heat part
        float extent; // the heat part's texture extent
    };
    // The icon counts one, a heat above zero adds one and overheating adds one, so full heat while
    // overheating gives three. A heat of 7 is clamped to an extent of 1, and a NaN draws the icon
    // alone.
    const Case cases[] = {
        {0.25f, 0, 2, 0.25f},
        {1.0f, 1, 3, 1.0f},
        {0.0f, 0, 1, 0.0f},
        {7.0f, 0, 2, 1.0f},                                    // held to the bar
        {std::numeric_limits<float>::quiet_NaN(), 0, 1, 0.0f}, // no heat from a broken value
    };
    for (const Case &c : cases) {
        turret->nextState.lerp.u.turret.heatVal = c.heat;
        turret->nextState.lerp.u.turret.overheating = c.overheating;
        m_recorder->Clear();
        Draw(7);
        const std::vector<RecordedDraw> pics = Pics();
        ASSERT_EQ(c.pics, pics.size()) << c.heat;
        // The heat part is painted last, so it is the back of the list. Without heat the last
        // picture is the icon, whose extent says nothing here.
        if (c.extent > 0.0f) {
            EXPECT_FLOAT_EQ(c.extent, pics.back().s1) << c.heat;
        }
    }
    m_recorder->Clear();
    Draw(8);
    EXPECT_TRUE(Pics().empty()) << "the flashing bar is the vehicle gunner's";
    // Id 7 still drew its icon in the last case, so with the turret otherwise unchanged the
    // cleared overheatWeapon is what empties the draw.
    gun.def.overheatWeapon = 0;
    Draw(7);
    EXPECT_TRUE(Pics().empty()) << "a turret weapon without heat";
}

TEST_F(HudWeaponBlockTest, SelectingAWeaponShowsItsNameForAWhile)
{
    TestWeapon &rifle = AddWeapon("hud_name_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    TestWeapon &pistol = AddWeapon("hud_name_pistol_mp", AMMO_COUNTER_CLIP_MAGAZINE, 12);
    Hold(rifle, 10, 20, 0);
    // Placed in the slot directly because Hold would also make the pistol the weapon in hand, and
    // the selection below is meant to do the switching.
    Cg().predictedPlayerState.heldWeapons[1].weapon = BG_MakeWeapon(pistol.index);
    Cg().time = 10000;
    CG_SelectWeaponForState(0, &Cg().predictedPlayerState, BG_MakeWeapon(pistol.index));
    EXPECT_EQ(10000, CG_GetWeaponWidgetState(0)->weaponNameTime);
    struct Case {
        int time;
        bool shown;
    };
    // Selected at 10000, the name is still up after 1700 ms and gone after 1800 ms, so its display
    // time ends between the two.
    for (const Case &c : {Case{10500, true}, Case{11700, true}, Case{11800, false}}) {
        Cg().time = c.time;
        m_recorder->Clear();
        DrawText(81);
        const std::vector<std::string> texts = Texts();
        EXPECT_EQ(c.shown ? 1u : 0u, texts.size()) << c.time;
        if (!texts.empty()) {
            EXPECT_NE(std::string::npos, texts[0].find("hud_name_")) << texts[0];
        }
    }
}

// The panel behind the name is measured in the item's own font and scale, so that it reaches 8
// units past the left end of the name at any text scale.
TEST_F(HudWeaponBlockTest, TheNamePanelFitsTheNameAtTheItemsTextScale)
{
    TestWeapon &rifle = AddWeapon("hud_panel_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    Hold(rifle, 10, 20, 0);
    Cg().time = 10000;
    // Starts the name's display time directly, with no weapon switch needed.
    CG_SetWeaponNameTime(0, Cg().time);
    for (float scale : {0.5f, 1.0f}) {
        m_recorder->Clear();
        float colour[4] = {1, 1, 1, 1};
        // Id 81 draws the name and id 82 its panel. Both go into one recording so that their
        // positions can be compared.
        for (int id : {81, 82})
            CG_OwnerDrawText(0, nullptr, 400, 400, 100, 20, 0, 0, 0, 0, id, 0, 0, &m_font, scale, colour,
                             m_recorder->White(), 0, 0, nullptr, "");
        const std::vector<RecordedDraw> pics = Pics();
        ASSERT_EQ(1u, Texts().size()) << scale;
        ASSERT_EQ(1u, pics.size()) << scale;
        // The check above for exactly one text guarantees that the loop finds it, so the pointer
        // is set before it is used.
        const RecordedDraw *name = nullptr;
        for (const RecordedDraw &d : m_recorder->Draws())
            if (d.kind == CL_DRAW_TEXT)
                name = &d;
        // Recorded positions are in real pixels, so the 8 virtual units are scaled before they are
        // compared.
        const float pad = 8.0f * ScrPlace_GetView(0)->virtualToRealScale[0];
        EXPECT_NEAR(name->x - pad, pics[0].x, 1.0f) << scale;
        // The panel's right end stays at the item's right edge, 400 + 100, at both scales; the
        // left end is what moves with the name's width.
        EXPECT_NEAR(400.0f + 100.0f, (pics[0].x + pics[0].w) / ScrPlace_GetView(0)->virtualToRealScale[0], 0.01f);
    }
}

TEST_F(HudWeaponBlockTest, TheWeaponInfoCallsLowAmmoOnTheClipOrTheReserve)
{
    const TestWeapon &rifle = AddWeapon("hud_low_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    struct Case {
        int clip;
        int reserve;
        bool low;
    };
    // Clip 30 x 0.3 = 9; reserve 120 x 0.2 = 24.
    const Case cases[] = {{10, 60, false}, {9, 60, true}, {30, 25, false}, {30, 24, true}, {0, 0, true}};
    for (const Case &c : cases) {
        Hold(rifle, c.clip, c.reserve);
        EXPECT_EQ(c.low, CG_IsCurrentWeaponLowOnAmmo(0)) << c.clip << " " << c.reserve;
    }
    Cg().predictedPlayerState.weapon = Weapon{0};
    // The held slot is emptied along with the hand, so no trace of the rifle is left to be judged
    // by its counts.
    Cg().predictedPlayerState.heldWeapons[0].weapon = Weapon{0};
    EXPECT_FALSE(CG_IsCurrentWeaponLowOnAmmo(0)) << "no weapon";
}

TEST_F(HudWeaponBlockTest, AMagazineDrawsItsSpentRoundsGrey)
{
    const TestWeapon &rifle = AddWeapon("hud_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    Hold(rifle, 12, 60);
    const float white[4] = {1, 1, 1, 1};
    CG_DrawClipAmmo(&Cg(), 400, 300, BG_MakeWeapon(rifle.index), white);
    const std::vector<RecordedDraw> icons = Pics();
    // There is one icon for each round the clip can take, not for each round left, so the 18 spent
    // rounds are drawn as well.
    ASSERT_EQ(30u, icons.size());
    for (size_t i = 0; i < icons.size(); ++i) {
        // Icons run leftward from the anchor in steps of their own width: the first is at 396 and
        // the thirtieth at 400 - 4 - 116 = 280.
        EXPECT_FLOAT_EQ(400.0f - 4.0f - 4.0f * static_cast<float>(i), icons[i].x) << i;
        EXPECT_FLOAT_EQ(296.0f, icons[i].y);
        EXPECT_FLOAT_EQ(4.0f, icons[i].w);
        EXPECT_FLOAT_EQ(8.0f, icons[i].h);
        EXPECT_FLOAT_EQ(DrawnColour(i < 12 ? 1.0f : 0.3f), icons[i].colour[0]) << i;
        EXPECT_FLOAT_EQ(1.0f, icons[i].colour[3]);
    }
}

TEST_F(HudWeaponBlockTest, ABeltSnakesUpwardInRowsOfTwenty)
{
    const TestWeapon &lmg = AddWeapon("hud_belt_mp", AMMO_COUNTER_CLIP_BELTFED, 100);
    Hold(lmg, 100, 0);
    const float white[4] = {1, 1, 1, 1};
    CG_DrawClipAmmo(&Cg(), 400, 300, BG_MakeWeapon(lmg.index), white);
    const std::vector<RecordedDraw> icons = Pics();
    ASSERT_EQ(100u, icons.size());
    // Counts the icons at each height. Floats work as exact keys here because the rows lie at
    // whole numbers.
    std::map<float, int> rows;
    for (const RecordedDraw &icon : icons)
        ++rows[icon.y];
    ASSERT_EQ(5u, rows.size());
    // The rows are 6 apart going up: 299, 293, 287, 281, 275. A row missing from the map reads as
    // zero icons and fails the count.
    float y = 300.0f + 5.0f - 6.0f;
    for (int row = 0; row < 5; ++row, y -= 6.0f)
        EXPECT_EQ(20, rows[y]) << "row " << row;
    EXPECT_FLOAT_EQ(392.0f, icons[0].x) << "the first row runs leftward";
    EXPECT_LT(icons[1].x, icons[0].x);
    // Icon 20 is the first of the second row, so its neighbour lying to the right shows that the
    // direction has turned.
    EXPECT_GT(icons[21].x, icons[20].x) << "the second row runs back";
    EXPECT_FLOAT_EQ(8.0f, icons[0].w);
    EXPECT_FLOAT_EQ(4.0f, icons[0].h);
}

TEST_F(HudWeaponBlockTest, TheClipTextIsAsWideAsTheClipSize)
{
    struct Case {
        int clipSize;
        int rounds;
        const char *text;
    };
    // The count is padded with zeros to the number of digits in the clip size: size 100 turns 45
    // into 045, and size 30 turns 7 into 07. Sizes 8 and 10 sit on either side of the step from
    // one digit to two.
    const Case cases[] = {{100, 45, "045"}, {30, 7, "07"}, {8, 5, "5"}, {10, 3, "03"}};
    for (const Case &c : cases) {
        const TestWeapon &w = AddWeapon("hud_clip_text_mp", AMMO_COUNTER_CLIP_MAGAZINE, c.clipSize);
        Hold(w, c.rounds, 90);
        m_recorder->Clear();
        DrawText(120);
        EXPECT_EQ(std::vector<std::string>{c.text}, Texts()) << c.clipSize;
    }
}

TEST_F(HudWeaponBlockTest, TwoAltWeaponClipsRefuseEachOther)
{
    TestWeapon &a = AddWeapon("hud_alt_a_mp", AMMO_COUNTER_CLIP_ALTWEAPON, 30);
    TestWeapon &b = AddWeapon("hud_alt_b_mp", AMMO_COUNTER_CLIP_ALTWEAPON, 30);
    // Each weapon names the other as its alternate, and both have the AltWeapon kind, so neither
    // can supply a clip to draw.
    a.variant.altWeaponIndex = b.index;
    b.variant.altWeaponIndex = a.index;
    Hold(a, 20, 60);
    // Has to exist before the draw, as the message is printed during it.
    EnginePrintCapture prints;
    Draw(118);
    EXPECT_TRUE(Pics().empty());
    EXPECT_TRUE(prints.Saw("Weapon \"hud_alt_a_mp\" and it's altweapon \"hud_alt_b_mp\" both have their "
                           "ammoCounterClip property set to \"AltWeapon\".\n"))
        << prints.Text();
    // An alternate of another kind draws the alternate's clip.
    b.def.ammoCounterClip = AMMO_COUNTER_CLIP_SHOTGUN;
    // The six icons expected below can come from the alternate alone, since the weapon in hand has
    // a clip size of 30.
    b.variant.clipSize = 6;
    m_recorder->Clear();
    Draw(118);
    EXPECT_EQ(6u, Pics().size());
}

TEST_F(HudWeaponBlockTest, TheAmmoDisplayFadesOnlyWithAFadeTime)
{
    const TestWeapon &rifle = AddWeapon("hud_fade_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    Hold(rifle, 30, 60);
    // The fade time counts from here, so a setting of 5 seconds ends at 15000 and its last 700 ms
    // begin at 14300. At 14650 half of them are left, which gives 0.5.
    CG_GetHudGlobals(0)->ammoDisplayChangeTime = 10000;
    struct Case {
        const char *seconds;
        int time;
        float alpha;
    };
    const Case cases[] = {
        {"0", 10000, 1.0f}, {"0", 500000, 1.0f},  // never fades
        {"5", 14300, 1.0f}, {"5", 14650, 0.5f}, {"5", 15001, 0.0f}, // the last 700 ms of the 5 s fade
    };
    for (const Case &c : cases) {
        SetDvar("hud_fade_ammodisplay", c.seconds);
        Cg().time = c.time;
        EXPECT_NEAR(c.alpha, CG_GetAmmoDisplayFade(0), 1e-3f) << c.seconds << " s at " << c.time;
    }
    SetDvar("hud_fade_ammodisplay", "0");
    // This flag forces the display to zero even with fading turned off, and the items then emit no
    // draws at all instead of transparent ones.
    Cg().predictedPlayerState.weapFlags |= 0x80;
    EXPECT_EQ(0.0f, CG_GetAmmoDisplayFade(0));
    m_recorder->Clear();
    Draw(118);
    DrawText(120);
    DrawText(122);
    EXPECT_TRUE(m_recorder->Draws().empty()) << "the weapon information is hidden";
}

TEST_F(HudWeaponBlockTest, ASingleShotLauncherWithReserveAsksForNoReload)
{
    TestWeapon &launcher = AddWeapon("hud_launcher_mp", AMMO_COUNTER_CLIP_ROCKET, 1);
    // An empty clip with rounds in reserve would normally count as low; with a clip size of 1 the
    // warning stays away.
    Hold(launcher, 0, 3);
    DrawText(123);
    EXPECT_TRUE(Texts().empty());
    // A magazine weapon low on rounds with a reserve does.
    TestWeapon &rifle = AddWeapon("hud_low_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    // Goes into slot 1, so the launcher remains held in slot 0 while the rifle becomes the weapon
    // in hand. Two rounds are well under its limit of 9.
    Hold(rifle, 2, 30, 1);
    float colour[4] = {1, 1, 1, 1};
    m_recorder->Clear();
    CG_OwnerDrawText(0, nullptr, 400, 400, 2000, 20, 0, 0, 0, 0, 123, 0, 0, &m_font, 1.0f, colour, nullptr, 0, 0,
                     nullptr, "");
    ASSERT_EQ(1u, Texts().size()) << "a wide item holds the warning on one line";
    // Copied before the recorder is cleared, to be compared with the wrapped lines.
    const std::string warning = Texts()[0];
    // A narrow item wraps it onto lines one below the other, the whole text kept.
    m_recorder->Clear();
    CG_OwnerDrawText(0, nullptr, 400, 400, 30, 20, 0, 0, 0, 0, 123, 0, 0, &m_font, 1.0f, colour, nullptr, 0, 0,
                     nullptr, "");
    std::vector<RecordedDraw> lines;
    for (const RecordedDraw &d : m_recorder->Draws()) {
        if (d.kind == CL_DRAW_TEXT)
            lines.push_back(d);
    }
    ASSERT_GT(lines.size(), 1u) << warning;
    // The lines are joined with nothing between them, so the text matches only if wrapping keeps
    // the spaces at which it breaks.
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i].text;
        if (i > 0) {
            EXPECT_GT(lines[i].y, lines[i - 1].y);
        }
    }
    EXPECT_EQ(warning, joined);
}

} // namespace

namespace {

TEST_F(HudWeaponBlockTest, TheChargeMeterColoursFollowTheStage)
{
    CgWeaponWidgetState *state = CG_GetWeaponWidgetState(0);
    ASSERT_NE(nullptr, state);
    struct Case {
        int stage;
        float fraction;
        std::vector<float> reds;    // per draw
        std::vector<float> extents; // texture s1 per draw
    };
    const Case cases[] = {
        {1, 0.5f, {1.0f, 0.7f}, {1.0f, 0.5f}}, // item colour, then the part in C2
        {2, 0.0f, {0.7f}, {1.0f}},             // only the full C2 rectangle
        {2, 0.25f, {0.7f, 0.7f}, {1.0f, 0.25f}},
        {3, 0.9f, {0.7f}, {1.0f}}, // full C1
    };
    // Stage 1 at 0.5 draws the whole meter and then half of it on top. Stage 2 adds its second
    // rectangle once the fraction is above zero, and stage 3 draws one full rectangle even at 0.9.
    for (const Case &c : cases) {
        state->chargeStage = c.stage;
        state->chargeFraction = c.fraction;
        m_recorder->Clear();
        Draw(284);
        const std::vector<RecordedDraw> pics = Pics();
        ASSERT_EQ(c.reds.size(), pics.size()) << "stage " << c.stage << " fraction " << c.fraction;
        for (size_t i = 0; i < pics.size(); ++i) {
            EXPECT_FLOAT_EQ(DrawnColour(c.reds[i]), pics[i].colour[0]) << c.stage << " draw " << i;
            EXPECT_FLOAT_EQ(c.extents[i], pics[i].s1) << c.stage << " draw " << i;
        }
    }
    // This state drew one rectangle in the table above, so an empty result can be put down to the
    // kill camera.
    state->chargeStage = 2;
    state->chargeFraction = 0.0f;
    Cg().inKillCam = 1;
    m_recorder->Clear();
    Draw(284);
    EXPECT_TRUE(Pics().empty()) << "the kill camera hides the charge meter";
}

TEST_F(HudWeaponBlockTest, TheLasedDistanceFlashesGreenAfterALase)
{
    CgAirburstState *airburst = CG_GetAirburstState(0);
    ASSERT_NE(nullptr, airburst);
    airburst->lasedDistance = 3940; // 100.08 m, truncated to 100
    airburst->laseTime = 10000;
    struct Case {
        int time;
        bool green;
    };
    // The digits are green 150 ms after the lase and back to normal at 250 ms. The red channel
    // tells them apart: 0 while green, 1 otherwise.
    for (const Case &c : {Case{10150, true}, Case{10250, false}}) {
        Cg().time = c.time;
        m_recorder->Clear();
        Draw(403);
        const std::vector<RecordedDraw> cells = Pics();
        ASSERT_EQ(3u, cells.size()) << "1, 0, 0";
        EXPECT_FLOAT_EQ(c.green ? 0.0f : 1.0f, cells[0].colour[0]) << c.time;
        // Digits are drawn from the right, so the first cell is the units' 0 and the third is the
        // hundreds' 1, which starts at 0.1.
        EXPECT_FLOAT_EQ(0.0f, cells[0].s0);
        EXPECT_FLOAT_EQ(0.1f, cells[2].s0);
    }
    *airburst = CgAirburstState{};
}

} // namespace

namespace {

// Frame by frame over a magazine fired down and reloaded, as a menu of the weapon block's items
// draws it.
TEST_F(HudWeaponBlockTest, FiringAndReloadingDrivesTheCounter)
{
    const TestWeapon &rifle = AddWeapon("hud_sequence_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    Hold(rifle, 30, 60);
    player_state_t &ps = Cg().predictedPlayerState;
    struct Frame {
        int clip;
        int reserve;
        int weaponState;
    };
    std::vector<Frame> frames;
    // Steps one round at a time through the low limit of 9, so both sides of it are covered.
    for (int clip = 30; clip >= 6; --clip)
        frames.push_back({clip, 60, 0});
    frames.push_back({6, 60, 11}); // reloading
    // The reload moves 24 rounds: the clip goes from 6 to 30 and the reserve from 60 to 36.
    frames.push_back({30, 36, 0});
    for (const Frame &f : frames) {
        ps.ammoInClip[0] = f.clip;
        ps.ammoNotInClip[0] = f.reserve;
        ps.weaponstate = f.weaponState;
        Cg().time += 50;
        const bool low = f.clip <= 9; // 30 x 0.3
        m_recorder->Clear();
        Draw(118);
        const std::vector<RecordedDraw> icons = Pics();
        // The total stays at the clip size on every frame. It also has to hold before the counts
        // below step f.clip places into the list.
        ASSERT_EQ(30u, icons.size()) << f.clip;
        EXPECT_EQ(f.clip, std::count_if(icons.begin(), icons.begin() + f.clip,
                                        [](const RecordedDraw &d) { return d.colour[0] > 0.99f; }))
            << "rounds left, clip " << f.clip;
        EXPECT_EQ(30 - f.clip, std::count_if(icons.begin() + f.clip, icons.end(), [](const RecordedDraw &d) {
                      return d.colour[0] == DrawnColour(0.3f) && d.colour[1] == DrawnColour(0.3f);
                  })) << "spent rounds, clip " << f.clip;
        m_recorder->Clear();
        // Both items go into one recording, so the comparison below covers their order as well as
        // their text.
        DrawText(120);
        DrawText(122);
        char clipText[8];
        std::snprintf(clipText, sizeof(clipText), "%02i", f.clip);
        char reserveText[16];
        std::snprintf(reserveText, sizeof(reserveText), "/ %i", f.reserve);
        EXPECT_EQ((std::vector<std::string>{clipText, reserveText}), Texts()) << f.clip;
        m_recorder->Clear();
        DrawText(123);
        // A clip of 6 occurs both in state 0 and in the reloading state 11, so the warning's
        // absence in the second comes from the state and not from the rounds.
        EXPECT_EQ(low && f.weaponState != 11, !Texts().empty()) << "warning, clip " << f.clip;
    }
}

} // namespace

TEST_F(HudWeaponBlockTest, TheAmmoBackgroundMirrorsOnANegativeWidth)
{
    const TestWeapon &rifle = AddWeapon("hud_mirror_rifle_mp", AMMO_COUNTER_CLIP_MAGAZINE, 30);
    Hold(rifle, 30, 60);
    SetDvar("hud_fade_ammodisplay", "0");
    float colour[4] = {1, 1, 1, 1};
    // Called directly because Draw has a fixed positive width.
    CG_OwnerDraw(0, nullptr, 100, 100, -80, 10, 0, 0, 6, 0, colour, m_recorder->White());
    const std::vector<RecordedDraw> pics = Pics();
    ASSERT_EQ(1u, pics.size());
    // The picture stays right of its x, with the texture running backwards.
    EXPECT_FLOAT_EQ(100.0f, pics[0].x);
    EXPECT_FLOAT_EQ(80.0f, pics[0].w);
    // The negative sign moves into the texture: the width becomes 80, and the picture is mirrored
    // by running from 1 to 0.
    EXPECT_FLOAT_EQ(1.0f, pics[0].s0);
    EXPECT_FLOAT_EQ(0.0f, pics[0].s1);
}
