#pragma once
// The renderer's creation calls that the zone stream loaders make once a buffer, shader, state
// record or image has been read. The dedicated server has no device (`r_loadForRenderer` is
// off): nothing is created, handles are left null, and the data stays in the zone.
#include <cstdint>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_material.h"

void Load_VertexBuffer(void **vertexBuffer, void *data, int sizeInBytes);
// Without a device the index-buffer handle keeps the value it was stored with.
void Load_IndexBuffer(void **indexBuffer, uint16_t *data, int indexCount);
void Load_CreateVertexShader(GfxShaderLoadDef *loadDef, MtlVertexShader *shader);
void Load_CreatePixelShader(GfxShaderLoadDef *loadDef, MtlPixelShader *shader);
void Load_CreateStateObjects(MtlStateBits *stateBits);
void Load_CreateVertexDecls(MtlPass *pass);
// Clears the load-definition field: the definition stays in temporary zone memory.
void Load_CreateImage(GfxImageLoadDef **loadDef, GfxImage *image);
