#pragma once
// Shader arguments into the four constant buffers: each context keeps CPU copies of the buffers
// and per-word caches of which code constant and version last wrote there, so unchanged inputs
// are not written again; dirty copies are uploaded once per draw.
#include <cstdint>

#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_state.h"

// The device's four dynamic constant buffers, shared by every context.
extern ID3D11Buffer *gfxConstantBuffers[R_MAX_CBUFFERS];
// Made once a device exists (true when this call made them) and bound to both stages of a
// context; released at shutdown.
bool R_CreateConstantBuffers();
void R_BindConstantBuffers(ID3D11DeviceContext *context);
void R_ReleaseConstantBuffers();

// Raw writes; false (nothing written) when the range leaves the buffer.
bool R_SetVertexConstants(GfxCmdBufState *state, int buffer, int offset, const void *data, int size);
bool R_SetPixelConstants(GfxCmdBufState *state, int buffer, int offset, const void *data, int size);
bool R_SetMaterialVertexConstant(int buffer, GfxCmdBufState *state, int offset, int size, const void *data);
bool R_SetMaterialPixelConstant(GfxCmdBufState *state, int buffer, int offset, int size, const void *data);
const float *R_GetCodeConstant(int constant, GfxCmdBufContext context);

void R_SetCodeVertexArg(GfxCmdBufContext context, const MtlShaderArg *arg);
bool R_IsCodePixelArgCurrent(const MtlShaderArg *arg, GfxCmdBufContext context);
void R_SetCodePixelArg(GfxCmdBufContext context, const MtlShaderArg *arg);

// False when the technique has no such pass or the material no state bits for it.
bool R_SetupPass(GfxCmdBufContext context, int passIndex);
void R_SetVertexDeclAndShader(GfxCmdBufState *state);
void R_SetPixelShader(GfxCmdBufState *state, const MtlPixelShader *shader);
void R_SetVertexShader(const MtlVertexShader *shader, GfxCmdBufState *state);
void R_SetPassStableArgs(GfxCmdBufContext context);
void R_SetPassStableCodeVertexArgs(GfxCmdBufContext context);
void R_SetPassPerObjArgs(GfxCmdBufContext context);
void R_SetPassPerPrimArgs(GfxCmdBufContext context);

void R_UploadConstantBuffers(GfxCmdBufState *state);

struct GfxDrawPrimArgs {
    int vertexCount;
    int triCount;
    int baseIndex;
};
void R_DrawIndexedPrimitive(GfxCmdBufState *state, const GfxDrawPrimArgs *args);
