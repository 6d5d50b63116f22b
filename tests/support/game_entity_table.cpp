/*
 * Swaps the server's entity pointer and stride for a zeroed table and puts both back at the end,
 * so nested scopes must end innermost first; the server's own records are cleared both times, not
 * restored.
 */
#include "support/game_entity_table.h"

#include <cstring>

#include "server/server.h"

GameEntityTableScope::GameEntityTableScope()
    : m_entities(new game_entity_t[MAX_GENTITIES]), m_savedEntities(sv.gentities), m_savedSize(sv.gentitySize)
{
    std::memset(m_entities.get(), 0, sizeof(game_entity_t) * MAX_GENTITIES);
    for (int i = 0; i < MAX_GENTITIES; ++i)
        m_entities[i].s.number = i;
    std::memset(sv.svEntities, 0, sizeof(sv.svEntities));
    sv.gentities = m_entities.get();
    sv.gentitySize = sizeof(game_entity_t);
}

GameEntityTableScope::~GameEntityTableScope()
{
    std::memset(sv.svEntities, 0, sizeof(sv.svEntities));
    sv.gentities = m_savedEntities;
    sv.gentitySize = m_savedSize;
}
