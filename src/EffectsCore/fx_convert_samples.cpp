/*
 * Turns an editor element's curves into tables of evenly spaced samples over normalised time 0 to
 * 1, one table for velocity and one for visual state. For each table a count call comes first and
 * weighs curve accuracy against a budget taken from the element's life span; the build call then
 * takes that count minus one as its intervals and writes one sample more than that. A single
 * routing by element type decides both which visual curves are weighed and which sample fields
 * they fill, so the two steps agree. Samples are built in ascending order because the running
 * totals of movement and rotation read the sample before.
 */
#include "EffectsCore/fx_convert_samples.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_curve.h"
#include "EffectsCore/fx_editor.h"
#include "EffectsCore/fx_effectdef.h"
#include "gfx_d3d/r_utils.h"
#include "universal/assertive.h"

namespace {

constexpr int kSampleIntervalsMax = 80;
constexpr int kMsecPerInterval = 100;
// Measured in raw curve units, since the error is taken before a graph's scale is applied: a large
// scale does not buy more samples.
constexpr float kSampleErrorStep = 0.02f;
constexpr int kDimsMax = 3;
// Worst case of FX_CollectVisualCurves: four colour and alpha curves plus two curves for each of
// the four other channels, 4 + 4 * 2 = 12.
constexpr int kVisualCurvesMax = 12;
constexpr float kDegreesToRadians = 0.017453292f;

// A curve read at time; a graph the file left out reads 0.
float FX_CurveAt(const FxCurve *curve, float time)
{
    return curve ? FxCurve_Interpolate1d(curve, 1.0f, time) : 0.0f;
}

// dims only sizes the zero fill for a null curve. For a real curve the dimension count stored in
// it decides how much is written, so it has to match the room in out.
void FX_CurveAtNd(const FxCurve *curve, int dims, float time, float *out)
{
    if (curve)
        FxCurve_InterpolateNd(curve, time, out);
    else
        std::fill(out, out + dims, 0.0f);
}

// The largest difference between the curve's keys and the polyline through its values at
// k / intervals; stops once it passes limit.
float FX_CurveSamplingError(const FxCurve *curve, int intervals, float limit)
{
    const int dims = curve->dimensionCount;
    // Sized for the largest table, so intervals may not exceed kSampleIntervalsMax and the curve
    // may not have more than kDimsMax dimensions.
    float resampled[(kSampleIntervalsMax + 1) * kDimsMax];
    FxCurveIterator iterator;
    FxCurveIterator_Create(&iterator, curve);
    // A key is stored as its time followed by dims values, hence the stride of dims + 1.
    const int keySize = dims + 1;
    for (int k = 0; k <= intervals; ++k) {
        const float time = static_cast<float>(k) / static_cast<float>(intervals);
        FxCurveIterator_MoveToTime(&iterator, time);
        const float *key = curve->keys + iterator.currentKeyIndex * keySize;
        const float *next = key + keySize;
        // Linear blend between the current key and its successor. It needs a key after the current
        // one even at time 1, and two different key times, or the division has no meaning.
        const float frac = (time - key[0]) / (next[0] - key[0]);
        for (int d = 0; d < dims; ++d)
            resampled[k * dims + d] = key[1 + d] + (next[1 + d] - key[1 + d]) * frac;
    }
    FxCurveIterator_Release(&iterator);

    float error = 0.0f;
    // Checking at the keys is enough: curve and polyline are both straight between their own break
    // points, so their gap peaks at one of these, and at the sample times it is zero. Keys 0, 1, 0
    // at times 0, 0.5, 1 give error 1 with one interval and 0 with two.
    for (int j = 0; j < curve->keyCount; ++j) {
        const float *key = curve->keys + j * keySize;
        // The clamp serves a key at time 1: with 4 intervals it would land in segment 4, but is
        // read as segment 3 with frac 1, which is the last sample. A key at 0.3 gives 1.2, so
        // segment 1 and frac 0.2.
        const int segment = std::min(static_cast<int>(key[0] * static_cast<float>(intervals)), intervals - 1);
        const float frac = key[0] * static_cast<float>(intervals) - static_cast<float>(segment);
        for (int d = 0; d < dims; ++d) {
            const float v0 = resampled[segment * dims + d];
            const float v1 = resampled[(segment + 1) * dims + d];
            error = std::max(error, std::fabs(key[1 + d] - (v0 + (v1 - v0) * frac)));
        }
        // The value returned here is just a lower bound of the real error, which suffices because
        // the caller rejects a count whose error is above the limit.
        if (error > limit)
            return error;
    }
    return error;
}

// One interval per 100 msec of the base life plus half its random part, at most 80. Base 1000 with
// amplitude 500 gives 1250 / 100 = 12; a life below 100 gives 0, which FX_ChooseSampleCount turns
// into two samples.
int FX_SampleBudget(const FxEditorElemDef *elem)
{
    const int budget = (elem->lifeSpanMsec.base + elem->lifeSpanMsec.amplitude / 2) / kMsecPerInterval;
    return std::min(budget, kSampleIntervalsMax);
}

bool FX_ChannelRandom(const FxEditorElemDef *elem, uint32_t flag)
{
    return (elem->editorFlags & flag) != 0;
}

// The first curve of a channel's graph and, with the channel's random flag, the second; the
// graph's scale and the flag.
struct FxChannelGraph {
    // Points at a pair of curves; the second is read only when random is set.
    const FxCurve *const *shape;
    float scale;
    bool random;
};

FxChannelGraph FX_ChannelGraph(const FxEditorElemDef *elem, FxChannel channel)
{
    switch (channel) {
    case FX_CHAN_SIZE_0:
        return {elem->sizeShape[0], elem->sizeScale[0], FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_SIZE_0)};
    case FX_CHAN_SIZE_1:
        return {elem->sizeShape[1], elem->sizeScale[1], FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_SIZE_1)};
    case FX_CHAN_SCALE:
        return {elem->scaleShape, elem->scaleScale, FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_SCALE)};
    case FX_CHAN_ROTATION:
        return {elem->rotationShape, elem->rotationScale,
                FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_ROTATION_DELTA)};
    // shape is null here, so callers must deal with FX_CHAN_NONE and FX_CHAN_RGBA themselves
    // before they index it.
    default:
        return {nullptr, 0.0f, false};
    }
}

// The curves of the routed channels, each channel once; false when no field is routed.
bool FX_CollectVisualCurves(const FxEditorElemDef *elem, const FxCurve **curves, int *count)
{
    const FxVisualRouting routing = FX_GetVisualRouting(elem);
    const FxChannel fields[] = {routing.color, routing.size0, routing.size1, routing.scale, routing.rotation};
    uint32_t seen = 0;
    *count = 0;
    for (FxChannel channel : fields) {
        // The bit mask keeps a channel that feeds two fields, such as FX_CHAN_SIZE_0 on a
        // uniformly scaled sprite, from being measured twice.
        if (channel == FX_CHAN_NONE || (seen & (1u << channel)))
            continue;
        seen |= 1u << channel;
        if (channel == FX_CHAN_RGBA) {
            curves[(*count)++] = elem->colorShape[0];
            curves[(*count)++] = elem->alphaShape[0];
            if (FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_COLOR))
                curves[(*count)++] = elem->colorShape[1];
            if (FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_ALPHA))
                curves[(*count)++] = elem->alphaShape[1];
            continue;
        }
        const FxChannelGraph graph = FX_ChannelGraph(elem, channel);
        curves[(*count)++] = graph.shape[0];
        if (graph.random)
            curves[(*count)++] = graph.shape[1];
    }
    ASSERT(*count <= kVisualCurvesMax);
    // Tests the routing and not the curves: a routed channel whose curves are all null still
    // yields true, and so a table of zeros.
    return seen != 0;
}

// One frame of the velocity samples: the graphs whose absolute flag matches the frame.
struct FxVelFrame {
    bool world;
    // Member pointer that lets one routine fill either half of the same sample.
    FxElemVelStateInFrame FxElemVelStateSample::*member;
    uint32_t movedFlag;
};

// A graph belongs to exactly one frame: world with its absolute flag set, local without it. The
// two passes therefore never count a graph twice.
bool FX_GraphInFrame(const FxEditorElemDef *elem, int graph, bool world)
{
    const uint32_t absFlag = graph ? FX_ED_FLAG_ABSOLUTE_VELOCITY_1 : FX_ED_FLAG_ABSOLUTE_VELOCITY_0;
    return ((elem->editorFlags & absFlag) != 0) == world;
}

float FX_LengthSquared(const float v[3])
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

uint32_t FX_BuildVelFrame(const FxEditorElemDef *elem, int intervals, const FxVelFrame &frame,
                          FxElemVelStateSample *samples)
{
    const bool graph0 = FX_GraphInFrame(elem, 0, frame.world);
    const bool graph1 = FX_GraphInFrame(elem, 1, frame.world);
    const bool random0 = FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_VELOCITY_0);
    const bool random1 = FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_VELOCITY_1);
    // Older files took graph 1's first curve off only when graph 0 was random in the frame.
    const bool subtract1 =
        FX_ChannelRandom(elem, FX_ED_FLAG_BACKCOMPAT_VELOCITY) ? graph0 && random0 : random1;

    float scale[2][3];
    float scaleSquared = 0.0f;
    for (int graph = 0; graph < 2; ++graph) {
        const bool inFrame = graph ? graph1 : graph0;
        for (int axis = 0; axis < 3; ++axis) {
            // Dividing by intervals makes the running total independent of the table size. With
            // velScale 100 and a curve constantly 1, 10 intervals give 0.01 per sample and a final
            // total of 0.1; 20 intervals give 0.005 and again 0.1.
            scale[graph][axis] = elem->velScale[graph][axis] / (static_cast<float>(intervals) * 1000.0f);
            if (inFrame)
                scaleSquared += scale[graph][axis] * scale[graph][axis];
        }
    }

    bool moved = false;
    for (int k = 0; k <= intervals; ++k) {
        const float time = static_cast<float>(k) / static_cast<float>(intervals);
        FxElemVelStateInFrame &state = samples[k].*frame.member;
        for (int axis = 0; axis < 3; ++axis) {
            const float first0 = FX_CurveAt(elem->velShape[0][axis][0], time) * scale[0][axis];
            const float second0 = FX_CurveAt(elem->velShape[0][axis][1], time) * scale[0][axis];
            const float first1 = FX_CurveAt(elem->velShape[1][axis][0], time) * scale[1][axis];
            const float second1 = FX_CurveAt(elem->velShape[1][axis][1], time) * scale[1][axis];
            float velocity = 0.0f;
            float amplitude = 0.0f;
            if (graph0) {
                velocity += first0;
                if (random0)
                    amplitude += second0 - first0;
            }
            if (graph1) {
                velocity += first1;
                if (random1)
                    amplitude += second1;
                // With scaled curve values 2 and 5 and graph 1 random, the amplitude is normally 5
                // - 2 = 3. Under the backward compatible flag it stays 5 unless graph 0 is random
                // in this frame, and when graph 0 is random but graph 1 is not, graph 1
                // contributes -2.
                if (subtract1)
                    amplitude -= first1;
            }
            state.velocity[axis] = velocity;
            state.velocityAmplitude[axis] = amplitude;
            if (k == 0) {
                state.totalDelta[axis] = 0.0f;
                state.totalDeltaAmplitude[axis] = 0.0f;
            } else {
                const FxElemVelStateInFrame &previous = samples[k - 1].*frame.member;
                // Trapezoid rule with a step of one interval, which relies on sample k - 1 being
                // finished.
                state.totalDelta[axis] = previous.totalDelta[axis] + (previous.velocity[axis] + velocity) * 0.5f;
                state.totalDeltaAmplitude[axis] =
                    previous.totalDeltaAmplitude[axis] + (previous.velocityAmplitude[axis] + amplitude) * 0.5f;
            }
        }
        // Compares squares, so the threshold is about a thousandth of the combined scale of this
        // frame's graphs. Each sample is tested, not just the last, so that a path which returns
        // to its start still counts as movement. With no graph in the frame both sides are 0 and
        // the flag stays off.
        const float limit = 1.0000001e-6f * scaleSquared;
        if (FX_LengthSquared(state.totalDelta) > limit || FX_LengthSquared(state.totalDeltaAmplitude) > limit)
            moved = true;
    }
    return moved ? frame.movedFlag : 0;
}

void FX_PackColor(const float rgb[3], float alpha, bool modulateByAlpha, uint8_t out[4])
{
    float rgba[4] = {rgb[0], rgb[1], rgb[2], alpha};
    // Moves the fade into the colour and leaves alpha full: rgb 1, 0.5, 0 with alpha 0.5 becomes
    // 0.5, 0.25, 0 with alpha 1.
    if (modulateByAlpha) {
        for (int i = 0; i < 3; ++i)
            rgba[i] *= alpha;
        rgba[3] = 1.0f;
    }
    const uint32_t packed = Byte4PackRgba(rgba);
    memcpy(out, &packed, 4);
}

void FX_SampleColor(const FxEditorElemDef *elem, bool routed, float time, FxElemVisStateSample *sample)
{
    if (!routed) {
        memset(sample->base.color, 0xFF, 4);
        memset(sample->amplitude.color, 0xFF, 4);
        return;
    }
    const bool modulate = FX_ChannelRandom(elem, FX_ED_FLAG_MODULATE_COLOR_BY_ALPHA);
    const int colorCurve = FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_COLOR) ? 1 : 0;
    const int alphaCurve = FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_ALPHA) ? 1 : 0;
    float rgb[3];
    FX_CurveAtNd(elem->colorShape[0], 3, time, rgb);
    FX_PackColor(rgb, FX_CurveAt(elem->alphaShape[0], time), modulate, sample->base.color);
    // Unlike the other amplitude fields, this one holds the second colour itself and not a
    // difference from base. Colour and alpha pick their second curve independently; a part that is
    // not random repeats its first curve, so with neither random both colours are equal.
    FX_CurveAtNd(elem->colorShape[colorCurve], 3, time, rgb);
    FX_PackColor(rgb, FX_CurveAt(elem->alphaShape[alphaCurve], time), modulate, sample->amplitude.color);
}

// base and amplitude of one size or scale field.
void FX_SampleScalar(const FxEditorElemDef *elem, FxChannel channel, float factor, float time, float *base,
                     float *amplitude)
{
    if (channel == FX_CHAN_NONE) {
        *base = 0.0f;
        *amplitude = 0.0f;
        return;
    }
    // The amplitude is the distance from the first curve to the second. Curve values 0.5 and 0.9
    // with scale 20 and factor 0.5 give base 5 and amplitude 9 - 5 = 4.
    const FxChannelGraph graph = FX_ChannelGraph(elem, channel);
    *base = FX_CurveAt(graph.shape[0], time) * graph.scale * factor;
    *amplitude = graph.random ? FX_CurveAt(graph.shape[1], time) * graph.scale * factor - *base : 0.0f;
}

} // namespace

int FX_ChooseSampleCount(const FxCurve *const *curves, int curveCount, int budget)
{
    // Two samples are the minimum, so the interval count is at least 1 and the builders can divide
    // by it.
    if (budget <= 0)
        return 2;
    ASSERT(budget <= kSampleIntervalsMax);
    budget = std::min(budget, kSampleIntervalsMax);
    float best = FLT_MAX;
    int chosen = 1;
    for (int intervals = 1; intervals <= budget; ++intervals) {
        float error = 0.0f;
        // Stops at the first curve that pushes the error past best, as this count can no longer
        // win.
        for (int i = 0; i < curveCount && error <= best; ++i) {
            if (curves[i])
                error = std::max(error, FX_CurveSamplingError(curves[i], intervals, best));
        }
        if (error < best) {
            chosen = intervals;
            // A larger table must beat the chosen one by more than the step to be worth its
            // samples. Errors 0.5, 0.49 and 0.3 for 1, 2 and 3 intervals choose 1, skip 2 because
            // 0.49 is not below 0.48, then choose 3. Once the chosen error is within the step,
            // best drops to 0 or less and the search ends; curves that are all null end it at one
            // interval.
            best = error - kSampleErrorStep;
            if (best <= 0.0f)
                break;
        }
    }
    return chosen + 1;
}

FxVisualRouting FX_GetVisualRouting(const FxEditorElemDef *elem)
{
    switch (elem->elemType) {
    case FX_ELEM_TYPE_SPRITE_BILLBOARD:
    case FX_ELEM_TYPE_SPRITE_ORIENTED:
    case FX_ELEM_TYPE_SPRITE_ROTATED:
    case FX_ELEM_TYPE_TAIL:
    case FX_ELEM_TYPE_LINE:
    case FX_ELEM_TYPE_TRAIL: {
        // Without a second size of its own, the element takes both size fields from graph 0,
        // random part included, so they stay equal.
        const bool ownSize1 = elem->elemType == FX_ELEM_TYPE_TAIL || elem->elemType == FX_ELEM_TYPE_LINE ||
                              (elem->flags & FX_ELEM_NON_UNIFORM_SCALE);
        return {FX_CHAN_RGBA, FX_CHAN_SIZE_0, ownSize1 ? FX_CHAN_SIZE_1 : FX_CHAN_SIZE_0, FX_CHAN_NONE,
                FX_CHAN_ROTATION};
    }
    case FX_ELEM_TYPE_CLOUD:
        return {FX_CHAN_RGBA, FX_CHAN_SIZE_0, FX_CHAN_SIZE_1, FX_CHAN_SCALE, FX_CHAN_NONE};
    case FX_ELEM_TYPE_MODEL:
    case FX_ELEM_TYPE_SOUND:
        return {FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_SCALE, FX_CHAN_NONE};
    case FX_ELEM_TYPE_OMNI_LIGHT:
        return {FX_CHAN_RGBA, FX_CHAN_SIZE_0, FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_NONE};
    case FX_ELEM_TYPE_SPOT_LIGHT:
    case FX_ELEM_TYPE_DECAL:
        return {FX_CHAN_RGBA, FX_CHAN_SIZE_0, FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_ROTATION};
    // Nothing routed makes FX_VisStateCount return 0.
    default:
        return {FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_NONE, FX_CHAN_NONE};
    }
}

// Local and world velocity share one table, so one count must suit both graphs on all axes. The
// second curves are weighed whatever the random flags say, which differs from the visual count.
int FX_VelStateCount(const FxEditorElemDef *elem)
{
    const FxCurve *curves[12];
    int count = 0;
    for (int graph = 0; graph < 2; ++graph) {
        for (int axis = 0; axis < 3; ++axis) {
            curves[count++] = elem->velShape[graph][axis][0];
            curves[count++] = elem->velShape[graph][axis][1];
        }
    }
    return FX_ChooseSampleCount(curves, count, FX_SampleBudget(elem));
}

// Returns 0 for an element without visual curves, otherwise at least 2. A count of 0 must not
// reach FX_BuildVisSamples, which needs at least one interval.
int FX_VisStateCount(const FxEditorElemDef *elem)
{
    const FxCurve *curves[kVisualCurvesMax];
    int count = 0;
    if (!FX_CollectVisualCurves(elem, curves, &count))
        return 0;
    return FX_ChooseSampleCount(curves, count, FX_SampleBudget(elem));
}

// The passes write separate halves of each sample, so their order is free; the result joins the
// flags of the frames that really move.
uint32_t FX_BuildVelSamples(const FxEditorElemDef *elem, int intervals, FxElemVelStateSample *samples)
{
    ASSERT(intervals > 0);
    const FxVelFrame local = {false, &FxElemVelStateSample::local, FX_ELEM_HAS_VELOCITY_GRAPH_LOCAL};
    const FxVelFrame world = {true, &FxElemVelStateSample::world, FX_ELEM_HAS_VELOCITY_GRAPH_WORLD};
    return FX_BuildVelFrame(elem, intervals, local, samples) | FX_BuildVelFrame(elem, intervals, world, samples);
}

void FX_BuildVisSamples(const FxEditorElemDef *elem, int intervals, FxElemVisStateSample *samples)
{
    ASSERT(intervals > 0);
    const FxVisualRouting routing = FX_GetVisualRouting(elem);
    const bool rotates = routing.rotation == FX_CHAN_ROTATION;
    // Takes degrees to radians and, like the velocity scale, divides by intervals so that the
    // rotation total does not depend on the table size.
    const float rotationUnit =
        elem->rotationScale * kDegreesToRadians / (static_cast<float>(intervals) * 1000.0f);
    const bool randomRotation = FX_ChannelRandom(elem, FX_ED_FLAG_USE_RANDOM_ROTATION_DELTA);
    for (int k = 0; k <= intervals; ++k) {
        const float time = static_cast<float>(k) / static_cast<float>(intervals);
        FxElemVisStateSample *sample = &samples[k];
        FX_SampleColor(elem, routing.color == FX_CHAN_RGBA, time, sample);

        float delta = 0.0f;
        float deltaAmplitude = 0.0f;
        if (rotates) {
            delta = FX_CurveAt(elem->rotationShape[0], time) * rotationUnit;
            if (randomRotation)
                deltaAmplitude = FX_CurveAt(elem->rotationShape[1], time) * rotationUnit - delta;
        }
        sample->base.rotationDelta = delta;
        sample->amplitude.rotationDelta = deltaAmplitude;
        if (k == 0) {
            sample->base.rotationTotal = 0.0f;
            sample->amplitude.rotationTotal = 0.0f;
        } else {
            const FxElemVisStateSample &previous = samples[k - 1];
            sample->base.rotationTotal =
                previous.base.rotationTotal + (previous.base.rotationDelta + delta) * 0.5f;
            sample->amplitude.rotationTotal =
                previous.amplitude.rotationTotal + (previous.amplitude.rotationDelta + deltaAmplitude) * 0.5f;
        }

        // Sizes are stored halved while scale is stored whole. A field that is not routed gets 0
        // for both base and amplitude.
        FX_SampleScalar(elem, routing.size0, 0.5f, time, &sample->base.size[0], &sample->amplitude.size[0]);
        FX_SampleScalar(elem, routing.size1, 0.5f, time, &sample->base.size[1], &sample->amplitude.size[1]);
        FX_SampleScalar(elem, routing.scale, 1.0f, time, &sample->base.scale, &sample->amplitude.scale);
    }
}
