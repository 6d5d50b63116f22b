/*
 * Empty bodies: refresh, shutdown and removal leave the actor unchanged.
 */
#include "game/actor_services_liveupdate.h"

void Actor_Refresh(actor_t *actor)
{
}

void Actor_Shutdown(actor_t *actor)
{
}

void Actor_NotifyRemoved(actor_t *actor)
{
}
