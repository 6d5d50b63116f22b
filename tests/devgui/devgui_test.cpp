/*
 * Drives the developer menu from path text to drawn boxes. Paths are split into labels and sort
 * keys, the add calls turn them into nodes of one tree, and opening a path runs its command or
 * starts editing its dvar or graph. Selection, editing flags and the count of free nodes sit in
 * the global devguiGlob, which the tests read and sometimes set directly. The tree has to be
 * initialised before a node is added and is shut down after each fixture test. Messages are
 * checked through a print capture and drawing through a recorder, both of which must exist before
 * the call they watch.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "devgui/devgui.h"
#include "devgui/devgui_draw.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/ui_draw_recorder.h"

namespace {

// Gives each test an empty tree with its node pool unused. The file base is set up before the
// menu.
class DevGuiTest : public testing::Test {
protected:
    void SetUp() override
    {
        FilesTest_InitBase();
        DevGui_Init();
    }
    void TearDown() override { DevGui_Shutdown(); }
    // The fixture does not unregister dvars, so a name can already exist from an earlier test. In
    // that case the value and range passed here are ignored and the dvar keeps what it has.
    static const dvar_t *IntDvar(const char *name, int value, int min, int max)
    {
        if (const dvar_t *dvar = Dvar_FindByName(name))
            return dvar;
        return Dvar_RegisterInt(name, value, min, max, 0, "test");
    }
};

} // namespace

TEST(DevGuiPath, TokensAndValidity)
{
    char label[DEVGUI_LABEL_SIZE];
    int16_t sortKey = 0;
    const char *rest = nullptr;
    // "a:-12/b" splits into the label "a", the key -12 and a rest that starts at "b".
    EXPECT_EQ(DEVGUI_TOKEN_MORE, DevGui_PathToken("a:-12/b", label, &sortKey, &rest));
    EXPECT_STREQ("a", label);
    EXPECT_EQ(-12, sortKey);
    EXPECT_EQ(DEVGUI_TOKEN_LAST, DevGui_PathToken(rest, label, &sortKey, &rest));
    EXPECT_STREQ("b", label);
    // A token without a key overwrites the -12 left from the call before, so a caller can reuse
    // the variable.
    EXPECT_EQ(DEVGUI_NO_SORT_KEY, sortKey);
    EXPECT_EQ(DEVGUI_TOKEN_MORE, DevGui_PathToken("x//y/z", label, &sortKey, &rest));
    EXPECT_STREQ("x/y", label) << "a doubled separator stands inside the label";
    EXPECT_STREQ("z", rest);
    // The string is a temporary that ends with this statement, so rest must not be read
    // afterwards. The label is a copy and stays valid.
    EXPECT_EQ(DEVGUI_TOKEN_LAST, DevGui_PathToken(std::string(30, 'q').c_str(), label, &sortKey, &rest));
    EXPECT_EQ(std::string(25, 'q'), label) << "characters past the 25th are dropped";

    // Each message is matched as a part of the printed text. An empty first label is valid, and a
    // sort key has to be a whole number followed by a single separator or the end. The limit
    // counts the whole path: 2 + 118 = 120 characters pass, 2 + 119 = 121 do not.
    static const struct {
        std::string path;
        const char *printed; // nullptr: valid
    } kCases[] = {
        {"a/b", nullptr},
        {"/b", nullptr},
        {"ab", "must have at least one menu separator ('/' character)"},
        {"a/", "is invalid.  Format is 'menu name:sortkey/submenu/...'"},
        {"a/b:", "is invalid."},
        {"a/b:x", "is invalid."},
        {"a/b:5c", "is invalid."},
        {"a/b:5//c", "is invalid."},
        {"", "is invalid."},
        {"a/" + std::string(118, 'b'), nullptr},
        {"a/" + std::string(119, 'b'), "must be no longer than 120 characters (currently 121)"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.path);
        // A new capture for each path keeps one case's message from satisfying the next.
        EnginePrintCapture prints;
        EXPECT_EQ(c.printed == nullptr, DevGui_IsPathValid(c.path.c_str()));
        if (c.printed) {
            EXPECT_TRUE(prints.Saw(c.printed)) << prints.Text();
        }
    }
}

TEST_F(DevGuiTest, TheTreeIsFilledFoundAndEmptiedByPath)
{
    const dvar_t *a = IntDvar("devgui_test_a", 1, 0, 5);
    const dvar_t *b = IntDvar("devgui_test_b", 1, 0, 5);
    DevGui_AddDvar("Main:1/Maps:3/Size", a);
    EXPECT_TRUE(DevGui_PathExists("MAIN/maps/size")) << "labels match in any case, sort keys aside";
    EXPECT_FALSE(DevGui_PathExists("Main/Maps/Colour"));
    EnginePrintCapture prints;
    DevGui_AddDvar("Main/Maps/Size", a);
    EXPECT_FALSE(prints.Saw("can't be used")) << "the same dvar again is kept silently";
    DevGui_AddDvar("Main/Maps/Size", b);
    EXPECT_TRUE(prints.Saw("Path 'Main/Maps/Size' can't be used for dvar 'devgui_test_b' because it is already used "
                           "for something else.\n"));

    // A refused path is reported once, by its own message.
    prints.Clear();
    DevGui_AddDvar("NoSeparator", b);
    EXPECT_EQ(1, prints.Count("must have at least one menu separator")) << prints.Text();
    EXPECT_EQ(0, prints.Count("can't be used"));

    // Siblings are ordered by their sort keys.
    DevGui_AddCommand("Main/Zeta:-1", "set devgui_test_cmd zeta");
    // Node 0 is the root the search starts from and also the answer for "not found", which is why
    // 0 is the failure here.
    const uint16_t main = DevGui_FindChild(0, "main");
    ASSERT_NE(0, main);
    // child.menu is the first child. Zeta was added after Maps, but its key of -1 sorts before
    // Maps' 3.
    EXPECT_STREQ("Zeta", DevGui_GetMenu(DevGui_GetMenu(main)->child.menu)->label);
    char path[DEVGUI_MAX_PATH + 1];
    // The text is rebuilt from the labels alone, so the keys 1 and 3 given when the nodes were
    // added do not come back.
    DevGui_GetPathText(DevGui_FindChild(DevGui_FindChild(main, "Maps"), "Size"), path, sizeof(path));
    EXPECT_STREQ("Main/Maps/Size", path);
    DevGui_AddCommand("Main/Zeta", "set devgui_test_cmd zeta");
    EXPECT_TRUE(prints.Saw("Path 'Main/Zeta' can't be used for command 'set devgui_test_cmd zeta'"))
        << "a command is stored as a copy";

    // Opening a command runs it before anything queued and leaves the menu hidden; opening a
    // dvar edits it.
    DevGui_OpenPath("Main/Zeta");
    EXPECT_FALSE(DevGui_IsActive());
    // Opening the path only puts the command in the buffer. The dvar it sets is there once the
    // buffer has run.
    Cbuf_Execute(0, 0);
    ASSERT_TRUE(Dvar_FindByName("devgui_test_cmd"));
    EXPECT_STREQ("zeta", Dvar_GetString(Dvar_FindByName("devgui_test_cmd")));
    DevGui_OpenPath("Main/Maps/Size");
    EXPECT_TRUE(DevGui_IsActive());
    EXPECT_TRUE(devguiGlob.editing);
    // Removing the selected node hides the menu.
    DevGui_RemovePath("Main/Maps");
    EXPECT_FALSE(DevGui_IsActive());
    EXPECT_FALSE(DevGui_PathExists("Main/Maps/Size"));
    // The removed menu was the parent of the selected node, so the selection has to fall back to 0
    // or it would name a node that is gone.
    EXPECT_EQ(0, devguiGlob.selected);
}

TEST_F(DevGuiTest, TheToggleAndTheKeyBindingPrompt)
{
    DevGui_Toggle_f();
    EXPECT_FALSE(DevGui_IsActive()) << "an empty tree is not shown";
    DevGui_AddCommand("Tools/Restart", "map_restart");
    DevGui_Toggle_f();
    EXPECT_TRUE(DevGui_IsActive());
    // The first showing selects the command inside Tools and not the Tools menu itself.
    EXPECT_STREQ("Restart", DevGui_GetMenu(devguiGlob.selected)->label);
    // The flag is set directly, so the prompt is tested without opening a binding first. It is set
    // again below because the cancel clears it.
    devguiGlob.waitingForKey = true;
    EnginePrintCapture prints;
    DevGui_KeyBindEvent(27);
    EXPECT_FALSE(devguiGlob.waitingForKey);
    EXPECT_EQ("", prints.Text()) << "escape cancels without a word";
    devguiGlob.waitingForKey = true;
    DevGui_KeyBindEvent(9);
    EXPECT_TRUE(prints.Saw("Can't rebind 'tab' or 'F1'\n"));
    DevGui_Toggle_f();
    EXPECT_FALSE(DevGui_IsActive());
}

// A curve being edited: the arrows pick a knot, or move it once knot editing is on (inner knots
// stay between their neighbours, every knot within 0..1); a knot is added halfway to the next one
// while there is room, only inner knots are removed, and START asks the owner to save.
TEST_F(DevGuiTest, GraphKnotsArePickedMovedAddedRemovedAndSaved)
{
    // The callback is a lambda without captures, and it can count only in a variable with static
    // storage. The value would survive a repeated run, hence the reset to 0.
    static int s_saves;
    s_saves = 0;
    // Three knots are in use and the fourth row is spare room. Its 9s lie outside 0..1, so they
    // would stand out if the row were taken for a knot.
    float knots[4][2] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {9.0f, 9.0f}};
    int count = 3;
    DevGraph graph{knots, &count, 4, 0,
                   [](const DevGraph *, int event, int) { s_saves += event == DEVGUI_GRAPH_EVENT_SAVE; }, nullptr,
                   nullptr};
    // The tree works on this graph through a pointer and the key events change its knots and count
    // in place. The path is therefore removed at the end, before these locals go out of scope.
    DevGui_AddGraph("Curves/Rise", &graph);
    DevGui_OpenPath("Curves/Rise");
    ASSERT_TRUE(devguiGlob.editing);
    // A press is always followed by its release, so no key is still held when the next one is
    // tapped.
    const auto tap = [](int key) {
        DevGui_KeyEvent(key, true);
        DevGui_KeyEvent(key, false);
    };
    tap(157); // right
    EXPECT_EQ(1, graph.selectedKnot);
    tap(4); // Y
    EXPECT_TRUE(devguiGlob.editingKnot);
    // One tap moves the knot by 0.01, so up and left take it from (0.5, 0.5) to (0.49, 0.51).
    tap(154); // up
    tap(156); // left
    EXPECT_NEAR(0.51f, knots[1][1], 1e-6f);
    EXPECT_NEAR(0.49f, knots[1][0], 1e-6f);
    EXPECT_EQ(1, graph.selectedKnot) << "editing moves the knot, not the pick";
    // Sixty taps would move it 0.6 to the left, more than the 0.49 there is, so it must stop at
    // the first knot's 0.
    for (int i = 0; i < 60; ++i)
        tap(156);
    EXPECT_FLOAT_EQ(0.0f, knots[1][0]) << "held at its neighbour";
    tap(4);
    EXPECT_FALSE(devguiGlob.editingKnot);

    // Halfway from (0, 0.51) to (1, 1) is (0.5, 0.755). The new knot takes index 2 and the pick,
    // and the end moves up to index 3.
    tap(5); // left shoulder: a knot halfway to the next
    ASSERT_EQ(4, count);
    EXPECT_EQ(2, graph.selectedKnot);
    EXPECT_NEAR(0.5f, knots[2][0], 1e-6f);
    EXPECT_NEAR(0.755f, knots[2][1], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, knots[3][0]);
    tap(5);
    EXPECT_EQ(4, count) << "no room for a fifth";
    // The picked knot at index 2 goes and the end moves back down into its place.
    tap(6); // right shoulder
    EXPECT_EQ(3, count);
    EXPECT_FLOAT_EQ(1.0f, knots[2][0]);
    // The pick has to leave the inner knot first, or the next removal would succeed.
    tap(157);
    tap(157);
    tap(6);
    EXPECT_EQ(3, count) << "an end stays";
    tap(14); // START
    EXPECT_EQ(1, s_saves);
    tap(2); // B
    EXPECT_FALSE(devguiGlob.editing);
    DevGui_RemovePath("Curves/Rise");
}

// A column is as wide as its menu's own label with the " >" its children give it, when that is
// wider than its rows.
TEST_F(DevGuiTest, AColumnTakesTheWidthOfItsMenusLabelAndMarker)
{
    // The only row is the one letter "a", so the width of the column can come only from the menu's
    // own label.
    DevGui_AddCommand("LongMenuLabel/a", "echo");
    DevGui_Toggle_f();
    ASSERT_TRUE(DevGui_IsActive());
    UiDrawRecorder recorder;
    DevGui_Draw(0);
    // Without the console font a character is 8 wide: 13 characters, 8 of padding, " >".
    const float width = 13 * 8 + 8 + 2 * 8;
    // Boxes higher than this are left out, so one of the same width above the column cannot pass
    // for it.
    const float columnTop = static_cast<float>(devguiGlob.top + 16 + 8);
    bool column = false;
    for (const RecordedDraw &draw : recorder.Draws())
        column = column || (draw.kind == CL_DRAW_STRETCH_PIC && draw.w == width && draw.y >= columnTop);
    EXPECT_TRUE(column) << "the row of the menu's column is as wide as its label and marker";
}

TEST_F(DevGuiTest, BrokenListsAndAFullPoolLeaveTheTreeAlone)
{
    const dvar_t *a = IntDvar("devgui_test_a", 1, 0, 5);
    const dvar_t *b = IntDvar("devgui_test_b", 1, 0, 5);
    DevGui_AddDvarListItem("Tune/Pair/First", a);
    DevGui_AddDvarListItem("Tune/Pair/Second", b);
    const uint16_t pair = DevGui_FindChild(DevGui_FindChild(0, "Tune"), "Pair");
    ASSERT_NE(0, pair);
    EXPECT_EQ(DEV_CHILD_DVAR_LIST, DevGui_GetMenu(pair)->childType);
    EXPECT_EQ(2, DevGui_GetComponentCount(DevGui_GetMenu(pair)));

    EnginePrintCapture prints;
    DevGui_AddDvarListItem("Tune/Pair/First/Inner", a);
    EXPECT_FALSE(DevGui_PathExists("Tune/Pair/First/Inner")) << "a dvar has no children";
    // The list must keep its first item, so the removal is refused and the item is still found
    // afterwards.
    DevGui_RemovePath("Tune/Pair/First");
    EXPECT_TRUE(prints.Saw("the first item of a dvar_list stays")) << prints.Text();
    EXPECT_TRUE(DevGui_PathExists("Tune/Pair/First"));

    // Nearly all nodes used: a path needing more than remain changes nothing.
    const int free = devguiGlob.freeCount;
    // Fill itself takes one node and the free - 1 commands take the rest: with 10 free, 1 + 9
    // leaves none.
    for (int i = 0; i < free - 1; ++i)
        DevGui_AddCommand(("Fill/" + std::to_string(i)).c_str(), "echo");
    prints.Clear();
    DevGui_AddCommand("Deep/Deeper/Deepest", "echo");
    EXPECT_TRUE(prints.Saw("needs 3 new menu entries; only")) << prints.Text();
    EXPECT_EQ(0, prints.Count("can't be used")) << "the pool's refusal is the only message";
    // The need is counted before a node is taken, so a refused path leaves no half-built parents
    // behind.
    EXPECT_FALSE(DevGui_PathExists("Deep/Deeper"));
    EXPECT_EQ(0, devguiGlob.freeCount);
}

TEST_F(DevGuiTest, TheEditorShowsLatchedValuesOnSliders)
{
    // The fraction is the place of the value in its range, (4 - 0) / (8 - 0) = 0.5. A range of
    // zero width has no such quotient and gives 0.5 by rule.
    static const struct {
        const char *name;
        int value, min, max;
        float fraction;
    } kInts[] = {{"devgui_test_fixed", 3, 3, 3, 0.5f}, {"devgui_test_range", 4, 0, 8, 0.5f}, {"devgui_test_low", 0, 0, 8, 0.0f}};
    for (const auto &c : kInts)
        EXPECT_EQ(c.fraction, DevGui_SliderFraction(IntDvar(c.name, c.value, c.min, c.max), 0)) << c.name;
    const dvar_t *xyz = Dvar_FindByName("devgui_test_xyz")
                            ? Dvar_FindByName("devgui_test_xyz")
                            : Dvar_RegisterColorXYZ("devgui_test_xyz", 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0, "xyz");
    EXPECT_EQ(std::string("XYZ:0.000000 0.000000 0.000000 sRGB: 0 0 0"), DevGui_ValueText(xyz));

    // An int whose minimum equals its maximum draws its knob in the middle of the slider.
    const dvar_t *fixed = IntDvar("devgui_test_fixed", 3, 3, 3);
    DevGui_AddDvar("Tune/Fixed", fixed);
    DevGui_OpenPath("Tune/Fixed");
    UiDrawRecorder recorder;
    DevGui_Draw(0);
    bool middle = false;
    // The edit box, editWidth + 8 wide, is centred between left and right, and the slider starts 6
    // inside it. The halving is done in whole numbers before the cast, and the expected position
    // has to do the same to match exactly.
    const float sliderX = static_cast<float>(devguiGlob.left + (devguiGlob.right - devguiGlob.left - (devguiGlob.editWidth + 8)) / 2) + 6.0f;
    const float sliderW = static_cast<float>(devguiGlob.editWidth - 4);
    // The knob is 8 wide, so it travels sliderW - 8. For a slider of 200 the middle is an offset
    // of 96, with 96 left on the other side.
    for (const RecordedDraw &draw : recorder.Draws())
        middle = middle || (draw.kind == CL_DRAW_STRETCH_PIC && draw.w == 8.0f && draw.x == std::round(sliderX + (sliderW - 8.0f) * 0.5f));
    EXPECT_TRUE(middle);
    EXPECT_EQ(1, recorder.CountText("Tune/Fixed"));
}
