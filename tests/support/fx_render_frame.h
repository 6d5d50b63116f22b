#pragma once
// The renderer's frame that effect drawing writes into, for effect tests: registered and in a
// frame, an empty world (lights need one), every effect stage with room, the code-mesh limits of
// a test configuration, a light radius limit that keeps the effects' radii, and sorted materials
// with lit and emissive techniques. What a draw left in the renderer's code mesh, stages and
// scene is read back from there. Installed while it lives.
#include <cstdint>
#include <memory>
#include <vector>

#include "EffectsCore/fx_draw_elem.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_scene.h"

// One code-mesh draw surface of an effect stage.
struct FxFrameSurf {
    const Material *material;
    int firstIndex; // into the frame's code-mesh indices
    int indexCount;
    int argOffset;
    int argCount;
    int stage;
    int customIndex; // 1 for the flagged (auto, emissive-code) meshes
    int surfType;    // SF_CODE_MESH, SF_PARTICLE_CLOUD, ...
};

class FxRenderFrame {
public:
    static constexpr int kStageCapacity = 512;
    static constexpr int kMaterialCount = 8;

    FxRenderFrame();
    ~FxRenderFrame();
    FxRenderFrame(const FxRenderFrame &) = delete;
    FxRenderFrame &operator=(const FxRenderFrame &) = delete;

    // Files the frame's materials in the renderer's sorted list again (after a map load or a
    // material registry reset emptied it).
    void RegisterMaterials();
    // Empties the frame's meshes, stages, lights, models and clouds (the frame's toggle).
    void BeginFrame();
    // Code-mesh vertices and indices a frame takes; reservations past them fail. The mark mesh
    // takes what the renderer has room for.
    void SetLimits(int verts, int indices);
    // Takes argument vectors so that only `left` of the frame's 256 remain.
    void LeaveArgs(int left);

    // Material n (< kMaterialCount): emissive, or lit (its region the lit stage).
    Material *MaterialOf(int n, bool lit = false);

    // The effect stages' code-mesh and particle-cloud surfaces, stage by stage in slot order.
    std::vector<FxFrameSurf> Surfs() const;
    int UsedVerts() const;
    int UsedIndices() const;
    GfxPackedVertex *Verts() const;
    const uint16_t *Indices() const { return m_indexBase; }
    const float *Args(int offset) const;
    // The scene's added lights and models.
    int LightCount() const;
    const GfxLight &Light(int index) const;
    int ModelCount() const;
    const GfxSceneModel &Model(int index) const;

private:
    struct TestMaterial {
        MaterialTechniqueSet techSet{};
        Material material{};
    };
    TestMaterial m_materials[kMaterialCount][2];
    std::vector<GfxDrawSurf> m_stages[DRAW_SURF_TYPE_COUNT];
    GfxWorld m_world{};
    const uint16_t *m_indexBase = nullptr;
    int m_vertexBase = 0;
};

// The fields of a vertex as effects wrote it.
FxPackedVertexFields FxTest_VertexFields(const GfxPackedVertex &vertex);
// Two visual-state samples of one steady look: every colour byte, both half sizes and the scale.
void FxTest_SteadySamples(FxElemVisStateSample samples[2], uint8_t color, float size, float scale);
