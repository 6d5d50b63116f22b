// One IK pass over a 24-bone player skeleton (the player standing on no map: layers, targets,
// both leg and both arm solves, the write-back), measured as the skeleton evaluation of the
// instance with IK against the plain evaluation of the same instance.
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/g_local.h"
#include "ik/ik_system.h"
#include "qcommon/common.h"
#include "support/engine_env.h"
#include "support/ik_player_model.h"
#include "universal/com_hunk.h"
#include "universal/hunk_user.h"
#include "xanim/dobj.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim.h"

namespace {

struct IKBenchPlayer {
    std::unique_ptr<IKState[]> pool = std::make_unique<IKState[]>(IK_STATE_POOL_SIZE);
    std::unique_ptr<IKPlayerModel> model;
    DObj obj = {};
    std::vector<DObjAnimMat> skel;
    uint32_t allBits[DOBJ_PART_BITS_WORDS] = {};
    int stamp = 1;
    int time = 1000;

    IKBenchPlayer()
    {
        EngineEnv_InitHunk();
        if (!g_ScriptDebugHunk)
            Hunk_InitDebugMemory();
        XAnim_Init();
        XAnim_InitStrings();
        IK_Init();
        IK_SetStatePool(pool.get(), -1);
        game_entity_t *ent = &g_entities[0];
        std::memset(ent, 0, sizeof(*ent));
        ent->s.eType = ET_PLAYER;
        ent->s.groundEntityNum = ENTITYNUM_WORLD;
        ent->r.inuse = 1;
        // The feet lifted and lowered every frame, so that the legs are solved.
        Dvar_SetBool(g_ikSystem.dvars[IKDVAR_FOOT_TEST], true);
        model = std::make_unique<IKPlayerModel>();
        DObjModel entry = {};
        entry.model = model->Get();
        DObjCreate(&entry, 1, nullptr, &obj, 1, true, false, -1);
        skel.resize(obj.numBones);
        for (int bone = 0; bone < obj.numBones; ++bone)
            DObjPartBitsSet(allBits, bone);
    }
    // One server frame's evaluation of the whole skeleton.
    void Evaluate()
    {
        ++com_frameCount;
        time += 50;
        IK_BeginFrame(time, -1);
        ++stamp;
        DObjSkelExists(&obj, stamp);
        DObjCreateSkel(&obj, skel.data(), stamp);
        DObjCalcSkel(&obj, allBits);
    }
};

IKBenchPlayer &Player()
{
    static IKBenchPlayer player;
    return player;
}

void Run(benchmark::State &state, bool ik)
{
    IKBenchPlayer &player = Player();
    Dvar_SetBool(g_ikSystem.dvars[IKDVAR_ENABLE], ik);
    DObjSetNotIKEntity(&player.obj, false);
    for (int i = 0; i < 4; ++i)
        player.Evaluate();
    if (ik && !DObjIsIKActive(&player.obj)) {
        state.SkipWithError("the player is not admitted to IK");
        return;
    }
    for (auto _ : state) {
        player.Evaluate();
        benchmark::DoNotOptimize(player.skel.data());
    }
}

void BM_SkeletonWithIKPass_24Bones(benchmark::State &state)
{
    Run(state, true);
}

// The reference: the same instance's evaluation without IK.
void BM_SkeletonPlain_24Bones(benchmark::State &state)
{
    Run(state, false);
}

} // namespace

BENCHMARK(BM_SkeletonPlain_24Bones);
BENCHMARK(BM_SkeletonWithIKPass_24Bones);
