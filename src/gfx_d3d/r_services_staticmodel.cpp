#include "gfx_d3d/r_services_staticmodel.h"

#include "universal/q_shared.h"

void R_GetStaticModelName(char *out, int size, const char *modelName, int smid)
{
    (void)smid;
    // The copy is bounded by size; smid does not affect it.
    I_strlcpy(out, modelName, size);
}
