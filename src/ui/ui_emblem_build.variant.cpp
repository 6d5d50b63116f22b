// Only the build with the Steam game server carries the opacity command of the emblem editor.
#include "ui/ui_emblem_editor.h"

bool UI_EmblemHasOpacityCommand()
{
#if VRN_BUILD_LATER
    return false;
#else
    return true;
#endif
}
