/*
 * Feeds the VRNTV menu file to its parser, and keeps one replaceable copy of the population data.
 * An empty copy means not ready.
 */
#include "ddl/livestorage_online.h"

#include <vector>

#include "qcommon/files.h"
#include "ui/ui_vrntv.h"

void LiveStorage_ReadOnlineData()
{
    void *buffer = nullptr;
    const int size = FS_ReadFile(LIVESTORAGE_VRNTV_FILE, &buffer);
    if (size < 0 || !buffer)
        return;
    VRNTV_ParseMenus(static_cast<const char *>(buffer));
    FS_FreeFile(buffer);
}

static std::vector<uint8_t> s_populationData;

bool LiveStorage_IsPopulationDataReady()
{
    return !s_populationData.empty();
}

// The pointer holds until the next LiveStorage_SetPopulationData, which may move or clear the
// storage. The size is written even when the result is null.
const uint8_t *LiveStorage_GetPopulationData(int *size)
{
    *size = static_cast<int>(s_populationData.size());
    return s_populationData.empty() ? nullptr : s_populationData.data();
}

void LiveStorage_SetPopulationData(const uint8_t *data, int size)
{
    if (data && size > 0)
        s_populationData.assign(data, data + size);
    else
        s_populationData.clear();
}
