#pragma once
// A local client in the game with its client game started, for the input tests: the input
// commands and dvars registered, no button held, no mouse motion, a 20 ms frame at 1000; all
// put back when the test ends.
#include <gtest/gtest.h>

#include "client/cl_input.h"
#include "client/cl_usercmd.h"
#include "client/client.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

class ClientInputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        IN_InitInput();
        m_harness.AllocateLocalClients();
        m_harness.ActivateLocalClient(0, CA_ACTIVE);
        CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
        IN_ClearKeyButtons(0);
        IN_ClearMouseState();
        com_clientFrameTime = 1000;
        frame_msec = 20;
        Cl()->sensitivityScale = 1.0f;
    }
    void TearDown() override
    {
        IN_ShutdownInput();
        IN_ClearMouseState();
        com_clientFrameTime = 0;
        frame_msec = 0;
    }

    static ClientActive *Cl() { return CL_GetLocalClientGlobals(0); }
    static KeyButton *Button(int slot) { return IN_GetKeyButton(0, slot); }

    ClientHarness m_harness;
};
