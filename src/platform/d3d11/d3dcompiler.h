/*
 * Declares the types that carry a shader from source text to a description of its inputs.
 * D3DCompile yields an ID3DBlob of code, whose pointer and size then go to D3DReflect for an
 * ID3D11ShaderReflection. From there the caller reads the counts in D3D11_SHADER_DESC and walks by
 * index through constant buffers, variables and types, or through bindings and signature
 * parameters. Blobs and the top reflection object are given back through Release. The back end is
 * a table of two function pointers shared by the whole process.
 */
#pragma once
// The HLSL compiler library and its shader reflection, as far as the renderer calls them. This
// machine has no such library: without an installed back end both entry points fail, as the
// program would where the library cannot be loaded. A back end (tests install one) supplies
// compiled code and the reflection of it.
#include <cstddef>
#include <cstdint>

#include "platform/d3d11/d3d11.h"

enum : HRESULT {
    D3DCOMPILER_E_MISSING = static_cast<HRESULT>(0x8007007Eu), // the library is not present
    D3DCOMPILER_E_FAILED = static_cast<HRESULT>(0x80004005u),
};

// Separate bits, so they can be combined: debug without optimization is 0x1 | 0x4 = 0x5.
enum : uint32_t {
    D3DCOMPILE_DEBUG = 0x1,
    D3DCOMPILE_SKIP_VALIDATION = 0x2,
    D3DCOMPILE_SKIP_OPTIMIZATION = 0x4,
    D3DCOMPILE_ENABLE_BACKWARDS_COMPATIBILITY = 0x1000,
};

// A block of bytes with a reference count.
class ID3DBlob {
public:
    explicit ID3DBlob(size_t size);
    ~ID3DBlob();
    // The destructor frees m_bytes, so a copied blob would free the same block twice.
    ID3DBlob(const ID3DBlob &) = delete;
    ID3DBlob &operator=(const ID3DBlob &) = delete;
    void *GetBufferPointer() const { return m_bytes; }
    size_t GetBufferSize() const { return m_size; }
    uint32_t Release();

private:
    uint8_t *m_bytes;
    size_t m_size;
    // The creator holds the one reference. Nothing in the class raises the count, so the first
    // Release brings it to 0 and deletes the blob, and its buffer pointer must not be used after
    // that.
    uint32_t m_refCount = 1;
};

// ---- reflection ----

enum D3D_SHADER_VARIABLE_CLASS : uint32_t {
    D3D_SVC_SCALAR = 0,
    D3D_SVC_VECTOR = 1,
    D3D_SVC_MATRIX_ROWS = 2,
    D3D_SVC_MATRIX_COLUMNS = 3,
    D3D_SVC_OBJECT = 4,
    D3D_SVC_STRUCT = 5,
};

enum D3D_SHADER_VARIABLE_TYPE : uint32_t {
    D3D_SVT_VOID = 0,
    D3D_SVT_BOOL = 1,
    D3D_SVT_INT = 2,
    D3D_SVT_FLOAT = 3,
    D3D_SVT_STRING = 4,
    D3D_SVT_TEXTURE = 5,
    D3D_SVT_TEXTURE1D = 6,
    D3D_SVT_TEXTURE2D = 7,
    D3D_SVT_TEXTURE3D = 8,
    D3D_SVT_TEXTURECUBE = 9,
    D3D_SVT_SAMPLER = 10,
};

enum D3D_SHADER_INPUT_TYPE : uint32_t {
    D3D_SIT_CBUFFER = 0,
    D3D_SIT_TBUFFER = 1,
    D3D_SIT_TEXTURE = 2,
    D3D_SIT_SAMPLER = 3,
};

// The gaps in the numbering belong to Direct3D's array dimensions: 3, 5 and 7 are the array forms
// of 1D, 2D and multisampled 2D textures.
enum D3D_SRV_DIMENSION : uint32_t {
    D3D_SRV_DIMENSION_UNKNOWN = 0,
    D3D_SRV_DIMENSION_BUFFER = 1,
    D3D_SRV_DIMENSION_TEXTURE1D = 2,
    D3D_SRV_DIMENSION_TEXTURE2D = 4,
    D3D_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D_SRV_DIMENSION_TEXTURE3D = 8,
    D3D_SRV_DIMENSION_TEXTURECUBE = 9,
};

enum : uint32_t {
    // A bit to test in D3D11_SHADER_VARIABLE_DESC::uFlags: the shader reads the variable. A
    // declared but unread variable is still listed, without this bit.
    D3D_SVF_USED = 0x2,
};

// The counts here are the limits for the index getters of ID3D11ShaderReflection: with
// ConstantBuffers at 2, the valid buffer indices are 0 and 1.
struct D3D11_SHADER_DESC {
    uint32_t Version;
    const char *Creator;
    uint32_t Flags;
    uint32_t ConstantBuffers;
    uint32_t BoundResources;
    uint32_t InputParameters;
    uint32_t OutputParameters;
};

struct D3D11_SHADER_BUFFER_DESC {
    const char *Name;
    uint32_t Type;
    uint32_t Variables;
    uint32_t Size;
    uint32_t uFlags;
};

// StartOffset and Size are in bytes, the offset counted from the start of the constant buffer. A
// float4 that follows a float4x4 at offset 0 has StartOffset 64 and Size 16.
struct D3D11_SHADER_VARIABLE_DESC {
    const char *Name;
    uint32_t StartOffset;
    uint32_t Size;
    uint32_t uFlags;
    const void *DefaultValue;
    uint32_t StartTexture;
    uint32_t TextureSize;
    uint32_t StartSampler;
    uint32_t SamplerSize;
};

struct D3D11_SHADER_TYPE_DESC {
    D3D_SHADER_VARIABLE_CLASS Class;
    D3D_SHADER_VARIABLE_TYPE Type;
    uint32_t Rows;
    uint32_t Columns;
    // 0 for a variable that is not an array, so it cannot be used directly as a multiplier.
    uint32_t Elements;
    uint32_t Members;
    uint32_t Offset;
    const char *Name;
};

// An array of resources takes consecutive slots: BindPoint 3 with BindCount 2 covers slots 3 and
// 4.
struct D3D11_SHADER_INPUT_BIND_DESC {
    const char *Name;
    D3D_SHADER_INPUT_TYPE Type;
    uint32_t BindPoint;
    uint32_t BindCount;
    uint32_t uFlags;
    uint32_t ReturnType;
    D3D_SRV_DIMENSION Dimension;
    uint32_t NumSamples;
};

struct D3D11_SIGNATURE_PARAMETER_DESC {
    const char *SemanticName;
    uint32_t SemanticIndex;
    uint32_t Register;
    uint32_t SystemValueType;
    uint32_t ComponentType;
    // One bit for each component, x = 1, y = 2, z = 4 and w = 8, so a float3 parameter has mask 7.
    uint8_t Mask;
    uint8_t ReadWriteMask;
};

// Like the variable and constant buffer interfaces, this one has no Release: the pointer is
// borrowed from the reflection object and must not outlive it.
class ID3D11ShaderReflectionType {
public:
    virtual ~ID3D11ShaderReflectionType() = default;
    virtual HRESULT GetDesc(D3D11_SHADER_TYPE_DESC *desc) = 0;
};

class ID3D11ShaderReflectionVariable {
public:
    virtual ~ID3D11ShaderReflectionVariable() = default;
    virtual HRESULT GetDesc(D3D11_SHADER_VARIABLE_DESC *desc) = 0;
    virtual ID3D11ShaderReflectionType *GetType() = 0;
};

class ID3D11ShaderReflectionConstantBuffer {
public:
    virtual ~ID3D11ShaderReflectionConstantBuffer() = default;
    virtual HRESULT GetDesc(D3D11_SHADER_BUFFER_DESC *desc) = 0;
    virtual ID3D11ShaderReflectionVariable *GetVariableByIndex(uint32_t index) = 0;
};

class ID3D11ShaderReflection {
public:
    virtual ~ID3D11ShaderReflection() = default;
    virtual HRESULT GetDesc(D3D11_SHADER_DESC *desc) = 0;
    virtual ID3D11ShaderReflectionConstantBuffer *GetConstantBufferByIndex(uint32_t index) = 0;
    virtual HRESULT GetResourceBindingDesc(uint32_t index, D3D11_SHADER_INPUT_BIND_DESC *desc) = 0;
    virtual HRESULT GetInputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC *desc) = 0;
    virtual HRESULT GetOutputParameterDesc(uint32_t index, D3D11_SIGNATURE_PARAMETER_DESC *desc) = 0;
    virtual uint32_t Release() = 0;
};

// What a back end provides: the two library calls.
struct D3DCompilerBackend {
    // Gets fewer arguments than D3DCompile takes: the source name, defines, include handler and
    // second flags word are not passed on. D3DCompile has already set *code to null, and *errors
    // too when errors is given, but errors itself may be null here.
    HRESULT (*compile)(const void *sourceText, size_t sourceSize, const char *entryPoint, const char *target,
                       uint32_t flags, ID3DBlob **code, ID3DBlob **errors);
    HRESULT (*reflect)(const void *code, size_t codeSize, ID3D11ShaderReflection **reflector);
};

// Null removes the back end.
void D3DCompiler_SetBackend(const D3DCompilerBackend *backend);

HRESULT D3DCompile(const void *sourceText, size_t sourceSize, const char *sourceName, const void *defines,
                   void *include, const char *entryPoint, const char *target, uint32_t flags1, uint32_t flags2,
                   ID3DBlob **code, ID3DBlob **errors);
HRESULT D3DReflect(const void *code, size_t codeSize, ID3D11ShaderReflection **reflector);
