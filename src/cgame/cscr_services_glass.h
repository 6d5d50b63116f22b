#pragma once
// What the client's breakable glass asks of the client scripts.

// Runs the client scripts' glass smash callback with the origin and direction when it is loaded
// and the client scripts run.
void CScr_GlassSmashCallback(const float origin[3], const float direction[3]);
