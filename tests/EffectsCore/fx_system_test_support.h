#pragma once
// The effect system of local client 0 started for a test and shut down after it, with effect
// definitions built in memory and sound running, so that the sounds effect actions play wait in
// its queue in order.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cgame/cg_local.h"
#include "sound/snd_running_fixture.h"
#include "support/cg_world_fixture.h"
#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_random.h"
#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"

// One effect definition with its element definitions; looping ones first, then one-shot ones.
class FxTestDef {
public:
    explicit FxTestDef(const char *name = "test/def");
    // Effects still using this definition are killed first: their elements read it.
    ~FxTestDef();
    FxTestDef(const FxTestDef &) = delete;
    FxTestDef &operator=(const FxTestDef &) = delete;

    // A sprite that lives lifeMsec, spawning count at a time (one-shot) or once (looping).
    FxElemDef &AddElem(uint8_t type, bool looping, int count = 1, int lifeMsec = 1000);
    // A sound element playing alias; null leaves it without visuals.
    FxElemDef &AddSound(const char *alias);
    FxElemDef &Elem(int index) { return m_elems[index]; }
    FxEffectDef *Def();

private:
    FxEffectDef m_def{};
    std::vector<FxElemDef> m_elems;
    std::vector<FxElemVisuals> m_visuals;
    int m_looping = 0;
};

// Sounds played through the action ring since the test began, in the order they were queued for
// the sound system (each look takes them off its queue).
struct FxPlayedSound {
    std::string alias;
    float origin[3];
};
std::vector<FxPlayedSound> FxTest_PlayedSounds();

// The effect system of local client 0 with the job queue on the given processors for as long as
// it lives; every effect is gone at its end. With gameWorkers the game's own workers run the
// queue in place of the mask: two of them, each in its thread context (the trace context a
// colliding element's world trace runs in).
class FxRunningScope {
public:
    explicit FxRunningScope(uint32_t processorMask = 1, bool gameWorkers = false);
    ~FxRunningScope();
    FxRunningScope(const FxRunningScope &) = delete;
    FxRunningScope &operator=(const FxRunningScope &) = delete;
    FxSystem *System() const { return m_system; }

private:
    FxSystem *m_system = nullptr;
    bool m_gameWorkers = false;
};

class FxSystemTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Processor bits of the job queue: the main thread only unless a test wants workers.
    virtual uint32_t ProcessorMask() const { return 1; }
    // The game's own workers in place of the mask (see FxRunningScope).
    virtual bool GameWorkers() const { return false; }

    // The next renderer frame, so that a per-frame warning prints again.
    static void NextWarningFrame();
    uint32_t RefCount(const FxEffect *effect) const { return effect->status.load() & FX_STATUS_REF_COUNT_MASK; }
    uint32_t OwnedCount(const FxEffect *effect) const
    {
        return (effect->status.load() & FX_STATUS_OWNED_EFFECTS_MASK) >> FX_STATUS_OWNED_EFFECTS_SHIFT;
    }
    // Spawns at time with the creator's reference kept.
    FxUniqueHandle Spawn(FxEffectDef *def, int time = 0, float x = 0.0f);
    FxEffect *Effect(FxUniqueHandle handle) { return FX_EffectFromUniqueHandle(m_system, handle); }
    // Every pool count and ring index of an empty system.
    void ExpectEmpty();

    FxSystem *m_system = nullptr;
    std::optional<CgWorldFixture> m_clientGame;
    std::optional<SoundRunningScope> m_sound;
    std::optional<FxRunningScope> m_running;
    static constexpr float kAxis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};
