/*
 * Compiles small state map texts with StateMap_LoadFromText and checks either the two state words
 * that StateMap_Apply writes or the error reported. Bad text is caught at load, which returns null
 * and prints a message with the file and line. A rule set that matches nothing loads without
 * complaint and raises an error only when the map is applied.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_statemap.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_error.h"
#include "support/material_writer.h"

namespace {

class StateMapTest : public RendererTest {
protected:
    MaterialStateMap *Load(const std::vector<std::pair<std::string, std::string>> &bodies)
    {
        const std::string text = StateMapText(bodies);
        // The messages expected in the tests quote this name and path, so they have to change
        // together.
        return StateMap_LoadFromText("test", "statemaps/test.sm", text.c_str());
    }
    static void Apply(const MaterialStateMap *map, uint32_t word0, uint32_t word1, uint32_t out[2], uint16_t flags = 0)
    {
        static const char *kName = "mc/test";
        // Zeroed apart from its name, so results depend on the flags and source words the test
        // passes.
        Material material = {};
        material.info.name = kName;
        const uint32_t source[2] = {word0, word1};
        StateMap_Apply(&material, flags, map, source, out);
    }
};

// Word 0: source blend One, destination blend Zero, blend op Add, cull None.
constexpr uint32_t kOpaqueNoCull = 0x2 | 0x10 | 0x100 | 0x4000;

TEST_F(StateMapTest, RulesPickValuesFromTheSourceWordsAndPassthroughKeepsThem)
{
    MaterialStateMap *map = Load({
        {"cullFace", "\tmtlCullFace == None && mtlBlendOp == Disable:\n\t\tBack;\n\tdefault:\n\t\tpassthrough;\n"},
        {"blendFunc", "\tmtlSrcBlend == One:\n\tmtlSrcBlend == SrcAlpha:\n\t\tAdd, One, One;\n"
                      "\tdefault:\n\t\tpassthrough;\n"},
        {"polygonOffset", "\tdefault:\n\t\tpassthrough;\n"},
    });
    ASSERT_NE(map, nullptr);
    uint32_t out[2];
    Apply(map, kOpaqueNoCull, 0x1, out);
    // The blend op is Add, so the cullFace rule, which also wants Disable, fails and the default
    // keeps 0x4000. Source blend One picks the blend rule: 0x100 | 0x20 | 0x2 = 0x122.
    EXPECT_EQ(out[0] & 0xC000, 0x4000u) << "blending materials keep their culling";
    EXPECT_EQ(out[0] & 0x7FF, 0x122u) << "blend op, source and destination set together";
    EXPECT_EQ(out[1], 0x1u) << "passthrough states keep the source";
    // With no blend op bits both cullFace conditions hold, and Back gives 0x8000. Source blend 0x5
    // matches the SrcAlpha line, which gives the same 0x122.
    Apply(map, 0x4000 | 0x5, 0, out);
    EXPECT_EQ(out[0] & 0xC000, 0x8000u) << "no culling and no blending asked: back faces culled";
    EXPECT_EQ(out[0] & 0x7FF, 0x122u);
    // Two condition lines with one value line are two rules sharing their masks.
    const GfxStateMapRuleSet *blend = map->ruleSet[1];
    ASSERT_EQ(blend->ruleCount, 3u);
    EXPECT_EQ(blend->rules[0].stateBitsSet[0], blend->rules[1].stateBitsSet[0]);
    EXPECT_EQ(blend->rules[0].stateBitsKeep[0], ~0x7FFu);
    // Blending asked with the polygon-offset flag of the material gets offset 1.
    Apply(map, 0x2 | 0x20 | 0x100, 0, out, 0x800);
    // Source word 1 is 0 and polygonOffset passes it through, so 0x10 can't have come from the
    // source.
    EXPECT_EQ(out[1] & 0x30, 0x10u);
}

TEST_F(StateMapTest, BadTextFailsTheMapWithItsMessage)
{
    std::string manyRules;
    // One rule more than the 256 a state may have.
    for (int i = 0; i < 257; ++i)
        manyRules += "\tmtlCullFace == Back:\n\t\tBack;\n";
    const struct {
        std::string body;
        const char *message;
    } cases[] = {
        {manyRules, "state cullFace has more than 256 rules\n"},
        {"", "no entries for state cullFace: you may want to do 'default: passthrough;'\n"},
        {"\tdefault:\n", "missing value for state cullFace\n"},
        {"\t\tBack;\n", "missing rule condition for state cullFace\n"},
        {"\tdefault:\n\t\tSideways;\n", "Sideways is not a valid state value\n"},
        {"\tmtlCullFace == None;\n", "expected ':' or '&&', found ';'\n"},
        {"\tmtlCullFace == None && mtlNothing == None:\n\t\tBack;\n", "failed parsing conditional after '&&'\n"},
        {"\tdefault:\n\t\t\"Back;\n", "unterminated quoted token\n"},
        {"\tdefault:\n\t\t" + std::string(80, 'B') + ";\n", "is too long\n"},
    };
    for (const auto &c : cases) {
        // Each case gets its own capture, so a message from an earlier case can't satisfy this
        // one.
        EnginePrintCapture prints;
        EXPECT_EQ(Load({{"cullFace", c.body}}), nullptr) << c.message;
        EXPECT_TRUE(prints.Saw(c.message)) << prints.Text();
        EXPECT_TRUE(prints.Saw("File statemaps/test.sm, line ")) << prints.Text();
    }
}

TEST_F(StateMapTest, ASetMatchingNothingStopsTheLoadNamingMapSetAndMaterial)
{
    MaterialStateMap *map = Load({{"cullFace", "\tmtlCullFace == Back:\n\t\tpassthrough;\n"}});
    ASSERT_NE(map, nullptr);
    uint32_t out[2];
    // The source word says cull None and the only rule wants Back, so without a default nothing
    // matches.
    EXPECT_TRUE(EngineEnv_Raises([&] { Apply(map, kOpaqueNoCull, 0, out); }));
    EXPECT_STREQ(com_errorMessage,
                 "No rule in stateMap 'test' rule set 3 matched the current material state for material 'mc/test'");
}

} // namespace
