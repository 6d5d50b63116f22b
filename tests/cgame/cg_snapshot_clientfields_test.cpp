// The client fields of snapshot entities: what each new snapshot queues, and the entity pass that
// hands the queue to the callbacks once the client scripts' trigger pass ran.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_state.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_snapshot.h"
#include "cscr_harness_test_support.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"

namespace {

// One call of the callback as HearField saw it. The field's index and name are not kept, so a test
// tells fields apart by entity number and value.
struct Heard {
    int entityNum;
    int newValue;
    int oldValue;
    int flags;
};
// File-wide because the callback receives no pointer to the running test. It outlives each test,
// so RegisterFields and ForgetFields both empty it, and the tests clear it before each step.
std::vector<Heard> s_heard;

void HearField(int entityNum, int, int newValue, int oldValue, int flags, const char *)
{
    s_heard.push_back({entityNum, newValue, oldValue, flags});
}

// A 3-bit field on script movers and one on players.
void RegisterLayout()
{
    // The same function lays out the server and the client, which keeps the two layouts identical.
    // Three bits hold 0 to 7, enough for the values 5 and 6 the steps send; the two-bit fields
    // stop at 3.
    BG_RegisterClientField(CLIENT_FIELD_SET_SCRIPTMOVER, "door", 1, 3, CLIENT_FIELD_TYPE_INT, 0, false, false);
    BG_RegisterClientField(CLIENT_FIELD_SET_ALLPLAYERS_CLIENT, "glow", 1, 2, CLIENT_FIELD_TYPE_INT, 0, false, false);
    BG_RegisterClientField(CLIENT_FIELD_SET_WORLD, "round", 1, 2, CLIENT_FIELD_TYPE_INT, 0, false, false);
    BG_RegisterClientField(CLIENT_FIELD_SET_TOPLAYER, "hint", 1, 2, CLIENT_FIELD_TYPE_INT, 0, false, false);
}

// The layout on the client, both fields reported to the code; the server laid out the same.
const ClientField *RegisterFields(CgameGlobals *cgameGlob)
{
    cscr_harness_test::ServerLaysOutClientFields(RegisterLayout);
    // The field code works through bgs, so it must point at the client game's state before the
    // init and the second registration. Callbacks are attached only once the layout is finalized.
    bgs = &cgameGlob->bgs;
    BG_InitClientFields();
    RegisterLayout();
    BG_FinalizeClientFields();
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_SCRIPTMOVER, "door", HearField, false);
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_ALLPLAYERS_CLIENT, "glow", HearField, false);
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_WORLD, "round", HearField, false);
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_TOPLAYER, "hint", HearField, false);
    s_heard.clear();
    return BG_FindClientField(CLIENT_FIELD_SET_SCRIPTMOVER, "door", true);
}

void ForgetFields()
{
    // This word sits in the global client state and would outlast the test. The shutdown comes
    // before bgs is cleared because the fields live in what bgs points at.
    cls.gameState.headerWords[CL_GAMESTATE_CLIENT_FIELD_HASH] = 0;
    BG_ShutdownClientFields();
    bgs = nullptr;
    s_heard.clear();
}

// The harness and feed are members, so they exist before SetUp asks for the globals and are
// destroyed only after TearDown has shut the fields down.
class CgSnapshotClientFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        door = RegisterFields(cgameGlob);
        ASSERT_NE(door, nullptr);
    }
    void TearDown() override { ForgetFields(); }
    // A snapshot with the mover (its field at the value and its incarnation) and an item.
    void Snapshot(int serverTime, int value, int useCount)
    {
        CgFedSnapshot &s = feed.Add(serverTime);
        entity_state_t &mover = feed.AddEntity(s, 200, ET_SCRIPTMOVER);
        mover.lerp.useCount = useCount;
        // The value is packed into the entity state before the snapshots are processed, as that is
        // when it is compared with what the client already has.
        BG_SetClientFieldInt(door, &mover.lerp, value);
        feed.AddEntity(s, 201, ET_GENERAL);
        // Keeps the client's time short of the new snapshot but past the one before: for the
        // snapshot at 150 it is 140, later than 100.
        cgameGlob->time = serverTime - 10;
        CG_ProcessSnapshots(0);
        // Delivered here: each step shows only what it queued.
        BG_ProcessClientFieldCallbacks(0);
    }

    CgHarness harness;
    CgSnapshotFeed feed;
    CgameGlobals *cgameGlob = nullptr;
    const ClientField *door = nullptr;
};

} // namespace

TEST_F(CgSnapshotClientFieldsTest, AnEntityQueuesItsFieldsWhenFirstSeenWhenTheyChangeAndWhenItIsANewOne)
{
    struct Step {
        int serverTime;
        int value;
        int useCount;
        std::vector<Heard> heard;
        const char *what;
    };
    // The rows run in order on one entity and build on each other: the change at 200 reports old
    // value 5 because the row at 150 left it there. At 250 the value stays 6 and only the use
    // count moves, yet the field is reported.
    const Step steps[] = {
        {100, 5, 1, {{200, 5, 0, CLIENT_FIELD_CHANGE_INITIAL_SNAP}}, "first sight: as on a reset"},
        {150, 5, 1, {}, "unchanged"},
        {200, 6, 1, {{200, 6, 5, 0}}, "changed: old and new value"},
        {250, 6, 2, {{200, 6, 6, CLIENT_FIELD_CHANGE_INITIAL_SNAP}}, "a new incarnation: reset"},
        {300, 0, 2, {{200, 0, 6, 0}}, "back to zero is a change"},
    };
    for (const Step &step : steps) {
        s_heard.clear();
        Snapshot(step.serverTime, step.value, step.useCount);
        ASSERT_EQ(s_heard.size(), step.heard.size()) << step.what;
        for (size_t i = 0; i < step.heard.size(); ++i) {
            EXPECT_EQ(s_heard[i].entityNum, step.heard[i].entityNum) << step.what;
            EXPECT_EQ(s_heard[i].newValue, step.heard[i].newValue) << step.what;
            // The old value is compared only for plain changes; the 0 and 6 given in the two reset
            // rows are not checked.
            if (!(step.heard[i].flags & CLIENT_FIELD_CHANGE_INITIAL_SNAP)) {
                EXPECT_EQ(s_heard[i].oldValue, step.heard[i].oldValue) << step.what;
            }
            // Only the initial-snapshot bit is compared, so other bits in the flags do not fail a
            // step.
            EXPECT_EQ(s_heard[i].flags & CLIENT_FIELD_CHANGE_INITIAL_SNAP,
                      step.heard[i].flags & CLIENT_FIELD_CHANGE_INITIAL_SNAP)
                << step.what;
        }
    }
}

// The match state's fields report on the world entity as they change; a followed player's own
// fields report from his player state.
TEST_F(CgSnapshotClientFieldsTest, TheMatchStateAndAFollowedPlayersStateReportTheirFields)
{
    const ClientField *round = BG_FindClientField(CLIENT_FIELD_SET_WORLD, "round", true);
    const ClientField *hint = BG_FindClientField(CLIENT_FIELD_SET_TOPLAYER, "hint", true);
    ASSERT_TRUE(round && hint);
    // Each row changes at most one field, so a report can be traced to it. Zero at first sight
    // reports nothing, and round staying at 2 in the last row is not reported again.
    const struct {
        int round;
        int hint;
        std::vector<std::array<int, 2>> heard; // entity, new value
    } steps[] = {
        {0, 0, {}},
        {2, 0, {{1022, 2}}},
        {2, 1, {{0, 1}}},
    };
    int serverTime = 100;
    for (const auto &step : steps) {
        s_heard.clear();
        CgFedSnapshot &s = feed.Add(serverTime);
        s.ps.otherFlags = 2;
        BG_SetClientFieldInt(round, &s.matchState, step.round);
        BG_SetClientFieldInt(hint, &s.ps, step.hint);
        cgameGlob->time = serverTime - 10;
        serverTime += 50;
        CG_ProcessSnapshots(0);
        BG_ProcessClientFieldCallbacks(0);
        std::vector<std::array<int, 2>> heard;
        for (const Heard &h : s_heard)
            heard.push_back({h.entityNum, h.newValue});
        EXPECT_EQ(heard, step.heard) << step.round << " " << step.hint;
    }
}

TEST_F(CgSnapshotClientFieldsTest, OnlyTypesWithFieldsQueueAndAFullQueueIsDeliveredFirst)
{
    // The entity is handed straight to the field code without a snapshot, so the queue can be
    // inspected before anything delivers it.
    centity_t *cent = CG_GetEntity(0, 300);
    cent->nextState.number = 300;
    for (int eType : {ET_GENERAL, ET_ITEM, ET_FX, ET_PLAYER_CORPSE}) {
        cent->nextState.eType = static_cast<uint16_t>(eType);
        CG_ProcessEntityClientFields(cent, 0, true, false);
        EXPECT_EQ(bgs->clientFields.queueCount, 0) << eType;
    }
    // Every player field reports on a reset, zero or not only with callback-on-zero: the
    // glow at 0 stays quiet, at 1 it is queued; 129 of them never drop the client game.
    cent->nextState.eType = ET_PLAYER;
    BG_SetClientFieldInt(BG_FindClientField(CLIENT_FIELD_SET_ALLPLAYERS_CLIENT, "glow", true),
                         &cent->nextState.lerp, 1);
    // Each call queues one glow change, and identical ones are not merged. The last call finds the
    // queue full, so the full batch is delivered first and its own change is then queued: one
    // waiting, CLIENT_FIELD_QUEUE_SIZE heard.
    for (int i = 0; i < CLIENT_FIELD_QUEUE_SIZE + 1; ++i)
        CG_ProcessEntityClientFields(cent, 0, true, i % 2 == 1);
    EXPECT_EQ(bgs->clientFields.queueCount, 1);
    EXPECT_EQ(static_cast<int>(s_heard.size()), CLIENT_FIELD_QUEUE_SIZE);
    BG_ProcessClientFieldCallbacks(0);
    ASSERT_EQ(static_cast<int>(s_heard.size()), CLIENT_FIELD_QUEUE_SIZE + 1);
    // Odd passes set the caller flag and delivery keeps queue order, so entry 1 carries it and
    // entry 0 does not.
    EXPECT_EQ(s_heard[1].flags & CLIENT_FIELD_CHANGE_CALLER_FLAG, CLIENT_FIELD_CHANGE_CALLER_FLAG)
        << "the film's jump marks the change";
    EXPECT_EQ(s_heard[0].flags & CLIENT_FIELD_CHANGE_CALLER_FLAG, 0);
}

namespace {

using cscr_harness_test::CScrHarnessTest;

class CgClientFieldDeliveryTest : public CScrHarnessTest {
protected:
    // The fields are dropped while the base fixture's client game still exists, since bgs points
    // into its globals.
    void TearDown() override
    {
        ForgetFields();
        CScrHarnessTest::TearDown();
    }
};

} // namespace

TEST_F(CgClientFieldDeliveryTest, TheEntityPassDeliversTheQueueAfterTheTriggerPass)
{
    CgameGlobals &cg = H().Globals();
    const ClientField *door = RegisterFields(&cg);
    ASSERT_NE(door, nullptr);
    centity_t *mover = CG_GetEntity(0, 200);
    mover->nextState.number = 200;
    mover->nextState.eType = ET_SCRIPTMOVER;
    BG_SetClientFieldInt(door, &mover->nextState.lerp, 3);
    CG_ProcessEntityClientFields(mover, 0, true, false);
    ASSERT_EQ(bgs->clientFields.queueCount, 1);
    EXPECT_TRUE(s_heard.empty()) << "queued, not yet delivered";
    // The test never calls the delivery itself, so whatever is heard from here on came from the
    // entity pass.
    CG_AddPacketEntities(0);
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].entityNum, 200);
    EXPECT_EQ(s_heard[0].newValue, 3);
    // Delivery also empties the queue, so the same change is not left waiting for the next pass.
    EXPECT_EQ(bgs->clientFields.queueCount, 0);
}
