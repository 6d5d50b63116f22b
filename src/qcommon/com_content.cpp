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
