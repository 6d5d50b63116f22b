// The glass client's part of a view: the frame adds the panes as glass brushes before it culls,
// and with "r_enableGlassDpvs" only the panes one of the view's visible cells takes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_scene_surfs.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_server.h"
#include "qcommon/dvar.h"

namespace {

class GlassView : public RenderSceneEndToEnd {
protected:
    GfxBrushModel m_models[3]{};
    std::vector<GlassPane> m_panes;
    GlassesClient *m_glasses = nullptr;

    void SetUp() override
    {
        RenderSceneEndToEnd::SetUp();
        // The world's own model, then two brushes of the first world surface.
        m_models[0] = *m_cells.world.models;
        for (int b = 1; b < 3; ++b) {
            Vec3Set(m_models[b].mins, -2, -2, -2);
            Vec3Set(m_models[b].maxs, 2, 2, 2);
            m_models[b].surfaceCount = 1;
            m_models[b].startSurfIndex = 0;
        }
        m_cells.world.models = m_models;
        m_cells.world.modelCount = 3;
        m_cells.world.surfaceCount = 4;
        R_SetMaxSceneSurfsSize(4096);
    }
    void TearDown() override
    {
        clGlasses = nullptr;
        GlassCl_Destroy(m_glasses);
        Dvar_SetBool(r_enableGlassDpvs, true);
        R_SetMaxSceneSurfsSize(MAX_SCENE_SURFS_SIZE);
        RenderSceneEndToEnd::TearDown();
    }
    struct Pane {
        int brushModel;
        float x, y;
        uint32_t state;
        bool shatteredFrame;
    };
    void Build(const std::vector<Pane> &panes)
    {
        m_panes.assign(panes.size(), GlassPane{});
        for (size_t i = 0; i < panes.size(); ++i) {
            GlassPane &p = m_panes[i];
            p.index = uint32_t(i);
            p.brushModel = panes[i].brushModel;
            Vec3Set(p.origin, panes[i].x, panes[i].y, 0);
            Vec3Set(p.absmin, panes[i].x - 2, panes[i].y - 2, -2);
            Vec3Set(p.absmax, panes[i].x + 2, panes[i].y + 2, 2);
        }
        m_glasses = GlassCl_Create(m_panes.data(), uint32_t(m_panes.size()), nullptr);
        for (size_t i = 0; i < panes.size(); ++i) {
            m_glasses->glasses[i].stateWord = panes[i].state;
            m_glasses->glasses[i].shatteredFrame = panes[i].shatteredFrame;
        }
        clGlasses = m_glasses;
    }
    // The panes the view drew, by their origins' x and y, and the brush keys in its lists.
    std::vector<std::pair<float, float>> Drawn(int *keys) const
    {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < scene.sceneGlassBrushCount; ++i) {
            if (scene.sceneGlassBrushVisData[i] & 1)
                out.emplace_back(scene.sceneGlassBrush[i].origin[0], scene.sceneGlassBrush[i].origin[1]);
        }
        *keys = 0;
        for (const GfxViewDrawList &list : frontEndDataOut->viewInfo[0].drawList) {
            for (int i = 0; i < list.count; ++i)
                *keys += DrawSurf_Get(frontEndDataOut->drawSurfs[list.start + i], DRAWSURF_SURF_TYPE) == SF_BMODEL;
        }
        return out;
    }
};

// From cell 0 along +x: a pane in cell 0 and one in cell 1 on the axis (through the portal) are
// seen, one in cell 1 off to the side is not. Shattered panes draw only until their shards take
// over; panes the game state has not named and panes without a brush of the world draw nothing.
TEST_F(GlassView, TheFrameAddsThePanesTheViewsCellsTakeOnWorkersAndInline)
{
    Build({
        {1, 60, 0, GLASS_PRISTINE, false},
        {2, 150, 45, GLASS_CRACKED, false},
        {1, 150, 0, GLASS_SHATTERED, true},
        {1, 62, 0, GLASS_SHATTERED, false},
        {1, 64, 0, GLASS_INVALID, false},
        {0, 66, 0, GLASS_PRISTINE, false},
        {7, 68, 0, GLASS_PRISTINE, false},
    });
    using Drawn_t = std::vector<std::pair<float, float>>;
    struct Case {
        bool cull;
        uint32_t processors;
        Drawn_t drawn;
    };
    const Case cases[] = {
        {true, 0x7, Drawn_t{{60, 0}, {150, 0}}},
        {true, 1, Drawn_t{{60, 0}, {150, 0}}},
        {false, 0x7, Drawn_t{{60, 0}, {150, 45}, {150, 0}}},
    };
    for (const Case &c : cases) {
        Dvar_SetBool(r_enableGlassDpvs, c.cull);
        Frame(c.processors);
        int keys = 0;
        EXPECT_EQ(Drawn(&keys), c.drawn) << "cull " << c.cull << ", processors " << c.processors;
        EXPECT_EQ(keys, int(c.drawn.size())) << "one brush surface a pane";
    }
    // Without a glass client the view adds no glass.
    clGlasses = nullptr;
    Frame(1);
    EXPECT_EQ(scene.sceneGlassBrushCount, 0);
}

} // namespace
