#pragma once
// Image packs: files of streamed image data with an index sorted by key. After every batch the
// database thread matches the streamable images of the image pool against the indexes of the
// loaded packs, records where each image's data lies and links images that follow each other in
// a pack, so that streaming can read neighbours together.
#include <cstdint>

#include "database/db_assettypes.h"

enum : int {
    IPAK_MAX_PACKFILES = 16,
    IPAK_INDEX_BUFFER_COUNT = 2,
    IPAK_INDEX_BUFFER_ENTRIES = 4096,
    IPAK_IMAGE_POOL_SIZE = 5088,
    IPAK_NO_NEIGHBOUR = 0x7FFF,
};

// One entry of a pack's index: 16 bytes, sorted ascending by key.
struct IPakIndexEntry {
    uint32_t keyLow;
    uint32_t keyHigh;
    uint32_t offset; // from the pack's data offset
    uint32_t size;   // low 28 bits the size, bit 31 a flag carried into the image
};
static_assert(sizeof(IPakIndexEntry) == 16);

struct IPakLoadedPackfile {
    char name[64];
    uint32_t dataOffset;
    uint32_t indexOffset;
    uint32_t indexSize;
    uint32_t indexItemCount;
    int32_t handle; // stream-file handle
    int32_t refCount;
    bool used;
};

extern IPakLoadedPackfile s_loadedPackfiles[IPAK_MAX_PACKFILES];

void IPak_LoadImageIndex(void *workBuffer, int size);
void IPak_RemovePackfilesForZone(const char *zoneName);
bool IPak_RemovePackfile(const char *name);
void IPak_InvalidateImages();
IPakLoadedPackfile *IPak_FindPackfile(const char *name);
// A zone that streams images names each pack it reads: the first name opens a record, every
// further one takes another reference. False when all records are in use.
bool IPak_AddPackfile(const char *name, int handle, uint32_t dataOffset, uint32_t indexOffset, uint32_t indexSize,
                      uint32_t indexItemCount);
// The index must be rebuilt: an image record was allocated or a pack removed.
void IPak_MarkAdjacencyStale();
bool IPak_IsAdjacencyStale();
