/*
 * Stresses the effect pools by spawning from the main thread and from job queue workers for ten
 * thousand frames, then checks that nothing is left. Each frame spawns directly, queues a second
 * spawn, releases older effects, processes actions and collects garbage. Handles are remembered
 * along the way so that the end can prove they no longer resolve, and sounds are counted so that
 * none is lost, doubled or reordered.
 */
#include <deque>

#include <gtest/gtest.h>

#include "EffectsCore/fx_load.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_system_test_support.h"
#include "gfx_d3d/r_test_support.h"
#include "support/asset_registry_reset.h"
#include "support/efx_fixtures.h"
#include "support/files_test_support.h"

namespace {

// Effect files registered from loose files, spawned by the main thread and by two "fx_spawn"
// workers of the real job queue.
class FxThreaded : public FxSystemTest {
protected:
    // Bits 0 to 2: the main thread's processor and two more for the workers.
    uint32_t ProcessorMask() const override { return 0x7; }
    void SetUp() override
    {
        RendererTest_EnsureDvars();
        m_fs.Begin({.looseFiles = true});
        AssetRegistryTest_Reset();
        EfxFixtures_LinkAssets();
        FX_ClearLooseFileTable();
        EfxFixtures_WriteAll(m_fs);
        FxSystemTest::SetUp();
    }
    void TearDown() override
    {
        // Effects must be gone before the table and assets holding their definitions are cleared.
        FxSystemTest::TearDown();
        FX_ClearLooseFileTable();
        AssetRegistryTest_Reset();
        m_fs.Stop();
    }
    FilesTestFileSystem m_fs;
};

struct Kept {
    FxUniqueHandle handle;
    int frame;
};

TEST_F(FxThreaded, TenThousandFramesOfSpawnsFromTheMainThreadAndWorkersLeaveEmptyPools)
{
    const char *const names[] = {"types/billboard", "types/cloud", "types/runner", "types/light", "types/trail",
                                 "loops/self_runner"};
    std::vector<FxEffectDef *> defs;
    for (const char *name : names)
        defs.push_back(FX_Register(name));
    // Kept out of the names list, so only the main thread spawns it and the count of sounds stays
    // exact.
    FxEffectDef *sound = FX_Register("types/sound");

    std::deque<Kept> kept;
    std::vector<FxUniqueHandle> seen;
    int sounds = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        m_system->msecNow = frame * 16;
        FxEffectDef *def = defs[frame % defs.size()];
        const FxUniqueHandle handle = Spawn(def, m_system->msecNow, static_cast<float>(frame));
        if (handle)
            kept.push_back({handle, frame});
        if (frame % 3 == 0) {
            // The frame number as x lets the final check tell the sounds' order.
            const float origin[3] = {static_cast<float>(frame), 0.0f, 0.0f};
            if (FX_PlayEffectWithMarkOption(0, sound, m_system->msecNow, origin, kAxis))
                ++sounds;
        }
        FxSpawnRequest request;
        FX_InitSpawnParams(&request, 0, defs[(frame + 1) % defs.size()], m_system->msecNow);
        request.quat[3] = 1.0f;
        request.origin[1] = 1.0f;
        // Odd frames make the queued effect a child of the newest kept one, provided that handle
        // still resolves. On frame 5 the main thread spawns defs[5] and queues defs[0] under it.
        if (!kept.empty() && frame % 2 && FX_GetClientEffectByUniqueHandle(0, kept.back().handle))
            request.owner = kept.back().handle;
        if (const FxUniqueHandle queued = FX_QueueSpawnRequest(m_system, &request))
            seen.push_back(queued);

        // Through with the older effects: some stopped (their elements run on), some killed.
        while (!kept.empty() && kept.front().frame < frame - 4) {
            // An effect is released five frames after its spawn: frame 10 releases the one from
            // frame 5, leaving 6 to 10 in the list.
            const Kept old = kept.front();
            kept.pop_front();
            seen.push_back(old.handle);
            FX_ThroughWithEffectHandle(0, old.handle, old.frame % 2 == 0);
        }
        // What was stopped a while ago goes with everything it owns.
        if (frame % 8 == 7) {
            FX_WaitForFxSpawnWorkers(0);
            FX_BeginIteratingOverEffects(m_system);
            FxSystemShared *shared = m_system->shared;
            // The end is read once, so effects added during the walk wait for the next one.
            const int32_t end = shared->firstNewEffect.load();
            for (int32_t index = shared->firstActiveEffect.load(); index != end; ++index) {
                // Indices run past 1024 and wrap by the mask: 1030 reads slot 6.
                FxEffect *effect = FX_EffectFromHandle(m_system, shared->allEffectHandles[index & 1023]);
                // An unreferenced effect can still sit in the range and is skipped. An effect that
                // owns itself is the root of its group.
                if (RefCount(effect) && (effect->status.load() & FX_STATUS_CREATOR_RELEASED) &&
                    effect->owner == effect->uniqueHandle) {
                    FX_LockEffect(effect);
                    FX_KillEffect(m_system, effect);
                    FX_UnlockEffect(effect);
                }
            }
            FX_EndIteratingOverEffects(m_system);
        }
        FX_ProcessActionsPPU(m_system);
        FX_RunGarbageCollection(m_system);
        // The frame's sounds leave the sound system's queue, as its worker takes them.
        FxTest_PlayedSounds();
    }
    FX_WaitForFxSpawnWorkers(0);
    for (const Kept &old : kept) {
        seen.push_back(old.handle);
        FX_ThroughWithEffectHandle(0, old.handle, true);
    }
    FX_KillAllEffects(0);
    FX_RunGarbageCollection(m_system);
    FX_ProcessActionsPPU(m_system);

    ExpectEmpty();
    for (FxUniqueHandle handle : seen)
        ASSERT_EQ(Effect(handle), nullptr) << handle;
    const std::vector<FxPlayedSound> &played = FxTest_PlayedSounds();
    ASSERT_EQ(static_cast<int>(played.size()), sounds);
    // Strictly rising x rules out duplicates as well as wrong order.
    for (size_t i = 1; i < played.size(); ++i)
        ASSERT_LT(played[i - 1].origin[0], played[i].origin[0]) << i;
    for (const FxPlayedSound &sound : played)
        ASSERT_EQ(sound.alias, "fx_test_alias");
}

} // namespace
