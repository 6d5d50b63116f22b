#pragma once
// What the gamer profile asks of the renderer: its gamma. The dedicated server draws nothing, so
// the value is only kept (0.9 until set).
void R_SetGamma(float gamma);
float R_GetGamma();
