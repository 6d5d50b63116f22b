#pragma once
// The conversion of a parsed effect into its runtime definition: one self-contained block with
// the elements ordered looping, one-shot, emission, every curve sampled into small tables.

struct FxCurve;
struct FxEditorEffectDef;
struct FxEffectDef;

// Which curves feed a visual-state field.
enum FxChannel : int {
    FX_CHAN_RGBA = 0,
    FX_CHAN_SIZE_0 = 1,
    FX_CHAN_SIZE_1 = 2,
    FX_CHAN_SCALE = 3,
    FX_CHAN_ROTATION = 4,
    FX_CHAN_NONE = 6,
};

// The runtime definition in one block from alloc, or null (with the reason printed) when a
// segment is refused; nothing is allocated then.
FxEffectDef *FX_ConvertEffect(const FxEditorEffectDef *editorEffect, void *(*alloc)(int size));

// The number of evenly spaced samples (intervals + 1) that follow the curves closely enough,
// at most budget + 1; null curves read 0 everywhere.
int FX_ChooseSampleCount(const FxCurve *const *curves, int curveCount, int budget);
