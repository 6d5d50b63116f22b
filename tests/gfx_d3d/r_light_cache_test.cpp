// The shadowable-light cache of a view slot: with "r_cache_shadowable_lights" on, the shadow
// choice reads what the slot's emitters saw the frame before and the emitters finish later in the
// frame; a camera cut, a new world or the setting off make the view wait for them first.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_primarylights.h"
#include "gfx_d3d/r_render_scene_e2e_fixture.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_view.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

namespace {

TEST_F(RenderSceneEndToEnd, TheCachedLightVisibilityChoosesTheSunShadowFromTheFrameBefore)
{
    LightTheCellsWithTheSun();
    R_SetSunShadowsAllowed(true);
    m_wantSunShadow = true;
    bool cut = false;
    m_editRefdef = [&](refdef_t *refdef) { refdef->cameraCut = cut; };
    // The static models are the only things the sun lights; unlit they name no light.
    auto sunLit = [&](bool lit) {
        for (auto &inst : m_emit.smodelDrawInsts)
            inst.primaryLightIndex = lit ? 1 : 0;
    };
    struct Step {
        int cache;
        bool lit, cut, flush;
        uint8_t sunMap;
        const char *why;
    };
    const Step steps[] = {
        {0, true, false, false, 1, "no cache: this frame's"},
        {0, false, false, false, 0, "no cache: this frame's"},
        {1, true, false, false, 0, "the frame before saw no sun"},
        {1, false, false, false, 1, "the frame before saw the sun"},
        {1, false, false, false, 0, "the frame before saw no sun"},
        {1, true, true, false, 1, "a camera cut waits for this frame's"},
        {1, false, true, false, 0, "a camera cut waits for this frame's"},
        {1, true, false, true, 1, "a new world waits for this frame's"},
    };
    std::vector<std::vector<uint32_t>> lists[2];
    for (const uint32_t processors : {0x7u, 1u}) {
        for (const Step &s : steps) {
            Dvar_SetInt(r_cache_shadowable_lights, s.cache);
            sunLit(s.lit);
            cut = s.cut;
            if (s.flush)
                R_FlushShadowableLightCache();
            Frame(processors);
            EXPECT_EQ(frontEndDataOut->shadowableLightHasShadowMap[1], s.sunMap)
                << s.why << ", processors " << processors;
            EXPECT_FALSE(R_ShadowableLightCacheStale());
            // The view's camera lists are whole however late its emitters finish.
            const GfxViewInfo &view = frontEndDataOut->viewInfo[0];
            if (lists[0].empty()) {
                lists[0] = Decode(view.drawList[0]);
                lists[1] = Decode(view.drawList[1]);
                ASSERT_FALSE(lists[0].empty());
                ASSERT_FALSE(lists[1].empty());
            }
            EXPECT_EQ(Decode(view.drawList[0]), lists[0]) << s.why;
            EXPECT_EQ(Decode(view.drawList[1]).size(), lists[1].size()) << s.why;
        }
    }
    Dvar_SetInt(r_cache_shadowable_lights, 0);
    m_editRefdef = nullptr;
    m_wantSunShadow = false;
    R_SetSunShadowsAllowed(false);
    GfxWorld &w = m_cells.world;
    w.sunLight = nullptr;
    w.sunPrimaryLightIndex = 0;
    w.primaryLightCount = 0;
    R_PrimaryLightsWorldLoaded();
}

} // namespace
