#pragma once
// Sounds with a follow-up: a second alias that plays where the first played once the first has
// ended (battle chatter answered by a second line). Eight follow-ups wait at most.
#include <cstdint>

enum : int { CG_FOLLOWUP_SOUND_SLOTS = 8 };

struct CgFollowUpSound {
    // 0 free, 1 the first sound playing, 2 the follow-up playing.
    uint8_t state;
    uint32_t aliasId;
    int32_t entnum;
    int32_t localClientNum;
    int32_t playbackId;
    float origin[3];
};

extern CgFollowUpSound cg_followUpSounds[CG_FOLLOWUP_SOUND_SLOTS];

// Plays the alias on the entity at the origin and, for a follow-up alias other than 0, keeps the
// follow-up in the first free slot (none when all are in use). The first sound's playback.
int32_t CG_PlaySoundWithFollowUp(int localClientNum, int entnum, const float *origin, uint32_t aliasId,
                                 uint32_t followUpAliasId);
// Once per frame: a first sound that ended starts its follow-up; a slot whose sound ended is free.
void CG_UpdateFollowUpSounds();
// Frees every slot (client-game start-up).
void CG_ClearFollowUpSounds();
