#include "database/db_test_support.h"

#include <cstring>

#include "universal/memtrack.h"
#include "universal/physicalmemory.h"
#include "win32/win_critsect.h"

static const char kZoneAllocName[] = "db_test_zone";

void DatabaseTest::SetUp()
{
    EngineTest::SetUp();
    EngineEnv_InitCore();
    if (!g_physicalMemory.buf)
        PMem_Init();
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    DB_InitRegistry();
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    memset(g_zoneNames, 0, sizeof(g_zoneNames));
    g_zoneIndex = 0;
    g_loadingZoneCount = 0;
}

void DatabaseTest::TearDown()
{
    g_loadingZoneCount = 0;
    if (m_zoneMemoryOpen) {
        PMem_EndAlloc(kZoneAllocName, PHYS_ALLOC_LOW);
        PMem_Free(kZoneAllocName);
    }
    EngineTest::TearDown();
}

void DatabaseTest::OpenZoneMemory()
{
    PMem_BeginAlloc(kZoneAllocName, PHYS_ALLOC_LOW, TRACK_FASTFILE);
    m_zoneMemoryOpen = true;
}

void DatabaseTest::SetZone(int index, const char *name, int flags)
{
    snprintf(g_zoneNames[index].name, sizeof(g_zoneNames[index].name), "%s", name);
    g_zoneNames[index].flags = flags;
    g_zoneNames[index].state = XZONE_LOADED;
}

XAssetHeader DatabaseTest::Add(XAssetType type, void *record)
{
    XAssetHeader header;
    header.data = record;
    DB_AddXAsset(type, &header);
    return header;
}
