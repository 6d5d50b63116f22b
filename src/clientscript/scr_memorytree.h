#pragma once
// The script memory tree: a buddy allocator over one static pool of 65,536 nodes of 24 bytes,
// shared by both script instances. A block is named by the 16-bit number of its first node so
// holders keep 16-bit handles; node 0 is never handed out (handle 0 = no block).
#include <cstdint>

enum : int {
    MT_NODE_SIZE = 24,
    MEMORY_NODE_BITS = 16,
    MEMORY_NODE_COUNT = 1 << MEMORY_NODE_BITS,
    MT_SIZE_MAX = MEMORY_NODE_COUNT * MT_NODE_SIZE,
    MT_TYPE_COUNT = 23,
};

// Memory types passed by every allocation (0 marks a free node).
enum : uint8_t {
    MT_TYPE_EMPTY = 0,
    MT_TYPE_THREAD = 1,
    MT_TYPE_VECTOR = 2,
    MT_TYPE_NOTETRACK = 3,
    MT_TYPE_ANIM_TREE = 4,
    MT_TYPE_SMALL_ANIM_TREE = 5,
    MT_TYPE_EXTERNAL = 6,
    MT_TYPE_TEMP = 7,
    MT_TYPE_SURFACE = 8,
    MT_TYPE_ANIM_PART = 9,
    MT_TYPE_MODEL_PART = 10,
    MT_TYPE_MODEL_PART_MAP = 11,
    MT_TYPE_DUPLICATE_PARTS = 12,
    MT_TYPE_MODEL_LIST = 13,
    MT_TYPE_SCRIPT_PARSE = 14,
    MT_TYPE_SCRIPT_STRING = 15,
    MT_TYPE_CLASS = 16,
    MT_TYPE_TAG_INFO = 17,
    MT_TYPE_ANIMSCRIPTED = 18,
    MT_TYPE_CONFIG_STRING = 19,
    MT_TYPE_DEBUGGER_STRING = 20,
    MT_TYPE_VEHICLE = 21,
    MT_TYPE_GENERIC = 22,
};

// While a node heads a free block its first two words link the free tree of its size class;
// otherwise all 24 bytes belong to the holder.
struct alignas(4) MemoryNode {
    uint16_t left;
    uint16_t right;
    uint8_t padding[20];
};
static_assert(sizeof(MemoryNode) == MT_NODE_SIZE);

struct scrMemTreeGlob_t {
    MemoryNode *nodes;  // MEMORY_NODE_COUNT nodes
    uint16_t *head;     // MEMORY_NODE_BITS + 1 free-tree roots, one per size class
    int totalAlloc;        // live allocations
    int totalAllocBuckets; // nodes in live allocations
    int64_t totalBytesRequested;
    int64_t totalAllocCount;
    uint8_t numBits[256];  // population count
    uint8_t leftBits[256]; // trailing zero bits (8 for 0)
    uint8_t logBits[256];  // bit length
};

struct scrMemTreePub_t {
    MemoryNode *mt_buffer;
};

struct scrMemTreeDebugGlob_t {
    uint8_t mt_usage[MEMORY_NODE_COUNT];      // memory type of the block headed by the node
    uint8_t mt_usage_size[MEMORY_NODE_COUNT]; // its size class
};

extern scrMemTreeGlob_t gScrMemTreeGlob;
extern scrMemTreePub_t gScrMemTreePub;
extern scrMemTreeDebugGlob_t gScrMemTreeDebugGlob;
extern const char *const mt_type_names[MT_TYPE_COUNT];

// Empties the pool; run once by the string list's initialisation.
void MT_Init();
// Size class of a request (smallest k with 2^k nodes holding numBytes). Raises for 65,536 bytes or more.
int MT_GetSize(int numBytes);
unsigned int MT_AllocIndex(int numBytes, int type);
void MT_FreeIndex(unsigned int nodeNum, int numBytes);
void *MT_Alloc(int numBytes, int type);
void MT_Free(void *p, int numBytes);
// True when a block allocated for oldNumBytes can hold newNumBytes in place.
bool MT_Realloc(int oldNumBytes, int newNumBytes);
int MT_GetTotalAllocBuckets();
// The usage report on the script channel ("stringUsage").
void MT_DumpTree();
// "type: 'preview' (class)" of a live block, "<FREE>" otherwise.
const char *MT_NodeInfoString(unsigned int nodeNum);

void TRACK_scr_memorytree();
