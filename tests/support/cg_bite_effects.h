#pragma once
// The media's two bite effects (with and without blood) both set to one named test effect for
// the scope, so a test sees the bite whichever the mature setting gives; put back at the end.
#include "EffectsCore/fx_effectdef.h"
#include "cgame/cg_media.h"

class CgBiteEffectsScope {
public:
    explicit CgBiteEffectsScope(const char *name)
    {
        m_effect.name = name;
        for (int i = 0; i < 2; ++i) {
            m_saved[i] = cgMedia.effects[kFirst + i];
            cgMedia.effects[kFirst + i] = &m_effect;
        }
    }
    ~CgBiteEffectsScope()
    {
        for (int i = 0; i < 2; ++i)
            cgMedia.effects[kFirst + i] = m_saved[i];
    }
    CgBiteEffectsScope(const CgBiteEffectsScope &) = delete;
    CgBiteEffectsScope &operator=(const CgBiteEffectsScope &) = delete;

private:
    static constexpr int kFirst = 3; // the bite, then the bite without blood
    FxEffectDef m_effect{};
    FxEffectDef *m_saved[2] = {};
};
