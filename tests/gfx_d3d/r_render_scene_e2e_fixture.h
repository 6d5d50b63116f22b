#pragma once
// The front end's view of a small world on the null device, for end-to-end tests of the renderer:
// a fixed camera in the first of three cells, its frame built as the client builds one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_add_draw_calls.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_drawlist.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_emit_test_world.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_smodel_settings.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_view.h"
#include "gfx_d3d/r_volume_test_world.h"
#include "gfx_d3d/rb_drawlist_cmds.h"
#include "gfx_d3d/rb_scene.h"
#include "gfx_d3d/rb_shadow.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "universal/com_workercmds.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"

// The keys of one surface type in the first view's draw lists of the frame just built.
inline std::vector<GfxDrawSurf> RenderSceneTest_ViewKeysOfType(uint32_t surfType)
{
    std::vector<GfxDrawSurf> keys;
    for (const GfxViewDrawList &list : frontEndDataOut->viewInfo[0].drawList) {
        for (int i = 0; i < list.count; ++i) {
            const GfxDrawSurf key = frontEndDataOut->drawSurfs[list.start + i];
            if (DrawSurf_Get(key, DRAWSURF_SURF_TYPE) == surfType)
                keys.push_back(key);
        }
    }
    return keys;
}

// Three cells in a row (portals of half size 20 at x = 100 and 200). Each cell's tree is one leaf
// holding its surfaces and its static model: cell 0 a surface ahead of the eye, cell 1 one on the
// axis and one off to the side where no line through the portal reaches, cell 2 one on the axis;
// a static model at the centre of every cell, and one more in cell 1 beside the side surface.
class RenderSceneEndToEnd : public EmitTest {
protected:
    DpvsTestWorld m_cells;
    EmitTestMaterial m_material{5};
    EmitTestModel m_model{&m_material.material};
    EmitTestWorld m_emit;

    void SetUp() override
    {
        EmitTest::SetUp();
        m_material.Register();
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        R_SetMaxDrawSurfs(GFX_DRAWSURF_CAPACITY);
        BuildWorld();
        scene.dpvs.localClientNum = 0;
        R_DpvsSetViewContext(0, SCENE_VIEW_CAMERA);
    }
    void TearDown() override
    {
        std::memset(&dpvsGlob, 0, sizeof(dpvsGlob));
        R_SetMaxDrawSurfs(MAX_DRAWSURFS);
        rgp.world = nullptr;
        const float zero[3] = {}, forward[3] = {1.0f, 0.0f, 0.0f};
        R_SetView(0, zero, forward);
        EmitTest::TearDown();
    }

    // A sun (primary light 1) over the cells, every world surface and static model lit by it
    // and casting to it.
    GfxLight m_sun{};
    void LightTheCellsWithTheSun()
    {
        m_sun.type = GFX_LIGHT_TYPE_DIR;
        Vec3Set(m_sun.dir, 0.3f, 0.2f, 1.0f);
        Vec3Normalize(m_sun.dir);
        GfxWorld &w = m_cells.world;
        w.sunLight = &m_sun;
        w.sunPrimaryLightIndex = 1;
        w.primaryLightCount = 2;
        Vec3Set(w.mins, 0, -50, -50);
        Vec3Set(w.maxs, 300, 50, 50);
        R_PrimaryLightsWorldLoaded();
        for (uint8_t &casts : m_emit.castsSun)
            casts = 1;
        for (auto &inst : m_emit.smodelDrawInsts)
            inst.primaryLightIndex = 1;
    }
    void Place(GfxSurface &s, float x, float y)
    {
        s.mins[0] = x - 1.0f;
        s.maxs[0] = x + 1.0f;
        s.mins[1] = y - 1.0f;
        s.maxs[1] = y + 1.0f;
        s.mins[2] = -1.0f;
        s.maxs[2] = 1.0f;
    }
    void PlaceModel(int i, float x, float y)
    {
        m_emit.smodelDrawInsts[i].origin[0] = x;
        m_emit.smodelDrawInsts[i].origin[1] = y;
        GfxStaticModelInst &b = m_emit.smodelInsts[i];
        b = GfxStaticModelInst{{x - 2, y - 2, -2}, {x + 2, y + 2, 2}, {x, y, 0}};
    }

    void BuildWorld()
    {
        m_emit.Build(4, &m_material.material, 4, &m_model.model);
        Place(m_emit.surfaces[0], 60.0f, 0.0f);
        Place(m_emit.surfaces[1], 150.0f, 0.0f);
        Place(m_emit.surfaces[2], 150.0f, 45.0f);
        Place(m_emit.surfaces[3], 250.0f, 0.0f);
        PlaceModel(0, 60.0f, 0.0f);
        PlaceModel(1, 150.0f, 0.0f);
        PlaceModel(2, 150.0f, 45.0f);
        PlaceModel(3, 250.0f, 0.0f);
        m_cells.Build(3);
        // The cells' trees: one leaf each.
        static const uint16_t firstSurf[3] = {0, 1, 3}, surfCount[3] = {1, 2, 1};
        static uint16_t models[4] = {0, 1, 2, 3};
        static const uint16_t firstModel[3] = {0, 1, 3}, modelCount[3] = {1, 2, 1};
        m_trees.assign(3, GfxAabbTree{});
        for (int c = 0; c < 3; ++c) {
            GfxAabbTree &t = m_trees[c];
            std::copy(m_cells.cells[c].mins, m_cells.cells[c].mins + 3, t.mins);
            std::copy(m_cells.cells[c].maxs, m_cells.cells[c].maxs + 3, t.maxs);
            t.startSurfIndex = firstSurf[c];
            t.surfaceCount = surfCount[c];
            t.smodelIndexes = models + firstModel[c];
            t.smodelIndexCount = modelCount[c];
            m_cells.cells[c].aabbTree = &t;
            m_cells.cells[c].aabbTreeCount = 1;
        }
        // One world: the cells of the portal world with the surfaces of the emission world.
        GfxWorld &w = m_cells.world;
        w.dpvs = m_emit.world.dpvs;
        w.dpvs.surfaceVisDataCount = 4;
        w.dpvs.smodelVisDataCount = 4;
        w.modelCount = 1;
        w.models = &m_emit.worldModel;
        rgp.world = &w;
        R_InitWorldDrawSurfs();
    }

    // One client frame of one view from inside cell 0, looking along +x, with the job queue on
    // that processor mask (1: inline on the main thread).
    void Frame(uint32_t processors)
    {
        jqInit();
        jqSetProcessorMask(processors);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
        RenderFrame();
        Com_WaitAllWorkerCmds();
        jqWait(nullptr, 0, 0);
        jqStop();
    }
    void RenderFrame()
    {
        rg.viewInfoCount = 0;
        R_ToggleSmpFrame();
        R_ClearScene(0, false, false);
        if (m_addToScene)
            m_addToScene();
        refdef_t refdef{};
        refdef.width = 640;
        refdef.height = 480;
        refdef.tanHalfFovX = refdef.tanHalfFovY = 1.0f;
        refdef.lodTanHalfFov[0] = refdef.lodTanHalfFov[1] = 1.0f / 2.118673f;
        refdef.vieworg[0] = 10.0f;
        refdef.viewaxis[0][0] = refdef.viewaxis[1][1] = refdef.viewaxis[2][2] = 1.0f;
        refdef.lodScaleRigid = refdef.lodScaleSkinned = 1.0f;
        refdef.time = 100;
        if (m_editRefdef)
            m_editRefdef(&refdef);
        R_SetupRefdef(&refdef);
        GfxViewParms *vp = R_SetupViewParms(&refdef);
        ASSERT_NE(vp, nullptr);
        EXPECT_EQ(vp->cameraCellIndex, 0);
        R_SetupVisibilityEarly(vp, m_mainViewMode, m_wantSunShadow);
        R_RenderScene(&refdef, vp, vp);
        m_lastRefdef = refdef;
        if (m_afterMainView)
            m_afterMainView(refdef);
    }

    // A list as its keys without payload positions, each world or static-model entry followed by
    // its runs' indices.
    std::vector<std::vector<uint32_t>> Decode(const GfxViewDrawList &list) const
    {
        std::vector<std::vector<uint32_t>> out;
        for (int i = 0; i < list.count; ++i) {
            const GfxDrawSurf key = frontEndDataOut->drawSurfs[list.start + i];
            std::vector<uint32_t> entry = {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key) & ~0xFFFFu};
            // Only world and static-model entries point into the primitive buffer; a brush or
            // model entry's object id names its own record.
            const uint32_t type = DrawSurf_Get(key, DRAWSURF_SURF_TYPE);
            if (type == SF_BMODEL || type >= SF_BEGIN_XMODEL) {
                out.push_back(entry);
                continue;
            }
            const uint32_t *prim = R_GetPrimDrawSurfBuffer() + DrawSurf_Get(key, DRAWSURF_OBJECT_ID);
            while (*prim) {
                const uint32_t count = *prim;
                for (uint32_t k = 0; k < count; ++k)
                    entry.push_back((prim[2 + k / 2] >> (16 * (k & 1))) & 0xFFFF);
                prim += 2 + (count + 1) / 2;
            }
            out.push_back(entry);
        }
        return out;
    }

    std::vector<GfxAabbTree> m_trees;
    std::function<void()> m_addToScene;
    bool m_wantSunShadow = false;
    // The main view's visibility mode (the client game's frame passes 0).
    uint32_t m_mainViewMode = 65;
    std::function<void(refdef_t *)> m_editRefdef;
    std::function<void(const refdef_t &)> m_afterMainView;
    refdef_t m_lastRefdef{};
};
