// The map's client-side entities on the client-script harness (the sample map, its crate "*1"):
// the spawn pass at start-up and on demand, client script models, each trigger kind, the volumes,
// running out of client-only entities and the freeing of what was spawned.
#include <gtest/gtest.h>
#include "xanim/xmodel.h"
#include "game/g_destructible_def.h"
#include "game/g_destructible.h"

#include <string>
#include <vector>

#include "cgame/cg_entities.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_undertow.h"
#include "cgame/cg_zero_gravity.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_entities.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_spawnvars.h"
#include "qcommon/cm_local.h"
#include "support/map_entity_text.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"

namespace {

// The fixture: a client script model, a client script origin, a server-only script model, each
// trigger kind and the three volumes.
const char kFixture[] =
    "{\n\"classname\" \"worldspawn\"\n}\n"
    "{\n\"classname\" \"script_model\"\n\"clientside\" \"1\"\n\"origin\" \"10 20 30\"\n\"angles\" \"0 90 0\"\n"
    "\"targetname\" \"lamp\"\n\"script_noteworthy\" \"blue\"\n}\n"
    "{\n\"classname\" \"script_origin\"\n\"spawnflags\" \"2\"\n\"origin\" \"1 2 3\"\n}\n"
    "{\n\"classname\" \"script_model\"\n\"origin\" \"5 5 5\"\n}\n"
    "{\n\"classname\" \"trigger_multiple\"\n\"spawnflags\" \"128\"\n\"model\" \"*1\"\n\"wait\" \"0\"\n"
    "\"targetname\" \"door\"\n}\n"
    "{\n\"classname\" \"trigger_multiple\"\n\"spawnflags\" \"2176\"\n\"model\" \"*1\"\n\"wait\" \"2\"\n}\n"
    "{\n\"classname\" \"trigger_once\"\n\"spawnflags\" \"136\"\n\"model\" \"*1\"\n\"wait\" \"5\"\n}\n"
    "{\n\"classname\" \"trigger_radius\"\n\"spawnflags\" \"129\"\n\"origin\" \"0 0 8\"\n\"radius\" \"64\"\n"
    "\"height\" \"32\"\n}\n"
    "{\n\"classname\" \"trigger_box\"\n\"spawnflags\" \"128\"\n\"width\" \"10\"\n\"length\" \"20\"\n"
    "\"height\" \"30\"\n}\n"
    "{\n\"classname\" \"trigger_multiple\"\n\"model\" \"*1\"\n}\n"
    "{\n\"classname\" \"info_volume\"\n\"model\" \"*1\"\n\"targetname\" \"airlock_a\"\n"
    "\"script_string\" \"gravity\"\n}\n"
    "{\n\"classname\" \"info_volume\"\n\"model\" \"*1\"\n\"targetname\" \"hall\"\n"
    "\"script_string\" \"zero_gravity\"\n}\n"
    "{\n\"classname\" \"undertow_volume\"\n\"model\" \"*1\"\n\"force\" \"0 30 -40\"\n}\n"
    "{\n\"classname\" \"occlusion_override\"\n\"model\" \"*1\"\n\"origin\" \"100 0 0\"\n}\n";

// Spawns client-side entities from map text and checks the entities, volumes and messages that
// result. Text is put in place with MapEntityText, and either the harness start-up or a client
// entity reset then runs the spawn pass over it. Tests read the outcome through InUse, which walks
// the client-only slots, and through the global volume arrays. Other tests fill the slots by hand
// to reach the limit or the entity list. Most tests call harness.Init before anything else, but
// the start-up test must install its text first.
class CgSpawnTest : public testing::Test {
protected:
    // Runs while the harness member is still alive, since members are destroyed only after
    // TearDown.
    void TearDown() override { CG_ResetClientEntities(0, false); }
    // The client-only entities in use, in order.
    static std::vector<centity_t *> InUse()
    {
        std::vector<centity_t *> list;
        // Walks by slot number, which after a fresh spawn pass is also the order of the text.
        // Tests that index the list rely on this.
        for (int i = 0; i < CG_MAX_FAKE_ENTITIES; ++i) {
            if (CG_FakeEntInUse(0, i))
                list.push_back(CG_GetFakeEntity(0, i));
        }
        return list;
    }
    // Spawns the map's entities again from text.
    void Respawn(const std::string &text)
    {
        // The text stands in for the map's own only while this object lives, so the reset has to
        // happen inside the same scope.
        MapEntityText map(text);
        CG_ResetClientEntities(0, true);
    }
    // A string id of zero means no string and is not passed on for conversion.
    static std::string Name(unsigned int value) { return value ? SL_ConvertToString(value) : ""; }

    // Built with the fixture but not started; each test calls Init when its text and captures are
    // ready for it.
    CScrHarness harness;
};

TEST_F(CgSpawnTest, TheFixtureSpawnsThroughTheStartUp)
{
    {
        // Has to come before Init, because the start-up itself runs the spawn pass over the
        // current text.
        MapEntityText map(kFixture);
        harness.Init();
    }
    // Two script objects and five triggers; the server's script model, the trigger without the
    // client flags and the volumes make no entity. They come first, before what scripts spawn.
    ASSERT_EQ(CG_GetMapFakeEntCount(0), 7);
    const std::vector<centity_t *> spawned = InUse();
    ASSERT_GE(spawned.size(), 7u);
    // Slots follow the fixture text: 0 is the lamp, 1 the script origin, and 2 to 6 are the five
    // triggers.
    const centity_t &lamp = *spawned[0];
    EXPECT_EQ(lamp.nextState.eType, ET_SCRIPTMOVER);
    EXPECT_EQ(lamp.pose.eType, ET_SCRIPTMOVER);
    EXPECT_EQ(lamp.nextState.lerp.pos.trBase[2], 30.0f);
    EXPECT_EQ(lamp.nextState.lerp.apos.trBase[1], 90.0f);
    EXPECT_EQ(lamp.nextState.lerp.u.scriptMover.attachedEntNum, ENTITYNUM_NONE);
    EXPECT_EQ(lamp.nextState.lerp.u.scriptMover.attachedTagIndex, -1);
    EXPECT_TRUE(lamp.nextState.lerp.eFlags & 0x10);
    EXPECT_EQ(Name(lamp.nextState.targetname), "lamp");
    EXPECT_EQ(Name(lamp.classname), "script_model");
    EXPECT_EQ(spawned[1]->pose.origin[0], 1.0f);

    // Flags in setFlags must all be present and flags in clearFlags all absent; a flag in neither
    // is not checked.
    struct Trigger {
        const char *kind;
        uint32_t setFlags;
        uint32_t clearFlags;
    };
    constexpr uint32_t kTrigger = CENT_FLAG_CLIENT_TRIGGER;
    // In the order of the text. A wait of 0 sets the touch-script flag and a wait of 2 does not,
    // while trigger_once has it despite its wait of 5.
    const Trigger triggers[] = {
        {"trigger_multiple wait 0", CENT_FLAG_CLIENT_TRIGGER | CENT_FLAG_TRIGGER_TOUCH_SCRIPT, 0},
        {"trigger_multiple wait 2", CENT_FLAG_CLIENT_TRIGGER, CENT_FLAG_TRIGGER_TOUCH_SCRIPT},
        {"trigger_once", CENT_FLAG_CLIENT_TRIGGER | CENT_FLAG_TRIGGER_TOUCH_SCRIPT, 0},
        {"trigger_radius", kTrigger | CG_CENT_FLAG_CYLINDER_TRIGGER | CENT_FLAG_TRIGGER_TOUCH_SCRIPT,
         CENT_FLAG_TRIGGER_BOX},
        {"trigger_box", CENT_FLAG_CLIENT_TRIGGER | CENT_FLAG_TRIGGER_BOX, CG_CENT_FLAG_CYLINDER_TRIGGER},
    };
    for (int i = 0; i < 5; ++i) {
        // The two script objects come first, so trigger i is at 2 + i, the last one at 6.
        const centity_t &t = *spawned[2 + i];
        // Masking and comparing with the whole mask demands every flag; a bare truth test would
        // pass with just one of them.
        EXPECT_EQ(t.flags & triggers[i].setFlags, triggers[i].setFlags) << triggers[i].kind;
        EXPECT_EQ(t.flags & triggers[i].clearFlags, 0u) << triggers[i].kind;
        EXPECT_EQ(static_cast<uint32_t>(t.nextState.solid), static_cast<uint32_t>(CG_SOLID_BMODEL));
        EXPECT_EQ(t.nextState.lerp.eFlags & 0x21, 0x21) << triggers[i].kind;
        EXPECT_STREQ(CG_GetClientEntityKindName(&t), "TRIGGER");
    }
    // Slot 5 is the trigger_radius: radius 64 gives mins x -64, and height 32 counts upward from
    // the origin. With the origin at z 8 the absolute top is 8 + 32 = 40.
    const centity_t &radius = *spawned[5];
    EXPECT_EQ(radius.pose.u.general.mins[0], -64.0f);
    EXPECT_EQ(radius.pose.u.general.maxs[2], 32.0f);
    EXPECT_EQ(radius.pose.absMax[2], 40.0f);
    // The trigger_box is centred on its origin in y, so a length of 20 starts at -10.
    EXPECT_EQ(spawned[6]->pose.u.general.mins[1], -10.0f);

    // Both info_volumes are added in text order, and only the first, named airlock_a, counts as an
    // airlock.
    ASSERT_EQ(num_zero_gravity_volumes, 2);
    EXPECT_TRUE(zero_gravity_volumes[0].airlock);
    EXPECT_FALSE(zero_gravity_volumes[1].airlock);
    ASSERT_EQ(num_undertow_volumes, 1);
    // The force key is a vector that is split into length and direction: (0, 30, -40) has length
    // 50, and 30 / 50 gives the 0.6 below.
    EXPECT_EQ(undertow_volumes[0].force, 50.0f);
    EXPECT_FLOAT_EQ(undertow_volumes[0].dir[1], 0.6f);
    ASSERT_EQ(num_occlusion_overrides, 1);
    vec3_t mins, maxs;
    // An occlusion override holds world bounds, that is the model's bounds moved by the entity's
    // origin, here 100 along x.
    CM_ModelBounds(1, mins, maxs);
    EXPECT_EQ(occlusion_overrides[0].mins[0], mins[0] + 100.0f);
}

TEST_F(CgSpawnTest, TriggerRadiusAndBoxNeedTheirDimensions)
{
    harness.Init();
    // Each block leaves out exactly one dimension. An origin that is not given is reported as (0 0
    // 0). The last block shows that spawnflag 2048 without 128 also makes a client trigger.
    const std::pair<const char *, const char *> cases[] = {
        {"\"classname\" \"trigger_radius\" \"spawnflags\" \"128\" \"origin\" \"1 2 3\" \"height\" \"4\"",
         "radius not specified for trigger_radius at (1 2 3)"},
        {"\"classname\" \"trigger_radius\" \"spawnflags\" \"128\" \"radius\" \"4\"",
         "height not specified for trigger_radius at (0 0 0)"},
        {"\"classname\" \"trigger_box\" \"spawnflags\" \"2048\" \"width\" \"1\" \"height\" \"1\"",
         "length not specified for trigger_box at (0 0 0)"},
    };
    for (const auto &[block, message] : cases) {
        const std::string text = std::string("{ \"classname\" \"worldspawn\" }\n{ ") + block + " }\n";
        // The error ends the spawn pass partway; its text is then read from com_errorMessage.
        EXPECT_TRUE(EngineEnv_Raises([&] { Respawn(text); })) << block;
        EXPECT_NE(std::string(com_errorMessage).find(message), std::string::npos) << com_errorMessage;
    }
}

TEST_F(CgSpawnTest, AnInvalidTriggerModelOrAMissingModelIsRefusedWithAPrint)
{
    harness.Init();
    // Capturing starts after Init, so the prints looked for below can come only from the respawn.
    EnginePrintCapture prints;
    Respawn("{ \"classname\" \"worldspawn\" }\n"
            "{ \"classname\" \"trigger_multiple\" \"spawnflags\" \"128\" \"model\" \"*999\" \"origin\" \"1 2 3\" }\n"
            "{ \"classname\" \"script_model\" \"clientside\" \"1\" \"model\" \"no_such_model\" }\n");
    // This message prints the origin with six decimals, unlike the short form in the errors for
    // missing dimensions.
    EXPECT_TRUE(prints.Saw("Killing trigger at (1.000000 2.000000 3.000000) because the brush model is invalid.\n"));
    EXPECT_TRUE(prints.Saw("model 'no_such_model' was not precached"));
    const std::vector<centity_t *> spawned = InUse();
    ASSERT_EQ(spawned.size(), 1u) << "the trigger went, the script model stays";
    // With the model refused the entity keeps index 0, which stands for no model.
    EXPECT_EQ(spawned[0]->nextState.index, 0);
}

TEST_F(CgSpawnTest, AWorldOnlyOrEmptyTextSpawnsNothing)
{
    harness.Init();
    {
        MapEntityText map("{ \"classname\" \"worldspawn\" \"gravity\" \"800\" }\n");
        CG_ResetClientEntities(0, true);
        // Checked while the map text is still installed, as both sides refer to the current text.
        // The parse point has to be back there for a later pass to read the text from its
        // beginning.
        EXPECT_EQ(G_GetEntityParsePoint(), CM_EntityString()) << "back at the start";
    }
    EXPECT_TRUE(InUse().empty());
    // Here even the worldspawn block is absent, and the pass still has to end without an error.
    Respawn("");
    EXPECT_TRUE(InUse().empty());
}

TEST_F(CgSpawnTest, ThePastLastAllocationPrintsTheListThenDrops)
{
    harness.Init();
    // Starts from the count in use, because the start-up may already have taken some slots. Each
    // call takes one more until none is free.
    for (int i = CScr_FakeEntsInUseCount(0); i < CG_MAX_FAKE_ENTITIES; ++i)
        CG_Spawn(0);
    // Set up after the slots are filled, so it holds only what the failing call prints.
    EnginePrintCapture prints;
    EXPECT_TRUE(EngineEnv_Raises([] { CG_Spawn(0); }));
    EXPECT_NE(std::string(com_errorMessage).find("CG_Spawn: no free fake entities"), std::string::npos);
    // The last taken below the link anchors at the top.
    EXPECT_TRUE(prints.Saw(" 757: Type 'MISC', Org:    0.0    0.0    0.0 :\n"));
    // With every slot taken, the list has no unused entry to show.
    EXPECT_FALSE(prints.Saw("Unused"));
    // Frees the entities this test spawned along with those from the start-up, so the count must
    // come down to zero.
    CG_FreeAllClientEntities(0);
    EXPECT_EQ(CScr_FakeEntsInUseCount(0), 0);
}

// The list names a client destructible by its definition's model; a script mover with no model
// shows "NONE".
TEST_F(CgSpawnTest, TheEntityListNamesADestructiblesModel)
{
    harness.Init();
    // The name is reached from the entity through the record, its definition and the model. All
    // three are locals, so the entity must let go of the record before they end.
    XModel model{};
    model.name = "cg_spawn_crate";
    DestructibleDef def{};
    def.model = &model;
    Destructible record{};
    record.ddef = &def;
    centity_t *crate = CG_Spawn(0);
    centity_t *bare = CG_Spawn(0);
    ASSERT_TRUE(crate && bare);
    // Both are made alike, script movers with model index 0, so only the destructible record can
    // account for a difference in their lines.
    for (centity_t *cent : {crate, bare}) {
        cent->nextState.eType = ET_SCRIPTMOVER;
        cent->nextState.index = 0;
    }
    crate->destructible = &record;
    EnginePrintCapture prints;
    CG_PrintClientEntities(0);
    // Detached right after printing, so that freeing the entities below never meets the local
    // record.
    crate->destructible = nullptr;
    const std::string text = prints.Text();
    // Finds an entity's line by its slot, which is its number less the snapshot entities. The
    // leading space keeps slot 7 from matching the end of slot 17. A missing line gives an empty
    // string, which fails the checks below.
    const auto line = [&](const centity_t *cent) {
        const std::string head = " " + std::to_string(cent->nextState.number - CG_MAX_SNAPSHOT_ENTITIES) + ": Type";
        const size_t at = text.find(head);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_NE(line(crate).find("\tcg_spawn_crate"), std::string::npos) << line(crate);
    EXPECT_NE(line(bare).find("\tNONE"), std::string::npos) << line(bare);
    CG_FreeAllClientEntities(0);
}

TEST_F(CgSpawnTest, AnAirlockDecidesForThePointsItHolds)
{
    // The volumes are global, so the test starts from an empty list and clears it again at the
    // end.
    CG_ClearZeroGravityVolumes();
    // The lock lies wholly inside the hall, so a point in the lock is in both volumes and the
    // airlock's say can be told from the hall's.
    const vec3_t lockMins = {0, 0, 0}, lockMaxs = {10, 10, 10};
    const vec3_t hallMins = {-100, -100, -100}, hallMaxs = {100, 100, 100};
    ASSERT_TRUE(CG_AddZeroGravityVolume("airlock", lockMins, lockMaxs));
    zero_gravity_volumes[0].airlock = 1;
    ASSERT_TRUE(CG_AddZeroGravityVolume("hall", hallMins, hallMaxs));
    // Only the hall is switched on at first; the lock stays off until later in the test.
    zero_gravity_volumes[1].on = 1;
    // inLock touches the lock's upper face at x 10 and its lower face at z 0, which tests that the
    // bounds are inclusive.
    const vec3_t inLock = {10, 5, 0}, inHall = {50, 0, 0}, outside = {500, 0, 0};
    EXPECT_FALSE(CG_PointInGravityVolume(inLock)) << "the disabled airlock decides, bounds inclusive";
    EXPECT_TRUE(CG_PointInGravityVolume(inHall));
    EXPECT_FALSE(CG_PointInGravityVolume(outside));
    // Same point as before: switching the airlock on is all that changes the answer.
    zero_gravity_volumes[0].on = 1;
    EXPECT_TRUE(CG_PointInGravityVolume(inLock));
    CG_ClearZeroGravityVolumes();
}

TEST_F(CgSpawnTest, VolumesPastTheThirtySecondAreIgnored)
{
    harness.Init();
    std::string text = "{ \"classname\" \"worldspawn\" }\n";
    // One more than the 32 that are kept, for both kinds of volume. The extra one is dropped
    // without an error, since Respawn returns.
    for (int i = 0; i < 33; ++i)
        text += "{ \"classname\" \"undertow_volume\" \"model\" \"*1\" }\n"
                "{ \"classname\" \"occlusion_override\" \"model\" \"*1\" }\n";
    Respawn(text);
    EXPECT_EQ(num_undertow_volumes, 32);
    EXPECT_EQ(num_occlusion_overrides, 32);
    // These volumes have no force key, so the last slot shows the default: straight down with a
    // force of 200.
    EXPECT_EQ(undertow_volumes[31].dir[2], -1.0f);
    EXPECT_EQ(undertow_volumes[31].force, 200.0f);
}

} // namespace
