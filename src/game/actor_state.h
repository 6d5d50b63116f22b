#pragma once
// The networked part of a zombies-mode actor; the actor index is its key in snapshots.
#include <cstdint>

enum : int {
    MAX_ACTORS = 32,
    ACTOR_STATE_ATTACHMENTS = 6,
};

struct actorState_t {
    int32_t actorIndex;
    int32_t entityNum;
    int32_t modelindex;
    int32_t attachModelIndex[ACTOR_STATE_ATTACHMENTS];
    int32_t attachTagIndex[ACTOR_STATE_ATTACHMENTS];
    uint32_t attachIgnoreCollision;
    char name[32];
    int32_t animScriptedAnim;
};
static_assert(sizeof(actorState_t) == 100);
