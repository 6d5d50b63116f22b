#pragma once
// What the client's breakable glass asks of the renderer's world: its brush models and their
// surfaces.

struct GfxBrushModel;
struct GfxSurface;
struct Material;

// The render world's brush model of that index; null without a loaded world or past its models.
GfxBrushModel *R_GetBrushModel(int index);
// How many brush models the loaded render world has (0 without one).
int R_GetBrushModelCount();
// The world surfaces of a brush model (at most those the world has from its first); their count.
int R_GetBrushModelSurfaces(const GfxBrushModel *model, GfxSurface **surfaces);
