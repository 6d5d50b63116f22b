#include "clientscript/scr_services_startup.h"


void Scr_Settings(int inst, bool developerScript)
{
    // No script is compiled or run yet, so there are no developer comments to keep.
}
