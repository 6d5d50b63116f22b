#pragma once
// What the thread layer, the error path and the game scripts ask of the renderer: no render
// thread and no cinematic run in the dedicated server.

void R_Cinematic_Update();
// Whether a cinematic (movie) plays now.
bool R_Cinematic_IsPlaying();
