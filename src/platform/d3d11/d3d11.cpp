/*
 * Implements a Direct3D 11 device that draws nothing: resources are zeroed CPU blocks, and context
 * calls are counted and, while recording, logged for inspection. Creation goes through NewObject,
 * which feeds the live-object count that Release lowers again. Context methods build a
 * D3D11NullCall and pass it to Record; a deferred context turns its log into a command list, which
 * ExecuteCommandList replays into another context's log. Query results come from values scripted
 * beforehand or set by End. The counters are atomic, while the timestamp script is plain shared
 * state.
 */
#include "platform/d3d11/d3d11.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

const GUID WKPDID_D3DDebugObjectName = {0x429b8c22, 0x9188, 0x4b0c, {0x87, 0x42, 0xac, 0xb0, 0xbf, 0x85, 0xc2, 0x00}};

// Both counters are plain statistics that order no other memory, so relaxed atomics are enough
// even when several threads make calls.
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

// Objects that end through Release must be created here, or the live count drifts: Release
// subtracts one for whatever it deletes.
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
    // The remaining count is kept in a local because the object, m_refCount included, is gone
    // after the delete.
    const uint32_t left = --m_refCount;
    if (left == 0) {
        s_liveObjects.fetch_sub(1, std::memory_order_relaxed);
        delete this;
    }
    return left;
}

HRESULT ID3D11DeviceChild::SetPrivateData(const GUID &guid, uint32_t dataSize, const void *data)
{
    CountCall();
    // Only the debug-name GUID names the object; data under another GUID is the caller's own.
    if (memcmp(&guid, &WKPDID_D3DDebugObjectName, sizeof(GUID)) != 0)
        return S_OK;
    // The name is clipped to leave room for the terminator, which is written here because the
    // caller's data need not carry one: 3 bytes "abc" put the zero at index 3.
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
    // The block starts zeroed, so a resource without initial data reads as zeros. A size of 0
    // still allocates one byte, which keeps null meaning out of memory.
    m_bytes = static_cast<uint8_t *>(calloc(byteSize ? byteSize : 1, 1));
    m_byteSize = byteSize;
    m_rowPitch = rowPitch;
    return m_bytes != nullptr;
}

// Gives back the reference taken by Attach; a resource therefore outlives its views even after its
// creator has released it.
ID3D11View::~ID3D11View()
{
    if (m_resource)
        m_resource->Release();
}

// Meant for a fresh view, as CreateView uses it: a resource attached earlier would not be released
// here.
void ID3D11View::Attach(ID3D11Resource *resource)
{
    resource->AddRef();
    m_resource = resource;
}

void ID3D11View::GetResource(ID3D11Resource **out) const
{
    CountCall();
    // The caller receives its own reference and has to release it.
    m_resource->AddRef();
    *out = m_resource;
}

// Bytes a texel of a depth format (or of the typeless format a depth target is made of); 0 for
// any other format.
static uint32_t DepthTexelBytes(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_D16_UNORM:
        return 2;
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24G8_TYPELESS:
        return 4;
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
    case DXGI_FORMAT_R32G8X24_TYPELESS:
        return 8;
    default:
        return 0;
    }
}

// Bytes of one texture's CPU block, the top level of every slice at sixteen bytes a texel, room
// enough for any level the renderer uploads (block formats take less); 0 past 256 MiB. Nothing is
// uploaded to or read from a depth texture, so its block is one row: the shadow maps are large.
static uint32_t TextureBytes(uint32_t width, uint32_t height, uint32_t slices, DXGI_FORMAT format)
{
    width = width ? width : 1;
    if (const uint32_t depth = DepthTexelBytes(format))
        return width * depth;
    // Multiplied in 64 bits so a large size is seen rather than wrapped. 4096 x 4096 with one
    // slice is exactly 256 MiB and passes; a second slice makes the result 0.
    const uint64_t bytes = static_cast<uint64_t>(width) * (height ? height : 1) * (slices ? slices : 1) * 16;
    return bytes > 0x10000000u ? 0 : static_cast<uint32_t>(bytes);
}

// Matches the texel sizes of TextureBytes: a 640-wide colour texture has a pitch of 10240, a D16
// one 1280.
static uint32_t TextureRowPitch(uint32_t width, DXGI_FORMAT format)
{
    const uint32_t depth = DepthTexelBytes(format);
    return width * (depth ? depth : 16);
}

// Last step of texture creation, taking over the new object. If the block cannot be allocated the
// object is released, which also corrects the live count, and the caller gets null.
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
        // The source must hold as many bytes as the pitch used here; the clamp keeps a pitch
        // larger than the block from writing past its end.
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
    // From here on a failure has to release the buffer. The out pointer is written only on
    // success.
    ID3D11Buffer *buffer = NewObject<ID3D11Buffer>();
    buffer->desc = *desc;
    if (!buffer->Allocate(desc->ByteWidth, desc->ByteWidth)) {
        buffer->Release();
        return E_OUTOFMEMORY;
    }
    // Initial data has to cover the full ByteWidth, since a buffer has no pitch to limit the copy.
    if (initialData && initialData->pSysMem)
        memcpy(buffer->Bytes(), initialData->pSysMem, desc->ByteWidth);
    *out = buffer;
    return S_OK;
}

// A texture asked for with 0 levels gets the whole chain, down to one texel.
static uint32_t FullMipLevels(uint32_t asked, uint32_t width, uint32_t height, uint32_t depth)
{
    if (asked)
        return asked;
    uint32_t largest = width > height ? width : height;
    largest = depth > largest ? depth : largest;
    uint32_t levels = 1;
    // Halves the largest side, rounding down, until it is 1. A 256 x 64 texture gets 9 levels
    // (256, 128 and so on to 1), and a side of 5 gets 3 (5, 2, 1).
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

HRESULT ID3D11Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                                      ID3D11Texture2D **out)
{
    CountCall();
    if (!desc || !out || desc->Width == 0 || desc->Height == 0 || desc->ArraySize == 0)
        return E_INVALIDARG;
    const uint32_t bytes = TextureBytes(desc->Width, desc->Height, desc->ArraySize, desc->Format);
    // Zero means the size passed the limit in TextureBytes; testing it before NewObject leaves
    // nothing to undo.
    if (!bytes)
        return E_OUTOFMEMORY;
    ID3D11Texture2D *texture = NewObject<ID3D11Texture2D>();
    texture->desc = *desc;
    // The stored description carries the resolved level count, so a reader never finds the 0 that
    // asked for a full chain. The block itself holds the top level only.
    texture->desc.MipLevels = FullMipLevels(desc->MipLevels, desc->Width, desc->Height, 1);
    return FinishResource(texture, bytes, TextureRowPitch(desc->Width, desc->Format), initialData, out);
}

HRESULT ID3D11Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                                      ID3D11Texture3D **out)
{
    CountCall();
    if (!desc || !out || desc->Width == 0 || desc->Height == 0 || desc->Depth == 0)
        return E_INVALIDARG;
    const uint32_t bytes = TextureBytes(desc->Width, desc->Height, desc->Depth, desc->Format);
    if (!bytes)
        return E_OUTOFMEMORY;
    ID3D11Texture3D *texture = NewObject<ID3D11Texture3D>();
    texture->desc = *desc;
    // Depth takes part in the count, since a volume shrinks in three directions: 16 x 16 x 64
    // gives 7 levels.
    texture->desc.MipLevels = FullMipLevels(desc->MipLevels, desc->Width, desc->Height, desc->Depth);
    return FinishResource(texture, bytes, desc->Width * 16, initialData, out);
}

// Shared by the three view kinds, and counts the call for them, so those methods must not count it
// again. The view takes its own reference on the resource.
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
    // The description is optional. It is copied only after S_OK, because a refused call leaves the
    // out pointer unwritten.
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

// Creates objects that need no memory block. Callers fold their argument checks into valid; a
// refused call is still counted, and the out pointer is then left alone.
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
    // The byte code only has to be present: it is neither parsed nor kept, so the caller may free
    // it after the call.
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

// CreatePlain refuses a null description, so the dereference after the FAILED test is always of a
// real one.
template <class T, class D> static HRESULT CreateWithDesc(const D *desc, T **out)
{
    const HRESULT hr = CreatePlain(desc != nullptr, out);
    if (!FAILED(hr))
        (*out)->Keep(*desc);
    return hr;
}

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC *desc, ID3D11BlendState **out)
{
    return CreateWithDesc(desc, out);
}

HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC *desc, ID3D11DepthStencilState **out)
{
    return CreateWithDesc(desc, out);
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC *desc, ID3D11RasterizerState **out)
{
    return CreateWithDesc(desc, out);
}

// Defines, for one state class, the copying of its description and the destructor that frees it.
// The object owns a heap copy, so the caller's description may go out of scope, and a second Keep
// replaces the first copy.
#define D3D11NULL_KEEP_DESC(Type, Desc)                                                                                \
    void Type::Keep(const Desc &desc)                                                                                  \
    {                                                                                                                  \
        delete m_desc;                                                                                                 \
        m_desc = new Desc(desc);                                                                                       \
    }                                                                                                                  \
    Type::~Type()                                                                                                      \
    {                                                                                                                  \
        delete m_desc;                                                                                                 \
    }
D3D11NULL_KEEP_DESC(ID3D11BlendState, D3D11_BLEND_DESC)
D3D11NULL_KEEP_DESC(ID3D11DepthStencilState, D3D11_DEPTH_STENCIL_DESC)
D3D11NULL_KEEP_DESC(ID3D11RasterizerState, D3D11_RASTERIZER_DESC)
D3D11NULL_KEEP_DESC(ID3D11SamplerState, D3D11_SAMPLER_DESC)
#undef D3D11NULL_KEEP_DESC

HRESULT ID3D11Device::CreateSamplerState(const D3D11_SAMPLER_DESC *desc, ID3D11SamplerState **out)
{
    return CreateWithDesc(desc, out);
}

HRESULT ID3D11Device::CreateDeferredContext(uint32_t flags, ID3D11DeviceContext **out)
{
    // Flags other than 0 are refused. On success the context records from birth, without
    // StartRecording.
    const HRESULT hr = CreatePlain(flags == 0, out);
    if (!FAILED(hr)) {
        // A deferred context keeps every call for its command list.
        (*out)->m_deferred = true;
        (*out)->m_recording = true;
    }
    return hr;
}

void ID3D11RenderTargetView::GetDesc(D3D11_RENDER_TARGET_VIEW_DESC *out) const
{
    CountCall();
    *out = {DXGI_FORMAT_UNKNOWN, D3D11_RTV_DIMENSION_TEXTURE2D};
    const auto *texture = dynamic_cast<const ID3D11Texture2D *>(Resource());
    if (!texture)
        return;
    out->Format = texture->desc.Format;
    // More than one sample a texel changes the dimension to the multisampled kind; a count of 1
    // keeps plain 2D.
    if (texture->desc.SampleDesc.Count > 1)
        out->ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMS;
}

ID3D11CommandList::~ID3D11CommandList()
{
    // The block was allocated with malloc in FinishCommandList. Only the log entries go; the
    // objects they point to hold no reference from the list.
    free(calls);
}

HRESULT ID3D11Device::CreateQuery(const D3D11_QUERY_DESC *desc, ID3D11Query **out)
{
    const HRESULT hr = CreatePlain(desc != nullptr, out);
    if (hr == S_OK)
        (*out)->type = desc->Query;
    return hr;
}

namespace {

constexpr int kScriptedTimestampLimit = 1024;
// One script and one read position serve every context, so timestamps are handed out in the order
// End is called across them.
uint64_t s_scriptedTimes[kScriptedTimestampLimit];
int s_scriptedTimeCount;
int s_scriptedTimeNext;
// Ticks a second, reported through the disjoint query; at this default one tick is a microsecond.
uint64_t s_timestampFrequency = 1000000;

} // namespace

// Copies the times, so the caller's array may go away, and restarts from the first. A count below
// 0 becomes 0, one above 1024 is cut, and an empty script makes timestamps read 0.
void D3D11Null_ScriptTimestamps(const uint64_t *times, int count, uint64_t frequency)
{
    s_scriptedTimeCount = count < 0 ? 0 : (count > kScriptedTimestampLimit ? kScriptedTimestampLimit : count);
    for (int i = 0; i < s_scriptedTimeCount; ++i)
        s_scriptedTimes[i] = times[i];
    s_scriptedTimeNext = 0;
    s_timestampFrequency = frequency;
}

HRESULT IDXGIOutput::GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES *out) const
{
    CountCall();
    if (!out || !controlPoints || controlPoints > DXGI_GAMMA_CONTROL_POINTS_MAX)
        return E_INVALIDARG;
    *out = {};
    out->MaxConvertedValue = 1.0f;
    out->NumGammaControlPoints = controlPoints;
    // Spaces the points evenly from 0 to 1: five points give 0, 0.25, 0.5, 0.75 and 1. A single
    // point is placed at 0, which avoids dividing by zero.
    for (uint32_t i = 0; i < controlPoints; ++i)
        out->ControlPointPositions[i] = controlPoints > 1 ? static_cast<float>(i) / (controlPoints - 1) : 0.0f;
    return S_OK;
}

HRESULT IDXGIOutput::SetGammaControl(const DXGI_GAMMA_CONTROL *control)
{
    CountCall();
    if (!control)
        return E_INVALIDARG;
    // Keeps only the latest ramp; gammaSets tells how many times one was accepted.
    gamma = *control;
    ++gammaSets;
    return S_OK;
}

// The chain owns one reference on its output and one on its back buffer. Whoever stores a back
// buffer in it therefore hands a reference over.
IDXGISwapChain::~IDXGISwapChain()
{
    if (output)
        output->Release();
    if (backBuffer)
        backBuffer->Release();
}

// Only buffer 0 exists, and it must have been put in place: D3D11CreateNullSwapChain sets up the
// output alone. The caller gets a reference of its own.
HRESULT IDXGISwapChain::GetBuffer(uint32_t index, ID3D11Texture2D **out)
{
    CountCall();
    if (!out || index != 0 || !backBuffer)
        return E_FAIL;
    backBuffer->AddRef();
    *out = backBuffer;
    return S_OK;
}

HRESULT IDXGISwapChain::Present(uint32_t syncInterval, uint32_t)
{
    // Nothing is shown; the count and the last interval are the only trace of a present.
    CountCall();
    ++presentCount;
    lastSyncInterval = syncInterval;
    return S_OK;
}

HRESULT IDXGISwapChain::GetContainingOutput(IDXGIOutput **out)
{
    CountCall();
    if (!out || !output)
        return E_INVALIDARG;
    output->AddRef();
    *out = output;
    return S_OK;
}

// Adds two live objects, the chain and its output. The chain keeps the output's first reference
// and its destructor releases it, so releasing the chain can bring both back.
HRESULT D3D11CreateNullSwapChain(IDXGISwapChain **out)
{
    if (!out)
        return E_INVALIDARG;
    *out = NewObject<IDXGISwapChain>();
    (*out)->output = NewObject<IDXGIOutput>();
    return S_OK;
}

ID3D11DeviceContext::~ID3D11DeviceContext()
{
    free(m_log);
}

// Empties the log but keeps its memory for reuse. StopRecording leaves the entries in place, so
// they can be read after it.
void ID3D11DeviceContext::StartRecording()
{
    m_logCount = 0;
    m_recording = true;
}

void ID3D11DeviceContext::StopRecording()
{
    m_recording = false;
}

// The pointer belongs to the context and lasts until a later Record grows the log or the context
// is destroyed.
const D3D11NullCall *ID3D11DeviceContext::Recorded(int *count) const
{
    *count = m_logCount;
    return m_log;
}

int ID3D11DeviceContext::RecordedCount(const char *name) const
{
    int found = 0;
    // Names are compared by content; a match adds 1 and a mismatch 0.
    for (int i = 0; i < m_logCount; ++i)
        found += !strcmp(m_log[i].name, name);
    return found;
}

// The end point of the logged calls. Counting comes before the recording test, so
// D3D11Null_CallCount also covers calls made while no log is kept.
void ID3D11DeviceContext::Record(const D3D11NullCall &call)
{
    CountCall();
    if (!m_recording)
        return;
    if (m_logCount == m_logCapacity) {
        // Grows from 256 by doubling (512, 1024), which keeps appending cheap. Entries are moved
        // as raw bytes, so D3D11NullCall must stay trivially copyable.
        const int capacity = m_logCapacity ? m_logCapacity * 2 : 256;
        void *grown = realloc(m_log, sizeof(D3D11NullCall) * static_cast<size_t>(capacity));
        // If memory runs out this call is left out of the log, while the old block and its entries
        // remain valid.
        if (!grown)
            return;
        m_log = static_cast<D3D11NullCall *>(grown);
        m_logCapacity = capacity;
    }
    m_log[m_logCount++] = call;
}

namespace {

// The name is stored as a pointer, so it must outlive the log; the callers here pass string
// literals. Fields not set by a caller read as zero.
D3D11NullCall MakeCall(const char *name, uint32_t start = 0, uint32_t count = 0)
{
    D3D11NullCall call = {};
    call.name = name;
    call.start = start;
    call.count = count;
    return call;
}

// A slot-range bind: the first four objects are kept.
template <class T> D3D11NullCall SlotCall(const char *name, uint32_t start, uint32_t count, T *const *objects)
{
    // The full count is logged even when it exceeds the four objects kept: binding 6 slots shows a
    // count of 6 with the first 4 pointers. A null array leaves the pointers null.
    D3D11NullCall call = MakeCall(name, start, count);
    for (uint32_t i = 0; objects && i < count && i < 4; ++i)
        call.objects[i] = objects[i];
    return call;
}

} // namespace

HRESULT ID3D11DeviceContext::Map(ID3D11Resource *resource, uint32_t, D3D11_MAP mapType, uint32_t,
                                 D3D11_MAPPED_SUBRESOURCE *out)
{
    D3D11NullCall call = MakeCall("Map");
    call.objects[0] = resource;
    call.values[0] = static_cast<int32_t>(mapType);
    // Logged ahead of the argument check, so a refused Map appears in the log as well.
    Record(call);
    if (!resource || !out)
        return E_INVALIDARG;
    // Hands out the resource's own block, so writes land there directly. The map type is only
    // logged: a discard does not clear the old contents, and the subresource index does not move
    // the pointer.
    out->pData = resource->Bytes();
    out->RowPitch = resource->RowPitch();
    out->DepthPitch = resource->ByteSize();
    return S_OK;
}

void ID3D11DeviceContext::Unmap(ID3D11Resource *, uint32_t)
{
    // Counted but not logged, since Map gave out the block itself and there is nothing to write
    // back.
    CountCall();
}

void ID3D11DeviceContext::UpdateSubresource(ID3D11Resource *resource, uint32_t subresource, const void *,
                                            const void *data, uint32_t rowPitch, uint32_t)
{
    // The subresource index is logged in the entry's start field.
    D3D11NullCall call = MakeCall("UpdateSubresource", subresource);
    call.objects[0] = resource;
    Record(call);
    if (!resource || !data)
        return;
    memcpy(resource->Bytes(), data, rowPitch < resource->ByteSize() ? rowPitch : resource->ByteSize());
}

void ID3D11DeviceContext::CopyResource(ID3D11Resource *destination, ID3D11Resource *source)
{
    D3D11NullCall call = MakeCall("CopyResource");
    call.objects[0] = destination;
    call.objects[1] = source;
    Record(call);
    if (!destination || !source)
        return;
    // The smaller block sets the length, because sizes can differ: a depth texture has one row
    // where a colour texture has its full top level.
    const uint32_t size = destination->ByteSize() < source->ByteSize() ? destination->ByteSize() : source->ByteSize();
    memcpy(destination->Bytes(), source->Bytes(), size);
}

void ID3D11DeviceContext::ResolveSubresource(ID3D11Resource *destination, uint32_t, ID3D11Resource *source, uint32_t,
                                             DXGI_FORMAT format)
{
    D3D11NullCall call = MakeCall("ResolveSubresource");
    call.objects[0] = destination;
    call.objects[1] = source;
    call.values[0] = static_cast<int32_t>(format);
    Record(call);
    if (!destination || !source)
        return;
    // A plain copy serves as the resolve, since TextureBytes does not multiply by the sample count
    // and the blocks hold one value a texel.
    const uint32_t size = destination->ByteSize() < source->ByteSize() ? destination->ByteSize() : source->ByteSize();
    memcpy(destination->Bytes(), source->Bytes(), size);
}

void ID3D11DeviceContext::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology)
{
    D3D11NullCall call = MakeCall("IASetPrimitiveTopology");
    call.values[0] = static_cast<int32_t>(topology);
    Record(call);
}

void ID3D11DeviceContext::CopySubresourceRegion(ID3D11Resource *destination, uint32_t, uint32_t x, uint32_t y,
                                                uint32_t, ID3D11Resource *source, uint32_t, const D3D11_BOX *box)
{
    // Logs the region and moves no bytes, so the destination block keeps its contents.
    D3D11NullCall call = MakeCall("CopySubresourceRegion");
    call.objects[0] = destination;
    call.objects[1] = source;
    call.values[0] = static_cast<int32_t>(x);
    call.values[1] = static_cast<int32_t>(y);
    if (box) {
        // The box is logged as a size, not as edges: left 16 and right 80 give 64. Without a box
        // both values are -1, which tells a whole-resource copy from an empty box.
        call.values[2] = static_cast<int32_t>(box->right - box->left);
        call.values[3] = static_cast<int32_t>(box->bottom - box->top);
    } else {
        call.values[2] = call.values[3] = -1;
    }
    Record(call);
}

void ID3D11DeviceContext::GenerateMips(ID3D11ShaderResourceView *view)
{
    // Logged only; the texture block has no room for lower levels.
    D3D11NullCall call = MakeCall("GenerateMips");
    call.objects[0] = view;
    Record(call);
}

HRESULT ID3D11DeviceContext::FinishCommandList(int32_t, ID3D11CommandList **out)
{
    CountCall();
    // An immediate context is refused: only CreateDeferredContext sets m_deferred.
    if (!m_deferred || !out)
        return E_INVALIDARG;
    ID3D11CommandList *list = NewObject<ID3D11CommandList>();
    if (m_logCount) {
        list->calls = static_cast<D3D11NullCall *>(malloc(sizeof(D3D11NullCall) * static_cast<size_t>(m_logCount)));
        if (list->calls) {
            memcpy(list->calls, m_log, sizeof(D3D11NullCall) * static_cast<size_t>(m_logCount));
            // Set together with the block, so a failed allocation does not leave a count without
            // entries behind it.
            list->callCount = m_logCount;
        }
    }
    // The next command list starts empty. Recording stays on and the log's memory is kept.
    m_logCount = 0;
    *out = list;
    return S_OK;
}

void ID3D11DeviceContext::ExecuteCommandList(ID3D11CommandList *list, int32_t restoreState)
{
    D3D11NullCall call = MakeCall("ExecuteCommandList");
    call.objects[0] = list;
    call.values[0] = restoreState;
    Record(call);
    // Replayed entries follow the ExecuteCommandList entry and are counted again: a list of 10
    // calls adds 11. Only log entries are repeated; no bytes are copied and no query changes. A
    // null list logs just the first entry.
    for (int i = 0; list && i < list->callCount; ++i)
        Record(list->calls[i]);
}

void ID3D11DeviceContext::PSSetShader(ID3D11PixelShader *shader, void *, uint32_t)
{
    D3D11NullCall call = MakeCall("PSSetShader");
    // A null shader is logged as null, so an unbind shows up as a call without an object.
    call.objects[0] = shader;
    Record(call);
}

void ID3D11DeviceContext::VSSetShader(ID3D11VertexShader *shader, void *, uint32_t)
{
    D3D11NullCall call = MakeCall("VSSetShader");
    call.objects[0] = shader;
    Record(call);
}

void ID3D11DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    // The entry's start is the first index and its count the number of indices; the base vertex is
    // not logged.
    Record(MakeCall("DrawIndexed", startIndex, indexCount));
    (void)baseVertex;
}

void ID3D11DeviceContext::Begin(ID3D11Query *query)
{
    D3D11NullCall call = MakeCall("Begin");
    call.objects[0] = query;
    Record(call);
}

void ID3D11DeviceContext::End(ID3D11Query *query)
{
    D3D11NullCall call = MakeCall("End");
    call.objects[0] = query;
    Record(call);
    // The time is taken when the query ends, not when it is read, so repeated reads agree. With
    // times 100 and 250 scripted, three ended timestamps get 100, 250 and 0.
    if (query && query->type == D3D11_QUERY_TIMESTAMP)
        query->value = s_scriptedTimeNext < s_scriptedTimeCount ? s_scriptedTimes[s_scriptedTimeNext++] : 0;
    // Nothing runs on this device: the work before an event has finished when it is ended.
    if (query && query->type == D3D11_QUERY_EVENT)
        query->value = 1;
}

// Answers by query type, and the order matters: disjoint and event queries return before the
// scripted answers, so a script set on them has no effect. The remaining types need room for 64
// bits.
HRESULT ID3D11DeviceContext::GetData(ID3D11Query *query, void *data, uint32_t size, uint32_t)
{
    CountCall();
    if (!query || !data)
        return E_INVALIDARG;
    if (query->type == D3D11_QUERY_TIMESTAMP_DISJOINT) {
        if (size < sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT))
            return E_INVALIDARG;
        // The second field is 0, so the timestamps are always reported as usable.
        const D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint = {s_timestampFrequency, 0};
        std::memcpy(data, &disjoint, sizeof(disjoint));
        return S_OK;
    }
    if (query->type == D3D11_QUERY_EVENT) {
        // An event answers with a 32-bit BOOL.
        if (size < sizeof(uint32_t))
            return E_INVALIDARG;
        const uint32_t done = query->value ? 1u : 0u;
        std::memcpy(data, &done, sizeof(done));
        return S_OK;
    }
    if (size < sizeof(uint64_t))
        return E_INVALIDARG;
    if (query->answerNext < query->answerCount) {
        // One answer is used up by each poll. With S_FALSE and then S_OK with 42 scripted, the
        // first poll leaves data untouched, the second writes 42, and later ones fall back to the
        // query's own value.
        const D3D11NullQueryAnswer &answer = query->answers[query->answerNext++];
        if (answer.result == S_OK)
            std::memcpy(data, &answer.value, sizeof(uint64_t));
        return answer.result;
    }
    std::memcpy(data, &query->value, sizeof(uint64_t));
    return S_OK;
}

void D3D11Null_ScriptQuery(ID3D11Query *query, const D3D11NullQueryAnswer *answers, int count)
{
    if (!query)
        return;
    // The count is clamped to the query's fixed array. Passing 0 removes the script, and the
    // rewind below makes a new one start from its first answer.
    query->answerCount = count < 0 ? 0 : (count > ID3D11Query::kScriptedAnswers ? ID3D11Query::kScriptedAnswers : count);
    for (int i = 0; i < query->answerCount; ++i)
        query->answers[i] = answers[i];
    query->answerNext = 0;
}

void ID3D11DeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    // For a draw without indices, start and count are in vertices.
    Record(MakeCall("Draw", startVertex, vertexCount));
}

void ID3D11DeviceContext::IASetInputLayout(ID3D11InputLayout *layout)
{
    D3D11NullCall call = MakeCall("IASetInputLayout");
    call.objects[0] = layout;
    Record(call);
}

void ID3D11DeviceContext::IASetIndexBuffer(ID3D11Buffer *buffer, DXGI_FORMAT format, uint32_t offset)
{
    D3D11NullCall call = MakeCall("IASetIndexBuffer");
    call.objects[0] = buffer;
    call.values[0] = static_cast<int32_t>(format);
    call.values[1] = static_cast<int32_t>(offset);
    Record(call);
}

void ID3D11DeviceContext::IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer *const *buffers,
                                             const uint32_t *strides, const uint32_t *offsets)
{
    D3D11NullCall call = SlotCall("IASetVertexBuffers", startSlot, count, buffers);
    // Stride and offset are kept as pairs for the first two buffers only: values 0 and 1 for the
    // first, 2 and 3 for the second. The entry's objects can still show four buffers.
    for (uint32_t i = 0; i < count && i < 2; ++i) {
        call.values[i * 2] = strides ? static_cast<int32_t>(strides[i]) : 0;
        call.values[i * 2 + 1] = offsets ? static_cast<int32_t>(offsets[i]) : 0;
    }
    Record(call);
}

void ID3D11DeviceContext::VSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer *const *buffers)
{
    Record(SlotCall("VSSetConstantBuffers", startSlot, count, buffers));
}

void ID3D11DeviceContext::PSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer *const *buffers)
{
    Record(SlotCall("PSSetConstantBuffers", startSlot, count, buffers));
}

void ID3D11DeviceContext::VSSetShaderResources(uint32_t startSlot, uint32_t count,
                                               ID3D11ShaderResourceView *const *views)
{
    Record(SlotCall("VSSetShaderResources", startSlot, count, views));
}

void ID3D11DeviceContext::PSSetShaderResources(uint32_t startSlot, uint32_t count,
                                               ID3D11ShaderResourceView *const *views)
{
    Record(SlotCall("PSSetShaderResources", startSlot, count, views));
}

void ID3D11DeviceContext::PSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState *const *samplers)
{
    Record(SlotCall("PSSetSamplers", startSlot, count, samplers));
}

void ID3D11DeviceContext::OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView *const *colors,
                                             ID3D11DepthStencilView *depth)
{
    D3D11NullCall call = SlotCall("OMSetRenderTargets", 0, count, colors);
    // The depth view always takes the last object slot, so this must follow SlotCall. At most
    // three colour targets are visible in the log; the count still tells how many were bound.
    call.objects[3] = depth;
    Record(call);
}

void ID3D11DeviceContext::OMSetBlendState(ID3D11BlendState *state, const float blendFactor[4], uint32_t sampleMask)
{
    D3D11NullCall call = MakeCall("OMSetBlendState");
    call.objects[0] = state;
    // A null factor leaves zeros in the log, the same as an explicit factor of zeros.
    for (int i = 0; blendFactor && i < 4; ++i)
        call.floats[i] = blendFactor[i];
    call.values[0] = static_cast<int32_t>(sampleMask);
    Record(call);
}

void ID3D11DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState *state, uint32_t stencilRef)
{
    D3D11NullCall call = MakeCall("OMSetDepthStencilState");
    call.objects[0] = state;
    call.values[0] = static_cast<int32_t>(stencilRef);
    Record(call);
}

void ID3D11DeviceContext::RSSetState(ID3D11RasterizerState *state)
{
    D3D11NullCall call = MakeCall("RSSetState");
    call.objects[0] = state;
    Record(call);
}

void ID3D11DeviceContext::RSSetViewports(uint32_t count, const D3D11_VIEWPORT *viewports)
{
    D3D11NullCall call = MakeCall("RSSetViewports", 0, count);
    if (count && viewports) {
        const D3D11_VIEWPORT &v = viewports[0];
        // Only the first viewport is logged, in this order: left, top, width, height, near and far
        // depth. The entry's count still gives the number passed.
        const float values[6] = {v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth, v.MaxDepth};
        memcpy(call.floats, values, sizeof(values));
    }
    Record(call);
}

void ID3D11DeviceContext::RSSetScissorRects(uint32_t count, const D3D11_RECT *rects)
{
    D3D11NullCall call = MakeCall("RSSetScissorRects", 0, count);
    if (count && rects) {
        // The first rectangle is logged as its four edges, unlike CopySubresourceRegion, which
        // logs a width and height.
        call.values[0] = rects[0].left;
        call.values[1] = rects[0].top;
        call.values[2] = rects[0].right;
        call.values[3] = rects[0].bottom;
    }
    Record(call);
}

void ID3D11DeviceContext::ClearRenderTargetView(ID3D11RenderTargetView *view, const float color[4])
{
    // The colour goes to the log and not into the target's block, so mapping the target afterwards
    // does not show the clear.
    D3D11NullCall call = MakeCall("ClearRenderTargetView");
    call.objects[0] = view;
    for (int i = 0; color && i < 4; ++i)
        call.floats[i] = color[i];
    Record(call);
}

void ID3D11DeviceContext::ClearDepthStencilView(ID3D11DepthStencilView *view, uint32_t flags, float depth,
                                                uint8_t stencil)
{
    D3D11NullCall call = MakeCall("ClearDepthStencilView");
    call.objects[0] = view;
    // The flags tell which part is cleared; depth and stencil are logged regardless of them.
    call.values[0] = static_cast<int32_t>(flags);
    call.values[1] = stencil;
    call.floats[0] = depth;
    Record(call);
}

// Both out pointers are required and written without a check. The pair adds two live objects, each
// to be released by the caller, and the context starts logging with StartRecording.
HRESULT D3D11CreateNullDevice(ID3D11Device **device, ID3D11DeviceContext **context)
{
    *device = NewObject<ID3D11Device>();
    *context = NewObject<ID3D11DeviceContext>();
    return S_OK;
}
