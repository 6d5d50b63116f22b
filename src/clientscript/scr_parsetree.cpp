/*
 * Builds parse-tree nodes as word arrays in two kinds of storage. Compile nodes go through
 * MakeNode into an instance's hunk arena, which must be created first and which releases its nodes
 * together when it is shut down. Debugger nodes go through AllocDebugWords, one heap block each,
 * pushed on the front of a single chain shared by the instances. A caller notes the chain head
 * before a compile and later frees back to it. The list helpers link cells made by the same
 * creators.
 */
#include "clientscript/scr_parsetree.h"

#include <cstring>
#include <initializer_list>

#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"

// Non-null exactly while the instance's arena exists; Scr_HasAllocNode relies on this.
static HunkUser *g_allocNodeUser[SCRIPT_INSTANCE_MAX];
// Every debugger node: the link word in front of each points at the next one.
static uint32_t *g_debugExprHead;

void Scr_InitAllocNode(scriptInstance_t inst)
{
    ASSERT_MSG(!g_allocNodeUser[inst], "(!g_allocNodeUser[inst])");
    g_allocNodeUser[inst] =
        Hunk_UserCreate(SCR_ALLOC_NODE_SIZE, HU_SCHEME_DEFAULT, 0, nullptr, "Scr_InitAllocNode", TRACK_SCRIPT);
}

void Scr_ShutdownAllocNode(scriptInstance_t inst)
{
    if (!g_allocNodeUser[inst])
        return;
    Hunk_UserDestroy(g_allocNodeUser[inst]);
    // Cleared so that the next Scr_InitAllocNode passes its assertion and a second shutdown does
    // nothing.
    g_allocNodeUser[inst] = nullptr;
}

bool Scr_HasAllocNode(scriptInstance_t inst)
{
    return g_allocNodeUser[inst] != nullptr;
}

// Takes a count of words, not bytes: node3 asks for 4 words (kind plus three), so 16 bytes.
static ScrNode AllocWords(scriptInstance_t inst, int count)
{
    ASSERT(g_allocNodeUser[inst]);
    return static_cast<ScrNode>(Hunk_UserAlloc(g_allocNodeUser[inst], 4 * count, 4, "Scr_AllocNode"));
}

static ScrNode MakeNode(scriptInstance_t inst, std::initializer_list<uint32_t> words)
{
    ScrNode node = AllocWords(inst, static_cast<int>(words.size()));
    int i = 0;
    for (uint32_t w : words)
        node[i++] = w;
    return node;
}

ScrNode node0(scriptInstance_t inst, uint32_t kind)
{
    return MakeNode(inst, {kind});
}
ScrNode node1(scriptInstance_t inst, uint32_t kind, uint32_t w1)
{
    return MakeNode(inst, {kind, w1});
}
ScrNode node2(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2)
{
    return MakeNode(inst, {kind, w1, w2});
}
ScrNode node3(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return MakeNode(inst, {kind, w1, w2, w3});
}
ScrNode node4(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    return MakeNode(inst, {kind, w1, w2, w3, w4});
}
ScrNode node5(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5)
{
    return MakeNode(inst, {kind, w1, w2, w3, w4, w5});
}
ScrNode node6(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
              uint32_t w6)
{
    return MakeNode(inst, {kind, w1, w2, w3, w4, w5, w6});
}
ScrNode node7(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
              uint32_t w6, uint32_t w7)
{
    return MakeNode(inst, {kind, w1, w2, w3, w4, w5, w6, w7});
}
ScrNode node8(scriptInstance_t inst, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4, uint32_t w5,
              uint32_t w6, uint32_t w7, uint32_t w8)
{
    return MakeNode(inst, {kind, w1, w2, w3, w4, w5, w6, w7, w8});
}

// Word 0 is the node itself, so this must not be passed to code that switches on a kind.
ScrNode node_pair(scriptInstance_t inst, uint32_t node, uint32_t pos)
{
    return MakeNode(inst, {node, pos});
}

ScrNode linked_list_end(scriptInstance_t inst, uint32_t item)
{
    ScrNode cell = MakeNode(inst, {item, 0});
    return MakeNode(inst, {Scr_NodeWord(cell), Scr_NodeWord(cell)});
}

// Constant time, because list[1] holds the last cell. The old last cell must be linked to the new
// one before list[1] moves on, or the chain would break there.
ScrNode append_node(scriptInstance_t inst, ScrNode list, uint32_t item)
{
    ScrNode cell = MakeNode(inst, {item, 0});
    Scr_WordNode(list[1])[1] = Scr_NodeWord(cell);
    list[1] = Scr_NodeWord(cell);
    return list;
}

ScrNode prepend_node(scriptInstance_t inst, ScrNode pair, ScrNode holder)
{
    // The old head becomes the new cell's next word; a holder of 0 therefore gives a cell that
    // ends the list.
    holder[0] = Scr_NodeWord(MakeNode(inst, {Scr_NodeWord(pair), holder[0]}));
    return holder;
}

// Counts cells from the holder's first one, 0 for an empty holder. On an appended list it would
// count the dummy too: one appended item gives 2.
int list_count(ScrNode holder)
{
    int count = 0;
    for (ScrNode cell = Scr_WordNode(holder[0]); cell; cell = Scr_WordNode(cell[1]))
        ++count;
    return count;
}

// Debugger nodes

static const char *const s_debugNodeLabels[5] = {"debugger_node0", "debugger_node1", "debugger_node2",
                                                 "debugger_node3", "debugger_node4"};

// Returns the address after the link word, so a node's link sits at node[-1] while the chain
// itself points at block starts.
static uint32_t *AllocDebugWords(int count, const char *label)
{
    uint32_t *block = static_cast<uint32_t *>(Z_Malloc(4 * (count + 1), label, TRACK_SCRIPT_DEBUG));
    block[0] = Scr_NodeWord(g_debugExprHead);
    g_debugExprHead = block;
    return block + 1;
}

static ScrNode MakeDebugNode(std::initializer_list<uint32_t> words)
{
    // The kind is not counted, so the label index runs from 0 to 4 for the five creators below.
    const int values = static_cast<int>(words.size()) - 1;
    ScrNode node = AllocDebugWords(static_cast<int>(words.size()), s_debugNodeLabels[values]);
    int i = 0;
    for (uint32_t w : words)
        node[i++] = w;
    return node;
}

ScrNode debugger_node0(uint32_t kind)
{
    return MakeDebugNode({kind});
}
ScrNode debugger_node1(uint32_t kind, uint32_t w1)
{
    return MakeDebugNode({kind, w1});
}
ScrNode debugger_node2(uint32_t kind, uint32_t w1, uint32_t w2)
{
    return MakeDebugNode({kind, w1, w2});
}
ScrNode debugger_node3(uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return MakeDebugNode({kind, w1, w2, w3});
}
ScrNode debugger_node4(uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    return MakeDebugNode({kind, w1, w2, w3, w4});
}

// The list is walked from value words: p[0] is the value, p[1] the next value word or 0. These
// pointers lie inside the node, so they can't be handed to the freeing code; the block is released
// through the global chain.
void debugger_prepend(scriptInstance_t, uint32_t value, uint32_t **list)
{
    ScrNode node = debugger_node2(0, value, Scr_NodeWord(*list));
    *list = &node[1];
}

ScrNode debugger_buffer(uint32_t kind, const void *data, int size, int alignment)
{
    ASSERT_MSG((alignment & (alignment - 1)) == 0, "IsPowerOf2( alignment )");
    // Room for 12 bytes of link, kind and pointer, up to alignment - 1 bytes of padding, and the
    // data, rounded up to words. The link word is taken off because AllocDebugWords adds it. Size
    // 5 at alignment 16: 35 / 4 = 8 words, 32 bytes, just the worst case of 12 + 15 + 5.
    uint32_t *block = AllocDebugWords((size + alignment + 11 + 3) / 4 - 1, "debugger_buffer");
    const uintptr_t start = reinterpret_cast<uintptr_t>(block + 2);
    // Rounds up to the alignment, which works only for a power of two: 0x100C at 16 becomes
    // 0x1010.
    char *copy = reinterpret_cast<char *>((start + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
    std::memcpy(copy, data, size);
    block[0] = kind;
    block[1] = Scr_NodeWord(copy);
    return block;
}

ScrNode debugger_string(uint32_t kind, const char *text)
{
    // The length includes the terminator; with alignment 1 the copy starts right after the header.
    return debugger_buffer(kind, text, static_cast<int>(std::strlen(text)) + 1, 1);
}

uint32_t *Scr_GetDebugNodeHead()
{
    return g_debugExprHead;
}

void Scr_SetDebugNodeHead(uint32_t *head)
{
    g_debugExprHead = head;
}

// Takes block starts, as Scr_GetDebugNodeHead returns them, not node pointers. A null `until`
// frees to the end of the chain. The global head is left alone, so a caller that frees from it
// must reset it with Scr_SetDebugNodeHead, or the next node would link to freed memory.
void Scr_FreeDebugNodesUntil(uint32_t *head, uint32_t *until)
{
    while (head && head != until) {
        // Read before Z_Free, since the link lives in the block being freed.
        uint32_t *next = reinterpret_cast<uint32_t *>(static_cast<uintptr_t>(head[0]));
        Z_Free(head, TRACK_SCRIPT_DEBUG);
        head = next;
    }
}
