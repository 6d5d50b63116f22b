/*
 * Turns material state words into device state objects by copying the words straight into the
 * descriptions. Each call asks the device for an object and returns it to the caller, with no
 * cache in between; a failed creation goes through R_CHECK_DEVICE.
 */
#include "gfx_d3d/rb_services_state.h"

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"

// The state words stand for the full descriptions the back end's tables would build.
ID3D11BlendState *R_CreateBlendState(uint32_t stateBits0)
{
    const D3D11_BLEND_DESC desc = {stateBits0};
    ID3D11BlendState *state = nullptr;
    R_CHECK_DEVICE(dx.device->CreateBlendState(&desc, &state));
    return state;
}

ID3D11DepthStencilState *R_CreateDepthStencilState(uint32_t stateBits1, uint8_t stencilReadMask,
                                                   uint8_t stencilWriteMask)
{
    const D3D11_DEPTH_STENCIL_DESC desc = {stateBits1, stencilReadMask, stencilWriteMask};
    ID3D11DepthStencilState *state = nullptr;
    R_CHECK_DEVICE(dx.device->CreateDepthStencilState(&desc, &state));
    return state;
}

ID3D11RasterizerState *R_CreateRasterizerState(uint32_t stateBits0, uint32_t stateBits1)
{
    // Only the low byte of the second word takes part: 0x1F3 becomes 0xF3.
    const D3D11_RASTERIZER_DESC desc = {stateBits0, stateBits1 & 0xFF};
    ID3D11RasterizerState *state = nullptr;
    R_CHECK_DEVICE(dx.device->CreateRasterizerState(&desc, &state));
    return state;
}
