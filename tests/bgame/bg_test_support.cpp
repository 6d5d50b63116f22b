/*
 * Fixtures for the movement and weapon tests. Each SetUp runs its base first and each TearDown
 * runs its base last, so the engine outlives whatever was built on it. The setters note every dvar
 * they touch, and BgTest::TearDown works through that list. The step helpers fill the player, its
 * move and the per-step locals directly: InitStep lays down a clean state and StandOnGround adds
 * the ground to it.
 */
#include "bgame/bg_test_support.h"

#include <cstring>

#include "bgame/bg_slidemove.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar.h"
#include "support/pmove_fake_world.h"
#include "support/weapon_scenario.h"
#include "universal/com_vector.h"
#include "qcommon/dvar_table.h"

void BgTest::SetUp()
{
    EngineTest::SetUp();
    m_physMemory = std::make_unique<PhysMemoryScope>();
    BG_RegisterDvars();
    // Goes through SetInt so that the collision mode is on the reset list too.
    SetInt(phys_player_collision_mode, 0);
}

void BgTest::TearDown()
{
    // A dvar set twice is listed twice; the second reset just repeats the first.
    for (const dvar_t *dvar : m_changed)
        Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
    m_changed.clear();
    // Collision data goes while the physics pools it draws on still exist.
    GjkCollision_ClearServer();
    GjkCollision_ClearLocalClient(0);
    m_physMemory.reset();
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

void PmoveStepTest::InitStep(int commandTime, int serverTime, float frametime)
{
    if (!com_maxclients)
        com_maxclients = Dvar_RegisterInt("com_maxclients", 18, 1, 18, DVAR_SERVERINFO, "test");
    const vec3_t origin = {0.0f, 0.0f, 0.0f};
    PmoveFakeWorld::InitPlayer(&m_pm, &m_ps, PMOVE_HANDLER_SERVER, origin, commandTime);
    Vec3Set(m_pm.mins, -15.0f, -15.0f, 0.0f);
    Vec3Set(m_pm.maxs, 15.0f, 15.0f, 70.0f);
    m_pm.cmd.serverTime = serverTime;
    // Also wipes groundPlane, walking and groundTrace, so StandOnGround has to come after
    // InitStep.
    memset(&m_pml, 0, sizeof(m_pml));
    m_pml.frametime = frametime;
    Vec3Set(m_pml.forward, 1.0f, 0.0f, 0.0f);
    Vec3Set(m_pml.right, 0.0f, -1.0f, 0.0f);
    Vec3Set(m_pml.up, 0.0f, 0.0f, 1.0f);
}

void PmoveStepTest::StandOnGround()
{
    m_ps.groundEntityNum = ENTITYNUM_WORLD;
    m_pml.groundPlane = 1;
    m_pml.walking = 1;
    Vec3Set(m_pml.groundTrace.normal, 0.0f, 0.0f, 1.0f);
}

void PmoveStepTest::StepOnConcrete(int commandTime)
{
    // The same 50 ms three ways: a commandTime of 1000 gives serverTime 1050, frametime 0.05 and
    // msec 50.
    InitStep(commandTime, commandTime + 50, 0.05f);
    StandOnGround();
    m_pml.groundTrace.sflags = FakeSurfaceType(5);
    m_pml.msec = 50;
}

void WeaponScenarioTest::SetUp()
{
    BgTest::SetUp();
    m_scenario = std::make_unique<WeaponScenario>();
}

void WeaponScenarioTest::TearDown()
{
    m_scenario.reset();
    BgTest::TearDown();
}

player_state_t &WeaponScenarioTest::Ps()
{
    return m_scenario->Ps();
}
