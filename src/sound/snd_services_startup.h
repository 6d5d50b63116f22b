#pragma once
// What the start-up asks of the sound system; the dedicated server never starts sound.

void SND_InitGlobals();
