#pragma once
// Effects played on client entities' models: the animation system, the model instances, the
// client game's local-client records, skeleton memory and local client 0's effect system, for as
// long as the scope lives. Dvars the test registers come before it (the animation system counts
// the strings that exist when it starts). The test stops the effects (StopEffects) before it frees
// the instances it made, and releases its models' names before the scope ends.
#include <optional>

#include "EffectsCore/fx_system_test_support.h"
#include "support/skel_memory_scope.h"
#include "xanim/xanim_test_support.h"

class CgModelEffectsScope {
public:
    CgModelEffectsScope();
    ~CgModelEffectsScope();
    CgModelEffectsScope(const CgModelEffectsScope &) = delete;
    CgModelEffectsScope &operator=(const CgModelEffectsScope &) = delete;

    FxSystem *System() const { return m_system; }
    // Every effect gone; the effect system stops.
    void StopEffects();

private:
    XAnimTestEnv m_xanim;
    std::optional<SkelMemoryScope> m_skelMemory;
    std::optional<FxRunningScope> m_effects;
    FxSystem *m_system = nullptr;
};
