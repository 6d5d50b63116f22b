#include "platform/d3d11/d3d11.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

const GUID WKPDID_D3DDebugObjectName = {0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

static std::atomic<int> s_callCount;
static std::atomic<int> s_liveObjects;

static void CountCall()
{
    s_callCount.fetch_add(1, std::memory_order_relaxed);
}

int D3D11Null_CallCount()
{
    return s_callCount.load(std::memory_order_relaxed);
}

int D3D11Null_LiveObjectCount()
{
    return s_liveObjects.load(std::memory_order_relaxed);
}

template <class T> static T *NewObject()
{
    s_liveObjects.fetch_add(1, std::memory_order_relaxed);
    return new T();
}

uint32_t ID3D11DeviceChild::AddRef()
{
    return ++m_refCount;
}

uint32_t ID3D11DeviceChild::Release()
{
    const uint32_t left = --m_refCount;
    if (left == 0) {
        s_liveObjects.fetch_sub(1, std::memory_order_relaxed);
        delete this;
    }
    return left;
}

HRESULT ID3D11DeviceChild::SetPrivateData(const GUID &, uint32_t dataSize, const void *data)
{
    CountCall();
    const uint32_t size = dataSize < sizeof(m_name) - 1 ? dataSize : sizeof(m_name) - 1;
    if (data)
        memcpy(m_name, data, size);
    m_name[size] = 0;
    return S_OK;
}

ID3D11Resource::~ID3D11Resource()
{
    free(m_bytes);
}

bool ID3D11Resource::Allocate(uint32_t byteSize, uint32_t rowPitch)
{
    m_bytes = static_cast<uint8_t *>(calloc(byteSize ? byteSize : 1, 1));
    m_byteSize = byteSize;
    m_rowPitch = rowPitch;
    return m_bytes != nullptr;
}

ID3D11View::~ID3D11View()
{
    if (m_resource)
        m_resource->Release();
}

void ID3D11View::Attach(ID3D11Resource *resource)
{
    resource->AddRef();
    m_resource = resource;
}

void ID3D11View::GetResource(ID3D11Resource **out) const
{
    CountCall();
    m_resource->AddRef();
    *out = m_resource;
}

// Bytes of one texture for its CPU block: four bytes a texel of the top level of every slice is
// room enough for any level the renderer uploads (block formats take less).
static uint32_t TextureBytes(uint32_t width, uint32_t height, uint32_t slices)
{
    const uint64_t bytes = static_cast<uint64_t>(width ? width : 1) * (height ? height : 1) * (slices ? slices : 1) * 16;
    return bytes > 0x10000000u ? 0 : static_cast<uint32_t>(bytes);
}

template <class T> static HRESULT FinishResource(T *object, uint32_t bytes, uint32_t rowPitch,
                                                 const D3D11_SUBRESOURCE_DATA *initialData, T **out)
{
    if (!object->Allocate(bytes, rowPitch)) {
        object->Release();
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    if (initialData && initialData->pSysMem) {
        const uint32_t first = initialData->SysMemSlicePitch ? initialData->SysMemSlicePitch : initialData->SysMemPitch;
        memcpy(object->Bytes(), initialData->pSysMem, first < bytes ? first : bytes);
    }
    *out = object;
    return S_OK;
}

HRESULT ID3D11Device::CreateBuffer(const D3D11_BUFFER_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                                   ID3D11Buffer **out)
{
    CountCall();
    if (!desc || !out || desc->ByteWidth == 0)
        return E_INVALIDARG;
    ID3D11Buffer *buffer = NewObject<ID3D11Buffer>();
    buffer->desc = *desc;
    if (!buffer->Allocate(desc->ByteWidth, desc->ByteWidth)) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    if (initialData && initialData->pSysMem)
        memcpy(buffer->Bytes(), initialData->pSysMem, desc->ByteWidth);
    *out = buffer;
    return S_OK;
}

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                                      ID3D11Texture2D **out)
{
    CountCall();
    if (!desc || !out || desc->Width == 0 || desc->Height == 0 || desc->ArraySize == 0)
        return E_INVALIDARG;
    const uint32_t bytes = TextureBytes(desc->Width, desc->Height, desc->ArraySize);
    if (!bytes)
        return E_OUTOFMEMORY;
    ID3D11Texture2D *texture = NewObject<ID3D11Texture2D>();
    texture->desc = *desc;
    return FinishResource(texture, bytes, desc->Width * 16, initialData, out);
}

HRESULT ID3D11Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                                      ID3D11Texture3D **out)
{
    CountCall();
    if (!desc || !out || desc->Width == 0 || desc->Height == 0 || desc->Depth == 0)
        return E_INVALIDARG;
    const uint32_t bytes = TextureBytes(desc->Width, desc->Height, desc->Depth);
    if (!bytes)
        return E_OUTOFMEMORY;
    ID3D11Texture3D *texture = NewObject<ID3D11Texture3D>();
    texture->desc = *desc;
    return FinishResource(texture, bytes, desc->Width * 16, initialData, out);
}

template <class View> static HRESULT CreateView(ID3D11Resource *resource, View **out)
{
    CountCall();
    if (!resource || !out)
        return E_INVALIDARG;
    View *view = NewObject<View>();
    view->Attach(resource);
    *out = view;
    return S_OK;
}

HRESULT ID3D11Device::CreateShaderResourceView(ID3D11Resource *resource, const D3D11_SHADER_RESOURCE_VIEW_DESC *desc,
                                               ID3D11ShaderResourceView **out)
{
    const HRESULT hr = CreateView(resource, out);
    if (hr == S_OK && desc)
        (*out)->desc = *desc;
    return hr;
}

HRESULT ID3D11Device::CreateRenderTargetView(ID3D11Resource *resource, const void *, ID3D11RenderTargetView **out)
{
    return CreateView(resource, out);
}

HRESULT ID3D11Device::CreateDepthStencilView(ID3D11Resource *resource, const void *, ID3D11DepthStencilView **out)
{
    return CreateView(resource, out);
}

template <class T> static HRESULT CreatePlain(bool valid, T **out)
{
    CountCall();
    if (!valid || !out)
        return E_INVALIDARG;
    *out = NewObject<T>();
    return S_OK;
}

HRESULT ID3D11Device::CreateVertexShader(const void *byteCode, uint32_t byteCodeLength, void *,
                                         ID3D11VertexShader **out)
{
    return CreatePlain(byteCode && byteCodeLength, out);
}

HRESULT ID3D11Device::CreatePixelShader(const void *byteCode, uint32_t byteCodeLength, void *, ID3D11PixelShader **out)
{
    return CreatePlain(byteCode && byteCodeLength, out);
}

HRESULT ID3D11Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC *elements, uint32_t elementCount,
                                        const void *byteCode, uint32_t byteCodeLength, ID3D11InputLayout **out)
{
    return CreatePlain(elements && elementCount && byteCode && byteCodeLength, out);
}

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC *desc, ID3D11BlendState **out)
{
    return CreatePlain(desc != nullptr, out);
}

HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC *desc, ID3D11DepthStencilState **out)
{
    return CreatePlain(desc != nullptr, out);
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC *desc, ID3D11RasterizerState **out)
{
    return CreatePlain(desc != nullptr, out);
}

HRESULT ID3D11DeviceContext::Map(ID3D11Resource *resource, uint32_t, D3D11_MAP, uint32_t,
                                 D3D11_MAPPED_SUBRESOURCE *out)
{
    CountCall();
    if (!resource || !out)
        return E_INVALIDARG;
    out->pData = resource->Bytes();
    out->RowPitch = resource->RowPitch();
    out->DepthPitch = resource->ByteSize();
    return S_OK;
}

void ID3D11DeviceContext::Unmap(ID3D11Resource *, uint32_t)
{
    CountCall();
}

void ID3D11DeviceContext::UpdateSubresource(ID3D11Resource *resource, uint32_t, const void *, const void *data,
                                            uint32_t rowPitch, uint32_t)
{
    CountCall();
    if (!resource || !data)
        return;
    memcpy(resource->Bytes(), data, rowPitch < resource->ByteSize() ? rowPitch : resource->ByteSize());
}

void ID3D11DeviceContext::CopyResource(ID3D11Resource *destination, ID3D11Resource *source)
{
    CountCall();
    if (!destination || !source)
        return;
    const uint32_t size = destination->ByteSize() < source->ByteSize() ? destination->ByteSize() : source->ByteSize();
    memcpy(destination->Bytes(), source->Bytes(), size);
}

void ID3D11DeviceContext::ResolveSubresource(ID3D11Resource *destination, uint32_t, ID3D11Resource *source, uint32_t,
                                             DXGI_FORMAT)
{
    CopyResource(destination, source);
}

void ID3D11DeviceContext::PSSetShader(ID3D11PixelShader *, void *, uint32_t)
{
    CountCall();
}

void ID3D11DeviceContext::DrawIndexed(uint32_t, uint32_t, int32_t)
{
    CountCall();
}

HRESULT D3D11CreateNullDevice(ID3D11Device **device, ID3D11DeviceContext **context)
{
    *device = NewObject<ID3D11Device>();
    *context = NewObject<ID3D11DeviceContext>();
    return S_OK;
}
