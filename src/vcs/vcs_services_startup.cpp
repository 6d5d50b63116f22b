#include "vcs/vcs_services_startup.h"

void VCS_Init()
{
    // The emulator's commands and window state come with the emulator itself.
}
