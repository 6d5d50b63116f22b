// The host's device calls made through the renderer's device (`dx.device`): the framebuffer
// image gets a dynamic CPU-writable texture and a view of it, and finished frames are copied in
// through a map of that texture.
#include <cstring>

#include "gfx_d3d/r_image.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_utils.h"
#include "vcs/vcs_hooks.h"

// The texture made by the last creation, until its view holds it.
static ID3D11Texture2D *s_newTexture;

static ID3D11ShaderResourceView *ViewOf(GfxImage *image)
{
    return static_cast<ID3D11ShaderResourceView *>(image->texture.basemap);
}

static bool VCS_DeviceIsCpuWritable(GfxImage *image)
{
    D3D11_TEXTURE2D_DESC desc;
    return R_ImageTextureDesc(image, &desc) && desc.CPUAccessFlags == D3D11_CPU_ACCESS_WRITE;
}

static int VCS_DeviceCreateTexture2D(GfxImage *image)
{
    if (ID3D11ShaderResourceView *view = ViewOf(image)) {
        view->Release();
        image->texture.basemap = nullptr;
    }
    const HRESULT hr = R_CreateDynamicRgbaTexture(static_cast<uint32_t>(image->width),
                                                  static_cast<uint32_t>(image->height), &s_newTexture);
    if (FAILED(hr))
        return hr;
    R_SetDebugObjectName(s_newTexture, image->name ? image->name : "");
    return S_OK;
}

static int VCS_DeviceCreateShaderResourceView(GfxImage *image)
{
    ID3D11Texture2D *texture = s_newTexture;
    s_newTexture = nullptr;
    if (!texture)
        return E_INVALIDARG;
    ID3D11ShaderResourceView *view = nullptr;
    const HRESULT hr = R_CreateRgbaTextureView(texture, &view);
    // The view holds the texture; this reference goes either way.
    texture->Release();
    if (FAILED(hr))
        return hr;
    R_SetDebugObjectName(view, image->name ? image->name : "");
    image->texture.basemap = view;
    return S_OK;
}

static const char *VCS_DeviceErrorDescription(int error)
{
    return R_ErrorDescription(error);
}

static void VCS_DeviceUploadPixels(GfxImage *image, const uint32_t *pixels, int rowPitch)
{
    ID3D11Texture2D *texture = R_ImageTexture2D(image);
    if (!texture)
        return;
    D3D11_MAPPED_SUBRESOURCE mapped = {};
    if (!FAILED(dx.context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) && mapped.pData) {
        const uint8_t *from = reinterpret_cast<const uint8_t *>(pixels);
        uint8_t *to = static_cast<uint8_t *>(mapped.pData);
        const uint32_t pitch = static_cast<uint32_t>(rowPitch);
        const uint32_t rowBytes = pitch < mapped.RowPitch ? pitch : mapped.RowPitch;
        for (int y = 0; y < image->height; ++y)
            memcpy(to + static_cast<size_t>(y) * mapped.RowPitch, from + static_cast<size_t>(y) * rowPitch, rowBytes);
        dx.context->Unmap(texture, 0);
    }
    texture->Release();
}

static const vcs_device_t s_rendererDevice = {
    VCS_DeviceIsCpuWritable,  VCS_DeviceCreateTexture2D, VCS_DeviceCreateShaderResourceView,
    VCS_DeviceErrorDescription, VCS_DeviceUploadPixels,
};

const vcs_device_t *VCS_RendererDevice()
{
    return dx.device && dx.context ? &s_rendererDevice : nullptr;
}
