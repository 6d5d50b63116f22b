/*
 * Points the renderer's global state and the caller's frame data at a null device, so that drawing
 * code runs without a GPU, and builds materials that are entered in the registry under their name.
 */
#include "fuzz_backend.h"

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/dvar.h"
#include "support/rb_material_builder.h"

void Fuzz_StartNullBackEnd(GfxBackEndData *data)
{
    R_RegisterDvars();
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    // Registered here only when the lookup finds none, so the set below has a dvar to work on.
    if (!useFastFile)
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "fuzz");
    Dvar_SetBool(useFastFile, false);
    Dvar_SetBool(r_loadForRenderer, true);
    // Setting a latched dvar leaves the new value pending; this applies it before the device and
    // buffers are made.
    Dvar_MakeLatchedValueCurrent(r_loadForRenderer);
    D3D11CreateNullDevice(&dx.device, &dx.context);
    R_CreateConstantBuffers();
    RB_SetTessCapacity(64, 96);
    // A made-up address that only makes the view non-null; it must not be dereferenced.
    static ID3D11RenderTargetView *const kColor = reinterpret_cast<ID3D11RenderTargetView *>(0x1000);
    gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = {nullptr, {kColor, nullptr}, 640, 480, 0};
    const D3D11_BUFFER_DESC vb = {64 * 32 * 64, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE,
                                  0, 0};
    const D3D11_BUFFER_DESC ib = {1 << 16, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    data->dynamicVb = {0, static_cast<int>(vb.ByteWidth), nullptr};
    // Counted in 16-bit indices, not bytes: 65536 / 2 = 32768, while the vertex buffer's total
    // above stays in bytes (131072).
    data->dynamicIb = {0, static_cast<int>(ib.ByteWidth / 2), nullptr};
    dx.device->CreateBuffer(&vb, nullptr, &data->dynamicVb.buffer);
    dx.device->CreateBuffer(&ib, nullptr, &data->dynamicIb.buffer);
}

Material *Fuzz_AddUnlitMaterial(const char *name)
{
    // Kept for the process, as the registry keeps the material.
    auto *builder = new RbMaterialBuilder(name);
    Material *material = builder->Technique(2).Pass(0x18000000, 0).Build();
    int slot = 0;
    // A failed lookup leaves in slot the place for the new entry; a name already present is not
    // added again.
    if (!Material_FindHashIndex(name, &slot))
        Material_AddToHash(material, slot);
    return material;
}
