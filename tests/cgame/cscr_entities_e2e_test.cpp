// A level client script drives a client-only entity through the client game's frames: spawned,
// linked to a snapshot mover, given a loop sound, moved, given a looped effect and deleted; a
// thread with a bad argument ends alone.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_trajectory.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_destructible_damage.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_harness_test_support.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/com_dobj.h"
#include "sound/snd_queue.h"
#include "xanim/dobj.h"
#include "sound/snd_running_fixture.h"
#include "game/g_destructible_def.h"
#include "game/g_means_of_death.h"
#include "support/cscr_harness.h"
#include "support/game_test_model.h"
#include "support/skel_memory_scope.h"
#include "support/cscr_queued_sounds.h"

using namespace cscr_harness_test;

namespace {

constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";
constexpr int kMover = 5;
constexpr int kFrameMs = 50;

CScrHarness::Options Level()
{
    GscObjWriter w(kLevelScript);
    {
        GscFunction f(w, "main");
        f.End();
    }
    {
        GscFunction f(w, "scenario", {"mover"}, {"id", "ent"});
        f.SetLocal("id", f.Call("spawnfakeent", {f.Int(0)}));
        f.SetLocal("ent", f.Call("getentbynum", {f.Int(0), f.Binary(OP_Add, f.Int(1024), f.Local("id"))}));
        f.Do(f.Method(f.Local("ent"), "linkto", {f.Local("mover")}));
        f.SetLevel("linked", f.Int(1));
        f.WaitTill(f.Level(), "go");
        f.Do(f.Method(f.Local("ent"), "unlink"));
        f.Do(f.Call("playloopsound", {f.Int(0), f.Local("id"), f.Str("amb_hum"), f.Float(1.0f)}));
        f.Do(f.Method(f.Local("ent"), "moveto", {f.Vec(100, 0, 0), f.Float(0.5f)}));
        f.WaitTill(f.Local("ent"), "movedone");
        f.SetLevel("moved", f.Int(1));
        f.Do(f.Call("playloopedfx", {f.Int(0), f.Local("id"), f.Int(3), f.Float(0.25f), f.Vec(100, 0, 0)}));
        f.Do(f.Method(f.Local("ent"), "delete"));
        f.SetLevel("deleted", f.Int(1));
        f.End();
    }
    {
        GscFunction f(w, "staged", {}, {"ent"});
        f.SetLocal("ent", f.Call("getentbynum", {f.Int(0), f.Binary(OP_Add, f.Int(1024), f.Call("spawnfakeent", {f.Int(0)}))}));
        f.Do(f.Method(f.Local("ent"), "moveto", {f.Vec(100, 0, 0), f.Float(1.0f), f.Float(0.25f), f.Float(0.25f)}));
        f.Do(f.Method(f.Local("ent"), "rotateyaw", {f.Float(90.0f), f.Float(0.5f), f.Float(0.25f), f.Float(0.25f)}));
        f.WaitTill(f.Local("ent"), "rotatedone");
        f.SetLevel("rotated", f.Int(1));
        f.WaitTill(f.Local("ent"), "movedone");
        f.SetLevel("moved", f.Int(1));
        f.End();
    }
    {
        GscFunction f(w, "placed", {}, {"ent"});
        f.SetLocal("ent", f.Call("getentbynum", {f.Int(0), f.Binary(OP_Add, f.Int(1024), f.Call("spawnfakeent", {f.Int(0)}))}));
        f.Do(f.Method(f.Local("ent"), "moveto", {f.Vec(100, 0, 0), f.Float(1.0f), f.Float(0.25f), f.Float(0.25f)}));
        f.WaitTill(f.Local("ent"), "movedone");
        f.SetLevel("placed", f.Int(1));
        f.End();
    }
    {
        GscFunction f(w, "spun", {}, {"ent"});
        f.SetLocal("ent", f.Call("getentbynum", {f.Int(0), f.Binary(OP_Add, f.Int(1024), f.Call("spawnfakeent", {f.Int(0)}))}));
        f.Do(f.Method(f.Local("ent"), "rotatevelocity", {f.Vec(0, 100, 0), f.Float(1.0f), f.Float(0.2f), f.Float(0.4f)}));
        f.WaitTill(f.Local("ent"), "rotatedone");
        f.SetLevel("spun", f.Int(1));
        f.End();
    }
    for (const char *field : {"broken", "broken_again"}) {
        GscFunction f(w, std::string("wait_") + field, {"ent"});
        f.WaitTill(f.Local("ent"), "broken");
        f.SetLevel(field, f.Int(1));
        f.End();
    }
    {
        GscFunction f(w, "bad");
        f.SetLevel("bad_result", f.Call("spawnfakeent", {f.Int(5)}));
        f.SetLevel("after_bad", f.Int(1));
        f.End();
    }
    CScrHarness::Options options;
    options.scripts.push_back({kLevelScript, w.Build()});
    return options;
}

class CScrEntitiesEndToEnd : public CScrHarnessTest {
protected:
    CScrHarness::Options HarnessOptions() override { return Level(); }

    static void Run(const char *function, int entityArg)
    {
        unsigned int key = 0;
        const char *handle = Scr_GetFunctionHandle(kInst, "clientscripts/mp/mp_room", function, &key, true);
        ASSERT_TRUE(handle);
        unsigned int params = 0;
        if (entityArg >= 0) {
            Scr_AddEntityNum(kInst, entityArg, CLASS_NUM_ENTITY, 0);
            params = 1;
        }
        Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, params));
    }
    // One client frame as the client game runs it: the entity pass, the scripts, the frame end;
    // afterScripts looks at the entities between the scripts and the frame end.
    void Frame(const std::function<void()> &afterScripts = {})
    {
        CgameGlobals &cg = H().Globals();
        cg.frametime = kFrameMs;
        cg.time += kFrameMs;
        CG_AddPacketEntities(0);
        Scr_RunCurrentThreads(kInst);
        if (afterScripts)
            afterScripts();
        Scr_IncTime(kInst);
        CScr_RunClientFrame(0);
    }
};

} // namespace

// A destructible stage that breaks wakes the scripts waiting for "broken" on its entity.
TEST_F(CScrEntitiesEndToEnd, ABrokenDestructibleStageNotifiesItsEntity)
{
    centity_t *mover = CG_GetEntity(0, kMover);
    mover->flags |= CENT_FLAG_NEXT_VALID;
    mover->nextState.number = kMover;
    mover->nextState.eType = ET_SCRIPTMOVER;
    Run("wait_broken", kMover);
    CScr_DestructibleBrokenNotify(0, kMover, nullptr); // a stage without a text says nothing
    CScr_DestructibleBrokenNotify(0, -1, "stage_one");
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("broken"), 0);
    CScr_DestructibleBrokenNotify(0, kMover, "stage_one");
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("broken"), 1);
}

// A client-only crate on the mover: pieces of health 100 whose stages end at 1.0, 0.5 and 0 and
// show the root bone, the first one's stage 0 with the break text "lid_off"; every piece after the
// first is the first's child and takes the damage it is dealt. Its model instance and skeletons
// live with it.
class ClientOnlyCrate {
public:
    explicit ClientOnlyCrate(int pieces) : m_ownsStrings(!g_empty)
    {
        if (m_ownsStrings)
            DObj_InitStrings();
        Com_InitDObj();
        m_skeletons.emplace();
        m_model.emplace();
        m_root = SL_GetString("tag_origin", 0);
        const float thresholds[] = {1.0f, 0.5f, 0.0f};
        for (int p = 0; p < pieces; ++p) {
            DestructiblePiece &piece = m_pieces[p];
            piece.health = 100;
            piece.parentPiece = p == 0 ? -1 : 0;
            piece.parentDamagePercent = 1.0f;
            piece.bulletDamageScale = 1.0f;
            for (int s = 0; s < 3; ++s) {
                piece.stages[s].showBone = static_cast<uint16_t>(m_root);
                piece.stages[s].breakHealth = thresholds[s];
            }
        }
        m_pieces[0].stages[0].breakNotify = "lid_off";
        m_def.name = "crate";
        m_def.model = m_model->Get();
        m_def.numPieces = pieces;
        m_def.pieces = m_pieces;
        m_def.clientOnly = 1;
        CG_InitDestructibles(0);
        m_mover = CG_GetEntity(0, kMover);
        m_mover->flags |= CENT_FLAG_NEXT_VALID;
        m_mover->nextState.number = kMover;
        m_mover->nextState.eType = ET_SCRIPTMOVER;
        CG_SpawnClientDestructible(m_mover, &m_def, 0);
    }
    ~ClientOnlyCrate()
    {
        CG_InitDestructibles(0);
        CG_FreeEntityDObj(0, kMover);
        SL_RemoveRefToString(m_root);
        m_model.reset();
        m_skeletons.reset();
        Com_ShutdownDObj();
        if (m_ownsStrings)
            DObj_ShutdownStrings();
    }
    ClientOnlyCrate(const ClientOnlyCrate &) = delete;
    ClientOnlyCrate &operator=(const ClientOnlyCrate &) = delete;
    centity_t *Mover() { return m_mover; }
    // Damage dealt to a piece as the client's own hits deal it.
    bool Hit(int piece, int damage)
    {
        const vec3_t point = {0.0f, 0.0f, 8.0f};
        const vec3_t dir = {1.0f, 0.0f, 0.0f};
        return CG_DestructibleDamagePiece(0, m_mover, piece, damage, point, dir, MOD_RIFLE_BULLET, true, 0);
    }

private:
    // The model instance's shared empty parts string lives in the harness's string list.
    bool m_ownsStrings;
    std::optional<SkelMemoryScope> m_skeletons;
    std::optional<GameTestModel> m_model;
    unsigned int m_root = 0;
    DestructiblePiece m_pieces[2] = {};
    DestructibleDef m_def = {};
    centity_t *m_mover = nullptr;
};

// The client's own damage of a client-only destructible: the stage it breaks out of wakes the
// scripts waiting for "broken" on its entity when that stage has a text; a hit that breaks nothing
// and a stage without a text say nothing.
TEST_F(CScrEntitiesEndToEnd, ClientDamageOfAClientOnlyDestructibleNotifiesTheStagesText)
{
    ClientOnlyCrate crate(1);
    ASSERT_NE(crate.Mover()->destructible, nullptr);
    Run("wait_broken", kMover);
    EXPECT_FALSE(crate.Hit(0, 0));
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("broken"), 0);
    EXPECT_TRUE(crate.Hit(0, 40));
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("broken"), 1) << "stage 0's text";
    Run("wait_broken_again", kMover);
    EXPECT_TRUE(crate.Hit(0, 200));
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("broken_again"), 0) << "stage 1 has no text";
}

// A hit that leaves the piece in its stage but breaks a child counts as a change: the piece's
// stage text is told after the children took their damage.
TEST_F(CScrEntitiesEndToEnd, AChildBrokenUnderAnUnbrokenPieceTellsThePiecesStageText)
{
    ClientOnlyCrate crate(2);
    ASSERT_NE(crate.Mover()->destructible, nullptr);
    crate.Mover()->destructible->pieceArray[1].health = 55;
    Run("wait_broken", kMover);
    EXPECT_TRUE(crate.Hit(0, 10));
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(crate.Mover()->destructible->pieceArray[0].health, 90) << "still stage 0";
    EXPECT_EQ(crate.Mover()->destructible->pieceArray[1].health, 45) << "the child broke into stage 1";
    EXPECT_EQ(H().LevelInt("broken"), 1) << "stage 0's text of the piece hit";
}

TEST_F(CScrEntitiesEndToEnd, ALevelScriptSpawnsMovesAndDeletesAClientOnlyEntity)
{
    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    centity_t *mover = CG_GetEntity(0, kMover);
    mover->flags |= CENT_FLAG_NEXT_VALID;
    mover->nextState.number = kMover;
    mover->nextState.eType = ET_SCRIPTMOVER;
    SoundRunningScope sound;

    Run("bad", -1);
    Run("scenario", kMover);
    EXPECT_EQ(H().LevelInt("linked"), 1);
    EXPECT_EQ(CG_GetLinkParent(0, 1024), kMover);
    // The refused call gave nothing and took no entity; its thread went on past it and the
    // other thread was not touched.
    VariableValue badResult = H().LevelValue("bad_result");
    EXPECT_EQ(badResult.type, VAR_UNDEFINED);
    EXPECT_EQ(H().LevelInt("after_bad"), 1);
    EXPECT_EQ(CScr_FakeEntsInUseCount(0), 1 + CG_LINK_ANCHOR_ENTS);

    Scr_NotifyLevelStringClient(0, "go");
    // Positions per frame along the move of 0.5 s from the origin to (100, 0, 0): the waiting
    // thread starts it in the scripts of the first frame, after that frame's entity pass.
    std::vector<float> xs;
    int parentAfterFirstFrame = -1;
    // The frame times the loop sound was queued and the looped effect set on the entity.
    int soundTime = -1;
    int loopFxTime = -1;
    float loopFxX = 0.0f;
    int loopFxId = 0;
    const auto lookAtTheEntity = [&] {
        if (soundTime < 0 && !CScrTest_QueuedSounds(SND_COMMAND_PLAY).empty())
            soundTime = cg.time;
        const centity_t *ent = CG_GetEntity(0, 1024);
        if (loopFxTime < 0 && CG_FakeEntInUse(0, 0) && ent->nextState.eType == ET_LOOP_FX) {
            loopFxTime = cg.time;
            loopFxX = ent->pose.origin[0];
            loopFxId = ent->nextState.un1;
        }
    };
    for (int frame = 0; frame < 14 && !H().LevelInt("deleted"); ++frame) {
        Frame(lookAtTheEntity);
        if (frame == 0)
            parentAfterFirstFrame = CG_GetLinkParent(0, 1024);
        if (CG_FakeEntInUse(0, 0))
            xs.push_back(CG_GetEntity(0, 1024)->pose.origin[0]);
    }
    EXPECT_EQ(parentAfterFirstFrame, ENTITYNUM_NONE); // unlinked before the move
    ASSERT_GE(xs.size(), 11u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_NEAR(xs[i], 10.0f * static_cast<float>(i), 1e-3f) << i;
    EXPECT_EQ(H().LevelInt("moved"), 1);
    EXPECT_EQ(H().LevelInt("deleted"), 1);
    Frame();
    EXPECT_FALSE(CG_FakeEntInUse(0, 0)); // freed at the end of the frame it was deleted in

    // What the calls did, with their frame times: the loop sound started when the move starts,
    // the looped effect set at the move's end, and the loop sound stopped when the entity went.
    const std::vector<CScrQueuedSound> sounds = CScrTest_QueuedSounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].type, static_cast<uint32_t>(SND_COMMAND_PLAY));
    EXPECT_EQ(sounds[0].alias, "amb_hum");
    EXPECT_EQ(SND_EntIndex(sounds[0].entHandle), 1024u);
    EXPECT_EQ(sounds[0].fade, 1000);
    EXPECT_EQ(soundTime, 1050);
    EXPECT_EQ(sounds[1].type, static_cast<uint32_t>(SND_COMMAND_STOP_SOUND_ALIAS_ON_ENT));
    EXPECT_EQ(sounds[1].alias, "amb_hum");
    EXPECT_EQ(sounds[1].entHandle, sounds[0].entHandle);
    EXPECT_GT(loopFxTime, 1550);
    EXPECT_FLOAT_EQ(loopFxX, 100.0f);
    EXPECT_EQ(loopFxId, 3);
}

// A move and a rotation with ramps run through every stage, side by side, and each says it is
// done once, where it was sent.
TEST_F(CScrEntitiesEndToEnd, StagedMovesAndRotationsEndWhereTheyWereSent)
{
    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    Run("staged", -1);
    const centity_t *ent = CG_GetEntity(0, 1024);
    int rotatedAt = -1;
    int movedAt = -1;
    float yawWhenRotated = 0.0f;
    float xWhenMoved = 0.0f;
    for (int frame = 0; frame < 30 && movedAt < 0; ++frame) {
        Frame();
        if (rotatedAt < 0 && H().LevelInt("rotated")) {
            rotatedAt = cg.time;
            yawWhenRotated = ent->pose.angles[1];
        }
        if (H().LevelInt("moved")) {
            movedAt = cg.time;
            xWhenMoved = ent->pose.origin[0];
        }
    }
    // Not when the first ramp ends (1250 and 1125), but after the last stage.
    EXPECT_GT(rotatedAt, 1500);
    EXPECT_LE(rotatedAt, 1600);
    EXPECT_FLOAT_EQ(yawWhenRotated, 90.0f);
    EXPECT_GT(movedAt, 2000);
    EXPECT_LE(movedAt, 2150);
    EXPECT_FLOAT_EQ(xWhenMoved, 100.0f);
    EXPECT_EQ(ent->nextState.lerp.pos.trType, TR_STATIONARY);
    EXPECT_EQ(ent->nextState.lerp.apos.trType, TR_STATIONARY);
}

// A rotation by velocity with ramps ends where its deceleration brings it, without a jump.
TEST_F(CScrEntitiesEndToEnd, ARampedRotationByVelocityRestsWhereItsDecelerationEnds)
{
    CgameGlobals &cg = H().Globals();
    cg.time = 1000;
    Run("spun", -1);
    const centity_t *ent = CG_GetEntity(0, 1024);
    float yawBefore = 0.0f;
    float yawAfter = 0.0f;
    for (int frame = 0; frame < 30 && !H().LevelInt("spun"); ++frame) {
        yawBefore = ent->pose.angles[1];
        Frame();
        yawAfter = ent->pose.angles[1];
    }
    ASSERT_EQ(H().LevelInt("spun"), 1);
    // 100 degrees a second: 10 while speeding up, 40 at full speed, 20 while slowing down.
    EXPECT_NEAR(yawAfter, 70.0f, 0.01f);
    EXPECT_LT(yawAfter - yawBefore, 1.0f) << "the last frame moves it little";
}

// An entity put in place while it moves ends its move there: it does not jump to the move's end.
TEST_F(CScrEntitiesEndToEnd, AMovingEntityPutInPlaceEndsItsMoveThere)
{
    H().Globals().time = 1000;
    Run("placed", -1);
    centity_t *ent = CG_GetEntity(0, 1024);
    Frame();
    const vec3_t there = {5.0f, 6.0f, 7.0f};
    CG_SetEntityOrigin(ent, there);
    for (int frame = 0; frame < 5 && !H().LevelInt("placed"); ++frame)
        Frame();
    EXPECT_EQ(H().LevelInt("placed"), 1);
    EXPECT_FLOAT_EQ(ent->pose.origin[0], 5.0f);
    EXPECT_FLOAT_EQ(ent->nextState.lerp.pos.trBase[0], 5.0f);
}
