#pragma once
// The client's emblem layer helpers the editor uses, before the client's own emblem code: the
// empty layer, the layer an edit starts from and the recent-colour entry a reset leaves.
struct EmblemLayer;

// Empties a layer (icon -1).
void CL_EmblemClearLayer(EmblemLayer *layer);
// Removes the layer at the index and closes the gap; the last layer becomes empty.
void CL_EmblemDeleteLayer(EmblemLayer *layers, int index, int count);
// A recent colour back to opaque white.
void CL_EmblemResetColor(float *colour);
// The editor's start values: opaque white, centred, scale 1, no rotation, outline or flip; the
// icon stays.
void CL_EmblemResetLayer(EmblemLayer *layer);
