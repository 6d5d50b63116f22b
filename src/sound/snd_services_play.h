#pragma once
// What the client's breakable glass asks of the sound system: one-shot sounds at a point.

// Plays a sound alias at a world point for a local client; a dedicated server plays nothing.
void SND_PlayAliasAt(int localClientNum, const char *alias, const float origin[3]);
