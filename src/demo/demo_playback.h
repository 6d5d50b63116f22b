#pragma once
// The theater's playback record, valid only while Demo_IsPlaybackInited holds: playback control,
// the keyframe ring with its buffer, the restore points and the camera state.
#include <cstdint>

#include "bgame/bg_player_state.h"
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
    DEMO_MAX_SEGMENTS = 20,
    DEMO_SEGMENT_NAME_SIZE = 48,
    DEMO_THUMBNAIL_SIZE = 65536,
    DEMO_BOOKMARK_FLAG_WORDS = 79,
    DEMO_CLIP_BUFFER_SIZE = 1048576,
    DEMO_CLIP_MSG_SIZE = 65536,
    DEMO_SCREENSHOT_BUFFER_SIZE = 1081344,
    DEMO_REEL_INFO_TYPES = 31,
    DEMO_REEL_STAR_LEVELS = 9,
    DEMO_REEL_MAX_EVENTS = 50,
    DEMO_REEL_PREPARING_SLOTS = 21,
    DEMO_REEL_DROPPED = -100,
};

// Clip states.
enum demoClipState_t : int32_t {
    DEMO_CLIP_STATE_IDLE = 0,
    DEMO_CLIP_STATE_RECORDING = 2,
    DEMO_CLIP_STATE_STOPPED = 3,
    DEMO_CLIP_STATE_PREVIEWING = 4,
};

enum demoClipTransition_t : int32_t {
    DEMO_CLIP_TRANSITION_CUT = 0,
    DEMO_CLIP_TRANSITION_FADE = 1,
    DEMO_CLIP_TRANSITION_FIRST = DEMO_CLIP_TRANSITION_CUT,
    DEMO_CLIP_TRANSITION_LAST = DEMO_CLIP_TRANSITION_FADE,
};

// The theater's screen fade.
enum demoFadeType_t : int32_t {
    DEMO_FADE_NONE = 0,
    DEMO_FADE_DEMO_START = 1,
    DEMO_FADE_AFTER_START = 2,
    DEMO_FADE_TRANSITION = 3,
    DEMO_FADE_WAIT_FOR_DATA = 4,
};

// The actions whose last press the theater HUD flashes.
enum demoButtonPress_t : int32_t {
    DEMO_PRESS_PAUSE = 0,
    DEMO_PRESS_RECORD = 1,
    DEMO_PRESS_SWITCH_PLAYER = 2,
    DEMO_PRESS_SWITCH_CAMERA = 3,
    DEMO_PRESS_HIDE_GAME_HUD = 4,
    DEMO_PRESS_HIDE_CONTROLS_HUD = 5,
    DEMO_PRESS_BACK = 6,
    DEMO_PRESS_FORWARD = 7,
    DEMO_PRESS_SLOWER = 8,
    DEMO_PRESS_FASTER = 9,
    DEMO_PRESS_COUNT = 10,
};

struct DemoSegment {
    char name[DEMO_SEGMENT_NAME_SIZE];
    int32_t start;
    int32_t size;
    int32_t transition;
    int32_t duration;
    int32_t thumbnailSize;
    uint8_t thumbnail[DEMO_THUMBNAIL_SIZE];
    int32_t highlightReelPriority;
    uint32_t eventFlags[DEMO_BOOKMARK_FLAG_WORDS];
    int32_t taggedPlayerCount;
    int32_t taggedPlayers[30];
};

// A row of the highlight reel's information-defines table.
struct DemoHighlightReelDefine {
    int32_t type;
    int32_t bookmarkType;
    int32_t eType;
    int32_t leadTime;
    int32_t tailTime;
    int32_t thumbnailOffset;
    int32_t baseScore;
    int32_t chainScore;
    bool chainable;
    bool killcamAvailable;
};

struct DemoHighlightReelStarLevel {
    float stars;
    int32_t score;
};

// One moment of the reel's timeline.
struct DemoHighlightReelEvent {
    int32_t infoType;
    int32_t startTime;
    int32_t endTime;
    int32_t thumbnailTime;
    int32_t priority; // DEMO_REEL_DROPPED marks a dropped event
    int32_t entityNum;
    int32_t keyTime;
    int32_t lookAtEntity;
    int32_t playerIndex;
    int32_t relation; // 2 the viewer, 1 a friend, 0 other
    uint32_t bookmarkFlags[DEMO_BOOKMARK_FLAG_WORDS];
    uint8_t isResult;
};

struct DemoHighlightReelPreparing {
    uint8_t active;
    DemoHighlightReelEvent currentEvent;
    int32_t bookmarkCount;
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
    // The screenshot's picture (the capture's JPEG bytes) and the thumbnail its summary carries.
    uint8_t *screenshotBuffer;
    int32_t screenshotSize;
    int32_t screenshotThumbnailSize;
    uint8_t screenshotThumbnail[DEMO_THUMBNAIL_SIZE];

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
    // The client game's view saved when the free camera entered edit mode, given back on leaving it.
    float savedViewFov;
    float savedViewOrigin[3];
    float savedViewAngles[3];
    // The client game's view of the last frame (Demo_SaveClientView): where a free camera starts.
    float clientViewOrigin[3];
    float clientViewAxis[3][3];
    float clientViewFov;
    // While locked: the camera's angles and its offset from the locked entity, the sample a clip
    // records.
    float freeCamTransformAngles[3];
    float freeCamTransformOffset[3];
    int32_t freeCameraLockedEntity; // -1 none
    uint8_t freeCameraLocked;
    int32_t lockCandidate;
    uint8_t lockCandidateSearched; // the candidate search ran this frame
    float lockBaseAngles[3];
    DemoDollyCamMarker dollyCamMarkers[DEMO_MAX_DOLLY_MARKERS];
    int32_t dollyCamMarkerCount;
    int32_t dollyCamKeyframeBufferIndex;
    int32_t highlightedDollyCamMarker; // -1 none
    uint8_t repositioningDollyCamMarker;
    // Selecting the highlighted marker again asks the frame to open the marker's options menu.
    uint8_t dollyMarkerOptionsRequested;
    float dollyCamTrack[DEMO_MAX_DOLLY_TRACK_POINTS][3];
    int32_t dollyCamTrackPointCount;
    // The preview camera's head and white glow effects.
    int32_t previewCameraEffects[2];

    // The map centre a config-string command last gave.
    float mapCenter[3];

    // Clips and segments.
    int32_t clipState;
    uint8_t *clipRecordBuf;
    int32_t clipRecordBufIndex;
    int32_t clipStartIndex;
    int32_t clipHeaderSize;
    uint8_t *clipMergeBuf;
    msg_t clipRecordMsg;
    uint8_t clipRecordMsgBuf[DEMO_CLIP_MSG_SIZE];
    DemoSegment segments[DEMO_MAX_SEGMENTS];
    int32_t segmentCount;
    uint8_t segmentsModified;
    uint8_t pendingSegmentSave;
    uint8_t previewWholeClip;
    uint8_t previewStopRequested;
    uint8_t forceClipCommands;
    uint8_t clipCameraNewSample;
    int32_t clipPreviewBufferIndex;
    int32_t clipPreviewSegmentNumber; // -1 the pending segment
    // The last values written to (or, in a clip, read from) the clip.
    uint8_t clipClient;
    float clipTimeScale;
    float clipFov;
    int32_t clipHighlightReelPriority;
    int32_t clipCameraMode;
    float clipCameraOrigin[3];
    float clipCameraAngles[3];
    float clipTransformOffset[3];
    float clipTransformAngles[3];
    // The samples the clip camera moves from (Demo_LerpClipCamera).
    float clipCameraPrevOrigin[3];
    float clipCameraPrevAngles[3];
    float clipTransformPrevOffset[3];
    float clipTransformPrevAngles[3];
    int32_t clipOffsetEntity;
    uint8_t clipHideHud;
    uint8_t clipPaused;
    // The viewed client's player state as the clip last wrote it: the next one is a delta from it.
    player_state_t clipPlayerState;
    int32_t clipTaggedPlayerCount;
    int32_t clipTaggedPlayers[30];
    int32_t clipTime;
    int32_t clipSnapshotTime;
    int32_t clipTimeAtSegmentStart;
    int32_t lastRecordedServerTime;
    int32_t highlightReelPriority;

    // Theater controls.
    uint8_t holdActive;
    int32_t holdButton;
    int32_t holdStartTime;
    uint8_t holdActionTriggered;
    int32_t fadeType;
    int32_t fadeStartTime;
    uint8_t fadeActive;
    int32_t lastPressTime[DEMO_PRESS_COUNT];
    uint8_t hideControlsHud;
    uint8_t scoreboardMode;

    // The highlight reel.
    DemoHighlightReelDefine highlightReelInformationDefines[DEMO_REEL_INFO_TYPES];
    int32_t highlightReelInformationDefineCount;
    DemoHighlightReelStarLevel highlightReelStarLevels[DEMO_REEL_STAR_LEVELS];
    int32_t highlightReelStarLevelCount;
    DemoHighlightReelEvent highlightReelTimeline[DEMO_REEL_MAX_EVENTS];
    int32_t highlightReelTimelineInformationCount;
    int32_t highlightReelKeptCount;
    int32_t highlightReelCurrentEvent; // -1 before the first
    uint8_t highlightReelTimelineBuilt;
    DemoHighlightReelPreparing highlightReelPreparing[DEMO_REEL_PREPARING_SLOTS];
    int32_t highlightReelPlayerFilter;
    int32_t highlightReelTransitionFilter;
    int32_t highlightReelStylesFilter;
    int32_t highlightReelNumberOfSegments;
    int32_t highlightReelMinimumStarsFilter;
    int32_t highlightReelGameResultFilter;
    uint8_t highlightReelGenerating;
    uint8_t highlightReelStopRequested;
    uint8_t highlightReelStartFailed;
    uint8_t highlightReelKillcam;
    // The entity the kill camera followed when its view last reached the free camera; -1 none.
    int32_t highlightCameraEntity;
    uint8_t highlightReelSlowMotionPending;
    // The segment's thumbnail capture is queued once per event.
    uint8_t highlightReelThumbnailQueued;
};
