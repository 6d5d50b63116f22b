// A compiled script that comes in a fast file, loaded as the program loads it: the fast file is
// read into zone memory, the load cycle finds the script asset by name, links it, and the game
// runs its function by handle on the server instance, where its waits and notifies work.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clientscript/scr_linker.h"
#include "clientscript/scr_load_test_support.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_threads.h"
#include "database/db_file_load.h"
#include "database/db_zones.h"
#include "support/fastfile_writer.h"
#include "universal/com_stream.h"
#include "universal/memtrack.h"
#include "universal/physicalmemory.h"

namespace {

const char kZoneMemory[] = "scr_fastfile_test_zone";
alignas(16) uint8_t s_ring[DB_RING_SIZE];

class ScriptFastFile : public ScriptLoadTest {
protected:
    void SetUp() override
    {
        ScriptLoadTest::SetUp();
        if (!g_physicalMemory.buf)
            PMem_Init();
        Stream_Init();
        PMem_BeginAlloc(kZoneMemory, PHYS_ALLOC_LOW, TRACK_FASTFILE);
        m_path = (std::filesystem::temp_directory_path() / ("vrn_scrff_" + std::to_string(getpid()) + ".ff")).string();
    }
    void TearDown() override
    {
        ScriptLoadTest::TearDown();
        g_loadingZoneCount = 0;
        DB_SyncXAssets();
        PMem_EndAlloc(kZoneMemory, PHYS_ALLOC_LOW);
        PMem_Free(kZoneMemory);
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // Writes a fast file holding the assets and loads it as zone slot 1.
    void LoadFastFile(const std::vector<ZoneAsset> &assets)
    {
        FastFileWriter writer;
        const std::vector<uint8_t> file = writer.Write(ZoneStream_Build({}, {}, assets));
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
        const int f = DB_OpenFastFile(m_path.c_str());
        ASSERT_NE(f, -1);
        g_loadingZoneCount = 1;
        ASSERT_EQ(RaisedError([&] { DB_LoadXFile("scripttest", f, &m_mem, nullptr, s_ring, 0, 0x8000, 0); }), "");
    }

    std::string m_path;
    XZoneMemory m_mem = {};
};

TEST_F(ScriptFastFile, AScriptFromAFastFileRunsByHandleWithWaitsAndNotifies)
{
    GscObjWriter w("maps/mp/gametypes/e2e.gsc");
    ScrAssembler &a = w.Code();
    // main(): level waittill("go"); level.state = 1; wait 0.05; level.state = 2; level notify("done");
    w.Export("main");
    a.Op(OP_CheckParams);
    w.PushString("go");
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTill);
    a.Op(OP_ClearParams);
    SetLevelField(w, "state", 1);
    a.PushFloat(0.05f);
    a.Op(OP_Wait);
    SetLevelField(w, "state", 2);
    a.Op(OP_PushArgsMarker);
    w.PushString("done");
    a.Op(OP_PushLevel);
    a.Op(OP_Notify);
    a.Op(OP_End);
    // watcher(): level waittill("done"); level.watched = 1;
    w.Export("watcher");
    a.Op(OP_CheckParams);
    w.PushString("done");
    a.Op(OP_PushLevel);
    a.Op(OP_WaitTill);
    a.Op(OP_ClearParams);
    SetLevelField(w, "watched", 1);
    a.Op(OP_End);
    LoadFastFile({ZoneAsset_ScriptParseTree("maps/mp/gametypes/e2e.gsc", w.Build())});

    ASSERT_EQ(LoadAll({"maps/mp/gametypes/e2e"}), "");
    ASSERT_EQ(gObjFileInfoCount[kServer], 1);
    const char *main = Scr_GetFunctionHandle(kServer, "maps/mp/gametypes/e2e", "main", nullptr, true);
    const char *watcher = Scr_GetFunctionHandle(kServer, "maps/mp/gametypes/e2e", "watcher", nullptr, true);
    ASSERT_NE(main, Scr_GetDefaultStub(kServer));
    Scr_FreeThread(kServer, Scr_ExecThread(kServer, main, 0));
    Scr_FreeThread(kServer, Scr_ExecThread(kServer, watcher, 0));
    Frame();
    EXPECT_EQ(LevelField("state").type, VAR_UNDEFINED);

    const unsigned int go = SL_GetString("go", 0);
    Scr_NotifyLevel(go);
    SL_RemoveRefToString(go);
    // The woken thread resumes with the frame's threads, then waits one tick.
    Frame();
    EXPECT_EQ(LevelField("state").u.intValue, 1);
    EXPECT_EQ(LevelField("watched").type, VAR_UNDEFINED);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(LevelField("state").u.intValue, 2);
    EXPECT_EQ(LevelField("watched").u.intValue, 1);
}

} // namespace
