#pragma once
// What the material hooks ask of the back end's render-state tables before the back end exists:
// device state objects for a material's two state words. Creation failures are fatal.
#include <cstdint>

#include "platform/d3d11/d3d11.h"

ID3D11BlendState *R_CreateBlendState(uint32_t stateBits0);
ID3D11DepthStencilState *R_CreateDepthStencilState(uint32_t stateBits1, uint8_t stencilReadMask,
                                                   uint8_t stencilWriteMask);
ID3D11RasterizerState *R_CreateRasterizerState(uint32_t stateBits0, uint32_t stateBits1);
