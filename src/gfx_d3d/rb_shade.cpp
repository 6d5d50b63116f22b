/*
 * Applies a material pass to the device and issues its indexed draws. Constants go first into CPU
 * copies held by the command buffer state, which flags the buffer dirty; the draw uploads dirty
 * buffers just before its device call. Cache entries per buffer offset remember the version of the
 * code constant last written there, so unchanged ones are skipped. R_SetupPass has to succeed
 * first, because it records the pass from which the input layout, vertex shader and argument lists
 * are read afterwards.
 */
#include "gfx_d3d/rb_shade.h"

#include <cstring>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_setstate.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "universal/com_filters.h"

// Shared by vertex and pixel stages: index i is the bind slot in both, and its byte size is
// g_cbufferSizes[i].
ID3D11Buffer *gfxConstantBuffers[R_MAX_CBUFFERS];

namespace {

// Forget writes this into both fields of a cache entry, so the next comparison with a real version
// and key fails and the constant is written again.
constexpr uint32_t kNothing = 0xFFFFFFFFu;

// The first four bytes of the argument's union as raw bits, used only for equality tests in the
// constant caches. Copying them avoids reading through a particular union member.
uint32_t ArgKey(const MtlShaderArg *arg)
{
    uint32_t key;
    std::memcpy(&key, &arg->u, sizeof(key));
    return key;
}

// A constant argument's range inside its buffer.
bool ArgFits(const MtlShaderArg *arg)
{
    // Offsets are in bytes and must be multiples of 4 because the caches are indexed by location /
    // 4. In a 64-byte buffer, 16 bytes at 48 fit, while at 52 they would end at 68 and are
    // refused.
    return arg->buffer < R_MAX_CBUFFERS && arg->location % 4 == 0 &&
           static_cast<int>(arg->location) + static_cast<int>(arg->size) <= g_cbufferSizes[arg->buffer];
}

bool RangeFits(int buffer, int offset, int size)
{
    return buffer >= 0 && buffer < R_MAX_CBUFFERS && offset >= 0 && size >= 0 && offset + size <= g_cbufferSizes[buffer];
}

// Drops what the cache knows about one offset: byte offset 32 clears entry 8. The caller has
// already picked the cache row of the buffer.
void Forget(GfxConstCacheEntry *cache, int buffer, int offset)
{
    GfxConstCacheEntry &entry = cache[offset / 4];
    entry.version = kNothing;
    entry.key = kNothing;
    (void)buffer;
}

// The order matters: PassArgs uses these values as indices into its counts and to add up the lists
// that come before.
enum ArgList { ARGS_PER_PRIM, ARGS_PER_OBJECT, ARGS_STABLE };

// One of a pass's three argument lists; empty without a pass or arguments.
struct ArgRange {
    const MtlShaderArg *begin;
    const MtlShaderArg *end;
};

ArgRange PassArgs(const MtlPass *pass, ArgList list)
{
    if (!pass || !pass->args)
        return {nullptr, nullptr};
    // The three lists lie back to back in pass->args. With counts 2, 3 and 4, the per-object list
    // covers arguments 2 to 4 and the stable list 5 to 8.
    const int counts[3] = {pass->argCountPerPrim, pass->argCountPerObject, pass->argCountRarely};
    int first = 0;
    for (int i = 0; i < list; ++i)
        first += counts[i];
    return {pass->args + first, pass->args + first + counts[list]};
}

// Linear search by name hash. A miss is printed and gives null, on which the callers leave the
// constant buffer as it was; a null material or table gives null silently.
const float *MaterialConstant(const Material *material, uint32_t nameHash)
{
    if (!material || !material->constantTable)
        return nullptr;
    for (int i = 0; i < material->constantCount; ++i) {
        if (material->constantTable[i].nameHash == nameHash)
            return material->constantTable[i].literal;
    }
    Com_PrintError(CON_CHANNEL_GFX, "material '%s' is missing a required named constant\n", material->info.name);
    return nullptr;
}

void SetCodeTextureArg(GfxCmdBufContext context, const MtlShaderArg *arg)
{
    uint8_t code = 0;
    const GfxImage *image = nullptr;
    if (!R_GetCodeImage(context.source, static_cast<int>(arg->u.codeSampler), &code, &image,
                        context.state->material))
        return;
    if (!image) {
        R_InvalidCodeImageError(context, static_cast<int>(arg->u.codeSampler));
        return;
    }
    // The location packs two slots: the low byte is the texture slot, the rest the sampler slot.
    // 0x0203 means texture slot 3 and sampler slot 2.
    R_SetSampler(context.source, context.state, arg->location & 0xFF, arg->location >> 8, code, image);
}

void SetVertexConstArg(GfxCmdBufContext context, const MtlShaderArg *arg)
{
    if (!ArgFits(arg))
        return;
    // Both kinds write exactly one four-float row, 16 bytes. They differ only in the source: the
    // material's table searched by hash, or the literal the argument points to.
    if (arg->type == MTL_ARG_MATERIAL_VERTEX_CONST) {
        if (const float *value = MaterialConstant(context.state->material, arg->u.nameHash))
            R_SetMaterialVertexConstant(arg->buffer, context.state, arg->location, 16, value);
    } else if (arg->u.literalConst) {
        R_SetMaterialVertexConstant(arg->buffer, context.state, arg->location, 16, arg->u.literalConst);
    }
}

// The stable vertex and sampler arguments in their type order; stops at the first later type.
void SetStableVertexAndSamplerArgs(GfxCmdBufContext context, const MtlPass *pass)
{
    const ArgRange range = PassArgs(pass, ARGS_STABLE);
    // Carries the last texture entry found into the next lookup, so the walk through the
    // material's textures continues from there. A failed lookup leaves it unchanged.
    const MtlTextureEntry *texDef = nullptr;
    for (const MtlShaderArg *arg = range.begin; arg < range.end; ++arg) {
        switch (arg->type) {
        case MTL_ARG_MATERIAL_VERTEX_CONST:
        case MTL_ARG_LITERAL_VERTEX_CONST:
            SetVertexConstArg(context, arg);
            break;
        case MTL_ARG_MATERIAL_PIXEL_SAMPLER:
            if (const MtlTextureEntry *found = R_SetMaterialTextureArg(context, arg, texDef))
                texDef = found;
            break;
        case MTL_ARG_CODE_VERTEX_CONST:
            R_SetCodeVertexArg(context, arg);
            break;
        case MTL_ARG_CODE_PIXEL_SAMPLER:
            SetCodeTextureArg(context, arg);
            break;
        // What follows is left to R_SetPassStableArgs, which skips the types handled here and
        // picks up the pixel constants.
        default:
            return;
        }
    }
}

} // namespace

// Fills only the empty slots, so calling it again is harmless. True means at least one buffer was
// created, false that there is no device or nothing was missing.
bool R_CreateConstantBuffers()
{
    if (!dx.device)
        return false;
    bool made = false;
    for (int i = 0; i < R_MAX_CBUFFERS; ++i) {
        if (gfxConstantBuffers[i])
            continue;
        // Dynamic usage with CPU write access is what allows R_UploadConstantBuffers to map these
        // with discard.
        const D3D11_BUFFER_DESC desc = {static_cast<uint32_t>(g_cbufferSizes[i]), D3D11_USAGE_DYNAMIC,
                                        D3D11_BIND_CONSTANT_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        R_CHECK_DEVICE(dx.device->CreateBuffer(&desc, nullptr, &gfxConstantBuffers[i]));
        made = true;
    }
    return made;
}

// Uploads rewrite the contents of the same buffer objects, so a draw does not need to bind them
// again. Newly created buffers do need this call before shaders can see them.
void R_BindConstantBuffers(ID3D11DeviceContext *context)
{
    if (!context)
        return;
    context->VSSetConstantBuffers(0, R_MAX_CBUFFERS, gfxConstantBuffers);
    context->PSSetConstantBuffers(0, R_MAX_CBUFFERS, gfxConstantBuffers);
}

void R_ReleaseConstantBuffers()
{
    // Iterating by reference clears the array slot itself, which lets R_CreateConstantBuffers fill
    // it again.
    for (ID3D11Buffer *&buffer : gfxConstantBuffers) {
        if (buffer)
            buffer->Release();
        buffer = nullptr;
    }
}

// Changes only the CPU copy and sets the dirty flag, so several writes before a draw cost one
// upload. It does not touch the version caches; a caller that overwrites a cached code constant
// has to update or forget its entry.
bool R_SetVertexConstants(GfxCmdBufState *state, int buffer, int offset, const void *data, int size)
{
    if (!RangeFits(buffer, offset, size))
        return false;
    std::memcpy(state->cbufferPtrs[buffer] + offset, data, static_cast<size_t>(size));
    state->cbufferDirty[buffer] = true;
    return true;
}

// Pixel constants share the CPU copies with vertex constants, since each buffer is bound to both
// stages.
bool R_SetPixelConstants(GfxCmdBufState *state, int buffer, int offset, const void *data, int size)
{
    return R_SetVertexConstants(state, buffer, offset, data, size);
}

bool R_SetMaterialVertexConstant(int buffer, GfxCmdBufState *state, int offset, int size, const void *data)
{
    if (!RangeFits(buffer, offset, size))
        return false;
    // Without this, a code constant set later at the same offset could find its old version and
    // key still recorded and be skipped, leaving the material's value in place.
    Forget(state->vertexConstCache[buffer], buffer, offset);
    return R_SetVertexConstants(state, buffer, offset, data, size);
}

bool R_SetMaterialPixelConstant(GfxCmdBufState *state, int buffer, int offset, int size, const void *data)
{
    if (!RangeFits(buffer, offset, size))
        return false;
    Forget(state->pixelConstCache[buffer], buffer, offset);
    return R_SetPixelConstants(state, buffer, offset, data, size);
}

// Points into the source's live input rather than at a copy, so the values seen through it change
// with the source.
const float *R_GetCodeConstant(int constant, GfxCmdBufContext context)
{
    if (constant < 0 || constant >= CONST_SRC_CODE_COUNT_FLOAT4 || !context.source || !context.state)
        return nullptr;
    return context.source->input.consts[constant];
}

// Indices below CONST_SRC_CODE_COUNT_FLOAT4 are single four-float constants; higher ones are
// matrices, of which a range of rows is written. Arguments with a bad range or too small a size
// are ignored.
void R_SetCodeVertexArg(GfxCmdBufContext context, const MtlShaderArg *arg)
{
    if (!ArgFits(arg))
        return;
    const MtlShaderArgCodeConst &code = arg->u.codeConst;
    const uint32_t key = ArgKey(arg);
    GfxConstCacheEntry *cache = context.state->vertexConstCache[arg->buffer];
    GfxConstCacheEntry &entry = cache[arg->location / 4];
    if (code.index < CONST_SRC_CODE_COUNT_FLOAT4) {
        if (code.rowCount != 1 || arg->size < 16)
            return;
        const uint32_t version = context.source->constVersions[code.index];
        // Both fields are needed: the version shows that the value changed, the key that another
        // constant used this offset, perhaps with an equal version number.
        if (entry.version == version && entry.key == key)
            return;
        entry = {version, key};
        R_SetVertexConstants(context.state, arg->buffer, arg->location, context.source->input.consts[code.index], 16);
        return;
    }
    // The rows must stay within a 4x4 matrix: firstRow 2 with rowCount 2 is accepted and needs 32
    // bytes, firstRow 3 with rowCount 2 is refused.
    if (code.index >= CONST_SRC_TOTAL_COUNT || code.rowCount < 1 || code.firstRow + code.rowCount > 4 ||
        arg->size < 16 * code.rowCount)
        return;
    // Four consecutive matrix indices share one version. Offsets 4 to 7 from the first matrix all
    // give group 1.
    const int group = (code.index - CONST_SRC_FIRST_CODE_MATRIX) >> 2;
    const uint32_t version = context.source->matrixVersions[group];
    if (entry.version == version && entry.key == key)
        return;
    entry = {version, key};
    for (int r = 1; r < code.rowCount; ++r)
        Forget(cache, arg->buffer, arg->location + 4 * r);
    const float *rows = R_GetCodeMatrix(context.source, code.index, code.firstRow);
    if (rows)
        R_SetVertexConstants(context.state, arg->buffer, arg->location, rows, 16 * code.rowCount);
}

// True means there is nothing to write, which includes arguments that are unusable or out of
// range. On false the entry is already recorded as current, so the caller must follow with
// R_SetCodePixelArg or the value stays stale.
bool R_IsCodePixelArgCurrent(const MtlShaderArg *arg, GfxCmdBufContext context)
{
    const MtlShaderArgCodeConst &code = arg->u.codeConst;
    if (code.rowCount != 1 || code.index >= CONST_SRC_CODE_COUNT_FLOAT4 || !ArgFits(arg))
        return true;
    const uint32_t version = context.source->constVersions[code.index];
    // Version zero marks a constant that has not been set; it is reported with the material and
    // technique, and the write is skipped.
    if (!version) {
        const GfxCmdBufState *state = context.state;
        Com_PrintError(CON_CHANNEL_GFX, "constant: %d, material: %s, technique: %s\n", code.index,
                       state->material ? state->material->info.name : "",
                       state->technique ? state->technique->name : "");
        return true;
    }
    GfxConstCacheEntry &entry = context.state->pixelConstCache[arg->buffer][arg->location / 4];
    const uint32_t key = ArgKey(arg);
    // The pixel cache holds the pair swapped, the key in version and the version in key. The
    // comparison and the store below must keep the same order.
    if (entry.version == key && entry.key == version)
        return true;
    entry.version = key;
    entry.key = version;
    return false;
}

void R_SetCodePixelArg(GfxCmdBufContext context, const MtlShaderArg *arg)
{
    const MtlShaderArgCodeConst &code = arg->u.codeConst;
    if (code.index >= CONST_SRC_CODE_COUNT_FLOAT4 || code.index + code.rowCount > CONST_SRC_CODE_COUNT_FLOAT4 ||
        !context.source->constVersions[code.index] || !ArgFits(arg) || arg->size < 16 * code.rowCount)
        return;
    R_SetPixelConstants(context.state, arg->buffer, arg->location, context.source->input.consts[code.index],
                        16 * code.rowCount);
}

void R_SetPixelShader(GfxCmdBufState *state, const MtlPixelShader *shader)
{
    if (!shader || !shader->prog.ps)
        return;
    auto *ps = static_cast<ID3D11PixelShader *>(shader->prog.ps);
    // The recorded pointer stands for what the device has bound, so binding a pixel shader
    // elsewhere without updating it would make this test skip a needed change.
    if (ps == state->pixelShader)
        return;
    state->pixelShader = ps;
    Prof_SetMarker(0, shader->name ? shader->name : "");
    if (state->prim.device)
        state->prim.device->PSSetShader(ps, nullptr, 0);
}

void R_SetVertexShader(const MtlVertexShader *shader, GfxCmdBufState *state)
{
    if (!shader || !shader->prog.vs)
        return;
    auto *vs = static_cast<ID3D11VertexShader *>(shader->prog.vs);
    if (vs == state->vertexShader)
        return;
    state->vertexShader = vs;
    Prof_SetMarker(0, shader->name ? shader->name : "");
    if (state->prim.device)
        state->prim.device->VSSetShader(vs, nullptr, 0);
}

// Kept apart from R_SetupPass because the input layout depends on the vertex type of the geometry
// as well as on the pass. Call it again whenever prim.vertDeclType changes.
void R_SetVertexDeclAndShader(GfxCmdBufState *state)
{
    const MtlPass *pass = state->pass;
    if (!pass || !pass->vertexDecl || !pass->vertexShader || !pass->pixelShader)
        return;
    const int type = state->prim.vertDeclType;
    auto *layout = type >= 0 && type < MTL_VERTEX_DECL_LAYOUTS
                       ? static_cast<ID3D11InputLayout *>(pass->vertexDecl->layouts[type])
                       : nullptr;
    if (!layout) {
        // The material comes from a fast file: a drop, never the end of the process.
        Com_Error(ERR_DROP, "Vertex type %i doesn't have the information used by shader %s in material %s\n", type,
                  pass->vertexShader->name, state->material ? state->material->info.name : "");
        return;
    }
    if (layout != state->prim.vertexDecl) {
        state->prim.vertexDecl = layout;
        if (state->prim.device)
            state->prim.device->IASetInputLayout(layout);
    }
    R_SetVertexShader(pass->vertexShader, state);
}

bool R_SetupPass(GfxCmdBufContext context, int passIndex)
{
    GfxCmdBufState *state = context.state;
    const MaterialTechnique *technique = state->technique;
    const Material *material = state->material;
    if (!technique || !material || passIndex < 0 || passIndex >= technique->passCount || state->techType < 0 ||
        state->techType >= TECHNIQUE_COUNT || !material->stateTable)
        return false;
    // Passes of a technique use consecutive state table entries: a first entry of 5 puts pass 1 at
    // entry 6, which needs a table of at least 7.
    const int entry = material->stateBitsEntry[state->techType] + passIndex;
    if (material->stateBitsEntry[state->techType] >= material->stateEntryCount || entry >= material->stateEntryCount)
        return false;
    const MtlPass *pass = &technique->passArray[passIndex];
    // Recorded only after the checks, so a refused pass leaves the previous one in the state.
    // Callers must heed a false result, or later argument calls work on that old pass.
    state->pass = pass;
    state->passIndex = passIndex;
    R_SetStateObjects(state, &material->stateTable[entry], 0);
    R_SetPixelShader(state, pass->pixelShader);
    if (pass->argCountRarely)
        SetStableVertexAndSamplerArgs(context, pass);
    return true;
}

void R_SetPassStableArgs(GfxCmdBufContext context)
{
    const ArgRange range = PassArgs(context.state->pass, ARGS_STABLE);
    const MtlShaderArg *arg = range.begin;
    const MtlShaderArg *end = range.end;
    // Relies on the list being sorted by type and on the numeric order of the type values; the
    // skipped arguments belong to R_SetupPass.
    while (arg < end && arg->type <= MTL_ARG_CODE_PIXEL_SAMPLER)
        ++arg;
    for (; arg < end; ++arg) {
        switch (arg->type) {
        case MTL_ARG_CODE_PIXEL_CONST:
            if (!R_IsCodePixelArgCurrent(arg, context))
                R_SetCodePixelArg(context, arg);
            break;
        case MTL_ARG_MATERIAL_PIXEL_CONST:
            if (!ArgFits(arg))
                break;
            if (const float *value = MaterialConstant(context.state->material, arg->u.nameHash))
                R_SetMaterialPixelConstant(context.state, arg->buffer, arg->location, 16, value);
            break;
        case MTL_ARG_LITERAL_PIXEL_CONST:
            if (ArgFits(arg) && arg->u.literalConst)
                R_SetMaterialPixelConstant(context.state, arg->buffer, arg->location, 16, arg->u.literalConst);
            break;
        default:
            // Out of order: the rest of the list is not trusted.
            Com_PrintError(CON_CHANNEL_GFX, "unreachable\n");
            return;
        }
    }
}

// Refreshes just the stable code vertex constants, without repeating textures, material constants
// or state objects. The version cache drops those whose source has not changed.
void R_SetPassStableCodeVertexArgs(GfxCmdBufContext context)
{
    const ArgRange range = PassArgs(context.state->pass, ARGS_STABLE);
    const MtlShaderArg *arg = range.begin;
    const MtlShaderArg *end = range.end;
    while (arg < end && arg->type <= MTL_ARG_MATERIAL_PIXEL_SAMPLER)
        ++arg;
    for (; arg < end && arg->type == MTL_ARG_CODE_VERTEX_CONST; ++arg)
        R_SetCodeVertexArg(context, arg);
}

// Accepts code vertex constants and code textures only. Another type ends the list with an error,
// while the arguments before it stay applied.
void R_SetPassPerObjArgs(GfxCmdBufContext context)
{
    const ArgRange range = PassArgs(context.state->pass, ARGS_PER_OBJECT);
    for (const MtlShaderArg *arg = range.begin; arg < range.end; ++arg) {
        if (arg->type == MTL_ARG_CODE_VERTEX_CONST) {
            R_SetCodeVertexArg(context, arg);
        } else if (arg->type == MTL_ARG_CODE_PIXEL_SAMPLER) {
            SetCodeTextureArg(context, arg);
        } else {
            Com_PrintError(CON_CHANNEL_GFX, "unreachable\n");
            return;
        }
    }
}

// Narrower than the per-object list: code vertex constants only, with no texture changes between
// primitives.
void R_SetPassPerPrimArgs(GfxCmdBufContext context)
{
    const ArgRange range = PassArgs(context.state->pass, ARGS_PER_PRIM);
    for (const MtlShaderArg *arg = range.begin; arg < range.end; ++arg) {
        if (arg->type != MTL_ARG_CODE_VERTEX_CONST) {
            Com_PrintError(CON_CHANNEL_GFX, "unreachable\n");
            return;
        }
        R_SetCodeVertexArg(context, arg);
    }
}

void R_UploadConstantBuffers(GfxCmdBufState *state)
{
    ID3D11DeviceContext *device = state->prim.device;
    for (int i = 0; i < R_MAX_CBUFFERS; ++i) {
        if (!state->cbufferDirty[i])
            continue;
        state->cbufferDirty[i] = false;
        if (!device || !gfxConstantBuffers[i])
            continue;
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        // Discard returns memory with undefined contents, so the whole buffer is copied below even
        // if a single constant changed.
        if (FAILED(device->Map(gfxConstantBuffers[i], 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) || !mapped.pData)
            continue;
        std::memcpy(mapped.pData, state->cbufferPtrs[i], static_cast<size_t>(g_cbufferSizes[i]));
        device->Unmap(gfxConstantBuffers[i], 0);
    }
}

void R_DrawIndexedPrimitive(GfxCmdBufState *state, const GfxDrawPrimArgs *args)
{
    int triCount = args->triCount;
    // Draws filtered out here return before the upload, so their dirty flags stay set and the
    // constants reach the device with the next draw that passes.
    if (triCount < Dvar_GetInt(r_drawPrimFloor))
        return;
    const int cap = Dvar_GetInt(r_drawPrimCap);
    // A cap of zero means no upper limit.
    if (cap && triCount > cap)
        return;
    // Cuts the draw to one triangle yet keeps the call and the constant upload; the statistics
    // count the reduced number.
    if (Dvar_GetBool(r_skipDrawTris))
        triCount = 1;
    RB_TrackPrim(&state->stats, triCount);
    R_UploadConstantBuffers(state);
    // Three indices per triangle: 12 triangles read 36 indices starting at baseIndex.
    if (state->prim.device && triCount > 0 && args->baseIndex >= 0)
        state->prim.device->DrawIndexed(static_cast<uint32_t>(triCount) * 3, static_cast<uint32_t>(args->baseIndex),
                                        0);
}
