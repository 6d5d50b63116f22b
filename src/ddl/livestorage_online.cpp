#include "ddl/livestorage_online.h"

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
