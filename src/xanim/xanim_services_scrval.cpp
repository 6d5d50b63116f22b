#include "xanim/xanim_services_scrval.h"

// No animation list exists before the animation system loads one.
const char *XAnimGetAnimName(const XAnim_s *, unsigned int)
{
    return "";
}

const char *XAnimGetAnimDebugName(const XAnim_s *, unsigned int)
{
    return "";
}
