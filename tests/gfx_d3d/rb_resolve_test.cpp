// Render targets copied or resolved into images, the saved screen's blends and the composite's
// copy into a mip-mapped image, over the recording null device.
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/rb_resolve.h"
#include "support/rb_frame_fixture.h"

namespace {

// Objects the tests create go to one of two owners: m_objects holds the textures and target views
// that TearDown releases, while the shader views stay in their images until the test calls
// ReleaseImageViews. A test that calls Image must therefore end with ReleaseImageViews, because
// TearDown does not do it.
class RbResolveTest : public RbFrameTest {
protected:
    void TearDown() override
    {
        for (ID3D11DeviceChild *object : m_objects)
            object->Release();
        // The saved times are global, so the 5000 that the blurred test stores would otherwise
        // reach the next test.
        std::memset(g_savedScreenTimes, 0, sizeof(g_savedScreenTimes));
        dx.multiSampleCount = 0;
        RbFrameTest::TearDown();
    }
    // The fixture keeps the reference that creation returns, so callers use the texture without
    // releasing it.
    ID3D11Texture2D *Texture(uint32_t width, uint32_t height, uint32_t samples, D3D11_USAGE usage = D3D11_USAGE_DEFAULT)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = width;
        desc.Height = height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
        desc.SampleDesc = {samples, 0};
        desc.Usage = usage;
        ID3D11Texture2D *texture = nullptr;
        dx.device->CreateTexture2D(&desc, nullptr, &texture);
        m_objects.push_back(texture);
        return texture;
    }
    // A target of the id over a texture of its own.
    void Target(int id, uint32_t width, uint32_t height, uint32_t samples)
    {
        ID3D11RenderTargetView *view = nullptr;
        dx.device->CreateRenderTargetView(Texture(width, height, samples), nullptr, &view);
        m_objects.push_back(view);
        gfxRenderTargets[id] = {nullptr, {view, nullptr}, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0};
    }
    // An image with a shader view over a texture of its own.
    GfxImage *Image(uint32_t width, uint32_t height, D3D11_USAGE usage = D3D11_USAGE_DEFAULT)
    {
        // Each image is allocated on its own, so pointers handed out earlier stay valid when the
        // vector grows.
        m_images.push_back(std::make_unique<GfxImage>());
        GfxImage *image = m_images.back().get();
        *image = {};
        image->width = static_cast<uint16_t>(width);
        image->height = static_cast<uint16_t>(height);
        image->name = "test_image";
        ID3D11ShaderResourceView *view = nullptr;
        dx.device->CreateShaderResourceView(Texture(width, height, 1, usage), nullptr, &view);
        image->texture.basemap = view;
        m_views.push_back(image);
        return image;
    }
    // Searches the recording from its end, so of several calls with the name the latest is
    // returned. Null means that none was recorded, hence the ASSERT before each use in the tests.
    const D3D11NullCall *Last(const char *name) const
    {
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = count - 1; i >= 0; --i) {
            if (!std::strcmp(calls[i].name, name))
                return &calls[i];
        }
        return nullptr;
    }
    void ReleaseImageViews()
    {
        for (GfxImage *image : m_views) {
            // The view is read from the image now, not remembered from creation, because the code
            // under test may have put another one there, as the mip copy does for an image it
            // remakes.
            if (image->texture.basemap)
                static_cast<ID3D11ShaderResourceView *>(image->texture.basemap)->Release();
            image->texture.basemap = nullptr;
        }
        m_views.clear();
    }

    std::vector<ID3D11DeviceChild *> m_objects;
    std::vector<std::unique_ptr<GfxImage>> m_images;
    std::vector<GfxImage *> m_views;
};

TEST_F(RbResolveTest, ASingleSampleTargetIsCopiedAndAMultisampledOneResolvedWithItsFormat)
{
    // Each round replaces the target under the same id and makes a new image, and recording starts
    // after that, so the counts cover R_Resolve alone.
    for (uint32_t samples : {1u, 4u}) {
        Target(R_RENDERTARGET_SCENE, 64, 32, samples);
        gfxCmdBufState.renderTargetId = R_RENDERTARGET_SCENE;
        GfxImage *image = Image(64, 32);
        dx.context->StartRecording();
        R_Resolve({&gfxCmdBufSourceState, &gfxCmdBufState}, image);
        EXPECT_EQ(samples == 1 ? 1 : 0, Count("CopyResource")) << samples;
        EXPECT_EQ(samples == 1 ? 0 : 1, Count("ResolveSubresource")) << samples;
        if (samples == 4) {
            ASSERT_NE(nullptr, Last("ResolveSubresource"));
            EXPECT_EQ(int32_t(DXGI_FORMAT_R16G16B16A16_FLOAT), Last("ResolveSubresource")->values[0]);
        }
    }
    ReleaseImageViews();
}

TEST_F(RbResolveTest, TheBlurredBlendStartsAt252AndEndsAtItsFade)
{
    struct Case {
        int elapsed;
        int fade;
        int alpha;
    };
    // The alpha falls faster than a straight line: halfway through a fade of 1000 it is 26, not
    // 126. At 999 it is still 3, and from the full fade on, or before the start, -1 stands for no
    // draw.
    const Case cases[] = {{0, 1000, 252}, {500, 1000, 26}, {999, 1000, 3}, {1000, 1000, -1}, {-1, 1000, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(c.alpha, RB_BlurredBlendAlpha(c.elapsed, c.fade)) << c.elapsed;

    Unlit("shellshock");
    gfxRenderTargets[R_RENDERTARGET_SAVED_SCREEN].image = Image(640, 480);
    g_savedScreenTimes[1] = 5000;
    // Scene time and saved time are equal, so the elapsed time is 0 and the alpha in the colour's
    // top byte is 252.
    gfxCmdBufSourceState.sceneDef.time = 5000;
    GfxBlendSaveScreenBlurredParam blend = {1000, 0, 0, 1, 1, 1, 1};
    RB_SaveScreen_BlendBlurred(&blend);
    EXPECT_EQ(1, Draws());
    EXPECT_EQ(252u, tess.verts[0].color >> 24);
    // Time 4999 gives an elapsed -1 and 6000 gives 1000, the whole fade. Recording is not
    // restarted, so the draw count has to stay at the 1 from the first blend.
    gfxCmdBufSourceState.sceneDef.time = 4999;
    RB_SaveScreen_BlendBlurred(&blend);
    gfxCmdBufSourceState.sceneDef.time = 6000;
    RB_SaveScreen_BlendBlurred(&blend);
    EXPECT_EQ(1, Draws()) << "a negative elapsed time and the full fade draw nothing";
    ReleaseImageViews();
}

TEST_F(RbResolveTest, TheFlashedBlendDrawsWithItsBrightnessAndAlpha)
{
    Unlit("shellshock_flashed");
    GfxBlendSaveScreenFlashedParam blend = {1.0f, 0.5f, 0, 0, 1, 1, 0, 1};
    RB_SaveScreen_BlendFlashed(&blend);
    EXPECT_EQ(1, Draws());
    // The 1.0 fills the three colour bytes with FF, and the 0.5 becomes the alpha: 0.5 * 255 =
    // 127.5, rounded up to 128, or 0x80.
    EXPECT_EQ(0x80FFFFFFu, tess.verts[0].color);
    blend.enabled = 0;
    RB_SaveScreen_BlendFlashed(&blend);
    EXPECT_EQ(1, Draws());
}

TEST_F(RbResolveTest, AnUnsupportedSampleCountDrawsNoDepthResolveButSelectsTheFloatZTarget)
{
    Unlit("pc_resolve_floatz4");
    GfxImage floatZ = {};
    gfxRenderTargets[R_RENDERTARGET_FLOAT_Z] = {&floatZ, {kView, nullptr}, 640, 480, 0};
    // Only the four-sample material is registered. Three samples must skip the draw, yet later
    // passes still find the float-Z target selected and its image set as the code image.
    for (int samples : {4, 3}) {
        dx.multiSampleCount = samples;
        dx.context->StartRecording();
        RB_ResolveFloatZ(&gfxCmdBufSourceState, &gfxCmdBufState);
        EXPECT_EQ(samples == 4 ? 1 : 0, Draws()) << samples;
        EXPECT_EQ(R_RENDERTARGET_FLOAT_Z, gfxCmdBufState.renderTargetId);
        EXPECT_EQ(&floatZ, gfxCmdBufSourceState.input.codeImages[TEXTURE_SRC_CODE_FLOATZ]);
    }
}

TEST_F(RbResolveTest, TheMipCopyKeepsAFittingTextureAndCutsALargerComposite)
{
    // The composite exceeds 256 both ways, so copying it whole would run past either image. The
    // first image already has 256 by 256 and default usage; the second is too small and dynamic.
    Target(R_RENDERTARGET_COMPOSITE, 512, 300, 1);
    GfxImage *kept = Image(256, 256);
    void *keptView = kept->texture.basemap;
    GfxImage *remade = Image(128, 128, D3D11_USAGE_DYNAMIC);
    int called = 0;
    for (GfxImage *image : {kept, remade}) {
        dx.context->StartRecording();
        // A lambda without captures converts to the plain callback pointer, so the counter travels
        // through the payload's untyped argument.
        const GfxCmdPcCopyImageGenMip payload = {[](void *n) { ++*static_cast<int *>(n); }, image, &called};
        RbCommandList list;
        list.Add(RC_PC_COPY_IMAGE_GEN_MIP, payload);
        const void *cmds = list.End();
        GfxRenderCommandExecState exec = {cmds};
        RB_PcCopyImageGenMipCmd(&exec);
        // The handler must step over exactly the header and its payload, or the next command would
        // be read from the wrong place.
        EXPECT_EQ(static_cast<const uint8_t *>(cmds) + sizeof(GfxCmdHeader) + sizeof(payload),
                  static_cast<const uint8_t *>(exec.cmd));
        const D3D11NullCall *copy = Last("CopySubresourceRegion");
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(256, copy->values[2]) << "never past the image";
        EXPECT_EQ(256, copy->values[3]);
        EXPECT_EQ(1, Count("GenerateMips"));
    }
    EXPECT_EQ(keptView, kept->texture.basemap);
    ID3D11Resource *resource = nullptr;
    // GetResource adds a reference, which the Release below gives back once the description has
    // been checked.
    static_cast<ID3D11ShaderResourceView *>(remade->texture.basemap)->GetResource(&resource);
    const auto *texture = dynamic_cast<ID3D11Texture2D *>(resource);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(256u, texture->desc.Width);
    // Direct3D 11 generates mips only for a texture that can also be bound as a render target,
    // which a dynamic one cannot, so the new texture has default usage.
    EXPECT_EQ(uint32_t(D3D11_USAGE_DEFAULT), uint32_t(texture->desc.Usage));
    EXPECT_EQ(uint32_t(D3D11_RESOURCE_MISC_GENERATE_MIPS), texture->desc.MiscFlags);
    resource->Release();
    EXPECT_EQ(2, called);
    ReleaseImageViews();
}

} // namespace
