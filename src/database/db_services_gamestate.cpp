/*
 * The checksum is the constant 0, whatever the registry holds.
 */
#include "database/db_services_gamestate.h"

uint32_t DB_GetAssetChecksum()
{
    return 0;
}
