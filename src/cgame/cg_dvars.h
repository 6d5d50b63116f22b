#pragma once
// The client game's console variables, registered once at process start-up, and the field of
// view kept in step with the first- and third-person defaults.

// Registers every client-game dvar of process start-up (the client calls it while registering
// its commands); ends with CG_RegisterMpDvars and the "cg_fov_default" callback.
void CG_RegisterDvars();
void CG_RegisterMpDvars();
void CG_RegisterKillCamDvars();
// The HUD health dvars, registered by the client game's start-up.
void CG_RegisterHudDvars();

void CG_SetHudGrenadeSizes(bool splitscreen);

bool CG_IsThirdPerson(int localClientNum);
float CG_GetDefaultFov(int localClientNum);
void CG_SetThirdPerson(int localClientNum, bool thirdPerson);
void CG_SetThirdPersonNoClient(bool thirdPerson);
void CG_SetFov(float fov);
// "cg_fov" back to the default of the current view, written only when it differs.
void CG_ResetFovToDefault(int localClientNum);

// A client-game dvar's value by name; the fallback while it is not registered.
float CG_DvarFloat(const char *name, float fallback);
int CG_DvarInt(const char *name, int fallback);
bool CG_DvarBool(const char *name, bool fallback);
