#include <gtest/gtest.h>

#include <vector>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dpvs_sceneent.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_dpvs_test_world.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_reflection_probe_query.h"

namespace {

// Three cells along x; probe k sits at x = 40 k. Probe 3 has a volume around x in [0, 60];
// cell 0 lists probes 1, 2 and 7, the others none.
class ReflectionProbeChoice : public RendererTest {
protected:
    DpvsTestWorld m_cells;
    std::vector<GfxReflectionProbe> m_probes;
    float m_volume[1][24]{};
    uint8_t m_cell0Probes[3] = {1, 2, 7};

    void SetUp() override
    {
        RendererTest::SetUp();
        m_cells.Build(3);
        m_probes.assign(40, GfxReflectionProbe{});
        for (int i = 0; i < 40; ++i)
            m_probes[i].origin[0] = 40.0f * float(i);
        // Inside when normal.p + dist >= 1: 1 <= x <= 59, |y| and |z| <= 49.
        const float planes[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 60}, {0, 1, 0, 50},
                                    {0, -1, 0, 50}, {0, 0, 1, 50}, {0, 0, -1, 50}};
        std::memcpy(m_volume, planes, sizeof(planes));
        m_probes[3].probeVolumes = m_volume;
        m_probes[3].probeVolumeCount = 1;
        m_cells.world.draw.reflectionProbes = m_probes.data();
        m_cells.world.draw.reflectionProbeCount = 8;
        m_cells.cells[0].reflectionProbes = m_cell0Probes;
        m_cells.cells[0].reflectionProbeCount = 3;
    }
    void TearDown() override
    {
        rgp.world = nullptr;
        RendererTest::TearDown();
    }
};

TEST_F(ReflectionProbeChoice, VolumesFirstThenTheCellsListThenDistance)
{
    struct Case {
        float x, z;
        int probe;
    };
    const Case cases[] = {
        {30, 0, 3},     // inside probe 3's volume though probes 1 and 2 are nearer
        {80, 0, 2},     // cell 0 past the volume: the nearest listed probe
        {150, 0, 0},    // cell 1 lists no probe
        {270, 100, 7},  // outside every cell: the nearest probe without volumes
    };
    for (const Case &c : cases) {
        const float p[3] = {c.x, 0, c.z};
        EXPECT_EQ(R_DpvsReflectionProbeForPoint(p), c.probe) << c.x;
    }
    // Only probes with volumes: a point outside every cell and volume gets the default.
    for (int i = 1; i < 8; ++i) {
        m_probes[i].probeVolumes = m_volume;
        m_probes[i].probeVolumeCount = 1;
    }
    const float outside[3] = {500, 0, 100};
    EXPECT_EQ(R_DpvsReflectionProbeForPoint(outside), 0);
    // A probe past what a key holds draws with the default probe.
    m_cells.world.draw.reflectionProbeCount = 40;
    m_probes[3].probeVolumeCount = 0;
    for (int i = 1; i < 40; ++i)
        m_probes[i].probeVolumeCount = i == 35 ? 1 : 0;
    m_probes[35].probeVolumes = m_volume;
    const float inVolume[3] = {30, 0, 0};
    EXPECT_EQ(R_DpvsReflectionProbeForPoint(inVolume), 0);
    float origin[3];
    R_GetReflectionProbeOrigin(R_DpvsReflectionProbeForPoint(inVolume), origin);
    EXPECT_FLOAT_EQ(origin[0], 0.0f);
}

// With "ents" the choice shows itself: the six planes of the volume the point is in (a line to
// each plane), or a line to the centre of the point's cell and the cell's box, or a line to the
// nearest probe outside every cell. Other values draw nothing here.
TEST_F(ReflectionProbeChoice, TheEntsDisplayShowsHowAPointChoseItsProbe)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    const DebugGlobals saved = *debug;
    *debug = {};
    R_InitDebugGlobals(debug);
    struct Case {
        float x, z;
        int lines;
    };
    const Case cases[] = {{30, 0, 6}, {80, 0, 1 + 12}, {270, 100, 1}};
    for (int value : {R_PROBE_SELECTION_SURFACES, R_PROBE_SELECTION_ENTS}) {
        Dvar_SetFromStringFromSource(r_showReflectionProbeSelection, value == R_PROBE_SELECTION_ENTS ? "ents" : "surfaces",
                                     DVAR_SOURCE_INTERNAL);
        ASSERT_EQ(Dvar_GetInt(r_showReflectionProbeSelection), value);
        for (const Case &c : cases) {
            debug->lines.count = 0;
            const float p[3] = {c.x, 0, c.z};
            R_DpvsReflectionProbeForPoint(p);
            EXPECT_EQ(debug->lines.count, value == R_PROBE_SELECTION_ENTS ? c.lines : 0) << c.x << " " << value;
        }
    }
    // The foot on the volume's first plane (x = 0) lies straight down x from the point.
    debug->lines.count = 0;
    const float p[3] = {30, 0, 0};
    R_DpvsReflectionProbeForPoint(p);
    ASSERT_GE(debug->lines.count, 1);
    EXPECT_FLOAT_EQ(debug->lines.entries[0].end[0], 0.0f);
    EXPECT_FLOAT_EQ(debug->lines.entries[0].end[1], 0.0f);
    Dvar_Reset(r_showReflectionProbeSelection, DVAR_SOURCE_INTERNAL);
    R_FreeDebugGlobals(debug);
    *debug = saved;
}

// An omni light reaching an object sets bit 0; a spot light sets bit 1 only when its planes do not
// exclude the object.
TEST_F(ReflectionProbeChoice, SpotLightMaskNeedsTheSpotPlanes)
{
    GfxLight lights[2]{};
    lights[0].type = GFX_LIGHT_TYPE_OMNI;
    lights[0].radius = 100.0f;
    lights[1].type = GFX_LIGHT_TYPE_SPOT;
    lights[1].radius = 100.0f;
    DpvsClipPlane planes[2][6]{};
    for (auto &set : planes) {
        for (DpvsClipPlane &p : set) {
            p.normal[0] = 1.0f;
            p.dist = 0.0f; // inside when x > 0
            R_DpvsFillCorners(&p);
        }
    }
    const float behind[3] = {-20, 0, 0};
    const float ahead[3] = {20, 0, 0};
    EXPECT_EQ(R_DpvsSpotLightMaskSphere(lights, planes, 2, behind, 5.0f), 1u);
    EXPECT_EQ(R_DpvsSpotLightMaskSphere(lights, planes, 2, ahead, 5.0f), 3u);
    const float mins[3] = {-30, -5, -5}, maxs[3] = {-10, 5, 5};
    EXPECT_EQ(R_DpvsSpotLightMaskBox(lights, planes, 2, mins, maxs), 1u);
    const float far[3] = {500, 0, 0};
    EXPECT_EQ(R_DpvsSpotLightMaskSphere(lights, planes, 2, far, 5.0f), 0u);
}

} // namespace
