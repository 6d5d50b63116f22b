#pragma once
// The theater's playback record, valid only while Demo_IsPlaybackInited holds: playback control,
// the keyframe ring with its buffer, the restore points and the camera state.
#include <cstdint>

#include "qcommon/msg.h"

enum : int32_t {
    DEMO_MAX_ACTOR_ANIM_TIMES = 32,
    DEMO_MAX_ACTOR_CORPSES = 8,
    DEMO_ACTOR_ANIM_FIRST_INDEX = 22,
    DEMO_CORPSE_ANIM_FIRST_INDEX = 54,
    DEMO_MAX_KEYFRAMES = 250,
    DEMO_KEYFRAME_BUFFER_SIZE = 5 * 1024 * 1024,
    DEMO_RENDER_MOVIE_KEYFRAME_BUFFER_SIZE = 64 * 1024,
    DEMO_DOLLY_KEYFRAME_BUFFER_SIZE = 3276800,
    DEMO_RESTORE_POINT_SIZE = 64 * 1024,
    DEMO_RESTORE_POINTS = 2,
    DEMO_MAX_DOLLY_MARKERS = 50,
    DEMO_MAX_DOLLY_TRACK_POINTS = 500,
};

// How the viewer looks at the film.
enum demoCameraMode_t : int32_t {
    DEMO_CAMERA_MODE_FIRSTPERSON = 0,
    DEMO_CAMERA_MODE_THIRDPERSON = 1,
    DEMO_CAMERA_MODE_FREECAM = 2,
};

// What the free camera does.
enum demoFreeCameraMode_t : int32_t {
    DEMO_FREE_CAMERA_ROAM = 0,
    DEMO_FREE_CAMERA_EDIT = 1,
    DEMO_FREE_CAMERA_DOLLY = 2,
};

// Where a full snapshot of the film lies and where the reader stood after it: jumping seeks the
// file to the block, puts the reader back and parses the snapshot.
struct DemoKeyframe {
    int32_t keyframeBufferStart;
    int32_t fileBlockStart;
    int32_t keyframeSnapshotTime; // -1 invalid
    int32_t clipSnapshotTime;
    int32_t serverCommandSequence;
    int32_t size;
    msg_state_t bookmark;
};

struct DemoRestorePoint {
    DemoKeyframe keyframe;
    uint8_t completed;
};

struct DemoDollyCamMarker {
    int32_t time;
    uint8_t glowKind;
    float origin[3];
    float lookAt[3];
    int32_t speedMode; // 0 manual, 1 linear, 2 fixed
    float speedValue;
    int32_t headEffect;
    int32_t glowEffect;
    DemoKeyframe keyFrame;
};

struct DemoPlayback {
    uint8_t jumping;
    float timeScale;
    float fov;
    uint8_t worldReset;
    uint8_t playerSwitched;
    uint8_t forceKeyframe;
    uint8_t waitingForDownloadData;
    // A restore point resets the client's times once the message after it is parsed.
    uint8_t resetTimeAfterParse;

    uint8_t *keyframeBuffer;
    int32_t keyframeBufferSize;
    uint8_t *dollyCamKeyframeBuffer;

    DemoKeyframe keyFrame[DEMO_MAX_KEYFRAMES];
    msg_t keyframeMsg;
    int32_t currentKeyframe; // -1 none yet
    int32_t keyframeBufferIndex;
    int32_t lastServerCommandSequence;
    uint8_t keyframePending;
    int32_t lastJumpedKeyframe;
    int32_t keyframeJumpCount;

    float actorAnimTime[DEMO_MAX_ACTOR_ANIM_TIMES];
    float corpseAnimTime[DEMO_MAX_ACTOR_CORPSES];
    int32_t corpseAnimIndex[DEMO_MAX_ACTOR_CORPSES];
    uint8_t completed;
    uint8_t hideGameHud;

    DemoRestorePoint demoPreview[DEMO_RESTORE_POINTS];
    uint8_t demoPreviewBuf[DEMO_RESTORE_POINTS][DEMO_RESTORE_POINT_SIZE];

    // Cameras.
    int32_t cameraMode;
    int32_t freeCameraMode;
    float freeCamOrigin[3];
    float freeCamAngles[3];
    float freeCamVelocity[3];
    float savedViewOrigin[3];
    float savedViewAngles[3];
    int32_t freeCameraLockedEntity; // -1 none
    uint8_t freeCameraLocked;
    int32_t lockCandidate;
    float lockBaseAngles[3];
    DemoDollyCamMarker dollyCamMarkers[DEMO_MAX_DOLLY_MARKERS];
    int32_t dollyCamMarkerCount;
    int32_t dollyCamKeyframeBufferIndex;
    int32_t highlightedDollyCamMarker; // -1 none
    uint8_t repositioningDollyCamMarker;
    float dollyCamTrack[DEMO_MAX_DOLLY_TRACK_POINTS][3];
    int32_t dollyCamTrackPointCount;

    // The map centre a config-string command last gave.
    float mapCenter[3];
};
