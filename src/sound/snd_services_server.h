#pragma once
// What the game's sound events ask of the sound system before it is built: the alias id a sound
// alias record holds. No sound alias is loaded in a dedicated server.

struct SndAlias;

// The alias id of the record; 0 for none.
int SND_GetAliasId(const SndAlias *alias);
