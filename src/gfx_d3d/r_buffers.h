#pragma once
// Vertex and index buffers: static ones made from fast-file bytes, dynamic ones the CPU rewrites
// (the skinned-vertex cache, the breakable-glass mesh). Without loading for the renderer no
// buffer is made: a vertex-buffer slot becomes null and an index-buffer slot keeps its bytes.
#include <cstdint>

#include "platform/d3d11/d3d11.h"

struct SkinnedVerts;

struct GfxDynamicVertexBuffer {
    int32_t used;
    int32_t total;
    ID3D11Buffer *buffer;
    uint8_t *verts;
};
static_assert(sizeof(GfxDynamicVertexBuffer) == 16);

// The glass dynamic mesh: indices on the CPU and in a dynamic index buffer, and its vertices.
struct GfxMeshData {
    GfxMeshData *next; // a list head linked to itself
    GfxMeshData *prev;
    int32_t indexCapacity;
    int32_t indexCount;
    ID3D11Buffer *indexBuffer;
    uint16_t *indices;
    int32_t vertSize;
    GfxDynamicVertexBuffer vb;
};

enum : int {
    // The front end fills one frame's dynamic buffers while the back end draws the other's.
    GFX_SMP_FRAMES = 2,
    GFX_SKINNED_CACHE_FRAMES = GFX_SMP_FRAMES,
    GFX_SKINNED_VERTEX_SIZE = 32,
    // The most vertices a level may ask the skinned-vertex cache to hold.
    GFX_MAX_SKINNED_CACHE_VERTS = 1 << 21,
};

enum : int {
    // The dynamic buffers the back end uploads its immediate geometry into, per SMP frame: bytes
    // of vertices, 16-bit indices.
    GFX_DYNAMIC_VB_SIZE = 0x100000,
    GFX_DYNAMIC_IB_INDICES = 0x40000,
};

struct GfxBuffers {
    GfxDynamicVertexBuffer skinnedCacheVbPool[GFX_SKINNED_CACHE_FRAMES];
    ID3D11Buffer *dynamicVbPool[GFX_SMP_FRAMES];
    ID3D11Buffer *dynamicIbPool[GFX_SMP_FRAMES];
};
extern GfxBuffers gfxBuf;

void Load_VertexBuffer(void **vertexBuffer, void *data, int sizeInBytes);
void Load_IndexBuffer(void **indexBuffer, uint16_t *data, int indexCount);
void R_CreateStaticVertexBuffer(ID3D11Buffer **slot, int sizeInBytes, const void *data, const char *label);
void R_CreateStaticIndexBuffer(ID3D11Buffer **slot, int sizeInBytes, const void *data, const char *label);
void R_CreateDynamicVertexBuffer(ID3D11Buffer **slot, int sizeInBytes, const char *label);
void R_CreateDynamicIndexBuffer(ID3D11Buffer **slot, int sizeInBytes, const char *label);
void R_InitDynamicVertexBuffer(GfxDynamicVertexBuffer *vb, int sizeInBytes);
void R_InitSkinnedCacheVbPool(int skinnedCacheVertexCount);
void R_ShutdownSkinnedCacheVbPool();
// Makes both buffers of the skinned-vertex cache for the asset's vertex count, releasing a cache
// of another size first. A count of 0 or above GFX_MAX_SKINNED_CACHE_VERTS keeps the cache as it is.
void R_CreateSkinnedCacheVbPool(const SkinnedVerts *asset);
// The cache's release, also of buffers made where no device was loaded.
void R_ReleaseSkinnedCacheVbPool();
// At the client game's shutdown: the buffers made for it at its start (the skinned-vertex cache
// pool) are released; the next start makes them again for its level.
void R_ReleaseClientGameBuffers();
void R_FreeStaticVertexBuffer(ID3D11Buffer *handle);
void R_FreeStaticIndexBuffer(ID3D11Buffer *handle);
void *R_LockVertexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle, int offset, int size, int lockFlags);
void *R_LockIndexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle, int offset, int size, int lockFlags);
void R_UnlockVertexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle);
void R_UnlockIndexBuffer(ID3D11DeviceContext *context, ID3D11Buffer *handle);
void R_InitDynamicMesh(GfxMeshData *mesh, int indexCapacity, int vertexCapacity, int vertexSize);
void R_ShutdownDynamicMesh(GfxMeshData *mesh);
// Releases the mesh's device buffers alone (its CPU memory stays).
void R_ReleaseMeshBuffers(GfxMeshData *mesh);
// The SMP frame's dynamic vertex and index buffers, made on the device while loading for the
// renderer (and released without it); *vb and *ib get them empty, with their totals.
struct GfxDynamicBufferState;
void R_AttachDynamicBuffers(int frame, GfxDynamicBufferState *vb, GfxDynamicBufferState *ib);
void R_ReleaseDynamicBuffers();
