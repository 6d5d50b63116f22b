#pragma once
// A zeroed table of game entities the server reads while the scope lives, for tests of the
// collision model's walks and queries that run without a started game: each entity carries its
// number, and the server's records of the entities start unlinked.
#include <memory>

#include "game/g_local.h"

class GameEntityTableScope {
public:
    GameEntityTableScope();
    ~GameEntityTableScope();
    GameEntityTableScope(const GameEntityTableScope &) = delete;
    GameEntityTableScope &operator=(const GameEntityTableScope &) = delete;

    game_entity_t *Entity(int num) { return &m_entities[num]; }

private:
    std::unique_ptr<game_entity_t[]> m_entities;
    game_entity_t *m_savedEntities;
    int32_t m_savedSize;
};
