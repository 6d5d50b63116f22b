// The configuration lines only one executable writes.
#include "qcommon/com_config.h"

#include "client/con_channels.h"
#include "qcommon/dvar_cmds.h"

#if VRN_BUILD_LATER
#include "additions/cl_axis_bindings.h"
#endif

void Com_WriteConfiguration()
{
#if VRN_BUILD_LATER
    Com_WriteConfigIfArchiveModified("config_mp.cfg");
#endif
}

void Com_WriteConfigBody(fileHandle_t file)
{
#if VRN_BUILD_LATER
    // The axis bindings restore first; the console channels come before the archived dvars.
    CL_WriteAxisBindings(0, file);
    Con_WriteFilterConfig(file);
    Dvar_WriteVariables(file);
#else
    Dvar_WriteVariables(file);
    Con_WriteFilterConfig(file);
#endif
}
