/*
 * Answers content queries for a host with no added packs: the pack count is 0 and only map pack 0
 * is available, so the flag word comes out as 1.
 */
#include "qcommon/com_content.h"

int Content_GetPackCount()
{
    return 0;
}

bool Content_IsPackPresent(int)
{
    return false;
}

bool Content_IsPackLoaded(int)
{
    return false;
}

const char *Content_GetPackName(int)
{
    return nullptr;
}

void Content_SetPackLoaded(int, bool)
{
}

bool Content_IsMapPackAvailable(int packIndex)
{
    return packIndex == 0;
}

uint32_t Content_GetAvailableMapPackFlags()
{
    uint32_t flags = 0;
    for (int pack = 0; pack < 10; ++pack)
        flags |= Content_IsMapPackAvailable(pack) ? 1u << pack : 0u;
    return flags;
}
