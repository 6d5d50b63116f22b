/*
 * Checks how images get their sizes, memory counts and pixels, from loose files, built-in names,
 * generated cubes and fast-file definitions. Tests on files write them into a prepared file
 * system, start it, and only then register images by name, reading the outcome from the returned
 * image and from captured prints and asserts. A derived fixture also turns on loading for the
 * renderer, so its tests can look at the textures made on the null device. Bad input from a loose
 * file must give a null image and a printed line, while a bad fast-file definition must raise an
 * error.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "support/files_test_support.h"
#include "support/xqi_writer.h"

namespace {

// Images read from files of a loose folder (no fast files).
class ImageFiles : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        // The file system is only prepared here. A test writes its files first and then calls
        // Start itself.
        m_fs.Prepare({.looseFiles = true});
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the renderer ends while the file system is
        // still there.
        RendererTest::TearDown();
        m_fs.Stop();
    }
    void WriteImage(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        m_fs.Write("main_shared/images/" + name + ".xqi", std::string(bytes.begin(), bytes.end()));
    }

    FilesTestFileSystem m_fs;
};

TEST_F(ImageFiles, CardMemoryCountsEveryLevel)
{
    // BC1 stores each 4x4 block in 8 bytes, so the top level takes 64 x 64 x 8 = 32768. The
    // smaller levels add 8192, 2048, 512, 128, 32, 8, 8 and 8, because a level below 4 a side
    // still fills a whole block; the sum is 43704.
    EXPECT_EQ(Image_GetCardMemoryAmount(0, DXGI_FORMAT_BC1_UNORM, 256, 256, 1), 43704);
    EXPECT_EQ(Image_GetCardMemoryAmount(IMG_FLAG_NOMIPMAPS, DXGI_FORMAT_BC1_UNORM, 256, 256, 1), 32768);
    // One 4x4 face at 4 bytes a texel is 64 bytes, and a cube has six faces.
    EXPECT_EQ(Image_GetCardMemoryAmount(IMG_FLAG_CUBEMAP | IMG_FLAG_NOMIPMAPS, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 4, 1),
              6 * 64);
    // The levels are 16, 8, 4, 2 and 1 a side.
    EXPECT_EQ(Image_CountMipmaps(0, 16, 16, 1), 5);
    EXPECT_EQ(Image_CountMipmaps(IMG_FLAG_NOMIPMAPS, 16, 16, 1), 1);
}

TEST_F(ImageFiles, SmallImagesLoadWholeAndTheLastOfSeveralIsTaken)
{
    XqiImage first;
    first.width = first.height = 64;
    XqiImage second; // 16x16 DXT1: below 32 a side, so nothing is dropped
    second.fill = 0x10;
    WriteImage("pair", Xqi_WriteAll({first, second}));
    m_fs.Start();
    EnginePrintCapture prints;
    // The file holds a 64x64 image followed by a 16x16 one, so a width of 16 shows which of them
    // was read.
    GfxImage *image = Image_Register("pair", 2, 3);
    ASSERT_NE(image, nullptr) << prints.Text();
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    EXPECT_TRUE(image->noPicmip);
    // This fixture does not turn on loading for the renderer, so the image has its sizes but no
    // texture and no counted card memory.
    EXPECT_EQ(image->texture.basemap, nullptr);
    EXPECT_EQ(image->cardMemory[0], 0);
    // Registering the name again must return the same image, not a second one.
    EXPECT_EQ(Image_Register("pair", 2, 3), image);
}

TEST_F(ImageFiles, MinimumSpecificationDropsTwoLevelsOfColourMaps)
{
    XqiImage big;
    big.width = big.height = 64;
    WriteImage("big", Xqi_Write(big));
    WriteImage("ui_big", Xqi_Write(big));
    m_fs.Start();
    // Two dropped levels take 64 to 32 and then 16. The second file has the same content but is
    // registered with semantic 0 and keeps its 64.
    GfxImage *colour = Image_Register("big", 2, 3);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->width, 16);
    GfxImage *plain = Image_Register("ui_big", 0, 3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width, 64);
}

// The name serves both as the file name and as the name quoted in the expected message.
struct BadImageCase {
    const char *name;
    XqiImage image;
    const char *message;
};

XqiImage WithSizes(int whole, int smaller)
{
    XqiImage image;
    image.overrideSizes = true;
    image.fileSizeForPicmip0 = whole;
    image.fileSizeForPicmip1 = smaller;
    return image;
}

XqiImage WithFormat(uint8_t format)
{
    XqiImage image;
    image.format = format;
    return image;
}

XqiImage WithVersion(uint8_t version)
{
    XqiImage image;
    image.version = version;
    return image;
}

// A side of 2048 gives twelve levels, from 2048 down to 1. The cast to int16_t limits side to
// 32767.
XqiImage CubeWithLevels(int side)
{
    XqiImage image;
    image.flags = 0x4 | 0x1;
    image.width = image.height = static_cast<int16_t>(side);
    return image;
}

// Every refusal prints its line and leaves the image registered without pixels.
TEST_F(ImageFiles, BadFilesAreRefusedWithTheirMessage)
{
    const BadImageCase cases[] = {
        {"v26", WithVersion(26), "ERROR: image 'v26' is version 26 but should be version 27\n"},
        {"small_size", WithSizes(10, 10), "ERROR: image 'small_size' is invalid"},
        {"negative", WithSizes(-100, 64), "ERROR: image 'negative' is invalid"},
        {"too_big", WithSizes(100000, 64), "ERROR: image 'too_big' is invalid"},
        {"short_levels", WithSizes(64 + 8, 64), "ERROR: image 'short_levels' is invalid"},
        {"format_rgb", WithFormat(2), "ERROR: image 'format_rgb' is invalid"},
        {"format_99", WithFormat(99), "ERROR: image 'format_99' is invalid"},
        // 6 faces of 12 levels need 72 entries.
        {"cube_2048", CubeWithLevels(2048), "ERROR: image 'cube_2048' is invalid"},
    };
    // All the files are written before the file system starts; the second loop then registers
    // them.
    for (const BadImageCase &c : cases) {
        XqiImage image = c.image;
        if (!strcmp(c.name, "cube_2048")) {
            // The pixel bytes stay out: only the header's sizes say how many there are.
            image.overrideSizes = true;
            image.fileSizeForPicmip0 = 64;
            image.fileSizeForPicmip1 = 64;
        }
        std::vector<uint8_t> bytes = Xqi_Write(image);
        // The file is cut or padded to the size its header states, so a wrong file length is not
        // what gets it refused. For short_levels that leaves 72 bytes, while the 16x16 DXT1 top
        // level alone needs 4 x 4 x 8 = 128. Sizes such as 10, -100 and 100000 are left at odds
        // with the file.
        if (image.overrideSizes && image.fileSizeForPicmip0 >= 64 && image.fileSizeForPicmip0 < 100000)
            bytes.resize(static_cast<size_t>(image.fileSizeForPicmip0));
        WriteImage(c.name, bytes);
    }
    // The file itself is well formed, so only the semantic passed to Image_Register can cause the
    // refusal.
    XqiImage big;
    big.width = big.height = 64;
    WriteImage("semantic_3", Xqi_Write(big));
    m_fs.Start();
    {
        // A material file names the semantic: one that picmip does not know refuses the image.
        EnginePrintCapture prints;
        EngineAssertCapture asserts;
        EXPECT_EQ(Image_Register("semantic_3", 3, 3), nullptr);
        EXPECT_TRUE(prints.Saw("ERROR: image 'semantic_3' has texture semantic 3, which has no picmip")) << prints.Text();
        // The semantic has to be turned away with a print before it reaches
        // Image_PicmipForSemantic, which asserts on 3 when called directly, as PicmipBySemantic
        // shows.
        EXPECT_EQ(asserts.Count(), 0);
    }
    for (const BadImageCase &c : cases) {
        // New captures for each case keep the general failure line of one case from satisfying the
        // next.
        EnginePrintCapture prints;
        EngineAssertCapture asserts;
        EXPECT_EQ(Image_Register(c.name, 2, 3), nullptr) << c.name;
        EXPECT_TRUE(prints.Saw(c.message)) << c.name << ": " << prints.Text();
        EXPECT_TRUE(prints.Saw("ERROR: failed to load image")) << c.name;
        EXPECT_EQ(asserts.Count(), 0) << c.name;
    }
}

// Loading for the renderer on over the null device.
class ImageTextures : public ImageFiles {
protected:
    void SetUp() override
    {
        ImageFiles::SetUp();
        // This follows the base SetUp because the renderer's test setup has to be in place before
        // the setting is changed.
        RendererTest_SetLoadForRenderer(true);
    }
};

TEST_F(ImageTextures, LightmapIntensityBuiltinHasItsAlpha)
{
    m_fs.Start();
    GfxImage *image = Image_Register("$lightmapintensity3", 0, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Image_Register("$lightmapintensity3", 0, 0), image);
    EXPECT_EQ(image->height, 4);
    auto *view = static_cast<ID3D11ShaderResourceView *>(image->texture.basemap);
    ASSERT_NE(view, nullptr);
    ID3D11Resource *resource = nullptr;
    // GetResource adds a reference for the caller, which the Release below gives back.
    view->GetResource(&resource);
    EXPECT_EQ(resource->Bytes()[0], 255);
    // The digit in the name divides the alpha: 255 / 3 = 85. The first byte stays at 255.
    EXPECT_EQ(resource->Bytes()[3], 85);
    resource->Release();
    EXPECT_GT(image->cardMemory[PICMIP_PLATFORM_USED], 0);
    EnginePrintCapture prints;
    // A name that merely begins like a known built-in must be refused, so the digit has to be the
    // end of the name.
    EXPECT_EQ(Image_Register("$lightmapintensity32", 0, 0), nullptr);
    EXPECT_TRUE(prints.Saw("ERROR: Unknown built-in image '$lightmapintensity32'"));
    Image_Release(image);
    EXPECT_EQ(image->texture.basemap, nullptr);
    EXPECT_EQ(image->mapType, MAPTYPE_NONE);
}

// Each face's levels start at face x the texture's level count: one for a cube without mips.
TEST_F(ImageTextures, GeneratedCubeFacesGoToTheirOwnSubresources)
{
    m_fs.Start();
    // The buffer holds a whole 4x4 level at 4 bytes a texel. Every level pointer can share it,
    // since the smaller levels need fewer bytes.
    const uint8_t texels[16 * 4] = {};
    const uint8_t *faces[6][15] = {};
    for (auto &face : faces)
        for (const uint8_t *&level : face)
            level = texels;
    for (const int mipCount : {1, 3}) {
        SCOPED_TRACE(mipCount);
        // Each pass uses its own name, so the two cubes stay separate images.
        GfxImage *image = Image_Alloc(mipCount == 1 ? "cube1" : "cube3", IMG_CATEGORY_BUILTIN, 0, 0);
        dx.context->StartRecording();
        Image_GenerateCube(image, faces, 4, DXGI_FORMAT_R8G8B8A8_UNORM, mipCount);
        dx.context->StopRecording();
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        std::vector<uint32_t> subresources;
        for (int i = 0; i < count; ++i)
            if (!strcmp(calls[i].name, "UpdateSubresource"))
                subresources.push_back(calls[i].start);
        // Direct3D 11 numbers a subresource as level + face x level count. With three levels, face
        // 2 level 1 is 2 x 3 + 1 = 7; with one level the faces are simply 0 to 5. The order of the
        // uploads is compared too.
        std::vector<uint32_t> expected;
        for (int face = 0; face < 6; ++face)
            for (int level = 0; level < mipCount; ++level)
                expected.push_back(uint32_t(face * (mipCount == 1 ? 1 : 3) + level));
        EXPECT_EQ(subresources, expected);
        Image_Release(image);
    }
}

TEST_F(ImageTextures, ProgramImagesAreNotFoundByName)
{
    m_fs.Start();
    R_SetupProgImage(9, IMG_CATEGORY_RENDERTARGET, TS_2D);
    EXPECT_STREQ(R_GetProgImage(9)->name, "$scene");
    // The image has a name in the program image table, yet the lookup by name must not return it.
    EXPECT_EQ(Image_FindExisting("$scene"), nullptr);
}

TEST_F(ImageTextures, PicmipBySemantic)
{
    uint8_t picmip[2];
    imageGlobals.picmipSpec = 7;
    Image_PicmipForSemantic(TS_SPECULAR_MAP, picmip);
    // A requested picmip of 7 comes out as 3, while the minimum specification has its own value of
    // 2.
    EXPECT_EQ(picmip[PICMIP_PLATFORM_USED], 3);
    EXPECT_EQ(picmip[PICMIP_PLATFORM_MINSPEC], 2);
    Image_PicmipForSemantic(1, picmip);
    // Both values are unsigned bytes, so a sum of zero means that each is zero.
    EXPECT_EQ(picmip[0] + picmip[1], 0);
    EngineAssertCapture asserts;
    Image_PicmipForSemantic(3, picmip);
    EXPECT_TRUE(asserts.Saw("unhandled case: 3"));
}

} // namespace

namespace {

struct FastFileImageCase {
    const char *what;
    uint8_t mapType;
    uint16_t side;
    uint8_t levelCount;
    uint32_t format;
    int32_t resourceSize;
    uint8_t category;
    bool loads;
};

// The zone's description of an image's pixels is checked before the device reads them.
TEST_F(ImageTextures, FastFileDefinitionsThatDoNotDescribeTheirBytesDropTheLevel)
{
    // BC1 levels of 4, 2 and 1 a side take one 8-byte block each, so exactly 24 bytes fit. The
    // cases with 16 and 32 bytes are one block short and one block over.
    const FastFileImageCase cases[] = {
        {"2-D BC1 of three levels", MAPTYPE_2D, 4, 3, DXGI_FORMAT_BC1_UNORM, 24, 0, true},
        {"cube of 12 levels: 72 entries", MAPTYPE_CUBE, 2048, 12, DXGI_FORMAT_BC1_UNORM, 24, 0, false},
        {"bytes short of the levels", MAPTYPE_2D, 4, 3, DXGI_FORMAT_BC1_UNORM, 16, 0, false},
        {"bytes beyond the levels", MAPTYPE_2D, 4, 3, DXGI_FORMAT_BC1_UNORM, 32, 0, false},
        {"level count other than the chain", MAPTYPE_2D, 4, 5, DXGI_FORMAT_BC1_UNORM, 24, 0, false},
        {"unknown format", MAPTYPE_2D, 4, 3, 999, 24, 0, false},
        {"pixels in a file of a built-in", MAPTYPE_2D, 4, 3, DXGI_FORMAT_BC1_UNORM, 0, IMG_CATEGORY_BUILTIN, false},
    };
    // The room after the header exceeds the largest size any case states, 32 bytes, so the bytes a
    // definition claims are really there.
    static uint8_t bytes[GFX_IMAGE_LOAD_DEF_HEADER + 64];
    for (const FastFileImageCase &c : cases) {
        auto *loadDef = reinterpret_cast<GfxImageLoadDef *>(bytes);
        std::memset(bytes, 0x11, sizeof(bytes));
        loadDef->levelCount = c.levelCount;
        loadDef->flags = 0;
        loadDef->format = c.format;
        loadDef->resourceSize = c.resourceSize;
        GfxImage image = {};
        image.name = "ff_image";
        image.mapType = c.mapType;
        image.category = c.category;
        image.width = image.height = c.side;
        image.depth = 1;
        image.texture.loadDef = loadDef;
        EngineAssertCapture asserts;
        // A refusal is a raised error that leaves the function early, so the call runs inside a
        // wrapper that reports it.
        const bool raised = EngineEnv_Raises([&] { Image_LoadFromFastFile(&image.texture.loadDef, &image); });
        EXPECT_EQ(raised, !c.loads) << c.what;
        if (raised) {
            EXPECT_STREQ(Com_GetErrorMessage(), "Couldn't load image 'ff_image'\n") << c.what;
        }
        // After a refusal the texture must read as null, though a load definition was set before
        // the call.
        EXPECT_EQ(image.texture.basemap != nullptr, c.loads) << c.what;
        EXPECT_EQ(asserts.Count(), 0) << c.what;
        if (image.texture.basemap)
            Image_Release(&image);
    }
}

} // namespace
