/*
 * Checks the geometry generated for beams. Each test queues beams with FX_Beam_Add, then Generate
 * turns the queue into vertices, indices and surfaces for one fixed view, and the results are read
 * back from the FxRenderFrame. The queue lives outside the fixture, so SetUp and TearDown both
 * empty it with FX_Beam_Begin to keep one test's beams out of the next.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_beam.h"
#include "EffectsCore/fx_sprite.h"
#include "support/fx_render_frame.h"

namespace {

// Beams seen from the origin looking down +x.
class FxBeams : public testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<FxRenderFrame>();
        FX_Beam_Begin();
        m_view = {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1.0f, 1.0f};
    }
    void TearDown() override
    {
        FX_Beam_Begin();
        m_frame.reset();
    }
    // Lays a beam across the view from -y to +y. Colour stop k gets red 40 * k, so the red of a
    // vertex tells which stop it took: 40 is stop 1, 80 is stop 2.
    FxBeam Beam(uint8_t type, int segments, float x0, float x1, float y = 10.0f)
    {
        FxBeam beam{};
        beam.type = type;
        beam.begin[0] = x0;
        beam.begin[1] = -y;
        beam.end[0] = x1;
        beam.end[1] = y;
        beam.width = 2.0f;
        beam.segmentCount = segments;
        beam.material = m_frame->MaterialOf(0);
        for (int k = 0; k < FX_BEAM_COLOR_COUNT; ++k) {
            beam.colors[k][0] = static_cast<uint8_t>(40 * k);
            beam.colors[k][3] = 255;
        }
        return beam;
    }
    void Generate(int viewIndex = 0)
    {
        R_BeginCodeMeshVerts();
        FX_Beam_GenerateVerts(FX_Beam_GetInfo(), &m_view, viewIndex);
        R_EndCodeMeshVerts();
    }
    std::unique_ptr<FxRenderFrame> m_frame;
    FxGenerateView m_view;
};

// A beam has a tip at either end and a pair of vertices at each segment boundary: 1 + 2 * 2 + 1 =
// 6 for one segment, 8 for two.
TEST_F(FxBeams, ABeamOfOneSegmentIsSixVerticesAndTwelveIndices)
{
    const FxBeam beam = Beam(0, 1, 50.0f, 50.0f);
    FX_Beam_Add(&beam);
    Generate();
    const std::vector<FxFrameSurf> surfs = m_frame->Surfs();
    ASSERT_EQ(1u, surfs.size());
    EXPECT_EQ(m_frame->MaterialOf(0), surfs[0].material);
    EXPECT_EQ(12, surfs[0].indexCount);
    EXPECT_EQ(2, surfs[0].argCount);
    EXPECT_EQ(DRAW_SURF_FX_CAMERA_EMISSIVE, surfs[0].stage);
    EXPECT_EQ(6, m_frame->UsedVerts());
    // One triangle joins tip 0 to the pair 1, 2; two fill the quad up to the pair 3, 4; the last
    // closes on tip 5.
    const uint16_t want[12] = {0, 2, 1, 2, 4, 1, 1, 4, 3, 3, 4, 5};
    EXPECT_EQ(0, std::memcmp(want, m_frame->Indices(), sizeof(want)));
    const FxPackedVertexFields tip = FxTest_VertexFields(m_frame->Verts()[0]);
    EXPECT_EQ(1.0f, tip.binormalSign);
    EXPECT_EQ(0x3FFE7F7Fu, tip.normal);
    EXPECT_EQ(0x3F7F7FFEu, tip.tangent);
    EXPECT_FLOAT_EQ(-10.0f, tip.xyz[1]);
    // The ribbon is widened across the screen direction (along y here), that is along z.
    EXPECT_FLOAT_EQ(2.0f, std::fabs(FxTest_VertexFields(m_frame->Verts()[1]).xyz[2]));
}

TEST_F(FxBeams, BeamsBehindTheViewAreSkippedUnlessTheyAreCameraPaths)
{
    const FxBeam behind = Beam(0, 2, -50.0f, -60.0f);
    FX_Beam_Add(&behind);
    Generate();
    EXPECT_TRUE(m_frame->Surfs().empty());
    EXPECT_EQ(0, m_frame->UsedVerts());

    m_frame->BeginFrame();
    FxBeam path = Beam(4, 2, -50.0f, -60.0f);
    path.param0.points = nullptr;
    // Empties the queue, so the one surface expected below can come from the path beam alone.
    FX_Beam_Begin();
    FX_Beam_Add(&path);
    Generate();
    ASSERT_EQ(1u, m_frame->Surfs().size());
    // P = (1, 0, 0) along the view: the width axis vanishes and the pair sits on the centre.
    EXPECT_FLOAT_EQ(-50.0f, FxTest_VertexFields(m_frame->Verts()[1]).xyz[0]);
    EXPECT_FLOAT_EQ(-50.0f, FxTest_VertexFields(m_frame->Verts()[2]).xyz[0]);
    // Not in the extra camera.
    m_frame->BeginFrame();
    // The path beam is not added again: it is still queued from above, and the view index is what
    // keeps it out.
    Generate(1);
    EXPECT_TRUE(m_frame->Surfs().empty());
}

TEST_F(FxBeams, FiveStopsPutStopTwoAtTheMiddleAndTaperedBeamsEndInAPoint)
{
    FxBeam smoke = Beam(1, 2, 50.0f, 50.0f);
    smoke.colors[2][0] = 200;
    smoke.colors[2][1] = 100;
    smoke.colors[2][2] = 40;
    smoke.colors[2][3] = 77;
    smoke.param1.value = 1.0f;
    smoke.param2.value = 8.0f;
    FX_Beam_Add(&smoke);
    // Type 2 with param0 at 0 shrinks to no width at its end, so both vertices of its last pair
    // share one position.
    FxBeam taper = Beam(2, 1, 50.0f, 50.0f);
    taper.param0.value = 0.0f;
    FX_Beam_Add(&taper);
    Generate();
    ASSERT_EQ(2u, m_frame->Surfs().size());
    const FxPackedVertexFields middle = FxTest_VertexFields(m_frame->Verts()[3]); // pair 1 of 2: a = 0.5
    EXPECT_EQ(200, middle.color[0]);
    EXPECT_EQ(100, middle.color[1]);
    EXPECT_EQ(40, middle.color[2]);
    EXPECT_EQ(77, middle.color[3]);
    const int t = 8; // the taper's first vertex
    const FxPackedVertexFields end0 = FxTest_VertexFields(m_frame->Verts()[t + 3]);
    const FxPackedVertexFields end1 = FxTest_VertexFields(m_frame->Verts()[t + 4]);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(end0.xyz[k], end1.xyz[k]);
    EXPECT_EQ(40 >> 2, end0.color[0]);                  // pairs take the last of two stops, quartered
    EXPECT_EQ(40, FxTest_VertexFields(m_frame->Verts()[t + 5]).color[0]); // the end tip takes it as it is
}

// The extra beam is refused without disturbing those already queued, and the count stays at
// FX_BEAM_LIMIT.
TEST_F(FxBeams, TheNinetySeventhBeamIsDroppedAndARefusedReservationEndsThePass)
{
    const FxBeam beam = Beam(0, 1, 50.0f, 50.0f);
    for (int i = 0; i < FX_BEAM_LIMIT + 1; ++i)
        FX_Beam_Add(&beam);
    EXPECT_EQ(FX_BEAM_LIMIT, FX_Beam_GetInfo()->beamCount);
    // A beam's surface takes two arguments, so room for six lets three beams through; the fourth
    // is refused and the rest are not tried.
    m_frame->LeaveArgs(2 * 3);
    Generate();
    EXPECT_EQ(3u, m_frame->Surfs().size());
}

} // namespace
