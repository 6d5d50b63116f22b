#include "cgame_mp/cg_services_draw2d_mp.h"

#include "cgame_mp/cg_draw2d_mp.h"

void CG_DrawLagGraph(int)
{
    CG_NoteScreen2DStage("CG_DrawLagGraph");
}

void CG_DrawEntityCountGraph(int)
{
    CG_NoteScreen2DStage("CG_DrawEntityCountGraph");
}

void CG_DrawBandwidthGraph(int)
{
    CG_NoteScreen2DStage("CG_DrawBandwidthGraph");
}

void CG_DrawKillcamDataGraph(int)
{
    CG_NoteScreen2DStage("CG_DrawKillcamDataGraph");
}

void CG_DrawDebugOverlays(int)
{
    CG_NoteScreen2DStage("CG_DrawDebugOverlays");
}

void CG_DrawDemoCamera2D(int)
{
    CG_NoteScreen2DStage("CG_DrawDemoCamera2D");
}

void CG_DrawGumpLoadFade(int)
{
    CG_NoteScreen2DStage("CG_DrawGumpLoadFade");
}

void FX_Draw2DDebug(int)
{
    CG_NoteScreen2DStage("FX_Draw2DDebug");
}
