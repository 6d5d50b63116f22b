#pragma once
// The logo sequence of the "logo" command: two pictures that fade in, stay and fade out over the
// whole display while local client 0 is in the logo state, then the client is disconnected.

// "logo <image name> <fadein seconds> <full duration seconds> <fadeout seconds>"
void CL_PlayLogo_f();
// One refresh of the sequence (the 2-D pass of the logo state).
void CL_DrawLogo(int localClientNum);
