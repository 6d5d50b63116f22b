#include "gfx_d3d/r_services_config.h"

#include "gfx_d3d/r_extracam.h"

void R_ShutdownExtraCam()
{
    R_ExtraCamShutdown();
}

void R_Ui3dShutdown()
{
    // The dedicated server's null device holds no UI-in-texture targets.
}
