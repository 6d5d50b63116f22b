#pragma once
// A renderer frame that takes glass surfaces: a shard material registered as a sorted material,
// room for `meshes` code meshes, the glass stage set up, the view's level-of-detail ramps plain
// (scale 1, no bias) and the renderer's warnings registered. Everything but the warnings' dvars
// is put back on destruction.
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_warn.h"
#include "glass/glass_assets.h"
#include "support/lod_parms_guard.h"

struct GlassDrawFrame {
    static constexpr int kSortedIndex = 4000;
    Material shardMaterial{};
    IdentityLodParms lod;

    explicit GlassDrawFrame(int meshes = GFX_CODE_MESH_CAPACITY)
    {
        // The limits' warnings read their repeat delay (registered once a process).
        if (!r_warningRepeatDelay)
            R_RegisterWarnDvars();
        shardMaterial.info.name = "glass_shards";
        DrawSurf_Set(&shardMaterial.info.drawSurf, DRAWSURF_MATERIAL_SORTED_INDEX, kSortedIndex);
        DrawSurf_Set(&shardMaterial.info.drawSurf, DRAWSURF_PRIMARY_SORT_KEY, 9);
        rgp.sortedMaterials[kSortedIndex] = &shardMaterial;
        GfxFrameMeshLimits limits = R_BuildFrameMeshLimits();
        limits.codeMeshes = meshes;
        R_SetFrameMeshLimits(limits);
        R_InitSceneDrawSurfStages();
        NextFrame();
    }
    ~GlassDrawFrame()
    {
        rgp.sortedMaterials[kSortedIndex] = nullptr;
        R_SetFrameMeshLimits(R_BuildFrameMeshLimits());
        NextFrame();
        for (int stage = 0; stage < DRAW_SURF_TYPE_COUNT; ++stage) {
            g_sceneDrawSurfs.drawSurfs[stage] = nullptr;
            g_sceneDrawSurfs.maxDrawSurfCount[stage] = 0;
        }
    }
    GlassDrawFrame(const GlassDrawFrame &) = delete;
    GlassDrawFrame &operator=(const GlassDrawFrame &) = delete;

    // The frame's code mesh and stage counts back to empty.
    static void NextFrame() { R_ResetDrawSurfFrame(); }
    void Use(GlassType *type) { type->materials[GLASS_TYPE_MATERIALS - 1] = &shardMaterial; }
    static int GlassSurfaceCount() { return g_sceneDrawSurfs.drawSurfCount[DRAW_SURF_GLASS].load(); }
    static GfxDrawSurf GlassSurface(int index) { return g_sceneDrawSurfs.drawSurfs[DRAW_SURF_GLASS][index]; }
};
