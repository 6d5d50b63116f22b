/*
 * Keeps the renderer's images: finds them by name, creates their textures and tracks the memory
 * they take. Without fast files, Image_Register searches the hash table in imageGlobals and on a
 * miss allocates a record and fills it from a built-in pattern or a file; with fast files, lookups
 * go to the asset database and Image_LoadFromFastFile builds the texture from the zone's bytes.
 * The texture creators end in Image_CreateView, which stores the view in the image and notes it
 * beside the hash table. Image_ResetRegistry releases the noted views, so code that changes a
 * registered image's view must note the change.
 */
#include "gfx_d3d/r_image.h"

#include <cstdlib>
#include <cstring>

#include "database/db_registry.h"
#include "universal/com_filedata.h"
#include "database/db_file_load.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_outdoor.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/com_profilemapload.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

ImageGlobals imageGlobals;
GfxImage g_imageProgs[IMAGE_PROG_COUNT];

// The position of a name is the index that R_SetupProgImage and R_GetProgImage take, so the order
// must match the index constants. Image_SetupRenderTarget also picks its flags by some of these
// names.
static const char *const s_imageProgNames[IMAGE_PROG_COUNT] = {
    "$shadowmap_sun", "$shadowmap_spot", "$floatz", "$post_effect_src", "$post_effect_0", "$post_effect_1",
    "$pingpong_0", "$pingpong_1", "$resolved_scene", "$scene", "$savedscreen", "$scene_depth", "$raw",
    "$ssao_csz", "$ssao_csz_0", "$ssao_csz_1", "$ssao_csz_2", "$ssao_csz_3", "$ssao_csz_4", "$ssao_csz_5",
    "$ssao_1", "$ssao_2", "$txaa_feedback", "$txaa_srgb", "$txaa_srgb_scene", "$model_lighting", "$lut", "$ui3d",
    "$ui3d_ping_pong", "$missilecam", "$floatz_missilecam", "$missilecammulti0", "$missilecammulti1",
    "$missilecammulti2", "$missilecammulti3", "$sonar", "$sonar_blur", "$sonar_depth", "$composite",
    "$dof_scene_mask_ping", "$dof_scene_mask_pong", "$dof_scene_fp16", "$dof_scene_fp16_0", "$dof_scene_fp16_1",
    "$dof_scene_fp16_2", "$dof_scene_fp16_3", "$dof_scene_fp16_4", "$dof_scene_fp16_5", "$dof_scene_final",
    "$bloom_mip1_ping", "$bloom_mip1_pong", "$bloom_mip2_ping", "$bloom_mip3_ping", "$bloom_mip3_ping",
    "$bloom_mip3_pong", "$bloom_mip4_ping", "$bloom_mip4_pong", "$bloom_streak1", "$lut2d",
};

static const char *imageTypeName[10] = {"misc  ", "debug ", "$tex+?", "ui    ", "lmap  ",
                                        "light ", "f/x   ", "hud   ", "model ", "world "};

void Image_RegisterStaticBuffers()
{
    track_static_alloc(g_imageProgs, sizeof(g_imageProgs), "g_imageProgs", TRACK_RENDERER_GLOBALS);
    track_static_alloc(imageTypeName, sizeof(imageTypeName), "imageTypeName", TRACK_RENDERER_GLOBALS);
}

static int Image_HashBase(const char *name)
{
    // The mask stands in for a modulo and is right only while IMAGE_HASH_TABLE_SIZE is a power of
    // two.
    return static_cast<int>(R_HashRegistryName(name) & (IMAGE_HASH_TABLE_SIZE - 1));
}

// The device views of the images in the name registry, by hash slot. The records themselves
// may live on a hunk that is already cleared when the registry is reset, so the views are
// kept here to be released then.
static ID3D11ShaderResourceView *s_registryViews[IMAGE_HASH_TABLE_SIZE];

// Finds the slot by comparing pointers, not names, so two records with the same name keep separate
// slots. The probe gives up at the first empty slot, which works because entries are not removed
// one at a time; only Image_ResetRegistry empties the table.
static int Image_RegistrySlot(const GfxImage *image)
{
    int slot = Image_HashBase(image->name);
    for (int steps = 0; steps < IMAGE_HASH_TABLE_SIZE; ++steps) {
        const GfxImage *stored = imageGlobals.imageHashTable[slot];
        if (!stored)
            return -1;
        if (stored == image)
            return slot;
        slot = (slot + 1) & (IMAGE_HASH_TABLE_SIZE - 1);
    }
    return -1;
}

void Image_NoteRegistryView(const GfxImage *image)
{
    // Copies the pointer without taking a reference: the slot shares the one the image holds. A
    // null basemap clears the slot, and an image outside the table is ignored.
    const int slot = Image_RegistrySlot(image);
    if (slot >= 0)
        s_registryViews[slot] = static_cast<ID3D11ShaderResourceView *>(image->texture.basemap);
}

void Image_ResetRegistry()
{
    // Works from the noted views alone and does not read the image records, whose memory may be
    // gone by now. Clearing each slot keeps a second reset from releasing the same view again.
    for (ID3D11ShaderResourceView *&view : s_registryViews) {
        if (view)
            view->Release();
        view = nullptr;
    }
    // This also zeroes the memory totals and the picmip levels in imageGlobals, so picmip levels
    // have to be set again after a reset.
    std::memset(&imageGlobals, 0, sizeof(imageGlobals));
    std::memset(g_imageProgs, 0, sizeof(g_imageProgs));
}

static bool Image_IsProgImage(const GfxImage *image)
{
    return image >= g_imageProgs && image < g_imageProgs + IMAGE_PROG_COUNT;
}

// ---- the name registry --------------------------------------------------------------------------


static int Image_HashSlotForName(const char *name)
{
    // Probes linearly from the hash slot, wrapping at the end, and returns the first empty slot.
    // It does not look for an equal name, so storing a name twice uses two slots. A full table
    // gives -1.
    int slot = Image_HashBase(name);
    for (int tries = 0; tries <= IMAGE_HASH_TABLE_SIZE; ++tries) {
        if (!imageGlobals.imageHashTable[slot])
            return slot;
        slot = (slot + 1) & (IMAGE_HASH_TABLE_SIZE - 1);
    }
    return -1;
}

static GfxImage *Image_FindLocal(const char *name)
{
    int slot = Image_HashBase(name);
    for (int steps = 0; steps < IMAGE_HASH_TABLE_SIZE; ++steps) {
        GfxImage *image = imageGlobals.imageHashTable[slot];
        if (!image)
            return nullptr;
        // A program image is reported as not found even though its name matches. Registering
        // "$floatz" without fast files therefore goes on to Image_LoadBuiltin, which does not know
        // the name, and ends in null.
        if (!strcmp(image->name, name))
            return Image_IsProgImage(image) ? nullptr : image;
        slot = (slot + 1) & (IMAGE_HASH_TABLE_SIZE - 1);
    }
    // Reached only when the probe has gone round the whole table without meeting the name or an
    // empty slot.
    Com_Printf(CON_CHANNEL_SYSTEM, "stuck %s name %x\n", name, static_cast<unsigned>(Image_HashBase(name)));
    return nullptr;
}

static void Image_StoreInHash(GfxImage *image)
{
    // With a full table the image stays out of it: lookups by name will not find it, and
    // Image_NoteRegistryView will skip it.
    const int slot = Image_HashSlotForName(image->name);
    if (slot >= 0)
        imageGlobals.imageHashTable[slot] = image;
}

GfxImage *Image_FindExisting(const char *name)
{
    if (IsFastFileLoad())
        return static_cast<GfxImage *>(R_FindXAssetHeader(ASSET_TYPE_IMAGE, name, true, -1));
    return Image_FindLocal(name);
}

GfxImage *Image_Register(const char *name, uint8_t semantic, uint8_t track)
{
    Material_DropReleasedRecords();
    if (IsFastFileLoad())
        return Image_FindExisting(name);
    if (GfxImage *image = Image_FindLocal(name))
        return image;
    Com_ProfileMapLoad_BeginScope("Load image");
    GfxImage *image = Image_Load(name, semantic, track);
    // The scope is closed before the result is looked at, so begin and end stay paired when the
    // load fails.
    Com_ProfileMapLoad_EndScope();
    if (!image)
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: failed to load image '%s'\n", name);
    return image;
}

void Image_Init(GfxImage *image, const char *name, int nameSize, uint8_t category, uint8_t semantic, uint8_t track)
{
    ASSERT(name && nameSize > 0);
    ASSERT(category != IMG_CATEGORY_UNKNOWN);
    image->category = category;
    image->semantic = semantic;
    image->track = track;
    // The picmip fields are checked here, not set, so the record must arrive with them zeroed. The
    // name is only checked too; the caller stores it.
    ASSERT(!image->noPicmip && !image->picmip[0] && !image->picmip[1]);
}

GfxImage *Image_Alloc(const char *name, uint8_t category, uint8_t semantic, uint8_t track)
{
    const int nameSize = static_cast<int>(strlen(name)) + 1;
    // The record and its name share one allocation, with the name right behind the struct:
    // "$white" adds 7 bytes, counting the terminator. Both therefore live exactly as long as each
    // other.
    GfxImage *image =
        static_cast<GfxImage *>(Hunk_Alloc(static_cast<int>(sizeof(GfxImage)) + nameSize, "Image_Alloc",
                                           TRACK_RENDERER_MISC));
    R_NoteHunkRecords();
    char *storedName = reinterpret_cast<char *>(image + 1);
    memcpy(storedName, name, nameSize);
    // The name must be in place before Image_StoreInHash, which hashes image->name, and it must be
    // the stored copy because the caller's string may not last.
    image->name = storedName;
    Image_Init(image, storedName, nameSize, category, semantic, track);
    Image_StoreInHash(image);
    return image;
}

GfxImage *Image_Load(const char *name, uint8_t semantic, uint8_t track)
{
    if (name[0] == '$')
        return Image_LoadBuiltin(name, semantic, track);
    GfxImage *image = Image_Alloc(name, IMG_CATEGORY_LOAD_FROM_FILE, semantic, track);
    return Image_LoadFromFile(image) ? image : nullptr;
}

// ---- built-in images ----------------------------------------------------------------------------

static void Image_GenerateSolid(GfxImage *image, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t pixel[4] = {r, g, b, a};
    Image_Generate2D(image, pixel, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM);
}

// "$lightmapintensityN": a 1x4 image whose first pixel is white with alpha 255 / N.
static bool Image_GenerateLightmapIntensity(GfxImage *image, const char *name)
{
    static const char prefix[] = "$lightmapintensity";
    if (strncmp(name, prefix, sizeof(prefix) - 1))
        return false;
    const char *digits = name + sizeof(prefix) - 1;
    int n = 0;
    for (const char *c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        // Checking the limit after each digit also keeps n from overflowing on a long run of
        // digits: "999" is refused at the second 9.
        n = n * 10 + (*c - '0');
        if (n > 31)
            return false;
    }
    // Refuses an empty number and a leading zero, so each intensity has one spelling: "4" is
    // taken, "04" is not.
    if (!digits[0] || digits[0] == '0' || n < 1)
        return false;
    // Integer division rounds down, so N = 4 gives alpha 63 and N = 31 gives 8. The 12 bytes not
    // listed are zero, which makes the other three pixels transparent black.
    uint8_t pixels[16] = {255, 255, 255, static_cast<uint8_t>(255 / n)};
    Image_Generate2D(image, pixels, 1, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
    return true;
}

// One row serves both the name test and the generation, so a new solid colour needs only a new
// entry in the table.
struct BuiltinSolid {
    const char *name;
    uint8_t rgba[4];
};

// In "$identitynormalmap" the usual decoding 2 * c / 255 - 1 turns 128 into about 0.004 and 255
// into 1, a normal pointing straight out of the surface.
static const BuiltinSolid s_builtinSolids[] = {
    {"$white", {255, 255, 255, 255}},      {"$black", {0, 0, 0, 255}},
    {"$blank", {0, 0, 0, 0}},              {"$gray", {128, 128, 128, 128}},
    {"$lineargray", {180, 180, 180, 128}}, {"$identitynormalmap", {128, 128, 255, 128}},
    {"$whitetransparent", {255, 255, 255, 0}}, {"$blacktransparent", {0, 0, 0, 0}},
};

static bool Image_IsBuiltinName(const char *name)
{
    for (const BuiltinSolid &row : s_builtinSolids) {
        if (!strcmp(row.name, name))
            return true;
    }
    static const char prefix[] = "$lightmapintensity";
    if (strncmp(name, prefix, sizeof(prefix) - 1))
        return false;
    const char *digits = name + sizeof(prefix) - 1;
    const int n = atoi(digits);
    // Printing the number back and comparing catches what atoi lets through: "07" and "7x" both
    // read as 7 but differ from "7". It accepts the same names as Image_GenerateLightmapIntensity.
    return n >= 1 && n <= 31 && !strcmp(digits, va("%d", n));
}

GfxImage *Image_LoadBuiltin(const char *name, uint8_t semantic, uint8_t track)
{
    // "$outdoor" is generated from the world being loaded.
    if (!strcmp(name, "$outdoor")) {
        GfxImage *image = Image_Alloc(name, IMG_CATEGORY_BUILTIN, semantic, track);
        R_GenerateOutdoorImage(image);
        return image;
    }
    // The name is tested before Image_Alloc, so an unknown one uses no hunk memory and leaves no
    // entry in the hash table.
    if (!Image_IsBuiltinName(name)) {
        Com_Printf(CON_CHANNEL_GFX, "ERROR: Unknown built-in image '%s'", name);
        return nullptr;
    }
    GfxImage *image = Image_Alloc(name, IMG_CATEGORY_BUILTIN, semantic, track);
    for (const BuiltinSolid &row : s_builtinSolids) {
        if (!strcmp(row.name, name)) {
            Image_GenerateSolid(image, row.rgba[0], row.rgba[1], row.rgba[2], row.rgba[3]);
            return image;
        }
    }
    // The result can be ignored: the name passed Image_IsBuiltinName and matched no solid row, so
    // it has to be a valid intensity name.
    Image_GenerateLightmapIntensity(image, name);
    return image;
}

// ---- program images -----------------------------------------------------------------------------

void R_SetupProgImage(int index, uint8_t category, uint8_t semantic)
{
    ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(IMAGE_PROG_COUNT));
    GfxImage *image = &g_imageProgs[index];
    image->name = s_imageProgNames[index];
    image->semantic = semantic;
    image->category = category;
    image->track = 0;
    // The name has to be set before this, since it decides the slot. Calling again for the same
    // index without a reset in between would take a second slot.
    Image_StoreInHash(image);
}

GfxImage *R_GetProgImage(int index)
{
    ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(IMAGE_PROG_COUNT));
    return &g_imageProgs[index];
}

void Image_SetupRenderTarget(GfxImage *image, int width, int height, uint32_t format, const char *debugName)
{
    ASSERT(image->semantic == TS_2D);
    // The flags depend on the image's name, so the name and the semantic must already be set; for
    // a program image R_SetupProgImage does that. Names not listed below keep this value.
    uint32_t flags = 0x20003;
    if (!strcmp(image->name, "$scene"))
        flags = 0x60003;
    else if (!strcmp(image->name, "$ssao_csz") || !strcmp(image->name, "$dof_scene_fp16"))
        flags = 0x30001;
    Image_Setup(image, width, height, 1, flags, format, nullptr, debugName);
}

// ---- texture creation ---------------------------------------------------------------------------

struct DepthFormatView {
    uint32_t format;
    DXGI_FORMAT typeless;
    DXGI_FORMAT view;
};

// A depth texture is created typeless so that it can be bound as a depth buffer and also read by
// shaders through a colour-style view. D32_FLOAT, for example, is created as R32_TYPELESS and read
// as R32_FLOAT.
static const DepthFormatView s_depthFormats[] = {
    {DXGI_FORMAT_D32_FLOAT, DXGI_FORMAT_R32_TYPELESS, DXGI_FORMAT_R32_FLOAT},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_R24G8_TYPELESS, DXGI_FORMAT_R24_UNORM_X8_TYPELESS},
    {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_R32G8X24_TYPELESS, DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS},
};

// Null means that the format is not a depth format, and Image_Create2DTexture chooses the texture
// format, bind flag and view format by that.
static const DepthFormatView *DepthFormat(uint32_t format)
{
    for (const DepthFormatView &row : s_depthFormats) {
        if (row.format == format)
            return &row;
    }
    return nullptr;
}

// The levels a creation call makes: 0 asks for the full chain.
static int LevelsOf(int mipLevels, int width, int height, int depth)
{
    const int levels = mipLevels > 0 ? mipLevels : Image_CountMipmaps(0, width, height, depth);
    // The cap matches the size of the creators' subresource arrays, so FillSubresources cannot
    // write past their end.
    return levels < IMAGE_MAX_INIT_ENTRIES ? levels : IMAGE_MAX_INIT_ENTRIES;
}

static void FillSubresources(D3D11_SUBRESOURCE_DATA *out, const GfxImageInitData *initData, int count)
{
    // Reads count entries from initData, so the caller must supply one for every level, and for a
    // cube one for every level of each face.
    for (int i = 0; i < count; ++i)
        out[i] = {initData[i].data, initData[i].rowPitch, initData[i].slicePitch};
}

// The view holds the texture; the creator's reference goes.
static void Image_CreateView(GfxImage *image, ID3D11Resource *resource, DXGI_FORMAT format,
                             D3D11_SRV_DIMENSION dimension, uint32_t mipLevels)
{
    // The last two values land in the first member of the description's union, at the place where
    // the 2D, 3D and cube variants hold the most detailed level and the level count. A
    // multisampled view has no such fields and ignores them.
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {format, dimension, 0, mipLevels};
    ID3D11ShaderResourceView *view = nullptr;
    R_CHECK_DEVICE(dx.device->CreateShaderResourceView(resource, &desc, &view));
    R_SetDebugObjectName(resource, image->name);
    R_SetDebugObjectName(view, image->name);
    resource->Release();
    image->texture.basemap = view;
    // Has to follow the assignment of basemap, because it copies the pointer from the image.
    Image_NoteRegistryView(image);
}

void Image_Create2DTexture(GfxImage *image, int width, int height, int mipLevels, uint32_t flags, uint32_t format,
                           const GfxImageInitData *initData)
{
    // An image that still has a view must go through Image_Release first; overwriting the pointer
    // would lose its reference. The sizes are stored in 16 bits, so they must not exceed 65535.
    ASSERT(!image->texture.basemap);
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->depth = 1;
    image->mapType = MAPTYPE_2D;
    const DepthFormatView *depth = DepthFormat(format);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<uint32_t>(width);
    desc.Height = static_cast<uint32_t>(height);
    desc.MipLevels = static_cast<uint32_t>(mipLevels);
    desc.ArraySize = 1;
    desc.Format = depth ? depth->typeless : static_cast<DXGI_FORMAT>(format);
    // Both the flag and a device setting of at least 2 samples are needed. Otherwise the texture
    // is single-sampled and gets an ordinary 2D view.
    const bool multisample = (flags & IMG_FLAG_MULTISAMPLE) && dx.multiSampleCount >= 2;
    desc.SampleDesc = {multisample ? static_cast<uint32_t>(dx.multiSampleCount) : 1u,
                       multisample ? static_cast<uint32_t>(dx.multiSampleQuality) : 0u};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // A depth format must be bound as depth-stencil, as Direct3D does not accept it as a colour
    // target.
    if (flags & IMG_FLAG_RENDER_TARGET)
        desc.BindFlags |= depth ? D3D11_BIND_DEPTH_STENCIL : D3D11_BIND_RENDER_TARGET;
    D3D11_SUBRESOURCE_DATA subresources[IMAGE_MAX_INIT_ENTRIES];
    if (initData)
        FillSubresources(subresources, initData, LevelsOf(mipLevels, width, height, 1));
    ID3D11Texture2D *texture = nullptr;
    R_CHECK_DEVICE(dx.device->CreateTexture2D(&desc, initData ? subresources : nullptr, &texture));
    DXGI_FORMAT viewFormat = depth ? depth->view : static_cast<DXGI_FORMAT>(format);
    // A shader view needs a fully typed format, so the typeless colour format is read as UNORM.
    // Depth formats already got their typed view from the table.
    if (format == DXGI_FORMAT_R8G8B8A8_TYPELESS)
        viewFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
    // The value 0xFFFFFFFF asks for all levels from the first one down, which also covers a
    // mipLevels of 0, where the device chooses the count.
    Image_CreateView(image, texture, viewFormat,
                     multisample ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D, 0xFFFFFFFFu);
}

void Image_Create3DTexture(GfxImage *image, int width, int height, int depth, int mipLevels, uint32_t,
                           uint32_t format, const GfxImageInitData *initData)
{
    ASSERT(!image->texture.basemap);
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->depth = static_cast<uint16_t>(depth);
    image->mapType = MAPTYPE_3D;
    D3D11_TEXTURE3D_DESC desc = {};
    desc.Width = static_cast<uint32_t>(width);
    desc.Height = static_cast<uint32_t>(height);
    desc.Depth = static_cast<uint32_t>(depth);
    desc.MipLevels = static_cast<uint32_t>(mipLevels);
    desc.Format = static_cast<DXGI_FORMAT>(format);
    // Unlike the 2D and cube textures, a volume can be rewritten by the CPU after creation. The
    // flags argument is not read.
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    D3D11_SUBRESOURCE_DATA subresources[IMAGE_MAX_INIT_ENTRIES];
    if (initData)
        FillSubresources(subresources, initData, LevelsOf(mipLevels, width, height, depth));
    ID3D11Texture3D *texture = nullptr;
    R_CHECK_DEVICE(dx.device->CreateTexture3D(&desc, initData ? subresources : nullptr, &texture));
    Image_CreateView(image, texture, static_cast<DXGI_FORMAT>(format), D3D11_SRV_DIMENSION_TEXTURE3D,
                     static_cast<uint32_t>(mipLevels));
}

void Image_CreateCubeTexture(GfxImage *image, int edge, int mipLevels, uint32_t format,
                             const GfxImageInitData *initData)
{
    ASSERT(!image->texture.basemap);
    image->width = static_cast<uint16_t>(edge);
    image->height = static_cast<uint16_t>(edge);
    image->depth = 1;
    image->mapType = MAPTYPE_CUBE;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = static_cast<uint32_t>(edge);
    desc.Height = static_cast<uint32_t>(edge);
    desc.MipLevels = static_cast<uint32_t>(mipLevels);
    desc.ArraySize = 6;
    desc.Format = static_cast<DXGI_FORMAT>(format);
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
    D3D11_SUBRESOURCE_DATA subresources[IMAGE_MAX_INIT_ENTRIES];
    const int levels = LevelsOf(mipLevels, edge, edge, 1);
    // A cube needs an entry for each level of all six faces: 9 levels take 54. The count is
    // limited again below for builds where the assertion does nothing.
    ASSERT(6 * levels <= IMAGE_MAX_INIT_ENTRIES);
    if (initData)
        FillSubresources(subresources, initData, 6 * levels <= IMAGE_MAX_INIT_ENTRIES ? 6 * levels : IMAGE_MAX_INIT_ENTRIES);
    ID3D11Texture2D *texture = nullptr;
    R_CHECK_DEVICE(dx.device->CreateTexture2D(&desc, initData ? subresources : nullptr, &texture));
    Image_CreateView(image, texture, static_cast<DXGI_FORMAT>(format), D3D11_SRV_DIMENSION_TEXTURECUBE, 0xFFFFFFFFu);
}

// ---- fast-file images ---------------------------------------------------------------------------

// The level walk of a load definition; false when the definition does not describe its bytes (an
// unknown format, a face-and-level count past the entry table, or levels past resourceSize).
static bool Image_FillFastFileEntries(const GfxImage *image, const GfxImageLoadDef *loadDef, int levels,
                                      GfxImageInitData *entries)
{
    if (!Image_IsKnownFormat(loadDef->format) || levels < 1 || loadDef->resourceSize < 0)
        return false;
    const int faces = image->mapType == MAPTYPE_CUBE ? 6 : 1;
    if (faces * levels > IMAGE_MAX_INIT_ENTRIES)
        return false;
    const uint8_t *data = loadDef->data;
    // Kept in 64 bits so that adding a level's size cannot overflow before it is compared with
    // resourceSize.
    int64_t offset = 0;
    for (int face = 0; face < faces; ++face) {
        for (int level = 0; level < levels; ++level) {
            // Each level halves the size, rounding down and stopping at 1: a 5 by 1 image has
            // levels of 5 by 1, 2 by 1 and 1 by 1.
            const int width = image->width >> level ? image->width >> level : 1;
            const int height = image->height >> level ? image->height >> level : 1;
            const int depth = image->depth >> level ? image->depth >> level : 1;
            const int bytes = Image_GetSurfaceBytes(loadDef->format, width, height, depth);
            if (offset + bytes > loadDef->resourceSize)
                return false;
            // Entries run through all levels of one face before the next, the order in which
            // Direct3D numbers subresources. With 3 levels, level 2 of face 1 is entry 5. The row
            // pitch is the size of a surface one texel high. The entries point into the
            // definition's bytes, which must stay in place until the texture is created.
            entries[face * levels + level] = {data + offset,
                                              static_cast<uint32_t>(Image_GetSurfaceBytes(loadDef->format, width, 1, 1)),
                                              static_cast<uint32_t>(bytes)};
            offset += bytes;
        }
    }
    // Bytes left over after the last level are refused too, so the sizes must add up exactly.
    return offset == loadDef->resourceSize;
}

static void Image_LoadFastFilePixelsFromFile(GfxImage *image, const GfxImageLoadDef *loadDef)
{
    // The amount comes from the load definition and the image's size as the zone gives them,
    // before loading from the file can change the image.
    const int amount =
        Image_GetCardMemoryAmount(loadDef->flags, loadDef->format, image->width, image->height, image->depth);
    image->delayLoadPixels = 0;
    // With these at zero, a call to Image_TrackTotalMemory during the load adds the full amount
    // and not the difference to an old one.
    image->cardMemory[0] = 0;
    image->cardMemory[1] = 0;
    if (!Image_LoadFromFile(image))
        Com_Error(ERR_DROP, "Couldn't load image '%s'\n", image->name);
    DB_ImageMemoryTotal.fetch_add(amount);
}

void Image_LoadFromFastFile(GfxImageLoadDef **loadDefSlot, GfxImage *image)
{
    ASSERT(*loadDefSlot == image->texture.loadDef);
    // The pointer is taken before basemap is cleared, and the code below uses only this copy. With
    // no active renderer or no definition the image is left without a texture.
    const GfxImageLoadDef *loadDef = image->texture.loadDef;
    image->texture.basemap = nullptr;
    if (!R_LoadForRendererActive() || !loadDef)
        return;
    // What the zone says of the pixels is checked before any size is taken from it.
    if (!Image_IsKnownFormat(loadDef->format) ||
        (loadDef->resourceSize == 0 && image->category != IMG_CATEGORY_LOAD_FROM_FILE))
        Com_Error(ERR_DROP, "Couldn't load image '%s'\n", image->name);
    // A definition without bytes means that the pixels are in an image file. The check above lets
    // this through only for the load-from-file category.
    if (loadDef->resourceSize == 0) {
        Image_LoadFastFilePixelsFromFile(image, loadDef);
        return;
    }
    image->delayLoadPixels = 0;
    const int levels = Image_CountMipmaps(loadDef->flags, image->width, image->height, image->depth);
    GfxImageInitData entries[IMAGE_MAX_INIT_ENTRIES];
    // The device reads levelCount levels of each face from the entries: they must be the walk's.
    if (image->width == 0 || image->height == 0 || image->depth == 0 || loadDef->levelCount != levels ||
        !Image_FillFastFileEntries(image, loadDef, levels, entries))
        Com_Error(ERR_DROP, "Couldn't load image '%s'\n", image->name);
    // Flags of 0 give a plain, single-sampled texture that is only read by shaders.
    if (image->mapType == MAPTYPE_2D)
        Image_Create2DTexture(image, image->width, image->height, loadDef->levelCount, 0, loadDef->format, entries);
    else if (image->mapType == MAPTYPE_3D)
        Image_Create3DTexture(image, image->width, image->height, image->depth, loadDef->levelCount, 0,
                              loadDef->format, entries);
    else if (image->mapType == MAPTYPE_CUBE)
        Image_CreateCubeTexture(image, image->width, loadDef->levelCount, loadDef->format, entries);
    else
        Com_Error(ERR_DROP, "Couldn't load image '%s'\n", image->name);
}

// Does the load that was put off, at most once per request since the flag is cleared first. The
// signature fits the callback of R_EnumImages, and the second argument is not used.
void Image_LoadDelayedPixels(GfxImage *image, void *)
{
    if (!image->delayLoadPixels)
        return;
    // Read before the fields are zeroed, because it is the amount added to the database's total at
    // the end.
    const int amount = image->cardMemory[PICMIP_PLATFORM_USED];
    image->delayLoadPixels = 0;
    image->cardMemory[0] = 0;
    image->cardMemory[1] = 0;
    // A failed load does not stop the game: the image borrows a default texture. With no active
    // renderer neither load is tried, but the amount is still counted.
    if (R_LoadForRendererActive() && !Image_LoadFromFile(image))
        Image_AssignDefaultTexture(image);
    DB_ImageMemoryTotal.fetch_add(amount);
}

static bool Image_CountsInTotals(const GfxImage *image)
{
    // Tracks 0, 1 and 4 stay out of the totals; 2, 3 and those from 5 up count.
    // Image_TrackTotalMemory and Image_Release must use the same test, or the totals would drift.
    return image->track > 1 && image->track != 4;
}

void Image_Release(GfxImage *image)
{
    // The totals are reduced while cardMemory still holds the amounts, as it is zeroed further
    // down.
    if (Image_CountsInTotals(image)) {
        imageGlobals.totalCardMemory[0] -= image->cardMemory[0];
        imageGlobals.totalCardMemory[1] -= image->cardMemory[1];
    }
    if (image->texture.basemap) {
        static_cast<ID3D11ShaderResourceView *>(image->texture.basemap)->Release();
        image->texture.basemap = nullptr;
        // Called after basemap is set to null so that the registry slot is emptied. Otherwise
        // Image_ResetRegistry would release this view a second time.
        Image_NoteRegistryView(image);
        image->cardMemory[0] = 0;
        image->cardMemory[1] = 0;
    } else {
        ASSERT(image->delayLoadPixels || !R_LoadForRendererActive() || !image->cardMemory[PICMIP_PLATFORM_USED]);
    }
    // Setting loadedSize to zero after subtracting it means that another release takes nothing
    // more off the total.
    imageGlobals.loadedBytes -= image->loadedSize;
    image->loadedSize = 0;
    image->mapType = MAPTYPE_NONE;
}

bool Image_AssignDefaultTexture(GfxImage *image)
{
    // Only 2D images can borrow a default. Image_Release resets mapType, so it has to be set to 2D
    // again before this call can succeed.
    if (image->mapType != MAPTYPE_2D)
        return false;
    const GfxImage *source = rgp.defaultImage;
    if (image->semantic == TS_NORMAL_MAP)
        source = rgp.defaultNormalMapImage;
    else if (image->semantic == TS_SPECULAR_MAP)
        source = rgp.defaultSpecularImage;
    if (!source || !source->texture.basemap)
        return false;
    // Two images now share one view, so each needs its own reference; Image_Release or the
    // registry reset will later drop the one taken here. The caller must have released any earlier
    // view, since basemap is overwritten.
    static_cast<ID3D11ShaderResourceView *>(source->texture.basemap)->AddRef();
    image->texture.basemap = source->texture.basemap;
    Image_NoteRegistryView(image);
    return true;
}

static void Image_AppendToList(XAssetHeader header, void *data)
{
    GfxImageList *list = static_cast<GfxImageList *>(data);
    ASSERT(list->count < IMAGE_LIST_MAX);
    // Tested again after the assertion so that, where assertions are compiled out, images past
    // IMAGE_LIST_MAX are dropped and do not overrun the array.
    if (list->count < IMAGE_LIST_MAX)
        list->image[list->count++] = header.image;
}

void R_GetImageList(GfxImageList *list)
{
    list->count = 0;
    if (!IsFastFileLoad()) {
        // The lambda wraps the image in an asset header, so both sources of images can share
        // Image_AppendToList.
        R_EnumImages([](GfxImage *image, void *data) { Image_AppendToList(XAssetHeader{.image = image}, data); },
                     list);
        return;
    }
    DB_EnumXAssets(ASSET_TYPE_IMAGE, Image_AppendToList, list, true);
}

void R_EnumImages(void (*callback)(GfxImage *image, void *data), void *data)
{
    // Visits images in slot order, not in the order they were loaded, and passes over empty slots
    // and program images.
    for (GfxImage *image : imageGlobals.imageHashTable) {
        if (image && !Image_IsProgImage(image))
            callback(image, data);
    }
}

bool Image_SemanticHasPicmip(uint8_t semantic)
{
    // Accepts exactly the semantics that Image_PicmipForSemantic handles without its assertion, so
    // a value added to one has to be added to the other.
    return semantic <= 2 || semantic == TS_NORMAL_MAP || semantic == TS_SPECULAR_MAP || semantic == 10 ||
           (semantic >= 12 && semantic <= 28);
}

void Image_PicmipForSemantic(uint8_t semantic, uint8_t *picmip)
{
    int level;
    if (semantic == 0 || semantic == 1) {
        picmip[0] = picmip[1] = 0;
        return;
    }
    if (semantic == 2 || semantic == 10 || (semantic >= 12 && semantic <= 28)) {
        level = imageGlobals.picmipColor;
    } else if (semantic == TS_NORMAL_MAP) {
        level = imageGlobals.picmipBump;
    } else if (semantic == TS_SPECULAR_MAP) {
        level = imageGlobals.picmipSpec;
    } else {
        ASSERT_MSG(false, "unhandled case: %d", semantic);
        level = 0;
    }
    // Limits the setting to 0 to 3, so -1 becomes 0 and 5 becomes 3. The minimum-spec level is
    // fixed at 2 whatever the settings are.
    picmip[PICMIP_PLATFORM_USED] = static_cast<uint8_t>(level < 0 ? 0 : (level > 3 ? 3 : level));
    picmip[PICMIP_PLATFORM_MINSPEC] = 2;
}

void Image_TrackTotalMemory(GfxImage *image, int platform, int amount)
{
    // Adds only the change: if the image had 100 and now takes 250, the total grows by 150.
    // cardMemory itself is not updated here, so the caller must store the new amount after this
    // call, or later changes and the release would work from the old one.
    if (Image_CountsInTotals(image))
        imageGlobals.totalCardMemory[platform] += amount - image->cardMemory[platform];
}
