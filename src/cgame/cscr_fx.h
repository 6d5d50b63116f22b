#pragma once
// Client script builtins that resolve and play effects by their config-string ids, control
// effect entities and impact marks, and resolve and play rumbles.

void CScr_LoadFx();
void CScr_PlayFx();
void CScr_StopFx();
void CScr_IsFxPlaying();
void CScr_DisableImpactMarks();
void CScr_EnableImpactMarks();
void CScr_TriggerFx();
void CScr_PrecacheRumble();
void CScr_PlayRumbleOnPosition();
void CScr_VisionSetNaked();
void CScr_VisionSetNakedLerp();
void CScr_GetVisionSetNaked();
void CScr_SetRippleWave();
void CScr_BulletTracer();
// QR codes are not drawn on this platform: both take their arguments and do nothing.
void CScr_CreateQRCode();
void CScr_DeleteQRCode();
// (lc, x, y, depth): the world point under the view's pixel (x, y) at that distance along the view.
void CScr_Project2dTo3d();
