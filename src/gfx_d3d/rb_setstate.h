#pragma once
// Sampler states from 8-bit sampler codes, pixel textures bound through the device state, and
// the vertex streams and index buffer; every bind is compared with what the state recorded.
#include <cstdint>

#include "gfx_d3d/rb_state.h"

enum : uint8_t {
    SAMPLER_FILTER_MASK = 0x07,
    SAMPLER_MIPMAP_MASK = 0x18,
    SAMPLER_MIPMAP_LINEAR = 0x10,
    SAMPLER_CLAMP_U = 0x20,
    SAMPLER_CLAMP_V = 0x40,
    SAMPLER_CLAMP_W = 0x80,
};

// Device filter and address values of the sampler description.
enum : uint32_t {
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0x0,
    D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D11_FILTER_ANISOTROPIC = 0x55,
    D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_COMPARISON_GREATER = 5,
};

// False for a code with neither filter nor mipmap bits.
bool R_SamplerStateValid(uint32_t code);
// The description a sampler code makes at the current texture filter quality.
D3D11_SAMPLER_DESC R_SamplerDescForCode(uint8_t code);
// The cached object of a code, made on first use; null without a device or for an invalid code.
ID3D11SamplerState *R_GetSamplerState(uint8_t code);
void R_HW_SetSamplerState(ID3D11DeviceContext *device, int slot, uint8_t code);
void R_ReleaseSamplerStates();
// Binds an image to a pixel texture slot and a sampler code to a sampler slot, each only when it
// differs from what the state holds. False (nothing bound) for a bad slot, image or code.
bool R_SetSampler(GfxCmdBufSourceState *source, GfxCmdBufState *state, int textureIndex, int samplerIndex,
                  uint8_t code, const GfxImage *image);

struct GfxStream {
    ID3D11Buffer *vb;
    uint32_t offset;
    uint32_t stride;
};

void R_ChangeIndices(GfxCmdBufPrimState *prim, ID3D11Buffer *ib);
void R_ChangeStream(GfxCmdBufPrimState *prim, int streamIndex, ID3D11Buffer *vb, uint32_t offset, uint32_t stride);
void R_HW_SetVertexBuffers(GfxCmdBufPrimState *prim, int first, int last);
void R_SetSingleStream(GfxCmdBufPrimState *prim, ID3D11Buffer *vb, uint32_t offset, uint32_t stride);
void R_SetStreams(GfxCmdBufPrimState *prim, const GfxStream streams[GFX_STREAM_COUNT]);
void R_ClearAllStreams(GfxCmdBufPrimState *prim);
