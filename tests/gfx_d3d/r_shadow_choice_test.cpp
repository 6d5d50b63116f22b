#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_drawflags.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_spotshadow.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "qcommon/dvar_table.h"
#include "support/engine_env.h"

namespace {

// A world whose light 1 is the sun, with `count` spot primary lights from index 2 on, each of
// the given radius on the x axis in front of the viewer at the origin looking along +x.
class ShadowChoice : public SceneFrameTest {
protected:
    GfxWorld m_world{};
    GfxViewInfo m_view{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        // A process whose first test this is has no frame yet.
        if (!frontEndDataOut)
            R_ToggleSmpFrame();
        m_world.sunPrimaryLightIndex = 1;
        rgp.world = &m_world;
        m_view.viewParms.axis[0][0] = 1.0f;
        m_view.localClientNum = 0;
        R_ResetShadowHistory(0);
        StartFrame();
    }
    void TearDown() override
    {
        Dvar_SetIntFromSource(sm_maxLights, 4, DVAR_SOURCE_INTERNAL);
        R_ResetShadowHistory(0);
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
    void StartFrame()
    {
        GfxBackEndData *data = frontEndDataOut;
        data->spotShadowCount = 0;
        data->spotShadowLightIndex = -1;
        std::memset(data->shadowableLightHasShadowMap, 0, sizeof(data->shadowableLightHasShadowMap));
    }
    void SetLights(const std::vector<float> &radii)
    {
        GfxBackEndData *data = frontEndDataOut;
        m_world.primaryLightCount = static_cast<uint32_t>(2 + radii.size());
        data->shadowableLightCount = static_cast<int>(m_world.primaryLightCount);
        std::memset(data->shadowableLightIsVisible, 0, sizeof(data->shadowableLightIsVisible));
        data->shadowableLights[1] = GfxLight{};
        data->shadowableLights[1].type = GFX_LIGHT_TYPE_DIR;
        data->shadowableLightIsVisible[1] = 1;
        for (size_t i = 0; i < radii.size(); ++i) {
            GfxLight &light = data->shadowableLights[2 + i];
            light = GfxLight{};
            light.type = GFX_LIGHT_TYPE_SPOT;
            light.canUseShadowMap = 1;
            light.cullDist = 32767;
            Vec3Set(light.color, 1, 1, 1);
            Vec3Set(light.origin, 200, 0, 0);
            Vec3Set(light.dir, 0, 0, 1);
            light.radius = radii[i];
            light.cosHalfFovOuter = 0.5f;
            light.spotShadowIndex = -1;
            data->shadowableLightIsVisible[2 + i] = 1;
        }
    }
    std::vector<int> Choose(int time)
    {
        StartFrame();
        m_view.sceneTime = time;
        R_ChooseShadowedLights(&m_view);
        std::vector<int> chosen;
        for (int i = 0; i < frontEndDataOut->spotShadowCount; ++i)
            chosen.push_back(frontEndDataOut->spotShadows[i].shadowableLightIndex);
        return chosen;
    }
};

TEST_F(ShadowChoice, TheShadowableLightListHolds255)
{
    EnginePrintCapture prints;
    frontEndDataOut->shadowableLightCount = 0;
    GfxLight light{};
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(R_AddShadowableLight(&m_view, &light), i);
    EXPECT_EQ(R_AddShadowableLight(&m_view, &light), -1);
    EXPECT_EQ(prints.Count("Too many total shadowable lights (255)\n"), 1);
    EXPECT_EQ(frontEndDataOut->shadowableLightCount, 255);
}

// Lights are taken by score, ties in index order, at most sm_maxLights of them; the sun is never
// a spot shadow but has its map.
TEST_F(ShadowChoice, ScoresRankTheCandidatesUpToTheLimit)
{
    struct Case {
        int maxLights;
        std::vector<float> radii;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {0, {100, 200}, {}},
        {1, {150, 150}, {2}},
        {2, {100, 300, 200}, {3, 4}},
        {4, {100, 600, 500, 400, 300, 200}, {3, 4, 5, 6}},
    };
    int time = 0;
    for (const Case &c : cases) {
        R_ResetShadowHistory(0);
        Dvar_SetIntFromSource(sm_maxLights, c.maxLights, DVAR_SOURCE_INTERNAL);
        SetLights(c.radii);
        EXPECT_EQ(Choose(time += 50), c.chosen) << c.maxLights;
        EXPECT_EQ(frontEndDataOut->shadowableLightHasShadowMap[1], 1);
    }
}

// A second choice at the same scene time keeps the set even when the scores changed; time that
// passes lets the new order in, and the dropped light fades before it leaves the history.
TEST_F(ShadowChoice, SameSceneTimeKeepsTheSetAndDroppedLightsFade)
{
    Dvar_SetIntFromSource(sm_maxLights, 1, DVAR_SOURCE_INTERNAL);
    SetLights({300, 100});
    EXPECT_EQ(Choose(1000), (std::vector<int>{2}));
    frontEndDataOut->shadowableLights[3].radius = 900.0f;
    EXPECT_EQ(Choose(1000), (std::vector<int>{2}));
    // The history is full: the stronger light waits while the old entry keeps its fade for a
    // frame, then loses 0.1 a frame of 100 ms, and is gone once a second's fade takes it below 0.01.
    const GfxShadowHistory *h = R_GetShadowHistory(0);
    EXPECT_EQ(Choose(1100), (std::vector<int>{2}));
    EXPECT_FLOAT_EQ(h->entries[0].fade, 1.0f);
    EXPECT_EQ(Choose(1200), (std::vector<int>{2}));
    EXPECT_FLOAT_EQ(h->entries[0].fade, 0.9f);
    EXPECT_EQ(Choose(3000), (std::vector<int>{3}));
    ASSERT_EQ(h->entryCount, 1);
    EXPECT_EQ(h->entries[0].lightIndex, 3);
}

// Four spot shadows fill the atlas tiles in history order; only the first clears the map; a
// nearly closed cone projects with the clamped cosine.
TEST_F(ShadowChoice, SpotShadowsFillTheTilesInOrder)
{
    GfxImage spotMap{};
    GfxImage *const savedMap = gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT].image;
    gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT].image = &spotMap;
    SetLights({600, 500, 400, 300, 200});
    ASSERT_EQ(Choose(10), (std::vector<int>{2, 3, 4, 5}));
    gfxRenderTargets[R_RENDERTARGET_SHADOWMAP_SPOT].image = savedMap;
    const int size = R_SpotShadowTileSize();
    const int expected[4][2] = {{0, 0}, {size, 0}, {0, size}, {size, size}};
    for (int i = 0; i < 4; ++i) {
        const GfxSpotShadow &shadow = frontEndDataOut->spotShadows[i];
        EXPECT_EQ(shadow.viewport[0], expected[i][0]) << i;
        EXPECT_EQ(shadow.viewport[1], expected[i][1]) << i;
        EXPECT_EQ(shadow.viewport[2], size);
        EXPECT_EQ(shadow.clear, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(shadow.image, &spotMap) << "every tile samples the one spot shadow map";
        EXPECT_EQ(frontEndDataOut->shadowableLights[2 + i].spotShadowIndex, i);
        EXPECT_EQ(frontEndDataOut->shadowableLightHasShadowMap[2 + i], 1);
    }
    EXPECT_EQ(frontEndDataOut->shadowableLightHasShadowMap[6], 0);

    GfxLight narrow = frontEndDataOut->shadowableLights[2];
    narrow.cosHalfFovOuter = 0.9995f;
    GfxSpotShadow shadow{};
    R_SetupSpotShadowView(&narrow, &shadow, 0.0f);
    const float c = 0.999f;
    EXPECT_NEAR(shadow.shadowViewParms.projectionMatrix[0][0], c / std::sqrt(1.0f - c * c), 1e-2f);
}

// With the spot-axis display on, setting a spot shadow up draws its three axes, 100 units from
// the light's origin, the first along the cone (against the light's direction).
TEST_F(ShadowChoice, TheSpotAxisDisplayDrawsTheShadowViewAxes)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (!debug->lines.limit)
        R_InitDebugGlobals(debug);
    SetLights({600});
    GfxLight light = frontEndDataOut->shadowableLights[2];
    light.origin[0] = 10.0f;
    GfxSpotShadow shadow{};
    const int before = debug->lines.count;
    R_SetupSpotShadowView(&light, &shadow, 0.0f);
    EXPECT_EQ(debug->lines.count, before) << "off by default";
    Dvar_SetBoolFromSource(sm_showSpotAxis, true, DVAR_SOURCE_INTERNAL);
    R_SetupSpotShadowView(&light, &shadow, 0.0f);
    Dvar_Reset(sm_showSpotAxis, DVAR_SOURCE_INTERNAL);
    ASSERT_EQ(debug->lines.count - before, 3);
    const trDebugLine_t &forward = debug->lines.entries[before];
    EXPECT_FLOAT_EQ(forward.start[0], 10.0f);
    EXPECT_FLOAT_EQ(forward.end[0], 10.0f - 100.0f * light.dir[0]);
    EXPECT_FLOAT_EQ(forward.end[2], -100.0f * light.dir[2]);
    debug->lines.count = before;
}

// The dynamic spot light marks the scene models it reaches as casters of its shadow view; a model
// whose draw flags say it never casts is left out even in reach, and one whose flags say it always
// casts is marked even out of reach.
TEST_F(ShadowChoice, DrawFlagsDecideSpotCastersBeforeTheLightsReach)
{
    SetLights({600});
    frontEndDataOut->spotShadowLightIndex = 2;
    GfxLight light = frontEndDataOut->shadowableLights[2];
    light.spotShadowIndex = 0;
    const struct {
        uint16_t entnum;
        float z;
        uint32_t renderFlags;
        uint8_t marked;
    } cases[] = {{1, -100.0f, 0, 1}, {2, -100.0f, 0x01, 0}, {3, 5000.0f, 0x20, 1}, {4, 5000.0f, 0, 0}};
    int count = 0;
    for (const auto &c : cases) {
        GfxSceneModel &model = scene.sceneModel[count++];
        model = GfxSceneModel{};
        model.entnum = c.entnum;
        Vec3Set(model.placement.origin, 200.0f, 0.0f, c.z);
        model.radius = 10.0f;
        model.drawFlagsIndex = R_AllocDrawFlags(c.renderFlags, 0, 0.0f, -1, 0.0f);
        scene.dpvs.entVisData[3][c.entnum] = 0;
    }
    scene.sceneModelCount.store(count);
    R_AddSpotShadowModelEntities(&light, 0, 2);
    for (const auto &c : cases)
        EXPECT_EQ(scene.dpvs.entVisData[3][c.entnum], c.marked) << c.entnum;
    for (const auto &c : cases)
        scene.dpvs.entVisData[3][c.entnum] = 0;
    scene.sceneModelCount.store(0);
    R_ResetSceneFrameData();
}

} // namespace
