#include "support/rb_backend_data.h"

#include <cstring>

#include "gfx_d3d/r_init.h"

GfxDrawSurf RbMakeKey(const RbKey &key)
{
    const uint64_t low = (key.objectId & 0xFFFFu) | ((key.customIndex & 0x1FFu) << 16) | ((key.probe & 0x1Fu) << 25);
    const uint64_t high = (key.material & 0xFFFu) | ((key.light & 0xFFu) << 12) | ((key.surfType & 0xFu) << 20) |
                          ((key.prepass & 0x3u) << 24) | ((key.sortKey & 0x3Fu) << 26);
    return low | (high << 32);
}

RbBackEndDataBuilder::RbBackEndDataBuilder() : m_data(std::make_unique<GfxBackEndData>())
{
    m_view.viewInfoIndex = 0;
    m_view.isRenderingFullScreen = true;
    m_view.sceneViewport[2] = 640;
    m_view.sceneViewport[3] = 480;
    for (int i = 0; i < 4; ++i)
        m_view.viewParms.viewMatrix[i][i] = m_view.viewParms.projectionMatrix[i][i] =
            m_view.viewParms.viewProjectionMatrix[i][i] = 1.0f;
    for (GfxViewDrawList &list : m_view.drawList)
        list.viewInfo = &m_view;
    m_data->viewInfo = &m_view;
    m_data->viewInfoCount = 1;
    m_indices.resize(1024);
    for (size_t i = 0; i < m_indices.size(); ++i)
        m_indices[i] = static_cast<uint16_t>(i % 4);
    m_codeMesh.indices = m_indices.data();
    m_codeMesh.indexCapacity = static_cast<int32_t>(m_indices.size());
    m_data->codeMeshPtr = &m_codeMesh;
    m_codeMeshes.reserve(256);
    m_args.reserve(256);
    m_modelSurfWords.reserve(4096);
    m_bmodels.reserve(256);
    m_verts.resize(32 * 64);
}

RbBackEndDataBuilder::~RbBackEndDataBuilder()
{
    if (!m_contexts)
        return;
    GfxDxViewCmdBufs &device = dx.cmdBuf[m_view.viewInfoIndex];
    for (int i = 0; i < GFX_CMDBUF_COUNT; ++i) {
        if (device.list[i])
            device.list[i]->Release();
        if (device.context[i])
            device.context[i]->Release();
        device.list[i] = nullptr;
        device.context[i] = nullptr;
    }
}

RbBackEndDataBuilder &RbBackEndDataBuilder::List(int drawListType, const std::vector<GfxDrawSurf> &keys,
                                                 int baseTechType, bool needResolve)
{
    GfxViewDrawList &list = m_view.drawList[drawListType];
    list.start = m_data->drawSurfCount;
    list.count = static_cast<int>(keys.size());
    list.baseTechType = baseTechType;
    list.needResolve = needResolve;
    for (GfxDrawSurf key : keys)
        m_data->drawSurfs[m_data->drawSurfCount++] = key;
    return *this;
}

int RbBackEndDataBuilder::CodeMesh(int firstIndex, uint32_t triCount, uint16_t argCount, uint16_t lightingHandle)
{
    GfxCodeMeshRecord mesh = {};
    mesh.triCount = triCount;
    mesh.indices = m_indices.data() + firstIndex;
    mesh.argOffset = static_cast<uint16_t>(m_args.size());
    mesh.argCount = argCount;
    mesh.lightingHandle = lightingHandle;
    for (uint16_t i = 0; i < argCount; ++i) {
        const float v = static_cast<float>(i);
        m_args.push_back({v, v, v, v});
    }
    m_codeMeshes.push_back(mesh);
    m_data->codeMeshes = m_codeMeshes.data();
    m_data->codeMeshCount = static_cast<int32_t>(m_codeMeshes.size());
    m_data->codeMeshArgs = reinterpret_cast<const float(*)[4]>(m_args.data());
    m_data->codeMeshArgsCount = static_cast<int32_t>(m_args.size());
    return static_cast<int>(m_codeMeshes.size()) - 1;
}

uint32_t RbBackEndDataBuilder::ModelSurf(int32_t skinnedCachedOffset, int subSurfaces, uint16_t triCount)
{
    const uint32_t at = static_cast<uint32_t>(m_modelSurfWords.size());
    GfxModelSurfRecord header = {};
    header.skinnedCachedOffset = skinnedCachedOffset;
    header.lightingHandle = 1;
    const size_t headerWords = offsetof(GfxModelSurfRecord, surfs) / 4;
    const size_t subWords = sizeof(GfxTessSubSurface) / 4;
    m_modelSurfWords.resize(at + headerWords + subWords * static_cast<size_t>(subSurfaces));
    std::memcpy(&m_modelSurfWords[at], &header, headerWords * 4);
    for (int s = 0; s < subSurfaces; ++s) {
        GfxTessSubSurface sub = {};
        sub.placement = &m_placement;
        sub.verts = m_verts.data();
        sub.indices = m_indices.data();
        sub.vertCount = 4;
        sub.triCount = triCount;
        std::memcpy(&m_modelSurfWords[at + headerWords + subWords * static_cast<size_t>(s)], &sub, sizeof(sub));
    }
    m_data->modelSurfWords = m_modelSurfWords.data();
    m_data->modelSurfWordCount = static_cast<int32_t>(m_modelSurfWords.size());
    return at;
}

int RbBackEndDataBuilder::BModel(int32_t baseIndex, uint32_t triCount, ID3D11Buffer *vb)
{
    GfxBModelDrawSurf surf = {};
    surf.placement = &m_placement;
    surf.triCount = triCount;
    surf.vertexCount = 4;
    surf.baseIndex = baseIndex;
    surf.vb = vb;
    m_bmodels.push_back(surf);
    m_data->bmodelSurfs = m_bmodels.data();
    m_data->bmodelSurfCount = static_cast<int32_t>(m_bmodels.size());
    return static_cast<int>(m_bmodels.size()) - 1;
}

void RbBackEndDataBuilder::DeferredContexts(const std::vector<int> &pendingTypes)
{
    GfxDxViewCmdBufs &device = dx.cmdBuf[m_view.viewInfoIndex];
    GfxViewCmdBufs &bufs = m_data->viewCmdBufs[m_view.viewInfoIndex];
    for (int i = 0; i < GFX_CMDBUF_COUNT; ++i) {
        if (!device.context[i])
            dx.device->CreateDeferredContext(0, &device.context[i]);
        bufs.cmdBufs[i] = {device.context[i], &device.list[i], static_cast<uint16_t>(m_view.viewInfoIndex),
                           static_cast<uint16_t>(i)};
    }
    for (int type : pendingTypes)
        bufs.pending[type] = 1;
    m_contexts = true;
}

ID3D11DeviceContext *RbBackEndDataBuilder::Context(int cmdBufType) const
{
    return dx.cmdBuf[m_view.viewInfoIndex].context[cmdBufType];
}
