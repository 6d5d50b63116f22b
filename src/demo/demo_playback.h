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

struct DemoPlayback {
    uint8_t jumping;
    float timeScale;
    uint8_t worldReset;
    uint8_t playerSwitched;
    float actorAnimTime[DEMO_MAX_ACTOR_ANIM_TIMES];
    float corpseAnimTime[DEMO_MAX_ACTOR_CORPSES];
    int32_t corpseAnimIndex[DEMO_MAX_ACTOR_CORPSES];
    uint8_t completed;
};
