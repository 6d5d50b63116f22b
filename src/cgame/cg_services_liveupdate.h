#pragma once
// What the level editor's live update asks of the client game: its script structs, the camera
// override, and the view origin. No client script provides the find function and the override is
// not kept, so no struct is found and the camera does not move; the view origin is the client
// game's (none without one, as on the dedicated server).

// False while no client script provides the find function.
bool CG_Scr_HasFindStruct();
// The client script struct at the origin (0: none).
unsigned int CG_Scr_FindStruct(const float *origin);
// Moves the camera override of the client game to the origin and angles and marks it active.
void CG_SetCameraOverride(const float *origin, const float *angles);
// The client view's origin; false when there is no view.
bool CG_GetViewOrigin(float *origin);

