/*
 * Loads a one-leaf map and links entities into local client 0's collision tree, recording each
 * number once so that the destructor can unlink whatever still stands. The effects system starts
 * with the first smoke and is shut down only if it was started.
 */
#include "names_fixture.h"

#include <algorithm>

#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_system.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"

NameWorld::NameWorld()
{
    BspMapBuilder map;
    map.AddOneLeafWorld({});
    m_map.LoadMap(map.Write());
}

NameWorld::~NameWorld()
{
    // Leave gets the number by value and erases it from the list, so each pass shortens the list.
    while (!m_standing.empty())
        Leave(m_standing.back());
    if (m_effects)
        FX_ShutdownSystem(0);
}

int NameWorld::BodySolid()
{
    // Half width 2 - 1, 2 - 42 below, 123 - 33 above.
    return 2 | (42 << 8) | (123 << 16);
}

void NameWorld::Stand(int entityNum)
{
    CG_GetEntity(0, entityNum)->nextState.solid = BodySolid();
    CG_LinkEntity(0, entityNum);
    if (std::find(m_standing.begin(), m_standing.end(), entityNum) == m_standing.end())
        m_standing.push_back(entityNum);
}

void NameWorld::Leave(int entityNum)
{
    CG_UnlinkEntity(0, entityNum);
    CG_GetEntity(0, entityNum)->nextState.solid = 0;
    m_standing.erase(std::remove(m_standing.begin(), m_standing.end(), entityNum), m_standing.end());
}

void NameWorld::Smoke(const vec3_t at, float visibility)
{
    if (!m_effects) {
        FX_InitSystem(0);
        m_effects = true;
    }
    FxSystem *system = FX_GetSystem(0);
    // The blocker takes the opposite of visibility: 0.25 goes in as 0.75.
    FX_AddVisBlocker(system, at, 50.0f, 1.0f - visibility);
    FX_ToggleVisBlockerFrame(system);
}
