/*
 * Hands out blocks of a fixed node pool in power-of-two sizes, splitting larger free blocks on
 * demand and merging a freed block with its free buddy. Class k holds free blocks of 2^k nodes in
 * a tree whose links live in the free nodes: node numbers steer the way down, and MT_GetScore puts
 * parents above children. MT_Init must run first, as class and score calculations read tables it
 * fills. Allocation and release change trees, counters and usage tags under MemTreeLock, which the
 * tree helpers expect to be held already.
 */
#include "clientscript/scr_memorytree.h"

#include <cstring>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "universal/com_zero_pages.h"

static MemoryNode s_memTreeNodes[MEMORY_NODE_COUNT];
static uint16_t s_memTreeHead[MEMORY_NODE_BITS + 1];

scrMemTreeGlob_t gScrMemTreeGlob = {s_memTreeNodes, s_memTreeHead, 0, 0, 0, 0, {}, {}, {}};
scrMemTreePub_t gScrMemTreePub = {s_memTreeNodes};
// Indexed by node number and set for the first node of a live block; its inner nodes read 0 just
// like free ones. MT_FreeIndex uses these tags to refuse a wrong number or size, so they are more
// than a reporting aid.
scrMemTreeDebugGlob_t gScrMemTreeDebugGlob;

const char *const mt_type_names[MT_TYPE_COUNT] = {
    "empty",          "thread",     "vector",         "notetrack",       "anim tree",      "small anim tree",
    "external",       "temp",       "surface",        "anim part",       "model part",     "model part map",
    "duplicate parts", "model list", "script parse",  "script string",   "class",          "tag info",
    "animscripted",   "config string", "debugger string", "vehicle",     "generic",
};

namespace {

// Holds the critical section for a scope, so early returns release it too. A copy would leave the
// section a second time.
struct MemTreeLock {
    MemTreeLock() { Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE); }
    ~MemTreeLock() { Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE); }
    MemTreeLock(const MemTreeLock &) = delete;
    MemTreeLock &operator=(const MemTreeLock &) = delete;
};

} // namespace

// Fills three per-byte tables that MT_GetScore and MT_GetSize combine into 16-bit results. For 40
// (binary 101000) numBits is 2, leftBits 3 and logBits 6.
static void MT_InitBits()
{
    for (int i = 0; i < 256; ++i) {
        int bits = 0;
        for (int temp = i; temp; temp >>= 1)
            bits += temp & 1;
        gScrMemTreeGlob.numBits[i] = static_cast<uint8_t>(bits);

        int trailing = 0;
        if (!i) {
            trailing = 8;
        } else {
            while (!((i >> trailing) & 1))
                ++trailing;
        }
        gScrMemTreeGlob.leftBits[i] = static_cast<uint8_t>(trailing);

        int len = 0;
        for (int temp = i; temp; temp >>= 1)
            ++len;
        gScrMemTreeGlob.logBits[i] = static_cast<uint8_t>(len);
    }
}

// Fixed priority of a node in the free trees: with a = 65,536 - node, lowbit(a) + a - popcount(a).
static int MT_GetScore(int num)
{
    // Number 0 would make hi 256, one past the byte tables. Node 32,768 scores 32,768 + 32,768 - 1
    // = 65,535, node 1 scores 1 + 65,535 - 16 = 65,520.
    ASSERT(num > 0 && num < MEMORY_NODE_COUNT);
    const unsigned int a = static_cast<unsigned int>(MEMORY_NODE_COUNT - num);
    const unsigned int lo = a & 0xFF;
    const unsigned int hi = a >> 8;
    const int trailing = lo ? gScrMemTreeGlob.leftBits[lo] : 8 + gScrMemTreeGlob.leftBits[hi];
    return (1 << trailing) + static_cast<int>(a) - gScrMemTreeGlob.numBits[lo] - gScrMemTreeGlob.numBits[hi];
}

// Descends by the bits of newNode while the nodes it meets score higher. mid and width track the
// range of numbers a position covers: the root sends everything right to midpoint 32,768, and
// there a smaller number goes left to 16,384. The halving range bounds the depth. The block must
// not be in the tree yet.
static void MT_AddMemoryNode(int newNode, int size)
{
    MemoryNode *const nodes = gScrMemTreeGlob.nodes;
    uint16_t *pos = &gScrMemTreeGlob.head[size];
    int mid = 0;
    int width = MEMORY_NODE_COUNT;
    const int newScore = MT_GetScore(newNode);

    for (;;) {
        const int node = *pos;
        if (!node) {
            *pos = static_cast<uint16_t>(newNode);
            // Node 0 is in no tree and its links stay 0, so copying it clears the links, which may
            // still hold a former holder's data.
            nodes[newNode] = nodes[0];
            return;
        }
        const int score = MT_GetScore(node);
        ASSERT_MSG(score != newScore, "score != newScore");
        if (score < newScore)
            break;
        width >>= 1;
        if (newNode < mid) {
            pos = &nodes[node].left;
            mid -= width;
        } else {
            pos = &nodes[node].right;
            mid += width;
        }
    }

    // newNode takes the place of a lower-scoring node, which is pushed down by its own number,
    // displacing each child in its way the same way until it lands on an empty link.
    int pushed = *pos;
    int owner = newNode;
    *pos = static_cast<uint16_t>(newNode);
    // newNode inherits both children of the node it replaces; they score below that node and so
    // below newNode.
    nodes[newNode] = nodes[pushed];
    for (;;) {
        width >>= 1;
        uint16_t *link;
        if (pushed < mid) {
            link = &nodes[owner].left;
            mid -= width;
        } else {
            link = &nodes[owner].right;
            mid += width;
        }
        const int child = *link;
        *link = static_cast<uint16_t>(pushed);
        if (!child) {
            nodes[pushed] = nodes[0];
            return;
        }
        // pushed takes over the links of the child it displaces. It stood above that whole subtree
        // before, so parents still outscore their children.
        nodes[pushed] = nodes[child];
        owner = pushed;
        pushed = child;
    }
}

// Removes the node at *pos by promoting the higher-scoring child, level by level.
static void MT_RemoveMemoryNode(uint16_t *pos)
{
    MemoryNode *const nodes = gScrMemTreeGlob.nodes;
    MemoryNode hole = nodes[*pos];
    for (;;) {
        const int left = hole.left;
        const int right = hole.right;
        if (!left && !right) {
            *pos = 0;
            return;
        }
        bool promoteLeft;
        if (!right) {
            promoteLeft = true;
        } else if (!left) {
            promoteLeft = false;
        } else {
            const int prevScore = MT_GetScore(left);
            const int nextScore = MT_GetScore(right);
            ASSERT_MSG(prevScore != nextScore, "prevScore != nextScore");
            promoteLeft = prevScore > nextScore;
        }
        const int child = promoteLeft ? left : right;
        const MemoryNode childRecord = nodes[child];
        *pos = static_cast<uint16_t>(child);
        // The promoted child takes the hole's two links, one of which still names the child
        // itself. pos then points at that link, and the next round overwrites it with a grandchild
        // or 0.
        nodes[child] = hole;
        pos = promoteLeft ? &nodes[child].left : &nodes[child].right;
        hole = childRecord;
    }
}

static void MT_RemoveHeadMemoryNode(int size)
{
    MT_RemoveMemoryNode(&gScrMemTreeGlob.head[size]);
}

// Removes a given free block from the tree of its class; false when it is not there.
static bool MT_RemoveMemoryNodeNum(int nodeNum, int size)
{
    // Takes the same turns as MT_AddMemoryNode, so the two descents have to change together.
    MemoryNode *const nodes = gScrMemTreeGlob.nodes;
    uint16_t *pos = &gScrMemTreeGlob.head[size];
    int mid = 0;
    int width = MEMORY_NODE_COUNT;
    for (;;) {
        const int node = *pos;
        if (!node)
            return false;
        if (node == nodeNum) {
            MT_RemoveMemoryNode(pos);
            return true;
        }
        // A free node never sits below the position whose midpoint it is.
        if (mid == nodeNum)
            return false;
        width >>= 1;
        if (nodeNum < mid) {
            pos = &nodes[node].left;
            mid -= width;
        } else {
            pos = &nodes[node].right;
            mid += width;
        }
    }
}

// Divides nodes 1 to 65,535 into sixteen aligned blocks: node 1 in class 0, nodes 2 and 3 in class
// 1, up to 32,768 to 65,535 in class 15. Class 16 would include node 0, so it starts empty. The
// bit tables come first because adding a node computes its score.
void MT_Init()
{
    MemTreeLock lock;
    MT_InitBits();
    for (int i = 0; i <= MEMORY_NODE_BITS; ++i)
        gScrMemTreeGlob.head[i] = 0;
    gScrMemTreeGlob.nodes[0].left = 0;
    gScrMemTreeGlob.nodes[0].right = 0;
    for (int i = 0; i < MEMORY_NODE_BITS; ++i)
        MT_AddMemoryNode(1 << i, i);
    gScrMemTreeGlob.totalAlloc = 0;
    gScrMemTreeGlob.totalAllocBuckets = 0;
    Com_ZeroPages(gScrMemTreeDebugGlob.mt_usage, sizeof(gScrMemTreeDebugGlob.mt_usage));
    Com_ZeroPages(gScrMemTreeDebugGlob.mt_usage_size, sizeof(gScrMemTreeDebugGlob.mt_usage_size));
}

static int MT_CountSubtree(int node)
{
    if (!node)
        return 0;
    return 1 + MT_CountSubtree(gScrMemTreeGlob.nodes[node].left) + MT_CountSubtree(gScrMemTreeGlob.nodes[node].right);
}

static const char *const kStarLine = "********************************\n";

// Recounts the pool from the usage tags for live blocks and from the trees for free ones, and
// asserts that both agree with the counters. An allocation in between would upset the sums, so the
// lock is held throughout.
void MT_DumpTree()
{
    MemTreeLock lock;
    int typeTotals[MT_TYPE_COUNT] = {};
    int totalAlloc = 0;
    int totalBuckets = 0;

    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
    for (int nodeNum = 0; nodeNum < MEMORY_NODE_COUNT; ++nodeNum) {
        const int type = gScrMemTreeDebugGlob.mt_usage[nodeNum];
        if (!type)
            continue;
        Com_Printf(CON_CHANNEL_SCRIPT, "%s\n", MT_NodeInfoString(nodeNum));
        const int buckets = 1 << gScrMemTreeDebugGlob.mt_usage_size[nodeNum];
        ++totalAlloc;
        totalBuckets += buckets;
        if (type < MT_TYPE_COUNT)
            typeTotals[type] += buckets;
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
    ASSERT(totalAlloc == gScrMemTreeGlob.totalAlloc);
    ASSERT(totalBuckets == gScrMemTreeGlob.totalAllocBuckets);

    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
    for (int i = 0; i <= MEMORY_NODE_BITS; ++i) {
        const int count = MT_CountSubtree(gScrMemTreeGlob.head[i]);
        Com_Printf(CON_CHANNEL_SCRIPT, "%d subtree has %d * %d = %d free buckets\n", i, count, 1 << i, count << i);
        totalBuckets += count << i;
    }
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
    // Live and free nodes together make 65,535, as node 0 belongs to neither.
    ASSERT(totalBuckets == (1 << MEMORY_NODE_BITS) - 1);

    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
    for (int type = 1; type < MT_TYPE_COUNT; ++type)
        Com_Printf(CON_CHANNEL_SCRIPT, "'%s' allocated: %d\n", mt_type_names[type], typeTotals[type]);
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);

    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
    Com_Printf(CON_CHANNEL_SCRIPT, "total memory alloc buckets: %d (%d instances)\n", gScrMemTreeGlob.totalAllocBuckets,
               gScrMemTreeGlob.totalAlloc);
    Com_Printf(CON_CHANNEL_SCRIPT, "total memory free buckets: %d\n",
               ((1 << MEMORY_NODE_BITS) - 1) - gScrMemTreeGlob.totalAllocBuckets);
    // Frees do not reduce these two values, so this is the mean request over past allocations as
    // well as live ones.
    const float avg = gScrMemTreeGlob.totalAllocCount
                          ? static_cast<float>(gScrMemTreeGlob.totalBytesRequested) /
                                static_cast<float>(gScrMemTreeGlob.totalAllocCount)
                          : 0.0f;
    Com_Printf(CON_CHANNEL_SCRIPT, "avg alloc: %f\n", static_cast<double>(avg));
    Com_Printf(CON_CHANNEL_SCRIPT, "%s", kStarLine);
}

const char *MT_NodeInfoString(unsigned int nodeNum)
{
    ASSERT(nodeNum < MEMORY_NODE_COUNT);
    if (nodeNum >= MEMORY_NODE_COUNT)
        return "<FREE>";
    const int type = gScrMemTreeDebugGlob.mt_usage[nodeNum];
    if (!type)
        return "<FREE>";
    return va("%s: '%s' (%d)", type < MT_TYPE_COUNT ? mt_type_names[type] : "?", SL_DebugNodeText(nodeNum),
              gScrMemTreeDebugGlob.mt_usage_size[nodeNum]);
}

// Reports a failed allocation and raises; returns only if the raise does.
static void MT_Error(const char *funcName, int numBytes)
{
    MT_DumpTree();
    Com_Printf(CON_CHANNEL_SCRIPT, "%s: failed memory allocation of %d bytes for script usage\n", funcName, numBytes);
    if (Sys_IsServerThread())
        Scr_TerminalError(0, "failed memory allocation for script usage");
    else
        Com_Error(ERR_DROP, "\x15%s: failed allocation of %d bytes for script usage", funcName, numBytes);
}

// Rounds up to whole nodes, then takes the bit length of that count minus one: 24 bytes is 1 node,
// class 0; 100 bytes is 5 nodes, logBits[4] = 3, a block of 8. The request must be positive
// because the table is read at numBuckets - 1.
int MT_GetSize(int numBytes)
{
    ASSERT(numBytes > 0);
    if (numBytes >= MEMORY_NODE_COUNT) {
        MT_Error("MT_GetSize: max allocation exceeded", numBytes);
        return 0;
    }
    const int numBuckets = (numBytes + MT_NODE_SIZE - 1) / MT_NODE_SIZE;
    // Beyond 256 nodes the high byte is looked up: 6,145 bytes is 257 nodes, 8 + logBits[1] = 9, a
    // block of 512.
    if (numBuckets > 256)
        return 8 + gScrMemTreeGlob.logBits[(numBuckets - 1) >> 8];
    return gScrMemTreeGlob.logBits[numBuckets - 1];
}

// Takes a block from the smallest non-empty class that fits. When none does and the raise in
// MT_Error returns, the result is 0, which callers must treat as no block.
unsigned int MT_AllocIndex(int numBytes, int type)
{
    ASSERT(type > 0 && type < MT_TYPE_COUNT);
    const int size = MT_GetSize(numBytes);
    // The size error may return (a pending script error): hand out nothing rather than a short block.
    if (numBytes >= MEMORY_NODE_COUNT)
        return 0;
    ASSERT(size >= 0 && size <= MEMORY_NODE_BITS);

    unsigned int nodeNum;
    {
        MemTreeLock lock;
        int newSize = size;
        while (newSize <= MEMORY_NODE_BITS && !gScrMemTreeGlob.head[newSize])
            ++newSize;
        if (newSize > MEMORY_NODE_BITS) {
            nodeNum = 0;
        } else {
            nodeNum = gScrMemTreeGlob.head[newSize];
            MT_RemoveHeadMemoryNode(newSize);
            // Each halving keeps the lower half and frees the upper one. Once node 1 is taken from
            // a new pool, another 24-byte request takes node 2 from class 1, puts node 3 into
            // class 0 and returns 2.
            while (newSize != size) {
                --newSize;
                MT_AddMemoryNode(static_cast<int>(nodeNum) + (1 << newSize), newSize);
            }
            gScrMemTreeGlob.totalBytesRequested += numBytes;
            ++gScrMemTreeGlob.totalAlloc;
            ++gScrMemTreeGlob.totalAllocCount;
            gScrMemTreeGlob.totalAllocBuckets += 1 << size;
            ASSERT_MSG(!gScrMemTreeDebugGlob.mt_usage[nodeNum] && !gScrMemTreeDebugGlob.mt_usage_size[nodeNum], "%s",
                       MT_NodeInfoString(nodeNum));
            gScrMemTreeDebugGlob.mt_usage[nodeNum] = static_cast<uint8_t>(type);
            gScrMemTreeDebugGlob.mt_usage_size[nodeNum] = static_cast<uint8_t>(size);
        }
    }
    // Done after the lock is released, since MT_Error takes it again for the dump and then raises.
    if (!nodeNum)
        MT_Error("MT_AllocIndex", numBytes);
    return nodeNum;
}

// numBytes must fall in the class of the original request but need not equal it: a block allocated
// for 100 bytes can be freed with 150, not with 24.
void MT_FreeIndex(unsigned int nodeNum, int numBytes)
{
    ASSERT(nodeNum > 0 && nodeNum < MEMORY_NODE_COUNT);
    if (!nodeNum || nodeNum >= MEMORY_NODE_COUNT)
        return;
    int size = MT_GetSize(numBytes);
    ASSERT(size >= 0 && size <= MEMORY_NODE_BITS);
    const unsigned int lowBit = 1u << size;
    ASSERT_MSG(nodeNum == (nodeNum & ~(lowBit - 1)), "nodeNum == (nodeNum & ~(lowBit - 1))");

    MemTreeLock lock;
    // Misuse would corrupt the free trees: refuse it after reporting.
    ASSERT_MSG(gScrMemTreeDebugGlob.mt_usage[nodeNum], "%s", MT_NodeInfoString(nodeNum));
    ASSERT_MSG(gScrMemTreeDebugGlob.mt_usage_size[nodeNum] == size, "%s", MT_NodeInfoString(nodeNum));
    if (!gScrMemTreeDebugGlob.mt_usage[nodeNum] || gScrMemTreeDebugGlob.mt_usage_size[nodeNum] != size ||
        nodeNum != (nodeNum & ~(lowBit - 1)))
        return;

    --gScrMemTreeGlob.totalAlloc;
    gScrMemTreeGlob.totalAllocBuckets -= 1 << size;
    gScrMemTreeDebugGlob.mt_usage[nodeNum] = 0;
    gScrMemTreeDebugGlob.mt_usage_size[nodeNum] = 0;

    int node = static_cast<int>(nodeNum);
    // A buddy differs from its block in bit `size` alone. Freeing node 3 while node 2 is free
    // removes 3 ^ 1 = 2, clears the bit to give node 2 and tries class 1, where the buddy is node
    // 0. That is in no tree, so merging stops.
    while (size < MEMORY_NODE_BITS && MT_RemoveMemoryNodeNum(node ^ (1 << size), size)) {
        node &= ~(1 << size);
        ++size;
    }
    MT_AddMemoryNode(node, size);
}

void *MT_Alloc(int numBytes, int type)
{
    const unsigned int nodeNum = MT_AllocIndex(numBytes, type);
    return nodeNum ? gScrMemTreeGlob.nodes + nodeNum : nullptr;
}

// Recovers the node number from the pointer difference, so p must be the address MT_Alloc
// returned. Addresses outside the pool are ignored after the assertion.
void MT_Free(void *p, int numBytes)
{
    MemoryNode *const node = static_cast<MemoryNode *>(p);
    ASSERT(node >= gScrMemTreeGlob.nodes && node < gScrMemTreeGlob.nodes + MEMORY_NODE_COUNT);
    if (node < gScrMemTreeGlob.nodes || node >= gScrMemTreeGlob.nodes + MEMORY_NODE_COUNT)
        return;
    MT_FreeIndex(static_cast<unsigned int>(node - gScrMemTreeGlob.nodes), numBytes);
}

// Compares classes and touches no block. From 30 to 48 bytes both need 2 nodes, so it is true; 49
// bytes need class 2, so it is false. Shrinking is true too, but the block keeps its old class,
// which MT_FreeIndex will still ask for.
bool MT_Realloc(int oldNumBytes, int newNumBytes)
{
    return MT_GetSize(oldNumBytes) >= MT_GetSize(newNumBytes);
}

int MT_GetTotalAllocBuckets()
{
    return gScrMemTreeGlob.totalAllocBuckets;
}

void TRACK_scr_memorytree()
{
    track_static_alloc(&gScrMemTreeGlob, sizeof(gScrMemTreeGlob), "gScrMemTreeGlob", TRACK_SCRIPT);
    track_static_alloc(&gScrMemTreePub, sizeof(gScrMemTreePub), "gScrMemTreePub", TRACK_SCRIPT);
    track_static_alloc(s_memTreeNodes, sizeof(s_memTreeNodes), "gScrMemTreeServerNodes", TRACK_SCRIPT);
    track_static_alloc(s_memTreeHead, sizeof(s_memTreeHead), "gScrMemTreeServerHead", TRACK_SCRIPT);
    track_static_alloc(const_cast<char **>(mt_type_names), sizeof(mt_type_names), "mt_type_names", TRACK_SCRIPT);
}
