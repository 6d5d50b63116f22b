// The per-frame update of an anim tree: the weight pass blends every info toward its goal and
// puts animations that stopped contributing back in step; the time pass advances leaves and sync
// groups, wraps looping ones, fires note tracks and frees what has faded out.
#include <cmath>

#include "universal/assertive.h"
#include "win32/win_threads.h"
#include "xanim/xanim.h"
#include "xanim/xanim_local.h"

static const float XANIM_WEIGHT_EPSILON = 1.0000001e-6f;
static const float XANIM_ALMOST_ONE = 0.9999999f;

static XAnimInfo *Info(unsigned int infoIndex)
{
    return XAnimGetInfo(infoIndex);
}

// ---- weight pass ---------------------------------------------------------------------------------

// Moves the weight toward the goal; false once the info no longer contributes.
static bool XAnimBlendWeight(XAnimState *state, float dtime, bool active)
{
    if (active && dtime < state->goalTime) {
        state->weight += (state->goalWeight - state->weight) * dtime / state->goalTime;
        if (state->weight < XANIM_WEIGHT_EPSILON) {
            state->weight = state->goalWeight * 0.001f;
            active = state->goalWeight != 0.0f;
        }
        state->goalTime -= dtime;
    } else {
        state->weight = state->goalWeight;
        state->goalTime = 0.0f;
        active = active && state->goalWeight != 0.0f;
    }
    return active;
}

static void XAnimKeepOldTime(XAnimState *state)
{
    state->oldTime = state->currentAnimTime;
    state->oldCycleCount = state->cycleCount;
}

void XAnimUpdateWeights(DObj *obj, unsigned int infoIndex, const XAnimState *syncRef, float dtime, bool active,
                        bool *hasTime)
{
    XAnimInfo *info = Info(infoIndex);
    XAnimState *state = &info->state;
    active = XAnimBlendWeight(state, dtime, active);
    state->instantWeightChange = 0;

    const bool syncRoot = !XAnimInfoIsLeaf(info) && (info->u.animParent.flags & XANIM_SYNC_ROOT);
    bool ownTime = false;
    if (XAnimInfoIsLeaf(info)) {
        ownTime = info->u.parts->frequency != 0.0f;
    } else {
        const XAnimState *childRef = syncRoot ? state : syncRef;
        for (unsigned int child = info->children; child;) {
            const unsigned int next = Info(child)->next;
            XAnimUpdateWeights(obj, child, childRef, dtime, active, &ownTime);
            child = next;
        }
    }

    if (active && ownTime) {
        *hasTime = true;
        XAnimKeepOldTime(state);
        return;
    }
    if (syncRoot) {
        XAnimRestartInfo(obj->tree, infoIndex, 0.0f, -1);
        XAnimKeepOldTime(state);
        return;
    }
    if (state->currentAnimTime != syncRef->currentAnimTime || state->cycleCount != syncRef->cycleCount) {
        state->currentAnimTime = syncRef->currentAnimTime;
        state->cycleCount = syncRef->cycleCount;
        info->notifyIndex = -1;
    }
    XAnimKeepOldTime(state);
}

void XAnimUpdateWeightsObj(DObj *obj, float dtime)
{
    XAnimTree *tree = obj->tree;
    if (!tree || !tree->children)
        return;
    const XAnimState zero = {};
    bool hasTime = false;
    XAnimUpdateWeights(obj, tree->children, &zero, dtime, true, &hasTime);
}

// ---- time pass -------------------------------------------------------------------------------------

float XAnimGetAverageRateFrequency(const XAnimTree *tree, unsigned int infoIndex)
{
    const XAnimInfo *info = Info(infoIndex);
    if (XAnimInfoIsLeaf(info))
        return info->u.parts->frequency;
    float weighted = 0.0f;
    float weights = 0.0f;
    for (unsigned int child = info->children; child; child = Info(child)->next) {
        const XAnimState *state = &Info(child)->state;
        if (state->weight == 0.0f)
            continue;
        const float frequency = XAnimGetAverageRateFrequency(tree, child);
        if (frequency == 0.0f)
            continue;
        weighted += state->weight * state->rate * frequency;
        weights += state->weight;
    }
    return weights != 0.0f ? weighted / weights : 0.0f;
}

// Takes a looping time t >= 1 back below 1 by whole periods, counting them in cycles. The time
// normally passes the end once; a step of many periods (a huge rate) wraps in one go, so it can
// neither spin nor stall on a time too large to change. A period outside (0, 1] (a loop start
// at or past the end, before the start, or no number) wraps to the start by whole lengths.
static float XAnimWrapLoopTime(float t, float period, int *cycles)
{
    if (!(period > 0.0f && period <= 1.0f))
        period = 1.0f;
    for (int step = 0; step < 4 && t >= 1.0f; ++step) {
        t -= period;
        ++*cycles;
    }
    if (t < 1.0f)
        return t;
    const float start = 1.0f - period;
    if (!std::isfinite(t)) {
        ++*cycles;
        return start;
    }
    const double excess = static_cast<double>(t) - start;
    const double periods = std::floor(excess / period);
    *cycles += static_cast<int>(std::fmod(periods, 65536.0));
    const float wrapped = static_cast<float>(start + std::fmod(excess, static_cast<double>(period)));
    return wrapped < 1.0f && wrapped >= 0.0f ? wrapped : start;
}

// Steps 4 to 7 of a time step: the new time t with cycle count c replaces the current one unless
// the info is already further along (false), and the notes passed fire.
static bool XAnimApplyTime(DObj *obj, XAnimInfo *info, float t, int c, float dt, int notifyFlags)
{
    XAnimState *state = &info->state;
    if (state->currentAnimTime - t > static_cast<float>(c - state->cycleCount))
        return false;
    if (notifyFlags & XANIM_NOTIFY_SERVER)
        XAnimProcessServerNotify(obj, info, t);
    state->currentAnimTime = t;
    state->cycleCount = static_cast<int16_t>(c);
    info->notifyIndex = -1;
    if (notifyFlags & XANIM_NOTIFY_CLIENT)
        XAnimProcessClientNotify(info, dt, false);
    return true;
}

// A time that reached the end of a non-looping animation or group: just short of 1 first, then 1.
static float XAnimStopTime(float oldTime)
{
    return oldTime >= XANIM_ALMOST_ONE ? 1.0f : XANIM_ALMOST_ONE;
}

static void XAnimUpdateTimeLeaf(XAnimInfo *info, const XAnimParts *parts, DObj *obj, float dtime, int notifyFlags)
{
    const float dt = info->state.rate * parts->frequency * dtime;
    if (dt == 0.0f)
        return;
    float t = info->state.oldTime + dt;
    int c = info->state.cycleCount;
    if (t >= 1.0f)
        t = parts->bLoop ? XAnimWrapLoopTime(t, 1.0f - parts->loopStartTime, &c) : XAnimStopTime(info->state.oldTime);
    XAnimApplyTime(obj, info, t, c, dt, notifyFlags);
}

static void XAnimUpdateTimeSyncMember(DObj *obj, unsigned int infoIndex, int notifyFlags, const XAnimState *syncRef,
                                      float dt)
{
    ASSERT(dt > 0.0f);
    XAnimInfo *info = Info(infoIndex);
    XAnimState *state = &info->state;
    if (state->weight == 0.0f) {
        XAnimCheckFreeInfo(obj->tree, infoIndex, false);
        return;
    }
    if (state->goalWeight == 0.0f)
        notifyFlags = 0;
    // A member that joined late starts from the group's start of frame.
    if (state->oldTime != syncRef->oldTime || state->oldCycleCount != syncRef->oldCycleCount) {
        state->currentAnimTime = syncRef->oldTime;
        state->oldTime = syncRef->oldTime;
        state->cycleCount = syncRef->oldCycleCount;
        state->oldCycleCount = syncRef->oldCycleCount;
        info->notifyIndex = -1;
    }
    if (notifyFlags & XANIM_NOTIFY_SERVER)
        XAnimProcessServerNotify(obj, info, syncRef->currentAnimTime);
    state->currentAnimTime = syncRef->currentAnimTime;
    state->cycleCount = syncRef->cycleCount;
    info->notifyIndex = -1;
    if (notifyFlags & XANIM_NOTIFY_CLIENT)
        XAnimProcessClientNotify(info, dt, false);
    for (unsigned int child = info->children; child;) {
        const unsigned int next = Info(child)->next;
        XAnimUpdateTimeSyncMember(obj, child, notifyFlags, syncRef, dt);
        child = next;
    }
}

static void XAnimUpdateTimeSyncRoot(XAnimInfo *info, DObj *obj, float dt, int notifyFlags)
{
    ASSERT(info->u.animParent.flags & XANIM_SYNC_ROOT);
    const XAnimState *state = &info->state;
    ASSERT(state->oldTime >= 0.0f && state->oldTime <= 1.0f);
    float t = state->oldTime + dt;
    int c = state->cycleCount;
    if (t >= 1.0f) {
        if (info->u.animParent.flags & XANIM_LOOP_SYNC_TIME)
            t = XAnimWrapLoopTime(t, 1.0f, &c);
        else
            t = XAnimStopTime(state->oldTime);
    }
    if (!XAnimApplyTime(obj, info, t, c, dt, notifyFlags))
        return;
    for (unsigned int child = info->children; child;) {
        const unsigned int next = Info(child)->next;
        XAnimUpdateTimeSyncMember(obj, child, notifyFlags, state, dt);
        child = next;
    }
}

void XAnimUpdateTimeAndNotetrack(DObj *obj, unsigned int infoIndex, float dtime, int notifyFlags)
{
    XAnimTree *tree = obj->tree;
    XAnimInfo *info = Info(infoIndex);
    if (info->state.weight == 0.0f) {
        XAnimCheckFreeInfo(tree, infoIndex, false);
        return;
    }
    // Nothing fires while fading out.
    if (info->state.goalWeight == 0.0f)
        notifyFlags = 0;
    if (XAnimInfoIsLeaf(info)) {
        XAnimUpdateTimeLeaf(info, info->u.parts, obj, dtime, notifyFlags);
        return;
    }
    if (info->u.animParent.flags & (XANIM_LOOP_SYNC_TIME | XANIM_NONLOOP_SYNC_TIME)) {
        const float dt = XAnimGetAverageRateFrequency(tree, infoIndex) * info->state.rate * dtime;
        if (dt == 0.0f)
            XAnimCheckFreeInfo(tree, infoIndex, true);
        else
            XAnimUpdateTimeSyncRoot(info, obj, dt, notifyFlags);
        return;
    }
    ASSERT(!(info->u.animParent.flags & XANIM_SYNC_ROOT));
    // The goal setters and the saved-tree reader refuse a notify name on a plain node; one would
    // never be reported.
    ASSERT_MSG(!(obj->entnum && info->notifyName), "(!(obj->entnum && info->notifyName))");
    const float d = info->state.rate * dtime;
    if (d == 0.0f) {
        XAnimCheckFreeInfo(tree, infoIndex, true);
        return;
    }
    for (unsigned int child = info->children; child;) {
        const unsigned int next = Info(child)->next;
        XAnimUpdateTimeAndNotetrack(obj, child, d, notifyFlags);
        child = next;
    }
}

void XAnimUpdateTimeObj(DObj *obj, float dtime, bool notify)
{
    ASSERT(dtime >= 0.0f);
    XAnimTree *tree = obj->tree;
    if (!tree || !tree->children)
        return;
    XAnimUpdateTimeAndNotetrack(obj, tree->children, dtime, notify ? XANIM_NOTIFY_SERVER : 0);
}

// ---- whole updates -----------------------------------------------------------------------------------

namespace {

class DObjLockScope {
public:
    explicit DObjLockScope(DObj *obj) : m_obj(obj) { DObjLock(obj); }
    ~DObjLockScope() { DObjUnlock(m_obj); }
    DObjLockScope(const DObjLockScope &) = delete;
    DObjLockScope &operator=(const DObjLockScope &) = delete;

private:
    DObj *m_obj;
};

} // namespace

void XAnimUpdateObj(DObj *obj, float dtime, int notifyFlags)
{
    ASSERT(dtime >= 0.0f);
    ASSERT(Sys_IsMainThread());
    DObjLockScope lock(obj);
    XAnimUpdateWeightsObj(obj, dtime);
    XAnimTree *tree = obj->tree;
    if (tree && tree->children)
        XAnimUpdateTimeAndNotetrack(obj, tree->children, dtime, notifyFlags);
}
