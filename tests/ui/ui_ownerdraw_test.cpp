// The main UI's owner-draws painted through the menus: the population heat map (388) over the
// null device, the blur (133), the download bars (359) and a scrolling message that fits.
#include <gtest/gtest.h>

#include <memory>

#include <cfloat>
#include <cstring>
#include <string>

#include "client/client.h"
#include "client_mp/party_data.h"
#include "ddl/livestorage_online.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_backend.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/menu_fixtures.h"
#include "support/population_blob.h"
#include "support/ui_draw_recorder.h"
#include "ui/ui_frame.h"
#include "ui/ui_heatmap.h"
#include "ui/ui_menus.h"
#include "ui/ui_ownerdraw.h"

namespace {

// Paints a one-item menu on the null device and lets a test compare the recorded draws, the shader
// inputs and the texels written. A menu test calls Load, sets its data, then Paint, which drops
// the draws of the paint before. Dvars, menu inputs, lobby members and key catchers are globals
// that outlive a test, so TearDown clears or restores what was changed.
class UiOwnerDraws : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_env.SetUp();
        Dvar_RegisterBool("ui_drawOldUI", true, 0, "Draw the old UI");
        Dvar_RegisterFloat("ui_animSpeedScale", 1.0f, 0.001f, 1000.0f, 0, "Scales the UI animation speed.");
        // Set explicitly, as the dvars may already be there with values left by another test.
        Dvar_SetFromStringByName("ui_drawOldUI", "1");
        Dvar_SetFromStringByName("ui_animSpeedScale", "1");
        // The heat map is built once and then kept, so without this reset a map from an earlier
        // test would count as built here.
        UI_ResetPopulationHeatMap();
        UI_ResetOwnerDrawState();
        g_menuShaderInputs = {};
        // Images are looked up in the registry, not in the fast files.
        m_useFastFile = Dvar_FindByName("useFastFile");
        if (!m_useFastFile)
            m_useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
        m_savedUseFastFile = Dvar_GetBool(m_useFastFile);
        Dvar_SetBool(m_useFastFile, false);
        m_keyCatchers = CL_GetLocalClientState(0)->keyCatchers;
        m_draws = std::make_unique<UiDrawRecorder>();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the recorder goes while the menus and the renderer are still up.
        m_draws.reset();
        LiveStorage_SetPopulationData(nullptr, 0);
        UI_ResetPopulationHeatMap();
        g_menuShaderInputs = {};
        std::memset(g_lobbyData.members, 0, sizeof(g_lobbyData.members));
        Dvar_SetBool(m_useFastFile, m_savedUseFastFile);
        // Opening a menu takes the menus' key catcher.
        CL_GetLocalClientState(0)->keyCatchers = m_keyCatchers;
        m_env.TearDown();
        RendererTest::TearDown();
    }
    // A menu of one owner-draw item at (10, 20, 300, 200), opened.
    void Load(int ownerDraw, const char *extra = "")
    {
        const std::string text = "menuDef { name od visible 1 rect 0 0 640 480 itemDef { name it type 6 visible 1 "
                                 "rect 10 20 300 200 forecolor 1 1 1 0.5 ownerdraw " +
                                 std::to_string(ownerDraw) + " " + extra + " } }";
        MenuList *list = m_env.Parse(text);
        ASSERT_TRUE(list && list->menuCount == 1);
        Menus_AddList(0, &uiInfoArray, list, 0);
        Menus_OpenByName(0, &uiInfoArray, "od");
    }
    void Paint()
    {
        // Clearing first makes the counts those of this paint alone.
        m_draws->Clear();
        m_clock.Advance(16);
        Menu_PaintAll(0, &uiInfoArray);
    }
    // Draws over the item's rectangle.
    int ItemDraws() const
    {
        int count = 0;
        for (const RecordedDraw &draw : m_draws->Draws())
            count += draw.x == 10.0f && draw.y == 20.0f && draw.w == 300.0f && draw.h == 200.0f ? 1 : 0;
        return count;
    }
    // The image the heat map draws into, with a plain texture of the size given.
    void MakeImage(int width, int height)
    {
        RendererTest_SetLoadForRenderer(true);
        m_image = Image_Alloc("playlistpop", IMG_CATEGORY_LOAD_FROM_FILE, 0, 3);
        Image_Create2DTexture(m_image, width, height, 1, 0, DXGI_FORMAT_R8G8B8A8_UNORM, nullptr);
    }
    // The grey of texel (row, column) of the map's texture.
    int Grey(int row, int column, int channel = 0) const
    {
        ID3D11Resource *resource = nullptr;
        static_cast<ID3D11ShaderResourceView *>(m_image->texture.basemap)->GetResource(&resource);
        // GetResource adds a reference. The view holds its own, so the resource outlives this
        // release and the read below is valid.
        resource->Release();
        // Four bytes a texel: column 768, channel 3 is byte 768 * 4 + 3 = 3075 of its row.
        return resource->Bytes()[row * resource->RowPitch() + column * 4 + channel];
    }

    EngineTestClock m_clock{10000};
    MenuTestEnv m_env;
    // After the renderer's reset, which closes any frame.
    std::unique_ptr<UiDrawRecorder> m_draws;
    GfxImage *m_image = nullptr;
    const dvar_t *m_useFastFile = nullptr;
    bool m_savedUseFastFile = true;
    uint32_t m_keyCatchers = 0;
};

} // namespace

TEST_F(UiOwnerDraws, PopulationHeatMapIsBuiltOnceAndDrawnWithItsConstant)
{
    Load(UI_OWNERDRAW_POPULATION_HEATMAP);
    MakeImage(HEATMAP_SIZE, HEATMAP_SIZE);
    // The image already exists at the right size, so the missing data is what keeps this paint
    // from drawing.
    Paint();
    EXPECT_EQ(ItemDraws(), 0) << "no population data yet";
    EXPECT_FALSE(UI_IsPopulationHeatMapBuilt());
    EXPECT_EQ(menuHeatMapImage, nullptr);

    // The first number places an entry across the map: 0 falls on column 512 and 9000 on column
    // 768, a quarter of the width further on. The last is its weight.
    const std::vector<uint8_t> blob = PopulationBlob_Write({{0, 0, 10}, {9000, 0, 30}});
    LiveStorage_SetPopulationData(blob.data(), static_cast<int>(blob.size()));
    Paint();
    EXPECT_EQ(ItemDraws(), 1) << "\"ui_heatmap\" over the item";
    EXPECT_TRUE(UI_IsPopulationHeatMapBuilt());
    EXPECT_EQ(menuHeatMapImage, Image_FindExisting("playlistpop")) << "registered for the renderer's sampler";
    // Weights 10 and 30: z = -0.707 and 0.707.
    const int row = HEATMAP_SIZE - 1 - 512;
    // Mean 20, deviations -10 and 10, and a sample deviation of sqrt(200 / 1) = 14.14 give the two
    // z values. The grey is 128 + 63z cut to a whole number: 83 here and 172 for the heavier
    // entry.
    EXPECT_EQ(Grey(row, 512), static_cast<int>(-0.70710678 * 63 + 128));
    EXPECT_EQ(Grey(row, 768, 3), static_cast<int>(0.70710678 * 63 + 128));
    // Built once: other data later changes nothing.
    const std::vector<uint8_t> other = PopulationBlob_Write({{0, 0, 90}, {9000, 0, 1}});
    LiveStorage_SetPopulationData(other.data(), static_cast<int>(other.size()));
    Paint();
    // With weights 90 and 1 a rebuilt map would have z = 0.707 and grey 172 at this texel, so 83
    // shows that the first map stayed.
    EXPECT_EQ(Grey(row, 512), static_cast<int>(-0.70710678 * 63 + 128));
    const float *constant = g_menuShaderInputs.constants[CODE_SHADER_CONSTANT_HEATMAP];
    EXPECT_GT(constant[1], 0.0f);
    EXPECT_LE(constant[1], 1.0f);
    // 0.41 radians is about 23.5 degrees, the largest the declination gets. It changes through the
    // year, so a bound is checked rather than a value.
    EXPECT_LE(std::abs(constant[2]), 0.41f) << "the sun's declination";
}

TEST_F(UiOwnerDraws, AHeatMapImageOfAnotherSizeLeavesTheMapUnbuiltWithOneLine)
{
    Load(UI_OWNERDRAW_POPULATION_HEATMAP);
    MakeImage(512, 512);
    const std::vector<uint8_t> blob = PopulationBlob_Write({{0, 0, 10}});
    LiveStorage_SetPopulationData(blob.data(), static_cast<int>(blob.size()));
    EnginePrintCapture prints;
    Paint();
    // Meets the same wrong size again; the count of one below shows that the message isn't
    // repeated on each frame.
    Paint();
    EXPECT_FALSE(UI_IsPopulationHeatMapBuilt());
    EXPECT_EQ(menuHeatMapImage, nullptr);
    EXPECT_EQ(prints.Count("not 1024x1024"), 1) << prints.Text();
}

TEST_F(UiOwnerDraws, BlurAndDownloadBarsFollowTheirSettings)
{
    Load(UI_OWNERDRAW_BLUR);
    const std::string blurAmount = Dvar_DisplayableValue(Dvar_FindByName("ui_blurAmount"));
    Dvar_SetFromStringByName("ui_blurAmount", "4");
    Paint();
    EXPECT_EQ(g_menuShaderInputs.blur, 2.0f) << "the amount times the item's alpha";
    EXPECT_EQ(g_menuShaderInputs.constants[CODE_SHADER_CONSTANT_UI_BLUR][0], 0.5f);
    Dvar_SetFromStringByName("ui_blurAmount", blurAmount.c_str());
    // Gives the second menu named "od" a fresh environment. It ends with SetUp because the
    // fixture's TearDown takes the environment down once more.
    m_env.TearDown();
    m_env.SetUp();

    Load(UI_OWNERDRAW_PARTY_DOWNLOADS);
    g_lobbyData.members[1].status = 3;
    g_lobbyData.members[4].status = 3;
    g_lobbyData.members[5].status = 2; // not joined yet
    g_lobbyData.members[1].downloadPercent = 50;
    g_lobbyData.members[4].downloadPercent = 100;
    g_lobbyData.members[5].downloadPercent = 70;
    Paint();
    std::vector<RecordedDraw> bars = m_draws->Fills();
    // Members 1 and 4 have status 3; member 5 would have added a bar 300 * 70 / 100 = 210 wide. An
    // ASSERT, since the lines below index the vector.
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].w, 150.0f);
    // Bars stack by their order among those drawn, not by member index: member 4 comes second, at
    // 20 + 200 = 220.
    EXPECT_EQ(bars[1].y, 220.0f) << "the second bar one item height lower";
    EXPECT_EQ(bars[1].w, 300.0f);
}

TEST_F(UiOwnerDraws, AScrollingMessageThatFitsKeepsItsAlphaAndALongOneScrolls)
{
    // Registered as the UI start-up registers them (name, default), then set.
    const char *const dvars[][2] = {{"ui_scrollTextYOffset", "0"}, {"ui_scrollTextDelay", "40"},
                                    {"ui_scrollTextScrollRate", "0.6"}, {"ui_scrollTextYOffsetResetDelay", "20"}};
    // Parallel to dvars: entry i is the default for name i.
    const float defaults[4] = {0.0f, 40.0f, 0.1f, 20.0f};
    std::string saved[4];
    for (int i = 0; i < 4; ++i) {
        if (!Dvar_FindByName(dvars[i][0]))
            Dvar_RegisterFloat(dvars[i][0], defaults[i], 0.0f, FLT_MAX, 0, "");
        saved[i] = Dvar_DisplayableValue(Dvar_FindByName(dvars[i][0]));
        Dvar_SetFromStringByName(dvars[i][0], dvars[i][1]);
    }
    // Lines 12 high (48 x 0.25 with a font of no glyph widths); a box 100 high.
    Font font = {"test", 16, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
    float colour[4] = {1, 1, 1, 0.5f};
    UiOwnerDrawCall call = {};
    call.x = 10, call.y = 20, call.w = 300, call.h = 100;
    call.ownerDraw = UI_OWNERDRAW_SCROLLING_LONG_MESSAGE;
    call.font = &font;
    call.scale = 0.25f;
    call.colour = colour;
    // Three lines take 36 of the 100, so nothing has to scroll.
    call.text = "one\ntwo\nthree";
    UI_OwnerDrawText(call);
    // The draw writes the remembered 0.5 back into the caller's array, over this new alpha.
    colour[3] = 0.9f;
    UI_OwnerDrawText(call);
    EXPECT_EQ(colour[3], 0.5f) << "the alpha of the first draw";
    EXPECT_EQ(Dvar_GetFloat(Dvar_FindByName("ui_scrollTextYOffset")), 0.0f);
    EXPECT_EQ(m_draws->CountText("two"), 2);

    // 20 lines (240) run below the box: the offset moves on by the rate and the alpha fades in.
    call.text = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20";
    UI_OwnerDrawText(call);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(Dvar_FindByName("ui_scrollTextYOffset")), 0.6f);
    UI_OwnerDrawText(call);
    // The fade starts from the remembered 0.5 and reaches 0.7 after two draws of the long text.
    EXPECT_FLOAT_EQ(colour[3], 0.5f + 0.2f);
    // Runs even when a check above fails, since they are EXPECTs; an ASSERT would return with the
    // dvars still changed.
    for (int i = 0; i < 4; ++i)
        Dvar_SetFromStringByName(dvars[i][0], saved[i].c_str());
}
