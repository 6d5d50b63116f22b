#pragma once
// The shared-game test fixture: the engine core and hunk, the shared-game dvars registered, the
// box collision mode, and every dvar a test sets put back to its reset value afterwards.
#include <memory>
#include <vector>

#include "bgame/bg_dvars.h"
#include "bgame/bg_pmove.h"
#include "support/engine_test_env.h"
#include "support/phys_memory_scope.h"

class BgTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void SetFloat(const dvar_t *dvar, float value);
    void SetInt(const dvar_t *dvar, int value);
    void SetBool(const dvar_t *dvar, bool value);

private:
    std::vector<const dvar_t *> m_changed;
    // The slide moves' collision queries take their keys and frame memory from the physics pools.
    std::unique_ptr<PhysMemoryScope> m_physMemory;
};

// One movement step of the server's standing player (box -15 -15 0 to 15 15 70) at the origin,
// from commandTime to serverTime, facing +x, with the server's client count the step probe reads.
class PmoveStepTest : public BgTest {
protected:
    void InitStep(int commandTime, int serverTime, float frametime);
    // Walking on flat world ground.
    void StandOnGround();
    // A 50 ms step from commandTime, walking on world ground of concrete (surface type 5).
    void StepOnConcrete(int commandTime);
    // The newest predictable event of the player and its parameter.
    int LastEvent() const { return m_ps.predictableEvents[(m_ps.predictableEventSequence - 1) & 3]; }
    unsigned int LastEventParm() const { return m_ps.predictableEventParms[(m_ps.predictableEventSequence - 1) & 3]; }

    pmove_t m_pm;
    player_state_t m_ps;
    pml_t m_pml;
};

class WeaponScenario;

// A weapon scenario (fixture weapons in a standing player's hands, commands through
// BG_PlayerMove) over the shared-game dvars.
class WeaponScenarioTest : public BgTest {
protected:
    void SetUp() override;
    void TearDown() override;
    WeaponScenario &S() { return *m_scenario; }
    player_state_t &Ps();

private:
    std::unique_ptr<WeaponScenario> m_scenario;
};
