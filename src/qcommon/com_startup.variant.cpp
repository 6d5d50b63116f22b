// The start-up of the systems only one executable carries.
#include "qcommon/com_startup.h"

#if VRN_BUILD_PC
#include "vcs/vcs_hooks.h"
#endif
#if VRN_BUILD_LATER
#include "universal/blackbox_profilelog.h"
#endif

void Com_InitBuildVariantSystems()
{
#if VRN_BUILD_PC
    VCS_Init();
#endif
}

void Com_InitBuildVariantTelemetry()
{
#if VRN_BUILD_LATER
    Blackbox_ProfileLogEnable(true);
#endif
}
