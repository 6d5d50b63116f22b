#include "ui/ui_services_startup.h"

void Playlist_Init()
{
    // The playlists are read from the fast files, none of which is loaded yet.
}
