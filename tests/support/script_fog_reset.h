#pragma once
// Every client's script fog records and fog variable back to zero, and the server's renderer
// float with them, as in a fresh process.
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_script_fog.h"

inline void ScriptFogTest_Reset()
{
    R_DpvsSetDefaultFarDist(0.0f);
    for (GfxClientFog &client : rg.clientFogs)
        client = GfxClientFog{};
}
