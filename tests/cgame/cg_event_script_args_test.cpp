// The arguments explosions and gibs hand the client scripts arrive in the order the scripts name
// them: a parameter in the wrong place leaves the values the scripts record wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/g_means_of_death.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_main.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_threads.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "support/gsc_function_writer.h"
#include "support/sample_game_scripts.h"
#include "support/scr_gscobj_writer.h"

namespace {

using Expr = GscFunction::Expr;

// level.<field> = (a == b) ? 1 : 0
void RecordEqual(GscFunction &f, const std::string &field, Expr a, Expr b)
{
    // The field is set to 0 before the comparison, so a mismatch reads as 0 instead of keeping the
    // 1 that an earlier event stored.
    f.SetLevel(field, f.Int(0));
    f.If(f.Binary(OP_Equal, a, b), [&] { f.SetLevel(field, f.Int(1)); });
}

// The map's client script: each "explode" of the level records its parameters, read as
// (localclientnum, position, mod, weapon, owner).
GameScriptFile ExplodeWatchingLevel()
{
    const std::string file = std::string("clientscripts/mp/") + kSampleMapName + ".csc";
    GscObjWriter w(file);
    {
        GscFunction f(w, "main");
        // The counter has to exist before the thread starts, because the watcher adds 1 to what it
        // finds there.
        f.SetLevel("explodes", f.Int(0));
        f.Thread("watchexplodes", {}, f.Level());
        f.End();
    }
    {
        // The five names are locals, not parameters: the thread starts with no arguments and each
        // wait fills them in anew.
        GscFunction f(w, "watchexplodes", {}, {"lcn", "pos", "mod", "weapon", "owner"});
        // The loop goes back to waiting after each explosion, so one thread records both
        // explosions of the test.
        f.Forever([&] {
            f.WaitTill(f.Level(), "explode", {"lcn", "pos", "mod", "weapon", "owner"});
            f.SetLevel("explodes", f.Binary(OP_Add, f.LevelField("explodes"), f.Int(1)));
            // Adding 5 records client 0 as 5, which a field left at 0 cannot be mistaken for.
            f.SetLevel("explodeclient", f.Binary(OP_Add, f.Local("lcn"), f.Int(5)));
            RecordEqual(f, "explodepos", f.Local("pos"), f.Vec(10.0f, 20.0f, 30.0f));
            RecordEqual(f, "explodemod", f.Local("mod"), f.Str("MOD_GRENADE_SPLASH"));
            RecordEqual(f, "explodeweapon", f.Local("weapon"), f.Str("cgt_frag"));
            // The owner may arrive undefined, and then there is no entity to call the method on.
            // Writing -1 first gives that case a value of its own, and also overwrites the owner
            // of an earlier explosion.
            f.SetLevel("explodeowner", f.Int(-1));
            f.If(f.Defined(f.Local("owner")),
                 [&] { f.SetLevel("explodeowner", f.Method(f.Local("owner"), "getentitynumber")); });
        });
        f.End();
    }
    return {file, w.Build()};
}

// CodeCallback_GibEvent(localclientnum, type, locations) records its parameters.
GameScriptFile GibCallbacks()
{
    // The lambda is given a function name and returns true only where it has written the body
    // itself; for other names it writes nothing and returns false.
    return CgHarness_CallbacksScript([](GscObjWriter &w, const std::string &function) {
        if (function != "CodeCallback_GibEvent")
            return false;
        GscFunction f(w, function, {"localclientnum", "type", "locations"});
        f.SetLevel("gibclient", f.Binary(OP_Add, f.Local("localclientnum"), f.Int(5)));
        RecordEqual(f, "gibup", f.Local("type"), f.Str("up"));
        // Recording the size as well as the first two elements pins down both how many pieces
        // arrive and their order.
        f.SetLevel("gibpieces", f.Size(f.Local("locations")));
        f.SetLevel("gibfirst", f.Index(f.Local("locations"), f.Int(0)));
        f.SetLevel("gibsecond", f.Index(f.Local("locations"), f.Int(1)));
        // The gibbed entity is not among the parameters; the script sees it as self, so its number
        // is read from there.
        f.SetLevel("gibentity", f.Method(f.Self(), "getentitynumber"));
        f.End();
        return true;
    });
}

// The fixture hands both scripts to the harness through its options. Init has to run before a test
// fires an event, and the globals are fetched only after it.
class CgEventScriptArgsTest : public ::testing::Test {
protected:
    CgEventScriptArgsTest() : harness(Options()) {}
    // Static because the constructor calls it to build the harness, before that member exists.
    static CgHarness::Options Options()
    {
        CgHarness::Options options;
        options.scripts = {ExplodeWatchingLevel(), GibCallbacks()};
        return options;
    }
    void SetUp() override
    {
        harness.Init(0);
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
    }
    void TearDown() override { harness.Shutdown(); }
    // Only the number and the type are set. Other fields of the next state keep their values, so a
    // test must set those its event reads, as the explosion test does with the owner.
    centity_t *Entity(int number)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = ET_GENERAL;
        return cent;
    }
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgEventScriptArgsTest, AnExplosionsNotifyGivesTheClientThePlaceTheCauseTheWeaponAndTheOwner)
{
    const float position[3] = {10.0f, 20.0f, 30.0f};
    centity_t *grenade = Entity(46);
    // The grenade names entity 7 as its owner in both cases. Only the snapshot bit differs, so the
    // first case shows that an owner outside the snapshot reaches the script as undefined,
    // recorded as -1.
    struct Case {
        bool ownerInSnapshot;
        int owner; // as the script reads it, -1 for none
    } cases[] = {{false, -1}, {true, 7}};
    int explodes = 0;
    for (const Case &c : cases) {
        // The owner's number lies above the low four bits: 7 << 4 is 112, and 112 >> 4 gives 7
        // again. The low bits stay 0.
        grenade->nextState.lerp.faction.teamAndOwnerIndex = static_cast<uint16_t>(7 << 4);
        Entity(7);
        // Filed as the snapshot pipeline files entity 7: the first number in the top bit.
        if (c.ownerInSnapshot)
            cgameGlob->nextSnapEntityBits[0] |= 0x80000000u >> 7;
        else
            cgameGlob->nextSnapEntityBits[0] &= ~(0x80000000u >> 7);
        CG_RadiusDamageEvent(grenade, position, 0, 100.0f, 10.0f, 200.0f, MOD_GRENADE_SPLASH, "cgt_frag");
        // The frame's script pass runs the threads the notify woke.
        Scr_RunCurrentThreads(SCRIPTINSTANCE_CLIENT);
        // The count must rise by one per case. Without this check, a second notify that never
        // arrived could pass on the position, cause and weapon left by the first.
        EXPECT_EQ(harness.ClientLevelInt("explodes"), ++explodes);
        EXPECT_EQ(harness.ClientLevelInt("explodeclient"), 5) << c.ownerInSnapshot;
        EXPECT_EQ(harness.ClientLevelInt("explodepos"), 1) << c.ownerInSnapshot;
        EXPECT_EQ(harness.ClientLevelInt("explodemod"), 1) << c.ownerInSnapshot;
        EXPECT_EQ(harness.ClientLevelInt("explodeweapon"), 1) << c.ownerInSnapshot;
        EXPECT_EQ(harness.ClientLevelInt("explodeowner"), c.owner) << c.ownerInSnapshot;
    }
    // The last case leaves the bit of entity 7 set, so it is cleared here.
    cgameGlob->nextSnapEntityBits[0] &= ~(0x80000000u >> 7);
}

TEST_F(CgEventScriptArgsTest, AGibsCallbackGetsTheClientTheKindAndThePieces)
{
    centity_t *body = Entity(40);
    // Pieces 2 and 5, thrown up.
    CG_GibEvent(0, body, (2 << 8) | (1 << 2) | (1 << 5));
    // The event parameter is 512 + 4 + 32 = 548. The 2 above the low eight bits selects "up", and
    // the set bits 2 and 5 become an array of two numbers, lowest first.
    EXPECT_EQ(harness.ClientLevelInt("gibclient"), 5);
    EXPECT_EQ(harness.ClientLevelInt("gibup"), 1);
    EXPECT_EQ(harness.ClientLevelInt("gibpieces"), 2);
    EXPECT_EQ(harness.ClientLevelInt("gibfirst"), 2);
    EXPECT_EQ(harness.ClientLevelInt("gibsecond"), 5);
    EXPECT_EQ(harness.ClientLevelInt("gibentity"), 40);
}

} // namespace
