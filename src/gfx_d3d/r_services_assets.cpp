#include "gfx_d3d/r_services_assets.h"

#include <atomic>

GfxWorld s_world;

static std::atomic<bool> s_materialListChanged;

void Material_Unload(Material *)
{
}

void Techset_Unload(MaterialTechniqueSet *)
{
}

void Image_Release(GfxImage *)
{
}

void R_SetMaterialListChanged()
{
    s_materialListChanged.store(true);
}

void R_RestoreRemoteScreenUpdates(int)
{
}

bool R_IsRenderWorldInUse()
{
    return false;
}
