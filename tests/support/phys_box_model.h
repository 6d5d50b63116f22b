#pragma once
// A model the physics can take: a solid box about its origin with a physics preset of the given
// mass. The model points at the preset, so the pair stays where it was made.
#include "physics/phys_assets.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

struct PhysBoxModel {
    PhysBoxModel(const char *name, const char *presetName, float mass, const vec3_t half, float radius)
    {
        preset.name = presetName;
        preset.mass = mass;
        model.name = name;
        for (int i = 0; i < 3; ++i) {
            model.mins[i] = -half[i];
            model.maxs[i] = half[i];
        }
        model.radius = radius;
        model.contents = 1;
        model.physPreset = &preset;
    }
    PhysBoxModel(const PhysBoxModel &) = delete;
    PhysBoxModel &operator=(const PhysBoxModel &) = delete;

    PhysPreset preset{};
    XModel model{};
};
