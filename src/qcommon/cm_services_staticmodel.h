#pragma once
// The static-model collision of a map, before the model lookup it needs exists: no model can be
// found, so no "misc_model" entity gets a collision record.

// Creates the static-model records of the loaded BSP's entities.
void CM_LoadStaticModels();
