#include "gfx_d3d/r_services_config.h"

void R_ShutdownExtraCam()
{
    // The dedicated server's null device holds no UI camera state.
}

void R_Ui3dShutdown()
{
    // The dedicated server's null device holds no UI-in-texture targets.
}
