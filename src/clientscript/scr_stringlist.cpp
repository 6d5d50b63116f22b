/*
 * Keeps one shared copy of each script string in the script memory pool and uses its node index as
 * the handle. Chains in the hash table are rings: each starts at the entry its hash names and
 * continues in entries taken from a free list anchored at entry 0. Lookups, inserts and frees run
 * under CRITSECT_SCRIPT_STRING, while counts and user bits change atomically in the record's first
 * word. A string is freed when its last reference goes. SL_Init must run before strings are made;
 * SL_Shutdown and then SL_ShutdownSystem end the list and report leaks.
 */
#include "clientscript/scr_stringlist.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "clientscript/scr_vardebug.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "universal/com_zero_pages.h"

scrStringGlob_t gScrStringGlob;
scrStringDebugGlob_t *gScrStringDebugGlob;
static scrStringDebugGlob_t s_scrStringDebugGlobBuf;
// Set once the list has shut down: the quit's last step then reports the leaks.
static bool s_reportLeaksAtExit;

namespace {

// Holds the lock for a scope, so each early return releases it. Copying is barred because a copy
// would leave the section a second time.
struct StringListLock {
    StringListLock() { Sys_EnterCriticalSection(CRITSECT_SCRIPT_STRING); }
    ~StringListLock() { Sys_LeaveCriticalSection(CRITSECT_SCRIPT_STRING); }
    StringListLock(const StringListLock &) = delete;
    StringListLock &operator=(const StringListLock &) = delete;
};

constexpr unsigned int kHashPrime = SL_HASH_TABLE_SIZE - 1; // 49,151: entry 0 is never a home

} // namespace

// Folds only the ASCII letters, so the result does not depend on the locale and other bytes stay
// as they are.
static inline int SL_ToLower(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Views the start of a record as one atomic word: the low 16 bits count the references and bits 16
// to 23 hold the users. Changing both in one exchange keeps a user bit and its reference in step.
static inline std::atomic_ref<uint32_t> SL_Word(RefString *ref)
{
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t *>(ref));
}

// The link and the status share one word, so each is read through its mask.
static inline unsigned int SL_NextOf(const HashEntry &entry)
{
    return entry.status_next & HASH_NEXT_MASK;
}

static inline unsigned int SL_StatusOf(const HashEntry &entry)
{
    return entry.status_next & HASH_STAT_MASK;
}

static inline void SL_SetNext(HashEntry &entry, unsigned int next)
{
    // The status survives. The new link is combined unmasked, so it must be a plain table index.
    entry.status_next = (entry.status_next & HASH_STAT_MASK) | next;
}

// Mirrors a reference change in the debug record.
static void SL_DebugRefChange(unsigned int stringValue, int delta)
{
    scrStringDebugGlob_t *debug = gScrStringDebugGlob;
    // The record exists only from SL_Init until SL_ShutdownSystem; changes outside that span are
    // not mirrored.
    if (!debug)
        return;
    // fetch_add returns the value before the change, so delta is added again to get the new count.
    const int count = std::atomic_ref<int>(debug->refCount[stringValue]).fetch_add(delta) + delta;
    std::atomic_ref<int>(debug->totalRefCount).fetch_add(delta);
    ASSERT_MSG(count >= 0, "(gScrStringDebugGlob->refCount[stringValue] >= 0) = %d", count);
}

// A handle counts nodes from the start of the pool, and 0 means no string, which is why callers
// that accept 0 test for it first.
RefString *GetRefString(unsigned int stringValue)
{
    ASSERT(stringValue);
    ASSERT(stringValue * MT_NODE_SIZE < MT_SIZE_MAX);
    // The mask keeps the index inside the pool even where the asserts are compiled out.
    return reinterpret_cast<RefString *>(gScrMemTreePub.mt_buffer + (stringValue & (MEMORY_NODE_COUNT - 1)));
}

// The pointer leads into the pool itself, so it is good only while the string holds a reference.
const char *SL_ConvertToString(unsigned int stringValue)
{
    if (!stringValue)
        return nullptr;
    return GetRefString(stringValue)->str;
}

const char *SL_DebugConvertToString(unsigned int stringValue)
{
    if (!stringValue)
        return "(NULL)";
    return GetRefString(stringValue)->str;
}

// Gets the length without the terminator from the one stored byte, which holds only the low 8 bits
// of the size with terminator.
int SL_GetStringLen(unsigned int stringValue)
{
    const RefString *ref = GetRefString(stringValue);
    // The terminator can only sit at this offset or a multiple of 256 beyond it. A text of 299
    // characters has size 300 and stores 44: offset 43 is not zero, offset 299 is, so the result
    // is 299. A size of 256 stores 0, and the mask turns that into offset 255.
    int len = (ref->byteLen - 1) & 0xFF;
    while (ref->str[len])
        len += 256;
    return len;
}

// Gives the home entry for a text, from 1 to 49,151. The length counts the terminator, so each
// caller must pass it the same way or equal texts land in different chains.
unsigned int SL_HashString(int len, const char *str)
{
    // Long strings hash by length alone: sizes 300 to 303 all give 75 + 1 = 76 and share a chain,
    // where the full comparison tells them apart.
    if (len >= 256)
        return (static_cast<unsigned int>(len) >> 2) % kHashPrime + 1;
    uint32_t hash = 0;
    // Each byte is widened with its sign, so the result is the same whether or not char is signed
    // on the platform. "ab" with its terminator gives 97, 3105 and 96255, and the remainder 47104
    // makes entry 47105.
    for (int i = 0; i < len; ++i)
        hash = hash * 31 + static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(str[i])));
    return hash % kHashPrime + 1;
}

unsigned int SL_GetHash(const char *str, int len)
{
    return SL_HashString(len, str);
}

// Whether the string of a handle is exactly (str, len).
static bool SL_StringMatches(unsigned int stringValue, const char *str, int len)
{
    const RefString *ref = GetRefString(stringValue);
    // A cheap first test that can only rule out: sizes 44 and 300 store the same byte, so the
    // comparison below decides. That one includes the terminator, so a longer string with the same
    // beginning does not match.
    if (ref->byteLen != static_cast<uint8_t>(len))
        return false;
    // A block never reaches past the pool, so a candidate that would is shorter.
    const char *poolEnd = reinterpret_cast<const char *>(gScrMemTreePub.mt_buffer + MEMORY_NODE_COUNT);
    if (len > poolEnd - ref->str)
        return false;
    return !std::memcmp(ref->str, str, static_cast<size_t>(len));
}

// Looks a text up without creating it and returns 0 if it is not there. No reference is added, so
// the handle is good only while somebody else holds one.
unsigned int SL_FindStringOfSize(const char *str, int len)
{
    ASSERT(str);
    if (!str)
        return 0;
    const unsigned int hash = SL_HashString(len, str);
    StringListLock lock;
    const HashEntry *table = gScrStringGlob.hashTable;
    // An entry may be occupied and still be no head: it then belongs to another chain, and no
    // string with this hash exists.
    if (SL_StatusOf(table[hash]) != HASH_STAT_HEAD)
        return 0;
    if (SL_StringMatches(table[hash].u.str, str, len))
        return table[hash].u.str;
    // The last member links back to the home entry, so returning there ends the search.
    for (unsigned int index = SL_NextOf(table[hash]); index != hash; index = SL_NextOf(table[index])) {
        ASSERT(SL_StatusOf(table[index]) == HASH_STAT_MOVABLE);
        if (SL_StringMatches(table[index].u.str, str, len))
            return table[index].u.str;
    }
    return 0;
}

unsigned int SL_FindString(const char *str)
{
    ASSERT(str);
    if (!str)
        return 0;
    return SL_FindStringOfSize(str, static_cast<int>(std::strlen(str)) + 1);
}

bool SL_IsLiveString(unsigned int stringValue)
{
    // Takes any number, unlike GetRefString, so the range and the pool are checked before memory
    // is touched. After SL_Shutdown no handle counts as live.
    if (!stringValue || stringValue >= MEMORY_NODE_COUNT || !gScrMemTreePub.mt_buffer || !gScrStringGlob.inited)
        return false;
    // The text of the block the handle names, bounded by the pool, must be found under that handle.
    const char *str = GetRefString(stringValue)->str;
    const char *poolEnd = reinterpret_cast<const char *>(gScrMemTreePub.mt_buffer + MEMORY_NODE_COUNT);
    const void *end = std::memchr(str, 0, static_cast<size_t>(poolEnd - str));
    if (!end)
        return false;
    const int len = static_cast<int>(static_cast<const char *>(end) - str) + 1;
    // Bytes inside another string's block, or left over from a freed one, are either not in the
    // table or found under a different handle, so both cases give false.
    return len <= SL_MAX_STRING_LEN && SL_FindStringOfSize(str, len) == stringValue;
}

unsigned int SL_FindLowercaseString(const char *str)
{
    ASSERT(str);
    if (!str)
        return 0;
    char lower[SL_MAX_STRING_LEN];
    const int len = static_cast<int>(std::strlen(str)) + 1;
    // A text that does not fit the buffer with its terminator gives 0, the same answer as one that
    // is not found.
    if (len > SL_MAX_STRING_LEN)
        return 0;
    for (int i = 0; i < len; ++i)
        lower[i] = static_cast<char>(SL_ToLower(static_cast<unsigned char>(str[i])));
    return SL_FindStringOfSize(lower, len);
}

bool SL_IsLowercaseString(unsigned int stringValue)
{
    // The handle must not be 0, since the length is read from its record.
    const char *str = SL_ConvertToString(stringValue);
    const int len = SL_GetStringLen(stringValue);
    for (int i = 0; i < len; ++i) {
        const int c = static_cast<unsigned char>(str[i]);
        if (SL_ToLower(c) != c)
            return false;
    }
    return true;
}

unsigned int SL_GetUser(unsigned int stringValue)
{
    return GetRefString(stringValue)->user;
}

void SL_CheckExists(unsigned int stringValue)
{
    // Without the debug record there is nothing to check against, so the call does nothing.
    if (gScrStringDebugGlob)
        ASSERT(gScrStringDebugGlob->refCount[stringValue]);
}

// Previews a node that may hold something other than a string, so each byte is checked before the
// text is handed out.
const char *SL_DebugNodeText(unsigned int nodeNum)
{
    if (!nodeNum)
        return "<NULL>";
    if (nodeNum >= MEMORY_NODE_COUNT)
        return "<BINARY>";
    const RefString *ref = reinterpret_cast<const RefString *>(gScrMemTreePub.mt_buffer + nodeNum);
    const int last = (ref->byteLen - 1) & 0xFF;
    const char *poolEnd = reinterpret_cast<const char *>(gScrMemTreePub.mt_buffer + MEMORY_NODE_COUNT);
    // The bounds test must come before the read. Only the first possible terminator position is
    // tried, so a string whose size with terminator exceeds 256 also shows as "<BINARY>".
    if (last >= poolEnd - ref->str || ref->str[last])
        return "<BINARY>";
    for (int i = 0; i < last; ++i) {
        const unsigned char c = static_cast<unsigned char>(ref->str[i]);
        // Allows printable ASCII only, 0x20 to 0x7E.
        if (c < 0x20 || c >= 0x7F)
            return "<BINARY>";
    }
    return ref->str;
}

// Reference and user changes: interlocked on the record's first word, no lock.

// One more reference, with the user bits (none for a plain reference) in the same step. A user
// that holds its reference already adds nothing, and a count at its limit stays there.
static void SL_AddRef(unsigned int stringValue, uint32_t userBits)
{
    RefString *ref = GetRefString(stringValue);
    std::atomic_ref<uint32_t> word = SL_Word(ref);
    uint32_t old = word.load();
    for (;;) {
        // With no user bits this test never holds, so a plain reference is always counted.
        if (old & userBits)
            return;
        ASSERT_MSG((old & 0xFFFF) < 0xFFFF, "refCount of '%s' would overflow", ref->str);
        if ((old & 0xFFFF) == 0xFFFF)
            return;
        // A failed exchange loads the current word into old, so the tests above run again on fresh
        // values. The + 1 cannot carry into the user bits because a full count was ruled out.
        if (word.compare_exchange_weak(old, (old | userBits) + 1))
            break;
    }
    SL_DebugRefChange(stringValue, 1);
}

void SL_AddRefToString(unsigned int stringValue)
{
    SL_AddRef(stringValue, 0);
}

void SL_AddUser(unsigned int stringValue, unsigned int user)
{
    ASSERT(user < 0x100);
    // Shifts the user into its place in the word: user 4 becomes 0x40000.
    SL_AddRef(stringValue, (user & 0xFF) << 16);
}

// Turns the caller's plain reference into the user's. With a count of 3 and no user bit, the first
// call sets the bit and leaves 3; a second call with another plain reference to give finds the bit
// set and lowers the count to 2.
void SL_TransferRefToUser(unsigned int stringValue, unsigned int user)
{
    ASSERT(user < 0x100);
    RefString *ref = GetRefString(stringValue);
    std::atomic_ref<uint32_t> word = SL_Word(ref);
    const uint32_t userBits = (user & 0xFF) << 16;
    uint32_t old = word.load();
    for (;;) {
        if (!(old & userBits)) {
            if (word.compare_exchange_weak(old, old | userBits))
                return;
            // The failed exchange refreshed old, and another thread may have set the bit
            // meanwhile, so the test has to be repeated.
            continue;
        }
        // The user already holds its reference: the caller's one goes.
        ASSERT((old & 0xFFFF) > 1);
        // The user's own reference must stay, so the count is not taken below 1 here.
        if ((old & 0xFFFF) <= 1)
            return;
        if (word.compare_exchange_weak(old, old - 1))
            break;
    }
    SL_DebugRefChange(stringValue, -1);
}

// Releases a string whose count dropped to zero; the caller holds the lock.
static void SL_FreeString(RefString *ref, unsigned int stringValue, int len)
{
    // A user bit comes with a counted reference, so none may be left when the count is zero.
    ASSERT(!ref->user);
    HashEntry *table = gScrStringGlob.hashTable;
    // The hash is made from the text, so it must be computed while the block is still allocated.
    const unsigned int hash = SL_HashString(len, ref->str);
    HashEntry &home = table[hash];
    ASSERT(SL_StatusOf(home) == HASH_STAT_HEAD);
    if (SL_StatusOf(home) != HASH_STAT_HEAD)
        return;

    unsigned int freeIndex;
    if (home.u.str == stringValue) {
        --gScrStringGlob.stringsAtInclDepth[gScrStringGlob.inclDepth];
        const unsigned int next = SL_NextOf(home);
        // Searches start at the home entry, so it must stay filled while the chain has members. If
        // entries 7, 20 and 31 form a chain and the string at 7 goes, the string of 20 moves into
        // 7, 7 links to 31, and entry 20 is freed.
        if (next != hash) {
            HashEntry &member = table[next];
            ASSERT(SL_StatusOf(member) == HASH_STAT_MOVABLE);
            home.status_next = HASH_STAT_HEAD | SL_NextOf(member);
            home.u.str = member.u.str;
            // Tells SL_ShutdownUser that this entry now holds a different string which it has not
            // looked at yet.
            gScrStringGlob.nextFreeEntry = &home;
            freeIndex = next;
        } else {
            freeIndex = hash;
        }
    } else {
        // Links run one way only, so the entry before the string is found by walking from the
        // head.
        unsigned int prev = hash;
        unsigned int index = SL_NextOf(home);
        while (index != hash && table[index].u.str != stringValue) {
            prev = index;
            index = SL_NextOf(table[index]);
        }
        ASSERT(index != hash);
        if (index == hash)
            return;
        SL_SetNext(table[prev], SL_NextOf(table[index]));
        freeIndex = index;
    }

    // The size must equal the one allocated: the text with its terminator plus the four bytes in
    // front of it, so 8 for "abc".
    MT_FreeIndex(stringValue, len + 4);

    HashEntry &freed = table[freeIndex];
    // Puts the entry at the front of the free list. If the list was empty, first is 0 and the
    // anchor takes both links.
    const unsigned int first = SL_NextOf(table[0]);
    freed.status_next = HASH_STAT_FREE | first;
    freed.u.prev = 0;
    table[first].u.prev = freeIndex;
    SL_SetNext(table[0], freeIndex);
}

// Drops one reference and returns the count it had; 0 when it had none (nothing dropped), or
// when it had exactly one and the last drop is not allowed here.
static unsigned int SL_DecrementRef(RefString *ref, bool lastAllowed)
{
    std::atomic_ref<uint32_t> word = SL_Word(ref);
    uint32_t old = word.load();
    for (;;) {
        const unsigned int count = old & 0xFFFF;
        // Returning 0 for a last reference that may not be dropped sends
        // SL_RemoveRefToStringOfSize on to its locked path.
        if (!count || (count == 1 && !lastAllowed))
            return count == 1 ? 0 : count;
        if (word.compare_exchange_weak(old, old - 1))
            return count;
    }
}

// Above one reference the drop is a plain interlocked decrement. The last one is dropped under
// the lock, where lookups revive strings, so a string is freed exactly once and never while
// another thread is finding it.
void SL_RemoveRefToStringOfSize(unsigned int stringValue, int len)
{
    RefString *ref = GetRefString(stringValue);
    if (SL_DecrementRef(ref, false)) {
        SL_DebugRefChange(stringValue, -1);
        return;
    }
    StringListLock lock;
    // Another thread may have added a reference before the lock was taken, so the count is read
    // again, and the string is freed only if this drop took the last one.
    const unsigned int count = SL_DecrementRef(ref, true);
    ASSERT_MSG(count, "refCount of '%s' would drop below zero", ref->str);
    if (!count)
        return;
    SL_DebugRefChange(stringValue, -1);
    if (count == 1)
        SL_FreeString(ref, stringValue, len);
}

void SL_RemoveRefToString(unsigned int stringValue)
{
    // The length is read while the caller's reference still keeps the string alive, and the 1 adds
    // the terminator that sizes include.
    SL_RemoveRefToStringOfSize(stringValue, SL_GetStringLen(stringValue) + 1);
}

// Takes the first entry of the free list.
static void SL_UnlinkFree(unsigned int index)
{
    HashEntry *table = gScrStringGlob.hashTable;
    // Both neighbours are joined, so this also works for an entry in the middle of the list, which
    // SL_GetStringOfSize needs when a free home entry is claimed.
    const unsigned int prev = table[index].u.prev;
    const unsigned int next = SL_NextOf(table[index]);
    SL_SetNext(table[prev], next);
    table[next].u.prev = prev;
}

static void SL_OutOfEntries()
{
    // The dumps come before the error because control may not come back from Com_Error.
    Scr_DumpScriptThreads(0);
    Scr_DumpScriptVariablesDefault(0);
    Com_Error(ERR_DROP, "\x15%s", "exceeded maximum number of script strings\n");
}

// A new string for a home entry that is taken (by the head of its chain, or by a member of
// another chain): what the home entry holds moves to a free entry (*movedTo) as a chain member.
// 0, with nothing moved, when the table or the string memory is full.
static unsigned int SL_AllocMovingHome(HashEntry &home, int len, int type, unsigned int *movedTo)
{
    HashEntry *table = gScrStringGlob.hashTable;
    const unsigned int newIndex = SL_NextOf(table[0]);
    // Entry 0 is only the anchor, so a link to it means that no free entry is left.
    if (!newIndex) {
        SL_OutOfEntries();
        return 0;
    }
    const unsigned int stringValue = MT_AllocIndex(len + 4, type);
    if (!stringValue)
        return 0;
    // The entry leaves the free list only after the memory was obtained; a failed allocation
    // therefore leaves the table as it was.
    SL_UnlinkFree(newIndex);
    HashEntry &moved = table[newIndex];
    // The moved entry takes over the home entry's link. If entry 7 is a head on its own and 20 is
    // free, 20 gets the old string and links to 7, and the caller then fills 7 and links it to 20.
    moved.status_next = HASH_STAT_MOVABLE | SL_NextOf(home);
    moved.u.str = home.u.str;
    *movedTo = newIndex;
    return stringValue;
}

// Returns the handle of the one shared copy, creating it if needed, or 0 when the table or the
// memory is full. The caller gains one reference; for a nonzero user it belongs to the user, and
// asking again for the same user adds none. With user 0 each call adds a reference that must be
// released.
unsigned int SL_GetStringOfSize(const char *str, unsigned int user, int len, int type)
{
    ASSERT(str);
    ASSERT(len > 0);
    ASSERT(user < 0x100);
    ASSERT(gScrStringGlob.inited);

    const unsigned int hash = SL_HashString(len, str);
    // The search and the insert share one lock, so two threads cannot both add the same text.
    StringListLock lock;
    HashEntry *table = gScrStringGlob.hashTable;
    HashEntry &entry = table[hash];
    unsigned int stringValue;

    switch (SL_StatusOf(entry)) {
    case HASH_STAT_HEAD: {
        // The reference is added while the lock is held, so the string cannot be freed between
        // being found and being counted.
        if (SL_StringMatches(entry.u.str, str, len)) {
            stringValue = entry.u.str;
            SL_AddUser(stringValue, user);
            return stringValue;
        }
        unsigned int prev = hash;
        for (unsigned int index = SL_NextOf(entry); index != hash; index = SL_NextOf(table[index])) {
            HashEntry &member = table[index];
            ASSERT(SL_StatusOf(member) == HASH_STAT_MOVABLE);
            if (SL_StringMatches(member.u.str, str, len)) {
                // Move the found string to the front of its chain.
                SL_SetNext(table[prev], SL_NextOf(member));
                // Only table entries change, never handles. If the chain runs 7, 20, 31 and the
                // string at 31 is wanted, the links become 7, 31, 20 and the strings of 7 and 31
                // are swapped, so the next search finds it at once.
                SL_SetNext(member, SL_NextOf(entry));
                SL_SetNext(entry, index);
                std::swap(entry.u.str, member.u.str);
                stringValue = entry.u.str;
                SL_AddUser(stringValue, user);
                return stringValue;
            }
            prev = index;
        }
        unsigned int newIndex;
        stringValue = SL_AllocMovingHome(entry, len, type, &newIndex);
        if (!stringValue)
            return 0;
        // The new string takes the home entry and the former head follows as the next member.
        entry.status_next = HASH_STAT_HEAD | newIndex;
        entry.u.str = stringValue;
        break;
    }
    case HASH_STAT_MOVABLE: {
        // The home entry holds a member of another chain: move that member out.
        unsigned int prev = hash;
        // The chain is a ring, so walking on from the entry itself ends at the one that links to
        // it. That link must be redirected once the member has moved.
        while (SL_NextOf(table[prev]) != hash)
            prev = SL_NextOf(table[prev]);
        unsigned int newIndex;
        stringValue = SL_AllocMovingHome(entry, len, type, &newIndex);
        if (!stringValue)
            return 0;
        SL_SetNext(table[prev], newIndex);
        // A chain of one links to itself, which is how the searches see its end at once.
        entry.status_next = HASH_STAT_HEAD | hash;
        entry.u.str = stringValue;
        break;
    }
    default:
        ASSERT(SL_StatusOf(entry) == HASH_STAT_FREE);
        stringValue = MT_AllocIndex(len + 4, type);
        if (!stringValue)
            return 0;
        // The home entry can be anywhere in the free list, so it is taken out where it stands.
        SL_UnlinkFree(hash);
        entry.status_next = HASH_STAT_HEAD | hash;
        entry.u.str = stringValue;
        break;
    }

    ++gScrStringGlob.stringsAtInclDepth[gScrStringGlob.inclDepth];
    RefString *ref = GetRefString(stringValue);
    // The entry is already in the table, but the lock keeps searches away until the record is
    // filled in.
    std::memcpy(ref->str, str, static_cast<size_t>(len));
    ref->byteLen = static_cast<uint8_t>(len);
    ref->user = static_cast<uint8_t>(user);
    // The first reference is the caller's own, or its user's when a user bit was given.
    ref->refCount = 1;
    SL_DebugRefChange(stringValue, 1);
    return stringValue;
}

unsigned int SL_GetStringWithType(const char *str, unsigned int user, int type)
{
    ASSERT(str);
    if (!str)
        return 0;
    return SL_GetStringOfSize(str, user, static_cast<int>(std::strlen(str)) + 1, type);
}

unsigned int SL_GetString(const char *str, unsigned int user)
{
    return SL_GetStringWithType(str, user, MT_TYPE_EXTERNAL);
}

unsigned int SL_GetLowercaseStringOfSize(const char *str, unsigned int user, int len, int type)
{
    ASSERT(str);
    // Checked before the copy because the buffer has a fixed size; the length includes the
    // terminator.
    if (len > SL_MAX_STRING_LEN) {
        Com_Error(ERR_DROP, "max string length exceeded: \"%s\"", str);
        return 0;
    }
    char lower[SL_MAX_STRING_LEN];
    for (int i = 0; i < len; ++i)
        lower[i] = static_cast<char>(SL_ToLower(static_cast<unsigned char>(str[i])));
    return SL_GetStringOfSize(lower, user, len, type);
}

unsigned int SL_GetLowercaseStringWithType(const char *str, unsigned int user, int type)
{
    ASSERT(str);
    if (!str)
        return 0;
    return SL_GetLowercaseStringOfSize(str, user, static_cast<int>(std::strlen(str)) + 1, type);
}

unsigned int SL_GetLowercaseString(const char *str, unsigned int user)
{
    return SL_GetLowercaseStringWithType(str, user, MT_TYPE_EXTERNAL);
}

// Trades the caller's reference to a string for one to its lowercase form, so the old handle must
// not be used afterwards.
unsigned int SL_ConvertToLowercase(unsigned int stringValue, unsigned int user, int type)
{
    const int len = SL_GetStringLen(stringValue) + 1;
    // A string too long for the buffer comes back unchanged with its reference kept.
    if (len > SL_MAX_STRING_LEN)
        return stringValue;
    const char *str = SL_ConvertToString(stringValue);
    char lower[SL_MAX_STRING_LEN];
    for (int i = 0; i < len; ++i)
        lower[i] = static_cast<char>(SL_ToLower(static_cast<unsigned char>(str[i])));
    // The new reference is taken before the old one is released, so a string that is already
    // lowercase is not freed in between.
    const unsigned int result = SL_GetStringOfSize(lower, user, len, type);
    SL_RemoveRefToStringOfSize(stringValue, len);
    return result;
}

unsigned int SL_GetStringForGame(const char *str, unsigned int sys)
{
    ASSERT(sys == SCR_SYS_GAME);
    return SL_GetStringWithType(str, SCR_SYS_GAME, MT_TYPE_EXTERNAL);
}

unsigned int SL_GetStringForFloat(float f)
{
    char text[128];
    // Six significant digits are kept: 0.1 gives "0.1" and 1234567 gives "1.23457e+06". User 0
    // makes the reference the caller's to release, here and in the two functions below.
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(f));
    return SL_GetStringWithType(text, 0, MT_TYPE_SCRIPT_STRING);
}

unsigned int SL_GetStringForInt(int i)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%i", i);
    return SL_GetStringWithType(text, 0, MT_TYPE_SCRIPT_STRING);
}

unsigned int SL_GetStringForVector(const float *v)
{
    char text[128];
    std::snprintf(text, sizeof(text), "(%g, %g, %g)", static_cast<double>(v[0]), static_cast<double>(v[1]),
                  static_cast<double>(v[2]));
    return SL_GetStringWithType(text, 0, MT_TYPE_SCRIPT_STRING);
}

// Gives different spellings of a path one form, so they become the same string: "\Maps//MP\_Load"
// turns into "maps/mp/_load". Control characters are dropped, and a single slash at the end stays.
void SL_CanonicalizeFilename(char *out, const char *filename, int outSize)
{
    ASSERT(outSize >= 1);
    int pos = 0;
    // Starting as if a slash had just been seen drops slashes at the beginning.
    bool segmentStart = true;
    for (const unsigned char *in = reinterpret_cast<const unsigned char *>(filename); *in; ++in) {
        int c = *in;
        if (c < ' ')
            continue;
        if (c == '/' || c == '\\') {
            if (segmentStart)
                continue;
            c = '/';
            segmentStart = true;
        } else {
            c = SL_ToLower(c);
            segmentStart = false;
        }
        // One place is kept for the terminator, so an outSize of 8 holds 7 characters. The text is
        // terminated before the error, which leaves a usable string if Com_Error returns.
        if (pos >= outSize - 1) {
            out[pos] = 0;
            Com_Error(ERR_DROP, "\x15"
                                "Filename '%s' exceeds maximum length of %d",
                      filename, outSize);
            return;
        }
        out[pos++] = static_cast<char>(c);
    }
    out[pos] = 0;
}

unsigned int Scr_CreateCanonicalFilename(const char *filename)
{
    char canonical[1024];
    SL_CanonicalizeFilename(canonical, filename, sizeof(canonical));
    // The reference belongs to no user, so the caller has to release it.
    return SL_GetStringWithType(canonical, 0, MT_TYPE_TEMP);
}

// Takes a user's reference away from each string that has one, which frees those that nobody else
// holds.
void SL_ShutdownUser(unsigned int user)
{
    ASSERT(user && user < 0x100);
    // Releasing a string below can enter the lock again, so its owner must be able to enter it
    // more than once.
    StringListLock lock;
    HashEntry *table = gScrStringGlob.hashTable;
    for (unsigned int hash = 1; hash < SL_HASH_TABLE_SIZE; ++hash) {
        HashEntry *entry = &table[hash];
        do {
            if (SL_StatusOf(*entry) == HASH_STAT_FREE)
                break;
            const unsigned int stringValue = entry->u.str;
            RefString *ref = GetRefString(stringValue);
            if (!(ref->user & user))
                break;
            // The bit goes before the reference, because SL_FreeString expects no user on a string
            // it frees.
            SL_Word(ref).fetch_and(~((user & 0xFF) << 16));
            // Cleared before each release, so that a match in the loop condition can only come
            // from this one.
            gScrStringGlob.nextFreeEntry = nullptr;
            SL_RemoveRefToString(stringValue);
            // A freed head refills the entry with the next member of its chain: look again.
        } while (gScrStringGlob.nextFreeEntry == entry);
    }
}

void SL_ReleaseGameStrings()
{
    SL_ShutdownUser(SCR_SYS_GAME);
}

// Replaces one user by another on all strings at once and leaves the counts alone. With from 1 and
// to 2, a string with users 0x05 ends with 0x06.
void SL_TransferSystem(unsigned int from, unsigned int to)
{
    ASSERT(from && from < 0x100);
    ASSERT(to && to < 0x100);
    StringListLock lock;
    const HashEntry *table = gScrStringGlob.hashTable;
    for (unsigned int hash = 1; hash < SL_HASH_TABLE_SIZE; ++hash) {
        if (SL_StatusOf(table[hash]) == HASH_STAT_FREE)
            continue;
        RefString *ref = GetRefString(table[hash].u.str);
        std::atomic_ref<uint32_t> word = SL_Word(ref);
        uint32_t old = word.load();
        for (;;) {
            const uint32_t users = (old >> 16) & 0xFF;
            if (!(users & from))
                break;
            const uint32_t moved = to | (users & ~from);
            // The mask keeps the count and the top byte. If another thread changed the word, old
            // is refreshed and the users are worked out again.
            if (word.compare_exchange_weak(old, (old & 0xFF00FFFFu) | ((moved & 0xFF) << 16)))
                break;
        }
    }
}

void Scr_SetString(uint16_t *to, unsigned int from)
{
    ASSERT(to);
    // The new string is referenced before the old one is released, so storing the same handle
    // again cannot free it. A from of 0 just clears the slot.
    if (from)
        SL_AddRefToString(from);
    const unsigned int old = *to;
    *to = static_cast<uint16_t>(from);
    if (old)
        SL_RemoveRefToString(old);
}

void SL_ReplaceString(uint16_t *to, const char *str)
{
    ASSERT(to);
    // Intern first: str may be the old string's own text.
    const unsigned int stringValue = SL_GetString(str, 0);
    // The slot takes over the plain reference from SL_GetString and gives up the one it held
    // before.
    const unsigned int old = *to;
    *to = static_cast<uint16_t>(stringValue);
    if (old)
        SL_RemoveRefToString(old);
}

// Changes a slot's string but keeps a prefix the old one carries: with "pf_box" in the slot,
// "crate" is stored as "pf_crate".
void SL_SetStringKeepPrefix(uint16_t *to, const char *str)
{
    ASSERT(to);
    ASSERT(str);
    const unsigned int old = *to;
    const char *oldStr = SL_ConvertToString(old);
    // A text equal apart from case leaves the slot as it is, so the old spelling stays.
    if (oldStr && !I_stricmp(oldStr, str))
        return;

    char prefixed[128];
    const char *text = str;
    // Only the first two letters are tested, but everything through the first underscore is kept,
    // so "pfx_trail" keeps "pfx_".
    if (oldStr && (!std::strncmp(oldStr, "pf", 2) || !std::strncmp(oldStr, "me", 2))) {
        if (const char *underscore = std::strchr(oldStr, '_')) {
            // Keep what fits of the prefix through its underscore, then the new text.
            const size_t prefixLen = std::min(static_cast<size_t>(underscore - oldStr + 1), sizeof(prefixed) - 1);
            std::memcpy(prefixed, oldStr, prefixLen);
            std::snprintf(prefixed + prefixLen, sizeof(prefixed) - prefixLen, "%s", str);
            if (!I_stricmp(prefixed, oldStr))
                return;
            text = prefixed;
        }
    }

    // Intern first: str may point into the old string.
    const unsigned int stringValue = SL_GetString(text, 0);
    // A string with the SCR_SYS_ZONE user bit keeps its count here.
    if (old && !(SL_GetUser(old) & SCR_SYS_ZONE))
        SL_RemoveRefToString(old);
    *to = static_cast<uint16_t>(stringValue);
}

void SL_Init()
{
    ASSERT(!gScrStringGlob.inited);
    MT_Init();
    StringListLock lock;
    HashEntry *table = gScrStringGlob.hashTable;
    // Entries 1 to 49,151 form the free list in order, closed into a ring through entry 0. That
    // entry holds no string, so the list can be changed without a special case for its ends.
    table[0].status_next = HASH_STAT_FREE | 1;
    table[0].u.prev = SL_HASH_TABLE_SIZE - 1;
    for (unsigned int i = 1; i < SL_HASH_TABLE_SIZE; ++i) {
        table[i].status_next = HASH_STAT_FREE | ((i + 1) % SL_HASH_TABLE_SIZE);
        table[i].u.prev = i - 1;
    }
    gScrStringGlob.nextFreeEntry = nullptr;
    gScrStringDebugGlob = &s_scrStringDebugGlobBuf;
    Com_ZeroPages(gScrStringDebugGlob, sizeof(*gScrStringDebugGlob));
    gScrStringGlob.inclDepth = 0;
    std::memset(gScrStringGlob.stringsAtInclDepth, 0, sizeof(gScrStringGlob.stringsAtInclDepth));
    // Set last, when the table and the debug record are ready for use.
    gScrStringGlob.inited = true;
}

// Ends the creation of strings but leaves the table in place, so strings can still be released. A
// second call does nothing.
void SL_Shutdown()
{
    if (!gScrStringGlob.inited)
        return;
    gScrStringGlob.inited = false;
    // The report comes at the very end of the quit, once the dvar store and the command table have
    // released the strings they hold: only what nobody releases is left.
    s_reportLeaksAtExit = true;
}

// A leaked node's text: a string's own; a vector, whose references share the count table, shows
// the preview.
static const char *SL_LeakedNodeText(unsigned int nodeNum)
{
    if (gScrMemTreeDebugGlob.mt_usage[nodeNum] == MT_TYPE_VECTOR)
        return SL_DebugNodeText(nodeNum);
    return SL_ConvertToString(nodeNum);
}

void SL_ShutdownSystem()
{
    scrStringDebugGlob_t *debug = gScrStringDebugGlob;
    if (!debug)
        return;
    // Leaks are listed only after an orderly SL_Shutdown, and not when a script error has set
    // ignoreLeaks.
    if (!debug->ignoreLeaks && s_reportLeaksAtExit) {
        for (unsigned int i = 1; i < MEMORY_NODE_COUNT; ++i) {
            if (debug->refCount[i])
                Com_Printf(CON_CHANNEL_ERROR, "leaked string = '%s', refcount = %i, i = %i\n", SL_LeakedNodeText(i),
                           debug->refCount[i], i);
        }
    }
    s_reportLeaksAtExit = false;
    // From here on reference changes are no longer mirrored, and another call returns at once.
    gScrStringDebugGlob = nullptr;
}

// Hashes without regard to ASCII case, and a result can be passed as the next seed to hash several
// texts in a row. "Ab" with seed 0 gives 97 * 33 + 98 = 3299. A maxLen of 0 means no limit, and a
// null text returns the seed.
unsigned int Scr_HashString(unsigned int seed, const char *str, int maxLen)
{
    if (!str)
        return seed;
    for (int i = 0; str[i] && (!maxLen || i < maxLen); ++i)
        seed = seed * 33 + static_cast<unsigned int>(SL_ToLower(static_cast<unsigned char>(str[i])));
    return seed;
}

void TRACK_scr_stringlist()
{
    track_static_alloc(&gScrStringGlob, sizeof(gScrStringGlob), "gScrStringGlob", TRACK_SCRIPT);
}

void SL_RegisterDebugStaticBuffers()
{
    track_static_alloc(&s_scrStringDebugGlobBuf, sizeof(s_scrStringDebugGlobBuf), "gScrStringDebugGlobBuff", TRACK_DEBUG);
}
