#pragma once
// The zone heap, virtual memory and interned strings.
#include <cstddef>
#include <cstdint>

// Every zone block carries a memory-tracking header of this many bytes in front of it.
enum : int {
    ZONE_HEADER_SIZE = 164,
    // Bytes memory tracking counts on top of the requested size of a zone block.
    ZONE_TRACK_OVERHEAD = 72,
    // Requests up to this size are placed top-down in the address space, larger ones bottom-up.
    VIRTUAL_TOP_DOWN_LIMIT = 131072,
};

void *Z_Malloc(int size, const char *name, int type);
void *Z_MallocNoZero(int size, const char *name, int type);
void Z_Free(void *ptr, int type);

// A reservation as the virtual-memory layer remembers it (POSIX needs the length to release it);
// the name is the caller's, which outlives the reservation. The memory benchmark reads the table
// to name the owners of a running server's memory.
struct VirtualReservation {
    uintptr_t base;
    size_t size;
    const char *name;
};

void *Z_VirtualReserve(int size, const char *name);
bool Z_VirtualCommit(int size, void *address);
void Z_VirtualCommitOrDie(void *address, int size);
// The user hunks' form; the extra argument is not used.
void Z_VirtualCommitOrDieUser(void *address, int size, int unused);
void Z_VirtualDecommit(void *address, int size);
void Z_VirtualFree(void *address);
void *Z_TryVirtualAlloc(int size, const char *name, int type);
void *Z_VirtualAlloc(int size, const char *name, int type);
// Whether a reservation of this size is placed top-down.
bool Z_VirtualIsTopDown(int size);

const char *CopyString(const char *in);
void FreeString(const char *str);
void ReplaceString(const char **ptr, const char *in);

// zlib's allocation hooks (category 12, "misc").
extern "C" void *zcalloc(void *opaque, unsigned items, unsigned size);
extern "C" void zcfree(void *opaque, void *ptr);
// Every zlib stream of the program takes its memory through the hooks above; set before the
// stream's init call.
template <class ZStream> inline void Z_UseZoneForZlib(ZStream *stream)
{
    stream->zalloc = zcalloc;
    stream->zfree = zcfree;
}
