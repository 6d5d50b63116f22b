/*
 * Both calls return at once and change no state.
 */
#include "database/db_services_config.h"

void DB_UnloadXZone()
{
}

void DB_SyncAssetLists()
{
}
