/*
 * Plays a sound and, once it has ended, a second one at the same origin. The second waits in a
 * shared slot table whose state runs from 0 (free) to 1 (first playing) to 2 (second playing) and
 * back. Only the update starts it, so that must be called regularly.
 */
#include "cgame/cg_followup_sounds.h"

#include "cgame/cg_sound.h"
#include "sound/snd_queue.h"
#include "universal/assertive.h"
#include "universal/com_vector.h"

CgFollowUpSound cg_followUpSounds[CG_FOLLOWUP_SOUND_SLOTS];

namespace {

int32_t PlayAt(int localClientNum, int entnum, const float *origin, uint32_t aliasId)
{
    return CG_StartSoundAliasPlayback(localClientNum, entnum, origin, false, 0, 1.0f, aliasId);
}

} // namespace

int32_t CG_PlaySoundWithFollowUp(int localClientNum, int entnum, const float *origin, uint32_t aliasId,
                                 uint32_t followUpAliasId)
{
    ASSERT(origin);
    const int32_t playbackId = PlayAt(localClientNum, entnum, origin, aliasId);
    if (!followUpAliasId)
        return playbackId;
    // With no free slot the follow-up is dropped, and the first sound still plays.
    for (CgFollowUpSound &slot : cg_followUpSounds) {
        if (slot.state)
            continue;
        slot.state = 1;
        slot.aliasId = followUpAliasId;
        slot.entnum = entnum;
        slot.localClientNum = localClientNum;
        slot.playbackId = playbackId;
        Vec3Copy(origin, slot.origin);
        break;
    }
    return playbackId;
}

void CG_UpdateFollowUpSounds()
{
    for (CgFollowUpSound &slot : cg_followUpSounds) {
        if (!slot.state)
            continue;
        if (slot.state == 1 && !SND_IsPlaying(slot.playbackId)) {
            slot.playbackId = PlayAt(slot.localClientNum, slot.entnum, slot.origin, slot.aliasId);
            slot.state = 2;
        }
        // This tests the new id too, so a follow-up that did not start frees its slot in the same
        // pass.
        if (!SND_IsPlaying(slot.playbackId))
            slot = CgFollowUpSound{};
    }
}

// Forgets pending follow-ups without stopping sounds already playing.
void CG_ClearFollowUpSounds()
{
    for (CgFollowUpSound &slot : cg_followUpSounds)
        slot = CgFollowUpSound{};
}
