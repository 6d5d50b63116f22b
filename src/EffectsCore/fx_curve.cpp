/*
 * Stores and evaluates piecewise-linear keyed curves. A curve is built from a flat float array,
 * its keys copied behind the record. To read a value, a short-lived cursor finds the segment that
 * holds the time, and the segment's two keys are blended, either for the first value alone or for
 * all dimensions. A curve of a single key skips the search and yields its stored values.
 */
#include "EffectsCore/fx_curve.h"

#include <cstring>

#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"

FxCurve *FxCurve_AllocAndCreateWithKeys(const float *keyArray, int dimensionCount, int keyCount)
{
    ASSERT(dimensionCount > 0);
    ASSERT(keyCount > 0);
    // Each key is its time followed by its values: 4 keys of 3 dimensions take 16 floats, 64 bytes
    // after the record.
    const int valueCount = (dimensionCount + 1) * keyCount;
    const int size = static_cast<int>(sizeof(FxCurve)) + valueCount * static_cast<int>(sizeof(float));
    auto *curve = static_cast<FxCurve *>(Hunk_AllocAlign(size, 4, "FxCurve_AllocAndCreateWithKeys", TRACK_FX));
    float *keys = reinterpret_cast<float *>(curve + 1);
    std::memcpy(keys, keyArray, static_cast<size_t>(valueCount) * sizeof(float));
    curve->dimensionCount = dimensionCount;
    curve->keyCount = keyCount;
    curve->keys = keys;
    return curve;
}

void FxCurveIterator_Create(FxCurveIterator *iterator, const FxCurve *curve)
{
    ASSERT(curve);
    ASSERT(curve && curve->keyCount > 0);
    ASSERT(curve && curve->dimensionCount > 0);
    iterator->master = curve;
    iterator->currentKeyIndex = 0;
}

void FxCurveIterator_Release(FxCurveIterator *iterator)
{
    ASSERT(iterator->master);
    iterator->master = nullptr;
}

void FxCurveIterator_MoveToTime(FxCurveIterator *iterator, float time)
{
    ASSERT(time >= 0.0f && time <= 1.0f);
    const FxCurve *curve = iterator->master;
    const int keySize = curve->dimensionCount + 1;
    // A cursor on no valid segment, or one already past time, starts over from the first key,
    // since the loop below only moves forward. With keys at 0, 0.5 and 1, time 0.7 ends at index
    // 1, while time 0.5 stays at index 0, whose far end has the same value.
    if (iterator->currentKeyIndex < 0 || iterator->currentKeyIndex >= curve->keyCount - 1 ||
        time < curve->keys[iterator->currentKeyIndex * keySize])
        iterator->currentKeyIndex = 0;
    // The last segment holds time 1 and anything past it.
    while (iterator->currentKeyIndex < curve->keyCount - 2 &&
           time > curve->keys[(iterator->currentKeyIndex + 1) * keySize])
        ++iterator->currentKeyIndex;
}

float FxCurve_LerpKeys(float time0, float value0, float time1, float value1, float time)
{
    ASSERT(time0 <= time && time <= time1);
    ASSERT(time0 != time1);
    // Two keys at one time span nothing, and the division below would be by zero.
    if (time1 == time0)
        return value0;
    return value0 + (value1 - value0) * (time - time0) / (time1 - time0);
}

// The segment of the curve at time: its two keys.
static const float *FxCurve_SegmentAt(const FxCurve *curve, float time)
{
    FxCurveIterator iterator;
    FxCurveIterator_Create(&iterator, curve);
    FxCurveIterator_MoveToTime(&iterator, time);
    const int index = iterator.currentKeyIndex;
    ASSERT(index < curve->keyCount - 1);
    FxCurveIterator_Release(&iterator);
    return curve->keys + index * (curve->dimensionCount + 1);
}

float FxCurve_Interpolate1d(const FxCurve *curve, float scale, float time)
{
    // A lone key has no segment to blend; keys[0] is its time and keys[1] its first value.
    if (curve->keyCount < 2)
        return curve->keys[1] * scale;
    const float *key = FxCurve_SegmentAt(curve, time);
    const float *next = key + curve->dimensionCount + 1;
    return FxCurve_LerpKeys(key[0], key[1], next[0], next[1], time) * scale;
}

void FxCurve_InterpolateNd(const FxCurve *curve, float time, float *out)
{
    if (curve->keyCount < 2) {
        std::memcpy(out, curve->keys + 1, static_cast<size_t>(curve->dimensionCount) * sizeof(float));
        return;
    }
    const float *key = FxCurve_SegmentAt(curve, time);
    const float *next = key + curve->dimensionCount + 1;
    FxCurve_LerpSamples(key + 1, key[0], next + 1, next[0], time, curve->dimensionCount, out);
}

void FxCurve_LerpSamples(const float *sample0, float time0, const float *sample1, float time1, float time,
                         int count, float *out)
{
    ASSERT(count > 0);
    ASSERT(time0 < time1);
    ASSERT(time0 <= time && time <= time1);
    const float frac = time1 != time0 ? (time - time0) / (time1 - time0) : 0.0f;
    for (int i = 0; i < count; ++i)
        out[i] = sample0[i] + (sample1[i] - sample0[i]) * frac;
}
