/*
 * Keeps named peak values in a fixed table. Registration finds or appends a name under a critical
 * section and returns its index, which callers then pass with each new value.
 */
#include "universal/com_services_files.h"

#include <cstring>

#include "win32/win_critsect.h"

namespace {
struct HighWater {
    const char *name;
    uint32_t peak;
};
} // namespace

static HighWater s_highWater[128];
static int s_highWaterCount;

int Blackbox_RegisterHighWater(const char *name)
{
    Sys_EnterCriticalSection(CRITSECT_BLACKBOX);
    int index = -1;
    for (int i = 0; i < s_highWaterCount; ++i) {
        if (!strcmp(s_highWater[i].name, name)) {
            index = i;
            break;
        }
    }
    // A full table leaves index at -1, which Blackbox_UpdateHighWater and Blackbox_ResetHighWater
    // ignore.
    if (index < 0 && s_highWaterCount < (int)(sizeof(s_highWater) / sizeof(s_highWater[0]))) {
        index = s_highWaterCount++;
        // The pointer is stored, not the text, so the name must outlive the table's use.
        s_highWater[index].name = name;
        s_highWater[index].peak = 0;
    }
    Sys_LeaveCriticalSection(CRITSECT_BLACKBOX);
    return index;
}

void Blackbox_UpdateHighWater(int index, uint32_t value)
{
    if (index < 0 || index >= s_highWaterCount)
        return;
    if (value > s_highWater[index].peak)
        s_highWater[index].peak = value;
}

void Blackbox_ResetHighWater(const char *name)
{
    const int index = Blackbox_RegisterHighWater(name);
    if (index >= 0)
        s_highWater[index].peak = 0;
}

void Blackbox_ResetAllHighWater()
{
    for (int i = 0; i < s_highWaterCount; ++i)
        s_highWater[i].peak = 0;
}
