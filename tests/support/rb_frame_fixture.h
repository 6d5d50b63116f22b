#pragma once
// The back end's frame over the recording null device: a command list built as the renderer core
// writes one, the frame's dynamic buffers and default target, and materials of the unlit technique
// registered under the names the back end draws with.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/dvar.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_backend.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "gfx_d3d/rb_setstate.h"
#include "gfx_d3d/rb_shade.h"
#include "gfx_d3d/rb_tess.h"
#include "gfx_d3d/rb_ui3d.h"
#include "gfx_d3d/r_test_support.h"
#include "support/rb_material_builder.h"

// 4-byte aligned commands after their headers; the payload bytes may run on past a fixed record.
class RbCommandList {
public:
    template <class T> RbCommandList &Add(int id, const T &payload, uint8_t window = 0)
    {
        return Bytes(id, &payload, sizeof(T), window);
    }
    RbCommandList &Bytes(int id, const void *payload, size_t bytes, uint8_t window = 0)
    {
        const size_t at = m_bytes.size();
        const size_t size = (sizeof(GfxCmdHeader) + bytes + 3) & ~size_t(3);
        m_bytes.resize(at + size);
        const GfxCmdHeader header = {static_cast<uint16_t>(size), static_cast<uint8_t>(id), window};
        std::memcpy(&m_bytes[at], &header, sizeof(header));
        const auto *from = static_cast<const uint8_t *>(payload);
        std::copy(from, from + bytes, m_bytes.begin() + static_cast<std::ptrdiff_t>(at + sizeof(header)));
        return *this;
    }
    RbCommandList &Raw(uint16_t size, uint8_t id)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + 4);
        const GfxCmdHeader header = {size, id, 0};
        std::memcpy(&m_bytes[at], &header, sizeof(header));
        return *this;
    }
    const void *End()
    {
        Raw(4, RC_END_OF_LIST);
        return m_bytes.data();
    }
    int Size() const { return static_cast<int>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// A payload record followed by arrays, as one byte string.
class RbPayload {
public:
    template <class T> RbPayload &Put(const T &value)
    {
        const auto *bytes = reinterpret_cast<const uint8_t *>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    RbPayload &Text(const char *text)
    {
        m_bytes.insert(m_bytes.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    const void *Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// Materials looked up by name come from the run-time registry while it lives, not fast files.
class RbRunTimeMaterials {
public:
    RbRunTimeMaterials()
    {
        m_dvar = Dvar_FindByName("useFastFile");
        if (!m_dvar)
            m_dvar = Dvar_RegisterBool("useFastFile", true, 0, "test");
        m_saved = Dvar_GetBool(m_dvar);
        Dvar_SetBool(m_dvar, false);
    }
    ~RbRunTimeMaterials() { Dvar_SetBool(m_dvar, m_saved); }
    RbRunTimeMaterials(const RbRunTimeMaterials &) = delete;
    RbRunTimeMaterials &operator=(const RbRunTimeMaterials &) = delete;

private:
    const dvar_t *m_dvar = nullptr;
    bool m_saved = true;
};

// The back end's frame state over the device, for fixtures of any kind: opened after the
// renderer's own set-up and closed before its tear-down.
class RbFrameDevice {
protected:
    void OpenFrameDevice()
    {
        m_runTime = std::make_unique<RbRunTimeMaterials>();
        // Frames other code ran moved the end-query ring on: each test's first frame takes query 0.
        backEnd.endFrameQueryIndex = 0;
        m_loadForRendererBefore = r_loadForRenderer && Dvar_GetBool(r_loadForRenderer);
        RendererTest_SetLoadForRenderer(true);
        R_CreateConstantBuffers();
        RB_SetTessCapacity(64, 96);
        tess.indexCount = tess.vertexCount = 0;
        m_data.dynamicVb = {0, 64 * 32 * 16, Buffer(64 * 32 * 16)};
        m_data.dynamicIb = {0, 4096, Buffer(8192)};
        gfxRenderTargets[R_RENDERTARGET_FRAME_BUFFER] = {nullptr, {kView, nullptr}, 640, 480, 0};
        vidConfig.words[0] = 640;
        vidConfig.words[1] = 480;
        m_data.issueFlags = 3;
        m_data.commands = &m_array;
        // The 2-D state a frame's list starts from, for handlers called directly.
        RB_InitBackendCmdBufState(dx.context, &m_data);
        R_InitCmdBufSourceState(&gfxCmdBufSourceState, &gfxCmdBufInput, 0);
        R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
        R_SetRenderTarget({&gfxCmdBufSourceState, &gfxCmdBufState}, R_RENDERTARGET_FRAME_BUFFER);
        R_Set2D(&gfxCmdBufSourceState);
        dx.context->StartRecording();
    }
    void CloseFrameDevice()
    {
        dx.context->StopRecording();
        tess.indexCount = tess.vertexCount = 0;
        gfxCmdBufState.material = nullptr;
        gfxCmdBufState.prim.device = nullptr;
        // The frame data is this fixture's: nothing after it may reach it through the state.
        gfxCmdBufState.backEndData = nullptr;
        RB_ReleaseEndFrameQueries();
        backEnd = {};
        if (m_swapChain)
            m_swapChain->Release();
        dx.swapChain = nullptr;
        RB_SetTessCapacity(TESS_DEDICATED_CAPACITY, TESS_DEDICATED_CAPACITY);
        m_data.dynamicVb.buffer->Release();
        m_data.dynamicIb.buffer->Release();
        // The renderer's start-up made the UI3D pair over this device: it is given back before
        // the targets are forgotten.
        R_UI3D_Shutdown();
        std::memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        gfxCmdBufSourceState = {};
        gfxCmdBufInput = {};
        vidConfig = {};
        R_ReleaseConstantBuffers();
        R_ReleaseSamplerStates();
        R_ReleaseStateObjectCaches();
        m_materials.clear();
        m_runTime.reset();
        // Loose materials load for the renderer only while a frame device is open.
        if (!m_loadForRendererBefore)
            RendererTest_SetLoadForRenderer(false);
    }
    static ID3D11Buffer *Buffer(uint32_t bytes)
    {
        const D3D11_BUFFER_DESC desc = {bytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        ID3D11Buffer *buffer = nullptr;
        dx.device->CreateBuffer(&desc, nullptr, &buffer);
        return buffer;
    }
    // An unlit material of one pass, registered under its name so that lookups by name find it.
    Material *Unlit(const char *name, uint32_t stateBits0 = 0x18000000, uint32_t stateBits1 = 0)
    {
        m_materials.push_back(std::make_unique<RbMaterialBuilder>(name));
        Material *material = m_materials.back()->Technique(2).Pass(stateBits0, stateBits1).Build();
        int slot = 0;
        if (!Material_FindHashIndex(name, &slot))
            Material_AddToHash(material, slot);
        return material;
    }
    void UseSwapChain()
    {
        D3D11CreateNullSwapChain(&m_swapChain);
        dx.swapChain = m_swapChain;
    }
    // Lists built by hand end at their marker unless a test gives the size of their buffer.
    static constexpr int kLengthByMarker = 1 << 30;
    void Run(const void *cmds, int byteSize = kLengthByMarker)
    {
        m_array.cmds = static_cast<uint8_t *>(const_cast<void *>(cmds));
        m_array.byteSize = byteSize;
        RB_BeginBackEndFrame(&m_data);
        RB_Draw3D();
        RB_CallExecuteRenderCommands();
        RB_EndFrame(m_data.issueFlags);
    }
    int Count(const char *name) const { return dx.context->RecordedCount(name); }
    int Draws() const { return Count("DrawIndexed"); }
    // The index counts of the draws recorded so far.
    std::vector<int> DrawSizes() const
    {
        std::vector<int> sizes;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i) {
            if (!std::strcmp(calls[i].name, "DrawIndexed"))
                sizes.push_back(static_cast<int>(calls[i].count));
        }
        return sizes;
    }

    static inline ID3D11RenderTargetView *const kView = reinterpret_cast<ID3D11RenderTargetView *>(0x100);
    GfxBackEndData m_data = {};
    GfxCmdArray m_array = {};
    IDXGISwapChain *m_swapChain = nullptr;
    std::vector<std::unique_ptr<RbMaterialBuilder>> m_materials;
    std::unique_ptr<RbRunTimeMaterials> m_runTime;
    bool m_loadForRendererBefore = false;
};

class RbFrameTest : public RendererTest, public RbFrameDevice {
protected:
    using RbFrameDevice::Run;
    void SetUp() override
    {
        RendererTest::SetUp();
        OpenFrameDevice();
    }
    void TearDown() override
    {
        CloseFrameDevice();
        RendererTest::TearDown();
    }
};
