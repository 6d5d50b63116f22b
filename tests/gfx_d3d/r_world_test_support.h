#pragma once
// What the render world tests share: the default material that missing world materials copy,
// and giving back what a world load made.
#include <vector>

#include "gfx_d3d/r_bsp_load_obj.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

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

// A world load moves the light-tweak dvars (and their reset values) to the map's sun; this puts
// them and the sun-shadow dvars the tweaks touch back as they were.
class LightTweakDvarsGuard {
public:
    LightTweakDvarsGuard()
        : m_dvars{r_lightTweakAmbient,         r_lightTweakSunLight,     r_lightTweakAmbientColor, r_lightTweakSunColor,
                  r_lightTweakSunDiffuseColor, r_lightTweakSunDirection, sm_sunSampleSizeNear,     sm_enable}
    {
        for (const dvar_t *dvar : m_dvars)
            m_saved.push_back(dvar ? *dvar : dvar_t{});
    }
    ~LightTweakDvarsGuard()
    {
        for (size_t i = 0; i < m_dvars.size(); ++i) {
            auto *dvar = const_cast<dvar_t *>(m_dvars[i]);
            if (!dvar)
                continue;
            dvar->current = m_saved[i].current;
            dvar->latched = m_saved[i].latched;
            dvar->reset = m_saved[i].reset;
            dvar->modified = m_saved[i].modified;
        }
    }
    LightTweakDvarsGuard(const LightTweakDvarsGuard &) = delete;
    LightTweakDvarsGuard &operator=(const LightTweakDvarsGuard &) = delete;

private:
    std::vector<const dvar_t *> m_dvars;
    std::vector<dvar_t> m_saved;
};
