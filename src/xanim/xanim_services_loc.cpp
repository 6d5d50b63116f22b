/*
 * Counts releases in one static array indexed by file-data kind; a kind outside 0..7 reads as 0.
 */
#include "xanim/xanim_services_loc.h"

#include "universal/assertive.h"

static int s_releaseCounts[8];

void XAnimFreeDebugParts(void *parts)
{
    ASSERT(parts);
    ++s_releaseCounts[2];
}

void XAnimFree(void *parts)
{
    ASSERT(parts);
    ++s_releaseCounts[7];
}

int XAnim_LooseReleaseCount(int kind)
{
    return kind >= 0 && kind < 8 ? s_releaseCounts[kind] : 0;
}
