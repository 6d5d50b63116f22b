#pragma once
// What the client's dynamic entities ask of the renderer front end: their links into the scene
// by draw type and box (into visibility and the primary-light bookkeeping of the loaded render
// world), and the loose pieces of broken ones added each frame (not added yet).
#include <cstdint>

struct XModel;

void R_LinkDynEnt(int dynEntId, int drawType, const float mins[3], const float maxs[3]);
void R_UnlinkDynEnt(int dynEntId, int drawType);
// Adds a model at a placement and scale with its lighting handle and scene flags.
void R_AddXModelToScene(const XModel *model, const float origin[3], const float quat[4], float scale,
                        uint16_t *lightingHandle, int flags);
