/*
 * Turns a seed and a property key into repeatable pseudo-random floats, integers and directions by
 * table lookup, with no generator state changing at run time. The functions here share one
 * range-checked lookup that adds seed and key to form the index, then reshape the entry it
 * returns. Nothing is written after the table is built, so the order of calls has no effect on the
 * results.
 */
#include "EffectsCore/fx_random.h"

#include <bit>
#include <cmath>
#include <iterator>

#include "universal/assertive.h"
#include "universal/memtrack.h"

namespace {

constexpr float kLeadingEntries[] = {0.4300513f, 0.5858659f, 0.1401568f, 0.3638894f, 0.8776705f};

// The entries after the leading five come from a fixed linear congruential sequence scaled into
// [0.0037, 0.9989]; the table is the same in every build and every run.
constexpr std::array<float, FX_RANDOM_TABLE_ENTRIES> FX_BuildRandomTable()
{
    std::array<float, FX_RANDOM_TABLE_ENTRIES> table{};
    uint32_t state = 0x2545F491u;
    for (int i = 0; i < FX_RANDOM_TABLE_SIZE; ++i) {
        // The state is not stepped for these five, so entry 5 takes the first generated value.
        if (i < static_cast<int>(std::size(kLeadingEntries))) {
            table[i] = kLeadingEntries[i];
            continue;
        }
        state = state * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly, so unit stays in [0, 1) and
        // cannot round up to 1.
        const float unit = static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
        table[i] = 0.0037f + unit * (0.9989f - 0.0037f);
    }
    // Row 478 with key 3 reads index 481, the copy of entry 2.
    for (int i = FX_RANDOM_TABLE_SIZE; i < FX_RANDOM_TABLE_ENTRIES; ++i)
        table[i] = table[i - FX_RANDOM_TABLE_SIZE];
    return table;
}

} // namespace

const std::array<float, FX_RANDOM_TABLE_ENTRIES> fx_randomTable = FX_BuildRandomTable();

void TRACK_fx_random()
{
    track_static_alloc(const_cast<float *>(fx_randomTable.data()), sizeof(fx_randomTable), "fx_randomTable",
                       TRACK_FX);
}

static float FX_RandomEntry(int row, int key)
{
    const int index = row + key;
    ASSERT_MSG(row >= 0 && key >= 0 && index < FX_RANDOM_TABLE_ENTRIES,
               "seed + key doesn't index FX_RANDOM_TABLE_SIZE + FXRAND_COUNT - 1\n\t%i not in [0, %i)", index,
               FX_RANDOM_TABLE_ENTRIES);
    // Only the sum is bounded above, not the row by itself. A bad index yields 0 if execution goes
    // on past the assert.
    if (row < 0 || key < 0 || index >= FX_RANDOM_TABLE_ENTRIES)
        return 0.0f;
    return fx_randomTable[index];
}

float FX_RandomFloat(int row, int key)
{
    return FX_RandomEntry(row, key);
}

float FX_RandomInRange(int row, int key, const FxFloatRange *range)
{
    return range->base + range->amplitude * FX_RandomFloat(row, key);
}

uint32_t FX_RandomU16(int row, int key)
{
    return std::bit_cast<uint32_t>(FX_RandomEntry(row, key)) & 0xFFFFu;
}

// The + 1 makes the upper end reachable: with base 2 and amplitude 3, a draw of 32768 gives 32768
// * 4 >> 16 = 2, so 4, and the top draw of 65535 gives 3, so 5.
int FX_RandomIntInRange(int row, int key, const FxIntRange *range)
{
    // 64 bits: an amplitude near the integer limit must not wrap the product.
    const int64_t scaled = static_cast<int64_t>(FX_RandomU16(row, key)) * (static_cast<int64_t>(range->amplitude) + 1);
    return static_cast<int>(range->base + (scaled >> 16));
}

static float FX_VisStateFloat(const FxElemVisualState &state, FxVisStateField field)
{
    switch (field) {
    case FX_VIS_FIELD_ROTATION_DELTA:
        return state.rotationDelta;
    case FX_VIS_FIELD_ROTATION_TOTAL:
        return state.rotationTotal;
    case FX_VIS_FIELD_SIZE_0:
        return state.size[0];
    case FX_VIS_FIELD_SIZE_1:
        return state.size[1];
    case FX_VIS_FIELD_SCALE:
        return state.scale;
    }
    ASSERT(!"unknown visual-state field");
    return 0.0f;
}

float FX_RandomLerpSamples(int row, int key, const FxElemVisStateSample *sample0,
                           const FxElemVisStateSample *sample1, FxVisStateField component, float weight0,
                           float weight1)
{
    // One r serves both samples, so a sample shared by two neighbouring intervals has the same
    // value in each. The weights are used as given, not normalised.
    const float r = FX_RandomFloat(row, key);
    const float value1 = r * FX_VisStateFloat(sample1->amplitude, component) + FX_VisStateFloat(sample1->base, component);
    const float value0 = r * FX_VisStateFloat(sample0->amplitude, component) + FX_VisStateFloat(sample0->base, component);
    return value1 * weight1 + value0 * weight0;
}

void FX_RandomDir(int row, float out[3])
{
    // Even spreads of height and yaw give an even spread over the sphere. An entry of 0.8 gives
    // height 0.6, and the circle at that height has radius 0.8.
    const float height = FX_RandomFloat(row, FXRAND_OFFSET_HEIGHT) * 2.0f - 1.0f;
    ASSERT(height >= -1.0f && height <= 1.0f);
    const float yaw = FX_RandomFloat(row, FXRAND_OFFSET_YAW) * 6.2831855f;
    const float radius = std::sqrt(1.0f - height * height);
    out[0] = std::cos(yaw) * radius;
    out[1] = std::sin(yaw) * radius;
    out[2] = height;
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    ASSERT(std::fabs(length - 1.0f) <= 0.002f);
}
