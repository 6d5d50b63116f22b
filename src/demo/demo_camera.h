#pragma once
// The theater's cameras: first person, third person and the free camera, whose sub-modes are
// free roam, editing dolly markers and the dolly camera that runs along them. Up to 50 markers on
// the film's timeline each keep a full snapshot to jump back to, and together give a spline path
// and a speed profile. The free camera can lock on to a moving entity and orbit it.
#include <cstdint>

struct centity_t;
struct entity_state_t;
struct user_cmd_t;

bool Demo_IsThirdPersonCamera();
bool Demo_IsFreeCamera();
bool Demo_IsFreeRoamCamera();
bool Demo_IsDollyCamEnabled();
bool Demo_IsDollyCameraMode();
bool Demo_IsRepositioningDollyCamMarker();
bool Demo_IsFreeCameraLockedOnEntity();
int Demo_GetLockCandidate();
// Free roam, and the lock candidate was searched for this frame.
bool Demo_IsLockCandidateValid();
int Demo_GetHighlightedDollyCamMarker();
int Demo_GetDollyCamMarkerCount();
int Demo_GetFreeCameraMode();
int Demo_GetCameraMode();
bool Demo_IsTimeScaleUserControlled();

// The entity of that number in the client's newest snapshot, or null.
const entity_state_t *Demo_GetSnapshotEntity(int number);

void Demo_SetCameraMode(int localClientNum, int mode);
// The camera button: first person, third person, free camera, round.
void Demo_SwitchCamera(int localClientNum);
// direction non-zero: roam, edit, dolly; else the other way round.
void Demo_SwitchFreeCameraMode(int localClientNum, int direction);
void Demo_SetFreeCameraPose(const float origin[3], const float angles[3]);

// Dolly markers (edit mode). Each change checks first, in this order, that the dolly camera is
// enabled, that it is in edit mode, that no clip file plays (silently) and that no clip preview
// runs; false after printing the change's refusal, and then nothing has changed.
enum : int {
    DEMO_DOLLY_CHANGE_ADD = 0,
    DEMO_DOLLY_CHANGE_REMOVE = 1,
    DEMO_DOLLY_CHANGE_JUMP = 2,
    DEMO_DOLLY_CHANGE_REPOSITION = 3,
    DEMO_DOLLY_CHANGE_UPDATE = 4,
    DEMO_DOLLY_CHANGE_APPLY = 5,
    DEMO_DOLLY_CHANGE_COUNT = 6,
};
bool Demo_CanChangeDollyCamMarkers(int change);
void Demo_AddDollyCamMarker();
// index < 0: every marker.
void Demo_RemoveDollyCamMarker(int index);
void Demo_SelectDollyCamMarker(int marker, int direction);
void Demo_SetDollyCamMarkerSpeed(int index);
// The highlighted marker follows the camera until its position is applied or cancelled.
void Demo_StartRepositioningDollyCamMarker(int index);
void Demo_ApplyDollyCamMarkerPosition(int localClientNum, bool cancel);
void Demo_JumpToDollyCamMarker(int localClientNum, int index);
// The last marker strictly before time; -1 for none.
int Demo_GetDollyCamMarkerAtTime(int time);
void Demo_EvaluateDollyCamPath(int time, float origin[3], float angles[3]);
// The speed the marker's setting gives at the client game's time; -1 for none (manual, or the
// last marker).
float Demo_GetDollyCamSpeed(int localClientNum, int marker);
// The marker's own time-scale value (0 without that marker).
float Demo_GetDollyCamMarkerSpeedValue(int marker);
// The track from the first marker to the last sampled into the record; the point count (0 with
// fewer than two markers).
int Demo_BuildDollyCamTrack();
// Each marker's glow: the highlighted one, the first, the last and the others.
void Demo_RefreshDollyCamMarkerEffects(int localClientNum);
void Demo_RefreshDollyCamMarkerEffectsWhenEditing(int localClientNum);
// The dolly camera each frame: in edit mode pass 0 keeps the markers' effects, draws the track and
// moves the preview camera (the extra camera's view) and the highlight; pass 1 (the 2-D drawing)
// writes the numbers and times of the markers near the camera. Outside edit mode the effects go.
void Demo_DollyCamFrame(int localClientNum, int pass);
// The track through the markers as one beam of the frame.
void Demo_DrawDollyCamTrack();
// The six effects of the markers and the preview camera.
void Demo_RegisterCameraEffects();

enum : uint8_t {
    DEMO_DOLLY_GLOW_SELECT = 1,
    DEMO_DOLLY_GLOW_GREEN = 2,
    DEMO_DOLLY_GLOW_RED = 3,
    DEMO_DOLLY_GLOW_YELLOW = 5,
};

// Lock-on: the lock button takes the candidate; a locked entity that leaves the snapshot or can
// no longer be locked releases the lock.
void Demo_UpdateLockCandidate(int localClientNum);
// How the client game draws a lockable entity while the candidate search runs: the candidate
// highlighted, the other lockable ones marked when demo_freeCameraShowLockableObjectsAlways is on.
enum : uint32_t {
    DEMO_HIGHLIGHT_LOCK_CANDIDATE = 0x4000,
    DEMO_HIGHLIGHT_LOCKABLE = 0x8000,
};
uint32_t Demo_GetLockHighlightFlags(const centity_t *cent);
void Demo_ToggleFreeCameraLock(int localClientNum);
void Demo_MoveFreeCamera(int localClientNum, const user_cmd_t *cmd);
// The locked free camera orbits its entity from the command's angles, turned as the entity has
// turned since the lock (not a missile's), out of walls; its pose relative to the entity is the
// sample a clip records.
void Demo_UpdateLockedCamera(int localClientNum, const user_cmd_t *cmd);
// The client's pitch while the free camera is locked: [-60, 60] on a helicopter, else [0, 60].
void Demo_ClampLockedCameraPitch(int localClientNum);

// The client game's view and the cameras. Each frame the client game's view is saved (a free
// camera starts from it) and, in free camera, the free camera's field of view, axis and origin
// become the view; the camera view flags of the client game follow the camera mode.
void Demo_SaveClientView(int localClientNum);
void Demo_InitFreeCameraFromView(int localClientNum);
void Demo_ApplyFreeCameraView(int localClientNum);
// The client game's demo camera flags for the mode (-1: the current one).
enum : uint8_t {
    DEMO_VIEW_THIRD_PERSON = 1,
    DEMO_VIEW_FREE_CAMERA = 2,
};
void Demo_ApplyCameraModeToView(int localClientNum, int mode);
// The client game's per-frame camera step: the saved view, the view flags and the dolly camera.
void Demo_CameraFrame(int localClientNum);

// The difference of two angles wrapped into [-180, 180).
float Demo_AngleDelta(float cur, float prev);
// While a clip plays or previews, the camera runs from the previous clip sample to the current one
// by the client game's frame interpolation: the view angles in third person, the free camera's
// origin and angles (around the offset entity when one is set and present) in free camera.
void Demo_LerpClipCamera(int localClientNum);
