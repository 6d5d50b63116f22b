/*
 * Decodes the sound commands waiting between the ring's tail and head into plain records, leaving
 * the ring itself untouched. Each command's type selects how its payload bytes are read, and types
 * outside the handled set are dropped. The overload taking a type filters that decoded list.
 * CScrQueuedSound is also defined in cscr_played.h, and the two definitions must stay identical
 * within one program.
 */
#include "support/cscr_queued_sounds.h"

#include <cstring>

#include "sound/snd_core.h"
#include "sound/snd_log.h"
#include "sound/snd_queue.h"

namespace {

std::string AliasName(uint32_t aliasId)
{
    char name[SND_LOG_NAME_SIZE];
    SND_LookupAliasName(aliasId, name);
    return name;
}

// Copies sizeof(Payload) bytes from the start of the payload, so the type given must be trivially
// copyable and laid out as the sender wrote it.
template <class Payload> Payload PayloadOf(const SndCommand *command)
{
    Payload payload;
    std::memcpy(&payload, command->payload, sizeof(payload));
    return payload;
}

// The two-word payloads: entity and alias of a stop on an entity, playback and value of a setter.
struct EntAlias {
    uint32_t entHandle;
    uint32_t aliasId;
};
struct PlaybackValue {
    int32_t playback;
    float value;
};

} // namespace

std::vector<CScrQueuedSound> CScrTest_QueuedSounds()
{
    std::vector<CScrQueuedSound> out;
    const SndQueues &q = g_snd.queues;
    // With tail at the last slot, the mask brings the next index back to 0, and the walk stops
    // once it meets head.
    for (uint32_t i = q.command_q_tail; i != q.command_q_head; i = (i + 1) & (SND_COMMAND_RING - 1)) {
        const SndCommand *command = q.command_q[i].load();
        CScrQueuedSound sound{};
        sound.type = command->type;
        switch (command->type) {
        case SND_COMMAND_PLAY: {
            const SndPlayCommand play = PayloadOf<SndPlayCommand>(command);
            sound.alias = AliasName(play.aliasId);
            sound.entHandle = play.entHandle;
            sound.fade = play.fadeTime;
            std::memcpy(sound.position, play.position, sizeof(sound.position));
            // A play without a playback object is recorded as -1, while types that carry no
            // playback at all keep the zero from initialisation.
            sound.playback = play.playback ? play.playback->id : -1;
            break;
        }
        case SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT: {
            const EntAlias stop = PayloadOf<EntAlias>(command);
            sound.alias = AliasName(stop.aliasId);
            sound.entHandle = stop.entHandle;
            break;
        }
        case SND_COMMAND_STOP_PLAYBACK:
            sound.playback = PayloadOf<int32_t>(command);
            break;
        case SND_COMMAND_SET_PLAYBACK_ATTENUATION:
        case SND_COMMAND_SET_PLAYBACK_ATTENUATION_RATE:
        case SND_COMMAND_SET_PLAYBACK_PITCH:
        case SND_COMMAND_SET_PLAYBACK_PITCH_RATE: {
            const PlaybackValue set = PayloadOf<PlaybackValue>(command);
            sound.playback = set.playback;
            sound.value = set.value;
            break;
        }
        default:
            // Skips the push below for commands of other kinds.
            continue;
        }
        out.push_back(sound);
    }
    return out;
}

std::vector<CScrQueuedSound> CScrTest_QueuedSounds(uint32_t type)
{
    std::vector<CScrQueuedSound> out;
    for (const CScrQueuedSound &sound : CScrTest_QueuedSounds()) {
        if (sound.type == type)
            out.push_back(sound);
    }
    return out;
}
