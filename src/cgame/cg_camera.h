#pragma once
// Camera modes: which camera the local player looks through each frame, the short blend
// ("tween") from the last rendered view when the camera or the seat changes, and cameraData,
// the record of the last rendered view.

enum cgCameraType_t : int {
    CG_CAMERA_NORMAL = 0,
    CG_CAMERA_LINKED = 1,
    CG_CAMERA_VEHICLE_DRIVER = 2,
    CG_CAMERA_VEHICLE_CHASE = 3,
    CG_CAMERA_VEHICLE_GUNNER = 4,
    CG_CAMERA_TURRET = 5,
    CG_CAMERA_MISSILE = 6,
    CG_CAMERA_EXTRA_DOLLY = 7,
    CG_CAMERA_EXTRA_SCRIPTED = 8,
    CG_CAMERA_EDITOR = 9,
};

int CG_UpdateCameraType(int localClientNum);
void CG_StartCameraTween(int localClientNum, float duration);
void CG_ApplyCameraTween(int localClientNum);
// The fov blended from the tween's start; kept as the last fov.
float CG_TweenFov(int localClientNum, float fov);
void CG_ApplyEditorCamera(int localClientNum);
bool CG_IsMissileCameraActive(int localClientNum);
bool CG_IsDollyExtraCamActive(int localClientNum);
bool CG_ScriptedExtraCamActive(int localClientNum);
int CG_GetExtraCamType(int localClientNum);

// The level editor's live link placing the first local client's camera: the editor camera takes
// the origin and angles (pitch already negated) and becomes active.
void CG_SetCameraOverride(const float *origin, const float *angles);
