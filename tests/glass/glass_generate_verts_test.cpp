// The glass part of the effects' vertex job: the renderer's update for the primary local client's
// first view, stepped by the client's shown time while that client is active and past its logo,
// then the shards' vertices; nothing in the worker-thread mode.
#include <gtest/gtest.h>

#include "EffectsCore/fx_draw.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_system_test_support.h"
#include "client/client.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include "qcommon/dvar.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

namespace {

const float kWorldMins[3] = {0.0f, 0.0f, 0.0f};
const float kWorldMaxs[3] = {2048.0f, 2048.0f, 2048.0f};

class GlassGenerateVerts : public FxSystemTest {
protected:
    Glasses m_set{};
    GlassesClient *m_glasses = nullptr;
    ClientHarness m_client;

    void SetUp() override
    {
        EngineEnv_InitCore();
        FxSystemTest::SetUp();
        m_client.AllocateLocalClients();
        m_set.shardCount = 16;
        m_set.physicsCount = 64;
        m_set.groupCount = 64;
        m_set.sharedMemorySize = 512 * 1024;
        m_set.meshIndexCount = 4096;
        m_set.meshVertexCount = 2048;
        m_glasses = GlassCl_Create(nullptr, 0, GlassRenderer_Create(&m_set, kWorldMins, kWorldMaxs));
        ASSERT_NE(nullptr, m_glasses->renderer);
        clGlasses = m_glasses;
        m_stamp = FX_GetSystem(0)->msecUpdateStamp.load();
        FX_GetSystem(0)->msecUpdateStamp.store(0);
        // The effects' own elements are not set up here: only the glass step of the job runs.
        m_fxDraw = Dvar_GetBool(fx_draw);
        Dvar_SetBool(fx_draw, false);
    }
    void TearDown() override
    {
        Dvar_SetBool(fx_draw, m_fxDraw);
        FX_GetSystem(0)->msecUpdateStamp.store(m_stamp);
        clGlasses = nullptr;
        if (m_glasses && m_glasses->renderer && m_glasses->renderer->dvars.smpGlass)
            Dvar_SetBool(m_glasses->renderer->dvars.smpGlass, false);
        GlassCl_Destroy(m_glasses);
        CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        CL_SetLocalClientConnectionState(0, CA_DISCONNECTED);
        FxSystemTest::TearDown();
    }
    int m_stamp = 0;
    bool m_fxDraw = true;
};

// Each step runs the effects' vertex job of one view; the renderer's frame count, time step and
// last client time show whether and how its update ran.
TEST_F(GlassGenerateVerts, TheEffectsVertexJobStepsTheGlassForThePrimaryClientsFirstView)
{
    GlassRenderer *renderer = m_glasses->renderer;
    struct Step {
        const char *what;
        int view;
        bool active;
        connstate_t state;
        int time;
        bool smp;
        bool updated;
        float dt;
        int lastTime;
    };
    const Step steps[] = {
        {"a first step longer than 0.1 s is held to 0.1", 0, true, CA_ACTIVE, 1200, false, true, 0.1f, 1200},
        {"50 ms later", 0, true, CA_ACTIVE, 1250, false, true, 0.05f, 1250},
        {"the second view draws only", 1, true, CA_ACTIVE, 1300, false, false, 0.05f, 1250},
        {"an inactive client steps a 60th", 0, false, CA_ACTIVE, 1400, false, true, 1.0f / 60.0f, 1250},
        {"a client at its logo steps a 60th", 0, true, CA_LOGO, 1500, false, true, 1.0f / 60.0f, 1250},
        {"past the logo", 0, true, CA_CONNECTING, 1280, false, true, 0.03f, 1280},
        {"the worker-thread mode", 0, true, CA_ACTIVE, 1300, true, false, 0.03f, 1280},
    };
    ASSERT_NE(nullptr, renderer->dvars.smpGlass);
    for (const Step &s : steps) {
        if (s.active)
            CL_LocalClient_SetFlags(0, LCF_ACTIVE);
        else
            CL_LocalClient_ClearFlags(0, LCF_ACTIVE);
        CL_SetLocalClientConnectionState(0, s.state);
        CL_GetLocalClientGlobals(0)->serverTime = s.time;
        Dvar_SetBool(renderer->dvars.smpGlass, s.smp);
        const uint32_t frames = renderer->frameCount;
        FxGenerateView view{};
        FxGenerateVertsCmd cmd{};
        FX_FillGenerateVertsCmd(0, s.view, &view, &cmd);
        FX_GenerateVerts(&cmd);
        EXPECT_EQ(renderer->frameCount, frames + (s.updated ? 1u : 0u)) << s.what;
        EXPECT_NEAR(renderer->dt, s.dt, 1e-6f) << s.what;
        EXPECT_EQ(renderer->lastClientTime, s.lastTime) << s.what;
    }
}

} // namespace
