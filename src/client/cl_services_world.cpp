/*
 * Counts fix-up calls since the last reset; name, position and distance are discarded.
 */
#include "client/cl_services_world.h"

static int s_fixupCount;

void R_SetStaticModelFixup(const char *, const float *, float)
{
    ++s_fixupCount;
}

void R_ResetStaticModelFixups()
{
    s_fixupCount = 0;
}

int R_GetStaticModelFixupCountForTest()
{
    return s_fixupCount;
}
