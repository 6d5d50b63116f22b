#pragma once
// What the renderer's dvar registration asks of the back end before it exists: its sun-sprite
// and flare dvars, which come with the back end.

void RB_RegisterSunDvars();
