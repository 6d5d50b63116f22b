// The client game's dvars as process start-up registers them: types, defaults, domains, flags.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>

#include "cgame/cg_dvars.h"
#include "qcommon/dvar.h"
#include "support/engine_test_env.h"

namespace {

// Registers the dvars afresh before each test. The store is shared by the whole process, so values
// that one test sets are still there for the next unless that test puts them back.
class CgDvarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        CG_RegisterDvars();
        CG_RegisterKillCamDvars();
        CG_RegisterHudDvars();
    }
    // Reports a missing dvar but still returns null: gtest's ASSERT macros cannot be used in a
    // function that returns a value. A caller that goes on to read the dvar has to deal with null
    // itself.
    static const dvar_t *Find(const char *name)
    {
        const dvar_t *dvar = Dvar_FindByName(name);
        EXPECT_NE(dvar, nullptr) << name;
        return dvar;
    }
};

} // namespace

TEST_F(CgDvarsTest, FloatsIntsAndBoolsHaveTheirDefaultsDomainsAndFlags)
{
    struct Row {
        const char *name;
        dvarType_t type;
        float value;
        float min;
        float max;
        uint32_t flags;
    };
    const Row rows[] = {
        {"cg_fov", DVAR_TYPE_FLOAT, 65, 1, 160, 0x80},
        {"cg_fovScale", DVAR_TYPE_FLOAT, 1, 0.2f, 2, 0x80},
        {"cg_cameraWaterClip", DVAR_TYPE_FLOAT, 4.5f, -100, 100, 0x1080},
        {"cg_heliKillCamNearBlur", DVAR_TYPE_FLOAT, 4, 4, 10, 0x80},
        {"cg_explosiveKillCamBackDist", DVAR_TYPE_FLOAT, 150, -FLT_MAX, FLT_MAX, 0x80},
        {"hud_fade_stance", DVAR_TYPE_FLOAT, 1.7f, 0, 30, 0x0},
        {"cg_drawModelAxis", DVAR_TYPE_INT, -1, -1, 256, 0x80},
        {"cg_drawMaterialImageNum", DVAR_TYPE_INT, -1, -2, 128, 0x80},
        {"cg_dumpAnims", DVAR_TYPE_INT, -1, -1, 1791, 0x80},
        {"cg_rangeFinderMinEnemySpottingDist", DVAR_TYPE_INT, -1, -1, static_cast<float>(INT_MAX), 0x80},
        {"hud_healthOverlay_regenPauseTime", DVAR_TYPE_INT, 8000, 0, 10000, 0x80},
    };
    for (const Row &row : rows) {
        const dvar_t *dvar = Find(row.name);
        // Find has already reported the missing name, so the loop only moves on and the other rows
        // are still checked.
        if (!dvar)
            continue;
        EXPECT_EQ(dvar->type, row.type) << row.name;
        // Only the low sixteen bits are compared; a flag above them can change without failing
        // here.
        EXPECT_EQ(dvar->flags & 0xFFFFu, row.flags) << row.name;
        // Every row that is not a float is read as a whole number, so a bool or enum row would
        // need its own branch.
        if (row.type == DVAR_TYPE_FLOAT) {
            EXPECT_FLOAT_EQ(dvar->reset.value, row.value) << row.name;
            EXPECT_FLOAT_EQ(dvar->domain.value.min, row.min) << row.name;
            EXPECT_FLOAT_EQ(dvar->domain.value.max, row.max) << row.name;
        } else {
            EXPECT_EQ(dvar->reset.integer, static_cast<int>(row.value)) << row.name;
            EXPECT_EQ(dvar->domain.integer.min, static_cast<int>(row.min)) << row.name;
            // Compared as floats because the row's INT_MAX has been rounded up to 2147483648 and
            // would not fit back into an int.
            EXPECT_EQ(static_cast<float>(dvar->domain.integer.max), row.max) << row.name;
        }
    }
}

TEST_F(CgDvarsTest, EnumsVectorsColoursAndStringsHaveTheirDefaults)
{
    const dvar_t *drawFps = Find("cg_drawFPS");
    ASSERT_NE(drawFps, nullptr);
    EXPECT_EQ(drawFps->type, DVAR_TYPE_ENUM);
    // An enum dvar reads back as the name of its chosen entry, not as an index.
    EXPECT_STREQ(Dvar_GetString(drawFps), "Simple");
    const dvar_t *drawTalk = Find("cg_drawTalk");
    ASSERT_NE(drawTalk, nullptr);
    EXPECT_STREQ(Dvar_GetString(drawTalk), "ALL");
    EXPECT_EQ(drawTalk->flags & 0xFFFFu, 0x100u);

    float pivot[2] = {};
    Dvar_GetVec2(Find("cg_hudGrenadePointerPivot"), pivot);
    EXPECT_FLOAT_EQ(pivot[0], 12.0f);
    EXPECT_FLOAT_EQ(pivot[1], 27.0f);
    float offset[3] = {};
    Dvar_GetVec3(Find("cg_BallisticArc_Offset"), offset);
    EXPECT_FLOAT_EQ(offset[1], 20.0f);
    EXPECT_EQ(Find("g_TeamColor_MyTeamAlt")->type, DVAR_TYPE_COLOR);
    EXPECT_STREQ(Dvar_GetString(Find("g_TeamName_Axis")), "GAME_AXIS");
}

TEST_F(CgDvarsTest, SplitScreenGrenadeSizesAndTheFovFollowTheFlag)
{
    // Turned on first and off second, so the second half proves that the sizes come back. It also
    // leaves cg_fovScale at its registered 1.
    CG_SetHudGrenadeSizes(true);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(Find("cg_hudGrenadeIconHeight")), 37.5f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(Find("cg_fovScale")), 0.75f);
    CG_SetHudGrenadeSizes(false);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(Find("cg_hudGrenadeIconHeight")), 25.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(Find("cg_fovScale")), 1.0f);

    // cg_fov changes only when the value does.
    const dvar_t *fov = Find("cg_fov");
    // The first call brings the value to 80 and may mark the dvar as modified. The mark is then
    // cleared, so the repeated 80 is the only thing that could set it again. The final 65 is a
    // real change and also the registered default.
    CG_SetFov(80.0f);
    Dvar_ClearModified(fov);
    CG_SetFov(80.0f);
    EXPECT_FALSE(Dvar_GetModified(fov));
    CG_SetFov(65.0f);
    EXPECT_TRUE(Dvar_GetModified(fov));
    EXPECT_FLOAT_EQ(Dvar_GetFloat(fov), 65.0f);
}

// The look-up by name keeps what it found, yet sees a dvar registered after it first missed and
// a buffer that names another dvar than before.
TEST_F(CgDvarsTest, TheLookUpByNameSeesLaterDvarsAndFollowsAReusedBuffer)
{
    // Dvars are never removed: each run in one process (--gtest_repeat) takes a name not yet
    // registered. A dvar keeps its name's pointer, so the names are literals.
    static const char *const kLateNames[] = {"cgdvarstest_late",  "cgdvarstest_late1", "cgdvarstest_late2",
                                             "cgdvarstest_late3", "cgdvarstest_late4", "cgdvarstest_late5"};
    const char *lateName = nullptr;
    for (const char *candidate : kLateNames) {
        // Probed through Dvar_FindVar and not CG_FindDvar, so the look-up being tested has not yet
        // met the name when it misses below.
        if (!Dvar_FindVar(candidate)) {
            lateName = candidate;
            break;
        }
    }
    if (!lateName)
        GTEST_SKIP() << "every late name is registered by an earlier run in this process";
    char name[32];
    std::strcpy(name, lateName);
    // This miss must come before the registration, as it gives the look-up a failure it could
    // wrongly keep. The fallback of -1 lies outside the dvar's 0 to 9 and cannot be taken for its
    // value.
    EXPECT_EQ(CG_DvarInt(name, -1), -1);
    // Registered with the literal, not with the buffer, which is overwritten a few lines further
    // on while the dvar still points to its name.
    const dvar_t *late = Dvar_RegisterInt(lateName, 4, 0, 9, 0, "test");
    EXPECT_EQ(CG_FindDvar(name), late);
    const dvar_t *other = Dvar_RegisterFloat("cgdvarstest_other", 0.5f, 0.0f, 1.0f, 0, "test");
    // The address stays the same and only the characters change. A look-up that remembered
    // addresses alone would still answer with the late dvar.
    std::strcpy(name, "cgdvarstest_other");
    EXPECT_EQ(CG_FindDvar(name), other);
    EXPECT_EQ(CG_DvarFloat(name, 0.0f), 0.5f);
    // A whole-number dvar reads as a float; one not registered as the fallback.
    EXPECT_EQ(CG_DvarFloat(lateName, 0.0f), 4.0f);
    EXPECT_TRUE(CG_DvarBool("cgdvarstest_none", true));
}
