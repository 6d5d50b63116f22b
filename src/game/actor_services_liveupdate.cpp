#include "game/actor_services_liveupdate.h"

actor_t *Actor_Get(game_entity_t *ent)
{
    return nullptr;
}

void Actor_Init(actor_t *actor)
{
}

void Actor_Refresh(actor_t *actor)
{
}

void Actor_Shutdown(actor_t *actor)
{
}

void Actor_NotifyRemoved(actor_t *actor)
{
}

void Path_LiveUpdateNode(const VelmoorCommand *command, const SpawnVar *spawnVar)
{
}

void Path_ClearLiveUpdateSelection()
{
}
