/*
 * Hashes asset names, tracks run-time renderer records on the hunk, picks clear colours, builds
 * gamma lookup tables and wraps a few Direct3D 11 calls. The functions are largely independent,
 * but two groups share static state. R_NoteHunkRecords leaves a marker on the hunk and raises a
 * flag; Material_HunkRecordsReleased later compares the two to detect that the hunk was cleared.
 * R_SetBrightness raises a dirty flag that stays up until R_ClearGammaRampDirty lowers it. The
 * texture helpers hand references to their callers, who must release them.
 */
#include "gfx_d3d/r_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/db_registry.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_view_constants.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_state.h"
#include "qcommon/com_error.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filedata.h"
#include "universal/com_hunk.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"
#include "win32/win_threads.h"

static bool s_gammaRampDirty;
// Needed beside s_lastBrightness because that starts at 0: without it a first request for
// brightness 0 would look like a repeat and be dropped.
static bool s_brightnessSet;
static float s_lastBrightness;
static bool s_stereo3DActive;
// Stored and handed back untouched; nothing here allocates, reads or frees it.
static void *s_viewRecordTable;

// Multiplies by 33 and xors in the next character, modulo 2^32. "ab" gives 97, then 98 ^ (97 * 33)
// = 98 ^ 3201 = 3299. An empty name gives 0. Upper case and backslashes are asserted against, not
// folded, because they would hash to a different key than the registered spelling.
uint32_t R_HashString(const char *name)
{
    uint32_t hash = 0;
    for (const char *c = name; *c; ++c) {
        ASSERT_MSG(!(*c >= 'A' && *c <= 'Z'), "(name) = %s", name);
        ASSERT_MSG(*c != '\\', "(name) = %s", name);
        // The character is sign-extended on purpose: a byte of 0x80 or above also flips the upper
        // 24 bits. Going through an unsigned char would change the hash of such names.
        hash = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c))) ^ (hash * 33);
    }
    return hash;
}

// An empty text returns the seed, so passing one call's result as the next call's seed hashes the
// two texts as if joined.
uint32_t R_HashStringNoCase(const char *text, uint32_t seed)
{
    uint32_t hash = seed;
    // Setting bit 0x20 lowers letters but alters other characters too: '_' (0x5F) becomes 0x7F. So
    // even with seed 0 a name containing '_' hashes differently here than in R_HashString, and the
    // two are not interchangeable. Backslash and '/' stay distinct.
    for (const char *c = text; *c; ++c)
        hash = (static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c))) | 0x20) ^ (hash * 33);
    return hash;
}

// Folds each character before the same step as R_HashString, so "A\b" gets the hash R_HashString
// gives "a/b". The two loops must stay in step or lookups by data names would miss.
uint32_t R_HashRegistryName(const char *name)
{
    uint32_t hash = 0;
    for (const char *c = name; *c; ++c) {
        const char folded = *c == '\\' ? '/' : (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c + ('a' - 'A')) : *c;
        hash = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(folded))) ^ (hash * 33);
    }
    return hash;
}

void *R_FindXAssetHeader(int type, const char *name, bool errorIfMissing, int waitMs)
{
    const XAssetType assetType = static_cast<XAssetType>(type);
    // Without a default header for the type, the entry is looked up directly; errorIfMissing and
    // waitMs have no effect on this path.
    if (!DB_FindDefaultHeader(assetType).data) {
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        const XAssetEntry *entry = DB_FindXAssetEntry(assetType, name);
        // The header is read from the entry before the lock is left, so the entry pointer is not
        // used outside it.
        void *header = entry ? entry->asset.header.data : nullptr;
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
        return header;
    }
    return DB_FindXAssetHeader(assetType, name, errorIfMissing, waitMs).data;
}

void *R_VirtualAlloc(int size, const char *label)
{
    return Z_VirtualAlloc(size, label, TRACK_RENDERER_GLOBALS);
}

void R_VirtualFree(void *pointer)
{
    Z_VirtualFree(pointer);
}

enum : int {
    FILE_DATA_KIND_RENDERER_RECORDS = 40,
};
static const char kRendererRecordsMarker[] = "renderer_run_time_records";
// Says that records were noted since the last reset. It lives outside the hunk, so it survives a
// clear that drops the marker; that mismatch is the signal.
static bool s_haveHunkRecords;

static void *Material_AllocMarker(int size)
{
    return Hunk_Alloc(size, "Material_Alloc", TRACK_RENDERER_MISC);
}

// Off the main thread neither the marker nor the flag is touched.
void R_NoteHunkRecords()
{
    if (!Sys_IsMainThread())
        return;
    if (!Hunk_FindDataForFile(FILE_DATA_KIND_RENDERER_RECORDS, kRendererRecordsMarker)) {
        // Only the address matters: it gives the table entry a non-null value for later lookups to
        // find.
        static int s_marker;
        Hunk_SetDataForFile(FILE_DATA_KIND_RENDERER_RECORDS, kRendererRecordsMarker, &s_marker, Material_AllocMarker);
    }
    // Also when the marker was already there: a registry reset forgot the records, and the ones
    // made since lie on the same hunk.
    s_haveHunkRecords = true;
}

void *Material_Alloc(int size)
{
    void *record = Hunk_Alloc(size, "Material_Alloc", TRACK_RENDERER_MISC);
    R_NoteHunkRecords();
    return record;
}

// Reports a clear once: the flag is lowered on the way out, so the next call returns false until
// records are noted again.
bool Material_HunkRecordsReleased()
{
    if (!s_haveHunkRecords || !Sys_IsMainThread() ||
        Hunk_FindDataForFile(FILE_DATA_KIND_RENDERER_RECORDS, kRendererRecordsMarker))
        return false;
    s_haveHunkRecords = false;
    return true;
}

void Material_ForgetHunkRecords()
{
    s_haveHunkRecords = false;
}

// Normals point inwards and must have unit length for the radius to compare with the distance. One
// plane is enough to reject, and with no planes nothing is culled. A sphere outside near a corner
// can pass every plane and be kept.
bool R_CullSphereOutsidePlanes(const float *centre, float radius, const float (*planes)[5], int planeCount)
{
    for (int i = 0; i < planeCount; ++i) {
        const float *plane = planes[i];
        const float distance = centre[0] * plane[0] + centre[1] * plane[1] + centre[2] * plane[2] + plane[3];
        // A sphere that just touches from outside is kept: with radius 2, distance -2 stays and
        // -2.5 is culled.
        if (distance < -radius)
            return true;
    }
    return false;
}

// At normal incidence (cosine 1) both angles are 0 and the general form divides 0 by 0; the
// limit there is ((n1 - n2) / (n1 + n2))^2.
float R_FresnelReflectance(float n1, float n2, float cosIncidentAngle)
{
    ASSERT(cosIncidentAngle >= -1.0f && cosIncidentAngle <= 1.0f);
    const float cosine = cosIncidentAngle < -1.0f ? -1.0f : (cosIncidentAngle > 1.0f ? 1.0f : cosIncidentAngle);
    const float incident = acosf(cosine);
    // Snell's law. Beyond the critical angle the sine exceeds 1; clamping it makes the refracted
    // angle 90 degrees, and both terms below then have magnitude 1, giving total reflection
    // instead of a NaN from asinf.
    float sinRefracted = sinf(incident) * n1 / n2;
    sinRefracted = sinRefracted < -1.0f ? -1.0f : (sinRefracted > 1.0f ? 1.0f : sinRefracted);
    const float refracted = asinf(sinRefracted);
    const float s = sinf(incident + refracted);
    const float u = tanf(incident + refracted);
    float result;
    if (s == 0.0f || u == 0.0f) {
        // From air to glass, n1 = 1 and n2 = 1.5, this is (-0.5 / 2.5)^2 = 0.04.
        const float ratio = (n1 - n2) / (n1 + n2);
        result = ratio * ratio;
    } else {
        const float perpendicular = sinf(incident - refracted) / s;
        const float parallel = tanf(incident - refracted) / u;
        // The mean of the two polarisations, that is, the reflectance of unpolarised light.
        result = (perpendicular * perpendicular + parallel * parallel) * 0.5f;
    }
    return result < 0.0f ? 0.0f : (result > 1.0f ? 1.0f : result);
}

static bool ClearColorBlink(float *color)
{
    // Bit 0x200 of the millisecond clock flips every 512 ms, so a full cycle of both colours takes
    // 1024 ms.
    Dvar_GetColor((Sys_Milliseconds() & 0x200) ? r_clearColor2 : r_clearColor, color);
    return true;
}

bool R_GetClearColor(float *color)
{
    switch (Dvar_GetInt(r_clear)) {
    case 1:
        // Mode 1 clears only while the developer dvar is non-zero; otherwise it behaves as mode 0,
        // which still zeroes the colour so the caller never reads an unset one.
        if (Dvar_GetInt(Dvar_FindByName("developer")))
            return ClearColorBlink(color);
        [[fallthrough]];
    case 0:
        color[0] = color[1] = color[2] = color[3] = 0.0f;
        return false;
    case 3:
        Dvar_GetColor(r_clearColor, color);
        return true;
    case 4:
        // The frame's fog colour, when its fog shows (its opacity is the colour's alpha).
        if (frontEndDataOut && frontEndDataOut->fog.colorScale != 0.0f) {
            color[0] = frontEndDataOut->fog.color[0];
            color[1] = frontEndDataOut->fog.color[1];
            color[2] = frontEndDataOut->fog.color[2];
            color[3] = 1.0f;
            return true;
        }
        return ClearColorBlink(color);
    // Takes mode 2 and any value outside the listed ones.
    default:
        return ClearColorBlink(color);
    }
}

namespace {

struct ErrorText {
    // Unsigned so that codes with the top bit set fit the braces without a narrowing error;
    // R_ErrorDescription casts the signed HRESULT to match.
    uint32_t code;
    const char *text;
};

// The result codes the device, the swap chain and the shader compiler return.
constexpr ErrorText s_errorTexts[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004001u, "E_NOTIMPL: Not implemented"},
    {0x80004005u, "E_FAIL: An undetermined error occurred"},
    {0x8007000Eu, "E_OUTOFMEMORY: Ran out of memory"},
    {0x80070057u, "E_INVALIDARG: An invalid parameter was passed to the returning function"},
    {0x887A0001u, "DXGI_ERROR_INVALID_CALL: The application provided invalid parameter data"},
    {0x887A0002u, "DXGI_ERROR_NOT_FOUND: The object was not found"},
    {0x887A0003u, "DXGI_ERROR_MORE_DATA: The buffer supplied is not big enough to hold the requested data"},
    {0x887A0004u, "DXGI_ERROR_UNSUPPORTED: The requested functionality is not supported by the device or the driver"},
    {0x887A0005u, "DXGI_ERROR_DEVICE_REMOVED: The video card has been physically removed or a driver upgrade occurred"},
    {0x887A0006u, "DXGI_ERROR_DEVICE_HUNG: The device failed due to a badly formed command"},
    {0x887A0007u, "DXGI_ERROR_DEVICE_RESET: The device failed due to a badly formed command"},
    {0x887A000Au, "DXGI_ERROR_WAS_STILL_DRAWING: The GPU was busy at the moment of the call"},
    {0x887A000Bu, "DXGI_ERROR_FRAME_STATISTICS_DISJOINT: The frame statistics are disjoint"},
    {0x887A000Cu, "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE: The output is already in use"},
    {0x887A0020u, "DXGI_ERROR_DRIVER_INTERNAL_ERROR: The driver encountered a problem"},
    {0x887A0021u, "DXGI_ERROR_NONEXCLUSIVE: A global counter resource is in use"},
    {0x887A0022u, "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE: The resource or request is not currently available"},
    {0x887A0026u, "DXGI_ERROR_ACCESS_LOST: The desktop duplication interface is invalid"},
    {0x887C0001u, "D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS: There are too many unique instances of a state object"},
    {0x887C0002u, "D3D11_ERROR_FILE_NOT_FOUND: The file was not found"},
    {0x887C0003u, "D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS: There are too many unique instances of a view object"},
    {0x887C0004u, "D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD: The first Map on a deferred context "
                  "did not use D3D11_MAP_WRITE_DISCARD"},
};

} // namespace

const char *R_ErrorDescription(HRESULT hr)
{
    for (const ErrorText &row : s_errorTexts) {
        if (row.code == static_cast<uint32_t>(hr))
            return row.text;
    }
    return "Unknown error";
}

void R_SetDebugObjectName(ID3D11DeviceChild *object, const char *name)
{
    // The size excludes the terminating null.
    if (object && name)
        object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<uint32_t>(strlen(name)), name);
}

void R_FatalDeviceError(const char *file, int line, const char *call, HRESULT hr)
{
    Com_Error(ERR_FATAL, "%s (%i) %s failed: %s\n", file, line, call, R_ErrorDescription(hr));
}

void R_ReleaseLast(ID3D11DeviceChild *object, const char *file, int line, const char *name)
{
    // Release returns the references still held, which the assertion reports as leaks. The object
    // must not be null, and the caller must not use it afterwards.
    const int left = static_cast<int>(object->Release());
    ASSERT_MSG(left == 0, "%s (%i) %s->Release() failed: %i leak(s)!", file, line, name, left);
}

bool R_DeviceSupportsHardwareGamma()
{
    return vidConfig.words[GFX_VIDCONFIG_WORDS - 1] != 0;
}

void R_SetHardwareGamma()
{
    if (R_DeviceSupportsHardwareGamma())
        RB_SetGammaRamp();
}

// Works in place and treats all bytes alike, whatever channel they belong to. The curve is
// evaluated once for the 256 possible values, leaving one lookup per byte.
void R_GammaCorrect(uint8_t *buffer, int size)
{
    ASSERT(buffer && size > 0);
    float curve[256];
    RB_BuildGammaRamp(r_brightness ? Dvar_GetFloat(r_brightness) : 1.0f, 256, curve);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        // Goes through 16 bits and truncates twice: a curve value of 0.5 gives 32767, then 32767 *
        // 255 / 65535 = 127.
        const auto ramp = static_cast<uint32_t>(curve[i] * 65535.0f);
        table[i] = static_cast<uint8_t>(ramp * 255u / 65535u);
    }
    for (int i = 0; i < size; ++i)
        buffer[i] = table[buffer[i]];
}

void R_SetQrCodeConstants(GfxCmdBufSourceState *source, const float (*values)[4])
{
    static constexpr float kNone[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    // Relies on the QR-code constants being numbered consecutively from CONST_SRC_CODE_QRCODE0;
    // values, when given, must hold GFX_QR_CODE_COUNT rows.
    for (int i = 0; i < GFX_QR_CODE_COUNT; ++i)
        R_SetCodeConstantFromVec4(source, CONST_SRC_CODE_QRCODE0 + i, values ? values[i] : kNone);
}

// A table value of 1 yields the same vector that R_SetQrCodeConstants uses when it has no values.
void R_ExpandViewParamTable(float (*out)[4])
{
    for (int i = 0; i < GFX_QR_CODE_COUNT; ++i) {
        const float v = rg.viewParamTable[i];
        out[i][0] = v;
        out[i][1] = v;
        out[i][2] = 0.0f;
        out[i][3] = 0.0f;
    }
}

void R_SetBrightness(float value)
{
    // The gamer profile applies its settings whether or not the renderer's are registered.
    if (!r_brightness)
        return;
    // Compares with the last value set here, not with the dvar. A call refused above for want of
    // the dvar records nothing, so repeating it later still takes effect.
    if (s_brightnessSet && value == s_lastBrightness)
        return;
    Dvar_SetFloat(r_brightness, value);
    s_lastBrightness = value;
    s_brightnessSet = true;
    s_gammaRampDirty = true;
}

bool R_IsGammaRampDirty()
{
    return s_gammaRampDirty;
}

void R_ClearGammaRampDirty()
{
    s_gammaRampDirty = false;
}

bool R_IsStereo3DActive()
{
    return s_stereo3DActive;
}

void R_SetStereo3DActive(bool active)
{
    s_stereo3DActive = active;
}

void R_SetViewRecordTable(void *table)
{
    s_viewRecordTable = table;
}

void *R_GetViewRecordTable()
{
    return s_viewRecordTable;
}

uint32_t Byte4PackRgba(const float *rgba)
{
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        // Clamping keeps a channel within its 8 bits; a larger value would spill into the next
        // one. Rounding is to nearest, so (1, 0.5, 0, 1) packs to 0xFF0080FF.
        const float clamped = std::clamp(rgba[i], 0.0f, 1.0f);
        packed |= static_cast<uint32_t>(std::lround(clamped * 255.0f)) << (8 * i);
    }
    return packed;
}

ID3D11Texture2D *R_ImageTexture2D(const GfxImage *image)
{
    const auto *view = static_cast<const ID3D11ShaderResourceView *>(image->texture.basemap);
    if (!view)
        return nullptr;
    ID3D11Resource *resource = nullptr;
    // GetResource adds the reference the caller has to release. The cast below is unchecked, so
    // the image's view must be of a 2D texture.
    view->GetResource(&resource);
    return static_cast<ID3D11Texture2D *>(resource);
}

bool R_ImageTextureDesc(const GfxImage *image, D3D11_TEXTURE2D_DESC *desc)
{
    ID3D11Texture2D *texture = R_ImageTexture2D(image);
    if (!texture)
        return false;
    texture->GetDesc(desc);
    // Gives back the reference R_ImageTexture2D added. When there is no view, desc is left
    // unwritten.
    texture->Release();
    return true;
}

HRESULT R_CreateDynamicRgbaTexture(uint32_t width, uint32_t height, ID3D11Texture2D **texture)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    // Direct3D 11 allows a dynamic texture a single subresource, hence one level and one slice.
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    desc.MiscFlags = 0;
    *texture = nullptr;
    // No initial data is passed, so the texels are undefined until the first write.
    return dx.device->CreateTexture2D(&desc, nullptr, texture);
}

HRESULT R_CreateRgbaTextureView(ID3D11Texture2D *texture, ID3D11ShaderResourceView **view)
{
    // Starts at level 0; 0xFFFFFFFF means all levels from there on. The format has to agree with
    // the one R_CreateDynamicRgbaTexture uses.
    const D3D11_SHADER_RESOURCE_VIEW_DESC viewDesc = {DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE2D, 0,
                                                      0xFFFFFFFFu};
    *view = nullptr;
    return dx.device->CreateShaderResourceView(texture, &viewDesc, view);
}
