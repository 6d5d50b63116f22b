#pragma once
// The client's side of the developer menu: its start with the hunk users (the menu itself, the
// four path commands and the map menus under "Main:1/Maps:3") and its shutdown.

void CL_InitDevGui();
void CL_ShutdownDevGui();
void CL_DevGuiInitMaps();
void CL_DevGuiShutdownMaps();
// The map dvars' groups: how many, and the subdirectory of "maps/" each lists.
int CL_DevGuiMapDirCount();
const char *CL_DevGuiMapDir(int group);
