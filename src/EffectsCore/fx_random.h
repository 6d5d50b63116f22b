#pragma once
// The effect random table: every random property of an effect or element is read from it at the
// element's row (its seed) and the property's column (its key), so an element looks the same
// whenever and wherever it is evaluated.
#include <array>
#include <cstdint>

#include "EffectsCore/fx_effectdef.h"

enum : int {
    FX_RANDOM_TABLE_SIZE = 479, // rows
    FXRAND_COUNT = 30,          // keys
    FX_RANDOM_TABLE_ENTRIES = FX_RANDOM_TABLE_SIZE + FXRAND_COUNT - 1,
};

enum FxRandKey : int {
    FXRAND_VELOCITY_X = 0,
    FXRAND_VELOCITY_Y = 1,
    FXRAND_VELOCITY_Z = 2,
    FXRAND_ANGULAR_VELOCITY_PITCH = 3,
    FXRAND_ANGULAR_VELOCITY_YAW = 4,
    FXRAND_ANGULAR_VELOCITY_ROLL = 5,
    FXRAND_ORIGIN_X = 6,
    FXRAND_ORIGIN_Y = 7,
    FXRAND_ORIGIN_Z = 8,
    FXRAND_OFFSET_YAW = 9,
    FXRAND_OFFSET_HEIGHT = 10,
    FXRAND_OFFSET_RADIUS = 11,
    FXRAND_ANGLE_PITCH = 12,
    FXRAND_ANGLE_YAW = 13,
    FXRAND_ANGLE_ROLL = 14,
    FXRAND_GRAVITY = 15,
    FXRAND_ELASTICITY = 16,
    FXRAND_LIFE_SPAN = 17,
    FXRAND_SPAWN_DELAY = 18,
    FXRAND_SPAWN_COUNT = 19,
    FXRAND_EMIT_DIST = 20,
    FXRAND_VISUAL = 21,
    FXRAND_ATLAS_INDEX = 22,
    FXRAND_COLOR = 23,
    FXRAND_ROTATION = 24,
    FXRAND_ROTATION_DELTA = 25,
    FXRAND_SIZE_0 = 26,
    FXRAND_SIZE_1 = 27,
    FXRAND_SCALE = 28,
    FXRAND_CLOUD_DENSITY = 29,
};

// Entries 0..478 spread over [0, 1); entries 479..507 repeat 0..28, so that any row plus any key
// is an index without wrapping.
extern const std::array<float, FX_RANDOM_TABLE_ENTRIES> fx_randomTable;

float FX_RandomFloat(int row, int key);
float FX_RandomInRange(int row, int key, const FxFloatRange *range);
// The low 16 bits of the entry's bit pattern, 0..65535.
uint32_t FX_RandomU16(int row, int key);
// base + ((FX_RandomU16 * (amplitude + 1)) >> 16): a value in [base, base + amplitude].
int FX_RandomIntInRange(int row, int key, const FxIntRange *range);

// Visual-state fields a random value is taken from across two samples.
enum FxVisStateField : int {
    FX_VIS_FIELD_ROTATION_DELTA = 0,
    FX_VIS_FIELD_ROTATION_TOTAL = 1,
    FX_VIS_FIELD_SIZE_0 = 2,
    FX_VIS_FIELD_SIZE_1 = 3,
    FX_VIS_FIELD_SCALE = 4,
};

// One random value taken consistently across two neighbouring visual-state samples:
// (r * amplitude1 + base1) * weight1 + (r * amplitude0 + base0) * weight0 with the one r of the key.
float FX_RandomLerpSamples(int row, int key, const FxElemVisStateSample *sample0,
                           const FxElemVisStateSample *sample1, FxVisStateField component, float weight0,
                           float weight1);

// A unit direction from the yaw and height columns of the row.
void FX_RandomDir(int row, float out[3]);
