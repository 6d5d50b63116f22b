/*
 * Brings the asset database to a known empty state around each test and gives tests ways to put
 * zones and assets into it. The base fixture resets the registry and the global zone tables. One
 * derived fixture feeds a single file straight to the loader on the calling thread; another writes
 * files into a temporary zone folder for the zone manager to find. Derived fixtures set up after
 * the base and tear down before it, so the registry and zone tables still stand while they clean
 * up.
 */
#include "database/db_test_support.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "database/db_file_load.h"
#include "database/db_zones.h"
#include "qcommon/com_keyvaluepairs.h"
#include "support/asset_registry_reset.h"
#include "support/child_process.h"
#include "support/fastfile_writer.h"
#include "support/keyvaluepairs_reset.h"
#include "support/temp_paths.h"
#include "universal/com_stream.h"

#include "universal/memtrack.h"
#include "universal/physicalmemory.h"

static const char kZoneAllocName[] = "db_test_zone";

void DatabaseTest::SetUp()
{
    EngineTest::SetUp();
    EngineEnv_InitCore();
    // The pool belongs to the process, so a later test in the same process goes on with the buffer
    // that is already there.
    if (!g_physicalMemory.buf)
        PMem_Init();
    AssetRegistryTest_Reset();
    memset(g_zoneNames, 0, sizeof(g_zoneNames));
    memset(g_zones, 0, sizeof(g_zones));
    g_zoneCount = 0;
    g_zoneIndex = 0;
    g_loadingZoneCount = 0;
}

void DatabaseTest::TearDown()
{
    g_loadingZoneCount = 0;
    // A batch a test left unlinked is linked, so that the next test starts synced.
    g_zoneCount = 0;
    DB_SyncXAssets();
    // The next test starts with an empty registry without unloading this test's zones; their
    // assets point into memory freed below, and their script strings are released.
    AssetRegistryTest_Reset();
    KeyValuePairsTest_Reset();
    // Nor does it leave the zones it marked loaded: a later test would see them as the process's.
    memset(g_zoneNames, 0, sizeof(g_zoneNames));
    memset(g_zones, 0, sizeof(g_zones));
    g_zoneIndex = 0;
    // The allocation must be ended before it is freed, under the name it was opened with. The flag
    // needs no reset, since gtest builds a new fixture object for each test.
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

// Fills in the slot's name, flags and state only: no memory is set up and g_zoneCount stays as it
// was. An overlong name is cut by snprintf and stays terminated.
void DatabaseTest::SetZone(int index, const char *name, int flags)
{
    snprintf(g_zoneNames[index].name, sizeof(g_zoneNames[index].name), "%s", name);
    g_zoneNames[index].flags = flags;
    g_zoneNames[index].state = XZONE_LOADED;
}

void DatabaseTest::BeginBatch()
{
    const XZoneInfo info = {"db_test_batch_without_file", 0x8000, 0};
    DB_LoadXZone(&info, 1);
}

XAssetHeader DatabaseTest::Add(XAssetType type, void *record)
{
    XAssetHeader header;
    header.data = record;
    DB_AddXAsset(type, &header);
    return header;
}

alignas(16) static uint8_t s_ring[DB_RING_SIZE];

void FastFileTest::SetUp()
{
    DatabaseTest::SetUp();
    Stream_Init();
    OpenZoneMemory();
    // The process id keeps test processes that run side by side out of each other's folder.
    m_dir = std::filesystem::temp_directory_path() / ("vrn_db_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir);
    // Name and flags match what LoadFile passes to DB_LoadXFile.
    SetZone(1, "testzone", 0x8000);
    g_zoneIndex = 1;
}

void FastFileTest::TearDown()
{
    // With an error_code a filesystem error does not throw, so the base teardown still runs.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    TempPaths_Forget(m_dir.string());
    DatabaseTest::TearDown();
}

std::string FastFileTest::LoadFile(const std::vector<uint8_t> &file)
{
    const std::string path = (m_dir / "testzone.ff").string();
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    const int f = DB_OpenFastFile(path.c_str());
    EXPECT_NE(f, -1);
    g_loadingZoneCount = 1;
    return RaisedError([&] { DB_LoadXFile("testzone", f, &m_mem, nullptr, s_ring, 0, 0x8000, 0); });
}

std::string FastFileTest::LoadZone(const std::vector<uint8_t> &zoneStream)
{
    FastFileWriter writer;
    return LoadFile(writer.Write(zoneStream));
}

std::string DatabaseTest::RawFileText(const char *name)
{
    const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, name, false, 0);
    if (!header.rawfile)
        return "<missing>";
    // The length comes from the record, so a zero byte inside the text does not cut it short.
    return std::string(header.rawfile->buffer, static_cast<size_t>(header.rawfile->len));
}

void ZoneFolderTest::SetUp()
{
    DatabaseTest::SetUp();
    Stream_Init();
    m_dir = std::filesystem::temp_directory_path() / ("vrn_zones_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_dir / "zone" / "english");
    std::filesystem::create_directories(m_dir / "zone" / "dedicated");
    TempPaths_Add(m_dir.string());
    m_exeDirectory.emplace(m_dir.string());
}

void ZoneFolderTest::TearDown()
{
    // The unload has to come before the base teardown, which wipes the zone tables.
    DB_UnloadAllZones();
    m_exeDirectory.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    DatabaseTest::TearDown();
}

void ZoneFolderTest::WriteZone(const std::string &name, const std::vector<ZoneAsset> &assets,
                               const std::vector<std::string> &depends, const char *folder)
{
    WriteZoneStream(name, ZoneStream_Build({}, depends, assets), folder);
}

void ZoneFolderTest::WriteSizedZone(const std::string &name, uint32_t virtualSize, uint32_t physicalSize)
{
    std::vector<uint8_t> stream = ZoneStream_Build({}, {}, {ZoneAsset_RawFile(name + ".txt", name)});
    uint32_t needed;
    // Block sizes start at byte 8 of the stream, four bytes each, so block n is at 8 + 4 * n. A
    // virtual size may only be raised above what the stream needs; the physical size is
    // overwritten even when it is 0.
    memcpy(&needed, &stream[8 + 4 * XFILE_BLOCK_VIRTUAL], 4);
    if (virtualSize) {
        EXPECT_GE(virtualSize, needed);
        memcpy(&stream[8 + 4 * XFILE_BLOCK_VIRTUAL], &virtualSize, 4);
    }
    memcpy(&stream[8 + 4 * XFILE_BLOCK_PHYSICAL], &physicalSize, 4);
    WriteZoneStream(name, stream);
}

void ZoneFolderTest::WriteZoneStream(const std::string &name, const std::vector<uint8_t> &stream, const char *folder)
{
    FastFileWriter writer;
    const std::vector<uint8_t> file = writer.Write(stream);
    std::ofstream((m_dir / "zone" / folder / (name + ".ff")).string(), std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
}

void ZoneFolderTest::RunWithDatabaseThread(const std::function<void()> &body)
{
    InChild([&] {
        DB_InitReadEvents();
        DB_InitThread();
        body();
    });
}
