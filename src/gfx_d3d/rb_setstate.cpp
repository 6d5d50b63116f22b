/*
 * Decodes packed sampler and render-state words into device objects and binds them, with textures
 * and vertex streams, through a record of what the context already holds. The setters compare with
 * that record first, so repeated draws with the same state cost few device calls. Sampler, blend
 * and depth-stencil objects are made on first use and kept in shared caches until the release
 * calls. Without a context, the texture, sampler and stream setters still update the record and
 * skip the device call. The later functions choose images for material arguments, overrides,
 * lightmaps and reflection probes, for the most part passing them to R_SetSampler.
 */
#include "gfx_d3d/rb_setstate.h"

#include <atomic>
#include <cfloat>
#include <map>
#include <mutex>
#include <utility>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_material_args.h"
#include "gfx_d3d/r_scene.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/rb_shade.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "universal/memtrack.h"

namespace {

// Device numbers of the choices the state words hold.
enum : uint32_t {
    BLEND_OP_ADD = 1,
    CULL_NONE = 1,
    CULL_FRONT = 2,
    CULL_BACK = 3,
    FILL_WIREFRAME = 2,
    FILL_SOLID = 3,
    COMPARISON_EQUAL = 3,
    COMPARISON_GREATER = 5,
    COMPARISON_GREATER_EQUAL = 7,
    COMPARISON_ALWAYS = 8,
    WRITE_RGB = 0x7,
    WRITE_ALPHA = 0x8,
};

// The state words' blend factors (Zero 1 .. InvDestColor 10; an unset or unknown factor reads as
// One), cull faces, stencil operations and stencil functions in the device's numbering.
const uint32_t s_blendTable[11] = {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// Indexed by the two cull bits: 0 and 1 cull nothing, 2 culls back faces and 3 culls front faces.
const uint32_t s_cullTable[4] = {CULL_NONE, CULL_NONE, CULL_BACK, CULL_FRONT};
// The three-bit fields count from 0 and the device from 1, so field 0 is the keep operation here
// and the never comparison in the next table.
const uint32_t s_stencilOpTable[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const uint32_t s_stencilFuncTable[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// The lookups rely on these sizes: 11 blend entries behind a bounds check, 4 and 8 entries behind
// masks of 3 and 7.
static_assert(sizeof(s_blendTable) == 44 && sizeof(s_cullTable) == 16 && sizeof(s_stencilOpTable) == 32 &&
              sizeof(s_stencilFuncTable) == 32);

// Material state words come from fast files: a factor past the table reads as an unset one.
uint32_t BlendFactor(uint32_t bits)
{
    return s_blendTable[bits < 11 ? bits : 0];
}

// Made on first use, which may be on several draw-list workers at once: each is made once.
std::atomic<ID3D11SamplerState *> s_samplerStates[256];
std::mutex s_samplerCreate;

// Gives 0, 1 or 2 whatever the dvar holds, and 1 while the dvar does not exist. The bound matters
// because the sampler description shifts by this value.
int FilterQuality()
{
    const int quality = r_texFilterQuality ? Dvar_GetInt(r_texFilterQuality) : 1;
    return quality < 0 ? 0 : quality > 2 ? 2 : quality;
}

// The quality setting can override the mipmap bits. For filter 2, quality 0 drops blending between
// mip levels, 1 follows linearMip, and 2 blends them regardless.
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
    // Filters 3 and 4 give the same result; how many samples they take comes from MaxAnisotropy,
    // not from the filter number.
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

// A null image gives a null view, and binding that empties the slot.
ID3D11ShaderResourceView *ViewOf(const GfxImage *image)
{
    return image ? static_cast<ID3D11ShaderResourceView *>(image->texture.basemap) : nullptr;
}

} // namespace

// A code holding only clamp bits is not a sampler. The parameter is wider than a byte so that a
// value above 0xFF is rejected instead of being cut down to a valid-looking code.
bool R_SamplerStateValid(uint32_t code)
{
    return (code & (SAMPLER_FILTER_MASK | SAMPLER_MIPMAP_MASK)) != 0 && code <= 0xFF;
}

// Depends on the filter quality dvar as well as the code. Cached samplers therefore keep the
// quality they were made with until R_ReleaseSamplerStates empties the cache.
D3D11_SAMPLER_DESC R_SamplerDescForCode(uint8_t code)
{
    const int quality = FilterQuality();
    D3D11_SAMPLER_DESC desc = {};
    desc.Filter = FilterFor(code & SAMPLER_FILTER_MASK, (code & SAMPLER_MIPMAP_LINEAR) != 0, quality);
    const uint32_t clamp = D3D11_TEXTURE_ADDRESS_CLAMP;
    const uint32_t wrap = D3D11_TEXTURE_ADDRESS_WRAP;
    desc.AddressU = (code & SAMPLER_CLAMP_U) ? clamp : wrap;
    desc.AddressV = (code & SAMPLER_CLAMP_V) ? clamp : wrap;
    desc.AddressW = (code & SAMPLER_CLAMP_W) ? clamp : wrap;
    desc.MipLODBias = 0.0f;
    // Qualities 0, 1 and 2 allow 1, 2 and 4 samples.
    desc.MaxAnisotropy = 1u << quality;
    // Reversed depth: a comparison sampler passes where the stored depth is nearer.
    desc.ComparisonFunc = COMPARISON_GREATER;
    // The widest float range leaves the choice of mip level unrestricted.
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    return desc;
}

// Returns null for an invalid code or without a device. The cache keeps the reference, so callers
// must not release the sampler.
ID3D11SamplerState *R_GetSamplerState(uint8_t code)
{
    if (!R_SamplerStateValid(code) || !dx.device)
        return nullptr;
    // The usual path takes no lock. This acquire pairs with the release store below, so a thread
    // that sees the pointer also sees a finished sampler.
    ID3D11SamplerState *sampler = s_samplerStates[code].load(std::memory_order_acquire);
    if (sampler)
        return sampler;
    std::lock_guard<std::mutex> hold(s_samplerCreate);
    // Looks again under the lock, since another thread may have made this sampler between the
    // first load and the lock. Relaxed order is enough here because the mutex already orders the
    // two threads.
    sampler = s_samplerStates[code].load(std::memory_order_relaxed);
    if (!sampler) {
        const D3D11_SAMPLER_DESC desc = R_SamplerDescForCode(code);
        const HRESULT hr = dx.device->CreateSamplerState(&desc, &sampler);
        if (FAILED(hr))
            R_FatalDeviceError("c:\\q7\\code\\src\\gfx_d3d\\r_setstate_d3d", 384,
                               "dx.device->CreateSamplerState(&samplerDesc, &s_samplerStates[samplerState])", hr);
        s_samplerStates[code].store(sampler, std::memory_order_release);
    }
    return sampler;
}

void R_HW_SetSamplerState(ID3D11DeviceContext *device, int slot, uint8_t code)
{
    if (!device || slot < 0 || slot >= GFX_SAMPLER_SLOT_COUNT)
        return;
    // An invalid code yields null here, which puts the slot back to the device's default sampler.
    ID3D11SamplerState *sampler = R_GetSamplerState(code);
    device->PSSetSamplers(static_cast<uint32_t>(slot), 1, &sampler);
}

void R_ReleaseSamplerStates()
{
    std::lock_guard<std::mutex> hold(s_samplerCreate);
    // The exchange empties each entry as it takes the pointer, so a second call releases nothing
    // twice and a later request makes the sampler anew.
    for (std::atomic<ID3D11SamplerState *> &slot : s_samplerStates) {
        if (ID3D11SamplerState *sampler = slot.exchange(nullptr))
            sampler->Release();
    }
}

// Binds an image and a sampler code to two slots that may differ, skipping whatever is already
// there. Returns false and changes nothing for a null image, an invalid code or a slot out of
// range.
bool R_SetSampler(GfxCmdBufSourceState *, GfxCmdBufState *state, int textureIndex, int samplerIndex, uint8_t code,
                  const GfxImage *image)
{
    if (!image || !R_SamplerStateValid(code) || textureIndex < 0 || textureIndex >= GFX_SAMPLER_SLOT_COUNT ||
        samplerIndex < 0 || samplerIndex >= GFX_SAMPLER_SLOT_COUNT)
        return false;
    ID3D11DeviceContext *device = state->prim.device;
    // Images are compared by pointer, so a new view put into the same GfxImage would not be
    // noticed here.
    if (state->samplerTexture[textureIndex] != image) {
        state->samplerTexture[textureIndex] = image;
        if (device) {
            ID3D11ShaderResourceView *view = ViewOf(image);
            device->PSSetShaderResources(static_cast<uint32_t>(textureIndex), 1, &view);
        }
    }
    // Two records are kept: samplerState is the code asked for, realSamplerState the code last
    // sent to the device. Only a difference in the second costs a device call.
    if (state->samplerState[samplerIndex] != code) {
        state->samplerState[samplerIndex] = code;
        if (state->realSamplerState[samplerIndex] != code) {
            R_HW_SetSamplerState(device, samplerIndex, code);
            state->realSamplerState[samplerIndex] = code;
        }
    }
    return true;
}

// Indices are bound as 16-bit values from the start of the buffer, so a mesh's own offset has to
// come from the draw call.
void R_ChangeIndices(GfxCmdBufPrimState *prim, ID3D11Buffer *ib)
{
    if (prim->indexBuffer == ib)
        return;
    prim->indexBuffer = ib;
    if (prim->device)
        prim->device->IASetIndexBuffer(ib, DXGI_FORMAT_R16_UINT, 0);
}

// Only records the stream. The device sees it when R_HW_SetVertexBuffers runs over a range that
// includes it.
void R_ChangeStream(GfxCmdBufPrimState *prim, int streamIndex, ID3D11Buffer *vb, uint32_t offset, uint32_t stride)
{
    if (streamIndex < 0 || streamIndex >= GFX_STREAM_COUNT)
        return;
    prim->vbs[streamIndex] = vb;
    prim->offsets[streamIndex] = offset;
    prim->strides[streamIndex] = stride;
}

// Binds the recorded streams first to last, both included: 0 to 2 is three buffers. The device
// reads the arrays from the entry of the first stream onwards.
void R_HW_SetVertexBuffers(GfxCmdBufPrimState *prim, int first, int last)
{
    if (!prim->device || first < 0 || last >= GFX_STREAM_COUNT || first > last)
        return;
    const uint32_t count = static_cast<uint32_t>(last - first + 1);
    prim->device->IASetVertexBuffers(static_cast<uint32_t>(first), count, prim->vbs + first, prim->strides + first,
                                     prim->offsets + first);
}

// Records the streams that differ and binds them with one call covering the first to the last
// change. If streams 0 and 2 change, stream 1 is bound again with its old values; if none changes,
// there is no call.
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
    // The entries left empty unbind the other streams, so a buffer from an earlier draw does not
    // stay attached.
    const GfxStream streams[GFX_STREAM_COUNT] = {{vb, offset, stride}, {}, {}};
    R_SetStreams(prim, streams);
}

void R_ClearAllStreams(GfxCmdBufPrimState *prim)
{
    const GfxStream streams[GFX_STREAM_COUNT] = {};
    R_SetStreams(prim, streams);
}

// The mesh's vertices all come from stream 0, starting at offset 0, with the vertex size as the
// stride.
void R_SetBufferStreams(GfxCmdBufState *state, const GfxMeshData *buffers)
{
    R_ChangeIndices(&state->prim, buffers->indexBuffer);
    R_SetSingleStream(&state->prim, buffers->vb.buffer, 0, static_cast<uint32_t>(buffers->vertSize));
}

// ---- state objects ------------------------------------------------------------------------------

namespace {

// Made on first use, on whichever thread draws (the draw-list workers too): looked up and made
// under the lock.
std::map<uint32_t, ID3D11BlendState *> s_blendStates;
// The write mask is part of the key because it is built into the object. The stencil reference is
// not, as it is passed when the object is bound.
std::map<std::pair<uint32_t, uint8_t>, ID3D11DepthStencilState *> s_depthStencilStates;
std::mutex s_stateCacheLock;

// Zero is not a device blend operation, so an empty field becomes add, which keeps the description
// valid when blending is off.
uint32_t BlendOp(uint32_t bits)
{
    return bits ? bits : BLEND_OP_ADD;
}

// Reads one face from twelve bits: pass, fail and depth-fail operations, then the comparison,
// three bits each. A field of 0xE00 gives three keep operations and comparison 7, which the table
// turns into 8, always.
D3D11_DEPTH_STENCILOP_DESC StencilFace(uint32_t bits, int shift)
{
    D3D11_DEPTH_STENCILOP_DESC face = {};
    face.StencilPassOp = s_stencilOpTable[(bits >> shift) & 7];
    face.StencilFailOp = s_stencilOpTable[(bits >> (shift + 3)) & 7];
    face.StencilDepthFailOp = s_stencilOpTable[(bits >> (shift + 6)) & 7];
    face.StencilFunc = s_stencilFuncTable[(bits >> (shift + 9)) & 7];
    return face;
}

void StateObjectFailed(const char *call, int line, HRESULT hr)
{
    R_FatalDeviceError("c:\\q7\\code\\src\\gfx_d3d\\r_state", line, call, hr);
}

} // namespace

// Bits 0 to 10 hold the colour factors and operation, 16 to 26 the same for alpha, and 27 and 28
// the write mask. For example, 0x18000165 blends source alpha with inverse source alpha by add and
// writes all four channels; its empty alpha fields read as One, One and add.
D3D11_BLEND_DESC R_BlendDescForBits(uint32_t loadBits0)
{
    D3D11_BLEND_DESC desc = {};
    // Filling the first target is enough: independent blending stays off, and the device then uses
    // this entry for every target.
    D3D11_RENDER_TARGET_BLEND_DESC &rt = desc.RenderTarget[0];
    // The colour operation alone switches blending on; an alpha operation without one has no
    // effect.
    rt.BlendEnable = ((loadBits0 >> 8) & 7) != 0;
    rt.SrcBlend = BlendFactor(loadBits0 & 0xF);
    rt.DestBlend = BlendFactor((loadBits0 >> 4) & 0xF);
    rt.BlendOp = BlendOp((loadBits0 >> 8) & 7);
    rt.SrcBlendAlpha = BlendFactor((loadBits0 >> 16) & 0xF);
    rt.DestBlendAlpha = BlendFactor((loadBits0 >> 20) & 0xF);
    rt.BlendOpAlpha = BlendOp((loadBits0 >> 24) & 7);
    rt.RenderTargetWriteMask = static_cast<uint8_t>(((loadBits0 >> 27) & 1 ? static_cast<uint32_t>(WRITE_RGB) : 0u) |
                                                    ((loadBits0 >> 28) & 1 ? static_cast<uint32_t>(WRITE_ALPHA) : 0u));
    return desc;
}

// Bit 0 allows depth writes, bit 1 switches the depth test off, and bits 2 and 3 choose the
// comparison. For example, 0x0D tests with greater-or-equal and writes. Depth is reversed, so
// greater means nearer.
D3D11_DEPTH_STENCIL_DESC R_DepthStencilDescForBits(uint32_t loadBits1, uint8_t stencilWriteMask)
{
    static const uint32_t kDepthFunc[4] = {COMPARISON_ALWAYS, COMPARISON_GREATER, COMPARISON_EQUAL,
                                           COMPARISON_GREATER_EQUAL};
    D3D11_DEPTH_STENCIL_DESC desc = {};
    // The device writes no depth while the test is disabled, so bit 0 has no effect once bit 1 is
    // set.
    desc.DepthEnable = !(loadBits1 & 0x2);
    desc.DepthWriteMask = loadBits1 & 0x1;
    desc.DepthFunc = kDepthFunc[(loadBits1 >> 2) & 3];
    if (loadBits1 & 0xC0) {
        desc.StencilReadMask = 0xFF;
        desc.StencilWriteMask = stencilWriteMask;
    }
    if (loadBits1 & 0x40) {
        desc.StencilEnable = 1;
        desc.FrontFace = StencilFace(loadBits1, 8);
        // The front face takes bits 8 to 19 and the back face bits 20 to 31. Without bit 7 the
        // back faces follow the front settings.
        desc.BackFace = (loadBits1 & 0x80) ? StencilFace(loadBits1, 20) : desc.FrontFace;
    } else {
        // Stencil on the back faces alone is no stencil at all.
        desc.StencilEnable = 0;
        desc.StencilReadMask = 0;
        desc.StencilWriteMask = 0;
        desc.FrontFace = {};
        desc.BackFace = {};
    }
    return desc;
}

D3D11_RASTERIZER_DESC R_RasterizerDescForBits(uint32_t loadBits0, uint32_t loadBits1)
{
    D3D11_RASTERIZER_DESC desc = {};
    desc.FillMode = (loadBits0 & 0x80000000u) ? FILL_WIREFRAME : FILL_SOLID;
    desc.CullMode = s_cullTable[(loadBits0 >> 14) & 3];
    desc.FrontCounterClockwise = 0;
    desc.DepthClipEnable = 1;
    // Scissoring is on for every state, so a context needs a scissor rectangle set before anything
    // can appear.
    desc.ScissorEnable = 1;
    // Offsets 1 and 2 are multiples of the general polygon offset dvars, while 3 uses the sm_
    // pair. With 0x20 in the second word the offset is 2, so a bias dvar of 3 gives a DepthBias of
    // -6.
    const int offset = static_cast<int>((loadBits1 >> 4) & 3);
    if (offset == 3) {
        desc.DepthBias = -Dvar_GetInt(sm_polygonOffsetBias);
        desc.SlopeScaledDepthBias = -Dvar_GetFloat(sm_polygonOffsetScale);
    } else if (offset) {
        desc.DepthBias = -offset * Dvar_GetInt(r_polygonOffsetBiasInt);
        desc.SlopeScaledDepthBias = -static_cast<float>(offset) * Dvar_GetFloat(r_polygonOffsetScale);
    }
    desc.DepthBiasClamp = 0.0f;
    return desc;
}

// Makes a new request to the device on every call, and the caller owns the returned reference. The
// device must exist; R_SetBlendState checks that and adds the caching.
ID3D11BlendState *R_CreateBlendState(uint32_t loadBits0)
{
    const D3D11_BLEND_DESC desc = R_BlendDescForBits(loadBits0);
    ID3D11BlendState *state = nullptr;
    const HRESULT hr = dx.device->CreateBlendState(&desc, &state);
    if (FAILED(hr))
        StateObjectFailed("dx.device->CreateBlendState(&blendDesc, &state)", 1436, hr);
    return state;
}

ID3D11DepthStencilState *R_CreateDepthStencilState(uint32_t loadBits1, uint8_t stencilWriteMask)
{
    const D3D11_DEPTH_STENCIL_DESC desc = R_DepthStencilDescForBits(loadBits1, stencilWriteMask);
    ID3D11DepthStencilState *state = nullptr;
    const HRESULT hr = dx.device->CreateDepthStencilState(&desc, &state);
    if (FAILED(hr))
        StateObjectFailed("dx.device->CreateDepthStencilState(&depthDesc, &state)", 1483, hr);
    return state;
}

// The offset dvars are read now and fixed in the object, so a later change to them needs a new
// object.
ID3D11RasterizerState *R_CreateRasterizerState(uint32_t loadBits0, uint32_t loadBits1)
{
    const D3D11_RASTERIZER_DESC desc = R_RasterizerDescForBits(loadBits0, loadBits1);
    ID3D11RasterizerState *state = nullptr;
    const HRESULT hr = dx.device->CreateRasterizerState(&desc, &state);
    if (FAILED(hr))
        StateObjectFailed("dx.device->CreateRasterizerState(&rasterizerDesc, &state)", 1526, hr);
    return state;
}

// Binds the three objects already stored with the material's state bits, unlike the two setters
// below, which build theirs from words. Each is compared with the record separately, so materials
// sharing a blend object do not bind it again.
void R_SetStateObjects(GfxCmdBufState *state, const MtlStateBits *stateBits, uint32_t stencilRef)
{
    ID3D11DeviceContext *device = state->prim.device;
    auto *blend = static_cast<ID3D11BlendState *>(stateBits->blendState);
    auto *depth = static_cast<ID3D11DepthStencilState *>(stateBits->depthStencilState);
    auto *raster = static_cast<ID3D11RasterizerState *>(stateBits->rasterizerState);
    if (blend != state->blendState) {
        state->blendState = blend;
        // A null factor array means a blend factor of 1 in each channel, and the full mask leaves
        // every sample enabled.
        if (device)
            device->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
    }
    if (depth != state->depthStencilState) {
        state->depthStencilState = depth;
        if (device)
            device->OMSetDepthStencilState(depth, stencilRef);
    }
    if (raster != state->rasterizerState) {
        state->rasterizerState = raster;
        if (device)
            device->RSSetState(raster);
    }
}

// The whole word is the cache key, so words that differ only in bits the blend description
// ignores, such as the cull bits, take separate entries.
void R_SetBlendState(GfxCmdBufState *state, uint32_t loadBits0)
{
    if (!dx.device)
        return;
    ID3D11BlendState *blend;
    {
        std::lock_guard<std::mutex> hold(s_stateCacheLock);
        // The first lookup inserts a null entry, and the reference lets the new object go straight
        // into it. Creation stays under the lock so that two threads cannot both make it.
        ID3D11BlendState *&cached = s_blendStates[loadBits0];
        if (!cached)
            cached = R_CreateBlendState(loadBits0);
        blend = cached;
    }
    if (blend != state->blendState && state->prim.device)
        state->prim.device->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
}

void R_SetDepthStencilState(GfxCmdBufState *state, uint32_t loadBits1, uint32_t stencilRef, uint8_t stencilWriteMask)
{
    if (!dx.device)
        return;
    // The pointer is copied out under the lock, so the bind below runs without holding up other
    // threads.
    ID3D11DepthStencilState *depth;
    {
        std::lock_guard<std::mutex> hold(s_stateCacheLock);
        ID3D11DepthStencilState *&cached = s_depthStencilStates[{loadBits1, stencilWriteMask}];
        if (!cached)
            cached = R_CreateDepthStencilState(loadBits1, stencilWriteMask);
        depth = cached;
    }
    if (depth != state->depthStencilState && state->prim.device)
        state->prim.device->OMSetDepthStencilState(depth, stencilRef);
}

void R_ReleaseStateObjectCaches()
{
    // The maps own one reference to each object. Clearing them after the releases makes the next
    // use create fresh objects instead of finding dead pointers.
    std::lock_guard<std::mutex> hold(s_stateCacheLock);
    for (auto &entry : s_blendStates)
        entry.second->Release();
    for (auto &entry : s_depthStencilStates)
        entry.second->Release();
    s_blendStates.clear();
    s_depthStencilStates.clear();
}

// ---- textures -----------------------------------------------------------------------------------

bool R_GetCodeImage(const GfxCmdBufSourceState *source, int codeTexture, uint8_t *outCode, const GfxImage **outImage,
                    const Material *material)
{
    // Both outputs are written only on success, so a caller must not read them after false.
    if (codeTexture < 0 || codeTexture >= TEXTURE_SRC_CODE_COUNT)
        return false;
    const uint8_t code = source->input.codeImageSamplerStates[codeTexture];
    // This is stricter than R_SamplerStateValid: a code with mipmap bits but no filter is refused
    // here.
    if (!(code & SAMPLER_FILTER_MASK)) {
        Com_PrintError(CON_CHANNEL_GFX, "code texture %d invalid sampler state %d, code texture '%s' material '%s'\n",
                       codeTexture, code, Material_CodeSamplerName(codeTexture), material ? material->info.name : "");
        return false;
    }
    *outCode = code;
    *outImage = source->input.codeImages[codeTexture];
    // True vouches for the sampler state only; the image pointer is handed back without a null
    // check.
    return true;
}

void R_InvalidCodeImageError(GfxCmdBufContext context, int codeTexture)
{
    const GfxCmdBufState *state = context.state;
    const char *name = Material_CodeSamplerName(codeTexture);
    Com_Error(ERR_DROP, "Code texture %u '%s' isn't valid. Material='%s', tech='%s', techType=%d\n",
              static_cast<unsigned>(codeTexture), name && name[0] ? name : "noname",
              state->material ? state->material->info.name : "", state->technique ? state->technique->name : "",
              state->techType);
}

// Finds the entry whose name hash matches the argument and binds its image. The search runs
// forward from texDef, or from the table's start when that is null, and does not wrap round. A
// caller can pass the returned entry to continue only if its arguments follow the table's order.
const MtlTextureEntry *R_SetMaterialTextureArg(GfxCmdBufContext context, const MtlShaderArg *arg,
                                               const MtlTextureEntry *texDef)
{
    const Material *material = context.state->material;
    if (!material || !material->textureTable)
        return nullptr;
    const MtlTextureEntry *end = material->textureTable + material->textureCount;
    const MtlTextureEntry *entry = texDef ? texDef : material->textureTable;
    while (entry < end && entry->nameHash != arg->u.nameHash)
        ++entry;
    if (entry >= end) {
        Com_PrintError(CON_CHANNEL_GFX, "material '%s' is missing a required named texture\n", material->info.name);
        return nullptr;
    }
    const GfxImage *image = entry->image;
    const GfxBackEndData *data = context.source->input.data;
    // The image is replaced when the entry is marked, the frame asks for substitution and the
    // flags shifted down by 29 give at least 2: 0x40000000 gives 2 and qualifies, 0x20000000 gives
    // 1 and does not.
    if (entry->isMature && data && data->textureSubstitution && (material->info.gameFlags >> 29) >= 2)
        image = R_GetBuiltinImage(0);
    // The location packs two slots: 0x0302 means texture slot 2 and sampler slot 3.
    R_SetSampler(context.source, context.state, arg->location & 0xFF, arg->location >> 8, entry->samplerState, image);
    return entry;
}

void R_ApplyTextureOverrides(GfxCmdBufSourceState *source, GfxCmdBufState *state, int techType, int firstOverride)
{
    // A corrupt chain cannot make the walk longer than the frame's records.
    for (int index = firstOverride, steps = 0;
         index >= 0 && index < GFX_TEXTURE_OVERRIDE_LIMIT && steps < GFX_TEXTURE_OVERRIDE_LIMIT; ++steps) {
        const GfxTextureOverride *record = R_GetTextureOverride(index);
        if (!record)
            return;
        // Moves on before the filters below, so a skipped record still leads to the next one.
        index = record->next;
        // A record without a material applies to whatever material is current.
        if (record->material && record->material != state->material)
            continue;
        // The mask has one bit per technique type, so type 4 needs bit 0x10. The range check keeps
        // the shift within 32 bits.
        if (techType < 0 || techType >= 32 || !(record->modelMask & (1u << techType)))
            continue;
        if (record->kind == GFX_OVERRIDE_IMAGE) {
            // Works on what is already bound, so the pass's textures have to be set first. An
            // image bound to several slots is replaced in each.
            for (int slot = 0; slot < GFX_SAMPLER_SLOT_COUNT; ++slot) {
                if (state->samplerTexture[slot] != record->from)
                    continue;
                const auto *image = static_cast<const GfxImage *>(record->to);
                // Updating the record lets a later setter see the replacement and bind the
                // original again when needed. It also lets a later override in the chain match
                // this image.
                state->samplerTexture[slot] = image;
                if (state->prim.device) {
                    ID3D11ShaderResourceView *view = ViewOf(image);
                    state->prim.device->PSSetShaderResources(static_cast<uint32_t>(slot), 1, &view);
                }
            }
        } else if (record->kind == GFX_OVERRIDE_CONSTANT) {
            R_SetCodeConstantIfChanged(source, record->constant, record->value[0], record->value[1],
                                       record->value[2], record->value[3]);
        }
    }
}

GfxImage *R_GetBuiltinImage(int index)
{
    return index >= 0 && index < IMAGE_PROG_COUNT ? &g_imageProgs[index] : nullptr;
}

// Maps 0 to built-in image 0 and 2 to 32 to images 3 to 33. The value 1 gives null because it
// stands for the world's own lightmaps, which R_SetLightmap handles.
GfxImage *R_GetLightmapOverrideImage(int value)
{
    if (value == 0)
        return R_GetBuiltinImage(0);
    if (value >= 2 && value <= 32)
        return R_GetBuiltinImage(value + 1);
    return nullptr;
}

void R_SetLightmap(GfxCmdBufSourceState *source, GfxCmdBufState *state, int lmapIndex)
{
    if (!rgp.world)
        return;
    const GfxWorldDraw &draw = rgp.world->draw;
    const MtlPass *pass = state->pass;
    const bool secondary = pass && (pass->customSamplerFlags & (1u << CUSTOM_SAMPLER_LIGHTMAP_SECONDARY));
    if (lmapIndex == GFX_LIGHTMAP_NONE) {
        // A surface without a lightmap is normal; it is reported only when the pass would sample
        // one and the world has some.
        if (secondary && draw.lightmapCount > 0)
            Com_PrintError(CON_CHANNEL_GFX, "pass samples the secondary lightmap of a surface without a lightmap\n");
        return;
    }
    if (!secondary)
        return;
    const int value = r_lightMapSecondary ? Dvar_GetInt(r_lightMapSecondary) : 1;
    const GfxImage *image = nullptr;
    if (value == 1 && draw.lightmapCount > 0) {
        if (lmapIndex < 0 || lmapIndex >= draw.lightmapCount || !draw.lightmaps)
            return;
        image = draw.lightmaps[lmapIndex].secondary;
    } else {
        // A world without lightmaps falls back to image 3, the same one an override value of 2
        // selects. Values with no image give null, which R_SetSampler refuses, leaving slot 13 as
        // it was.
        image = value == 1 ? R_GetBuiltinImage(3) : R_GetLightmapOverrideImage(value);
    }
    R_SetSampler(source, state, 13, 13, 0x62, image);
}

void R_SetReflectionProbe(GfxCmdBufSourceState *source, GfxCmdBufState *state, int probeIndex)
{
    if (!rgp.world)
        return;
    const GfxWorldDraw &draw = rgp.world->draw;
    if (probeIndex == GFX_REFLECTION_PROBE_NONE || probeIndex < 0 ||
        static_cast<uint32_t>(probeIndex) >= draw.reflectionProbeCount || !draw.reflectionProbes)
        return;
    const MtlPass *pass = state->pass;
    if (!pass || !(pass->customSamplerFlags & (1u << CUSTOM_SAMPLER_REFLECTION_PROBE)))
        return;
    const GfxReflectionProbe &probe = draw.reflectionProbes[probeIndex];
    // Slot 15 is set directly, keeping the same record as R_SetSampler. A probe without an image
    // leaves the current texture in place but still sets the sampler and coefficients below.
    if (probe.reflectionImage && state->samplerTexture[15] != probe.reflectionImage) {
        state->samplerTexture[15] = probe.reflectionImage;
        if (state->prim.device) {
            ID3D11ShaderResourceView *view = ViewOf(probe.reflectionImage);
            state->prim.device->PSSetShaderResources(15, 1, &view);
        }
    }
    if (state->realSamplerState[15] != 0x72) {
        R_HW_SetSamplerState(state->prim.device, 15, 0x72);
        state->realSamplerState[15] = 0x72;
        state->samplerState[15] = 0x72;
    }
    // Sent even when the texture is unchanged, because the coefficients belong to the probe and
    // two probes may share an image.
    R_SetVertexConstants(state, 3, 128, probe.lightingCoeffs, sizeof(probe.lightingCoeffs));
    (void)source;
}

// Reports the four lookup tables, with their sizes in bytes, to the memory tracker as renderer
// globals.
void RB_RegisterStateTables()
{
    track_static_alloc(const_cast<uint32_t *>(s_blendTable), sizeof(s_blendTable), "s_blendTable", TRACK_RENDERER_GLOBALS);
    track_static_alloc(const_cast<uint32_t *>(s_cullTable), sizeof(s_cullTable), "s_cullTable", TRACK_RENDERER_GLOBALS);
    track_static_alloc(const_cast<uint32_t *>(s_stencilOpTable), sizeof(s_stencilOpTable), "s_stencilOpTable",
                       TRACK_RENDERER_GLOBALS);
    track_static_alloc(const_cast<uint32_t *>(s_stencilFuncTable), sizeof(s_stencilFuncTable), "s_stencilFuncTable",
                       TRACK_RENDERER_GLOBALS);
}
