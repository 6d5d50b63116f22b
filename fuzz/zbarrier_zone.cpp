// Zombie barrier types from a zone: the input is a zone stream, wrapped in a fast file and loaded
// as the fast-file targets load one; while its memory lasts, the sample world is loaded as a
// zombies-mode map (on the server thread started once, as the end-to-end game tests start it,
// with the loose map road) holding a "zbarrier_" entity of each barrier type the zone carries (at
// most four). The script load registers the types from their assets, the map start closes their
// boards, and three frames drive every piece through the states at changing rates and think. A
// drop, at the load, the spawn or in a frame, ends the map as the main loop's clean-up does.
#include "fastfile_load.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/g_local.h"
#include "game/g_zbarrier.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/engine_env.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/zbarrier_zone.h"

namespace {

constexpr int kFrames = 3;
constexpr int kMaxBarriers = 4;

FilesTestFileSystem *s_files;
std::filesystem::path s_zoneFile;

void CleanUpPendingError()
{
    if (Com_ErrorIsPending())
        Com_ErrorCleanup();
}

// The zone's barrier type names, as its assets are found again by name.
void AddTypeName(const XAssetEntry *entry, void *names)
{
    auto *list = static_cast<std::vector<std::string> *>(names);
    const char *name = entry->asset.header.zbarrier->name;
    if (list->size() < kMaxBarriers && name && name[0] && std::strlen(name) < 64)
        list->emplace_back(name);
}

std::string BarrierEntities(const std::vector<std::string> &names)
{
    std::string entities;
    float x = -96.0f;
    for (const std::string &name : names) {
        ZBarrierZoneType type;
        type.name = name;
        const float origin[3] = {x, 64.0f, 0.0f};
        entities += ZBarrierZone_Entity(type, origin, "fuzz_barrier");
        x += 48.0f;
    }
    return entities;
}

// Every piece of every barrier into a state of the frame, at a rate of its own.
void DrivePieces(int frame)
{
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || ent->s.eType != ET_ZBARRIER)
            continue;
        for (int piece = 0; piece < G_ZBarrier_PieceCount(ent); ++piece)
            G_ZBarrier_SetPieceState(ent, piece, (frame + piece) % 5, 0.1f + 0.6f * static_cast<float>(piece));
    }
}

void RegisterScripts()
{
    std::vector<GameScriptFile> scripts = GameScriptTree_Files(true);
    scripts.push_back({"common_scripts/default.gsc", GscObjWriter("common_scripts/default.gsc").Build()});
    GameScriptTree_RegisterFiles(scripts, "gamescripts", false);
}

} // namespace

void Fuzz_Init()
{
    EngineEnv_InstallClock(1000000);
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    s_files = new FilesTestFileSystem;
    StartServerWithMapAndFiles(*s_files, SampleMap_Build(), {}, {});
    CleanUpPendingError();
    PMem_Init();
    Stream_Init();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vrn_fuzz_zbarrier_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    s_zoneFile = dir / "fuzzzone.ff";
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    alignas(16) static uint8_t ring[DB_RING_SIZE];
    EngineEnv_SetNow(EngineEnv_Now() + 1000);
    FastFileWriter writer;
    writer.level = 0;
    writer.blockRawSize = 32000;
    const FuzzBytes file = writer.Write(FuzzBytes(input, input + size));
    std::ofstream(s_zoneFile, std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    RunMapCommand("killserver");
    FuzzZone zone;
    const int f = DB_OpenFastFile(s_zoneFile.c_str());
    if (f < 0)
        return;
    XZoneMemory memory = {};
    DB_LoadXFile("fuzzzone", f, &memory, nullptr, ring, 0, 0x8000, 0);
    // The zone's load left a registry of its own: the game's scripts go in beside it.
    RegisterScripts();
    std::vector<std::string> names;
    DB_ForEachXAssetEntry(ASSET_TYPE_ZBARRIER, false, AddTypeName, &names);
    const std::vector<uint8_t> map = SampleMap_Build(BarrierEntities(names));
    s_files->Write(kSampleMapPath, std::string(map.begin(), map.end()));
    if (RunMapCommand("map mp_room").empty() && sv.state == SS_GAME) {
        for (int i = 0; i < kFrames && !Com_ErrorIsPending(); ++i) {
            DrivePieces(i);
            RunServerFrame();
        }
    }
    CleanUpPendingError();
    // The types point into the zone: the game goes before its memory does.
    RunMapCommand("killserver");
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    ZBarrierZoneType still = ZBarrierZone_Type("still", 2);
    still.anims.clear();
    for (ZBarrierZoneBoard &board : still.boards)
        board.openAnim = board.closeAnim = "";
    return {
        ZBarrierZone_Build(ZBarrierZone_FixtureTypes()),
        ZBarrierZone_Build({still}),
        ZBarrierZone_Build({ZBarrierZone_Type("six", 6), still}),
    };
}
