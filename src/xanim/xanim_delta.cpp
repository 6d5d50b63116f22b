// Root motion: how far the animations of a tree moved the model's origin in the last update, or
// where they put it now, blended by weight; and the same for one animation of a list at chosen
// times. Movers that do not let the animation move the model move the entity by these.
#include <cstring>

#include "universal/assertive.h"
#include "xanim/xanim.h"
#include "xanim/xanim_local.h"

// A relative rotation is the product of two raw rotations: 1 / 32767^2.
static const float XANIM_REL_DELTA_SCALE = 9.313794e-10f;
static const float XANIM_QUAT_UNIT = 32767.0f;

static void XAnimClearRotPos(XAnimRotPos *acc)
{
    memset(acc, 0, sizeof(*acc));
}

// Adds the looping animation's whole-loop translation to p2 when it wrapped from t1 to t2.
static void XAnimAddWrappedLoop(const XAnimParts *parts, float time1, float time2, float *p2)
{
    // Without this a wrapped step would read as a jump backwards. On a loop that travels 100 units
    // evenly, 0.9 to 0.1 samples 90 and 10; adding last minus first makes the second 110, a step
    // of 20 instead of -80. A track whose lastKey is 0 adds nothing.
    const XAnimPartTrans *trans = parts->rootDelta ? parts->rootDelta->pos : nullptr;
    if (!parts->bLoop || !(time1 > time2) || !trans || !trans->lastKey)
        return;
    float last[4];
    float firstRot[2];
    float first[4];
    XAnimGetLastDeltaTrans(trans, last);
    XAnimSampleDelta2D(parts, 0.0f, firstRot, first);
    for (int i = 0; i < 3; ++i)
        p2[i] += last[i] - first[i];
}

// Adds to acc without clearing it, so the caller clears first. The step is expressed in the
// model's facing at time2 when frameOfTime2 is set, else at time1.
void XAnimCalcRelDeltaParts(XAnimRotPos *acc, const XAnimParts *parts, float weight, float time1, float time2,
                            bool frameOfTime2)
{
    if (!parts->hasRootDelta2D)
        return;
    float r1[2];
    float r2[2];
    float p1[4];
    float p2[4];
    XAnimSampleDelta2D(parts, time1, r1, p1);
    XAnimSampleDelta2D(parts, time2, r2, p2);
    XAnimAddWrappedLoop(parts, time1, time2, p2);

    const float scale = weight * XANIM_REL_DELTA_SCALE;
    // r1 and r2 each hold the sine and cosine of half a yaw, so these products are the sine and
    // cosine of the difference, r2 relative to r1.
    acc->rot[2] += (r1[1] * r2[0] - r1[0] * r2[1]) * scale;
    acc->rot[3] += (r1[1] * r2[1] + r1[0] * r2[0]) * scale;

    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = (p2[i] - p1[i]) * weight;
    // Into the animation's frame at the chosen time.
    const float *yaw = frameOfTime2 ? r2 : r1;
    const float s = yaw[0];
    const float c = yaw[1];
    // Turns the step by minus the yaw, doubling the half angle in s and c; dividing by n allows
    // raw samples of any length. With s equal to c the yaw is 90 degrees, along is 0 and across is
    // 1, so a step of (10, 0) becomes (0, -10).
    const float n = s * s + c * c;
    float x = d[0];
    float y = d[1];
    if (n != 0.0f) {
        const float k = 2.0f / n;
        const float along = 1.0f - k * s * s;
        const float across = k * c * s;
        x = along * d[0] + across * d[1];
        y = along * d[1] - across * d[0];
    }
    acc->weight += weight;
    acc->pos[0] += x;
    acc->pos[1] += y;
    acc->pos[2] += d[2];
}

void XAnimCalcAbsDeltaParts(XAnimRotPos *acc, const XAnimParts *parts, float weight, float time)
{
    float p[4];
    const float scale = weight / XANIM_QUAT_UNIT;
    if (parts->hasRootDelta2D) {
        float r[2];
        XAnimSampleDelta2D(parts, time, r, p);
        acc->rot[2] += r[0] * scale;
        acc->rot[3] += r[1] * scale;
    } else if (parts->hasRootDelta3D) {
        float q[4];
        XAnimSampleDelta3D(parts, time, q, p);
        for (int i = 0; i < 4; ++i)
            acc->rot[i] += q[i] * scale;
    } else {
        return;
    }
    acc->weight += weight;
    for (int i = 0; i < 3; ++i)
        acc->pos[i] += p[i] * weight;
}

static float XAnimDeltaChildWeight(unsigned int infoIndex, bool bUseGoalWeight)
{
    const XAnimState *state = &XAnimGetInfo(infoIndex)->state;
    const float weight = bUseGoalWeight ? state->goalWeight : state->weight;
    ASSERT(weight >= 0.0f);
    return weight;
}

static unsigned int XAnimNextDeltaChild(unsigned int infoIndex, bool bUseGoalWeight)
{
    while (infoIndex && XAnimDeltaChildWeight(infoIndex, bUseGoalWeight) == 0.0f)
        infoIndex = XAnimGetInfo(infoIndex)->next;
    return infoIndex;
}

// The blended children into the caller's accumulator (see XAnimCalcDeltaTree).
static void XAnimFinishDeltaBlend(float weight, XAnimDeltaOptions options, const XAnimRotPos *target, XAnimRotPos *acc)
{
    // The outermost blend ends here: its rotation stays an unnormalised sum and its position
    // becomes a plain average. Steps of 4 at weight 1 and 8 at weight 3 give 28 / 4 = 7.
    if (!options.bNormQuat) {
        ASSERT(options.bClear);
        if (acc->weight != 0.0f) {
            for (int i = 0; i < 3; ++i)
                acc->pos[i] /= acc->weight;
        }
        return;
    }
    if (options.bClear) {
        XAnimNormalizeAndWeightSum(weight, acc->rot, acc->pos, &acc->weight);
        return;
    }
    // The children's sum is brought to unit length before weighting, so a node counts by its own
    // weight and not by the sum of its children's.
    const float s = XAnimQuatLengthSq(target->rot);
    if (XAnimQuatHasLength(s)) {
        const float scale = weight * XAnimRSqrt(s);
        for (int i = 0; i < 4; ++i)
            acc->rot[i] += target->rot[i] * scale;
    }
    if (target->weight != 0.0f) {
        const float scale = weight / target->weight;
        for (int i = 0; i < 3; ++i)
            acc->pos[i] += target->pos[i] * scale;
        acc->weight += weight;
    }
}

// A node with two or more weighted children blends them before its result goes into acc. bClear
// means acc holds nothing yet: the first child clears the target and later ones add to it.
void XAnimCalcDeltaTree(const DObj *obj, unsigned int infoIndex, float weight, XAnimDeltaOptions options,
                        XAnimRotPos *acc)
{
    const XAnimInfo *info = XAnimGetInfo(infoIndex);
    if (XAnimInfoIsLeaf(info)) {
        if (options.bClear)
            XAnimClearRotPos(acc);
        if (options.bAbs)
            XAnimCalcAbsDeltaParts(acc, info->u.parts, weight, info->state.currentAnimTime);
        else
            XAnimCalcRelDeltaParts(acc, info->u.parts, weight, info->state.oldTime, info->state.currentAnimTime, true);
        return;
    }
    const unsigned int first = XAnimNextDeltaChild(info->children, options.bUseGoalWeight);
    if (!first) {
        // With bClear unset, acc already holds the siblings' sums and has to stay untouched.
        if (options.bClear)
            XAnimClearRotPos(acc);
        return;
    }
    unsigned int second = XAnimNextDeltaChild(XAnimGetInfo(first)->next, options.bUseGoalWeight);
    if (!second) {
        // A lone weighted child takes over the node's weight and options, as its own weight would
        // cancel out in the average.
        XAnimCalcDeltaTree(obj, first, weight, options, acc);
        return;
    }
    XAnimRotPos local;
    XAnimClearRotPos(&local);
    XAnimRotPos *target = options.bClear ? acc : &local;
    XAnimDeltaOptions childOptions = {true, true, options.bAbs, options.bUseGoalWeight};
    XAnimCalcDeltaTree(obj, first, XAnimDeltaChildWeight(first, options.bUseGoalWeight), childOptions, target);
    childOptions.bClear = false;
    for (unsigned int child = second; child;
         child = XAnimNextDeltaChild(XAnimGetInfo(child)->next, options.bUseGoalWeight))
        XAnimCalcDeltaTree(obj, child, XAnimDeltaChildWeight(child, options.bUseGoalWeight), childOptions, target);
    XAnimFinishDeltaBlend(weight, options, target, acc);
}

// Covers the step from oldTime to currentAnimTime. An animation with no info gives the identity
// yaw (0, 1) and no movement.
void XAnimCalcDelta(const DObj *obj, unsigned int animIndex, float *rot, float *pos, bool bUseGoalWeight)
{
    const unsigned int info = XAnimFindInfo(obj->tree, animIndex);
    rot[0] = 0.0f;
    rot[1] = 1.0f;
    pos[0] = pos[1] = pos[2] = 0.0f;
    if (!info)
        return;
    XAnimRotPos acc;
    XAnimCalcDeltaTree(obj, info, 1.0f, {true, false, false, bUseGoalWeight}, &acc);
    ASSERT(!acc.rot[0]);
    ASSERT(!acc.rot[1]);
    if (acc.rot[2] != 0.0f && acc.rot[3] != 0.0f) {
        rot[0] = acc.rot[2];
        rot[1] = acc.rot[3];
    }
    memcpy(pos, acc.pos, sizeof(acc.pos));
}

// A sum of all zeros, left when nothing contributed a rotation, is not a valid rotation, so the
// identity replaces it.
static void XAnimQuatOrIdentity(const float *rot, float *quat)
{
    if (!rot[0] && !rot[1] && !rot[2] && !rot[3]) {
        quat[0] = quat[1] = quat[2] = 0.0f;
        quat[3] = 1.0f;
        return;
    }
    memcpy(quat, rot, 4 * sizeof(float));
}

// Blends by goal weights, so it answers for the mix the tree is fading towards, at the animations'
// current times.
void XAnimCalcAbsDelta(const DObj *obj, unsigned int animIndex, float *quat, float *pos)
{
    const unsigned int info = XAnimFindInfo(obj->tree, animIndex);
    XAnimRotPos acc;
    XAnimClearRotPos(&acc);
    if (info)
        XAnimCalcDeltaTree(obj, info, 1.0f, {true, false, true, true}, &acc);
    XAnimQuatOrIdentity(acc.rot, quat);
    memcpy(pos, acc.pos, sizeof(acc.pos));
}

// Reads the list entry alone, with no playing state. A blend entry, where numAnims is set, gives
// the identity and no movement. For a looping animation time1 above time2 counts as one wrap, and
// the step is in the facing of time1.
void XAnimGetRelDelta(const XAnim_s *anims, unsigned int animIndex, float *rot, float *pos, float time1, float time2)
{
    ASSERT(anims && animIndex < anims->size);
    XAnimRotPos acc;
    XAnimClearRotPos(&acc);
    const XAnimEntry *entry = XAnimGetEntry(anims, animIndex);
    if (!entry->numAnims)
        XAnimCalcRelDeltaParts(&acc, entry->u.parts, 1.0f, time1, time2, false);
    rot[0] = 0.0f;
    rot[1] = 1.0f;
    if (acc.rot[2] != 0.0f || acc.rot[3] != 0.0f) {
        rot[0] = acc.rot[2];
        rot[1] = acc.rot[3];
    }
    memcpy(pos, acc.pos, sizeof(acc.pos));
}

void XAnimGetDeltaAtTime(const XAnim_s *anims, unsigned int animIndex, float *quat, float *pos, float time)
{
    ASSERT(anims && animIndex < anims->size);
    XAnimRotPos acc;
    XAnimClearRotPos(&acc);
    const XAnimEntry *entry = XAnimGetEntry(anims, animIndex);
    if (!entry->numAnims)
        XAnimCalcAbsDeltaParts(&acc, entry->u.parts, 1.0f, time);
    XAnimQuatOrIdentity(acc.rot, quat);
    memcpy(pos, acc.pos, sizeof(acc.pos));
}
