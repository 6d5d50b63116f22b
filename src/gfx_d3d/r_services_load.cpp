/*
 * Fills in the results of device creation without a device: handles become null, apart from the
 * index buffer's, which is not touched.
 */
#include "gfx_d3d/r_services_load.h"

#include "universal/assertive.h"

void Load_VertexBuffer(void **vertexBuffer, void *, int)
{
    *vertexBuffer = nullptr;
}

void Load_IndexBuffer(void **, uint16_t *, int)
{
}

void Load_CreateVertexShader(GfxShaderLoadDef *loadDef, MtlVertexShader *shader)
{
    // The load definition passed in must be the one embedded in this same shader, not a copy.
    ASSERT(loadDef == &shader->prog.loadDef);
    shader->prog.vs = nullptr;
}

void Load_CreatePixelShader(GfxShaderLoadDef *loadDef, MtlPixelShader *shader)
{
    ASSERT(loadDef == &shader->prog.loadDef);
    shader->prog.ps = nullptr;
}

void Load_CreateStateObjects(MtlStateBits *stateBits)
{
    stateBits->blendState = nullptr;
    stateBits->depthStencilState = nullptr;
    stateBits->rasterizerState = nullptr;
}

void Load_CreateVertexDecls(MtlPass *pass)
{
    // The pass must already have its vertex declaration, which is dereferenced unchecked.
    for (void *&layout : pass->vertexDecl->layouts)
        layout = nullptr;
    // Marked as built although every layout is null.
    pass->vertexDecl->layoutsBuilt = 1;
}

void Load_CreateImage(GfxImageLoadDef **loadDef, GfxImage *image)
{
    // Compared before the clear below, while the pointer is still there.
    ASSERT(*loadDef == image->texture.loadDef);
    *loadDef = nullptr;
}
