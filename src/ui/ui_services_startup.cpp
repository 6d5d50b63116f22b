#include "ui/ui_services_startup.h"

void Playlist_Init()
{
    // The playlists are read from the fast files, none of which is loaded yet.
}

void UI_LoadGameInfoTables()
{
    // The game-type and map tables are string tables of the fast files.
}
