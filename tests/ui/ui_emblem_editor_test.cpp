// The emblem editor's commands over the layers, the recent colours, the layer order, the cache of
// downloaded emblems (checked before use) and the upload's refusal without metadata.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bgame/bg_emblems.h"
#include "client/cl_keyevents.h"
#include "database/db_assettypes.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/gametype_settings_ddl.h"
#include "ui/ui_emblem_editor.h"
#include "ui/ui_refresh.h"
#include "ui/ui_menus.h"

namespace {

// The fixture lends the editor an icon set that lives inside the fixture itself: m_set points into
// m_icons, and the engine is given the address of m_set. TearDown must therefore unbind the set
// while the object still exists.
class EmblemEditorTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        UI_EmblemRegisterCommands();
        UI_EmblemEditorReset();
        // Five icons make 0 to 4 the valid indices, so the tests can use 5 as the first index
        // outside the set.
        m_set.iconCount = 5;
        m_set.icons = m_icons;
        BG_EmblemsSetEmblemSet(&m_set);
    }
    void TearDown() override
    {
        // The test file share and the emblem set are process-wide. Both are dropped before the
        // base class takes its environment down, so no later test sees pointers into this one.
        LiveStorage_SetTestFileShare(nullptr);
        BG_EmblemsSetEmblemSet(nullptr);
        UI_EmblemEditorReset();
        EngineTest::TearDown();
    }
    // Goes through command text rather than the editor's functions, so argument parsing, counts
    // and refusals are tested along with the edit itself.
    static void Run(const std::string &text) { Cmd_ExecuteLineNoItem(0, 0, text.c_str()); }
    static EmblemLayer &Layer(int n) { return g_emblemEditor.emblem.layers[n]; }
    // A device is taken once it has been reported for a while; reporting the current one first
    // drops a switch another test left pending.
    void SwitchInputDevice(int device)
    {
        Com_LocalClient_SetLastInputDevice(0, Com_LocalClient_GetLastInputDevice(0));
        Com_LocalClient_SetLastInputDevice(0, device);
        m_clock.Advance(5000);
        Com_LocalClient_SetLastInputDevice(0, device);
    }

    EngineTestClock m_clock{10000};
    EmblemIcon m_icons[5] = {};
    EmblemSet m_set = {};
};

} // namespace

TEST_F(EmblemEditorTest, EditsOfTheSelectedLayerStayInTheirRanges)
{
    Run("emblemSelect 32");
    EXPECT_EQ(UI_EmblemGetSelectedLayer(), -1);
    // A copy of the layer before the move, compared byte by byte, shows a change to a field that
    // has no expectation of its own.
    const EmblemLayer before = Layer(0);
    Run("emblemMove 0.5 0.5");
    EXPECT_EQ(std::memcmp(&before, &Layer(0), sizeof(before)), 0) << "nothing selected, nothing moves";

    Run("emblemSelect 3");
    Run("emblemIcon 2");
    EXPECT_EQ(UI_EmblemGetLayerIcon(3), 2);
    // The offset 5 is added to 0 and held at the upper limit 1; the other axis, moved by 0, stays
    // put.
    Run("emblemMove 5 0");
    EXPECT_EQ(Layer(3).position[0], 1.0f);
    EXPECT_EQ(Layer(3).position[1], 0.0f);
    Run("emblemRotate 10");
    // 0 + 10 - 30 is -20, which wraps to 340 instead of staying negative.
    Run("emblemRotate -30");
    EXPECT_EQ(Layer(3).rotation, 340.0f);
    // At a thousand million neighbouring floats lie 64 apart, so the exact angle means nothing;
    // only the range 0 to below 360 is checked.
    Run("emblemRotate 1000000000");
    EXPECT_GE(Layer(3).rotation, 0.0f);
    EXPECT_LT(Layer(3).rotation, 360.0f);
    // The amounts are added to a scale of 1: 1 - 20 is held at the lower limit -6, while 1 + 3
    // gives 4 inside the range.
    Run("emblemScale -20 3");
    EXPECT_EQ(Layer(3).scale[0], -6.0f);
    EXPECT_EQ(Layer(3).scale[1], 4.0f);
    Run("emblemPalette nan 0 0 1");
    Run("emblemMove inf 0");
    EXPECT_EQ(Layer(3).colour[0], 1.0f) << "values that are not finite are refused";
    EXPECT_EQ(Layer(3).position[0], 1.0f);
    Run("emblemIcon 5");
    EXPECT_EQ(UI_EmblemGetLayerIcon(3), 2) << "an icon outside the set";
    Run("emblemSetOpacity 3");
    EXPECT_EQ(Layer(3).colour[3], 1.0f);
    // The step is one hundredth, taken from the opacity that was just held at 1.
    Run("emblemDecreaseOpacity");
    EXPECT_FLOAT_EQ(Layer(3).colour[3], 0.99f);
    Run("emblemSetLayerColorFromSwatch 9 0 20 20");
    Run("emblemSetLayerColorFromSwatch 0 -1 9 13");
    Run("emblemSetLayerColorFromSwatch 2 2 2 13");
    EXPECT_EQ(Layer(3).colour[0], 1.0f) << "swatches outside the grid do nothing";
}

TEST_F(EmblemEditorTest, RecentColoursLayerOrderAndDuplicates)
{
    Run("emblemSetRecentColorRGBA 0.5 0 0 1");
    Run("emblemSetRecentColorRGBA 0.5 0 0 1");
    EXPECT_EQ(g_emblemEditor.recentColorCount, 1) << "the newest colour again changes nothing";
    Run("emblemSetRecentColorRGBA 0 0.5 0 1");
    EXPECT_EQ(g_emblemEditor.recentColorCount, 2);
    // The newest colour goes to the front, so the earlier 0.5 red has moved from index 0 to index
    // 1.
    EXPECT_EQ(g_emblemEditor.recentColors[1][0], 0.5f);

    // Each layer gets its own index as icon, so the icons read back later spell out the order of
    // the layers.
    for (int i = 0; i < 4; ++i) {
        Run("emblemSelect " + std::to_string(i));
        Run("emblemIcon " + std::to_string(i));
    }
    Run("emblemSelect 0");
    // Moving layer 0 to place 2 shifts layers 1 and 2 down by one, and the selection travels with
    // the moved layer.
    Run("emblemMoveLayer 2");
    EXPECT_EQ(UI_EmblemGetSelectedLayer(), 2);
    const int16_t order[] = {1, 2, 0, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(UI_EmblemGetLayerIcon(i), order[i]) << i;
    // 2 - 50 is held at 0, which restores the order 0, 1, 2, 3 before the deletion.
    Run("emblemMoveLayerRelative -50");
    EXPECT_EQ(UI_EmblemGetSelectedLayer(), 0);
    // Removing icon 0 leaves 1, 2, 3 and an empty layer, so layer 1 now holds icon 2, the one
    // copied and pasted below.
    Run("emblemDelete");
    EXPECT_EQ(UI_EmblemGetLayerIcon(0), 1);
    EXPECT_EQ(UI_EmblemGetLayerIcon(3), -1) << "the gap closed";

    // No purchased layer (no stats): duplicating changes nothing.
    const Emblem before = g_emblemEditor.emblem;
    Run("emblemDuplicate");
    EXPECT_EQ(std::memcmp(&before, &g_emblemEditor.emblem, sizeof(before)), 0);

    Run("emblemCopyLayer 1");
    Run("emblemPasteLayer 99");
    EXPECT_EQ(UI_EmblemGetLayerIcon(31), 2) << "the index is clamped";
    // Capturing starts here, so the searches below see the dump and not the output of earlier
    // commands.
    EnginePrintCapture prints;
    Run("emblemDump");
    EXPECT_TRUE(prints.Saw("emblemSelect 31; emblemIcon 2; emblemPalette")) << prints.Text();
    EXPECT_TRUE(prints.Saw("// EMBLEM END\n"));
    Run("emblemClearAll");
    EXPECT_EQ(UI_EmblemGetLayerIcon(0), -1);
    EXPECT_EQ(g_emblemEditor.recentColorCount, 0);
}

TEST_F(EmblemEditorTest, DownloadedEmblemsAreCheckedBeforeUse)
{
    Emblem good;
    std::memset(&good, 0, sizeof(good));
    for (EmblemLayer &layer : good.layers)
        layer.icon = -1;
    // Layer 0 is out of range but finite, with a valid icon. Such values are brought into range on
    // loading, unlike the cases below, which refuse the whole file.
    good.layers[0] = {4, 0, {1, 1, 1, 1}, {3.0f, -0.5f}, {7.0f, 1.0f}, 725.0f, 9, 0, {}};
    good.layers[1].icon = -2;
    struct Case {
        const char *name;
        void (*spoil)(Emblem *);
    };
    const Case refused[] = {
        {"an icon outside the set", [](Emblem *e) { e->layers[2].icon = 5; }},
        {"an icon below -2", [](Emblem *e) { e->layers[2].icon = -3; }},
        {"a NaN colour", [](Emblem *e) { e->layers[0].colour[1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"an infinite scale", [](Emblem *e) { e->layers[0].scale[0] = std::numeric_limits<float>::infinity(); }},
    };
    // Each case spoils a fresh copy in one field, so a refusal can have no other cause.
    for (const Case &c : refused) {
        Emblem bad = good;
        c.spoil(&bad);
        EXPECT_FALSE(UI_EmblemCacheStore(7, reinterpret_cast<const uint8_t *>(&bad), sizeof(bad))) << c.name;
    }
    EXPECT_FALSE(UI_EmblemCacheStore(7, reinterpret_cast<const uint8_t *>(&good), sizeof(good) - 1)) << "a short file";
    EXPECT_EQ(UI_EmblemCacheFind(7), nullptr);

    ASSERT_TRUE(UI_EmblemCacheStore(7, reinterpret_cast<const uint8_t *>(&good), sizeof(good)));
    // Loading shows the repaired values: position 3 becomes 1, scale 7 becomes 6, rotation 725
    // loses two full turns (720) and leaves 5, and outline 9 becomes 1.
    Run("emblemLoadFromFile 7");
    EXPECT_EQ(Layer(0).position[0], 1.0f);
    EXPECT_EQ(Layer(0).scale[0], 6.0f);
    EXPECT_EQ(Layer(0).rotation, 5.0f);
    EXPECT_EQ(Layer(0).outline, 1);
    EXPECT_EQ(UI_EmblemGetLayerIcon(1), -2);

    // Eleven entries: a twelfth file takes the one used longest ago.
    for (uint64_t id = 100; id < 111; ++id)
        ASSERT_TRUE(UI_EmblemCacheStore(id, reinterpret_cast<const uint8_t *>(&good), sizeof(good)));
    // Ids 100 to 110 are eleven files; with id 7 they would be twelve, so 7, the oldest, gave up
    // its entry while 100 kept its own.
    EXPECT_EQ(UI_EmblemCacheFind(7), nullptr);
    EXPECT_NE(UI_EmblemCacheFind(100), nullptr);
}

namespace {

// File-level storage, because the file share takes plain function pointers that cannot carry a
// test object.
LiveStorageFileShareWriteRequest s_lastWrite;
std::vector<uint8_t> s_lastData;

bool RecordWrite(int, const LiveStorageFileShareWriteRequest *request, uint64_t *fileId)
{
    s_lastWrite = *request;
    // The bytes are copied during the call, so the test does not depend on how long the sender
    // keeps its buffer.
    s_lastData.assign(request->data, request->data + request->dataSize);
    *fileId = 4242;
    return true;
}

} // namespace

TEST_F(EmblemEditorTest, UploadSendsTheEmblemWithItsTagsAndReportsTheOutcome)
{
    GametypeSettingsTest_Install();
    // Static, so that the table still exists when TearDown clears the pointer after the body has
    // returned.
    static const LiveStorageTestFileShare fileShare = {RecordWrite, nullptr};
    LiveStorage_SetTestFileShare(&fileShare);
    Run("emblemSelect 0");
    Run("emblemIcon 3");
    EnginePrintCapture prints;
    Run("emblemUploadToSlot 2");
    EXPECT_EQ(g_emblemEditor.fileName[0], 0) << "two arguments are needed";
    Run("emblemUploadToSlot 2 0");
    EXPECT_TRUE(prints.Saw("Emblem successfully uploaded for controller 0. New file ID: 4242.\n")) << prints.Text();
    EXPECT_STREQ(s_lastWrite.fileName, "Emblem_2");
    EXPECT_EQ(s_lastWrite.category, 6);
    EXPECT_EQ(s_lastWrite.metadataSize, 255);
    ASSERT_EQ(s_lastWrite.tagCount, 3);
    const int tags[3][2] = {{3, 6}, {13, 0}, {15, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s_lastWrite.tags[i].tagType, tags[i][0]);
        EXPECT_EQ(s_lastWrite.tags[i].value, tags[i][1]);
    }
    // The size is asserted first because the comparison below reads sizeof(Emblem) bytes from the
    // recorded data.
    ASSERT_EQ(s_lastData.size(), sizeof(Emblem));
    EXPECT_EQ(std::memcmp(s_lastData.data(), &g_emblemEditor.emblem, sizeof(Emblem)), 0);
    Run("emblemShowFileID");
    EXPECT_TRUE(prints.Saw("Emblem fileID: 4242\n"));

    LiveStorage_SetTestFileShare(nullptr);
    Run("emblemUploadToSlot 1 1");
    EXPECT_TRUE(prints.Saw("Emblem upload error for controller 0.\n"));
}

TEST_F(EmblemEditorTest, HeldRepeatButtonsMoveTheLayerEachFrameWhileEditing)
{
    const float fps = uiInfoArray.fps;
    const int device = Com_LocalClient_GetLastInputDevice(0);
    // Steps are rates divided by the frame rate; 50 gives 0.4 / 50 = 0.008 and 72 / 50 = 1.44 per
    // frame.
    uiInfoArray.fps = 50.0f;
    SwitchInputDevice(INPUT_DEVICE_KEYBOARD);
    Run("emblemSelect 0");
    Run("emblemIcon 1");
    // Both directions are switched on before a frame runs; the first frame that applies them keeps
    // down and drops up.
    Run("emblemMoveDownRepeatEnabled");
    Run("emblemMoveUpRepeatEnabled");
    UI_EmblemUpdateInput(0);
    EXPECT_EQ(Layer(0).position[1], 0.0f) << "not editing";
    Run("emblemBeginEdit");
    UI_FrameUpdate(0);
    EXPECT_FLOAT_EQ(Layer(0).position[1], 0.008f) << "the UI frame feeds it: 0.4 / 50 down; up is cleared";
    EXPECT_FALSE(g_emblemEditor.repeat[EMBLEM_REPEAT_MOVE_UP]);
    Run("emblemRotateRightRepeatEnabled");
    UI_EmblemUpdateInput(0);
    EXPECT_FLOAT_EQ(Layer(0).rotation, 1.44f) << "72 / 50";
    // Down is still held, so this second frame adds another 0.008 while the rotation takes its
    // first step.
    EXPECT_FLOAT_EQ(Layer(0).position[1], 0.016f);
    Run("emblemRepeatBttnsLooseFocus");
    Run("emblemEndEdit");
    UI_EmblemUpdateInput(0);
    EXPECT_FLOAT_EQ(Layer(0).position[1], 0.016f);
    EXPECT_FALSE(Key_IsCatcherActive(0, EMBLEM_KEYCATCH));
    uiInfoArray.fps = fps;
    SwitchInputDevice(device);
}

TEST(EmblemEditorInput, StickResponse)
{
    // Pairs of stick input and expected answer. The curve is not linear: 0.1 gives nothing, 0.3
    // and 0.5 give the same 0.1, and full deflection gives more than 1.
    const float cases[][2] = {{0.1f, 0.0f}, {0.3f, 0.1f}, {0.5f, 0.1f}, {1.0f, 1.1f}};
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(UI_EmblemInputCurve(c[0]), c[1]) << c[0];
}
