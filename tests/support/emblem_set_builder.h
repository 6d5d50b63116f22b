#pragma once
// A small emblem set for tests and fuzz targets, made from the values of its icons (named
// "icon_<n>"), backgrounds (named "bg_<n>", the first with the material "emblem_bg_0"), layers and
// categories, and bound to the emblem tables.
#include <cstdint>
#include <string>
#include <vector>

#include "bgame/bg_emblems.h"
#include "database/db_assettypes.h"
#include "gfx_d3d/r_material.h"

struct EmblemLayerSpec {
    int32_t cost;
    int32_t unlockLevel;
};

class EmblemSetBuilder {
public:
    void Icons(const std::vector<EmblemIconValues> &values);
    void Backgrounds(const std::vector<EmblemBackgroundValues> &values);
    void Layers(const std::vector<EmblemLayerSpec> &layers);
    void Categories(const std::vector<const char *> &names);
    // Binds the set; the builder must outlive the binding.
    void Bind();

private:
    EmblemSet m_set{};
    std::vector<EmblemIcon> m_icons;
    std::vector<EmblemBackground> m_backgrounds;
    std::vector<int16_t> m_lookup;
    std::vector<std::string> m_iconNames;
    std::vector<std::string> m_backgroundNames;
    std::vector<uint8_t> m_layers;
    std::vector<EmblemTextPair> m_categories;
    Material m_material{};
};
