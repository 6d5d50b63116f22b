#pragma once
// Sampler states from 8-bit sampler codes, pixel textures bound through the device state, and
// the vertex streams and index buffer; every bind is compared with what the state recorded.
#include <cstdint>

#include "gfx_d3d/r_buffers.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_material.h"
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

// Device state objects decoded from a material pass's two state words (creation failures are
// fatal). The renderer core makes each state-bits entry's three objects with these.
ID3D11BlendState *R_CreateBlendState(uint32_t loadBits0);
ID3D11DepthStencilState *R_CreateDepthStencilState(uint32_t loadBits1, uint8_t stencilWriteMask);
ID3D11RasterizerState *R_CreateRasterizerState(uint32_t loadBits0, uint32_t loadBits1);
D3D11_BLEND_DESC R_BlendDescForBits(uint32_t loadBits0);
D3D11_DEPTH_STENCIL_DESC R_DepthStencilDescForBits(uint32_t loadBits1, uint8_t stencilWriteMask);
D3D11_RASTERIZER_DESC R_RasterizerDescForBits(uint32_t loadBits0, uint32_t loadBits1);
// Binds the three objects of a pass's state bits, each only when it differs from the recorded one.
void R_SetStateObjects(GfxCmdBufState *state, const MtlStateBits *stateBits, uint32_t stencilRef);
// Special states for one draw, from process-long caches keyed by the state words; not recorded.
void R_SetBlendState(GfxCmdBufState *state, uint32_t loadBits0);
void R_SetDepthStencilState(GfxCmdBufState *state, uint32_t loadBits1, uint32_t stencilRef, uint8_t stencilWriteMask);
void R_ReleaseStateObjectCaches();
// The state words' translation tables with memory tracking.
void RB_RegisterStateTables();

// A code texture's image and sampler code; false for a code texture past the table or an
// invalid code. A missing image is the caller's R_InvalidCodeImageError.
bool R_GetCodeImage(const GfxCmdBufSourceState *source, int codeTexture, uint8_t *outCode, const GfxImage **outImage,
                    const Material *material);
// Raises the drop error naming the code texture, material and technique.
void R_InvalidCodeImageError(GfxCmdBufContext context, int codeTexture);
// Binds a material texture argument; the entry found, from which the next argument's walk goes on
// (null when the material has no texture of that name: nothing is bound).
const MtlTextureEntry *R_SetMaterialTextureArg(GfxCmdBufContext context, const MtlShaderArg *arg,
                                               const MtlTextureEntry *texDef);
void R_ApplyTextureOverrides(GfxCmdBufSourceState *source, GfxCmdBufState *state, int techType, int firstOverride);
enum : int {
    CUSTOM_SAMPLER_REFLECTION_PROBE = 0,
    CUSTOM_SAMPLER_LIGHTMAP_SECONDARY = 1,
    GFX_REFLECTION_PROBE_NONE = 255,
};
// The renderer's built-in (program) image of an index; null past the table.
GfxImage *R_GetBuiltinImage(int index);
GfxImage *R_GetLightmapOverrideImage(int value);
void R_SetLightmap(GfxCmdBufSourceState *source, GfxCmdBufState *state, int lmapIndex);
void R_SetReflectionProbe(GfxCmdBufSourceState *source, GfxCmdBufState *state, int probeIndex);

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
// A frame mesh's index buffer (when it differs) and its vertex buffer as the single stream.
void R_SetBufferStreams(GfxCmdBufState *state, const GfxMeshData *buffers);
