#pragma once
// What the client's breakable glass and dynamic entities ask of the sound system: one-shot
// sounds at a point, by alias name or by the alias id a map's entity keys hash to.

// Plays a sound alias at a world point for a local client; a dedicated server plays nothing.
void SND_PlayAliasAt(int localClientNum, const char *alias, const float origin[3]);
void SND_PlayAliasIdAt(int localClientNum, unsigned int aliasId, const float origin[3]);
