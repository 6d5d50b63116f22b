// Keyframe evaluation: every weighted leaf of a tree is sampled at its time and added into bone
// matrices, the leaves of each blend node are blended, additive nodes are applied on top, and
// requested bones that no animation drives get the base pose.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "game/g_scr_const.h"
#include "game/g_local.h"
#include "qcommon/com_print.h"
#include "universal/assertive.h"
#include "xanim/xanim.h"
#include "xanim/xanim_local.h"
#include "xanim/xfile_reader.h"
#include "xanim/xmodel.h"

// Turns packed animation streams into summed bone matrices, checks such streams before use, and
// samples root movement. XAnimEvalSkeleton works out which requested bones are still open, then
// calls XAnimCalc, which recurses through XAnimCalcNode until XAnimCalcLeaf decodes a leaf. The
// decoders share one set of stream cursors and must consume each stream in exact category order,
// so a skipped bone still moves them. The matrices hold weighted sums until a node normalises or
// divides them, which is why blending comes before additives and the base pose comes last.
// XAnimPartsHoldTogether walks the streams in the same order as the decoders, so a change to one
// layout must be made in both.
enum : int {
    XANIM_ANIM_TO_MODEL_BONES = DOBJ_PART_BITS_BYTES + 1, // the bit set and the bone count come first
    XANIM_LONG_KEY_LIST = 64, // from this many key intervals a 16-bit table has a coarse level
    XANIM_COARSE_BLOCK = 256,
};

// 1 / 32767 as the keys are scaled.
static const float XANIM_QUAT_SCALE = std::bit_cast<float>(0x38000100u);
// Root rotations stay in raw key units, so their identity is this value in the last component and
// not 1.
static const float XANIM_QUAT_UNIT = 32767.0f;

// ---- key lookup ----------------------------------------------------------------------------------

struct XAnimKeyInfo {
    float time; // 0 <= time < 1
    // The whole frame picks the interval and the fractional frame gives the position inside it.
    // With 40 frames and time 0.26 they are 10.4 and 10.
    float frameFloat;
    int frameIndex;
};

// The key k of a table idx[0..m] (m >= 1) with idx[k] <= frameIndex < idx[k + 1], searched from a
// proportional guess; a table that breaks its order still yields a k inside it.
template <class T> static int XAnimFindKey(const T *idx, int m, int frameIndex, int guess)
{
    // The guess is clamped to 0..m - 1 so that idx[k + 1] can be read. With idx = {0, 10, 20, 30},
    // m = 3, frame 25 and guess 1, the frame is past idx[2] = 20, so lo = 2, hi = 3 and the result
    // is 2 without a halving step.
    int k = guess < 0 ? 0 : (guess > m - 1 ? m - 1 : guess);
    int lo;
    int hi;
    if (frameIndex < idx[k]) {
        lo = 0;
        hi = k;
    } else if (frameIndex >= idx[k + 1]) {
        lo = k + 1;
        hi = m;
    } else {
        return k;
    }
    // Both bounds stay within 0..m and the gap shrinks on each pass, so the loop ends even when
    // the table is out of order.
    while (hi - lo > 1) {
        const int mid = (lo + hi) >> 1;
        if (frameIndex < idx[mid])
            hi = mid;
        else
            lo = mid;
    }
    // A frame at or past the last entry leaves lo at m, which has no following key. Stepping back
    // to m - 1 keeps k + 1 inside the table.
    return lo < m ? lo : m - 1;
}

template <class T> static float XAnimKeyFrac(const T *idx, int k, float frameFloat)
{
    // The two frames must differ, or this divides by zero; XAnimKeyFramesRise checks that
    // beforehand. Between frames 10 and 20, a fractional frame of 12.5 gives 0.25.
    const float first = static_cast<float>(idx[k]);
    return (frameFloat - first) / (static_cast<float>(idx[k + 1]) - first);
}

// The keys to interpolate between: key and next (next = key when the list has one key).
struct XAnimKeyPick {
    // Both are positions in the key data as well as in the frame table, since key k belongs to
    // frame idx[k].
    int key;
    int next;
    float frac;
};

template <class T> static XAnimKeyPick XAnimPickKey(const T *idx, int n, const XAnimKeyInfo *ki, float guessFrac)
{
    // n counts intervals, so n = 0 means one key. It is returned without a lookup because
    // XAnimFindKey needs at least one interval.
    if (!n)
        return {0, 0, 0.0f};
    // The first guess assumes evenly spread keys: with n = 8 and guessFrac 0.5 the search starts
    // at interval 4. A poor guess costs search steps but does not change the result for an ordered
    // table.
    const int k = XAnimFindKey(idx, n, ki->frameIndex, static_cast<int>(static_cast<float>(n) * guessFrac));
    return {k, k + 1, XAnimKeyFrac(idx, k, ki->frameFloat)};
}

// A long 16-bit list: the block over the coarse table, then the key inside the block.
static XAnimKeyPick XAnimPickCoarseKey(const uint16_t *coarse, const uint16_t *full, int n, const XAnimKeyInfo *ki)
{
    // Using n - 1 keeps a full last block from adding an empty one: n = 256 gives 1 block and n =
    // 257 gives 2. The coarse table has one entry more than there are blocks, for the last key.
    const int blocks = ((n - 1) >> 8) + 1;
    const XAnimKeyPick block = XAnimPickKey(coarse, blocks, ki, ki->time);
    const int first = block.key * XANIM_COARSE_BLOCK;
    // The last block may be short. With n = 600 there are 3 blocks; a frame in the third gives
    // first = 512 and a span of 88 intervals, so the search stops at key 600.
    const int span = n - first < XANIM_COARSE_BLOCK ? n - first : XANIM_COARSE_BLOCK;
    // The fraction reached within the coarse block serves as the guess for the fine search. The
    // inner keys count from the start of the block, so first is added back below.
    const XAnimKeyPick inner = XAnimPickKey(full + first, span, ki, block.frac);
    return {first + inner.key, first + inner.next, inner.frac};
}

// ---- the part streams ------------------------------------------------------------------------------

struct XAnimCursors {
    // These positions are the whole decoding state. Nothing in the streams gives an offset to a
    // later part, so a wrong step here shifts the data of the parts that follow.
    const uint8_t *dataByte;
    const uint16_t *dataShort;
    const int32_t *dataInt;
    const uint8_t *randomDataByte;
    const int16_t *randomDataShort;
    const uint16_t *indices;
};

// Steps over a key list's frame table and, when ki is given, picks its keys; without ki (the
// last-key form) the pick is key n. Wide tables are 16-bit.
template <bool Wide> static XAnimKeyPick XAnimReadKeyTable(XAnimCursors *c, int n, const XAnimKeyInfo *ki)
{
    // This is the pick for the last key. Skipped bones also arrive with ki null, and their callers
    // ignore the pick and use just the cursor movement.
    XAnimKeyPick pick = {n, n, 0.0f};
    if (!Wide) {
        const uint8_t *idx = c->dataByte;
        // A list with n intervals has n + 1 keys and so n + 1 frame entries. The cursor moves
        // whether or not a key is picked.
        c->dataByte += n + 1;
        if (ki)
            pick = XAnimPickKey(idx, n, ki, ki->time);
    } else if (n < XANIM_LONG_KEY_LIST) {
        // A short 16-bit list is stored whole in dataShort and leaves the indices stream
        // untouched.
        const uint16_t *idx = c->dataShort;
        c->dataShort += n + 1;
        if (ki)
            pick = XAnimPickKey(idx, n, ki, ki->time);
    } else {
        const uint16_t *coarse = c->dataShort;
        // One entry per block plus the closing one: n = 600 takes 4 entries here, while the full
        // table of 601 entries comes from indices.
        c->dataShort += ((n - 1) >> 8) + 2;
        const uint16_t *full = c->indices;
        c->indices += n + 1;
        if (ki)
            pick = XAnimPickCoarseKey(coarse, full, n, ki);
    }
    return pick;
}

// A frac of 0 returns cur, so a pick whose next equals its key gives that key unchanged.
static float XAnimLerp(float cur, float next, float frac)
{
    return cur + (next - cur) * frac;
}

// Translation of unsigned keys: (cur + (next - cur) * frac) * range + base.
template <class Key>
static void XAnimTransFromKeys(const Key (*keys)[3], const XAnimKeyPick &pick, const float *base, const float *range,
                               float *v)
{
    // The range is the size of one key step, not the full extent. Keys 100 and 110 at frac 0.5
    // with range 0.1 and base 2 give 105 * 0.1 + 2 = 12.5.
    for (int i = 0; i < 3; ++i) {
        const float cur = static_cast<float>(keys[pick.key][i]);
        const float next = static_cast<float>(keys[pick.next][i]);
        v[i] = XAnimLerp(cur, next, pick.frac) * range[i] + base[i];
    }
}

// ---- accumulation ------------------------------------------------------------------------------

static void XAnimAddRotation(DObjAnimMat *mat, float weight, float *q)
{
    // q and -q are the same rotation, but summing opposite signs would cancel them out. The
    // incoming rotation is turned to the side of the sum so far, and the caller's q is changed in
    // place. An empty sum gives a product of 0 and leaves q as it is.
    if (mat->quat[0] * q[0] + mat->quat[1] * q[1] + mat->quat[2] * q[2] + mat->quat[3] * q[3] < 0.0f) {
        for (int i = 0; i < 4; ++i)
            q[i] = -q[i];
    }
    // The sum is left unnormalised; its length carries the weight until the enclosing node or the
    // skeleton deals with it.
    for (int i = 0; i < 4; ++i)
        mat->quat[i] += weight * q[i];
}

static void XAnimAddTranslation(DObjAnimMat *mat, float weight, const float *v)
{
    for (int i = 0; i < 3; ++i)
        mat->trans[i] += weight * v[i];
    // The total is kept beside the sum so that a later division yields the average, whatever the
    // weights add up to.
    mat->transWeight += weight;
}

// One evaluation of a leaf's parts into mat: its bone map, weight and the bones to skip.
struct XAnimPartsWalk {
    const XAnimParts *parts;
    const uint8_t *boneMap; // per part: the object bone
    int numParts;
    const uint32_t *ignorePartBits;
    float weight;
    DObjAnimMat *mat;
    XAnimCursors c;
};

// The bone of a part, or -1 when the part is skipped (its data is still stepped over).
static int XAnimPartBone(const XAnimPartsWalk *walk, int part)
{
    // Parts past the end of the bone map have no object bone, and reading the map for them would
    // run over its end.
    if (part >= walk->numParts)
        return -1;
    const int bone = walk->boneMap[part];
    ASSERT_MSG(bone < DOBJ_MAX_PARTS, "modelPartIndex doesn't index DOBJ_MAX_PARTS\n\t%i not in [0, %i)", bone,
               DOBJ_MAX_PARTS);
    // The ignored set holds bones that are already done or were not requested, and also
    // XANIM_NO_BONE, which stands in the map for parts the object lacks.
    return DObjPartBitsTest(walk->ignorePartBits, bone) ? -1 : bone;
}

static void XAnimAddRotationKey(XAnimPartsWalk *walk, int bone, const int16_t *key, const int16_t *next, int n,
                                float frac)
{
    // Values fill the array from the back: with n = 2 they become z and w while x and y stay 0, a
    // turn about the z axis. With n = 4 the whole array is filled.
    float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i)
        q[4 - n + i] = XAnimLerp(key[i] * XANIM_QUAT_SCALE, next[i] * XANIM_QUAT_SCALE, frac);
    XAnimAddRotation(&walk->mat[bone], walk->weight, q);
}

// Rotation categories 1 and 2: n from dataShort, the frame table, n + 1 keys of N values.
template <bool Wide, int N> static void XAnimCalcRotKeys(XAnimPartsWalk *walk, int count, int *part, const XAnimKeyInfo *ki)
{
    for (int i = 0; i < count; ++i) {
        // The part number runs on through the rotation categories, so it must advance for a
        // skipped bone too.
        const int bone = XAnimPartBone(walk, (*part)++);
        const int n = *walk->c.dataShort++;
        // Passing null for a skipped bone saves the key search but still steps over its frame
        // table.
        const XAnimKeyPick pick = XAnimReadKeyTable<Wide>(&walk->c, n, bone >= 0 ? ki : nullptr);
        const int16_t *keys = walk->c.randomDataShort;
        // The step comes before the bone test, so the next part finds its own keys even when this
        // one is skipped. n intervals mean n + 1 keys.
        walk->c.randomDataShort += (n + 1) * N;
        if (bone >= 0)
            XAnimAddRotationKey(walk, bone, keys + pick.key * N, keys + pick.next * N, N, pick.frac);
    }
}

// Rotation categories 3 and 4: one value of N values from dataShort.
template <int N> static void XAnimCalcRotConst(XAnimPartsWalk *walk, int count, int *part)
{
    for (int i = 0; i < count; ++i) {
        const int bone = XAnimPartBone(walk, (*part)++);
        // Constant rotations share the stream of the key counts but hold signed values, hence the
        // change of type.
        const int16_t *value = reinterpret_cast<const int16_t *>(walk->c.dataShort);
        walk->c.dataShort += N;
        // The same value serves as both keys, so frac 0 simply yields the constant.
        if (bone >= 0)
            XAnimAddRotationKey(walk, bone, value, value, N, 0.0f);
    }
}

static void XAnimReadFloats(XAnimCursors *c, float *out, int count)
{
    // The stream stores floats as 32-bit patterns, so the bits are reinterpreted and not converted
    // as numbers.
    for (int i = 0; i < count; ++i)
        out[i] = std::bit_cast<float>(*c->dataInt++);
}

// Translation categories 5 and 6: the part from dataByte, n, the frame table, base and range,
// n + 1 keys of three bytes or three u16.
template <bool Wide, bool Bytes> static void XAnimCalcTransKeys(XAnimPartsWalk *walk, int count, const XAnimKeyInfo *ki)
{
    for (int i = 0; i < count; ++i) {
        // Translation parts name themselves with a byte, unlike rotation parts, which are numbered
        // by their order.
        const int bone = XAnimPartBone(walk, *walk->c.dataByte++);
        const int n = *walk->c.dataShort++;
        const XAnimKeyPick pick = XAnimReadKeyTable<Wide>(&walk->c, n, bone >= 0 ? ki : nullptr);
        float baseRange[6];
        // Base and range are read even for a skipped bone, because they lie in dataInt ahead of
        // the next part's values.
        XAnimReadFloats(&walk->c, baseRange, 6);
        float v[3];
        if (Bytes) {
            const uint8_t(*keys)[3] = reinterpret_cast<const uint8_t(*)[3]>(walk->c.randomDataByte);
            // Three components for each of the n + 1 keys. The cursor must move before the
            // continue below.
            walk->c.randomDataByte += (n + 1) * 3;
            if (bone < 0)
                continue;
            XAnimTransFromKeys(keys, pick, baseRange, baseRange + 3, v);
        } else {
            const uint16_t(*keys)[3] = reinterpret_cast<const uint16_t(*)[3]>(walk->c.randomDataShort);
            walk->c.randomDataShort += (n + 1) * 3;
            if (bone < 0)
                continue;
            XAnimTransFromKeys(keys, pick, baseRange, baseRange + 3, v);
        }
        XAnimAddTranslation(&walk->mat[bone], walk->weight, v);
    }
}

static void XAnimCalcTransConst(XAnimPartsWalk *walk, int count)
{
    for (int i = 0; i < count; ++i) {
        const int bone = XAnimPartBone(walk, *walk->c.dataByte++);
        float v[3];
        // The read comes before the bone test because it also moves the dataInt cursor.
        XAnimReadFloats(&walk->c, v, 3);
        if (bone >= 0)
            XAnimAddTranslation(&walk->mat[bone], walk->weight, v);
    }
}

static void XAnimCalcTransNone(XAnimPartsWalk *walk, int count)
{
    for (int i = 0; i < count; ++i) {
        const int bone = XAnimPartBone(walk, *walk->c.dataByte++);
        // A part without translation still counts as a vote for zero. A leaf moving the bone by 8
        // and one without translation, both at weight 0.5, average to 4 and not to 8.
        if (bone >= 0)
            walk->mat[bone].transWeight += walk->weight;
    }
}

// Every part in category order; ki null takes each keyed part's last key.
template <bool Wide> static void XAnimCalcParts(XAnimPartsWalk *walk, const XAnimKeyInfo *ki)
{
    // The calls below must follow the category order of the streams, since the categories share
    // cursors. The counter part is handed on through the rotation categories alone.
    const uint8_t *counts = walk->parts->boneCount;
    int part = 0;
    for (int i = 0; i < counts[PART_TYPE_ROT_NONE]; ++i) {
        const int bone = XAnimPartBone(walk, part++);
        // No rotation is the identity, whose only non-zero component is w, so adding the weight
        // there is enough. No stream data belongs to these parts.
        if (bone >= 0)
            walk->mat[bone].quat[3] += walk->weight;
    }
    XAnimCalcRotKeys<Wide, 2>(walk, counts[PART_TYPE_ROT_2D_KEYS], &part, ki);
    XAnimCalcRotKeys<Wide, 4>(walk, counts[PART_TYPE_ROT_3D_KEYS], &part, ki);
    XAnimCalcRotConst<2>(walk, counts[PART_TYPE_ROT_2D_CONST], &part);
    XAnimCalcRotConst<4>(walk, counts[PART_TYPE_ROT_3D_CONST], &part);
    XAnimCalcTransKeys<Wide, true>(walk, counts[PART_TYPE_POS_8BIT_KEYS], ki);
    XAnimCalcTransKeys<Wide, false>(walk, counts[PART_TYPE_POS_16BIT_KEYS], ki);
    XAnimCalcTransConst(walk, counts[PART_TYPE_POS_CONST]);
    XAnimCalcTransNone(walk, counts[PART_TYPE_POS_NONE]);
}

// A "jumpcut" note at frame f + 1 holds the pose of frame f until the cut.
static void XAnimApplyJumpCut(const XAnimParts *parts, XAnimKeyInfo *ki)
{
    // With no string id for the note name there is nothing to compare with, and a note with name 0
    // would otherwise match.
    const unsigned int jumpcut = scr_const.jumpcut;
    if (!jumpcut)
        return;
    const float frames = static_cast<float>(parts->numframes);
    for (int i = 0; i < parts->notifyCount; ++i) {
        const XAnimNotify *note = &parts->notify[i];
        // With 30 frames and a note at time 0.5 the note is at frame 15, so frame 14 is the one
        // held: a fractional frame of 14.4 becomes 14.0. From frame 15 on the test no longer
        // matches and interpolation resumes.
        if (note->name == jumpcut && static_cast<int>(note->time * frames) - 1 == ki->frameIndex)
            ki->frameFloat = static_cast<float>(ki->frameIndex);
    }
}

static void XAnimCalcLeaf(const XAnimInfo *info, float weight, XAnimCalcContext *context, DObjAnimMat *mat)
{
    const XAnimParts *parts = info->u.parts;
    ASSERT(parts);
    ASSERT_MSG(info->animToModel, "(animToModelIndex)");
    // The string table entry is used as a byte block: the bit set of mapped bones, one byte with
    // the part count, then one object bone per part.
    const uint8_t *animToModel = reinterpret_cast<const uint8_t *>(SL_ConvertToString(info->animToModel));
    if (parts->bMarksDObj)
        context->markDObj = true;
    uint32_t mapBits[DOBJ_PART_BITS_WORDS];
    // The bits are copied out because the block is addressed as bytes and need not be aligned for
    // 32-bit reads.
    memcpy(mapBits, animToModel, sizeof(mapBits));
    // Recording the bones this leaf drives keeps XAnimFillBasePose from replacing them later.
    // Ignored bones are masked out because the leaf does not write them.
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
        context->calcPartBits[i] |= mapBits[i] & ~context->ignorePartBits[i];

    const float time = info->state.currentAnimTime;
    ASSERT_MSG(time >= 0.0f && (parts->bLoop ? time < 1.0f : time <= 1.0f), "time: %f, parts->bLoop: %d", time,
               parts->bLoop);
    // The cursors start from the beginning of the streams on each evaluation and live in this
    // local walk, so the shared parts are not changed.
    XAnimPartsWalk walk = {parts,
                           animToModel + XANIM_ANIM_TO_MODEL_BONES,
                           animToModel[DOBJ_PART_BITS_BYTES],
                           context->ignorePartBits,
                           weight,
                           mat,
                           {parts->dataByte, reinterpret_cast<const uint16_t *>(parts->dataShort), parts->dataInt,
                            parts->randomDataByte, parts->randomDataShort, parts->indices._2}};
    // The frame count decides the width of the frame tables: up to 255 frames fit in a byte.
    const bool wide = parts->numframes >= 256;
    // The end of the animation has no following key to move toward, so the last key is taken
    // directly. An animation without frames takes the same path.
    if (time == 1.0f || !parts->numframes) {
        // A looping animation has frames and never reaches its end.
        ASSERT_MSG(!parts->bLoop, "(!parts->bLoop)");
        if (wide)
            XAnimCalcParts<true>(&walk, nullptr);
        else
            XAnimCalcParts<false>(&walk, nullptr);
        return;
    }
    XAnimKeyInfo ki;
    ki.time = time;
    ki.frameFloat = static_cast<float>(parts->numframes) * time;
    ki.frameIndex = static_cast<int>(ki.frameFloat);
    // This must run before the keys are read, as it changes the fractional frame that the
    // interpolation uses. The whole frame stays the same.
    XAnimApplyJumpCut(parts, &ki);
    if (wide)
        XAnimCalcParts<true>(&walk, &ki);
    else
        XAnimCalcParts<false>(&walk, &ki);
}

// ---- merging ---------------------------------------------------------------------------------------

template <class F> static void XAnimForEachEvalBone(const DObj *obj, const XAnimCalcContext *context, F f)
{
    // The walk stops at numBones, so set bits above the object's bones do not reach the matrix
    // array.
    DObjPartBitsForEach(context->evalPartBits, 0, obj->numBones, f);
}

static void XAnimClearMats(const DObj *obj, const XAnimCalcContext *context, DObjAnimMat *mat)
{
    // Bones outside the evaluated set keep their contents; in the skeleton's own matrices they may
    // hold finished results.
    XAnimForEachEvalBone(obj, context, [&](int bone) { memset(&mat[bone], 0, sizeof(mat[bone])); });
}

// A rotation of length weight and the average translation times weight.
static void XAnimNormalizeAndWeight(const DObj *obj, const XAnimCalcContext *context, float weight, DObjAnimMat *mat)
{
    // Used when a nested node was blended in place: afterwards its matrices weigh in the parent's
    // sum as a single leaf of that weight would.
    XAnimForEachEvalBone(obj, context, [&](int bone) {
        DObjAnimMat *m = &mat[bone];
        XAnimNormalizeAndWeightSum(weight, m->quat, m->trans, &m->transWeight);
    });
}

// The top of the tree: the sums divided by the translation weight; the skeleton normalises the
// rotation.
static void XAnimDivideByWeight(const DObj *obj, const XAnimCalcContext *context, DObjAnimMat *mat)
{
    XAnimForEachEvalBone(obj, context, [&](int bone) {
        DObjAnimMat *m = &mat[bone];
        // Without translation weight there is nothing to divide by, and the bone keeps its sums.
        if (m->transWeight == 0.0f)
            return;
        // Weights 0.25 and 0.25 give a scale of 2, so the translation becomes a true average even
        // though the weights do not add up to 1. The weight total itself is left as summed.
        const float scale = 1.0f / m->transWeight;
        for (int i = 0; i < 4; ++i)
            m->quat[i] *= scale;
        for (int i = 0; i < 3; ++i)
            m->trans[i] *= scale;
    });
}

static void XAnimBlendInto(const DObj *obj, const XAnimCalcContext *context, const DObjAnimMat *from, float weight,
                           DObjAnimMat *mat)
{
    XAnimForEachEvalBone(obj, context, [&](int bone) {
        DObjAnimMat *m = &mat[bone];
        const DObjAnimMat *r = &from[bone];
        // The rotation is copied since the source is read-only and the sign may have to be turned
        // before adding.
        float q[4] = {r->quat[0], r->quat[1], r->quat[2], r->quat[3]};
        if (m->quat[0] * q[0] + m->quat[1] * q[1] + m->quat[2] * q[2] + m->quat[3] * q[3] < 0.0f) {
            for (int i = 0; i < 4; ++i)
                q[i] = -q[i];
        }
        // The source is brought to unit length first, so its inner weights do not affect how much
        // the node counts. A rotation too short to normalise adds nothing.
        const float s = XAnimQuatLengthSq(q);
        if (XAnimQuatHasLength(s)) {
            const float scale = weight * XAnimRSqrt(s);
            for (int i = 0; i < 4; ++i)
                m->quat[i] += scale * q[i];
        }
        if (r->transWeight != 0.0f) {
            // This averages and weights in one step: a sum of 6 with transWeight 2, blended at
            // weight 0.5, gets a scale of 0.25 and adds 1.5. The target gains the node's weight
            // and not the inner total.
            const float scale = weight / r->transWeight;
            for (int i = 0; i < 3; ++i)
                m->trans[i] += r->trans[i] * scale;
            m->transWeight += weight;
        }
    });
}

// M := M * a', a' a move from the identity toward the additive rotation by its length times the
// weight; the additive translation is added as it was summed.
static void XAnimApplyAdditive(const DObj *obj, const XAnimCalcContext *context, const DObjAnimMat *additive,
                               float weight, DObjAnimMat *mat)
{
    XAnimForEachEvalBone(obj, context, [&](int bone) {
        DObjAnimMat *m = &mat[bone];
        const DObjAnimMat *a = &additive[bone];
        // An additive that left no rotation has no direction to normalise, so the rotation step is
        // skipped; its translation is still added.
        const float s = XAnimQuatLengthSq(a->quat);
        if (XAnimQuatHasLength(s)) {
            const float length = std::sqrt(s);
            // The length carries the additive's own summed weight. With length 0.5 and node weight
            // 1, t is 0.5, and a' is half the unit rotation plus half the identity.
            const float t = length * weight;
            const float ax = t * (a->quat[0] / length);
            const float ay = t * (a->quat[1] / length);
            const float az = t * (a->quat[2] / length);
            const float aw = t * (a->quat[3] / length) + (1.0f - t);
            // The old components are copied because each new one needs all four of them.
            const float mx = m->quat[0];
            const float my = m->quat[1];
            const float mz = m->quat[2];
            const float mw = m->quat[3];
            m->quat[0] = ax * mw + aw * mx + my * az - mz * ay;
            m->quat[1] = ay * mw - az * mx + aw * my + mz * ax;
            m->quat[2] = ay * mx + az * mw - my * ax + aw * mz;
            m->quat[3] = aw * mw - ax * mx - my * ay - mz * az;
        }
        // transWeight stays unchanged, so the additive is an offset on top and does not take part
        // in the average.
        for (int i = 0; i < 3; ++i)
            m->trans[i] += weight * a->trans[i];
    });
}

// ---- the tree walk -------------------------------------------------------------------------------

static float XAnimInfoWeight(unsigned int infoIndex)
{
    return XAnimGetInfo(infoIndex)->state.weight;
}

static unsigned int XAnimNextWeighted(unsigned int infoIndex)
{
    // Index 0 ends the sibling list. Nodes with weight 0 are passed over here, so their whole
    // subtree is left out of the evaluation.
    while (infoIndex && XAnimInfoWeight(infoIndex) == 0.0f)
        infoIndex = XAnimGetInfo(infoIndex)->next;
    return infoIndex;
}

// A node's temporary area from the buffer; null, after the warning and the tree's dump, when the
// buffer is used up.
static DObjAnimMat *XAnimCarveArea(const DObj *obj, XAnimCalcContext *context, int *calcBufferIndex)
{
    // An area needs one matrix for each bone of the object, including bones not being evaluated,
    // because areas are addressed by bone number.
    if (*calcBufferIndex + obj->numBones > XANIM_CALC_BUFFER_MATS) {
        Com_PrintWarning(CON_CHANNEL_ANIM, "max calculation buffer exceeded\n");
        XAnimDisplay(obj, "");
        return nullptr;
    }
    // The index belongs to the caller's own frame and is passed down by value. Deeper calls
    // therefore carve behind this area, and returning from the caller frees it without further
    // work. With 50 bones the first area covers 0..49 and the next starts at 50.
    DObjAnimMat *area = &context->buffer[*calcBufferIndex];
    *calcBufferIndex += obj->numBones;
    return area;
}

// The additive siblings from first on, into their own area, then onto mat.
static void XAnimCalcAdditives(DObj *obj, unsigned int first, float weight, XAnimCalcContext *context,
                               int calcBufferIndex, DObjAnimMat *area, DObjAnimMat *mat)
{
    // An area already blended into mat can be used again. If a new one is needed and the buffer is
    // full, mat keeps its result without the additives.
    if (!area && !(area = XAnimCarveArea(obj, context, &calcBufferIndex)))
        return;
    bool clear = true;
    for (unsigned int info = first; info; info = XAnimGetInfo(info)->next) {
        // Additives close a node's children; anything after them plays no part.
        if (!XAnimIsInfoAdditive(XAnimGetInfo(info)) || XAnimInfoWeight(info) == 0.0f)
            continue;
        // The first additive clears the area and later ones add to it, so several additives are
        // summed before being applied once. Each uses its own weight; the node's weight comes in
        // when the sum is applied.
        XAnimCalc(obj, info, XAnimInfoWeight(info), clear, true, context, calcBufferIndex, area);
        clear = false;
    }
    if (!clear)
        XAnimApplyAdditive(obj, context, area, weight, mat);
}

static void XAnimCalcNode(DObj *obj, const XAnimInfo *node, float weight, bool bClear, bool bNormQuat,
                          XAnimCalcContext *context, int calcBufferIndex, DObjAnimMat *mat)
{
    // The first weighted child is held back until a second one turns up, because a lone child
    // needs no blend.
    const unsigned int base = XAnimNextWeighted(node->children);
    // With no ordinary child to build on, the node adds nothing. When the caller asked for a
    // clear, mat must still be zeroed, since later siblings add to it.
    if (!base || XAnimIsInfoAdditive(XAnimGetInfo(base))) {
        if (bClear)
            XAnimClearMats(obj, context, mat);
        return;
    }
    DObjAnimMat *area = nullptr;
    bool carved = false;
    unsigned int additive = 0;
    // The walk stops at the first weighted additive, which relies on additives coming last among
    // the children.
    for (unsigned int sibling = XAnimNextWeighted(XAnimGetInfo(base)->next); sibling;
         sibling = XAnimNextWeighted(XAnimGetInfo(sibling)->next)) {
        if (XAnimIsInfoAdditive(XAnimGetInfo(sibling))) {
            additive = sibling;
            break;
        }
        if (!area) {
            // When mat is to be cleared anyway, the children can be summed right in it. Otherwise
            // it already holds sums from the parent's other children, and mixing them would spoil
            // the normalisation, so a separate area is taken.
            if (bClear) {
                area = mat;
            } else {
                if (!(area = XAnimCarveArea(obj, context, &calcBufferIndex)))
                    return;
                carved = true;
            }
            // The base child is evaluated late, once the area is known, and clears it; the
            // siblings then add to it.
            XAnimCalc(obj, base, XAnimInfoWeight(base), true, true, context, calcBufferIndex, area);
        }
        XAnimCalc(obj, sibling, XAnimInfoWeight(sibling), false, true, context, calcBufferIndex, area);
    }
    // A lone child takes the node's weight in place of its own, as a relative weight means nothing
    // without others. Children weighted 0.2 and 0.6 under one node do count as 1 to 3.
    if (!area)
        XAnimCalc(obj, base, weight, bClear, bNormQuat, context, calcBufferIndex, mat);
    else if (!bNormQuat)
        XAnimDivideByWeight(obj, context, mat);
    else if (bClear)
        XAnimNormalizeAndWeight(obj, context, weight, mat);
    else
        XAnimBlendInto(obj, context, area, weight, mat);
    // The additives go on after the blend so they act on the finished pose. Just a carved area may
    // be handed over: when the children were summed in mat, area and mat are the same and clearing
    // it would erase the result.
    if (additive)
        XAnimCalcAdditives(obj, additive, weight, context, calcBufferIndex, carved ? area : nullptr, mat);
}

void XAnimCalc(DObj *obj, unsigned int infoIndex, float weight, bool bClear, bool bNormQuat, XAnimCalcContext *context,
               int calcBufferIndex, DObjAnimMat *mat)
{
    XAnimProfileEvent event("XAnimCalc");
    // Without normalising, the node divides mat in place, which would also scale sums already
    // there. That form therefore requires a cleared mat.
    ASSERT(bNormQuat || bClear);
    ASSERT(obj->tree);
    ASSERT(obj->tree->anims);
    const XAnimInfo *info = XAnimGetInfo(infoIndex);
    if (XAnimInfoIsLeaf(info)) {
        // The leaf decoder adds to what is there, so clearing has to come first.
        if (bClear)
            XAnimClearMats(obj, context, mat);
        XAnimCalcLeaf(info, weight, context, mat);
        return;
    }
    XAnimCalcNode(obj, info, weight, bClear, bNormQuat, context, calcBufferIndex, mat);
}

// ---- the skeleton entry ------------------------------------------------------------------------

// Blends of additive nodes whose rotations outgrow the float range leave bones that are no number;
// the first of an evaluation is reported.
static bool XAnimReportNaNBone(const DObjAnimMat *mat, int bone, int modelIndex, const XModel *model, bool *reported)
{
    if (!DObjAnimMatHasNaN(mat))
        return false;
    // One message per evaluation is enough, since a broken blend usually spoils many bones; the
    // return value still marks each such bone for the base pose.
    if (!*reported)
        Com_PrintError(CON_CHANNEL_ANIM, "model %d: '%s': bone %d is not a number\n", modelIndex, model->name, bone);
    *reported = true;
    return true;
}

// Requested bones that nothing animated: roots at the identity, other bones at their stored local
// rotation, with no translation.
static void XAnimFillBasePose(const DObj *obj, const uint32_t *calcPartBits, const uint32_t *animated,
                              DObjAnimMat *mat)
{
    bool reported = false;
    // Bones of the models lie one after another. With models of 20 and 15 bones, object bone 23 is
    // local bone 3 of the second model.
    int offset = 0;
    for (int i = 0; i < obj->numModels; ++i) {
        const XModel *model = obj->models[i];
        const int end = offset + model->numBones;
        // A set bit in calcPartBits means the bone was not requested, was done earlier, or was
        // driven by a leaf. A clear bit means it was requested and still has no pose, so it is
        // filled here.
        for (int bone = offset; bone < end; ++bone) {
            DObjAnimMat *m = &mat[bone];
            // An animated bone (not one left unrequested) holds what was written for it; one that is
            // no number is reported and takes the base pose.
            if (DObjPartBitsTest(calcPartBits, bone) &&
                (!DObjPartBitsTest(animated, bone) || !XAnimReportNaNBone(m, bone, i, model, &reported)))
                continue;
            const int local = bone - offset;
            if (local < model->numRootBones) {
                m->quat[0] = 0.0f;
                m->quat[1] = 0.0f;
                m->quat[2] = 0.0f;
                m->quat[3] = 1.0f;
            } else {
                // Roots have no stored rotation, so the table starts at the first other bone: with
                // 2 roots, local bone 5 uses entry 3.
                const int16_t *q = model->localQuats[local - model->numRootBones];
                for (int c = 0; c < 4; ++c)
                    m->quat[c] = q[c] * XANIM_QUAT_SCALE;
            }
            m->trans[0] = 0.0f;
            m->trans[1] = 0.0f;
            m->trans[2] = 0.0f;
            // The sums of a bone that was no number are replaced along with the weight, so nothing
            // of the failed blend remains.
            m->transWeight = 0.0f;
        }
        offset = end;
    }
}

// Bones written before the evaluation (claims, an earlier request) that are no number: the first
// is reported, each is put at the identity.
static void XAnimRepairWrittenBones(DObj *obj)
{
    DSkel *skel = &obj->skel;
    bool reported = false;
    // Just bones marked as written are checked. This has to run before the new request is added to
    // the set, because the matrices of newly requested bones hold no result yet.
    DObjPartBitsForEach(skel->partBits.anim, 0, obj->numBones, [&](int bone) {
        const float weight = DObjPartBitsTest(skel->partBits.skel, bone) ? 2.0f : 0.0f;
        if (!DObjAnimMatRepairNaN(&skel->mat[bone], weight))
            return;
        if (!reported)
            Com_PrintError(CON_CHANNEL_ANIM, "bone %d was no number before its evaluation\n", bone);
        reported = true;
    });
}

void XAnimEvalSkeleton(DObj *obj, const uint32_t *partBits)
{
    DSkel *skel = &obj->skel;
    ASSERT(skel->mat);
    XAnimCalcContext context;
    uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i) {
        // A bit stays clear just for bones that are requested and not yet written. With request 6
        // and written 2, the result has bit value 4 clear and the others set.
        context.calcPartBits[i] = ~partBits[i] | skel->partBits.anim[i];
        all &= context.calcPartBits[i];
    }
    // No bone is open, so the matrices and flags stay as they were.
    if (all == 0xFFFFFFFFu)
        return;
    XAnimRepairWrittenBones(obj);
    // The requested bones are marked before they are computed; calcPartBits was derived from the
    // old set above and still tells which ones are new.
    for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
        skel->partBits.anim[i] |= partBits[i];
    // The ignored set must stay fixed during the walk while calcPartBits grows with each leaf.
    // Sharing one set would make a second leaf skip the bones the first one drove, and nothing
    // would blend.
    memcpy(context.ignorePartBits, context.calcPartBits, sizeof(context.ignorePartBits));
    context.markDObj = false;
    const XAnimTree *tree = obj->tree;
    if (tree && tree->children) {
        // The bone of animation parts the object lacks.
        DObjPartBitsSet(context.ignorePartBits, XANIM_NO_BONE);
        // Clearing, blending and scaling work on this complement, so finished bones in the
        // skeleton's matrices are not touched.
        for (int i = 0; i < DOBJ_PART_BITS_WORDS; ++i)
            context.evalPartBits[i] = ~context.ignorePartBits[i];
        // The root writes straight into the skeleton with weight 1 and a clear. It is not
        // normalised here, because the skeleton does that later.
        XAnimCalc(obj, tree->children, 1.0f, true, false, &context, 0, skel->mat);
    }
    DObjSetFlags(obj, DOBJ_FLAG_MARKED, context.markDObj);
    // This runs without a tree as well; the open bones then all take the base pose.
    XAnimFillBasePose(obj, context.calcPartBits, skel->partBits.anim, skel->mat);
}

// ---- records from outside -------------------------------------------------------------------------

namespace {

// What a check may still take of each stream as the evaluation steps through it.
struct XAnimStreamCheck {
    const XAnimParts *parts;
    XAnimCursors c;
    // The remaining sizes count elements of the stream's own type, not bytes.
    int dataByte;
    int dataShort;
    int dataInt;
    int randomDataByte;
    int randomDataShort;
    int indices;
};

} // namespace

template <class T> static bool XAnimTake(const T **cursor, int *left, int count, const T **taken)
{
    // A failed take leaves the cursor and the remainder unchanged. With 5 elements left, taking 6
    // fails and taking 5 leaves 0.
    if (count > *left)
        return false;
    *taken = *cursor;
    *cursor += count;
    *left -= count;
    return true;
}

// Keys 0 .. n (n >= 1) at frames that rise strictly: every lookup then divides by a frame gap of
// at least 1.
template <class T> static bool XAnimKeyFramesRise(const T *idx, int n)
{
    // Equal frames are refused too, because XAnimKeyFrac would divide by their difference. Reading
    // idx[k + 1] needs n + 1 entries, which the callers take from the stream first.
    for (int k = 0; k < n; ++k) {
        if (idx[k] >= idx[k + 1])
            return false;
    }
    return true;
}

template <bool Wide> static bool XAnimCheckKeyTable(XAnimStreamCheck *k, int n)
{
    if (!Wide) {
        const uint8_t *idx;
        // A single key has one frame entry that must be present but has nothing to rise against.
        return XAnimTake(&k->c.dataByte, &k->dataByte, n + 1, &idx) && (!n || XAnimKeyFramesRise(idx, n));
    }
    const uint16_t *idx;
    if (n < XANIM_LONG_KEY_LIST)
        return XAnimTake(&k->c.dataShort, &k->dataShort, n + 1, &idx) && (!n || XAnimKeyFramesRise(idx, n));
    // The coarse table names the frames of keys 0, 256, 512 ... and of the last key.
    const int coarseCount = ((n - 1) >> 8) + 2;
    const uint16_t *coarse;
    // The order and sizes match XAnimReadKeyTable. No test for n = 0 is needed, as this branch
    // starts at XANIM_LONG_KEY_LIST.
    if (!XAnimTake(&k->c.dataShort, &k->dataShort, coarseCount, &coarse) ||
        !XAnimTake(&k->c.indices, &k->indices, n + 1, &idx) || !XAnimKeyFramesRise(idx, n))
        return false;
    // The coarse entries must equal the full table, or the block lookup would choose a block that
    // does not contain the frame and the inner search would end at a wrong key.
    for (int i = 0; i + 1 < coarseCount; ++i) {
        if (coarse[i] != idx[i * XANIM_COARSE_BLOCK])
            return false;
    }
    // The last entry closes the final block at key n, which need not be a multiple of 256. For n =
    // 600 the entries name keys 0, 256, 512 and 600.
    return coarse[coarseCount - 1] == idx[n];
}

static bool XAnimCheckFloats(XAnimStreamCheck *k, int count)
{
    const int32_t *words;
    if (!XAnimTake(&k->c.dataInt, &k->dataInt, count, &words))
        return false;
    // There is room for base and range together, so count must not exceed 6.
    float values[6];
    for (int i = 0; i < count; ++i)
        values[i] = std::bit_cast<float>(words[i]);
    return XFile_CoordsInRange(values, count);
}

template <bool Wide> static bool XAnimCheckParts(XAnimStreamCheck *k)
{
    const uint8_t *counts = k->parts->boneCount;
    const uint8_t *byte;
    const uint16_t *word;
    const int16_t *keys;
    // The checks follow the category order of XAnimCalcParts, because both walk the same streams.
    // Parts without rotation take no data and have no check here.
    for (const int n : {2, 4}) {
        const int category = n == 2 ? PART_TYPE_ROT_2D_KEYS : PART_TYPE_ROT_3D_KEYS;
        for (int i = 0; i < counts[category]; ++i) {
            // The order of the tests matters: word may be read just after its own take has
            // succeeded. It still points at the key count after the cursor has moved on.
            if (!XAnimTake(&k->c.dataShort, &k->dataShort, 1, &word) || !XAnimCheckKeyTable<Wide>(k, *word) ||
                !XAnimTake(&k->c.randomDataShort, &k->randomDataShort, (*word + 1) * n, &keys))
                return false;
        }
    }
    // Constant rotations have no inner structure, so both categories are taken as one run of 2 and
    // 4 values per part.
    if (!XAnimTake(&k->c.dataShort, &k->dataShort, counts[PART_TYPE_ROT_2D_CONST] * 2 + counts[PART_TYPE_ROT_3D_CONST] * 4,
                   &word))
        return false;
    for (const bool bytes : {true, false}) {
        for (int i = 0; i < counts[bytes ? PART_TYPE_POS_8BIT_KEYS : PART_TYPE_POS_16BIT_KEYS]; ++i) {
            if (!XAnimTake(&k->c.dataByte, &k->dataByte, 1, &byte) ||
                !XAnimTake(&k->c.dataShort, &k->dataShort, 1, &word) || !XAnimCheckKeyTable<Wide>(k, *word) ||
                !XAnimCheckFloats(k, 6))
                return false;
            // The key count was taken from dataShort before the frame table and gives the size of
            // the key data, three components per key.
            const int values = (*word + 1) * 3;
            if (bytes ? !XAnimTake(&k->c.randomDataByte, &k->randomDataByte, values, &byte)
                      : !XAnimTake(&k->c.randomDataShort, &k->randomDataShort, values, &keys))
                return false;
        }
    }
    for (int i = 0; i < counts[PART_TYPE_POS_CONST]; ++i) {
        if (!XAnimTake(&k->c.dataByte, &k->dataByte, 1, &byte) || !XAnimCheckFloats(k, 3))
            return false;
    }
    // Parts without translation hold one byte, their part number.
    return XAnimTake(&k->c.dataByte, &k->dataByte, counts[PART_TYPE_POS_NONE], &byte);
}

template <class Indices> static bool XAnimRootKeysRise(const Indices &indices, int lastKey, int numframes)
{
    // With lastKey 0 there is a single value and no frame table to look at. Root tables have no
    // coarse level at either width.
    return !lastKey || (numframes < 256 ? XAnimKeyFramesRise(indices._1, lastKey)
                                        : XAnimKeyFramesRise(indices._2, lastKey));
}

static bool XAnimRootDeltaHoldsTogether(const XAnimParts *parts)
{
    const XAnimRootDelta *delta = parts->rootDelta;
    // An animation without root movement is valid; the samplers then return the identity and zero.
    if (!delta)
        return true;
    if (const XAnimPartTrans *pos = delta->pos) {
        // The single value and the frame record share the union u, so lastKey must be tested
        // before either is read.
        if (!pos->lastKey) {
            if (!XFile_CoordsInRange(pos->u.single, 3))
                return false;
        } else if (!pos->u.frames.keys._1 || !XFile_CoordsInRange(pos->u.frames.base, 3) ||
                   !XFile_CoordsInRange(pos->u.frames.range, 3) ||
                   !XAnimRootKeysRise(pos->u.frames.indices, pos->lastKey, parts->numframes)) {
            return false;
        }
    }
    // A single rotation needs no further check, as it is stored in the record itself as whole
    // numbers.
    if (delta->rot2D && delta->rot2D->lastKey &&
        (!delta->rot2D->u.frames.keys ||
         !XAnimRootKeysRise(delta->rot2D->u.frames.indices, delta->rot2D->lastKey, parts->numframes)))
        return false;
    return !delta->rot3D || !delta->rot3D->lastKey ||
           (delta->rot3D->u.frames.keys &&
            XAnimRootKeysRise(delta->rot3D->u.frames.indices, delta->rot3D->lastKey, parts->numframes));
}

static bool XAnimTimingHoldsTogether(const XAnimParts *parts)
{
    // A looping animation wraps by its frames and its loop start, which lies before its end.
    if (parts->bLoop && !parts->numframes)
        return false;
    // The test is written as a negated range so that a value that is no number, for which
    // comparisons fail, is refused as well.
    if (!(parts->loopStartTime >= 0.0f && parts->loopStartTime < 1.0f))
        return false;
    if (!(parts->framerate >= 0.0f && parts->framerate <= XFILE_MAX_COORD) ||
        !(parts->frequency >= 0.0f && parts->frequency <= XFILE_MAX_COORD))
        return false;
    if (parts->notifyCount && !parts->notify)
        return false;
    for (int i = 0; i < parts->notifyCount; ++i) {
        // Note times are fractions of the animation, and both ends are allowed.
        if (!(parts->notify[i].time >= 0.0f && parts->notify[i].time <= 1.0f))
            return false;
    }
    return true;
}

bool XAnimPartsHoldTogether(const XAnimParts *parts)
{
    // An info's bone map has room for an object's bones, and each part is found by its name.
    const int partCount = parts->boneCount[PART_TYPE_ALL];
    // An animation without parts needs no names.
    if (partCount > DOBJ_MAX_PARTS || (partCount && !parts->partNames))
        return false;
    // Timing and root data do not use the part streams, so they are checked before the walk over
    // the streams begins.
    if (!XAnimTimingHoldsTogether(parts) || !XAnimRootDeltaHoldsTogether(parts))
        return false;
    // A stream without its data holds nothing, whatever its count says.
    XAnimStreamCheck k = {parts,
                          {parts->dataByte, reinterpret_cast<const uint16_t *>(parts->dataShort), parts->dataInt,
                           parts->randomDataByte, parts->randomDataShort, parts->indices._2},
                          parts->dataByte ? parts->dataByteCount : 0,
                          parts->dataShort ? parts->dataShortCount : 0,
                          parts->dataInt ? parts->dataIntCount : 0,
                          parts->randomDataByte ? parts->randomDataByteCount : 0,
                          parts->randomDataShort ? static_cast<int>(std::min<uint32_t>(parts->randomDataShortCount,
                                                                                        INT32_MAX))
                                                 : 0,
                          parts->indices._2 && parts->numframes >= 256
                              ? static_cast<int>(std::min<uint32_t>(parts->indexCount, INT32_MAX))
                              : 0};
    // The width rule must be the one XAnimCalcLeaf uses: 255 frames take byte tables and 256 take
    // 16-bit ones. Otherwise the check would measure a different layout from the one that is read.
    return parts->numframes >= 256 ? XAnimCheckParts<true>(&k) : XAnimCheckParts<false>(&k);
}

// ---- root motion -----------------------------------------------------------------------------------

// Record is XAnimDeltaPartQuat2 (N = 2) or XAnimDeltaPartQuat (N = 4); ki null takes the last key.
template <int N, class Record>
static void XAnimSampleRootRot(const Record *record, int numframes, const XAnimKeyInfo *ki, float *rot)
{
    for (int i = 0; i < N; ++i)
        rot[i] = 0.0f;
    // Without a rotation record the result is the identity in key units, with the last component
    // at full scale.
    if (!record) {
        rot[N - 1] = XANIM_QUAT_UNIT;
        return;
    }
    if (!record->lastKey) {
        for (int i = 0; i < N; ++i)
            rot[i] = record->u.single[i];
        return;
    }
    // n is both the number of intervals and the index of the last key, so the default pick suits
    // the end of the animation.
    const int n = record->lastKey;
    XAnimKeyPick pick = {n, n, 0.0f};
    if (ki) {
        if (numframes < 256)
            pick = XAnimPickKey(record->u.frames.indices._1, n, ki, ki->time);
        else
            pick = XAnimPickKey(record->u.frames.indices._2, n, ki, ki->time);
    }
    // Interpolated values stay in key units and are not brought to unit length, so callers must
    // not take them for a unit rotation.
    const int16_t *cur = record->u.frames.keys[pick.key];
    const int16_t *next = record->u.frames.keys[pick.next];
    for (int i = 0; i < N; ++i)
        rot[i] = XAnimLerp(cur[i], next[i], pick.frac);
}

static void XAnimSampleRootTrans(const XAnimPartTrans *trans, int numframes, const XAnimKeyInfo *ki, float *out)
{
    // No record, a single value and the end of the animation need no key search, and the function
    // for the last translation covers these cases.
    if (!trans || !trans->lastKey || !ki) {
        XAnimGetLastDeltaTrans(trans, out);
        return;
    }
    const int n = trans->lastKey;
    const XAnimPartTransFrames *frames = &trans->u.frames;
    const XAnimKeyPick pick = numframes < 256 ? XAnimPickKey(frames->indices._1, n, ki, ki->time)
                                              : XAnimPickKey(frames->indices._2, n, ki, ki->time);
    if (trans->bytePacked)
        XAnimTransFromKeys(frames->keys._1, pick, frames->base, frames->range, out);
    else
        XAnimTransFromKeys(frames->keys._2, pick, frames->base, frames->range, out);
    // The output has four floats, and the fourth is cleared on each path.
    out[3] = 0.0f;
}

// Samples rotation and translation at one time so that both use the same frame. N decides how many
// floats rot receives, while trans receives four.
template <int N, class Record>
static void XAnimSampleDelta(const XAnimParts *parts, const Record *record, float time, float *rot, float *trans)
{
    ASSERT_MSG(0.0f <= time && time <= 1.0f, "time not in [0.0f, 1.0f]\n\t%g not in [%g, %g]", time, 0.0f, 1.0f);
    const XAnimPartTrans *pos = parts->rootDelta ? parts->rootDelta->pos : nullptr;
    // Time 1 has no later key, and without frames there is no position to compute, so null asks
    // both samplers for their last key.
    if (time == 1.0f || !parts->numframes) {
        XAnimSampleRootRot<N>(record, parts->numframes, nullptr, rot);
        XAnimSampleRootTrans(pos, parts->numframes, nullptr, trans);
        return;
    }
    XAnimKeyInfo ki;
    ki.time = time;
    ki.frameFloat = static_cast<float>(parts->numframes) * time;
    ki.frameIndex = static_cast<int>(ki.frameFloat);
    XAnimSampleRootRot<N>(record, parts->numframes, &ki, rot);
    XAnimSampleRootTrans(pos, parts->numframes, &ki, trans);
}

// The caller provides two floats for rot and four for trans. A missing root record gives the
// identity and zero.
void XAnimSampleDelta2D(const XAnimParts *parts, float time, float *rot, float *trans)
{
    XAnimSampleDelta<2>(parts, parts->rootDelta ? parts->rootDelta->rot2D : nullptr, time, rot, trans);
}

// Same path as the flat form, but rot receives four floats from the record with full rotations.
void XAnimSampleDelta3D(const XAnimParts *parts, float time, float *rot, float *trans)
{
    XAnimSampleDelta<4>(parts, parts->rootDelta ? parts->rootDelta->rot3D : nullptr, time, rot, trans);
}

void XAnimGetLastDeltaTrans(const XAnimPartTrans *trans, float *out)
{
    out[3] = 0.0f;
    if (!trans) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    // The single value is stored as finished floats, so base and range are not applied.
    if (!trans->lastKey) {
        for (int i = 0; i < 3; ++i)
            out[i] = trans->u.single[i];
        return;
    }
    const XAnimPartTransFrames *frames = &trans->u.frames;
    // Using the last key as both ends with frac 0 lets the shared decoding apply base and range
    // without interpolating.
    const XAnimKeyPick last = {trans->lastKey, trans->lastKey, 0.0f};
    if (trans->bytePacked)
        XAnimTransFromKeys(frames->keys._1, last, frames->base, frames->range, out);
    else
        XAnimTransFromKeys(frames->keys._2, last, frames->base, frames->range, out);
}
