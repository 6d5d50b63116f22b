#pragma once
// What the client scripts ask of the demo player before it answers it.

// What the free camera of a playing film does: 0 roams (the movie camera), 1 edits, 2 flies the
// dolly track. The demo player does not expose it yet: its free camera starts roaming.
int Demo_GetFreeCameraMode();
