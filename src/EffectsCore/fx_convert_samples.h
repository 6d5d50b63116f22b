#pragma once
// The sampled tables of one element: how many evenly spaced samples its curves need, and the
// velocity and visual-state samples themselves.
#include <cstdint>

#include "EffectsCore/fx_convert.h"

struct FxEditorElemDef;
struct FxElemVelStateSample;
struct FxElemVisStateSample;

// The channel each visual-state field samples, by element type.
struct FxVisualRouting {
    FxChannel color;
    FxChannel size0;
    FxChannel size1;
    FxChannel scale;
    FxChannel rotation;
};

FxVisualRouting FX_GetVisualRouting(const FxEditorElemDef *elem);

// Velocity states (at least 2) and visual states (0 when no field is routed to a channel).
int FX_VelStateCount(const FxEditorElemDef *elem);
int FX_VisStateCount(const FxEditorElemDef *elem);

// intervals + 1 samples of the local frame, then the world frame; returns the flags of the
// frames whose velocity moves the element measurably.
uint32_t FX_BuildVelSamples(const FxEditorElemDef *elem, int intervals, FxElemVelStateSample *samples);
// intervals + 1 visual-state samples, intervals at least 1.
void FX_BuildVisSamples(const FxEditorElemDef *elem, int intervals, FxElemVisStateSample *samples);
