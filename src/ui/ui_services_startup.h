#pragma once
#include "ui/ui_gameinfo.h"
// What the start-up asks of the menus and the lobby's playlists before they exist.

void Playlist_Init();
