/*
 * Starts the effect system for a test, builds definitions in memory and gathers the sounds that
 * effects play. A definition hands out references to its elements for the test to adjust, then
 * links them into the effect record when asked for it. The running scope brings up the job queue
 * before the effect system and takes both down in reverse. The fixture holds the client game,
 * sound and effects together, and the played-sound list lives across calls until the next test's
 * setup clears it.
 */
#include "EffectsCore/fx_system_test_support.h"

#include "cgame/cg_main.h"

#include <cstring>

#include "EffectsCore/fx_system.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/r_warn.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/engine_env.h"
#include "support/processors_test_support.h"
#include "win32/win_threads.h"
#include "zk/jobqueue/jobqueue.h"
#include "win32/win_workers.h"

namespace {

// What the sound system's queue held at the last look, taken off it so that it never fills.
std::vector<FxPlayedSound> s_played;

} // namespace

// Returns a copy of the whole list so far, so a second call with nothing newly queued gives the
// same sounds again.
std::vector<FxPlayedSound> FxTest_PlayedSounds()
{
    for (const SndPlayCommand &play : SoundRunningScope::TakeQueuedPlays())
        s_played.push_back({SoundRunningScope::AliasName(play.aliasId), {play.position[0], play.position[1], play.position[2]}});
    return s_played;
}

FxTestDef::FxTestDef(const char *name)
{
    m_def.name = name;
    // AddElem returns references into this vector, and the reserve keeps appends from moving it
    // for the first 64 elements. A looping element still shifts the one-shot ones behind it, so
    // add looping elements before holding a reference to a one-shot one.
    m_elems.reserve(64);
    m_visuals.reserve(64);
}

FxTestDef::~FxTestDef()
{
    // A queued spawn may still name this definition, so it has to run before the kill looks for
    // effects to end.
    FX_WaitForFxSpawnWorkers(0);
    FX_KillEffectDef(0, &m_def);
}

FxElemDef &FxTestDef::AddElem(uint8_t type, bool looping, int count, int lifeMsec)
{
    FxElemDef elem{};
    elem.elemType = type;
    elem.lifeSpanMsec = {lifeMsec, 0};
    elem.spawn.countRange = {count, 0};
    elem.velIntervalCount = 1;
    elem.sortOrder = 5;
    if (looping) {
        elem.spawn.looping = {100, count};
        // With L0, S0, S1 present, a new looping element goes in at index 1, giving L0, L1, S0,
        // S1.
        m_elems.insert(m_elems.begin() + m_looping, elem);
        return m_elems[m_looping++];
    }
    m_elems.push_back(elem);
    return m_elems.back();
}

FxElemDef &FxTestDef::AddSound(const char *alias)
{
    FxElemDef &elem = AddElem(FX_ELEM_TYPE_SOUND, false);
    if (alias) {
        elem.visualCount = 1;
        elem.visuals.instance.soundName = alias;
    }
    return elem;
}

FxEffectDef *FxTestDef::Def()
{
    // Taken afresh on each call, so call Def again after adding elements; edits through a
    // reference need no new call.
    m_def.elemDefs = m_elems.data();
    m_def.elemDefCountLooping = static_cast<int16_t>(m_looping);
    m_def.elemDefCountOneShot = static_cast<int16_t>(m_elems.size() - m_looping);
    m_def.msecLoopingLife = m_looping ? 1000 : 0;
    for (const FxElemDef &elem : m_elems) {
        if (elem.elemType == FX_ELEM_TYPE_SPOT_LIGHT)
            m_def.flags |= FX_DEF_HAS_SPOT_LIGHT;
    }
    return &m_def;
}

FxRunningScope::FxRunningScope(uint32_t processorMask, bool gameWorkers) : m_gameWorkers(gameWorkers)
{
    RendererTest_EnsureDvars();
    R_ResetWarnings();
    Sys_InitMainThread();
    if (m_gameWorkers) {
        ProcessorsTest_Use(4);
        Sys_InitWorkerThreads();
    } else {
        jqInit();
        jqSetProcessorMask(processorMask);
        jqSetBatchPoolSize(16384, 16);
        jqStart();
    }
    FX_InitSystem(0);
    m_system = FX_GetSystem(0);
}

FxRunningScope::~FxRunningScope()
{
    // Workers finish first so that no effect appears after the kill, and the job queue stops last
    // because effect work runs on it.
    FX_WaitForFxSpawnWorkers(0);
    FX_KillAllEffects(0);
    FX_RunGarbageCollection(m_system);
    FX_ProcessActionsPPU(m_system);
    FX_ShutdownSystem(0);
    if (m_gameWorkers) {
        Sys_ShutdownWorkerThreads();
        Sys_InitProcessors();
    } else {
        jqStop();
    }
    R_ResetWarnings();
}

void FxSystemTest::SetUp()
{
    // Effect sounds play on the client game's world entity.
    m_clientGame.emplace();
    m_sound.emplace();
    s_played.clear();
    m_running.emplace(ProcessorMask(), GameWorkers());
    m_system = m_running->System();
    Dvar_SetBool(fx_priority_enable, false);
}

void FxSystemTest::TearDown()
{
    // Effects go before sound because their shutdown still processes actions, which may play
    // sounds.
    m_running.reset();
    m_sound.reset();
    m_clientGame.reset();
}

void FxSystemTest::NextWarningFrame()
{
    rg.frontEndFrameCount += 1000000;
}

FxUniqueHandle FxSystemTest::Spawn(FxEffectDef *def, int time, float x)
{
    const float origin[3] = {x, 0.0f, 0.0f};
    return FX_SpawnEffectWithMarkEntity(0, def, time, origin, kAxis, ENTITYNUM_NONE, false, -1);
}

void FxSystemTest::ExpectEmpty()
{
    const FxSystemShared *shared = m_system->shared;
    EXPECT_EQ(FX_GetActiveEffectCount(m_system), 0);
    // The indices need only be equal, not zero: they keep counting up as effects pass through.
    EXPECT_EQ(shared->firstFreeEffect.load(), shared->firstNewEffect.load());
    EXPECT_EQ(shared->activeElemCount.load(), 0);
    EXPECT_EQ(shared->activeTrailCount.load(), 0);
    EXPECT_EQ(shared->activeTrailElemCount.load(), 0);
    EXPECT_EQ(shared->activeSpotLightEffectCount.load(), 0);
    EXPECT_EQ(shared->activeSpotLightElemCount.load(), 0);
    EXPECT_EQ(m_system->uniqueHandleDb->usedCount.load(), 0);
    EXPECT_EQ(shared->firstActiveActionPPU.load(), shared->firstFreeActionPPU.load());
}
