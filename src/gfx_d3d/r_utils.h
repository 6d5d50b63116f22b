#pragma once
// Services the renderer's parts share: name hashes, renderer memory, a few math and colour
// functions, the device error texts and checks, and the hardware-gamma state.
#include <cstdint>

#include "platform/d3d11/d3d11.h"

struct Material;

// The registries' name hash: names are lower case without backslashes.
uint32_t R_HashString(const char *name);
uint32_t R_HashStringNoCase(const char *text, uint32_t seed);
// R_HashString of a name that may come from data: hashed as lower case with '/' separators.
uint32_t R_HashRegistryName(const char *name);

// An asset of the database, or its type's default for a missing one. Zones without a default of
// the type (the server's own sample zones) give null for a missing name instead of dropping the
// level over a name that data asked for.
void *R_FindXAssetHeader(int type, const char *name, bool errorIfMissing, int waitMs);

void *R_VirtualAlloc(int size, const char *label);
void R_VirtualFree(void *pointer);
// A run-time material record from the hunk. The first one after a hunk clear also leaves a
// marker in the hunk's file-data table, which the next clear drops with the records.
void *Material_Alloc(int size);
// Leaves that marker for other run-time renderer records on the hunk (images).
void R_NoteHunkRecords();
// True when run-time records were allocated and the hunk has since been cleared under them
// (main thread; the marker is forgotten).
bool Material_HunkRecordsReleased();
void Material_ForgetHunkRecords();

// Planes of five floats: normal, distance and one more word.
bool R_CullSphereOutsidePlanes(const float *centre, float radius, const float (*planes)[5], int planeCount);
float R_FresnelReflectance(float n1, float n2, float cosIncidentAngle);
// The colour the screen is cleared with; false when the colour is not cleared.
bool R_GetClearColor(float *color);

const char *R_ErrorDescription(HRESULT hr);
// A failed device call while loading: fatal with the source line, the call and the error.
void R_FatalDeviceError(const char *file, int line, const char *call, HRESULT hr);
#define R_CHECK_DEVICE(call)                                   \
    do {                                                       \
        const HRESULT hrCheck_ = (call);                       \
        if (FAILED(hrCheck_))                                  \
            R_FatalDeviceError(__FILE__, __LINE__, #call, hrCheck_); \
    } while (0)
// Names a device object for the graphics debugger; a null name leaves it unnamed.
void R_SetDebugObjectName(ID3D11DeviceChild *object, const char *name);
// Releases an object the caller holds the last reference to.
void R_ReleaseLast(ID3D11DeviceChild *object, const char *file, int line, const char *name);
#define R_RELEASE_LAST(object, name) R_ReleaseLast((object), __FILE__, __LINE__, (name))

struct GfxImage;

// An image's 2D texture with one more reference (the caller releases it), or null without a view.
ID3D11Texture2D *R_ImageTexture2D(const GfxImage *image);
// The description of an image's 2D texture; false without a view.
bool R_ImageTextureDesc(const GfxImage *image, D3D11_TEXTURE2D_DESC *desc);
// A one-level 8-bit RGBA texture that the CPU rewrites whole and shaders read, and a shader's view
// of such a texture.
HRESULT R_CreateDynamicRgbaTexture(uint32_t width, uint32_t height, ID3D11Texture2D **texture);
HRESULT R_CreateRgbaTextureView(ID3D11Texture2D *texture, ID3D11ShaderResourceView **view);

struct GfxCmdBufSourceState;

// The device's own gamma ramp is set only where the display supports one.
bool R_DeviceSupportsHardwareGamma();
void R_SetHardwareGamma();
// Maps the bytes of a screenshot through the gamma ramp of the current brightness.
void R_GammaCorrect(uint8_t *buffer, int size);
// The twelve QR-code constants, or (1, 1, 0, 0) each without values.
void R_SetQrCodeConstants(GfxCmdBufSourceState *source, const float (*values)[4]);
// The view record's twelve QR-code values (v, v, 0, 0) from the renderer's table.
void R_ExpandViewParamTable(float (*out)[4]);

void R_SetBrightness(float value);
// Whether the gamma ramp waits to be rebuilt by the back end's present step.
bool R_IsGammaRampDirty();
void R_ClearGammaRampDirty();
bool R_IsStereo3DActive();
void R_SetStereo3DActive(bool active);
void R_SetViewRecordTable(void *table);
void *R_GetViewRecordTable();

// r, g, b, a in 0..1 as bytes, red lowest.
uint32_t Byte4PackRgba(const float *rgba);
