/*
 * Passes shader compile and reflect calls to the back end held in one atomic pointer, which has to
 * be set before either call can succeed.
 */
#include "platform/d3d11/d3dcompiler.h"

#include <atomic>
#include <cstdlib>

static std::atomic<const D3DCompilerBackend *> s_backend{nullptr};

// A size of 0 still allocates one byte, while GetBufferSize reports 0. The bytes start zeroed.
ID3DBlob::ID3DBlob(size_t size) : m_bytes(static_cast<uint8_t *>(calloc(size ? size : 1, 1))), m_size(size) {}

ID3DBlob::~ID3DBlob()
{
    free(m_bytes);
}

uint32_t ID3DBlob::Release()
{
    const uint32_t left = --m_refCount;
    if (!left)
        delete this;
    return left;
}

void D3DCompiler_SetBackend(const D3DCompilerBackend *backend)
{
    s_backend.store(backend);
}

HRESULT D3DCompile(const void *sourceText, size_t sourceSize, const char *, const void *, void *,
                   const char *entryPoint, const char *target, uint32_t flags1, uint32_t, ID3DBlob **code,
                   ID3DBlob **errors)
{
    *code = nullptr;
    if (errors)
        *errors = nullptr;
    // One load serves both the test and the call, so a concurrent D3DCompiler_SetBackend cannot
    // swap the pointer between them.
    const D3DCompilerBackend *backend = s_backend.load();
    if (!backend || !backend->compile)
        return D3DCOMPILER_E_MISSING;
    return backend->compile(sourceText, sourceSize, entryPoint, target, flags1, code, errors);
}

HRESULT D3DReflect(const void *code, size_t codeSize, ID3D11ShaderReflection **reflector)
{
    *reflector = nullptr;
    const D3DCompilerBackend *backend = s_backend.load();
    if (!backend || !backend->reflect)
        return D3DCOMPILER_E_MISSING;
    return backend->reflect(code, codeSize, reflector);
}
