#pragma once
// The entity-information display ("g_entinfo"): each frame the entities it selects draw
// themselves through their handler's entinfo callback, seen from the scene's view origin.

// Once per game frame, at its end.
void G_DrawEntityInfo();
