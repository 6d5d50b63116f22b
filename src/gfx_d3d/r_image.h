#pragma once
// The image asset and its fast-file load definition, and the light definition that names an
// attenuation image. The records keep the 32-bit layout the zone stream stores them in.
#include <cstddef>
#include <cstdint>

// Where a streamed image's data lies in the image packs (the packs own this part of the image):
// the key it is indexed by, and its one part's data offset, size word (low 28 bits the size, top
// 4 bits the pack) and link word (bits 0-14 the left neighbour's image index, 15-29 the right
// one's, 0x7FFF none; bit 30 the index entry's flag; bit 31 found in a pack).
struct GfxImageStreamedPart {
    uint32_t offset;
    uint32_t size;
    uint32_t link;
};
static_assert(sizeof(GfxImageStreamedPart) == 12);

struct GfxImageStreamInfo {
    uint32_t keyLow;
    uint32_t keyHigh;
    GfxImageStreamedPart part;
    uint8_t streamedPartCount;
    uint8_t streamable;
    uint8_t pad[10];
};
static_assert(sizeof(GfxImageStreamInfo) == 32);

// Pixels of one image as a fast file carries them: resourceSize bytes right behind the record,
// for each face the levels from the largest down.
struct GfxImageLoadDef {
    uint8_t levelCount;
    uint8_t flags;
    uint8_t pad[2];
    uint32_t format;
    int32_t resourceSize;
    uint8_t data[4];
};
static_assert(offsetof(GfxImageLoadDef, resourceSize) == 8 && offsetof(GfxImageLoadDef, data) == 12);
inline constexpr int GFX_IMAGE_LOAD_DEF_HEADER = offsetof(GfxImageLoadDef, data);

// The image: while the zone stream loads it the first word points at its load definition.
struct GfxImage {
    union {
        void *basemap;
        GfxImageLoadDef *loadDef;
    } texture;
    uint8_t mapType;
    uint8_t semantic;
    uint8_t category;
    uint8_t delayLoadPixels;
    uint8_t picmip[2];
    uint8_t noPicmip;
    uint8_t track;
    int32_t cardMemory[2];
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint8_t levelCount;
    uint8_t streaming;
    uint32_t baseSize;
    GfxImageStreamInfo stream;
    int32_t loadedSize;
    uint8_t loadedSizeIndex;
    uint8_t pad[3];
    const char *name;
    uint32_t streamReserved;
};
static_assert(sizeof(GfxImage) == 80);
static_assert(offsetof(GfxImage, stream) == 32 && offsetof(GfxImage, name) == 72);

struct GfxLightImage {
    GfxImage *image;
    uint8_t samplerState;
    uint8_t pad[3];
};
static_assert(sizeof(GfxLightImage) == 8);

struct GfxLightDef {
    const char *name;
    GfxLightImage attenuation;
    int32_t lmapLookupStart;
};
static_assert(sizeof(GfxLightDef) == 16);
static_assert(offsetof(GfxLightDef, attenuation) == 4);

// ---- the image registry and image files ---------------------------------------------------------

enum : uint8_t {
    MAPTYPE_NONE = 0,
    MAPTYPE_2D = 3,
    MAPTYPE_3D = 4,
    MAPTYPE_CUBE = 5,
    IMG_CATEGORY_UNKNOWN = 0,
    IMG_CATEGORY_BUILTIN = 1,
    IMG_CATEGORY_LOAD_FROM_FILE = 3,
    IMG_CATEGORY_RENDERTARGET = 5,
    TS_2D = 0,
    TS_NORMAL_MAP = 5,
    TS_SPECULAR_MAP = 8,
};

enum : uint32_t {
    IMG_FLAG_NOPICMIP = 0x1,
    IMG_FLAG_NOMIPMAPS = 0x2,
    IMG_FLAG_CUBEMAP = 0x4,
    IMG_FLAG_VOLMAP = 0x8,
    IMG_FLAG_STREAMING = 0x10,
    IMG_FLAG_RT_MIPCHAIN = 0x10000,
    IMG_FLAG_RENDER_TARGET = 0x20000,
    IMG_FLAG_MULTISAMPLE = 0x40000,
};

enum : int {
    PICMIP_PLATFORM_USED = 0,
    PICMIP_PLATFORM_MINSPEC = 1,
    IMAGE_HASH_TABLE_SIZE = 2048,
    IMAGE_PROG_COUNT = 59,
    IMAGE_PROG_MODEL_LIGHTING = 25, // "$model_lighting"
    IMAGE_LIST_MAX = 5088,
    IMAGE_FILE_HEADER_SIZE = 64,
    IMAGE_FILE_VERSION = 27,
    IMAGE_MAX_INIT_ENTRIES = 64,
    IMAGE_TEMP_MEMORY_SIZE = 16 * 1024 * 1024,
    IMAGE_MIN_FILE_SIZE_FOR_PICMIP = 64,
};

// One level of one face: where its bytes start and how they are laid out.
struct GfxImageInitData {
    const uint8_t *data;
    uint32_t rowPitch;
    uint32_t slicePitch;
};

struct GfxImageFileHeader {
    char tag[3];
    uint8_t version;
    uint8_t format;
    uint8_t flags;
    int16_t dimensions[3];
    uint8_t unused[20];
    int32_t fileSizeForPicmip[8];
};
static_assert(sizeof(GfxImageFileHeader) == IMAGE_FILE_HEADER_SIZE);

struct GfxImageList {
    int count;
    GfxImage *image[IMAGE_LIST_MAX];
};

struct ImageGlobals {
    GfxImage *imageHashTable[IMAGE_HASH_TABLE_SIZE];
    int picmipColor;
    int picmipBump;
    int picmipSpec;
    int totalCardMemory[2];
    int loadedBytes;
};
extern ImageGlobals imageGlobals;
extern GfxImage g_imageProgs[IMAGE_PROG_COUNT];

GfxImage *Image_Register(const char *name, uint8_t semantic, uint8_t track);
GfxImage *Image_FindExisting(const char *name);
GfxImage *Image_Load(const char *name, uint8_t semantic, uint8_t track);
GfxImage *Image_LoadBuiltin(const char *name, uint8_t semantic, uint8_t track);
GfxImage *Image_Alloc(const char *name, uint8_t category, uint8_t semantic, uint8_t track);
void Image_Init(GfxImage *image, const char *name, int nameSize, uint8_t category, uint8_t semantic, uint8_t track);
void R_SetupProgImage(int index, uint8_t category, uint8_t semantic);
GfxImage *R_GetProgImage(int index);
void Image_SetupRenderTarget(GfxImage *image, int width, int height, uint32_t format, const char *debugName);
void Image_Create2DTexture(GfxImage *image, int width, int height, int mipLevels, uint32_t flags, uint32_t format,
                           const GfxImageInitData *initData);
void Image_Create3DTexture(GfxImage *image, int width, int height, int depth, int mipLevels, uint32_t flags,
                           uint32_t format, const GfxImageInitData *initData);
void Image_CreateCubeTexture(GfxImage *image, int edge, int mipLevels, uint32_t format,
                             const GfxImageInitData *initData);
void Image_LoadFromFastFile(GfxImageLoadDef **loadDefSlot, GfxImage *image);
void Image_LoadDelayedPixels(GfxImage *image, void *data);
void Image_Release(GfxImage *image);
// Keeps the registry's record of the image's view after the view was replaced.
void Image_NoteRegistryView(const GfxImage *image);
bool Image_AssignDefaultTexture(GfxImage *image);
void R_GetImageList(GfxImageList *list);
void R_EnumImages(void (*callback)(GfxImage *image, void *data), void *data);
void Image_PicmipForSemantic(uint8_t semantic, uint8_t *picmip);
// The semantics that picmip knows; material files may name any other.
bool Image_SemanticHasPicmip(uint8_t semantic);
void Image_TrackTotalMemory(GfxImage *image, int platform, int amount);
void Image_RegisterStaticBuffers();
// Empties the name registry (renderer shutdown).
void Image_ResetRegistry();

// Image files: "images/<name>.xqi".
bool Image_LoadFromFile(GfxImage *image);
bool Image_ReadFile(GfxImage *image);
void *Image_AllocTempMemory(int bytes);
void Image_FreeTempMemory(void *memory, int bytes);
void Image_Setup(GfxImage *image, int width, int height, int depth, uint32_t flags, uint32_t format,
                 const GfxImageInitData *initData, const char *debugName);
void Image_Generate2D(GfxImage *image, const uint8_t *pixels, int width, int height, uint32_t format);
void Image_GenerateCube(GfxImage *image, const uint8_t *const (*pixels)[15], int edgeLen, uint32_t format,
                        int mipCount);
void Image_Upload(GfxImage *image, uint32_t format, int face, int level, const uint8_t *pixels);
// Bytes of a surface; 0 for a format this renderer does not know.
int Image_GetSurfaceBytes(uint32_t format, int width, int height, int depth);
bool Image_IsKnownFormat(uint32_t format);
int Image_GetCardMemoryAmount(uint32_t flags, uint32_t format, int width, int height, int depth);
int Image_CountMipmaps(uint32_t flags, int width, int height, int depth);
void Image_TrackCardMemory(GfxImage *image, uint32_t flags, uint32_t format, int width, int height, int depth);
void Image_GetPicmip(const GfxImage *image, uint8_t *picmip);
