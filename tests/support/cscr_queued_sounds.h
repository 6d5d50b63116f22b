#pragma once
// The sounds the client game handed on, read back from the sound ring: the commands waiting there
// (sound must be running, see SoundRunningScope; no worker takes them off).
#include <cstdint>
#include <string>
#include <vector>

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
std::vector<CScrQueuedSound> CScrTest_QueuedSounds();
// The queued commands of one type.
std::vector<CScrQueuedSound> CScrTest_QueuedSounds(uint32_t type);
