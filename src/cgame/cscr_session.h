#pragma once
// The client script functions of settings and the session: dvars set by client scripts, the
// session and game modes, the platform, the local clients, the clock, the screen and the client
// view of a local client and the demo player's camera.

void CScr_SetDvar();
void CScr_SetSavedDvar();
void CScr_SetDvarBool();
void CScr_SetDvarFloat();
void CScr_SetDvarInt();
void CScr_ReturnTrue();
void CScr_ReturnFalse();
void CScr_IsStereoOn();
void CScr_GetSystemTime();
void CScr_GetRealTime();
void CScr_GetActiveLocalClients();
void CScr_LocalClientActive();
void CScr_IsSplitscreenHost();
void CScr_SessionModeIsOnlineGame();
void CScr_SessionModeIsPrivateOnlineGame();
void CScr_SessionModeIsPrivate();
void CScr_SessionModeIsSystemLink();
void CScr_SessionModeIsZombiesGame();
void CScr_GameModeIsMode();
void CScr_GameModeIsUsingXP();
void CScr_GameModeIsUsingStats();
void CScr_GetCamPosByLocalClientNum();
void CScr_GetCamAnglesByLocalClientNum();
void CScr_GetScreenWidth();
void CScr_GetScreenHeight();
// Whether a playing film's camera is the free camera, and which of its three uses it is in.
void CScr_DemoIsAnyFreeMoveCamera();
void CScr_DemoIsMovieCamera();
void CScr_DemoIsEditCamera();
void CScr_DemoIsDollyCamera();
