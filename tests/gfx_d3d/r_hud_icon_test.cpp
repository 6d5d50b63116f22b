// HUD icons by name: the icon table's material and size, else "$default".
#include <gtest/gtest.h>

#include "client/cl_challenges.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_fonticon.h"
#include "support/rb_frame_fixture.h"
#include "support/rb_material_builder.h"

namespace {

int32_t Hash(const char *name)
{
    // The cast makes a hash above 0x7fffffff negative, and the test below orders its entries by
    // these signed values.
    return static_cast<int32_t>(Com_HashStringNoCase(name, 0));
}

class HudIconTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_runTime = std::make_unique<RbRunTimeMaterials>();
        RendererTest_SetLoadForRenderer(true);
        int slot = 0;
        // A failed lookup writes a slot for the name, and the add puts the material there; a name
        // already in the hash is not added twice.
        if (!Material_FindHashIndex("$default", &slot))
            Material_AddToHash(m_defaultBuilder.Technique(2).Pass(0, 0).Build(), slot);
    }
    void TearDown() override
    {
        // Clearing comes first, so a table built from a test's locals does not stay registered for
        // the next test.
        R_ClearFontIconAssets();
        m_runTime.reset();
        RendererTest::TearDown();
    }
    std::unique_ptr<RbRunTimeMaterials> m_runTime;
    RbMaterialBuilder m_defaultBuilder{"$default"};
    Material m_knife = {}, m_knifeLarge = {}, m_crush = {};
};

TEST_F(HudIconTest, ANameGivesItsOwnMaterialAndSizeOrTheDefault)
{
    FontIconEntry entries[3] = {{"hud_obit_knife", Hash("hud_obit_knife"), &m_knife, 16, 2.0f, 1.0f},
                                {"hud_obit_knife", Hash("hud_obit_knife"), &m_knifeLarge, 64, 4.0f, 2.0f},
                                {"hud_obit_death_crush", Hash("hud_obit_death_crush"), &m_crush, 32, 1.0f, 0.5f}};
    // Entries go in ascending hash order. If the crush hash is the smaller, the first swap gives
    // crush, large knife, knife and the second gives crush, knife, large knife, so the 16-wide
    // knife stays ahead of its duplicate name.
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
        {"hud_obit_knife", &m_knife, 2.0f, 1.0f},     // the name's first entry
        {"HUD_OBIT_DEATH_CRUSH", &m_crush, 1.0f, 0.5f}, // names without case
        {"hud_obit_death_falling", fallback, 1.0f, 1.0f},
        {"", fallback, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Material *material = nullptr;
        // No case expects 1.4, so a size that the call leaves unwritten fails the checks, as a
        // null material does.
        float width = 1.4f, height = 1.4f;
        R_FindHudIcon(c.name, &material, &width, &height);
        EXPECT_EQ(c.material, material);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}

} // namespace
