// Points, lines, triangles and UI quads of the command list: their corners, batching by material
// and stencil, the UI texture windows' stencil rule, and long commands sized to `tess`.
#include <cmath>
#include <vector>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_draw2d.h"
#include "support/rb_frame_fixture.h"

namespace {

class Draw2DTest : public RbFrameTest {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        m_white = Unlit("white");
        m_point = Unlit("$point");
        m_ui = Unlit("ui_quad");
    }
    // UI quads of one material: corners top-left, top-right, bottom-left, bottom-right.
    RbPayload Quads(const Material *material, int count, uint8_t ref, uint8_t flags) const
    {
        RbPayload payload;
        payload.Put(GfxCmdDrawUIQuads{material, static_cast<int16_t>(count), ref, flags});
        for (int q = 0; q < count; ++q) {
            const float x = 20.0f * q;
            const float corners[4][3] = {{x, 0, 0}, {x + 10, 0, 0}, {x, 10, 0}, {x + 10, 10, 0}};
            payload.Put(corners);
        }
        for (int q = 0; q < count; ++q) {
            const float st[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            payload.Put(st);
        }
        for (int q = 0; q < count; ++q)
            payload.Put(0xFF00FF00u + q);
        return payload;
    }
    const Material *m_white = nullptr;
    const Material *m_point = nullptr;
    const Material *m_ui = nullptr;
};

TEST_F(Draw2DTest, TwoDLinesAreOneUnitWideWhateverTheirWidth)
{
    struct Case {
        float x0, y0, x1, y1;
        int width;
        float corners[4][2];
    };
    const Case cases[] = {
        {0, 0, 10, 0, 1, {{0, 0.5f}, {10, 0.5f}, {10, -0.5f}, {0, -0.5f}}},
        {0, 0, 10, 0, 9, {{0, 0.5f}, {10, 0.5f}, {10, -0.5f}, {0, -0.5f}}},
        {4, 4, 4, 4, 3, {{4, 4}, {4, 4}, {4, 4}, {4, 4}}}, // coincident ends: length taken as 1
    };
    for (const Case &c : cases) {
        const GfxPointVertex line[2] = {{{c.x0, c.y0, 0}, 0xFFFFFFFFu}, {{c.x1, c.y1, 0}, 0xFF0000FFu}};
        RB_DrawLines2D(1, c.width, line);
        ASSERT_EQ(4, tess.vertexCount);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(c.corners[i][0], tess.verts[i].xyzw[0]) << c.width << " corner " << i;
            EXPECT_FLOAT_EQ(c.corners[i][1], tess.verts[i].xyzw[1]) << c.width << " corner " << i;
        }
        const uint16_t order[6] = {1, 0, 2, 2, 0, 3};
        EXPECT_EQ(0, std::memcmp(order, tess.indices, sizeof(order)));
        EXPECT_EQ(m_white, gfxCmdBufState.material);
        RB_EndTessSurface();
    }
}

TEST_F(Draw2DTest, ThreeDPointsKeepTheirPixelSizeOnAnyTarget)
{
    GfxViewParms view = {};
    for (int i = 0; i < 4; ++i)
        view.viewProjectionMatrix[i][i] = 1.0f;
    gfxCmdBufSourceState.viewParms3D = &view;
    const GfxPointVertex point = {{0.25f, 0.5f, 0.0f}, 0xFFFFFFFFu};
    for (int width : {640, 1280}) {
        gfxCmdBufSourceState.renderTargetWidth = width;
        gfxCmdBufSourceState.renderTargetHeight = width * 3 / 4;
        gfxCmdBufSourceState.viewMode = VIEW_MODE_2D;
        const int draws = Draws();
        RB_DrawPoints3D(1, 4.0f, &point);
        EXPECT_EQ(draws + 1, Draws()) << "flushed at the end";
        EXPECT_EQ(VIEW_MODE_IDENTITY, gfxCmdBufSourceState.viewMode);
        EXPECT_EQ(m_point, gfxCmdBufState.material);
        // Clip-space x from corner 0 to corner 2, in pixels of the target.
        const float pixels = (tess.verts[2].xyzw[0] - tess.verts[0].xyzw[0]) / tess.verts[0].xyzw[3] * width / 2.0f;
        EXPECT_NEAR(4.0f, pixels, 1e-4f) << width;
        EXPECT_FLOAT_EQ(0.001f, tess.verts[0].xyzw[2]);
    }
}

TEST_F(Draw2DTest, UIQuadsMergeByMaterialAndStencil)
{
    // Payload corners 0, 1, 2, 3 become vertices 0, 1, 3, 2.
    const RbPayload one = Quads(m_ui, 1, 0, 0);
    RbCommandList same;
    const GfxCmdProjectionSet twoD = {0};
    same.Add(RC_PROJECTION_SET, twoD).Bytes(RC_DRAW_UI_QUADS, one.Data(), one.Size());
    same.Bytes(RC_DRAW_UI_QUADS, one.Data(), one.Size());
    Run(same.End());
    EXPECT_EQ(std::vector<int>{12}, DrawSizes()) << "one draw of two quads";
    // Bottom-left is vertex 3, bottom-right vertex 2.
    EXPECT_EQ(0.0f, tess.verts[3].xyzw[0]);
    EXPECT_EQ(10.0f, tess.verts[3].xyzw[1]);
    EXPECT_EQ(10.0f, tess.verts[2].xyzw[0]);
    EXPECT_EQ(10.0f, tess.verts[2].xyzw[1]);

    // Another stencil reference is another draw, with the reference on the depth-stencil state.
    dx.context->StartRecording();
    const RbPayload masked = Quads(m_ui, 1, 5, 0);
    RbCommandList differ;
    differ.Add(RC_PROJECTION_SET, twoD).Bytes(RC_DRAW_UI_QUADS, one.Data(), one.Size());
    differ.Bytes(RC_DRAW_UI_QUADS, masked.Data(), masked.Size());
    Run(differ.End());
    EXPECT_EQ((std::vector<int>{6, 6}), DrawSizes());
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    bool referenced = false;
    for (int i = 0; i < count; ++i)
        referenced |= !std::strcmp(calls[i].name, "OMSetDepthStencilState") && calls[i].values[0] == 5;
    EXPECT_TRUE(referenced);
    EXPECT_EQ(GFX_INVALID_BIND(ID3D11DepthStencilState), gfxCmdBufState.depthStencilState)
        << "the stencil is dropped from the cache after its draw";
}

// What the device holds at each draw: the bound blend and depth-stencil objects' settings.
struct HeldAtDraw {
    int colourWrites;
    int stencilEnable;
    int stencilWriteMask;
    int stencilRef;
};

std::vector<HeldAtDraw> HeldAtDraws()
{
    std::vector<HeldAtDraw> held;
    const ID3D11BlendState *blend = nullptr;
    const ID3D11DepthStencilState *depth = nullptr;
    int ref = 0;
    int count = 0;
    const D3D11NullCall *calls = dx.context->Recorded(&count);
    for (int i = 0; i < count; ++i) {
        if (!std::strcmp(calls[i].name, "OMSetBlendState")) {
            blend = static_cast<const ID3D11BlendState *>(calls[i].objects[0]);
        } else if (!std::strcmp(calls[i].name, "OMSetDepthStencilState")) {
            depth = static_cast<const ID3D11DepthStencilState *>(calls[i].objects[0]);
            ref = calls[i].values[0];
        } else if (!std::strcmp(calls[i].name, "DrawIndexed") && blend && depth) {
            held.push_back({blend->Desc().RenderTarget[0].RenderTargetWriteMask, depth->Desc().StencilEnable,
                            depth->Desc().StencilWriteMask, ref});
        }
    }
    return held;
}

// The one-draw stencil states stay on the device through every flush of their command, an
// overflow flush inside it too, and the next command binds its material's own states again.
TEST_F(Draw2DTest, UIStencilHoldsThroughItsCommandAndIsReplacedAfter)
{
    const RbPayload writing = Quads(m_ui, 20, 3, UI_STENCIL_WRITE); // 16 quads fit `tess`
    const RbPayload masked = Quads(m_ui, 1, 3, 0);
    const RbPayload plain = Quads(m_ui, 1, 0, 0);
    RbCommandList list;
    const GfxCmdProjectionSet twoD = {0};
    list.Add(RC_PROJECTION_SET, twoD).Bytes(RC_DRAW_UI_QUADS, writing.Data(), writing.Size());
    list.Bytes(RC_DRAW_UI_QUADS, masked.Data(), masked.Size());
    list.Bytes(RC_DRAW_UI_QUADS, plain.Data(), plain.Size());
    Run(list.End());
    ASSERT_EQ((std::vector<int>{96, 24, 6, 6}), DrawSizes());
    const std::vector<HeldAtDraw> expected = {
        {0x0, 1, 0xFF, 3}, // writing the stencil, no colour
        {0x0, 1, 0xFF, 3}, // the same command after its overflow flush
        {0xF, 1, 0x00, 3}, // tested against the reference, not written
        {0xF, 0, 0x00, 0}, // the material's own states
    };
    const std::vector<HeldAtDraw> held = HeldAtDraws();
    ASSERT_EQ(expected.size(), held.size());
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(expected[i].colourWrites, held[i].colourWrites) << "draw " << i;
        EXPECT_EQ(expected[i].stencilEnable, held[i].stencilEnable) << "draw " << i;
        EXPECT_EQ(expected[i].stencilWriteMask, held[i].stencilWriteMask) << "draw " << i;
        EXPECT_EQ(expected[i].stencilRef, held[i].stencilRef) << "draw " << i;
    }
}

TEST_F(Draw2DTest, ReplacedImagesMergeWithTheFirstImage)
{
    GfxImage first = {};
    GfxImage second = {};
    RbMaterialBuilder imageA("image_a");
    RbMaterialBuilder imageB("image_b");
    const Material *a = imageA.Texture(1, 98, &first).Technique(2).Pass(0x18000000, 0).Build();
    const Material *b = imageB.Texture(1, 98, &second).Technique(2).Pass(0x18000000, 0).Build();
    const auto payload = [&](const Material *replacement) {
        RbPayload p;
        p.Put(GfxCmdDrawUIQuadsReplaceImage{m_ui, replacement, 1, 0, 0});
        const float corners[4][3] = {};
        const float st[4][2] = {};
        p.Put(corners).Put(st).Put(0xFFFFFFFFu);
        return p;
    };
    const RbPayload pa = payload(a), pb = payload(b);
    RbCommandList list;
    const GfxCmdProjectionSet twoD = {0};
    list.Add(RC_PROJECTION_SET, twoD).Bytes(RC_DRAW_UI_QUADS_REPLACE_IMAGE, pa.Data(), pa.Size());
    list.Bytes(RC_DRAW_UI_QUADS_REPLACE_IMAGE, pb.Data(), pb.Size());
    Run(list.End());
    EXPECT_EQ(std::vector<int>{12}, DrawSizes());
    EXPECT_EQ(&first, gfxCmdBufSourceState.input.codeImages[28]);
}

TEST_F(Draw2DTest, StencilledTrianglesInAWindowAreDroppedAndTheNextCommandRuns)
{
    RbPayload tri;
    tri.Put(GfxCmdDrawTriangles{m_ui, 1, 3, UI_STENCIL_WRITE});
    const float positions[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const float st[3][2] = {};
    tri.Put(positions).Put(st).Put(0xFFFFFFFFu);
    const GfxCmdStretchPic pic = {m_white, 0, 0, 1, 8, 8, 0, 0, 1, 1, 0xFFFFFFFFu};
    RbCommandList list;
    list.Bytes(RC_DRAW_TRIANGLES, tri.Data(), tri.Size(), 0x83).Add(RC_STRETCH_PIC, pic, 0x83);
    const int three = 3;
    RB_ExecuteRenderCommandsLoop(list.End(), &three);
    EXPECT_EQ(std::vector<int>{6}, DrawSizes()) << "only the picture";

    // In the main pass the same triangle draws, writing the stencil.
    RbCommandList main;
    main.Bytes(RC_DRAW_TRIANGLES, tri.Data(), tri.Size());
    RB_ExecuteRenderCommandsLoop(main.End(), nullptr);
    EXPECT_EQ((std::vector<int>{6, 3}), DrawSizes());
}

TEST_F(Draw2DTest, LongCommandsAreDrawnInBatchesThatFit)
{
    // 64 vertices and 96 indices hold 16 quads: 40 quads are three draws.
    const RbPayload many = Quads(m_ui, 40, 0, 0);
    RbCommandList list;
    list.Bytes(RC_DRAW_UI_QUADS, many.Data(), many.Size());
    RB_ExecuteRenderCommandsLoop(list.End(), nullptr);
    EXPECT_EQ((std::vector<int>{96, 96, 48}), DrawSizes());

    // A command claiming more quads than it holds, and one with no room at all, draw nothing.
    RbPayload lying = Quads(m_ui, 1, 0, 0);
    reinterpret_cast<GfxCmdDrawUIQuads *>(const_cast<void *>(lying.Data()))->quadCount = 30;
    RbCommandList bad;
    bad.Bytes(RC_DRAW_UI_QUADS, lying.Data(), lying.Size()).Raw(8, RC_DRAW_TRIANGLES).Raw(4, RC_DRAW_LINES);
    RB_ExecuteRenderCommandsLoop(bad.End(), nullptr);
    EXPECT_EQ(3, Draws());
    EXPECT_EQ(0, tess.indexCount);
}

// The batch of following quads walks the list as the main loop does: a list cut after its
// first command ends there, though the bytes after it hold another command that would join.
TEST_F(Draw2DTest, AListCutShortEndsTheQuadBatchAtItsEnd)
{
    const RbPayload one = Quads(m_ui, 1, 0, 0);
    RbCommandList list;
    list.Bytes(RC_DRAW_UI_QUADS, one.Data(), one.Size());
    const int firstBytes = list.Size();
    list.Bytes(RC_DRAW_UI_QUADS, one.Data(), one.Size());
    const void *cmds = list.End();
    // Cut after the first command, inside the second's header and inside its payload.
    for (const int cut : {firstBytes, firstBytes + 2, firstBytes + 8}) {
        dx.context->StartRecording();
        RB_ExecuteRenderCommandsLoop(cmds, nullptr, cut);
        EXPECT_EQ(std::vector<int>{6}, DrawSizes()) << "the quad past the list's end stays undrawn: " << cut;
    }
}

TEST_F(Draw2DTest, IndexedUITrianglesPackTheirNormals)
{
    struct Case {
        float normal[3];
        uint32_t packed;
    };
    const Case cases[] = {
        {{1, 0, 0}, 511u},
        {{-1, 0, 0}, 513u},
        {{0, 1, 0}, 511u << 10},
        {{0, 0, 2}, 511u << 20},
        {{NAN, 0.5f, 0}, 256u << 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.packed, RB_PackNormal(c.normal)) << c.normal[0] << " " << c.normal[1] << " " << c.normal[2];

    GfxViewParms view = {};
    gfxCmdBufSourceState.viewParms3D = &view;
    const float positions[3][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    const float normals[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const uint32_t colors[3] = {1, 2, 3};
    const float st[3][2] = {};
    const uint16_t indices[3] = {2, 1, 7}; // 7 names no vertex
    RB_DrawIndexedTriangles(m_white, 2, 3, indices, 3, positions, normals, colors, st);
    EXPECT_EQ(std::vector<int>{3}, DrawSizes());
    EXPECT_EQ(VIEW_MODE_3D, gfxCmdBufSourceState.viewMode);
    EXPECT_EQ(0, tess.indices[2]) << "an index past the vertices is drawn as the first";
    EXPECT_EQ(511u << 20, tess.verts[1].normal);

    // A list larger than an empty `tess` is passed over, never written past its capacity.
    std::vector<float> big(4 * 70, 0.0f), bigNormals(3 * 70, 0.0f), bigSt(2 * 70, 0.0f);
    std::vector<uint32_t> bigColors(70, 0);
    std::vector<uint16_t> bigIndices(3, 0);
    RB_DrawIndexedTriangles(m_white, 2, 3, bigIndices.data(), 70, reinterpret_cast<const float(*)[4]>(big.data()),
                            reinterpret_cast<const float(*)[3]>(bigNormals.data()), bigColors.data(),
                            reinterpret_cast<const float(*)[2]>(bigSt.data()));
    EXPECT_EQ(std::vector<int>{3}, DrawSizes());
    EXPECT_EQ(0, tess.vertexCount);
    gfxCmdBufSourceState.viewParms3D = nullptr;
}

} // namespace
