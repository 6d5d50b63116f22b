/*
 * Provides a Ragdoll_Update that ignores msec and does nothing.
 */
#include "ragdoll/ragdoll_services_update.h"

void Ragdoll_Update(int msec)
{
}
