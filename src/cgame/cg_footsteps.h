#pragma once
// Footsteps: movement steps of players and note-track steps of animated entities are queued
// (at most 16 a frame) and once a frame, after the entity pass, become sounds, effects and
// script callbacks by the entity's kind, speed, posture and ground.
#include <cstdint>

#include "cgame/cg_local.h"

enum : int {
    CG_MAX_FOOTSTEP_EVENTS = 16,
    CG_FOOTSTEP_STEP_TYPES = 7,
    CG_FOOTSTEP_QUEUE_NOTETRACK_MISSES = 5,
};

enum : uint8_t {
    FOOTSTEP_FLAG_FIRST_PERSON = 1u << 0,
    FOOTSTEP_FLAG_QUIET = 1u << 1,
    FOOTSTEP_FLAG_LOUD = 1u << 2,
    FOOTSTEP_FLAG_NOTETRACK = 1u << 3,
};

struct CgFootstepEvent {
    centity_t *cent;
    uint16_t firstTag;
    uint16_t secondTag;
    uint8_t stepType;
    uint8_t surface;
    uint8_t flags;
};

void CG_AddPlayerFootstepEvent(int localClientNum, centity_t *cent, bool firstPerson, int stepType, int surface,
                               bool quiet, bool fromNoteTrack);
void CG_AddFootstepEvent(int localClientNum, centity_t *cent, uint16_t secondTag, uint16_t firstTag);
void CG_ProcessFootstepEvents(int localClientNum, CgameGlobals *cgameGlob);
int CG_GetFootstepEventCount(int localClientNum);
const CgFootstepEvent *CG_GetFootstepEvent(int localClientNum, int index);
// The volume of the extra alias of a fast step at the entity's squared speed.
float CG_FootstepExtraAliasVolume(float speedSq);
// The queue and the per-client step records back to empty.
void CG_ClearFootsteps(int localClientNum);
