#pragma once
// The renderer's asset registries as the loose-file enumeration walks them: materials,
// technique sets and images. The dedicated server creates none of them (`r_loadForRenderer`
// is off), so each walk finds nothing.
#include "database/db_registry.h"

// func(asset, userData) for each of the 4,736 material slots that holds a material.
void R_EnumMaterials(void (*func)(XAssetHeader, void *), void *userData);
// The same over the 2,048 technique-set slots.
void R_EnumTechniqueSets(void (*func)(XAssetHeader, void *), void *userData);
// The same over the 2,048 image slots, skipping the renderer's built-in images.
void R_EnumImages(void (*func)(XAssetHeader, void *), void *userData);
