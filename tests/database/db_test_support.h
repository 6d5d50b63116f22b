#pragma once
// The asset-database test fixture: engine core and script strings up, physical memory ready, an
// empty registry and zone slots that tests fill with names and kinds.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/db_registry.h"
#include "database/db_stream.h"
#include "database/db_zones.h"
#include "qcommon/com_error.h"
#include "support/engine_test_env.h"
#include "support/win_exe_directory.h"
#include "win32/win_critsect.h"

// The record of a registered asset, null when none has the name.
template <class T> T *DbTest_FindRecord(XAssetType type, const char *name)
{
    Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
    XAssetEntry *entry = DB_FindXAssetEntry(type, name);
    Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    return entry ? static_cast<T *>(entry->asset.header.data) : nullptr;
}

class DatabaseTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void SetZone(int index, const char *name, int flags);
    // Queues a batch whose zone has no file: the batch is read at once and waits to be linked,
    // as a batch whose zones a test adds by hand.
    static void BeginBatch();
    // Links a loaded record as the loader would, from the zone g_zoneIndex names.
    static XAssetHeader Add(XAssetType type, void *record);
    // The text of a registered raw file, "<missing>" when there is none.
    static std::string RawFileText(const char *name);
    template <class Fn> static std::string RaisedError(Fn &&fn)
    {
        bool raised = false;
        try {
            fn();
        } catch (const ComErrorUnwind &) {
            raised = true;
        }
        const std::string text = raised ? Com_GetErrorMessage() : "";
        EngineEnv_ClearPendingError();
        return text;
    }
    // Opens a named physical-memory allocation for zone blocks, closed and freed by TearDown.
    void OpenZoneMemory();

private:
    bool m_zoneMemoryOpen = false;
};

// Loads fast files written to a folder of the test's own through DB_LoadXFile, as zone slot 1
// ("testzone", a level zone), on the calling thread.
class FastFileTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // "" when the file loaded, else the error it raised.
    std::string LoadFile(const std::vector<uint8_t> &file);
    // The zone stream written as a fast file and loaded.
    std::string LoadZone(const std::vector<uint8_t> &zoneStream);
    std::filesystem::path m_dir;
    XZoneMemory m_mem = {};
};

inline constexpr char kCorruptZone[] = "\x15" "Fastfile for zone 'testzone' is corrupt or unreadable.";

struct ZoneAsset;

// Writes fast files into a zone folder of the test's own (zone\english and zone\dedicated), the
// executable's folder while the test runs; unloads every zone afterwards.
class ZoneFolderTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteZone(const std::string &name, const std::vector<ZoneAsset> &assets,
                   const std::vector<std::string> &depends = {}, const char *folder = "english");
    // A zone of one raw file (its name and text the zone's name) whose blocks need the given
    // sizes (a virtual size of 0 keeps the size the stream needs).
    void WriteSizedZone(const std::string &name, uint32_t virtualSize, uint32_t physicalSize);
    void WriteZoneStream(const std::string &name, const std::vector<uint8_t> &stream, const char *folder = "english");
    // Runs body in a fresh test process in which the database thread has been started as the
    // engine's start-up starts it (a process starts that thread once). Failures inside end the
    // process with a non-zero status and their text.
    void RunWithDatabaseThread(const std::function<void()> &body);

    std::filesystem::path m_dir;
    std::optional<ExeDirectoryScope> m_exeDirectory;
};
