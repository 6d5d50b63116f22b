#pragma once
// The Direct3D 11 calls the renderer's assets make. This machine has no graphics device: the null
// device below creates reference-counted resources, keeps a CPU copy of buffer and texture bytes
// so that maps and uploads have somewhere to go, and draws nothing. A count of the device calls
// lets callers confirm that nothing reached the device.
#include <cstdint>

typedef int32_t HRESULT;

enum : HRESULT {
    S_OK = 0,
    S_FALSE = 1,
    E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu),
    E_INVALIDARG = static_cast<HRESULT>(0x80070057u),
    E_FAIL = static_cast<HRESULT>(0x80004005u),
};

inline bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// The pixel formats the renderer names (DXGI numbers).
enum DXGI_FORMAT : uint32_t {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R16G16B16A16_UNORM = 11,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_TYPELESS = 27,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R16G16_UNORM = 35,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_A8_UNORM = 65,
    DXGI_FORMAT_BC1_UNORM = 71,
    DXGI_FORMAT_BC2_UNORM = 74,
    DXGI_FORMAT_BC3_UNORM = 77,
    DXGI_FORMAT_BC5_UNORM = 83,
    DXGI_FORMAT_B5G6R5_UNORM = 85,
};

enum D3D11_USAGE : uint32_t {
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

enum : uint32_t {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
    D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4,
};

enum D3D11_MAP : uint32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

enum : uint32_t {
    D3D11_CLEAR_DEPTH = 0x1,
    D3D11_CLEAR_STENCIL = 0x2,
};

enum D3D11_SRV_DIMENSION : uint32_t {
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
    D3D11_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D11_SRV_DIMENSION_TEXTURE3D = 8,
    D3D11_SRV_DIMENSION_TEXTURECUBE = 9,
};

struct D3D11_BUFFER_DESC {
    uint32_t ByteWidth;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
    uint32_t StructureByteStride;
};

struct D3D11_SUBRESOURCE_DATA {
    const void *pSysMem;
    uint32_t SysMemPitch;
    uint32_t SysMemSlicePitch;
};

struct DXGI_SAMPLE_DESC {
    uint32_t Count;
    uint32_t Quality;
};

struct D3D11_TEXTURE2D_DESC {
    uint32_t Width;
    uint32_t Height;
    uint32_t MipLevels;
    uint32_t ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
};

struct D3D11_TEXTURE3D_DESC {
    uint32_t Width;
    uint32_t Height;
    uint32_t Depth;
    uint32_t MipLevels;
    DXGI_FORMAT Format;
    D3D11_USAGE Usage;
    uint32_t BindFlags;
    uint32_t CPUAccessFlags;
    uint32_t MiscFlags;
};

struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    uint32_t MostDetailedMip;
    uint32_t MipLevels; // 0xFFFFFFFF: every level
};

enum D3D11_RTV_DIMENSION : uint32_t {
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
    D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
};

struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
};

enum D3D11_DSV_DIMENSION : uint32_t {
    D3D11_DSV_DIMENSION_TEXTURE2D = 3,
};

struct D3D11_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_DSV_DIMENSION ViewDimension;
};

struct D3D11_BOX {
    uint32_t left;
    uint32_t top;
    uint32_t front;
    uint32_t right;
    uint32_t bottom;
    uint32_t back;
};

enum D3D11_PRIMITIVE_TOPOLOGY : uint32_t {
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
};

struct D3D11_MAPPED_SUBRESOURCE {
    void *pData;
    uint32_t RowPitch;
    uint32_t DepthPitch;
};

struct D3D11_INPUT_ELEMENT_DESC {
    const char *SemanticName;
    uint32_t SemanticIndex;
    DXGI_FORMAT Format;
    uint32_t InputSlot;
    uint32_t AlignedByteOffset;
    uint32_t InputSlotClass;
    uint32_t InstanceDataStepRate;
};

// The GUID under which objects carry their debug names.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
extern const GUID WKPDID_D3DDebugObjectName;

struct D3D11_BLEND_DESC;
struct D3D11_DEPTH_STENCIL_DESC;
struct D3D11_RASTERIZER_DESC;
struct D3D11_SAMPLER_DESC;

// Every object: a reference count and a debug name.
class ID3D11DeviceChild {
public:
    ID3D11DeviceChild() = default;
    virtual ~ID3D11DeviceChild() = default;
    ID3D11DeviceChild(const ID3D11DeviceChild &) = delete;
    ID3D11DeviceChild &operator=(const ID3D11DeviceChild &) = delete;
    uint32_t AddRef();
    // The count left; the object is gone at 0.
    uint32_t Release();
    HRESULT SetPrivateData(const GUID &guid, uint32_t dataSize, const void *data);
    const char *DebugName() const { return m_name; }

private:
    uint32_t m_refCount = 1;
    char m_name[64] = {};
};

// A buffer or texture: its bytes live in a CPU block.
class ID3D11Resource : public ID3D11DeviceChild {
public:
    ~ID3D11Resource() override;
    uint8_t *Bytes() const { return m_bytes; }
    uint32_t ByteSize() const { return m_byteSize; }
    uint32_t RowPitch() const { return m_rowPitch; }
    bool Allocate(uint32_t byteSize, uint32_t rowPitch);

private:
    uint8_t *m_bytes = nullptr;
    uint32_t m_byteSize = 0;
    uint32_t m_rowPitch = 0;
};

class ID3D11Buffer : public ID3D11Resource {
public:
    D3D11_BUFFER_DESC desc = {};
};

class ID3D11Texture2D : public ID3D11Resource {
public:
    void GetDesc(D3D11_TEXTURE2D_DESC *out) const { *out = desc; }
    D3D11_TEXTURE2D_DESC desc = {};
};

class ID3D11Texture3D : public ID3D11Resource {
public:
    void GetDesc(D3D11_TEXTURE3D_DESC *out) const { *out = desc; }
    D3D11_TEXTURE3D_DESC desc = {};
};

// A view holds one reference to its resource.
class ID3D11View : public ID3D11DeviceChild {
public:
    ~ID3D11View() override;
    // The resource with one more reference, which the caller releases.
    void GetResource(ID3D11Resource **out) const;
    // Takes one reference to the resource the view is made over.
    void Attach(ID3D11Resource *resource);
    // The resource without a new reference (null for a view made over none).
    ID3D11Resource *Resource() const { return m_resource; }

private:
    ID3D11Resource *m_resource = nullptr;
};

class ID3D11ShaderResourceView : public ID3D11View {
public:
    D3D11_SHADER_RESOURCE_VIEW_DESC desc = {};
};
// A render target view's format and dimension follow its texture: multisampled when the texture
// has more than one sample.
class ID3D11RenderTargetView : public ID3D11View {
public:
    void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC *out) const;
};
class ID3D11DepthStencilView : public ID3D11View {};

class ID3D11VertexShader : public ID3D11DeviceChild {};
class ID3D11SamplerState : public ID3D11DeviceChild {
public:
    const D3D11_SAMPLER_DESC &Desc() const { return *m_desc; }
    void Keep(const D3D11_SAMPLER_DESC &desc);
    ~ID3D11SamplerState() override;

private:
    D3D11_SAMPLER_DESC *m_desc = nullptr;
};
class ID3D11PixelShader : public ID3D11DeviceChild {};
class ID3D11InputLayout : public ID3D11DeviceChild {};
// State objects keep the description they were made from.
class ID3D11BlendState : public ID3D11DeviceChild {
public:
    const D3D11_BLEND_DESC &Desc() const { return *m_desc; }
    void Keep(const D3D11_BLEND_DESC &desc);
    ~ID3D11BlendState() override;

private:
    D3D11_BLEND_DESC *m_desc = nullptr;
};
class ID3D11DepthStencilState : public ID3D11DeviceChild {
public:
    const D3D11_DEPTH_STENCIL_DESC &Desc() const { return *m_desc; }
    void Keep(const D3D11_DEPTH_STENCIL_DESC &desc);
    ~ID3D11DepthStencilState() override;

private:
    D3D11_DEPTH_STENCIL_DESC *m_desc = nullptr;
};
class ID3D11RasterizerState : public ID3D11DeviceChild {
public:
    const D3D11_RASTERIZER_DESC &Desc() const { return *m_desc; }
    void Keep(const D3D11_RASTERIZER_DESC &desc);
    ~ID3D11RasterizerState() override;

private:
    D3D11_RASTERIZER_DESC *m_desc = nullptr;
};

// State descriptions, with the numbers the device gives each choice.
struct D3D11_RENDER_TARGET_BLEND_DESC {
    int32_t BlendEnable;
    uint32_t SrcBlend;
    uint32_t DestBlend;
    uint32_t BlendOp;
    uint32_t SrcBlendAlpha;
    uint32_t DestBlendAlpha;
    uint32_t BlendOpAlpha;
    uint8_t RenderTargetWriteMask;
};
struct D3D11_BLEND_DESC {
    int32_t AlphaToCoverageEnable;
    int32_t IndependentBlendEnable;
    D3D11_RENDER_TARGET_BLEND_DESC RenderTarget[8];
};
struct D3D11_DEPTH_STENCILOP_DESC {
    uint32_t StencilFailOp;
    uint32_t StencilDepthFailOp;
    uint32_t StencilPassOp;
    uint32_t StencilFunc;
};
struct D3D11_DEPTH_STENCIL_DESC {
    int32_t DepthEnable;
    uint32_t DepthWriteMask;
    uint32_t DepthFunc;
    int32_t StencilEnable;
    uint8_t StencilReadMask;
    uint8_t StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};
struct D3D11_RASTERIZER_DESC {
    uint32_t FillMode;
    uint32_t CullMode;
    int32_t FrontCounterClockwise;
    int32_t DepthBias;
    float DepthBiasClamp;
    float SlopeScaledDepthBias;
    int32_t DepthClipEnable;
    int32_t ScissorEnable;
    int32_t MultisampleEnable;
    int32_t AntialiasedLineEnable;
};
// The renderer's sampler-state bits stand for the filter, address and anisotropy fields.
struct D3D11_SAMPLER_DESC {
    uint32_t Filter;
    uint32_t AddressU;
    uint32_t AddressV;
    uint32_t AddressW;
    float MipLODBias;
    uint32_t MaxAnisotropy;
    uint32_t ComparisonFunc; // D3D11_COMPARISON_FUNC numbering: 1 never .. 8 always
    float MinLOD;
    float MaxLOD;
};

struct D3D11_VIEWPORT {
    float TopLeftX;
    float TopLeftY;
    float Width;
    float Height;
    float MinDepth;
    float MaxDepth;
};

struct D3D11_RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class ID3D11DeviceContext;

// Queries: event queries are ended on a context and nothing here waits on one. Timestamp queries
// take the next scripted time when ended (0 when none is scripted); a disjoint query answers the
// scripted frequency, never disjoint. A query's scripted answers (not ready, a value, a failure)
// are given out by GetData in order, then its value.
enum : uint32_t {
    D3D11_QUERY_EVENT = 0,
    D3D11_QUERY_OCCLUSION = 1,
    D3D11_QUERY_TIMESTAMP = 2,
    D3D11_QUERY_TIMESTAMP_DISJOINT = 3,
};
struct D3D11_QUERY_DESC {
    uint32_t Query;
    uint32_t MiscFlags;
};
struct D3D11_QUERY_DATA_TIMESTAMP_DISJOINT {
    alignas(8) uint64_t Frequency;
    int32_t Disjoint;
};
static_assert(sizeof(D3D11_QUERY_DATA_TIMESTAMP_DISJOINT) == 16);
struct D3D11NullQueryAnswer {
    HRESULT result;
    uint64_t value;
};
class ID3D11Query : public ID3D11DeviceChild {
public:
    enum : int { kScriptedAnswers = 8 };
    uint32_t type = D3D11_QUERY_EVENT;
    uint64_t value = 0;
    D3D11NullQueryAnswer answers[kScriptedAnswers] = {};
    int answerCount = 0;
    int answerNext = 0;
};
// Replaces the query's scripted answers (at most kScriptedAnswers).
void D3D11Null_ScriptQuery(ID3D11Query *query, const D3D11NullQueryAnswer *answers, int count);
// The times the next ended timestamp queries take, in order, and the disjoint frequency.
void D3D11Null_ScriptTimestamps(const uint64_t *times, int count, uint64_t frequency);

// The swap chain and the output it lies on, with what the fixtures look at: the presents made and
// the last gamma curve set.
enum : uint32_t {
    DXGI_GAMMA_CONTROL_POINTS_MAX = 1025,
};
struct DXGI_RGB {
    float Red;
    float Green;
    float Blue;
};
struct DXGI_GAMMA_CONTROL_CAPABILITIES {
    int32_t ScaleAndOffsetSupported;
    float MaxConvertedValue;
    float MinConvertedValue;
    uint32_t NumGammaControlPoints;
    float ControlPointPositions[DXGI_GAMMA_CONTROL_POINTS_MAX];
};
struct DXGI_GAMMA_CONTROL {
    DXGI_RGB Scale;
    DXGI_RGB Offset;
    DXGI_RGB GammaCurve[DXGI_GAMMA_CONTROL_POINTS_MAX];
};
class IDXGIOutput : public ID3D11DeviceChild {
public:
    // Fails when the output offers no control points.
    HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES *out) const;
    HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL *control);
    uint32_t controlPoints = DXGI_GAMMA_CONTROL_POINTS_MAX;
    DXGI_GAMMA_CONTROL gamma = {};
    int gammaSets = 0;
};
class IDXGISwapChain : public ID3D11DeviceChild {
public:
    ~IDXGISwapChain() override;
    HRESULT Present(uint32_t syncInterval, uint32_t flags);
    // The output with one more reference, which the caller releases.
    HRESULT GetContainingOutput(IDXGIOutput **out);
    // Back buffer 0 with one more reference, which the caller releases; fails when none is set.
    HRESULT GetBuffer(uint32_t index, ID3D11Texture2D **out);
    ID3D11Texture2D *backBuffer = nullptr; // one reference, released with the swap chain
    int presentCount = 0;
    uint32_t lastSyncInterval = 0;
    IDXGIOutput *output = nullptr;
};
// A swap chain over its own output (one reference).
HRESULT D3D11CreateNullSwapChain(IDXGISwapChain **out);

// One call made on a context while its recording is on: the call's name, its first slot and
// count, up to four objects and a few numbers, as the test fixtures compare them.
struct D3D11NullCall {
    const char *name;
    uint32_t start;
    uint32_t count;
    const void *objects[4];
    int32_t values[4];
    float floats[6];
};

// A deferred context's finished calls; executing it replays them on the executing context.
class ID3D11CommandList : public ID3D11DeviceChild {
public:
    ~ID3D11CommandList() override;
    D3D11NullCall *calls = nullptr;
    int callCount = 0;
};

class ID3D11Device : public ID3D11DeviceChild {
public:
    HRESULT CreateBuffer(const D3D11_BUFFER_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                         ID3D11Buffer **out);
    HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                            ID3D11Texture2D **out);
    HRESULT CreateTexture3D(const D3D11_TEXTURE3D_DESC *desc, const D3D11_SUBRESOURCE_DATA *initialData,
                            ID3D11Texture3D **out);
    HRESULT CreateShaderResourceView(ID3D11Resource *resource, const D3D11_SHADER_RESOURCE_VIEW_DESC *desc,
                                     ID3D11ShaderResourceView **out);
    HRESULT CreateRenderTargetView(ID3D11Resource *resource, const void *desc, ID3D11RenderTargetView **out);
    HRESULT CreateDepthStencilView(ID3D11Resource *resource, const void *desc, ID3D11DepthStencilView **out);
    HRESULT CreateVertexShader(const void *byteCode, uint32_t byteCodeLength, void *classLinkage,
                               ID3D11VertexShader **out);
    HRESULT CreatePixelShader(const void *byteCode, uint32_t byteCodeLength, void *classLinkage,
                              ID3D11PixelShader **out);
    HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC *elements, uint32_t elementCount, const void *byteCode,
                              uint32_t byteCodeLength, ID3D11InputLayout **out);
    HRESULT CreateBlendState(const D3D11_BLEND_DESC *desc, ID3D11BlendState **out);
    HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC *desc, ID3D11DepthStencilState **out);
    HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC *desc, ID3D11RasterizerState **out);
    HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC *desc, ID3D11SamplerState **out);
    HRESULT CreateDeferredContext(uint32_t flags, ID3D11DeviceContext **out);
    HRESULT CreateQuery(const D3D11_QUERY_DESC *desc, ID3D11Query **out);
};

class ID3D11DeviceContext : public ID3D11DeviceChild {
public:
    HRESULT Map(ID3D11Resource *resource, uint32_t subresource, D3D11_MAP mapType, uint32_t mapFlags,
                D3D11_MAPPED_SUBRESOURCE *out);
    void Unmap(ID3D11Resource *resource, uint32_t subresource);
    // Copies rowPitch-wide rows into the resource's block (sub-resources are not told apart here).
    void UpdateSubresource(ID3D11Resource *resource, uint32_t subresource, const void *box, const void *data,
                           uint32_t rowPitch, uint32_t depthPitch);
    void CopyResource(ID3D11Resource *destination, ID3D11Resource *source);
    void ResolveSubresource(ID3D11Resource *destination, uint32_t destinationSub, ID3D11Resource *source,
                            uint32_t sourceSub, DXGI_FORMAT format);
    void PSSetShader(ID3D11PixelShader *shader, void *classInstances, uint32_t classInstanceCount);
    void VSSetShader(ID3D11VertexShader *shader, void *classInstances, uint32_t classInstanceCount);
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    void Draw(uint32_t vertexCount, uint32_t startVertex);
    void IASetInputLayout(ID3D11InputLayout *layout);
    void IASetIndexBuffer(ID3D11Buffer *buffer, DXGI_FORMAT format, uint32_t offset);
    void IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer *const *buffers, const uint32_t *strides,
                            const uint32_t *offsets);
    void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer *const *buffers);
    void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer *const *buffers);
    void VSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView *const *views);
    void PSSetShaderResources(uint32_t startSlot, uint32_t count, ID3D11ShaderResourceView *const *views);
    void PSSetSamplers(uint32_t startSlot, uint32_t count, ID3D11SamplerState *const *samplers);
    void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView *const *colors, ID3D11DepthStencilView *depth);
    void OMSetBlendState(ID3D11BlendState *state, const float blendFactor[4], uint32_t sampleMask);
    void OMSetDepthStencilState(ID3D11DepthStencilState *state, uint32_t stencilRef);
    void RSSetState(ID3D11RasterizerState *state);
    void RSSetViewports(uint32_t count, const D3D11_VIEWPORT *viewports);
    void RSSetScissorRects(uint32_t count, const D3D11_RECT *rects);
    void ClearRenderTargetView(ID3D11RenderTargetView *view, const float color[4]);
    void ClearDepthStencilView(ID3D11DepthStencilView *view, uint32_t flags, float depth, uint8_t stencil);
    void Begin(ID3D11Query *query);
    void End(ID3D11Query *query);
    // S_OK with the query's data when `size` holds it, E_INVALIDARG otherwise.
    HRESULT GetData(ID3D11Query *query, void *data, uint32_t size, uint32_t flags);
    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology);
    void CopySubresourceRegion(ID3D11Resource *destination, uint32_t destinationSub, uint32_t x, uint32_t y,
                               uint32_t z, ID3D11Resource *source, uint32_t sourceSub, const D3D11_BOX *box);
    void GenerateMips(ID3D11ShaderResourceView *view);
    // Deferred contexts: the calls made since the last finish become a command list (one
    // reference); executing one records "ExecuteCommandList" and then the list's calls.
    HRESULT FinishCommandList(int32_t restoreState, ID3D11CommandList **out);
    void ExecuteCommandList(ID3D11CommandList *list, int32_t restoreState);
    bool IsDeferred() const { return m_deferred; }

    // Recording for the fixtures: while on, every call above is appended to the context's log.
    void StartRecording();
    void StopRecording();
    const D3D11NullCall *Recorded(int *count) const;
    // Calls of that name in the log.
    int RecordedCount(const char *name) const;

    ~ID3D11DeviceContext() override;

private:
    void Record(const D3D11NullCall &call);
    D3D11NullCall *m_log = nullptr;
    int m_logCount = 0;
    int m_logCapacity = 0;
    bool m_recording = false;
    bool m_deferred = false;
    friend class ID3D11Device;
};

// Creates the null device and its immediate context (one reference each).
HRESULT D3D11CreateNullDevice(ID3D11Device **device, ID3D11DeviceContext **context);
// Device and context calls made since the process started.
int D3D11Null_CallCount();
// Objects alive (created and not yet released to 0), devices included.
int D3D11Null_LiveObjectCount();
