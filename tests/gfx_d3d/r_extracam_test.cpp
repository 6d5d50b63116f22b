/*
 * Exercises the extra camera's render targets from allocation to their use by a view. A test
 * writes a config word into the level's global settings, R_ExtraCamInit acts on it, and
 * R_ExtraCamShutdown must bring the count of open physical memory allocations back to where it
 * was. The registry record, the render target table and the allocator are shared by the whole
 * process, so the fixture shuts the camera down before and after each test. The last two tests
 * build a view by hand and check which target, constants and image it is given.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "database/db_registry.h"
#include "gfx_d3d/r_extracam.h"
#include "gfx_d3d/r_rendertarget.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_view_constants.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "universal/physicalmemory.h"
#include "win32/win_critsect.h"

namespace {

// The level's global settings: one asset for the process (the registry keeps its own copy of
// the record), its extra-camera word set per test.
XGlobals &LevelGlobals()
{
    XGlobals *found = DB_FindXAssetHeader(ASSET_TYPE_XGLOBALS, "xGlobalsSingleton", false, 0).xGlobals;
    if (!found) {
        static XGlobals globals{};
        XAssetEntry entry = {};
        entry.asset.type = ASSET_TYPE_XGLOBALS;
        entry.asset.header.xGlobals = &globals;
        globals.name = "xGlobalsSingleton";
        // The link is made with the lookup section held, and the record to write to is taken from
        // the returned entry, not from the local static.
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        found = DB_LinkXAssetEntry(&entry, 0)->asset.header.xGlobals;
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
    return *found;
}

void SetLevelExtraCam(int32_t config)
{
    // The config is the leading four bytes of the body.
    std::memcpy(LevelGlobals().body, &config, sizeof(config));
}

class ExtraCam : public RendererTest {
protected:
    const dvar_t *m_useFastFile = nullptr;
    bool m_wasFastFile = true;

    void SetUp() override
    {
        RendererTest::SetUp();
        // Fast files on, so that the level's settings are looked up.
        m_useFastFile = Dvar_FindByName("useFastFile");
        if (m_useFastFile) {
            m_wasFastFile = Dvar_GetBool(m_useFastFile);
            Dvar_SetBool(m_useFastFile, true);
        }
        // Targets left open by earlier code would make the next R_ExtraCamInit return null and
        // allocate nothing.
        R_ExtraCamShutdown();
    }
    void TearDown() override
    {
        R_ExtraCamShutdown();
        // The registry record outlives the fixture, so a config that allocates is put back for
        // whatever runs next.
        SetLevelExtraCam(1);
        if (m_useFastFile)
            Dvar_SetBool(m_useFastFile, m_wasFastFile);
        RendererTest::TearDown();
    }
    // Tests compare this count with one taken just before the init, since other allocations may
    // already be open.
    static int OpenAllocations() { return g_physicalMemory.prim[PHYS_ALLOC_LOW].allocListCount; }
};

TEST_F(ExtraCam, ALevelThatAsksForNoneAllocatesNothing)
{
    SetLevelExtraCam(0);
    const int before = OpenAllocations();
    // With no camera to set up the init returns the settings record, so a non-null result does not
    // prove that targets exist. Null is what a repeated init gives.
    EXPECT_EQ(R_ExtraCamInit(PHYS_ALLOC_LOW), &LevelGlobals());
    EXPECT_EQ(OpenAllocations(), before);
    EXPECT_FALSE(R_ExtraCamIsAvailable());
    EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image, nullptr);
    EXPECT_FALSE(R_ExtraCamShutdown());
}

TEST_F(ExtraCam, AnUnknownConfigurationIsReportedAndMeansNone)
{
    EngineAssertCapture asserts;
    for (const int32_t config : {3, -1, 512}) {
        SetLevelExtraCam(config);
        // A fresh capture in each pass keeps the message of one config from satisfying the check
        // for the next.
        EnginePrintCapture prints;
        EXPECT_EQ(R_ExtraCamInit(PHYS_ALLOC_LOW), &LevelGlobals()) << config;
        EXPECT_TRUE(prints.Saw("invalid extra cam config")) << config;
        EXPECT_FALSE(R_ExtraCamIsAvailable());
    }
    EXPECT_EQ(asserts.Count(), 0);
}

TEST_F(ExtraCam, BothConfigurationsGiveFullAndHalfTargetsOnce)
{
    for (const int32_t config : {1, 2}) {
        SCOPED_TRACE(config);
        SetLevelExtraCam(config);
        const int before = OpenAllocations();
        void *heap = R_ExtraCamInit(PHYS_ALLOC_LOW);
        EXPECT_NE(heap, nullptr);
        // The full and half size targets share a single allocation.
        EXPECT_EQ(OpenAllocations(), before + 1);
        EXPECT_TRUE(R_ExtraCamIsAvailable());
        EXPECT_EQ(R_ExtraCamGetWidth(false), 512);
        EXPECT_EQ(R_ExtraCamGetHeight(false), 512);
        EXPECT_EQ(R_ExtraCamGetWidth(true), 256);
        EXPECT_EQ(R_ExtraCamGetHeight(true), 256);
        EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].width, 512);
        EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM_MULTI_0 + 3].height, 256);
        EXPECT_EQ(gfxMissileCam.value, PHYS_ALLOC_LOW);
        // A second init before the shutdown changes nothing.
        EXPECT_EQ(R_ExtraCamInit(PHYS_ALLOC_LOW), nullptr);
        EXPECT_EQ(OpenAllocations(), before + 1);
        // The shutdown must succeed before the loop goes on to config 2, or that init would count
        // as a repeated one.
        EXPECT_TRUE(R_ExtraCamShutdown());
        EXPECT_EQ(OpenAllocations(), before);
        EXPECT_FALSE(R_ExtraCamIsAvailable());
        EXPECT_EQ(gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image, nullptr);
    }
}

TEST_F(ExtraCam, TheRenderModeChoosesTheViewsTarget)
{
    struct Case {
        bool given;
        GfxExtraCamParms parms;
        int target;
    };
    // The second number picks the kind of target: 0 the scene, 1 the single missile camera, 2 the
    // multi targets. The first number matters just with 2, where it selects one of them.
    for (const Case c : {Case{false, {0, 0}, R_RENDERTARGET_SCENE}, Case{true, {2, 0}, R_RENDERTARGET_SCENE},
                         Case{true, {3, 1}, R_RENDERTARGET_MISSILE_CAM},
                         Case{true, {0, 2}, R_RENDERTARGET_MISSILE_CAM_MULTI_0}, Case{true, {3, 2}, 24}}) {
        GfxViewInfo view{};
        R_SetExtraCamRenderTarget(c.given ? &c.parms : nullptr, &view);
        EXPECT_EQ(view.renderTargetId, c.target) << c.parms.renderMode << " " << int(c.parms.cameraIndex);
        EXPECT_EQ(view.resolveTargetId, c.target);
        EXPECT_EQ(view.backEndWords[0], 4371);
        EXPECT_EQ(view.backEndWords[1], 0);
    }
}

TEST_F(ExtraCam, AnExtraCameraViewSetsItsConstantAndImages)
{
    SetLevelExtraCam(1);
    // Without this init the target's image would be null, and the image check below would also
    // pass for a zeroed view that was given none.
    R_ExtraCamInit(PHYS_ALLOC_LOW);
    for (const bool extra : {true, false}) {
        GfxViewInfo view{};
        view.isExtraCam = extra;
        const GfxExtraCamParms parms{0, 1};
        R_SetExtraCamRenderTarget(extra ? &parms : nullptr, &view);
        R_SetExtraCamShaderInputs(&view);
        EXPECT_EQ(view.input.consts[CONST_SRC_CODE_EXTRA_CAM_PARAM][0], extra ? 1.0f : 0.0f);
        EXPECT_EQ(view.input.consts[CONST_SRC_CODE_EXTRA_CAM_PARAM][3], extra ? 1.0f : 0.0f);
        if (extra) {
            EXPECT_EQ(view.input.codeImages[TEXTURE_SRC_CODE_POST_EFFECT_SRC],
                      gfxRenderTargets[R_RENDERTARGET_MISSILE_CAM].image);
        }
    }
}

} // namespace
