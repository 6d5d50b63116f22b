// End to end on the server thread: a loopback server in the zombies mode on the zombies test map
// with three "zbarrier_" entities (two windows, one carrying the frame model, and a door) whose
// types come from a fixture zone that the database thread loads as a level zone. The script load
// registers the types from the barrier assets in order of first appearance, the map start closes
// every board, and the map's compiled level script tears two of the first window's boards down
// and rebuilds one: each board plays its opening and then its closing animation at its rate, the
// frame's board bone hides while the board is out. A fast restart numbers the kept types again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_file_load.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "game/g_local.h"
#include "game/g_utils.h"
#include "game/g_zbarrier.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "server/sv_game.h"
#include "server/server.h"
#include "server/sv_thread_test_support.h"
#include "support/combat_game_scripts.h"
#include "support/fastfile_writer.h"
#include "support/files_test_support.h"
#include "support/game_script_tree.h"
#include "support/sample_map.h"
#include "support/scr_gscobj_writer.h"
#include "support/win_exe_directory.h"
#include "support/zbarrier_zone.h"
#include "support/zombie_test_map.h"
#include "universal/com_filedata.h"
#include "universal/com_stream.h"
#include "universal/physicalmemory.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"

namespace {

using gsc_fixture::AssignToLevel;
using gsc_fixture::CallBuiltin;
using gsc_fixture::GetEntByName;
using gsc_fixture::PushLevelField;

constexpr char kZoneName[] = "zm_barrier_fixture";
constexpr int kMaxFrames = 120;
const float kWindowA[3] = {-64.0f, 128.0f, 0.0f};
const float kWindowB[3] = {-64.0f, -128.0f, 0.0f};
const float kDoor[3] = {-256.0f, 0.0f, 0.0f};

void Wait(ScrAssembler &a, float seconds)
{
    a.PushFloat(seconds);
    a.Op(OP_Wait);
}

// level.window setzbarrierpiecestate(piece, state[, rate]);
void SetPieceState(GscObjWriter &w, int piece, const char *state, float rate = 0.0f)
{
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    if (rate > 0.0f)
        a.PushFloat(rate);
    w.PushString(state);
    a.PushInt(piece);
    PushLevelField(w, "window");
    w.Import(GSC_IMPORT_METHOD_CALL, "setzbarrierpiecestate", "", rate > 0.0f ? 3 : 2);
    a.Op(OP_Pop);
}

// main():
//   wait 0.1;
//   level.window = getent("window_a", "targetname");
//   level.pieces = level.window getnumzbarrierpieces();
//   level.window setzbarrierpiecestate(0, "opening");
//   level.window setzbarrierpiecestate(1, "opening", 0.5);
//   wait 1.5;
//   level.window setzbarrierpiecestate(0, "closing");
//   wait 1; level.rebuilt = 1;
GameScriptFile LevelScript()
{
    GscObjWriter w(std::string("maps/mp/") + kSampleMapName + ".gsc");
    ScrAssembler &a = w.Code();
    w.Export("main");
    a.Op(OP_CheckParams);
    Wait(a, 0.1f);
    GetEntByName(w, "window_a", "window");
    a.Op(OP_PushCallMarker);
    PushLevelField(w, "window");
    w.Import(GSC_IMPORT_METHOD_CALL, "getnumzbarrierpieces", "", 0);
    AssignToLevel(w, "pieces");
    SetPieceState(w, 0, "opening");
    SetPieceState(w, 1, "opening", 0.5f);
    Wait(a, 1.5f);
    SetPieceState(w, 0, "closing");
    Wait(a, 1.0f);
    a.PushInt(1);
    AssignToLevel(w, "rebuilt");
    a.Op(OP_End);
    return {std::string("maps/mp/") + kSampleMapName + ".gsc", w.Build()};
}

// The fixture zone in a zone folder of the child's own, loaded by the database thread as a level
// zone, as a map's zone brings its barrier types.
void LoadBarrierZone(const std::filesystem::path &dir)
{
    if (!g_physicalMemory.buf)
        PMem_Init();
    Stream_Init();
    DB_InitReadEvents();
    DB_InitThread();
    std::filesystem::create_directories(dir / "zone" / "dedicated");
    const std::vector<uint8_t> file = FastFileWriter().Write(ZBarrierZone_Build(ZBarrierZone_FixtureTypes()));
    std::ofstream(dir / "zone" / "dedicated" / (std::string(kZoneName) + ".ff"), std::ios::binary)
        .write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    WinTest_SetExeDirectory(dir.string());
    const XZoneInfo info = {kZoneName, 0x8000, 0};
    DB_LoadXAssets(&info, 1, false);
    DB_SyncXAssets();
    // The database's first load starts its registry afresh: the scripts the start registered go
    // in again beside the zone's assets.
    std::vector<GameScriptFile> scripts = GameScriptTree_Files(true);
    scripts.push_back({"common_scripts/default.gsc", GscObjWriter("common_scripts/default.gsc").Build()});
    GameScriptTree_RegisterFiles(scripts, "gamescripts", false);
    // The map is read the loose way, whose model and animation lookups ask the hunk's file data:
    // they are handed the zone's own records.
    for (const ZBarrierZoneType &type : ZBarrierZone_FixtureTypes()) {
        for (const ZBarrierZoneAnim &anim : type.anims) {
            XAnimParts *parts = DB_FindXAssetHeader(ASSET_TYPE_XANIMPARTS, anim.name.c_str(), false, 0).parts;
            ASSERT_NE(nullptr, parts) << anim.name;
            // The loose lookup holds references of its own to the names it releases.
            for (int i = 0; i < parts->notifyCount; ++i)
                SL_AddRefToString(parts->notify[i].name);
            Hunk_SetDataForFile(FILE_DATA_KIND_XANIM, anim.name.c_str(), parts, SV_AllocXModelPrecache);
        }
        for (const ZBarrierZoneBoard &board : type.boards) {
            void *model = DB_FindXAssetHeader(ASSET_TYPE_XMODEL, board.model.name.c_str(), false, 0).model;
            ASSERT_NE(nullptr, model) << board.model.name;
            Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, board.model.name.c_str(), model, SV_AllocXModelPrecache);
        }
    }
}

game_entity_t *Barrier(const char *targetname)
{
    const unsigned int name = SL_FindString(targetname);
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (ent->r.inuse && ent->s.eType == ET_ZBARRIER && ent->targetname == name)
            return ent;
    }
    return nullptr;
}

const ZBarrierType *KeptType(const char *name)
{
    return static_cast<const ZBarrierType *>(Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, name));
}

bool BoardBoneHidden(const game_entity_t *ent, int bone)
{
    return (ent->s.partBits[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

// What a board showed each frame: its state and progress, and whether the frame hid its bone.
struct BoardFrame {
    int state;
    int animTime;
    bool hidden;
};

// The states a board went through, each once per stretch, and whether the progress only rose
// within each stretch of an animation.
std::vector<int> Stretches(const std::vector<BoardFrame> &frames, bool *risingWithin)
{
    std::vector<int> states;
    *risingWithin = true;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (states.empty() || states.back() != frames[i].state) {
            states.push_back(frames[i].state);
            continue;
        }
        const bool animating = frames[i].state == ZBARRIER_STATE_OPENING || frames[i].state == ZBARRIER_STATE_CLOSING;
        if (animating && frames[i].animTime < frames[i - 1].animTime)
            *risingWithin = false;
    }
    return states;
}

TEST(ZBarrierEndToEnd, AFixtureMapsBarriersLoadTheirTypesAndRunTheirBoards)
{
    InChild([] {
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
        GameScriptTree_Override(LevelScript());
        FilesTestFileSystem fs;
        std::optional<ZombieTestType> type;
        const std::vector<ZBarrierZoneType> types = ZBarrierZone_FixtureTypes();
        const std::string frame = ZBarrierZone_FrameModel(types[0]);
        const std::string barriers = ZBarrierZone_Entity(types[0], kWindowA, "window_a", frame) +
                                     ZBarrierZone_Entity(types[1], kDoor, "door") +
                                     ZBarrierZone_Entity(types[0], kWindowB, "window_b");
        const std::filesystem::path zones =
            std::filesystem::temp_directory_path() / ("vrn_zbarrier_zones_" + std::to_string(getpid()));
        StartServerWithMapAndFiles(fs, ZombieTestMap_Build(barriers), {ZombieTestType::AnimStateDefFile()},
                                   [&] {
                                       XAnim_Init();
                                       XAnim_InitStrings();
                                       DObj_InitStrings();
                                       type.emplace();
                                       LoadBarrierZone(zones);
                                   },
                                   true);
        ASSERT_EQ(SS_GAME, sv.state);

        // The types, numbered in order of first appearance, with their definitions and trees.
        const ZBarrierType *window = KeptType("window");
        const ZBarrierType *door = KeptType("door");
        ASSERT_NE(nullptr, window);
        ASSERT_NE(nullptr, door);
        EXPECT_EQ(1, window->serverIndex);
        EXPECT_EQ(2, door->serverIndex);
        EXPECT_EQ(window, G_ZBarrier_GetTypeByIndex(1));
        ASSERT_NE(nullptr, window->zbarrierDef);
        EXPECT_EQ(3, window->zbarrierDef->numBoardsInBarrier);
        EXPECT_NE(nullptr, window->pieceTrees[2]);
        EXPECT_EQ(nullptr, window->pieceTrees[3]);

        game_entity_t *a = Barrier("window_a");
        game_entity_t *b = Barrier("window_b");
        game_entity_t *d = Barrier("door");
        ASSERT_TRUE(a && b && d);
        EXPECT_EQ(1, a->s.lerp.u.zbarrier.barrierTypeIndex);
        EXPECT_EQ(1, b->s.lerp.u.zbarrier.barrierTypeIndex);
        EXPECT_EQ(2, d->s.lerp.u.zbarrier.barrierTypeIndex);
        const DObj *obj = Com_GetServerDObj(a->s.number);
        ASSERT_NE(nullptr, obj) << "the frame model was precached with the type";
        uint8_t bone1 = 0;
        ASSERT_TRUE(DObjGetBoneIndex(obj, SL_FindString("tag_board_1"), &bone1));
        for (const game_entity_t *ent : {a, b, d}) {
            for (int piece = 0; piece < G_ZBarrier_PieceCount(ent); ++piece) {
                EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(ent, piece)->state);
                EXPECT_EQ(ZBARRIER_PIECE_IN_PLACE, ent->s.lerp.u.zbarrier.pieces[piece].flags);
                EXPECT_EQ(255, ent->s.lerp.u.zbarrier.pieces[piece].animTime);
            }
        }

        // The level script runs the boards of window_a.
        std::vector<BoardFrame> board0;
        std::vector<BoardFrame> board1;
        int board1OpenAt = -1;
        int board0OpenAt = -1;
        for (int i = 0; i < kMaxFrames && CombatGameScripts_LevelField("rebuilt").type != VAR_INTEGER; ++i) {
            RunServerFrame();
            const auto &pieces = a->s.lerp.u.zbarrier.pieces;
            board0.push_back({G_ZBarrier_GetPieceState(a, 0)->state, pieces[0].animTime, BoardBoneHidden(a, bone1)});
            board1.push_back({G_ZBarrier_GetPieceState(a, 1)->state, pieces[1].animTime, false});
            if (board0OpenAt < 0 && board0.back().state == ZBARRIER_STATE_OPEN)
                board0OpenAt = i;
            if (board1OpenAt < 0 && board1.back().state == ZBARRIER_STATE_OPEN)
                board1OpenAt = i;
        }
        ASSERT_EQ(VAR_INTEGER, CombatGameScripts_LevelField("rebuilt").type);
        EXPECT_EQ(3, CombatGameScripts_LevelField("pieces").u.intValue);

        bool rising = false;
        EXPECT_EQ((std::vector<int>{ZBARRIER_STATE_CLOSED, ZBARRIER_STATE_OPENING, ZBARRIER_STATE_OPEN,
                                    ZBARRIER_STATE_CLOSING, ZBARRIER_STATE_CLOSED}),
                  Stretches(board0, &rising))
            << "torn down and rebuilt through its animations";
        EXPECT_TRUE(rising);
        EXPECT_EQ((std::vector<int>{ZBARRIER_STATE_CLOSED, ZBARRIER_STATE_OPENING, ZBARRIER_STATE_OPEN}),
                  Stretches(board1, &rising));
        EXPECT_GT(board0OpenAt, board1OpenAt) << "the board at half the rate opens first";
        // The frame's first board bone is out while its board is.
        for (const BoardFrame &f : board0) {
            const bool out = f.state == ZBARRIER_STATE_OPENING || f.state == ZBARRIER_STATE_OPEN ||
                             f.state == ZBARRIER_STATE_CLOSING;
            EXPECT_EQ(out, f.hidden) << "state " << f.state;
        }
        EXPECT_EQ(ZBARRIER_PIECE_IN_PLACE | 0, a->s.lerp.u.zbarrier.pieces[0].flags);
        EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(b, 0)->state) << "the other window is left alone";
        EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(d, 1)->state);

        // A fast restart keeps the types on the hunk and numbers them again; the boards start closed.
        Cmd_ExecuteLineNoItem(0, 0, "fast_restart");
        Cbuf_Execute(0, 0);
        ASSERT_EQ(SS_GAME, sv.state);
        EXPECT_EQ(window, KeptType("window"));
        EXPECT_EQ(window, G_ZBarrier_GetTypeByIndex(1));
        EXPECT_EQ(door, G_ZBarrier_GetTypeByIndex(2));
        a = Barrier("window_a");
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(ZBARRIER_STATE_CLOSED, G_ZBarrier_GetPieceState(a, 1)->state);
        EXPECT_EQ(1, a->s.lerp.u.zbarrier.barrierTypeIndex);

        std::error_code ignored;
        std::filesystem::remove_all(zones, ignored);
    });
}

} // namespace
