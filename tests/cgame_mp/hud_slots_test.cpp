// The action slots and the off-hand part of the HUD: which slots draw, at what alpha and with
// what count; the grenade row, the empty-slot colour and the selection's flash.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cgame_mp/cg_action_slots_mp.h"
#include "cgame_mp/cg_local_mp.h"
#include "cgame_mp/cg_newDraw_mp.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "hud_fixture.h"
#include "hud_weapons_fixture.h"
#include "stringed/stringed_hooks.h"

namespace {

// Checks the HUD's action slots and off-hand items by building a player state by hand, asking the
// owner-draw entry points for one item at a time, and reading back what the recorder caught.
// Weapons come from the test table and point at the fixture's own materials, so a draw is traced
// to its source by material address. Recorded draws pile up until they are cleared, so a test that
// draws in several phases clears between them. Game time, dvars and player flags persist within a
// test, and later steps build on earlier ones.
class HudSlotsTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        SetBoolDvar("hud_enable", true);
        // Both fades start switched off, so the alphas read back come from the slot or item itself
        // and not from the time since something last changed. A test that wants fading turns it on
        // again.
        SetDvar("hud_fade_ammodisplay", "0");
        SetDvar("hud_fade_offhand", "0");
        // 1023 stands for no extra camera here; the satchel case puts another entity number in to
        // get one.
        Cg().scriptMP.extraCamEntity = 1023;
        Cg().time = 5000;
        m_dpadIcon.info.name = "test_dpad_icon";
        m_hudIcon.info.name = "test_hud_icon";
        m_highlight.info.name = "test_highlight";
    }
    player_state_t &Ps() { return Cg().predictedPlayerState; }

    // An equipment weapon with a d-pad icon.
    Weapon Equipment(const char *name, int startAmmo)
    {
        // Add hands the definition back through this pointer, and the fields are then filled in
        // place. The d-pad icon is the exception, since it belongs to the weapon's variant.
        WeaponDef *def = nullptr;
        const Weapon weapon = weapons.Add(name, &def);
        def->offhandSlot = 3;
        def->offhandClass = 4;
        def->startAmmo = startAmmo;
        weapons.Variant(weapon).dpadIcon = &m_dpadIcon;
        return weapon;
    }
    Weapon Frag()
    {
        WeaponDef *def = nullptr;
        const Weapon weapon = weapons.Add("frag_grenade_mp", &def);
        def->offhandSlot = 1;
        def->offhandClass = 1;
        def->startAmmo = 2;
        // The grenade row draws this icon from the definition, not a d-pad icon from the variant,
        // so the two kinds of draw never share a material.
        def->hudIcon = &m_hudIcon;
        return weapon;
    }
    std::vector<RecordedDraw> DrawsOf(const Material *material) const
    {
        std::vector<RecordedDraw> out;
        for (const RecordedDraw &draw : m_recorder->Draws()) {
            // Compares addresses, not names: text and other materials drop out, and the order of
            // drawing is kept.
            if (draw.material == material)
                out.push_back(draw);
        }
        return out;
    }
    void DrawSlot(int slot)
    {
        float colour[4] = {1, 1, 1, 1};
        // Slots 0 to 3 are the owner-draw items 166 to 169. The item colour is opaque white, so
        // any dimming in the result was added by the slot's own drawing.
        CG_OwnerDrawText(0, nullptr, 100, 100, 20, 20, 1, 1, 0, 0, 166 + slot, 0, 0, nullptr, 1.0f, colour, nullptr,
                         0, 0, nullptr, "");
    }
    // Looks at the first draw only. With no draw it gives -1, which no real alpha equals, so a
    // missing icon fails a check for 0 as well as a check for 1.
    float Alpha(const std::vector<RecordedDraw> &draws) const { return draws.empty() ? -1.0f : draws[0].colour[3]; }

    HudTestWeapons weapons;
    Material m_dpadIcon{};
    Material m_hudIcon{};
    Material m_highlight{};
};

TEST_F(HudSlotsTest, EmptyEquipmentShowsByKindAndCamera)
{
    const Weapon satchel = Equipment("satchel_charge_mp", 2);
    const Weapon claymore = Equipment("claymore_mp", 2);
    // The second argument is the place in the player's weapon arrays, not the HUD slot: the
    // claymore sits in place 1 but is shown by slot 3. Both start with an empty clip and no
    // reserve.
    HudTestWeapons::Hold(Ps(), 0, satchel, 0, 0);
    HudTestWeapons::Hold(Ps(), 1, claymore, 0, 0);
    SetActionSlot(0, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(satchel.weaponData));
    SetActionSlot(3, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(claymore.weaponData));

    DrawSlot(0);
    EXPECT_TRUE(Draws().Draws().empty()) << "a spent satchel without an extra camera";
    EXPECT_FALSE(CG_IsActionSlotLit(0, 0));
    Cg().scriptMP.extraCamEntity = 40;
    DrawSlot(0);
    EXPECT_FLOAT_EQ(DrawnColour(0.5f), Alpha(DrawsOf(&m_dpadIcon))) << "with the camera it shows at half alpha";
    EXPECT_TRUE(CG_IsActionSlotLit(0, 0));

    // Both weapons use the same icon, so without this the satchel's draw would still be first in
    // the list and Alpha would read that one.
    Draws().Clear();
    // The camera goes away again to show that the claymore, unlike the satchel, does not depend on
    // it.
    Cg().scriptMP.extraCamEntity = 1023;
    DrawSlot(3);
    EXPECT_FLOAT_EQ(DrawnColour(0.5f), Alpha(DrawsOf(&m_dpadIcon))) << "other spent equipment at half alpha";
    EXPECT_EQ(1, Draws().CountText("  0")) << "its count, in the warning colour";

    Draws().Clear();
    // Index 1 is the claymore's place from Hold above. Two rounds in the clip bring the icon from
    // half to full alpha.
    Ps().ammoInClip[1] = 2;
    DrawSlot(3);
    EXPECT_FLOAT_EQ(1.0f, Alpha(DrawsOf(&m_dpadIcon)));
    // A one-digit count is drawn with two leading spaces, so the text must match with its padding.
    EXPECT_EQ(1, Draws().CountText("  2"));
}

TEST_F(HudSlotsTest, SingleUseWeaponsShowNoCount)
{
    // The start ammo of 1 is what sets this weapon apart from the others made by Equipment, which
    // start with 2.
    const Weapon single = Equipment("tactical_insertion_mp", 1);
    HudTestWeapons::Hold(Ps(), 0, single, 1, 0);
    SetActionSlot(1, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(single.weaponData));
    DrawSlot(1);
    EXPECT_EQ(1u, DrawsOf(&m_dpadIcon).size()) << "the icon";
    // Counts draws of every kind, so a backing or a text would show up here even though the icon
    // check above passes.
    EXPECT_EQ(1u, Draws().Draws().size()) << "and nothing else: no backing, no count";
}

TEST_F(HudSlotsTest, SlotsAreUsableOnlyForWhatThePlayerHolds)
{
    const Weapon held = Equipment("claymore_mp", 2);
    // Registered in the weapon table but never given to the player, so its index is valid and only
    // the missing possession makes the slot unusable.
    const Weapon dropped = Equipment("c4_mp", 2);
    HudTestWeapons::Hold(Ps(), 0, held, 1, 1);
    struct Case {
        int type;
        int param;
        bool usable;
        const char *what;
    };
    const Case cases[] = {
        {ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(held.weaponData), true, "held weapon"},
        {ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(dropped.weaponData), false, "weapon no longer held"},
        {ACTIONSLOTTYPE_SPECIFYWEAPON, 0, false, "no weapon"},
        {ACTIONSLOTTYPE_SPECIFYWEAPON, 250, false, "weapon index past the table"},
        {ACTIONSLOTTYPE_NIGHTVISION, 0, true, "night vision"},
        {ACTIONSLOTTYPE_DONOTHING, 0, false, "nothing"},
        {ACTIONSLOTTYPE_ALTWEAPONTOGGLE, 0, false, "no selected weapon with an alternate"},
        {7, 0, false, "unknown type"},
        {-3, 0, false, "negative type"},
    };
    for (const Case &c : cases) {
        Draws().Clear();
        // Each case overwrites slot 2, so nothing carries over from the one before.
        SetActionSlot(2, c.type, c.param);
        EXPECT_EQ(c.usable, CG_IsActionSlotUsable(0, 2)) << c.what;
        // Holds even for the usable cases, because slot 2 is not one of those a held weapon
        // lights.
        EXPECT_FALSE(CG_IsActionSlotLit(0, 2)) << c.what;
        DrawSlot(2);
        // Usable does not mean drawn: night vision is usable yet draws nothing. Only the held
        // weapon is left out of this check.
        if (!c.usable || c.type == ACTIONSLOTTYPE_NIGHTVISION) {
            EXPECT_TRUE(Draws().Draws().empty()) << c.what;
        }
    }
    // Slots run from 0 to 3; the numbers just outside on either side must be refused.
    EXPECT_FALSE(CG_IsActionSlotUsable(0, 4));
    EXPECT_FALSE(CG_IsActionSlotUsable(0, -1));
}

TEST_F(HudSlotsTest, ALitSlotKeepsTheSlotsShowingAfterTheAmmoDisplayFades)
{
    const Weapon claymore = Equipment("claymore_mp", 2);
    HudTestWeapons::Hold(Ps(), 0, claymore, 1, 1);
    // An item alpha of 0.4 differs from every other alpha expected below, so a result shows
    // whether it came from the item or from the slots' fade.
    float colour[4] = {1, 1, 1, 0.4f};
    const auto carouselTexts = [&] {
        // Clearing first makes each call return only its own texts, so the lambda can be called
        // repeatedly as the state changes.
        Draws().Clear();
        CG_OwnerDrawText(0, nullptr, 100, 100, 20, 20, 1, 1, 0, 0, 408, 0, 0, nullptr, 1.0f, colour, nullptr, 0, 0,
                         nullptr, "");
        std::vector<RecordedDraw> texts;
        for (const RecordedDraw &draw : Draws().Draws())
            if (draw.kind == CL_DRAW_TEXT)
                texts.push_back(draw);
        return texts;
    };
    const auto highlightAlpha = [&](int slot) {
        Draws().Clear();
        // The highlights of slots 0 to 3 are items 294 to 297, and the material is passed in by
        // the caller, which lets DrawsOf find it.
        CG_OwnerDraw(0, nullptr, 100, 50, 20, 20, 1, 1, 294 + slot, 0, colour, &m_highlight);
        return Alpha(DrawsOf(&m_highlight));
    };

    // The highlight follows the slot's own light, under the ammo display's fade.
    SetActionSlot(1, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(claymore.weaponData));
    EXPECT_TRUE(CG_IsActionSlotUsable(0, 1));
    EXPECT_FALSE(CG_IsActionSlotLit(0, 1)) << "a weapon lights slots 0 and 3 only";
    EXPECT_FLOAT_EQ(DrawnColour(0.4f), highlightAlpha(1)) << "unlit: the item's alpha";
    SetActionSlot(3, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(claymore.weaponData));
    EXPECT_TRUE(CG_IsActionSlotLit(0, 3));
    EXPECT_FLOAT_EQ(DrawnColour(0.8f), highlightAlpha(3));

    // The ammo display faded long ago: only the lit slot keeps the slots and the carousel hint up.
    SetDvar("hud_fade_ammodisplay", "1");
    // With the time at 5000, the last change now lies 5000 ms back, long enough for the fade to
    // have run out.
    CG_GetHudGlobals(0)->ammoDisplayChangeTime = 0;
    // Slot 1 still holds the claymore and is usable, so the fade of 0 shows that a usable slot is
    // not enough; it takes a lit one.
    SetActionSlot(3, ACTIONSLOTTYPE_DONOTHING, 0);
    EXPECT_FLOAT_EQ(0.0f, CG_GetActionSlotsFade(&Cg(), 0));
    // Passes whether the hint is drawn at alpha 0 or left out, since either way nothing is
    // visible.
    for (const RecordedDraw &text : carouselTexts())
        EXPECT_FLOAT_EQ(0.0f, text.colour[3]);
    SetActionSlot(3, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(claymore.weaponData));
    EXPECT_FLOAT_EQ(1.0f, CG_GetActionSlotsFade(&Cg(), 0));
    const std::vector<RecordedDraw> texts = carouselTexts();
    // Stops the test here if the hint is missing, as the next line reads the first element.
    ASSERT_EQ(1u, texts.size());
    EXPECT_FLOAT_EQ(1.0f, texts[0].colour[3]) << "the hint takes the slots' fade, not the item's alpha";

    Ps().eFlags |= 0x4000;
    EXPECT_TRUE(carouselTexts().empty()) << "no carousel hint in a vehicle";
    // Put back before the next flag is set, so that each flag is tested alone while slot 3 stays
    // lit.
    Ps().eFlags &= ~0x4000;
    Ps().weapFlags |= 0x80;
    EXPECT_FLOAT_EQ(0.0f, CG_GetActionSlotsFade(&Cg(), 0)) << "the slots are hidden even while lit";
    Ps().weapFlags &= ~0x80ull;
}

TEST_F(HudSlotsTest, TheCarouselHintNamesTheKeyOfItsBinding)
{
    const Weapon claymore = Equipment("claymore_mp", 2);
    HudTestWeapons::Hold(Ps(), 0, claymore, 1, 1);
    SetActionSlot(0, ACTIONSLOTTYPE_SPECIFYWEAPON, static_cast<int>(claymore.weaponData));
    float colour[4] = {1, 1, 1, 1};
    Draws().Clear();
    CG_OwnerDrawText(0, nullptr, 100, 100, 20, 20, 1, 1, 0, 0, 408, 0, 0, nullptr, 1.0f, colour, nullptr, 0, 0,
                     nullptr, "");
    std::vector<std::string> texts;
    for (const RecordedDraw &draw : Draws().Draws())
        if (draw.kind == CL_DRAW_TEXT)
            texts.push_back(draw.text);
    // Nothing is bound to the carousel here: the directive becomes the unbound key's text.
    const std::string unbound = std::string(SEH_TranslateExeString("KEY_UNBOUND")) + "(+actionslot_carousel)";
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(unbound, texts[0]) << "the directive is replaced, never shown as it is";
}

TEST_F(HudSlotsTest, LethalGrenadesFanOutDimmer)
{
    const Weapon frag = Frag();
    // Three grenades against a start ammo of 2: the row follows what is in the clip.
    HudTestWeapons::Hold(Ps(), 0, frag, 3, 0);
    float colour[4] = {1, 1, 1, 1};
    CG_OwnerDraw(0, nullptr, 100, 50, 20, 20, 1, 1, 103, 0, colour, nullptr);
    std::vector<RecordedDraw> icons = DrawsOf(&m_hudIcon);
    ASSERT_EQ(3u, icons.size());
    // Drawn from the dimmest; brightness 0.64, 0.8, 1 at x + 0.44w, x + 0.22w, x.
    const float scale = icons[0].w / 20.0f;
    const float x0 = icons[2].x;
    const float expected[3][2] = {{0.44f, 0.64f}, {0.22f, 0.8f}, {0.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(expected[i][0] * 20.0f * scale, icons[i].x - x0, 1e-3f) << i;
        EXPECT_NEAR(DrawnColour(expected[i][1]), icons[i].colour[0], 1e-5f) << i;
        // Red and alpha are both scaled, so the icons behind are darker and more transparent at
        // once: 0.8 for the second, 0.8 * 0.8 = 0.64 for the third.
        EXPECT_NEAR(DrawnColour(expected[i][1]), icons[i].colour[3], 1e-5f) << i;
    }

    Draws().Clear();
    // The grenade is still held with an empty clip, so the count reads 0 instead of vanishing. The
    // item colour passed is white, so the red comes from the count's own drawing.
    Ps().ammoInClip[0] = 0;
    CG_OwnerDrawText(0, nullptr, 100, 50, 20, 20, 1, 1, 0, 0, 105, 0, 0, nullptr, 1.0f, colour, nullptr, 0, 0,
                     nullptr, "");
    ASSERT_EQ(1u, Draws().Draws().size());
    const RecordedDraw &count = Draws().Draws()[0];
    EXPECT_EQ("0", count.text);
    EXPECT_FLOAT_EQ(DrawnColour(0.89f), count.colour[0]);
    EXPECT_FLOAT_EQ(DrawnColour(0.18f), count.colour[1]);
    EXPECT_FLOAT_EQ(DrawnColour(0.01f), count.colour[2]);
    CG_OwnerDraw(0, nullptr, 100, 50, 20, 20, 1, 1, 103, 0, colour, nullptr);
    EXPECT_TRUE(DrawsOf(&m_hudIcon).empty()) << "no icons without grenades";
}

TEST_F(HudSlotsTest, ANewSelectionBlinksForTwoSeconds)
{
    const Weapon frag = Frag();
    HudTestWeapons::Hold(Ps(), 0, frag, 2, 0);
    CG_SetOffhandSelection(0, frag);
    // The flash is timed from the selection just made, so every offset below is counted from this
    // moment.
    const int start = Cg().time;
    auto alphaAt = [&](int ms) {
        Draws().Clear();
        // Sets the time outright instead of advancing it, so the calls do not depend on one
        // another's order.
        Cg().time = start + ms;
        float colour[4] = {1, 1, 1, 1};
        CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 1, 1, 109, 0, colour, &m_highlight);
        return Alpha(DrawsOf(&m_highlight));
    };
    EXPECT_NEAR(1.0f, alphaAt(0), 1e-5f);
    EXPECT_NEAR(0.5f, alphaAt(125), 1.0f / 255.0f) << "a quarter period";
    // The alpha follows a cosine: 0.5 + 0.5 * cos(2 * pi * 240 / 500) is about 0.0039. A straight
    // ramp would give 0.04 here and fail.
    EXPECT_NEAR(0.0039f, alphaAt(240), 1e-3f) << "almost half a period";
    EXPECT_NEAR(1.0f, alphaAt(500), 1e-5f) << "one period of 0.5 s";
    // 1625 ms is three periods and 125 ms, the same point as the second check, so the flash is
    // still running.
    EXPECT_NEAR(0.5f, alphaAt(1625), 1.0f / 255.0f);
    // 2250 ms is four and a half periods, where a flash still running would be at its darkest;
    // full alpha therefore proves it has ended.
    EXPECT_NEAR(1.0f, alphaAt(2250), 1e-5f) << "after 2 s the highlight stays";
    SetDvar("hud_flash_period_offhand", "0");
    EXPECT_NEAR(1.0f, alphaAt(125), 1e-5f) << "a period of 0 turns the flash off";

    Draws().Clear();
    float colour[4] = {1, 1, 1, 1};
    // The time still stands at 125 ms with the flash off, so a highlight drawn here would be at
    // full alpha; no draw means the item itself declined.
    CG_OwnerDraw(0, nullptr, 0, 0, 10, 10, 1, 1, 110, 0, colour, &m_highlight);
    EXPECT_TRUE(Draws().Draws().empty()) << "the tactical slot is not the selection's";
}

} // namespace
