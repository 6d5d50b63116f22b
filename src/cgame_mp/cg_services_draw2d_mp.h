#pragma once
// Stand-ins for the 2-D pass's stages whose owners have not landed: the network graphs and the
// developer overlays. Each reports its stage to the pass's test observer and draws nothing.

void CG_DrawLagGraph(int localClientNum);
void CG_DrawEntityCountGraph(int localClientNum);
void CG_DrawBandwidthGraph(int localClientNum);
void CG_DrawKillcamDataGraph(int localClientNum);
void CG_DrawDebugOverlays(int localClientNum);
void CG_DrawDemoCamera2D(int localClientNum);
void CG_DrawGumpLoadFade(int localClientNum);
void FX_Draw2DDebug(int localClientNum);
