#pragma once
// What the common restart and the UI zone reset ask of the renderer before it exists.

// Releases the extra camera's targets and heap.
void R_ShutdownExtraCam();
// Releases the UI-in-texture renderer.
void R_Ui3dShutdown();
