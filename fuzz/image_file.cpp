// The renderer's images from outside: an image file ("images/<name>.xqi") as Image_Register reads
// it without fast files, or a fast file's image load definition as the zone loader's hook takes
// it, each with loading for the renderer on over the null device so that the textures are made
// from the levels the input describes. The first byte picks the road (bit 0), the semantic (bits
// 1-2) and whether the renderer loads (bit 3); the rest is the file or the definition.
#include <cstring>

#include "fuzz_harness.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "support/xqi_writer.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    R_RegisterDvars();
    D3D11CreateNullDevice(&dx.device, &dx.context);
}

// Each input starts with an empty registry and leaves its images released.
struct FuzzImages {
    GfxImage *image = nullptr;
    ~FuzzImages()
    {
        if (image)
            Image_Release(image);
        Image_ResetRegistry();
    }
};

static void SetLoadForRenderer(bool on)
{
    Dvar_SetBool(r_loadForRenderer, on);
    Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
}

// The image record's described fields, then the load definition's header and its bytes.
struct FastFileImageInput {
    uint8_t mapType;
    uint8_t levelCount;
    uint8_t flags;
    uint8_t category;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint16_t pad2;
    uint32_t format;
};

static void LoadFastFileImage(FuzzImages &images, const uint8_t *data, size_t size)
{
    FastFileImageInput input;
    if (size < sizeof(input))
        return;
    memcpy(&input, data, sizeof(input));
    const size_t pixels = size - sizeof(input);
    static uint8_t loadDefBytes[GFX_IMAGE_LOAD_DEF_HEADER + 65536];
    if (pixels > 65536)
        return;
    auto *loadDef = reinterpret_cast<GfxImageLoadDef *>(loadDefBytes);
    loadDef->levelCount = input.levelCount;
    loadDef->flags = input.flags;
    loadDef->format = input.format;
    loadDef->resourceSize = static_cast<int32_t>(pixels);
    memcpy(loadDef->data, data + sizeof(input), pixels);
    static GfxImage image;
    image = GfxImage{};
    image.name = "fuzz_ff";
    image.mapType = input.mapType;
    image.category = input.category;
    image.width = input.width;
    image.height = input.height;
    image.depth = input.depth;
    image.texture.loadDef = loadDef;
    images.image = &image;
    Image_LoadFromFastFile(&image.texture.loadDef, &image);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t mode = data[0];
    SetLoadForRenderer((mode & 8) != 0);
    FuzzHunk hunk;
    FuzzImages images;
    if (mode & 1) {
        LoadFastFileImage(images, data + 1, size - 1);
        return;
    }
    Fuzz_WriteFile("main_shared/images/fuzz.xqi", data + 1, size - 1);
    static const uint8_t semantics[4] = {0, 2, 5, 8};
    images.image = Image_Register("fuzz", semantics[(mode >> 1) & 3], 3);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    auto withMode = [](uint8_t mode, const std::vector<uint8_t> &bytes) {
        FuzzBytes seed(1, mode);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        return seed;
    };
    XqiImage small;
    XqiImage big;
    big.width = big.height = 64;
    XqiImage cube;
    cube.flags = 0x4;
    cube.width = cube.height = 8;
    XqiImage rgba;
    rgba.format = 1;
    rgba.unitBytes = 4;
    rgba.blocks = false;
    rgba.width = 4;
    rgba.height = 2;
    seeds.push_back(withMode(0, Xqi_Write(small)));
    seeds.push_back(withMode(8 | 2, Xqi_Write(big)));
    seeds.push_back(withMode(8, Xqi_WriteAll({big, small})));
    seeds.push_back(withMode(8, Xqi_Write(cube)));
    seeds.push_back(withMode(8 | 4, Xqi_Write(rgba)));
    // A 4x4 BC1 image of three levels in a fast file: 8 + 8 + 8 bytes.
    FastFileImageInput input = {3, 3, 0, 0, 4, 4, 1, 0, 71};
    std::vector<uint8_t> ff(sizeof(input) + 24, 0x33);
    memcpy(ff.data(), &input, sizeof(input));
    seeds.push_back(withMode(8 | 1, ff));
    // Its pixels in the image file of its name.
    input.category = 3;
    ff.resize(sizeof(input));
    memcpy(ff.data(), &input, sizeof(input));
    seeds.push_back(withMode(8 | 1, ff));
    return seeds;
}
