#pragma once
// What the client's dynamic entities ask of the renderer front end: their links into the scene
// by draw type and box (into visibility and the primary-light bookkeeping of the loaded render
// world). The loose pieces of broken ones are added with R_AddXModelToScene (r_scene.h).

void R_LinkDynEnt(int dynEntId, int drawType, const float mins[3], const float maxs[3]);
void R_UnlinkDynEnt(int dynEntId, int drawType);
