/*
 * Brings up what model effects need in order of dependence and takes it down in reverse.
 */
#include "support/cg_model_effects_scope.h"

#include "cgame/cg_main.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_dobj.h"

CgModelEffectsScope::CgModelEffectsScope()
{
    RendererTest_EnsureDvars();
    m_xanim.Begin();
    Com_InitDObj();
    CG_AllocLocalClientRecords();
    m_skelMemory.emplace();
    m_effects.emplace();
    m_system = m_effects->System();
}

CgModelEffectsScope::~CgModelEffectsScope()
{
    StopEffects();
    m_skelMemory.reset();
    CG_FreeLocalClientRecords();
    Com_ShutdownDObj();
    m_xanim.End();
}

void CgModelEffectsScope::StopEffects()
{
    // Tests may call this early; the destructor's second call then finds nothing left to stop.
    m_effects.reset();
    m_system = nullptr;
}
