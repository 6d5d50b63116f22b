#include "cgame/cg_quickprint.h"

#include <cstdarg>
#include <cstdio>

#include "qcommon/files.h"

static char s_buffer[QUICKPRINT_BUFFER_SIZE];
static int s_used;
static fileHandle_t s_log;

void QuickPrint(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int room = QUICKPRINT_BUFFER_SIZE - s_used;
    const int written = std::vsnprintf(s_buffer + s_used, room, format, args);
    va_end(args);
    if (written > 0)
        s_used += written < room ? written : room - 1;
    if (s_used > QUICKPRINT_FLUSH_AT)
        QuickPrint_Flush();
}

void QuickPrint_Flush()
{
    if (!s_log)
        s_log = FS_FOpenFileWriteCurrentThread("quickprint.log", fs_gamedir);
    if (s_log && s_used) {
        FS_Write(s_buffer, s_used, s_log);
        FS_Flush(s_log);
    }
    s_used = 0;
}

void QuickPrint_Shutdown()
{
    if (s_used)
        QuickPrint_Flush();
    if (s_log)
        FS_FCloseFile(s_log);
    s_log = 0;
    s_used = 0;
}
