#pragma once
// What the renderer's dvar registration asks of the back end before it exists: its sun-sprite
// and flare dvars, which come with the back end.

void RB_RegisterSunDvars();

struct GfxSunFlare;

// Reads "sun/<name>.sun" into the sun flare record; a missing file warns and leaves it as it is.
void R_LoadSunFile(const char *name, GfxSunFlare *sun);
