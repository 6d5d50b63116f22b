#pragma once
// What the client's breakable glass asks of the client scripts.

// Pushes the origin and direction and runs the client script's glass smash thread when one is
// defined; a dedicated server loads no client scripts.
void CScr_GlassSmashCallback(const float origin[3], const float direction[3]);
