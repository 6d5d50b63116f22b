#pragma once
// The emblem editor's layer defaults over the client's layer helpers: the layer an edit starts
// from and the empty layer and recent colour the editor shows (opaque white, scale 1).
struct EmblemLayer;

// Empties a layer (icon -1) with the editor's defaults.
void CL_EmblemClearLayer(EmblemLayer *layer);
// A recent colour back to opaque white.
void CL_EmblemResetColor(float *colour);
// The editor's start values: opaque white, centred, scale 1, no rotation, outline or flip; the
// icon stays.
void CL_EmblemResetLayer(EmblemLayer *layer);
