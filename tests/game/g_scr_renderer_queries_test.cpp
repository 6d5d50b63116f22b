// The builtins that read the renderer: the script fog and, in developer blocks, the reflection
// probes. A dedicated server has no render world and never sets the script fog.
#include <string>
#include <vector>

#include "game/g_builtin_test_support.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_script_fog.h"
#include "support/script_fog_reset.h"

namespace {

class RendererQueryTest : public GameBuiltinTest {
protected:
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        ScriptFogTest_Reset();
    }
    void TearDown() override
    {
        ScriptFogTest_Reset();
        rgp.world = m_saved;
        GameBuiltinTest::TearDown();
    }
    // The array's entries as the call support lists them.
    static std::string Floats(const std::vector<std::string> &values)
    {
        std::string text = "{";
        for (size_t i = 0; i < values.size(); ++i)
            text += (text.size() > 1 ? ", " : "") + std::to_string(i) + ":" + values[i];
        return text + "}";
    }
    GfxWorld *m_saved = rgp.world;
};

TEST_F(RendererQueryTest, FogSettingsAreTheScriptFogsSeventeenValues)
{
    std::vector<std::string> never(SCRIPT_FOG_VALUE_COUNT, "0f");
    never[1] = never[3] = "inff";
    EXPECT_EQ(Value("getfogsettings", {}), Floats(never));
    const float set[SCRIPT_FOG_VALUE_COUNT] = {100, 0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 40, 1, 0, 0, 0, 1, 0, 0, 10, 20, 1};
    ASSERT_TRUE(R_SetScriptFog(0, set));
    EXPECT_EQ(Value("getfogsettings", {}),
              Floats({"100f", "2f", "40f", "4f", "0.5f", "0.5f", "0.5f", "1f", "0f", "0f", "0f", "1f", "0f", "0f", "10f",
                      "20f", "1f"}));
}

TEST_F(RendererQueryTest, ProbesWithoutAWorldAreNoneAndTheirOriginIsZero)
{
    rgp.world = nullptr;
    EXPECT_EQ(Value("getreflectionlocs", {}), "{}");
    EXPECT_EQ(Value("getreflectionorigin", {V(10, 20, 30)}), "(0, 0, 0)");
    // A loaded world lists its probes after the default one.
    GfxReflectionProbe probes[3]{};
    probes[1].origin[0] = 5.0f;
    probes[2].origin[1] = -8.0f;
    GfxWorld world{};
    world.draw.reflectionProbes = probes;
    world.draw.reflectionProbeCount = 3;
    rgp.world = &world;
    EXPECT_EQ(Value("getreflectionlocs", {}), "{0:(5, 0, 0), 1:(0, -8, 0)}");
}

} // namespace
