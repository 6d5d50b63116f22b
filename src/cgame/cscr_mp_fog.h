#pragma once
// The multiplayer client builtins of the volumetric fog (the client's own fog or the server's,
// with its density) and of the colour look-up and world fog banks.

void CScr_SetClientVolumetricFog();
void CScr_SwitchToClientVolumetricFog();
void CScr_SwitchToServerVolumetricFog();
void CScr_SetServerVolumetricFogDensity();
void CScr_GetServerVolumetricFogDensity();
void CScr_SetLutVolumeActiveBank();
void CScr_SetLutScriptIndex();
void CScr_SetWorldFogActiveBank();
void CScr_GetWorldFogScriptId();

enum : int {
    CSCR_FOG_VALUES = 17,
    // The server fog's density among the values.
    CSCR_FOG_DENSITY = 4,
};
// The client fog setclientvolumetricfog stored, shared by all local clients.
const float *CScr_GetClientFog();
