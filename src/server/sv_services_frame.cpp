/*
 * Answers both migration queries with false and leaves the other migration calls and the
 * visibility-blocker call without effect on any state.
 */
#include "server/sv_services_frame.h"

bool SV_IsMigrating()
{
    // A dedicated server never hands its match over.
    return false;
}

void SV_MigrationStart(const char *)
{
}

void SV_MigrationInit()
{
}

void SV_MigrationReset()
{
}

void SV_MigrationFrame()
{
}

void SV_MigrationEnd()
{
}

bool SV_IsMigrationMessageWord(const char *word)
{
    return false;
}

void SV_HandleMigrationMessage(netadr_t from, msg_t *msg)
{
}

void SV_FX_ClearVisBlocker(game_entity_t *ent)
{
}
