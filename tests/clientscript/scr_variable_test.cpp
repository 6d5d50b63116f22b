/*
 * Exercises the script variable store from its lowest layer up: reference counts of values, child
 * lists and hash buckets, the order in which pool entries are handed out, the errors at full
 * pools, and the life of threads, entities and cyclic structs. Tests act through the store's
 * functions and then look into gScrVarGlob and gScrVarPub, so they depend on the layout of the
 * entries as well as on results. A stored reference count of 0 means one holder for vectors and
 * plain objects, which explains many of the expected numbers. Setting a variable to a pointer
 * hands over a reference, so the tests add one first whenever they want to keep their own.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_memorytree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vardebug.h"
#include "clientscript/scr_var_test_support.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"

namespace {

using ScrValues = ScriptVarTest;
using ScrVariableStore = ScriptVarTest;
using ScrRefCount = ScriptVarTest;

// GetNewVariable makes the child, and GetObject turns that still undefined child into a holder of
// a new object. The returned id is the object's and not the child's. The child is the sole holder,
// so the object goes away with its parent and the caller must not drop a reference for it.
unsigned int NewStructIn(scriptInstance_t inst, unsigned int parent, unsigned int name)
{
    return GetObject(inst, GetNewVariable(inst, parent, name));
}

TEST_F(ScrValues, TypeNamesAndGroups)
{
    EXPECT_STREQ(var_typename[VAR_UNDEFINED], "undefined");
    EXPECT_STREQ(var_typename[VAR_POINTER], "object");
    EXPECT_STREQ(var_typename[VAR_DEVELOPER_CODEPOS], "developer codepos");
    // The loop needs the thread types to be numbered without a gap from VAR_THREAD to
    // VAR_CHILD_THREAD. A type inserted between them must also be named "thread", and it would
    // shift the group limits checked below.
    for (int type = VAR_THREAD; type <= VAR_CHILD_THREAD; ++type)
        EXPECT_STREQ(var_typename[type], "thread");
    EXPECT_STREQ(var_typename[VAR_FREE], "<free>");
    EXPECT_STREQ(var_typename[VAR_ENT_LIST], "ent list");
    EXPECT_EQ(FIRST_OBJECT, 14);
    EXPECT_EQ(FIRST_CLEARABLE_OBJECT, 18);
    EXPECT_EQ(FIRST_NONFIELD_OBJECT, 21);
    EXPECT_EQ(FIRST_DEAD_OBJECT, 22);
    EXPECT_EQ(VAR_COUNT, 23);
}

TEST_F(ScrValues, VectorBlockIsCountedAndFreedWithItsLastReference)
{
    const int freeNodes = FreeNodes();
    VariableValue v = Vec(kServer, 1, 2, 3);
    VectorBlock *block = Scr_GetVectorBlock(v.u.vectorValue);
    // The block counts holders beyond the first, while totalVectorRefCount counts every holder.
    // The pair goes from 0 and 1 here to 1 and 2 after the added reference, then back to 0 and 1.
    // The last drop finds the count at 0 and returns the node to the memory tree.
    EXPECT_EQ(block->refCount, 0);
    EXPECT_EQ(block->constant, 0);
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 1);
    EXPECT_EQ(FreeNodes(), freeNodes - 1);

    Scr_AddRefToValue(kServer, &v);
    EXPECT_EQ(block->refCount, 1);
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 2);
    Scr_RemoveRefToValue(kServer, &v);
    EXPECT_EQ(FreeNodes(), freeNodes - 1);
    Scr_RemoveRefToValue(kServer, &v);
    EXPECT_EQ(FreeNodes(), freeNodes);
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 0);
}

TEST_F(ScrValues, ConstantVectorSurvivesAnyNumberOfDrops)
{
    alignas(4) VectorBlock block = {0, 0, 1, {4, 5, 6}};
    // Each round adds one reference and drops two, so after five rounds an ordinary block would
    // have been released several times over. This block lives on the test's stack and was never
    // taken from the memory tree, so a constant vector must leave both its own count and the
    // instance total alone.
    for (int i = 0; i < 5; ++i) {
        Scr_AddRefToVector(kServer, block.v);
        Scr_RemoveRefToVector(kServer, block.v);
        Scr_RemoveRefToVector(kServer, block.v);
    }
    EXPECT_EQ(block.refCount, 0);
    EXPECT_EQ(block.v[2], 6.0f);
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 0);
}

TEST_F(ScrValues, PlainPayloadsTouchNoCounter)
{
    const int objects = gScrVarPub[kServer].totalObjectRefCount;
    const int strings = LiveStringRefs();
    for (int type : {VAR_INTEGER, VAR_FLOAT, VAR_HASH, VAR_CODEPOS, VAR_FUNCTION, VAR_STACK, VAR_ANIMATION}) {
        VariableValue value;
        value.type = type;
        // The same bits serve for every type and are not meant as a valid id or pointer for any of
        // them. Each value is dropped once more than it is added, so a type wrongly treated as
        // counted would either follow a bad reference or shift one of the totals compared below.
        value.u.intValue = 0x12345678;
        Scr_AddRefToValue(kServer, &value);
        Scr_RemoveRefToValue(kServer, &value);
        Scr_RemoveRefToValue(kServer, &value);
    }
    EXPECT_EQ(gScrVarPub[kServer].totalObjectRefCount, objects);
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 0);
    EXPECT_EQ(LiveStringRefs(), strings);
}

TEST_F(ScrValues, VectorReferenceCountThatWouldWrapIsATerminalError)
{
    VariableValue v = Vec(kServer, 1, 2, 3);
    VectorBlock *block = Scr_GetVectorBlock(v.u.vectorValue);
    // The count has 16 bits, so one more reference would turn 0xFFFF into 0, which means a single
    // holder, and the next drop would free a vector still in use. The check has to come before any
    // change: after the error both the block's count and the total are as they were.
    block->refCount = 0xFFFF;
    CmdPrintCapture quiet;
    const std::string error = RaisedError([&] { Scr_AddRefToVector(kServer, v.u.vectorValue); });
    EXPECT_NE(error.find("exceeded maximum number of references to a script vector"), std::string::npos) << error;
    EXPECT_EQ(block->refCount, 0xFFFF);
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 1);
    // The block really has one holder, so its count is put back to 0 by hand. Otherwise the drop
    // that follows would lower 0xFFFF by one and never return the node.
    block->refCount = 0;
    Scr_RemoveRefToValue(kServer, &v);
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = false;
}

TEST_F(ScrVariableStore, ChildrenAreFoundByNameAndListedNewestFirst)
{
    const unsigned int array = Scr_AllocArray(kServer);
    const unsigned int a0 = GetArrayVariable(kServer, array, 0);
    const unsigned int a1 = GetArrayVariable(kServer, array, 1);
    const unsigned int a2 = GetArrayVariable(kServer, array, 2);
    EXPECT_EQ(GetArraySize(kServer, array), 3u);
    // New children are linked in at the front, so the list runs a2, a1, a0. Asking for an existing
    // index returns the same child and neither moves it in this list nor adds another, while
    // FindArrayVariable answers 0 for an index that is absent and creates nothing.
    EXPECT_EQ(Scr_GetFirstChildId(kServer, array), a2);
    EXPECT_EQ(Scr_GetLastChildId(kServer, array), a0);
    EXPECT_EQ(Scr_GetNextChildId(kServer, a2), a1);
    EXPECT_EQ(Scr_GetPrevChildId(kServer, a0), a1);
    EXPECT_EQ(GetArrayVariable(kServer, array, 1), a1);
    EXPECT_EQ(FindArrayVariable(kServer, array, 2), a2);
    EXPECT_EQ(FindArrayVariable(kServer, array, 3), 0u);
    // An integer key is stored as the index plus 0x800000, so index 1 becomes 0x800001.
    EXPECT_EQ(GetVariableName(kServer, a1), 0x800001u);

    // The reverse form appends at the end.
    const unsigned int back = GetNewVariableReverse(kServer, array, GetInternalVariableIndex(kServer, 7));
    EXPECT_EQ(Scr_GetLastChildId(kServer, array), back);

    // Removing the middle child must join its neighbours, so a2 is now followed by a0. The size is
    // still 3 because the child appended for index 7 had raised it to 4.
    RemoveArrayVariable(kServer, array, 1);
    EXPECT_EQ(Scr_GetNextChildId(kServer, a2), a0);
    EXPECT_EQ(GetArraySize(kServer, array), 3u);
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrVariableStore, LookupMovesAHitToTheFrontOfItsBucket)
{
    const unsigned int parent = AllocObject(kServer);
    // Names that differ by a multiple of the bucket count share a bucket.
    const unsigned int n1 = 0x1200;
    const unsigned int n2 = n1 + CHILD_VARIABLE_BUCKET_COUNT;
    // Both children land in one bucket, and the newer one becomes its first entry. Each successful
    // lookup then swaps the order again, so even FindVariable writes to the bucket table and the
    // expectations below depend on the order of the calls.
    const unsigned int c1 = GetNewVariable(kServer, parent, n1);
    const unsigned int c2 = GetNewVariable(kServer, parent, n2);
    // This repeats the store's own hash, parent id times 101 plus name, cut down by the mask. If
    // the hash in the store changes, this line and the low-byte loop below have to change with it.
    const unsigned int bucket = (parent * 101 + n1) & CHILD_VARIABLE_BUCKET_MASK;
    uint16_t *buckets = gScrVarGlob[kServer].childVariableBucket;
    EXPECT_EQ(buckets[bucket], c2);
    EXPECT_EQ(FindVariable(kServer, parent, n1), c1);
    EXPECT_EQ(buckets[bucket], c1);
    EXPECT_EQ(FindVariable(kServer, parent, n2), c2);
    EXPECT_EQ(buckets[bucket], c2);

    // Names differing only in their low byte never share a bucket.
    for (unsigned int low = 1; low < 256; ++low)
        EXPECT_NE((parent * 101 + (n1 | low)) & CHILD_VARIABLE_BUCKET_MASK, bucket) << low;
    Scr_RemoveRefToObject(kServer, parent);
}

bool ChildGroupFull(unsigned int id)
{
    // Clearing the low three bits gives the first id of the group of eight. For id 13 that is 8,
    // so entries 8 to 15 are looked at, and one free entry among them is enough to answer false.
    for (unsigned int i = id & ~7u; i < (id & ~7u) + 8; ++i) {
        if (gScrVarGlob[SCRIPTINSTANCE_SERVER].childVariableValue[i].type == VAR_FREE)
            return false;
    }
    return true;
}

TEST_F(ScrVariableStore, AllocationPrefersTheHintGroupOverTheFreeList)
{
    const unsigned int parent = AllocObject(kServer);
    std::vector<unsigned int> ids;
    unsigned int name = 1;
    // At least ten entries are made, since a group holds eight and the first and last id must lie
    // in different groups. The loop then goes on until the group of the newest entry has no free
    // place, so that a later removal decides exactly which place is open. The limit of 64 ends the
    // loop should that never happen, and the assertion after it then fails.
    do {
        ids.push_back(GetNewVariable(kServer, parent, name++));
    } while ((ids.size() < 10 || !ChildGroupFull(ids.back())) && ids.size() < 64);
    ASSERT_TRUE(ChildGroupFull(ids.back()));
    const unsigned int inGroup = ids.back();
    const unsigned int farAway = ids.front();
    ASSERT_NE(farAway & ~7u, inGroup & ~7u);

    // The entry freed last waits while the hint's group has a free entry.
    RemoveVariable(kServer, parent, name - 1);
    // Names were given from 1 upwards, so name - 1 belongs to inGroup and name 1 to farAway.
    // farAway is freed last and is thus the head of the free list. The hint still points at the
    // group of the newest entry, so inGroup is taken first and farAway only once that group is
    // full again.
    RemoveVariable(kServer, parent, 1);
    EXPECT_EQ(GetNewVariable(kServer, parent, 1000), inGroup);
    EXPECT_EQ(GetNewVariable(kServer, parent, 1001), farAway);
    Scr_RemoveRefToObject(kServer, parent);
}

// Over a long mix of makes and frees in both pools, every new entry is the first free one of
// the group of eight that holds the entry made before it, and the head of the free list when
// that group is full.
TEST_F(ScrVariableStore, AllocationOrderFollowsTheFreeEntriesAfterMixedFrees)
{
    ObjectVariableValue *objects = gScrVarGlob[kServer].objectVariableValue;
    ChildVariableValue *children = gScrVarGlob[kServer].childVariableValue;
    // Computes the id the next allocation must return. With last at 13 and entries 10 and 15 free,
    // it gives 10, the lowest free id of the group 8 to 15; with none free there it gives the
    // head. The caller must work this out before allocating, because the allocation changes both
    // the types and the head.
    const auto expected = [](unsigned int last, auto isFree, unsigned int head) {
        for (unsigned int i = last & ~7u; i < (last & ~7u) + 8; ++i) {
            if (isFree(i))
                return i;
        }
        return head;
    };
    const auto objectFree = [&](unsigned int i) { return (objects[i].w & VAR_TYPE_MASK) == VAR_FREE; };
    const auto childFree = [&](unsigned int i) { return children[i].type == VAR_FREE; };
    std::vector<unsigned int> liveObjects, liveValues;
    unsigned int lastObject = 0, lastValue = 0, seed = 12345;
    // A fixed linear congruential generator, so a failing step number can be reproduced on the
    // next run. The unsigned product may wrap, which is well defined. The upper 16 bits are used,
    // so results lie in 0 to n - 1 and n must not be 0.
    const auto next = [&seed](unsigned int n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 4000; ++step) {
        // Grow to a few hundred entries, then free as often as make, in any order.
        const bool make = liveObjects.size() < 40 || next(liveObjects.size() < 300 ? 3 : 2) != 0;
        if (make) {
            const unsigned int want = expected(lastObject, objectFree, objects[0].u.f.next);
            lastObject = AllocObject(kServer);
            // On the first step lastObject is still 0 and does not match the hint the pool keeps
            // from earlier allocations, so that result is recorded without being compared. From
            // then on the test's last id and the pool's hint agree. The same holds for the values
            // below.
            if (step) {
                ASSERT_EQ(lastObject, want) << "step " << step;
            }
            liveObjects.push_back(lastObject);
            const unsigned int wantValue = expected(lastValue, childFree, children[0].value.f.next);
            lastValue = AllocValue(kServer);
            if (step) {
                ASSERT_EQ(lastValue, wantValue) << "step " << step;
            }
            liveValues.push_back(lastValue);
        } else {
            // Both live lists grow and shrink by one together, so they have equal length, and
            // below 40 entries a step always makes. Neither list can therefore be empty here. The
            // two positions are drawn separately so that the two pools are freed in different
            // orders.
            const unsigned int i = next(liveObjects.size()), j = next(liveValues.size());
            Scr_RemoveRefToObject(kServer, liveObjects[i]);
            liveObjects.erase(liveObjects.begin() + i);
            FreeValue(kServer, liveValues[j]);
            liveValues.erase(liveValues.begin() + j);
        }
    }
    for (unsigned int id : liveObjects)
        Scr_RemoveRefToObject(kServer, id);
    for (unsigned int id : liveValues)
        FreeValue(kServer, id);
}

// The free list of a pool as one list linked whole would be: the linked entries from the head,
// then every other free entry in id order. It hands out the first free entry of the last one's
// group of eight, else its head; a freed entry goes to its head.
class WholeFreeList {
public:
    // Copies the pool's state once and never looks at it again. First it walks the real links from
    // next(0), then it appends each free entry the walk did not meet. If the links run 3, 1 and
    // entries 5 and 6 are free but unlinked, the order becomes 3, 1, 5, 6 and the first unlinked
    // id is 5. Entry 0 stays marked as in use.
    template <class IsFree, class Next>
    WholeFreeList(unsigned int size, IsFree isFree, Next next) : m_free(size), m_at(size)
    {
        for (unsigned int id = 1; id < size; ++id)
            m_free[id] = isFree(id);
        std::vector<bool> linked(size);
        for (unsigned int id = next(0); id; id = next(id)) {
            m_at[id] = m_order.insert(m_order.end(), id);
            linked[id] = true;
        }
        for (unsigned int id = 1; id < size; ++id) {
            if (m_free[id] && !linked[id]) {
                m_unlinkedFrom = std::min(m_unlinkedFrom, id);
                m_at[id] = m_order.insert(m_order.end(), id);
            }
        }
    }
    // Id 0 stands for nothing found yet, which works because entry 0 is never free. At least one
    // free entry must remain, since the fallback reads the front of the list. The entry is then
    // taken out wherever it stands in the order, not just at the front.
    unsigned int Take(unsigned int last)
    {
        unsigned int id = 0;
        for (unsigned int i = last & ~7u; i < (last & ~7u) + 8 && !id; ++i)
            id = m_free[i] ? i : 0;
        if (!id)
            id = m_order.front();
        m_order.erase(m_at[id]);
        m_free[id] = false;
        return id;
    }
    // The entry must be in use when it is given back. A second call for the same id would leave
    // two nodes in the order with m_at knowing one of them.
    void Give(unsigned int id)
    {
        m_at[id] = m_order.insert(m_order.begin(), id);
        m_free[id] = true;
    }
    // The first entry no link reaches yet (~0 when all are linked).
    unsigned int UnlinkedFrom() const { return m_unlinkedFrom; }

private:
    std::vector<bool> m_free;
    std::list<unsigned int> m_order;
    // For each free id, its place in m_order, so that Take can remove an entry from the middle
    // without a search. This relies on std::list keeping its iterators valid while other elements
    // are inserted or erased. The iterator of an id in use is stale and must not be read.
    std::vector<std::list<unsigned int>::iterator> m_at;
    unsigned int m_unlinkedFrom = ~0u;
};

// Counts the pages between two addresses that are in memory. With pages of 4096 bytes, a begin of
// 0x1010 is rounded up to 0x2000 and an end of 0x5800 down to 0x5000, which leaves three pages. A
// begin that is already aligned also skips its page. A range without a whole page gives 0.
size_t ResidentPagesBetween(const void *begin, const void *end)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only the whole pages strictly inside: the edge pages are shared with entries in use.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page) & ~(page - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (last <= first)
        return 0;
    std::vector<unsigned char> resident((last - first) / page);
    // mincore requires an aligned start, which the rounding above provides, and writes one byte
    // per page whose lowest bit says whether the page is resident. On failure the function returns
    // SIZE_MAX, so a caller expecting 0 fails instead of passing on no evidence.
    if (mincore(reinterpret_cast<void *>(first), last - first, resident.data()) != 0)
        return SIZE_MAX;
    size_t count = 0;
    for (unsigned char r : resident)
        count += r & 1;
    return count;
}

// The free lists are linked as the pools fill, yet thousands of entries across many pages are
// handed out exactly as from lists linked whole at start, and the pages no entry has reached stay
// untouched.
TEST_F(ScrVariableStore, PoolsLinkedAsTheyFillHandOutEntriesAsListsLinkedWhole)
{
    ObjectVariableValue *objects = gScrVarGlob[kServer].objectVariableValue;
    ChildVariableValue *children = gScrVarGlob[kServer].childVariableValue;
    const unsigned int objectSize = VARIABLELIST_PARENT_SIZE(kServer), childSize = VARIABLELIST_CHILD_SIZE(kServer);
    // The pools' hints are not visible here: the first entries are taken before the models start.
    std::vector<unsigned int> liveObjects{AllocObject(kServer)}, liveValues{AllocValue(kServer)};
    unsigned int lastObject = liveObjects.back(), lastValue = liveValues.back(), seed = 777;
    // The models have to be built after the two first allocations, as they start from a copy of
    // the free entries. From here on each Take and Give must be matched by one real allocation or
    // free. A missed pair would make the model drift away from the pool.
    WholeFreeList objectList(
        objectSize, [&](unsigned int id) { return IsObjectFree(kServer, id); },
        [&](unsigned int id) { return objects[id].u.f.next; });
    WholeFreeList childList(
        childSize, [&](unsigned int id) { return IsChildFree(kServer, id); },
        [&](unsigned int id) { return children[id].value.f.next; });
    const auto next = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // Up to 2,000 objects and 5,000 values (some 8 and 20 stretches of the lists), then down to
    // a few and up again.
    for (int step = 0; step < 32000; ++step) {
        // The target number of values is 5000, then 20, then 3000. Below the target a step makes
        // an entry four times in five, above it once in five, so the number climbs or falls to the
        // target and then wavers around it while frees and allocations stay mixed.
        const size_t target = step < 10000 ? 5000 : step < 20000 ? 20 : 3000;
        const bool make = liveValues.size() < target ? next(5) != 0 : next(5) == 0;
        if (make || liveValues.size() < 2) {
            // Keeps the objects at about two fifths of the values, which is 2000 objects for 5000
            // values. With 10 values an object is added while there are fewer than 4.
            if (liveObjects.size() * 5 < liveValues.size() * 2) {
                const unsigned int want = objectList.Take(lastObject);
                lastObject = AllocObject(kServer);
                // An ASSERT is needed here: the model and the pool each carry on from their own
                // state, so after one difference the later steps would mostly report its
                // consequences.
                ASSERT_EQ(lastObject, want) << "step " << step;
                liveObjects.push_back(lastObject);
            }
            const unsigned int want = childList.Take(lastValue);
            lastValue = AllocValue(kServer);
            ASSERT_EQ(lastValue, want) << "step " << step;
            liveValues.push_back(lastValue);
        } else {
            const size_t j = next(liveValues.size());
            FreeValue(kServer, liveValues[j]);
            childList.Give(liveValues[j]);
            liveValues.erase(liveValues.begin() + static_cast<std::ptrdiff_t>(j));
            // Objects are freed in about two of five value frees, in line with their share of the
            // entries, and one is always left.
            if (liveObjects.size() > 1 && next(5) < 2) {
                const size_t i = next(liveObjects.size());
                Scr_RemoveRefToObject(kServer, liveObjects[i]);
                objectList.Give(liveObjects[i]);
                liveObjects.erase(liveObjects.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (unsigned int id : liveObjects)
        Scr_RemoveRefToObject(kServer, id);
    for (unsigned int id : liveValues)
        FreeValue(kServer, id);

    // What the lists have not reached is free, unlinked and not resident.
    const WholeFreeList objectsAfter(
        objectSize, [&](unsigned int id) { return IsObjectFree(kServer, id); },
        [&](unsigned int id) { return objects[id].u.f.next; });
    const WholeFreeList childrenAfter(
        childSize, [&](unsigned int id) { return IsChildFree(kServer, id); },
        [&](unsigned int id) { return children[id].value.f.next; });
    EXPECT_GE(childrenAfter.UnlinkedFrom(), 5000u);
    EXPECT_GE(objectsAfter.UnlinkedFrom(), 1500u);
    // Once a list is linked to its end, UnlinkedFrom is ~0, which also satisfies the lower limits
    // above. The page check is then skipped, as there is no unreached stretch and the value would
    // be no valid index.
    if (childrenAfter.UnlinkedFrom() < childSize) {
        EXPECT_EQ(ResidentPagesBetween(&children[childrenAfter.UnlinkedFrom()], &children[childSize]), 0u);
    }
    if (objectsAfter.UnlinkedFrom() < objectSize) {
        EXPECT_EQ(ResidentPagesBetween(&objects[objectsAfter.UnlinkedFrom()], &objects[objectSize]), 0u);
    }
}

TEST_F(ScrVariableStore, IntegerKeyRangeDependsOnTheInstance)
{
    struct Case {
        scriptInstance_t inst;
        int index;
        bool valid;
    };
    // The server limits follow from the offset 0x800000, which is 8388608. The largest index,
    // 8388607, becomes 0xFFFFFF, the highest 24-bit name, and one more would need a 25th bit. The
    // smallest server index, -8298496, becomes 90112 or 0x16000. The client's lower limit reaches
    // 8192 further down, so the two instances cannot share one check.
    const Case cases[] = {
        {kServer, 8388607, true},   {kServer, 8388608, false}, {kServer, -8298496, true},
        {kServer, -8298497, false}, {kClient, 8388607, true},  {kClient, 8388608, false},
        {kClient, -8306688, true},  {kClient, -8306689, false}, {kServer, 0, true},
        {kServer, INT32_MIN, false}, {kServer, INT32_MAX, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidArrayIndex(c.inst, c.index), c.valid) << c.inst << " " << c.index;

    const unsigned int array = Scr_AllocArray(kServer);
    const unsigned int id = GetArrayVariable(kServer, array, 8388607);
    // Takes the key back from the stored name, at the upper edge where a lost bit or a sign error
    // would show.
    const VariableValue key = Scr_GetArrayIndexValue(kServer, GetVariableName(kServer, id));
    EXPECT_EQ(key.type, VAR_INTEGER);
    EXPECT_EQ(key.u.intValue, 8388607);
    Scr_RemoveRefToObject(kServer, array);
}

TEST_F(ScrVariableStore, ArrayHoldsAReferenceToEachStringAndObjectKey)
{
    const unsigned int array = Scr_AllocArray(kServer);
    const unsigned int key = AllocObject(kServer);
    const VariableValue name = Str("key");
    const int strings = LiveStringRefs();

    const unsigned int byObject = GetNewObjectVariable(kServer, array, key);
    const unsigned int byString = GetVariable(kServer, array, name.u.stringValue);
    // The count of 1 means two holders, the test and the array entry. The string total was read
    // after the test made its own reference to "key", so the one extra reference belongs to the
    // array.
    EXPECT_EQ(Scr_GetRefCount(kServer, key), 1u);
    EXPECT_EQ(LiveStringRefs(), strings + 1);
    EXPECT_EQ(GetVariableKeyObject(kServer, byObject), key);
    EXPECT_EQ(Scr_GetArrayIndexValue(kServer, GetVariableName(kServer, byObject)).type, VAR_POINTER);
    EXPECT_EQ(Scr_GetArrayIndexValue(kServer, GetVariableName(kServer, byString)).type, VAR_STRING);

    // A field object holds nothing for its field names.
    const unsigned int fields = AllocObject(kServer);
    GetVariable(kServer, fields, name.u.stringValue);
    EXPECT_EQ(LiveStringRefs(), strings + 1);

    // Removing the entry must give back the reference to its key, which leaves the test as the
    // sole holder. Removing the whole array further down does the same for the string key.
    RemoveObjectVariable(kServer, array, key);
    EXPECT_EQ(Scr_GetRefCount(kServer, key), 0u);
    Scr_RemoveRefToObject(kServer, array);
    EXPECT_EQ(LiveStringRefs(), strings);
    Scr_RemoveRefToObject(kServer, fields);
    Scr_RemoveRefToObject(kServer, key);
    Scr_RemoveRefToValue(kServer, &name);
}

TEST_F(ScrVariableStore, FillingTheChildPoolIsATerminalError)
{
    const unsigned int parent = AllocObject(kServer);
    // tempVariable holds one entry already.
    const int room = VARIABLELIST_CHILD_SIZE(kServer) - 1 - gScrVarPub[kServer].numScriptValues;
    // Entry 0 cannot be handed out, which is why one is taken off the pool size along with the
    // entries already in use. After this loop no entry is free, so the very next request has to
    // fail. Names begin at 1.
    for (int i = 0; i < room; ++i)
        GetNewVariable(kServer, parent, static_cast<unsigned int>(i + 1));
    CmdPrintCapture quiet;
    const std::string error = RaisedError([&] { GetNewVariable(kServer, parent, 0xFFFFF); });
    EXPECT_NE(error.find("exceeded maximum number of child server script variables"), std::string::npos) << error;
    // The failed request must leave no child behind under its name. The parent can then be freed
    // normally, which also returns all the entries used to fill the pool.
    EXPECT_FALSE(FindVariable(kServer, parent, 0xFFFFF));
    Scr_RemoveRefToObject(kServer, parent);
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = false;
}

// A call's parameters take their entries as single children take theirs, over a long mix of
// makes and frees: the first free entry of the group of eight that holds the entry made before,
// else the head of the free list.
TEST_F(ScrVariableStore, ParametersTakeTheEntriesSingleChildrenWould)
{
    const ChildVariableValue *children = gScrVarGlob[kServer].childVariableValue;
    const unsigned int level = AllocObject(kServer);
    const unsigned int parent = AllocObject(kServer);
    std::vector<unsigned int> live;
    unsigned int seed = 777, name = 100;
    const auto next = [&seed](unsigned int n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 400; ++round) {
        // Every round makes at least one child, so last is always set before it is used. It is
        // also the pool's most recent allocation, and therefore the hint the first parameter
        // starts from, since the removals that follow do not move the hint.
        unsigned int last = 0;
        for (unsigned int i = 1 + next(12); i > 0; --i) {
            last = GetNewVariable(kServer, parent, name++);
            live.push_back(last);
        }
        // With more than 200 live entries up to 13 are removed, otherwise up to 8, against 1 to 12
        // made per round. The number therefore grows at first and then levels off, leaving holes
        // in many groups.
        for (unsigned int i = next(live.size() > 200 ? 14 : 9); i > 0 && !live.empty(); --i) {
            const unsigned int j = next(static_cast<unsigned int>(live.size()));
            RemoveVariableValue(kServer, parent, live[j]);
            live.erase(live.begin() + j);
        }
        // AllocThread takes over one reference to its self and Scr_KillThread gives it back.
        // Without this extra one the first round would already free level.
        Scr_AddRefToObject(kServer, level);
        const unsigned int thread = AllocThread(kServer, level);
        std::vector<bool> isFree(VARIABLELIST_CHILD_SIZE(kServer));
        // The free entries and the start of the free list are copied before the call, because
        // Scr_NewLocals changes both. Sixteen list entries are plenty, as three locals remove at
        // most three of them.
        for (size_t i = 0; i < isFree.size(); ++i)
            isFree[i] = children[i].type == VAR_FREE;
        std::vector<unsigned int> order;
        for (unsigned int id = children[0].value.f.next; id && order.size() < 16; id = children[id].value.f.next)
            order.push_back(id);

        VariableValue stack[4] = {Undefined(), Int(1), Int(2), Int(3)};
        // The entry below the arguments has the type VAR_PRECODEPOS and marks where they end.
        // Arguments are taken from the top of the stack downwards, so the first name gets
        // stack[3].
        stack[0].type = VAR_PRECODEPOS;
        const uint16_t names[3] = {1, 2, 3};
        unsigned int ids[3] = {};
        Scr_NewLocals<kServer>(thread, reinterpret_cast<const char *>(names), 3, ids, &stack[3], &stack[0]);
        // The hint moves on with each local. If the first one gets entry 13, the second is looked
        // for in 8 to 15 again, with 13 now marked as used, before the head of the list is
        // considered.
        unsigned int hint = last;
        for (int k = 0; k < 3; ++k) {
            unsigned int want = 0;
            for (unsigned int i = hint & ~7u; i < (hint & ~7u) + 8 && !want; ++i)
                want = isFree[i] ? i : 0;
            if (!want)
                want = order.front();
            ASSERT_EQ(ids[k], want) << "round " << round << " local " << k;
            isFree[want] = false;
            order.erase(std::remove(order.begin(), order.end(), want), order.end());
            hint = want;
        }
        Scr_KillThread(kServer, thread);
        Scr_RemoveRefToObject(kServer, thread);
    }
    Scr_RemoveRefToObject(kServer, parent);
    Scr_RemoveRefToObject(kServer, level);
}

// The parameters of a call when the child pool runs out at one of them: the locals before it
// are made whole (named, linked, holding their values, counted), the report is the pool's, and
// nothing of that local or the ones after it exists.
TEST_F(ScrVariableStore, FillingTheChildPoolWhileBindingParametersKeepsTheLocalsMadeBefore)
{
    // With room 0 the pool is full before the first parameter, and with room 1 it becomes full by
    // making it. The failure thus falls on name 10 in the first pass and on name 11 in the second.
    for (const int room : {0, 1}) {
        const unsigned int level = AllocObject(kServer);
        Scr_AddRefToObject(kServer, level);
        const unsigned int thread = AllocThread(kServer, level);
        const unsigned int parent = AllocObject(kServer);
        const int full = VARIABLELIST_CHILD_SIZE(kServer) - 1;
        const int fill = full - gScrVarPub[kServer].numScriptValues - room;
        for (int i = 0; i < fill; ++i)
            GetNewVariable(kServer, parent, static_cast<unsigned int>(i + 1));
        VariableValue stack[3] = {Undefined(), Int(5), Int(6)};
        stack[0].type = VAR_PRECODEPOS;
        const uint16_t names[2] = {10, 11};
        unsigned int ids[2] = {};
        CmdPrintCapture quiet;
        const std::string error = RaisedError([&] {
            Scr_NewLocals<kServer>(thread, reinterpret_cast<const char *>(names), 2, ids, &stack[2], &stack[0]);
        });
        EXPECT_NE(error.find("exceeded maximum number of child server script variables"), std::string::npos)
            << room << error;
        // The pool is full in both passes: either the fill loop used everything, or it left one
        // entry that the first local took. A count below full would mean that a finished local was
        // not counted.
        EXPECT_EQ(gScrVarPub[kServer].numScriptValues, full) << room;
        EXPECT_FALSE(FindVariable(kServer, thread, 11)) << room;
        const unsigned int made = FindVariable(kServer, thread, 10);
        if (room) {
            ASSERT_NE(made, 0u);
            // The first local must already be complete when the second one fails: its id is
            // written out, it is both first and last child of the thread, and it holds 6, the
            // value on top of the stack.
            EXPECT_EQ(ids[0], made);
            EXPECT_EQ(Scr_GetFirstChildId(kServer, thread), made);
            EXPECT_EQ(Scr_GetLastChildId(kServer, thread), made);
            EXPECT_EQ(Scr_EvalVariable(kServer, made).u.intValue, 6);
        } else {
            EXPECT_EQ(made, 0u);
            EXPECT_EQ(Scr_GetFirstChildId(kServer, thread), 0u);
        }
        // The thread must still be in a state that can be killed after the failed binding, because
        // the second pass starts from the same pool and counts its entries anew.
        Scr_KillThread(kServer, thread);
        Scr_RemoveRefToObject(kServer, thread);
        Scr_RemoveRefToObject(kServer, parent);
        Scr_RemoveRefToObject(kServer, level);
        if (gScrStringDebugGlob)
            gScrStringDebugGlob->ignoreLeaks = false;
    }
}

TEST_F(ScrVariableStore, FillingTheParentPoolIsATerminalError)
{
    std::vector<unsigned int> ids;
    // As in the child pool, entry 0 is not available and is taken off the size. These objects have
    // no common parent that could free them, so every id is kept and released one by one at the
    // end.
    const int room = VARIABLELIST_PARENT_SIZE(kClient) - 1 - gScrVarPub[kClient].numScriptObjects;
    for (int i = 0; i < room; ++i)
        ids.push_back(AllocObject(kClient));
    CmdPrintCapture quiet;
    const std::string error = RaisedError([&] { AllocObject(kClient); });
    EXPECT_NE(error.find("exceeded maximum number of parent client script variables"), std::string::npos) << error;
    for (unsigned int id : ids)
        Scr_RemoveRefToObject(kClient, id);
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = false;
}

TEST_F(ScrVariableStore, ObjectFieldsByKind)
{
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    const unsigned int ent = GetEntityId(kServer, 5, CLASS_NUM_ENTITY, 0);
    // An entity's field gets no child here. The result is 0, and the entity and field name are
    // left in entId and entFieldName for the access that follows. A struct, in contrast, gets a
    // child at the first request and the same child at the second, and an array raises a script
    // error.
    EXPECT_EQ(GetObjectField(kServer, ent, 77), 0u);
    EXPECT_EQ(gScrVarPub[kServer].entId, ent);
    EXPECT_EQ(gScrVarPub[kServer].entFieldName, 77u);

    const unsigned int object = AllocObject(kServer);
    const unsigned int field = GetObjectField(kServer, object, 77);
    EXPECT_EQ(GetObjectField(kServer, object, 77), field);

    const unsigned int array = Scr_AllocArray(kServer);
    EXPECT_EQ(ScriptError(kServer, [&] { EXPECT_EQ(GetObjectField(kServer, array, 77), 0u); }),
              "cannot set field of array");

    VariableValue value = Pointer(array);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_SetFieldObjectValue(kServer, field, &value); }),
              "array is not a field object");
    VariableValue number = Int(3);
    EXPECT_EQ(ScriptError(kServer, [&] { Scr_SetFieldObjectValue(kServer, field, &number); }),
              "int is not a field object");
    // The field takes over this reference. Removing object at the end therefore releases the
    // entity as well, without a separate drop.
    Scr_AddRefToObject(kServer, ent);
    VariableValue entValue = Pointer(ent);
    Scr_SetFieldObjectValue(kServer, field, &entValue);
    EXPECT_EQ(FindObject(kServer, field), ent);
    Scr_RemoveRefToObject(kServer, object);
}

TEST_F(ScrVariableStore, GameVariableKeepsOnlyPlainDataAcrossAReload)
{
    Scr_AllocGameVariable(kServer);
    const unsigned int gameId = gScrVarPub[kServer].gameId;
    ASSERT_NE(gameId, 0u);
    // A second call while the variable exists must keep it, as a new one would lose the data
    // carried over.
    Scr_AllocGameVariable(kServer);
    EXPECT_EQ(gScrVarPub[kServer].gameId, gameId);

    const unsigned int game = FindObject(kServer, gameId);
    VariableValue s = Str("kept");
    SetVariableValue(kServer, GetArrayVariable(kServer, game, 0), &s);
    VariableValue f;
    f.type = VAR_FUNCTION;
    f.u.intValue = 0x1000;
    SetVariableValue(kServer, GetArrayVariable(kServer, game, 1), &f);
    const unsigned int nested = GetArray(kServer, GetArrayVariable(kServer, game, 2));
    VariableValue structValue = Pointer(AllocObject(kServer));
    SetVariableValue(kServer, GetArrayVariable(kServer, nested, 0), &structValue);
    VariableValue n = Int(4);
    SetVariableValue(kServer, GetArrayVariable(kServer, nested, 1), &n);

    // Passing false cleans the array but keeps it. The string at 0 and the nested array at 2 stay,
    // while the function at 1 goes, so the size drops from 3 to 2. The nested array is cleaned in
    // the same way: it loses the struct and keeps the number 4.
    Scr_FreeGameVariable(kServer, false);
    EXPECT_EQ(GetArraySize(kServer, game), 2u);
    EXPECT_NE(FindArrayVariable(kServer, game, 0), 0u);
    EXPECT_EQ(FindArrayVariable(kServer, game, 1), 0u);
    EXPECT_EQ(GetArraySize(kServer, nested), 1u);
    EXPECT_NE(FindArrayVariable(kServer, nested, 1), 0u);

    // Passing true frees the whole variable and sets its id to 0, so that a later
    // Scr_AllocGameVariable can start afresh.
    Scr_FreeGameVariable(kServer, true);
    EXPECT_EQ(gScrVarPub[kServer].gameId, 0u);
}

TEST_F(ScrVariableStore, ThreadStatusWords)
{
    const unsigned int level = AllocObject(kServer);
    const unsigned int thread = AllocThread(kServer, level);
    const unsigned int child = AllocChildThread(kServer, level, thread);
    EXPECT_EQ(GetParentLocalId(kServer, child), thread);
    // The thread was not started by another one, so the query for its parent has to answer 0.
    // GetStartLocalId, asked about the child, follows the parent link to the outermost thread.
    EXPECT_EQ(GetSafeParentLocalId(kServer, thread), 0u);
    EXPECT_EQ(GetStartLocalId(kServer, child), thread);
    EXPECT_EQ(Scr_GetSelf(kServer, child), level);

    // Gives the thread a child before its status changes. The flag for children shares a word with
    // the type, so setting a notify name or a wait time must not wipe it; otherwise the thread's
    // locals would be lost to the list functions.
    GetNewVariable(kServer, thread, 9);
    const VariableValue name = Str("done");
    Scr_SetThreadNotifyName(kServer, thread, name.u.stringValue);
    EXPECT_EQ(GetObjectType(kServer, thread), VAR_NOTIFY_THREAD);
    EXPECT_EQ(Scr_GetThreadNotifyName(kServer, thread), name.u.stringValue);
    EXPECT_EQ(Scr_GetFirstChildId(kServer, thread) != 0, true);
    EXPECT_EQ(GetStartLocalId(kServer, child), thread);
    Scr_ClearThreadNotifyName(kServer, thread);
    EXPECT_EQ(GetObjectType(kServer, thread), VAR_THREAD);

    // The value fills 24 bits with a different digit in each place, so a field that is too narrow
    // or shifted wrongly would not return it unchanged.
    Scr_SetThreadWaitTime(kServer, thread, 0xABCDEF);
    EXPECT_EQ(GetObjectType(kServer, thread), VAR_TIME_THREAD);
    EXPECT_EQ(Scr_GetThreadWaitTime(kServer, thread), 0xABCDEFu);
    EXPECT_NE(gScrVarGlob[kServer].objectVariableValue[thread].w & VAR_STAT_HAS_CHILDREN, 0u);
    Scr_ClearThreadWaitTime(kServer, thread);
    EXPECT_TRUE(Scr_IsThreadAlive(kServer, thread));

    // Each thread holds a reference to its self.
    Scr_AddRefToObject(kServer, level);
    Scr_AddRefToObject(kServer, level);
    // The child ends before the thread it belongs to. A killed thread gives up its self at once
    // but stays as a dead thread until its last reference is dropped, hence the second call for
    // each of them.
    Scr_KillThread(kServer, child);
    EXPECT_FALSE(Scr_IsThreadAlive(kServer, child));
    Scr_RemoveRefToObject(kServer, child);
    Scr_KillThread(kServer, thread);
    EXPECT_EQ(GetObjectType(kServer, thread), VAR_DEAD_THREAD);
    Scr_RemoveRefToObject(kServer, thread);
    Scr_RemoveRefToObject(kServer, level);
}

// The development record: every entry in use carries the label of the code that made it
// ("UNKNOWN" outside script code) and a free one none; the leak report at shutdown lists each
// object in use with its holders plus one and each child in use once, and once detached (after
// an error or a report) nothing.
TEST_F(ScrVariableStore, DevelopmentRecordLabelsEntriesAndReportsEveryLiveOne)
{
    ASSERT_NE(gScrStringDebugGlob, nullptr);
    const scrVarDebugPub_t *debug = gScrVarDebugPub[kServer];
    ASSERT_NE(debug, nullptr);
    gScrVarPub[kServer].varUsagePos = "<record test>";
    const unsigned int level = AllocObject(kServer);
    const unsigned int held = AllocObject(kServer);
    const unsigned int thread = AllocChildThread(kServer, level, AllocThread(kServer, level));
    const unsigned int parentThread = GetParentLocalId(kServer, thread);
    // Each thread holds its self.
    Scr_AddRefToObject(kServer, level);
    Scr_AddRefToObject(kServer, level);
    Scr_AddRefToObject(kServer, held);
    Scr_AddRefToObject(kServer, held);
    const unsigned int local = GetNewVariable(kServer, thread, 5);
    VariableValue toHeld = Pointer(held);
    Scr_AddRefToObject(kServer, held);
    SetVariableValue(kServer, local, &toHeld);
    gScrVarPub[kServer].varUsagePos = nullptr;
    const unsigned int unlabelled = GetNewVariable(kServer, level, 6);
    const unsigned int gone = AllocObject(kServer);
    Scr_RemoveRefToObject(kServer, gone);

    EXPECT_STREQ(debug->objectVarUsage[held], "<record test>");
    EXPECT_STREQ(debug->objectVarUsage[thread], "<record test>");
    EXPECT_STREQ(debug->childVarUsage[local], "<record test>");
    EXPECT_STREQ(debug->childVarUsage[unlabelled], "UNKNOWN");
    EXPECT_EQ(debug->objectVarUsage[gone], nullptr);

    // Returns the lines between two markers, without the markers. If a marker is missing or they
    // stand in the wrong order the result is empty, and the size checks below then fail. Both
    // searches start at the beginning of the text, so the blank line that closes the child list
    // must be the first one in the report.
    const auto lines = [](const std::string &text, const char *from, const char *to) {
        const size_t begin = text.find(from), end = text.find(to);
        if (begin == std::string::npos || end == std::string::npos || end < begin)
            return std::vector<std::string>{};
        std::vector<std::string> out;
        size_t at = begin + std::strlen(from);
        while (at < end) {
            const size_t nl = text.find('\n', at);
            out.push_back(text.substr(at, nl - at));
            at = nl + 1;
        }
        return out;
    };
    const auto line = [](unsigned int id, int count) { return std::to_string(id) + ", " + std::to_string(count); };
    const auto has = [](const std::vector<std::string> &list, const std::string &entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    };
    gScrStringDebugGlob->ignoreLeaks = true;
    std::string report;
    {
        CmdPrintCapture prints;
        Scr_CheckLeaks(kServer);
        report = prints.Text();
    }
    const std::vector<std::string> parents = lines(report, "parent leaks:\n", "child leaks:\n");
    const std::vector<std::string> children = lines(report, "child leaks:\n", "\n\n");
    // Comparing the number of lines with the pool's counters catches entries that are missing or
    // listed twice, including those the fixture made, which the checks by id would not notice.
    EXPECT_EQ(static_cast<int>(parents.size()), gScrVarPub[kServer].numScriptObjects) << report;
    EXPECT_EQ(static_cast<int>(children.size()), gScrVarPub[kServer].numScriptValues) << report;
    // level: its two threads; held: two more and the local.
    EXPECT_TRUE(has(parents, line(level, 3))) << report;
    EXPECT_TRUE(has(parents, line(held, 4))) << report;
    EXPECT_TRUE(has(parents, line(thread, 1))) << report;
    EXPECT_TRUE(has(parents, line(parentThread, 1))) << report;
    EXPECT_FALSE(has(parents, line(gone, 1))) << report;
    EXPECT_TRUE(has(children, line(local, 1))) << report;
    EXPECT_TRUE(has(children, line(unlabelled, 1))) << report;
    EXPECT_EQ(gScrVarDebugPub[kServer], nullptr) << "the report detaches the record";
    {
        CmdPrintCapture prints;
        Scr_CheckLeaks(kServer);
        EXPECT_FALSE(prints.Saw("leaks:")) << prints.Text();
    }
    gScrStringDebugGlob->ignoreLeaks = false;

    Scr_KillThread(kServer, thread);
    Scr_RemoveRefToObject(kServer, thread);
    Scr_KillThread(kServer, parentThread);
    Scr_RemoveRefToObject(kServer, parentThread);
    // held has four holders, and the one belonging to the local went when its thread was killed,
    // so three drops remain. level had three, two of which went with the threads. All of this runs
    // after the record was detached, so freeing must work without it.
    Scr_RemoveRefToObject(kServer, held);
    Scr_RemoveRefToObject(kServer, held);
    Scr_RemoveRefToObject(kServer, held);
    Scr_RemoveRefToObject(kServer, level);
    EXPECT_TRUE(IsObjectFree(kServer, held));
    EXPECT_TRUE(IsObjectFree(kServer, level));
}

TEST_F(ScrRefCount, ClearingTheLastHolderFreesTheObjectAndReleasesItsChildren)
{
    const unsigned int holder = AllocValue(kServer);
    const unsigned int outer = GetObject(kServer, holder);
    const unsigned int inner = NewStructIn(kServer, outer, 1);
    VariableValue text = Str("inner text");
    SetVariableValue(kServer, GetNewVariable(kServer, inner, 2), &text);
    VariableValue vec = Vec(kServer, 1, 2, 3);
    SetVariableValue(kServer, GetNewVariable(kServer, inner, 3), &vec);
    // Counted after both objects exist, so the expected loss of two stands for outer and inner.
    // Clearing the holder frees outer, whose child releases inner, whose children in turn release
    // the string and the vector.
    const int objects = gScrVarPub[kServer].numScriptObjects;

    ClearVariableValue(kServer, holder);
    EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, objects - 2);
    EXPECT_TRUE(IsObjectFree(kServer, outer));
    EXPECT_TRUE(IsObjectFree(kServer, inner));
    EXPECT_EQ(gScrVarPub[kServer].totalVectorRefCount, 0);
    // ClearVariableValue empties the entry but does not return it to the pool, so it has to be
    // freed separately.
    FreeValue(kServer, holder);
}

TEST_F(ScrRefCount, EntityObjectWithoutFieldsLivesOnlyWhileHeld)
{
    Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
    const unsigned int entArray = gScrClassMap[kServer][CLASS_NUM_ENTITY].entArrayId;

    const unsigned int ent = GetEntityId(kServer, 3, CLASS_NUM_ENTITY, 0);
    // GetEntityId gives the caller no reference of its own, so one add and one drop are enough to
    // bring the entity to its end. Without fields it is freed and its place in the entity array is
    // removed too; the second entity has a field and so must be found again under the same id.
    Scr_AddRefToObject(kServer, ent);
    Scr_RemoveRefToObject(kServer, ent);
    EXPECT_TRUE(IsObjectFree(kServer, ent));
    EXPECT_EQ(GetArraySize(kServer, entArray), 0u);
    EXPECT_EQ(FindEntityId(kServer, 3, CLASS_NUM_ENTITY, 0), 0u);

    const unsigned int withField = GetEntityId(kServer, 4, CLASS_NUM_ENTITY, 0);
    Scr_AddRefToObject(kServer, withField);
    VariableValue n = Int(1);
    SetVariableValue(kServer, GetNewVariable(kServer, withField, 10), &n);
    Scr_RemoveRefToObject(kServer, withField);
    EXPECT_EQ(GetObjectType(kServer, withField), VAR_ENTITY);
    EXPECT_EQ(FindEntityId(kServer, 4, CLASS_NUM_ENTITY, 0), withField);
}

TEST_F(ScrRefCount, MutuallyReferencingStructsSurviveUntilFreeObjects)
{
    const unsigned int a = AllocObject(kServer);
    const unsigned int b = AllocObject(kServer);
    Scr_AddRefToObject(kServer, b);
    VariableValue toB = Pointer(b);
    SetVariableValue(kServer, GetNewVariable(kServer, a, 1), &toB);
    Scr_AddRefToObject(kServer, a);
    VariableValue toA = Pointer(a);
    SetVariableValue(kServer, GetNewVariable(kServer, b, 1), &toA);
    VariableValue text = Str("cycle");
    SetVariableValue(kServer, GetNewVariable(kServer, b, 2), &text);

    // The test gives up its own references, but each struct is still held by the field of the
    // other. Reference counting alone can never free such a pair.
    Scr_RemoveRefToObject(kServer, a);
    Scr_RemoveRefToObject(kServer, b);
    EXPECT_EQ(GetObjectType(kServer, a), VAR_STRUCT);
    EXPECT_EQ(GetObjectType(kServer, b), VAR_STRUCT);
    // The fixture's tempVariable accounts for one reference, as the check after Scr_FreeObjects
    // shows, so a total above 1 means that the pair still holds something.
    EXPECT_GT(gScrVarPub[kServer].totalObjectRefCount, 1);

    Scr_FreeObjects(kServer);
    EXPECT_TRUE(IsObjectFree(kServer, a));
    EXPECT_TRUE(IsObjectFree(kServer, b));
    // Only tempVariable is left; with it gone the instance holds no reference at all.
    EXPECT_EQ(gScrVarPub[kServer].totalObjectRefCount, 1);
    FreeValue(kServer, gScrVarPub[kServer].tempVariable);
    // The id is cleared along with the entry, since a stale id would refer to an entry that is
    // already back in the pool.
    gScrVarPub[kServer].tempVariable = 0;
    EXPECT_EQ(gScrVarPub[kServer].totalObjectRefCount, 0);
    EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, 0);
    EXPECT_EQ(gScrVarPub[kServer].numScriptValues, 0);
}

TEST_F(ScrRefCount, ObjectReferenceCountThatWouldWrapIsATerminalError)
{
    const unsigned int object = AllocObject(kServer);
    // Writes the 16-bit limit directly instead of adding 65535 references. The failing call must
    // leave it unchanged. It is then reset to 0, one holder, so that a single drop frees the
    // object.
    gScrVarGlob[kServer].objectVariableValue[object].u.o.refCount = 0xFFFF;
    CmdPrintCapture quiet;
    const std::string error = RaisedError([&] { Scr_AddRefToObject(kServer, object); });
    EXPECT_NE(error.find("exceeded maximum number of references to a script object"), std::string::npos) << error;
    EXPECT_EQ(Scr_GetRefCount(kServer, object), 0xFFFFu);
    gScrVarGlob[kServer].objectVariableValue[object].u.o.refCount = 0;
    Scr_RemoveRefToObject(kServer, object);
    if (gScrStringDebugGlob)
        gScrStringDebugGlob->ignoreLeaks = false;
}

TEST_F(ScrRefCount, StopThreadMakesTheLevelItsSelf)
{
    const unsigned int level = AllocObject(kServer);
    gScrVarPub[kServer].levelId = level;
    const unsigned int self = AllocObject(kServer);
    const unsigned int thread = AllocThread(kServer, self);
    GetNewVariable(kServer, thread, 4);
    // Stopping empties the thread but keeps it alive. Its local is removed, its old self is
    // released, and as the thread was the last holder that object is freed. The thread then holds
    // level instead, which raises the count of level to 1, meaning two holders.
    Scr_StopThread(kServer, thread);
    EXPECT_EQ(Scr_GetSelf(kServer, thread), level);
    EXPECT_EQ(Scr_GetFirstChildId(kServer, thread), 0u);
    EXPECT_TRUE(IsObjectFree(kServer, self));
    EXPECT_EQ(Scr_GetRefCount(kServer, level), 1u);
    Scr_KillThread(kServer, thread);
    Scr_RemoveRefToObject(kServer, thread);
    Scr_RemoveRefToObject(kServer, level);
    gScrVarPub[kServer].levelId = 0;
}

TEST_F(ScrRefCount, KillThreadEndsTheEndOnsItRegistered)
{
    const unsigned int level = AllocObject(kServer);
    const unsigned int pause = Scr_AllocArray(kServer);
    gScrVarPub[kServer].pauseArrayId = pause;
    Scr_AddRefToObject(kServer, level);
    const unsigned int thread = AllocThread(kServer, level);
    const unsigned int waited = AllocObject(kServer);
    VariableValue name = Str("death");

    // The thread runs waited endon("death").
    gFs[kServer].localId = thread;
    // The end-on is registered for the thread whose id is in localId, so that has to be set around
    // the call. It leaves two traces: an entry for the thread in the pause array and a notify list
    // under the waited object. Killing the thread has to find and remove both.
    VM_AddEndOn(kServer, waited, name.u.stringValue);
    gFs[kServer].localId = 0;
    ASSERT_NE(FindObjectVariable(kServer, pause, thread), 0u);
    ASSERT_NE(Scr_GetFirstChildId(kServer, waited), 0u);

    Scr_KillThread(kServer, thread);
    EXPECT_EQ(GetObjectType(kServer, thread), VAR_DEAD_THREAD);
    EXPECT_EQ(GetArraySize(kServer, pause), 0u);
    // The end-on left the waited object's notify list, and its marker is gone.
    EXPECT_EQ(Scr_GetFirstChildId(kServer, waited), 0u);
    // A count of 0 leaves the test as the sole holder, so neither the end-on nor its marker still
    // keeps the waited object alive.
    EXPECT_EQ(Scr_GetRefCount(kServer, waited), 0u);
    Scr_RemoveRefToObject(kServer, thread);
    Scr_RemoveRefToObject(kServer, waited);
    Scr_RemoveRefToValue(kServer, &name);
    Scr_RemoveRefToObject(kServer, pause);
    gScrVarPub[kServer].pauseArrayId = 0;
    // The reference added for the thread's self was given back when the thread was killed, so the
    // drop below frees level.
    EXPECT_EQ(Scr_GetRefCount(kServer, level), 0u);
    Scr_RemoveRefToObject(kServer, level);
}

} // namespace
