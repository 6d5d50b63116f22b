/*
 * Fills a back-end data record whose pointers lead into storage the builder itself owns, so the
 * builder must outlive every use of the data. The constructor sets up one 640 by 480 view and a
 * shared index area; List then appends draw keys, while CodeMesh, ModelSurf and BModel add the
 * objects and return the ids that go into those keys. DeferredContexts works on the global device
 * record instead, and the destructor clears that up.
 */
#include "support/rb_backend_data.h"

#include <cstring>

#include "gfx_d3d/r_init.h"

// Each field is masked before it is shifted, so a value too large loses its upper bits instead of
// spilling into its neighbour: probe 33 becomes 1. With material 5, light 2, surface type 3 and
// the rest zero, the high word is 0x5 | 0x2000 | 0x300000 = 0x302005.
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
    // Identity matrices, so a position passes through view and projection unchanged.
    for (int i = 0; i < 4; ++i)
        m_view.viewParms.viewMatrix[i][i] = m_view.viewParms.projectionMatrix[i][i] =
            m_view.viewParms.viewProjectionMatrix[i][i] = 1.0f;
    for (GfxViewDrawList &list : m_view.drawList)
        list.viewInfo = &m_view;
    m_data->viewInfo = &m_view;
    m_data->viewInfoCount = 1;
    m_indices.resize(1024);
    // The indices run 0, 1, 2, 3, 0, 1 and so on, so any stretch of them stays within the four
    // vertices of the surfaces made below.
    for (size_t i = 0; i < m_indices.size(); ++i)
        m_indices[i] = static_cast<uint16_t>(i % 4);
    m_codeMesh.indices = m_indices.data();
    m_codeMesh.indexCapacity = static_cast<int32_t>(m_indices.size());
    m_data->codeMeshPtr = &m_codeMesh;
    // Up to these sizes the vectors do not move as they grow, so pointers already taken from the
    // data stay good.
    m_codeMeshes.reserve(256);
    m_args.reserve(256);
    m_sceneSurfWords.reserve(4096);
    m_verts.resize(32 * 64);
}

RbBackEndDataBuilder::~RbBackEndDataBuilder()
{
    if (!m_contexts)
        return;
    // Slots are set to null after release, so that the next builder's DeferredContexts creates new
    // contexts instead of reusing released ones.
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
    // Lists lie one after another in the merged array: three keys and then two give starts 0 and
    // 3. Calling again for the same type points the list at the new keys only.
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
    // Counted in four-float arguments, not bytes: after a first mesh with two arguments, the next
    // mesh starts at 2.
    mesh.argOffset = static_cast<uint16_t>(m_args.size());
    mesh.argCount = argCount;
    mesh.lightingHandle = lightingHandle;
    for (uint16_t i = 0; i < argCount; ++i) {
        const float v = static_cast<float>(i);
        m_args.push_back({v, v, v, v});
    }
    m_codeMeshes.push_back(mesh);
    // The pointers and counts are refreshed after each addition, since a push may have moved the
    // storage.
    m_data->codeMeshes = m_codeMeshes.data();
    m_data->codeMeshCount = static_cast<int32_t>(m_codeMeshes.size());
    m_data->codeMeshArgs = reinterpret_cast<const float(*)[4]>(m_args.data());
    m_data->codeMeshArgsCount = static_cast<int32_t>(m_args.size());
    return static_cast<int>(m_codeMeshes.size()) - 1;
}

uint32_t RbBackEndDataBuilder::AppendSceneSurfs(const void *bytes, size_t size)
{
    // The offset is in 32-bit words: after a first record of 24 bytes, the next one is at 6.
    const uint32_t at = static_cast<uint32_t>(m_sceneSurfWords.size());
    m_sceneSurfWords.resize(at + size / 4);
    std::memcpy(&m_sceneSurfWords[at], bytes, size);
    m_data->modelSurfWords = m_sceneSurfWords.data();
    m_data->modelSurfWordCount = static_cast<int32_t>(m_sceneSurfWords.size());
    return at;
}

uint32_t RbBackEndDataBuilder::ModelSurf(int32_t skinnedCachedOffset, int subSurfaces, uint16_t triCount)
{
    // A deque keeps its elements in place as it grows, so the xsurf pointers in earlier records
    // stay valid.
    XSurface &xsurf = m_xsurfs.emplace_back();
    xsurf.vertCount = 4;
    xsurf.triCount = triCount;
    xsurf.triIndices = reinterpret_cast<uint16_t(*)[3]>(m_indices.data());
    xsurf.verts0 = reinterpret_cast<GfxPackedVertex *>(m_verts.data());
    GfxModelSkinnedSurface head = {};
    head.skinnedCachedOffset = skinnedCachedOffset;
    head.xsurf = &xsurf;
    head.info.lightingHandle = 1;
    // The pieces follow the head directly, with no gap, and the whole record is appended in one go
    // so that it stays contiguous.
    std::vector<uint8_t> record(sizeof(head) + sizeof(GfxModelRigidPiece) * static_cast<size_t>(subSurfaces));
    std::memcpy(record.data(), &head, sizeof(head));
    for (int s = 0; s < subSurfaces; ++s) {
        GfxModelRigidPiece piece = {{0, 0, 0, 1}, {0, 0, 0}, 1.0f, 0, 4, triCount, 0};
        std::memcpy(&record[sizeof(head) + sizeof(piece) * static_cast<size_t>(s)], &piece, sizeof(piece));
    }
    return AppendSceneSurfs(record.data(), record.size());
}

int RbBackEndDataBuilder::BModel(int32_t baseIndex, uint16_t triCount, int32_t vertexDataOffset)
{
    GfxSurface &surface = m_surfaces.emplace_back();
    surface.triCount = triCount;
    surface.vertexCount = 4;
    surface.baseIndex = baseIndex;
    surface.vertexDataOffset0 = vertexDataOffset;
    // The reference holds addresses of the builder's placement and of a deque element, which later
    // calls do not move.
    const GfxBModelSurfRef ref = {&m_placement, &surface, nullptr};
    return static_cast<int>(AppendSceneSurfs(&ref, sizeof(ref)));
}

void RbBackEndDataBuilder::DeferredContexts(const std::vector<int> &pendingTypes)
{
    GfxDxViewCmdBufs &device = dx.cmdBuf[m_view.viewInfoIndex];
    GfxViewCmdBufs &bufs = m_data->viewCmdBufs[m_view.viewInfoIndex];
    for (int i = 0; i < GFX_CMDBUF_COUNT; ++i) {
        if (!device.context[i])
            dx.device->CreateDeferredContext(0, &device.context[i]);
        // The buffer gets the address of the device's list slot, so a list stored through it is
        // found and released by the destructor.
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
