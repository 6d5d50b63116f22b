#pragma once
// A code mesh for effect drawing tests: fixed vertex, index and argument buffers with counted
// reservations that can be made to fail, and records of every draw surface, particle cloud,
// light and model the effects hand to the renderer. Installed while an instance lives.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_services_codemesh.h"

struct FxFakeDrawSurf {
    const Material *material;
    int firstIndex; // offset into the fake's index buffer
    int indexCount;
    uint32_t argOffset;
    uint32_t argCount;
    std::string name;
    int region;
    uint8_t flags;
    bool viewModel;
    bool superflare;
    bool effect; // added as an effect code-mesh surface
};

struct FxFakeLight {
    float origin[3];
    float radius;
    float color[4];
    bool spot;
};

struct FxFakeModel {
    const XModel *model;
    float origin[3];
    float scale;
    int renderFlags;
};

class FxFakeCodeMesh {
public:
    static constexpr int kVertexCapacity = 0x8000;
    static constexpr int kIndexCapacity = 0x18000;

    FxFakeCodeMesh();
    ~FxFakeCodeMesh();
    FxFakeCodeMesh(const FxFakeCodeMesh &) = delete;
    FxFakeCodeMesh &operator=(const FxFakeCodeMesh &) = delete;

    // Forgets the frame's reservations and records (vertex bytes are kept until overwritten).
    void BeginFrame();
    // Reservations past these totals fail; -1 fails every later reservation of that kind.
    int vertexLimit = kVertexCapacity;
    int indexLimit = kIndexCapacity;
    int argLimit = R_CODE_MESH_ARGS_LIMIT;
    int cloudLimit = R_PARTICLE_CLOUD_LIMIT;
    // Fails the nth vertex reservation of the frame (0-based; -1 none).
    int failVertexReservation = -1;

    int usedVerts = 0;
    int usedIndices = 0;
    uint32_t usedArgs = 0;
    int vertexReservations = 0;
    int indexReservations = 0;
    int cloudCount = 0;
    // Every vertex range handed out this frame: first vertex and count.
    std::vector<std::pair<int, int>> vertexRanges;
    std::vector<FxFakeDrawSurf> surfs;
    std::vector<FxFakeLight> lights;
    std::vector<FxFakeModel> models;
    std::vector<std::pair<int, const Material *>> cloudSurfs;

    GfxPackedVertex verts[kVertexCapacity];
    uint16_t indices[kIndexCapacity];
    float args[R_CODE_MESH_ARGS_LIMIT][4];
    GfxParticleCloud clouds[R_PARTICLE_CLOUD_LIMIT];
    std::mutex lock;

    static FxFakeCodeMesh *s_current;
};

// The fields of a vertex as effects wrote it.
FxPackedVertexFields FxTest_VertexFields(const GfxPackedVertex &vertex);
// Two visual-state samples of one steady look: every colour byte, both half sizes and the scale.
void FxTest_SteadySamples(FxElemVisStateSample samples[2], uint8_t color, float size, float scale);
