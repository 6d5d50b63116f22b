#pragma once
// The post-effect targets over the recording null device: every render target the chain, the
// filter and the UI texture windows use, each with its own view (so the order in which targets
// are bound can be read back) and image, and the effects' materials registered by name.
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_image.h"
#include "gfx_d3d/rb_rendertarget.h"
#include "qcommon/dvar.h"
#include "support/rb_frame_fixture.h"

// Puts the dvars back as they were when the scope began.
class RbDvarScope {
public:
    explicit RbDvarScope(std::initializer_list<const dvar_t *> dvars)
    {
        for (const dvar_t *dvar : dvars)
            m_saved.push_back({dvar, Dvar_GetCurrent(dvar)});
    }
    ~RbDvarScope()
    {
        for (const auto &[dvar, value] : m_saved)
            Dvar_SetVariant(const_cast<dvar_t *>(dvar), value, DVAR_SOURCE_INTERNAL);
    }
    RbDvarScope(const RbDvarScope &) = delete;
    RbDvarScope &operator=(const RbDvarScope &) = delete;

private:
    std::vector<std::pair<const dvar_t *, DvarValue>> m_saved;
};

// Every render target of its own, for fixtures of any kind over an open device.
class RbPostFxTargets {
protected:
    void OpenTargets()
    {
        for (int id = 1; id < R_RENDERTARGET_COUNT; ++id)
            Target(id, 640, 480);
        // A shadow-map quality another test changed would make a frame replace (and release)
        // this fixture's shadow-map targets, which it releases again when it closes.
        Dvar_ClearModified(sm_sunQuality);
        Dvar_ClearModified(sm_spotQuality);
    }
    void CloseTargets()
    {
        std::memset(gfxRenderTargets, 0, sizeof(gfxRenderTargets));
        for (ID3D11DeviceChild *object : m_objects)
            object->Release();
        m_objects.clear();
        m_images = {};
    }
    ID3D11RenderTargetView *ViewOf(int id) const { return gfxRenderTargets[id].surface.color; }
    // A target of the id over a texture of its own, with an image that views the same size.
    void Target(int id, uint16_t width, uint16_t height)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        desc.Width = width;
        desc.Height = height;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc = {1, 0};
        desc.Usage = D3D11_USAGE_DEFAULT;
        ID3D11Texture2D *texture = nullptr, *imageTexture = nullptr;
        dx.device->CreateTexture2D(&desc, nullptr, &texture);
        dx.device->CreateTexture2D(&desc, nullptr, &imageTexture);
        ID3D11RenderTargetView *view = nullptr;
        dx.device->CreateRenderTargetView(texture, nullptr, &view);
        ID3D11ShaderResourceView *shaderView = nullptr;
        dx.device->CreateShaderResourceView(imageTexture, nullptr, &shaderView);
        m_objects.insert(m_objects.end(), {texture, imageTexture, view, shaderView});
        m_images[id] = std::make_unique<GfxImage>();
        *m_images[id] = {};
        m_images[id]->width = width;
        m_images[id]->height = height;
        m_images[id]->name = "target_image";
        m_images[id]->texture.basemap = shaderView;
        gfxRenderTargets[id] = {m_images[id].get(), {view, nullptr}, width, height, 0};
    }
    // The render targets bound since recording started, in order (consecutive repeats merged).
    std::vector<int> BoundTargets() const
    {
        std::vector<int> ids;
        int count = 0;
        const D3D11NullCall *calls = dx.context->Recorded(&count);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(calls[i].name, "OMSetRenderTargets") || !calls[i].count)
                continue;
            for (int id = 1; id < R_RENDERTARGET_COUNT; ++id) {
                if (calls[i].objects[0] == ViewOf(id) && (ids.empty() || ids.back() != id))
                    ids.push_back(id);
            }
        }
        return ids;
    }
    std::array<std::unique_ptr<GfxImage>, R_RENDERTARGET_COUNT> m_images;
    std::vector<ID3D11DeviceChild *> m_objects;
};

class RbPostFxTest : public RbFrameTest, public RbPostFxTargets {
protected:
    void SetUp() override
    {
        RbFrameTest::SetUp();
        OpenTargets();
    }
    void TearDown() override
    {
        CloseTargets();
        RbFrameTest::TearDown();
    }
    // Registers each name as an unlit material.
    void Materials(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            Unlit(name);
    }
};
