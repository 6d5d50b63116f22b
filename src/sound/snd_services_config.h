#pragma once
// What quitting asks of the sound system before it exists; a dedicated server starts no sound.

void SND_Shutdown();
