/*
 * Manages the live state of animation trees in a fixed pool of records linked by 16-bit indices,
 * where index 0 means none and record 0 heads the free list. XAnim_Init has to build that list
 * before a tree can take records. Creating an info first ensures that its ancestors exist, then
 * links it among siblings sorted by anim index; a leaf also gets a string mapping its animation
 * bones to object bones. Freeing takes children first and gives back the strings a record holds.
 * Queries read the shared animation list or, for time and weight, the tree's own records.
 */
#include "xanim/xanim.h"

#include <cstring>

#include "bgame/bg_state.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "database/db_commands.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/q_shared.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"
#include "xanim/xanim_local.h"
#include "xanim/xmodel.h"

// Layout of the mapping string: the set of object bones used, one byte with the animation's bone
// count, then one object bone index per animation bone.
enum : int {
    XANIM_ANIM_TO_MODEL_HEADER = DOBJ_PART_BITS_BYTES + 1, // the bit set and the bone count
    XANIM_ANIM_TO_MODEL_MAX = XANIM_ANIM_TO_MODEL_HEADER + static_cast<int>(DOBJ_MAX_PARTS),
    XANIM_MEMORY_TYPE_ANIM_TO_MODEL = 11,
    XANIM_MEMORY_TYPE_NOTE = 3,
};

// Shared by all trees. Free records form a ring through record 0; records in use reuse prev and
// next for their sibling list.
XAnimInfo g_xAnimInfo[XANIM_INFO_COUNT];

// Holds one string reference while nonzero, taken in XAnim_InitStrings and dropped in
// XAnim_Shutdown.
static unsigned int s_endNoteName;
static bool s_keepDebugNames;

// ---- start and shutdown ----------------------------------------------------------------------

void XAnim_Init()
{
    for (int k = 0; k < XANIM_INFO_COUNT; ++k) {
        // Adding the count before subtracting 1 keeps the value from going below zero: record 0
        // gets the last record as prev, and the last record gets 0 as next. This declares every
        // record free, so no tree may hold infos at this point.
        g_xAnimInfo[k].prev = static_cast<uint16_t>((k + XANIM_INFO_COUNT - 1) % XANIM_INFO_COUNT);
        g_xAnimInfo[k].next = static_cast<uint16_t>((k + 1) % XANIM_INFO_COUNT);
    }
    memset(&g_xAnimInfo[0].state, 0, sizeof(g_xAnimInfo[0].state));
    s_keepDebugNames = true;
}

bool XAnimKeepsDebugNames()
{
    return s_keepDebugNames;
}

void XAnim_InitStrings()
{
    // Repeated calls take a single reference, which matches the single release at shutdown.
    if (!s_endNoteName)
        s_endNoteName = SL_GetStringWithType("end", 0, XANIM_MEMORY_TYPE_NOTE);
    DObj_InitStrings();
}

void XAnim_Shutdown()
{
    if (!s_endNoteName)
        return;
    SL_RemoveRefToString(s_endNoteName);
    // Clearing the name makes a second shutdown harmless and lets XAnim_InitStrings fetch it
    // again.
    s_endNoteName = 0;
}

// Zero before XAnim_InitStrings and after XAnim_Shutdown. No reference is added for the caller.
unsigned int XAnimGetEndNoteName()
{
    return s_endNoteName;
}

XAnimProfileEvent::XAnimProfileEvent(const char *name)
{
    PIXBeginNamedEvent(0xFFFFFFFF, name);
}

XAnimProfileEvent::~XAnimProfileEvent()
{
    if (Sys_IsRenderThread())
        PIXEndNamedEvent();
}

// ---- hooks of the shared-game state ------------------------------------------------------------

void XAnimCallGoalHook(int hookArg, unsigned int infoIndex, float blendTime)
{
    const bgs_t *state = BG_GetCurrentState();
    // The blend time is in seconds and the state's clock in milliseconds: 0.25 makes the hook
    // receive the current time plus 250.
    if (state && state->animGoalHook)
        state->animGoalHook(hookArg, infoIndex, state->time + static_cast<int>(blendTime * 1000.0f));
}

// Uses the goal hook with -1 in place of a hook argument to report that the info is going away.
void XAnimCallFreeHook(unsigned int infoIndex)
{
    const bgs_t *state = BG_GetCurrentState();
    if (state && state->animGoalHook)
        state->animGoalHook(-1, infoIndex, state->time);
}

void XAnimCallTimeHook(int hookArg, unsigned int infoIndex)
{
    const bgs_t *state = BG_GetCurrentState();
    if (state && state->animTimeHook)
        state->animTimeHook(hookArg, infoIndex);
}

// ---- trees -----------------------------------------------------------------------------------------

XAnimTree *XAnimCreateTree(XAnim_s *anims, XAnimAllocFn alloc)
{
    ASSERT(anims);
    ASSERT(anims->size > 0);
    XAnimTree *tree = static_cast<XAnimTree *>(alloc(sizeof(XAnimTree)));
    memset(tree, 0, sizeof(*tree));
    tree->anims = anims;
    return tree;
}

// Freeing the root releases everything below it. The final check holds only if the root level had
// a single record, since freeing it moves tree->children to its sibling.
void XAnimClearTree(XAnimTree *tree)
{
    ASSERT(tree);
    if (tree->children)
        XAnimFreeInfo(tree, tree->children);
    ASSERT(!tree->children);
}

// With a null free function the infos are released but the tree's memory stays with the caller.
void XAnimFreeTree(XAnimTree *tree, XAnimFreeFn free)
{
    XAnimClearTree(tree);
    if (free)
        free(tree, sizeof(XAnimTree));
}

XAnim_s *XAnimGetAnims(const XAnimTree *tree)
{
    ASSERT(tree);
    return tree->anims;
}

bool XAnimTreeHasRoot(const XAnimTree *tree)
{
    ASSERT(tree);
    return tree->children != 0;
}

// ---- the info pool -----------------------------------------------------------------------------------

XAnimInfo *XAnimGetInfo(unsigned int infoIndex)
{
    ASSERT(infoIndex > 0 && infoIndex < XANIM_INFO_COUNT);
    return &g_xAnimInfo[infoIndex];
}

static unsigned int XAnimPopFreeInfo()
{
    Sys_EnterCriticalSection(CRITSECT_XANIM);
    const unsigned int info = g_xAnimInfo[0].next;
    // Record 0 pointing to itself means the pool is used up. The lock is left before the error is
    // raised, so that path does not keep it held.
    if (!info) {
        Sys_LeaveCriticalSection(CRITSECT_XANIM);
        Com_Error(ERR_DROP, "\x15" "exceeded maximum number of anim info");
    }
    // Taking the last free record makes head 0, and the two writes below then close the ring on
    // record 0 again.
    const unsigned int head = g_xAnimInfo[info].next;
    g_xAnimInfo[0].next = static_cast<uint16_t>(head);
    g_xAnimInfo[head].prev = 0;
    Sys_LeaveCriticalSection(CRITSECT_XANIM);
    return info;
}

// Overwrites both links, so the record must already be out of its sibling list. The record pushed
// last is the next to be handed out. The lock covers only the free list, not the links inside a
// tree.
static void XAnimPushFreeInfo(unsigned int info)
{
    Sys_EnterCriticalSection(CRITSECT_XANIM);
    const unsigned int head = g_xAnimInfo[0].next;
    g_xAnimInfo[info].next = static_cast<uint16_t>(head);
    g_xAnimInfo[info].prev = 0;
    g_xAnimInfo[head].prev = static_cast<uint16_t>(info);
    g_xAnimInfo[0].next = static_cast<uint16_t>(info);
    Sys_LeaveCriticalSection(CRITSECT_XANIM);
}

// A parent of 0 marks a root-level record, whose list starts in the tree instead of in another
// record.
unsigned int XAnimFirstSibling(const XAnimTree *tree, const XAnimInfo *info)
{
    return info->parent ? g_xAnimInfo[info->parent].children : tree->children;
}

// A leaf playing the default in place of a missing animation is reported once per list entry.
static void XAnimReportMissing(XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimGetEntry(anims, animIndex);
    // Parents have no animation to be missing, and a list without the missingLogged table reports
    // nothing.
    if (entry->numAnims || !anims->missingLogged || anims->missingLogged[animIndex])
        return;
    if (!XAnimIsDefault(entry->u.parts))
        return;
    DB_LogMissingAsset(ASSET_TYPE_XANIMPARTS, entry->u.parts->name);
    Com_Printf(CON_CHANNEL_FILES, "Could not load xanim \"%s\".\n", entry->u.parts->name);
    anims->missingLogged[animIndex] = 1;
}

unsigned int XAnimAllocInfo(XAnimTree *tree, unsigned int animToModel, unsigned int animIndex,
                            unsigned int parentInfo, bool afterEqual)
{
    ASSERT(tree);
    ASSERT(animIndex < tree->anims->size);
    // The record comes back with the state and notify fields of its last use; the callers have to
    // fill those in.
    const unsigned int info = XAnimPopFreeInfo();

    unsigned int prev = 0;
    unsigned int next = parentInfo ? g_xAnimInfo[parentInfo].children : tree->children;
    // Siblings stay sorted by anim index, and XAnimFindInfoFrom depends on it. For a list 3, 5, 5,
    // 8, a new 5 goes before the first 5 normally and after the second with afterEqual.
    while (next && (afterEqual ? g_xAnimInfo[next].animIndex <= animIndex : g_xAnimInfo[next].animIndex < animIndex)) {
        prev = next;
        next = g_xAnimInfo[next].next;
    }

    XAnimInfo *record = &g_xAnimInfo[info];
    record->animIndex = static_cast<uint16_t>(animIndex);
    record->prev = static_cast<uint16_t>(prev);
    record->next = static_cast<uint16_t>(next);
    record->parent = static_cast<uint16_t>(parentInfo);
    record->children = 0;
    record->animToModel = static_cast<uint16_t>(animToModel);
    // The union is copied from the list entry: the animation parts for a leaf, the child range and
    // flags for a parent.
    record->u = XAnimGetEntry(tree->anims, animIndex)->u;

    if (next)
        g_xAnimInfo[next].prev = static_cast<uint16_t>(info);
    // Without a predecessor the record becomes the list head, which is stored in the parent record
    // or, at the root level, in the tree.
    if (prev)
        g_xAnimInfo[prev].next = static_cast<uint16_t>(info);
    else if (parentInfo)
        g_xAnimInfo[parentInfo].children = static_cast<uint16_t>(info);
    else
        tree->children = static_cast<uint16_t>(info);

    XAnimReportMissing(tree->anims, animIndex);
    return info;
}

// Drops the reference on the name, if there is one, and zeroes it so that a second call does not
// release it twice.
void XAnimReleaseNotify(XAnimInfo *info)
{
    if (info->notifyName) {
        SL_RemoveRefToString(info->notifyName);
        info->notifyName = 0;
    }
    info->notifyIndex = -1;
}

void XAnimFreeInfo(XAnimTree *tree, unsigned int infoIndex)
{
    XAnimInfo *info = XAnimGetInfo(infoIndex);
    // Called while the record is still linked and filled in, so the hook can look at it.
    XAnimCallFreeHook(infoIndex);
    if (XAnimInfoIsLeaf(info)) {
        ASSERT(!info->children);
        // The size is read out of the string itself, so it has to be worked out before the
        // reference is dropped.
        SL_RemoveRefToStringOfSize(info->animToModel, XAnimAnimToModelSize(info->animToModel));
        info->animToModel = 0;
    } else {
        // Each call unlinks the first child and moves info->children to the next one, which is
        // what ends the loop.
        while (info->children)
            XAnimFreeInfo(tree, info->children);
    }

    // Mirror of the linking in XAnimAllocInfo: whichever pointer led to this record, in a sibling,
    // the parent or the tree, now skips it.
    if (info->prev)
        g_xAnimInfo[info->prev].next = info->next;
    else if (info->parent)
        g_xAnimInfo[info->parent].children = info->next;
    else
        tree->children = info->next;
    if (info->next)
        g_xAnimInfo[info->next].prev = info->prev;

    // Must come before the push, because another thread could take the record as soon as it is on
    // the free list.
    XAnimReleaseNotify(info);
    info->prev = 0;
    XAnimPushFreeInfo(infoIndex);
}

// Prunes infos that no longer contribute, from the bottom up. hasWeight tells whether all
// ancestors inside this call have weight, so a child with weight 1 under a parent with weight 0
// counts as having none.
void XAnimCheckFreeInfo(XAnimTree *tree, unsigned int infoIndex, bool hasWeight)
{
    XAnimInfo *info = XAnimGetInfo(infoIndex);
    const bool keep = hasWeight && info->state.weight != 0.0f;
    for (unsigned int child = info->children; child;) {
        // Read first, because the recursive call may free the child and reuse its next link for
        // the free list.
        const unsigned int next = g_xAnimInfo[child].next;
        XAnimCheckFreeInfo(tree, child, keep);
        child = next;
    }
    // A nonzero goal weight keeps an info that is about to blend in, and a surviving child keeps
    // its parent whatever the parent's weights are.
    if (!info->children && !keep && info->state.goalWeight == 0.0f)
        XAnimFreeInfo(tree, infoIndex);
}

// Resets the fields without releasing the name. That fits a newly taken record, whose reference
// was already dropped by XAnimReleaseNotify when it was freed.
static void XAnimClearNotifyFields(XAnimInfo *info)
{
    info->notifyName = 0;
    info->notifyIndex = -1;
    info->notifyChild = 0;
    info->notifyType = 0;
}

// Returns the info for a parent node, creating the missing ones from the root down. Asked for anim
// 7 whose parent is 3 under root 0, it recurses to 0 first, then finds or adds 3, then 7. It
// creates no bone mapping, so leaves go through XAnimCreateInfo instead.
unsigned int XAnimEnsureInfoPath(DObj *obj, unsigned int animIndex, int hookArg)
{
    XAnimTree *tree = obj->tree;
    ASSERT(tree);
    if (!animIndex) {
        if (tree->children)
            return tree->children;
        const unsigned int root = XAnimAllocInfo(tree, 0, 0, 0, false);
        XAnimInfo *info = &g_xAnimInfo[root];
        memset(&info->state, 0, sizeof(info->state));
        // The root starts at full weight and normal rate, so it does not hold back what plays
        // below it.
        info->state.goalWeight = 1.0f;
        info->state.weight = 1.0f;
        info->state.rate = 1.0f;
        XAnimClearNotifyFields(info);
        return root;
    }
    const unsigned int parentInfo = XAnimEnsureInfoPath(obj, XAnimGetEntry(tree->anims, animIndex)->parent, hookArg);
    for (unsigned int child = g_xAnimInfo[parentInfo].children; child; child = g_xAnimInfo[child].next) {
        // Where several siblings play the same anim, the first in the list is taken.
        if (g_xAnimInfo[child].animIndex == animIndex)
            return child;
    }
    const unsigned int node = XAnimAllocInfo(tree, 0, animIndex, parentInfo, false);
    XAnimInfo *info = &g_xAnimInfo[node];
    // Unlike the root, an intermediate node starts with weight and goal weight 0. Until it gets a
    // child or a goal, XAnimCheckFreeInfo would remove it.
    memset(&info->state, 0, sizeof(info->state));
    XAnimClearNotifyFields(info);
    return node;
}

// Always adds a new info, even if one for this anim exists, and creates missing ancestors. State
// and notify fields are not set here, so the caller must initialize them before the info is used.
unsigned int XAnimCreateInfo(DObj *obj, unsigned int animIndex, bool afterEqual, int hookArg)
{
    XAnimTree *tree = obj->tree;
    ASSERT(tree);
    const XAnimEntry *entry = XAnimGetEntry(tree->anims, animIndex);
    const unsigned int parentInfo = animIndex ? XAnimEnsureInfoPath(obj, entry->parent, hookArg) : 0;
    // The info exists before its mapping takes a string reference, so a full pool leaks none.
    const unsigned int info = XAnimAllocInfo(tree, 0, animIndex, parentInfo, afterEqual);
    // Only leaves move bones, so only they need the map, which covers the bones of all the
    // object's models. The new info owns the string reference until XAnimFreeInfo.
    if (!entry->numAnims) {
        XAnimBoneNameMap map;
        XAnimBuildBoneNameMap(obj->models, obj->numModels, map);
        g_xAnimInfo[info].animToModel = static_cast<uint16_t>(XAnimCreateAnimToModel(entry->u.parts, map));
    }
    return info;
}

XAnimInfo *XAnimCreateInfoRecord(DObj *obj, unsigned int animIndex, bool afterEqual, int hookArg)
{
    return &g_xAnimInfo[XAnimCreateInfo(obj, animIndex, afterEqual, hookArg)];
}

// Depth-first search with a small explicit stack. It returns the first match, or 0 if there is
// none. Of neighbouring siblings with the same anim only the first is examined: with children 3,
// 5, 5, 8 the second 5 and its subtree are passed over.
unsigned int XAnimFindInfoFrom(unsigned int rootInfo, unsigned int animIndex)
{
    if (!rootInfo)
        return 0;
    if (g_xAnimInfo[rootInfo].animIndex == animIndex)
        return rootInfo;
    // Per level: the child descended into and its anim, whose older copies are skipped.
    uint16_t taken[XANIM_INFO_SEARCH_DEPTH];
    int takenAnim[XANIM_INFO_SEARCH_DEPTH];
    int depth = 0;
    // No anim index equals -1, so nothing is skipped at the start of a level.
    int lastAnim = -1;
    unsigned int child = g_xAnimInfo[rootInfo].children;
    for (;;) {
        while (child && g_xAnimInfo[child].animIndex == lastAnim)
            child = g_xAnimInfo[child].next;
        // End of a level: go back to the child that was descended into and continue with its next
        // sibling, restoring its anim so that its copies are skipped too. An empty stack means
        // that the whole subtree was searched.
        if (!child) {
            if (!depth)
                return 0;
            --depth;
            child = g_xAnimInfo[taken[depth]].next;
            lastAnim = takenAnim[depth];
            continue;
        }
        if (g_xAnimInfo[child].animIndex == animIndex)
            return child;
        if (!g_xAnimInfo[child].children) {
            lastAnim = g_xAnimInfo[child].animIndex;
            child = g_xAnimInfo[child].next;
            continue;
        }
        // The root and the levels below it that the stack keeps; lists nest no deeper.
        if (depth + 2 >= XANIM_INFO_SEARCH_DEPTH) {
            ASSERT_MSG(false, "(depth<16)");
            // A tree that is too deep gives the same result as an anim that is not found.
            return 0;
        }
        taken[depth] = static_cast<uint16_t>(child);
        takenAnim[depth] = g_xAnimInfo[child].animIndex;
        ++depth;
        child = g_xAnimInfo[child].children;
        lastAnim = -1;
    }
}

unsigned int XAnimFindInfo(const XAnimTree *tree, unsigned int animIndex)
{
    ASSERT(tree);
    ASSERT(animIndex < tree->anims->size);
    return XAnimFindInfoFrom(tree->children, animIndex);
}

// ---- queries ---------------------------------------------------------------------------------------

uint16_t XAnimGetEntryFlags(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimGetEntry(anims, animIndex);
    // A leaf's union holds its animation parts, so there are no flags to read there; they come
    // from its direct parent.
    if (!entry->numAnims)
        entry = XAnimGetEntry(anims, entry->parent);
    return entry->u.animParent.flags;
}

uint16_t XAnimGetInfoFlags(const XAnimTree *tree, const XAnimInfo *info)
{
    // A parent info carries its own copy of the flags, which saves the lookup in the list.
    if (!XAnimInfoIsLeaf(info))
        return info->u.animParent.flags;
    return XAnimGetEntryFlags(tree->anims, info->animIndex);
}

static const XAnimEntry *XAnimCheckedEntry(const XAnim_s *anims, unsigned int animIndex)
{
    ASSERT(anims);
    ASSERT(animIndex < anims->size);
    return XAnimGetEntry(anims, animIndex);
}

// For leaves only: in a parent entry the same union holds the child range, and reading it as parts
// would yield a meaningless pointer.
static const XAnimParts *XAnimLeafParts(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    ASSERT_MSG(!entry->numAnims, "(IsLeafNode( anim ))");
    return entry->u.parts;
}

unsigned int XAnimGetAnimTreeSize(const XAnim_s *anims)
{
    ASSERT(anims);
    return anims->size;
}

unsigned int XAnimGetNumChildren(const XAnim_s *anims, unsigned int animIndex)
{
    return XAnimCheckedEntry(anims, animIndex)->numAnims;
}

unsigned int XAnimGetChildAt(const XAnim_s *anims, unsigned int animIndex, unsigned int childIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    ASSERT(childIndex < entry->numAnims);
    // Children occupy consecutive list entries: with children at 12, childIndex 2 is anim 14.
    return entry->u.animParent.children + childIndex;
}

bool XAnimIsLeaf(const XAnim_s *anims, unsigned int animIndex)
{
    return !XAnimCheckedEntry(anims, animIndex)->numAnims;
}

// A leaf has a time of its own. A parent has one only when a flag makes its children share it,
// looped or not.
bool XAnimHasTime(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    return !entry->numAnims || (entry->u.animParent.flags & (XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME));
}

bool XAnimIsLooped(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    // A parent loops only through its sync flag, while a leaf takes the setting from its animation
    // data.
    if (entry->numAnims)
        return (entry->u.animParent.flags & XANIM_LOOP_SYNC_TIME) != 0;
    return entry->u.parts->bLoop != 0;
}

bool XAnimIsClientAnim(const XAnim_s *anims, unsigned int animIndex)
{
    XAnimCheckedEntry(anims, animIndex);
    return (XAnimGetEntryFlags(anims, animIndex) & XANIM_CLIENT) != 0;
}

bool XAnimTreeIsClientAnim(const XAnimTree *tree, unsigned int animIndex)
{
    ASSERT(tree);
    return XAnimIsClientAnim(tree->anims, animIndex);
}

float XAnimGetLength(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimParts *parts = XAnimLeafParts(anims, animIndex);
    // In seconds: 45 frames at a framerate of 30 give 1.5, which XAnimGetLengthMsec turns into
    // 1500.
    return static_cast<float>(parts->numframes) / parts->framerate;
}

int XAnimGetLengthMsec(const XAnim_s *anims, unsigned int animIndex)
{
    // The cast drops any fraction of a millisecond.
    return static_cast<int>(XAnimGetLength(anims, animIndex) * 1000.0f);
}

int XAnimGetNumFrames(const XAnim_s *anims, unsigned int animIndex)
{
    return XAnimLeafParts(anims, animIndex)->numframes;
}

int XAnimGetBoneCount(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    if (entry->numAnims)
        return 0;
    return entry->u.parts->boneCount[PART_TYPE_ALL];
}

bool XAnimHasBone(const XAnim_s *anims, unsigned int animIndex, unsigned int boneName)
{
    const XAnimParts *parts = XAnimLeafParts(anims, animIndex);
    for (int i = 0; i < parts->boneCount[PART_TYPE_ALL]; ++i) {
        // Compares string indices, not text, so boneName must come from the same string table.
        if (parts->partNames[i] == boneName)
            return true;
    }
    return false;
}

const char *XAnimGetAnimName(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    if (entry->numAnims)
        return "";
    return entry->u.parts->name;
}

// Prefers the list's debug name and marks a leaf that plays the default. Without debug names it
// falls back to the animation's own name or, for a parent, to the index as text. Text built with
// va is temporary and should be copied if it is to be kept.
const char *XAnimGetAnimDebugName(const XAnim_s *anims, unsigned int animIndex)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    if (anims->debugAnimNames) {
        const char *name = anims->debugAnimNames[animIndex];
        if (!entry->numAnims && XAnimIsDefault(entry->u.parts))
            return va("^3%s (missing)", name);
        return name;
    }
    if (!entry->numAnims)
        return entry->u.parts->name;
    return va("%i", animIndex);
}

// Returns the lowest matching index. Parents are skipped before the name is read, because they
// have no parts.
int XAnimFindLeafByName(const XAnim_s *anims, const char *name)
{
    ASSERT(anims);
    for (unsigned int i = 0; i < anims->size; ++i) {
        const XAnimEntry *entry = XAnimGetEntry(anims, i);
        if (entry->isLeafAnim && !I_strcmp(entry->u.parts->name, name))
            return static_cast<int>(i);
    }
    return -1;
}

bool XAnimGetParamValue(const XAnim_s *anims, unsigned int animIndex, const char *name, float *value)
{
    const XAnimEntry *entry = XAnimCheckedEntry(anims, animIndex);
    // firstParam is one too high so that 0 can mean no parameters: a value of 5 starts at
    // params[4].
    if (!entry->firstParam)
        return false;
    for (unsigned int i = 0; i < entry->paramCount; ++i) {
        const XAnimParam *param = &anims->params[entry->firstParam - 1 + i];
        // At most XANIM_PARAM_NAME_CHARS characters count, so longer names that agree up to there
        // are treated as equal. If nothing matches, value is left untouched.
        if (!strncmp(param->name, name, XANIM_PARAM_NAME_CHARS)) {
            *value = param->value;
            return true;
        }
    }
    return false;
}

bool XAnimGetParamValueInherited(const XAnim_s *anims, unsigned int animIndex, const char *name, float *value)
{
    // The nearest ancestor that has the parameter wins. The loop stops on reaching index 0, so
    // parameters of the root are not consulted.
    for (unsigned int index = animIndex; index; index = XAnimGetEntry(anims, index)->parent) {
        if (XAnimGetParamValue(anims, index, name, value))
            return true;
    }
    return false;
}

bool XAnimTreeGetParamValue(const XAnimTree *tree, unsigned int animIndex, const char *name, float *value)
{
    ASSERT(tree);
    return XAnimGetParamValueInherited(tree->anims, animIndex, name, value);
}

float XAnimGetTime(const XAnimTree *tree, unsigned int animIndex)
{
    const unsigned int info = XAnimFindInfo(tree, animIndex);
    // An anim without an info also reads as 0, so this result alone does not show whether it is
    // playing.
    return info ? g_xAnimInfo[info].state.currentAnimTime : 0.0f;
}

float XAnimGetWeight(const XAnimTree *tree, unsigned int animIndex)
{
    const unsigned int info = XAnimFindInfo(tree, animIndex);
    return info ? g_xAnimInfo[info].state.weight : 0.0f;
}

bool XAnimHasFinished(const XAnimTree *tree, unsigned int animIndex)
{
    const unsigned int info = XAnimFindInfo(tree, animIndex);
    // An anim that is not in the tree counts as finished, so a caller waiting on it does not wait
    // forever.
    if (!info)
        return true;
    const XAnimState *state = &g_xAnimInfo[info].state;
    // Three signs of an end: the time went backwards, as from 0.9 to 0.1 on a wrap; it stands
    // exactly at 1; or the cycle count rose, which also catches a wrap that landed beyond the old
    // time.
    return state->oldTime > state->currentAnimTime || state->currentAnimTime == 1.0f ||
           state->cycleCount > state->oldCycleCount;
}

// ---- bone mapping ----------------------------------------------------------------------------------

void XAnimBuildBoneNameMap(XModel *const *models, int numModels, XAnimBoneNameMap map)
{
    memset(map, 0, sizeof(XAnimBoneNameMap));
    int index = 0;
    for (int i = 0; i < numModels; ++i) {
        const XModel *model = models[i];
        ASSERT(model->numBones < DOBJ_MAX_PARTS);
        for (int j = 0; j < model->numBones; ++j) {
            const uint16_t name = model->boneNames[j];
            // Counted before the name check, since an unnamed bone still takes up an object index.
            const int bone = index++;
            // The default model's bone has no name: it matches no animation part.
            if (!name)
                continue;
            // Masking works as a modulo only if the map size is a power of two. Collisions move to
            // the next slot and wrap from the last to the first, so the map must never fill up
            // completely.
            unsigned int slot = name & (XANIM_BONE_NAME_MAP_SIZE - 1);
            while (map[slot].name)
                slot = (slot + 1) & (XANIM_BONE_NAME_MAP_SIZE - 1);
            map[slot].name = name;
            map[slot].index = static_cast<uint16_t>(bone);
        }
    }
}

static int XAnimLookupBone(const XAnimBoneNameMap map, unsigned int name)
{
    // Probes in the same order as the insertion and gives up at the first empty slot.
    for (unsigned int slot = name & (XANIM_BONE_NAME_MAP_SIZE - 1); map[slot].name;
         slot = (slot + 1) & (XANIM_BONE_NAME_MAP_SIZE - 1)) {
        if (map[slot].name == name)
            return map[slot].index;
    }
    return -1;
}

// Builds the mapping string for one animation. If its three bones match object bones 5, none and
// 9, the index bytes are 5, XANIM_NO_BONE and 9, bits 5 and 9 are set, and the count is 3. The
// returned reference belongs to the caller.
unsigned int XAnimCreateAnimToModel(const XAnimParts *parts, const XAnimBoneNameMap map)
{
    const int boneCount = parts->boneCount[PART_TYPE_ALL];
    uint8_t bytes[XANIM_ANIM_TO_MODEL_MAX];
    uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
    for (int i = 0; i < boneCount; ++i) {
        const int index = XAnimLookupBone(map, parts->partNames[i]);
        if (index < 0) {
            bytes[XANIM_ANIM_TO_MODEL_HEADER + i] = XANIM_NO_BONE;
            continue;
        }
        ASSERT(index < DOBJ_MAX_PARTS);
        bytes[XANIM_ANIM_TO_MODEL_HEADER + i] = static_cast<uint8_t>(index);
        DObjPartBitsSet(bits, index);
    }
    memcpy(bytes, bits, DOBJ_PART_BITS_BYTES);
    bytes[DOBJ_PART_BITS_BYTES] = static_cast<uint8_t>(boneCount);
    // Passed with an explicit size, as the data may contain zero bytes. Only the part actually
    // filled is handed over.
    return SL_GetStringOfSize(reinterpret_cast<const char *>(bytes), 0, XANIM_ANIM_TO_MODEL_HEADER + boneCount,
                              XANIM_MEMORY_TYPE_ANIM_TO_MODEL);
}

int XAnimAnimToModelSize(unsigned int animToModel)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(SL_ConvertToString(animToModel));
    // The length cannot be found by searching for a terminator, so it comes from the count byte
    // behind the bit set: three bones give the header plus 3.
    return XANIM_ANIM_TO_MODEL_HEADER + bytes[DOBJ_PART_BITS_BYTES];
}

void XAnimUpdateInfoAnimToModel(XAnimInfo *info, const XAnimBoneNameMap map)
{
    ASSERT(XAnimInfoIsLeaf(info));
    const unsigned int old = info->animToModel;
    // The new mapping is taken before the old one is released, so if both turn out to be the same
    // string it never loses its last reference in between.
    info->animToModel = static_cast<uint16_t>(XAnimCreateAnimToModel(info->u.parts, map));
    SL_RemoveRefToStringOfSize(old, XAnimAnimToModelSize(old));
}

// Only leaves hold a mapping; parents just pass the call on. The links do not change here, so the
// sibling list can be walked directly.
void XAnimUpdateSubtreeAnimToModel(const XAnimBoneNameMap map, unsigned int infoIndex)
{
    XAnimInfo *info = XAnimGetInfo(infoIndex);
    if (XAnimInfoIsLeaf(info)) {
        XAnimUpdateInfoAnimToModel(info, map);
        return;
    }
    for (unsigned int child = info->children; child; child = g_xAnimInfo[child].next)
        XAnimUpdateSubtreeAnimToModel(map, child);
}

// For use when the object's models, and with them its bone numbers, have changed. The name map is
// built once and serves the whole subtree; infoIndex must not be 0.
void XAnimRemapAnimToModel(const DObj *obj, unsigned int infoIndex)
{
    XAnimBoneNameMap map;
    XAnimBuildBoneNameMap(obj->models, obj->numModels, map);
    XAnimUpdateSubtreeAnimToModel(map, infoIndex);
}
