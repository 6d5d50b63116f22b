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
