#include "cgame_mp/cg_services_draw2d_mp.h"

#include "cgame_mp/cg_draw2d_mp.h"

void CG_DrawFullScreenOverlays(int, int pass)
{
    CG_NoteScreen2DStage(pass == 0 ? "CG_DrawFullScreenOverlays 0" : "CG_DrawFullScreenOverlays 1");
}

void CG_DrawDamageFlash(int)
{
    CG_NoteScreen2DStage("CG_DrawDamageFlash");
}

void CG_DrawDamageDirectionIndicators(int)
{
    CG_NoteScreen2DStage("CG_DrawDamageDirectionIndicators");
}

void CG_DrawGrenadeIndicators(int)
{
    CG_NoteScreen2DStage("CG_DrawGrenadeIndicators");
}

void CG_UpdateScreenBlur(int)
{
    CG_NoteScreen2DStage("CG_UpdateScreenBlur");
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
