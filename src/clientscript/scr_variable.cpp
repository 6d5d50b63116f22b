#include "clientscript/scr_variable.h"

#include <atomic>
#include <cstddef>
#include <cstring>

#include "clientscript/scr_arrays.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vardebug.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "clientscript/scr_vm_errors.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "universal/com_zero_pages.h"

const char *const var_typename[VAR_TYPENAME_COUNT] = {
    "undefined",
    "object",
    "string",
    "localized string",
    "vector",
    "hash",
    "float",
    "int",
    "codepos",
    "precodepos",
    "function",
    "stack",
    "animation",
    "developer codepos",
    "thread",
    "thread",
    "thread",
    "thread",
    "struct",
    "removed entity",
    "entity",
    "array",
    "removed thread",
    "<free>",
    "thread list",
    "ent list",
};

scrVarGlob_t gScrVarGlob[SCRIPT_INSTANCE_MAX];
scrVarPub_t gScrVarPub[SCRIPT_INSTANCE_MAX];
scrVarDebugPub_t *gScrVarDebugPub[SCRIPT_INSTANCE_MAX];

const dvar_t *scrVmEnableScripts;
const dvar_t *scrShowVarUseage;
const dvar_t *scrShowStrUsage;
const dvar_t *scrVmErrorHitcount;
const dvar_t *sv_clientside;

namespace {

// The pools of both instances. They are fixed-size and live for the whole process, so a second
// initialisation reuses them instead of taking more memory.
struct ScriptVarPools {
    alignas(128) ObjectVariableValue objectVariableValue[VARIABLELIST_PARENT_SIZE_MAX];
    alignas(128) ObjectVariableChildren objectVariableChildren[VARIABLELIST_PARENT_SIZE_MAX];
    alignas(128) uint16_t childVariableBucket[CHILD_VARIABLE_BUCKET_COUNT];
    alignas(128) ChildVariableValue childVariableValue[VARIABLELIST_CHILD_SIZE_MAX];
    uint16_t saveIdMap[VARIABLELIST_PARENT_SIZE_MAX];
    uint16_t saveIdMapRev[VARIABLELIST_PARENT_SIZE_MAX];
    // Which entries are free, one byte each (1: free), so an allocation finds the first free
    // entry of its hint's group of eight with two word reads instead of reading the entries.
    // Entry 0 is never free. Kept in step with the entries' free type by the entry allocation,
    // the entry free and the initialisation only.
    alignas(8) uint8_t objectFree[VARIABLELIST_PARENT_SIZE_MAX];
    alignas(8) uint8_t childFree[VARIABLELIST_CHILD_SIZE_MAX];
};
static_assert(VARIABLELIST_PARENT_SIZE_MAX % 8 == 0 && VARIABLELIST_CHILD_SIZE_MAX % 8 == 0 &&
              CLIENT_VARIABLELIST_PARENT_SIZE % 8 == 0);

// The first free entry of the group of eight that holds hint, found with two word reads of the
// group's flags (entry 0, in the first group, is never free); false when the group has none.
[[gnu::always_inline]] static inline bool FirstFreeInGroup(const uint8_t *freeFlags, unsigned int hint,
                                                           unsigned int &id)
{
    const unsigned int group = hint & ~7u;
    uint32_t low, high;
    std::memcpy(&low, freeFlags + group, 4);
    std::memcpy(&high, freeFlags + group + 4, 4);
    if (low) {
        id = group + (static_cast<unsigned int>(__builtin_ctz(low)) >> 3);
        return true;
    }
    if (high) {
        id = group + 4 + (static_cast<unsigned int>(__builtin_ctz(high)) >> 3);
        return true;
    }
    return false;
}

struct ScriptVarDebugPools {
    const char *objectVarUsage[VARIABLELIST_PARENT_SIZE_MAX];
    const char *childVarUsage[VARIABLELIST_CHILD_SIZE_MAX];
    uint16_t rootRefCount[VARIABLELIST_PARENT_SIZE_MAX];
    int objectLeakCount[VARIABLELIST_PARENT_SIZE_MAX];
    int childLeakCount[VARIABLELIST_CHILD_SIZE_MAX];
};

// Reached directly, not through gScrVarGlob (which points here once initialised), so an entry's
// address is a constant plus its offset.
ScriptVarPools s_scriptVarPools[SCRIPT_INSTANCE_MAX];
ScriptVarDebugPools s_scriptVarDebugPools[SCRIPT_INSTANCE_MAX];
scrVarDebugPub_t s_scrVarDebugPubBuf[SCRIPT_INSTANCE_MAX];

// The entries handed out last; kept across initialisations.
struct VarAllocHints {
    uint16_t child;
    uint16_t parent;
};
VarAllocHints s_varAllocHints[SCRIPT_INSTANCE_MAX];

// The free lists are linked a stretch at a time as the pools fill, so the pages of entries never
// used are never written. Every entry from the end on is free and unlinked (its bytes, free flag
// included, still zero); the list goes on from the entry linked last with end, end + 1, ... in
// order, as one list linked whole at start would. The end is a multiple of the stretch, so the
// group of eight of any entry handed out lies wholly before it.
struct VarPoolEnds {
    unsigned int child;
    unsigned int parent;
};
VarPoolEnds s_varPoolEnds[SCRIPT_INSTANCE_MAX];
constexpr unsigned int kVarPoolStretch = 256;
// At least this many linked free entries are kept (while the pool has more), so the list's head
// and its first entries are the real ones between allocations.
constexpr int kVarPoolLinkedMargin = 32;
static_assert(kVarPoolStretch % 8 == 0 && VARIABLELIST_CHILD_SIZE_MAX % kVarPoolStretch == 0 &&
              VARIABLELIST_PARENT_SIZE_MAX % kVarPoolStretch == 0 && CLIENT_VARIABLELIST_PARENT_SIZE % kVarPoolStretch == 0);

bool s_instanceDvarsRegistered;
bool s_serverDvarsRegistered;
cmd_function_t s_deadcodeCmd;
cmd_function_t s_findCyclesCmd;

} // namespace

// The development record's arrays: the instance's own fixed pools, reached at their fixed
// addresses. The store writes the usage labels whether the record is attached or not: what reads
// them does so only through gScrVarDebugPub, that is while attached, and the record is attached
// again only by the initialisation, which clears it with the pools. Writes while detached are
// never seen, and the store's steps need no test of the attachment. The leak counts are taken
// from the pools when the leak report reads them (Scr_CountVarLeaks).
[[gnu::always_inline]] static inline ScriptVarDebugPools *DebugPools(scriptInstance_t inst)
{
    return &s_scriptVarDebugPools[inst];
}

static ObjectVariableValue *Obj(scriptInstance_t inst, unsigned int id)
{
    return &s_scriptVarPools[inst].objectVariableValue[id];
}

static ObjectVariableChildren *ObjChildren(scriptInstance_t inst, unsigned int id)
{
    return &s_scriptVarPools[inst].objectVariableChildren[id];
}

static ChildVariableValue *Child(scriptInstance_t inst, unsigned int id)
{
    return &s_scriptVarPools[inst].childVariableValue[id];
}

static int ObjType(const ObjectVariableValue *entry)
{
    return static_cast<int>(entry->w & VAR_TYPE_MASK);
}

static bool IsObjectType(int type)
{
    return type >= FIRST_OBJECT && type < VAR_COUNT;
}

static bool IsThreadType(int type)
{
    return type >= VAR_THREAD && type <= VAR_CHILD_THREAD;
}

static unsigned int ChildName(const ChildVariableValue *entry)
{
    return static_cast<unsigned int>(entry->nameLow) | static_cast<unsigned int>(entry->nameHi) << 8;
}

// Name bits 8..23 in the low half, the parent in the high half.
static uint32_t ChildKey(const ChildVariableValue *entry)
{
    return static_cast<uint32_t>(entry->nameHi) | static_cast<uint32_t>(entry->parentId) << 16;
}

static uint32_t MakeKey(unsigned int parentId, unsigned int name)
{
    return (name >> 8 & 0xFFFF) | parentId << 16;
}

static unsigned int ChildBucket(unsigned int parentId, unsigned int name)
{
    return (parentId * 101 + name) & CHILD_VARIABLE_BUCKET_MASK;
}

// Bytes 4..15 of a child entry as three words, for steps that set several of its fields at once:
// word 1 hashNext | type << 16 | nameLow << 24, word 2 the lookup key (nameHi | parentId << 16),
// word 3 nextSibling | prevSibling << 16.
static_assert(offsetof(ChildVariableValue, hashNext) == 4 && offsetof(ChildVariableValue, type) == 6 &&
              offsetof(ChildVariableValue, nameLow) == 7 && offsetof(ChildVariableValue, nameHi) == 8 &&
              offsetof(ChildVariableValue, parentId) == 10 && offsetof(ChildVariableValue, nextSibling) == 12 &&
              offsetof(ChildVariableValue, prevSibling) == 14);

[[gnu::always_inline]] static inline void StoreChildWord(ChildVariableValue *entry, unsigned int word, uint32_t value)
{
    std::memcpy(reinterpret_cast<char *>(entry) + 4 * word, &value, sizeof(value));
}

static VariableValue ChildValue(const ChildVariableValue *entry)
{
    VariableValue value;
    value.type = entry->type;
    value.u = entry->value.u;
    return value;
}

#ifdef VRN_CHECKING_BUILD
constexpr bool VAR_CHECKING_BUILD = true;
#else
constexpr bool VAR_CHECKING_BUILD = false;
#endif

// The entry points every script call takes run one inline copy of their body per instance, in
// which the instance is a constant and its pools sit at fixed addresses.
#define VAR_FOR_INSTANCE(fn, inst, ...)                                                                             \
    ((inst) == SCRIPTINSTANCE_SERVER ? fn(SCRIPTINSTANCE_SERVER, __VA_ARGS__) : fn(SCRIPTINSTANCE_CLIENT, __VA_ARGS__))

// The checks of every variable access: the test is inline, the report out of line.
[[gnu::noinline, gnu::cold]] static void ReportInvalidObject(scriptInstance_t inst, unsigned int id)
{
    ASSERT_MSG(id > 0 && id < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)), "id = %u", id);
    ASSERT_MSG(IsObjectType(ObjType(Obj(inst, id))), "type = %d", ObjType(Obj(inst, id)));
}

[[gnu::noinline, gnu::cold]] static void ReportInvalidChild(scriptInstance_t inst, unsigned int id)
{
    ASSERT_MSG(id > 0 && id < static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(inst)), "id = %u", id);
    ASSERT_MSG(Child(inst, id)->type < FIRST_OBJECT, "type = %d", Child(inst, id)->type);
}

[[gnu::always_inline]] static inline void AssertValidObject(scriptInstance_t inst, unsigned int id)
{
    if (!(id > 0 && id < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)) &&
          IsObjectType(ObjType(Obj(inst, id))))) [[unlikely]]
        ReportInvalidObject(inst, id);
}

[[gnu::always_inline]] static inline void AssertValidChild(scriptInstance_t inst, unsigned int id)
{
    if (!(id > 0 && id < static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(inst)) &&
          Child(inst, id)->type < FIRST_OBJECT)) [[unlikely]]
        ReportInvalidChild(inst, id);
}

static const char *UsageLabel(scriptInstance_t inst)
{
    return gScrVarPub[inst].varUsagePos ? gScrVarPub[inst].varUsagePos : "UNKNOWN";
}

// ---------------------------------------------------------------------------------------------
// Values

VectorBlock *Scr_GetVectorBlock(const float *vectorValue)
{
    return reinterpret_cast<VectorBlock *>(const_cast<char *>(reinterpret_cast<const char *>(vectorValue) - 4));
}

// Mirrors a vector reference change in the string list's per-node debug count.
static void Scr_DebugVectorRefChange(const VectorBlock *block, int delta)
{
    scrStringDebugGlob_t *debug = gScrStringDebugGlob;
    if (!debug)
        return;
    const unsigned int node = static_cast<unsigned int>(reinterpret_cast<const char *>(block) -
                                                        reinterpret_cast<const char *>(gScrMemTreePub.mt_buffer)) /
                              MT_NODE_SIZE;
    ASSERT(node < MEMORY_NODE_COUNT);
    const int count = std::atomic_ref<int>(debug->refCount[node]).fetch_add(delta) + delta;
    ASSERT_MSG(count >= 0, "(gScrStringDebugGlob->refCount[index] >= 0) = %d", count);
}

float *Scr_AllocVector(scriptInstance_t inst)
{
    VectorBlock *block = static_cast<VectorBlock *>(MT_Alloc(sizeof(VectorBlock), MT_TYPE_VECTOR));
    block->refCount = 0;
    block->pad = 0;
    block->constant = 0;
    std::atomic_ref<int>(gScrVarPub[inst].totalVectorRefCount).fetch_add(1);
    Scr_DebugVectorRefChange(block, 1);
    return block->v;
}

const float *Scr_AllocVectorFromVec3(scriptInstance_t inst, const float *v)
{
    float *vec = Scr_AllocVector(inst);
    vec[0] = v[0];
    vec[1] = v[1];
    vec[2] = v[2];
    return vec;
}

void Scr_AddRefToVector(scriptInstance_t inst, const float *vectorValue)
{
    VectorBlock *block = Scr_GetVectorBlock(vectorValue);
    if (block->constant)
        return;
    // A wrap would hand out a block that the next drop frees under its other holders.
    if (block->refCount == 0xFFFF)
        Scr_TerminalError(inst, "exceeded maximum number of references to a script vector");
    ++block->refCount;
    std::atomic_ref<int>(gScrVarPub[inst].totalVectorRefCount).fetch_add(1);
    Scr_DebugVectorRefChange(block, 1);
}

void Scr_RemoveRefToVector(scriptInstance_t inst, const float *vectorValue)
{
    VectorBlock *block = Scr_GetVectorBlock(vectorValue);
    if (block->constant)
        return;
    std::atomic_ref<int>(gScrVarPub[inst].totalVectorRefCount).fetch_sub(1);
    Scr_DebugVectorRefChange(block, -1);
    if (!block->refCount) {
        MT_Free(block, sizeof(VectorBlock));
        return;
    }
    --block->refCount;
}

void Scr_AddRefToValue(scriptInstance_t inst, const VariableValue *value)
{
    switch (value->type) {
    case VAR_POINTER:
        Scr_AddRefToObject(inst, value->u.pointerValue);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        SL_AddRefToString(value->u.stringValue);
        break;
    case VAR_VECTOR:
        Scr_AddRefToVector(inst, value->u.vectorValue);
        break;
    default:
        break;
    }
}

void Scr_RemoveRefToValue(scriptInstance_t inst, int type, VariableUnion u)
{
    switch (type) {
    case VAR_POINTER:
        Scr_RemoveRefToObject(inst, u.pointerValue);
        break;
    case VAR_STRING:
    case VAR_LOCALIZED_STRING:
        SL_RemoveRefToString(u.stringValue);
        break;
    case VAR_VECTOR:
        Scr_RemoveRefToVector(inst, u.vectorValue);
        break;
    default:
        break;
    }
}

void Scr_RemoveRefToValue(scriptInstance_t inst, const VariableValue *value)
{
    Scr_RemoveRefToValue(inst, value->type, value->u);
}

// ---------------------------------------------------------------------------------------------
// Entry allocation

[[gnu::noinline, gnu::cold]] static void ReportChildPoolFull(scriptInstance_t inst)
{
    Scr_TerminalError(inst, va("exceeded maximum number of child %s script variables",
                               inst == SCRIPTINSTANCE_SERVER ? "server" : "client"));
}

[[gnu::noinline, gnu::cold]] static void ReportObjectPoolFull(scriptInstance_t inst)
{
    Scr_TerminalError(inst, va("exceeded maximum number of parent %s script variables",
                               inst == SCRIPTINSTANCE_SERVER ? "server" : "client"));
}

// Links the next stretch of the child pool behind the list's last entry; false when the pool is
// linked whole.
[[gnu::noinline, gnu::cold]] static bool LinkChildStretch(scriptInstance_t inst)
{
    const unsigned int begin = s_varPoolEnds[inst].child;
    const unsigned int size = static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(inst));
    if (begin >= size)
        return false;
    const unsigned int end = begin - begin % kVarPoolStretch + kVarPoolStretch;
    ChildVariableValue *pool = s_scriptVarPools[inst].childVariableValue;
    const uint16_t tail = pool[0].value.f.prev;
    for (unsigned int i = begin; i < end; ++i) {
        ChildVariableValue *entry = &pool[i];
        std::memset(entry, 0, sizeof(*entry));
        entry->type = VAR_FREE;
        entry->value.f.prev = static_cast<uint16_t>(i == begin ? tail : i - 1);
        entry->value.f.next = static_cast<uint16_t>(i + 1 == end ? 0 : i + 1);
    }
    pool[tail].value.f.next = static_cast<uint16_t>(begin);
    pool[0].value.f.prev = static_cast<uint16_t>(end - 1);
    std::memset(s_scriptVarPools[inst].childFree + begin, 1, end - begin);
    s_varPoolEnds[inst].child = end;
    return true;
}

[[gnu::noinline, gnu::cold]] static bool LinkObjectStretch(scriptInstance_t inst)
{
    const unsigned int begin = s_varPoolEnds[inst].parent;
    const unsigned int size = static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst));
    if (begin >= size)
        return false;
    const unsigned int end = begin - begin % kVarPoolStretch + kVarPoolStretch;
    ObjectVariableValue *pool = s_scriptVarPools[inst].objectVariableValue;
    ObjectVariableChildren *children = s_scriptVarPools[inst].objectVariableChildren;
    const uint16_t tail = pool[0].u.f.prev;
    for (unsigned int i = begin; i < end; ++i) {
        ObjectVariableValue *entry = &pool[i];
        entry->w = VAR_FREE;
        entry->u.f.prev = static_cast<uint16_t>(i == begin ? tail : i - 1);
        entry->u.f.next = static_cast<uint16_t>(i + 1 == end ? 0 : i + 1);
        children[i].firstChild = 0;
        children[i].lastChild = 0;
    }
    pool[tail].u.f.next = static_cast<uint16_t>(begin);
    pool[0].u.f.prev = static_cast<uint16_t>(end - 1);
    std::memset(s_scriptVarPools[inst].objectFree + begin, 1, end - begin);
    s_varPoolEnds[inst].parent = end;
    return true;
}

// After the counts of an allocation: links more while few linked entries are left.
[[gnu::always_inline]] static inline void KeepChildListLinked(scriptInstance_t inst)
{
    if (gScrVarPub[inst].numScriptValues + kVarPoolLinkedMargin >= static_cast<int>(s_varPoolEnds[inst].child))
        [[unlikely]] LinkChildStretch(inst);
}

[[gnu::always_inline]] static inline void KeepObjectListLinked(scriptInstance_t inst)
{
    if (gScrVarPub[inst].numScriptObjects + kVarPoolLinkedMargin >= static_cast<int>(s_varPoolEnds[inst].parent))
        [[unlikely]] LinkObjectStretch(inst);
}

// The entry's value is left for the caller to set when clear is false.
[[gnu::always_inline]] static inline unsigned int AllocVariableChildEntry(scriptInstance_t inst, bool clear = true)
{
    ChildVariableValue *pool = s_scriptVarPools[inst].childVariableValue;
    uint8_t *freeFlags = s_scriptVarPools[inst].childFree;
    // The first free entry of the hint's group, else the head of the free list.
    unsigned int id;
    if (!FirstFreeInGroup(freeFlags, s_varAllocHints[inst].child, id)) {
        id = pool[0].value.f.next;
        if (!id) [[unlikely]] {
            if (!LinkChildStretch(inst)) {
                ReportChildPoolFull(inst);
                return 0;
            }
            id = pool[0].value.f.next;
        }
    }
    s_varAllocHints[inst].child = static_cast<uint16_t>(id);
    ChildVariableValue *entry = &pool[id];
    if (VAR_CHECKING_BUILD)
        ASSERT_MSG(entry->type == VAR_FREE && freeFlags[id], "child %u", id);
    freeFlags[id] = 0;
    pool[entry->value.f.prev].value.f.next = entry->value.f.next;
    pool[entry->value.f.next].value.f.prev = entry->value.f.prev;
    ++gScrVarPub[inst].numScriptValues;
    ++gScrVarPub[inst].totalObjectRefCount;
    KeepChildListLinked(inst);
    DebugPools(inst)->childVarUsage[id] = UsageLabel(inst);
    if (clear) {
        entry->type = VAR_UNDEFINED;
        entry->value.u.intValue = 0;
    }
    return id;
}

// The steps of FreeChildEntry after the free type: the entry joins the head of the free list.
[[gnu::always_inline]] static inline void LinkFreeChildEntry(scriptInstance_t inst, unsigned int id)
{
    ChildVariableValue *pool = s_scriptVarPools[inst].childVariableValue;
    s_scriptVarPools[inst].childFree[id] = 1;
    const uint16_t next = pool[0].value.f.next;
    pool[id].value.u.uintValue = static_cast<uint32_t>(next) << 16; // no previous, next the old head
    pool[next].value.f.prev = static_cast<uint16_t>(id);
    pool[0].value.f.next = static_cast<uint16_t>(id);
    --gScrVarPub[inst].numScriptValues;
    --gScrVarPub[inst].totalObjectRefCount;
    DebugPools(inst)->childVarUsage[id] = nullptr;
}

// known: the caller has just seen the entry in use.
[[gnu::always_inline]] static inline void FreeChildEntry(scriptInstance_t inst, unsigned int id, bool known = false)
{
    ChildVariableValue *entry = Child(inst, id);
    if (!known || VAR_CHECKING_BUILD)
        ASSERT(entry->type != VAR_FREE);
    entry->type = VAR_FREE;
    LinkFreeChildEntry(inst, id);
}

// The entry starts with no reference, the status word w and the 16-bit field u (an array's size,
// a thread's self, an entity's number).
[[gnu::always_inline]] static inline unsigned int AllocVariableObjectEntry(scriptInstance_t inst, uint32_t w,
                                                                         uint16_t u = 0)
{
    ObjectVariableValue *pool = s_scriptVarPools[inst].objectVariableValue;
    uint8_t *freeFlags = s_scriptVarPools[inst].objectFree;
    unsigned int id;
    if (!FirstFreeInGroup(freeFlags, s_varAllocHints[inst].parent, id)) {
        id = pool[0].u.f.next;
        if (!id) [[unlikely]] {
            if (!LinkObjectStretch(inst)) {
                ReportObjectPoolFull(inst);
                return 0;
            }
            id = pool[0].u.f.next;
        }
    }
    s_varAllocHints[inst].parent = static_cast<uint16_t>(id);
    ObjectVariableValue *entry = &pool[id];
    if (VAR_CHECKING_BUILD)
        ASSERT_MSG(ObjType(entry) == VAR_FREE && freeFlags[id], "object %u", id);
    freeFlags[id] = 0;
    const uint16_t prevFree = entry->u.f.prev;
    const uint16_t nextFree = entry->u.f.next;
    pool[prevFree].u.f.next = nextFree;
    pool[nextFree].u.f.prev = prevFree;
    ++gScrVarPub[inst].numScriptObjects;
    ++gScrVarPub[inst].totalObjectRefCount;
    KeepObjectListLinked(inst);
    DebugPools(inst)->objectVarUsage[id] = UsageLabel(inst);
    // refCount 0 in the low half, u in the high half, in one store.
    static_assert(offsetof(ObjectVariableValue, u.o.refCount) == 0 && offsetof(ObjectVariableValue, u.o.u) == 2);
    const uint32_t head = static_cast<uint32_t>(u) << 16;
    std::memcpy(&entry->u, &head, sizeof(head));
    entry->w = w;
    ObjectVariableChildren *children = ObjChildren(inst, id);
    children->firstChild = 0;
    children->lastChild = 0;
    return id;
}

// known: the caller has just seen the entry in use and without children.
[[gnu::always_inline]] static inline void FreeObjectEntry(scriptInstance_t inst, unsigned int id, bool known = false)
{
    ObjectVariableValue *pool = s_scriptVarPools[inst].objectVariableValue;
    ObjectVariableValue *entry = &pool[id];
    if (!known || VAR_CHECKING_BUILD) {
        ASSERT(ObjType(entry) != VAR_FREE);
        ASSERT(!(entry->w & VAR_STAT_HAS_CHILDREN));
    }
    entry->w = VAR_FREE;
    s_scriptVarPools[inst].objectFree[id] = 1;
    const uint16_t next = pool[0].u.f.next;
    entry->u.f.prev = 0;
    entry->u.f.next = next;
    pool[next].u.f.prev = static_cast<uint16_t>(id);
    pool[0].u.f.next = static_cast<uint16_t>(id);
    --gScrVarPub[inst].numScriptObjects;
    --gScrVarPub[inst].totalObjectRefCount;
    DebugPools(inst)->objectVarUsage[id] = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Lookup

unsigned int FindVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    AssertValidObject(inst, parentId);
    ASSERT_MSG(!(name & ~VAR_NAME_LOW_MASK), "name = %u", name);
    uint16_t *buckets = s_scriptVarPools[inst].childVariableBucket;
    const unsigned int bucket = ChildBucket(parentId, name);
    const uint32_t key = MakeKey(parentId, name);
    unsigned int id = buckets[bucket];
    unsigned int prev = 0;
    while (id) {
        ChildVariableValue *entry = Child(inst, id);
        if (ChildKey(entry) == key) {
            if (prev) {
                // Move to front, so repeated access to one field is a single comparison.
                Child(inst, prev)->hashNext = entry->hashNext;
                entry->hashNext = buckets[bucket];
                buckets[bucket] = static_cast<uint16_t>(id);
            } else if (entry->prevSibling) {
                __builtin_prefetch(Child(inst, entry->prevSibling));
            }
            return id;
        }
        prev = id;
        id = entry->hashNext;
    }
    return 0;
}

unsigned int GetInternalVariableIndex(scriptInstance_t inst, int index)
{
    ASSERT(IsValidArrayIndex(inst, index));
    return (static_cast<unsigned int>(index) + ARRAY_INDEX_BIAS) & VAR_NAME_LOW_MASK;
}

bool IsValidArrayIndex(scriptInstance_t inst, int index)
{
    const int64_t biased = static_cast<int64_t>(index) + ARRAY_INDEX_BIAS;
    return biased >= static_cast<int64_t>(OBJECT_KEY_BASE) + VARIABLELIST_PARENT_SIZE(inst) && biased <= 0xFFFFFF;
}

unsigned int FindArrayVariable(scriptInstance_t inst, unsigned int parentId, int index)
{
    return FindVariable(inst, parentId, GetInternalVariableIndex(inst, index));
}

unsigned int FindObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ASSERT(id < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)));
    return FindVariable(inst, parentId, OBJECT_KEY_BASE + id);
}

unsigned int GetVariableName(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    return ChildName(Child(inst, id));
}

unsigned int GetVariableKeyObject(scriptInstance_t inst, unsigned int id)
{
    const unsigned int name = GetVariableName(inst, id);
    ASSERT(name >= OBJECT_KEY_BASE && name < OBJECT_KEY_BASE + VARIABLELIST_PARENT_SIZE(inst));
    return name - OBJECT_KEY_BASE;
}

VariableValue Scr_GetArrayIndexValue(scriptInstance_t inst, unsigned int name)
{
    ASSERT(name);
    VariableValue value;
    if (name < SL_MAX_STRING_INDEX) {
        value.type = VAR_STRING;
        value.u.stringValue = name;
    } else if (name < OBJECT_KEY_BASE + static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst))) {
        value.type = VAR_POINTER;
        value.u.pointerValue = name - OBJECT_KEY_BASE;
    } else {
        value.type = VAR_INTEGER;
        value.u.intValue = static_cast<int>(name) - static_cast<int>(ARRAY_INDEX_BIAS);
    }
    return value;
}

unsigned int Scr_GetFirstChildId(scriptInstance_t inst, unsigned int parentId)
{
    AssertValidObject(inst, parentId);
    return ObjChildren(inst, parentId)->firstChild;
}

unsigned int Scr_GetLastChildId(scriptInstance_t inst, unsigned int parentId)
{
    AssertValidObject(inst, parentId);
    return ObjChildren(inst, parentId)->lastChild;
}

unsigned int Scr_GetNextChildId(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    return Child(inst, id)->nextSibling;
}

unsigned int Scr_GetPrevChildId(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    return Child(inst, id)->prevSibling;
}

int GetObjectType(scriptInstance_t inst, unsigned int id)
{
    ASSERT(id < static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst)));
    const int type = ObjType(Obj(inst, id));
    ASSERT(type != VAR_FREE);
    return type;
}

int GetValueType(scriptInstance_t inst, unsigned int id)
{
    ASSERT(id < static_cast<unsigned int>(VARIABLELIST_CHILD_SIZE(inst)));
    const int type = Child(inst, id)->type;
    ASSERT(type != VAR_FREE);
    return type;
}

bool IsObjectFree(scriptInstance_t inst, unsigned int id)
{
    return id >= s_varPoolEnds[inst].parent || ObjType(Obj(inst, id)) == VAR_FREE;
}

bool IsChildFree(scriptInstance_t inst, unsigned int id)
{
    return id >= s_varPoolEnds[inst].child || Child(inst, id)->type == VAR_FREE;
}

bool IsFieldObject(scriptInstance_t inst, unsigned int id)
{
    AssertValidObject(inst, id);
    return ObjType(Obj(inst, id)) < FIRST_NONFIELD_OBJECT;
}

unsigned int GetArraySize(scriptInstance_t inst, unsigned int id)
{
    ASSERT(id);
    ASSERT(ObjType(Obj(inst, id)) == VAR_ARRAY);
    return Obj(inst, id)->u.o.u.size;
}

// ---------------------------------------------------------------------------------------------
// Creation of children

static void LinkChildFront(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ObjectVariableChildren *children = ObjChildren(inst, parentId);
    ChildVariableValue *entry = Child(inst, id);
    entry->prevSibling = 0;
    entry->nextSibling = children->firstChild;
    if (children->firstChild) {
        Child(inst, children->firstChild)->prevSibling = static_cast<uint16_t>(id);
    } else {
        children->lastChild = static_cast<uint16_t>(id);
        Obj(inst, parentId)->w |= VAR_STAT_HAS_CHILDREN;
    }
    children->firstChild = static_cast<uint16_t>(id);
}

static void LinkChildBack(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ObjectVariableChildren *children = ObjChildren(inst, parentId);
    ChildVariableValue *entry = Child(inst, id);
    entry->nextSibling = 0;
    entry->prevSibling = children->lastChild;
    if (children->lastChild) {
        Child(inst, children->lastChild)->nextSibling = static_cast<uint16_t>(id);
    } else {
        children->firstChild = static_cast<uint16_t>(id);
        Obj(inst, parentId)->w |= VAR_STAT_HAS_CHILDREN;
    }
    children->lastChild = static_cast<uint16_t>(id);
}

// The steps of making and freeing a child are inline: every local of every call takes them.
[[gnu::always_inline]] static inline unsigned int GetNewVariableInternal(scriptInstance_t inst, unsigned int parentId,
                                                                         unsigned int name, bool reverse)
{
    AssertValidObject(inst, parentId);
    ASSERT_MSG(!(name & ~VAR_NAME_LOW_MASK), "name = %u", name);
    // A search of the hash chain on every new local: checking builds only. A second child of one
    // name is still unlinked by its id, so it leaves the table sound.
    if (VAR_CHECKING_BUILD)
        ASSERT(!FindVariable(inst, parentId, name));
    const unsigned int id = AllocVariableChildEntry(inst);
    ChildVariableValue *entry = Child(inst, id);
    entry->type = VAR_UNDEFINED;
    entry->nameLow = static_cast<uint8_t>(name);
    entry->nameHi = static_cast<uint16_t>(name >> 8);
    entry->parentId = static_cast<uint16_t>(parentId);
    uint16_t *bucket = &s_scriptVarPools[inst].childVariableBucket[ChildBucket(parentId, name)];
    entry->hashNext = *bucket;
    *bucket = static_cast<uint16_t>(id);

    ObjectVariableValue *parent = Obj(inst, parentId);
    if (ObjType(parent) == VAR_ARRAY) {
        ++parent->u.o.u.size;
        const VariableValue key = Scr_GetArrayIndexValue(inst, name);
        Scr_AddRefToValue(inst, &key);
    }
    if (reverse)
        LinkChildBack(inst, parentId, id);
    else
        LinkChildFront(inst, parentId, id);
    return id;
}

unsigned int GetVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    const unsigned int id = FindVariable(inst, parentId, name);
    return id ? id : GetNewVariableInternal(inst, parentId, name, false);
}

[[gnu::always_inline]] static inline unsigned int GetNewVariableIn(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    return GetNewVariableInternal(inst, parentId, name, false);
}

unsigned int GetNewVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    return VAR_FOR_INSTANCE(GetNewVariableIn, inst, parentId, name);
}

// The locals from..count-1 of NewLocalsIn made one at a time as GetNewVariable makes a child,
// for when the pool is full: each takes its entry through AllocVariableChildEntry, which reports
// that.
[[gnu::noinline, gnu::cold]] static VariableValue *NewLocalsFrom(scriptInstance_t inst, unsigned int localId,
                                                                 const char *names, int from, int count,
                                                                 unsigned int *ids, VariableValue *top,
                                                                 const VariableValue *startTop)
{
    uint16_t *buckets = s_scriptVarPools[inst].childVariableBucket;
    for (int i = from; i < count; ++i) {
        uint16_t name;
        std::memcpy(&name, names + 2 * i, sizeof(name));
        if (VAR_CHECKING_BUILD && i > from)
            ASSERT(!FindVariable(inst, localId, name));
        const unsigned int id = AllocVariableChildEntry(inst, false);
        ChildVariableValue *entry = Child(inst, id);
        entry->nameLow = static_cast<uint8_t>(name);
        entry->nameHi = static_cast<uint16_t>(name >> 8);
        entry->parentId = static_cast<uint16_t>(localId);
        uint16_t *bucket = &buckets[ChildBucket(localId, name)];
        entry->hashNext = *bucket;
        *bucket = static_cast<uint16_t>(id);
        LinkChildFront(inst, localId, id);
        ids[i] = id;
        if (top > startTop && top->type != VAR_PRECODEPOS) {
            entry->type = static_cast<uint8_t>(top->type);
            entry->value.u = top->u;
            --top;
        } else {
            entry->type = VAR_UNDEFINED;
            entry->value.u.intValue = 0;
        }
    }
    return top;
}

// The two flag words of the group that holds a local's hint, which is the entry the local before
// took: they are kept here as that local left them (its flag cleared) rather than read again right
// after its flag's store, a read that waits for the store.
struct LocalGroupWords {
    uint32_t low;
    uint32_t high;
};

[[gnu::always_inline]] static inline void LoadGroupWords(const uint8_t *freeFlags, unsigned int hint,
                                                         LocalGroupWords &words)
{
    std::memcpy(&words.low, freeFlags + (hint & ~7u), 4);
    std::memcpy(&words.high, freeFlags + (hint & ~7u) + 4, 4);
}

// One local of NewLocalsIn, made as GetNewVariable would with the entry taken as
// AllocVariableChildEntry takes it, but with the allocation hint (the entry made before) and the
// thread's first child given and the counters left to the caller. False, with nothing made, when
// the group of the hint and the free list have no entry: the hint, the first child and the counts
// of the made locals are stored then for the caller to go on with NewLocalsFrom.
[[gnu::always_inline]] static inline bool NewLocal(scriptInstance_t inst, unsigned int localId, uint32_t name,
                                                   unsigned int hint, unsigned int first, int made,
                                                   const char *label, VariableValue *&top,
                                                   const VariableValue *startTop, LocalGroupWords &words,
                                                   unsigned int &madeId)
{
    ScriptVarPools *pools = &s_scriptVarPools[inst];
    ChildVariableValue *pool = pools->childVariableValue;
    if (VAR_CHECKING_BUILD) {
        ASSERT(!FindVariable(inst, localId, name));
        LocalGroupWords stored;
        LoadGroupWords(pools->childFree, hint, stored);
        ASSERT(stored.low == words.low && stored.high == words.high);
    }
    // FirstFreeInGroup on the kept words; each flag is 1, so its bit is the lowest set one.
    const unsigned int group = hint & ~7u;
    unsigned int id;
    if (words.low) {
        id = group + (static_cast<unsigned int>(__builtin_ctz(words.low)) >> 3);
        words.low &= words.low - 1;
    } else if (words.high) {
        id = group + 4 + (static_cast<unsigned int>(__builtin_ctz(words.high)) >> 3);
        words.high &= words.high - 1;
    } else {
        id = pool[0].value.f.next;
        if (!id && LinkChildStretch(inst)) [[unlikely]]
            id = pool[0].value.f.next;
        if (!id) [[unlikely]] {
            s_varAllocHints[inst].child = static_cast<uint16_t>(hint);
            ObjChildren(inst, localId)->firstChild = static_cast<uint16_t>(first);
            gScrVarPub[inst].numScriptValues += made;
            gScrVarPub[inst].totalObjectRefCount += made;
            return false;
        }
        // The next local's group is this entry's: its words, without this entry's flag.
        LoadGroupWords(pools->childFree, id, words);
        (id & 4 ? words.high : words.low) &= ~(0xFFu << 8 * (id & 3));
    }
    ChildVariableValue *entry = &pool[id];
    if (VAR_CHECKING_BUILD)
        ASSERT_MSG(entry->type == VAR_FREE && pools->childFree[id], "child %u", id);
    pools->childFree[id] = 0;
    const uint16_t prevFree = entry->value.f.prev;
    const uint16_t nextFree = entry->value.f.next;
    pool[prevFree].value.f.next = nextFree;
    pool[nextFree].value.f.prev = prevFree;
    DebugPools(inst)->childVarUsage[id] = label;
    // The value at top moves into the new variable with its reference.
    uint32_t type = VAR_UNDEFINED;
    VariableUnion u;
    u.intValue = 0;
    if (top > startTop && top->type != VAR_PRECODEPOS) {
        type = static_cast<uint8_t>(top->type);
        u = top->u;
        --top;
    }
    uint16_t *bucket = &pools->childVariableBucket[ChildBucket(localId, name)];
    entry->value.u = u;
    StoreChildWord(entry, 1, *bucket | type << 16 | (name & 0xFF) << 24);
    StoreChildWord(entry, 2, name >> 8 | localId << 16);
    StoreChildWord(entry, 3, first);
    *bucket = static_cast<uint16_t>(id);
    if (first) {
        pool[first].prevSibling = static_cast<uint16_t>(id);
    } else {
        ObjChildren(inst, localId)->lastChild = static_cast<uint16_t>(id);
        Obj(inst, localId)->w |= VAR_STAT_HAS_CHILDREN;
    }
    madeId = id;
    return true;
}

// The locals of a function just called are new children of its own thread object, which is no
// array: the object's checks run in checking builds only. After the first local the entry made
// last is both the allocation hint and the thread's first child; the hint, the first child and
// the two counters are stored once, at the end (nothing else runs in between).
[[gnu::always_inline]] static inline VariableValue *NewLocalsIn(scriptInstance_t inst, unsigned int localId,
                                                               const char *names, int count, unsigned int *ids,
                                                               VariableValue *top, const VariableValue *startTop)
{
    if (VAR_CHECKING_BUILD) {
        AssertValidObject(inst, localId);
        ASSERT(IsThreadType(ObjType(Obj(inst, localId))));
    }
    if (count <= 0)
        return top;
    const auto nameAt = [names](int i) {
        uint16_t name;
        std::memcpy(&name, names + 2 * i, sizeof(name));
        return static_cast<uint32_t>(name);
    };
    const char *const label = UsageLabel(inst);
    LocalGroupWords words;
    LoadGroupWords(s_scriptVarPools[inst].childFree, s_varAllocHints[inst].child, words);
    unsigned int id;
    if (!NewLocal(inst, localId, nameAt(0), s_varAllocHints[inst].child, ObjChildren(inst, localId)->firstChild, 0,
                  label, top, startTop, words, id)) [[unlikely]]
        return NewLocalsFrom(inst, localId, names, 0, count, ids, top, startTop);
    ids[0] = id;
    for (int i = 1; i < count; ++i) {
        if (!NewLocal(inst, localId, nameAt(i), id, id, i, label, top, startTop, words, id)) [[unlikely]]
            return NewLocalsFrom(inst, localId, names, i, count, ids, top, startTop);
        ids[i] = id;
    }
    ObjChildren(inst, localId)->firstChild = static_cast<uint16_t>(id);
    s_varAllocHints[inst].child = static_cast<uint16_t>(id);
    gScrVarPub[inst].numScriptValues += count;
    gScrVarPub[inst].totalObjectRefCount += count;
    KeepChildListLinked(inst);
    return top;
}

template <scriptInstance_t Inst>
VariableValue *Scr_NewLocals(unsigned int localId, const char *names, int count, unsigned int *ids,
                             VariableValue *top, const VariableValue *startTop)
{
    return NewLocalsIn(Inst, localId, names, count, ids, top, startTop);
}
template VariableValue *__attribute__((regparm(3))) Scr_NewLocals<SCRIPTINSTANCE_SERVER>(unsigned int, const char *, int, unsigned int *,
                                                              VariableValue *, const VariableValue *);
template VariableValue *__attribute__((regparm(3))) Scr_NewLocals<SCRIPTINSTANCE_CLIENT>(unsigned int, const char *, int, unsigned int *,
                                                              VariableValue *, const VariableValue *);

unsigned int GetNewVariableReverse(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    return GetNewVariableInternal(inst, parentId, name, true);
}

unsigned int GetArrayVariable(scriptInstance_t inst, unsigned int parentId, int index)
{
    return GetVariable(inst, parentId, GetInternalVariableIndex(inst, index));
}

unsigned int GetNewArrayVariable(scriptInstance_t inst, unsigned int parentId, int index)
{
    return GetNewVariable(inst, parentId, GetInternalVariableIndex(inst, index));
}

unsigned int GetObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ASSERT(ObjType(Obj(inst, parentId)) == VAR_ARRAY);
    return GetVariable(inst, parentId, OBJECT_KEY_BASE + id);
}

unsigned int GetNewObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ASSERT(ObjType(Obj(inst, parentId)) == VAR_ARRAY);
    return GetNewVariable(inst, parentId, OBJECT_KEY_BASE + id);
}

unsigned int GetNewObjectVariableReverse(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ASSERT(ObjType(Obj(inst, parentId)) == VAR_ARRAY);
    return GetNewVariableReverse(inst, parentId, OBJECT_KEY_BASE + id);
}

unsigned int AllocValue(scriptInstance_t inst)
{
    const unsigned int id = AllocVariableChildEntry(inst);
    ChildVariableValue *entry = Child(inst, id);
    entry->type = VAR_UNDEFINED;
    entry->nameLow = 0;
    entry->nameHi = 0;
    entry->parentId = 0;
    entry->hashNext = 0;
    entry->nextSibling = 0;
    entry->prevSibling = 0;
    return id;
}

void FreeValue(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    ChildVariableValue *entry = Child(inst, id);
    ASSERT(!entry->parentId);
    const VariableValue value = ChildValue(entry);
    entry->type = VAR_UNDEFINED;
    Scr_RemoveRefToValue(inst, &value);
    FreeChildEntry(inst, id);
}

unsigned int GetObjectField(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    AssertValidObject(inst, parentId);
    const int type = ObjType(Obj(inst, parentId));
    if (type <= VAR_STRUCT)
        return GetVariable(inst, parentId, name);
    if (type == VAR_ENTITY) {
        const unsigned int id = FindVariable(inst, parentId, name);
        if (id)
            return id;
        gScrVarPub[inst].entId = parentId;
        gScrVarPub[inst].entFieldName = name;
        return 0;
    }
    Scr_Errorf(inst, "cannot set field of %s", var_typename[type]);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Values of children

VariableValue Scr_EvalVariable(scriptInstance_t inst, unsigned int id)
{
    if (!id) {
        VariableValue value;
        value.type = VAR_UNDEFINED;
        value.u.intValue = 0;
        return value;
    }
    AssertValidChild(inst, id);
    const VariableValue value = ChildValue(Child(inst, id));
    Scr_AddRefToValue(inst, &value);
    return value;
}

void SetVariableValue(scriptInstance_t inst, unsigned int id, const VariableValue *value)
{
    AssertValidChild(inst, id);
    ASSERT_MSG(value->type >= VAR_UNDEFINED && value->type < FIRST_OBJECT && value->type != VAR_STACK, "type = %d",
               value->type);
    ChildVariableValue *entry = Child(inst, id);
    ASSERT(entry->type != VAR_STACK);
    const VariableValue old = ChildValue(entry);
    entry->type = static_cast<uint8_t>(value->type);
    entry->value.u = value->u;
    Scr_RemoveRefToValue(inst, &old);
}

[[gnu::always_inline]] static inline void SetNewVariableValueIn(scriptInstance_t inst, unsigned int id, const VariableValue *value)
{
    AssertValidChild(inst, id);
    ASSERT_MSG(value->type >= VAR_UNDEFINED && value->type < FIRST_OBJECT, "type = %d", value->type);
    ChildVariableValue *entry = Child(inst, id);
    ASSERT(entry->type == VAR_UNDEFINED);
    entry->type = static_cast<uint8_t>(value->type);
    entry->value.u = value->u;
}

void SetNewVariableValue(scriptInstance_t inst, unsigned int id, const VariableValue *value)
{
    VAR_FOR_INSTANCE(SetNewVariableValueIn, inst, id, value);
}

void ClearVariableValue(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    ChildVariableValue *entry = Child(inst, id);
    ASSERT(entry->type != VAR_STACK);
    const VariableValue old = ChildValue(entry);
    entry->type = VAR_UNDEFINED;
    entry->value.u.intValue = 0;
    Scr_RemoveRefToValue(inst, &old);
}

VariableUnion *GetVariableValueAddress(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    ASSERT(Child(inst, id)->type != VAR_UNDEFINED);
    return &Child(inst, id)->value.u;
}

void SetVariableFieldValue(scriptInstance_t inst, unsigned int id, VariableValue *value)
{
    if (id)
        SetVariableValue(inst, id, value);
    else
        SetEntityFieldValue(inst, value);
}

VariableValue Scr_EvalVariableField(scriptInstance_t inst, unsigned int id)
{
    if (id)
        return Scr_EvalVariable(inst, id);
    return GetEntityFieldValue(inst, gScrVarPub[inst].entId, gScrVarPub[inst].entFieldName);
}

static unsigned int GetObjectInternal(scriptInstance_t inst, unsigned int id, bool array)
{
    AssertValidChild(inst, id);
    ChildVariableValue *entry = Child(inst, id);
    if (entry->type == VAR_UNDEFINED) {
        unsigned int object;
        if (array) {
            const char *saved = gScrVarPub[inst].varUsagePos;
            gScrVarPub[inst].varUsagePos = "<script array variable>";
            object = Scr_AllocArray(inst);
            gScrVarPub[inst].varUsagePos = saved;
        } else {
            object = AllocObject(inst);
        }
        entry->type = VAR_POINTER;
        entry->value.u.pointerValue = object;
        return object;
    }
    ASSERT_MSG(entry->type == VAR_POINTER, "type = %d", entry->type);
    return entry->value.u.pointerValue;
}

unsigned int GetObject(scriptInstance_t inst, unsigned int id)
{
    return GetObjectInternal(inst, id, false);
}

unsigned int GetArray(scriptInstance_t inst, unsigned int id)
{
    return GetObjectInternal(inst, id, true);
}

unsigned int FindObject(scriptInstance_t inst, unsigned int id)
{
    AssertValidChild(inst, id);
    ASSERT(Child(inst, id)->type == VAR_POINTER);
    return Child(inst, id)->value.u.pointerValue;
}

void Scr_SetFieldObjectValue(scriptInstance_t inst, unsigned int id, const VariableValue *value)
{
    const char *typeName;
    if (value->type == VAR_POINTER) {
        const int objectType = ObjType(Obj(inst, value->u.pointerValue));
        if (objectType < FIRST_NONFIELD_OBJECT) {
            SetVariableValue(inst, id, value);
            return;
        }
        typeName = var_typename[objectType];
    } else {
        typeName = var_typename[value->type];
    }
    Scr_RemoveRefToValue(inst, value);
    Scr_Errorf(inst, "%s is not a field object", typeName);
}

// ---------------------------------------------------------------------------------------------
// Removal

// The link in a hash chain that holds id, from the chain's head link; null when id is missing.
[[gnu::noinline]] static uint16_t *FindHashLink(scriptInstance_t inst, uint16_t *link, unsigned int id)
{
    while (*link != id) {
        if (!*link)
            return nullptr;
        link = &Child(inst, *link)->hashNext;
    }
    return link;
}

// The link that holds the child id of parentId: most often its chain's head.
[[gnu::always_inline]] static inline uint16_t *HashLinkOf(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    uint16_t *link = &s_scriptVarPools[inst].childVariableBucket[ChildBucket(parentId, ChildName(Child(inst, id)))];
    if (*link != id) [[unlikely]]
        link = FindHashLink(inst, link, id);
    ASSERT_MSG(link, "child %u is missing from its hash chain", id);
    return link;
}

// The child id of parentId leaves its hash chain.
[[gnu::always_inline]] static inline void UnlinkFromHashOf(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ChildVariableValue *entry = Child(inst, id);
    uint16_t *link = HashLinkOf(inst, parentId, id);
    if (!link)
        return;
    *link = entry->hashNext;
    entry->hashNext = 0;
}

[[gnu::always_inline]] static inline void UnlinkFromHash(scriptInstance_t inst, unsigned int id)
{
    UnlinkFromHashOf(inst, Child(inst, id)->parentId, id);
}

static void UnlinkFromSiblings(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ChildVariableValue *entry = Child(inst, id);
    ObjectVariableChildren *children = ObjChildren(inst, parentId);
    if (entry->prevSibling)
        Child(inst, entry->prevSibling)->nextSibling = entry->nextSibling;
    else
        children->firstChild = entry->nextSibling;
    if (entry->nextSibling)
        Child(inst, entry->nextSibling)->prevSibling = entry->prevSibling;
    else
        children->lastChild = entry->prevSibling;
    if (!children->firstChild)
        Obj(inst, parentId)->w &= ~VAR_STAT_HAS_CHILDREN;
}

// Steps shared by single removal and removal of all children: the array bookkeeping, the hash
// chain, the value's reference and the entry itself.
[[gnu::always_inline]] static inline void ReleaseChildEntry(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ChildVariableValue *entry = Child(inst, id);
    ObjectVariableValue *parent = Obj(inst, parentId);
    if (ObjType(parent) == VAR_ARRAY) {
        ASSERT(parent->u.o.u.size);
        --parent->u.o.u.size;
        const VariableValue key = Scr_GetArrayIndexValue(inst, ChildName(entry));
        Scr_RemoveRefToValue(inst, &key);
    }
    UnlinkFromHash(inst, id);
    const VariableValue value = ChildValue(entry);
    entry->type = VAR_UNDEFINED;
    entry->parentId = 0;
    Scr_RemoveRefToValue(inst, &value);
    FreeChildEntry(inst, id);
}

void RemoveVariableValue(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    AssertValidObject(inst, parentId);
    AssertValidChild(inst, id);
    ASSERT(Child(inst, id)->parentId == parentId);
    UnlinkFromSiblings(inst, parentId, id);
    ReleaseChildEntry(inst, parentId, id);
}

void RemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    const unsigned int id = FindVariable(inst, parentId, name);
    ASSERT(id);
    if (id)
        RemoveVariableValue(inst, parentId, id);
}

void SafeRemoveVariable(scriptInstance_t inst, unsigned int parentId, unsigned int name)
{
    const unsigned int id = FindVariable(inst, parentId, name);
    if (id)
        RemoveVariableValue(inst, parentId, id);
}

void RemoveNextVariable(scriptInstance_t inst, unsigned int parentId)
{
    AssertValidObject(inst, parentId);
    const unsigned int id = ObjChildren(inst, parentId)->firstChild;
    ASSERT(id);
    if (id)
        RemoveVariableValue(inst, parentId, id);
}

void RemoveObjectVariable(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ASSERT(ObjType(Obj(inst, parentId)) == VAR_ARRAY);
    RemoveVariable(inst, parentId, OBJECT_KEY_BASE + id);
}

void RemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int index)
{
    RemoveVariable(inst, parentId, GetInternalVariableIndex(inst, index));
}

void SafeRemoveArrayVariable(scriptInstance_t inst, unsigned int parentId, int index)
{
    SafeRemoveVariable(inst, parentId, GetInternalVariableIndex(inst, index));
}

// Empties the object's list of children; returns the first of them (each still links the next).
[[gnu::always_inline]] static inline unsigned int DetachChildren(scriptInstance_t inst, unsigned int parentId)
{
    ObjectVariableChildren *children = ObjChildren(inst, parentId);
    unsigned int id = children->firstChild;
    children->firstChild = 0;
    children->lastChild = 0;
    Obj(inst, parentId)->w &= ~VAR_STAT_HAS_CHILDREN;
    return id;
}

[[gnu::always_inline]] static inline void RemoveAllChildrenIn(scriptInstance_t inst, unsigned int parentId)
{
    AssertValidObject(inst, parentId);
    unsigned int id = DetachChildren(inst, parentId);
    while (id) {
        const unsigned int next = Child(inst, id)->nextSibling;
        ReleaseChildEntry(inst, parentId, id);
        id = next;
    }
}

void RemoveAllChildren(scriptInstance_t inst, unsigned int parentId)
{
    VAR_FOR_INSTANCE(RemoveAllChildrenIn, inst, parentId);
}

// ---------------------------------------------------------------------------------------------
// Objects

unsigned int AllocObject(scriptInstance_t inst)
{
    return AllocVariableObjectEntry(inst, VAR_STRUCT);
}

unsigned int Scr_AllocArray(scriptInstance_t inst)
{
    return AllocVariableObjectEntry(inst, VAR_ARRAY);
}

unsigned int AllocThread(scriptInstance_t inst, unsigned int self)
{
    return AllocVariableObjectEntry(inst, VAR_THREAD, static_cast<uint16_t>(self));
}

[[gnu::always_inline]] static inline unsigned int AllocChildThreadIn(scriptInstance_t inst, unsigned int self, unsigned int parentLocalId)
{
    ASSERT(!(parentLocalId & ~VAR_NAME_LOW_MASK));
    return AllocVariableObjectEntry(inst, VAR_CHILD_THREAD | parentLocalId << VAR_NAME_BIT_SHIFT,
                                    static_cast<uint16_t>(self));
}

unsigned int AllocChildThread(scriptInstance_t inst, unsigned int self, unsigned int parentLocalId)
{
    return VAR_FOR_INSTANCE(AllocChildThreadIn, inst, self, parentLocalId);
}

[[gnu::always_inline]] static inline void AddRefToObjectIn(scriptInstance_t inst, unsigned int id, bool known = false);

// known: self is the self of the thread parentLocalId, which holds it, so a live object.
[[gnu::always_inline]] static inline unsigned int AllocCallThreadIn(scriptInstance_t inst, unsigned int self,
                                                                    unsigned int parentLocalId, bool known = false)
{
    AddRefToObjectIn(inst, self, known);
    return AllocChildThreadIn(inst, self, parentLocalId);
}

template <scriptInstance_t Inst>
unsigned int Scr_AllocChildThreadAddingSelfRef(unsigned int self, unsigned int parentLocalId)
{
    if (VAR_CHECKING_BUILD)
        ASSERT(self == Obj(Inst, parentLocalId)->u.o.u.self);
    return AllocCallThreadIn(Inst, self, parentLocalId, true);
}
template unsigned int __attribute__((regparm(3))) Scr_AllocChildThreadAddingSelfRef<SCRIPTINSTANCE_SERVER>(unsigned int, unsigned int);
template unsigned int __attribute__((regparm(3))) Scr_AllocChildThreadAddingSelfRef<SCRIPTINSTANCE_CLIENT>(unsigned int, unsigned int);

unsigned int AllocEntity(scriptInstance_t inst, unsigned int classnum, int entnum, int clientNum)
{
    ASSERT(classnum < CLASS_NUM_COUNT);
    ASSERT(static_cast<unsigned int>(entnum) <= ENTITY_NUM_MASK);
    ASSERT(clientNum >= 0 && clientNum < 4);
    return AllocVariableObjectEntry(inst, VAR_ENTITY | classnum << VAR_NAME_BIT_SHIFT,
                                    static_cast<uint16_t>(entnum | clientNum << ENTITY_NUM_BITS));
}

[[gnu::always_inline]] static inline unsigned int GetSelfIn(scriptInstance_t inst, unsigned int threadId)
{
    ASSERT(IsThreadType(ObjType(Obj(inst, threadId))));
    return Obj(inst, threadId)->u.o.u.self;
}

unsigned int Scr_GetSelf(scriptInstance_t inst, unsigned int threadId)
{
    return VAR_FOR_INSTANCE(GetSelfIn, inst, threadId);
}

unsigned int Scr_GetRefCount(scriptInstance_t inst, unsigned int id)
{
    AssertValidObject(inst, id);
    return Obj(inst, id)->u.o.refCount;
}

// ---------------------------------------------------------------------------------------------
// Thread status words

static void SetObjectTypeKeepChildren(ObjectVariableValue *entry, uint32_t typeAndPayload)
{
    entry->w = (entry->w & VAR_STAT_HAS_CHILDREN) | typeAndPayload;
}

void Scr_SetThreadNotifyName(scriptInstance_t inst, unsigned int startLocalId, unsigned int stringValue)
{
    ObjectVariableValue *entry = Obj(inst, startLocalId);
    ASSERT(ObjType(entry) == VAR_THREAD);
    ASSERT(!(stringValue & ~VAR_NAME_LOW_MASK));
    SetObjectTypeKeepChildren(entry, VAR_NOTIFY_THREAD | stringValue << VAR_NAME_BIT_SHIFT);
}

unsigned int Scr_GetThreadNotifyName(scriptInstance_t inst, unsigned int startLocalId)
{
    const ObjectVariableValue *entry = Obj(inst, startLocalId);
    ASSERT(ObjType(entry) == VAR_NOTIFY_THREAD);
    const unsigned int name = entry->w >> VAR_NAME_BIT_SHIFT;
    ASSERT(name < SL_MAX_STRING_INDEX);
    return name;
}

void Scr_ClearThreadNotifyName(scriptInstance_t inst, unsigned int startLocalId)
{
    ObjectVariableValue *entry = Obj(inst, startLocalId);
    ASSERT(ObjType(entry) == VAR_NOTIFY_THREAD);
    const unsigned int name = entry->w >> VAR_NAME_BIT_SHIFT;
    ASSERT(name);
    SetObjectTypeKeepChildren(entry, VAR_THREAD);
    if (name)
        SL_RemoveRefToString(name);
}

void Scr_SetThreadWaitTime(scriptInstance_t inst, unsigned int startLocalId, unsigned int waitTime)
{
    ObjectVariableValue *entry = Obj(inst, startLocalId);
    ASSERT(ObjType(entry) == VAR_THREAD ||
           (ObjType(entry) == VAR_NOTIFY_THREAD && !(entry->w >> VAR_NAME_BIT_SHIFT)));
    ASSERT(!(waitTime & ~VAR_NAME_LOW_MASK));
    SetObjectTypeKeepChildren(entry, VAR_TIME_THREAD | waitTime << VAR_NAME_BIT_SHIFT);
}

unsigned int Scr_GetThreadWaitTime(scriptInstance_t inst, unsigned int startLocalId)
{
    const ObjectVariableValue *entry = Obj(inst, startLocalId);
    ASSERT(ObjType(entry) == VAR_TIME_THREAD);
    return entry->w >> VAR_NAME_BIT_SHIFT;
}

void Scr_ClearThreadWaitTime(scriptInstance_t inst, unsigned int startLocalId)
{
    ObjectVariableValue *entry = Obj(inst, startLocalId);
    ASSERT(ObjType(entry) == VAR_TIME_THREAD);
    SetObjectTypeKeepChildren(entry, VAR_THREAD);
}

unsigned int GetParentLocalId(scriptInstance_t inst, unsigned int threadId)
{
    const ObjectVariableValue *entry = Obj(inst, threadId);
    ASSERT(ObjType(entry) == VAR_CHILD_THREAD);
    return entry->w >> VAR_NAME_BIT_SHIFT;
}

[[gnu::always_inline]] static inline unsigned int GetSafeParentLocalIdIn(scriptInstance_t inst, unsigned int threadId)
{
    if (!threadId)
        return 0;
    const ObjectVariableValue *entry = Obj(inst, threadId);
    return ObjType(entry) == VAR_CHILD_THREAD ? entry->w >> VAR_NAME_BIT_SHIFT : 0;
}

unsigned int GetSafeParentLocalId(scriptInstance_t inst, unsigned int threadId)
{
    return VAR_FOR_INSTANCE(GetSafeParentLocalIdIn, inst, threadId);
}

unsigned int GetStartLocalId(scriptInstance_t inst, unsigned int threadId)
{
    while (ObjType(Obj(inst, threadId)) == VAR_CHILD_THREAD)
        threadId = Obj(inst, threadId)->w >> VAR_NAME_BIT_SHIFT;
    ASSERT(ObjType(Obj(inst, threadId)) >= VAR_THREAD && ObjType(Obj(inst, threadId)) <= VAR_TIME_THREAD);
    return threadId;
}

bool Scr_IsThreadAlive(scriptInstance_t inst, unsigned int thread)
{
    const int type = ObjType(Obj(inst, thread));
    ASSERT(IsThreadType(type) || type == VAR_DEAD_THREAD);
    return type != VAR_DEAD_THREAD;
}

int Scr_GetNumScriptValues(scriptInstance_t inst)
{
    return gScrVarPub[inst].numScriptValues;
}

int Scr_GetNumScriptObjects(scriptInstance_t inst)
{
    return gScrVarPub[inst].numScriptObjects;
}

// ---------------------------------------------------------------------------------------------
// Reference counting and freeing

// known: id was checked as a live object by the caller.
[[gnu::always_inline]] static inline void AddRefToObjectIn(scriptInstance_t inst, unsigned int id, bool known)
{
    if (!known || VAR_CHECKING_BUILD)
        AssertValidObject(inst, id);
    ObjectVariableValue *entry = Obj(inst, id);
    // A wrap would make the next drop free an object that others still hold.
    if (entry->u.o.refCount == 0xFFFF)
        Scr_TerminalError(inst, "exceeded maximum number of references to a script object");
    ++entry->u.o.refCount;
    ++gScrVarPub[inst].totalObjectRefCount;
}

void Scr_AddRefToObject(scriptInstance_t inst, unsigned int id)
{
    VAR_FOR_INSTANCE(AddRefToObjectIn, inst, id);
}

// Removes every child under an extra reference, so a child leading back to the object cannot
// free it half-way.
static void ClearObjectInternal(scriptInstance_t inst, unsigned int parentId)
{
    Scr_AddRefToObject(inst, parentId);
    RemoveAllChildren(inst, parentId);
    RemoveRefToEmptyObject(inst, parentId);
}

void RemoveRefToEmptyObject(scriptInstance_t inst, unsigned int id)
{
    AssertValidObject(inst, id);
    ObjectVariableValue *entry = Obj(inst, id);
    ASSERT(!(entry->w & VAR_STAT_HAS_CHILDREN));
    if (!entry->u.o.refCount) {
        FreeObjectEntry(inst, id);
        return;
    }
    --gScrVarPub[inst].totalObjectRefCount;
    --entry->u.o.refCount;
}

// known: id was checked as a live object by the caller.
[[gnu::always_inline]] static inline void RemoveRefToObjectIn(scriptInstance_t inst, unsigned int id, bool known = false)
{
    if (!known || VAR_CHECKING_BUILD)
        AssertValidObject(inst, id);
    ObjectVariableValue *entry = Obj(inst, id);
    if (!entry->u.o.refCount) {
        if (entry->w & VAR_STAT_HAS_CHILDREN)
            ClearObjectInternal(inst, id);
        FreeObjectEntry(inst, id);
        return;
    }
    --gScrVarPub[inst].totalObjectRefCount;
    if (--entry->u.o.refCount)
        return;
    if (ObjType(entry) != VAR_ENTITY || (entry->w & VAR_STAT_HAS_CHILDREN))
        return;
    // The one holder left is the class's entity array: the object goes with that entry.
    const unsigned int classnum = entry->w >> VAR_NAME_BIT_SHIFT;
    const unsigned int entArrayId = gScrClassMap[inst][classnum].entArrayId;
    if (!entArrayId)
        return;
    const unsigned int entClient = entry->u.o.u.entnum;
    unsigned int key = SCR_GET_ENTITY_FROM_ENTCLIENT(entClient);
    if (inst == SCRIPTINSTANCE_CLIENT)
        key += SCR_GET_CLIENT_FROM_ENTCLIENT(entClient) * MAX_LOCAL_CENTITIES;
    const unsigned int child = FindArrayVariable(inst, entArrayId, static_cast<int>(key));
    // While the entity array itself is being emptied its entries are no longer found.
    if (!child)
        return;
    entry->w = (entry->w & ~VAR_TYPE_MASK) | VAR_DEAD_ENTITY;
    RemoveVariableValue(inst, entArrayId, child);
}

void Scr_RemoveRefToObject(scriptInstance_t inst, unsigned int id)
{
    VAR_FOR_INSTANCE(RemoveRefToObjectIn, inst, id);
}

void ClearObjectVariables(scriptInstance_t inst, unsigned int parentId)
{
    const int parentType = ObjType(Obj(inst, parentId));
    ASSERT(!(parentType >= FIRST_OBJECT && parentType < FIRST_CLEARABLE_OBJECT));
    ASSERT(parentType != VAR_FREE);
    ClearObjectInternal(inst, parentId);
}

void Scr_FreeObjectRef(scriptInstance_t inst, unsigned int id)
{
    if (id)
        Scr_RemoveRefToObject(inst, id);
}

void Scr_ClearThread(scriptInstance_t inst, unsigned int parentId)
{
    ObjectVariableValue *entry = Obj(inst, parentId);
    ASSERT(IsThreadType(ObjType(entry)));
    if (entry->w & VAR_STAT_HAS_CHILDREN)
        RemoveAllChildren(inst, parentId);
    Scr_RemoveRefToObject(inst, entry->u.o.u.self);
}

void Scr_StopThread(scriptInstance_t inst, unsigned int threadId)
{
    Scr_ClearThread(inst, threadId);
    Obj(inst, threadId)->u.o.u.self = static_cast<uint16_t>(gScrVarPub[inst].levelId);
    Scr_AddRefToObject(inst, gScrVarPub[inst].levelId);
}

void Scr_KillEndonThread(scriptInstance_t inst, unsigned int threadId)
{
    ObjectVariableValue *entry = Obj(inst, threadId);
    ASSERT(ObjType(entry) == VAR_THREAD);
    ASSERT(!(entry->w & VAR_STAT_HAS_CHILDREN));
    ASSERT(!gScrVarPub[inst].pauseArrayId || !FindObjectVariable(inst, gScrVarPub[inst].pauseArrayId, threadId));
    Scr_RemoveRefToObject(inst, entry->u.o.u.self);
    entry->w = (entry->w & ~VAR_TYPE_MASK) | VAR_DEAD_THREAD;
}

// Whether a value of the type holds a reference (objects, strings, localized strings and
// vectors, the types 1..4).
[[gnu::always_inline]] static inline bool HoldsReference(int type)
{
    static_assert(VAR_STRING == VAR_POINTER + 1 && VAR_LOCALIZED_STRING == VAR_POINTER + 2 &&
                  VAR_VECTOR == VAR_POINTER + 3);
    return static_cast<unsigned int>(type - VAR_POINTER) <= VAR_VECTOR - VAR_POINTER;
}

// One local of RemoveThreadChildrenIn: it leaves the hash chain of its name under the thread; a
// value that holds no reference is freed at once, the others, as everywhere, after their value's
// release (which may free more entries first).
[[gnu::noinline]] static void RemoveThreadChild(scriptInstance_t inst, unsigned int parentId, unsigned int id)
{
    ChildVariableValue *entry = Child(inst, id);
    UnlinkFromHashOf(inst, parentId, id);
    const VariableValue value = ChildValue(entry);
    entry->parentId = 0;
    if (HoldsReference(value.type)) {
        entry->type = VAR_UNDEFINED;
        Scr_RemoveRefToValue(inst, &value);
    }
    // Taken from the thread's list, which holds no free entry, and reached by nothing else.
    FreeChildEntry(inst, id, true);
}

// RemoveAllChildren of a thread object (its locals), which is no array, so the steps of the
// array's bookkeeping are left out. A local that heads its hash chain and holds no reference, the
// common case, takes the steps of RemoveThreadChild inline, with the link and the free type in one
// store.
[[gnu::always_inline]] static inline void RemoveThreadChildrenIn(scriptInstance_t inst, unsigned int parentId)
{
    unsigned int id = DetachChildren(inst, parentId);
    while (id) {
        ChildVariableValue *entry = Child(inst, id);
        const unsigned int next = entry->nextSibling;
        if (VAR_CHECKING_BUILD)
            ASSERT(entry->parentId == parentId && entry->type != VAR_FREE);
        uint16_t *link = &s_scriptVarPools[inst].childVariableBucket[ChildBucket(parentId, ChildName(entry))];
        if (*link == id && !HoldsReference(entry->type)) [[likely]] {
            *link = entry->hashNext;
            entry->parentId = 0;
            StoreChildWord(entry, 1, static_cast<uint32_t>(VAR_FREE) << 16 | static_cast<uint32_t>(entry->nameLow) << 24);
            LinkFreeChildEntry(inst, id);
        } else {
            RemoveThreadChild(inst, parentId, id);
        }
        id = next;
    }
}

// The threads that wait for the ending thread parentId (its entry in the pause array) stop.
[[gnu::noinline]] static void StopPausedWaiters(scriptInstance_t inst, unsigned int pauseArrayId, unsigned int parentId)
{
    const unsigned int pauseId = FindObjectVariable(inst, pauseArrayId, parentId);
    if (!pauseId)
        return;
    const unsigned int waitsId = FindObject(inst, pauseId);
    for (;;) {
        const unsigned int child = ObjChildren(inst, waitsId)->firstChild;
        if (!child)
            break;
        const unsigned int waiter = GetVariableKeyObject(inst, child);
        const VariableValue held = ChildValue(Child(inst, child));
        ASSERT(held.type == VAR_POINTER);
        VM_CancelNotify(inst, held.u.pointerValue, waiter);
        Scr_KillEndonThread(inst, waiter);
        RemoveVariableValue(inst, waitsId, child);
    }
    ASSERT(!GetArraySize(inst, waitsId));
    RemoveObjectVariable(inst, pauseArrayId, parentId);
}

// removeRef: then drops the caller's reference to the thread (Scr_RemoveRefToObject). known: the
// caller runs parentId, so it is a thread (checked in checking builds only).
[[gnu::always_inline]] static inline void KillThreadIn(scriptInstance_t inst, unsigned int parentId, bool removeRef,
                                                       bool known = false)
{
    // The steps of clearing the thread, inline: every script call ends here.
    {
        ObjectVariableValue *entry = Obj(inst, parentId);
        if (!known || VAR_CHECKING_BUILD)
            ASSERT(IsThreadType(ObjType(entry)));
        if (entry->w & VAR_STAT_HAS_CHILDREN)
            RemoveThreadChildrenIn(inst, parentId);
        // The thread's own reference keeps its self a live object.
        RemoveRefToObjectIn(inst, entry->u.o.u.self, true);
    }
    const unsigned int pauseArrayId = gScrVarPub[inst].pauseArrayId;
    // Most threads end with nothing waiting on them: an empty pause array needs no search.
    if (pauseArrayId && Obj(inst, pauseArrayId)->u.o.u.size) [[unlikely]]
        StopPausedWaiters(inst, pauseArrayId, parentId);
    ObjectVariableValue *entry = Obj(inst, parentId);
    const uint32_t w = entry->w;
    if (removeRef && !entry->u.o.refCount && !(w & VAR_STAT_HAS_CHILDREN)) {
        // The caller's reference was the last: the thread is freed without being marked dead.
        FreeObjectEntry(inst, parentId, true);
        return;
    }
    entry->w = (w & ~VAR_TYPE_MASK) | VAR_DEAD_THREAD;
    if (removeRef)
        RemoveRefToObjectIn(inst, parentId, true);
}

void Scr_KillThread(scriptInstance_t inst, unsigned int parentId)
{
    VAR_FOR_INSTANCE(KillThreadIn, inst, parentId, false);
}

template <scriptInstance_t Inst> void Scr_KillThreadAndRemoveRef(unsigned int parentId)
{
    KillThreadIn(Inst, parentId, true, true);
}
template void __attribute__((regparm(3))) Scr_KillThreadAndRemoveRef<SCRIPTINSTANCE_SERVER>(unsigned int);
template void __attribute__((regparm(3))) Scr_KillThreadAndRemoveRef<SCRIPTINSTANCE_CLIENT>(unsigned int);

void Scr_FreeObjects(scriptInstance_t inst)
{
    const unsigned int size = static_cast<unsigned int>(VARIABLELIST_PARENT_SIZE(inst));
    for (unsigned int id = 1; id < size; ++id) {
        const int type = ObjType(Obj(inst, id));
        if (type != VAR_STRUCT && type != VAR_DEAD_ENTITY)
            continue;
        Scr_CancelNotifyList(inst, id);
        // The notify list may have freed the object with its last waiter.
        const int typeNow = ObjType(Obj(inst, id));
        if (typeNow != VAR_STRUCT && typeNow != VAR_DEAD_ENTITY)
            continue;
        ClearObjectInternal(inst, id);
    }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void Scr_InitVariables(scriptInstance_t inst)
{
    ASSERT(inst == SCRIPTINSTANCE_SERVER || inst == SCRIPTINSTANCE_CLIENT);
    ScriptVarPools *pools = &s_scriptVarPools[inst];
    scrVarGlob_t *glob = &gScrVarGlob[inst];
    glob->objectVariableValue = pools->objectVariableValue;
    glob->objectVariableChildren = pools->objectVariableChildren;
    glob->childVariableBucket = pools->childVariableBucket;
    glob->childVariableValue = pools->childVariableValue;
    Com_ZeroPages(pools->childVariableBucket, sizeof(pools->childVariableBucket));
    Com_ZeroPages(pools->saveIdMap, sizeof(pools->saveIdMap));
    Com_ZeroPages(pools->saveIdMapRev, sizeof(pools->saveIdMapRev));

    scrVarPub_t *pub = &gScrVarPub[inst];
    pub->saveIdMap = pools->saveIdMap;
    pub->saveIdMapRev = pools->saveIdMapRev;
    pub->totalObjectRefCount = 0;
    pub->totalVectorRefCount = 0;
    pub->numScriptValues = 0;
    pub->numScriptObjects = 0;

    ScriptVarDebugPools *debugPools = &s_scriptVarDebugPools[inst];
    Com_ZeroPages(debugPools, sizeof(*debugPools));
    Scr_EnableVarDebug(inst);

    // Both free lists run 1 -> 2 -> ... -> size - 1, entry 0 linking their ends; they are linked
    // as far as the allocation hints' groups (kept from before) and a margin, the rest as the
    // pools fill.
    Com_ZeroPages(pools->objectVariableValue, sizeof(pools->objectVariableValue));
    Com_ZeroPages(pools->objectVariableChildren, sizeof(pools->objectVariableChildren));
    Com_ZeroPages(pools->objectFree, sizeof(pools->objectFree));
    glob->objectVariableValue[0].w = VAR_UNDEFINED;
    s_varPoolEnds[inst].parent = 1;
    while (s_varPoolEnds[inst].parent < (s_varAllocHints[inst].parent & ~7u) + 8u ||
           kVarPoolLinkedMargin >= static_cast<int>(s_varPoolEnds[inst].parent))
        if (!LinkObjectStretch(inst))
            break;

    Com_ZeroPages(pools->childVariableValue, sizeof(pools->childVariableValue));
    Com_ZeroPages(pools->childFree, sizeof(pools->childFree));
    glob->childVariableValue[0].type = VAR_UNDEFINED;
    s_varPoolEnds[inst].child = 1;
    while (s_varPoolEnds[inst].child < (s_varAllocHints[inst].child & ~7u) + 8u ||
           kVarPoolLinkedMargin >= static_cast<int>(s_varPoolEnds[inst].child))
        if (!LinkChildStretch(inst))
            break;
}

static void Scr_RegisterInstanceDvars(scriptInstance_t inst)
{
    if (!s_instanceDvarsRegistered) {
        s_instanceDvarsRegistered = true;
        scrVmEnableScripts = Dvar_RegisterBool("scrVmEnableScripts", true, DVAR_NOFLAG, "Enables script execution");
        scrShowVarUseage =
            Dvar_RegisterBool("scrShowVarUseage", false, DVAR_NOFLAG, "Displays var useage at compile time.");
        scrShowStrUsage = Dvar_RegisterBool("scrShowStrUsage", false, DVAR_NOFLAG,
                                            "Displays script string usage at compile time.");
        scrVmErrorHitcount = Dvar_RegisterInt("scrVmErrorHitcount", 12000, 0, 100000, DVAR_CONFIG, "");
        Cmd_AddCommand("deadcode", Scr_Deadcode_f, &s_deadcodeCmd);
        Cmd_AddCommand("find_cycles", Scr_FindCycles_f, &s_findCyclesCmd);
        Scr_RegisterDebugInfoDvars();
    }
    if (inst == SCRIPTINSTANCE_SERVER && !s_serverDvarsRegistered) {
        s_serverDvarsRegistered = true;
        sv_clientside = Dvar_RegisterBool("sv_clientside", false, DVAR_NOFLAG,
                                          "Used to toggle systems in script on and off on the server.");
    }
}

void Scr_InitInstanceState(scriptInstance_t inst)
{
    scrVarPub_t *pub = &gScrVarPub[inst];
    pub->varUsagePos = "<script init variable>";
    Scr_InitVmState(inst);
    pub->error_message = nullptr;
    pub->error_index = 0;
    pub->timeArrayId = 0;
    pub->pauseArrayId = 0;
    pub->levelId = 0;
    pub->gameId = 0;
    pub->animId = 0;
    pub->freeEntList = 0;
    pub->ext_threadcount = 0;
    pub->evaluate = 0;
    pub->savecount = 0;
    pub->tempVariable = AllocValue(inst);
    pub->varUsagePos = nullptr;
    Scr_RegisterInstanceDvars(inst);
}

void Scr_EnableVarDebug(scriptInstance_t inst)
{
    ScriptVarDebugPools *debugPools = &s_scriptVarDebugPools[inst];
    scrVarDebugPub_t *debug = &s_scrVarDebugPubBuf[inst];
    debug->objectVarUsage = debugPools->objectVarUsage;
    debug->childVarUsage = debugPools->childVarUsage;
    debug->rootRefCount = debugPools->rootRefCount;
    debug->objectLeakCount = debugPools->objectLeakCount;
    debug->childLeakCount = debugPools->childLeakCount;
    gScrVarDebugPub[inst] = debug;
}

// A running count would be the same: every entry made counts one and every reference to an
// object one more, every reference dropped and entry freed one less.
void Scr_CountVarLeaks(scriptInstance_t inst)
{
    if (!gScrVarDebugPub[inst])
        return;
    ScriptVarDebugPools *debug = DebugPools(inst);
    const ScriptVarPools *pools = &s_scriptVarPools[inst];
    const int parentSize = VARIABLELIST_PARENT_SIZE(inst);
    debug->objectLeakCount[0] = 0;
    for (int id = 1; id < parentSize; ++id)
        debug->objectLeakCount[id] =
            IsObjectFree(inst, id) ? 0 : pools->objectVariableValue[id].u.o.refCount + 1;
    const int childSize = VARIABLELIST_CHILD_SIZE(inst);
    debug->childLeakCount[0] = 0;
    for (int id = 1; id < childSize; ++id)
        debug->childLeakCount[id] = IsChildFree(inst, id) ? 0 : 1;
}

void Scr_DisableVarDebug(scriptInstance_t inst)
{
    gScrVarDebugPub[inst] = nullptr;
}

void Scr_ShutdownVariables(scriptInstance_t inst)
{
    if (gScrVarPub[inst].gameId)
        Scr_FreeGameVariable(inst, true);
    if (!gScrStringDebugGlob || !gScrStringDebugGlob->ignoreLeaks) {
        ASSERT_MSG(!gScrVarPub[inst].numScriptValues, "(gScrVarPub[inst].numScriptValues) = %i",
                   gScrVarPub[inst].numScriptValues);
        ASSERT_MSG(!gScrVarPub[inst].numScriptObjects, "(gScrVarPub[inst].numScriptObjects) = %i",
                   gScrVarPub[inst].numScriptObjects);
    }
    Scr_CheckLeaks(inst);
}

void Scr_AllocGameVariable(scriptInstance_t inst)
{
    scrVarPub_t *pub = &gScrVarPub[inst];
    if (pub->gameId)
        return;
    ASSERT(!pub->varUsagePos);
    pub->varUsagePos = "<game variable>";
    pub->gameId = AllocValue(inst);
    VariableValue value;
    value.type = VAR_POINTER;
    value.u.pointerValue = Scr_AllocArray(inst);
    SetVariableValue(inst, pub->gameId, &value);
    pub->varUsagePos = nullptr;
}

void Scr_FreeGameVariable(scriptInstance_t inst, bool complete)
{
    scrVarPub_t *pub = &gScrVarPub[inst];
    ASSERT(pub->gameId);
    if (complete) {
        FreeValue(inst, pub->gameId);
        pub->gameId = 0;
        return;
    }
    ASSERT(Child(inst, pub->gameId)->type == VAR_POINTER);
    Scr_RemoveCodeValuesFromArray(inst, FindObject(inst, pub->gameId));
}

void Scr_ClearErrorMessage(scriptInstance_t inst)
{
    gScrVarPub[inst].error_message = nullptr;
    gScrVarPub[inst].error_index = 0;
    Scr_ClearVmError(inst);
}

void Scr_GetChecksum(scriptInstance_t inst, uint32_t *checksum)
{
    const scrVarPub_t *pub = &gScrVarPub[inst];
    checksum[0] = pub->checksum;
    checksum[1] = Scr_GetLoadChecksum(inst);
    checksum[2] = static_cast<uint32_t>(pub->endScriptBuffer - pub->programBuffer);
}

void TRACK_scr_variable()
{
    track_static_alloc(const_cast<const char **>(var_typename), sizeof(var_typename), "var_typename", TRACK_SCRIPT);
    track_static_alloc(gScrVarGlob, sizeof(gScrVarGlob), "gScrVarGlob", TRACK_SCRIPT);
    track_static_alloc(gScrVarPub, sizeof(gScrVarPub), "gScrVarPub", TRACK_SCRIPT);
    track_static_alloc(gScrClassMap, sizeof(gScrClassMap), "gScrClassMap", TRACK_SCRIPT);
    track_static_alloc(s_scriptVarPools, sizeof(s_scriptVarPools), "ScriptVars", TRACK_SCRIPT);
    track_static_alloc(s_scriptVarDebugPools, sizeof(s_scriptVarDebugPools), "ScriptVarsDebug", TRACK_SCRIPT_DEBUG);
}

void Scr_RegisterVarDebugStaticBuffers()
{
    track_static_alloc(s_scrVarDebugPubBuf, sizeof(s_scrVarDebugPubBuf), "gScrVarDebugPubBuff", TRACK_DEBUG);
}
