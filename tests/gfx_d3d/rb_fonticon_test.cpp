// Font icon lookup: entries by hash and size across the loaded assets, aliases, and the default.
#include <gtest/gtest.h>

#include "client/cl_challenges.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/rb_fonticon.h"
#include "gfx_d3d/r_test_support.h"
#include "support/rb_frame_fixture.h"
#include "support/rb_material_builder.h"

namespace {

int32_t Hash(const char *name)
{
    return static_cast<int32_t>(Com_HashStringNoCase(name, 0));
}

class FontIconTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_runTime = std::make_unique<RbRunTimeMaterials>();
        RendererTest_SetLoadForRenderer(true);
        int slot = 0;
        if (!Material_FindHashIndex("$default", &slot))
            Material_AddToHash(m_defaultBuilder.Technique(2).Pass(0, 0).Build(), slot);
    }
    void TearDown() override
    {
        R_ClearFontIconAssets();
        m_runTime.reset();
        RendererTest::TearDown();
    }
    std::unique_ptr<RbRunTimeMaterials> m_runTime;
    RbMaterialBuilder m_defaultBuilder{"$default"};
    Material m_small = {}, m_medium = {}, m_large = {}, m_other = {};
};

TEST_F(FontIconTest, SizesAssetsAndAliases)
{
    // Entries sorted by hash, then by size; a name of the second asset only; an alias to it.
    FontIconEntry first[3] = {{"kill", Hash("kill"), &m_small, 16, 1.0f, 1.0f},
                              {"kill", Hash("kill"), &m_medium, 32, 1.5f, 1.0f},
                              {"kill", Hash("kill"), &m_large, 64, 2.0f, 0.5f}};
    FontIconEntry second[1] = {{"headshot", Hash("headshot"), &m_other, 24, 3.0f, 2.0f}};
    FontIconAlias aliases[2] = {{Hash("hs"), Hash("headshot")}, {Hash("broken"), Hash("nothing")}};
    if (aliases[0].aliasHash > aliases[1].aliasHash)
        std::swap(aliases[0], aliases[1]);
    FontIcon a = {"a", 3, 0, first, nullptr};
    FontIcon b = {"b", 1, 2, second, aliases};
    ASSERT_TRUE(R_AddFontIconAsset(&a));
    ASSERT_TRUE(R_AddFontIconAsset(&b));

    struct Case {
        const char *name;
        int size;
        const Material *material;
        float widthScale;
    };
    const Case cases[] = {
        {"kill", 20, &m_medium, 1.5f},  // the first entry large enough
        {"KILL", 64, &m_large, 2.0f},   // names hash without case
        {"kill", 100, &m_small, 1.0f},  // none large enough: the name's first entry
        {"headshot", 8, &m_other, 3.0f}, // found in the second asset
        {"hs", 8, &m_other, 3.0f},       // through an alias
    };
    for (const Case &c : cases) {
        Material *material = nullptr;
        float w = 0, h = 0;
        R_GetFontIcon(c.name, c.size, &material, &w, &h);
        EXPECT_EQ(c.material, material) << c.name << " " << c.size;
        EXPECT_EQ(c.widthScale, w) << c.name;
    }
    EXPECT_EQ(nullptr, R_FontIconFindAlias("kill"));
    EXPECT_EQ(&first[0], R_FontIconFindEntry(Hash("kill"), 0));

    // Neither entry nor alias, or an alias whose target has none: the default, scales 1 and 1.
    for (const char *name : {"unknown", "broken"}) {
        Material *material = &m_small;
        float w = 0, h = 0;
        R_GetFontIcon(name, 16, &material, &w, &h);
        EXPECT_EQ(Material_Register("$default", 0, true, -1), material) << name;
        EXPECT_EQ(1.0f, w);
        EXPECT_EQ(1.0f, h);
    }

    // An asset already listed keeps its place; at most four assets are held.
    EXPECT_TRUE(R_AddFontIconAsset(&a));
    FontIcon c = {"c", 0, 0, nullptr, nullptr};
    FontIcon d = {"d", 0, 0, nullptr, nullptr};
    FontIcon e = {"e", 1, 0, second, nullptr};
    EXPECT_TRUE(R_AddFontIconAsset(&c));
    EXPECT_TRUE(R_AddFontIconAsset(&d));
    EXPECT_FALSE(R_AddFontIconAsset(&e));
    EXPECT_EQ(&first[0], R_FontIconFindEntry(Hash("kill"), 0));
}

// HUD icons by name: the icon table's material and size, else "$default".
TEST_F(FontIconTest, AHudIconNameGivesItsOwnMaterialAndSizeOrTheDefault)
{
    FontIconEntry entries[3] = {{"hud_obit_knife", Hash("hud_obit_knife"), &m_small, 16, 2.0f, 1.0f},
                                {"hud_obit_knife", Hash("hud_obit_knife"), &m_large, 64, 4.0f, 2.0f},
                                {"hud_obit_death_crush", Hash("hud_obit_death_crush"), &m_medium, 32, 1.0f, 0.5f}};
    if (entries[2].hash < entries[0].hash) {
        std::swap(entries[0], entries[2]);
        std::swap(entries[1], entries[2]);
    }
    FontIcon table = {"hud", 3, 0, entries, nullptr};
    ASSERT_TRUE(R_AddFontIconAsset(&table));
    Material *const fallback = Material_Register("$default", 0, true, -1);

    struct Case {
        const char *name;
        const Material *material;
        float width;
        float height;
    };
    const Case cases[] = {
        {"hud_obit_knife", &m_small, 2.0f, 1.0f},     // the name's first entry
        {"HUD_OBIT_DEATH_CRUSH", &m_medium, 1.0f, 0.5f}, // names without case
        {"hud_obit_death_falling", fallback, 1.0f, 1.0f},
        {"", fallback, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Material *material = nullptr;
        float width = 1.4f, height = 1.4f;
        R_FindHudIcon(c.name, &material, &width, &height);
        EXPECT_EQ(c.material, material);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}

} // namespace
