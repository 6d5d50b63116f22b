#include "bgame/bg_animscript.h"

namespace {

// The script file of the parse that runs, null outside one.
const char *s_animScriptFile;

} // namespace

const char *BG_GetAnimScriptFileName()
{
    return s_animScriptFile;
}
