#pragma once
// What the asset registry asks of the renderer. The dedicated server builds no GPU resources, so
// unloading them releases nothing; the render world record is the gfx_map pool's single record.
#include "database/db_assettypes.h"

extern GfxWorld s_world;

void Material_Unload(Material *material);
void Techset_Unload(MaterialTechniqueSet *techniqueSet);
void Image_Release(GfxImage *image);
void R_SetMaterialListChanged();
void R_RestoreRemoteScreenUpdates(int nesting);
bool R_IsRenderWorldInUse();
