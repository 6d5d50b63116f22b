#pragma once
// Meshes the processor writes each frame (code and mark meshes, the full-view quad): indices in a
// CPU block and vertices in a dynamic vertex buffer, both filled front to back and emptied when
// the frame data toggles.
#include <cstdint>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/rb_tess.h" // GfxVertex

struct GfxQuadMeshData {
    float x;
    float y;
    float width;
    float height;
    GfxMeshData meshData;
};

// indexCount must be even and not negative; false (nothing changed) when it does not fit.
bool R_ReserveMeshIndices(GfxMeshData *mesh, int indexCount, uint16_t **indicesOut);
// False when the mesh has no vertex memory or the vertices do not fit.
bool R_ReserveMeshVerts(GfxMeshData *mesh, int vertCount, uint16_t *baseVertex);
// Null when the mesh has no vertex memory.
void *R_GetMeshVerts(GfxMeshData *mesh, uint16_t firstVertex);
void R_ResetMeshData(GfxMeshData *mesh);
// Locks the whole vertex buffer (discarding it when nothing is used yet); without a device
// buffer the vertices stay unlocked (null).
void R_LockMeshVerts(GfxMeshData *mesh);
void R_UnlockMeshVerts(GfxMeshData *mesh);
// The frame's writes handed to the device: the locked vertices unlocked and the CPU indices copied
// into the index buffer. A mesh without device buffers is read from its CPU memory.
void R_FinishMeshData(GfxMeshData *mesh);
// The mesh must hold 4 GfxVertex and 6 indices.
void R_InitQuadMesh(GfxQuadMeshData *quadMesh, float x, float y, float width, float height, float s0, float t0,
                    float s1, float t1, uint32_t color);
