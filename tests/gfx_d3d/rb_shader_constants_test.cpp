// Shader constant sets on the drawing side: the frame table, slot mapping, the set index a model
// draw surface carries, and applying, saving and restoring a set's values.
#include <memory>

#include "gfx_d3d/r_debug.h"
#include "gfx_d3d/r_dvars.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_warn.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "gfx_d3d/rb_state.h"
#include "support/engine_env.h"
#include "support/rb_backend_data.h"

namespace {

// Gives each test a back-end frame of its own, used both as the table that sets are added to and
// as the data behind the command source. A set travels by index: R_AddShaderConstantSet files it
// in the frame table, a draw surface key carries the index, and applying the key's set writes its
// values into the source's constants. Index 0 stands for no set. frontEndDataOut and the frame
// count are globals, so TearDown puts both back.
class RbShaderConstantsTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        m_saved = frontEndDataOut;
        m_data = std::make_unique<GfxBackEndData>();
        // Entry 0 is taken from the start, so the first set a test adds gets index 1.
        m_data->shaderConstantSetCount = 1;
        frontEndDataOut = m_data.get();
        m_source = std::make_unique<GfxCmdBufSourceState>();
        R_InitCmdBufSourceState(m_source.get(), &m_input, 0);
        // Set after the init, which is handed m_input with no frame in it. The source and
        // frontEndDataOut then share one frame, so a set added through the one is found through
        // the other.
        m_source->input.data = m_data.get();
        // Warnings print from the first frame on.
        m_savedFrame = rg.frontEndFrameCount;
        rg.frontEndFrameCount = 10;
    }
    void TearDown() override
    {
        rg.frontEndFrameCount = m_savedFrame;
        // The fixture frees m_data after TearDown, so the global has to let go of it here or it
        // would dangle.
        frontEndDataOut = m_saved;
        RendererTest::TearDown();
    }
    // Makes a set with one constant in slot 0, the same value in its four components. The name
    // must be scriptable: for others the add gives -1, which would go on as the slot.
    static GfxShaderConstantSet Set(const char *name, float value)
    {
        GfxShaderConstantSet set = {};
        const int slot = R_ShaderConstantSetAddConstant(&set, name);
        R_ShaderConstantSetSetFloat4(&set, slot, value, value, value, value);
        return set;
    }

    GfxBackEndData *m_saved = nullptr;
    int m_savedFrame = 0;
    std::unique_ptr<GfxBackEndData> m_data;
    GfxCmdBufInput m_input = {};
    std::unique_ptr<GfxCmdBufSourceState> m_source;
};

TEST_F(RbShaderConstantsTest, TheFrameTableHoldsAt127SetsThenWarnsAndStaysFull)
{
    const GfxShaderConstantSet set = Set("scriptVector0", 1.0f);
    // With entry 0 taken there is room for 127 more, at indices 1 to 127 in order of adding.
    for (int i = 1; i < GFX_SHADER_CONSTANT_SET_LIMIT; ++i)
        ASSERT_EQ(i, R_AddShaderConstantSet(&set));
    EnginePrintCapture prints;
    EXPECT_EQ(0, R_AddShaderConstantSet(&set)) << "the 128th";
    EXPECT_EQ(GFX_SHADER_CONSTANT_SET_LIMIT, m_data->shaderConstantSetCount);
    EXPECT_TRUE(prints.Saw("max 128 shader constant sets exceeded"));
    // A second overflow is refused the same way: the result is again 0, the index of no set, and
    // the count does not creep past the limit.
    EXPECT_EQ(0, R_AddShaderConstantSet(&set));
    EXPECT_EQ(GFX_SHADER_CONSTANT_SET_LIMIT, m_data->shaderConstantSetCount);
    // The refused adds left the earlier entries alone: set 5 still holds its value.
    EXPECT_EQ(1.0f, R_GetShaderConstantSet(5)->values[0][2]);
    EXPECT_EQ(nullptr, R_GetShaderConstantSet(0));
}

TEST_F(RbShaderConstantsTest, SlotsMapOnlyScriptableNamesOnce)
{
    GfxShaderConstantSet set = {};
    EXPECT_TRUE(R_ShaderConstantSetMapConstant(&set, 3, "weaponParam9"));
    EXPECT_TRUE(R_ShaderConstantSetMapConstant(&set, 3, "weaponParam9")) << "its own slot again";
    EXPECT_FALSE(R_ShaderConstantSetMapConstant(&set, 4, "weaponParam9")) << "mapped elsewhere";
    // A set has seven slots, 0 to 6, so 7 is the first one past the end.
    EXPECT_FALSE(R_ShaderConstantSetMapConstant(&set, 7, "scriptVector1"));
    EXPECT_FALSE(R_ShaderConstantSetMapConstant(&set, 0, "lightPosition")) << "not scriptable";
    EXPECT_EQ(188, set.constants[3]);
    // One bit per slot: slot 3 gives 1 << 3 = 0x08, and the refused mappings set no bit.
    EXPECT_EQ(0x08, set.usedMask);
    EXPECT_EQ(3, R_ShaderConstantSetAddConstant(&set, "weaponParam9"));
    // A new name takes the lowest free slot, while one already mapped, as just above, gets its own
    // slot back.
    EXPECT_EQ(0, R_ShaderConstantSetAddConstant(&set, "heroLightingB"));
    // Slots 0 and 3 are in use, so these five names fill 1, 2, 4, 5 and 6 and bring the mask to
    // seven set bits, 0x7F.
    const char *names[] = {"scriptVector0", "scriptVector1", "scriptVector2", "scriptVector3", "scriptVector4"};
    for (const char *name : names)
        R_ShaderConstantSetAddConstant(&set, name);
    EXPECT_EQ(0x7F, set.usedMask);
    EnginePrintCapture prints;
    EXPECT_EQ(-1, R_ShaderConstantSetAddConstant(&set, "_characterDissolveColor"));
    EXPECT_TRUE(prints.Saw("failed to allocate shader constant _characterDissolveColor - all constants are used"));
}

// Names are found through the material system's scriptable-constant table, by their case-free hash.
TEST_F(RbShaderConstantsTest, NamesResolveThroughTheMaterialTableWhateverTheirCase)
{
    GfxShaderConstantSet set = {};
    EXPECT_TRUE(R_ShaderConstantSetMapConstant(&set, 1, "SCRIPTVECTOR2"));
    // The stored number is the code constant's index, the same one that input.consts and
    // constVersions are read with.
    EXPECT_EQ(171, set.constants[1]);
    EXPECT_EQ(1, R_ShaderConstantSetAddConstant(&set, "scriptvector2")) << "the same constant";
    EXPECT_EQ(0, R_ShaderConstantSetAddConstant(&set, "_CharacterCharredAmount"));
    EXPECT_EQ(106, set.constants[0]);
    EXPECT_EQ(-1, R_ShaderConstantSetAddConstant(&set, "cameraLook")) << "a code constant, not scriptable";
    EXPECT_EQ(-1, R_ShaderConstantSetAddConstant(&set, nullptr));
}

TEST_F(RbShaderConstantsTest, OnlyModelSurfacesCarryASetIndex)
{
    for (uint32_t type = 0; type < SF_TYPE_COUNT; ++type) {
        RbKey spec;
        spec.surfType = type;
        spec.customIndex = 0x1FD; // set index 127 with the low bits 01 above
        const GfxDrawSurf key = RbMakeKey(spec);
        const bool model = type >= SF_BEGIN_XMODEL && type < SF_END_XMODEL;
        EXPECT_EQ(model, R_DrawSurfHasShaderConstantSet(key)) << type;
        // The result points into the frame's own array, so the address is compared and not the
        // contents.
        EXPECT_EQ(model ? &m_data->shaderConstantSets[127] : nullptr, R_GetDrawSurfShaderConstantSet(m_data.get(), key))
            << type;
        RbKey plain = spec;
        // The low two bits belong to something other than the set index, and storing an index has
        // to keep them.
        plain.customIndex = 2;
        GfxDrawSurf stored = RbMakeKey(plain);
        EngineAssertCapture asserts;
        EXPECT_EQ(model, R_SetDrawSurfShaderConstantSetIndex(&stored, 5)) << type;
        EXPECT_EQ(model ? 0 : 1, asserts.Count()) << "storing into another surface is our own fault";
        // Index 5 goes above the kept bits: 5 << 2 | 2 = 22. A refused surface still has its plain
        // 2.
        EXPECT_EQ(model ? (5u << 2 | 2u) : 2u, DrawSurf_Get(stored, DRAWSURF_CUSTOM_INDEX)) << type;
    }
}

TEST_F(RbShaderConstantsTest, ApplyingChangesOnlyDifferingConstantsAndRestorePutsThemBack)
{
    const GfxShaderConstantSet set = Set("scriptVector2", 4.0f);
    R_SetCodeConstant(m_source.get(), 171, 4.0f, 4.0f, 4.0f, 4.0f);
    // The version shows whether a constant was written, even with the values it already had.
    const uint16_t version = m_source->constVersions[171];
    EXPECT_FALSE(R_ShaderConstantSetApply(m_source.get(), &set)) << "values equal to the current ones";
    EXPECT_EQ(version, m_source->constVersions[171]);
    R_SetCodeConstant(m_source.get(), 171, 1.0f, 2.0f, 3.0f, 4.0f);
    GfxShaderConstantSetScope scope;
    // Saving comes before applying, since the scope keeps the values that the set is about to
    // replace. Restoring takes the scope alone.
    R_SaveShaderConstantSetState(&scope, m_source.get(), &set);
    EXPECT_TRUE(R_ShaderConstantSetApply(m_source.get(), &set));
    EXPECT_EQ(4.0f, m_source->input.consts[171][0]);
    R_RestoreShaderConstantSetState(&scope);
    EXPECT_EQ(1.0f, m_source->input.consts[171][0]);
    // The components differed before the set was applied, so 1 and 3 show that the old vector came
    // back and not one value spread over it.
    EXPECT_EQ(3.0f, m_source->input.consts[171][2]);
    EXPECT_FALSE(R_ShaderConstantSetApply(m_source.get(), nullptr));
}

TEST_F(RbShaderConstantsTest, ADrawSurfaceAppliesTheSetOfItsIndex)
{
    const GfxShaderConstantSet set = Set("heroLightingG", 0.5f);
    const int index = R_AddShaderConstantSet(&set);
    RbKey spec;
    // The type must be a model's, or the key would refuse the index.
    spec.surfType = SF_XMODEL_RIGID;
    GfxDrawSurf key = RbMakeKey(spec);
    ASSERT_TRUE(R_SetDrawSurfShaderConstantSetIndex(&key, index));
    R_ApplyDrawSurfShaderConstantSet(m_source.get(), key);
    EXPECT_EQ(0.5f, m_source->input.consts[152][1]);
}

// The developer display of a set: only a used set within the range of the view shows, as a
// marker raised by the object's radius and a text line per used constant.
TEST_F(RbShaderConstantsTest, TheDebugDisplayShowsAUsedSetWithinItsRangeOfTheView)
{
    DebugGlobals *debug = R_GetFrameDebugGlobals();
    if (!debug->strings.limit)
        R_InitDebugGlobals(debug); // as the renderer's start-up does
    const GfxShaderConstantSet used = Set("weaponParam9", 2.0f);
    const GfxShaderConstantSet unused = {};
    // In turn: within range, beyond it, a range of 0, a set with no used slot, and no set.
    const struct {
        float range;
        float distance;
        const GfxShaderConstantSet *set;
        bool shown;
    } cases[] = {
        {100.0f, 50.0f, &used, true},     {100.0f, 150.0f, &used, false}, {0.0f, 10.0f, &used, false},
        {100.0f, 10.0f, &unused, false}, {100.0f, 10.0f, nullptr, false},
    };
    const float viewOrigin[3] = {0, 0, 0};
    for (const auto &c : cases) {
        Dvar_SetFloat(r_shader_constant_set_debug_range, c.range);
        // Nothing clears the lists between cases, so each case counts what it added. The old count
        // is also the index of the new text.
        const int strings = debug->strings.count;
        const int lines = debug->lines.count;
        const float origin[3] = {c.distance, 0, 0};
        R_ShaderConstantSetDebugShow(viewOrigin, origin, 8.0f, c.set);
        ASSERT_EQ(debug->strings.count - strings, c.shown ? 1 : 0) << c.range << " " << c.distance;
        EXPECT_EQ(debug->lines.count - lines, c.shown ? 1 : 0) << c.range << " " << c.distance;
        if (c.shown) {
            EXPECT_STREQ(debug->strings.entries[strings].text, "weaponParam9 2.0 2.0 2.0 2.0");
            // The object sits at height 0 with radius 8, so the text has to be higher than 8.
            EXPECT_GT(debug->strings.entries[strings].xyz[2], 8.0f) << "above the object";
        }
    }
    Dvar_Reset(r_shader_constant_set_debug_range, DVAR_SOURCE_INTERNAL);
}

} // namespace
