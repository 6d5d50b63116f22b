#include "gfx_d3d/rb_services_sun.h"

#include <cstdio>

#include "qcommon/com_print.h"
#include "qcommon/files.h"

void RB_RegisterSunDvars()
{
    // The back end that draws the sun registers its sprite and flare dvars with it.
}

void R_LoadSunFile(const char *name, GfxSunFlare *sun)
{
    (void)sun;
    char path[96];
    std::snprintf(path, sizeof(path), "sun/%s.sun", name);
    void *buffer = nullptr;
    if (FS_ReadFile(path, &buffer) < 0 || !buffer) {
        Com_Printf(CON_CHANNEL_GFX, "WARNING: couldn't load sun file '%s'\n", path);
        return;
    }
    // The settings table that fills the record comes with the back end that draws the sun.
    FS_FreeFile(buffer);
}
