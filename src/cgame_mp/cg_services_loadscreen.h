#pragma once
// The client game's load screen, before the client game draws one: each call is counted.
extern int g_cgLoadScreenDraws;
void CG_DrawLoadScreen(int localClientNum);
