#pragma once
// The theater's playback record, valid only while Demo_IsPlaybackInited holds. These are the
// fields the demo spine reads; playback fills them.
#include <cstdint>

enum : int32_t {
    DEMO_MAX_ACTOR_ANIM_TIMES = 32,
    DEMO_MAX_ACTOR_CORPSES = 8,
    DEMO_ACTOR_ANIM_FIRST_INDEX = 22,
    DEMO_CORPSE_ANIM_FIRST_INDEX = 54,
};

// How the viewer looks at the film.
enum demoCameraMode_t : int32_t {
    DEMO_CAMERA_MODE_NONE = 0,
    DEMO_CAMERA_MODE_FREECAM = 1,
    DEMO_CAMERA_MODE_DOLLYCAM = 2,
    DEMO_CAMERA_MODE_THIRDPERSON = 3,
};

struct DemoPlayback {
    uint8_t jumping;
    float timeScale;
    uint8_t worldReset;
    uint8_t playerSwitched;
    uint8_t waitingForDownloadData;
    float actorAnimTime[DEMO_MAX_ACTOR_ANIM_TIMES];
    float corpseAnimTime[DEMO_MAX_ACTOR_CORPSES];
    int32_t corpseAnimIndex[DEMO_MAX_ACTOR_CORPSES];
    uint8_t completed;
    int32_t cameraMode;
    // The map centre a config-string command last gave.
    float mapCenter[3];
};
