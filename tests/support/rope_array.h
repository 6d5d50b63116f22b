#pragma once
// A rope array of a test's own, bound as the dynamic entities bind the map's (with no constraint
// entities); the clip map's own array and constraints come back, and are bound again, at the end.
#include <cstdint>
#include <vector>

#include "DynEntity/dynent.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"

class RopeArrayScope {
public:
    explicit RopeArrayScope(int count)
        : ropes(static_cast<size_t>(count)), m_savedRopes(cm.ropes), m_savedCount(cm.ropeCount),
          m_savedConstraints(cm.constraints), m_savedConstraintCount(cm.numConstraints)
    {
        cm.ropes = ropes.data();
        cm.ropeCount = static_cast<uint32_t>(ropes.size());
        cm.constraints = nullptr;
        cm.numConstraints = 0;
        Rope_InitAll();
    }
    ~RopeArrayScope()
    {
        for (int i = 0; i < static_cast<int>(ropes.size()); ++i)
            Rope_Clear(i);
        cm.ropes = m_savedRopes;
        cm.ropeCount = m_savedCount;
        cm.constraints = m_savedConstraints;
        cm.numConstraints = m_savedConstraintCount;
        Rope_InitAll();
    }
    RopeArrayScope(const RopeArrayScope &) = delete;
    RopeArrayScope &operator=(const RopeArrayScope &) = delete;

    std::vector<Rope> ropes;

private:
    Rope *m_savedRopes;
    uint32_t m_savedCount;
    DynEntityConstraint *m_savedConstraints;
    uint32_t m_savedConstraintCount;
};
