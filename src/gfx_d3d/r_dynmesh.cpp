/*
 * Fills per-frame meshes front to back: reservations hand out consecutive index and vertex ranges,
 * and the callers write into them. Vertices go straight into the mapped device buffer, so they can
 * be reserved only between R_LockMeshVerts and the unlock, while indices collect in CPU memory
 * until R_FinishMeshData copies them over. R_ResetMeshData then starts the next round. The calls
 * that map or unmap a device buffer share CRITSECT_RENDER_CMDS.
 */
#include "gfx_d3d/r_dynmesh.h"

#include <cstring>

#include "gfx_d3d/r_init.h"
#include "universal/assertive.h"
#include "win32/win_critsect.h"

bool R_ReserveMeshIndices(GfxMeshData *mesh, int indexCount, uint16_t **indicesOut)
{
    ASSERT_MSG((indexCount >= 0), "((indexCount >= 0))");
    ASSERT_MSG((!(indexCount & 1)), "((!(indexCount & 1)))");
    ASSERT(indicesOut);
    ASSERT_MSG(mesh->indexCount <= mesh->indexCapacity, "(mesh->indexCount <= mesh->totalIndexCount)");
    // Comparing with the room left, not with a sum, keeps a huge indexCount from overflowing.
    if (indexCount > mesh->indexCapacity - mesh->indexCount)
        return false;
    *indicesOut = mesh->indices + mesh->indexCount;
    // Indices take two bytes, so even counts keep each range on a four-byte boundary: after 6
    // indices the next range starts 12 bytes in.
    ASSERT(!(reinterpret_cast<uintptr_t>(*indicesOut) & 3));
    mesh->indexCount += indexCount;
    return true;
}

bool R_ReserveMeshVerts(GfxMeshData *mesh, int vertCount, uint16_t *baseVertex)
{
    ASSERT_MSG((vertCount >= 0), "((vertCount >= 0))");
    ASSERT(baseVertex);
    if (!mesh->vb.verts)
        return false;
    // vb.total and vb.used are bytes, and the division drops a partial vertex: with 100 bytes, 40
    // used and 32 per vertex, 60 / 32 leaves room for one.
    if (vertCount > (mesh->vb.total - mesh->vb.used) / mesh->vertSize)
        return false;
    *baseVertex = static_cast<uint16_t>(mesh->vb.used / mesh->vertSize);
    mesh->vb.used += vertCount * mesh->vertSize;
    return true;
}

// The pointer leads into the locked buffer and is good only until the unlock.
void *R_GetMeshVerts(GfxMeshData *mesh, uint16_t firstVertex)
{
    if (!mesh->vb.verts)
        return nullptr;
    return mesh->vb.verts + static_cast<int>(firstVertex) * mesh->vertSize;
}

// Only the counters go back to zero. An empty vb.used also makes the next lock discard the old
// contents.
void R_ResetMeshData(GfxMeshData *mesh)
{
    mesh->vb.used = 0;
    mesh->indexCount = 0;
}

void R_LockMeshVerts(GfxMeshData *mesh)
{
    ASSERT_MSG(mesh->vb.verts == 0, "(mesh->vb.verts == 0)");
    if (!mesh->vb.buffer || !dx.context)
        return;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    // Once some vertices are used, the device may still be reading them, so the buffer is mapped
    // without discarding and only the unused tail may be written. An empty mesh can take fresh
    // memory instead.
    const int mapType = mesh->vb.used ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD;
    mesh->vb.verts = static_cast<uint8_t *>(R_LockVertexBuffer(dx.context, mesh->vb.buffer, 0, mesh->vb.total, mapType));
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void R_UnlockMeshVerts(GfxMeshData *mesh)
{
    if (mesh->vb.verts && mesh->vb.buffer && dx.context) {
        Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
        R_UnlockVertexBuffer(dx.context, mesh->vb.buffer);
        Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    }
    mesh->vb.verts = nullptr;
}

void R_FinishMeshData(GfxMeshData *mesh)
{
    // R_UnlockMeshVerts clears the vertex pointer, so a mesh without a device buffer must not
    // reach it here or it would lose its CPU vertices.
    if (mesh->vb.buffer && mesh->vb.verts)
        R_UnlockMeshVerts(mesh);
    if (!mesh->indexBuffer || !dx.context || mesh->indexCount <= 0)
        return;
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    void *indices = R_LockIndexBuffer(dx.context, mesh->indexBuffer, 0, 2 * mesh->indexCount, D3D11_MAP_WRITE_DISCARD);
    std::memcpy(indices, mesh->indices, sizeof(uint16_t) * static_cast<size_t>(mesh->indexCount));
    R_UnlockIndexBuffer(dx.context, mesh->indexBuffer);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
}

void R_InitQuadMesh(GfxQuadMeshData *quadMesh, float x, float y, float width, float height, float s0, float t0,
                    float s1, float t1, uint32_t color)
{
    quadMesh->x = x;
    quadMesh->y = y;
    quadMesh->width = width;
    quadMesh->height = height;
    GfxMeshData *mesh = &quadMesh->meshData;
    ASSERT_MSG(mesh->vertSize == sizeof(GfxVertex), "mesh->vertSize == sizeof( GfxVertex )");
    ASSERT_MSG(mesh->vb.total == sizeof(GfxVertex) * 4, "mesh->vb.total == sizeof( GfxVertex ) * 4");
    ASSERT_MSG(mesh->indexCapacity == 6, "mesh->totalIndexCount == 6");
    R_LockMeshVerts(mesh);
    // Corners run top left, top right, bottom right, bottom left, so the two triangles are 3-0-2
    // and 2-0-1 and share the edge from 0 to 2.
    static const uint16_t kIndices[6] = {3, 0, 2, 2, 0, 1};
    for (int i = 0; i < 6; ++i)
        mesh->indices[i] = kIndices[i];
    if (auto *verts = reinterpret_cast<GfxVertex *>(mesh->vb.verts)) {
        const float corners[4][4] = {
            {x, y, s0, t0}, {x + width, y, s1, t0}, {x + width, y + height, s1, t1}, {x, y + height, s0, t1}};
        for (int i = 0; i < 4; ++i)
            R_SetVertex2D(&verts[i], corners[i][0], corners[i][1], corners[i][2], corners[i][3], color);
    }
    R_UnlockMeshVerts(mesh);
    // The counters are set directly, without reserving, and mark the mesh as full. The indices are
    // still only in CPU memory at this point.
    mesh->indexCount = 6;
    mesh->vb.used = sizeof(GfxVertex) * 4;
}
