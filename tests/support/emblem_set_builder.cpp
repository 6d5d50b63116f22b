/*
 * Assembles an emblem set in memory owned by the builder and installs it. The setters fill
 * separate vectors in any order; Bind then points m_set into them and passes its address to
 * BG_EmblemsSetEmblemSet. A setter called afterwards can move those vectors, so Bind has to run
 * again, and the builder has to outlive the use of the set.
 */
#include "support/emblem_set_builder.h"

#include <cstring>

// Cost lies at byte 0 and unlock level at byte 4; the last four bytes stay zero.
enum : int {
    LAYER_RECORD_SIZE = 12,
};

void EmblemSetBuilder::Icons(const std::vector<EmblemIconValues> &values)
{
    m_icons.assign(values.size(), EmblemIcon{});
    m_iconNames.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        // Any image: an icon without one is left out of the lists.
        m_icons[i].image = reinterpret_cast<GfxImage *>(&m_material);
        m_iconNames.push_back("icon_" + std::to_string(i));
        std::memcpy(m_icons[i].body, &values[i], sizeof(values[i]));
    }
}

void EmblemSetBuilder::Backgrounds(const std::vector<EmblemBackgroundValues> &values)
{
    m_backgrounds.assign(values.size(), EmblemBackground{});
    m_backgroundNames.clear();
    m_lookup.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        std::memcpy(m_backgrounds[i].body, &values[i], sizeof(values[i]));
        m_backgroundNames.push_back("bg_" + std::to_string(i));
        // An identity lookup: entry i selects background i.
        m_lookup.push_back(static_cast<int16_t>(i));
    }
    m_material.info.name = "emblem_bg_0";
    // Only the first background gets a material; an empty list has none to give it to.
    if (!m_backgrounds.empty())
        m_backgrounds[0].material = &m_material;
}

void EmblemSetBuilder::Layers(const std::vector<EmblemLayerSpec> &layers)
{
    m_layers.assign(layers.size() * LAYER_RECORD_SIZE, 0);
    for (size_t i = 0; i < layers.size(); ++i) {
        std::memcpy(&m_layers[i * LAYER_RECORD_SIZE], &layers[i].cost, sizeof(int32_t));
        std::memcpy(&m_layers[i * LAYER_RECORD_SIZE + 4], &layers[i].unlockLevel, sizeof(int32_t));
    }
}

void EmblemSetBuilder::Categories(const std::vector<const char *> &names)
{
    m_categories.clear();
    for (const char *name : names)
        m_categories.push_back({name, ""});
}

void EmblemSetBuilder::Bind()
{
    // The name pointers are taken here and not in the setters, since a name vector that grows can
    // move its strings.
    for (size_t i = 0; i < m_icons.size(); ++i)
        m_icons[i].description = m_iconNames[i].c_str();
    for (size_t i = 0; i < m_backgrounds.size(); ++i)
        m_backgrounds[i].description = m_backgroundNames[i].c_str();
    m_set.iconCount = static_cast<int32_t>(m_icons.size());
    m_set.icons = m_icons.data();
    m_set.backgroundCount = static_cast<int32_t>(m_backgrounds.size());
    m_set.backgrounds = m_backgrounds.data();
    m_set.backgroundLookupCount = static_cast<int32_t>(m_lookup.size());
    m_set.backgroundLookup = m_lookup.data();
    m_set.layerCount = static_cast<int32_t>(m_layers.size() / LAYER_RECORD_SIZE);
    m_set.layers = reinterpret_cast<uint8_t(*)[LAYER_RECORD_SIZE]>(m_layers.data());
    m_set.categoryCount = static_cast<int32_t>(m_categories.size());
    m_set.categories = m_categories.data();
    BG_EmblemsSetEmblemSet(&m_set);
}
