#include "live/live_services_assets.h"

#include "universal/assertive.h"

static const uint8_t *s_ffotdData;
static int s_ffotdSize;

bool LiveStorage_DoWeHaveFFOTD()
{
    return s_ffotdData != nullptr;
}

const uint8_t *LiveStorage_GetFFOTDData()
{
    ASSERT(LiveStorage_DoWeHaveFFOTD());
    return s_ffotdData;
}

int LiveStorage_GetFFOTDSize()
{
    ASSERT(LiveStorage_DoWeHaveFFOTD());
    return s_ffotdSize;
}

void LiveStorage_SetFFOTD(const uint8_t *data, int size)
{
    s_ffotdData = data;
    s_ffotdSize = data ? size : 0;
}
