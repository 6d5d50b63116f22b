// Whether this executable carries the online check of player-typed text: only the build
// without the Steam game server does.
#include "additions/cl_profanity.h"

bool CL_ProfanityCheckInBuild()
{
#if VRN_BUILD_LATER
    return true;
#else
    return false;
#endif
}
