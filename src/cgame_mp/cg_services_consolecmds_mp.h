#pragma once
// A stand-in the console commands call until its owner lands: the UI's menu opening by its UI
// menu name.

bool UI_OpenMenuByUIMenuName(int localClientNum, const char *name);
