#pragma once
// What the hunk's file-data table asks of the animation and model system when a hunk clear
// drops loose-file data: the release of the three kinds that hold memory or script strings.
// Skeletons (kind 5) are released by the model system (xmodel.h).
#include "xanim/xmodel.h"

// File-data kind 2: animation parts whose buffers live in the script debug user hunk.
void XAnimFreeDebugParts(void *parts);
// File-data kind 7: an animation holding script-string references to its names and note names.
void XAnimFree(void *parts);

// How many releases of an animation kind (2 or 7) were made; the loaders that fill the table do
// not exist yet, so this is the only trace a release leaves.
int XAnim_LooseReleaseCount(int kind);
