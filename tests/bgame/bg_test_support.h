#pragma once
// The shared-game test fixture: the engine core and hunk, the shared-game dvars registered, the
// box collision mode, and every dvar a test sets put back to its reset value afterwards.
#include <vector>

#include "bgame/bg_dvars.h"
#include "support/engine_test_env.h"

class BgTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void SetFloat(const dvar_t *dvar, float value);
    void SetInt(const dvar_t *dvar, int value);
    void SetBool(const dvar_t *dvar, bool value);

private:
    std::vector<const dvar_t *> m_changed;
};
