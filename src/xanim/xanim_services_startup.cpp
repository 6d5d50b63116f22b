#include "xanim/xanim_services_startup.h"

void XAnim_Init()
{
    // No animation tree exists before a map loads, so the free lists are empty.
}

void XAnim_InitStrings()
{
}
