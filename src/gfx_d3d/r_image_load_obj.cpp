// Image files ("images/<name>.xqi"), pixel-format sizes, card memory and the set-up every image
// goes through before its texture is made.
#include <cstring>

#include "database/db_registry.h"
#include "database/threads_interlock.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"

// Temporary read memory is one shared buffer used as a stack: s_imageLoadBytesUsed is both the
// number of bytes taken and the offset of the next block. The functions that move it take no lock
// themselves; Image_LoadFromFile holds s_imageLoadLock for writing round the whole read, so two
// loads cannot interleave their blocks.
static uint8_t *s_imageLoadBuf;
static int s_imageLoadBytesUsed;
static SpinRWLock s_imageLoadLock;

// ---- pixel formats ------------------------------------------------------------------------------

struct ImageFileFormat {
    // The number a file header carries in its format byte; format is the DXGI value it is turned
    // into for texture creation and memory counting.
    uint8_t code;
    uint32_t format;
    int unitBytes; // bytes a pixel, or a 4x4 block
    bool blocks;
};

// A code without a row makes Image_HeaderUsable refuse the file. A new row also needs its DXGI
// format in Image_TexelBytes or Image_BlockBytes, or Image_GetSurfaceBytes asserts and counts 0
// bytes when the image's card memory is tracked.
static const ImageFileFormat s_fileFormats[] = {
    {1, DXGI_FORMAT_R8G8B8A8_UNORM, 4, false},      {5, DXGI_FORMAT_A8_UNORM, 1, false},
    {11, DXGI_FORMAT_BC1_UNORM, 8, true},           {12, DXGI_FORMAT_BC2_UNORM, 16, true},
    {13, DXGI_FORMAT_BC3_UNORM, 16, true},          {14, DXGI_FORMAT_BC5_UNORM, 16, true},
    {19, DXGI_FORMAT_R16G16B16A16_FLOAT, 128, true},
};

// Null for a code not in the table. Image_HeaderUsable tests for that, which is why
// Image_BuildFromFile can use the result unchecked.
static const ImageFileFormat *Image_FileFormat(uint8_t code)
{
    for (const ImageFileFormat &row : s_fileFormats) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

// Bytes a texel of the plain formats, 0 for block formats and unknown ones.
static int Image_TexelBytes(uint32_t format)
{
    switch (format) {
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        return 8;
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R11G11B10_FLOAT:
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
    case DXGI_FORMAT_R16G16_FLOAT:
    case DXGI_FORMAT_R16G16_UNORM:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
        return 4;
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_B5G6R5_UNORM:
        return 2;
    case DXGI_FORMAT_A8_UNORM:
        return 1;
    default:
        return 0;
    }
}

// Counterpart of Image_TexelBytes for 4x4 block formats. The 0 for other formats is what the
// callers test to tell the two kinds apart, so a format belongs in one of the two switches, not
// both.
static int Image_BlockBytes(uint32_t format)
{
    switch (format) {
    case DXGI_FORMAT_BC1_UNORM:
        return 8;
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC3_UNORM:
    case DXGI_FORMAT_BC5_UNORM:
        return 16;
    default:
        return 0;
    }
}

bool Image_IsKnownFormat(uint32_t format)
{
    return Image_TexelBytes(format) || Image_BlockBytes(format);
}

int Image_GetSurfaceBytes(uint32_t format, int width, int height, int depth)
{
    // Plain formats are tried first, then block formats, whose sides round up to whole blocks: a
    // 10x6 BC1 surface is 3 * 2 blocks of 8 bytes, 48 in all. Depth multiplies whole slices in
    // both cases.
    if (const int texel = Image_TexelBytes(format))
        return width * height * depth * texel;
    if (const int block = Image_BlockBytes(format))
        return ((width + 3) / 4) * ((height + 3) / 4) * depth * block;
    ASSERT_MSG(false, "unhandled case: %d", static_cast<int>(format));
    return 0;
}

// Sums the top level and, unless mipmaps are off, each smaller one. A 4x4x1 R8G8B8A8 image gives
// 64 + 16 + 4 = 84 bytes, and 504 as a cube map. The sides passed for a cube are those of one
// face.
int Image_GetCardMemoryAmount(uint32_t flags, uint32_t format, int width, int height, int depth)
{
    int total = Image_GetSurfaceBytes(format, width, height, depth);
    if (!(flags & IMG_FLAG_NOMIPMAPS)) {
        // The sum of the sides is 3 once width, height and depth have all reached 1, which ends
        // the chain. Sides that get there early stay at 1 while the longer ones go on halving.
        while (width + height + depth > 3) {
            width = width > 3 ? width / 2 : 1;
            height = height > 3 ? height / 2 : 1;
            depth = depth > 3 ? depth / 2 : 1;
            total += Image_GetSurfaceBytes(format, width, height, depth);
        }
    }
    return (flags & IMG_FLAG_CUBEMAP) ? total * 6 : total;
}

int Image_CountMipmaps(uint32_t flags, int width, int height, int depth)
{
    if (flags & IMG_FLAG_NOMIPMAPS)
        return 1;
    // The longest side decides the count, since the chain runs until that one is 1 as well: 256x64
    // doubles size eight times from 1 to 256 and gives 9 levels.
    int largest = width > height ? width : height;
    largest = depth > largest ? depth : largest;
    int count = 1;
    for (int size = 1; size < largest; size *= 2)
        ++count;
    return count;
}

// Fills two entries, indexed by PICMIP_PLATFORM_USED and PICMIP_PLATFORM_MINSPEC. noPicmip
// overrides the semantic, so it has to be settled before this call, as Image_ReadOpenFile does.
void Image_GetPicmip(const GfxImage *image, uint8_t *picmip)
{
    if (image->noPicmip) {
        picmip[0] = picmip[1] = 0;
        return;
    }
    Image_PicmipForSemantic(image->semantic, picmip);
}

// Records the image's memory once per platform, using image->picmip as it stands, so that field
// must be filled in first unless the flags hold IMG_FLAG_NOPICMIP.
void Image_TrackCardMemory(GfxImage *image, uint32_t flags, uint32_t format, int width, int height, int depth)
{
    for (int platform = 0; platform < 2; ++platform) {
        int w = width;
        int h = height;
        int d = depth;
        if (!(flags & IMG_FLAG_NOPICMIP)) {
            const int shift = image->picmip[platform];
            // A side shifted down to nothing counts as 1: with a shift of 2, 256 becomes 64 and 2
            // becomes 1.
            w = w >> shift ? w >> shift : 1;
            h = h >> shift ? h >> shift : 1;
            d = d >> shift ? d >> shift : 1;
        }
        const int amount = Image_GetCardMemoryAmount(flags, format, w, h, d);
        // Tracking the same image again is accepted if the amount comes out the same; a different
        // amount means its size, format or picmip changed without cardMemory being cleared.
        ASSERT(image->cardMemory[platform] == 0 || image->cardMemory[platform] == amount);
        // During a fast-file load the amount is stored in the image but not reported to
        // Image_TrackTotalMemory from here.
        if (!IsFastFileLoad())
            Image_TrackTotalMemory(image, platform, amount);
        image->cardMemory[platform] = amount;
    }
}

// ---- set-up and generated images ----------------------------------------------------------------

void Image_Setup(GfxImage *image, int width, int height, int depth, uint32_t flags, uint32_t format,
                 const GfxImageInitData *initData, const char *)
{
    // The sides are stored before the renderer test, so an image has its dimensions even when no
    // texture is made. Image_Upload later derives its level widths from them.
    image->width = static_cast<uint16_t>(width);
    image->height = static_cast<uint16_t>(height);
    image->depth = static_cast<uint16_t>(depth);
    if (!R_LoadForRendererActive())
        return;
    // 1 asks for a single level; 0 is the value Direct3D 11 takes as a request for the full chain.
    const int mipLevels = (flags & IMG_FLAG_NOMIPMAPS) ? 1 : 0;
    // The cube flag is tested first and wins over the volume flag. A cube is created from width
    // alone, so its height is expected to be the same.
    if (flags & IMG_FLAG_CUBEMAP)
        Image_CreateCubeTexture(image, width, mipLevels, format, initData);
    else if (flags & IMG_FLAG_VOLMAP)
        Image_Create3DTexture(image, width, height, depth, mipLevels, flags, format, initData);
    else
        Image_Create2DTexture(image, width, height, mipLevels, flags, format, initData);
    Image_TrackCardMemory(image, flags, format, width, height, depth);
    ASSERT(!image->delayLoadPixels);
}

// Bytes from one row to the next, or from one row of 4x4 blocks to the next: a BC1 level 10 texels
// wide has 3 blocks a row, 24 bytes. A format without a case yields 0, on which Image_Upload
// returns without writing.
static int Image_UploadRowPitch(uint32_t format, int width)
{
    switch (format) {
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
        return width * 8;
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R16G16_UNORM:
    case DXGI_FORMAT_R32_FLOAT:
        return width * 4;
    case DXGI_FORMAT_B5G6R5_UNORM:
        return width * 2;
    case DXGI_FORMAT_A8_UNORM:
        return width;
    case DXGI_FORMAT_BC1_UNORM:
        return ((width + 3) / 4) * 8;
    case DXGI_FORMAT_BC2_UNORM:
    case DXGI_FORMAT_BC3_UNORM:
        return ((width + 3) / 4) * 16;
    default:
        ASSERT_MSG(false, "unhandled case: %d", static_cast<int>(format));
        return 0;
    }
}

// Writes one level of one face into a texture that already exists; without a view it does nothing.
// The pixels must be tightly packed, because the row pitch is computed from the level's width, and
// image->width must be that of the texture's level 0.
void Image_Upload(GfxImage *image, uint32_t format, int face, int level, const uint8_t *pixels)
{
    auto *view = static_cast<ID3D11ShaderResourceView *>(image->texture.basemap);
    if (!view)
        return;
    const int width = image->width >> level ? image->width >> level : 1;
    const int rowPitch = Image_UploadRowPitch(format, width);
    if (!rowPitch)
        return;
    ID3D11Resource *resource = nullptr;
    // GetResource adds a reference, which the Release at the end gives back; leaving it out would
    // keep the texture alive after its view is gone.
    view->GetResource(&resource);
    // Faces follow each other by the texture's own level count (one for an image without mips).
    D3D11_TEXTURE2D_DESC desc;
    // The cast holds for 2D textures and cube maps, which Direct3D 11 both represents as
    // ID3D11Texture2D; a volume texture must not come through here.
    static_cast<ID3D11Texture2D *>(resource)->GetDesc(&desc);
    const int levelCount = static_cast<int>(desc.MipLevels);
    // The immediate context may not be used by two threads at once, so the update runs inside the
    // render command section.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // Subresources are numbered face by face: with 9 levels a face, level 3 of face 2 is 3 + 2 * 9
    // = 21.
    dx.context->UpdateSubresource(resource, static_cast<uint32_t>(level + face * levelCount), nullptr, pixels,
                                  static_cast<uint32_t>(rowPitch), 0);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    resource->Release();
}

void Image_Generate2D(GfxImage *image, const uint8_t *pixels, int width, int height, uint32_t format)
{
    ASSERT(pixels);
    // The texture is created without initial data and filled by the upload below. With picmip off,
    // the memory tracked is that of the full size given here.
    Image_Setup(image, width, height, 1, IMG_FLAG_NOPICMIP | IMG_FLAG_NOMIPMAPS, format, nullptr, "<2d>");
    if (!R_LoadForRendererActive())
        return;
    ASSERT(image->cardMemory[PICMIP_PLATFORM_USED] > 0);
    Image_Upload(image, format, 0, 0, pixels);
}

// pixels[face][level] points at the texels of one level, largest first, for six faces. Just the
// first mipCount pointers of each face are read, so the rest of the 15 may be unset.
void Image_GenerateCube(GfxImage *image, const uint8_t *const (*pixels)[15], int edgeLen, uint32_t format,
                        int mipCount)
{
    ASSERT(pixels);
    ASSERT(edgeLen > 0 && (edgeLen & (edgeLen - 1)) == 0);
    ASSERT(mipCount >= 1 && mipCount <= 15);
    uint32_t flags = IMG_FLAG_CUBEMAP | IMG_FLAG_NOPICMIP;
    // A single level must turn mipmaps off, or the texture would be requested with a full chain
    // whose lower levels nobody fills.
    if (mipCount == 1)
        flags |= IMG_FLAG_NOMIPMAPS;
    Image_Setup(image, edgeLen, edgeLen, 1, flags, format, nullptr, "<cube>");
    if (!R_LoadForRendererActive())
        return;
    ASSERT(image->cardMemory[PICMIP_PLATFORM_USED] > 0);
    for (int face = 0; face < 6; ++face) {
        for (int level = 0; level < mipCount; ++level)
            Image_Upload(image, format, face, level, pixels[face][level]);
    }
}

// ---- temporary read memory ----------------------------------------------------------------------

void *Image_AllocTempMemory(int bytes)
{
    const int rounded = (bytes + 3) & ~3;
    if (!s_imageLoadBuf)
        s_imageLoadBuf =
            static_cast<uint8_t *>(Z_VirtualAlloc(IMAGE_TEMP_MEMORY_SIZE, "Image_AllocTempMemory", TRACK_RENDERER_GLOBALS));
    // Added in 64 bits so that a huge request cannot wrap round and pass the limit test. The
    // counter is moved after the test, so a refused request leaves it as it was.
    const int64_t total = static_cast<int64_t>(s_imageLoadBytesUsed) + rounded;
    if (rounded < 0 || total > IMAGE_TEMP_MEMORY_SIZE)
        Com_Error(ERR_DROP, "Needed to allocate at least %.1f MB to load images",
                  static_cast<double>(total) / (1024.0 * 1024.0));
    void *memory = s_imageLoadBuf + s_imageLoadBytesUsed;
    s_imageLoadBytesUsed = static_cast<int>(total);
    return memory;
}

// Blocks go back in reverse order of allocation, with the same byte count as was asked for: the
// rounding is repeated here to find where the block began. A block of 10 bytes gives back 12.
void Image_FreeTempMemory(void *memory, int bytes)
{
    const int rounded = (bytes + 3) & ~3;
    ASSERT(memory == s_imageLoadBuf + s_imageLoadBytesUsed - rounded);
    s_imageLoadBytesUsed -= rounded;
}

// ---- the file reader ----------------------------------------------------------------------------

static bool Image_Invalid(const GfxImage *image, int stated, int remaining)
{
    Com_PrintError(CON_CHANNEL_GFX,
                   "ERROR: image '%s' is invalid. fileHeader.fileSizeForPicmip[0] != fileSize (%d != %d)\n",
                   image->name, stated, remaining);
    return false;
}

// The header's own facts: a known format, positive sides and a size that the bytes left hold.
static bool Image_HeaderUsable(const GfxImageFileHeader &header, int remaining)
{
    // The stated sizes include the 64-byte header. A minimum of 64 keeps the later subtraction of
    // the header from going negative and makes the search in Image_FindLastHeader advance on each
    // round.
    const int size = header.fileSizeForPicmip[0];
    if (size < IMAGE_MIN_FILE_SIZE_FOR_PICMIP || size > remaining)
        return false;
    if (!Image_FileFormat(header.format))
        return false;
    if (header.dimensions[0] <= 0 || header.dimensions[1] <= 0 || header.dimensions[2] <= 0)
        return false;
    // Size of the shorter read used when a picmip applies. It is checked against both ends because
    // Image_ReadOpenFile takes its read length from it.
    const int smaller = header.fileSizeForPicmip[1];
    return smaller >= IMAGE_FILE_HEADER_SIZE && smaller <= size;
}

// Skips one image of a file that holds several: read through into temporary memory for pack
// handles that cannot seek, else seek.
static bool Image_SkipBytes(fileHandle_t f, int bytes)
{
    if (FS_Seek(f, bytes, FS_SEEK_CUR) >= 0)
        return true;
    void *scratch = Image_AllocTempMemory(bytes);
    const bool read = FS_Read(scratch, bytes, f) == bytes;
    Image_FreeTempMemory(scratch, bytes);
    return read;
}

// levels counts the full chain from the header's sides, and picmip is the index of the largest
// level to use, so levels - picmip entries are produced for each face.
struct ImageLevelWalk {
    const ImageFileFormat *format;
    int width, height, depth, faces, levels, picmip;
};

// The entries from the smallest level down to the picmip level, face by face; false when the
// levels need more bytes than were read or more entries than the table holds.
static bool Image_WalkLevels(const ImageLevelWalk &walk, const uint8_t *data, int bytes, GfxImageInitData *entries)
{
    const int used = walk.levels - walk.picmip;
    // With the table's 64 entries a cube map can use at most 10 levels a face.
    if (used < 1 || walk.faces * used > IMAGE_MAX_INIT_ENTRIES)
        return false;
    int64_t offset = 0;
    // The file stores the smallest level first, so the offsets grow as level falls. For an 8x8 BC1
    // image with 4 levels and picmip 1, levels 3, 2 and 1 lie at offsets 0, 8 and 16.
    for (int level = walk.levels - 1; level >= walk.picmip; --level) {
        const int w = walk.width >> level ? walk.width >> level : 1;
        const int h = walk.height >> level ? walk.height >> level : 1;
        int64_t rowPitch, rows;
        if (walk.format->blocks) {
            // Sides round up to whole blocks, so levels smaller than 4x4 still take one block.
            rowPitch = static_cast<int64_t>(walk.format->unitBytes) * ((w + 3) / 4 > 1 ? (w + 3) / 4 : 1);
            rows = (h + 3) / 4 > 1 ? (h + 3) / 4 : 1;
        } else {
            rowPitch = static_cast<int64_t>(walk.format->unitBytes) * w;
            rows = h;
        }
        const int64_t slice = rowPitch * rows;
        for (int face = 0; face < walk.faces; ++face) {
            const int64_t advance = slice * (walk.faces == 1 ? walk.depth : 1);
            // Tested before the entry is written, so no entry describes bytes beyond those read.
            // Bytes left over at the end are accepted, as when the picmip drops more levels than
            // the shorter read does.
            if (offset + advance > bytes)
                return false;
            // The table is ordered face by face with the largest level first, the order of
            // Direct3D subresources, while the data runs level by level. With 7 levels in use, the
            // largest level of face 1 is entry 7.
            entries[face * used + (level - walk.picmip)] = {data + offset, static_cast<uint32_t>(rowPitch),
                                                            static_cast<uint32_t>(slice)};
            offset += advance;
        }
    }
    return true;
}

static bool Image_BuildFromFile(GfxImage *image, const GfxImageFileHeader &header, const uint8_t *data, int bytes,
                                int picmip)
{
    const ImageFileFormat *format = Image_FileFormat(header.format);
    const int width = header.dimensions[0];
    const int height = header.dimensions[1];
    const int depth = header.dimensions[2];
    const bool cube = (header.flags & IMG_FLAG_CUBEMAP) != 0;
    const bool volume = (header.flags & IMG_FLAG_VOLMAP) != 0;
    ImageLevelWalk walk = {format, width, height, volume ? depth : 1, cube ? 6 : 1,
                           Image_CountMipmaps(header.flags, width, height, volume ? depth : 1), picmip};
    // A picmip beyond the chain falls back to the smallest level: 5 on a 4-level image becomes 3.
    // At least one level is therefore left for the walk.
    if (walk.picmip >= walk.levels)
        walk.picmip = walk.levels - 1;
    GfxImageInitData entries[IMAGE_MAX_INIT_ENTRIES];
    if (!Image_WalkLevels(walk, data, bytes, entries))
        return Image_Invalid(image, header.fileSizeForPicmip[0], bytes + IMAGE_FILE_HEADER_SIZE);
    // Sides of the largest level kept, the one entries[0] describes; the texture has to be created
    // at this size for the table to match it.
    const int w = width >> walk.picmip ? width >> walk.picmip : 1;
    const int h = height >> walk.picmip ? height >> walk.picmip : 1;
    const int d = volume ? (depth >> walk.picmip ? depth >> walk.picmip : 1) : 1;
    // The entries point into the caller's temporary memory, which is given back as soon as this
    // function returns, so the pixels have to be consumed during this call.
    Image_Setup(image, w, h, d, header.flags, format->format, entries, "<file>");
    ASSERT(!R_LoadForRendererActive() || image->cardMemory[PICMIP_PLATFORM_USED] > 0);
    return true;
}

// Reads headers until the one whose size is the rest of the file: earlier images are skipped.
static bool Image_FindLastHeader(GfxImage *image, fileHandle_t f, int *remaining, GfxImageFileHeader *header)
{
    // For a file of 1000 bytes whose first header states 400, 336 bytes are skipped after that
    // header and 600 remain; a second header stating 600 ends the search. Each round takes at
    // least 64 bytes off the remainder, so the loop finishes.
    for (;;) {
        if (FS_Read(header, IMAGE_FILE_HEADER_SIZE, f) != IMAGE_FILE_HEADER_SIZE) {
            Com_PrintError(CON_CHANNEL_GFX,
                           "ERROR: image '%s' is truncated.  Delete the file and run converter to fix.\n", image->name);
            return false;
        }
        // Compares three bytes because the tag has no terminator. Tag and version come before the
        // other fields, whose layout means nothing in a file of another kind or version.
        if (memcmp(header->tag, "XQi", 3)) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is not an XQ image\n", image->name);
            return false;
        }
        if (header->version != IMAGE_FILE_VERSION) {
            Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is version %i but should be version %i\n", image->name,
                           header->version, IMAGE_FILE_VERSION);
            return false;
        }
        if (!Image_HeaderUsable(*header, *remaining))
            return Image_Invalid(image, header->fileSizeForPicmip[0], *remaining);
        if (header->fileSizeForPicmip[0] == *remaining)
            return true;
        // The header has already been read, so the skip covers the rest of that image and ends at
        // the next header.
        if (!Image_SkipBytes(f, header->fileSizeForPicmip[0] - IMAGE_FILE_HEADER_SIZE))
            return Image_Invalid(image, header->fileSizeForPicmip[0], *remaining);
        *remaining -= header->fileSizeForPicmip[0];
    }
}

static bool Image_ReadOpenFile(GfxImage *image, fileHandle_t f, int fileSize)
{
    int remaining = fileSize;
    GfxImageFileHeader header;
    if (!Image_FindLastHeader(image, f, &remaining, &header))
        return false;
    const int width = header.dimensions[0];
    const int height = header.dimensions[1];
    // Images whose shorter side is under 32 keep full detail: 256x16 is exempt, 256x32 is not.
    // This must precede Image_GetPicmip, which reads noPicmip.
    if ((header.flags & (IMG_FLAG_NOPICMIP | IMG_FLAG_NOMIPMAPS)) || (width < height ? width : height) < 32)
        image->noPicmip = 1;
    // An exempt image may have any semantic, since its picmip is simply 0; the others need one
    // that Image_PicmipForSemantic knows.
    if (!image->noPicmip && !Image_SemanticHasPicmip(image->semantic)) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' has texture semantic %i, which has no picmip\n", image->name,
                       image->semantic);
        return false;
    }
    Image_GetPicmip(image, image->picmip);
    const int picmip = image->picmip[IsFastFileLoad() ? PICMIP_PLATFORM_USED : PICMIP_PLATFORM_MINSPEC];
    // Because small levels come first in the file, dropping the top level just means reading fewer
    // bytes from the same position.
    const int bytes = (picmip > 0 ? header.fileSizeForPicmip[1] : header.fileSizeForPicmip[0]) - IMAGE_FILE_HEADER_SIZE;
    uint8_t *data = static_cast<uint8_t *>(Image_AllocTempMemory(bytes));
    if (FS_Read(data, bytes, f) != bytes) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is truncated.  Delete the file and run converter to fix.\n",
                       image->name);
        Image_FreeTempMemory(data, bytes);
        return false;
    }
    const bool cubeOrVolume = (header.flags & (IMG_FLAG_CUBEMAP | IMG_FLAG_VOLMAP)) != 0;
    // Streaming needs the header's flag, a plain 2D image and a shorter side above 128: 256x256
    // qualifies, 512x128 does not.
    image->streaming = (header.flags & IMG_FLAG_STREAMING) && !cubeOrVolume && (width < height ? width : height) > 128;
    image->loadedSizeIndex = 0;
    // The full image's size, even when a picmip made the read shorter.
    image->loadedSize = header.fileSizeForPicmip[0] - IMAGE_FILE_HEADER_SIZE;
    image->baseSize = static_cast<uint32_t>(image->loadedSize);
    imageGlobals.loadedBytes += image->loadedSize;
    image->texture.basemap = nullptr;
    // The top levels the picmip drops are not in the bytes read.
    const int levelPicmip = picmip > 0 ? picmip : 0;
    const bool built = Image_BuildFromFile(image, header, data, bytes, levelPicmip);
    Image_FreeTempMemory(data, bytes);
    return built;
}

// Expects s_imageLoadLock to be held for writing, as Image_LoadFromFile does, because the read
// uses the shared temporary memory. The image must be in the load-from-file category and have no
// texture yet.
bool Image_ReadFile(GfxImage *image)
{
    ASSERT(image->category == IMG_CATEGORY_LOAD_FROM_FILE);
    ASSERT(!image->texture.basemap);
    char path[64];
    // The folder, the extension and the terminator take 12 of the 64 bytes, which leaves 52
    // characters for the name.
    if (I_snprintf(path, sizeof(path), "%s%s%s", "images/", image->name, ".xqi") < 0) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: filename '%s' too long\n", path);
        return false;
    }
    fileHandle_t f;
    const int fileSize = FS_FOpenFileRead(path, &f);
    if (fileSize < 0) {
        Com_PrintError(CON_CHANNEL_GFX, "ERROR: image '%s' is missing\n", image->name);
        return false;
    }
    // A drop error while reading leaves the file closed and the temporary memory empty.
    const int usedBefore = s_imageLoadBytesUsed;
    bool loaded = false;
    try {
        loaded = Image_ReadOpenFile(image, f, fileSize);
    } catch (...) {
        FS_FCloseFile(f);
        // The error jumped over the Image_FreeTempMemory calls, so the counter is set back
        // directly; otherwise the abandoned blocks would shrink the buffer for later loads.
        s_imageLoadBytesUsed = usedBefore;
        throw;
    }
    FS_FCloseFile(f);
    return loaded;
}

// Entry point that serialises image file reads. An error thrown while reading is passed on after
// the lock is released, since a lock left held would block the next load for good.
bool Image_LoadFromFile(GfxImage *image)
{
    Sys_LockWrite(&s_imageLoadLock);
    bool loaded = false;
    try {
        loaded = Image_ReadFile(image);
    } catch (...) {
        Sys_UnlockWrite(&s_imageLoadLock);
        throw;
    }
    Sys_UnlockWrite(&s_imageLoadLock);
    return loaded;
}
