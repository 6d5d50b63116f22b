#include "game/g_services_missile.h"

int G_MissileTimeOffset(const game_entity_t *)
{
    return 0;
}
