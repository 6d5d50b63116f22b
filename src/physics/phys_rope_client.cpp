/*
 * Each stage of the client frame tests the renderer's state again at its own call and silently
 * does nothing when the test fails, so callers need no check.
 */
#include "physics/phys_rope_client.h"

#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_rope_render.h"
#include "physics/phys_rope.h"

bool Rope_ClientFrameRuns()
{
    return rg.registered && rg.inFrame && rgp.world;
}

void Rope_BeginClientFrame()
{
    if (Rope_ClientFrameRuns())
        R_ResetRopes();
}

void Rope_UpdateClient(int localClientNum, int time)
{
    if (Rope_ClientFrameRuns())
        Rope_Update(localClientNum, time);
}

void Rope_RenderClient(int localClientNum)
{
    if (Rope_ClientFrameRuns())
        Rope_Render(localClientNum);
}
