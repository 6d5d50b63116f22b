// HUD element drawing: sort order, the passes, who may see an element, clocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cgame_mp/cg_hudelem.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "game/g_hudelem.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/rb_text.h"
#include "qcommon/dvar.h"
#include "cgame_mp/cg_local_mp.h"
#include "hud_fixture.h"
#include "support/loc_test_support.h"
#include "support/unlockables_tables.h"
#include "support/string_table_builder.h"
#include "ui/ui_menus.h"

namespace {

// Puts HUD elements into the snapshot's player state, draws them through CG_Draw2dHudElems or
// CG_DrawHudElem, and checks what the recorder or the renderer's command list received. Add fills
// a slot with a text element and Texts reads the drawn strings back in order. Time comes from
// Cg().time, which a test sets before it draws. The recorder gathers draws until it is cleared, so
// a test that draws more than once clears it in between or counts on the sum.
class HudElemDrawTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        SetLocalized(1, "first");
        SetLocalized(2, "second");
        SetLocalized(3, "third");
        // This text opens a key-binding directive and never closes it, so laying it out raises a
        // drop error.
        SetLocalized(4, "broken [{");
    }
    // Overwrites the whole slot with Elem's defaults (opaque white, no window) before setting the
    // arguments, so nothing from an earlier use stays. The reference points into the snapshot:
    // changes made through it count for the next draw.
    hudelem_t &Add(int slot, int text, float sort, uint32_t flags = 0)
    {
        hudelem_t &elem = Snap().ps.hud.current[slot];
        elem = Elem(HE_TYPE_TEXT);
        elem.text = static_cast<uint16_t>(text);
        elem.sort = sort;
        elem.flags = flags;
        return elem;
    }
    // Leaves out pictures and keeps the order of recording, which is what the sort-order test
    // compares.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const RecordedDraw &draw : Draws().Draws()) {
            if (draw.kind == CL_DRAW_TEXT)
                texts.push_back(draw.text);
        }
        return texts;
    }
};

TEST_F(HudElemDrawTest, ElementsDrawInSortOrderInTheirOwnPass)
{
    // The sort keys run across both arrays: -1 from slot 1, 2 from the archival element, 5 from
    // slot 0. The foreground element shares the text "second", so if it leaked into the first pass
    // the list would have a fourth entry.
    Add(0, 3, 5.0f);
    Add(1, 1, -1.0f);
    Snap().ps.hud.archival[0] = Elem(HE_TYPE_TEXT);
    Snap().ps.hud.archival[0].text = 2;
    Snap().ps.hud.archival[0].sort = 2.0f;
    Add(2, 2, 9.0f, HUDELEM_FLAG_FOREGROUND);
    CG_Draw2dHudElems(0, false);
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), Texts());
    Draws().Clear();
    CG_Draw2dHudElems(0, true);
    EXPECT_EQ((std::vector<std::string>{"second"}), Texts()) << "only the foreground element";
}

// The element list leaves window elements to whoever draws the window; drawn, they lay out there.
TEST_F(HudElemDrawTest, AnElementInAUI3DWindowLaysOutInTheWindowsPlacement)
{
    // The window's placement belongs to the renderer and outlives the test, so it is saved here
    // and put back before the results are checked.
    GfxUI3DTextureWindow *window = R_UI3D_GetTextureWindow(2);
    const ScreenPlacement saved = window->scrPlace;
    R_UI3D_InitScreenPlacement(&window->scrPlace, 320.0f, 240.0f);
    UiContext *dc = UI_GetContext(0);
    const ScreenPlacement *contextPlacement = dc->placement;
    hudelem_t &elem = Add(0, 1, 0.0f);
    elem.x = 100.0f;
    elem.y = 60.0f;
    struct Placed {
        float x, y, yScale;
    };
    // Draws this one element directly, outside the list. The lambda returns a value, so it cannot
    // use ASSERT, which returns without one; a missing text is reported with ADD_FAILURE and an
    // empty result.
    auto drawn = [&](uint8_t ui3dWindow) {
        elem.ui3dWindow = ui3dWindow;
        Draws().Clear();
        CG_DrawHudElem(&elem, 0);
        EXPECT_EQ(dc->placement, contextPlacement) << "the context's placement comes back";
        for (const RecordedDraw &draw : Draws().Draws()) {
            if (draw.kind == CL_DRAW_TEXT)
                return Placed{draw.x, draw.y, draw.yScale};
        }
        ADD_FAILURE() << "no text drawn";
        return Placed{};
    };
    // 255 is the value Elem gives an element that belongs to no window, so this is the ordinary
    // view to compare with.
    const Placed view = drawn(255);
    const Placed inWindow = drawn(2);
    window->scrPlace = saved;
    // The window is 320 wide against a virtual width of 640, so x = 100 lands at 100 * 320 / 640 =
    // 50.
    EXPECT_FLOAT_EQ(50.0f, inWindow.x) << "half the virtual screen's width across";
    // Dividing by the view's vertical scale takes the text scale back to virtual units; 240 / 480
    // = 0.5 then brings it to the window.
    EXPECT_FLOAT_EQ(view.yScale * 0.5f / ScrPlace_GetView(0)->virtualToRealScale[1], inWindow.yScale);
    EXPECT_LT(inWindow.y, view.y);
}

TEST_F(HudElemDrawTest, TheDeadAndTheKillcamSeeOnlyWhatTheyMay)
{
    Add(0, 1, 0.0f);
    Add(1, 2, 1.0f, HUDELEM_FLAG_HIDE_WHEN_DEAD);
    Add(2, 3, 2.0f, HUDELEM_FLAG_HIDE_IN_KILLCAM);
    struct Case {
        int pmType;
        std::vector<std::string> texts;
    };
    // Each flag acts alone: type 10 hides only the element marked for the dead, type 5 only the
    // one marked for the kill camera.
    const Case cases[] = {
        {0, {"first", "second", "third"}},
        {10, {"first", "third"}},
        {5, {"first", "second"}}, // a spectator counts as the kill camera
    };
    for (const Case &c : cases) {
        Snap().ps.pm_type = c.pmType;
        Draws().Clear();
        CG_Draw2dHudElems(0, false);
        EXPECT_EQ(c.texts, Texts()) << c.pmType;
    }
}

TEST_F(HudElemDrawTest, AFadedOutElementIsNotLaidOutButAVisibleFaultDrops)
{
    // Since this text drops once it is laid out, an empty error at alpha 0 proves that the element
    // is skipped before layout.
    hudelem_t &broken = Add(0, 4, 0.0f);
    broken.color.a = 0;
    EXPECT_EQ("", DropError([&] { CG_Draw2dHudElems(0, false); }));
    EXPECT_TRUE(Texts().empty());
    broken.color.a = 255;
    const ScreenPlacement *contextPlacement = UI_GetContext(0)->placement;
    EXPECT_EQ("No end token to match begin token in string 'broken [{'",
              DropError([&] { CG_Draw2dHudElems(0, false); }));
    EXPECT_EQ(contextPlacement, UI_GetContext(0)->placement) << "the drop gives the context its placement back";
    // The element placement must also be the view's again, or later elements would be laid out
    // with whatever the interrupted draw had set.
    EXPECT_EQ(ScrPlace_GetView(0), CG_GetHudElemPlacement(0));
}

TEST_F(HudElemDrawTest, AClockNeedleTurnsOnceAPerDuration)
{
    // The config string holds only the face's name. The needle is found by adding a suffix,
    // "hud_clock" + "needle", so both materials must be linked.
    SetConfigString(CS_HUDELEM_SERVER_MATERIALS + 7, "hud_clock");
    LinkMaterial("hud_clock");
    LinkMaterial("hud_clockneedle");
    hudelem_t &clock = Snap().ps.hud.current[0];
    clock = Elem(HE_TYPE_CLOCK_UP);
    clock.materialIndex = 7;
    // With a square face, a quarter turn about the centre lays the needle's quad over the same
    // box, so its corners can be compared with the face's.
    clock.width = 64;
    clock.height = 64;
    clock.duration = 60000;
    // Elapsed time is 20000 - 5000 = 15000 of 60000 ms, a quarter of a turn.
    clock.time = 5000;
    Cg().time = 20000;
    ASSERT_NE(nullptr, CG_HudElemServerMaterial(7, ""));
    ASSERT_NE(nullptr, CG_HudElemServerMaterial(7, "needle"));
    CG_Draw2dHudElems(0, false);
    // The face has to be drawn first so that the needle lies on top of it.
    ASSERT_EQ(2u, Draws().Draws().size());
    EXPECT_EQ(CL_DRAW_STRETCH_PIC, Draws().Draws()[0].kind);
    const RecordedDraw &needle = Draws().Draws()[1];
    ASSERT_EQ(CL_DRAW_QUAD_PIC, needle.kind);
    const RecordedDraw &face = Draws().Draws()[0];
    // A quarter turn: the needle picture's top-left corner lies at the face's top right.
    EXPECT_NEAR(face.x + face.w, needle.quad[0][0], 1e-3f);
    EXPECT_NEAR(face.y, needle.quad[0][1], 1e-3f);
}

// Each text effect flag picks its text command (redact over decode over typewriter, else the pulse
// form, whose effect starts only with a birth time); two players on one screen squash a plain
// picture to half its height and widen a 45-pixel one about its centre.
TEST_F(HudElemDrawTest, EffectFlagsPickTheirTextCommandsAndDualPlaySquashesPictures)
{
    RendererFrameScope frame;
    // The scope opens a fresh frame on the list; the recorder reads from its start.
    Draws().Clear();
    Cg().time = 1000;
    // The first two entries set two flags at once to show which one wins; expected holds the
    // matching effect bit for each entry.
    const uint32_t flags[] = {HUDELEM_FLAG_REDACT | HUDELEM_FLAG_DECODE, HUDELEM_FLAG_DECODE | HUDELEM_FLAG_TYPEWRITER,
                              HUDELEM_FLAG_TYPEWRITER, 0};
    const int expected[] = {TEXT_RENDERFLAG_FX_REDACT, TEXT_RENDERFLAG_FX_SCRAMBLE,
                            TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR, 0};
    // The mask leaves out other render flags, so only the choice of effect is compared.
    constexpr int kEffects = TEXT_RENDERFLAG_FX_REDACT | TEXT_RENDERFLAG_FX_SCRAMBLE |
                             TEXT_RENDERFLAG_FX_TYPEWRITER_CURSOR;
    for (int i = 0; i < 4; ++i) {
        hudelem_t &elem = Add(0, 1, 0.0f, flags[i]);
        elem.fxBirthTime = 1;
        elem.fxLetterTime = 50;
        CG_Draw2dHudElems(0, false);
        // Commands pile up over the loop, so the newest is the last one. Its data follows the
        // header directly, hence the + 1; back() needs the list to be non-empty.
        const auto cmds = RendererTest_CommandsFrom(0);
        ASSERT_FALSE(cmds.empty()) << i;
        const auto *text = reinterpret_cast<const GfxCmdDrawText2D *>(cmds.back() + 1);
        EXPECT_EQ(expected[i], text->renderFlags & kEffects) << i;
    }
    EXPECT_EQ((std::vector<std::string>{"first", "first", "first", "first"}), Texts());

    Snap().ps.hud.current[0] = {};
    SetConfigString(CS_HUDELEM_SERVER_MATERIALS + 7, "hud_square");
    LinkMaterial("hud_square");
    hudelem_t &picture = Snap().ps.hud.current[0];
    picture = Elem(HE_TYPE_MATERIAL);
    picture.materialIndex = 7;
    const bool dualPlay = Dvar_GetBool(r_dualPlayActive);
    Dvar_SetBool(r_dualPlayActive, true);
    Draws().Clear();
    for (int size : {64, 45}) {
        picture.width = static_cast<int16_t>(size);
        picture.height = static_cast<int16_t>(size);
        CG_Draw2dHudElems(0, false);
    }
    // Restored ahead of the ASSERT below, which would leave the test at once on failure.
    Dvar_SetBool(r_dualPlayActive, dualPlay);
    ASSERT_EQ(2u, Draws().Draws().size());
    const RecordedDraw &squashed = Draws().Draws()[0];
    const RecordedDraw &widened = Draws().Draws()[1];
    EXPECT_FLOAT_EQ(squashed.w * 0.5f, squashed.h) << "half the height of a square";
    EXPECT_FLOAT_EQ(widened.w, widened.h * 2.0f) << "twice the width";
}

TEST_F(HudElemDrawTest, PulseTextSoundsKeepTheirTimeInTheElementsSlot)
{
    CgHudGlobals *hud = CG_GetHudGlobals(0);
    struct Case {
        int soundID;
        int time;
        int recorded; // the slot's time after the draw, -1: no slot
    };
    // The first letter appears at birth + one letter time; "first" types for 250 ms.
    const Case cases[] = {{3, 1100, 1100}, {31, 1100, 1100}, {32, 1100, -1}, {255, 1100, -1}};
    for (const Case &c : cases) {
        std::memset(hud->pulseSoundTimes, 0, sizeof(hud->pulseSoundTimes));
        hudelem_t &elem = Add(0, 1, 0.0f);
        elem.fxBirthTime = 1000;
        elem.fxLetterTime = 50;
        elem.fxDecayStartTime = 5000;
        elem.soundID = static_cast<uint8_t>(c.soundID);
        Cg().time = c.time;
        CG_Draw2dHudElems(0, false);
        // For IDs 32 and 255 no slot matches, so the -1 is never compared and every slot must
        // still be 0.
        for (int slot = 0; slot < CG_HUD_PULSE_SOUND_SLOTS; ++slot)
            EXPECT_EQ(slot == c.soundID ? c.recorded : 0, hud->pulseSoundTimes[slot]) << c.soundID << " " << slot;
    }
}

// The perks panel: collections whose perks the player holds, by specialty slot from the bottom,
// at most two a slot (icons side by side, both names in one text); a collection the player lacks
// one perk of, and a third of one slot, are left out.
TEST_F(HudElemDrawTest, ThePerksPanelShowsTheHeldCollectionsBySlot)
{
    UnlockablesTables tables;
    tables.Attachments({{1, "top", "acog", ""}});
    tables.UnlockMapping({});
    tables.GunLevels({});
    tables.ClanTagFeatures({});
    // The bar in row 3 joins two perks that must both be held. Row 0 is a weapon, which leaves the
    // four specialty collections asserted below.
    tables.Stats({
        {0, "weapon_null", "weapon_null", "weapon_smg", "primary", "", ""},
        {1, "FAST_HANDS", "specialty_fastweaponswitch", "specialty", "specialty1", "", ""},
        {2, "ARMOR", "specialty_armorvest", "specialty", "specialty1", "", ""},
        {3, "LIGHTWEIGHT", "specialty_fallheight|specialty_movefaster", "specialty", "specialty2", "", ""},
        {4, "THIRD", "specialty_bulletflinch", "specialty", "specialty1", "", ""},
    });
    UnlockablesTables_UseFastFiles();
    BG_UnlockablesInit();
    ASSERT_EQ(4, BG_UnlockablesGetSpecialtyCollectionCount());
    LocTest_LinkLocalize("MPUI_X_SLASH_Y", "&&1 / &&2");
    // The held perks go into the predicted player state, while the panel element itself sits in
    // the snapshot.
    player_state_t &ps = Cg().predictedPlayerState;
    const char *held[] = {"specialty_fastweaponswitch", "specialty_armorvest", "specialty_fallheight",
                          "specialty_bulletflinch"};
    for (const char *perk : held) {
        const int index = BG_GetPerkIndexForName(perk);
        ASSERT_NE(PERK_NONE, index) << perk;
        // The perks are a bit set with 32 to a word: index 37 would be bit 5 of word 1.
        ps.perks[index / 32] |= 1u << (index % 32);
    }
    hudelem_t &panel = Snap().ps.hud.current[0];
    panel = Elem(HE_TYPE_PERKS);
    panel.width = 32;
    panel.height = 32;
    CG_Draw2dHudElems(0, false);
    // THIRD is held too, but comes after two others in the same slot.
    EXPECT_EQ((std::vector<std::string>{"FAST_HANDS / ARMOR"}), Texts()) << "slot 2's collection lacks a perk";
    // The item list and the table and asset registries outlive this test, while the tables object
    // ends with it, so what they took from it is cleared here.
    std::memset(&s_unlockableItems, 0, sizeof(s_unlockableItems));
    StringTableTest_ForgetTables();
    LocTest_ForgetAssets();
}

} // namespace
