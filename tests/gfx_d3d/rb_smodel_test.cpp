// Static models drawn instanced per group over the recording null device.
#include <vector>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/rb_smodel.h"
#include "support/engine_env.h"
#include "support/rb_frame_fixture.h"

namespace {

// Builds a world of four unit-scale, unrotated instances, two reflection probes and one surface,
// then feeds packed instance lists to the group reader and to the lit and unlit draw functions.
// SetUp points the global renderer state at this fixture's members, and Stream encodes groups of
// instance indices in the word format the draw functions read. The tests then look at draw counts,
// recorded device calls and captured prints. Because the globals point into the fixture, TearDown
// has to put them back before the members are destroyed.
class RbStaticModelTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        m_savedWorld = rgp.world;
        rgp.world = &m_world;
        // Sized once, before data() is taken for the world below. Growing the vector later could
        // move the instances and leave smodelDrawInsts dangling.
        m_insts.assign(4, GfxStaticModelDrawInst{});
        for (GfxStaticModelDrawInst &inst : m_insts) {
            inst.scale = 1.0f;
            inst.axis[0][0] = inst.axis[1][1] = inst.axis[2][2] = 1.0f;
        }
        // Only instance 2 uses probe 1, so drawing 0, 1, 2, 3 asks for probes 0, 0, 1, 0.
        m_insts[2].reflectionProbeIndex = 1;
        m_world.dpvs.smodelDrawInsts = m_insts.data();
        m_world.dpvs.smodelCount = static_cast<uint32_t>(m_insts.size());
        m_probes[0].reflectionImage = &m_images[0];
        m_probes[1].reflectionImage = &m_images[1];
        m_world.draw.reflectionProbes = m_probes;
        m_world.draw.reflectionProbeCount = 2;
        m_ib = Buffer(256);
        m_vb = Buffer(256);
        m_surf.vertCount = 4;
        m_surf.triCount = 2;
        m_surf.indexBuffer = m_ib;
        m_surf.vertexBuffer = m_vb;
        m_pass.precompiledIndex = VERTEX_SHADER_MODEL_LIT;
        m_pass.customSamplerFlags = 1u << CUSTOM_SAMPLER_REFLECTION_PROBE;
        gfxCmdBufState.pass = &m_pass;
        gfxCmdBufState.material = Unlit("world_smodel");
        // An empty slot makes the first lit instance bind its probe, whatever an earlier test left
        // there.
        gfxCmdBufState.samplerTexture[SMODEL_PROBE_SLOT] = nullptr;
    }
    void TearDown() override
    {
        gfxCmdBufState.pass = nullptr;
        rgp.world = m_savedWorld;
        m_ib->Release();
        m_vb->Release();
        RbFrameTest::TearDown();
    }
    // Groups of the instance lists, each of the test's surface, then the end.
    std::vector<uint32_t> Stream(const std::vector<std::vector<uint16_t>> &groups) const
    {
        // A group is its count, the surface address, then the indices two to a word with the first
        // in the low half. {{0, 1, 3}, {2}} becomes 3, surface, 0x00010000, 0x00000003, 1,
        // surface, 2 and the closing 0: eight words.
        std::vector<uint32_t> words;
        for (const std::vector<uint16_t> &group : groups) {
            words.push_back(static_cast<uint32_t>(group.size()));
            words.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&m_surf)));
            for (size_t i = 0; i < group.size(); i += 2)
                words.push_back(group[i] | (i + 1 < group.size() ? static_cast<uint32_t>(group[i + 1]) << 16 : 0u));
        }
        words.push_back(0);
        return words;
    }
    GfxCmdBufContext Context() { return {&gfxCmdBufSourceState, &gfxCmdBufState}; }

    GfxWorld m_world = {};
    GfxWorld *m_savedWorld = nullptr;
    std::vector<GfxStaticModelDrawInst> m_insts;
    GfxReflectionProbe m_probes[2] = {};
    GfxImage m_images[2] = {};
    XSurface m_surf = {};
    MtlPass m_pass = {};
    ID3D11Buffer *m_ib = nullptr;
    ID3D11Buffer *m_vb = nullptr;
};

TEST_F(RbStaticModelTest, AStreamStartingWithCountZeroDrawsNothing)
{
    // The words after the 0 are bait: a reader that went on would take 0xFFFFFFFF for a surface
    // address.
    const std::vector<uint32_t> stream = {0, 0xFFFFFFFFu, 3};
    R_DrawStaticModelSurfLit(stream.data(), Context());
    R_DrawStaticModelSurf(stream.data(), Context());
    EXPECT_EQ(0, Draws());
}

TEST_F(RbStaticModelTest, AnOddInstanceCountIsFollowedByATwoBytePad)
{
    const std::vector<uint32_t> stream = Stream({{0, 1, 3}, {2}});
    // The reader moves this cursor past each group it returns, so one cursor walks the whole
    // stream.
    const uint32_t *at = stream.data();
    GfxStaticModelDrawStream group = {};
    ASSERT_TRUE(R_ReadStaticModelGroup(&at, &group));
    EXPECT_EQ(3u, group.smodelCount);
    EXPECT_EQ(stream.data() + 4, at) << "two words of indices for three";
    ASSERT_TRUE(R_ReadStaticModelGroup(&at, &group));
    // Index 2 comes out right only if the cursor skipped the padded half word of the first group.
    EXPECT_EQ(2, group.smodelList[0]);
    EXPECT_FALSE(R_ReadStaticModelGroup(&at, &group));
}

TEST_F(RbStaticModelTest, AGroupBindsItsGeometryOnceAndAProbeOnlyWhenItChanges)
{
    const std::vector<uint32_t> stream = Stream({{0, 1, 2, 3}});
    R_DrawStaticModelSurfLit(stream.data(), Context());
    EXPECT_EQ(4, Draws());
    EXPECT_EQ(1, Count("IASetIndexBuffer"));
    EXPECT_EQ(1, Count("IASetVertexBuffers"));
    EXPECT_EQ(3, Count("PSSetShaderResources")) << "probe 0, then 1 for the third, then 0 again";
    EXPECT_EQ(&m_images[0], gfxCmdBufState.samplerTexture[SMODEL_PROBE_SLOT]);
}

TEST_F(RbStaticModelTest, AnUnknownVertexShaderWarnsAndDrawsNothing)
{
    m_pass.precompiledIndex = VERTEX_SHADER_NONE;
    const std::vector<uint32_t> stream = Stream({{0, 1}});
    const int savedFrame = rg.frontEndFrameCount;
    // A fixed frame number for both draws keeps the result independent of the frame count other
    // tests left.
    rg.frontEndFrameCount = 10;
    EnginePrintCapture prints;
    R_DrawStaticModelSurfLit(stream.data(), Context());
    R_DrawStaticModelSurf(stream.data(), Context());
    rg.frontEndFrameCount = savedFrame;
    EXPECT_EQ(0, Draws());
    EXPECT_TRUE(prints.Saw("Unknown static model shader (world_smodel)"));
}

TEST_F(RbStaticModelTest, AnInstanceTheMapGaveNoVertexColoursIsLeftOutOfAVertexColourGroup)
{
    // Instance 1 carries its colours at every level of detail; instance 0, as a map may store it,
    // carries none.
    uint32_t colors[4] = {};
    ID3D11Buffer *colorBuffer = Buffer(sizeof(colors));
    // The array has one entry for each level of detail, so instance 1 qualifies whichever level is
    // drawn.
    for (GfxStaticModelVertexLighting &lighting : m_insts[1].vertexLighting) {
        lighting.colors = colors;
        lighting.vertexBuffer = colorBuffer;
        lighting.count = 4;
    }
    m_pass.precompiledIndex = VERTEX_SHADER_MODEL_LIT_LIGHTMAP_VC;
    const std::vector<uint32_t> stream = Stream({{0, 1}});
    // Leaving instance 0 out must be a quiet skip, so a raised assert also fails the test.
    EngineAssertCapture asserts;
    R_DrawStaticModelSurfLit(stream.data(), Context());
    EXPECT_EQ(0, asserts.Count());
    EXPECT_EQ(1, Draws()) << "only the instance with colours is drawn";
    colorBuffer->Release();
}

TEST_F(RbStaticModelTest, TheWorldMatrixIsScaledAndRelativeToTheEye)
{
    GfxStaticModelDrawInst inst = m_insts[0];
    inst.scale = 2.0f;
    // The scale applies to the axes and not to the offset: x is 10 - 4 = 6, held in the last
    // column.
    inst.origin[0] = 10.0f;
    const float eye[4] = {4.0f, 0.0f, 0.0f, 1.0f};
    float m[4][4];
    R_StaticModelWorldMatrix(&inst, eye, m);
    EXPECT_EQ(2.0f, m[0][0]);
    EXPECT_EQ(6.0f, m[0][3]);
    EXPECT_EQ(1.0f, m[3][3]);
    const float noEye[4] = {4.0f, 0.0f, 0.0f, 0.0f};
    R_StaticModelWorldMatrix(&inst, noEye, m);
    EXPECT_EQ(10.0f, m[0][3]) << "a w of 0 means no eye offset";
}

} // namespace
