#pragma once
// What the render world tests share: the default material that missing world materials copy,
// and giving back what a world load made.
#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_services_assets.h"

// Named copies of it stand in for missing world materials: a technique set of world vertex
// format 0.
struct WorldDefaultMaterial {
    MaterialTechniqueSet techSet{};
    Material material{};

    void Reset()
    {
        techSet = MaterialTechniqueSet{};
        techSet.name = "default";
        material = Material{};
        material.info.name = "$default";
        material.techniqueSet = &techSet;
    }
};

// The vertex buffers, the load globals, the world and the materials and images made on the
// load's hunk.
inline void WorldTest_Release()
{
    R_FreeWorldVertexBuffers();
    R_ClearLoadGlobals();
    s_world = GfxWorld{};
    rgp.world = nullptr;
    Material_ResetRegistry();
    Image_ResetRegistry();
}
