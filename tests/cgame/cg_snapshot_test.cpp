// The snapshot pipeline, the client records it fills and the frame that drives it, on the
// local-client harness with snapshots the test hands in.
#include <gtest/gtest.h>

#include <optional>

#include "client/cl_server_load.h"

#include "EffectsCore/fx_marks.h"

#include "client/cl_skel.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "EffectsCore/fx_lifecycle.h"
#include "EffectsCore/fx_system.h"
#include "EffectsCore/fx_update.h"
#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_system_test_support.h"
#include "bgame/bg_movers.h"
#include "bgame/bg_trajectory.h"
#include "bgame/bg_zbarrier.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_snapshot_info.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_trigger_notifies.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_view.h"
#include "cgame/cg_zbarrier.h"
#include "client/client.h"
#include "database/db_assettypes.h"
#include "demo/demo.h"
#include "demo/demo_playback.h"
#include "database/db_registry.h"
#include "game/g_csindex.h"
#include "clientscript/scr_opcodes.h"
#include "gfx_d3d/r_dpvs_entity.h"
#include "gfx_d3d/r_gfxworld.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_material.h"
#include "gfx_d3d/r_world.h"
#include "qcommon/com_error.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "win32/win_critsect.h"
#include "support/cg_harness.h"
#include "support/console_test_support.h"
#include "client/cl_console.h"
#include "qcommon/com_print.h"
#include "support/xmodel_in_memory.h"
#include "qcommon/com_dobj.h"
#include "xanim/xanim_test_support.h"
#include "support/cg_level_barrier.h"
#include "support/scr_gscobj_writer.h"
#include "support/game_script_tree.h"
#include "support/cg_snapshot_feed.h"
#include "support/cl_debug_capture.h"
#include "support/engine_env.h"

namespace {

// eFlags2 bit 31: a mover, which the frame lists among its movers each time it places it.
constexpr int32_t kMover = static_cast<int32_t>(0x80000000u);

// The movers the frame placed, in the order it placed them.
std::vector<int> PlacedMovers()
{
    // The list belongs to the client game, so it is copied and the result still holds after later
    // frames.
    const int *movers = nullptr;
    const int count = CG_GetMovers(0, &movers);
    return std::vector<int>(movers, movers + count);
}

// The entity pass stamps each entity it hands out with its parity, then inverts the parity.
bool HandledByLastPass(const centity_t *cent)
{
    // The parity has already been inverted when a test looks at it, so the last pass used the
    // other value. If it is 0 now, that pass stamped with 1, and an entity it handled has
    // CENT_FLAG_PARITY set.
    const bool parity = CG_GetLocalClientStatics(0)->frameParity == 0;
    // The parity bit alone is not enough: an entity that was never handed out has it clear, which
    // would match after every second pass.
    return (cent->flags & CENT_FLAG_PROCESSED) && ((cent->flags & CENT_FLAG_PARITY) != 0) == parity;
}

// The drop error a step raised, "" for none.
template <class Fn> std::string DropOf(Fn &&fn)
{
    // Turns an engine error into text a test can compare. The message is copied into a string
    // before com_errorEntered is cleared, and clearing it lets the same test go on to call the
    // engine again.
    try {
        fn();
    } catch (const ComErrorUnwind &) {
        const std::string message = Com_GetErrorMessage();
        com_errorEntered = 0;
        return message;
    }
    return "";
}

// Tests drive the pipeline in two ways. Some set cgameGlob->time by hand and call
// CG_ProcessSnapshots, to look at the state between snapshots; others call Frame, which runs the
// pipeline, the entity pass and the view together. The harness is declared before the feed and so
// outlives it.
class CgSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        cgs = CG_GetLocalClientStatics(0);
        ASSERT_TRUE(cgameGlob && cgs);
    }
    // Gives 1 when the frame was drawn and 0 when it stopped early, so tests that need its effects
    // assert on the result.
    int Frame(int serverTime, int renderScreen = 1)
    {
        return CG_DrawActiveFrame(0, serverTime, 0, 0, 0, renderScreen);
    }
    centity_t *Entity(int number) { return CG_GetEntity(0, number); }

    CgHarness harness;
    CgSnapshotFeed feed;
    CgameGlobals *cgameGlob = nullptr;
    CgameStatic *cgs = nullptr;
};

// Each row feeds a snapshot at 100, lets the client game take it, then feeds a second one. An
// equal server time is allowed and an earlier one is an error, as is a newest number lower than
// the one already seen.
TEST(CgSnapshotOrderTest, NewSnapshotsMustNotGoBackInTimeOrNumber)
{
    struct Case {
        const char *name;
        int secondTime;
        bool lowerNumber;
        // The control character is written as a literal of its own. Joined to the text it would
        // read as \x15C, because C is a hexadecimal digit and the escape would swallow it.
        const char *error;
    } cases[] = {
        {"same server time", 100, false, ""},
        {"later server time", 150, false, ""},
        {"earlier server time", 99, false, "\x15" "CG_ProcessSnapshots: Server time went backwards"},
        {"lower number", 150, true, "\x15" "CG_ProcessSnapshots: n < cgameGlob->latestSnapshotNum"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row has its own harness and feed, since the clock and the newest snapshot number
        // would otherwise carry over and make the next row fail.
        CgHarness local;
        CgSnapshotFeed localFeed;
        localFeed.Add(100);
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_EQ(DropOf([&] { CG_ProcessSnapshots(0); }), "");
        ASSERT_TRUE(cgameGlob->snap);
        // With only one snapshot to hand it serves as both the current and the next one.
        EXPECT_EQ(cgameGlob->snap, cgameGlob->nextSnap);
        localFeed.Add(c.secondTime);
        // The time has moved forward here, so only the lower number can raise the error.
        if (c.lowerNumber)
            localFeed.SetLatest(0);
        EXPECT_EQ(DropOf([&] { CG_ProcessSnapshots(0); }), c.error);
        if (!*c.error) {
            EXPECT_EQ(cgameGlob->nextSnap->serverTime, c.secondTime);
        }
    }
}

// Snapshots are numbered from 1 in the order they are fed: 50, 100, 150 and 200 are numbers 1 to
// 4. The first is not active and the third is lost, so 100 becomes current and 200 next, and
// processedSnapshotNum ends at 4.
TEST_F(CgSnapshotTest, FirstActiveSnapshotStartsTheClockAndLaterOnesTransition)
{
    feed.Add(50).snapFlags = 2; // not yet active: skipped
    feed.Add(100);
    feed.Add(150);
    feed.Add(200);
    feed.Drop(3);
    CG_ProcessSnapshots(0);
    ASSERT_TRUE(cgameGlob->snap);
    EXPECT_EQ(cgameGlob->snap->serverTime, 100);
    EXPECT_EQ(cgameGlob->nextSnap->serverTime, 200);
    EXPECT_TRUE(CG_NextSnapChanged(0));
    // The first active snapshot sets the clock to its own server time.
    EXPECT_EQ(cgameGlob->time, 100);
    // Past the next snapshot with nothing newer: it becomes current and the frame extrapolates.
    cgameGlob->time = 250;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->snap->serverTime, 200);
    EXPECT_EQ(cgameGlob->snap, cgameGlob->nextSnap);
    EXPECT_FALSE(CG_NextSnapChanged(0));
    EXPECT_EQ(cgs->processedSnapshotNum, 4);
}

// Seven snapshots in a row each have one bad player-state value, and the eighth is good. The
// pipeline has to pass over the seven without an error and start from the one at 150.
TEST_F(CgSnapshotTest, SnapshotWithABadPlayerStateIsDropped)
{
    feed.Add(100).ps.origin[2] = __builtin_inff();
    feed.Add(120).ps.clientNum = 18;
    // One above 127, the largest value of a signed byte.
    feed.Add(130).ps.movementDir = 128; // the player's entity keeps it in a byte
    player_state_t &eventsBackwards = feed.Add(140).ps;
    // The old event sequence is ahead of the new one, 10 against 5, as if the number of events
    // since then were negative.
    eventsBackwards.predictableEventSequenceOld = 10;
    eventsBackwards.predictableEventSequence = 5;
    feed.Add(145).ps.unpredictableEvents[1] = 256;
    // The view adds these to its origin and angles.
    feed.Add(146).ps.viewHeightCurrent = __builtin_nanf("");
    feed.Add(147).ps.delta_angles[1] = __builtin_inff();
    feed.Add(150);
    EngineEnv_SetInt("developer", 1);
    EnginePrintCapture capture;
    CG_ProcessSnapshots(0);
    EngineEnv_SetInt("developer", 0);
    // There are seven lines but only six names below, because the reversed sequence and event
    // number 256 are both reported as events.
    EXPECT_EQ(capture.Count("Snapshot with a bad player state dropped: "), 7);
    for (const char *field : {"origin", "clientNum", "movementDir", "events", "viewHeightCurrent", "delta_angles"})
        EXPECT_TRUE(capture.Saw(std::string("dropped: ") + field + "\n")) << field;
    ASSERT_TRUE(cgameGlob->snap);
    EXPECT_EQ(cgameGlob->snap->serverTime, 150);
}

// Follows the migration through three snapshots. The first holds no clients, so it ends the
// migration state but cannot tell who has left. The second lists client 2 and so drops client 5.
// The third makes the second one current, and only then is migrationRestored cleared.
TEST_F(CgSnapshotTest, FirstSnapshotAfterAHostMigrationFinishesIt)
{
    // What the old host's game left.
    cgameGlob->clientinfo[2].infoValid = 1;
    cgameGlob->clientinfo[5].infoValid = 1;
    CL_SetLocalClientMigrationState(0, 3);
    feed.Add(100);
    CG_ProcessSnapshots(0);
    EXPECT_EQ(CL_GetLocalClientMigrationState(0), 0);
    EXPECT_EQ(cgameGlob->migrationRestored, 1);
    // The first snapshot with clients drops those missing from it.
    CgFedSnapshot &second = feed.Add(150);
    feed.AddClient(second, 2, 1, 1);
    // 120 lies before the second snapshot's 150, so that one is only the next snapshot here.
    // Client 5 is dropped already at this point.
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_TRUE(cgameGlob->clientinfo[2].infoValid);
    EXPECT_FALSE(cgameGlob->clientinfo[5].infoValid);
    // It ends once the current snapshot holds clients.
    feed.AddClient(feed.Add(200), 2, 1, 1);
    cgameGlob->time = 170;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->migrationRestored, 0);
}

// At 160 the clock has passed 150 but not 200, so one call must move on twice. The blend is the
// part of the gap already covered: (160 - 150) / (200 - 150) = 0.2.
TEST_F(CgSnapshotTest, TwoSnapshotsInOneFrameTakeTheFirstAsCurrent)
{
    feed.Add(100);
    CG_ProcessSnapshots(0);
    feed.Add(150);
    feed.Add(200);
    cgameGlob->time = 160;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->snap->serverTime, 150);
    EXPECT_EQ(cgameGlob->nextSnap->serverTime, 200);
    EXPECT_FLOAT_EQ(cgameGlob->frameInterpolation, 0.2f);
}

TEST_F(CgSnapshotTest, ClockBehindTwoSnapshotsOfOneServerTimeTakesTheNewer)
{
    feed.Add(100);
    CG_ProcessSnapshots(0);
    // The two snapshots have the same server time, so the ping is what tells the test which of
    // them was taken.
    feed.Add(100).ping = 7;
    // A clock behind both snapshots is brought forward to their time instead of blending
    // backwards.
    cgameGlob->time = 50;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->time, 100);
    EXPECT_EQ(cgameGlob->snap, cgameGlob->nextSnap);
    EXPECT_EQ(cgameGlob->snap->ping, 7);
}

// useCount tells one use of an entity slot from the next. Slot 100 goes from 1 to 2 and must not
// blend from 1 to 50 as if one entity had moved; slot 101 keeps its count and does.
TEST_F(CgSnapshotTest, EntitySlotReusedByTheServerIsReset)
{
    CgFedSnapshot &first = feed.Add(100);
    feed.AddEntity(first, 100, ET_GENERAL, 1.0f).lerp.useCount = 1;
    feed.AddEntity(first, 101, ET_GENERAL, 1.0f).lerp.useCount = 1;
    CG_ProcessSnapshots(0);
    EXPECT_TRUE(CG_IsEntityInNextSnap(0, 100));
    CgFedSnapshot &second = feed.Add(150);
    feed.AddEntity(second, 100, ET_GENERAL, 50.0f).lerp.useCount = 2;
    feed.AddEntity(second, 101, ET_GENERAL, 50.0f).lerp.useCount = 1;
    // Between the two snapshots, so slot 101 still has its old motion while slot 100 already
    // stands in its new place.
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    // Reset: the new incarnation's motion at once. Continuous: the old motion until transition.
    EXPECT_EQ(Entity(100)->prevState.useCount, 2);
    EXPECT_FLOAT_EQ(Entity(100)->pose.origin[0], 50.0f);
    EXPECT_FLOAT_EQ(Entity(101)->prevState.pos.trBase[0], 1.0f);
    EXPECT_TRUE(CG_IsEntityInNextSnap(0, 100));
    // An entity missing from the next snapshot leaves it.
    CgFedSnapshot &third = feed.Add(200);
    feed.AddEntity(third, 100, ET_GENERAL, 50.0f).lerp.useCount = 2;
    cgameGlob->time = 160;
    CG_ProcessSnapshots(0);
    EXPECT_FALSE(CG_IsEntityInNextSnap(0, 101));
    EXPECT_FALSE(Entity(101)->flags & CENT_FLAG_NEXT_VALID);
}

// An effect entity gone from the next snapshot lets its effect go; one listed again with a new
// incarnation of the slot starts afresh.
TEST_F(CgSnapshotTest, AnEffectEntityThatLeavesTheSnapshotStopsItsEffect)
{
    harness.SetConfigString(1591, "fx_of_no_file");
    // Comes after the config string, so that the name is there when the client game starts up.
    harness.Init();
    CgFedSnapshot &first = feed.Add(100);
    feed.AddEntity(first, 60, ET_LOOP_FX).un1 = 1;
    CG_ProcessSnapshots(0);
    centity_t *cent = Entity(60);
    const int handle = CG_SpawnEntityEffect(0, cent, 100);
    ASSERT_NE(handle, 0);
    // The pipeline is called without a frame here, so the test records the handle and the trigger
    // time in the entity itself.
    cent->pose.u.fx.effect = handle;
    cent->pose.u.fx.triggerTime = 100;
    // Looked up while the effect is known to run. Its status can then be read after the entity has
    // left, when the handle may no longer lead to it.
    const FxEffect *effect = FX_EffectFromUniqueHandle(FX_GetSystem(0), static_cast<FxUniqueHandle>(handle));
    ASSERT_NE(effect, nullptr);
    ASSERT_FALSE(effect->status.load() & FX_STATUS_CREATOR_RELEASED);
    feed.Add(150);
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_FALSE(CG_IsEntityInNextSnap(0, 60));
    // Two outcomes are accepted: the effect has ended altogether, or its creator has let go of it
    // and it is left to run out.
    EXPECT_TRUE(FX_IsEffectGone(0, static_cast<FxUniqueHandle>(handle)) ||
                (effect->status.load() & FX_STATUS_CREATOR_RELEASED))
        << "the effect is let go, not left running without its entity";
    EXPECT_EQ(cent->pose.u.fx.effect, 0);
    EXPECT_EQ(cent->pose.u.fx.triggerTime, 0);
}

// Spawns the effect at the origin at 100 ms and runs it to 110 ms; gives the effect system whose
// live list holds it.
const FxSystemShared *SpawnRunningEffect(FxTestDef &def)
{
    const float origin[3] = {};
    const float axis[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    FX_SpawnOrientedEffect(0, def.Def(), 100, origin, axis);
    // Moves the effect system on by 10 ms, so that the effect's elements are live before the
    // caller counts them.
    FX_RewindTo(0, 110);
    return FX_GetSystem(0)->shared;
}

// A snapshot of a new server count (a map restart) takes the old map's effects away.
TEST_F(CgSnapshotTest, AMapRestartKillsTheRunningEffects)
{
    harness.Init();
    FxTestDef def("test/restart");
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
    CgFedSnapshot &first = feed.Add(100);
    CG_ProcessSnapshots(0);
    const FxSystemShared *shared = SpawnRunningEffect(def);
    // Without a live element the zero at the end would prove nothing.
    ASSERT_GT(shared->activeElemCount.load(), 0);
    CgFedSnapshot &second = feed.Add(150);
    // Flipping the bit makes the server count differ whatever the first snapshot held. The first
    // record is read here after a second one has been fed, so the feed has to keep earlier records
    // where they are.
    second.snapFlags = first.snapFlags ^ CG_SNAPFLAG_SERVERCOUNT;
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(shared->activeElemCount.load(), 0);
    // The clock stands at 120, before this snapshot. Had this been an ordinary step, the one at
    // 100 would still be current.
    EXPECT_EQ(cgameGlob->snap->serverTime, 150) << "the restart starts from the new snapshot";
}

// A film's first snapshot starts the skeleton memory afresh; a player-state reset (here the view
// moves to another client) drops the marks of the old view model.
TEST_F(CgSnapshotTest, AFilmsFirstSnapshotStartsTheSkeletonsAndAResetDropsTheViewModelMarks)
{
    const int state = demo.state;
    // The film state is set for this one call only. It is put back before the checks, so a failure
    // cannot leave the process playing a film.
    demo.state = DEMO_STATE_PLAYING;
    const int stamp = CL_GetSkelTimeStamp();
    feed.Add(100);
    CG_ProcessSnapshots(0);
    demo.state = state;
    EXPECT_NE(CL_GetSkelTimeStamp(), stamp);

    FX_GetMarksSystem(0)->viewModelMarkCount = 2;
    player_state_t &ps = feed.Add(150).ps;
    // The view belonged to client 0 until now. A different client number is what makes this a
    // reset of the player state and not just another step.
    ps.clientNum = 1;
    ps.otherFlags |= CG_OTHERFLAGS_FROM_PLAYER_STATE;
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(FX_GetMarksSystem(0)->viewModelMarkCount, 0);
}

// A film restarting its map drops the effects of the old timeline too.
TEST_F(CgSnapshotTest, AMapRestartDuringAFilmKillsTheRunningEffects)
{
    harness.Init();
    FxTestDef def("test/film_restart");
    def.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 100000);
    feed.Add(100);
    CG_ProcessSnapshots(0);
    const FxSystemShared *shared = SpawnRunningEffect(def);
    ASSERT_GT(shared->activeElemCount.load(), 0);
    const int state = demo.state;
    demo.state = DEMO_STATE_PLAYING;
    // Called directly, with the film state held only around it, so no snapshot is needed to bring
    // the restart about.
    CG_MapRestart(0, true);
    demo.state = state;
    EXPECT_EQ(shared->activeElemCount.load(), 0);
}

// A film's jump in time makes the next frame refresh a barrier as on its first frame.
TEST_F(CgSnapshotTest, AFilmsJumpRefreshesTheZombieBarriers)
{
    ZBarrier asset{};
    asset.name = "cg_film_window";
    CgLevelBarrier level(&asset);
    // Feeds the same barrier at a new server time and sets the clock 10 ms short of it, so that
    // the new snapshot becomes the next one without also becoming current.
    const auto barrierSnapshot = [&](int serverTime) {
        CgFedSnapshot &s = feed.Add(serverTime);
        feed.AddEntity(s, 600, ET_ZBARRIER).lerp.u.zbarrier.barrierTypeIndex = 1;
        cgameGlob->time = serverTime - 10;
        CG_ProcessSnapshots(0);
    };
    barrierSnapshot(100);
    CG_ZBarrier(0, Entity(600));
    CgZBarrier *barrier = CG_GetZBarrier(0, Entity(600));
    ASSERT_NE(barrier, nullptr);
    // Cleared by hand, as if the barrier's first frame were over. The snapshot at 150 must leave
    // it so, and the one at 200, which comes with the jump, must set it again.
    barrier->firstFrame = 0;
    barrierSnapshot(150);
    EXPECT_EQ(barrier->firstFrame, 0) << "no jump";
    // The playback record is a local, so demo.playback has to be put back before this test
    // returns.
    DemoPlayback playback{};
    DemoPlayback *const savedPlayback = demo.playback;
    const uint8_t savedInited = demo.playbackInited;
    demo.playback = &playback;
    demo.playbackInited = 1;
    Demo_SetWorldReset(true);
    barrierSnapshot(200);
    EXPECT_EQ(barrier->firstFrame, 1);
    EXPECT_FALSE(Demo_IsWorldReset()) << "the snapshot took the jump";
    demo.playbackInited = savedInited;
    demo.playback = savedPlayback;
    // The barrier records are cleared while the asset they were made from, a local of this test,
    // still exists.
    CG_FreeAllClientEntities(0);
    CG_ClearZBarriers();
}

// Puts one good entity among bad ones, and bad client and actor indices beside a client whose
// index is valid but whose values are not. Bad indices cost the whole record, while bad values
// cost only themselves.
TEST_F(CgSnapshotTest, ServerIndicesOutOfRangeAreSkipped)
{
    CgFedSnapshot &s = feed.Add(100);
    // The count and the entries are written directly, since the test needs entries whose numbers
    // and values are out of range.
    s.numEntities = 4;
    s.entities[0].number = 5000;
    s.entities[1].number = 60;
    s.entities[1].lerp.apos.trType = 141;
    s.entities[2].number = 61;
    s.entities[3].number = 62;
    s.entities[3].lerp.pos.trDelta[1] = __builtin_nanf("");
    s.numClients = 3;
    s.clients[0].clientIndex = 18;
    s.clients[1].clientIndex = -1;
    // Index 3 is valid, so this client is kept. His team 12 and place 40 are reported, and model
    // index 100000 leaves him with an empty model name.
    s.clients[2] = client_state_t{};
    s.clients[2].clientIndex = 3;
    s.clients[2].team = 12;
    s.clients[2].score.place = 40;
    s.clients[2].modelindex = 100000;
    s.numActors = 1;
    s.actors[0].actorIndex = 32;
    EngineEnv_SetInt("developer", 1);
    EnginePrintCapture capture;
    CG_ProcessSnapshots(0);
    EngineEnv_SetInt("developer", 0);
    ASSERT_TRUE(cgameGlob->snap);
    // The client leaves out a number outside the entity range: the client game never sees it.
    EXPECT_FALSE(capture.Saw("Snapshot entity 5000"));
    EXPECT_TRUE(capture.Saw("Snapshot entity 60 dropped: lerp.apos.trType\n"));
    // Of the four entities listed, 5000 is left out by number, 60 by its trajectory type and 62 by
    // its NaN, which leaves 61.
    EXPECT_EQ(cgameGlob->snap->numEntities, 1);
    EXPECT_TRUE(CG_IsEntityInNextSnap(0, 61));
    EXPECT_FALSE(CG_IsEntityInNextSnap(0, 60));
    EXPECT_TRUE(capture.Saw("Snapshot entity 62 dropped: lerp.pos.trDelta\n"));
    EXPECT_TRUE(capture.Saw("Snapshot client index 18 out of range"));
    EXPECT_TRUE(capture.Saw("bad team 12"));
    EXPECT_TRUE(capture.Saw("bad place 40"));
    EXPECT_TRUE(capture.Saw("Snapshot actor index 32 out of range"));
    EXPECT_TRUE(cgameGlob->clientinfo[3].infoValid);
    EXPECT_EQ(cgameGlob->clientinfo[3].model[0], 0);
    // The only client with a valid index has an unusable place, so the score list stays empty.
    EXPECT_EQ(cgameGlob->numScores, 0);
}

// The score list is ordered by the place the server gave, not by the order in the snapshot: places
// 2, 1 and 3 for clients 4, 7 and 2 come out as 7, 4, 2. The list ends at the first place nobody
// holds, so with places 1 and 3 only the first is kept. Places 0 and 19 are left out. The team
// counts cover just the clients on the list.
TEST(CgSnapshotScoresTest, ScoresSortClientsAndCountTeams)
{
    struct Case {
        const char *name;
        std::vector<std::array<int, 3>> clients; // index, team, place
        std::vector<int> sorted;
        int teamCount1;
        int teamCount2;
    } cases[] = {
        {"two teams", {{4, 1, 2}, {7, 2, 1}, {2, 1, 3}}, {7, 4, 2}, 2, 1},
        {"a gap ends the count", {{4, 1, 1}, {7, 2, 3}}, {4}, 1, 0},
        {"bad places are not sorted", {{4, 1, 0}, {5, 1, 19}, {6, 2, 1}}, {6}, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CgHarness local;
        CgSnapshotFeed localFeed;
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        CgFedSnapshot &s = localFeed.Add(100);
        for (const auto &[index, team, place] : c.clients)
            localFeed.AddClient(s, index, team, place);
        CG_ProcessSnapshots(0);
        // Stops here when the sizes differ, so the loop compares only entries that were filled.
        ASSERT_EQ(cgameGlob->numScores, static_cast<int>(c.sorted.size()));
        for (size_t i = 0; i < c.sorted.size(); ++i)
            EXPECT_EQ(cgameGlob->sortedClients[i], c.sorted[i]);
        EXPECT_EQ(cgameGlob->teamCount[1], c.teamCount1);
        EXPECT_EQ(cgameGlob->teamCount[2], c.teamCount2);
    }
}

// Status icons 1 .. 8 take the material their config string names, 0 none; a larger one keeps
// what was shown.
TEST_F(CgSnapshotTest, AStatusIconTakesTheMaterialOfItsConfigString)
{
    harness.SetConfigString(2603, "hud_status_dead");
    // The icon's material as an asset of the registry.
    static Material material;
    // Registered only if the name is not there yet, which lets the test run more than once in a
    // process.
    if (!DB_XAssetExists(ASSET_TYPE_MATERIAL, "hud_status_dead")) {
        material = {};
        material.info.name = "hud_status_dead";
        XAssetEntry entry = {};
        entry.asset.type = ASSET_TYPE_MATERIAL;
        entry.asset.header.material = &material;
        DB_SetXAssetName(&entry.asset, "hud_status_dead");
        Sys_EnterCriticalSection(CRITSECT_DB_LOOKUP);
        DB_LinkXAssetEntry(&entry, 0);
        Sys_LeaveCriticalSection(CRITSECT_DB_LOOKUP);
    }
    // The second step clears the icon, so the third shows that it comes back. Icon 9 is out of
    // range and must leave both the material and the number 2 from the step before.
    const struct {
        int icon;
        bool material;
    } steps[] = {{2, true}, {0, false}, {2, true}, {9, true}};
    int serverTime = 100;
    // The material is found among the loaded assets.
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    // When the dvar does not exist the value to put back is taken as true.
    const bool fastFiles = !useFastFile || Dvar_GetBool(useFastFile);
    EngineEnv_SetBool("useFastFile", true);
    for (const auto &step : steps) {
        CgFedSnapshot &s = feed.Add(serverTime);
        feed.AddClient(s, 4, 1, 1).score.status_icon = step.icon;
        // Each step's clock lies 10 ms before its own snapshot and well past the one before, for
        // example 140 with snapshots at 100 and 150, so the new icon is seen as soon as its
        // snapshot is the next one.
        cgameGlob->time = serverTime - 10;
        serverTime += 50;
        CG_ProcessSnapshots(0);
        EXPECT_EQ(cgameGlob->clientinfo[4].statusIconMaterial != nullptr, step.material) << step.icon;
    }
    EngineEnv_SetBool("useFastFile", fastFiles);
    EXPECT_EQ(cgameGlob->clientinfo[4].statusIcon, 2);
}

// The client record keeps the name and not just the index. In the second snapshot the index is 3
// again but the string behind it has changed, so comparing indices alone would keep the old body.
TEST_F(CgSnapshotTest, ModelNamesFollowTheirConfigStrings)
{
    harness.SetConfigString(CS_MODELS + 3, "body_a");
    CgFedSnapshot &s = feed.Add(100);
    feed.AddClient(s, 1, 1, 1).modelindex = 3;
    CG_ProcessSnapshots(0);
    cg_client_info_t &ci = cgameGlob->clientinfo[1];
    EXPECT_STREQ(ci.model, "body_a");
    EXPECT_TRUE(ci.newModels);
    // Cleared by hand, so that the check at the end can only see a mark set by the second
    // snapshot.
    ci.newModels = 0;
    // The same index, its string replaced.
    harness.SetConfigString(CS_MODELS + 3, "body_b");
    CgFedSnapshot &next = feed.Add(150);
    feed.AddClient(next, 1, 1, 1).modelindex = 3;
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_STREQ(ci.model, "body_b");
    EXPECT_TRUE(ci.newModels);
}

// The shared game's record, which the body is built from, takes the looks; only a change of a
// model, attachment or tag marks the body for rebuilding, and a client gone is forgotten there too.
TEST_F(CgSnapshotTest, TheSharedClientRecordTakesTheLooksTheBodyIsBuiltFrom)
{
    harness.SetConfigString(CS_MODELS + 3, "body_a");
    harness.SetConfigString(CS_MODELS + 4, "head_a");
    harness.SetConfigString(CS_TAGS + 2, "j_head");
    CgFedSnapshot &s = feed.Add(100);
    client_state_t &cs = feed.AddClient(s, 2, 3, 1);
    cs.modelindex = 3;
    cs.attachModelIndex[0] = 4;
    cs.attachTagIndex[0] = 2;
    I_strlcpy(cs.name, "someone", sizeof(cs.name));
    CG_ProcessSnapshots(0);
    // A reference to the slot, which every later step looks at again after new snapshots.
    clientinfo_t &shared = cgameGlob->bgs.clientinfo[2];
    EXPECT_TRUE(shared.infoValid);
    EXPECT_EQ(shared.clientNum, 2);
    EXPECT_EQ(shared.team, 3);
    EXPECT_STREQ(shared.name, "someone");
    EXPECT_STREQ(shared.model, "body_a");
    EXPECT_STREQ(shared.attachModelNames[0], "head_a");
    EXPECT_STREQ(shared.attachTagNames[0], "j_head");
    EXPECT_TRUE(shared.dobjDirty);

    // The body is built with tag 2 first. The same tag again changes nothing, 5 in place of 2 asks
    // for a rebuild, and 5 once more does not. Rebuilding at each snapshot would give the right
    // looks too, but the second column would show it.
    struct Step {
        int tagIndex;
        bool rebuilds;
    } steps[] = {{2, false}, {5, true}, {5, false}};
    // Set before the steps, so the new tag has a name when a snapshot first uses it.
    harness.SetConfigString(CS_TAGS + 5, "j_helmet");
    int time = 100;
    for (const Step &step : steps) {
        shared.dobjDirty = 0;
        CgFedSnapshot &next = feed.Add(time + 50);
        client_state_t &again = feed.AddClient(next, 2, 3, 1);
        again.modelindex = 3;
        again.attachModelIndex[0] = 4;
        again.attachTagIndex[0] = step.tagIndex;
        // With time at 100, 150 and 200 the clock stands at 120, 170 and 220: past the snapshot
        // before and short of the new one.
        cgameGlob->time = time + 20;
        CG_ProcessSnapshots(0);
        EXPECT_EQ(shared.dobjDirty != 0, step.rebuilds) << "tag " << step.tagIndex;
        time += 50;
    }
    EXPECT_STREQ(shared.attachTagNames[0], "j_helmet");

    // Noted before the client leaves, to be compared with what his emptied slot holds afterwards.
    XAnimTree_s *const tree = shared.pXAnimTree;
    feed.Add(time + 50);
    cgameGlob->time = time + 20;
    CG_ProcessSnapshots(0);
    // Two calls are needed to forget him. At 270 the empty snapshot of 300 is only the next one;
    // at 310 it becomes current, and then his record is cleared.
    cgameGlob->time = time + 60;
    CG_ProcessSnapshots(0);
    EXPECT_FALSE(shared.infoValid);
    EXPECT_STREQ(shared.model, "");
    EXPECT_EQ(shared.pXAnimTree, tree) << "the tree stays with the slot";
}

// The first snapshot does not list client 4, so he joins a game already under way, and each later
// snapshot must reach his record, not only the one he joined with.
TEST_F(CgSnapshotTest, AClientFollowsEverySnapshotAfterItJoins)
{
    feed.Add(100);
    CG_ProcessSnapshots(0);
    const char *names[] = {"first", "second", "third"};
    int time = 100;
    for (const char *name : names) {
        CgFedSnapshot &s = feed.Add(time + 50);
        I_strlcpy(feed.AddClient(s, 4, 1, 1).name, name, 32);
        // Lists client 4 a second time in the same snapshot with another name and team. The first
        // entry counts, so the name is never "repeated" and the team stays 1.
        I_strlcpy(feed.AddClient(s, 4, 2, 2).name, "repeated", 32);
        cgameGlob->time = time + 20;
        CG_ProcessSnapshots(0);
        EXPECT_STREQ(cgameGlob->clientinfo[4].name, name);
        EXPECT_EQ(cgameGlob->clientinfo[4].team, 1);
        time += 50;
    }
    // Gone from the snapshot that becomes current: forgotten.
    feed.Add(time + 50);
    cgameGlob->time = time + 20;
    CG_ProcessSnapshots(0);
    cgameGlob->time = time + 60;
    CG_ProcessSnapshots(0);
    EXPECT_FALSE(cgameGlob->clientinfo[4].infoValid);
}

TEST_F(CgSnapshotTest, RenameIsAnnouncedOnlyWithAnOldName)
{
    // The rename is a game message in the client console's game window.
    Con_InitChannels();
    // Shutting the console down and starting it again gives an empty message window, whatever
    // earlier tests printed.
    Con_Shutdown();
    Con_Init();
    const MessageWindow *messages = Con_GetWindow(CON_DEST_GAME_FIRST, 0);
    CgFedSnapshot &s = feed.Add(100);
    I_strlcpy(feed.AddClient(s, 2, 1, 1).name, "first", 32);
    CG_ProcessSnapshots(0);
    // Moves a line still being gathered into the window, where the test can count it.
    Con_FlushPendingLine(0);
    EXPECT_STREQ(cgameGlob->clientinfo[2].name, "first");
    // When he joins there is no earlier name, so nothing is announced.
    EXPECT_TRUE(MessageWindowLines(messages).empty());
    CgFedSnapshot &next = feed.Add(150);
    I_strlcpy(feed.AddClient(next, 2, 1, 1).name, "second", 32);
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    Con_FlushPendingLine(0);
    EXPECT_STREQ(cgameGlob->clientinfo[2].name, "second");
    const std::vector<std::string> lines = MessageWindowLines(messages);
    ASSERT_EQ(lines.size(), 1u);
    // The line must open with the old name. The ^7 after it is the colour code that ends any
    // colour the name may have set.
    EXPECT_EQ(lines[0].find("first^7 "), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" second"), std::string::npos) << lines[0];
    Con_Shutdown();
}

// A frame 10 ms before the last one is reported once and treated as a frame of no length.
// frametime is then 0 and not -10, so nothing that moves by it runs in reverse.
TEST_F(CgSnapshotTest, FrameClockNeverRunsBackwards)
{
    feed.Add(100);
    EXPECT_EQ(Frame(100), 1);
    EXPECT_EQ(Frame(130), 1);
    EXPECT_EQ(cgameGlob->frametime, 30);
    EnginePrintCapture capture;
    EXPECT_EQ(Frame(120), 1);
    EXPECT_EQ(capture.Count("CG_DrawActiveFrame: ( cgameGlob->frametime < 0 ) (-10)\n"), 1);
    EXPECT_EQ(cgameGlob->frametime, 0);
    EXPECT_EQ(cgameGlob->oldTime, cgameGlob->time);
}

// Goes through the reasons a frame gives 0: no snapshot, a snapshot not yet active, no screen to
// render to, and loading. After the frame without a screen the snapshot has been taken, yet the
// view's effects have not been worked out.
TEST_F(CgSnapshotTest, FrameStopsEarlyWithoutAScreenOrAnActiveSnapshot)
{
    EXPECT_EQ(Frame(100), 0); // no snapshot yet
    feed.Add(100).snapFlags = 2;
    EXPECT_EQ(Frame(110), 0);
    EXPECT_FALSE(cgameGlob->snap);
    feed.Add(120);
    // A forced sonar shows in the view's effects once a frame draws.
    cgameGlob->forcedSonar = 1;
    EXPECT_EQ(Frame(120, 0), 0);
    // The pipeline still ran, but the frame drew nothing.
    ASSERT_TRUE(cgameGlob->snap);
    EXPECT_EQ(cgameGlob->snap->serverTime, 120);
    EXPECT_EQ(cgameGlob->sonarActive, 0);
    EXPECT_EQ(Frame(130), 1);
    EXPECT_EQ(cgameGlob->sonarActive, 1) << "the frame drew";
    cgameGlob->forcedSonar = 0;
    // The last reason, set after a frame has drawn: a valid snapshot does not help while loading.
    cgameGlob->isLoading = 1;
    EXPECT_EQ(Frame(140), 0);
}

// While the client waits for the server's next map (announced, its game state not yet here) the
// frame draws nothing; the first frame drawn after it re-arms the wait's screen.
TEST_F(CgSnapshotTest, FrameDrawsNothingWhileTheServerLoadsTheNextMap)
{
    // Drawn before the wait begins, so the 0 that follows comes from the wait and not from the
    // lack of a snapshot.
    feed.Add(100);
    ASSERT_EQ(Frame(100), 1);
    cl_waitingForMapLoad = 1;
    CL_SetServerLoadMessageShown(0, true);
    // Kept so that the connection can be put back to what the harness set up, which stands for the
    // game state having arrived.
    const int state = CL_GetLocalClientConnectionState(0);
    CL_GetLocalClientState(0)->connectionState = CA_CONNECTED;
    EXPECT_EQ(Frame(110), 0);
    EXPECT_TRUE(CL_IsServerLoadMessageShown(0));
    // The map's game state arrived: the byte stays until the next host, the wait is over.
    CL_GetLocalClientState(0)->connectionState = state;
    // cl_waitingForMapLoad is still 1 here. The pending test must look at the connection as well,
    // or the client would go on waiting after the map had come.
    EXPECT_FALSE(CL_IsServerLoadPending(0));
    EXPECT_EQ(Frame(120), 1);
    EXPECT_FALSE(CL_IsServerLoadMessageShown(0));
    // A global that outlives this test, so it is put back by hand.
    cl_waitingForMapLoad = 0;
}

TEST_F(CgSnapshotTest, EntityPassHandlesChildrenAfterParentsAndEachOnce)
{
    // 10 rides 11 five units ahead of it; 12 rides the local player, who is never waited for (a
    // link names its parent plus one). The three are movers, so that the frame lists each placing.
    const auto snapshot = [&](int serverTime, float parentX) {
        // Entity 10 is fed before its parent 11, so handling them in order would place the child
        // on a parent not yet placed.
        CgFedSnapshot &s = feed.Add(serverTime);
        entity_state_t &child = feed.AddEntity(s, 10, ET_GENERAL);
        child.clientLinkInfo = 11 + 1;
        child.lerp.pos.trDelta[0] = 5.0f;
        child.lerp.eFlags2 = kMover;
        feed.AddEntity(s, 11, ET_SCRIPTMOVER, parentX).lerp.eFlags2 = kMover;
        entity_state_t &rider = feed.AddEntity(s, 12, ET_MISSILE);
        rider.clientLinkInfo = 0 + 1;
        rider.lerp.eFlags2 = kMover;
        feed.AddEntity(s, 13, ET_FX, 40.0f);
        feed.AddEntity(s, 14, ET_EVENTS + 3);
    };
    snapshot(100, 100.0f);
    // Set by hand to ask for the connection callback; the frame clears it, which is checked below.
    cgameGlob->clientScriptsStarted = 1;
    ASSERT_EQ(Frame(100), 1);
    // 10 comes last because it had to wait for 11. 12 keeps its turn, since a link to the local
    // player does not delay it.
    EXPECT_EQ(PlacedMovers(), (std::vector<int>{11, 12, 10}));
    EXPECT_FLOAT_EQ(Entity(10)->pose.origin[0], Entity(11)->pose.origin[0] + 5.0f) << "placed on its parent";
    // The effect is handed out in its place without a placing of its own; the event never.
    EXPECT_TRUE(HandledByLastPass(Entity(13)));
    EXPECT_FLOAT_EQ(Entity(13)->pose.origin[0], 40.0f);
    EXPECT_FALSE(Entity(14)->flags & CENT_FLAG_PROCESSED);
    // The scripts heard of the connection and of each entity once.
    EXPECT_EQ(cgameGlob->clientScriptsStarted, 0);
    EXPECT_TRUE(Entity(10)->flags & CENT_FLAG_SPAWN_NOTIFIED);
    EXPECT_FALSE(Entity(14)->flags & CENT_FLAG_SPAWN_NOTIFIED);
    // The next pass, of the other parity, waits for the parent again: the child rides where the
    // parent stands now.
    const float before = Entity(11)->pose.origin[0];
    snapshot(200, 300.0f);
    // Halfway between the snapshots at 100 and 200, so the parent has moved without a new snapshot
    // becoming current.
    ASSERT_EQ(Frame(150), 1);
    EXPECT_EQ(PlacedMovers(), (std::vector<int>{11, 12, 10}));
    // If the parent had not moved, a child left where it was would pass the next check too.
    ASSERT_NE(Entity(11)->pose.origin[0], before);
    EXPECT_FLOAT_EQ(Entity(10)->pose.origin[0], Entity(11)->pose.origin[0] + 5.0f);
    EXPECT_TRUE(HandledByLastPass(Entity(13)));
}

TEST_F(CgSnapshotTest, TriggerTouchesOfTheFrameBecomeNotifies)
{
    harness.Init(0);
    CgFedSnapshot &s = feed.Add(100);
    feed.AddEntity(s, 70, ET_GENERAL);
    feed.AddEntity(s, 71, ET_GENERAL);
    ASSERT_EQ(Frame(100), 1);
    // Queued between frames. The next frame has to empty the queue, so a touch is reported once
    // and not again in the frames after.
    CG_TouchTrigger(Entity(70), Entity(71));
    ASSERT_EQ(CG_GetQueuedTriggerNotifyCount(), 1);
    ASSERT_EQ(Frame(110), 1);
    EXPECT_EQ(CG_GetQueuedTriggerNotifyCount(), 0);
    harness.Shutdown();
}

// 20 and 21 each wait for the other, so the delay list can never become empty by itself. The pass
// has to notice that it makes no progress, report the two entries left and stop. 23 names a parent
// that is not in the snapshot; waiting would be pointless, so it is reported and placed all the
// same.
TEST_F(CgSnapshotTest, EntitiesLinkedToEachOtherAreNeverHandled)
{
    CgFedSnapshot &s = feed.Add(100);
    feed.AddEntity(s, 20, ET_GENERAL).clientLinkInfo = 21 + 1;
    feed.AddEntity(s, 21, ET_GENERAL).clientLinkInfo = 20 + 1;
    feed.AddEntity(s, 22, ET_GENERAL);
    feed.AddEntity(s, 23, ET_GENERAL).clientLinkInfo = 500 + 1;
    // Marks them all as movers, so the list of movers shows which of them were placed.
    for (int i = 0; i < s.numEntities; ++i)
        s.entities[i].lerp.eFlags2 = kMover;
    EnginePrintCapture capture;
    ASSERT_EQ(Frame(100), 1);
    EXPECT_EQ(capture.Count("UpdateDelayedPacketEnts(): delayList stuck with 2 entries left.\n"), 1);
    EXPECT_TRUE(capture.Saw("Entity #23 of type 0: parent ent #500 not in snapshot.\n"));
    EXPECT_EQ(PlacedMovers(), (std::vector<int>{22, 23}));
    // The two that were stuck must not stay chained to each other, or the next pass would start
    // with a leftover list.
    EXPECT_FALSE(Entity(20)->next);
    EXPECT_FALSE(Entity(21)->next);
}

TEST_F(CgSnapshotTest, LocalPlayersVehicleWaitsForPrediction)
{
    CgFedSnapshot &s = feed.Add(100);
    // The vehicle is named both in the snapshot's player state and in the predicted one, as it
    // would be with the local player in it.
    s.ps.vehicleState.entity = 30;
    feed.AddEntity(s, 30, ET_VEHICLE).lerp.eFlags2 = kMover;
    feed.AddEntity(s, 31, ET_GENERAL).lerp.eFlags2 = kMover;
    cgameGlob->predictedPlayerState.vehicleState.entity = 30;
    ASSERT_EQ(Frame(100), 1);
    // Placed after the pass, once the predicted state is known.
    EXPECT_EQ(PlacedMovers(), (std::vector<int>{31, 30}));
}

// The vehicle the local player drives takes its place from his player state while it stays in
// the snapshots; a new one, or one the player state does not drive, keeps the server's.
TEST_F(CgSnapshotTest, ADrivenVehicleStandsWhereThePlayerStatePutsIt)
{
    // The second round runs 4000 ms later, at 4100 and 4150, so the feed's times keep rising.
    for (const int flags : {0, 4}) {
        CgFedSnapshot &first = feed.Add(100 + flags * 1000);
        feed.AddEntity(first, 30, ET_VEHICLE, 10.0f);
        CG_ProcessSnapshots(0);
        CgFedSnapshot &second = feed.Add(150 + flags * 1000);
        feed.AddEntity(second, 30, ET_VEHICLE, 20.0f);
        second.ps.vehicleState.entity = 30;
        second.ps.vehicleState.flags = flags;
        second.ps.vehicleState.origin[0] = 77.0f;
        cgameGlob->time = 120 + flags * 1000;
        CG_ProcessSnapshots(0);
        // The player state puts the vehicle at 77 and the entity list at 20. Only with the flags
        // set does the first replace the second in the state to be reached.
        EXPECT_FLOAT_EQ(Entity(30)->nextState.lerp.pos.trBase[0], flags ? 77.0f : 20.0f) << flags;
    }
}

// A shoutcaster's view moving to another player runs the client scripts' player_switch.
TEST(CgSnapshotSwitchTest, AShoutcasterFollowingAnotherPlayerRunsPlayerSwitch)
{
    CgHarness::Options options;
    // The writer is asked for each callback by name. It writes a body for player_switch alone,
    // storing 7 in a level variable, and returns false for the others.
    options.scripts = {CgHarness_CallbacksScript([](GscObjWriter &w, const std::string &function) {
        if (function != "player_switch")
            return false;
        // level.playerswitch = 7
        w.Export(function, 1);
        w.BindParams({"localclientnum"});
        w.Code().PushInt(7);
        gsc_fixture::AssignToLevel(w, "playerswitch");
        w.Code().Op(OP_End);
        return true;
    })};
    CgHarness harness(options);
    harness.Init(0);
    CgSnapshotFeed feed;
    // The view starts on client 1 and stays there for a second snapshot, neither of which is a
    // switch. The move to 2 is the first, so the variable stays 0 until the third round.
    for (const int followed : {1, 1, 2}) {
        CgFedSnapshot &s = feed.Add(100 + 50 * feed.Latest());
        s.ps.clientNum = followed;
        feed.AddClient(s, 0, 9, 1);
        // 10 ms before the new snapshot, so the callback has to run when it becomes the next one.
        CG_GetLocalClientGlobals(0)->time = s.serverTime - 10;
        CG_ProcessSnapshots(0);
        EXPECT_EQ(harness.ClientLevelInt("playerswitch"), followed == 2 ? 7 : 0) << followed;
    }
}

// A followed player's view starts afresh when he gets into a vehicle; a teleport of the player
// drops the prediction's correction of the old place.
TEST_F(CgSnapshotTest, AFollowedPlayersVehicleEntryAndTeleportStartTheViewAfresh)
{
    constexpr int kFollowing = 2;
    constexpr int kInVehicle = 0x4000;
    constexpr int kTeleport = 2;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    CgFedSnapshot &first = feed.Add(100);
    first.ps.otherFlags = kFollowing;
    CG_ProcessSnapshots(0);
    // Angles other than zero, so that the reset can be seen. They belong to the view as the
    // followed player had it on foot.
    cl->viewangles[0] = 10.0f;
    cl->viewangles[1] = 20.0f;
    CgFedSnapshot &second = feed.Add(150);
    second.ps.otherFlags = kFollowing;
    second.ps.eFlags = kInVehicle;
    second.ps.vehiclePos = 1;
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cl->viewangles[0], 0.0f);
    EXPECT_EQ(cl->viewangles[1], 0.0f);
    // A leftover correction, put in by hand, that belongs to the place the player is about to
    // leave.
    cgameGlob->predictedError[0] = 5.0f;
    CgFedSnapshot &third = feed.Add(200);
    third.ps.otherFlags = kFollowing;
    // He is still in the vehicle, so the new bit is the only change that can clear the correction.
    third.ps.eFlags = kInVehicle | kTeleport;
    third.ps.vehiclePos = 1;
    cgameGlob->time = 170;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->predictedError[0], 0.0f);
}

TEST_F(CgSnapshotTest, PositionsBlendBetweenSnapshots)
{
    CgFedSnapshot &first = feed.Add(100);
    entity_state_t &a = feed.AddEntity(first, 40, ET_GENERAL, 0.0f);
    a.lerp.pos.trType = TR_INTERPOLATE;
    a.lerp.apos.trType = TR_INTERPOLATE;
    // From 350 to 10 degrees the short way is 20 degrees across zero, so halfway is 360. A plain
    // average would give 180, facing the wrong way.
    a.lerp.apos.trBase[1] = 350.0f;
    entity_state_t &p = feed.AddEntity(first, 5, ET_PLAYER, 0.0f);
    p.lerp.pos.trType = TR_INTERPOLATE;
    p.lerp.apos.trType = TR_INTERPOLATE;
    // Pitch and roll that a player's body must not show. They are the same in both snapshots, so
    // blending alone could not bring them to zero.
    p.lerp.apos.trBase[0] = 30.0f;
    p.lerp.apos.trBase[2] = 20.0f;
    ASSERT_EQ(Frame(100), 1);
    CgFedSnapshot &second = feed.Add(200);
    entity_state_t &b = feed.AddEntity(second, 40, ET_GENERAL, 100.0f);
    b.lerp.pos.trType = TR_INTERPOLATE;
    b.lerp.apos.trType = TR_INTERPOLATE;
    b.lerp.apos.trBase[1] = 10.0f;
    // Assigns the whole earlier record, its number included, so the second snapshot lists the
    // player unchanged.
    feed.AddEntity(second, 5, ET_PLAYER) = p;
    ASSERT_EQ(Frame(150), 1);
    // (150 - 100) / (200 - 100) = 0.5, which puts entity 40 halfway between 0 and 100.
    EXPECT_FLOAT_EQ(cgameGlob->frameInterpolation, 0.5f);
    EXPECT_FLOAT_EQ(Entity(40)->pose.origin[0], 50.0f);
    EXPECT_FLOAT_EQ(Entity(40)->pose.angles[1], 360.0f);
    // A player stands upright whatever the network angles say.
    EXPECT_FLOAT_EQ(Entity(5)->pose.angles[0], 0.0f);
    EXPECT_FLOAT_EQ(Entity(5)->pose.angles[2], 0.0f);
}

// The list of movers has room for 64. The last two of the 66 are left off it but must still be
// placed, so being full may stop only the listing and not the rest of the pass.
TEST_F(CgSnapshotTest, AtMostSixtyFourMoversAreListedAFrame)
{
    CgFedSnapshot &s = feed.Add(100);
    for (int i = 0; i < 66; ++i)
        feed.AddEntity(s, 100 + i, ET_SCRIPTMOVER, static_cast<float>(i + 1)).lerp.eFlags2 = kMover;
    // Not marked as a mover, and fed after the list is full, so its position shows that the pass
    // went on to the end.
    feed.AddEntity(s, 300, ET_SCRIPTMOVER, 67.0f);
    ASSERT_EQ(Frame(100), 1);
    const int *movers = nullptr;
    ASSERT_EQ(CG_GetMovers(0, &movers), 64);
    EXPECT_EQ(movers[0], 100);
    EXPECT_EQ(movers[63], 163);
    // Every one was still placed.
    for (int i = 0; i < 66; ++i)
        EXPECT_EQ(Entity(100 + i)->pose.origin[0], static_cast<float>(i + 1)) << 100 + i;
    EXPECT_EQ(Entity(300)->pose.origin[0], 67.0f);
}

TEST_F(CgSnapshotTest, ABrushMoverCarriesItsWorldBoundsAsItMoves)
{
    // No renderer world to link into: only the bounds are written.
    struct RestoreWorld {
        // Copied when the object is made and put back by its destructor, so a failed assertion
        // that leaves the test early still restores the renderer's globals.
        GfxWorld saved = s_world;
        int entCount = gfxCfg.entCount;
        ~RestoreWorld()
        {
            s_world = saved;
            gfxCfg.entCount = entCount;
        }
    } restore;
    gfxCfg.entCount = 0;
    GfxBrushModel models[2] = {};
    Vec3Set(models[1].mins, -2, -2, -2);
    // With the minimums above, a cube of 4 units around the model's own origin.
    Vec3Set(models[1].maxs, 2, 2, 2);
    s_world.models = models;
    s_world.modelCount = 2;
    for (int t : {100, 200}) {
        entity_state_t &mover = feed.AddEntity(feed.Add(t), 30, ET_SCRIPTMOVER, t == 100 ? 0.0f : 100.0f);
        mover.lerp.pos.trType = TR_INTERPOLATE;
        mover.solid = 0xFFFFFF;
        // Picks models[1], the one whose bounds are read at the end.
        mover.index = 1;
        ASSERT_EQ(Frame(t == 100 ? 100 : 150), 1);
    }
    ASSERT_FLOAT_EQ(Entity(30)->pose.origin[0], 50.0f);
    const GfxBrushModelWritable *bounds = R_BrushModelWritable(&models[1]);
    // The mover stands at x = 50, so -2 and 2 become 48 and 52. The other axes have not moved, and
    // the top stays at 2.
    EXPECT_FLOAT_EQ(bounds->mins[0], 48.0f);
    EXPECT_FLOAT_EQ(bounds->maxs[0], 52.0f);
    EXPECT_FLOAT_EQ(bounds->maxs[2], 2.0f);
}

TEST_F(CgSnapshotTest, AZombiesGameServedElsewhereCannotBePaused)
{
    // Registered only when nothing else in the process has done so.
    if (!Dvar_FindByName("cl_paused"))
        Dvar_RegisterInt("cl_paused", 0, 0, 2, DVAR_NOFLAG, "Pause the client");
    const dvar_t *paused = Dvar_FindByName("cl_paused");
    // Leaves the session mode and the pause as other tests expect them, also when an assertion
    // ends this test early.
    struct Restore {
        const dvar_t *paused;
        ~Restore()
        {
            Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
            Dvar_SetInt(paused, 0);
        }
    } restore{paused};
    feed.AddEntity(feed.Add(100), 40, ET_GENERAL);
    // Set once and not again: the first frame has to leave it alone, and the second, after the
    // mode has changed, has to clear it.
    Dvar_SetInt(paused, 1);
    ASSERT_EQ(Frame(100), 1);
    EXPECT_EQ(Dvar_GetInt(paused), 1) << "outside zombies the pause holds";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    feed.AddEntity(feed.Add(150), 40, ET_GENERAL);
    ASSERT_EQ(Frame(150), 1);
    EXPECT_EQ(Dvar_GetInt(paused), 0);
}

// The end angle is moved by a full turn when that makes the way shorter, and the result is not
// brought back into range. 350 to 10 becomes 350 to 370, halfway 360; 10 to 350 becomes 10 to -10,
// halfway 0; 170 to -170 becomes 170 to 190, halfway 180. A difference of exactly 180 goes
// downwards, so the last one ends at -180.
TEST(CgLerpTest, AnglesTakeTheShortWay)
{
    struct Case {
        float from, to, fraction, expected;
    } cases[] = {
        {350.0f, 10.0f, 0.5f, 360.0f}, {10.0f, 350.0f, 0.5f, 0.0f}, {0.0f, 90.0f, 0.5f, 45.0f},
        {170.0f, -170.0f, 0.5f, 180.0f}, {0.0f, 180.0f, 1.0f, -180.0f}, {20.0f, 20.0f, 0.7f, 20.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(LerpAngle(c.from, c.to, c.fraction), c.expected, 1e-4f) << c.from << " -> " << c.to;
}

TEST_F(CgSnapshotTest, SmoothingEasesShortDeltasAndJumpsLongOnes)
{
    // Set by hand, since no frame runs here and the easing depends on the frame's length.
    cgameGlob->frametime = 100;
    struct Case {
        float delta;
        float origin;
        float deltaLeft;
    } cases[] = {
        {4.0f, 3.5f, 3.5f},   // 5 units a second for 0.1 s: 0.5 of 4 eased away
        {10.0f, 10.0f, 0.0f}, // 10 units or more: at once
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        vec3_t delta = {c.delta, 0.0f, 0.0f};
        vec3_t origin = {0.0f, 0.0f, 0.0f};
        // delta is what is still to be smoothed away. It shrinks by the speed times the frame's
        // length, and what remains is added to the origin. At 5 units a second for 0.1 s, 4
        // becomes 3.5 and the origin moves by 3.5. A delta of 10 is added whole and then cleared.
        CG_SmoothOrigin(0, delta, origin, 5.0f);
        EXPECT_FLOAT_EQ(origin[0], c.origin) << c.delta;
        EXPECT_FLOAT_EQ(delta[0], c.deltaLeft) << c.delta;
    }
    vec3_t angles = {350.0f, 10.0f, 0.0f};
    vec3_t delta = {40.0f, -20.0f, 0.0f};
    // At 360 degrees a second for 0.1 s the step is 36. The 40 shrinks to 4, and 350 + 4 = 354.
    // The -20 is smaller than a step, so it is added whole and nothing is left: 10 - 20 = -10.
    CG_SmoothAngles(angles, delta, 0, 360.0f); // 36 degrees this frame
    EXPECT_FLOAT_EQ(delta[0], 4.0f);
    EXPECT_FLOAT_EQ(angles[0], 354.0f);
    EXPECT_FLOAT_EQ(delta[1], 0.0f);
    EXPECT_FLOAT_EQ(angles[1], -10.0f);
}

} // namespace

namespace {

TEST_F(CgSnapshotTest, ALinkedChildRidesItsParent)
{
    CgFedSnapshot &first = feed.Add(100);
    feed.AddEntity(first, 50, ET_SCRIPTMOVER, 100.0f);
    entity_state_t &child = feed.AddEntity(first, 51, ET_GENERAL, 110.0f);
    child.clientLinkInfo = 50 + 1;
    // The server sends the offset from the parent in the trajectory deltas.
    child.lerp.pos.trDelta[0] = 10.0f;
    ASSERT_EQ(Frame(100), 1);
    EXPECT_FLOAT_EQ(Entity(51)->pose.origin[0], 110.0f);
    // The parent moves; the child's own state stays where it was linked.
    CgFedSnapshot &second = feed.Add(200);
    feed.AddEntity(second, 50, ET_SCRIPTMOVER, 200.0f);
    // The child is fed again exactly as before, still at 110. That it ends at 200 + 10 = 210 shows
    // that its place comes from the parent and the offset, not from its own base.
    feed.AddEntity(second, 51, ET_GENERAL) = child;
    ASSERT_EQ(Frame(200), 1);
    EXPECT_FLOAT_EQ(Entity(51)->pose.origin[0], 210.0f);
    // The link records are cleared, and then the entity's pointer to its record, so that it does
    // not go on naming one that has been given up.
    CG_ClearClientLinks(0);
    Entity(51)->linkInfo = nullptr;
}

TEST_F(CgSnapshotTest, ClientFlagsAreAnnouncedOnceForWhatChanged)
{
    // What changed is the exclusive or of the old and new low 16 bits, and the value is the new
    // bits among those. From 0x5 to 0x6 the change is 0x3, and 0x6 & 0x3 = 0x2. The first step
    // compares with no flags at all, so both set flags count as changed and bit 16 is ignored.
    struct Step {
        int32_t eFlags2;
        uint16_t changed;
        uint16_t value;
    } steps[] = {
        {0x10005, 0x5, 0x5}, // new in the snapshot: every set flag; bits above 15 are not flags
        {0x10005, 0x0, 0x0},
        {0x6, 0x3, 0x2},     // flag 0 cleared, flag 1 set; flag 2 stays and is not announced
    };
    int time = 100;
    for (const Step &step : steps) {
        feed.AddEntity(feed.Add(time), 60, ET_GENERAL).lerp.eFlags2 = step.eFlags2;
        cgameGlob->time = time;
        // Run apart from the frame, because the frame's entity pass clears the record of changes
        // before a test could read it.
        CG_ProcessSnapshots(0);
        const centity_t *cent = Entity(60);
        EXPECT_EQ(cent->clientFlagsChanged, step.changed) << std::hex << step.eFlags2;
        EXPECT_EQ(cent->clientFlagsValue, step.value) << std::hex << step.eFlags2;
        // The entity pass announces them and starts again from none.
        ASSERT_EQ(Frame(time), 1);
        EXPECT_EQ(cent->clientFlagsChanged, 0);
        time += 100;
    }
    // A flag set on its own since the pass waits for it rather than being lost to the snapshot.
    CG_SetClientFlag(Entity(60), 9);
    // The same flags as in the last step, so the snapshot brings no change of its own. Bit 9 must
    // still be waiting afterwards.
    feed.AddEntity(feed.Add(time), 60, ET_GENERAL).lerp.eFlags2 = 0x6;
    cgameGlob->time = time;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(Entity(60)->clientFlagsChanged, 1u << 9);
    ASSERT_EQ(Frame(time), 1);
    EXPECT_FALSE(Entity(60)->flags & CENT_FLAG_CLIENT_FLAG_SET);
}

TEST_F(CgSnapshotTest, AMoverKeepsItsSnapshotPosesForWhatRidesIt)
{
    // Feeds one snapshot with mover 80 at x. It interpolates, so at any time between two snapshots
    // it has a place that can be worked out.
    auto addMover = [&](int time, float x) {
        entity_state_t &mover = feed.AddEntity(feed.Add(time), 80, ET_SCRIPTMOVER, x);
        mover.lerp.eFlags2 = static_cast<int32_t>(0x80000000u);
        mover.lerp.pos.trType = TR_INTERPOLATE;
    };
    addMover(100, 0.0f);
    ASSERT_EQ(Frame(100), 1);
    addMover(200, 100.0f);
    ASSERT_EQ(Frame(150), 1);
    // A point riding the mover from the current snapshot to the next goes its way.
    vec3_t point = {5.0f, 0.0f, 0.0f};
    // Carries a point with the mover from time 100 to time 200. The mover goes from 0 to 100, so 5
    // becomes 105.
    BG_EvaluateMoverPosition(MOVER_SIDE_CLIENT, 0, 80, 100, 200, point, nullptr);
    EXPECT_FLOAT_EQ(point[0], 105.0f);
    vec3_t back = {105.0f, 0.0f, 0.0f};
    // The other way and only half as far: from 200 to 150 the mover goes back by 50, so 105
    // becomes 55.
    BG_EvaluateMoverPosition(MOVER_SIDE_CLIENT, 0, 80, 200, 150, back, nullptr);
    EXPECT_FLOAT_EQ(back[0], 55.0f);
}

TEST_F(CgSnapshotTest, TheLocalPlayerIsLinkedIntoTheWorldOnlyWhileAVehicleViewShowsIt)
{
    feed.AddEntity(feed.Add(100), 31, ET_GENERAL);
    ASSERT_EQ(Frame(100), 1);
    cgameGlob->predictedPlayerState.clientNum = 0;
    centity_t *player = Entity(0);
    player->nextState.number = 0;
    player->pose.origin[0] = 40.0f;
    const struct {
        bool shouldLink;
        bool linked;
    } steps[] = {{true, true}, {true, true}, {false, false}, {false, false}};
    // Each request is made twice. Linking a player who is already linked, or taking out one who is
    // not, must leave the tree and the flag as they are.
    for (const auto &step : steps) {
        CG_UpdateLocalPlayerEntityLink(0, step.shouldLink);
        EXPECT_EQ(CG_GetCollNode(0, 0)->sector != 0, step.linked) << step.shouldLink;
        EXPECT_EQ(cgameGlob->localPlayerEntityLinked, step.linked ? 1 : 0);
    }
    // The last two steps took him out of the tree; the value given when he was linked is still
    // there.
    EXPECT_EQ(player->nextState.solid, 0x66010F);
}

} // namespace

namespace {

// A client whose newest snapshot is far ahead of the client game's: it holds only its last 32.
constexpr int kFarBehindWithoutWarning = 4100;
// The rows differ in how far behind the client game is: 5000 snapshots with 0 processed, which is
// warned about, and 900 with 4100 processed, which is not. In both the one to read is the same.
constexpr int kFarAheadLatest = 5000;

TEST(CgSnapshotReadTest, AClientFarAheadIsReadFromTheOldestSnapshotItHolds)
{
    struct Case {
        int processed;
        bool warned;
    } cases[] = {{0, true}, {kFarBehindWithoutWarning, false}};
    for (const Case &c : cases) {
        CgHarness harness;
        CgSnapshotFeed feed;
        // Skips 4968 numbers, so the 32 snapshots fed next are numbers 4969 to 5000. Each is given
        // its own number as its server time, so the time read back tells which one it was.
        feed.Skip(kFarAheadLatest - CLIENT_PACKET_BACKUP);
        for (int number = kFarAheadLatest - CLIENT_PACKET_BACKUP + 1; number <= kFarAheadLatest; ++number)
            feed.Add(number);
        CG_GetLocalClientStatics(0)->processedSnapshotNum = c.processed;
        CG_GetLocalClientGlobals(0)->latestSnapshotNum = kFarAheadLatest;
        EnginePrintCapture capture;
        const snapshot_t *snapshot = CG_ReadNextSnapshot(0);
        ASSERT_TRUE(snapshot) << c.processed;
        EXPECT_EQ(snapshot->serverTime, kFarAheadLatest - CLIENT_PACKET_BACKUP + 1);
        // The counter must jump to 4969 along with the read. If it moved on by one, the next read
        // would again ask for a snapshot the client no longer holds.
        EXPECT_EQ(CG_GetLocalClientStatics(0)->processedSnapshotNum, kFarAheadLatest - CLIENT_PACKET_BACKUP + 1);
        EXPECT_EQ(capture.Saw("WARNING: CG_ReadNextSnapshot: way out of range, 5000 > "), c.warned);
    }
}

} // namespace

namespace {

TEST_F(CgSnapshotTest, AClientTriggerIsFiledInTheCollisionTreeOnceAndDrawnOnAsk)
{
    feed.Add(100);
    constexpr int kFake = 5;
    // The client's own entities are numbered after those a snapshot can hold, so this is the sixth
    // of them.
    constexpr int kNumber = CG_MAX_SNAPSHOT_ENTITIES + kFake;
    centity_t *trigger = Entity(kNumber);
    trigger->nextState.number = kNumber;
    trigger->nextState.eType = ET_GENERAL;
    trigger->nextState.solid = 1;
    trigger->nextState.lerp.eFlags2 = kMover;
    trigger->flags |= CENT_FLAG_CLIENT_TRIGGER | static_cast<uint32_t>(CG_CENT_FLAG_CYLINDER_TRIGGER);
    trigger->pose.u.general.mins[0] = 16.0f;
    trigger->pose.u.general.maxs[2] = 32.0f;
    // The slots are counted from the top bit of the word down, so slot 5 is 0x80000000 >> 5 =
    // 0x04000000. Without the bit the frame would not know the slot is in use.
    cg_fakeEntInUse[0][0] |= 0x80000000u >> kFake;
    EngineEnv_SetBool("cg_debug_triggers", true);
    // Two frames, so the second shows that a trigger already filed stays filed and is still listed
    // as a mover.
    for (int time : {100, 110}) {
        ASSERT_EQ(Frame(time), 1);
        EXPECT_EQ(PlacedMovers(), std::vector<int>{kNumber}) << time;
        EXPECT_NE(CG_GetCollNode(0, kNumber)->sector, 0) << time;
        EXPECT_EQ(trigger->pose.u.general.linked, 1) << time;
    }
    // Taken out of the tree by someone else, it stays out: it was filed once.
    CG_UnlinkEntity(0, kNumber);
    ASSERT_EQ(Frame(120), 1);
    EXPECT_EQ(CG_GetCollNode(0, kNumber)->sector, 0);
    // An oriented box is drawn turned by all its angles, as its touches are tested: rolled a
    // quarter turn, its 2-unit half width stands upright.
    trigger->flags = (trigger->flags & ~static_cast<uint32_t>(CG_CENT_FLAG_CYLINDER_TRIGGER)) | CENT_FLAG_TRIGGER_BOX;
    // Half sizes of 1, 2 and 3. Rolled by 90 degrees, the 2 that lay across now points up, so the
    // top is 2 above the origin and not 3.
    Vec3Set(trigger->pose.u.general.mins, -1.0f, -2.0f, -3.0f);
    Vec3Set(trigger->pose.u.general.maxs, 1.0f, 2.0f, 3.0f);
    Vec3Set(trigger->nextState.lerp.apos.trBase, 0.0f, 0.0f, 90.0f);
    TestDebug_ClearLines();
    ASSERT_EQ(Frame(130), 1);
    // The twelve edges of one box, which also shows that the lines of earlier frames were cleared.
    ASSERT_EQ(TestDebug_LineCount(), 12);
    float top = -1000.0f;
    for (int i = 0; i < TestDebug_LineCount(); ++i)
        top = std::max({top, TestDebug_Lines()[i].start[2], TestDebug_Lines()[i].end[2]});
    EXPECT_NEAR(top - trigger->pose.origin[2], 2.0f, 1e-4f);
    EngineEnv_SetBool("cg_debug_triggers", false);
    // Frees the slot, so a later test does not find a trigger in use that it did not make.
    cg_fakeEntInUse[0][0] = 0;
}

} // namespace

namespace {

TEST_F(CgSnapshotTest, DebugMoverPrintsPlayersStandingOnMoversOnly)
{
    CgFedSnapshot &s = feed.Add(100);
    entity_state_t &mover = feed.AddEntity(s, 90, ET_SCRIPTMOVER);
    mover.lerp.eFlags2 = static_cast<int32_t>(0x80000000u);
    mover.lerp.pos.trBase[1] = 8.0f;
    // Of the three players only this one stands on an entity that is a mover in the snapshot, so
    // one line is expected and it names 3 and 90.
    feed.AddEntity(s, 3, ET_PLAYER).groundEntityNum = 90;
    feed.AddEntity(s, 4, ET_PLAYER).groundEntityNum = 1022;
    feed.AddEntity(s, 5, ET_PLAYER).groundEntityNum = 31; // not a mover
    // On for this one frame, so the capture holds the output of a single pass.
    EngineEnv_SetBool("debug_mover", true);
    EnginePrintCapture capture;
    ASSERT_EQ(Frame(100), 1);
    EngineEnv_SetBool("debug_mover", false);
    EXPECT_EQ(capture.Count("AddPacketEnts ("), 1) << capture.Text();
    EXPECT_TRUE(capture.Saw("AddPacketEnts (3 90):   0.00   8.00 d(  8.00)\n")) << capture.Text();
}

} // namespace

namespace {

// With model instances: the bodies of the players a migrated snapshot no longer holds go.
class CgSnapshotBodyTest : public XAnimTest {
protected:
    // The dvars a harness registers live for the process: registered before the animation
    // tests count the strings they leave.
    static void SetUpTestSuite() { CgHarness registersTheDvars; }
    // The harness is optional so that it can be built here, after the animation test's own set-up
    // and the start of the model instances, and not along with the other members.
    void SetUp() override
    {
        XAnimTest::SetUp();
        Com_InitDObj();
        harness.emplace();
        cgameGlob = CG_GetLocalClientGlobals(0);
    }
    // Undoes SetUp from the last step to the first. Both clients' bodies are freed before the
    // harness and the instance memory they lie in go, whether or not a test has already taken them
    // away. The model gives back its names before the base class tears down.
    void TearDown() override
    {
        for (int clientNum : {2, 5})
            Com_SafeClientDObjFree(clientNum, 0);
        harness.reset();
        Com_ShutdownDObj();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    InMemoryModel model{2, "cgtest_body"};
    std::optional<CgHarness> harness;
    CgSnapshotFeed feed;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgSnapshotBodyTest, AClientAMigratedSnapshotDropsLosesHisBody)
{
    DObjModel body{};
    body.model = model.Get();
    // Both clients start with a valid record and a body, so what is left at the end depends on the
    // snapshot alone.
    for (int clientNum : {2, 5}) {
        cgameGlob->clientinfo[clientNum].infoValid = 1;
        ASSERT_NE(Com_ClientDObjCreate(&body, 1, nullptr, clientNum, 0), nullptr);
    }
    CL_SetLocalClientMigrationState(0, 3);
    feed.Add(100);
    CG_ProcessSnapshots(0);
    CgFedSnapshot &second = feed.Add(150);
    feed.AddClient(second, 2, 1, 1);
    // The second snapshot is only the next one at 120, and the body of client 5 must go already
    // then, since no later snapshot would mention him.
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_NE(Com_GetClientDObj(2, 0), nullptr);
    EXPECT_EQ(Com_GetClientDObj(5, 0), nullptr);
}

} // namespace

namespace {

TEST_F(CgSnapshotBodyTest, AClientGoneFromTheSnapshotsLosesHisBody)
{
    CgFedSnapshot &first = feed.Add(100);
    feed.AddClient(first, 2, 1, 1);
    // He stays in both snapshots, so his body at the end shows that only the client who left was
    // cleared.
    feed.AddClient(first, 5, 1, 2);
    CG_ProcessSnapshots(0);
    ASSERT_TRUE(cgameGlob->clientinfo[2].infoValid);
    DObjModel body{};
    body.model = model.Get();
    for (int clientNum : {2, 5})
        ASSERT_NE(Com_ClientDObjCreate(&body, 1, nullptr, clientNum, 0), nullptr);
    // Client 2 leaves; once his last snapshot is left behind his record and his body go.
    feed.AddClient(feed.Add(150), 5, 1, 1);
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_NE(Com_GetClientDObj(2, 0), nullptr);
    // Now past 150. Until then client 2 is still in the current snapshot, and his body has to last
    // as long as it can be drawn.
    cgameGlob->time = 160;
    CG_ProcessSnapshots(0);
    // Makes sure the snapshot without client 2 has become current, or the checks below would not
    // be about his leaving.
    ASSERT_EQ(cgameGlob->snap->serverTime, 150);
    EXPECT_FALSE(cgameGlob->clientinfo[2].infoValid);
    EXPECT_EQ(Com_GetClientDObj(2, 0), nullptr);
    EXPECT_NE(Com_GetClientDObj(5, 0), nullptr);
}

TEST_F(CgSnapshotTest, TheServersScriptCameraFollowsEntitiesOfTheSnapshotItCameWith)
{
    feed.AddEntity(feed.Add(100), 7, ET_GENERAL, 30.0f);
    CG_ProcessSnapshots(0);
    const int first = harness.AddServerCommand("X 1");
    harness.AddServerCommand("X 4 7");
    const int last = harness.AddServerCommand("X 16 9");
    // Marks the commands before these three as already run, so the pipeline starts with the first
    // of them.
    cgs->serverCommandSequence = first - 1;
    CgFedSnapshot &second = feed.Add(150);
    feed.AddEntity(second, 7, ET_GENERAL, 30.0f);
    // Entity 9 is not in the snapshot before. A command that names it can work only once the
    // entities of this snapshot are in place.
    feed.AddEntity(second, 9, ET_GENERAL, 80.0f);
    // Ties the commands to this snapshot: processing it runs them up to this number.
    second.serverCommandSequence = last;
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    ASSERT_EQ(cgs->serverCommandSequence, last);
    const cg_scr_cam_t &cam = cgameGlob->scrCam;
    ASSERT_EQ(cam.flags, CG_SCRCAM_ACTIVE | CG_SCRCAM_ENTITY | CG_SCRCAM_LOOK_ENTITY);
    EXPECT_EQ(cam.posEntityNum, 7);
    EXPECT_EQ(cam.lookAtEntityNum, 9);
    CG_CalcScrCamView(0);
    EXPECT_TRUE(CG_ScrCamActive(0));
    // The camera sits on entity 7 at x = 30 and looks at entity 9 at x = 80, straight along the x
    // axis, so the first component of the view's forward direction is 1.
    EXPECT_FLOAT_EQ(cgameGlob->refdef.vieworg[0], 30.0f);
    EXPECT_NEAR(cgameGlob->refdef.viewaxis[0][0], 1.0f, 1e-5f);
}

} // namespace

namespace {

// The film's playback record, in use for the length of a scope.
class FilmPlaybackScope {
public:
    // What was there is saved before it is replaced, so one scope may lie inside another and each
    // puts back what it found.
    FilmPlaybackScope() : m_saved(demo.playback), m_savedInited(demo.playbackInited)
    {
        demo.playback = &m_playback;
        demo.playbackInited = 1;
    }
    ~FilmPlaybackScope()
    {
        demo.playbackInited = m_savedInited;
        demo.playback = m_saved;
    }

private:
    // Part of the object itself, so demo.playback stays valid for as long as the scope does and is
    // changed back before the record goes.
    DemoPlayback m_playback{};
    DemoPlayback *m_saved;
    uint8_t m_savedInited;
};

TEST_F(CgSnapshotTest, AFilmsJumpInTimeGoesOnToTheSnapshotThatTakesIt)
{
    feed.Add(100);
    feed.Add(150);
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    ASSERT_EQ(cgameGlob->nextSnap->serverTime, 150);
    FilmPlaybackScope film;
    feed.Add(200);
    // 200 has arrived but the clock is at 120, before the next snapshot, so there is no reason to
    // move on yet.
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->nextSnap->serverTime, 150) << "no jump: the clock still lies before the next snapshot";
    Demo_SetWorldReset(true);
    // The clock has not changed since the last call, so the jump alone makes the pipeline go on to
    // the new snapshot.
    CG_ProcessSnapshots(0);
    EXPECT_EQ(cgameGlob->snap->serverTime, 150);
    EXPECT_EQ(cgameGlob->nextSnap->serverTime, 200);
    EXPECT_FALSE(Demo_IsWorldReset()) << "the new next snapshot took the jump";
}

// The followed player appears twice: as an entity made from the player state at x = 10 and as a
// listed entity at x = 40. From a server the player state wins and the second entry is reported;
// in a film the listed one is used and nothing is said.
TEST(CgSnapshotFilmTest, AFilmTakesTheListedStateOfThePlayerItFollows)
{
    struct Case {
        bool film;
        float x;
        bool warned;
    } cases[] = {{false, 10.0f, true}, {true, 40.0f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.film ? "film" : "server");
        CgHarness local;
        CgSnapshotFeed localFeed;
        const int state = demo.state;
        if (c.film)
            demo.state = DEMO_STATE_PLAYING;
        CgFedSnapshot &s = localFeed.Add(100);
        s.ps.otherFlags |= CG_OTHERFLAGS_FOLLOWING;
        s.ps.origin[0] = 10.0f;
        localFeed.AddEntity(s, 0, ET_PLAYER, 40.0f);
        EnginePrintCapture capture;
        CG_ProcessSnapshots(0);
        // Put back before the assertion, which could otherwise leave the process in the film
        // state.
        demo.state = state;
        ASSERT_TRUE(CG_GetLocalClientGlobals(0)->snap);
        EXPECT_FLOAT_EQ(CG_GetEntity(0, 0)->nextState.lerp.pos.trBase[0], c.x);
        EXPECT_EQ(capture.Saw("Snapshot lists entity 0 twice"), c.warned);
    }
}

} // namespace

namespace {

TEST_F(CgSnapshotTest, AVehicleLeavingTheSnapshotsGivesBackItsClientRecord)
{
    feed.AddEntity(feed.Add(100), 100, ET_VEHICLE, 5.0f);
    CG_ProcessSnapshots(0);
    centity_t *vehicle = Entity(100);
    // The record is attached to the entity by hand, so that both the snapshot that keeps the
    // vehicle and the one that loses it start with something to look at.
    ASSERT_NE(CG_AllocClientVehicle(0, vehicle, nullptr), nullptr);
    feed.AddEntity(feed.Add(150), 100, ET_VEHICLE, 5.0f);
    cgameGlob->time = 120;
    CG_ProcessSnapshots(0);
    EXPECT_NE(vehicle->vehicle, nullptr) << "still there: the record stays";
    feed.Add(200);
    // Past 150, so the empty snapshot at 200 becomes the next one. The record is given back at
    // that moment, while the vehicle is still in the current snapshot.
    cgameGlob->time = 160;
    CG_ProcessSnapshots(0);
    EXPECT_EQ(vehicle->vehicle, nullptr);
}

} // namespace
