/*
 * Hands out canonical string ids and temporary script memory from fixed static buffers, and gives
 * empty answers to the animation, checksum and report calls. Both stores grow by moving a position
 * forward. The temporary one can be wound back, while canonical entries stay for good.
 */
#include "clientscript/scr_services_scrval.h"

#include <cstring>

#include "clientscript/scr_variable.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/q_shared.h"

// Canonical strings: ids in first-come order from 1, texts compared case-sensitively.
namespace {
enum : int {
    CANONICAL_STRING_TABLE_SIZE = 13500,
    CANONICAL_TEXT_POOL_SIZE = 1 << 18,
};
const char *s_canonicalStringTable[CANONICAL_STRING_TABLE_SIZE];
// Starts at 1 so that id 0 never names a string; slot 0 stays null.
unsigned int s_canonicalStringTableCount = 1;
char s_canonicalTextPool[CANONICAL_TEXT_POOL_SIZE];
int s_canonicalTextPoolUsed;
} // namespace

// A linear search returns the existing id for a known text, and keepText then has no effect. For a
// new text, keepText stores the caller's pointer itself, so that text must stay in place and
// unchanged.
unsigned int Scr_GetCanonicalStringIndex(const char *str, bool keepText)
{
    for (unsigned int id = 1; id < s_canonicalStringTableCount; ++id) {
        if (!strcmp(s_canonicalStringTable[id], str))
            return id;
    }
    // The highest id handed out is 13498; at a count of 13499 a new text is refused.
    if (s_canonicalStringTableCount >= CANONICAL_STRING_TABLE_SIZE - 1)
        Com_Error(ERR_FATAL, "Exceeded canonical string table limits\n");
    const char *text = str;
    if (!keepText) {
        // The terminator counts too: "abc" takes 4 bytes of the pool.
        const int len = static_cast<int>(strlen(str)) + 1;
        if (s_canonicalTextPoolUsed + len > CANONICAL_TEXT_POOL_SIZE)
            Com_Error(ERR_FATAL, "Exceeded canonical string table limits\n");
        char *copy = s_canonicalTextPool + s_canonicalTextPoolUsed;
        std::memcpy(copy, str, len);
        s_canonicalTextPoolUsed += len;
        text = copy;
    }
    s_canonicalStringTable[s_canonicalStringTableCount] = text;
    return s_canonicalStringTableCount++;
}

const char *Scr_GetCanonicalString(unsigned int canonId)
{
    ASSERT(canonId && canonId < s_canonicalStringTableCount);
    return s_canonicalStringTable[canonId];
}

// The temporary memory of the thread that loads scripts.
namespace {
enum : int {
    TEMP_MEMORY_SIZE = 65536,
};
char s_tempMemory[TEMP_MEMORY_SIZE];
int s_tempMemoryPos;
} // namespace

// Blocks lie end to end without rounding or clearing: after a first block of 10 bytes the next
// starts at offset 10.
void *TempMalloc(int size)
{
    ASSERT(size >= 0);
    if (s_tempMemoryPos + size > TEMP_MEMORY_SIZE)
        Com_Error(ERR_DROP, "Hunk_UserAlloc: out of temporary script memory");
    char *p = s_tempMemory + s_tempMemoryPos;
    s_tempMemoryPos += size;
    return p;
}

// Gives up every block from pos onward at once; later allocations overwrite them.
void TempMemorySetPos(char *pos)
{
    ASSERT(pos >= s_tempMemory && pos <= s_tempMemory + s_tempMemoryPos);
    s_tempMemoryPos = static_cast<int>(pos - s_tempMemory);
}

// No animation tree is built before scripts load.
XAnim_s *Scr_GetAnims(scriptInstance_t, unsigned int)
{
    return nullptr;
}

unsigned int Scr_GetLoadChecksum(scriptInstance_t)
{
    return 0;
}

void Scr_Deadcode_f()
{
}

void Scr_FindCycles_f()
{
}

void Scr_CheckLeaks(scriptInstance_t inst)
{
    // Only the pointer is cleared; the record it named is not freed here.
    gScrVarDebugPub[inst] = nullptr;
}
