#pragma once
// Stand-ins for the 2-D pass's stages whose owners have not landed: the demo camera and the effects
// debug text. Each reports its stage to the pass's test observer and draws nothing.

void CG_DrawDemoCamera2D(int localClientNum);
void FX_Draw2DDebug(int localClientNum);
