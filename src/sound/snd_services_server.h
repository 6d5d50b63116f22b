#pragma once
// What the game's sound events and the weapon sounds ask of the sound system: the alias id a
// sound alias record holds, the id of an alias name, and what the registered banks hold. No
// bank is registered while sound does not run, as in a dedicated server.
#include <cstdint>

struct SndAlias;

// The alias id of the record; 0 for none.
int SND_GetAliasId(const SndAlias *alias);
// The alias id of a name: its sound-name hash, whether or not the alias is loaded.
uint32_t SND_GetAliasId(const char *name);
// Whether a registered bank holds the alias with a variant (never while sound does not run).
bool SND_AliasExists(const char *name);
// The alias's longest playback time in ms; -1 for an alias no bank holds.
int SND_GetPlaybackTime(const char *name);
