#pragma once
// The sound globals as the start-up leaves them, with sound running or not, and nothing left
// registered once a test ends.
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/dvar_table.h"
#include "sound/snd_asset_bank.h"
#include "sound/snd_banks.h"
#include "sound/snd_core.h"
#include "support/engine_test_env.h"

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        if (!snd_master_override)
            Dvar_RegisterEngineDvars();
        SND_InitGlobals();
    }
    void TearDown() override
    {
        while (g_sb.bankCount)
            SNDL_RemoveBank(g_sb.banks[g_sb.bankCount - 1]);
        while (g_sb.patchCount)
            SNDL_RemovePatch(g_sb.patches[g_sb.patchCount - 1]);
        SNDL_RemoveGlobals(g_snd.global_constants);
        g_snd.init = 0;
        SND_InitBankGlobals();
    }
    // Sound running, as the start-up leaves it.
    static void Start() { g_snd.init = 1; }
};
