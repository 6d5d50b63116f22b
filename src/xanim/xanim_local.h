#pragma once
// What the animation modules share among themselves: the hooks of the shared-game state, the
// flags an info answers to, sibling walks and the release of an info's notify.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "universal/assertive.h"
#include "universal/com_rsqrt.h"
#include "xanim/xanim.h"

// Set by XAnim_Init and never cleared: lists keep the names of their entries.
bool XAnimKeepsDebugNames();

// The goal hook of the calling thread's shared-game state, with the end of a blend of blendTime
// seconds; the free hook (argument -1 and the state's time); the time hook.
void XAnimCallGoalHook(int hookArg, unsigned int infoIndex, float blendTime);
void XAnimCallFreeHook(unsigned int infoIndex);
void XAnimCallTimeHook(int hookArg, unsigned int infoIndex);

inline bool XAnimInfoIsLeaf(const XAnimInfo *info)
{
    return info->animToModel != 0;
}

inline const XAnimEntry *XAnimGetEntry(const XAnim_s *anims, unsigned int animIndex)
{
    return &anims->entries[animIndex];
}

// A node's own flags; a leaf answers with its parent node's.
uint16_t XAnimGetEntryFlags(const XAnim_s *anims, unsigned int animIndex);
uint16_t XAnimGetInfoFlags(const XAnimTree *tree, const XAnimInfo *info);

// The first of the infos that share info's parent (the root position when it has none).
unsigned int XAnimFirstSibling(const XAnimTree *tree, const XAnimInfo *info);

// Drops the notify name's reference and marks the notify index unset.
void XAnimReleaseNotify(XAnimInfo *info);

// A node whose children blend additively onto what its earlier siblings give.
inline bool XAnimIsInfoAdditive(const XAnimInfo *info)
{
    return !XAnimInfoIsLeaf(info) && (info->u.animParent.flags & XANIM_ADDITIVE);
}

// Fast reciprocal square root: the bit-pattern guess and one Newton step. x is neither NaN nor 0.
inline float XAnimRSqrt(float x)
{
    ASSERT(!std::isnan(x));
    ASSERT(x != 0.0f);
    return I_rsqrt(x);
}

inline float XAnimQuatLengthSq(const float *q)
{
    return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
}

// A rotation sum of squared length s has a direction to take. One past the float range (additive
// levels multiply lengths) or no number has none: it adds nothing to a blend.
inline bool XAnimQuatHasLength(float s)
{
    return s > 0.0f && s <= std::numeric_limits<float>::max();
}

// A blended rotation, translation sum and translation weight made into a rotation of length
// weight and the average translation times weight (bone matrices and root-motion sums alike).
inline void XAnimNormalizeAndWeightSum(float weight, float *quat, float *trans, float *transWeight)
{
    const float s = XAnimQuatLengthSq(quat);
    if (XAnimQuatHasLength(s)) {
        const float scale = weight * XAnimRSqrt(s);
        for (int i = 0; i < 4; ++i)
            quat[i] *= scale;
    } else {
        // No direction: no rotation.
        for (int i = 0; i < 4; ++i)
            quat[i] = 0.0f;
    }
    if (*transWeight != 0.0f) {
        const float scale = weight / *transWeight;
        for (int i = 0; i < 3; ++i)
            trans[i] *= scale;
        *transWeight = weight;
    }
}

// Opens a named profiler event for its scope.
class XAnimProfileEvent {
public:
    explicit XAnimProfileEvent(const char *name);
    ~XAnimProfileEvent();
    XAnimProfileEvent(const XAnimProfileEvent &) = delete;
    XAnimProfileEvent &operator=(const XAnimProfileEvent &) = delete;
};
