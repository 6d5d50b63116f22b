/*
 * Picks the maps table by session mode: zombies or multiplayer.
 */
#include "ui/ui_services_mapstable.h"

#include "qcommon/com_sessionmode.h"

const char *UI_GetMapsTableName()
{
    return Com_SessionMode_IsZombiesGame() ? "zm/mapsTable.csv" : "mp/mapsTable.csv";
}
