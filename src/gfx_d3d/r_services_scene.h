#pragma once
// What the client's breakable glass asks of the renderer front end: intact panes as brush models.

struct GfxBrushModel;
struct GfxSurface;
struct Material;

// Adds a brush model to the scene with a material; a dedicated server draws no scene.
void R_AddBrushModelToSceneWithMaterial(int brushModel, const float origin[3], const float angles[3],
                                        const Material *material);

// The render world's brush model of that index; null without a loaded world or past its models.
GfxBrushModel *R_GetBrushModel(int index);
// How many brush models the loaded render world has (0 without one).
int R_GetBrushModelCount();
// The world surfaces of a brush model (at most those the world has from its first); their count.
int R_GetBrushModelSurfaces(const GfxBrushModel *model, GfxSurface **surfaces);
