#pragma once
// World volumes for the fog, exposure, shadow and vision tests: axis-aligned boxes written as
// six planes each into a world's volume spans, in the words each kind packs its planes in.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_volumes.h"

struct VolumeTestBox {
    float mins[3];
    float maxs[3];
};

struct VolumeTestWorld {
    std::vector<GfxShadowMapVolume> shadow;
    std::vector<GfxExposureVolume> exposure;
    std::vector<GfxWorldFogVolume> fog;
    std::vector<GfxWorldFogModifierVolume> modifiers;
    std::vector<GfxVisionVolume> vision;
    std::vector<float> planes[5]; // per kind, four floats a plane

    // Six planes of the box in the kind's plane list; the index of the first.
    static uint32_t AddBox(std::vector<float> *planes, const VolumeTestBox &box)
    {
        const uint32_t first = static_cast<uint32_t>(planes->size() / 4);
        for (int axis = 0; axis < 3; ++axis) {
            float n[4] = {};
            n[axis] = 1.0f;
            n[3] = -box.maxs[axis];
            planes->insert(planes->end(), n, n + 4);
            n[axis] = -1.0f;
            n[3] = box.mins[axis];
            planes->insert(planes->end(), n, n + 4);
        }
        return first;
    }
    // Plane count - 1 in bits 8-15 and the first plane in bits 16-31.
    static uint32_t HighPlaneWord(uint32_t first) { return (first << 16) | (5u << 8); }

    void AddShadow(const VolumeTestBox &box, uint32_t flags)
    {
        shadow.push_back({AddBox(&planes[0], box) | (5u << 16) | flags, {}});
    }
    GfxExposureVolume &AddExposure(const VolumeTestBox &box, float value)
    {
        exposure.push_back({HighPlaneWord(AddBox(&planes[1], box)), value, 1.0f, 1.0f, 0.0f, 0.0f});
        return exposure.back();
    }
    GfxWorldFogVolume &AddFog(const VolumeTestBox &box, float rate, const GfxWorldFogSettings &settings)
    {
        GfxWorldFogVolume v{};
        v.planeWord = HighPlaneWord(AddBox(&planes[2], box)) | 1u; // bank 1
        v.blendRate = rate;
        v.settings = settings;
        fog.push_back(v);
        return fog.back();
    }
    GfxWorldFogModifierVolume &AddModifier(const VolumeTestBox &box, const float (&multipliers)[6])
    {
        GfxWorldFogModifierVolume v{};
        v.planeWord = HighPlaneWord(AddBox(&planes[3], box));
        v.bankMask = 1;
        v.blendRate = 1.0f;
        std::copy(multipliers, multipliers + 6, v.multipliers);
        modifiers.push_back(v);
        return modifiers.back();
    }
    GfxVisionVolume &AddVision(const VolumeTestBox &box, float rate, uint32_t visionSet)
    {
        GfxVisionVolume v{};
        v.planeWord = HighPlaneWord(AddBox(&planes[4], box)) | 1u;
        v.blendRate = rate;
        v.visionSet = visionSet;
        vision.push_back(v);
        return vision.back();
    }

    template <typename T> static GfxWorldSpan SpanOf(std::vector<T> &v)
    {
        return {static_cast<uint32_t>(v.size()), v.empty() ? nullptr : v.data()};
    }
    static GfxWorldSpan PlaneSpan(std::vector<float> &v)
    {
        return {static_cast<uint32_t>(v.size() / 4), v.empty() ? nullptr : v.data()};
    }
    // The volumes into the world's spans (the vectors must outlive the world's use).
    void Apply(GfxWorld *world)
    {
        world->spans[GFX_SPAN_SHADOW_MAP_VOLUMES] = SpanOf(shadow);
        world->spans[GFX_SPAN_SHADOW_MAP_VOLUMES + 1] = PlaneSpan(planes[0]);
        world->spans[GFX_SPAN_EXPOSURE_VOLUMES] = SpanOf(exposure);
        world->spans[GFX_SPAN_EXPOSURE_VOLUMES + 1] = PlaneSpan(planes[1]);
        world->spans[GFX_SPAN_WORLD_FOG_VOLUMES] = SpanOf(fog);
        world->spans[GFX_SPAN_WORLD_FOG_VOLUMES + 1] = PlaneSpan(planes[2]);
        world->spans[GFX_SPAN_WORLD_FOG_MODIFIER_VOLUMES] = SpanOf(modifiers);
        world->spans[GFX_SPAN_WORLD_FOG_MODIFIER_VOLUMES + 1] = PlaneSpan(planes[3]);
        world->spans[GFX_SPAN_LUT_VOLUMES] = SpanOf(vision);
        world->spans[GFX_SPAN_LUT_VOLUMES + 1] = PlaneSpan(planes[4]);
    }
};
