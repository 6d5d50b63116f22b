// The client script's scrambler methods, called as the client VM calls them, set the compass's
// scrambler records of self's local client.
#include <cmath>

#include "cgame/cg_main.h"
#include "cgame/cscr_call_support.h"
#include "cgame_mp/cg_compass_icons.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "support/client_harness.h"

namespace {

// Runs the client script's scrambler methods by name on one entity and reads the result straight
// from the compass radar state of local client 0. SetUp builds the state the calls depend on: an
// active local client, its cgame records, a client number, a snapshot and a clock. The single test
// then goes through the enemy amount, the friendly scrambler records and the nearest enemy
// scrambler in turn, each step relying on what the one before left in the radar state.
class CompassScramblerScript : public CScrCallTest {
protected:
    void SetUp() override
    {
        CScrCallTest::SetUp();
        m_client.AllocateLocalClients();
        m_client.ActivateLocalClient(0, CA_ACTIVE);
        CG_AllocLocalClientRecords();
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        // The same 2 that opens kSelf: it ties the entity the methods are called on to local
        // client 0.
        cgameGlob->clientNum = 2;
        cgameGlob->predictedPlayerState.clientNum = 2;
        cgameGlob->nextSnap = &m_snapshot;
        // Added friendly scramblers are stamped with this time. It must not be 0, because the
        // test's lookup takes a record with time 0 as empty.
        cgameGlob->time = 4000;
        CG_CompassClearIcons();
    }
    void TearDown() override
    {
        CG_CompassClearIcons();
        CG_FreeLocalClientRecords();
        CScrCallTest::TearDown();
    }
    static constexpr scr_entref_t kSelf = {2, 0, 0};
    ClientHarness m_client;
    snapshot_t m_snapshot = {};
};

TEST_F(CompassScramblerScript, MethodsSetTheCompassScramblersOfSelfsLocalClient)
{
    CompassRadarState *radar = CG_CompassGetRadarState(0);
    EXPECT_EQ("", CallMethod("setenemyscrambleramount", kSelf, {Float(0.5f)}).error);
    EXPECT_FLOAT_EQ(0.5f, radar->enemyScramblerAmount);
    Result amount = CallMethod("getenemyscrambleramount", kSelf, {});
    ASSERT_EQ(1u, amount.returned.size());
    EXPECT_FLOAT_EQ(0.5f, amount.returned[0].u.floatValue);
    // Amounts outside 0..1 are refused and change nothing.
    for (float bad : {1.5f, -0.25f}) {
        EXPECT_EQ("float value must be between 0 and 1",
                  CallMethod("setenemyscrambleramount", kSelf, {Float(bad)}).error);
        EXPECT_FLOAT_EQ(0.5f, radar->enemyScramblerAmount);
    }
    struct Scrambled {
        float amount;
        int scrambled;
    };
    // 0.5 counts as scrambled but 0.01 does not, so a small non-zero amount still reads as clear.
    for (const Scrambled &c : {Scrambled{0.5f, 1}, Scrambled{0.01f, 0}, Scrambled{0.0f, 0}}) {
        CallMethod("setenemyscrambleramount", kSelf, {Float(c.amount)});
        Result result = CallMethod("isscrambled", kSelf, {});
        ASSERT_EQ(1u, result.returned.size());
        EXPECT_EQ(c.scrambled, result.returned[0].u.intValue) << c.amount;
    }

    EXPECT_EQ("", CallMethod("addfriendlyscrambler", kSelf, {Float(10.0f), Float(20.0f), Int(7)}).error);
    EXPECT_EQ("", CallMethod("addfriendlyscrambler", kSelf, {Float(30.0f), Float(40.0f), Int(8)}).error);
    EXPECT_NE("", CallMethod("addfriendlyscrambler", kSelf, {Float(INFINITY), Float(0.0f), Int(9)}).error);
    // Matches on id and a non-zero time, so an id left behind in a cleared record is not found.
    // The result points into the radar state itself, so look the id up again after a removal
    // instead of reusing an earlier pointer.
    auto find = [&](int id) -> const CompassFriendlyScrambler * {
        for (const CompassFriendlyScrambler &record : radar->friendlyScramblers)
            if (record.id == id && record.time)
                return &record;
        return nullptr;
    };
    const CompassFriendlyScrambler *seven = find(7);
    ASSERT_TRUE(seven);
    EXPECT_FLOAT_EQ(10.0f, seven->origin[0]);
    EXPECT_FLOAT_EQ(20.0f, seven->origin[1]);
    EXPECT_EQ(4000, seven->time);
    EXPECT_FALSE(find(9));
    CallMethod("removefriendlyscrambler", kSelf, {Int(7)});
    EXPECT_FALSE(find(7));
    // Removal goes by id: taking out 7 must leave 8 in place.
    EXPECT_TRUE(find(8));
    CallMethod("removeallfriendlyscramblers", kSelf, {});
    EXPECT_FALSE(find(8));

    Scr_SetClassMap(kClient, CLASS_NUM_ENTITY);
    const unsigned int scrambler = GetEntityId(kClient, 40, CLASS_NUM_ENTITY, 0);
    // The argument holds its own reference, as a script's value does.
    Scr_AddRefToObject(kClient, scrambler);
    EXPECT_EQ("", CallMethod("setnearestenemyscrambler", kSelf, {Pointer(scrambler)}).error);
    // The script passes an entity object, and the radar keeps its entity number, 40.
    EXPECT_EQ(40, radar->nearestEnemyScrambler);
    CallMethod("clearnearestenemyscrambler", kSelf, {});
    // -1 means no scrambler.
    EXPECT_EQ(-1, radar->nearestEnemyScrambler);
    Scr_FreeEntityNum(kClient, 40, CLASS_NUM_ENTITY);
    Scr_FreeEntityList(kClient);
}

} // namespace
