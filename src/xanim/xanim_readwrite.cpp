// Whole anim trees: a text dump of the playing infos for the console, the same stream to the
// developer host tool, a copy of one tree's playing state onto another of the same list, and the
// restore of a tree from a saved memory file.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "universal/memfile.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"
#include "xanim/xanim_local.h"

enum : int {
    XANIM_DEVHOST_FRAME = 0,
    XANIM_DEVHOST_TREE = 1,
    XANIM_DEVHOST_INFO = 2,
    // Read as a 16-bit animIndex, this value ends the stream, so no saved record can use 65535 as
    // its anim index.
    XANIM_SAVED_END = 0xFFFF,
    XANIM_SAVED_NAME_CHARS = 1024, // with the terminator
};

// ---- display ---------------------------------------------------------------------------------------

static const char *XAnimWeightColour(const XAnimState *state)
{
    // The zero test comes first, so an info at weight 0 with goal weight 1 shows "^0", not the
    // fade-in colour; it turns "^4" once its weight has left zero. At weight 0.5, a goal of 1
    // gives "^4" and a goal of 0 gives "^1". A weight that has reached its goal adds no colour
    // code.
    if (state->weight == 0.0f)
        return "^0";
    if (state->weight < state->goalWeight)
        return "^4"; // fading in
    if (state->weight > state->goalWeight)
        return "^1"; // fading out
    return "";
}

static bool XAnimInfoIsSyncNode(const XAnimInfo *info)
{
    // Either flag is enough: a node that syncs looping or non-looping children keeps a time and
    // rate of its own, which the display then prints.
    return (info->u.animParent.flags & (XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME)) != 0;
}

static void XAnimDisplayLeaf(const XAnimTree *tree, const XAnimInfo *info, const char *colour, const char *name,
                             char *buffer, int bufferSize, int *position)
{
    const XAnimState *state = &info->state;
    const float length = XAnimGetLength(tree->anims, info->animIndex);
    const float frequency = info->u.parts->frequency;
    float realtd = 0.0f;
    // A frequency of zero would divide by zero below, so realtd stays 0 for such an animation.
    if (frequency != 0.0f) {
        float advanced = state->currentAnimTime - state->oldTime;
        // A looping time that passed its end is now lower than the old one. From 0.9 to 0.1 the
        // difference is -0.8, and adding 1 gives the 0.2 really advanced; at a frequency of 0.5
        // that is 0.4 in real time. cycleCount is not read, so the figure never covers more than
        // one cycle.
        if (advanced < 0.0f)
            advanced += 1.0f;
        realtd = advanced / frequency;
    }
    if (info->notifyName) {
        I_snprintfAppend(buffer, bufferSize, position,
                         "%s%s: (w) %.2f -> %.2f, (r) %.2f, (rt) %.2f / %.2f, (realtd) %.2f, '%s'\n", colour, name,
                         state->weight, state->goalWeight, state->rate, length * state->currentAnimTime, length, realtd,
                         SL_ConvertToString(info->notifyName));
    } else {
        I_snprintfAppend(buffer, bufferSize, position, "%s%s: (w) %.2f -> %.2f, (r) %.2f, (rt) %.2f / %.2f, (realtd) %.2f\n",
                         colour, name, state->weight, state->goalWeight, state->rate, length * state->currentAnimTime,
                         length, realtd);
    }
}

static void XAnimDisplayNode(const XAnimInfo *info, const char *colour, const char *name, char *buffer, int bufferSize,
                             int *position)
{
    const XAnimState *state = &info->state;
    // Only a sync node has its rate and its old and current time printed. These are fractions
    // (nt), unlike a leaf's times, which are scaled by its length. Another blend node shows just
    // its weights.
    const bool sync = XAnimInfoIsSyncNode(info);
    if (info->notifyName) {
        const char *notify = SL_ConvertToString(info->notifyName);
        if (sync)
            I_snprintfAppend(buffer, bufferSize, position, "%s%s: (w) %.2f -> %.2f, (r) %.2f, (nt) %.2f -> %.2f, '%s'\n",
                             colour, name, state->weight, state->goalWeight, state->rate, state->oldTime,
                             state->currentAnimTime, notify);
        else
            I_snprintfAppend(buffer, bufferSize, position, "%s%s: (w) %.2f -> %.2f, '%s'\n", colour, name, state->weight,
                             state->goalWeight, notify);
        return;
    }
    if (sync)
        I_snprintfAppend(buffer, bufferSize, position, "%s%s: (w) %.2f -> %.2f, (r) %.2f, (nt) %.2f -> %.2f\n", colour,
                         name, state->weight, state->goalWeight, state->rate, state->oldTime, state->currentAnimTime);
    else
        I_snprintfAppend(buffer, bufferSize, position, "%s%s: (w) %.2f -> %.2f\n", colour, name, state->weight,
                         state->goalWeight);
}

void XAnimDisplayInfo(const XAnimTree *tree, unsigned int infoIndex, int depth, char *buffer, int bufferSize,
                      int *position)
{
    const XAnimInfo *info = XAnimGetInfo(infoIndex);
    ASSERT(info->state.weight >= 0.0f);
    // An empty string padded to a width of depth indents the line by one space per level; at depth
    // 0 it adds nothing.
    I_snprintfAppend(buffer, bufferSize, position, "%*s", depth, "");
    const char *colour = XAnimWeightColour(&info->state);
    const char *name = XAnimGetAnimDebugName(tree->anims, info->animIndex);
    // A leaf ends the recursion here. The reading of info->u depends on the same split: leaves use
    // u.parts, nodes use u.animParent, so calling the wrong display function would read the wrong
    // union member.
    if (XAnimInfoIsLeaf(info)) {
        XAnimDisplayLeaf(tree, info, colour, name, buffer, bufferSize, position);
        return;
    }
    XAnimDisplayNode(info, colour, name, buffer, bufferSize, position);
    // Info index 0 means "none": it ends the sibling list and marks an info without children. The
    // shared position lets each nested call go on where the last line stopped.
    for (unsigned int child = info->children; child; child = XAnimGetInfo(child)->next)
        XAnimDisplayInfo(tree, child, depth + 1, buffer, bufferSize, position);
}

void XAnimDisplayTree(const DObj *obj, const char *header, char *buffer, int bufferSize)
{
    ASSERT(bufferSize > 0);
    // Makes the buffer a valid empty string before the first append.
    buffer[0] = 0;
    int position = 0;
    const XAnimTree *tree = obj->tree;
    if (!tree) {
        I_snprintfAppend(buffer, bufferSize, &position, "%sNO TREE\n\n", header);
        return;
    }
    if (!tree->children) {
        I_snprintfAppend(buffer, bufferSize, &position, "%sNO TREE CHILDREN\n\n", header);
        return;
    }
    I_snprintfAppend(buffer, bufferSize, &position, "%s", header);
    // tree->children is the index of the single root info, which starts at depth 0; everything
    // else is reached through its children.
    XAnimDisplayInfo(tree, tree->children, 0, buffer, bufferSize, &position);
    I_snprintfAppend(buffer, bufferSize, &position, "\n");
}

void XAnimDisplay(const DObj *obj, const char *header)
{
    char buffer[XANIM_DISPLAY_BUFFER_SIZE];
    XAnimDisplayTree(obj, header, buffer, sizeof(buffer));
    // The text goes through "%s" because it holds animation and notify names; a percent sign in
    // one of them must not be taken as a format.
    Com_Printf(CON_CHANNEL_ANIM, "%s", buffer);
}

// ---- the developer host stream -----------------------------------------------------------------

struct XAnimDevHostInfoRecord {
    int32_t depth;
    float goalWeight;
    float weight;
    float rate;            // -1 for a node
    float currentAnimTime; // -1 for a node
};
// The struct is sent as raw bytes, so its five 4-byte fields must fill exactly the size that the
// message length is computed from.
static_assert(sizeof(XAnimDevHostInfoRecord) == XANIM_DEVHOST_INFO_RECORD_SIZE);

static void XAnimDevHostSendRecord(int system, const char *name, const XAnimDevHostInfoRecord &record)
{
    const int length = static_cast<int>(strlen(name));
    // The announced length must equal the sum of the two writes that follow. The name goes without
    // its terminator, so its length is the message length less the record: "NO TREE" makes 7 + 20
    // = 27 bytes.
    Com_DevHost_BeginMessage(system, XANIM_DEVHOST_INFO, length + XANIM_DEVHOST_INFO_RECORD_SIZE);
    Com_DevHost_WriteMessageData(system, length, name);
    Com_DevHost_WriteMessageData(system, XANIM_DEVHOST_INFO_RECORD_SIZE, &record);
    Com_DevHost_EndMessage(system);
}

void XAnimDevHostSendFrame(int system, int time)
{
    const int32_t body = time;
    Com_DevHost_SendMessage(system, XANIM_DEVHOST_FRAME, sizeof(body), &body);
}

void XAnimDevHostSendTree(const DObj *obj, int system, int entity)
{
    // Other systems get neither the tree message nor any info records.
    if (system != COM_DEVHOST_SYSTEM_GAME_FRAME && system != COM_DEVHOST_SYSTEM_CLIENT_VIEW)
        return;
    const int32_t body = entity;
    Com_DevHost_SendMessage(system, XANIM_DEVHOST_TREE, sizeof(body), &body);
    // Without a tree the index passed is 0. That works because XAnimDevHostSendInfo tests the tree
    // and its children before it looks the index up, and sends a placeholder record instead.
    XAnimDevHostSendInfo(obj, obj->tree ? obj->tree->children : 0, 0, system);
}

void XAnimDevHostSendInfo(const DObj *obj, unsigned int infoIndex, int depth, int system)
{
    // The placeholder has depth 0 and a goal weight of -1, a value the restore would refuse for a
    // real info; the name sent with it tells which case it is.
    const XAnimDevHostInfoRecord none = {0, -1.0f, 0.0f, 0.0f, 0.0f};
    const XAnimTree *tree = obj->tree;
    if (!tree) {
        XAnimDevHostSendRecord(system, "NO TREE", none);
        return;
    }
    if (!tree->children) {
        XAnimDevHostSendRecord(system, "NO TREE CHILDREN", none);
        return;
    }
    const XAnimInfo *info = XAnimGetInfo(infoIndex);
    const bool leaf = XAnimInfoIsLeaf(info);
    const XAnimDevHostInfoRecord record = {depth, info->state.goalWeight, info->state.weight,
                                           leaf ? info->state.rate : -1.0f,
                                           leaf ? info->state.currentAnimTime : -1.0f};
    XAnimDevHostSendRecord(system, XAnimGetAnimDebugName(tree->anims, info->animIndex), record);
    // Parents go out before their children and siblings follow in list order, so depth alone
    // describes the shape: depths 0, 1, 2, 1 mean a root with two children, the first of which has
    // one child.
    for (unsigned int child = info->children; child; child = XAnimGetInfo(child)->next)
        XAnimDevHostSendInfo(obj, child, depth + 1, system);
}

// ---- copy ----------------------------------------------------------------------------------------

void XAnimCloneInfoTree(const XAnimTree *from, XAnimTree *to, unsigned int infoIndex, unsigned int toParent)
{
    // The anim index is copied unchanged, so it means the same animation only if both trees use
    // the same list.
    ASSERT(from->anims == to->anims);
    const XAnimInfo *info = XAnimGetInfo(infoIndex);
    // The parent's copy has to exist before its children are cloned, as they are allocated with
    // copyIndex as their parent. The root is cloned with parent 0.
    const unsigned int copyIndex = XAnimAllocInfo(to, 0, info->animIndex, toParent, true);
    XAnimInfo *copy = XAnimGetInfo(copyIndex);
    // The copies share the bone mapping.
    if (info->animToModel) {
        // Two infos now hold the same string, and each needs a reference of its own; without this
        // one, releasing either info could free the mapping the other still uses.
        SL_AddRefToString(info->animToModel);
        copy->animToModel = info->animToModel;
    }
    XAnimCopyInfoState(copy, info);
    for (unsigned int child = info->children; child; child = XAnimGetInfo(child)->next)
        XAnimCloneInfoTree(from, to, child, copyIndex);
}

void XAnimCloneAnimTree(const XAnimTree *from, XAnimTree *to)
{
    // The two trees must differ: the target is cleared first, which would destroy the source if
    // they were the same.
    ASSERT(from && to && from != to);
    ASSERT(from->anims && from->anims->size);
    ASSERT(to->anims == from->anims);
    // Drops whatever the target was playing, so an empty source leaves an empty target and the
    // copied root is the only one.
    XAnimClearTree(to);
    to->clientOwned = from->clientOwned;
    if (from->children)
        XAnimCloneInfoTree(from, to, from->children, 0);
}

// ---- restore -------------------------------------------------------------------------------------

// One record of a saved tree as the stream holds it.
struct XAnimSavedInfo {
    // The fields are read one by one, so padding in this struct does not matter; only state is
    // read as one block. A record without a notify name takes 2 + 2 + 2 + 2 + 1 + 32 = 41 bytes,
    // and the name "end" adds 4 with its zero.
    uint16_t animIndex;
    int16_t notifyIndex;
    uint16_t notifyChild;
    uint16_t notifyType;
    bool hasNotifyName;
    char notifyName[XANIM_SAVED_NAME_CHARS];
    XAnimState state;
};

static_assert(sizeof(XAnimState) == 32, "the saved state is the record's 32 bytes");
// The 32 bytes go straight from the stream into the struct. Moving a field without changing the
// total size would load values into the wrong members, so the offsets are pinned as well.
static_assert(offsetof(XAnimState, oldTime) == 4 && offsetof(XAnimState, cycleCount) == 8 &&
              offsetof(XAnimState, oldCycleCount) == 10 && offsetof(XAnimState, goalTime) == 12 &&
              offsetof(XAnimState, goalWeight) == 16 && offsetof(XAnimState, weight) == 20 &&
              offsetof(XAnimState, rate) == 24 && offsetof(XAnimState, instantWeightChange) == 28);

// The readers and checks below return null for success or a text that completes "record N ...", as
// in "record 3 ends before its terminator". New texts must fit that sentence.
static const char *const XANIM_SAVED_TRUNCATED = "ends before its terminator";

// The name up to its zero; false when the file ends first or the name is too long.
static const char *XAnimReadSavedName(MemoryFile *memFile, char *name)
{
    for (int i = 0; i < XANIM_SAVED_NAME_CHARS; ++i) {
        MemFile_ReadData(memFile, 1, &name[i]);
        // Tested before the byte is looked at, since a failed read gives no name character to rely
        // on.
        if (memFile->memoryOverflow)
            return XANIM_SAVED_TRUNCATED;
        // The zero may be at index 1023 at the latest, so a name of 1023 characters still fits and
        // is terminated inside the buffer.
        if (!name[i])
            return nullptr;
    }
    return "has a notify name longer than 1023 characters";
}

static const char *XAnimReadSavedFields(MemoryFile *memFile, XAnimSavedInfo *saved)
{
    MemFile_ReadData(memFile, sizeof(saved->notifyIndex), &saved->notifyIndex);
    MemFile_ReadData(memFile, sizeof(saved->notifyChild), &saved->notifyChild);
    MemFile_ReadData(memFile, sizeof(saved->notifyType), &saved->notifyType);
    // Read as a byte and not directly into the bool, because a stream byte other than 0 or 1 is no
    // valid bool value; here every non-zero byte counts as true.
    uint8_t present = 0;
    MemFile_ReadData(memFile, sizeof(present), &present);
    // One test covers the four reads above, and it must come before present decides whether a name
    // follows.
    if (memFile->memoryOverflow)
        return XANIM_SAVED_TRUNCATED;
    saved->hasNotifyName = present != 0;
    if (saved->hasNotifyName) {
        if (const char *problem = XAnimReadSavedName(memFile, saved->notifyName))
            return problem;
    }
    MemFile_ReadData(memFile, sizeof(saved->state), &saved->state);
    return memFile->memoryOverflow ? XANIM_SAVED_TRUNCATED : nullptr;
}

static bool XAnimSavedParentPlays(const XAnimTree *tree, unsigned int animIndex)
{
    // Entry 0 is the root and may come only while the tree is still empty, so a second root record
    // is refused.
    if (!animIndex)
        return !tree->children;
    // The parent must already have an info in this tree. If entry 5 has parent 2, the record for 2
    // has to be restored before the one for 5.
    return XAnimFindInfo(tree, XAnimGetEntry(tree->anims, animIndex)->parent) != 0;
}

static bool XAnimIsUnitTime(float t)
{
    // Written so that NaN fails: both comparisons are false for it, and the state is refused.
    return t >= 0.0f && t <= 1.0f;
}

static bool XAnimIsNonNegative(float v)
{
    // The comparison alone would turn away NaN but let positive infinity through; isfinite stops
    // that.
    return std::isfinite(v) && v >= 0.0f;
}

// What the update and the evaluation rely on: times in 0..1 (below 1 when looping), weights,
// goal time and rate not negative, a notify only on an info that is blending in, a notify name
// only on a leaf or a sync node.
static const char *XAnimCheckSavedState(const XAnimTree *tree, const XAnimSavedInfo *saved)
{
    const XAnim_s *anims = tree->anims;
    // Zero means no notify child. The range test must stay in front of the entry lookup, which
    // would otherwise index outside the list; an entry with numAnims above zero is a blend node
    // and is refused.
    if (saved->notifyChild &&
        (saved->notifyChild >= anims->size || XAnimGetEntry(anims, saved->notifyChild)->numAnims))
        return "names a notify child that is no animation of its list";
    const XAnimState *state = &saved->state;
    if (!XAnimIsUnitTime(state->currentAnimTime) || !XAnimIsUnitTime(state->oldTime))
        return "has a time outside 0..1";
    // For a looping animation, time 1 is the same point as time 0 of the next cycle, so only
    // values below 1 are accepted as its current time.
    if (XAnimIsLooped(anims, saved->animIndex) && state->currentAnimTime == 1.0f)
        return "has a looping time at its end";
    if (!XAnimIsNonNegative(state->weight) || !XAnimIsNonNegative(state->goalWeight) ||
        !XAnimIsNonNegative(state->goalTime) || !XAnimIsNonNegative(state->rate))
        return "has a negative or unbounded weight, goal time or rate";
    if ((saved->hasNotifyName || saved->notifyType) && state->goalWeight == 0.0f)
        return "has a notify on an animation that fades out";
    if (saved->hasNotifyName && !XAnimIsLeaf(anims, saved->animIndex) &&
        !(XAnimGetEntryFlags(anims, saved->animIndex) & (XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME)))
        return "has a notify name on a blend node, which never reports one";
    return nullptr;
}

// The next record into saved; done at the terminator.
static const char *XAnimReadSavedInfo(const XAnimTree *tree, MemoryFile *memFile, XAnimSavedInfo *saved, bool *done)
{
    MemFile_ReadData(memFile, sizeof(saved->animIndex), &saved->animIndex);
    if (memFile->memoryOverflow)
        return XANIM_SAVED_TRUNCATED;
    *done = saved->animIndex == XANIM_SAVED_END;
    if (*done)
        return nullptr;
    if (const char *problem = XAnimReadSavedFields(memFile, saved))
        return problem;
    // Has to precede the parent test and the state checks, as both look up the list entry by this
    // index.
    if (saved->animIndex >= tree->anims->size)
        return "names an anim outside its list";
    if (!XAnimSavedParentPlays(tree, saved->animIndex))
        return "comes before its parent's record";
    return XAnimCheckSavedState(tree, saved);
}

static void XAnimRestoreInfo(DObj *obj, const XAnimSavedInfo *saved)
{
    XAnimInfo *info = XAnimCreateInfoRecord(obj, saved->animIndex, true, -1);
    info->notifyIndex = saved->notifyIndex;
    info->notifyChild = saved->notifyChild;
    info->notifyType = saved->notifyType;
    // The name is stored as a script string index, with 0 for none. The flag decides, not the
    // buffer, which may still hold the name of an earlier record.
    info->notifyName = saved->hasNotifyName ? static_cast<uint16_t>(SL_GetString(saved->notifyName, 0)) : 0;
    // Assigned after the info has been created, so the saved times and weights replace whatever
    // state creation gave it.
    info->state = saved->state;
}

// False after the refusal's line; the caller clears the tree.
static bool XAnimReadSavedTree(DObj *obj, MemoryFile *memFile)
{
    // One buffer serves all records, so fields that a record does not fill keep their old
    // contents.
    XAnimSavedInfo saved;
    for (int record = 0;; ++record) {
        bool done = false;
        const char *problem = XAnimReadSavedInfo(obj->tree, memFile, &saved, &done);
        if (problem) {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: saved anim tree refused: record %d %s\n", record, problem);
            return false;
        }
        // The stream carries no record count; only the terminator ends it successfully. A
        // terminator in first place is valid and leaves the tree empty.
        if (done)
            return true;
        // Each record is restored before the next is read, because the parent test of later
        // records searches the tree built so far.
        XAnimRestoreInfo(obj, &saved);
    }
}

void XAnimLoadAnimTree(DObj *obj, MemoryFile *memFile)
{
    XAnimTree *tree = obj->tree;
    // Without a tree nothing is read, so the memory file stays where it was.
    if (!tree)
        return;
    // The tree must come in empty; infos left in it would make the saved root record fail its
    // test.
    ASSERT(!tree->children);
    try {
        if (!XAnimReadSavedTree(obj, memFile))
            XAnimClearTree(tree);
    } catch (...) {
        // A memory file that raises on its end, or a full info pool, leaves no half tree.
        XAnimClearTree(tree);
        // Passed on after the clean-up, so the caller still learns that loading was broken off.
        throw;
    }
}
