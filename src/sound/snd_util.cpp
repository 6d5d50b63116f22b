/*
 * Holds the stateless arithmetic of the sound system: name hashing, speaker layouts, panning,
 * curves, priorities and decibels. SND_Pan3d fills a one-input speaker map from positions, while
 * SND_SetSpeakerMapFromPan fills a map of one or two inputs from a preset. Both address cells
 * through SND_SpeakerMapIndex and clamp levels to [0, 1]. Angles are in radians, 0 straight ahead
 * and growing clockwise, which the layout table and the panners have to agree on.
 */
#include "sound/snd_util.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "qcommon/com_print.h"
#include "sound/snd_bank.h"
#include "universal/assertive.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
// Serves as the squared distance below which a sound has no direction, the slack in the pair
// panner's assert and the lowest volume turned into decibels.
constexpr float kEpsilon = 1.52879e-5f;
constexpr float kDeg315 = 5.497787f;
constexpr float kDeg45 = 0.7853982f;
constexpr float kDeg110 = 1.919862f;
constexpr float kDeg117 = 2.042035f;
constexpr float kDeg225 = 3.926991f;
constexpr float kDeg250 = 4.363323f;

// Bit n belongs to output channel n, which lets SND_Pan3d build the bit by shifting. OUTPUT_CENTER
// and OUTPUT_LFE are channel numbers, not bits.
enum : uint32_t {
    SPEAKER_FL = 0x1,
    SPEAKER_FR = 0x2,
    SPEAKER_FC = 0x4,
    SPEAKER_LFE = 0x8,
    SPEAKER_BL = 0x10,
    SPEAKER_BR = 0x20,
    SPEAKER_SL = 0x40,
    SPEAKER_SR = 0x80,
    OUTPUT_CENTER = 2,
    OUTPUT_LFE = 3,
};
} // namespace

// Positioned speakers must stay in clockwise order, because SND_PanSpeakerPair treats list
// neighbours as neighbours in the room. The stereo entry lists left before right, the order in
// which SND_PanStereo writes. LFE has no position and takes its level from the send alone.
static const SndSpeakerConfig s_speakerConfigs[SND_SPEAKER_CONFIG_COUNT] = {
    {"Stereo", 0x3, 2, 2, {{SPEAKER_FL, kDeg315}, {SPEAKER_FR, kDeg45}}},
    {"5.1", 0x3F, 6, 5,
     {{SPEAKER_FL, kDeg315}, {SPEAKER_FC, 0.0f}, {SPEAKER_FR, kDeg45}, {SPEAKER_BR, kDeg117}, {SPEAKER_BL, kDeg225}}},
    {"5.1 No Center 3D", 0x3F, 6, 4,
     {{SPEAKER_FL, kDeg315}, {SPEAKER_FR, kDeg45}, {SPEAKER_BR, kDeg117}, {SPEAKER_BL, kDeg225}}},
    {"7.1", 0xFF, 8, 6,
     {{SPEAKER_FL, kDeg315},
      {SPEAKER_FR, kDeg45},
      {SPEAKER_BR, kDeg110},
      {SPEAKER_SR, kDeg117},
      {SPEAKER_SL, kDeg225},
      {SPEAKER_BL, kDeg250}}},
};

uint32_t SND_HashName(const char *name)
{
    if (!name || !*name)
        return 0;
    uint32_t hash = 5381;
    for (const char *c = name; *c; ++c) {
        // Only 'A' to 'Z' change case; every byte adds as a signed 8-bit value.
        int8_t byte = static_cast<int8_t>(*c);
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<int8_t>(byte + ('a' - 'A'));
        // Unsigned arithmetic wraps modulo 2^32. "a" and "A" both give 5381 * 65599 + 97 =
        // 352988316; a byte of 0xFF adds -1.
        hash = hash * 65599u + static_cast<uint32_t>(static_cast<int32_t>(byte));
    }
    return hash ? hash : 1u;
}

uint32_t SND_GetSpeakerConfigCount()
{
    return SND_SPEAKER_CONFIG_COUNT;
}

const SndSpeakerConfig *SND_GetSpeakerConfig(uint32_t index)
{
    ASSERT((index < SND_SPEAKER_CONFIG_COUNT));
    // If execution goes on past the assert, a bad index gets the stereo layout.
    return &s_speakerConfigs[index < SND_SPEAKER_CONFIG_COUNT ? index : 0];
}

uint32_t SND_GetSpeakerCount(uint32_t index)
{
    return SND_GetSpeakerConfig(index)->speakerCount;
}

// Levels come from pan presets and alias data as well as from the panners: NaN and values out
// of range are brought into [0, 1] rather than trusted.
static float SND_Clamp01(float v)
{
    // The negated test catches NaN, which fails every ordered comparison; v < 0.0f would let it
    // through.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

static float SND_WrapAngle(float angle)
{
    // fmod keeps the sign, so -90 degrees needs a full turn added to become 270.
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < 0.0f)
        wrapped += kTwoPi;
    // Adding a full turn to a tiny negative angle can round to kTwoPi itself, which would fall
    // outside the half-open range.
    return wrapped >= kTwoPi ? 0.0f : wrapped;
}

void SND_ClearSpeakerMap(SndSpeakerMap *map)
{
    // The channel counts stay as they were; only the levels go to 0.
    memset(map->volumes, 0, sizeof(map->volumes));
}

uint32_t SND_SpeakerMapIndex(const SndSpeakerMap *map, uint32_t in, uint32_t out)
{
    ASSERT((in < map->inputChannelCount));
    ASSERT((out < map->outputChannelCount));
    // One row per input: with 6 outputs, input 1 and output 2 share cell 8. The output count must
    // therefore be set before a cell is written.
    const uint32_t index = in * map->outputChannelCount + out;
    ASSERT((index < SND_SPEAKER_MAP_VOLUMES));
    return index < SND_SPEAKER_MAP_VOLUMES ? index : 0;
}

float SND_GetSpeakerMapVolume(const SndSpeakerMap *map, uint32_t in, uint32_t out)
{
    const float volume = map->volumes[SND_SpeakerMapIndex(map, in, out)];
    ASSERT((volume >= 0.0f));
    ASSERT((volume <= 1.0f));
    return volume;
}

void SND_SetSpeakerMapVolume(SndSpeakerMap *map, uint32_t in, uint32_t out, float volume)
{
    ASSERT_MSG(((volume >= 0.0f && volume <= 1.0f)), "(volume) = %g", static_cast<double>(volume));
    // Unlike SND_SetPanVolume, this setter asserts on a level out of range before clamping it.
    map->volumes[SND_SpeakerMapIndex(map, in, out)] = SND_Clamp01(volume);
}

void SND_EqualPowerBlend(float t, float *a, float *b)
{
    const float clamped = SND_Clamp01(t);
    *a = SND_Clamp01(std::cos(clamped * kPi * 0.5f));
    *b = SND_Clamp01(std::sin(clamped * kPi * 0.5f));
}

void SND_PanStereo(float angle, float centerSend, float *left, float *right)
{
    // The sum is 0 for a sound at hard left, 90 degrees for one straight ahead and 180 at hard
    // right, so the blend runs from left to right.
    float angleFromRight = SND_WrapAngle(angle + kPi * 0.5f);
    // Folds the rear onto the front: a sound at 135 degrees becomes 225 here, then 135, the same
    // as one at 45.
    if (angleFromRight > kPi)
        angleFromRight = kTwoPi - angleFromRight;
    float l;
    float r;
    SND_EqualPowerBlend(angleFromRight / kPi, &l, &r);
    *left = SND_Clamp01(l + centerSend);
    *right = SND_Clamp01(r + centerSend);
}

static bool SND_AngleOnArc(float angle, float from, float to)
{
    // A start above the end means that the arc crosses 0: from 315 to 45 degrees both 350 and 10
    // lie on it. The end points belong to the arc.
    if (from <= to)
        return angle >= from && angle <= to;
    return angle >= from || angle <= to;
}

// Finds the neighbouring speakers around the direction and blends between those two, leaving the
// others at 0. The angles have to be ordered clockwise within one turn. At 22.5 degrees between a
// centre at 0 and a right speaker at 45, both get about 0.707.
void SND_PanSpeakerPair(uint32_t count, const float *angles, float angle, float *levels)
{
    for (uint32_t i = 0; i < count; ++i)
        levels[i] = 0.0f;
    const float wrapped = SND_WrapAngle(angle);
    uint32_t leftIndex = 0xFFFFFFFF;
    uint32_t rightIndex = 0xFFFFFFFF;
    for (uint32_t i = 0; i < count; ++i) {
        // The last speaker pairs with the first, which closes the circle.
        const uint32_t next = (i + 1) % count;
        if (SND_AngleOnArc(wrapped, angles[i], angles[next])) {
            leftIndex = i;
            rightIndex = next;
            break;
        }
    }
    ASSERT(((leftIndex != 0xFFFFFFFF)));
    ASSERT(((rightIndex != 0xFFFFFFFF)));
    if (leftIndex == 0xFFFFFFFF)
        return;
    // Wrapping handles the pair that straddles 0: 45 - 315 = -270 becomes a spread of 90 degrees.
    const float spread = SND_WrapAngle(angles[rightIndex] - angles[leftIndex]);
    const float sound = SND_WrapAngle(wrapped - angles[leftIndex]);
    ASSERT((spread - sound > -kEpsilon));
    SND_EqualPowerBlend(spread > 0.0f ? sound / spread : 0.0f, &levels[leftIndex], &levels[rightIndex]);
}

// Levels of the positioned speakers from the direction alone.
static void SND_DirectionalLevels(const SndSpeakerConfig *config, float angle, float centerSend, float *levels)
{
    if (config->positionedCount == 1) {
        levels[0] = 1.0f;
    } else if (config->positionedCount == 2) {
        // Two speakers have no centre channel, so the centre send is added to both sides here; in
        // the larger layouts SND_Pan3d gives it to the centre output.
        SND_PanStereo(angle, centerSend, &levels[0], &levels[1]);
    } else {
        float angles[SND_MAX_POSITIONED_SPEAKERS];
        for (uint32_t i = 0; i < config->positionedCount; ++i)
            angles[i] = config->positioned[i].angle;
        SND_PanSpeakerPair(config->positionedCount, angles, angle, levels);
    }
}

static float SND_PositionedLevel(const SndSpeakerConfig *config, const float *levels, uint32_t speakerBit)
{
    // Levels follow the order of the positioned list, not the output channels, so the speaker bit
    // is the link between the two. A speaker without a position gives 0.
    for (uint32_t i = 0; i < config->positionedCount; ++i) {
        if (config->positioned[i].mask == speakerBit)
            return levels[i];
    }
    return 0.0f;
}

// Works in the horizontal plane, so height has no influence. Directional levels are first blended
// towards an even spread for near sounds, then towards one common level by aliasOmni, and at last
// moved from list order to output channels.
void SND_Pan3d(const SndSpeakerConfig *config, const float position[3], const float forward[3],
               const float listener[3], float centerSend, float lfeSend, float aliasOmni, SndSpeakerMap *map)
{
    ASSERT((map));
    ASSERT((map->inputChannelCount == 1));
    ASSERT((map->outputChannelCount == config->speakerCount));
    centerSend = SND_Clamp01(centerSend);
    lfeSend = SND_Clamp01(lfeSend);
    aliasOmni = SND_Clamp01(aliasOmni);

    const float dx = position[0] - listener[0];
    const float dy = position[1] - listener[1];
    const float d2 = dx * dx + dy * dy;
    float levels[SND_MAX_POSITIONED_SPEAKERS] = {};
    float angle = 0.0f;
    float omni = 1.0f;
    // A position that is not finite gets no direction: it is heard omni.
    if (d2 > kEpsilon && std::isfinite(d2)) {
        // Both bearings are measured clockwise from the y axis, so their difference is the
        // direction relative to where the listener faces.
        angle = SND_WrapAngle(std::atan2(dx, dy) - std::atan2(forward[0], forward[1]));
        // Direction fades out within 10 units: at 4 units omni is 0.6, and from 10 units on it is
        // 0.
        omni = 1.0f - SND_Clamp01(std::sqrt(d2) * 0.1f);
    }
    // Counts the output channels, LFE included: with 6 of them the share is about 0.408.
    const float share = std::sqrt(1.0f / static_cast<float>(config->speakerCount));
    if (omni != 1.0f)
        SND_DirectionalLevels(config, angle, centerSend, levels);

    float sumOfSquares = 0.0f;
    for (uint32_t i = 0; i < config->positionedCount; ++i) {
        levels[i] = levels[i] * (1.0f - omni) + share * omni;
        sumOfSquares += levels[i] * levels[i];
    }
    // The root of the summed squares is the combined level of the positioned speakers. With
    // aliasOmni at 1 each of them gets this whole level, not a part of it.
    const float whole = SND_Clamp01(std::sqrt(sumOfSquares));
    for (uint32_t i = 0; i < config->positionedCount; ++i)
        levels[i] = levels[i] * (1.0f - aliasOmni) + whole * aliasOmni;

    for (uint32_t out = 0; out < config->speakerCount; ++out) {
        const uint32_t bit = 1u << out;
        float scale = (config->speakerMask & bit) ? SND_PositionedLevel(config, levels, bit) : 0.0f;
        // The centre keeps the louder of its panned level and the send, while LFE ignores the
        // position completely.
        if (out == OUTPUT_CENTER)
            scale = scale > centerSend ? scale : centerSend;
        else if (out == OUTPUT_LFE)
            scale = lfeSend;
        map->volumes[SND_SpeakerMapIndex(map, 0, out)] = SND_Clamp01(scale);
    }
}

static void SND_SetPanVolume(SndSpeakerMap *map, uint32_t in, uint32_t out, float volume)
{
    map->volumes[SND_SpeakerMapIndex(map, in, out)] = SND_Clamp01(volume);
}

// The back speakers of 6 outputs, or half of it on the back and side pairs of 8.
static void SND_SetBackPan(SndSpeakerMap *map, uint32_t leftIn, uint32_t rightIn, float left, float right)
{
    // For a mono source both input arguments are 0, so one input feeds the left and right sides.
    if (map->outputChannelCount == 6) {
        SND_SetPanVolume(map, leftIn, 4, left);
        SND_SetPanVolume(map, rightIn, 5, right);
        return;
    }
    for (uint32_t o : {4u, 6u})
        SND_SetPanVolume(map, leftIn, o, 0.5f * left);
    for (uint32_t o : {5u, 7u})
        SND_SetPanVolume(map, rightIn, o, 0.5f * right);
}

// The pan table for one input and two outputs and more; false for counts it does not list.
static bool SND_FillFromPan(SndSpeakerMap *map, const SndPan *pan)
{
    const float f = pan->front;
    const float b = pan->back;
    const float c = pan->center;
    const float e = pan->lfe;
    const float l = pan->left;
    const float r = pan->right;
    const uint32_t in = map->inputChannelCount;
    const uint32_t out = map->outputChannelCount;
    if (in == 1 && out == 1) {
        // Front and back are added and held at 1, so a pan with 0.8 in both gives 1.0.
        SND_SetPanVolume(map, 0, 0, SND_Clamp01(f + b));
    } else if (in == 1 && out == 2) {
        SND_SetPanVolume(map, 0, 0, l * SND_Clamp01(f + b));
        SND_SetPanVolume(map, 0, 1, r * SND_Clamp01(f + b));
    } else if (in == 1 && (out == 6 || out == 8)) {
        SND_SetPanVolume(map, 0, 0, f * l);
        SND_SetPanVolume(map, 0, 1, f * r);
        SND_SetPanVolume(map, 0, 2, c);
        SND_SetPanVolume(map, 0, 3, e);
        SND_SetBackPan(map, 0, 0, b * l, b * r);
    } else if (in == 2 && out == 1) {
        SND_SetPanVolume(map, 0, 0, l * f);
        SND_SetPanVolume(map, 1, 0, r * f);
    } else if (in == 2 && out == 2) {
        // Front and back are averaged here: both at 1 give the full left level, front alone gives
        // half.
        SND_SetPanVolume(map, 0, 0, l * (f + b) * 0.5f);
        SND_SetPanVolume(map, 1, 1, r * (f + b) * 0.5f);
    } else if (in == 2 && (out == 6 || out == 8)) {
        // Both inputs feed the centre, so each one is scaled down.
        const float centerShare = out == 6 ? 0.7f : 0.5f;
        SND_SetPanVolume(map, 0, 0, f * l);
        SND_SetPanVolume(map, 1, 1, f * r);
        SND_SetPanVolume(map, 0, 2, centerShare * c * l);
        SND_SetPanVolume(map, 1, 2, centerShare * c * r);
        SND_SetPanVolume(map, 0, 3, 0.5f * e * l);
        SND_SetPanVolume(map, 1, 3, 0.5f * e * r);
        SND_SetBackPan(map, 0, 1, b * l, b * r);
    } else {
        return false;
    }
    return true;
}

void SND_SetSpeakerMapFromPan(uint32_t inputChannelCount, uint32_t outputChannelCount, const SndPan *pan,
                              float centerSend, SndSpeakerMap *map)
{
    ASSERT((inputChannelCount != 0));
    ASSERT((outputChannelCount != 0));
    // Clearing first silences the cells the pan table does not write, and the counts must be set
    // before filling because they decide the cell layout. Unsupported counts leave a silent map.
    SND_ClearSpeakerMap(map);
    map->inputChannelCount = inputChannelCount;
    map->outputChannelCount = outputChannelCount;
    if (!SND_FillFromPan(map, pan)) {
        Com_PrintError(CON_CHANNEL_SOUND, "invalid channel count %d %d\n", static_cast<int>(inputChannelCount),
                       static_cast<int>(outputChannelCount));
        return;
    }
    if (outputChannelCount != 6 && outputChannelCount != 8)
        return;
    // 0.7071 is the square root of one half: two inputs sent at that level carry together the
    // power of one mono send.
    const float send = inputChannelCount == 1 ? SND_Clamp01(centerSend) : SND_Clamp01(centerSend * 0.70710677f);
    for (uint32_t in = 0; in < inputChannelCount; ++in) {
        const uint32_t index = SND_SpeakerMapIndex(map, in, OUTPUT_CENTER);
        // The send acts as a floor and does not lower a louder preset level.
        if (map->volumes[index] < send)
            map->volumes[index] = send;
    }
}

// Input 1 takes the value input 0 holds at `take` and the crossed pair becomes 0.
static void SND_SplitPair(SndSpeakerMap *map, uint32_t keep, uint32_t take)
{
    // The copy has to come before the zeroing below, or input 1 would receive 0.
    map->volumes[SND_SpeakerMapIndex(map, 1, take)] = map->volumes[SND_SpeakerMapIndex(map, 0, take)];
    map->volumes[SND_SpeakerMapIndex(map, 0, take)] = 0.0f;
    map->volumes[SND_SpeakerMapIndex(map, 1, keep)] = 0.0f;
}

void SND_SplitStereoMap(SndSpeakerMap *map)
{
    // Input 0 must already hold the levels of both sides, as input 1 is overwritten from it.
    // Centre and LFE stay unchanged.
    ASSERT((map->inputChannelCount == 2));
    if (map->inputChannelCount != 2)
        return;
    if (map->outputChannelCount > 1)
        SND_SplitPair(map, 0, 1);
    if (map->outputChannelCount > 5)
        SND_SplitPair(map, 5, 4);
    if (map->outputChannelCount == 8)
        SND_SplitPair(map, 6, 7);
}

// Interpolates linearly between neighbouring points and holds the end values outside them. Between
// (0, 1) and (0.5, 0.2), x = 0.25 gives 0.6. The points have to ascend in x.
float SND_EvalCurve(const SndCurve *curve, float x)
{
    ASSERT((curve));
    ASSERT((x >= 0.0f && x <= 1.0f));
    const float(*p)[2] = curve->points;
    if (x <= p[0][0])
        return p[0][1];
    if (x >= p[SND_CURVE_POINTS - 1][0])
        return p[SND_CURVE_POINTS - 1][1];
    for (int k = 1; k < SND_CURVE_POINTS; ++k) {
        if (p[k - 1][0] <= x && x <= p[k][0]) {
            const float span = p[k][0] - p[k - 1][0];
            // Two points at the same x form a step, which would otherwise divide by 0.
            if (span <= 0.0f)
                return p[k - 1][1];
            return p[k - 1][1] + (p[k][1] - p[k - 1][1]) * (x - p[k - 1][0]) / span;
        }
    }
    // With x strictly between the end points some segment has to contain it, so only a NaN in x or
    // in the points leads here.
    Com_PrintError(CON_CHANNEL_SOUND, "invalid curve data in curve '%s'\n", curve->name);
    return 0.0f;
}

float SND_EvalDistanceCurves(const SndCurve *nearCurve, const SndCurve *farCurve, float minDistance,
                             float maxDistance, float distance)
{
    // For distances of 0 or more this test also proves minDistance positive, so the division is
    // defined. With 100 and 500 as limits, 50 reads the near curve at 0.5 and 300 the far curve at
    // 0.5.
    if (minDistance > distance)
        return SND_EvalCurve(nearCurve, SND_Clamp01(distance / minDistance));
    // Alias data may give equal distances: the far curve is then at its end.
    const float range = maxDistance - minDistance;
    const float t = range > 0.0f ? SND_Clamp01((distance - minDistance) / range) : 1.0f;
    return SND_EvalCurve(farCurve, t);
}

float SND_AliasPriorityForVolume(const SndAlias *alias, float volume)
{
    const float minThreshold = static_cast<float>(alias->priorityThresholdMin) / 255.0f;
    const float maxThreshold = static_cast<float>(alias->priorityThresholdMax) / 255.0f;
    const float minPriority = static_cast<float>(alias->minPriority);
    const float maxPriority = static_cast<float>(alias->maxPriority);
    volume = SND_Clamp01(volume);
    if (volume <= minThreshold)
        return minPriority;
    if (volume >= maxThreshold)
        return maxPriority;
    // The early returns leave only volumes strictly between the thresholds, so the divisor is
    // positive. Thresholds 51 and 204 are 0.2 and 0.8; a volume of 0.5 then lands halfway between
    // the two priorities.
    const float t = (volume - minThreshold) / (maxThreshold - minThreshold);
    return (1.0f - t) * minPriority + t * maxPriority;
}

void SND_NearestPointOnSegment(const float point[3], const float a[3], const float b[3], float nearPoint[3])
{
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float lengthSq = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    float t = 0.0f;
    // A segment shorter than one unit counts as the point a, which avoids dividing by almost
    // nothing.
    if (lengthSq >= 1.0f) {
        t = ((point[0] - a[0]) * ab[0] + (point[1] - a[1]) * ab[1] + (point[2] - a[2]) * ab[2]) / lengthSq;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    // Taking b itself at t = 1 avoids the rounding error of a + (b - a).
    for (int i = 0; i < 3; ++i)
        nearPoint[i] = t == 1.0f ? b[i] : a[i] + t * ab[i];
}

float SND_VolumeToDbOffset(float volume)
{
    // The floor keeps log10 away from 0 and negative input; it lies near -96 dB, so silence falls
    // under the cut below.
    const float x = volume > kEpsilon ? volume : kEpsilon;
    const float db = 20.0f * std::log10(x);
    // Full volume gives 100 and 0.1 gives 80. At -95 dB and below the result drops straight to 0,
    // so nothing above 0 and up to 5 is returned.
    return db <= -95.0f ? 0.0f : db + 100.0f;
}

const char *SND_GetAliasListName(const SndAliasList *aliasList)
{
    return aliasList->name;
}

SndAliasId SND_AliasRefId(const void *ref)
{
    uint32_t words[2];
    // Needs 8 readable bytes at ref and returns the second 32-bit word; copying avoids alignment
    // and aliasing trouble.
    memcpy(words, ref, sizeof(words));
    return words[1];
}
