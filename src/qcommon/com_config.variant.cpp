// The configuration lines only one executable writes.
#include "qcommon/com_config.h"

#if VRN_BUILD_LATER
#include "additions/cl_axis_bindings.h"
#endif

void Com_WriteConfiguration()
{
#if VRN_BUILD_LATER
    Com_WriteConfigIfArchiveModified("config_mp.cfg");
#endif
}

void Com_WriteConfigAxisBindings(fileHandle_t file)
{
#if VRN_BUILD_LATER
    CL_WriteAxisBindings(0, file);
#else
    (void)file;
#endif
}
