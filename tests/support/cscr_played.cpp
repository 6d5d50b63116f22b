/*
 * Reads back what client script builtins started, without changing it. Effects come from walking
 * the active range of the effect system's handle ring, and sounds from walking the command ring
 * between tail and head and decoding each payload by its command type. Both walks copy into plain
 * records, so the results stay usable after the systems move on, except that an effect's
 * definition is still a pointer.
 */
#include "support/cscr_played.h"

#include <cstring>

#include "EffectsCore/fx_system.h"
#include "sound/snd_core.h"
#include "sound/snd_log.h"
#include "sound/snd_queue.h"

std::vector<CScrLiveEffect> CScrPlayed_Effects(const FxEffectDef *def)
{
    std::vector<CScrLiveEffect> out;
    FxSystem *system = FX_GetSystem(0);
    if (!system || !system->isInitialized)
        return out;
    const FxSystemShared *shared = system->shared;
    // The indices run on without wrapping and only the slot is masked, which needs FX_EFFECT_LIMIT
    // to be a power of two. With a limit of 8, for example, index 9 would read slot 1.
    for (int32_t index = shared->firstActiveEffect.load(); index != shared->firstFreeEffect.load(); ++index) {
        const FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[index & (FX_EFFECT_LIMIT - 1)]);
        if (!effect || !effect->def || (def && effect->def != def))
            continue;
        CScrLiveEffect live{};
        live.def = effect->def;
        std::memcpy(live.origin, effect->frameAtSpawn.origin, sizeof(live.origin));
        live.msecBegin = effect->msecBegin;
        const uint32_t bolt = effect->boltAndSortOrder;
        // The bolt type is a two-bit field. The entity and bone bits are decoded only for the
        // object type, and other effects get -1 for both.
        const bool onObject = ((bolt >> FX_BOLT_TYPE_SHIFT) & 3u) == FX_BOLT_TYPE_DOBJ;
        live.boltEntity = onObject ? static_cast<int>((bolt >> FX_BOLT_DOBJ_SHIFT) & FX_BOLT_DOBJ_MASK) : -1;
        live.boltBone = onObject ? static_cast<int>((bolt >> FX_BOLT_BONE_SHIFT) & FX_BOLT_BONE_MASK) : -1;
        live.handle = effect->uniqueHandle;
        out.push_back(live);
    }
    return out;
}

namespace {

std::string AliasName(uint32_t aliasId)
{
    char name[SND_LOG_NAME_SIZE];
    SND_LookupAliasName(aliasId, name);
    return name;
}

template <class Payload> Payload PayloadOf(const SndCommand *command)
{
    // The payload is raw command storage, so it is copied out bytewise instead of being cast, and
    // Payload must be trivially copyable.
    Payload payload;
    std::memcpy(&payload, command->payload, sizeof(payload));
    return payload;
}

// The two-word payloads: entity and alias of a stop on an entity, playback and value of a setter.
struct EntAlias {
    // Field order and widths here must match the words the command was written with, since
    // PayloadOf copies them blindly.
    uint32_t entHandle;
    uint32_t aliasId;
};
struct PlaybackValue {
    int32_t playback;
    float value;
};

} // namespace

std::vector<CScrQueuedSound> CScrPlayed_Sounds()
{
    std::vector<CScrQueuedSound> out;
    const SndQueues &q = g_snd.queues;
    // Equal tail and head mean an empty ring. The index wraps by masking, so SND_COMMAND_RING must
    // be a power of two.
    for (uint32_t i = q.command_q_tail; i != q.command_q_head; i = (i + 1) & (SND_COMMAND_RING - 1)) {
        const SndCommand *command = q.command_q[i].load();
        // Zeroed first, so fields that a command type does not carry read as 0 or an empty alias.
        CScrQueuedSound sound{};
        sound.type = command->type;
        switch (command->type) {
        case SND_COMMAND_PLAY: {
            const SndPlayCommand play = PayloadOf<SndPlayCommand>(command);
            sound.alias = AliasName(play.aliasId);
            sound.entHandle = play.entHandle;
            sound.fade = play.fadeTime;
            std::memcpy(sound.position, play.position, sizeof(sound.position));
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
            // This continues the for loop, not the switch: the command is left out and the walk
            // moves on.
            continue;
        }
        out.push_back(sound);
    }
    return out;
}

// Filters the decoded list, so a type the switch above does not handle gives an empty result even
// when such commands are queued.
std::vector<CScrQueuedSound> CScrPlayed_Sounds(uint32_t type)
{
    std::vector<CScrQueuedSound> out;
    for (const CScrQueuedSound &sound : CScrPlayed_Sounds()) {
        if (sound.type == type)
            out.push_back(sound);
    }
    return out;
}
