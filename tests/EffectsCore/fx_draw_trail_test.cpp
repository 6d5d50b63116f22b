/*
 * Checks the geometry of a single effect trail, from the count of rings it needs to the vertices
 * and indices written for it. The fixture builds the effect and its definitions by hand, takes a
 * trail from the system's pool, and appends elements with AddElem. Draw then goes through the real
 * sequence: work out the needs, reserve that much code mesh, and write into the reservation. It
 * leaves the ring record, the base vertex and the used counts in members for the tests to read.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "EffectsCore/fx_draw_trail.h"
#include "EffectsCore/fx_system_test_support.h"
#include "support/fx_render_frame.h"
#include "universal/com_vector.h"

namespace {

// One trail of a hand-made effect: a two-vertex ribbon, elements born at given times along x.
class FxTrailDraw : public FxSystemTest {
protected:
    void SetUp() override
    {
        FxSystemTest::SetUp();
        m_frame = std::make_unique<FxRenderFrame>();
        FxTest_SteadySamples(m_samples, 200, 1.0f, 0.0f);
        m_trailDef.vertCount = 2;
        m_trailDef.verts = m_verts;
        m_trailDef.indCount = 2;
        m_trailDef.inds = m_inds;
        m_trailDef.repeatDist = 10;
        m_elemDef.elemType = FX_ELEM_TYPE_TRAIL;
        m_elemDef.visualCount = 1;
        // The fixture's own address merely gives the definition a visual that is not null.
        m_elemDef.visuals.instance.anonymous = this;
        m_elemDef.visStateIntervalCount = 1;
        m_elemDef.visSamples = m_samples;
        m_elemDef.lifeSpanMsec = {1000, 0};
        m_elemDef.extended.trailDef = &m_trailDef;
        m_def.name = "test/trail";
        m_def.elemDefs = &m_elemDef;
        m_def.elemDefCountLooping = 1;
        m_effect.def = &m_def;
        m_effect.frameAtSpawn.quat[3] = m_effect.frameNow.quat[3] = 1.0f;
        m_effect.firstTrailHandle = FX_HANDLE_NONE;
        FxSystemShared *shared = m_system->shared;
        m_trail = FX_PoolAlloc(&shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT, &shared->activeTrailCount);
        *m_trail = {FX_HANDLE_NONE, FX_HANDLE_NONE, FX_HANDLE_NONE, 0, 0};
        m_effect.firstTrailHandle = FX_TrailToHandle(m_system, m_trail);
    }
    void TearDown() override
    {
        FxSystemShared *shared = m_system->shared;
        // The elements and the trail came from the system's pools, so they go back before the base
        // class takes the system down.
        for (FxTrailElem *elem : m_elems)
            FX_PoolFree(elem, &shared->firstFreeTrailElem, m_system->trailElems, FX_TRAIL_ELEM_LIMIT);
        FX_PoolFree(m_trail, &shared->firstFreeTrail, m_system->trails, FX_TRAIL_LIMIT);
        m_frame.reset();
        FxSystemTest::TearDown();
    }
    // Appends at the tail: the first element becomes the trail's head, and each later one is
    // linked from the element before it. Calls must therefore go from oldest to newest. The
    // distance along the trail equals x, which makes the texture coordinates easy to work out.
    void AddElem(int msecBegin, float x, uint8_t sequence)
    {
        FxSystemShared *shared = m_system->shared;
        FxTrailElem *elem =
            FX_PoolAlloc(&shared->firstFreeTrailElem, m_system->trailElems, FX_TRAIL_ELEM_LIMIT, &shared->activeTrailElemCount);
        *elem = {};
        Vec3Set(elem->origin, x, 0.0f, 0.0f);
        elem->spawnDist = x;
        elem->msecBegin = msecBegin;
        elem->nextTrailElemHandle = FX_HANDLE_NONE;
        elem->basis[0][1] = 127; // left along y
        elem->basis[1][2] = 127; // up along z
        elem->sequence = sequence;
        const uint16_t handle = FX_TrailElemToHandle(m_system, elem);
        if (m_elems.empty())
            m_trail->firstElemHandle = handle;
        else
            m_elems.back()->nextTrailElemHandle = handle;
        m_trail->lastElemHandle = handle;
        m_elems.push_back(elem);
    }
    // Reserves what the trail needs (capacities may be cut) and writes it.
    FxTrailNeeds Draw(int msecNow, int vertexCapacityCut = 0)
    {
        FxTrailDrawRecord records[FX_TRAIL_LIMIT] = {};
        // Fills the record of each trail at that trail's index in the pool, so the record is
        // looked up by the index taken from the handle.
        const FxTrailNeeds needs = FX_EffectTrailNeeds(m_system, &m_effect, msecNow, records);
        m_record = records[FX_TrailIndex(m_effect.firstTrailHandle)];
        FxDrawState draw;
        FX_InitDrawState(&draw, m_system, 0, msecNow);
        draw.effect = &m_effect;
        draw.usePreAllocatedResource = 1;
        R_BeginCodeMeshVerts();
        EXPECT_TRUE(R_ReserveCodeMeshVerts(needs.vertexCount, &draw.baseVertex));
        // A trail of one ring needs no indices, so a reservation of zero has to succeed too.
        EXPECT_TRUE(R_ReserveCodeMeshIndices(needs.indexCount, &draw.indices));
        R_EndCodeMeshVerts();
        m_baseVertex = draw.baseVertex;
        // The first two values are the capacities the drawing may fill, the last two its used
        // counts, starting at zero. The cut lowers only the stated vertex capacity; the real
        // reservation keeps its full size.
        draw.elemResource_u.trail = {needs.vertexCount - vertexCapacityCut, needs.indexCount, 0, 0};
        FX_DrawEffectTrails(m_system, &draw);
        m_used = draw.elemResource_u.trail;
        return needs;
    }

    std::unique_ptr<FxRenderFrame> m_frame;
    int m_baseVertex = 0;
    FxElemVisStateSample m_samples[2];
    FxTrailVertex m_verts[2] = {{{-1.0f, 0.0f}, {0.0f, 1.0f}, 0.0f}, {{1.0f, 0.0f}, {0.0f, 1.0f}, 1.0f}};
    uint16_t m_inds[2] = {0, 1};
    FxTrailDef m_trailDef{};
    FxElemDef m_elemDef{};
    FxEffectDef m_def{};
    FxEffect m_effect{};
    FxTrail *m_trail = nullptr;
    std::vector<FxTrailElem *> m_elems;
    FxTrailDrawRecord m_record{};
    FxTrailResource m_used{};
};

// Each ring has the two vertices of the cross-section, and each pair of neighbouring rings is
// joined by two triangles. Three rings give 3 x 2 = 6 vertices and (3 - 1) x 6 = 12 indices, while
// one ring has no neighbour and gives none.
TEST_F(FxTrailDraw, OneRingMakesNoTrianglesAndARibbonJoinsRingPairsWithSixIndices)
{
    AddElem(0, 0.0f, 0);
    FxTrailNeeds needs = Draw(100);
    EXPECT_EQ(1, m_record.ringCount);
    EXPECT_EQ(2, needs.vertexCount);
    EXPECT_EQ(0, needs.indexCount);

    AddElem(50, 5.0f, 1);
    AddElem(90, 9.0f, 2);
    needs = Draw(100);
    EXPECT_EQ(3, m_record.ringCount);
    EXPECT_EQ(6, needs.vertexCount);
    ASSERT_EQ(12, needs.indexCount);
    EXPECT_EQ(12, m_used.numUsedIndices);
    const int a = m_baseVertex;
    // This draw reserved the last twelve indices of the frame, after those of any earlier draw.
    const uint16_t *idx = m_frame->Indices() + m_frame->UsedIndices() - 12;
    const int want[12] = {a, a + 1, a + 2, a + 3, a + 2, a + 1, a + 2, a + 3, a + 4, a + 5, a + 4, a + 3};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(want[i], idx[i]) << i;
    // The oldest ring (sequence 0) and the newest are transparent; the middle one is not.
    EXPECT_EQ(0, FxTest_VertexFields(m_frame->Verts()[a]).color[3]);
    EXPECT_EQ(200, FxTest_VertexFields(m_frame->Verts()[a + 2]).color[3]);
    EXPECT_EQ(0, FxTest_VertexFields(m_frame->Verts()[a + 4]).color[3]);
    // The ribbon spans the left axis by the cross-section, the texture runs along the trail.
    EXPECT_FLOAT_EQ(-1.0f, FxTest_VertexFields(m_frame->Verts()[a + 2]).xyz[1]);
    EXPECT_FLOAT_EQ(5.0f, FxTest_VertexFields(m_frame->Verts()[a + 2]).xyz[0]);
    // The middle ring lies 5 along the trail and the texture repeats every 10, which gives 0.5;
    // the 1.0 comes from the second vertex of the cross-section.
    EXPECT_EQ(FX_PackTexCoords(0.5f, 1.0f), FxTest_VertexFields(m_frame->Verts()[a + 3]).texCoord);
    EXPECT_EQ(0x3F7F7FFEu, FxTest_VertexFields(m_frame->Verts()[a + 3]).tangent);
}

// Age is counted in lifetimes of 1000 msec. Between ages 2 and 0.5, age 1 is reached after (2 - 1)
// / (2 - 0.5) = 2/3 of the way, so the first ring sits at x = 6.67 instead of 0. The dead element
// still supplies a ring, which keeps the count at three.
TEST_F(FxTrailDraw, ATrailWhoseOldestElementDiedStartsWhereItReachedTheEndOfItsLife)
{
    AddElem(-1000, 0.0f, 0);  // t = 2 at 1000
    AddElem(500, 10.0f, 1);   // t = 0.5
    AddElem(900, 20.0f, 2);   // t = 0.1
    const FxTrailNeeds needs = Draw(1000);
    EXPECT_EQ(3, m_record.ringCount);
    EXPECT_EQ(6, needs.vertexCount);
    const int a = m_baseVertex;
    // The blend of the dead ring at t 2 and the next at t 0.5 where t reaches 1: 2/3 of the way.
    EXPECT_NEAR(10.0f * 2.0f / 3.0f, FxTest_VertexFields(m_frame->Verts()[a]).xyz[0], 1e-4f);
    EXPECT_EQ(200, FxTest_VertexFields(m_frame->Verts()[a]).color[3]); // the dead element's colour, not sequence 0's rule
    EXPECT_FLOAT_EQ(10.0f, FxTest_VertexFields(m_frame->Verts()[a + 2]).xyz[0]);
}

TEST_F(FxTrailDraw, GeometryThatWouldPassItsReservationIsNotWrittenAndOddHandlesAreSkipped)
{
    AddElem(0, 0.0f, 0);
    AddElem(50, 5.0f, 1);
    std::memset(m_frame->Verts(), 0xCD, sizeof(GfxPackedVertex) * 8);
    // Two rings need four vertices but the capacity is stated as three. The trail is left out as a
    // whole: not even the first ring, which would have fitted, is written.
    Draw(100, 1);
    EXPECT_EQ(0, m_used.numUsedVertex);
    EXPECT_EQ(0, m_used.numUsedIndices);
    EXPECT_EQ(0xCDCDCDCDu, FxTest_VertexFields(m_frame->Verts()[0]).normal);

    // A trail handle past the pool, and a cross-section indexing past its vertices, need nothing.
    const uint16_t real = m_effect.firstTrailHandle;
    m_effect.firstTrailHandle = 300;
    FxTrailDrawRecord records[FX_TRAIL_LIMIT] = {};
    FxTrailNeeds needs = FX_EffectTrailNeeds(m_system, &m_effect, 100, records);
    EXPECT_EQ(0, needs.vertexCount);
    m_effect.firstTrailHandle = real;
    // The cross-section has two vertices, so index 2 is the first one out of range.
    m_inds[1] = 2;
    needs = FX_EffectTrailNeeds(m_system, &m_effect, 100, records);
    EXPECT_EQ(0, needs.vertexCount);
    EXPECT_EQ(0, needs.indexCount);
}

} // namespace
