// The immediate geometry buffer: picture writers, batching by material, overflow and the flush
// into the frame's dynamic buffers over the recording null device.
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/r_test_support.h"
#include "support/rb_material_builder.h"

namespace {

constexpr uint32_t kColor = 0x80FF00FFu;

// Drives the picture commands into the global tess buffer and checks both what is batched there
// and what a flush sends to the recording device. The buffer is kept tiny so that a few quads
// overflow it: 64 vertices and 96 indices are both full after 16 quads. The command buffer state
// points into this fixture while a test runs, so TearDown has to undo those links before the
// members go away.
class TessTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        R_CreateConstantBuffers();
        RB_SetTessCapacity(64, 96);
        tess.indexCount = tess.vertexCount = 0;
        m_data.dynamicVb = {0, 64 * 32 * 4, MakeBuffer(64 * 32 * 4)};
        // Vertex space is counted in bytes but index space in indices: 200 indices of 2 bytes fill
        // the 400-byte buffer.
        m_data.dynamicIb = {0, 200, MakeBuffer(400)};
        RB_InitBackendCmdBufState(dx.context, &m_data);
        R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
        gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = {nullptr, {kView, nullptr}, 640, 480, 0};
        R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
        R_SetRenderTarget({&gfxCmdBufSourceState, &gfxCmdBufState}, R_RENDERTARGET_FRAME_BUFFER);
        R_Set2D(&gfxCmdBufSourceState);
        m_first.Technique(2).Pass(0x18000000, 0);
        m_second.Technique(2).Pass(0x18000000 | 0x5 | (0x6 << 4) | (1 << 8), 0);
        // Recording starts last, so Draws() counts the test's own calls and not those of the
        // setup.
        dx.context->StartRecording();
    }
    void TearDown() override
    {
        dx.context->StopRecording();
        // A test may end with quads still pending; they are dropped here instead of being left for
        // the next user of the global buffer.
        tess.indexCount = tess.vertexCount = 0;
        // The state is global while the materials and m_data belong to the fixture, so these
        // pointers would dangle after it.
        gfxCmdBufState.material = nullptr;
        gfxCmdBufState.backEndData = nullptr;
        RB_SetTessCapacity(TESS_DEDICATED_CAPACITY, TESS_DEDICATED_CAPACITY);
        for (GfxDynamicBufferState *buffer : {&m_data.dynamicVb, &m_data.dynamicIb})
            buffer->buffer->Release();
        std::memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        R_ReleaseConstantBuffers();
        R_ReleaseSamplerStates();
        // FullScreenPassesAndPixLabels turns this off, and the dvar outlives the test.
        Dvar_SetBool(r_pix_material, true);
        RendererTest::TearDown();
    }
    static ID3D11Buffer *MakeBuffer(uint32_t bytes)
    {
        // D3D11 allows Map with WRITE_DISCARD only on a dynamic buffer with CPU write access.
        const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        ID3D11Buffer *buffer = nullptr;
        dx.device->CreateBuffer(&desc, nullptr, &buffer);
        return buffer;
    }
    static GfxCmdStretchPic Pic(const Material *material, float x, float y)
    {
        return {material, x, y, 1.0f, 10.0f, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, kColor};
    }
    int Draws() const { return dx.context->RecordedCount("DrawIndexed"); }
    // Searches backwards so that the newest draw is found first. The result is null until
    // something has been drawn, so a caller needs a draw behind it before reading the fields.
    const D3D11NullCall *LastDraw() const
    {
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = count - 1; i >= 0; --i) {
            if (!std::strcmp(calls[i].name, "DrawIndexed"))
                return &calls[i];
        }
        return nullptr;
    }

    // A made-up non-null address that stands for a view; it may be bound and compared but must not
    // be dereferenced.
    static inline ID3D11RenderTargetView *const kView = reinterpret_cast<ID3D11RenderTargetView *>(0x100);
    GfxBackEndData m_data = {};
    RbMaterialBuilder m_first{"pic_a"};
    RbMaterialBuilder m_second{"pic_b"};
};

TEST_F(TessTest, PicturesOfOneMaterialBatchIntoOneDraw)
{
    const Material *a = m_first.Build();
    const Material *b = m_second.Build();
    GfxCmdStretchPic pic = Pic(a, 5, 6);
    RB_StretchPicCmd(&pic);
    EXPECT_EQ(0, Draws()) << "drawn at the flush";
    pic = Pic(a, 50, 60);
    RB_StretchPicCmd(&pic);
    EXPECT_EQ(8, tess.vertexCount);
    EXPECT_EQ(12, tess.indexCount);
    const uint16_t quad[6] = {3, 0, 2, 2, 0, 1};
    EXPECT_EQ(0, std::memcmp(quad, tess.indices, sizeof(quad)));
    EXPECT_EQ(GFX_PACKED_NORMAL_2D, tess.verts[0].normal);
    // Corner 2 is the one opposite the origin: 5 + 10 across and 6 + 20 down.
    EXPECT_EQ(15.0f, tess.verts[2].xyzw[0]);
    EXPECT_EQ(26.0f, tess.verts[2].xyzw[1]);

    // Another material flushes the first batch as one draw of 4 triangles.
    pic = Pic(b, 0, 0);
    RB_StretchPicCmd(&pic);
    ASSERT_EQ(1, Draws());
    EXPECT_EQ(12u, LastDraw()->count);
    RB_EndTessSurface();
    EXPECT_EQ(2, Draws());

    // The current material again neither flushes nor restarts.
    pic = Pic(b, 0, 0);
    RB_StretchPicCmd(&pic);
    RB_SetTessTechnique(b, 2);
    EXPECT_EQ(4, tess.vertexCount);
}

TEST_F(TessTest, FramesRotationsAndLists)
{
    const Material *a = m_first.Build();
    GfxCmdDrawFramed framed = {0, 0, 100, 50, 10, 5, 0.25f, 0, kColor, a};
    RB_DrawFramedCmd(&framed);
    EXPECT_EQ(16, tess.vertexCount) << "all sixteen vertices whatever the flags";
    EXPECT_EQ(6, tess.indexCount) << "only the centre";
    RB_EndTessSurface();
    framed.flags = 15;
    RB_DrawFramedCmd(&framed);
    // The frame is a 4 x 4 grid of vertices, so with its border it has nine cells of 6 indices
    // each.
    EXPECT_EQ(54, tess.indexCount);
    // Vertex 5 is the grid's first inner corner, one border width of 10 in from the left, where
    // the texture coordinate has reached 0.25.
    EXPECT_EQ(10.0f, tess.verts[5].xyzw[0]);
    EXPECT_EQ(0.25f, tess.verts[5].texCoord[0]);
    RB_EndTessSurface();

    // Rotation 0 is the plain picture; 90 puts the picture's top-left corner at the top right.
    GfxCmdStretchPicRotateXY rotated = {a, 0, 0, 1, 10, 10, 0, 0, 1, 1, kColor, 0};
    RB_StretchPicRotateXYCmd(&rotated);
    const GfxCmdStretchPic plain = {a, 0, 0, 1, 10, 10, 0, 0, 1, 1, kColor};
    RB_StretchPicCmd(&plain);
    // Both pictures share a batch: the rotated one holds vertices 0 to 3 and the plain one 4 to 7.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(tess.verts[i].xyzw[0], tess.verts[4 + i].xyzw[0], 1e-5f);
        EXPECT_NEAR(tess.verts[i].xyzw[1], tess.verts[4 + i].xyzw[1], 1e-5f);
    }
    RB_EndTessSurface();
    rotated.rotation = 90;
    RB_StretchPicRotateXYCmd(&rotated);
    // The turn is about the picture's centre (5, 5): the corner's offset (-5, -5) becomes (5, -5),
    // which lands on (10, 0). The tolerance absorbs the rounding of the trigonometry.
    EXPECT_NEAR(10.0f, tess.verts[0].xyzw[0], 1e-4f);
    EXPECT_NEAR(0.0f, tess.verts[0].xyzw[1], 1e-4f);
    RB_EndTessSurface();

    const GfxCmdStretchPicRotateST turned = {a, 0, 0, 8, 8, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f, kColor, 0};
    RB_StretchPicRotateSTCmd(&turned);
    // The coordinates spread 0.5 to either side of the centre 0.5, giving 0 at corner 0 and 1 at
    // corner 2.
    EXPECT_FLOAT_EQ(0.0f, tess.verts[0].texCoord[0]);
    EXPECT_FLOAT_EQ(1.0f, tess.verts[2].texCoord[0]);
    EXPECT_FLOAT_EQ(1.0f, tess.verts[2].texCoord[1]);
    RB_EndTessSurface();

    // A list of no quads, or of more quads than its command holds, writes nothing.
    struct {
        // The vertices follow the header directly, as the command expects, and the size passed
        // along covers both. That size is what limits quadCount: two quads would need eight
        // vertices where only four are present.
        GfxCmdDrawQuadList2D header;
        GfxQuadVertex2D verts[4];
    } list = {{a, 0}, {}};
    RB_DrawQuadList2DCmd(&list.header, sizeof(list));
    EXPECT_EQ(0, tess.vertexCount);
    list.header.quadCount = 2;
    RB_DrawQuadList2DCmd(&list.header, sizeof(list));
    EXPECT_EQ(0, tess.vertexCount);
    list.header.quadCount = 1;
    RB_DrawQuadList2DCmd(&list.header, sizeof(list));
    EXPECT_EQ(4, tess.vertexCount);
}

TEST_F(TessTest, OverflowAndTheDynamicBuffers)
{
    const Material *a = m_first.Build();
    // 96 indices hold 16 quads: the 17th starts a new batch with the same material.
    for (int i = 0; i < 17; ++i) {
        GfxCmdStretchPic pic = Pic(a, static_cast<float>(i), 0);
        RB_StretchPicCmd(&pic);
    }
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(4, tess.vertexCount);
    EXPECT_EQ(a, gfxCmdBufState.material);
    RB_EndTessSurface();
    // The full batch of 96 indices and the last quad's 6 have both been appended.
    EXPECT_EQ(102, m_data.dynamicIb.used);

    // The next batch does not fit the 98 indices left: it is written at 0 of a discarded buffer.
    for (int i = 0; i < 17; ++i) {
        GfxCmdStretchPic pic = Pic(a, static_cast<float>(i), 0);
        RB_StretchPicCmd(&pic);
    }
    RB_EndTessSurface();
    // The sixteen-quad batch still fits, taking the used count from 102 to 198. The last quad
    // would need 204 of 200, so it is the one that wraps to 0.
    EXPECT_EQ(0u, LastDraw()->start);
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    int discards = 0;
    for (int i = 0; i < count; ++i)
        discards += !std::strcmp(calls[i].name, "Map") && calls[i].objects[0] == m_data.dynamicIb.buffer &&
                    calls[i].values[0] == D3D11_MAP_WRITE_DISCARD;
    // One discard belongs to the very first write at 0 and one to the wrap; the batches between
    // them append.
    EXPECT_EQ(2, discards);

    // A batch the vertex buffer cannot hold is dropped with the warning, never written past it.
    m_data.dynamicVb.used = m_data.dynamicVb.total - 32;
    const int draws = Draws();
    GfxCmdStretchPic pic = Pic(a, 0, 0);
    RB_StretchPicCmd(&pic);
    RB_EndTessSurface();
    EXPECT_EQ(draws, Draws());
    // The dropped batch is also emptied, so it cannot be tried again at the next flush.
    EXPECT_EQ(0, tess.indexCount);

    // The dedicated configuration draws nothing at all.
    RB_SetTessCapacity(TESS_DEDICATED_CAPACITY, TESS_DEDICATED_CAPACITY);
    RB_StretchPicCmd(&pic);
    EXPECT_EQ(0, tess.vertexCount);
}

TEST_F(TessTest, FullScreenPassesAndPixLabels)
{
    const Material *a = m_first.Build();
    Dvar_SetBool(r_pix_material, false);
    RB_FullScreenFilter(a);
    EXPECT_EQ(1, Draws()) << "drawn at once";
    EXPECT_EQ(nullptr, gfxCmdBufState.pixMaterial) << "no labels while r_pix_material is off";
    // This points into the live constants, so the checks after RB_DrawViewportQuad read the values
    // that call wrote.
    const float *dims = gfxCmdBufSourceState.input.consts[85];
    EXPECT_EQ(1.0f, dims[2]);
    RB_DrawFullScreenTriangle(a, R_RENDERTARGET_FRAME_BUFFER);
    // Legs of twice the 640 x 480 target put its far corner exactly on the long side: 640/1280 +
    // 480/960 = 1. One triangle therefore covers the whole target.
    EXPECT_EQ(1280.0f, tess.verts[1].xyzw[0]);
    EXPECT_EQ(960.0f, tess.verts[2].xyzw[1]);
    RB_EndTessSurface();
    RB_DrawFullScreenTriangle(a, 72);
    EXPECT_EQ(0, tess.vertexCount);
    const GfxViewport half = {320, 0, 320, 240};
    RB_DrawViewportQuad(a, &half);
    // The viewport is 320 of the target's 640 wide: element 0 holds the ratio 320/640 and element
    // 2 its inverse, which was 1 for the full-screen filter.
    EXPECT_FLOAT_EQ(0.5f, dims[0]);
    EXPECT_FLOAT_EQ(2.0f, dims[2]);
}

} // namespace
