#pragma once
// The world's sky model: a static model drawn around the viewer every frame, turned about the
// vertical axis by r_skyRotation.
struct XModel;

// Forgets the sky model (world load, before registration).
void R_ClearSkyModel();
// Registers the model by name and keeps it (null when it cannot be loaded).
void R_RegisterSkyModel(const char *name);
// Adds the kept model to the scene at the view origin; nothing without one.
void R_AddSkyModel(const float *viewOrigin);
const XModel *R_GetSkyModel();
