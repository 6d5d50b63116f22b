/*
 * Counts scene submissions in a file-local total; the scene itself is not read.
 */
#include "client/cl_services_render.h"

namespace {

int s_addedScenes;

} // namespace

void R_AddScene(const refdef_t *)
{
    ++s_addedScenes;
}

int R_GetAddedSceneCountForTest()
{
    return s_addedScenes;
}
