/*
 * Drives the renderer's choice of shader technique through three dvars and reads the result back
 * from global tables. Tests set the dvars, have gfxDrawMethod rebuilt by R_UpdateDrawMethod or
 * R_CheckDrawMethodDvars, then compare its stage and light column entries. The last test goes one
 * step further: R_SetShadowableLightTechTypes turns those columns into entries per light in
 * gfxLitTechniques. All of this state outlives a test, so the fixture puts it back.
 */
#include <gtest/gtest.h>

#include "gfx_d3d/r_draw_method.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/rb_tech.h"
#include "qcommon/dvar.h"

namespace {

class DrawMethod : public SceneFrameTest {
protected:
    // The dvars go back first, so that the rebuild works from their reset values and no debug mode
    // reaches the next test.
    void TearDown() override
    {
        for (const dvar_t *dvar : {r_fullbright, r_debugShader, r_debugPerformance})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        R_UpdateDrawMethod();
        gfxLitTechniques = GfxLitTechniqueTable{};
        SceneFrameTest::TearDown();
    }
};

TEST_F(DrawMethod, TheDebugModesReplaceEveryTechniqueAndFullbrightWins)
{
    struct Case {
        bool fullbright;
        const char *debugShader;
        const char *debugPerformance;
        int drawScene;
        int tech;
    };
    // The first case has both fullbright and a debug shader set, and the unlit technique wins. In
    // the second, r_debugShader decides the technique although r_debugPerformance is set too.
    for (const Case c : {Case{true, "normal", "none", GFX_DRAW_SCENE_FULLBRIGHT, TECHNIQUE_UNLIT},
                         Case{false, "normal", "overdraw", GFX_DRAW_SCENE_DEBUGSHADER, TECHNIQUE_DEBUG_BUMPMAP}}) {
        Dvar_SetBool(r_fullbright, c.fullbright);
        Dvar_SetFromString(r_debugShader, c.debugShader);
        Dvar_SetFromString(r_debugPerformance, c.debugPerformance);
        R_UpdateDrawMethod();
        EXPECT_EQ(gfxDrawMethod.drawScene, c.drawScene);
        EXPECT_EQ(gfxDrawMethod.baseTechType, c.tech);
        EXPECT_EQ(gfxDrawMethod.emissiveTechType, c.tech);
        for (const auto &stage : gfxDrawMethod.litTechType)
            for (uint8_t t : stage)
                EXPECT_EQ(t, c.tech);
    }
}

TEST_F(DrawMethod, TheStandardMethodPicksByStageLightAndShadow)
{
    // Overdraw alone switches drawScene but keeps the lit base technique, unlike a debug shader.
    Dvar_SetFromString(r_debugPerformance, "overdraw");
    R_UpdateDrawMethod();
    EXPECT_EQ(gfxDrawMethod.drawScene, GFX_DRAW_SCENE_DEBUGSHADER);
    EXPECT_EQ(gfxDrawMethod.baseTechType, TECHNIQUE_LIT);
    Dvar_SetFromString(r_debugPerformance, "none");
    R_UpdateDrawMethod();
    EXPECT_EQ(gfxDrawMethod.drawScene, GFX_DRAW_SCENE_STANDARD);
    EXPECT_EQ(gfxDrawMethod.emissiveTechType, TECHNIQUE_EMISSIVE);
    // Expected technique per light column. Column 6 gives 6 at stage 0 but TECHNIQUE_LIT_SUN at
    // stage 1, and stage 11 has TECHNIQUE_NONE throughout.
    const uint8_t columns[11] = {4, 5, 7, 9, 11, 13, 6, 8, 10, 12, 14};
    for (int stage = 0; stage < GFX_DRAW_METHOD_STAGES; ++stage) {
        SCOPED_TRACE(stage);
        for (int column = 0; column < GFX_DRAW_METHOD_LIGHT_COLUMNS; ++column) {
            int want = columns[column];
            if (stage == 11 || stage == 13)
                want = TECHNIQUE_NONE;
            else if (column == 6 && (stage == 1 || stage == 2 || stage == 7 || stage == 10))
                want = TECHNIQUE_LIT_SUN;
            EXPECT_EQ(gfxDrawMethod.litTechType[stage][column], want);
        }
    }
}

TEST_F(DrawMethod, TheFrameCheckRebuildsOnlyWhenADvarChanged)
{
    // This call uses up changes still pending. The 0 stored next is a marker that a needless
    // rebuild would overwrite.
    R_CheckDrawMethodDvars();
    gfxDrawMethod.drawScene = 0;
    R_CheckDrawMethodDvars();
    EXPECT_EQ(gfxDrawMethod.drawScene, 0);
    Dvar_SetBool(r_fullbright, true);
    R_CheckDrawMethodDvars();
    EXPECT_EQ(gfxDrawMethod.drawScene, GFX_DRAW_SCENE_FULLBRIGHT);
    EXPECT_FALSE(r_fullbright->modified);
}

TEST_F(DrawMethod, ShadowableLightsTakeTheirColumnsTechniques)
{
    R_UpdateDrawMethod();
    R_ToggleSmpFrame();
    GfxBackEndData *data = frontEndDataOut;
    data->shadowableLightCount = 3;
    data->shadowableLights[0].type = GFX_LIGHT_TYPE_NONE;
    data->shadowableLights[1].type = GFX_LIGHT_TYPE_DIR;
    data->shadowableLightHasShadowMap[1] = 1;
    data->shadowableLights[2].type = 200; // no such type: drawn as no light
    R_SetShadowableLightTechTypes();
    EXPECT_EQ(gfxLitTechniques.shadowableLightCount, 3);
    // Indexed by stage, then light. Light 1 is directional with a shadow map, so it follows column
    // 6, including the fallback to TECHNIQUE_LIT_SUN at stage 1.
    EXPECT_EQ(gfxLitTechniques.litTechType[0][1], TECHNIQUE_LIT_SUN_SHADOW);
    EXPECT_EQ(gfxLitTechniques.litTechType[1][1], TECHNIQUE_LIT_SUN);
    EXPECT_EQ(gfxLitTechniques.litTechType[0][0], TECHNIQUE_LIT);
    EXPECT_EQ(gfxLitTechniques.litTechType[11][1], TECHNIQUE_NONE);
    EXPECT_EQ(gfxLitTechniques.litTechType[0][2], TECHNIQUE_LIT);
    data->shadowableLightCount = 0;
    data->shadowableLightHasShadowMap[1] = 0;
}

} // namespace
