/*
 * Creates, maps and releases the renderer's Direct3D 11 vertex and index buffers. Static buffers
 * are made from their data in one step; dynamic ones start empty and are written by the CPU
 * through the lock and unlock calls. gfxBuf holds the shared state: the skinned cache pool and a
 * vertex and an index buffer for each frame. While R_LoadForRendererActive is false the dynamic
 * creators do nothing, so device buffers can be null beside CPU memory that exists. Pools and
 * meshes must be released before they are set up again, because the init functions overwrite their
 * pointers without freeing them.
 */
#include "gfx_d3d/r_buffers.h"

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_skinned_verts.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"

GfxBuffers gfxBuf;

// An immutable buffer cannot be written after its creation, so the static callers must pass data.
// The dynamic callers pass null, and their contents are undefined until the first write.
static void CreateBuffer(ID3D11Buffer **slot, int sizeInBytes, const void *data, D3D11_USAGE usage, uint32_t bind,
                         const char *label)
{
    ASSERT(slot);
    ASSERT(sizeInBytes > 0);
    D3D11_BUFFER_DESC desc = {};
    desc.ByteWidth = static_cast<uint32_t>(sizeInBytes);
    desc.Usage = usage;
    desc.BindFlags = bind;
    // Direct3D 11 requires CPU write access on a dynamic buffer and refuses CPU access on an
    // immutable one.
    desc.CPUAccessFlags = usage == D3D11_USAGE_DYNAMIC ? static_cast<uint32_t>(D3D11_CPU_ACCESS_WRITE) : 0u;
    // The two pitches have a meaning for textures only and stay zero for a buffer.
    D3D11_SUBRESOURCE_DATA initial = {data, 0, 0};
    R_CHECK_DEVICE(dx.device->CreateBuffer(&desc, data ? &initial : nullptr, slot));
    R_SetDebugObjectName(*slot, label);
}

// The slot is written on every path: it gets a new buffer, or null when the renderer is not active
// or there is nothing to upload.
void Load_VertexBuffer(void **vertexBuffer, void *data, int sizeInBytes)
{
    if (R_LoadForRendererActive() && data && sizeInBytes > 0) {
        R_CreateStaticVertexBuffer(reinterpret_cast<ID3D11Buffer **>(vertexBuffer), sizeInBytes, data,
                                   "Load_VertexBuffer");
        return;
    }
    *vertexBuffer = nullptr;
}

// Without a buffer the slot keeps the bytes the fast file stored there.
void Load_IndexBuffer(void **indexBuffer, uint16_t *data, int indexCount)
{
    if (!R_LoadForRendererActive() || !data || indexCount <= 0)
        return;
    // Indices are 16 bits wide, so 300 of them make a buffer of 600 bytes.
    R_CreateStaticIndexBuffer(reinterpret_cast<ID3D11Buffer **>(indexBuffer), 2 * indexCount, data,
                              "Load_IndexBuffer");
}

void R_CreateStaticVertexBuffer(ID3D11Buffer **slot, int sizeInBytes, const void *data, const char *label)
{
    CreateBuffer(slot, sizeInBytes, data, D3D11_USAGE_IMMUTABLE, D3D11_BIND_VERTEX_BUFFER, label);
}

void R_CreateStaticIndexBuffer(ID3D11Buffer **slot, int sizeInBytes, const void *data, const char *label)
{
    CreateBuffer(slot, sizeInBytes, data, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, label);
}

// Without an active renderer the slot is left untouched, so callers set it to null beforehand.
void R_CreateDynamicVertexBuffer(ID3D11Buffer **slot, int sizeInBytes, const char *label)
{
    if (!R_LoadForRendererActive())
        return;
    CreateBuffer(slot, sizeInBytes, nullptr, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, label);
}

void R_CreateDynamicIndexBuffer(ID3D11Buffer **slot, int sizeInBytes, const char *label)
{
    if (!R_LoadForRendererActive())
        return;
    CreateBuffer(slot, sizeInBytes, nullptr, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER, label);
}

void R_InitDynamicVertexBuffer(GfxDynamicVertexBuffer *vb, int sizeInBytes)
{
    vb->used = 0;
    vb->total = sizeInBytes;
    vb->buffer = nullptr;
    R_CreateDynamicVertexBuffer(&vb->buffer, sizeInBytes, "Dynamic Vertex Buffer");
    // No CPU copy is made here. An owner that wants one must set verts after this call, as
    // R_InitDynamicMesh does.
    vb->verts = nullptr;
}

// Gives each pool entry a device buffer and a CPU array of the same byte size. An earlier pool
// must be gone by now, since its pointers are overwritten.
void R_InitSkinnedCacheVbPool(int skinnedCacheVertexCount)
{
    ASSERT(skinnedCacheVertexCount > 0);
    for (GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        vb.used = 0;
        vb.total = skinnedCacheVertexCount * GFX_SKINNED_VERTEX_SIZE;
        vb.buffer = nullptr;
        R_CreateDynamicVertexBuffer(&vb.buffer, vb.total, "skinnedCacheVbPool");
        vb.verts = static_cast<uint8_t *>(Z_VirtualAlloc(vb.total, "skinnedCacheVbPool", TRACK_RENDERER_GLOBALS));
    }
    R_InitTempSkinBuf(skinnedCacheVertexCount);
}

// An entry without a device buffer was never made on a device and is left as it is.
void R_ShutdownSkinnedCacheVbPool()
{
    for (GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        if (!vb.buffer)
            continue;
        R_RELEASE_LAST(vb.buffer, "gfxBuf.skinnedCacheVbPool[bufferIter].buffer");
        vb.buffer = nullptr;
        Z_VirtualFree(vb.verts);
        vb.verts = nullptr;
    }
    R_ShutdownTempSkinBuf();
}

// The total of entry 0 tells whether the pool exists, as all entries get the same size. It is
// cleared at the end, so a second call returns at once and the temporary skin buffer is not shut
// down twice.
void R_ReleaseSkinnedCacheVbPool()
{
    if (gfxBuf.skinnedCacheVbPool[0].total <= 0)
        return;
    R_ShutdownSkinnedCacheVbPool();
    // Without a device no buffer was made, and the shutdown leaves such an entry's memory.
    for (GfxDynamicVertexBuffer &vb : gfxBuf.skinnedCacheVbPool) {
        // Entries the shutdown handled already have null verts, so no memory is freed twice.
        if (vb.verts)
            Z_VirtualFree(vb.verts);
        vb.verts = nullptr;
        vb.used = 0;
        vb.total = 0;
    }
}

void R_ReleaseClientGameBuffers()
{
    R_ReleaseSkinnedCacheVbPool();
}

// A missing asset, a zero count or one above the limit leaves the present pool alone. The limit
// also bounds the byte size computed from the count.
void R_CreateSkinnedCacheVbPool(const SkinnedVerts *asset)
{
    // The count comes from the level's fast file.
    if (!asset || asset->maxSkinnedVerts == 0 || asset->maxSkinnedVerts > GFX_MAX_SKINNED_CACHE_VERTS)
        return;
    const int count = static_cast<int>(asset->maxSkinnedVerts);
    // A pool of the same size is kept for the next level; with another size the old one is freed
    // before the new one is made.
    if (gfxBuf.skinnedCacheVbPool[0].total == count * GFX_SKINNED_VERTEX_SIZE)
        return;
    R_ReleaseSkinnedCacheVbPool();
    R_InitSkinnedCacheVbPool(count);
}

// The handle is passed by value, so the caller's own pointer is not cleared and must not be used
// afterwards.
void R_FreeStaticVertexBuffer(ID3D11Buffer *handle)
{
    R_RELEASE_LAST(handle, "vb");
}

void R_FreeStaticIndexBuffer(ID3D11Buffer *handle)
{
    R_RELEASE_LAST(handle, "ib");
}

// lockFlags is a D3D11_MAP value passed straight through. The whole buffer gets mapped, and a
// failure is a fatal device error.
static void *LockBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle, int offset, int lockFlags)
{
    ASSERT(handle);
    D3D11_MAPPED_SUBRESOURCE map = {};
    const HRESULT hr = context->Map(handle, 0, static_cast<D3D11_MAP>(lockFlags), 0, &map);
    if (FAILED(hr))
        R_FatalDeviceError(__FILE__, __LINE__, "device->Map(handle, 0, (D3D11_MAP)lockFlags, 0, &map)", hr);
    // The offset is in bytes and just moves the returned pointer; it does not limit what is
    // mapped.
    return static_cast<uint8_t *>(map.pData) + offset;
}

// The unnamed parameter, which stands between offset and lockFlags, is ignored.
void *R_LockVertexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle, int offset, int, int lockFlags)
{
    return LockBuffer(context, handle, offset, lockFlags);
}

void *R_LockIndexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle, int offset, int, int lockFlags)
{
    return LockBuffer(context, handle, offset, lockFlags);
}

// Must be called on the context that did the lock; the pointer from the lock is invalid
// afterwards.
void R_UnlockVertexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle)
{
    ASSERT(handle);
    context->Unmap(handle, 0);
}

void R_UnlockIndexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle)
{
    ASSERT(handle);
    context->Unmap(handle, 0);
}

void R_InitDynamicMesh(GfxMeshData *mesh, int indexCapacity, int vertexCapacity, int vertexSize)
{
    ASSERT(mesh && indexCapacity > 0 && vertexCapacity > 0 && vertexSize > 0);
    // A new mesh is a ring of one, linked to itself.
    mesh->next = mesh;
    mesh->prev = mesh;
    mesh->indexCapacity = indexCapacity;
    mesh->indexCount = 0;
    mesh->indexBuffer = nullptr;
    R_CreateDynamicIndexBuffer(&mesh->indexBuffer, 2 * indexCapacity, "R_InitDynamicMesh");
    mesh->indices = static_cast<uint16_t *>(Z_VirtualAlloc(2 * indexCapacity, "R_InitDynamicMesh",
                                                           TRACK_RENDERER_GLOBALS));
    mesh->vertSize = vertexSize;
    R_InitDynamicVertexBuffer(&mesh->vb, vertexCapacity * vertexSize);
    // Has to follow R_InitDynamicVertexBuffer, which sets verts to null and would lose the memory.
    mesh->vb.verts = static_cast<uint8_t *>(Z_VirtualAlloc(vertexCapacity * vertexSize, "glassMesh",
                                                           TRACK_RENDERER_GLOBALS));
}

// Hands out the frame's buffers with their positions back at 0, creating a buffer on first use.
// The vertex size is in bytes but the index size is in indices, hence the doubling at creation.
void R_AttachDynamicBuffers(int frame, GfxDynamicBufferState *vb, GfxDynamicBufferState *ib)
{
    ASSERT(frame >= 0 && frame < GFX_SMP_FRAMES);
    ID3D11Buffer *&vertices = gfxBuf.dynamicVbPool[frame];
    ID3D11Buffer *&indices = gfxBuf.dynamicIbPool[frame];
    if (!R_LoadForRendererActive()) {
        // Releases the buffers of all frames and nulls the pool entries, so the references above
        // now read null and the states go out without a buffer.
        R_ReleaseDynamicBuffers();
    } else {
        if (!vertices)
            R_CreateDynamicVertexBuffer(&vertices, GFX_DYNAMIC_VB_SIZE, "Dynamic Vertex Buffer");
        if (!indices)
            R_CreateDynamicIndexBuffer(&indices, GFX_DYNAMIC_IB_INDICES * 2, "Dynamic Index Buffer");
    }
    *vb = GfxDynamicBufferState{0, GFX_DYNAMIC_VB_SIZE, vertices};
    *ib = GfxDynamicBufferState{0, GFX_DYNAMIC_IB_INDICES, indices};
}

void R_ReleaseDynamicBuffers()
{
    for (int frame = 0; frame < GFX_SMP_FRAMES; ++frame) {
        if (gfxBuf.dynamicVbPool[frame])
            R_RELEASE_LAST(gfxBuf.dynamicVbPool[frame], "gfxBuf.dynamicVbPool[frame]");
        if (gfxBuf.dynamicIbPool[frame])
            R_RELEASE_LAST(gfxBuf.dynamicIbPool[frame], "gfxBuf.dynamicIbPool[frame]");
        gfxBuf.dynamicVbPool[frame] = nullptr;
        gfxBuf.dynamicIbPool[frame] = nullptr;
    }
}

// Drops the device side alone: the CPU arrays and capacities stay. The pointers are nulled, so a
// repeated call does nothing.
void R_ReleaseMeshBuffers(GfxMeshData *mesh)
{
    if (mesh->indexBuffer)
        R_RELEASE_LAST(mesh->indexBuffer, "mesh->indexBuffer");
    if (mesh->vb.buffer)
        R_RELEASE_LAST(mesh->vb.buffer, "mesh->vb.buffer");
    mesh->indexBuffer = nullptr;
    mesh->vb.buffer = nullptr;
}

// Frees the device buffers and both CPU arrays, then resets the whole struct. Neighbours in the
// ring are not touched, so the mesh must be unlinked first.
void R_ShutdownDynamicMesh(GfxMeshData *mesh)
{
    R_ReleaseMeshBuffers(mesh);
    Z_VirtualFree(mesh->indices);
    Z_VirtualFree(mesh->vb.verts);
    *mesh = GfxMeshData{};
}
