#pragma once
// What the ragdoll tests share: the ragdoll start-up over the engine core (commands, dvars, the
// command buffer) with its prints captured, and the definition commands typed as console lines.
#include <gtest/gtest.h>

#include <string>

#include "qcommon/cmd.h"
#include "ragdoll/ragdoll.h"
#include "support/engine_env.h"
#include "win32/win_threads.h"

// Runs one console line through the command buffer, as "exec ragdoll.cfg" runs its lines.
inline void RagdollTest_Type(const std::string &line)
{
    Cbuf_ExecuteBuffer((line + "\n").c_str(), 0, 0, nullptr);
}

class RagdollDefsTest : public testing::Test {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        Sys_InitMainThread();
        if (!Ragdoll_IsInitialised())
            Ragdoll_Init();
        RagdollTest_Type("ragdoll_clear 0");
        RagdollTest_Type("ragdoll_clear 1");
    }
    void TearDown() override { Ragdoll_Shutdown(); }

    static const RagdollDef &Def(int index) { return *Ragdoll_GetDef(index); }
    // A valid bone line of definition def: names, radius 3, mass 1000 (1 after scaling).
    static std::string BoneLine(int def, const std::string &a, const std::string &b, int parent,
                                const std::string &geom = "cap", const std::string &mass = "1000")
    {
        return "ragdoll_bone " + std::to_string(def) + " " + a + " " + b + " 3 0 " + mass + " 0.5 " +
               std::to_string(parent) + " 0 " + geom + " 0";
    }
};
