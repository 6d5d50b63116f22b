/*
 * Checks the fog record that a frame leaves in frontEndDataOut, both for worlds with fog volumes
 * and for the script fog used without them. A frame sets the time, and for volumes the view
 * position, then calls R_UpdateFogVolumes and R_SetupFog in that order. The refdef or the client
 * fog carries state from one frame to the next, so the blend tests depend on the order and times
 * of their frames. Dvars and renderer globals are put back in the fixtures' teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cgame/cg_scene_pose.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_fog.h"
#include "gfx_d3d/r_scene_test_support.h"
#include "gfx_d3d/r_volume_test_world.h"
#include "qcommon/dvar.h"

namespace {

// The parameters are the values that differ between volumes. The fixed ones are relied on too: the
// base distance of 10 and the sun's pitch and yaw are checked in the test that disables fog.
GfxWorldFogSettings Settings(float halfDist, float opacity, float red)
{
    GfxWorldFogSettings s{};
    s.baseDist = 10.0f;
    s.halfDist = halfDist;
    s.halfHeight = 100.0f;
    s.color[0] = red;
    s.color[1] = s.color[2] = 0.5f;
    s.opacity = opacity;
    s.sunColor[0] = s.sunColor[1] = s.sunColor[2] = 1.0f;
    s.sunOpacity = 0.5f;
    s.sunPitch = 30.0f;
    s.sunYaw = 90.0f;
    return s;
}

// A world whose default fog is everywhere outside two boxes: volume 0 around x in 0..100 and
// volume 1 around x in 2000..2100 (both blend at 0.001 per ms), and a multiplier box at x in
// 5000..5100 that halves the colours and doubles the half distance.
class FogVolumes : public SceneFrameTest {
protected:
    GfxWorld m_world{};
    VolumeTestWorld m_volumes;
    refdef_t m_refdef{};

    void SetUp() override
    {
        SceneFrameTest::SetUp();
        R_ToggleSmpFrame();
        const GfxWorldFogSettings defaults = Settings(1000.0f, 1.0f, 0.1f);
        // One copy fills the run of fields that starts at fogBaseDist, so those fields must keep
        // the order and sizes of GfxWorldFogSettings.
        std::memcpy(&m_world.sunSettings.fogBaseDist, &defaults, sizeof(defaults));
        m_world.sunSettings.fogDistScale = 0.001f;
        m_volumes.AddFog({{0, -50, -50}, {100, 50, 50}}, 0.001f, Settings(500.0f, 0.8f, 1.0f));
        m_volumes.AddFog({{2000, -50, -50}, {2100, 50, 50}}, 0.001f, Settings(250.0f, 0.6f, 0.0f));
        // The 2 scales the half distance, the three 0.5 entries scale red, green and blue, and the
        // entries of 1 leave their values as they are.
        const float mult[6] = {2.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f};
        m_volumes.AddModifier({{5000, -50, -50}, {5100, 50, 50}}, mult);
        m_volumes.Apply(&m_world);
        rgp.world = &m_world;
        // The view stands inside volume 0, with the world already in place, before the refdef's
        // volume state is initialised.
        MoveTo(50.0f, 0);
        R_InitRefdefVolumes(&m_refdef);
    }
    void TearDown() override
    {
        // Live fog values are written into the tweak dvars as frames run, so they are reset even
        // after tests that never set one.
        for (const dvar_t *dvar : {r_fog_disable, r_fogTweak, r_fogBaseDist, r_fogHalfDist, r_fogBaseHeight,
                                   r_fogHalfHeight, r_fogColor, r_fogOpacity, r_fogSunColor, r_fogSunOpacity,
                                   r_fogSunPitch, r_fogSunYaw, r_fogSunInner, r_fogSunOuter})
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
    void MoveTo(float x, int time)
    {
        m_refdef.vieworg[0] = x;
        m_refdef.time = time;
        scene.def.time = time;
    }
    // The result refers to the frame data and is not a copy, so its values must be read before
    // another frame is set up.
    const GfxFog &Frame(float x, int time)
    {
        MoveTo(x, time);
        R_UpdateFogVolumes(&m_refdef);
        R_SetupFog(&m_refdef);
        return frontEndDataOut->fog;
    }
    // The first frame of a view is a camera cut.
    const GfxFog &Cut(float x, int time)
    {
        m_refdef.cameraCut = true;
        Frame(x, time);
        // The flag is cleared again so that the frames after the cut can blend.
        m_refdef.cameraCut = false;
        return frontEndDataOut->fog;
    }
};

TEST_F(FogVolumes, AMoveOfMoreThan1024UnitsSwitchesWithoutBlending)
{
    Cut(50.0f, 0);
    // The view lands at x 2050, inside volume 1. At 0.001 per ms a blend would be only 1.6 percent
    // done after 16 ms, so the full values of volume 1 show that there was none.
    const GfxFog &fog = Frame(50.0f + 2000.0f, 16);
    EXPECT_EQ(m_refdef.fogVolumes.currentVolume, 1);
    EXPECT_FLOAT_EQ(fog.density, 1.0f / 250.0f);
    EXPECT_FLOAT_EQ(fog.colorScale, 0.6f);
    EXPECT_FLOAT_EQ(fog.maxDensity, 1.0f);
}

TEST_F(FogVolumes, AShortMoveBlendsAtTheVolumesRate)
{
    Cut(50.0f, 0);
    // 100 units on leaves volume 0 for the default settings, blended over 1000 ms.
    struct Case {
        int time;
        float weight;
    };
    // The blend starts at the frame that first sees the change, so time 1000 has weight 0 although
    // the cut was at time 0. At 1500 the opacity is 0.8 + 0.2 * 0.5 = 0.9 and red is 1 - 0.9 * 0.5
    // = 0.55. The case at 2600 shows that the weight stops at 1.
    for (const Case c : {Case{1000, 0.0f}, Case{1500, 0.5f}, Case{2000, 1.0f}, Case{2600, 1.0f}}) {
        SCOPED_TRACE(c.time);
        const GfxFog &fog = Frame(150.0f, c.time);
        const float opacity = 0.8f + (1.0f - 0.8f) * c.weight;
        EXPECT_NEAR(fog.colorScale, opacity, 1e-5f);
        EXPECT_NEAR(fog.color[0], 1.0f + (0.1f - 1.0f) * c.weight, 1e-5f);
    }
    // -1 stands for the world's default settings. The volume that was left stays recorded even
    // after the blend has finished.
    EXPECT_EQ(m_refdef.fogVolumes.currentVolume, -1);
    EXPECT_EQ(m_refdef.fogVolumes.previousVolume, 0);
}

TEST_F(FogVolumes, DensitiesAreInverseHalfDistancesOfAtLeastOne)
{
    struct Case {
        float halfDist;
        float density;
    };
    // A half distance below 1 counts as 1, so 0.5 gives a density of 1 and not 2, while 4 gives 1
    // / 4. The half height follows the same rule.
    for (const Case c : {Case{0.5f, 1.0f}, Case{1.0f, 1.0f}, Case{4.0f, 0.25f}}) {
        SCOPED_TRACE(c.halfDist);
        m_volumes.fog[0].settings.halfDist = c.halfDist;
        m_volumes.fog[0].settings.halfHeight = c.halfDist;
        const GfxFog &fog = Cut(50.0f, 0);
        EXPECT_FLOAT_EQ(fog.density, c.density);
        EXPECT_FLOAT_EQ(fog.heightDensity, c.density);
    }
}

TEST_F(FogVolumes, DisablingKeepsTheColoursWithoutOpacity)
{
    Dvar_SetBool(r_fog_disable, true);
    const GfxFog &fog = Cut(50.0f, 0);
    EXPECT_FLOAT_EQ(fog.color[0], 1.0f);
    EXPECT_FLOAT_EQ(fog.sunFogColor[1], 1.0f);
    EXPECT_EQ(fog.colorScale, 0.0f);
    EXPECT_EQ(fog.sunFogOpacity, 0.0f);
    EXPECT_FLOAT_EQ(fog.fogStart, 10.0f);
    // The sun direction from pitch 30 and yaw 90.
    EXPECT_NEAR(fog.sunFogDir[0], 0.0f, 1e-6f);
    // At yaw 90 the horizontal part, cos 30 or about 0.866, lies along y. A positive pitch points
    // down, so z is -sin 30.
    EXPECT_NEAR(fog.sunFogDir[1], std::cos(30.0f * float(M_PI) / 180.0f), 1e-6f);
    EXPECT_NEAR(fog.sunFogDir[2], -0.5f, 1e-6f);
}

TEST_F(FogVolumes, TheTweakDvarsFollowTheLiveFogUntilTheyReplaceIt)
{
    // This frame fills the tweak dvars from volume 0. The half distance alone is then changed, so
    // the opacity of 0.8 seen at the end comes from the value stored here.
    Cut(50.0f, 0);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(r_fogHalfDist), 500.0f);
    EXPECT_FLOAT_EQ(Dvar_GetFloat(r_fogOpacity), 0.8f);
    Dvar_SetBool(r_fogTweak, true);
    Dvar_SetFloat(r_fogHalfDist, 2.0f);
    const GfxFog &fog = Frame(50.0f, 16);
    EXPECT_FLOAT_EQ(fog.density, 0.5f);
    EXPECT_FLOAT_EQ(fog.colorScale, 0.8f);
}

TEST_F(FogVolumes, AMultiplierVolumeScalesTheFogItHolds)
{
    // x 5050 is outside both fog boxes, so the defaults are scaled: half distance 1000 * 2 = 2000
    // and red 0.1 * 0.5 = 0.05. The opacity is multiplied by 1.
    const GfxFog &fog = Cut(5050.0f, 0);
    EXPECT_EQ(m_refdef.fogVolumes.multiplierVolume, 0);
    EXPECT_FLOAT_EQ(fog.density, 1.0f / 2000.0f);
    EXPECT_FLOAT_EQ(fog.color[0], 0.05f);
    EXPECT_FLOAT_EQ(fog.colorScale, 1.0f);
    EXPECT_EQ(R_FindMultiplierVolume(m_refdef.vieworg, 2), -1);
}

TEST_F(FogVolumes, PlaneRangesPastTheWorldsPlanesHoldNothing)
{
    // Both words name planes beyond those the world has. The view at x 50 is within volume 0's
    // box, so -1 comes from rejecting the range and not from the position.
    m_volumes.fog[0].planeWord = (40u << 16) | (5u << 8);
    m_volumes.fog[1].planeWord = (0xFFFFu << 16) | (0xFFu << 8);
    Cut(50.0f, 0);
    EXPECT_EQ(m_refdef.fogVolumes.currentVolume, -1);
}

// Without fog volumes the script fog blends from its previous to its target record.
class ScriptFog : public SceneFrameTest {
protected:
    GfxWorld m_world{};
    refdef_t m_refdef{};
    void SetUp() override
    {
        SceneFrameTest::SetUp();
        R_ToggleSmpFrame();
        rgp.world = &m_world;
        // The client fog is a renderer global, so it is emptied here and again in the teardown.
        rg.clientFogs[0] = GfxClientFog{};
    }
    void TearDown() override
    {
        rg.clientFogs[0] = GfxClientFog{};
        Dvar_Reset(r_fog_disable, DVAR_SOURCE_INTERNAL);
        rgp.world = nullptr;
        SceneFrameTest::TearDown();
    }
    const GfxFog &Frame(int time)
    {
        m_refdef.time = scene.def.time = time;
        R_UpdateFogVolumes(&m_refdef);
        R_SetupFog(&m_refdef);
        return frontEndDataOut->fog;
    }
    static GfxFog Record(float density, float opacity, float red, int start, int finish)
    {
        GfxFog f{};
        f.startTime = start;
        f.finishTime = finish;
        f.density = density;
        f.colorScale = opacity;
        // The sun fog's opacity is the same in every record, so blending two records leaves it at
        // 0.25.
        f.sunFogOpacity = 0.25f;
        f.color[0] = red;
        f.sunFogColor[0] = 1.0f;
        f.sunFogDir[0] = 1.0f;
        return f;
    }
};

TEST_F(ScriptFog, AFogNeverSetGivesAnEmptyRecord)
{
    // The client fog is still zeroed, and even maxDensity stays 0 here, where a frame inside a
    // volume gives 1.
    const GfxFog &fog = Frame(100);
    EXPECT_EQ(fog.density, 0.0f);
    EXPECT_EQ(fog.colorScale, 0.0f);
    EXPECT_EQ(fog.maxDensity, 0.0f);
}

TEST_F(ScriptFog, TheRecordBlendsToItsTargetAndScalesItsColours)
{
    GfxClientFog &c = rg.clientFogs[0];
    c.fogVar = FOG_SCRIPT;
    c.fogs[FOG_LAST] = Record(0.0f, 0.0f, 0.0f, 0, 0);
    c.fogs[FOG_TARGET] = Record(0.5f, 0.5f, 1.0f, 1000, 2000);
    struct Case {
        int time;
        float t;
    };
    // The weight is the time since the start over the length of the blend, held at 0 before the
    // start: at 1500 it is 500 / 1000 = 0.5.
    for (const Case k : {Case{500, 0.0f}, Case{1500, 0.5f}, Case{2000, 1.0f}}) {
        SCOPED_TRACE(k.time);
        const GfxFog &fog = Frame(k.time);
        EXPECT_FLOAT_EQ(c.fogs[FOG_CURRENT].density, 0.5f * k.t);
        EXPECT_FLOAT_EQ(fog.density, 0.5f * k.t);
        // Colours are scaled by the opacity; the record's opacity is the sun fog's.
        EXPECT_FLOAT_EQ(fog.color[0], k.t * 0.5f * k.t);
        EXPECT_FLOAT_EQ(fog.colorScale, 0.25f);
    }
    // A target whose finish is its start applies at once; disabling empties the record.
    c.fogs[FOG_TARGET] = Record(0.75f, 1.0f, 1.0f, 3000, 3000);
    // Start and finish are equal, so the weight cannot come from dividing by the blend's length.
    EXPECT_FLOAT_EQ(Frame(3000).density, 0.75f);
    Dvar_SetBool(r_fog_disable, true);
    EXPECT_EQ(Frame(3100).density, 0.0f);
}

} // namespace
