#pragma once
// The menu runtime's console commands: local variables, items and menus by name, slide
// directions, the toast popup, focus, sounds, the list feeders and the active menu.

void UI_AddMenuCommands();
void UI_RemoveMenuCommands();
