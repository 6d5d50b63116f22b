// The r_showTess label: what a tessellated surface is drawn with, as a string at its origin.
#include <string>

#include <gtest/gtest.h>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_state.h"
#include "gfx_d3d/rb_tess_surf.h"
#include "qcommon/dvar.h"

namespace {

// Each test starts from empty debug globals and puts the old contents back at the end. SetUp
// copies the frame's globals aside, zeroes them and lets R_InitDebugGlobals prepare them. A test
// then picks a mode through r_showTess, calls R_ShowTess with a hand-built command buffer state
// and reads the label back from the frame's string list.
class ShowTess : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_saved = *Frame();
        *Frame() = {};
        R_InitDebugGlobals(Frame());
    }
    void TearDown() override
    {
        Dvar_Reset(r_showTess, DVAR_SOURCE_INTERNAL);
        // This has to come before the restore, because the saved copy overwrites what
        // R_InitDebugGlobals set up in the struct.
        R_FreeDebugGlobals(Frame());
        *Frame() = m_saved;
        RendererTest::TearDown();
    }
    static DebugGlobals *Frame() { return R_GetFrameDebugGlobals(); }
    DebugGlobals m_saved = {};
};

TEST_F(ShowTess, EachModeLabelsTheSurfaceWithWhatDrawsIt)
{
    MtlVertexShader vertexShader = {};
    vertexShader.name = "vs_lit";
    MaterialTechnique technique = {};
    technique.name = "lit_sun";
    technique.passCount = 1;
    // The pixel shader pointer stays null from the zero initialisation, which is why the
    // pixelshader case expects <NONE>.
    technique.passArray[0].vertexShader = &vertexShader;
    MaterialTechniqueSet techSet = {};
    techSet.name = "wc_l_sm";
    Material material = {};
    material.info.name = "wpc/floor";
    material.techniqueSet = &techSet;
    GfxCmdBufState state = {};
    state.material = &material;
    state.technique = &technique;
    // With this type the per-technique modes expect z 6, three above the origin's 3, while techset
    // and material expect the origin's own height.
    state.techType = 26;
    const float origin[3] = {1, 2, 3};
    const float color[4] = {1, 0, 0, 1};

    struct Case {
        const char *mode;
        const char *text;
        float z; // raised by a third of a unit per technique type above 16 where the mode is per technique
    } const cases[] = {
        {"off", nullptr, 0},
        {"tech", "BModel:T=lit_sun", 6},
        {"techset", "BModel:TS=wc_l_sm", 3},
        {"material", "BModel:M=wpc/floor", 3},
        {"vertexshader", "BModel:VS=vs_lit", 6},
        {"pixelshader", "BModel:PS=<NONE>", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Labels pile up in the list, so emptying it makes entry 0 the label of this case.
        Frame()->strings.count = 0;
        Dvar_SetFromString(r_showTess, c.mode);
        R_ShowTess(nullptr, &state, origin, "BModel", color);
        if (!c.text) {
            EXPECT_EQ(Frame()->strings.count, 0);
            continue;
        }
        ASSERT_EQ(Frame()->strings.count, 1);
        const trDebugString_t &label = Frame()->strings.entries[0];
        EXPECT_EQ(std::string(label.text), c.text);
        EXPECT_FLOAT_EQ(label.xyz[2], c.z);
        EXPECT_EQ(label.xyz[0], 1.0f);
        EXPECT_EQ(label.scale, 0.6f);
        EXPECT_EQ(label.color[0], 1.0f);
        EXPECT_EQ(label.color[1], 0.0f);
    }
    // A pass without a vertex shader has none to name.
    technique.passArray[0].vertexShader = nullptr;
    Frame()->strings.count = 0;
    Dvar_SetFromString(r_showTess, "vertexshader");
    R_ShowTess(nullptr, &state, origin, "BModel", color);
    ASSERT_EQ(Frame()->strings.count, 1);
    EXPECT_EQ(std::string(Frame()->strings.entries[0].text), "BModel:VS=<NONE>");
}

} // namespace
