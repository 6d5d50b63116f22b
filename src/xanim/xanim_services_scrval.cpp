/*
 * Builds animation lists in memory that comes from the caller's allocator. XAnimCreateAnims has to
 * run first: it makes the zeroed list and keeps the allocator in it, and the later calls use that
 * to copy entry names. Entries and parameters are then filled by index without a range check, so
 * indices must stay below the sizes given at creation. Only the name lookups accept a null list or
 * an index out of range.
 */
#include "xanim/xanim_services_scrval.h"

#include <cstddef>
#include <cstring>

#include "qcommon/com_print.h"

// A list as the script system builds it: the entries' names live in the list's allocation.
struct XAnimEntryRecord {
    const char *name;
    unsigned int firstChild;
    unsigned int childCount;
    unsigned int flags;
    unsigned int firstParam;
    unsigned int paramCount;
};

struct XAnimParamRecord {
    char name[17];
    float value;
};

// The entries follow the header in the same allocation; entries[1] only marks where they begin,
// and size holds the real count.
struct XAnim_s {
    const char *debugName;
    unsigned int size;
    unsigned int paramCount;
    XAnimAllocFn alloc;
    XAnimParamRecord *params;
    XAnimEntryRecord entries[1];
};

static const XAnimEntryRecord *Entry(const XAnim_s *anims, unsigned int animIndex)
{
    return anims && animIndex < anims->size ? &anims->entries[animIndex] : nullptr;
}

static const char *CopyName(XAnim_s *anims, const char *name)
{
    // The length includes the terminator, so the copy stays valid after the caller's string is
    // gone.
    const int len = static_cast<int>(strlen(name)) + 1;
    char *copy = static_cast<char *>(anims->alloc(len));
    std::memcpy(copy, name, len);
    return copy;
}

const char *XAnimGetAnimName(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntryRecord *entry = Entry(anims, animIndex);
    return entry && entry->name ? entry->name : "";
}

const char *XAnimGetAnimDebugName(const XAnim_s *anims, unsigned int animIndex)
{
    return XAnimGetAnimName(anims, animIndex);
}

XAnim_s *XAnimCreateAnims(const char *debugName, unsigned int size, unsigned int paramCount, XAnimAllocFn alloc)
{
    // An empty list still gets room for one entry, so the struct is complete. With 8-byte
    // pointers, three entries take 32 + 3 * 32 = 128 bytes.
    const int bytes = static_cast<int>(offsetof(XAnim_s, entries) + sizeof(XAnimEntryRecord) * (size ? size : 1));
    auto *anims = static_cast<XAnim_s *>(alloc(bytes));
    // Unset entries rely on this: a null name reads as "" and a childCount of 0 means no children.
    std::memset(anims, 0, bytes);
    anims->size = size;
    anims->paramCount = paramCount;
    anims->alloc = alloc;
    anims->debugName = CopyName(anims, debugName);
    if (paramCount) {
        const int paramBytes = static_cast<int>(sizeof(XAnimParamRecord) * paramCount);
        anims->params = static_cast<XAnimParamRecord *>(alloc(paramBytes));
        std::memset(anims->params, 0, paramBytes);
    }
    return anims;
}

void XAnimBlend(XAnim_s *anims, unsigned int index, const char *name, unsigned int firstChild,
                unsigned int childCount, unsigned int flags)
{
    XAnimEntryRecord &entry = anims->entries[index];
    entry.name = CopyName(anims, name);
    entry.firstChild = firstChild;
    entry.childCount = childCount;
    entry.flags = flags;
}

void XAnimCreate(XAnim_s *anims, unsigned int index, const char *name)
{
    anims->entries[index].name = CopyName(anims, name);
}

void XAnimSetParam(XAnim_s *anims, unsigned int paramIndex, const char *name, float value)
{
    XAnimParamRecord &param = anims->params[paramIndex];
    // Copies at most 16 characters; byte 17 stays zero from the clearing at creation, so a longer
    // name is cut but still terminated.
    strncpy(param.name, name, sizeof(param.name) - 1);
    param.value = value;
}

void XAnimSetParamRange(XAnim_s *anims, unsigned int index, unsigned int firstParam, unsigned int count)
{
    anims->entries[index].firstParam = firstParam;
    anims->entries[index].paramCount = count;
}

XAnimParts *XAnimPrecache(const char *name, XAnimAllocFn)
{
    Com_Printf(CON_CHANNEL_ANIM, "WARNING: Couldn't find xanim '%s', using default xanim '%s' instead\n", name,
               "void");
    // The result is null for every name, so a caller must not dereference it.
    return nullptr;
}

void XAnimFinishAnims(XAnim_s *)
{
}

