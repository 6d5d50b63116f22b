// The menu runtime: draw helpers, painting, input and focus, list boxes and their feeders, value
// items, the frame's transitions and the menu console commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cgame/cg_main.h"
#include "client/cl_field.h"
#include "client/cl_keys.h"
#include "client/cl_scrplace.h"
#include "client/cl_usercmd.h"
#include "client/cl_keyevents.h"
#include "client/cl_uivisibility.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_menu_state.h"
#include "game/g_gamerprofile.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_text.h"
#include "gfx_d3d/rb_ui3d.h"
#include "qcommon/cmd.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "stringed/stringed_hooks.h"
#include "support/engine_env.h"
#include "support/asset_registry_reset.h"
#include "support/files_test_support.h"
#include "support/gamerprofile_ddl.h"
#include "support/gametype_settings_ddl.h"
#include "support/menu_fixtures.h"
#include "support/ui_draw_recorder.h"
#include "support/ui_visibility_in_game.h"
#include "ui/ui_active.h"
#include "ui/ui_commands.h"
#include "ui/ui_draw.h"
#include "ui/ui_feeders.h"
#include "ui/ui_frame.h"
#include "ui/ui_gameinfo.h"
#include "ui/ui_input.h"
#include "ui/ui_item_script.h"
#include "ui/ui_listbox.h"
#include "ui/ui_main.h"
#include "ui/ui_menu_data.h"
#include "ui/ui_menu_parse.h"
#include "ui/ui_menus.h"
#include "ui/ui_paint.h"
#include "ui/ui_text.h"
#include "ui/ui_values.h"

namespace {

// Opaque white, shared by the draw helper tests as the colour they hand over. The framed style
// test also compares a recorded draw with it byte for byte, so the four floats must be exactly 1.
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Fixture for driving menus without a window. Load turns menu text into registered MenuDef
// objects, the tests open them in uiInfoArray, Frame moves a test clock and paints, and the
// resulting draws are read back from m_draws. Commands run through RunWithItem, keys through Key
// and pointer moves through MoveMouse, all for local client 0. uiInfoArray and the dvars are
// process-wide, so a test that changes more of them than TearDown covers has to put the values
// back itself.
class UiRuntime : public ::testing::Test {
protected:
    // The environment comes first because the commands and dvars registered after it need a
    // running engine. The two dvars are set as well as registered, so a value left by an earlier
    // test cannot switch painting off or change the speed of transitions. The cursor starts
    // active; tests that drive a menu by keys alone clear cursorActive again.
    void SetUp() override
    {
        m_env.SetUp();
        UI_AddMenuCommands();
        Dvar_RegisterBool("ui_drawOldUI", true, 0, "Draw the old UI");
        Dvar_RegisterFloat("ui_animSpeedScale", 1.0f, 0.001f, 1000.0f, 0, "Scales the UI animation speed.");
        SetDvar("ui_drawOldUI", "1");
        SetDvar("ui_animSpeedScale", "1");
        uiInfoArray.cursorActive = 1;
    }
    void TearDown() override
    {
        // Both dvars go back to 1 here and not in the tests, because a failed ASSERT leaves a test
        // body at once and would skip a reset written at its end. The environment is torn down
        // last, in the reverse order of SetUp.
        SetDvar("ui_drawOldUI", "1");
        SetDvar("ui_animSpeedScale", "1");
        UI_RemoveMenuCommands();
        m_env.TearDown();
    }

    static void SetDvar(const char *name, const char *value) { Dvar_SetFromStringByName(name, value); }
    // The dvar's value as display text, so numbers are compared as strings: a slider moved to its
    // top reads "10". A dvar that does not exist gives the same empty string as one set to
    // nothing, so an expected "" does not prove that the dvar was registered.
    static std::string DvarText(const char *name)
    {
        const dvar_t *dvar = Dvar_FindByName(name);
        return dvar ? Dvar_DisplayableValue(dvar) : "";
    }
    // Parses and registers the menus; the first one.
    MenuDef *Load(const std::string &text)
    {
        // A failed parse or a list without menus gives null, which callers must check before they
        // use an item. The whole list is registered although just its first menu is returned.
        // Nothing is opened yet: a test that needs the menu on the stack opens it by name
        // afterwards.
        MenuList *list = m_env.Parse(text);
        if (!list || list->menuCount < 1)
            return nullptr;
        Menus_AddList(0, &uiInfoArray, list, 0);
        return list->menus[0];
    }
    static ItemDef *Item(MenuDef *menu, int index) { return menu->items[index]; }
    // An open menu of one edit field over the dvar "rt_edit", keyed without the mouse.
    MenuDef *OpenEditMenu()
    {
        MenuDef *menu = Load("menuDef { name edit rect 0 0 640 480 "
                             "itemDef { type 5 visible 1 rect 0 0 200 20 dvar rt_edit } }");
        if (menu)
            Menus_OpenByNameImmediate(0, &uiInfoArray, "edit");
        // Cleared after the menu is opened, and also when loading failed, since callers check the
        // returned pointer only later. With the cursor inactive, the place where an earlier test
        // left the pointer has no say in which item has the focus.
        uiInfoArray.cursorActive = 0;
        return menu;
    }
    static uint32_t Flags(const windowDef &window) { return Window_GetDynamicFlags(0, &window); }
    // A full key stroke: the press and then its release. The release matters for the mouse button,
    // because a press on a scroll arrow starts a capture that lasts until the button comes up.
    // Tests that need a key held call Menu_HandleKey with 1 themselves.
    static void Key(MenuDef *menu, int key)
    {
        Menu_HandleKey(0, &uiInfoArray, menu, key, 1);
        Menu_HandleKey(0, &uiInfoArray, menu, key, 0);
    }
    // The pointer at the real pixel of a virtual point, handed to the menus as the client does.
    static void MoveMouse(float x, float y)
    {
        // The virtual point is turned into real pixels first because UI_MouseEvent takes pixels,
        // as they come from the window. UI_MouseEvent places the cursor and UI_MouseMoved then
        // lets the menus react to it. A failing ASSERT in here leaves just this helper; the
        // calling test records the failure and goes on.
        int realX = 0, realY = 0;
        ASSERT_TRUE(UI_CursorToRealPixels(&uiInfoArray, x, y, &realX, &realY));
        UI_MouseEvent(0, realX, realY);
        UI_MouseMoved(0);
    }
    static void RunWithItem(ItemDef *item, const char *text)
    {
        // Runs console text with the given item as its context, which is how commands such as
        // addToFeeder know the list they work on. The item may be null, and one test passes null
        // on purpose. The cast bridges the two names the UI and the command code use for the item
        // type.
        Cbuf_ExecuteBufferWithItem(0, 0, reinterpret_cast<itemDef *>(item), text);
    }
    // A device change is taken once it has been reported for a while; reporting the device in
    // use first drops a change another test left waiting.
    void UseDevice(int device)
    {
        Com_LocalClient_SetLastInputDevice(0, Com_LocalClient_GetLastInputDevice(0));
        // The first report of the new device starts its waiting time, the clock moves 1000 ms, and
        // the second report is the one that makes the change count. With a single report
        // Com_LocalClient_GetLastInputDevice would still give the old device and the check below
        // would fail.
        Com_LocalClient_SetLastInputDevice(0, device);
        m_clock.Advance(1000);
        Com_LocalClient_SetLastInputDevice(0, device);
        ASSERT_EQ(device, Com_LocalClient_GetLastInputDevice(0));
    }
    // Moves the clock before painting, so transitions see the new time in the same call; an
    // advance of 0 paints again at the present moment. The recorder is not cleared here. A test
    // that counts the draws of one frame has to call m_draws.Clear() first, or it also counts
    // those of earlier frames.
    void Frame(int advance)
    {
        m_clock.Advance(advance);
        Menu_PaintAll(0, &uiInfoArray);
    }
    // A menu with a script-filled list of the given capacity and visible rows of 20 units.
    MenuDef *LoadDynamicList(int maxRows, int height, const char *extra = "")
    {
        // The item name is the one the feeder commands search for, so it must stay
        // "dynamic_menu_feeder". Rows are 20 units high, and the list height decides how many
        // show: 210 gives 10 rows and 130 gives 6. The words in extra land inside the itemDef
        // ahead of the rows block. Of the four columns the last one, index 3, takes the first text
        // argument of addToFeeder.
        const std::string text = std::string("menuDef { name lists rect 0 0 640 480 itemDef { name dynamic_menu_feeder "
                                             "type 4 feeder 54 visible 1 rect 100 100 200 ") +
                                 std::to_string(height) +
                                 " elementheight 20 elementwidth 200 " + extra +
                                 " menuItemsDef { maxRows " + std::to_string(maxRows) +
                                 " menuColDef { type 0 rect 0 0 10 20 maxChars 8 }"
                                 " menuColDef { type 0 rect 0 0 10 20 maxChars 8 }"
                                 " menuColDef { type 0 rect 0 0 10 20 maxChars 8 }"
                                 " menuColDef { type 0 rect 0 0 100 20 maxChars 16 } } } }";
        return Load(text);
    }
    // An open menu at (100, 50) by its "exp rect" X and Y, of one filled item "box" with the given
    // keywords; the menu's alignment words follow its rectangle.
    MenuDef *OpenAtExpressions(const char *name, const char *alignment, const char *itemKeywords)
    {
        // The menu's rectangle in the text is at 0, 0, so a position other than that can come just
        // from the two expressions. The alignment words are appended straight after the
        // rectangle's numbers: "2 1" makes "rect 0 0 200 200 2 1". The item gets a white
        // background so that its place can be read from the recorded fills.
        MenuDef *menu = Load(std::string("menuDef { name ") + name + " rect 0 0 200 200 " + alignment +
                             " exp rect X ( 100 ) exp rect Y ( 50 ) itemDef { name box type 1 visible 1 style 1 "
                             "backcolor 1 1 1 1 " + itemKeywords + " } }");
        if (menu)
            Menus_OpenByNameImmediate(0, &uiInfoArray, name);
        return menu;
    }
    static void FillRows(ItemDef *list, int rows)
    {
        // Row i gets the event name "ev" plus i and the text "row" plus i, so row 2 holds ev2 and
        // row2. The commands append to what the list already holds, and rows beyond its maxRows
        // are refused with a message, so a test that wants an exact count clears the list first
        // and stays within its capacity.
        for (int i = 0; i < rows; ++i)
            RunWithItem(list, ("addToFeeder ev" + std::to_string(i) + " row" + std::to_string(i) + "\n").c_str());
    }

    // Declared ahead of the recorder and the environment, so the test clock is in place before
    // they are built and is destroyed after them. Time stands still at 10000 ms until a test
    // advances it, which makes the limits checked in milliseconds exact.
    EngineTestClock m_clock{10000};
    UiDrawRecorder m_draws;
    MenuTestEnv m_env;
};

TEST_F(UiRuntime, DrawHelpersMirrorEdgesAndBorderedFills)
{
    const ScreenPlacement *placement = ScrPlace_GetContextView(0);
    // A negative width asks for a mirrored picture. The draw keeps x at 30 and takes the positive
    // width 64, while the texture edges swap, so s runs from 1 on the left to 0 on the right and t
    // stays as it was.
    UI_DrawHandlePic(placement, 30.0f, 40.0f, -64.0f, 32.0f, 0, 0, kWhite, UiDrawRecorder::White());
    ASSERT_EQ(1u, m_draws.Draws().size());
    const RecordedDraw &pic = m_draws.Draws()[0];
    EXPECT_EQ(30.0f, pic.x);
    EXPECT_EQ(64.0f, pic.w);
    EXPECT_EQ(1.0f, pic.s0);
    EXPECT_EQ(0.0f, pic.s1);
    EXPECT_EQ(0.0f, pic.t0);

    m_draws.Clear();
    // Four strips make the frame, in the order top, bottom, left, right. With thickness 3 on a 100
    // by 50 rectangle at 10, 20 the bottom strip is at 20 + 50 - 3 = 67 and the right one at 10 +
    // 100 - 3 = 107. The sides start at 23 and are 50 - 6 = 44 high, so no corner is painted
    // twice.
    UI_DrawRect(placement, 10.0f, 20.0f, 100.0f, 50.0f, 0, 0, 3.0f, kWhite);
    ASSERT_EQ(4u, m_draws.Draws().size());
    EXPECT_EQ(20.0f, m_draws.Draws()[0].y);
    EXPECT_EQ(67.0f, m_draws.Draws()[1].y);
    for (int side = 2; side < 4; ++side) {
        EXPECT_EQ(23.0f, m_draws.Draws()[side].y) << side;
        EXPECT_EQ(44.0f, m_draws.Draws()[side].h) << "side edges are h - 2t high";
        EXPECT_EQ(3.0f, m_draws.Draws()[side].w);
    }
    EXPECT_EQ(107.0f, m_draws.Draws()[3].x);

    m_draws.Clear();
    windowDef window{};
    window.rect = {10.0f, 20.0f, 100.0f, 50.0f, 0, 0};
    window.style = 1;
    window.border = 1;
    window.borderSize = 2.0f;
    window.backColor[3] = window.borderColor[3] = 1.0f;
    // The fill is drawn first and the border over it. The fill moves in by the border size, 10 + 2
    // = 12, and loses the border size and one more unit in each direction: 100 - 3 = 97 wide and
    // 50 - 3 = 47 high.
    Window_Paint(&uiInfoArray, &window, 0.0f, 0.0f, 1.0f, 0, 0, nullptr);
    ASSERT_EQ(5u, m_draws.Draws().size()) << "the fill and four border edges";
    EXPECT_EQ(12.0f, m_draws.Draws()[0].x);
    EXPECT_EQ(97.0f, m_draws.Draws()[0].w);
    EXPECT_EQ(47.0f, m_draws.Draws()[0].h);

    // Key-binding tokens must close.
    m_draws.Clear();
    // The text is drawn in pieces around the key token, so "press " is a draw of its own and comes
    // first. Positions are rounded to the nearest whole pixel: 1.4 becomes 1 and 2.6 becomes 3.
    UI_DrawText(placement, "press [{+attack}] now", 64, nullptr, 1.4f, 2.6f, 0, 0, 0.5f, kWhite, 0, 0);
    ASSERT_EQ(1, m_draws.CountText("press "));
    EXPECT_EQ(1.0f, m_draws.Draws()[0].x) << "whole pixels";
    EXPECT_EQ(3.0f, m_draws.Draws()[0].y);
    FilesPrintCapture prints;
    // An opened token without its end raises an engine error instead of drawing the rest as plain
    // text. FilesRaises turns that error into a result, so the test can go on and look at the
    // printed message, which quotes the full string.
    EXPECT_TRUE(FilesRaises([&] { UI_DrawText(placement, "press [{+attack", 64, nullptr, 0, 0, 0, 0, 0.5f, kWhite, 0, 0); }));
    EXPECT_TRUE(prints.Saw("No end token to match begin token in string 'press [{+attack'")) << prints.Text();

    // Without the white material nothing is drawn.
    m_draws.Clear();
    g_uiAssets.whiteMaterial = nullptr;
    UI_FillRect(placement, 0.0f, 0.0f, 10.0f, 10.0f, 0, 0, kWhite);
    EXPECT_TRUE(m_draws.Draws().empty());
}

// Styles 10 and 11 draw the background as a framed picture with the "frame" values: the border
// size, the texture border and the sides (all of them when none is named).
TEST_F(UiRuntime, FramedStylesDrawTheBackgroundWithItsFrame)
{
    // The numbers after "frame" are the border size, the texture border and then the sides. The
    // first item names sides 1 and 8, the second names none, so the two items differ in everything
    // the draw has to carry over.
    MenuDef *menu = Load("menuDef { name m rect 0 0 640 480 "
                         "itemDef { style 10 visible 1 rect 10 20 100 50 frame 4 0.25 1 8 } "
                         "itemDef { style 11 visible 1 rect 10 20 100 50 frame 6 0.5 } }");
    ASSERT_TRUE(menu);
    const float back[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    struct Case {
        float size, value;
        int flags;
        const float *colour;
    };
    // Sides 1 and 8 are combined to the flags value 9, and an empty list of sides becomes 0xFF,
    // all bits set. The colour differs by style: style 10 draws the picture in plain white
    // although the window has a back colour, style 11 tints it with that back colour.
    const Case cases[] = {{4.0f, 0.25f, 9, kWhite}, {6.0f, 0.5f, 0xFF, back}};
    for (int i = 0; i < 2; ++i) {
        windowDef &window = Item(menu, i)->window;
        std::memcpy(window.backColor, back, sizeof(back));
        m_draws.Clear();
        Window_Paint(&uiInfoArray, &window, 0.0f, 0.0f, 1.0f, 0, 0, nullptr);
        EXPECT_TRUE(m_draws.Draws().empty()) << "no background, nothing drawn";

        window.background = const_cast<Material *>(UiDrawRecorder::White());
        Window_Paint(&uiInfoArray, &window, 0.0f, 0.0f, 1.0f, 0, 0, nullptr);
        ASSERT_EQ(1u, m_draws.Draws().size()) << i;
        const RecordedDraw &draw = m_draws.Draws()[0];
        EXPECT_EQ(CL_DRAW_SIZED_PIC, draw.kind);
        EXPECT_EQ(10.0f, draw.x);
        EXPECT_EQ(20.0f, draw.y);
        EXPECT_EQ(100.0f, draw.w);
        EXPECT_EQ(50.0f, draw.h);
        EXPECT_EQ(cases[i].size, draw.sizeX) << i;
        EXPECT_EQ(cases[i].size, draw.sizeY) << i;
        EXPECT_EQ(cases[i].value, draw.extra) << i;
        EXPECT_EQ(cases[i].flags, draw.flags) << i;
        EXPECT_EQ(0, std::memcmp(cases[i].colour, draw.colour, sizeof(draw.colour))) << i;
        EXPECT_EQ(UiDrawRecorder::White(), draw.material);
    }
}

// The placed rectangle is the client's white fill over the mapped rectangle; nothing before the
// client has its white material.
TEST_F(UiRuntime, PlacedRectangleFillsInTheClientsWhite)
{
    Material *const kept = cls.whiteMaterial;
    ScreenPlacement placement = *ScrPlace_GetContextView(0);
    // Two unequal scales show which axis is scaled. Across, NOSCALE leaves x at 10 and the width
    // at 30 although the scale is 2. Down, the scale applies, so the height of 40 becomes 40 * 3 =
    // 120.
    placement.virtualToRealScale[0] = 2.0f;
    placement.virtualToRealScale[1] = 3.0f;
    cls.whiteMaterial = nullptr;
    UI_DrawRectPlacement(&placement, 10.0f, 20.0f, 30.0f, 40.0f, SCRPLACE_ALIGN_NOSCALE, SCRPLACE_ALIGN_LEFT, kWhite);
    EXPECT_TRUE(m_draws.Draws().empty());

    cls.whiteMaterial = const_cast<Material *>(UiDrawRecorder::White());
    UI_DrawRectPlacement(&placement, 10.0f, 20.0f, 30.0f, 40.0f, SCRPLACE_ALIGN_NOSCALE, SCRPLACE_ALIGN_LEFT, kWhite);
    // Put back before the ASSERT on the number of fills. If that ASSERT fails the test body ends
    // there, and the client would be left with the recorder's material for the tests that follow.
    cls.whiteMaterial = kept;
    const std::vector<RecordedDraw> fills = m_draws.Fills();
    ASSERT_EQ(1u, fills.size());
    EXPECT_EQ(10.0f, fills[0].x);
    EXPECT_EQ(30.0f, fills[0].w);
    EXPECT_EQ(ScrPlace_ApplyY(&placement, 20.0f, SCRPLACE_ALIGN_LEFT), fills[0].y);
    EXPECT_EQ(120.0f, fills[0].h);
}

TEST_F(UiRuntime, ItemFadeInStopsAtTheClamp)
{
    MenuDef *menu = Load("menuDef { name m rect 0 0 640 480 fadeClamp 0.8 fadeCycle 50 fadeInAmount 0.1 "
                         "itemDef { type 1 visible 1 style 1 background white rect 0 0 10 10 text \"x\" } }");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    item->window.background = const_cast<Material *>(UiDrawRecorder::White());
    item->window.backColor[3] = 0.5f;
    Window_AddDynamicFlags(0, &item->window, WF_FADINGIN);
    for (int frame = 0; frame < 6; ++frame) {
        // Moves the UI clock by 51 ms, just over the fade cycle of 50, so each paint is due for a
        // fade step. From 0.5 in steps of 0.1 the alpha needs three steps to reach the clamp of
        // 0.8. The paints after those prove that it stays there and that the fading flag is gone.
        uiInfoArray.realTime += 51;
        Window_Paint(&uiInfoArray, &item->window, menu->fadeAmount, menu->fadeInAmount, menu->fadeClamp,
                     menu->fadeCycle, item->type, item);
    }
    EXPECT_FLOAT_EQ(0.8f, item->window.backColor[3]);
    EXPECT_FALSE(Flags(item->window) & WF_FADINGIN);
}

TEST_F(UiRuntime, FrameDrawsNothingWithoutTheOldUIAndSlidesOpenFromAbove)
{
    // The open slide is given as 400 ms, and the speed scale of 2 set below halves it to 200. The
    // rest position is y 50, and the slide comes from 480 units above it, so the first painted y
    // is 50 - 480 = -430.
    MenuDef *menu = Load("menuDef { name slider rect 100 50 200 100 style 1 backcolor 1 1 1 1 "
                         "openSlideDirection 2 openSlideSpeed 400 }");
    ASSERT_TRUE(menu);
    SetDvar("ui_animSpeedScale", "2");
    // With the old UI switched off a paint must draw nothing and must not move transitions on
    // either. The 300 ms passed here are more than the 200 the slide takes, so a slide that
    // advanced unseen would have lost its flag.
    SetDvar("ui_drawOldUI", "0");
    Menus_OpenByName(0, &uiInfoArray, "slider");
    Frame(300);
    EXPECT_TRUE(m_draws.Draws().empty());
    EXPECT_TRUE(Flags(menu->window) & WF_OPENSLIDE) << "no transition advances";

    SetDvar("ui_drawOldUI", "1");
    // The 300 ms of the frame without painting would otherwise count as slide time and finish it
    // at once. Starting the slide again from the present moment lets the following frames be
    // measured exactly: still running at 199 ms, done at 200.
    menu->slideStartTime = EngineEnv_Now();
    Frame(0);
    ASSERT_EQ(1u, m_draws.Fills().size());
    EXPECT_EQ(50.0f - 480.0f, m_draws.Fills()[0].y) << "starts 480 above its rest position";
    m_draws.Clear();
    Frame(199);
    EXPECT_TRUE(Flags(menu->window) & WF_OPENSLIDE);
    m_draws.Clear();
    Frame(1);
    ASSERT_EQ(1u, m_draws.Fills().size());
    EXPECT_EQ(50.0f, m_draws.Fills()[0].y);
    EXPECT_FALSE(Flags(menu->window) & WF_OPENSLIDE) << "lasts 400 / 2 ms";
    // -1 marks that no slide is running. The start time has to be cleared together with the flag,
    // since the time alone would still describe the finished slide.
    EXPECT_EQ(-1, menu->slideStartTime);
    EXPECT_EQ(50.0f, menu->window.rect.y) << "the menu rests where it was";
}

TEST_F(UiRuntime, CloseFadeAndSlideTakeTheLongerTimeAndLeaveTheStackThen)
{
    // The fade takes 300 ms and the slide 500, and closing lasts as long as the longer one. At 499
    // ms the menu must therefore still be on the stack although its fade ended long before, and
    // one more millisecond removes it within the same paint.
    MenuDef *menu = Load("menuDef { name closing rect 0 0 100 100 closeFadingTime 300 closeSlideSpeed 500 "
                         "closeSlideDirection 0 }");
    ASSERT_TRUE(menu);
    // Opened without transitions, so the close starts from a menu at rest and no open transition
    // shares the time measured below.
    Menus_OpenByNameImmediate(0, &uiInfoArray, "closing");
    Menus_CloseByName(0, &uiInfoArray, "closing");
    ASSERT_TRUE(Menus_IsInStack(&uiInfoArray, menu));
    Frame(499);
    EXPECT_TRUE(Menus_IsInStack(&uiInfoArray, menu));
    Frame(1);
    EXPECT_FALSE(Menus_IsInStack(&uiInfoArray, menu)) << "removed in the frame the transition ended";
    EXPECT_EQ(-1, menu->fadeStartTime);
}

TEST_F(UiRuntime, VisibilityBitShowsAMenu)
{
    MenuDef *menu = Load("menuDef { name bits rect 0 0 10 10 style 1 backcolor 1 1 1 1 visibilityBits bits ( 3 ) }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "bits");
    Frame(10);
    EXPECT_TRUE(m_draws.Draws().empty());
    // A script needs an item to run on, and this one carries nothing but its parent, which is all
    // the visibility command needs here. Position 3 sets the bit 1 << 3, which is the 8 checked on
    // the context.
    ItemDef context{};
    context.parent = menu;
    Item_RunScript(0, &uiInfoArray, &context, "setUIVisibilityBit 3 1");
    EXPECT_EQ(8u, uiInfoArray.visibilityBits);
    // The menu's own bit counts once the client's word is rebuilt from it.
    Frame(10);
    EXPECT_TRUE(m_draws.Fills().empty());
    UiVisibility_RebuildInGame();
    Frame(10);
    EXPECT_EQ(1u, m_draws.Fills().size());
    CL_UpdateUIVisibilityBits(0);

    FilesPrintCapture prints;
    // Positions run from 0 to 63 because the bits are held in 64. A position of 64 or a negative
    // one is refused with its own message and must not reach the shift, whose result would be
    // undefined.
    UI_SetVisibilityBit(0, 64, true);
    UI_SetVisibilityBit(0, -1, true);
    EXPECT_TRUE(prints.Saw("Trying to set a UI visibility bit at position 64 , but max allowed bits are 64"));
    EXPECT_TRUE(prints.Saw("Negative bitShift position given for setting UI visibility bit."));
    // The bits live in the shared UI context and outlast the menu, so the one set by the script is
    // cleared for later tests.
    UI_ClearVisibilityBits(0);
}

TEST_F(UiRuntime, MenusMarkedHiddenDuringTheUIHideOnlyWhileTheClientGameRunsWithTheUIUp)
{
    MenuDef *menu = Load("menuDef { name hud rect 0 0 10 10 hiddenDuringUI }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "hud");
    LocalClientState *client = CL_GetLocalClientState(0);
    const uint32_t savedFlags = client->flags;
    const uint32_t savedCatchers = client->keyCatchers;
    // Both conditions are needed to hide the menu: bit 0x20 in the client's flags and bit 8 in its
    // key catchers. With either one missing the menu stays visible, which the second and third
    // case show. The loop uses EXPECT alone, so the saved values are restored below even when a
    // case fails.
    struct Case {
        uint32_t flags, keyCatchers;
        bool visible;
    } cases[] = {{0x20, 8, false}, {0x20, 0, true}, {0, 8, true}};
    for (const Case &c : cases) {
        client->flags = c.flags;
        client->keyCatchers = c.keyCatchers;
        EXPECT_EQ(c.visible, Menu_IsVisible(0, &uiInfoArray, menu)) << c.flags << " " << c.keyCatchers;
    }
    client->flags = savedFlags;
    client->keyCatchers = savedCatchers;
}

TEST_F(UiRuntime, ClosingAMenuEndsItsItemAnimationsAtTheirTargets)
{
    MenuDef *menu = Load("menuDef { name anim_close rect 0 0 640 480 itemDef { name box type 1 visible 1 "
                         "rect 0 0 10 10 text \"x\" state { name big rect 0 0 40 40 onEnter { setdvar rt_entered 1 } } } }");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    SetDvar("rt_entered", "0");
    Menus_OpenByNameImmediate(0, &uiInfoArray, "anim_close");
    // The animation is to take 1000 ms and the clock is not moved afterwards, so the item can
    // reach its target just by the close itself. Closing has to finish the animation properly: the
    // width jumps from 10 to the state's 40 and the state's onEnter script runs, which sets
    // rt_entered.
    UI_AnimateMenuItems(0, &uiInfoArray, "anim_close", "box", "big", 1000, true);
    ASSERT_TRUE(Item_IsAnimating(item));
    Menus_CloseByName(0, &uiInfoArray, "anim_close");
    EXPECT_FALSE(Item_IsAnimating(item));
    EXPECT_EQ(40.0f, item->window.rect.w);
    EXPECT_EQ("1", DvarText("rt_entered"));
}

TEST_F(UiRuntime, AMenuPaintsIntoItsTextureWindowAndTheWindowIsPoppedAfter)
{
    MenuDef *menu = Load("menuDef { name screen3d rect 0 0 100 100 style 1 backcolor 1 1 1 1 ui3dWindowId 2 }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "screen3d");
    // The window belongs to the renderer and outlives the test, so its command count and the depth
    // of the window stack are compared with their values before the paint and not with fixed
    // numbers.
    GfxUI3DTextureWindow *window = R_UI3D_GetTextureWindow(2);
    const int before = window->drawCommandCount;
    const int depth = R_UI3D_GetWindowStack()->size;
    Frame(10);
    EXPECT_GT(window->drawCommandCount, before) << "the fill is tagged with window 2";
    // The paint pushes the menu's window and has to pop it again. A window left on the stack would
    // also take the draws of whatever is painted next, so the depth must be as before and the
    // context's own placement must be null again.
    EXPECT_EQ(depth, R_UI3D_GetWindowStack()->size);
    EXPECT_EQ(nullptr, uiInfoArray.placement);
    // A window number that names no texture window paints on the screen.
    menu->ui3dWindowId = 40;
    m_draws.Clear();
    Frame(10);
    EXPECT_EQ(1u, m_draws.Fills().size());
    EXPECT_EQ(depth, R_UI3D_GetWindowStack()->size);
}

TEST_F(UiRuntime, LobbyNameColumnsPaintSmallerInLongLanguages)
{
    SEH_InitLanguage();
    const dvar_t *language = Dvar_FindByName("loc_language");
    ASSERT_TRUE(language);
    const int savedLanguage = Dvar_GetInt(language);
    // The list needs no menu or rows: the scale is worked out from the feeder number, the column
    // and the language alone. Column 0 of feeder 74 and column 4 of feeder 83 shrink to 0.85, and
    // only in the listed languages 9 and 13. Another column, another feeder or languages 0 and 8
    // keep the full scale of 1.
    listBoxDef list{};
    const struct {
        float feeder;
        int column, language;
        float scale;
    } cases[] = {
        {74.0f, 0, 9, 0.85f}, {83.0f, 4, 13, 0.85f}, {74.0f, 1, 9, 1.0f}, {83.0f, 0, 8, 1.0f},
        {74.0f, 0, 0, 1.0f},  {60.0f, 0, 9, 1.0f},
    };
    for (const auto &c : cases) {
        list.feeder = c.feeder;
        Dvar_SetInt(language, c.language);
        EXPECT_FLOAT_EQ(c.scale, ListBox_ColumnScale(&list, c.column, 1.0f)) << c.feeder << " " << c.column;
    }
    // The language dvar is shared by the whole process and decides how texts are translated and
    // scaled, so it returns to its earlier value. No ASSERT stands between the first change and
    // this line.
    Dvar_SetInt(language, savedLanguage);
}

TEST_F(UiRuntime, TheMenuListRisesToTheUpperHalfInSplitScreen)
{
    MenuDef *menu = Load("menuDef { name listed rect 0 0 10 10 style 1 backcolor 1 1 1 1 }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "listed");
    if (!Dvar_FindByName("ui_showList"))
        Dvar_RegisterBool("ui_showList", false, 0, "");
    SetDvar("ui_showList", "1");
    // Paints one frame and gives the y of the debug list's heading, found by the start of its text
    // because the rest of the line varies. Without such a line it gives -1, which the later check
    // that the first y is above 0 turns into a clear failure.
    auto listY = [&] {
        m_draws.Clear();
        Frame(10);
        for (const RecordedDraw &draw : m_draws.Draws()) {
            if (draw.kind == CL_DRAW_TEXT && draw.text.rfind("ui_showlist: ", 0) == 0)
                return draw.y;
        }
        return -1.0f;
    };
    uiInfoArray.fps = 60.0f;
    const float alone = listY();
    // The mode is process-wide, so its earlier state is kept and put back. Both the mode and
    // ui_showList are restored before the ASSERT that follows, so a failure there leaves nothing
    // switched on.
    const bool wasSplit = Com_GameMode_IsMode(2);
    Com_GameMode_SetMode(2, true);
    const float split = listY();
    Com_GameMode_SetMode(2, wasSplit);
    SetDvar("ui_showList", "0");
    ASSERT_GT(alone, 0.0f);
    // Only the virtual y changes with the mode, from 400 to 200, while the placement stays the
    // same. The real y must therefore be exactly half of the first one, whatever the scale of the
    // display is.
    EXPECT_FLOAT_EQ(alone * 200.0f / 400.0f, split) << "y 200 in place of 400, in the same placement";
}

TEST_F(UiRuntime, ShaderItemsShowTheMaterialTheirDvarOrExpressionNames)
{
    // Two materials in the asset registry, as a zone would bring them (kept for the process: the
    // renderer may hold on to what it registered).
    static Material materials[2];
    const char *names[2] = {"rt_shader_a", "rt_shader_b"};
    for (int i = 0; i < 2; ++i)
        AssetRegistryTest_LinkMaterial(&materials[i], names[i]);
    // The first item takes its picture from the dvar it names, the second from a material
    // expression. Both names are written in a different case from the registered materials, so the
    // lookup has to ignore case. An empty dvar is not looked up as a name: it leaves the item
    // without a background.
    MenuDef *menu = Load("menuDef { name shaders rect 0 0 640 480 "
                         "itemDef { style 5 visible 1 rect 0 0 10 10 dvar rt_shader } "
                         "itemDef { type 2 style 3 visible 1 rect 0 20 10 10 exp material ( \"RT_Shader_B\" ) } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "shaders");
    SetDvar("rt_shader", "RT_SHADER_A");
    Frame(10);
    auto name = [&](int index) {
        const Material *material = Item(menu, index)->window.background;
        return std::string(material ? Material_GetName(material) : "");
    };
    EXPECT_EQ("rt_shader_a", name(0));
    EXPECT_EQ("rt_shader_b", name(1));
    SetDvar("rt_shader", "rt_shader_b");
    Frame(10);
    EXPECT_EQ("rt_shader_b", name(0)) << "follows its dvar";
    SetDvar("rt_shader", "");
    Frame(10);
    EXPECT_EQ(nullptr, Item(menu, 0)->window.background);
    Menus_CloseAll(0, &uiInfoArray);
    // The linked materials are taken out of the registry after the menus have been closed, so no
    // open menu is left showing one of them. The material objects themselves are static and stay
    // valid.
    AssetRegistryTest_Reset();
}

// Buttons used by several tests, which address them by index and by position: a is item 0 at y 0,
// the decoration is item 1 at y 30, b is item 2 at y 60 and c is item 3 at y 90. The point 10, 65
// is thus on b and 10, 95 on c. Each button writes its own letter to rt_action. Moving or
// reordering an item breaks those tests.
const char *const kButtons = "menuDef { name buttons rect 0 0 300 300 onESC { setdvar rt_esc 1 } "
                             "itemDef { name a type 3 visible 1 rect 0 0 50 20 action { setdvar rt_action a } } "
                             "itemDef { name deco type 3 visible 1 decoration rect 0 30 50 20 } "
                             "itemDef { name b type 3 visible 1 rect 0 60 50 20 action { setdvar rt_action b } } "
                             "itemDef { name c type 3 visible 1 rect 0 90 50 20 action { setdvar rt_action c } } }";

TEST_F(UiRuntime, FalseVisibleWhenIsReportedOnlyWithTheScriptDebugDvar)
{
    MenuDef *named = Load("menuDef { name hidden_by_test rect 0 0 10 10 visible when ( 0 ) }");
    MenuDef *unnamed = Load("menuDef { name unnamed_by_test rect 0 0 10 10 visible when ( 0 ) }");
    MenuDef *shown = Load("menuDef { name shown_by_test rect 0 0 10 10 visible when ( 1 ) }");
    ASSERT_TRUE(named && unnamed && shown);
    // The name is removed after loading, because the report has to cope with a menu without one:
    // it says "unnamed" where the name would stand instead of reading a null string.
    unnamed->window.name = nullptr;
    // The menus are not opened, so their visible flag is set by hand. With the flag set, the
    // outcome of Menu_IsVisible rests on the 'visible when' expression, which is what the test is
    // about.
    for (MenuDef *menu : {named, unnamed, shown})
        Window_AddDynamicFlags(0, &menu->window, WF_VISIBLE);
    const dvar_t *debug = Dvar_FindByName("uiscript_debug");
    ASSERT_TRUE(debug);
    // The answer of Menu_IsVisible has to be the same at both levels; the debug dvar adds nothing
    // but the message. The menu whose expression is true must not be mentioned at either level.
    for (const int level : {0, 1}) {
        Dvar_SetInt(debug, level);
        FilesPrintCapture prints;
        EXPECT_FALSE(Menu_IsVisible(0, &uiInfoArray, named));
        EXPECT_FALSE(Menu_IsVisible(0, &uiInfoArray, unnamed));
        EXPECT_TRUE(Menu_IsVisible(0, &uiInfoArray, shown));
        const bool reported = level != 0;
        EXPECT_EQ(reported,
                  prints.Saw("hiding the hidden_by_test menu becuase the 'visible when' expression was false\n"));
        EXPECT_EQ(reported, prints.Saw("hiding the unnamed menu becuase the 'visible when' expression was false\n"));
        EXPECT_FALSE(prints.Saw("shown_by_test"));
    }
    Dvar_SetInt(debug, 0);
}

// A text with an outline colour is drawn with that colour as its glow; an owner-drawn text with a
// text expression is drawn from its text's rectangle, one with a plain text from its window.
TEST_F(UiRuntime, OutlinedTextsGlowAndOwnerDrawnTextsTakeTheirTextRectangle)
{
    MenuDef *menu = Load("menuDef { name looks rect 0 0 640 480 "
                         "itemDef { type 1 visible 1 rect 10 10 100 20 text \"PLAIN\" } "
                         "itemDef { type 1 visible 1 rect 10 40 100 20 text \"OUTLINED\" outlinecolor 1 0 0 1 } "
                         "itemDef { type 18 visible 1 rect 10 70 100 20 ownerdraw 273 textalignx 200 "
                         "exp text ( \"x\" ) } "
                         "itemDef { type 18 visible 1 rect 10 100 100 20 ownerdraw 273 textalignx 200 "
                         "text \"y\" } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "looks");
    // The end of the renderer's command list before the paint. Reading from this point gives the
    // draws of this one frame as the renderer received them, with their render flags, and leaves
    // out what earlier frames queued.
    const int start = ClientDraws_CommandsEnd();
    Frame(10);
    const std::vector<RecordedDraw> draws = ClientDraws_FromCommands(start);
    const RecordedDraw *plain = nullptr, *outlined = nullptr;
    std::vector<const RecordedDraw *> counts;
    for (const RecordedDraw &draw : draws) {
        if (draw.kind != CL_DRAW_TEXT)
            continue;
        if (draw.text == "PLAIN")
            plain = &draw;
        else if (draw.text == "OUTLINED")
            outlined = &draw;
        else
            counts.push_back(&draw);
    }
    ASSERT_TRUE(plain && outlined);
    EXPECT_EQ(0, plain->renderFlags & TEXT_RENDERFLAG_GLOW);
    EXPECT_NE(0, outlined->renderFlags & TEXT_RENDERFLAG_GLOW) << "the outline colour glows";
    ASSERT_EQ(2u, counts.size());
    // The count is drawn just right of the rectangle handed over: the text's at x 210, the
    // window's ending at x 110.
    const RecordedDraw *fromText = counts[0]->y < counts[1]->y ? counts[0] : counts[1];
    const RecordedDraw *fromWindow = fromText == counts[0] ? counts[1] : counts[0];
    const float scale = UI_GetPlacement(&uiInfoArray)->virtualToRealScale[0];
    // The text's rectangle begins at 10 + 200 = 210, while the window ends at 10 + 100 = 110, so
    // the two counts are 100 virtual units apart. Positions in the commands are real pixels, hence
    // the scale, and the check asks for 90 to leave some room for rounding and glyph edges.
    EXPECT_GT(fromText->x, fromWindow->x + 90.0f * scale);
    Menus_CloseAll(0, &uiInfoArray);
}

// A text in the effect font queues its face, glow and shadow settings as script constants ahead of
// its draw; texts in other fonts queue none.
TEST_F(UiRuntime, EffectFontTextsQueueTheirGlowAndShadowConstants)
{
    // The plain item has a glow radius too, so the test shows that the font decides and not the
    // presence of effect settings. The second item gives each effect keyword a different value, so
    // a swapped row or component would be noticed.
    MenuDef *menu = Load("menuDef { name effects rect 0 0 640 480 "
                         "itemDef { type 1 visible 1 rect 10 10 100 20 text \"PLAIN\" textfont 1 glowradius 9 } "
                         "itemDef { type 1 visible 1 rect 10 40 100 20 text \"GLOWING\" textfont 8 "
                         "fontcolor 1 0.5 0.25 1 glowcolor 0.1 0.2 0.3 0.4 shadowcolor 0 0 0.5 0.75 "
                         "fontblur 0.5 glowradius 2 shadowsize 3 shadowoffset 4 -5 } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "effects");
    const int start = ClientDraws_CommandsEnd();
    Frame(10);
    std::vector<const GfxShaderConstantSet *> sets;
    int textsBefore = 0, textsAfter = 0;
    for (const GfxCmdHeader *header : RendererTest_CommandsFrom(start)) {
        // The data of a command follows directly after its header, so header + 1 is the constant
        // set. Texts are counted in two groups, before and after the first set, which proves the
        // order: constants that came after the text they belong to would not affect it.
        if (header->id == RC_CONSTANT_SET)
            sets.push_back(reinterpret_cast<const GfxShaderConstantSet *>(header + 1));
        else if (header->id == RC_DRAW_TEXT_2D)
            ++(sets.empty() ? textsBefore : textsAfter);
    }
    ASSERT_EQ(1u, sets.size()) << "only the effect font's text";
    EXPECT_EQ(1, textsBefore) << "the plain text";
    EXPECT_EQ(1, textsAfter) << "the effect font's text follows its constants";
    const GfxShaderConstantSet &set = *sets[0];
    // The rows in slot order: font colour, glow colour, shadow colour, then blur 0.5 with glow
    // radius 2 and shadow size 3 in one row, the shadow offset 4, -5, and an empty last row.
    // Unused components are 0. The mask 0x3f has its low six bits set, one for each slot.
    const float rows[6][4] = {{1, 0.5f, 0.25f, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0.5f, 0.75f},
                              {0.5f, 2, 3, 0},    {4, -5, 0, 0},             {0, 0, 0, 0}};
    EXPECT_EQ(0x3f, set.usedMask);
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(169 + slot, set.constants[slot]) << "scriptVector" << slot;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rows[slot][i], set.values[slot][i]) << "scriptVector" << slot << "[" << i << "]";
    }
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiRuntime, UiTimeConstantIsQueuedFromTheContextsRealTime)
{
    std::vector<const GfxCmdHeader *> commands;
    {
        RendererFrameScope frame;
        const int start = s_frontEndCmds.usedTotal;
        // 12250 ms is 12.25 seconds, a quarter into the current second. The constant holds the
        // sine and the cosine of that part of a full turn, which are 1 and 0 at a quarter, then
        // the part itself, 0.25, and the whole time in seconds, 12.25. The cosine is compared with
        // a tolerance because a quarter turn has no exact float.
        uiInfoArray.realTime = 12250;
        UI_SetTimeConstant(0);
        commands = RendererTest_CommandsFrom(start);
    }
    ASSERT_FALSE(commands.empty());
    ASSERT_EQ(RC_SET_CUSTOM_CONSTANT, commands.front()->id);
    const auto *constant = reinterpret_cast<const GfxCmdSetCustomConstant *>(commands.front() + 1);
    EXPECT_EQ(25, constant->type);
    EXPECT_FLOAT_EQ(1.0f, constant->vec[0]) << "a quarter turn into the second";
    EXPECT_NEAR(0.0f, constant->vec[1], 1e-6f);
    EXPECT_FLOAT_EQ(0.25f, constant->vec[2]);
    EXPECT_FLOAT_EQ(12.25f, constant->vec[3]);
}

TEST_F(UiRuntime, KeysMoveTheFocusAndRunHandlers)
{
    MenuDef *menu = Load(kButtons);
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "buttons");
    // The point is outside the 300 by 300 menu, so the pointer is over no button and the focus
    // moves by keys alone. The focus is then set on c, the last item, to make the first TAB wrap
    // round.
    MoveMouse(600.0f, 400.0f);
    ASSERT_TRUE(Item_SetFocus(0, &uiInfoArray, Item(menu, 3), 0.0f, 0.0f));
    Key(menu, K_TAB);
    EXPECT_TRUE(Flags(Item(menu, 0)->window) & WF_HASFOCUS) << "TAB on the last item wraps to the first";
    EXPECT_FALSE(Flags(Item(menu, 3)->window) & WF_HASFOCUS);
    Key(menu, K_DOWNARROW);
    EXPECT_TRUE(Flags(Item(menu, 2)->window) & WF_HASFOCUS) << "decorations are skipped";
    Key(menu, K_UPARROW);
    EXPECT_TRUE(Flags(Item(menu, 0)->window) & WF_HASFOCUS);
    Key(menu, K_ENTER);
    EXPECT_EQ("a", DvarText("rt_action"));
    SetDvar("rt_esc", "0");
    Key(menu, K_ESCAPE);
    EXPECT_EQ("1", DvarText("rt_esc"));

    SetDvar("rt_esc", "0");
    ItemDef bindWaiter{};
    // An empty item is enough to stand for a binding that waits for its key. ESCAPE then goes to
    // the binding and not to the menu, so onESC does not run, and the wait is over afterwards,
    // which the null pointer shows.
    UI_SetBindingItem(&bindWaiter);
    Menu_HandleKey(0, &uiInfoArray, menu, K_ESCAPE, 1);
    EXPECT_EQ("0", DvarText("rt_esc")) << "a waiting binding takes the key";
    EXPECT_EQ(nullptr, UI_GetBindingItem());

    // The mouse focuses what it is over and a click runs its action.
    MoveMouse(10.0f, 95.0f);
    EXPECT_TRUE(Flags(Item(menu, 3)->window) & WF_HASFOCUS);
    Key(menu, K_MOUSE1);
    EXPECT_EQ("c", DvarText("rt_action"));
}

// The client's pointer road: a move over an item focuses it and a click runs its action; a
// pointer off the screen leaves the menus alone.
TEST_F(UiRuntime, ThePointerFocusesTheItemItIsOverAndClicksIt)
{
    MenuDef *menu = Load(kButtons);
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "buttons");
    // Nothing has moved the pointer yet.
    uiInfoArray.cursorActive = 0;
    LocalClientState *client = CL_GetLocalClientState(0);
    const uint32_t savedCatchers = client->keyCatchers;
    // The client hands pointer motion to the menus while the UI holds this key catcher. Without
    // the bit the call below would not reach the menus and no item would get the focus.
    client->keyCatchers |= UI_KEYCATCH_UI;
    int realX = 0, realY = 0;
    ASSERT_TRUE(UI_CursorToRealPixels(&uiInfoArray, 10.0f, 95.0f, &realX, &realY));
    EXPECT_EQ(0, IN_MouseEvent(0, realX, realY, 1, 1)) << "the menus take the motion";
    EXPECT_TRUE(Flags(Item(menu, 3)->window) & WF_HASFOCUS);
    SetDvar("rt_action", "");
    Key(menu, K_MOUSE1);
    EXPECT_EQ("c", DvarText("rt_action"));

    ASSERT_TRUE(UI_CursorToRealPixels(&uiInfoArray, 10.0f, 65.0f, &realX, &realY));
    // A negative x is left of the screen. The cursor becomes inactive, but c keeps the focus,
    // because leaving the window is not a move to another item. The same point with a positive x
    // lies on b, so coming back focuses item 2.
    IN_MouseEvent(0, -realX, realY, -1, 0);
    EXPECT_FALSE(uiInfoArray.cursorActive) << "off the screen";
    EXPECT_TRUE(Flags(Item(menu, 3)->window) & WF_HASFOCUS) << "a pointer off the screen moves no focus";
    IN_MouseEvent(0, realX, realY, 1, 0);
    EXPECT_TRUE(Flags(Item(menu, 2)->window) & WF_HASFOCUS);
    client->keyCatchers = savedCatchers;
}

// Items are addressed by index: 0 is the start, 1 a decoration named twin, 2 a button with the
// same name, 3 an edit field, 4 a button that takes the focus while rt_pick is "2", and 5 a button
// that is hidden while rt_pick is "2". The shared name and the shared dvar are deliberate, since
// the commands have to choose among them.
const char *const kFocusMenu =
    "menuDef { name focus rect 0 0 640 480 onESC { setdvar rt_esc 1 } "
    "itemDef { name start type 3 visible 1 rect 0 0 50 20 } "
    "itemDef { name twin type 3 visible 1 decoration rect 0 30 50 20 } "
    "itemDef { name twin type 3 visible 1 rect 0 60 50 20 } "
    "itemDef { name field type 5 visible 1 rect 0 90 50 20 dvar rt_field } "
    "itemDef { name bydvar type 3 visible 1 rect 0 120 50 20 dvarTest rt_pick focusDvar { \"2\" } } "
    "itemDef { name hidden type 3 visible 1 rect 0 150 50 20 dvarTest rt_pick hideDvar { \"2\" } } }";

TEST_F(UiRuntime, FocusCommandsFocusTheItemTheyName)
{
    MenuDef *menu = Load(kFocusMenu);
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "focus");
    // One script run from the start item. The item index in focused is where the focus must end
    // up, with -1 for the start item keeping it, and a null printed means that no message is
    // checked. Keeping the focus after a refused command matters: a menu must not lose its focused
    // item to a misspelt name.
    struct Case {
        const char *script;
        const char *pick;
        int focused; // -1: the start item keeps the focus
        bool editing;
        const char *printed;
    };
    const Case cases[] = {
        {"setfocus twin", "1", 2, false, nullptr}, // the decoration twin is passed over
        {"setfocus FIELD", "1", 3, true, nullptr},
        {"setfocus nobody", "1", -1, false, "setFocus: could not find widget named 'nobody'\n"},
        {"setfocus hidden ; setfocus hidden", "2", -1, false,
         "setFocus: error focusing widget 'hidden' (widget was found but could not accept focus)\n"},
        {"setfocusbydvar rt_pick", "2", 4, false, nullptr},
        {"setfocusbydvar rt_pick", "3", -1, false, nullptr}, // the focus list refuses the value
        {"setfocusbydvar rt_other", "2", -1, false, nullptr},
    };
    for (const Case &c : cases) {
        SetDvar("rt_pick", c.pick);
        // The case that focuses the edit field also begins editing, and the editing item is shared
        // state. Ending it and giving the focus back to the start item makes the cases independent
        // of their order.
        UI_StopEditing();
        ASSERT_TRUE(Item_SetFocus(0, &uiInfoArray, Item(menu, 0), 0.0f, 0.0f));
        FilesPrintCapture prints;
        Item_RunScript(0, &uiInfoArray, Item(menu, 0), c.script);
        EXPECT_EQ(Item(menu, c.focused < 0 ? 0 : c.focused), Menu_GetFocusedItem(0, &uiInfoArray, menu)) << c.script;
        EXPECT_EQ(c.editing ? Item(menu, c.focused) : nullptr, UI_GetEditingItem()) << c.script;
        if (c.printed) {
            EXPECT_EQ(1, prints.Count(c.printed)) << c.script << "\n" << prints.Text();
        }
    }
    UI_StopEditing();

    // focusfirst moves on from the menu's cursor; a menu with nothing to focus says so.
    ASSERT_TRUE(Item_SetFocus(0, &uiInfoArray, Item(menu, 0), 0.0f, 0.0f));
    // The search starts after the item the menu's cursor is on, so with the start item focused the
    // next one that can take the focus is found: item 1 is a decoration and is passed over, and
    // item 2 is chosen.
    Item_RunScript(0, &uiInfoArray, Item(menu, 0), "focusfirst");
    EXPECT_EQ(Item(menu, 2), Menu_GetFocusedItem(0, &uiInfoArray, menu));
    MenuDef *bare = Load("menuDef { name bare rect 0 0 640 480 itemDef { type 3 visible 1 decoration rect 0 0 9 9 } }");
    ASSERT_TRUE(bare);
    FilesPrintCapture prints;
    Item_RunScript(0, &uiInfoArray, Item(bare, 0), "focusfirst");
    EXPECT_EQ(1, prints.Count("focusFirst: no itemDefs in bare were selectable\n"));
    EXPECT_EQ(0, bare->cursorItem[0]);

    // A focus list over an empty dvarTest is a fault of the menu file: a drop error.
    MenuDef *broken = Load("menuDef { name broken itemDef { type 3 visible 1 focusDvar { 1 } } }");
    ASSERT_TRUE(broken);
    // The focus list is compared with the value of dvarTest, and this item has a list without such
    // a dvar. The command raises a drop error instead of comparing with nothing, and the capture
    // opened above is still the one that sees the message.
    EXPECT_TRUE(FilesRaises([&] { Item_RunScript(0, &uiInfoArray, Item(broken, 0), "setfocusbydvar x"); }));
    EXPECT_TRUE(prints.Saw("Script_SetFocusByDvar: Item's dvarTest field is empty."));
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiRuntime, KeyPressAndStateCommandsActOnTheRunningItem)
{
    MenuDef *menu = Load(kFocusMenu);
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "focus");
    SetDvar("rt_esc", "0");
    ASSERT_TRUE(Item_SetFocus(0, &uiInfoArray, Item(menu, 0), 0.0f, 0.0f));
    // The numbers are key codes: 27 is ESCAPE and 9 is TAB. Both go to the menu of the running
    // item, so the first runs its onESC script and the second moves the focus from item 0 to item
    // 2. They are separate commands on one line, so the first must not end the script.
    Item_RunScript(0, &uiInfoArray, Item(menu, 0), "execkeypress 27 ; execkeypress 9");
    EXPECT_EQ("1", DvarText("rt_esc"));
    EXPECT_EQ(Item(menu, 2), Menu_GetFocusedItem(0, &uiInfoArray, menu)) << "TAB moved on past the decoration";
    Menus_CloseAll(0, &uiInfoArray);

    MenuDef *anim = Load("menuDef { name states rect 0 0 640 480 itemDef { name box type 1 visible 1 rect 0 0 10 10 "
                         "text \"x\" state { name big rect 0 0 40 40 } } }");
    ASSERT_TRUE(anim);
    ItemDef *box = Item(anim, 0);
    // A state that does not exist leaves the rectangle alone. The command still has to read its
    // time argument, because an unread 0 would be taken for the next command and the setdvar after
    // the semicolon might not run.
    Item_RunScript(0, &uiInfoArray, box, "changeState nosuch 0 ; setdvar rt_after 1");
    EXPECT_EQ(10.0f, box->window.rect.w);
    EXPECT_EQ("1", DvarText("rt_after")) << "both arguments were read";
    // The state's name is matched without regard to case. The width goes from 10 to 40 in 100 ms,
    // so after 50 ms it is about 10 + 30 / 2 = 25. The next step comes at 110 ms, past the end,
    // and must land on exactly 40 without overshooting.
    Item_RunScript(0, &uiInfoArray, box, "changeState BIG 100");
    uiInfoArray.realTime += 50;
    Item_AnimateStep(0, &uiInfoArray, box);
    EXPECT_NEAR(25.0f, box->window.rect.w, 1.0f) << "half way on the UI clock";
    uiInfoArray.realTime += 60;
    Item_AnimateStep(0, &uiInfoArray, box);
    EXPECT_EQ(40.0f, box->window.rect.w);
}

TEST_F(UiRuntime, ClickOutsideClosesTheMenuAndReachesTheMenuBelow)
{
    ASSERT_TRUE(Load(kButtons));
    // The popup lies at 400, 400 with a higher priority than the buttons, and outOfBoundsClick
    // makes a click beside it close it. Its rectangle shares no point with the buttons, so the
    // click at 10, 65 is outside the popup and on button b.
    MenuDef *popup = Load("menuDef { name popup rect 400 400 100 50 outOfBoundsClick priority 1 "
                          "itemDef { type 3 visible 1 rect 0 0 50 20 } }");
    ASSERT_TRUE(popup);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "buttons");
    Menus_OpenByNameImmediate(0, &uiInfoArray, "popup");
    SetDvar("rt_action", "");
    // The cursor is written directly, with no mouse move, so b has not been focused beforehand.
    // The click has to find the item by position after the popup is gone, and a single press must
    // do both: close the popup and run b's action.
    uiInfoArray.cursorX = 10.0f;
    uiInfoArray.cursorY = 65.0f;
    Menu_HandleKey(0, &uiInfoArray, popup, K_MOUSE1, 1);
    EXPECT_FALSE(Menus_IsInStack(&uiInfoArray, popup));
    EXPECT_EQ("b", DvarText("rt_action"));
}

TEST_F(UiRuntime, HeldScrollArrowRepeatsThenSpeedsUp)
{
    // 300 rows are plenty for the three seconds below: even at one row every 20 ms fewer than 200
    // are passed, so the list does not reach its end and the measured times are those of the
    // repeat alone.
    MenuDef *menu = LoadDynamicList(300, 110);
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 300);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "lists");
    listBoxDef *data = Item_GetListBoxDef(list);
    // The second arrow: the last 16 units of the scroll bar on the right edge.
    MoveMouse(292.0f, 200.0f);
    // The bar takes the right 16 units, x 284 to 300, and the second arrow the last 16 of the
    // height, y 194 to 210, so the point 292, 200 is in its middle. Both flags are needed for the
    // press to be taken as a scroll click on this list.
    ASSERT_TRUE(Flags(list->window) & WF_LB_RIGHTARROW);
    ASSERT_TRUE(Flags(list->window) & WF_HASFOCUS);
    Menu_HandleKey(0, &uiInfoArray, menu, K_MOUSE1, 1);
    EXPECT_EQ(1, data->startPos[0]) << "scrolls at once";
    std::vector<int> times;
    int last = data->startPos[0];
    // The clock moves in steps of 10 ms with one capture call each, and the time of each scroll
    // since the press is noted. The first two come 500 ms apart, later ones sooner, until the gap
    // is down to 20 ms. A step larger than 20 would hide that last gap.
    for (int t = 0; t < 3000; t += 10) {
        m_clock.Advance(10);
        Menu_RunCaptureCallback(0, &uiInfoArray);
        if (data->startPos[0] != last) {
            times.push_back(t + 10);
            last = data->startPos[0];
        }
    }
    ASSERT_GE(times.size(), 4u);
    EXPECT_EQ(500, times[0]);
    EXPECT_EQ(1000, times[1]);
    EXPECT_LT(times[2] - times[1], 500) << "faster after the first repeats";
    EXPECT_EQ(20, times[times.size() - 1] - times[times.size() - 2]) << "down to 20 ms";
    // The button comes up, which ends the capture. The clock then moves a full second, many times
    // the shortest gap, and a further capture call must not scroll the list any more.
    Menu_HandleKey(0, &uiInfoArray, menu, K_MOUSE1, 0);
    const int stopped = data->startPos[0];
    m_clock.Advance(1000);
    Menu_RunCaptureCallback(0, &uiInfoArray);
    EXPECT_EQ(stopped, data->startPos[0]) << "the release ends the capture";
}

TEST_F(UiRuntime, ListScrollAndThumbLimits)
{
    MenuDef *menu = LoadDynamicList(30, 210);
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 3);
    // 210 units hold ten rows of 20. With three rows filled nothing can scroll, so the largest
    // start is 0 and not 3 - 10, and the thumb rests at the track start: 100 for the list's top,
    // 16 for the arrow and 1 more give 117.
    EXPECT_EQ(10, ListBox_VisibleRows(0, 0, list));
    EXPECT_EQ(0, ListBox_MaxStart(0, 0, list));
    EXPECT_EQ(117.0f, ListBox_ThumbPosition(0, &uiInfoArray, list)) << "thumb at the track start";
    Window_AddDynamicFlags(0, &list->window, WF_HASFOCUS);
    list->window.modal = 1;
    for (int i = 0; i < 5; ++i)
        ListBox_HandleKey(&uiInfoArray, 0, list, K_DOWNARROW, 0);
    EXPECT_EQ(0, Item_GetListBoxDef(list)->startPos[0]) << "three rows never scroll";

    // A list 50 units long or less has no track for its thumb.
    MenuDef *shortMenu = Load("menuDef { name short itemDef { name dynamic_menu_feeder type 4 feeder 54 visible 1 "
                              "rect 0 0 100 40 elementheight 10 menuItemsDef { maxRows 10 "
                              "menuColDef { type 0 rect 0 0 1 1 maxChars 4 } } } }");
    ASSERT_TRUE(shortMenu);
    ItemDef *shortList = Item(shortMenu, 0);
    FillRows(shortList, 10);
    // Scrolled to row 3 on purpose: a thumb worked out from the position would have moved. The
    // list is 40 units high and has no track left between its arrows, so the thumb stays at 0 + 16
    // + 1 = 17 and no division by the length of the track takes place.
    Item_GetListBoxDef(shortList)->startPos[0] = 3;
    EXPECT_GT(ListBox_MaxStart(0, 0, shortList), 0);
    EXPECT_EQ(17.0f, ListBox_ThumbPosition(0, &uiInfoArray, shortList));
}

// The cursor's point, placed on the screen as the cursor is (alignment 4), at the place the list's
// own alignment puts item point (x, y).
void CursorAtItemPoint(const ItemDef *item, float x, float y)
{
    const ScreenPlacement *placement = ScrPlace_GetContextView(0);
    const rectDef &r = item->window.rect;
    const float realX = ScrPlace_ApplyX(placement, x, r.horzAlign);
    const float realY = ScrPlace_ApplyY(placement, y, r.vertAlign);
    // The cursor's own mapping is linear, so its values at 0 and 1 give its origin and its scale.
    // The last two lines invert it: the real point less the origin, divided by the scale, is the
    // cursor coordinate that lands on the same pixel as the item's point.
    const float x0 = ScrPlace_ApplyX(placement, 0.0f, 4), x1 = ScrPlace_ApplyX(placement, 1.0f, 4);
    const float y0 = ScrPlace_ApplyY(placement, 0.0f, 4), y1 = ScrPlace_ApplyY(placement, 1.0f, 4);
    uiInfoArray.cursorX = (realX - x0) / (x1 - x0);
    uiInfoArray.cursorY = (realY - y0) / (y1 - y0);
}

// On a display whose placements differ from the cursor's, the rows and the scroll bar answer the
// cursor where the list is drawn.
TEST_F(UiRuntime, ListsMapTheCursorThroughTheirPlacement)
{
    // Kept as a copy because the test changes the display twice. After each change the placements
    // must be set up again, since they are worked out from the display's size and do not follow it
    // by themselves.
    const ClientVidConfig saved = cls.vidConfig;
    MenuDef *menu = Load("menuDef { name lists rect 0 0 640 480 itemDef { name dynamic_menu_feeder type 4 feeder 54 "
                         "visible 1 rect 100 0 200 210 1 1 elementheight 10 elementwidth 200 menuItemsDef { maxRows 40 "
                         "menuColDef { type 0 rect 0 0 10 20 maxChars 8 } } } }");
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 40);
    // A tall display: rows 10 high, the item's point 3 below its top is row 0.
    cls.vidConfig = {1280, 1024, 1.25f, 1.0f};
    ScrPlace_SetupFullScreenPlacements();
    CursorAtItemPoint(list, 150.0f, 3.0f);
    EXPECT_EQ(0, ListBox_RowAtCursor(&uiInfoArray, list, uiInfoArray.cursorX, uiInfoArray.cursorY));
    // A wide display: the scroll bar along the right edge, 16 wide.
    cls.vidConfig = {1920, 1080, 16.0f / 9.0f, 1.0f};
    ScrPlace_SetupFullScreenPlacements();
    // The list is 200 wide from 100, so its bar covers 284 to 300 and 292 is in the middle of it,
    // while 150 is over the rows. Both points are given in the list's own alignment; a test of the
    // raw cursor coordinates would miss the bar on this wide display.
    CursorAtItemPoint(list, 292.0f, 150.0f);
    EXPECT_NE(0u, ListBox_OverLBPart(0, &uiInfoArray, list, uiInfoArray.cursorX, uiInfoArray.cursorY));
    CursorAtItemPoint(list, 150.0f, 150.0f);
    EXPECT_EQ(0u, ListBox_OverLBPart(0, &uiInfoArray, list, uiInfoArray.cursorX, uiInfoArray.cursorY));
    cls.vidConfig = saved;
    // Reset and set up again with the restored display, so later tests do not map their points
    // through the wide one. There is no ASSERT after the first change that could skip these lines.
    ScrPlace_Reset();
    ScrPlace_SetupFullScreenPlacements();
}

// Over a list's scroll bar no row is under the cursor; while a state animation runs the rows are
// clipped to the list.
TEST_F(UiRuntime, ListRowsAnswerInTheirAreaAndClipWhileAnimating)
{
    MenuDef *menu = LoadDynamicList(30, 210, "state { name tall rect 100 100 200 300 }");
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 5);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "lists");
    Frame(10);
    listBoxDef *box = Item_GetListBoxDef(list);
    // The same list is asked with and without its bar. Rows are 20 high from y 100, so 145 is 45
    // down and belongs to row 2. With the bar back, x 299 is on it, and the row under the mouse
    // becomes -1, which stands for none, instead of keeping the 2.
    box->noscrollbars = 1;
    ListBox_MouseOver(list, 0, &uiInfoArray, 250.0f, 145.0f);
    EXPECT_EQ(2, ListBox_Runtime(box)->mousePos);
    box->noscrollbars = 0;
    ListBox_MouseOver(list, 0, &uiInfoArray, 299.0f, 145.0f);
    EXPECT_EQ(-1, ListBox_Runtime(box)->mousePos) << "the scroll bar is no row";

    // Collects the on and off states of the scissor commands queued since the given point, in
    // order. The clip must be switched on before the rows and off after them, as the expected 1, 0
    // says; left on, it would cut whatever is drawn next.
    const auto scissors = [](int start) {
        std::vector<int> states;
        for (const GfxCmdHeader *header : RendererTest_CommandsFrom(start)) {
            if (header->id == RC_SET_SCISSOR)
                states.push_back(reinterpret_cast<const GfxCmdSetScissor *>(header + 1)->enabled);
        }
        return states;
    };
    int start = ClientDraws_CommandsEnd();
    Frame(10);
    EXPECT_TRUE(scissors(start).empty()) << "no clip at rest";
    // Runs for 100 ms, and the frame below comes 10 ms into it, so the list is painted while its
    // rectangle is still changing.
    UI_AnimateMenuItems(0, &uiInfoArray, "lists", "dynamic_menu_feeder", "tall", 100, true);
    start = ClientDraws_CommandsEnd();
    Frame(10);
    EXPECT_EQ((std::vector<int>{1, 0}), scissors(start)) << "set around the rows, then cleared";
    Menus_CloseAll(0, &uiInfoArray);
}

// A horizontal list's columns answer the cursor less the part of a row the last paint left out;
// once its rows fit again the whole column answers.
TEST_F(UiRuntime, AHorizontalListsColumnsLoseThePaddingOnceItsRowsFit)
{
    // Rows lie side by side, 60 wide, in a list 200 wide from x 100. Four of them are begun, and
    // the last one sticks out. The scroll bar is switched off so that it takes no part of the
    // list's area.
    MenuDef *menu = Load("menuDef { name strip rect 0 0 640 480 itemDef { name dynamic_menu_feeder type 4 feeder 54 "
                         "visible 1 horizontalscroll noscrollbars rect 100 100 200 40 elementheight 20 "
                         "elementwidth 60 menuItemsDef { maxRows 10 menuColDef { type 0 rect 0 0 100 20 maxChars 8 } "
                         "} } }");
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    listBoxDef *box = Item_GetListBoxDef(list);
    FillRows(list, 5);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "strip");
    Frame(10);
    // The fourth row ends at 341, 41 past the list.
    EXPECT_EQ(41, ListBox_Runtime(box)->drawPadding);
    // The column is 100 wide, and less the padding of 41 it answers for the first 59 units, to
    // about 159, so the cursor at 170 is past it. Without padding the same point is 70 units in
    // and falls on the second row, index 1, which the end of the test expects.
    ListBox_MouseOver(list, 0, &uiInfoArray, 170.0f, 110.0f);
    EXPECT_EQ(-1, ListBox_Runtime(box)->mousePos) << "beyond the column less the padding";
    // Two rows take 120 of the 200 units, so none is cut off. The padding is kept from one paint
    // to the next, and this paint must set it back to 0; otherwise the column would go on ignoring
    // the cursor at 170.
    RunWithItem(list, "clearFeeder\n");
    FillRows(list, 2);
    Frame(10);
    EXPECT_EQ(0, ListBox_Runtime(box)->drawPadding);
    ListBox_MouseOver(list, 0, &uiInfoArray, 170.0f, 110.0f);
    EXPECT_EQ(1, ListBox_Runtime(box)->mousePos);
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiRuntime, DoubleClickRunsOnceWithinTheWindow)
{
    MenuDef *menu = LoadDynamicList(30, 210, "doubleclick { setdvar rt_double 1 }");
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 5);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "lists");
    MoveMouse(150.0f, 145.0f); // row 2
    ASSERT_TRUE(Flags(list->window) & WF_HASFOCUS);
    SetDvar("rt_double", "0");
    // The first click selects row 2, 45 units below the top at 20 a row, and publishes the index
    // in selectedMenuItemIndex, but must not count as a double click. The second comes 200 ms
    // later, inside the limit of 300, and runs the doubleclick script.
    Key(menu, K_MOUSE1);
    EXPECT_EQ(2, Item_GetListBoxDef(list)->cursorPos[0]);
    EXPECT_EQ("2", DvarText("selectedMenuItemIndex"));
    EXPECT_EQ("0", DvarText("rt_double"));
    m_clock.Advance(200);
    Key(menu, K_MOUSE1);
    EXPECT_EQ("1", DvarText("rt_double"));
    SetDvar("rt_double", "0");
    // 400 ms after the last click is outside the limit, although the list and the row are the
    // same. The dvar was set back to 0 just before, so a script that ran again would show.
    m_clock.Advance(400);
    Key(menu, K_MOUSE1);
    EXPECT_EQ("0", DvarText("rt_double")) << "after 300 ms a click only selects";
}

TEST_F(UiRuntime, MoveFeederPlacesTheSelection)
{
    MenuDef *menu = LoadDynamicList(30, 130);
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 20);
    ASSERT_EQ(6, ListBox_VisibleRows(0, 0, list));
    listBoxDef *data = Item_GetListBoxDef(list);
    // 20 rows with six visible, so the start can be 14 at most. The chosen row is placed three
    // rows down where possible: 5 gives start 2, 2 would give -1 and is held at 0, 18 would give
    // 15 and is held at 14. Row 25 does not exist and selects row 0. The cases run on the same
    // list one after another, so each also shows that the earlier position has no effect.
    struct Case {
        const char *command;
        int start;
        int cursor;
    } const cases[] = {
        {"movefeeder 5\n", 2, 5},
        {"movefeeder 2\n", 0, 2},
        {"movefeeder 18\n", 14, 18},
        {"movefeeder 25\n", 0, 0},
        {"movefeeder bottom\n", 14, 19},
        {"movefeeder top\n", 0, 0},
    };
    for (const Case &c : cases) {
        RunWithItem(list, c.command);
        EXPECT_EQ(c.start, data->startPos[0]) << c.command;
        EXPECT_EQ(c.cursor, data->cursorPos[0]) << c.command;
    }
    FilesPrintCapture prints;
    RunWithItem(list, "movefeeder 1 nothere\n");
    EXPECT_TRUE(prints.Saw("selectFeeder: could not find widget named 'nothere'"));
}

// Painting validates the cursor by feeder: the window list clamps it into its window and moves
// the window to the shared entry, lists without rows go back to row 0, a few keep theirs.
TEST_F(UiRuntime, FeederFixupsByFeeder)
{
    // The first three numbers after the feeder are the list's state before the fixup, the last
    // three the state after it. In the second case the cursor 9 is held at 5, the last row before
    // the end 6; moving the window back by those 5 gives the end 1, with the start stopped at 0.
    // In the third the cursor is raised to 1 and the window 1 to 4 moves to 0 to 3.
    struct Case {
        int feeder;
        int start, end, cursor;
        int expectedStart, expectedEnd, expectedCursor;
    };
    const Case cases[] = {
        {2, 0, 0, 3, 0, 0, 0},
        {2, 2, 6, 9, 0, 1, 0}, // clamped to 5, then the window moves to entry 0
        {2, 1, 4, 0, 0, 3, 0},
        {68, 4, 9, 3, 0, 9, 0},
        {51, 4, 9, 3, 4, 9, 3},
    };
    for (const Case &c : cases) {
        MenuDef *menu = Load("menuDef { name fx" + std::to_string(c.feeder) + " rect 0 0 640 480 itemDef { type 4 feeder " +
                             std::to_string(c.feeder) +
                             " visible 1 rect 100 100 200 100 elementheight 20 elementwidth 200 } }");
        ASSERT_TRUE(menu);
        listBoxDef *list = Item_GetListBoxDef(Item(menu, 0));
        ASSERT_TRUE(list);
        list->startPos[0] = c.start;
        list->endPos[0] = c.end;
        list->cursorPos[0] = c.cursor;
        // Called directly and not through a paint, so the result is that of the fixup alone.
        // Feeder 68 returns start and cursor to 0 and leaves the end at 9, while feeder 51 keeps
        // all three numbers.
        UI_FeederValidateSelection(0, 0, Item(menu, 0));
        EXPECT_EQ(c.expectedStart, list->startPos[0]) << c.feeder << " " << c.cursor;
        EXPECT_EQ(c.expectedEnd, list->endPos[0]) << c.feeder << " " << c.cursor;
        EXPECT_EQ(c.expectedCursor, list->cursorPos[0]) << c.feeder << " " << c.cursor;
    }
}

// Feeder 27 lists the playlists' game types; its fixup enforces only the upper end and leaves the
// first visible row alone.
TEST_F(UiRuntime, ThePlaylistGameTypeFeederListsThePlaylistsGameTypes)
{
    MenuDef *menu = Load("menuDef { name playlists rect 0 0 640 480 itemDef { type 4 feeder 27 visible 1 "
                         "rect 100 100 200 100 elementheight 20 elementwidth 200 } }");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    listBoxDef *list = Item_GetListBoxDef(item);
    // The party menu state is shared with other tests, so it is emptied before the three game
    // types are written into it and again at the end.
    Party_ResetMenuState();
    g_partyMenuState.gametypeCount = 3;
    g_partyMenuState.gametypeNames[0] = "tdm";
    g_partyMenuState.gametypeNames[1] = "dom";
    g_partyMenuState.gametypeNames[2] = "sd";
    EXPECT_EQ(3, UI_FeederCount(0, 0, 27.0f, item));
    Material *image = nullptr;
    EXPECT_STREQ("dom", UI_FeederItemText(0, 0, item, 27.0f, 1, 0, &image));
    // Index 3 is one past the last of three game types. It gives an empty text, not null, so
    // callers can draw the result without checking it.
    EXPECT_STREQ("", UI_FeederItemText(0, 0, item, 27.0f, 3, 0, &image));
    // A cursor of 5 with three entries comes down to 2, the last one. A cursor of -1 stays as it
    // is, because the lower end is not enforced. With no entries the cursor becomes 0 and not -1.
    // The start of 4 is past the end in each case and still must not be touched.
    const struct {
        int count, cursor, start;
        int expectedCursor;
    } cases[] = {{3, -1, 4, -1}, {3, 5, 4, 2}, {3, 1, 4, 1}, {0, 2, 4, 0}};
    for (const auto &c : cases) {
        g_partyMenuState.gametypeCount = c.count;
        list->cursorPos[0] = c.cursor;
        list->startPos[0] = c.start;
        UI_FeederValidateSelection(0, 0, item);
        EXPECT_EQ(c.expectedCursor, list->cursorPos[0]) << c.count << " " << c.cursor;
        EXPECT_EQ(c.start, list->startPos[0]) << c.count << " " << c.cursor;
    }
    Party_ResetMenuState();
}

// The debug display gives the cursor in virtual and in real pixels of the screen.
TEST_F(UiRuntime, TheDebugDisplayGivesTheCursorInScreenPixels)
{
    MenuDef *menu = Load("menuDef { name any rect 0 0 640 480 }");
    ASSERT_TRUE(menu);
    uiInfoArray.debugMode = 1;
    // The screen is twice the virtual 640 by 480 in both directions, so the cursor at 320, 240
    // shows as 640, 480 in real pixels. With a screen of the virtual size the two lines would read
    // the same and prove nothing.
    uiInfoArray.screenWidth = 1280;
    uiInfoArray.screenHeight = 960;
    uiInfoArray.cursorX = 320.0f;
    uiInfoArray.cursorY = 240.0f;
    m_draws.Clear();
    Frame(10);
    uiInfoArray.debugMode = 0;
    EXPECT_EQ(1, m_draws.CountText("x: 320, y: 240")) << "the virtual point";
    EXPECT_EQ(1, m_draws.CountText("x: 640, y: 480")) << "the real point";
}

TEST_F(UiRuntime, ScriptFilledFeederRowsAndStatus)
{
    MenuDef *menu = LoadDynamicList(2, 210,
                                    "onEvent picked { setdvar rt_picked 1 } onEvent ev0 { setdvar rt_ev0 1 }");
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FilesPrintCapture prints;
    // The first word is the row's event and the next one fills column 3, the last of this list's
    // four. Further words have no column to go to and are dropped without an error.
    RunWithItem(list, "addToFeeder ev0 first extra ignored\n");
    // The words are the action event, the focus event and the disable condition, then the cells. A
    // condition of 2 is stored as the disabled status and not as the number itself. That matters
    // because changeRowStatus uses 2 for a hidden row.
    RunWithItem(list, "addToFeederExtended picked focus 2 second\n");
    RunWithItem(list, "addToFeeder ev2 third\n");
    EXPECT_TRUE(prints.Saw("UI: Feeder only has 2 rows - not enough for item third\n"));
    // The list holds two rows, and the third addToFeeder was refused with a message that names the
    // text it had no place for. The count must stay at 2 and not run past the rows that were set
    // aside.
    DynamicFeederData *data = UI_GetDynamicFeeder(list);
    ASSERT_EQ(2, data->rowCount);
    EXPECT_EQ(FEEDER_ROW_DISABLED, data->rows[1].status) << "any nonzero flag disables, it never hides";
    Material *image = nullptr;
    EXPECT_STREQ("first", UI_FeederItemText(0, 0, list, 54.0f, 0, 3, &image));

    RunWithItem(list, "changeRowStatus any 0 2\n");
    EXPECT_STREQ("", UI_FeederItemText(0, 0, list, 54.0f, 0, 3, &image)) << "hidden cells show nothing";
    EXPECT_EQ(2, UI_FeederCount(0, 0, 54.0f, list)) << "the row still counts";

    SetDvar("rt_ev0", "0");
    SetDvar("rt_picked", "0");
    // Without a name the event of the row under the list's cursor is raised, here row 0 with ev0,
    // although that row has just been hidden. With a name that event is raised whatever the cursor
    // is on, and a name without a handler is passed over.
    RunWithItem(list, "raiseFeederEvent\n");
    EXPECT_EQ("1", DvarText("rt_ev0")) << "the cursor row's event";
    RunWithItem(list, "raiseFeederEvent picked\n");
    EXPECT_EQ("1", DvarText("rt_picked"));
    RunWithItem(list, "raiseFeederEvent nobody\n");

    RunWithItem(list, "clearFeeder\n");
    // Clearing empties the cells as well as the count. If only the count went back, old texts
    // would remain in the rows and could show up again in a row that is filled with fewer cells.
    EXPECT_EQ(0, data->rowCount);
    EXPECT_STREQ("", data->rows[0].columns[3].text);

    // Each command is given too few, too many or unknown arguments and must answer with its own
    // message. The messages are compared as they are printed, double spaces and trailing spaces
    // included, so a changed wording has to be changed here too.
    struct Usage {
        const char *command;
        const char *message;
    } const usages[] = {
        {"addToFeeder ev\n", "Usage: addToFeeder <event index> <args>..\n"},
        {"addToFeederExtended a b\n", "Usage: addToFeederExtended <onAction event> <onFocus event>  <disable condition> <args>..\n"},
        {"clearFeeder x\n", "Usage: clearFeeder\n"},
        {"clearFeederWithoutResetCursor x\n", "Usage: clearFeederWithoutResetCursor\n"},
        {"raiseFeederEvent a b\n", "Usage: raiseFeederEvent <optional event name>\n"},
        {"refreshFeeder\n", "Usage: refreshFeeder <populate event name>\n"},
        {"changeRowStatus a 1\n", "Usage: changeRowStatus <menu name> <row index> <new status>\n"},
        {"changeMenuOpenSlideDirection lists\n", "Usage: changeMenuOpenSlideDirection <menu name> <new direction>\n"},
        {"changeMenuCloseSlideDirection lists 7\n", "Invalid open slide direction specified for menu: lists \n"},
        {"changeMenuOpenSlideDirection nomenu 1\n", "Couldnt find menu: nomenu \n"},
        {"setactivemenu\n", "Usage: setActiveMenu <menuType>\n"},
        {"setactivemenu lobby\n", "Unhandled type lobby in setActiveMenu command\n"},
        {"kickplayer\n", "Usage: kickplayer xuid\n"},
        {"opentoastpopup icon title text 100\n", "no toast popup menu is loaded"},
    };
    for (const Usage &u : usages) {
        prints.Clear();
        RunWithItem(list, u.command);
        EXPECT_TRUE(prints.Saw(u.message)) << u.command << prints.Text();
    }
    prints.Clear();
    RunWithItem(list, "refreshFeeder populate\n");
    // A player id of 0 is ignored in silence, and refreshing a feeder whose populate event has no
    // handler prints nothing either.
    RunWithItem(list, "kickplayer 0\n");
    EXPECT_EQ("", prints.Text());
}

// "kickplayer" kicks a member from the lobby, or from a game party outside public games, when this
// machine hosts it: the member at that id is told so, nobody else.
TEST_F(UiRuntime, KickPlayerKicksAMemberOfAPartyHostedHere)
{
    MenuDef *menu = LoadDynamicList(4, 100);
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    EngineEnv_InitNetProto();
    const dvar_t *show = Dvar_FindVar("showpackets");
    ASSERT_TRUE(show);
    const int oldShow = Dvar_GetInt(show);
    // With showpackets on, each packet sent is printed. This is how the test sees who was told
    // about the kick without a real receiver, so the setting has to be in place before the cases
    // run and is put back at the end.
    Dvar_SetInt(show, 1);
    Party_ResetLobbies();
    // The same member stands at index 4 of both the lobby and the game party, because the command
    // has to work on whichever of the two is active. The id 77 is the one the commands ask for.
    for (PartyData *party : {&g_lobbyData, &g_partyData}) {
        PartyMember &member = party->members[4];
        member.status = PARTY_MEMBER_PRESENT;
        member.xuid = 77;
        member.address.type = NA_IP;
        member.address.ip[0] = 127;
        member.address.ip[3] = 3;
    }
    // The cases in order: no lobby and no game party, which is refused with a message; a lobby
    // hosted elsewhere and an id nobody has, which are both silent; then a kick from the lobby and
    // one from the game party. The number 4 in the message is the member's index, not the id.
    const struct {
        bool lobby, gameParty, host;
        const char *command;
        const char *seen; // "" for nothing printed
    } cases[] = {
        {false, false, true, "kickplayer 77\n", "Attempt to kick a player from a public lobby.\n"},
        {true, false, false, "kickplayer 77\n", ""},
        {true, false, true, "kickplayer 78\n", ""},
        {true, false, true, "kickplayer 77\n", "Kicking client 4 in UI_KickPlayer_f()\n"},
        {false, true, true, "kickplayer 77\n", "Kicking client 4 in UI_KickPlayer_f()\n"},
    };
    for (const auto &c : cases) {
        g_lobbyData.active = g_lobbyData.inParty = c.lobby;
        g_partyData.active = g_partyData.inParty = c.gameParty;
        g_lobbyData.areWeHost = g_partyData.areWeHost = c.host;
        FilesPrintCapture prints;
        RunWithItem(list, c.command);
        if (!c.seen[0]) {
            EXPECT_EQ("", prints.Text()) << c.command;
            continue;
        }
        EXPECT_TRUE(prints.Saw(c.seen)) << c.command << prints.Text();
        // The packet is expected exactly when the kick message was printed, so a refusal that
        // still sent something to the member would fail as well.
        const bool kicked = std::strstr(c.seen, "Kicking") != nullptr;
        EXPECT_EQ(kicked, prints.Saw("OOB Print->127.0.0.3")) << c.command << prints.Text();
    }
    Dvar_SetInt(show, oldShow);
    Party_ResetLobbies();
}

// A game type the loaded list lacks is replaced by the first loaded one, selected with its
// settings started afresh; a known one is left alone, settings and all.
TEST_F(UiRuntime, APrivateMatchGameTypeIsValidatedAgainstTheLoadedList)
{
    GametypeSettingsTest_Install();
    GametypeSettingsTest_Reset();
    // The whole game info is copied and written back at the end, since the test replaces its first
    // two game types and their count.
    const UiGameInfo saved = g_uiGameInfo;
    I_strlcpy(g_uiGameInfo.gameTypes[0].name, "dm", sizeof(g_uiGameInfo.gameTypes[0].name));
    I_strlcpy(g_uiGameInfo.gameTypes[1].name, "tdm", sizeof(g_uiGameInfo.gameTypes[1].name));
    g_uiGameInfo.gameTypeCount = 2;
    const struct {
        const char *current, *after;
        bool settingsKept;
    } cases[] = {{"tdm", "tdm", true}, {"TDM", "dm", false}, {"bogus", "dm", false}};
    // The name is compared with regard to case, so "TDM" counts as unknown and becomes "dm", the
    // first entry, just like "bogus". The team count of 9 serves as a mark: it survives for the
    // known type and is gone when the settings were started afresh. The command runs without an
    // item, as it needs none.
    for (const auto &c : cases) {
        SetDvar("ui_gametype", c.current);
        ASSERT_TRUE(Com_GametypeSettings_SetValueByName("teamCount", 9));
        EnginePrintCapture quiet;
        Cbuf_ExecuteBufferWithItem(0, 0, nullptr, "validatePrivateMatchGametype\n");
        EXPECT_EQ(c.after, DvarText("ui_gametype")) << c.current;
        EXPECT_EQ(c.settingsKept, Com_GametypeSettings_GetSetting(GAMETYPE_SETTINGS_TEAM_COUNT) == 9u) << c.current;
    }
    g_uiGameInfo = saved;
    GametypeSettingsTest_Reset();
}

// A list box a fast file brought without list data answers "refreshFeederSelection" with the
// type error and nothing more.
TEST_F(UiRuntime, RefreshingTheSelectionOfAListWithoutListDataChangesNothing)
{
    MenuDef *menu = Load("menuDef { name nolistdata rect 0 0 640 480 itemDef { name lb type 4 feeder 0 visible 1 "
                         "rect 0 0 200 100 elementheight 20 } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "nolistdata");
    ItemDef *list = Item(menu, 0);
    // The pointer is taken out to imitate a list box without list data and put back before the
    // menus are closed, so the item is whole again when anything else walks it. The command must
    // check the pointer before it reads a position through it.
    void *const data = list->typeData.data;
    list->typeData.data = nullptr;
    {
        FilesPrintCapture prints;
        RunWithItem(list, "refreshFeederSelection lb\n");
        EXPECT_TRUE(prints.Saw("Menu Error: Expecting type: ITEM_TYPE_LISTBOX\n")) << prints.Text();
    }
    list->typeData.data = data;
    Menus_CloseAll(0, &uiInfoArray);
}

// "menuarea" builds the rows a script fills, as "menuItemsDef" does, one column a line; "userarea"
// lays out the columns of the rows' cells.
TEST_F(UiRuntime, AreaKeywordsBuildTheRowsAndPlaceTheColumns)
{
    MenuDef *menu = Load("menuDef { name areas rect 0 0 640 480 itemDef { name dynamic_menu_feeder type 4 feeder 54 "
                         "visible 1 rect 100 100 200 100 elementheight 20 menuarea 2 4\n"
                         "0 0 10 20 1 8\n0 0 10 20 1 8\n0 0 10 20 1 8\n30 0 100 20 1 16 2\n} }");
    ASSERT_TRUE(menu);
    // A column line of menuarea holds x, y, width and height, one more number, the largest number
    // of characters and, if given, the alignment. The last line thus means 30 across, 100 wide, 16
    // characters and alignment 2. The line break ends a column, which is how the optional last
    // number is told from the next column's x.
    ItemDef *list = Item(menu, 0);
    DynamicFeederData *data = UI_GetDynamicFeeder(list);
    ASSERT_TRUE(data);
    EXPECT_EQ(2, data->maxRows);
    EXPECT_EQ(4, data->numColumns);
    EXPECT_EQ(17, data->rows[0].columns[3].size) << "16 characters and the terminator";
    const listBoxDef *box = Item_GetListBoxDef(list);
    EXPECT_EQ(4, box->numColumns);
    EXPECT_EQ(30.0f, box->columnInfo[3].pos);
    EXPECT_EQ(100.0f, box->columnInfo[3].width);
    EXPECT_EQ(2, box->columnInfo[3].alignment);
    RunWithItem(list, "addToFeeder ev0 first\n");
    Material *image = nullptr;
    EXPECT_STREQ("first", UI_FeederItemText(0, 0, list, 54.0f, 0, 3, &image));

    MenuDef *user = Load("menuDef { name users rect 0 0 640 480 itemDef { name list type 4 feeder 1 visible 1 "
                         "rect 0 0 200 100 elementheight 20 userarea 2\n5 0 50 20 12 1\n60 0 80 20 24\n} "
                         "itemDef { name after type 1 visible 1 rect 0 0 10 10 } }");
    ASSERT_TRUE(user);
    // The block has no closing mark of its own, so the parser has to stop after exactly two column
    // lines. If it read one line too few or too many, the item after it would be lost or misread.
    ASSERT_EQ(2, user->itemCount) << "the block stays in step";
    const listBoxDef *userBox = Item_GetListBoxDef(Item(user, 0));
    EXPECT_EQ(2, userBox->numColumns);
    // A userarea line has x, y, width, height, the largest number of characters and an optional
    // alignment. It lacks the extra number that a menuarea line has before the characters. The
    // second line leaves the alignment out and gets 0.
    const struct {
        float pos, width;
        int maxChars, alignment;
    } columns[] = {{5.0f, 50.0f, 12, 1}, {60.0f, 80.0f, 24, 0}};
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(columns[c].pos, userBox->columnInfo[c].pos) << c;
        EXPECT_EQ(columns[c].width, userBox->columnInfo[c].width) << c;
        EXPECT_EQ(columns[c].maxChars, userBox->columnInfo[c].maxChars) << c;
        EXPECT_EQ(columns[c].alignment, userBox->columnInfo[c].alignment) << c;
    }
}

// A list of the most columns takes a cell argument for every script column, the last included.
TEST_F(UiRuntime, ScriptRowsFillEveryColumnUpToTheLast)
{
    std::string columns;
    for (int c = 0; c < MAX_LB_COLUMNS; ++c)
        columns += " menuColDef { type 0 rect 0 0 10 20 maxChars 8 }";
    MenuDef *menu = Load("menuDef { name wide rect 0 0 640 480 itemDef { name dynamic_menu_feeder type 4 feeder 54 "
                         "visible 1 rect 0 0 200 100 elementheight 20 menuItemsDef { maxRows 2" + columns + " } } }");
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    // One argument for each column from the first script column to the last possible one, each
    // carrying its column number as text. A cell that landed one column off, or a last one dropped
    // by a limit set one too low, shows at once in the comparison below.
    std::string command = "addToFeeder ev0";
    for (int c = FEEDER_FIRST_SCRIPT_COLUMN; c < MAX_LB_COLUMNS; ++c)
        command += " c" + std::to_string(c);
    RunWithItem(list, (command + "\n").c_str());
    Material *image = nullptr;
    for (int c = FEEDER_FIRST_SCRIPT_COLUMN; c < MAX_LB_COLUMNS; ++c)
        EXPECT_EQ("c" + std::to_string(c), std::string(UI_FeederItemText(0, 0, list, 54.0f, 0, c, &image))) << c;
}

// "IsVisible" reads the named item's visible flag only: an item whose 'visible when' asks for its
// own visibility paints without asking itself again.
TEST_F(UiRuntime, IsVisibleReadsTheVisibleFlagOnly)
{
    // Item a asks about itself, and b and c ask about each other. If IsVisible worked out the
    // other item's expression, neither question would come to an end. Just a has a background, so
    // a single fill proves that it was painted.
    MenuDef *menu = Load("menuDef { name selfish rect 0 0 640 480 itemDef { name a type 1 rect 0 0 10 10 "
                         "style 1 backcolor 1 1 1 1 visible when ( IsVisible( \"a\" ) ) } "
                         "itemDef { name b type 1 rect 0 20 10 10 visible when ( IsVisible( \"c\" ) ) } "
                         "itemDef { name c type 1 rect 0 40 10 10 visible when ( IsVisible( \"b\" ) ) } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "selfish");
    m_draws.Clear();
    Frame(10);
    EXPECT_EQ(1u, m_draws.Fills().size()) << "a shows: its window is visible";
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiRuntime, FeederCommandsNeedTheScriptFilledList)
{
    MenuDef *menu = Load(kButtons);
    ASSERT_TRUE(menu);
    FilesPrintCapture prints;
    // The buttons menu has no item named dynamic_menu_feeder, so there is nothing to add a row to,
    // and the message names the item that was looked for.
    RunWithItem(Item(menu, 0), "addToFeeder ev x\n");
    EXPECT_TRUE(prints.Saw("addToFeeder: no list item named \"dynamic_menu_feeder\""));
    prints.Clear();
    RunWithItem(nullptr, "addToFeeder ev x\n");
    RunWithItem(nullptr, "fadeitem out\n");
    EXPECT_EQ("", prints.Text()) << "commands that need an item do nothing without one";
    UI_FeederSetSelection(0, 0, 54.0f, -1);
}

TEST_F(UiRuntime, ValueItemsStepTheirValues)
{
    // The multi item's list holds pairs of a shown text and a stored value, so the dvar holds "c"
    // while the item shows "C". The slider keywords give the dvar, its default, the lowest and the
    // highest value; in the second slider lowest and highest are both 3, which leaves it no range.
    MenuDef *menu = Load("menuDef { name values rect 0 0 640 480 "
                         "itemDef { type 10 visible 1 rect 0 0 100 20 dvar rt_multi "
                         "dvarStrList { A a B b C c } } "
                         "itemDef { type 8 visible 1 rect 0 30 200 20 dvarFloat rt_slider 5 0 10 } "
                         "itemDef { type 8 visible 1 rect 0 60 200 20 dvarFloat rt_flat 5 3 3 } "
                         "itemDef { type 7 visible 1 rect 0 90 200 20 dvar rt_number } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "values");
    uiInfoArray.cursorActive = 0;
    ItemDef *multi = Item(menu, 0);
    SetDvar("rt_multi", "b");
    Item_SetFocus(0, &uiInfoArray, multi, 0.0f, 0.0f);
    // From b the right arrow goes to c, then past the end to a, and the left arrow goes from a
    // back to c, so the list wraps both ways. The 1 returned tells the menu that the key was used
    // and must not move the focus.
    EXPECT_EQ(1, Item_Multi_HandleKey(multi, &uiInfoArray, K_RIGHTARROW));
    EXPECT_EQ("c", DvarText("rt_multi"));
    Item_Multi_HandleKey(multi, &uiInfoArray, K_RIGHTARROW);
    EXPECT_EQ("a", DvarText("rt_multi"));
    Item_Multi_HandleKey(multi, &uiInfoArray, K_LEFTARROW);
    EXPECT_EQ("c", DvarText("rt_multi"));
    EXPECT_STREQ("C", Item_Multi_Text(multi));

    ItemDef *slider = Item(menu, 1);
    SetDvar("rt_slider", "9.8");
    Item_SetFocus(0, &uiInfoArray, slider, 0.0f, 0.0f);
    // A full step from 9.8 would pass the top, so the value is held at 10, not left at 9.8.
    // Without that the highest value could not be reached by keys from any value off the steps.
    EXPECT_EQ(1, Item_Slider_HandleKey(slider, &uiInfoArray, K_RIGHTARROW));
    EXPECT_EQ("10", DvarText("rt_slider"));

    ItemDef *flat = Item(menu, 2);
    SetDvar("rt_flat", "3");
    // With lowest and highest equal, the place along the track would be a division by zero. The
    // thumb is put at the start instead.
    EXPECT_EQ(flat->window.rect.x, Item_Slider_ThumbPosition(&uiInfoArray, flat)) << "no range: thumb at the start";

    ItemDef *number = Item(menu, 3);
    SetDvar("rt_number", "");
    Item_SetFocus(0, &uiInfoArray, number, 0.0f, 0.0f);
    Key(menu, K_ENTER);
    ASSERT_EQ(number, UI_GetEditingItem());
    // The extra bit marks a typed character as opposed to a key with the same code. The editing
    // field takes characters through it, and the digit is written to the dvar at once, with no
    // ENTER needed.
    Menu_HandleKey(0, &uiInfoArray, menu, '4' | UI_KEY_CHAR_BIT, 1);
    EXPECT_EQ("4", DvarText("rt_number"));
    EXPECT_EQ(number, UI_GetEditingItem());
    Menu_HandleKey(0, &uiInfoArray, menu, 'x' | UI_KEY_CHAR_BIT, 1);
    EXPECT_EQ(nullptr, UI_GetEditingItem()) << "a letter ends the editing";
    EXPECT_EQ("4", DvarText("rt_number"));
}

// Typing over the end of a text that fills the field's 1,024-byte copy accepts nothing: the
// character and its terminator would be written past the copy.
TEST_F(UiRuntime, OverstrikeAtTheEndOfAFullTextAcceptsNothing)
{
    MenuDef *menu = OpenEditMenu();
    ASSERT_TRUE(menu);
    // 1023 characters and the terminator fill the 1024 bytes exactly. With the cursor after the
    // last one, a character typed over the end would go to index 1023 and its terminator to index
    // 1024, one past the last byte.
    const std::string full(1023, 'a');
    SetDvar("rt_edit", full.c_str());
    ASSERT_EQ(full, DvarText("rt_edit"));
    ItemDef *edit = Item(menu, 0);
    Item_SetFocus(0, &uiInfoArray, edit, 0.0f, 0.0f);
    Key(menu, K_ENTER);
    ASSERT_EQ(edit, UI_GetEditingItem());
    ASSERT_TRUE(Key_GetOverstrikeMode(0)) << "editing starts in overstrike mode";
    Menu_HandleKey(0, &uiInfoArray, menu, 'x' | UI_KEY_CHAR_BIT, 1);
    EXPECT_EQ(full, DvarText("rt_edit"));
    EXPECT_EQ(1023, Item_GetEditFieldDef(edit)->cursorPos[0]);
    // One character short of the end the field still takes one.
    SetDvar("rt_edit", full.substr(1).c_str());
    Item_GetEditFieldDef(edit)->cursorPos[0] = 1022;
    Menu_HandleKey(0, &uiInfoArray, menu, 'x' | UI_KEY_CHAR_BIT, 1);
    // The text had 1022 characters with the cursor behind them, so one more brings it to 1023 and
    // still leaves room for the terminator. The limit must refuse no earlier than needed.
    EXPECT_EQ(full.substr(1) + "x", DvarText("rt_edit"));
    UI_StopEditing();
}

// BACKSPACE and DEL remove a whole character, a multi-byte one included; the arrows step over it.
TEST_F(UiRuntime, EditKeysTakeMultiByteCharactersWhole)
{
    MenuDef *menu = OpenEditMenu();
    ASSERT_TRUE(menu);
    ItemDef *edit = Item(menu, 0);
    Item_SetFocus(0, &uiInfoArray, edit, 0.0f, 0.0f);
    Key(menu, K_ENTER);
    ASSERT_EQ(edit, UI_GetEditingItem());
    // The cursor counts bytes, not characters, and is held by reference so that the cases can
    // place it directly. In the text below a is byte 0, the e acute bytes 1 and 2, the euro sign
    // bytes 3 to 5 and b byte 6.
    int &cursor = Item_GetEditFieldDef(edit)->cursorPos[0];
    // "a", e acute (two bytes), the euro sign (three bytes), "b".
    const std::string text = "a\xc3\xa9\xe2\x82\xac" "b";
    // BACKSPACE at 3 takes the two bytes before the cursor and moves it to 1; at 6 it takes three
    // and moves to 3. DEL takes the character after the cursor and leaves the cursor where it is.
    // The arrows go from 3 back to 1 and on to 6. A cursor that stopped inside a character would
    // let the next key cut it in two.
    const struct {
        int cursor, key;
        const char *left;
        int cursorAfter;
    } cases[] = {
        {3, K_BACKSPACE_CHAR | UI_KEY_CHAR_BIT, "a\xe2\x82\xac" "b", 1},
        {6, K_BACKSPACE_CHAR | UI_KEY_CHAR_BIT, "a\xc3\xa9" "b", 3},
        {1, K_DEL, "a\xe2\x82\xac" "b", 1},
        {3, K_DEL, "a\xc3\xa9" "b", 3},
        {3, K_LEFTARROW, text.c_str(), 1},
        {3, K_RIGHTARROW, text.c_str(), 6},
    };
    for (const auto &c : cases) {
        // The text is written again for each case because the one before may have removed a
        // character from it, and the byte positions hold for the full text alone.
        SetDvar("rt_edit", text.c_str());
        cursor = c.cursor;
        Menu_HandleKey(0, &uiInfoArray, menu, c.key, 1);
        EXPECT_EQ(c.left, DvarText("rt_edit")) << c.key << " at " << c.cursor;
        EXPECT_EQ(c.cursorAfter, cursor) << c.key << " at " << c.cursor;
    }
    UI_StopEditing();
}

// On a wide display a slider placed at the left edge takes the value under the cursor where the
// slider is drawn.
TEST_F(UiRuntime, ASliderTakesItsValueWhereItIsDrawn)
{
    const ClientVidConfig saved = cls.vidConfig;
    MenuDef *menu = Load("menuDef { name sliders rect 0 0 640 480 itemDef { type 8 visible 1 rect 0 30 200 20 1 1 "
                         "dvarFloat rt_wide_slider 0 0 88 } }");
    ASSERT_TRUE(menu);
    ItemDef *slider = Item(menu, 0);
    // The thumb sits at the value's place: from 0 it marks the track's start.
    SetDvar("rt_wide_slider", "0");
    // A wide display places an item at its left edge further left than the cursor's own placement
    // does. If the slider compared the raw cursor with its rectangle, the value taken here would
    // be off by that distance.
    cls.vidConfig = {1920, 1080, 16.0f / 9.0f, 1.0f};
    ScrPlace_SetupFullScreenPlacements();
    // The track starts 6 into the bar: the point 44 along it is the value 44 of 0..88.
    const float trackStart = Item_Slider_ThumbPosition(&uiInfoArray, slider) + 6.0f;
    CursorAtItemPoint(slider, trackStart + 44.0f, 35.0f);
    Item_Slider_SetFromCursor(&uiInfoArray, slider);
    EXPECT_NEAR(44.0f, std::atof(DvarText("rt_wide_slider").c_str()), 0.01f);
    cls.vidConfig = saved;
    ScrPlace_Reset();
    ScrPlace_SetupFullScreenPlacements();
}

// A decimal field of a float dvar shows its number in plain decimals.
TEST_F(UiRuntime, DecimalFieldsShowTheirFloatInPlainDecimals)
{
    // Registered as a float before the menu is loaded, so the field finds a float dvar and not a
    // text one. A common number format would turn 0.00001 into 1e-05, which the field could not
    // read back as typed, so the cases also look for "e-".
    Dvar_RegisterFloat("rt_decimal", 0.0f, -1000.0f, 1000.0f, 0, "");
    MenuDef *menu = Load("menuDef { name dec rect 0 0 640 480 itemDef { type 30 visible 1 rect 0 0 200 20 "
                         "text \"Value:\" dvar rt_decimal } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "dec");
    const struct {
        const char *value, *shown;
    } cases[] = {{"0.00001", "0.00001"}, {"2.5", "2.5"}, {"-12", "-12"}, {"100", "100"}};
    for (const auto &c : cases) {
        SetDvar("rt_decimal", c.value);
        m_draws.Clear();
        Frame(10);
        EXPECT_EQ(1, m_draws.CountText(c.shown)) << c.value;
        EXPECT_EQ(0, m_draws.CountText("e-")) << c.value << ": never an exponent";
    }
    Menus_CloseAll(0, &uiInfoArray);
}

// A decimal field takes digits and the locale's separator (kept as '.'); any other character,
// another separator among them, is refused and ends the editing.
TEST_F(UiRuntime, DecimalFieldsTakeOnlyTheLocalesSeparator)
{
    MenuDef *menu = Load("menuDef { name decedit rect 0 0 640 480 itemDef { type 30 visible 1 rect 0 0 200 20 "
                         "dvar rt_decimal_text } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "decedit");
    uiInfoArray.cursorActive = 0;
    // The cases are written for the point as separator. Checking it first makes a different locale
    // fail here, with a clear reason, and not in one of the cases below.
    ASSERT_EQ('.', Com_GetDecimalSeparator());
    ItemDef *field = Item(menu, 0);
    const struct {
        const char *typed;
        const char *stored;
        bool editing;
    } cases[] = {{"1.5", "1.5", true}, {"1,", "1", false}, {"2a", "2", false}, {"-", "", false}};
    // Characters accepted before a refused one stay: "1," leaves "1" and "2a" leaves "2". The
    // minus sign is refused like a letter and leaves the dvar empty. Each round starts with an
    // empty dvar and ends the editing, since a round that succeeds is still editing.
    for (const auto &c : cases) {
        SetDvar("rt_decimal_text", "");
        Item_SetFocus(0, &uiInfoArray, field, 0.0f, 0.0f);
        Key(menu, K_ENTER);
        ASSERT_EQ(field, UI_GetEditingItem()) << c.typed;
        for (const char *p = c.typed; *p; ++p)
            Menu_HandleKey(0, &uiInfoArray, menu, *p | UI_KEY_CHAR_BIT, 1);
        EXPECT_EQ(c.stored, DvarText("rt_decimal_text")) << c.typed;
        EXPECT_EQ(c.editing, UI_GetEditingItem() == field) << c.typed;
        UI_StopEditing();
    }
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiRuntime, EditCursorStepsOverColourCodesAsOneCharacter)
{
    MenuDef *menu = OpenEditMenu();
    ASSERT_TRUE(menu);
    SetDvar("rt_edit", "a^1b^^2");
    ItemDef *edit = Item(menu, 0);
    Item_SetFocus(0, &uiInfoArray, edit, 0.0f, 0.0f);
    Key(menu, K_ENTER);
    ASSERT_EQ(edit, UI_GetEditingItem());
    int &cursor = Item_GetEditFieldDef(edit)->cursorPos[0];
    // Positions: a0 ^1 12 b3 ^4 ^5 26; "^1" is one unit, so is the second "^2"; a lone "^" is not.
    const struct {
        int from;
        int key;
        int to;
    } moves[] = {
        {7, K_LEFTARROW, 5}, {5, K_LEFTARROW, 4}, {4, K_LEFTARROW, 3}, {3, K_LEFTARROW, 1},
        {1, K_RIGHTARROW, 3}, {0, K_LEFTARROW, 0}, {7, K_RIGHTARROW, 7}, {1, K_KP_LEFTARROW, 0},
    };
    // The string is 7 bytes long. From 7 the left arrow skips "^2" to 5, but from 5 it moves a
    // single byte to 4, because the caret there is followed by another caret and starts no colour
    // code. At 0 and at 7 the cursor stays put instead of leaving the text, and the keypad arrow
    // acts like the plain one.
    for (const auto &move : moves) {
        cursor = move.from;
        Menu_HandleKey(0, &uiInfoArray, menu, move.key, 1);
        EXPECT_EQ(move.to, cursor) << "from " << move.from;
    }
    cursor = 7;
    // Three steps back from 7 pass 5 and 4 and end at 3. The result is returned and also stored in
    // the field's cursor, which the next line checks.
    EXPECT_EQ(3, Item_EditCursorMove(0, edit, "a^1b^^2", -3)) << "several steps at once";
    EXPECT_EQ(3, cursor);
    UI_StopEditing();
}

TEST_F(UiRuntime, SelectionMovedOutOfViewScrollsTheList)
{
    MenuDef *menu = LoadDynamicList(30, 100);
    ASSERT_TRUE(menu);
    ItemDef *list = Item(menu, 0);
    FillRows(list, 20);
    const int visible = ListBox_VisibleRows(0, 0, list);
    ASSERT_GT(visible, 1);
    listBoxDef *data = Item_GetListBoxDef(list);
    EXPECT_TRUE(Item_ListBoxCursorInView(0, list));
    // Far below the shown rows, then far above them: the list follows the selection.
    ListBox_SetCursor(0, &uiInfoArray, list, ListBox_MaxStart(0, 0, list), visible, 15);
    // A selection below the shown rows becomes the last visible one: with row 15 at the bottom,
    // the first row is 15 less the visible rows plus 1. The list moves no further than needed.
    EXPECT_EQ(15 - visible + 1, data->startPos[0]);
    EXPECT_TRUE(Item_ListBoxCursorInView(0, list));
    // Written past ListBox_SetCursor, so the list does not scroll and the selection lies above the
    // shown rows. Setting row 1 afterwards has to bring it into view as the first visible row.
    data->cursorPos[0] = 2;
    EXPECT_FALSE(Item_ListBoxCursorInView(0, list));
    ListBox_SetCursor(0, &uiInfoArray, list, ListBox_MaxStart(0, 0, list), visible, 1);
    EXPECT_EQ(1, data->startPos[0]);
}

TEST_F(UiRuntime, ColourScriptReadsNumbersOnItsLine)
{
    MenuDef *menu = Load("menuDef { name colours rect 0 0 640 480 itemDef { name c visible 1 rect 0 0 10 10 } }");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    // Four numbers are read from the line, good or bad. 1e40 is too large for a float and becomes
    // infinite, and "junk" is no number; both are stored as 0, and the fourth value still goes to
    // its own place, the alpha.
    Item_RunScript(0, &uiInfoArray, item, "setitemcolor c backcolor 0.5 1e40 junk 0.25");
    EXPECT_EQ(0.5f, item->window.backColor[0]);
    EXPECT_EQ(0.0f, item->window.backColor[1]) << "an infinite number reads as 0";
    EXPECT_EQ(0.0f, item->window.backColor[2]) << "text that is no number reads as 0";
    EXPECT_EQ(0.25f, item->window.backColor[3]);

    const char *line = "1.5 -2\n3";
    const char *cursor = line;
    float value = 9.0f;
    EXPECT_TRUE(UI_ParseFloatOnLine(&cursor, &value));
    EXPECT_EQ(1.5f, value);
    EXPECT_TRUE(UI_ParseFloatOnLine(&cursor, &value));
    EXPECT_EQ(-2.0f, value);
    // The line break ends the numbers, so 3 belongs to the next line and is left unread. The value
    // starts at 9 so that a call which reports success without storing anything would be noticed.
    EXPECT_FALSE(UI_ParseFloatOnLine(&cursor, &value)) << "the line ends before 3";
}

// The gamer profile of controller 0 at its map-start defaults, for the items that show a setting.
class ProfileForTest {
public:
    // The setting definitions have to be installed before the map start fills the profile from
    // them. The destructor shuts the profile down when the test's scope ends, also after a failed
    // ASSERT, and so before the fixture's TearDown.
    ProfileForTest()
    {
        GamerProfileDdlTest_Install();
        GamerProfile_MapStart();
    }
    ~ProfileForTest() { GamerProfile_Shutdown(); }
};

TEST_F(UiRuntime, ItemTextTurnsWithTheItemsRotationAndNamesTheKeysOfItsCommands)
{
    ProfileForTest profile;
    const int device = Com_LocalClient_GetLastInputDevice(0);
    // The key shown for a command depends on the input device in use, so the keyboard is chosen
    // before the text is painted. The earlier device is put back at the end.
    UseDevice(INPUT_DEVICE_KEYBOARD);
    // Cleared first, so that f is the one key of the command and the text cannot show another key
    // bound earlier. The expected name is asked from the key layer because it may depend on the
    // language.
    Key_UnbindCommand(0, 0, "+forward");
    Key_BindCommand(0, 0, 'f', "+forward");
    const std::string f = Key_KeynumToString(0, 'f', true);
    MenuDef *menu = Load("menuDef { name turned rect 0 0 640 480 "
                         "itemDef { type 1 visible 1 rect 10 10 100 20 text \"turned\" rotation 30 } "
                         "itemDef { type 1 visible 1 rect 10 40 100 20 text \"use [{+forward}]\" } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "turned");
    Frame(10);
    float turned = -1.0f, level = -1.0f;
    for (const RecordedDraw &draw : m_draws.Draws()) {
        if (draw.kind == CL_DRAW_TEXT && draw.text == "turned")
            turned = draw.angle;
        if (draw.kind == CL_DRAW_TEXT && draw.text == "use " + f)
            level = draw.angle;
    }
    EXPECT_EQ(30.0f, turned);
    EXPECT_EQ(0.0f, level) << "the bound key stands in for the command";
    Key_UnbindCommand(0, 0, "+forward");
    UseDevice(device);
}

// Item texts replace their directives as the HUD's strings do: an unbound command names itself,
// the intro seconds count, and an empty directive is a drop.
TEST_F(UiRuntime, ItemTextDirectivesTakeTheHudsReplacement)
{
    ProfileForTest profile;
    Key_UnbindCommand(0, 0, "+rt_nothing");
    MenuDef *menu = Load("menuDef { name directives rect 0 0 640 480 "
                         "itemDef { type 1 visible 1 rect 10 10 100 20 text \"use [{+rt_nothing}]\" } "
                         "itemDef { type 1 visible 1 rect 10 40 100 20 text \"in [{FAKE_INTRO_SECONDS:7}]\" } }");
    ASSERT_TRUE(menu);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "directives");
    Frame(10);
    // An unbound command is replaced by the translated word for an unbound key, followed by the
    // command in brackets, so the player can still see which binding is missing.
    const std::string unbound = std::string("use ") + SEH_TranslateExeString("KEY_UNBOUND") + "(+rt_nothing)";
    EXPECT_EQ(1, m_draws.CountText(unbound.c_str())) << unbound;
    // Two digits at most, as the directive prints them.
    const int seconds = 7 + CG_GetLocalClientTime(0) / 1000;
    // The game's time in whole seconds is added to the 7 of the directive and printed with two
    // digits: 7 becomes "07" and 17 stays "17". A longer number is cut to its first two
    // characters.
    const std::string digits = seconds < 10 ? "0" + std::to_string(seconds) : std::to_string(seconds).substr(0, 2);
    EXPECT_EQ(1, m_draws.CountText(("in " + digits).c_str()));
    MenuDef *empty = Load("menuDef { name emptydirective rect 0 0 640 480 "
                          "itemDef { type 1 visible 1 rect 10 10 100 20 text \"use [{}]\" } }");
    ASSERT_TRUE(empty);
    // The menu with the valid texts is closed first, so the error raised by the next frame can
    // come just from the empty directive.
    Menus_CloseAll(0, &uiInfoArray);
    Menus_OpenByNameImmediate(0, &uiInfoArray, "emptydirective");
    FilesPrintCapture prints;
    EXPECT_TRUE(FilesRaises([&] { Frame(10); }));
    EXPECT_TRUE(prints.Saw("Directive empty in string 'use [{}]'")) << prints.Text();
    Menus_CloseAll(0, &uiInfoArray);
}

TEST_F(UiRuntime, ProfileItemsReadAndWriteTheGamerProfileSetting)
{
    ProfileForTest profile;
    ASSERT_TRUE(GamerProfile_IsProfileInitialized(0));
    MenuDef *menu = Load("menuDef { name profile rect 0 0 640 480 "
                         "itemDef { type 22 visible 1 rect 0 0 200 20 profile gpad_sticksConfig "
                         "profileFloatList { \"Default\" 0 \"Southpaw\" 1 \"Legacy\" 2 } } "
                         "itemDef { type 8 visible 1 rect 0 30 200 20 profileFloat mouseSensitivity 5 1 11 } }");
    ASSERT_TRUE(menu);
    ItemDef *multi = Item(menu, 0);
    ItemDef *slider = Item(menu, 1);
    // The menu is not opened, so both items get their focus flag by hand before keys are sent to
    // them.
    Window_AddDynamicFlags(0, &multi->window, WF_HASFOCUS);
    Window_AddDynamicFlags(0, &slider->window, WF_HASFOCUS);

    GamerProfile_SetInt(PROFILE_GPAD_STICKS_CONFIG, 0, 1);
    EXPECT_EQ(1, Item_Multi_CurrentIndex(multi));
    EXPECT_STREQ("Southpaw", Item_Multi_Text(multi));
    // The list pairs a name with a number, and the setting holds the number. From Southpaw at 1
    // the right arrow stores 2, and from there it goes back to 0.
    EXPECT_EQ(1, Item_Multi_HandleKey(multi, &uiInfoArray, K_RIGHTARROW));
    EXPECT_EQ(2, GamerProfile_GetInt(PROFILE_GPAD_STICKS_CONFIG, 0));
    EXPECT_EQ(1, Item_Multi_HandleKey(multi, &uiInfoArray, K_RIGHTARROW));
    EXPECT_EQ(0, GamerProfile_GetInt(PROFILE_GPAD_STICKS_CONFIG, 0)) << "wraps to the first entry";

    // The slider's thumb and steps follow the setting: 5 of 1..11, a step of 0.5.
    const float start = Item_Slider_ThumbPosition(&uiInfoArray, slider);
    // A step of 0.5 in a range of 1 to 11 is a twentieth of it. The thumb moves by the same part
    // of its 100 units, which makes the 5 expected below.
    EXPECT_EQ(1, Item_Slider_HandleKey(slider, &uiInfoArray, K_RIGHTARROW));
    EXPECT_FLOAT_EQ(5.5f, GamerProfile_GetFloatByName("mouseSensitivity", 0));
    EXPECT_FLOAT_EQ(start + 5.0f, Item_Slider_ThumbPosition(&uiInfoArray, slider));
    GamerProfile_SetFloat(GamerProfile_FindSetting("mouseSensitivity"), 0, 10.9f);
    // 10.9 and a step of 0.5 make 11.4, which is above the range, so the setting is held at 11.
    EXPECT_EQ(1, Item_Slider_HandleKey(slider, &uiInfoArray, K_RIGHTARROW));
    EXPECT_FLOAT_EQ(11.0f, GamerProfile_GetFloatByName("mouseSensitivity", 0)) << "clamped to the top";
    // Dragging writes what the thumb reads.
    uiInfoArray.cursorX = Item_Slider_ThumbPosition(&uiInfoArray, slider) - 100.0f + 6.0f;
    // With the setting at 11 the thumb is 100 units from the bar's start. Taking 100 away and
    // adding 6 puts the cursor at the start of the track, so the value written must be the lowest,
    // 1.
    Item_Slider_SetFromCursor(&uiInfoArray, slider);
    EXPECT_FLOAT_EQ(1.0f, GamerProfile_GetFloatByName("mouseSensitivity", 0));
}

TEST_F(UiRuntime, BindItemsShowTwinsAndTheFixedTextsOfCompositeCommands)
{
    ProfileForTest profile;
    std::string items;
    // The order gives the index used with the text helper below: 0 reload, 1 and 2 the two sticks,
    // 3 forward, 4 the right stick's up, 5 the action slots, 6 stance and 7 attack. Insert new
    // commands at the end, or the numbers in the checks no longer fit.
    for (const char *command : {"+reload", "+movestick", "+lookstick", "+forward", "+rsup", "+actionslots",
                                "+stance", "+attack"})
        items += std::string("itemDef { type 12 visible 1 rect 0 0 200 20 dvar \"") + command + "\" } ";
    MenuDef *menu = Load("menuDef { name binds rect 0 0 640 480 " + items + "}");
    ASSERT_TRUE(menu);
    auto text = [&](int index) {
        char out[256];
        Item_Bind_Text(0, Item(menu, index), out, sizeof(out));
        return std::string(out);
    };
    // All bindings the test reads are removed first, the twins included, so that a key bound
    // earlier cannot appear in a text. Attack gets no key afterwards and stands for the unbound
    // case.
    for (const char *command : {"+reload", "+usereload", "+stance", "gocrouch", "+attack", "+forward", "+back",
                                "+moveleft", "+moveright", "+actionslot 1", "+actionslot 2", "+actionslot 3",
                                "+actionslot 4"})
        Key_UnbindCommand(0, 0, command);
    for (const auto &[key, command] : std::initializer_list<std::pair<int, const char *>>{
             {'r', "+reload"}, {'c', "gocrouch"}, {'w', "+forward"}, {'s', "+back"},
             {'a', "+moveleft"}, {'d', "+moveright"}, {'1', "+actionslot 1"}, {'2', "+actionslot 2"},
             {'3', "+actionslot 3"}, {'4', "+actionslot 4"}})
        Key_BindCommand(0, 0, key, command);
    const std::string r = Key_KeynumToString(0, 'r', true);
    const std::string w = Key_KeynumToString(0, 'w', true), s = Key_KeynumToString(0, 's', true);
    const std::string a = Key_KeynumToString(0, 'a', true), d = Key_KeynumToString(0, 'd', true);
    const std::string c = Key_KeynumToString(0, 'c', true);
    const std::string k1 = Key_KeynumToString(0, '1', true), k2 = Key_KeynumToString(0, '2', true);
    const std::string k3 = Key_KeynumToString(0, '3', true), k4 = Key_KeynumToString(0, '4', true);

    const int device = Com_LocalClient_GetLastInputDevice(0);
    UseDevice(INPUT_DEVICE_KEYBOARD);
    EXPECT_EQ(r, text(0)) << "no twin without a gamepad";
    // On the keyboard the move stick is shown as the four movement keys, in the order forward,
    // back, left, right. The action slots are listed as 1, 2, 4, 3, so the last two are not in
    // numerical order.
    EXPECT_EQ(w + "," + s + "," + a + "," + d, text(1));
    EXPECT_EQ("^BMOUSE_ANIM_UP^", text(4));
    EXPECT_EQ(k1 + "," + k2 + "," + k4 + "," + k3, text(5));
    EXPECT_EQ(c, text(6)) << "+stance pairs with gocrouch";
    EXPECT_EQ(UI_TranslateString("KEY_UNBOUND"), text(7));

    UseDevice(INPUT_DEVICE_GAMEPAD);
    // The gamepad's keys are the ones shown now.
    Key_BindCommand(0, 0, K_BUTTON_A, "+reload");
    Key_BindCommand(0, 0, K_BUTTON_B, "+usereload");
    const std::string padA = Key_KeynumToString(0, K_BUTTON_A, true), padB = Key_KeynumToString(0, K_BUTTON_B, true);
    EXPECT_EQ(padB, text(0)) << "with a gamepad the twin is looked up first";
    Key_UnbindCommand(0, 0, "+usereload");
    EXPECT_EQ(padA, text(0)) << "and the command itself when the twin has no key";
    // The stick for moving is the left one in layouts 0 and 1 and the right one in 2 and 3, and
    // the look stick is the other one. The picture for walking forward follows a different
    // pattern: the left stick in layouts 0 and 2, the right one in 1 and 3. Four layouts are
    // needed to tell the two rules apart.
    const struct {
        int layout;
        const char *move, *look, *forward;
    } layouts[] = {
        {0, "PLATFORM_LEFT_STICK", "PLATFORM_RIGHT_STICK", "^BBUTTON_LS_ANIM_UP^"},
        {1, "PLATFORM_LEFT_STICK", "PLATFORM_RIGHT_STICK", "^BBUTTON_RS_ANIM_UP^"},
        {2, "PLATFORM_RIGHT_STICK", "PLATFORM_LEFT_STICK", "^BBUTTON_LS_ANIM_UP^"},
        {3, "PLATFORM_RIGHT_STICK", "PLATFORM_LEFT_STICK", "^BBUTTON_RS_ANIM_UP^"},
    };
    for (const auto &layout : layouts) {
        GamerProfile_SetInt(PROFILE_GPAD_STICKS_CONFIG, 0, layout.layout);
        EXPECT_EQ(UI_TranslateString(layout.move), text(1)) << layout.layout;
        EXPECT_EQ(UI_TranslateString(layout.look), text(2)) << layout.layout;
        EXPECT_EQ(layout.forward, text(3)) << layout.layout;
    }
    EXPECT_EQ("^BBUTTON_RS_ANIM_UP^", text(4));
    EXPECT_EQ("^BBUTTON_LUI_DPAD_ALL^", text(5));
    Key_UnbindCommand(0, 0, "+reload");
    UseDevice(device);
    for (const char *command : {"+reload", "+usereload", "gocrouch", "+forward", "+back", "+moveleft", "+moveright",
                                "+actionslot 1", "+actionslot 2", "+actionslot 3", "+actionslot 4"})
        Key_UnbindCommand(0, 0, command);
}

// A menu whose "exp rect" X and Y set its position places its items from there on every paint:
// each item from its own menu rectangle, with the menu's alignment where it has none, and a text
// item's text rectangle laid out again. The items rest with the menu afterwards.
TEST_F(UiRuntime, AnExpressionPositionedMenuPlacesItsItemsOnEveryPaint)
{
    MenuDef *menu = OpenAtExpressions("placed", "2 1", "rect 10 20 30 40 text \"x\"");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    // A copy of the resting rectangle, taken before the test overwrites the item's, so the end of
    // the paint can be compared with it. The item names no alignment of its own and already has
    // the menu's 2 here.
    const rectDef rest = item->window.rect;
    ASSERT_EQ(10.0f, rest.x);
    ASSERT_EQ(2, rest.horzAlign) << "placed with the menu's alignment when it was read";
    // Whatever the item's rectangles held since, the paint starts from the menu file's.
    item->window.rect.x = 999.0f;
    item->window.rect.horzAlign = 0;
    Item_GetTextRect(item, 0)->w = 999.0f;
    m_draws.Clear();
    Frame(10);
    const std::vector<RecordedDraw> fills = m_draws.Fills();
    ASSERT_EQ(1u, fills.size());
    EXPECT_EQ(70.0f, fills[0].y) << "50 from the expression, 20 of its own";
    EXPECT_NE(999.0f, Item_GetTextRect(item, 0)->w) << "the text is laid out again";
    EXPECT_EQ(rest.x, item->window.rect.x) << "back at the menu's rest position";
    EXPECT_EQ(rest.y, item->window.rect.y);
    EXPECT_EQ(2, item->window.rect.horzAlign);
    // The 100 from the expression holds for the paint alone. The menu's own rectangle returns to
    // the 0 of its text, since a position that stayed would be added again by the next paint.
    EXPECT_EQ(0.0f, menu->window.rect.x);
}

// A state animation of an item in such a menu keeps its rectangle through the paints, running and
// after it ended.
TEST_F(UiRuntime, AnItemsStateAnimationSurvivesThePaintOfAnExpressionPositionedMenu)
{
    MenuDef *menu = OpenAtExpressions("animated", "", "rect 10 20 10 10 state { name big rect 10 20 40 40 }");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    UI_AnimateMenuItems(0, &uiInfoArray, "animated", "box", "big", 100, true);
    m_draws.Clear();
    // Half of the 100 ms has passed, so both sides are at 10 + 30 / 2 = 25. The paint starts the
    // items from the menu file's rectangle, and it must make an exception for an item that is
    // being animated, or the size would fall back to 10.
    Frame(50);
    ASSERT_EQ(1u, m_draws.Fills().size());
    EXPECT_EQ(25.0f, m_draws.Fills()[0].h) << "half way from 10 to 40";
    EXPECT_EQ(25.0f, item->window.rect.w);
    m_draws.Clear();
    Frame(50);
    // The frame before this one ends the animation, and this one paints the item at rest. The
    // recorder is not cleared between them, so the last fill in the list belongs to this frame.
    Frame(10);
    ASSERT_FALSE(Item_IsAnimating(item));
    EXPECT_EQ(40.0f, item->window.rect.w) << "the ended animation's rectangle stays";
    EXPECT_EQ(40.0f, m_draws.Fills().back().h);
}

TEST_F(UiRuntime, ItemAnimationsAndBlurStack)
{
    MenuDef *menu = Load("menuDef { name anim rect 0 0 640 480 itemDef { name box type 1 visible 1 rect 0 0 10 10 "
                         "text \"x\" state { name big rect 0 0 40 40 onEnter { setdvar rt_entered 1 } } } }");
    ASSERT_TRUE(menu);
    ItemDef *item = Item(menu, 0);
    ASSERT_TRUE(item->animInfo);
    SetDvar("rt_entered", "0");
    // With a time of 0 no frame is needed: the rectangle has its final size and the state's
    // onEnter script has run by the time the call returns.
    UI_AnimateMenuItems(0, &uiInfoArray, "anim", "box", "big", 0, true);
    EXPECT_EQ(40.0f, item->window.rect.w) << "0 ms applies at once";
    EXPECT_EQ("1", DvarText("rt_entered"));
    FilesPrintCapture prints;
    // A state or an item that does not exist is reported by name and nothing is animated. The two
    // messages differ, so a menu author can tell which of the two names is misspelt.
    UI_AnimateMenuItems(0, &uiInfoArray, "anim", "box", "small", 10, true);
    UI_AnimateMenuItems(0, &uiInfoArray, "anim", "nobox", "big", 10, true);
    EXPECT_TRUE(prints.Saw("does not contain a state named \"small\""));
    EXPECT_TRUE(prints.Saw("does not contain an item named \"nobox\""));

    MenuDef *first = Load("menuDef { name blur_one }");
    MenuDef *second = Load("menuDef { name blur_two }");
    // The blur stack stores the name of the menu an item belongs to, so items with nothing but a
    // parent are enough. An empty stack has the top -1, and a single entry is at 0.
    ItemDef one{}, two{};
    one.parent = first;
    two.parent = second;
    Blur_Activate(0, &uiInfoArray, &one);
    Blur_Activate(0, &uiInfoArray, &two);
    // The first menu gives up its blur while the second still holds one, so the entry is removed
    // from below the top. The remaining entry has to move down to index 0; taking off the top
    // entry instead would have dropped the wrong menu.
    Blur_Deactivate(0, &uiInfoArray, &one);
    ASSERT_EQ(0, uiInfoArray.blurStackTop);
    EXPECT_STREQ("blur_two", uiInfoArray.blurStack[0]);
    Blur_Deactivate(0, &uiInfoArray, &two);
    EXPECT_EQ(-1, uiInfoArray.blurStackTop);
}

} // namespace

namespace {

const char *const kFlowList = "{\n  loadMenu { \"ui/main.menu\" \"ui/second.menu\" \"ui/flow.menu\" \"ui/bad.menu\" }\n}\n";
// The tests rely on these numbers: the menu's corner is at 100, 100, so the button ok covers x 110
// to 160 and y 110 to 130. The slide and the fade both take 100 ms, which is ten frames of 10 ms.
// The menu is 200 wide and its items 50, which is how its own fill is told from theirs.
const char *const kFlowMenu = "menuDef\n"
                              "{\n"
                              "  name flow\n"
                              "  rect 100 100 200 100\n"
                              "  style 1\n"
                              "  backcolor 1 1 1 1\n"
                              "  priority 3\n"
                              "  openSlideDirection 3\n"
                              "  openSlideSpeed 100\n"
                              "  closeFadingTime 100\n"
                              "  itemDef { name ok type 3 visible 1 rect 10 10 50 20 style 1 backcolor 0 0 1 1 "
                              "action { setdvar flow_clicked 1 } }\n"
                              "  itemDef { name other type 3 visible 1 rect 10 40 50 20 action { setdvar flow_other 1 } }\n"
                              "}\n";
// A style of 256 is one above the largest accepted value of 255. The menu is left out with a
// message, and the other menus of the list must load all the same.
const char *const kBadMenu = "menuDef { name bad style 256 }\n";

// Takes the same menus the whole way round: from files on disk through the list loader, opened and
// closed by console commands, driven by the client's key events. It adds a test file system to the
// base fixture and otherwise uses its clock, recorder and helpers.
class UiRuntimeEndToEnd : public UiRuntime {
protected:
    void SetUp() override
    {
        // The base goes first, since the file system starts on top of a running engine. For the
        // same reason the hunk is not cleared here, which keeps what the base has set up. The
        // files have to be written before m_fs.Start().
        UiRuntime::SetUp();
        FilesTestFsOptions options;
        options.clearHunk = false;
        options.looseFiles = true;
        m_fs.Prepare(options);
        MenuFixture_WriteGameFolder(m_fs);
        m_fs.Write("main_shared/ui/flow.txt", kFlowList);
        m_fs.Write("main_shared/ui/flow.menu", kFlowMenu);
        m_fs.Write("main_shared/ui/bad.menu", kBadMenu);
        m_fs.Start();
        // Console text runs at once: nothing an earlier test left held in the command buffer.
        Cbuf_Init();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the file system stops while the engine beneath it is still
        // running.
        m_fs.Stop();
        UiRuntime::TearDown();
    }
    static void Console(const char *text)
    {
        // Adds the text to the command buffer and empties the buffer at once, so the effect of the
        // command can be checked right after the call. The text has to end with a line break, as a
        // typed line would.
        Cbuf_AddText(0, text);
        Cbuf_Execute(0, 0);
    }
    // The menu's own fill: the first white draw 200 wide.
    const RecordedDraw *MenuFill() const
    {
        // Null when the menu painted no fill, which is how a closed menu is recognised. The
        // pointer refers to an entry of the recorder and must not be kept over a Clear or another
        // frame.
        for (const RecordedDraw &draw : m_draws.Draws()) {
            if (draw.material == UiDrawRecorder::White() && draw.w == 200.0f)
                return &draw;
        }
        return nullptr;
    }
    FilesTestFileSystem m_fs;
};

TEST_F(UiRuntimeEndToEnd, OpenDriveAndCloseThroughTheConsoleAndKeys)
{
    FilesPrintCapture prints;
    MenuList *list = UI_LoadMenuList("ui/flow.txt", 0);
    ASSERT_TRUE(list);
    // The message proves that the broken menu was read and refused, while the list itself is still
    // returned with the others. The search for "bad" below then shows that nothing of it was
    // registered.
    EXPECT_TRUE(prints.Saw("expect int value between 0 and 255, but got '256'")) << prints.Text();
    Menus_AddList(0, &uiInfoArray, list, 1);
    MenuDef *flow = Menus_FindByName(&uiInfoArray, "flow");
    ASSERT_TRUE(flow);
    EXPECT_FALSE(Menus_FindByName(&uiInfoArray, "bad"));

    Console("openmenu flow\n");
    ASSERT_TRUE(Menus_IsInStack(&uiInfoArray, flow));
    m_draws.Clear();
    Frame(0);
    ASSERT_TRUE(MenuFill());
    EXPECT_EQ(480.0f, MenuFill()->y) << "slides up from the bottom";
    float lastY = 480.0f;
    // Ten frames of 10 ms cover the 100 ms of the slide, from 480 at the bottom of the screen to
    // the resting 100. The y may not grow in between, so a slide that jumped back or started over
    // would fail even if it ended in the right place.
    for (int frame = 0; frame < 10; ++frame) {
        m_draws.Clear();
        Frame(10);
        ASSERT_TRUE(MenuFill()) << frame;
        EXPECT_LE(MenuFill()->y, lastY) << frame;
        lastY = MenuFill()->y;
    }
    EXPECT_EQ(100.0f, lastY);
    EXPECT_FALSE(Flags(flow->window) & WF_OPENSLIDE);

    // Keys through the client's key layer (the open menu holds the keys) and the mouse: a click
    // on "ok", TAB to "other" and ENTER.
    EXPECT_TRUE(CL_GetLocalClientState(0)->keyCatchers & 8u);
    Dvar_SetFromStringByName("flow_clicked", "0");
    Dvar_SetFromStringByName("flow_other", "0");
    // The point is inside the button ok, which starts at 110, 110. The later move to 600, 20 takes
    // the pointer off the menu, so the focus goes to the second button by TAB and the pointer does
    // not claim it back.
    MoveMouse(120.0f, 115.0f);
    EXPECT_TRUE(Flags(flow->items[0]->window) & WF_HASFOCUS);
    CL_KeyEvent(0, K_MOUSE1, 1, 0);
    CL_KeyEvent(0, K_MOUSE1, 0, 0);
    EXPECT_EQ("1", DvarText("flow_clicked"));
    MoveMouse(600.0f, 20.0f);
    CL_KeyEvent(0, K_TAB, 1, 0);
    CL_KeyEvent(0, K_TAB, 0, 0);
    CL_KeyEvent(0, K_ENTER, 1, 0);
    // Released, so that no key stays down for the tests after this one.
    CL_KeyEvent(0, K_ENTER, 0, 0);
    EXPECT_EQ("1", DvarText("flow_other"));

    // Bad arguments print and change nothing; the frame goes on.
    prints.Clear();
    Console("changeMenuOpenSlideDirection flow 9\n");
    Console("openmenu nosuchmenu\n");
    Console("movefeeder\n");
    EXPECT_TRUE(prints.Saw("Invalid open slide direction specified for menu: flow \n"));
    EXPECT_TRUE(prints.Saw("Could not find menu 'nosuchmenu'"));
    // The refused direction 9 must leave the 3 of the menu file in place. A stored 9 would not
    // show until the menu is opened the next time.
    EXPECT_EQ(3, flow->openSlideDirection);
    m_draws.Clear();
    Frame(10);
    EXPECT_TRUE(MenuFill());

    Console("closemenu flow\n");
    ASSERT_TRUE(Menus_IsInStack(&uiInfoArray, flow)) << "the fade runs first";
    float lastAlpha = 1.0f;
    int frames = 0;
    // The limit of 50 frames ends the loop if the menu never leaves the stack, so a fault shows up
    // as a wrong count and not as a test that hangs.
    while (Menus_IsInStack(&uiInfoArray, flow) && frames < 50) {
        m_draws.Clear();
        Frame(10);
        ++frames;
        if (const RecordedDraw *fill = MenuFill()) {
            // The alpha may stay the same or fall from one frame to the next, but not rise. The
            // check after the loop that it ended below 1 rules out a fade that just waited its
            // time and then vanished.
            EXPECT_LE(fill->colour[3], lastAlpha);
            lastAlpha = fill->colour[3];
        }
    }
    EXPECT_EQ(10, frames) << "a 100 ms fade";
    EXPECT_LT(lastAlpha, 1.0f);
    m_draws.Clear();
    Frame(10);
    EXPECT_FALSE(MenuFill()) << "closed menus paint nothing";
}

} // namespace
