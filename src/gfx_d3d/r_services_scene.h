#pragma once
// What the client's breakable glass asks of the renderer front end: intact panes as brush models.

struct Material;

// Adds a brush model to the scene with a material; a dedicated server draws no scene.
void R_AddBrushModelToSceneWithMaterial(int brushModel, const float origin[3], const float angles[3],
                                        const Material *material);
