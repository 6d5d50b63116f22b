#include "bgame/bg_test_support.h"

#include "qcommon/dvar_table.h"

void BgTest::SetUp()
{
    EngineTest::SetUp();
    BG_RegisterDvars();
    SetInt(phys_player_collision_mode, 0);
}

void BgTest::TearDown()
{
    for (const dvar_t *dvar : m_changed)
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    m_changed.clear();
    EngineTest::TearDown();
}

void BgTest::SetFloat(const dvar_t *dvar, float value)
{
    m_changed.push_back(dvar);
    Dvar_SetFloatFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void BgTest::SetInt(const dvar_t *dvar, int value)
{
    m_changed.push_back(dvar);
    Dvar_SetIntFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}

void BgTest::SetBool(const dvar_t *dvar, bool value)
{
    m_changed.push_back(dvar);
    Dvar_SetBoolFromSource(dvar, value, DVAR_SOURCE_INTERNAL);
}
