#pragma once
// The entity-information display ("g_entinfo"): each frame the entities it selects draw
// themselves through their handler's entinfo callback, seen from the scene's view origin.

// Once per game frame, at its end.
void G_DrawEntityInfo();

struct game_entity_t;

// The drawers of the handler table. The text lines they would print are not drawn; what reaches
// the debug drawing is a box: around a spawn point, an item and a vehicle.
void G_EntInfo(game_entity_t *ent, const float *viewerOrigin);
void G_ItemEntInfo(game_entity_t *ent, const float *viewerOrigin);
void G_VehicleEntInfo(game_entity_t *ent, const float *viewerOrigin);
