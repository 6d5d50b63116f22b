#pragma once
// A frame's back-end data built in memory for the back end's tests: draw-surface keys made by
// shift and mask, one view's draw lists over the frame's merged keys, code meshes over a dynamic
// index area, model-surface records in the model-surface area, brush-model surfaces, and the
// view's command buffers over deferred contexts of the null device.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_xsurface.h"
#include "gfx_d3d/rb_tess_surf.h"

struct RbKey {
    uint32_t objectId = 0;
    uint32_t customIndex = 0;
    uint32_t probe = 0;
    uint32_t material = 0; // sorted index
    uint32_t light = 0;
    uint32_t surfType = SF_CODE_MESH;
    uint32_t prepass = 0;
    uint32_t sortKey = 0;
};

// The 64-bit key: objectId 0-15, custom index 16-24, probe 25-29, then the high word's sorted
// material 32-43, primary light 44-51, surface type 52-55, sort bits 56-57 and sort key 58-63.
GfxDrawSurf RbMakeKey(const RbKey &key);

class RbBackEndDataBuilder {
public:
    RbBackEndDataBuilder();
    ~RbBackEndDataBuilder();
    RbBackEndDataBuilder(const RbBackEndDataBuilder &) = delete;
    RbBackEndDataBuilder &operator=(const RbBackEndDataBuilder &) = delete;

    GfxBackEndData *Data() { return m_data.get(); }
    GfxViewInfo *View() { return &m_view; }

    // Appends the keys to the frame's merged list as the view's list of a type.
    RbBackEndDataBuilder &List(int drawListType, const std::vector<GfxDrawSurf> &keys, int baseTechType = 2,
                               bool needResolve = false);
    // A code mesh of triCount triangles starting at index firstIndex of the index area, with
    // argCount arguments (each (i, i, i, i) for argument i); its objectId.
    int CodeMesh(int firstIndex, uint32_t triCount, uint16_t argCount = 0, uint16_t lightingHandle = 1);
    // A model surface record of the scene-surface area with the cached offset, over a surface of
    // four vertices and inline indices, followed by subSurfaces pieces of triCount triangles at
    // the identity placement; its objectId (a word offset).
    uint32_t ModelSurf(int32_t skinnedCachedOffset, int subSurfaces, uint16_t triCount = 2);
    // A brush surface reference of the scene-surface area over a world surface at the base index
    // and vertex data offset; its objectId.
    int BModel(int32_t baseIndex, uint16_t triCount, int32_t vertexDataOffset = 0);
    // Deferred contexts for every command buffer of the view (the device's records too) and the
    // pending markers of the types given.
    void DeferredContexts(const std::vector<int> &pendingTypes = {});
    ID3D11DeviceContext *Context(int cmdBufType) const;

private:
    std::unique_ptr<GfxBackEndData> m_data;
    GfxViewInfo m_view = {};
    std::vector<GfxCodeMeshRecord> m_codeMeshes;
    std::vector<std::array<float, 4>> m_args;
    std::vector<uint16_t> m_indices;
    GfxMeshData m_codeMesh = {};
    // Appends bytes (a multiple of 4) to the scene-surface area; their first word.
    uint32_t AppendSceneSurfs(const void *bytes, size_t size);
    std::vector<uint32_t> m_sceneSurfWords;
    std::deque<XSurface> m_xsurfs;
    std::deque<GfxSurface> m_surfaces;
    std::vector<uint8_t> m_verts;
    GfxScaledPlacement m_placement = {{{0, 0, 0, 1}, {0, 0, 0}}, 1.0f};
    bool m_contexts = false;
};
