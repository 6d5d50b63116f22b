/*
 * Reads the back buffer into system memory, keeps up to six cube faces as 32-bit pixel blocks, and
 * turns them into Targa files or a diffuse lighting cube. The resolution in gfxMetrics sizes each
 * block in cubeShotGlob, so it must be set before a face is copied. A face goes from the back
 * buffer through a staging texture, is flipped to bottom-up rows and is then held. The lighting
 * pass rewrites all six held faces in place, and writing a face to a file frees it, so lighting
 * has to run before the first write.
 */
#include "gfx_d3d/r_screenshot.h"
#include "universal/com_vector.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_state.h"
#include "platform/d3d11/d3d11.h"
#include "qcommon/com_print.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "win32/win_critsect.h"

GfxMetrics gfxMetrics;
// Each pixels entry is null or a block sized for the resolution in force when it was allocated.
// R_CubemapShotSetResolution frees the blocks before it stores a different resolution, since
// FaceBytes works from the current one.
CubemapShotGlob cubeShotGlob;

namespace {

// Per face: the face direction, the column axis and the row axis (z up).
constexpr float kCubemapShotAxes[CUBEMAPSHOT_COUNT][3][3] = {
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

bool IsFace(int shotIndex)
{
    return shotIndex > CUBEMAPSHOT_NONE && shotIndex < CUBEMAPSHOT_COUNT;
}

// Four bytes a pixel, without row padding: a resolution of 256 gives 262144 bytes.
int FaceBytes()
{
    const int res = gfxMetrics.cubemapShotRes;
    return res * res * 4;
}

// dir = face * faceScale + column * u + row * v, normalised.
void FaceDirection(int shotIndex, float faceScale, float u, float v, float out[3])
{
    // The index must be a face: entry 0 of the table is all zeros and has no direction to
    // normalise.
    const float(*axes)[3] = kCubemapShotAxes[shotIndex];
    for (int k = 0; k < 3; ++k)
        out[k] = axes[0][k] * faceScale + axes[1][k] * u + axes[2][k] * v;
    Vec3Normalize(out);
}

void PrintReadBackError(const char *what, HRESULT hr)
{
    Com_PrintError(CON_CHANNEL_GFX, "ERROR: cannot take screenshot: %s: %s (0x%08x)\n", what, R_ErrorDescription(hr),
                   static_cast<unsigned>(hr));
}

// The back buffer, or a single-sampled resolve of it; null after printing the failure.
ID3D11Texture2D *ReadBackSource(D3D11_TEXTURE2D_DESC *desc)
{
    // GetBuffer adds a reference to the texture it returns, so each path below either releases it
    // or hands it to the caller, who must release it.
    auto *swapChain = static_cast<IDXGISwapChain *>(dx.swapChain);
    ID3D11Texture2D *backBuffer = nullptr;
    const HRESULT hr = swapChain ? swapChain->GetBuffer(0, &backBuffer) : E_FAIL;
    if (FAILED(hr) || !backBuffer) {
        PrintReadBackError("couldn't get back buffer surface", FAILED(hr) ? hr : E_FAIL);
        return nullptr;
    }
    backBuffer->GetDesc(desc);
    // A count of 1 needs no resolve. With 4 samples, for instance, the copy would fail, because a
    // staging texture cannot be multisampled and CopyResource needs matching sample counts.
    if (desc->SampleDesc.Count < 2)
        return backBuffer;
    D3D11_TEXTURE2D_DESC single = *desc;
    single.SampleDesc.Count = 1;
    single.SampleDesc.Quality = 0;
    ID3D11Texture2D *resolved = nullptr;
    const HRESULT created = dx.device->CreateTexture2D(&single, nullptr, &resolved);
    if (FAILED(created)) {
        PrintReadBackError("CreateTexture2D failed", created);
        backBuffer->Release();
        return nullptr;
    }
    // A device context is not thread-safe, so its calls are made inside the render command lock;
    // creating textures goes through the device and stays outside.
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    dx.context->ResolveSubresource(resolved, 0, backBuffer, 0, desc->Format);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    // The caller builds its staging texture from desc, so it has to describe the single-sampled
    // texture and not the back buffer.
    resolved->GetDesc(desc);
    backBuffer->Release();
    return resolved;
}

// Swaps the first and third byte of each four-byte source pixel. With a pixelStep of 4 the fourth
// destination byte is left as it was.
void CopyPixels(const D3D11_MAPPED_SUBRESOURCE &mapped, const D3D11_TEXTURE2D_DESC &desc, int width, int height,
                int pixelStep, uint8_t *buffer)
{
    // The read-back never reads past the source, whatever size the caller asks for.
    const int rows = height < static_cast<int>(desc.Height) ? height : static_cast<int>(desc.Height);
    const int columns = width < static_cast<int>(desc.Width) ? width : static_cast<int>(desc.Width);
    for (int row = 0; row < rows; ++row) {
        // The driver may pad rows, so the source advances by RowPitch and not by the width times
        // four.
        const uint8_t *src = static_cast<const uint8_t *>(mapped.pData) + row * mapped.RowPitch;
        // The destination keeps the width the caller asked for even when fewer columns are copied:
        // asking for 1024 from an 800-wide source fills 800 pixels of each row and leaves the
        // other 224 untouched.
        uint8_t *dst = buffer + row * width * pixelStep;
        for (int column = 0; column < columns; ++column) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst += pixelStep;
            src += 4;
        }
    }
}

} // namespace

void R_RegisterScreenshotMemory()
{
    track_static_alloc(const_cast<float *>(&kCubemapShotAxes[0][0][0]), sizeof(kCubemapShotAxes), "cubemapShotAxis",
                       TRACK_RENDERER_GLOBALS);
    track_static_alloc(&cubeShotGlob, sizeof(cubeShotGlob), "cubeShotGlob", TRACK_RENDERER_GLOBALS);
}

bool R_ReadBackBuffer(int, int, int width, int height, int pixelStep, uint8_t *buffer)
{
    ASSERT(buffer && width > 0 && height > 0 && pixelStep >= 3);
    if (!dx.device || !dx.context || !buffer)
        return false;
    D3D11_TEXTURE2D_DESC desc = {};
    ID3D11Texture2D *source = ReadBackSource(&desc);
    if (!source)
        return false;
    // CopyResource needs the same size and format on both sides, so only the usage, binding,
    // access and misc fields differ from the source. A staging texture may have no bind flags.
    D3D11_TEXTURE2D_DESC stagingDesc = desc;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.BindFlags = 0;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    stagingDesc.MiscFlags = 0;
    ID3D11Texture2D *mapTexture = nullptr;
    const HRESULT created = dx.device->CreateTexture2D(&stagingDesc, nullptr, &mapTexture);
    if (FAILED(created)) {
        PrintReadBackError("CreateTexture2D failed", created);
        source->Release();
        return false;
    }
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    dx.context->CopyResource(mapTexture, source);
    // The reference can go right after the copy is queued, as the runtime keeps a resource alive
    // while pending commands use it.
    source->Release();
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    // Without the do-not-wait flag Map blocks until the GPU has finished the copy. The lock is
    // left before the result is tested, so both outcomes release it.
    const HRESULT mappedResult = dx.context->Map(mapTexture, 0, D3D11_MAP_READ, 0, &mapped);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    if (FAILED(mappedResult)) {
        PrintReadBackError("Map failed", mappedResult);
        R_ReleaseLast(mapTexture, __FILE__, __LINE__, "mapTexture");
        return false;
    }
    // Runs outside the lock: the mapped memory stays valid until Unmap.
    CopyPixels(mapped, desc, width, height, pixelStep, buffer);
    Sys_EnterCriticalSection(CRITSECT_RENDER_CMDS);
    dx.context->Unmap(mapTexture, 0);
    Sys_LeaveCriticalSection(CRITSECT_RENDER_CMDS);
    R_ReleaseLast(mapTexture, __FILE__, __LINE__, "mapTexture");
    return true;
}

void R_CubemapShotSetResolution(int pixelWidthHeight, int pixelBorder)
{
    ASSERT(pixelWidthHeight > 0 && pixelWidthHeight < 65536);
    ASSERT(pixelBorder >= 0 && pixelBorder < pixelWidthHeight);
    // Out-of-range values leave the metrics and the held faces unchanged. The upper limit keeps
    // both values within the 16-bit fields.
    if (pixelWidthHeight <= 0 || pixelWidthHeight >= 65536 || pixelBorder < 0 || pixelBorder >= pixelWidthHeight)
        return;
    // A face held at another size no longer matches its block.
    if (gfxMetrics.cubemapShotRes != pixelWidthHeight)
        R_CubemapShotShutdown();
    gfxMetrics.cubemapShotRes = static_cast<uint16_t>(pixelWidthHeight);
    gfxMetrics.cubemapShotPixelBorder = static_cast<uint16_t>(pixelBorder);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
}

static void R_CopyCubemapShotPixels(uint8_t *buffer, int bytes)
{
    ASSERT(buffer && bytes > 0);
    const int res = gfxMetrics.cubemapShotRes;
    const int border = gfxMetrics.cubemapShotPixelBorder;
    R_ReadBackBuffer(border, border, res, res, 4, buffer);
    const int rowBytes = res * 4;
    // Swaps rows from the outside in, so that row 0 becomes the bottom of the picture, as the row
    // axes and the Targa header expect. With 5 rows, 0 and 4 then 1 and 3 change places, and row 2
    // stays.
    for (int row = 0; row < res / 2; ++row) {
        uint8_t *top = buffer + row * rowBytes;
        uint8_t *bottom = buffer + (res - 1 - row) * rowBytes;
        for (int k = 0; k < rowBytes; ++k) {
            const uint8_t kept = top[k];
            top[k] = bottom[k];
            bottom[k] = kept;
        }
    }
    // Hardware gamma acts on the display output, after the back buffer, so the bytes read back do
    // not have it yet.
    if (R_DeviceSupportsHardwareGamma())
        R_GammaCorrect(buffer, bytes);
}

void R_CopyCubemapShot(int shotIndex)
{
    ASSERT_MSG(IsFace(shotIndex), "shotIndex %i", shotIndex);
    if (!IsFace(shotIndex) || !gfxMetrics.cubemapShotRes)
        return;
    // A face copied again keeps its block.
    if (!cubeShotGlob.pixels[shotIndex])
        cubeShotGlob.pixels[shotIndex] =
            static_cast<uint8_t *>(Z_VirtualAlloc(FaceBytes(), "R_CopyCubemapShot", TRACK_RENDERER_MISC));
    ASSERT(cubeShotGlob.pixels[shotIndex]);
    if (!cubeShotGlob.pixels[shotIndex])
        return;
    R_CopyCubemapShotPixels(cubeShotGlob.pixels[shotIndex], FaceBytes());
}

void R_CubemapShotRestoreFrameBuffer(int shotIndex)
{
    // The face is read while the back buffer still holds it, before the target is set again for
    // further drawing. A bad index skips the copy but still restores the target.
    R_CopyCubemapShot(shotIndex);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(RB_GlobalContext(), R_RENDERTARGET_FRAME_BUFFER);
}

static void FreeFace(int shotIndex)
{
    if (cubeShotGlob.pixels[shotIndex])
        Z_VirtualFree(cubeShotGlob.pixels[shotIndex]);
    // Clearing the pointer makes a second call harmless and lets R_CopyCubemapShot allocate a new
    // block.
    cubeShotGlob.pixels[shotIndex] = nullptr;
}

void R_CubemapShotShutdown()
{
    for (int shot = CUBEMAPSHOT_NONE + 1; shot < CUBEMAPSHOT_COUNT; ++shot)
        FreeFace(shot);
}

// Type 2 is uncompressed true colour. Width and height are little-endian, so 512 is stored as 0
// then 2, and 32 is the bits per pixel. The zeroed last byte puts the origin at the bottom left,
// which matches the flipped rows.
static void WriteTargaHeader(uint8_t *header, int res)
{
    memset(header, 0, CUBEMAPSHOT_TGA_HEADER_SIZE);
    header[2] = 2;
    header[12] = static_cast<uint8_t>(res & 0xff);
    header[13] = static_cast<uint8_t>(res >> 8);
    header[14] = static_cast<uint8_t>(res & 0xff);
    header[15] = static_cast<uint8_t>(res >> 8);
    header[16] = 32;
}

void R_CubemapShotWriteTargaFile(const char *filename, int shotIndex, float n0, float n1)
{
    ASSERT(filename);
    ASSERT_MSG(IsFace(shotIndex), "shotIndex %i", shotIndex);
    ASSERT(n0 != 0.0f && n1 != 0.0f);
    if (!filename || !IsFace(shotIndex) || !cubeShotGlob.pixels[shotIndex] || n0 == 0.0f || n1 == 0.0f)
        return;
    const int res = gfxMetrics.cubemapShotRes;
    const int size = FaceBytes() + CUBEMAPSHOT_TGA_HEADER_SIZE;
    auto *file = static_cast<uint8_t *>(Z_VirtualAlloc(size, "R_CubemapShotWriteTargaFile", TRACK_RENDERER_MISC));
    ASSERT(file);
    if (!file)
        return;
    WriteTargaHeader(file, res);
    const uint8_t *pixels = cubeShotGlob.pixels[shotIndex];
    uint8_t *out = file + CUBEMAPSHOT_TGA_HEADER_SIZE;
    const float half = res * 0.5f;
    for (int row = 0; row < res; ++row) {
        for (int column = 0; column < res; ++column) {
            const uint8_t *in = pixels + (row * res + column) * 4;
            uint8_t *to = out + (row * res + column) * 4;
            // Targa stores blue first, while the held face has the channels the other way round.
            to[0] = in[2];
            to[1] = in[1];
            to[2] = in[0];
            float dir[3];
            // The half adds the pixel's centre. At a resolution of 4, column 0 gives u = -1.5
            // against a face distance of 2, the same direction as -0.75 against 1 in the lighting
            // pass.
            FaceDirection(shotIndex, half, column - half + 0.5f, row - half + 0.5f, dir);
            const float fresnel = R_FresnelReflectance(n0, n1, dir[2]);
            // Alpha carries the reflectance for the pixel's direction: 0.5 becomes 128.
            to[3] = static_cast<uint8_t>(std::lround(fresnel * 255.0f));
        }
    }
    FS_WriteFile(filename, file, size);
    Z_VirtualFree(file);
    // The face is gone after this, so writing it again needs a new copy. The early returns above
    // keep it.
    FreeFace(shotIndex);
}

// Encodes a linear average with gamma 2.2, then scales the encoded value. An average of 0.25 gives
// about 0.53, or byte 136 at scale 1; at scale 2 it passes 1 and is clamped to 255.
static uint8_t LightingByte(float average, float scale)
{
    float value = std::pow(average, 1.0f / 2.2f) * scale;
    if (value > 1.0f)
        value = 1.0f;
    if (!(value >= 0.0f)) // negative or not a number
        value = 0.0f;
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}

// Replaces each face pixel with the cosine-weighted mean of the hemisphere around its direction.
// Work grows with the fourth power of the resolution, so doubling it costs sixteen times as much.
void R_LightingFromCubemapShot(const float colourScale[3])
{
    const int res = gfxMetrics.cubemapShotRes;
    // The pass is six faces by six faces of pixels: larger faces would run for hours.
    if (res > CUBEMAPSHOT_LIGHTING_MAX_RES) {
        Com_PrintError(CON_CHANNEL_GFX, "Lighting cubemaps are made from faces of at most %i pixels, not %i.\n",
                       CUBEMAPSHOT_LIGHTING_MAX_RES, res);
        return;
    }
    // All six faces must be held, because each output pixel gathers from several of them;
    // otherwise none is changed.
    for (int shot = 1; shot < CUBEMAPSHOT_COUNT; ++shot) {
        ASSERT(cubeShotGlob.pixels[shot]);
        if (!cubeShotGlob.pixels[shot] || !res)
            return;
    }
    const int pixelCount = res * res;
    // 72 bytes a pixel position: six faces of three four-byte floats. The linear copy is needed
    // because the faces are overwritten while later pixels still gather from the original colours.
    auto *faces = static_cast<float *>(Z_VirtualAlloc(pixelCount * 72, "R_LightingFromCubemapShot", TRACK_RENDERER_MISC));
    ASSERT(faces);
    if (!faces)
        return;
    auto faceColour = [&](int shot, int pixel) { return faces + ((shot - 1) * pixelCount + pixel) * 3; };
    for (int shot = 1; shot < CUBEMAPSHOT_COUNT; ++shot)
        for (int pixel = 0; pixel < pixelCount; ++pixel)
            for (int k = 0; k < 3; ++k)
                faceColour(shot, pixel)[k] = std::pow(cubeShotGlob.pixels[shot][pixel * 4 + k] / 255.0f, 2.2f);
    // Every pixel's direction, in the lighting pass's form.
    auto direction = [&](int shot, int pixel, float out[3]) {
        // Maps pixel centres to -1..1: at a resolution of 4 the columns give -0.75, -0.25, 0.25
        // and 0.75.
        const float u = (pixel % res + 0.5f) * 2.0f / res - 1.0f;
        const float v = (pixel / res + 0.5f) * 2.0f / res - 1.0f;
        FaceDirection(shot, 1.0f, u, v, out);
    };
    for (int shot = 1; shot < CUBEMAPSHOT_COUNT; ++shot) {
        for (int pixel = 0; pixel < pixelCount; ++pixel) {
            float normal[3];
            direction(shot, pixel, normal);
            float sum[3] = {};
            int count = 0;
            for (int source = 1; source < CUBEMAPSHOT_COUNT; ++source) {
                for (int other = 0; other < pixelCount; ++other) {
                    float dir[3];
                    direction(source, other, dir);
                    const float dot = normal[0] * dir[0] + normal[1] * dir[1] + normal[2] * dir[2];
                    // Directions at or behind the pixel's horizon add no light and are left out of
                    // the count too.
                    if (dot <= 0.0f)
                        continue;
                    const float *colour = faceColour(source, other);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += colour[k] * dot;
                    ++count;
                }
            }
            uint8_t *out = cubeShotGlob.pixels[shot] + pixel * 4;
            for (int k = 0; k < 3; ++k)
                out[k] = LightingByte(count ? sum[k] / count : 0.0f, colourScale[k]);
            out[3] = 255;
        }
    }
    Z_VirtualFree(faces);
}
