#pragma once
// What the game's sound events and the weapon sounds ask of the sound system before it is built:
// the alias id a sound alias record holds, and the id of an alias name. No sound alias is loaded
// in a dedicated server.
#include <cstdint>

struct SndAlias;

// The alias id of the record; 0 for none.
int SND_GetAliasId(const SndAlias *alias);
// The alias id of a name: its sound-name hash, whether or not the alias is loaded.
uint32_t SND_GetAliasId(const char *name);
// Whether a loaded bank holds the alias with a variant: never, the sound system does not start.
bool SND_AliasExists(const char *name);
// The alias's playback time in ms; -1 for an alias no loaded bank holds.
int SND_GetPlaybackTime(const char *name);
