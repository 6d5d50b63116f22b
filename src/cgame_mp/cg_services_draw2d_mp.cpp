/*
 * Both stages only pass their own name to CG_NoteScreen2DStage, ignoring the client.
 */
#include "cgame_mp/cg_services_draw2d_mp.h"

#include "cgame_mp/cg_draw2d_mp.h"

void CG_DrawDemoCamera2D(int)
{
    CG_NoteScreen2DStage("CG_DrawDemoCamera2D");
}

void FX_Draw2DDebug(int)
{
    CG_NoteScreen2DStage("FX_Draw2DDebug");
}
