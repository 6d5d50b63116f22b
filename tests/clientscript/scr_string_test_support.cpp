/*
 * Snapshots the script memory tree and string globals before a test and writes them back
 * afterwards, so allocations made in a test don't leak into the next. The counting helpers walk
 * the live free trees, so they are meaningful only between SetUp and TearDown.
 */
#include "clientscript/scr_string_test_support.h"

#include <cstring>
#include <vector>

#include "support/engine_test_env.h"
#include "qcommon/com_error.h"

struct ScriptStringTest::Saved {
    std::vector<MemoryNode> nodes;
    uint16_t head[MEMORY_NODE_BITS + 1];
    scrMemTreeGlob_t memTree;
    scrMemTreeDebugGlob_t memTreeDebug;
    scrStringGlob_t strings;
    scrStringDebugGlob_t *debugPtr;
    scrStringDebugGlob_t debug;
};

ScriptStringTest::ScriptStringTest(bool freshPool) : m_freshPool(freshPool) {}
ScriptStringTest::~ScriptStringTest() = default;

void ScriptStringTest::SetUp()
{
    CmdTest_Init();
    m_saved = std::make_unique<Saved>();
    Saved &s = *m_saved;
    s.nodes.assign(gScrMemTreeGlob.nodes, gScrMemTreeGlob.nodes + MEMORY_NODE_COUNT);
    std::memcpy(s.head, gScrMemTreeGlob.head, sizeof(s.head));
    s.memTree = gScrMemTreeGlob;
    s.memTreeDebug = gScrMemTreeDebugGlob;
    s.strings = gScrStringGlob;
    s.debugPtr = gScrStringDebugGlob;
    if (s.debugPtr)
        s.debug = *s.debugPtr;
    // Cleared only after the snapshot, so TearDown brings back the earlier flag along with the
    // pool that SL_Init is about to rebuild.
    if (m_freshPool)
        gScrStringGlob.inited = false;
    if (!gScrStringGlob.inited)
        SL_Init();
}

void ScriptStringTest::TearDown()
{
    Saved &s = *m_saved;
    std::memcpy(gScrMemTreeGlob.nodes, s.nodes.data(), sizeof(MemoryNode) * MEMORY_NODE_COUNT);
    std::memcpy(gScrMemTreeGlob.head, s.head, sizeof(s.head));
    gScrMemTreeGlob = s.memTree;
    gScrMemTreeDebugGlob = s.memTreeDebug;
    gScrStringGlob = s.strings;
    gScrStringDebugGlob = s.debugPtr;
    // Contents go back through the saved pointer, which may be null; in that case SetUp copied
    // nothing.
    if (s.debugPtr)
        *s.debugPtr = s.debug;
    m_saved.reset();
}

static int CountTree(int node)
{
    // Index 0 marks an empty link and ends the recursion.
    if (!node)
        return 0;
    return 1 + CountTree(gScrMemTreeGlob.nodes[node].left) + CountTree(gScrMemTreeGlob.nodes[node].right);
}

int ScriptStringTest::FreeBlocksOfClass(int size)
{
    return CountTree(gScrMemTreeGlob.head[size]);
}

int ScriptStringTest::FreeNodes()
{
    int total = 0;
    // A block of class n spans 2^n nodes: three free blocks of class 2 add 3 << 2 = 12.
    for (int size = 0; size <= MEMORY_NODE_BITS; ++size)
        total += FreeBlocksOfClass(size) << size;
    return total;
}

std::string ScriptStringTest::TakeError(bool raised)
{
    // The message is copied into a string before recovery runs, and recovery runs even when
    // nothing was raised.
    std::string text = raised ? Com_GetErrorMessage() : "";
    CmdTest_RecoverFromError();
    return text;
}
