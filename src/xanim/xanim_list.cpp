// Animation lists as the animtree compiler builds them, the check of their sync and additive
// flags, and the lookup of each leaf's keyframe data by name with "void" standing in for a
// missing animation.
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "universal/memtrack.h"
#include "xanim/xanim.h"
#include "xanim/xanim_load_obj.h"
#include "xanim/xanim_local.h"

static const char *const XANIM_DEFAULT_NAME = "void";
static const char *const XANIM_DEFAULT_LOOP_NAME = "void_loop";

// Has the signature of an XAnimAllocFn, so the finders below can take it as their allocator when a
// leaf's file has to be loaded.
void *Hunk_AllocXAnimPrecache(int size)
{
    return Hunk_AllocAlign(size, 4, "XAnimPrecache", TRACK_ANIMATION);
}

// ---- building a list ---------------------------------------------------------------------------

static void *XAnimDebugAlloc(int size, const char *label)
{
    // XAnimCreateAnims comes through here for missingLogged even when no names are kept, so the
    // script debug hunk must exist before any list is built.
    ASSERT(g_ScriptDebugHunk);
    void *memory = Hunk_UserAllocByScheme(g_ScriptDebugHunk, size, 4, label);
    // The zeroes matter: an unset slot of debugAnimNames has to read as null, both for the assert
    // in XAnimSetDebugName and for the loops that free the names.
    memset(memory, 0, static_cast<size_t>(size));
    return memory;
}

static const char *XAnimCopyDebugName(const char *name, const char *label)
{
    // The terminator is counted and copied too: "void" takes 5 bytes.
    const int size = static_cast<int>(strlen(name)) + 1;
    char *copy = static_cast<char *>(XAnimDebugAlloc(size, label));
    memcpy(copy, name, static_cast<size_t>(size));
    return copy;
}

static void XAnimDebugFree(const void *memory)
{
    // Null is let through because a list may be freed while some of its entries were never named.
    if (memory)
        Hunk_UserFreeByScheme(g_ScriptDebugHunk, const_cast<void *>(memory));
}

// The list is one block from alloc: the fixed fields, then size entries, then paramSize
// parameters. Names and missingLogged lie apart on the script debug hunk, so they can be freed
// without the block.
XAnim_s *XAnimCreateAnims(const char *debugName, unsigned int size, unsigned int paramSize, XAnimAllocFn alloc)
{
    ASSERT(debugName);
    ASSERT(alloc);
    const int bytes = static_cast<int>(offsetof(XAnim_s, entries) + size * sizeof(XAnimEntry) +
                                       paramSize * sizeof(XAnimParam));
    XAnim_s *anims = static_cast<XAnim_s *>(alloc(bytes));
    // Cleared here, whatever alloc returns. Zero then means no children, parent 0 (the root) and
    // no parameter range.
    memset(anims, 0, static_cast<size_t>(bytes));
    anims->size = size;
    anims->paramSize = paramSize;
    // Points just past the last entry in the same block, so it needs no freeing of its own. It
    // stays null for a list without parameters.
    if (paramSize)
        anims->params = reinterpret_cast<XAnimParam *>(&anims->entries[size]);
    // Without kept names both pointers stay null, and debugAnimNames being null is what the naming
    // and freeing code tests.
    if (XAnimKeepsDebugNames()) {
        anims->debugName = XAnimCopyDebugName(debugName, "XAnimCreateAnims");
        anims->debugAnimNames =
            static_cast<const char **>(XAnimDebugAlloc(static_cast<int>(size * sizeof(char *)), "XAnimCreateAnims"));
    }
    anims->missingLogged = static_cast<uint8_t *>(XAnimDebugAlloc(static_cast<int>(size), "XAnimCreateAnims"));
    // A list that alloc placed outside the hunk is not registered there.
    if (Hunk_DataOnHunk(anims))
        Hunk_AddData(FILE_DATA_KIND_XANIM_LIST, anims, alloc);
    return anims;
}

XAnim_s *XAnimCreateAnimList(const char *debugName, unsigned int size, XAnimAllocFn alloc)
{
    return XAnimCreateAnims(debugName, size, 0, alloc);
}

static void XAnimSetDebugName(XAnim_s *anims, unsigned int animIndex, const char *name, const char *label)
{
    if (!anims->debugAnimNames)
        return;
    // Overwriting a name would lose its memory, so a slot may be filled again only after
    // XAnimReleaseDebugAnimNames has cleared it.
    ASSERT(!anims->debugAnimNames[animIndex]);
    anims->debugAnimNames[animIndex] = XAnimCopyDebugName(name, label);
}

// Fills one entry as a leaf. The parent link is left alone, since XAnimBlend on the parent may
// already have set it.
void XAnimCreate(XAnim_s *anims, unsigned int animIndex, const char *name)
{
    ASSERT(anims);
    ASSERT(animIndex < anims->size);
    XAnimEntry *entry = &anims->entries[animIndex];
    entry->isLeafAnim = 1;
    // Zero children is how the rest of this code knows that u holds parts and not animParent.
    entry->numAnims = 0;
    // Neither finder call here falls back on "void" as XAnimFindOrLoadParts does, so a null result
    // for a missing loose file is an error for the list.
    XAnimParts *parts =
        IsFastFileLoad() ? XAnimFindFastFileParts(name) : XAnimFindLooseParts(name, Hunk_AllocXAnimPrecache);
    if (!parts)
        Com_Error(ERR_DROP, "\x15" "Cannot find xanim '%s'", name);
    entry->u.parts = parts;
    XAnimSetDebugName(anims, animIndex, name, "XAnimCreate");
}

// Makes an entry the parent of the run children .. children + numAnims - 1. Blend a node's
// ancestors before the node itself, because the check for nested additives climbs the parent links
// set by those earlier calls.
void XAnimBlend(XAnim_s *anims, unsigned int animIndex, const char *debugName, unsigned int children,
                unsigned int numAnims, unsigned int flags)
{
    ASSERT(anims);
    ASSERT(animIndex < anims->size);
    ASSERT(numAnims > 0 && numAnims <= 0xFFFF);
    ASSERT(children <= 0xFFFF && flags <= 0xFFFF);
    // With children 5 and numAnims 3 the run is entries 5, 6 and 7, so the list needs at least 8
    // entries.
    ASSERT(children + numAnims <= anims->size);
    XAnimEntry *entry = &anims->entries[animIndex];
    entry->numAnims = static_cast<uint16_t>(numAnims);
    entry->u.animParent.flags = static_cast<uint16_t>(flags);
    entry->u.animParent.children = static_cast<uint16_t>(children);
    for (unsigned int i = 0; i < numAnims; ++i)
        anims->entries[children + i].parent = static_cast<uint16_t>(animIndex);
    // The root is left out because its parent link is 0, itself: the walk would meet the additive
    // flag just stored and report a nesting that isn't there.
    if ((flags & XANIM_ADDITIVE) && animIndex) {
        for (unsigned int ancestor = entry->parent;; ancestor = anims->entries[ancestor].parent) {
            // numAnims is tested first, as flags can be read only from an entry that has children.
            if (anims->entries[ancestor].numAnims && (anims->entries[ancestor].u.animParent.flags & XANIM_ADDITIVE))
                Com_Error(ERR_DROP, "\x15" "Do not nest additives");
            // Tested after the flags, so the root is checked as well: from a node whose parent is
            // 3, itself under the root, the walk looks at 3, then 0, then stops.
            if (!ancestor)
                break;
        }
    }
    XAnimSetDebugName(anims, animIndex, debugName, "XAnimBlend");
}

void XAnimSetParam(XAnim_s *anims, unsigned int paramIndex, const char *name, float value)
{
    ASSERT(anims);
    ASSERT(paramIndex < anims->paramSize);
    XAnimParam *param = &anims->params[paramIndex];
    int i = 0;
    // A name of XANIM_PARAM_NAME_CHARS characters or more is cut there, and these loops then write
    // no terminator.
    for (; i < XANIM_PARAM_NAME_CHARS && name[i]; ++i)
        param->name[i] = name[i];
    for (; i < XANIM_PARAM_NAME_CHARS; ++i)
        param->name[i] = 0;
    param->value = value;
}

void XAnimSetParamRange(XAnim_s *anims, unsigned int animIndex, unsigned int firstParamIndex, unsigned int count)
{
    ASSERT(anims);
    ASSERT(animIndex < anims->size);
    ASSERT(firstParamIndex + count <= anims->paramSize);
    // Stored plus one: a range that starts at parameter 0 is kept as 1, which tells it from the 0
    // of an entry that was given no range.
    anims->entries[animIndex].firstParam = static_cast<uint16_t>(firstParamIndex + 1);
    anims->entries[animIndex].paramCount = static_cast<uint16_t>(count);
}

// Frees the names but keeps the array with null slots, so the entries can be named afresh.
void XAnimReleaseDebugAnimNames(XAnim_s *anims)
{
    ASSERT(anims);
    if (!anims->debugAnimNames || !g_ScriptDebugHunk)
        return;
    for (unsigned int i = 0; i < anims->size; ++i) {
        XAnimDebugFree(anims->debugAnimNames[i]);
        anims->debugAnimNames[i] = nullptr;
    }
}

// Frees just what lies on the script debug hunk; the list's own block stays with whoever supplied
// alloc. The pointers are cleared, so a second call finds nothing to free.
void XAnimFreeList(XAnim_s *anims)
{
    ASSERT(anims);
    if (!g_ScriptDebugHunk)
        return;
    XAnimDebugFree(anims->debugName);
    anims->debugName = nullptr;
    // The names go before the array, which holds the only pointers to them.
    if (anims->debugAnimNames) {
        for (unsigned int i = 0; i < anims->size; ++i)
            XAnimDebugFree(anims->debugAnimNames[i]);
        XAnimDebugFree(anims->debugAnimNames);
        anims->debugAnimNames = nullptr;
    }
    XAnimDebugFree(anims->missingLogged);
    anims->missingLogged = nullptr;
}

// ---- checking the flags ----------------------------------------------------------------------------

static const char *XAnimListName(const XAnim_s *anims)
{
    // debugName is null when names are not kept, and the result goes straight to a %s.
    return anims->debugName ? anims->debugName : "";
}

// Reached only below a group with a sync flag, so a missing XANIM_LOOP_SYNC_TIME means the group
// is nonlooping. A looping leaf under such a group is an error.
static void XAnimCheckSyncLeaf(const XAnim_s *anims, unsigned int animIndex, unsigned int inherited)
{
    const XAnimParts *parts = anims->entries[animIndex].u.parts;
    const bool groupLoops = (inherited & XANIM_LOOP_SYNC_TIME) != 0;
    if ((parts->bLoop != 0) == groupLoops)
        return;
    if (XAnimIsDefault(parts)) {
        // The looping default is made ready for whatever plays the default in a looping group.
        if (!IsFastFileLoad())
            XAnimFindOrLoadParts(XANIM_DEFAULT_LOOP_NAME, Hunk_AllocXAnimPrecache);
        return;
    }
    Com_Error(ERR_DROP,
              groupLoops ? "\x15" "animation '%s' in '%s' cannot be sync looping and nonlooping"
                         : "\x15" "animation '%s' in '%s' cannot be sync nonlooping and looping",
              XAnimGetAnimDebugName(anims, animIndex), XAnimListName(anims));
}

static void XAnimRefuseNestedSync(const XAnim_s *anims, unsigned int animIndex)
{
    int steps = 0;
    for (unsigned int index = animIndex; anims->entries[index].numAnims; index = anims->entries[index].u.animParent.children)
        ++steps;
    Com_Error(ERR_DROP, "\x15" "duplicate specification of animation sync in '%s', %d nodes above '%s'",
              XAnimListName(anims), steps, XAnimGetAnimDebugName(anims, animIndex));
}

// depth counts the levels below the root: the info search cannot go deeper than it keeps.
static void XAnimProcessFlags(XAnim_s *anims, unsigned int animIndex, unsigned int inherited, int depth)
{
    if (depth >= XANIM_INFO_SEARCH_DEPTH) {
        Com_Error(ERR_DROP, "\x15" "animation '%s' in '%s' is nested more than %d levels below the root",
                  XAnimGetAnimDebugName(anims, animIndex), XAnimListName(anims), XANIM_INFO_SEARCH_DEPTH - 1);
    }
    XAnimEntry *entry = &anims->entries[animIndex];
    const unsigned int syncFlags = XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME;
    // Below a sync group a leaf must match the group's looping, and a blend may not name a sync
    // flag of its own.
    if (inherited & syncFlags) {
        if (!entry->numAnims)
            XAnimCheckSyncLeaf(anims, animIndex, inherited);
        else if (entry->u.animParent.flags & syncFlags)
            XAnimRefuseNestedSync(anims, animIndex);
    }
    // A leaf has no flags to store: u holds its parts, and writing animParent flags would damage
    // that.
    if (!entry->numAnims)
        return;

    // Read before the flags are changed below, so XANIM_SYNC_ROOT stays on this node and the
    // checks see just what the list gave it.
    const unsigned int own = entry->u.animParent.flags;
    // Sync, client and separate flags pass down to the whole subtree; others, such as
    // XANIM_ADDITIVE, stay on their node.
    const unsigned int childFlags = inherited | (own & (syncFlags | XANIM_CLIENT | XANIM_SEPARATE));
    if ((own & syncFlags) == syncFlags)
        Com_Error(ERR_DROP, "\x15" "animation cannot be sync looping and sync nonlooping");
    if (own & syncFlags)
        entry->u.animParent.flags |= XANIM_SYNC_ROOT;
    entry->u.animParent.flags |= static_cast<uint16_t>(inherited);
    for (unsigned int i = 0; i < entry->numAnims; ++i)
        XAnimProcessFlags(anims, entry->u.animParent.children + i, childFlags, depth + 1);
}

// Run this once, on a finished list. It writes inherited sync flags into the blends below a sync
// group, and a second run would take those for a duplicate sync specification. Leaves under a sync
// group must already have their parts.
void XAnimProcessListFlags(XAnim_s *anims)
{
    ASSERT(anims);
    XAnimProcessFlags(anims, 0, 0, 0);
}

// ---- finding keyframe data -------------------------------------------------------------------------

XAnimParts *XAnimFindFastFileParts(const char *name)
{
    return DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, name, true, -1).parts;
}

// Loads a file at most once while it stays registered. A failed load registers nothing, so asking
// again tries the file again.
XAnimParts *XAnimFindLooseParts(const char *name, XAnimAllocFn alloc)
{
    if (XAnimParts *parts = static_cast<XAnimParts *>(Hunk_FindDataForFile(FILE_DATA_KIND_XANIM, name)))
        return parts;
    XAnimParts *parts = XAnimLoadFile(name, alloc, false);
    // The record's name becomes the string the registry returns, not the caller's pointer.
    if (parts)
        parts->name = Hunk_SetDataForFile(FILE_DATA_KIND_XANIM, name, parts, alloc);
    return parts;
}

// A copy of the default animation under another name; its names hold references of their own.
static XAnimParts *XAnimCloneParts(const XAnimParts *source, XAnimAllocFn alloc)
{
    // Only the record is new: the copy shares the name, notify and key arrays with its source, so
    // those must live as long as either record.
    XAnimParts *parts = static_cast<XAnimParts *>(alloc(sizeof(XAnimParts)));
    *parts = *source;
    // XAnimFreePartsStrings drops one reference per name for each record; without these extra
    // ones, freeing one record would take the names from the other.
    for (int i = 0; i < parts->boneCount[PART_TYPE_ALL]; ++i)
        SL_AddRefToString(parts->partNames[i]);
    for (int i = 0; i < parts->notifyCount; ++i)
        SL_AddRefToString(parts->notify[i].name);
    parts->usesDefault = 1;
    return parts;
}

XAnimParts *XAnimFindOrLoadParts(const char *name, XAnimAllocFn alloc)
{
    if (IsFastFileLoad())
        return XAnimFindFastFileParts(name);
    // The finder has already tried to load the file; a second try would fail the same way.
    if (XAnimParts *parts = XAnimFindLooseParts(name, alloc))
        return parts;
    Com_PrintWarning(CON_CHANNEL_ANIM, "WARNING: Couldn't find xanim '%s', using default xanim '%s' instead\n", name,
                     XANIM_DEFAULT_NAME);
    // Goes through the same finder, so "void" is loaded at most once however many animations fall
    // back on it.
    const XAnimParts *fallback = XAnimFindLooseParts(XANIM_DEFAULT_NAME, alloc);
    if (!fallback)
        Com_Error(ERR_DROP, "\x15" "Cannot find xanim '%s'.", XANIM_DEFAULT_NAME);
    XAnimParts *parts = XAnimCloneParts(fallback, alloc);
    // Replaces the name copied from "void" and registers the copy, so the next lookup finds it
    // without another load or warning.
    parts->name = Hunk_SetDataForFile(FILE_DATA_KIND_XANIM, name, parts, alloc);
    return parts;
}

bool XAnimIsDefault(const XAnimParts *parts)
{
    ASSERT(parts);
    // With fast files the database answers by name; with loose files the mark is the one
    // XAnimCloneParts sets.
    if (IsFastFileLoad())
        return DB_IsXAssetDefault(ASSET_TYPE_XANIMPARTS, parts->name);
    return parts->usesDefault != 0;
}

// Gives back the references taken by the loader or by XAnimCloneParts. The arrays are not cleared,
// so call it once for each record.
void XAnimFreePartsStrings(XAnimParts *parts)
{
    ASSERT(parts);
    for (int i = 0; i < parts->boneCount[PART_TYPE_ALL]; ++i)
        SL_RemoveRefToString(parts->partNames[i]);
    for (int i = 0; i < parts->notifyCount; ++i)
        SL_RemoveRefToString(parts->notify[i].name);
}
