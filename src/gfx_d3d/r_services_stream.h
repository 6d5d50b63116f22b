#pragma once
// What the config-string parser and the level-zone code ask of the renderer. The dedicated
// server has no render device: models are registered without render buffers and the UI
// renderers hold nothing.

#include "gfx_d3d/r_rendercmds.h"

struct XModel;

// The model of that name through the model precache with the renderer's hunk allocators.
XModel *R_RegisterModel(const char *name);

// The UI-in-texture renderer, and the extra camera of the level (none in the menus' zone).
void R_Ui3dInit(int width, int height, bool uiZoneLoaded, int flags);
void R_InitExtraCam(bool uiZoneLoaded);
