#pragma once
// Piecewise-linear curves over an element's normalized life (0 at birth, 1 at death), of one or
// more dimensions. They exist only while an effect definition is built: the conversion samples
// them into the definition's fixed tables.

// Keys of dimensionCount + 1 floats each: the time, then the values. Times rise strictly from
// 0 to 1.
struct FxCurve {
    int dimensionCount;
    int keyCount;
    const float *keys; // right after the record, in the same allocation
};

// A cursor over one curve; it keeps the segment found last, so that increasing times walk the
// curve once.
struct FxCurveIterator {
    const FxCurve *master;
    int currentKeyIndex;
};

// Copies the keys into a new curve on the permanent hunk. The caller guarantees that the first
// key time is 0 and the last 1.
FxCurve *FxCurve_AllocAndCreateWithKeys(const float *keyArray, int dimensionCount, int keyCount);

void FxCurveIterator_Create(FxCurveIterator *iterator, const FxCurve *curve);
void FxCurveIterator_Release(FxCurveIterator *iterator);
// Puts currentKeyIndex on the segment [currentKeyIndex, currentKeyIndex + 1] that holds time.
void FxCurveIterator_MoveToTime(FxCurveIterator *iterator, float time);

float FxCurve_LerpKeys(float time0, float value0, float time1, float value1, float time);
// The first value of the curve at time, times scale.
float FxCurve_Interpolate1d(const FxCurve *curve, float scale, float time);
// Every value of the curve at time into out (dimensionCount floats).
void FxCurve_InterpolateNd(const FxCurve *curve, float time, float *out);
// s0 + (s1 - s0) * (t - time0) / (time1 - time0) for each of count values.
void FxCurve_LerpSamples(const float *sample0, float time0, const float *sample1, float time1, float time,
                         int count, float *out);
