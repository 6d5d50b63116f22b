#include "gfx_d3d/rb_setstate.h"

#include <cfloat>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"

namespace {

ID3D11SamplerState *s_samplerStates[256];

int FilterQuality()
{
    const int quality = r_texFilterQuality ? Dvar_GetInt(r_texFilterQuality) : 1;
    return quality < 0 ? 0 : quality > 2 ? 2 : quality;
}

uint32_t FilterFor(int filter, bool linearMip, int quality)
{
    switch (filter) {
    case 1:
        return linearMip ? D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_POINT;
    case 2:
        if (quality == 0)
            return D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT;
        if (quality == 1)
            return linearMip ? D3D11_FILTER_MIN_MAG_MIP_LINEAR : D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT;
        return D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    case 3:
    case 4:
        return quality == 0 ? D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT : D3D11_FILTER_ANISOTROPIC;
    case 5:
        return D3D11_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR;
    default:
        // Mipmap bits without a filter: sample the nearest texel.
        return linearMip ? D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_POINT;
    }
}

ID3D11ShaderResourceView *ViewOf(const GfxImage *image)
{
    return image ? static_cast<ID3D11ShaderResourceView *>(image->texture.basemap) : nullptr;
}

} // namespace

bool R_SamplerStateValid(uint32_t code)
{
    return (code & (SAMPLER_FILTER_MASK | SAMPLER_MIPMAP_MASK)) != 0 && code <= 0xFF;
}

D3D11_SAMPLER_DESC R_SamplerDescForCode(uint8_t code)
{
    const int quality = FilterQuality();
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = FilterFor(code & SAMPLER_FILTER_MASK, (code & SAMPLER_MIPMAP_LINEAR) != 0, quality);
    desc.AddressU = (code & SAMPLER_CLAMP_U) ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_WRAP;
    desc.AddressV = (code & SAMPLER_CLAMP_V) ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_WRAP;
    desc.AddressW = (code & SAMPLER_CLAMP_W) ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_WRAP;
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = 1u << quality;
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    return desc;
}

ID3D11SamplerState *R_GetSamplerState(uint8_t code)
{
    if (!R_SamplerStateValid(code) || !dx.device)
        return nullptr;
    if (!s_samplerStates[code]) {
        const D3D11_SAMPLER_DESC desc = R_SamplerDescForCode(code);
        R_CHECK_DEVICE(dx.device->CreateSamplerState(&desc, &s_samplerStates[code]));
    }
    return s_samplerStates[code];
}

void R_HW_SetSamplerState(ID3D11DeviceContext *device, int slot, uint8_t code)
{
    if (!device || slot < 0 || slot >= GFX_SAMPLER_SLOT_COUNT)
        return;
    ID3D11SamplerState *sampler = R_GetSamplerState(code);
    device->PSSetSamplers(static_cast<uint32_t>(slot), 1, &sampler);
}

void R_ReleaseSamplerStates()
{
    for (ID3D11SamplerState *&sampler : s_samplerStates) {
        if (sampler)
            sampler->Release();
        sampler = nullptr;
    }
}

bool R_SetSampler(GfxCmdBufSourceState *, GfxCmdBufState *state, int textureIndex, int samplerIndex, uint8_t code,
                  const GfxImage *image)
{
    if (!image || !R_SamplerStateValid(code) || textureIndex < 0 || textureIndex >= GFX_SAMPLER_SLOT_COUNT ||
        samplerIndex < 0 || samplerIndex >= GFX_SAMPLER_SLOT_COUNT)
        return false;
    ID3D11DeviceContext *device = state->prim.device;
    if (state->samplerTexture[textureIndex] != image) {
        state->samplerTexture[textureIndex] = image;
        if (device) {
            ID3D11ShaderResourceView *view = ViewOf(image);
            device->PSSetShaderResources(static_cast<uint32_t>(textureIndex), 1, &view);
        }
    }
    if (state->samplerState[samplerIndex] != code) {
        state->samplerState[samplerIndex] = code;
        if (state->realSamplerState[samplerIndex] != code) {
            R_HW_SetSamplerState(device, samplerIndex, code);
            state->realSamplerState[samplerIndex] = code;
        }
    }
    return true;
}

void R_ChangeIndices(GfxCmdBufPrimState *prim, ID3D11Buffer *ib)
{
    if (prim->indexBuffer == ib)
        return;
    prim->indexBuffer = ib;
    if (prim->device)
        prim->device->IASetIndexBuffer(ib, DXGI_FORMAT_R16_UINT, 0);
}

void R_ChangeStream(GfxCmdBufPrimState *prim, int streamIndex, ID3D11Buffer *vb, uint32_t offset, uint32_t stride)
{
    if (streamIndex < 0 || streamIndex >= GFX_STREAM_COUNT)
        return;
    prim->vbs[streamIndex] = vb;
    prim->offsets[streamIndex] = offset;
    prim->strides[streamIndex] = stride;
}

void R_HW_SetVertexBuffers(GfxCmdBufPrimState *prim, int first, int last)
{
    if (!prim->device || first < 0 || last >= GFX_STREAM_COUNT || first > last)
        return;
    const uint32_t count = static_cast<uint32_t>(last - first + 1);
    prim->device->IASetVertexBuffers(static_cast<uint32_t>(first), count, prim->vbs + first, prim->strides + first,
                                     prim->offsets + first);
}

void R_SetStreams(GfxCmdBufPrimState *prim, const GfxStream streams[GFX_STREAM_COUNT])
{
    int first = -1;
    int last = -1;
    for (int i = 0; i < GFX_STREAM_COUNT; ++i) {
        const GfxStream &s = streams[i];
        if (prim->vbs[i] == s.vb && prim->offsets[i] == s.offset && prim->strides[i] == s.stride)
            continue;
        R_ChangeStream(prim, i, s.vb, s.offset, s.stride);
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        R_HW_SetVertexBuffers(prim, first, last);
}

void R_SetSingleStream(GfxCmdBufPrimState *prim, ID3D11Buffer *vb, uint32_t offset, uint32_t stride)
{
    const GfxStream streams[GFX_STREAM_COUNT] = {{vb, offset, stride}, {}, {}};
    R_SetStreams(prim, streams);
}

void R_ClearAllStreams(GfxCmdBufPrimState *prim)
{
    const GfxStream streams[GFX_STREAM_COUNT] = {};
    R_SetStreams(prim, streams);
}
