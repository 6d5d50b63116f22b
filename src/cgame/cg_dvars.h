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

struct dvar_t;

// The dvar of that name, found once per name and thread and kept for later frames (looked up
// again after the dvar system changed); null while it is not registered.
const dvar_t *CG_FindDvar(const char *name);
// A dvar's value; the fallback while it is not registered (null). A whole-number dvar reads as a
// float too; another type reads as the fallback.
float CG_DvarFloatOr(const dvar_t *dvar, float fallback);
// The same by name, through CG_FindDvar.
float CG_DvarFloat(const char *name, float fallback);
int CG_DvarInt(const char *name, int fallback);
bool CG_DvarBool(const char *name, bool fallback);
