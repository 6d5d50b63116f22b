// Goal weights, rates, times and restarts: the setters create an anim's info when it is not
// playing, fade its siblings ("knob"), raise its ancestors, restart its sync group by cloning the
// playing copy, and the clearers fade anims out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "demo/demo.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"
#include "xanim/xanim_local.h"

// The smallest goal that does not count as zero, and also the fraction of its goal at which a
// blend from zero starts.
static const float XANIM_MIN_GOAL_WEIGHT = 0.001f;

static XAnimInfo *Info(unsigned int infoIndex)
{
    return XAnimGetInfo(infoIndex);
}

static bool XAnimInfoIsSeparate(const XAnimTree *tree, const XAnimInfo *info)
{
    return (XAnimGetInfoFlags(tree, info) & XANIM_SEPARATE) != 0;
}

// For a leaf, u holds the parts, so the leaf test has to come before animParent.flags is read.
static bool XAnimInfoIsSyncNode(const XAnimInfo *info)
{
    return !XAnimInfoIsLeaf(info) && (info->u.animParent.flags & (XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME));
}

// ---- the internal setters ----------------------------------------------------------------------

unsigned int XAnimGetNotifyChild(const XAnimTree *tree, unsigned int infoIndex)
{
    // Follows the largest goal weight down to a leaf and returns that leaf's animation index, or 0
    // when no child leads to one. The comparison is strict, so children at 0.2, 0.7 and 0.7 give
    // the first 0.7. A child without an answer does not raise the bar for later ones.
    const XAnimInfo *info = Info(infoIndex);
    if (XAnimInfoIsLeaf(info)) {
        ASSERT(info->state.goalWeight != 0.0f);
        return info->animIndex;
    }
    unsigned int best = 0;
    float bestWeight = 0.0f;
    for (unsigned int child = info->children; child; child = Info(child)->next) {
        if (Info(child)->state.goalWeight <= bestWeight)
            continue;
        if (const unsigned int answer = XAnimGetNotifyChild(tree, child)) {
            best = answer;
            bestWeight = Info(child)->state.goalWeight;
        }
    }
    return best;
}

// Blends toward goalWeight and returns the time the hook is told the blend takes.
static float XAnimBlendToward(XAnimState *state, float goalWeight, float goalTime)
{
    if (goalTime == 0.0f) {
        state->weight = goalWeight;
        state->goalTime = 0.0f;
        state->instantWeightChange = 1;
        return 0.0f;
    }
    // Lifted off zero at once, so that blends which skip zero weights include the anim from the
    // start: a goal of 0.5 begins at 0.0005.
    if (state->weight == 0.0f)
        state->weight = goalWeight * XANIM_MIN_GOAL_WEIGHT;
    // The new time is taken in full when the weight is already at the goal, or when the old goal
    // and the weight lie on the same side of the new one. Otherwise the stored time is not
    // lengthened at this step, as when a weight of 0.4 on its way to 1 is now sent to 0.5, or the
    // same goal is asked for again.
    if (state->weight == goalWeight || (state->goalWeight - goalWeight) * (state->weight - goalWeight) > 0.0f)
        state->goalTime = goalTime;
    else
        state->goalTime = std::min(state->goalTime, goalTime);
    if (goalWeight == 0.0f)
        return goalTime;
    // Only the distance still to go needs the whole time.
    const float left = goalWeight >= state->weight ? (goalWeight - state->weight) / goalWeight
                                                   : (state->weight - goalWeight) / state->weight;
    // From 0.25 to 1 in 0.4, the share left is 0.75, so 0.3 is returned and the stored time is
    // raised to at least that. Neither division meets zero: the goal is nonzero here, and the
    // second form is used only when the weight is larger still.
    const float scaled = left * goalTime;
    state->goalTime = std::max(state->goalTime, scaled);
    return scaled;
}

// Sets one info and leaves its siblings and ancestors alone. A notify needs a nonzero goal, and an
// error result does not mean that the weight was refused.
int XAnimSetGoalWeightInternal(XAnimTree *tree, unsigned int infoIndex, float goalWeight, float goalTime, float rate,
                               unsigned int notifyName, unsigned int notifyType, int hookArg)
{
    XAnimInfo *info = Info(infoIndex);
    ASSERT(goalWeight == 0.0f || goalWeight >= XANIM_MIN_GOAL_WEIGHT);
    ASSERT(goalTime >= 0.0f);
    ASSERT(rate >= 0.0f);
    ASSERT((!notifyName && !notifyType) || goalWeight != 0.0f);
    XAnimReleaseNotify(info);
    // The anim with index 0 cannot be faded or slowed: whatever was asked becomes weight 1, at
    // once, at rate 1.
    if (!info->animIndex) {
        goalWeight = 1.0f;
        goalTime = 0.0f;
        rate = 1.0f;
    }
    // Has to run before goalWeight is stored, since it compares the old goal with the new one.
    const float hookTime = XAnimBlendToward(&info->state, goalWeight, goalTime);
    XAnimCallGoalHook(hookArg, infoIndex, hookTime);
    info->state.goalWeight = goalWeight;
    info->state.rate = rate;
    // A plain blend node never reports a notify name (animstate definitions and scripts may ask
    // for one on any anim): it is refused, and the weight set all the same.
    const bool plainNode = !XAnimInfoIsLeaf(info) && !XAnimInfoIsSyncNode(info);
    const unsigned int keptName = plainNode ? 0 : notifyName;
    if (keptName)
        SL_AddRefToString(keptName);
    info->notifyName = static_cast<uint16_t>(keptName);
    info->notifyType = static_cast<uint16_t>(notifyType);
    info->notifyChild = 0;
    if (notifyName && plainNode)
        return XANIM_ERROR_BAD_NOTIFY;
    if (notifyName && XAnimInfoIsSyncNode(info)) {
        // A sync node reports through one leaf, chosen by the goals its children have at this
        // moment. If no leaf is found, the name stays stored but the error is returned.
        info->notifyChild = static_cast<uint16_t>(XAnimGetNotifyChild(tree, infoIndex));
        if (!info->notifyChild)
            return XANIM_ERROR_BAD_NOTIFY;
    }
    return XANIM_ERROR_NONE;
}

// Ancestors at goal 0 or 1 are set to 1, which also puts their rate at 1 and drops their notifies;
// one at a partial goal such as 0.5 is kept. The result is that of the anim itself, not of its
// ancestors.
int XAnimSetGoalWeightRaiseParents(XAnimTree *tree, unsigned int infoIndex, float goalWeight, float goalTime,
                                   float rate, unsigned int notifyName, unsigned int notifyType, int hookArg)
{
    const int result =
        XAnimSetGoalWeightInternal(tree, infoIndex, goalWeight, goalTime, rate, notifyName, notifyType, hookArg);
    for (unsigned int parent = Info(infoIndex)->parent; parent; parent = Info(parent)->parent) {
        const float parentGoal = Info(parent)->state.goalWeight;
        if (parentGoal != 0.0f && parentGoal != 1.0f)
            continue;
        XAnimSetGoalWeightInternal(tree, parent, 1.0f, goalTime, 1.0f, 0, 0, hookArg);
        Info(parent)->notifyChild = 0;
    }
    return result;
}

void XAnimClearGoalWeightInternal(XAnimTree *tree, unsigned int infoIndex, float blendTime, bool force, int hookArg)
{
    (void)tree;
    XAnimInfo *info = Info(infoIndex);
    XAnimState *state = &info->state;
    // Tested before goalWeight is zeroed, as it tells whether the info is already fading. With 0.1
    // stored, an unforced clear of 0.5 keeps 0.1 and a forced one stores 0.5.
    if (state->goalWeight == 0.0f && !force)
        state->goalTime = std::min(state->goalTime, blendTime);
    else
        state->goalTime = blendTime;
    state->goalWeight = 0.0f;
    XAnimCallGoalHook(hookArg, infoIndex, blendTime);
    if (blendTime == 0.0f) {
        state->currentAnimTime = 0.0f;
        state->oldTime = 0.0f;
        state->cycleCount = 0;
        state->oldCycleCount = 0;
        state->weight = 0.0f;
        state->instantWeightChange = 1;
    }
    XAnimReleaseNotify(info);
}

// Goes down only into children whose XANIM_SEPARATE state matches the node's; a child that differs
// is skipped with its whole subtree.
void XAnimClearGoalWeightRecursive(XAnimTree *tree, unsigned int infoIndex, float blendTime, bool force,
                                   int hookArg)
{
    XAnimClearGoalWeightInternal(tree, infoIndex, blendTime, force, hookArg);
    const XAnimInfo *info = Info(infoIndex);
    const bool separate = XAnimInfoIsSeparate(tree, info);
    // Neighbouring children with the same animIndex are copies of one anim, and force is passed on
    // only for the first of such a run.
    int previousAnim = -1;
    for (unsigned int child = info->children; child; child = Info(child)->next) {
        const XAnimInfo *childInfo = Info(child);
        const bool newAnim = childInfo->animIndex != previousAnim;
        previousAnim = childInfo->animIndex;
        if (XAnimInfoIsSeparate(tree, childInfo) != separate)
            continue;
        // An older copy already fading keeps the shorter of its time and the new one.
        XAnimClearGoalWeightRecursive(tree, child, blendTime, force && newAnim, hookArg);
    }
}

// Scales the fade by the largest weight change involved. For a goal of 1 from weight 0.75, with a
// sibling at 0.25, that is 0.25, so a blend time of 0.4 becomes 0.1. Callers run this before
// setting the anim's own goal, which may already move its weight.
void XAnimClearSiblingGoalWeights(XAnimTree *tree, unsigned int infoIndex, float goalWeight, float blendTime,
                                  int hookArg)
{
    const XAnimInfo *info = Info(infoIndex);
    const unsigned int first = XAnimFirstSibling(tree, info);
    float largest = std::fabs(goalWeight - info->state.weight);
    for (unsigned int sibling = first; sibling; sibling = Info(sibling)->next) {
        if (sibling != infoIndex)
            largest = std::max(largest, Info(sibling)->state.weight);
    }
    const bool separate = XAnimInfoIsSeparate(tree, info);
    for (unsigned int sibling = first; sibling; sibling = Info(sibling)->next) {
        if (sibling != infoIndex && XAnimInfoIsSeparate(tree, Info(sibling)) == separate)
            XAnimClearGoalWeightInternal(tree, sibling, largest * blendTime, false, hookArg);
    }
}

// ---- restarts ------------------------------------------------------------------------------------

void XAnimResetTime(unsigned int infoIndex)
{
    // Rewinds the info and its whole subtree, leaving weights, goals and notify names alone.
    XAnimInfo *info = Info(infoIndex);
    info->state.currentAnimTime = 0.0f;
    info->state.oldTime = 0.0f;
    info->state.cycleCount = 0;
    info->state.oldCycleCount = 0;
    info->notifyIndex = -1;
    for (unsigned int child = info->children; child; child = Info(child)->next)
        XAnimResetTime(child);
}

// The target has to be a new info: a name it already held would be overwritten without its
// reference being dropped. Afterwards both infos hold the name, hence the extra reference.
void XAnimCopyInfoState(XAnimInfo *to, const XAnimInfo *from)
{
    ASSERT(to->animIndex == from->animIndex);
    to->state = from->state;
    to->notifyChild = from->notifyChild;
    to->notifyIndex = from->notifyIndex;
    if (from->notifyName)
        SL_AddRefToString(from->notifyName);
    to->notifyName = from->notifyName;
    to->notifyType = from->notifyType;
}

// Builds a second copy of the subtree at time 0 and weight 0, with the goals, rates and notifies
// of the original. The original stays as it is, so the caller can fade it out while the copy fades
// in.
unsigned int XAnimCloneInfoForRestart(XAnimTree *tree, unsigned int infoIndex, unsigned int parentInfo, int hookArg)
{
    const unsigned int clone = XAnimAllocInfo(tree, 0, Info(infoIndex)->animIndex, parentInfo, false);
    XAnimInfo *info = Info(infoIndex);
    XAnimInfo *copy = Info(clone);
    if (info->animToModel)
        SL_AddRefToString(info->animToModel);
    copy->animToModel = info->animToModel;
    XAnimCopyInfoState(copy, info);
    copy->state.currentAnimTime = 0.0f;
    copy->state.oldTime = 0.0f;
    copy->state.cycleCount = 0;
    copy->state.oldCycleCount = 0;
    copy->notifyIndex = -1;
    copy->state.weight = 0.0f;
    copy->state.instantWeightChange = 1;
    for (unsigned int child = info->children; child; child = Info(child)->next)
        XAnimCloneInfoForRestart(tree, child, clone, hookArg);
    return clone;
}

unsigned int XAnimRestartInfo(XAnimTree *tree, unsigned int infoIndex, float blendTime, int hookArg)
{
    const XAnimState *state = &Info(infoIndex)->state;
    // Nothing needs restarting at time 0 of the first cycle, nor when the cycle count differs from
    // the old one, as the anim has then only just begun a new cycle.
    const bool atStart = state->currentAnimTime == 0.0f && !state->cycleCount;
    if (atStart || state->cycleCount != state->oldCycleCount)
        return infoIndex;
    // With no blend time, or no weight to fade out, a second copy is not needed and the info is
    // rewound in place.
    if (blendTime == 0.0f || state->weight == 0.0f) {
        XAnimResetTime(infoIndex);
        return infoIndex;
    }
    // Cloned before the clear, because the clone copies the goal weight and notify that the clear
    // removes.
    const unsigned int clone = XAnimCloneInfoForRestart(tree, infoIndex, Info(infoIndex)->parent, hookArg);
    XAnimClearGoalWeightRecursive(tree, infoIndex, blendTime, true, hookArg);
    return clone;
}

// The nearest XANIM_SYNC_ROOT at or above the anim is restarted with its subtree, so that synced
// anims stay in step. A leaf outside such a group restarts alone, and a blend node outside one is
// returned untouched.
unsigned int XAnimRestart(XAnimTree *tree, unsigned int infoIndex, float blendTime, int hookArg)
{
    const unsigned int animIndex = Info(infoIndex)->animIndex;
    for (unsigned int up = infoIndex; up; up = Info(up)->parent) {
        const XAnimInfo *info = Info(up);
        if (!XAnimInfoIsLeaf(info) && (info->u.animParent.flags & XANIM_SYNC_ROOT)) {
            XAnimRestartInfo(tree, up, blendTime, hookArg);
            // The group may have been cloned, which leaves infoIndex in the fading copy, so the
            // anim is looked up again.
            return XAnimFindInfo(tree, animIndex);
        }
    }
    if (XAnimInfoIsLeaf(Info(infoIndex)))
        return XAnimRestartInfo(tree, infoIndex, blendTime, hookArg);
    return infoIndex;
}

// ---- the setters -----------------------------------------------------------------------------------

enum XAnimSetterKind : int {
    // The knob kinds fade siblings and the full kinds raise ancestors; the first kind does
    // neither.
    XANIM_SET_NO_PARENTS,
    XANIM_SET_KNOB,
    XANIM_SET_FULL,
    XANIM_SET_KNOB_FULL,
};

// Finds or creates the anim's info; 0 when a zero goal should leave an absent anim alone.
static unsigned int XAnimGoalInfo(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, bool restart,
                                  bool createForZero, int hookArg)
{
    XAnimTree *tree = obj->tree;
    unsigned int info = XAnimFindInfo(tree, animIndex);
    if (info) {
        if (restart)
            info = XAnimRestart(tree, info, goalTime, hookArg);
        return info;
    }
    // Only the no-parents setter leaves createForZero unset. The others also act on siblings or
    // ancestors, and need an info from which to reach them.
    if (goalWeight == 0.0f && !createForZero)
        return 0;
    info = XAnimCreateInfo(obj, animIndex, false, hookArg);
    XAnimInfo *record = Info(info);
    memset(&record->state, 0, sizeof(record->state));
    record->notifyIndex = -1;
    record->notifyName = 0;
    record->notifyChild = 0;
    record->notifyType = 0;
    return info;
}

static int XAnimSetGoalWeightOfKind(XAnimSetterKind kind, DObj *obj, unsigned int animIndex, float goalWeight,
                                    float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                                    bool restart, int hookArg, unsigned int *infoOut = nullptr)
{
    ASSERT(obj && obj->tree);
    // A goal below the minimum becomes a clear: 0.0005 turns into 0, which the internal setter's
    // assertion accepts. A notify may not come with such a goal.
    if (goalWeight < XANIM_MIN_GOAL_WEIGHT)
        goalWeight = 0.0f;
    const unsigned int info =
        XAnimGoalInfo(obj, animIndex, goalWeight, goalTime, restart, kind != XANIM_SET_NO_PARENTS, hookArg);
    if (infoOut)
        *infoOut = info;
    if (!info)
        return XANIM_ERROR_NONE;
    XAnimTree *tree = obj->tree;
    // Siblings go first, while the anim's weight is still where its blend starts. If the restart
    // cloned this very anim, the old copy is among them, and the unforced clear can only shorten
    // its fade.
    if (kind == XANIM_SET_KNOB || kind == XANIM_SET_KNOB_FULL)
        XAnimClearSiblingGoalWeights(tree, info, goalWeight, goalTime, hookArg);
    if (kind == XANIM_SET_FULL || kind == XANIM_SET_KNOB_FULL)
        return XAnimSetGoalWeightRaiseParents(tree, info, goalWeight, goalTime, rate, notifyName, notifyType, hookArg);
    return XAnimSetGoalWeightInternal(tree, info, goalWeight, goalTime, rate, notifyName, notifyType, hookArg);
}

int XAnimSetGoalWeightNoParents(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                                unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg)
{
    return XAnimSetGoalWeightOfKind(XANIM_SET_NO_PARENTS, obj, animIndex, goalWeight, goalTime, rate, notifyName,
                                    notifyType, restart, hookArg);
}

int XAnimSetGoalWeight(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                       unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg)
{
    return XAnimSetGoalWeightOfKind(XANIM_SET_KNOB, obj, animIndex, goalWeight, goalTime, rate, notifyName,
                                    notifyType, restart, hookArg);
}

int XAnimSetGoalWeightFull(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                           unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg)
{
    return XAnimSetGoalWeightOfKind(XANIM_SET_FULL, obj, animIndex, goalWeight, goalTime, rate, notifyName,
                                    notifyType, restart, hookArg);
}

int XAnimSetGoalWeightKnobFull(DObj *obj, unsigned int animIndex, float goalWeight, float goalTime, float rate,
                               unsigned int notifyName, unsigned int notifyType, bool restart, int hookArg)
{
    return XAnimSetGoalWeightOfKind(XANIM_SET_KNOB_FULL, obj, animIndex, goalWeight, goalTime, rate, notifyName,
                                    notifyType, restart, hookArg);
}

// Every ancestor below rootIndex becomes a knob of weight 1 (raising its own ancestors too with
// raise); BAD_ROOT when the walk tops out without meeting rootIndex.
static int XAnimSetGoalWeightToRootOfKind(bool raise, DObj *obj, unsigned int animIndex, unsigned int rootIndex,
                                          float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                          unsigned int notifyType, bool restart, int hookArg)
{
    ASSERT(rootIndex != animIndex);
    unsigned int info = 0;
    // Hands back the info it used, which after a restart may be a copy, so that the walk below
    // starts from the right parent.
    const int result = XAnimSetGoalWeightOfKind(XANIM_SET_KNOB, obj, animIndex, goalWeight, goalTime, rate,
                                                notifyName, notifyType, restart, hookArg, &info);
    if (!info)
        return result;
    XAnimTree *tree = obj->tree;
    for (unsigned int ancestor = Info(info)->parent; ancestor; ancestor = Info(ancestor)->parent) {
        // The walk stops short of the root, but with raise the ancestors above it are raised too.
        // If the root is never met, the error comes after the whole chain has been set, and
        // nothing is undone.
        if (Info(ancestor)->animIndex == rootIndex)
            return result;
        if (restart)
            ancestor = XAnimRestart(tree, ancestor, goalTime, hookArg);
        XAnimClearSiblingGoalWeights(tree, ancestor, 1.0f, goalTime, hookArg);
        if (raise)
            XAnimSetGoalWeightRaiseParents(tree, ancestor, 1.0f, goalTime, 1.0f, 0, 0, hookArg);
        else
            XAnimSetGoalWeightInternal(tree, ancestor, 1.0f, goalTime, 1.0f, 0, 0, hookArg);
    }
    return XANIM_ERROR_BAD_ROOT;
}

int XAnimSetGoalWeightToRoot(DObj *obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight,
                             float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                             bool restart, int hookArg)
{
    return XAnimSetGoalWeightToRootOfKind(false, obj, animIndex, rootIndex, goalWeight, goalTime, rate, notifyName,
                                          notifyType, restart, hookArg);
}

int XAnimSetGoalWeightFullToRoot(DObj *obj, unsigned int animIndex, unsigned int rootIndex, float goalWeight,
                                 float goalTime, float rate, unsigned int notifyName, unsigned int notifyType,
                                 bool restart, int hookArg)
{
    return XAnimSetGoalWeightToRootOfKind(true, obj, animIndex, rootIndex, goalWeight, goalTime, rate, notifyName,
                                          notifyType, restart, hookArg);
}

// ---- clearing and direct settings ------------------------------------------------------------------

void XAnimClearGoalWeight(XAnimTree *tree, unsigned int animIndex, float blendTime, int hookArg)
{
    // An anim without an info has nothing to fade, and none is created for it.
    if (const unsigned int info = XAnimFindInfo(tree, animIndex))
        XAnimClearGoalWeightInternal(tree, info, blendTime, false, hookArg);
}

void XAnimClearTreeGoalWeights(XAnimTree *tree, unsigned int animIndex, float blendTime, int hookArg)
{
    // Forced, so an anim that is already fading takes the new time even when it is longer.
    if (const unsigned int info = XAnimFindInfo(tree, animIndex))
        XAnimClearGoalWeightRecursive(tree, info, blendTime, true, hookArg);
}

void XAnimClearChildrenGoalWeights(XAnimTree *tree, unsigned int animIndex, float blendTime, int hookArg)
{
    if (!tree)
        return;
    // Takes the children from the anim list and skips those without an info. The parent anim keeps
    // its own goal.
    const unsigned int numChildren = XAnimGetNumChildren(tree->anims, animIndex);
    for (unsigned int i = 0; i < numChildren; ++i) {
        const unsigned int child = XAnimGetChildAt(tree->anims, animIndex, i);
        if (const unsigned int info = XAnimFindInfo(tree, child))
            XAnimClearGoalWeightRecursive(tree, info, blendTime, true, hookArg);
    }
}

void XAnimSetTime(XAnimTree *tree, unsigned int animIndex, float time, int hookArg)
{
    ASSERT(tree);
    ASSERT_MSG(XAnimHasTime(tree->anims, animIndex), "Anim name: '%s', time: %f",
               XAnimGetAnimDebugName(tree->anims, animIndex), static_cast<double>(time));
    const unsigned int infoIndex = XAnimFindInfo(tree, animIndex);
    if (!infoIndex)
        return;
    // Demo playback clamps the time, 1.2 to 1 for example, where a live call asserts the range and
    // keeps a looping anim below 1.
    if (Demo_IsPlaying()) {
        time = std::clamp(time, 0.0f, 1.0f);
    } else {
        ASSERT(time >= 0.0f && time <= 1.0f);
        ASSERT(!XAnimIsLooped(tree->anims, animIndex) || time < 1.0f);
    }
    XAnimCallTimeHook(hookArg, infoIndex);
    XAnimInfo *info = Info(infoIndex);
    info->state.currentAnimTime = time;
    // Moved along with the current time so that the jump does not count as movement: after a set
    // from 0.2 to 0.8, relative root motion runs from 0.8 to 0.8.
    info->state.oldTime = time;
    info->state.cycleCount = 0;
    info->state.oldCycleCount = 0;
    info->notifyIndex = -1;
}

void XAnimSetAnimRate(XAnimTree *tree, unsigned int animIndex, float rate)
{
    // Changes the rate alone, until the next goal setting stores its own.
    ASSERT(rate >= 0.0f);
    if (const unsigned int info = XAnimFindInfo(tree, animIndex))
        Info(info)->state.rate = rate;
}
