#include "gfx_d3d/r_screenshot.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx_d3d/r_test_support.h"
#include "platform/d3d11/d3d11.h"
#include "support/files_test_support.h"

namespace {

// A back buffer on the null device whose pixel (x, y) holds bytes (x, y, x + y, 7).
class CubemapShotTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        RendererTest_SetLoadForRenderer(true);
        D3D11CreateNullSwapChain(&m_swapChain);
        dx.swapChain = m_swapChain;
    }
    void TearDown() override
    {
        R_CubemapShotShutdown();
        gfxMetrics = {};
        dx.swapChain = nullptr;
        m_swapChain->Release();
        RendererTest::TearDown();
    }
    void MakeBackBuffer(int size, int samples = 1)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = desc.Height = size;
        desc.MipLevels = desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = samples;
        ASSERT_FALSE(FAILED(dx.device->CreateTexture2D(&desc, nullptr, &m_swapChain->backBuffer)));
        ID3D11Texture2D *texture = m_swapChain->backBuffer;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint8_t *p = texture->Bytes() + y * texture->RowPitch() + x * 4;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x + y);
                p[3] = 7;
            }
    }
    IDXGISwapChain *m_swapChain = nullptr;
};

std::vector<uint8_t> ReadWritten(const std::string &root, const std::string &name)
{
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == name) {
            std::ifstream in(entry.path(), std::ios::binary);
            return {std::istreambuf_iterator<char>(in), {}};
        }
    return {};
}

TEST_F(CubemapShotTest, ReadBackSwapsRedAndBlueFlipsRowsAndWritesTheFace)
{
    FilesTestFileSystem files;
    files.Begin();
    for (const int samples : {1, 4}) {
        SCOPED_TRACE(samples);
        if (m_swapChain->backBuffer)
            m_swapChain->backBuffer->Release();
        m_swapChain->backBuffer = nullptr;
        MakeBackBuffer(64, samples);
        R_CubemapShotSetResolution(64, 0);
        R_CopyCubemapShot(3);
        // Rows are stored bottom to top; colour bytes swap red and blue.
        const uint8_t *pixels = cubeShotGlob.pixels[3];
        ASSERT_NE(pixels, nullptr);
        const uint8_t *firstStored = pixels;
        EXPECT_EQ(firstStored[0], 0 + 63); // x + y of the top-left read pixel of the last row
        EXPECT_EQ(firstStored[1], 63);
        EXPECT_EQ(firstStored[2], 0);
        R_CubemapShotWriteTargaFile("env/sky_3.tga", 3, 1.0f, 1.333f);
        EXPECT_EQ(cubeShotGlob.pixels[3], nullptr);
        const std::vector<uint8_t> file = ReadWritten(files.Path(), "sky_3.tga");
        ASSERT_EQ(file.size(), 16402u);
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(file[12], 64);
        EXPECT_EQ(file[13], 0);
        EXPECT_EQ(file[16], 32);
        // File bytes 0..2 are the stored bytes 2, 1, 0: the back buffer's own order again.
        EXPECT_EQ(file[18 + 0], 0);
        EXPECT_EQ(file[18 + 1], 63);
        EXPECT_EQ(file[18 + 2], 63);
    }
    files.Stop();
}

TEST_F(CubemapShotTest, FresnelAlphaFollowsTheDirectionsHeight)
{
    FilesTestFileSystem files;
    files.Begin();
    MakeBackBuffer(4);
    R_CubemapShotSetResolution(4, 0);
    // Face 1 looks up (z = 1 at its centre), face 3 sideways (z from the row axis).
    R_CopyCubemapShot(1);
    R_CopyCubemapShot(3);
    R_CubemapShotWriteTargaFile("env/f_1.tga", 1, 1.0f, 1.333f);
    R_CubemapShotWriteTargaFile("env/f_3.tga", 3, 1.0f, 1.333f);
    const std::vector<uint8_t> up = ReadWritten(files.Path(), "f_1.tga");
    const std::vector<uint8_t> side = ReadWritten(files.Path(), "f_3.tga");
    ASSERT_EQ(up.size(), 18u + 64u);
    ASSERT_EQ(side.size(), 18u + 64u);
    // Looking up through air into water reflects about 2 %; at grazing angles far more.
    const int centreUp = up[18 + (1 * 4 + 1) * 4 + 3];
    EXPECT_LE(centreUp, 8);
    EXPECT_GT(side[18 + (3 * 4 + 0) * 4 + 3], centreUp + 5);
    files.Stop();
}

TEST_F(CubemapShotTest, CopyingAFaceTwiceKeepsItsBlock)
{
    MakeBackBuffer(8);
    R_CubemapShotSetResolution(8, 0);
    R_CopyCubemapShot(2);
    uint8_t *first = cubeShotGlob.pixels[2];
    R_CopyCubemapShot(2);
    EXPECT_EQ(cubeShotGlob.pixels[2], first);
}

TEST_F(CubemapShotTest, ShotIndexOutsideTheFacesIsAnInternalError)
{
    MakeBackBuffer(8);
    R_CubemapShotSetResolution(8, 0);
    for (const int shot : {0, 7}) {
        SCOPED_TRACE(shot);
        EngineAssertCapture asserts;
        R_CopyCubemapShot(shot);
        R_CubemapShotWriteTargaFile("env/bad.tga", shot, 1.0f, 1.333f);
        EXPECT_EQ(asserts.Count(), 2);
    }
    for (uint8_t *pixels : cubeShotGlob.pixels)
        EXPECT_EQ(pixels, nullptr);
}

TEST_F(CubemapShotTest, ReadBackFailuresAreReportedAndLeaveTheBuffer)
{
    // No back buffer on the swap chain.
    EnginePrintCapture prints;
    uint8_t buffer[16] = {9, 9, 9, 9};
    EXPECT_FALSE(R_ReadBackBuffer(0, 0, 2, 2, 4, buffer));
    EXPECT_TRUE(prints.Saw("ERROR: cannot take screenshot: couldn't get back buffer surface"));
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(CubemapShotTest, LightingOfAUniformCubeIsTheSameEverywhereAndScaledPerChannel)
{
    MakeBackBuffer(4);
    R_CubemapShotSetResolution(4, 0);
    for (int face = 1; face < CUBEMAPSHOT_COUNT; ++face) {
        R_CopyCubemapShot(face);
        for (int i = 0; i < 4 * 4 * 4; ++i)
            cubeShotGlob.pixels[face][i] = 128;
    }
    const float scale[3] = {1.0f, 0.5f, 4.0f};
    R_LightingFromCubemapShot(scale);
    // The average is taken over the pixels facing the normal, not over their weights, so a
    // uniform cube comes out darker than it went in.
    const int red = cubeShotGlob.pixels[1][5 * 4];
    EXPECT_LT(red, 128);
    EXPECT_GT(red, 64);
    for (int face = 1; face < CUBEMAPSHOT_COUNT; ++face) {
        const uint8_t *p = cubeShotGlob.pixels[face] + 5 * 4;
        EXPECT_EQ(p[0], red);
        EXPECT_NEAR(p[1], red / 2.0, 1.0);
        EXPECT_EQ(p[2], 255); // clamped
        EXPECT_EQ(p[3], 255);
    }
}

} // namespace
