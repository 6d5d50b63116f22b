#pragma once
// What the client script builtins handed on, read back from the systems that took it: the effects
// alive in local client 0's effect system, and the sound commands waiting in the sound ring (sound
// must be running, see SoundRunningScope; no worker takes them off).
#include <cstdint>
#include <string>
#include <vector>

#include "EffectsCore/fx_effectdef.h"
#include "EffectsCore/fx_system.h"

struct CScrLiveEffect {
    const FxEffectDef *def;
    float origin[3]; // where it spawned
    int msecBegin;
    // The entity a bolted effect follows with its bone; -1 for a free effect.
    int boltEntity;
    int boltBone;
    FxUniqueHandle handle;
};
// The live effects of one definition (null: of any), oldest first, with those spawned since the
// last update.
std::vector<CScrLiveEffect> CScrPlayed_Effects(const FxEffectDef *def = nullptr);

struct CScrQueuedSound {
    uint32_t type;      // SND_COMMAND_PLAY, SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT, SND_COMMAND_STOP_PLAYBACK or a playback setter
    std::string alias;  // plays and stops on an entity
    uint32_t entHandle; // plays and stops on an entity
    int32_t fade;       // plays
    float position[3];  // plays
    int32_t playback;   // stops and settings of a playback
    float value;        // settings of a playback
};
// The sound commands of those kinds in the ring, oldest first.
std::vector<CScrQueuedSound> CScrPlayed_Sounds();
// The queued commands of one type.
std::vector<CScrQueuedSound> CScrPlayed_Sounds(uint32_t type);
