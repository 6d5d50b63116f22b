// The client script builtins over client entities: the local player's state, finding and listing
// entities, traces and the client-only entities scripts spawn, in the client-script harness.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_sound.h"
#include "cgame/cscr_appearance.h"
#include "bgame/bg_weapons_def.h"
#include "gfx_d3d/r_material.h"
#include "ragdoll/tracer.h"
#include "cgame/cscr_entities.h"
#include "cgame_mp/cg_names_mp.h"
#include "server/server.h"
#include "cgame/cg_ents_links.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "cgame/cscr_harness_test_support.h"
#include "universal/blackbox.h"
#include "sound/snd_queue.h"
#include "sound/snd_running_fixture.h"
#include "support/cscr_harness.h"
#include "support/cscr_queued_sounds.h"
#include "universal/com_vector.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"

using namespace cscr_harness_test;

namespace {

// Overrides nothing, so these tests run on the base fixture's own harness options and each one
// calls builtins directly rather than through a level script.
class CScrEntities : public CScrHarnessTest {};

} // namespace

// Two numberings are in use: the fake-entity builtins take an index from 0, while getentbynum and
// the entity state use the entity number, which is 1024 plus the index. Index 1 is therefore
// entity 1025.
TEST_F(CScrEntities, ClientOnlyEntitiesAreAllocatedFromTheLowestFreeIndex)
{
    EXPECT_EQ(IntOf("spawnfakeent", {Int(0)}), 0);
    EXPECT_EQ(Fake(0).nextState.number, 1024);
    EXPECT_TRUE(CG_FakeEntInUse(0, 0));
    EXPECT_EQ(IntOf("spawnfakeent", {Int(0)}), 1);
    EXPECT_EQ(CScr_FakeEntsInUseCount(0), 2 + CG_LINK_ANCHOR_ENTS); // and the link anchors

    // Index 5 is within the range but was never handed out, so this refusal is about use and not
    // about bounds.
    EXPECT_EQ(ErrorOf("setfakeentorg", {Int(0), Int(5), Vec(1, 2, 3)}), "Fake ent is not in use!");
    EXPECT_EQ(ErrorOf("setfakeentorg", {Int(0), Int(1), Vec(1, 2, 3)}), "");
    EXPECT_FLOAT_EQ(Fake(1).pose.origin[2], 3.0f);

    // Indexes and numbers outside the client-only and entity ranges are script errors.
    EXPECT_NE(ErrorOf("deletefakeent", {Int(0), Int(768)}), "");
    EXPECT_NE(ErrorOf("deletefakeent", {Int(0), Int(-1)}), "");
    // The two upper bounds agree: the refused index 768 would be entity 1024 + 768 = 1792.
    EXPECT_NE(ErrorOf("getentbynum", {Int(0), Int(1792)}), "");
    EXPECT_NE(ErrorOf("getentbynum", {Int(0), Int(-1)}), "");
    // A returned entity carries a reference, so its number is read first and the result is
    // released afterwards.
    CScrHarness::CallResult found = H().Call("getentbynum", {Int(0), Int(1025)});
    EXPECT_EQ(EntityOf(found), 1025);
    Release(found);

    EXPECT_EQ(ErrorOf("deletefakeent", {Int(0), Int(0)}), "");
    EXPECT_FALSE(CG_FakeEntInUse(0, 0));
    // Entity 1024 is within the range but no longer in use: the answer names no entity, which
    // EntityOf reports as -1.
    CScrHarness::CallResult gone = H().Call("getentbynum", {Int(0), Int(1024)});
    EXPECT_EQ(EntityOf(gone), -1);
    Release(gone);
    EXPECT_EQ(IntOf("spawnfakeent", {Int(0)}), 0); // the freed index is the lowest again
}

// Two peaks are tracked: all client-only entities in use, and the dynamic share, which is that
// total less both of the level's counts and never below zero.
TEST_F(CScrEntities, NewlyUsedClientOnlyEntitiesReportTheirPeaks)
{
    // The returned handles serve for reading the peaks; resetting goes by name.
    const int all = Blackbox_RegisterHighWater("Fake Ents");
    const int dynamic = Blackbox_RegisterHighWater("Fake Ents Dynamic");
    // A peak only rises, so one left by earlier spawns would hide the small values expected below.
    Blackbox_ResetHighWater("Fake Ents");
    Blackbox_ResetHighWater("Fake Ents Dynamic");
    // The link anchors count as the level's script share.
    CScr_SetLevelFakeEntCounts(0, 1, 1 + CG_LINK_ANCHOR_ENTS);
    // With A link anchors, three spawns bring the total to 3 + A. The level's counts are 1 and 1 +
    // A, so the dynamic share is (3 + A) - (2 + A) = 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(IntOf("spawnfakeent", {Int(0)}), i);
    // Counting index 2 a second time would raise the peaks to 4 + A and 2.
    CScr_MarkFakeEntInUse(0, 2); // already in use: counted once
    EXPECT_EQ(Blackbox_GetHighWater(all), 3u + CG_LINK_ANCHOR_ENTS);
    EXPECT_EQ(Blackbox_GetHighWater(dynamic), 1u) << "three in use, two of them the level's";
    // The level's share is now larger than what will be in use: after the fourth spawn the
    // difference is (4 + A) - (5 + A) = -1, which must neither wrap to a huge unsigned peak nor
    // lower the old one.
    CScr_SetLevelFakeEntCounts(0, 0, 5 + CG_LINK_ANCHOR_ENTS);
    EXPECT_EQ(IntOf("spawnfakeent", {Int(0)}), 3);
    EXPECT_EQ(Blackbox_GetHighWater(dynamic), 1u) << "fewer than the level's count as none, and peaks only rise";
    CScr_SetLevelFakeEntCounts(0, 0, 0);
    Blackbox_ResetHighWater("Fake Ents");
    Blackbox_ResetHighWater("Fake Ents Dynamic");
}

TEST_F(CScrEntities, RunningOutOfClientOnlyEntitiesIsAScriptError)
{
    // Starts from the current count because the link anchors already hold some of the entities.
    // Taking the rest directly leaves the pool full without going through the builtin under test.
    for (int i = CScr_FakeEntsInUseCount(0); i < CG_MAX_FAKE_ENTITIES; ++i)
        ASSERT_GE(CScr_TakeFreeFakeEnt(0), 0);
    EXPECT_EQ(ErrorOf("spawnfakeent", {Int(0)}), "Run out of fake local centities");
    // The two spawning builtins treat a full pool differently: spawnfakeent raises a script error,
    // while spawn succeeds and returns no value, so a script has to check what it got.
    CScrHarness::CallResult spawned = H().Call("spawn", {Int(0), Vec(0, 0, 0)});
    EXPECT_EQ(spawned.error, "");
    EXPECT_TRUE(spawned.returned.empty()); // none free: nothing pushed
    Release(spawned);
}

TEST_F(CScrEntities, EntitiesAreFoundByTheirStringFields)
{
    // The class name is given in capitals on purpose: the mover type checked below shows that its
    // case does not matter.
    CScrHarness::CallResult spawned = H().Call("spawn", {Int(0), Vec(0, 0, 0), CScrHarness::Str("SCRIPT_MODEL")});
    const int entnum = EntityOf(spawned);
    Release(spawned);
    ASSERT_EQ(entnum, 1024);
    EXPECT_EQ(CG_GetEntity(0, entnum)->nextState.eType, ET_SCRIPTMOVER); // the script-model set-up ran
    // A client-only entity holds the script string handle of its name.
    CG_GetEntity(0, entnum)->nextState.targetname = static_cast<uint16_t>(SL_GetString("door", 0));

    // The value searched for comes before the name of the field, after the local client number.
    CScrHarness::CallResult byName =
        H().Call("getent", {Int(0), CScrHarness::Str("door"), CScrHarness::Str("targetname")});
    EXPECT_EQ(byName.error, "");
    EXPECT_EQ(EntityOf(byName), entnum);
    Release(byName);

    // An unknown field name is no error and simply finds nothing, unlike a known field that holds
    // no string, such as origin below.
    CScrHarness::CallResult noKey = H().Call("getent", {Int(0), CScrHarness::Str("door"), CScrHarness::Str("nokey")});
    EXPECT_EQ(noKey.error, "");
    EXPECT_TRUE(noKey.returned.empty());
    Release(noKey);
    EXPECT_EQ(ErrorOf("getent", {Int(0), CScrHarness::Str("door"), CScrHarness::Str("origin")}),
              "key is not internally a string");
    // Script parameters are counted from 1 and the client number is the first, so the missing
    // field name is the third.
    EXPECT_EQ(ErrorOf("getentarray", {Int(0), CScrHarness::Str("door")}), "parameter 3 does not exist");

    // A second entity with the same name makes getent ambiguous, which it refuses; getentarray is
    // the call that accepts several matches and returns both.
    CScrHarness::CallResult second = H().Call("spawn", {Int(0), Vec(0, 0, 0)});
    CG_GetEntity(0, EntityOf(second))->nextState.targetname = static_cast<uint16_t>(SL_GetString("door", 0));
    Release(second);
    EXPECT_EQ(ErrorOf("getent", {Int(0), CScrHarness::Str("door"), CScrHarness::Str("targetname")}),
              "getent used with more than one entity");
    CScrHarness::CallResult all =
        H().Call("getentarray", {Int(0), CScrHarness::Str("door"), CScrHarness::Str("targetname")});
    ASSERT_EQ(all.returned.size(), 1u);
    EXPECT_EQ(GetArraySize(kInst, all.returned[0].u.pointerValue), 2u);
    Release(all);
}

TEST_F(CScrEntities, TracePointThroughEmptySpaceReachesTheEnd)
{
    // The segment runs 100 units straight up, far from the origin, so nothing is hit: the fraction
    // is 1, the position is the end point and the surface type is "none".
    CScrHarness::CallResult trace = H().Call("tracepoint", {Vec(90000, 90000, 90000), Vec(90000, 90000, 90100)});
    EXPECT_EQ(trace.error, "");
    // Leaves by hand instead of through an ASSERT, which would return from the test before the
    // result's reference is released.
    if (trace.returned.size() != 1u || trace.returned[0].type != VAR_POINTER) {
        ADD_FAILURE() << "no array";
        Release(trace);
        return;
    }
    const unsigned int array = trace.returned[0].u.pointerValue;
    // Each element fetched holds a reference of its own, given back in the loop at the end, before
    // the array itself is released.
    VariableValue fraction = Element(array, "fraction");
    EXPECT_FLOAT_EQ(fraction.u.floatValue, 1.0f);
    VariableValue position = Element(array, "position");
    VariableValue normal = Element(array, "normal");
    VariableValue surface = Element(array, "surfacetype");
    EXPECT_EQ(position.type, VAR_VECTOR);
    EXPECT_EQ(normal.type, VAR_VECTOR);
    EXPECT_EQ(surface.type, VAR_STRING);
    // The values are unions, so a member may be read only when the type matches. The EXPECT checks
    // above report a mismatch but do not stop the test, hence the second check here.
    if (position.type == VAR_VECTOR && normal.type == VAR_VECTOR && surface.type == VAR_STRING) {
        EXPECT_FLOAT_EQ(position.u.vectorValue[2], 90100.0f);
        EXPECT_FLOAT_EQ(normal.u.vectorValue[2], 1.0f);
        EXPECT_STREQ(SL_ConvertToString(surface.u.stringValue), "none");
    }
    for (VariableValue *v : {&fraction, &position, &normal, &surface})
        Scr_RemoveRefToValue(kInst, v);
    Release(trace);
}

// The tests write straight into the client's predicted state and then ask the builtins, so no
// snapshot has to be played.
TEST_F(CScrEntities, LocalPlayerQueriesReadThePredictedState)
{
    CgameGlobals &cg = H().Globals();
    // The eye is the origin raised by the current view height: x stays 10, and z is 0 + 60 = 60.
    cg.predictedPlayerState.origin[0] = 10.0f;
    cg.predictedPlayerState.viewHeightCurrent = 60.0f;
    // The three weapon queries below read this one state; with 20 set, only the melee query may
    // answer 1.
    cg.predictedPlayerState.weaponstate = 20;
    CScrHarness::CallResult eye = H().Call("getlocalclienteyepos", {Int(0)});
    ASSERT_EQ(eye.returned.size(), 1u);
    EXPECT_FLOAT_EQ(eye.returned[0].u.vectorValue[0], 10.0f);
    EXPECT_FLOAT_EQ(eye.returned[0].u.vectorValue[2], 60.0f);
    Release(eye);
    EXPECT_EQ(IntOf("ismeleeing", {Int(0)}), 1);
    EXPECT_EQ(IntOf("isthrowinggrenade", {Int(0)}), 0);
    EXPECT_EQ(IntOf("isswitchingweapons", {Int(0)}), 0);
    // A friendly under the crosshair is the crosshair scan's weapon flag; the lock-on word's
    // bits say nothing about it.
    cg.predictedPlayerState.weapLockFlags = 8;
    EXPECT_EQ(IntOf("aimingatfriendly", {Int(0)}), 0);
    cg.predictedPlayerState.weapLockFlags = 0;
    cg.predictedPlayerState.weapFlags |= CG_WEAPFLAG_CROSSHAIR_FRIEND;
    EXPECT_EQ(IntOf("aimingatfriendly", {Int(0)}), 1);
    cg.predictedPlayerState.weapFlags &= ~CG_WEAPFLAG_CROSSHAIR_FRIEND;

    // The camera's angles are the view's own: looking up is a negative pitch.
    const vec3_t viewAngles = {-10.0f, 30.0f, 0.0f};
    Vec3Copy(viewAngles, cg.refdefViewAngles);
    // The axes are built from the same angles, so both forms of the view agree. The pitch must
    // come back as -10, not as the equivalent 350.
    AnglesToAxis(viewAngles, cg.refdef.viewaxis);
    CScrHarness::CallResult camera = H().Call("getcamanglesbylocalclientnum", {Int(0)});
    ASSERT_EQ(camera.returned.size(), 1u);
    EXPECT_FLOAT_EQ(camera.returned[0].u.vectorValue[0], -10.0f);
    EXPECT_FLOAT_EQ(camera.returned[0].u.vectorValue[1], 30.0f);
    Release(camera);
    EXPECT_EQ(IntOf("clienthassnapshot", {Int(0)}), 1);
    // The harness has a single local client, number 0, as the list of local players below
    // confirms, so client 1 is refused.
    EXPECT_NE(ErrorOf("getlocalclientpos", {Int(1)}), "");

    // The predicted player: alive as a method whatever its flags; the function reads the flag.
    cg.predictedPlayerEntity.flags |= CENT_FLAG_NEXT_VALID;
    cg.predictedPlayerEntity.nextState.lerp.eFlags = 0x40000;
    EXPECT_EQ(IntOf("isalive", {Ent(cg.clientNum)}), 0);
    CScrHarness::CallResult method = H().CallMethod("isalive", Self(cg.clientNum), {});
    ASSERT_EQ(method.returned.size(), 1u);
    EXPECT_EQ(method.returned[0].u.intValue, 1);
    Release(method);
    EXPECT_EQ(ErrorOf("isalive", {Int(3)}), "IsAlive param isn't an entity.");
    // Index 0 is entity 1024, a real entity that is not a player. It reaches the second refusal,
    // about the kind of entity, where the plain number 3 above failed for not being an entity at
    // all.
    EXPECT_EQ(IntOf("spawnfakeent", {Int(0)}), 0);
    EXPECT_EQ(ErrorOf("isalive", {Ent(1024)}), "IsAlive called on the wrong kind of entity");

    // A weapon the client game does not have is only reported: nothing is loaded for a script.
    CScrHarness::CallResult model = H().Call("getweaponmodel", {CScrHarness::Str("no_such_gun")});
    EXPECT_EQ(model.error, "");
    ASSERT_EQ(model.returned.size(), 1u);
    EXPECT_STREQ(SL_ConvertToString(model.returned[0].u.stringValue), "");
    Release(model);
    EXPECT_NE(H().Prints().find("unknown weapon 'no_such_gun' in getWeaponModel"), std::string::npos);
    // The index is still 0 after the call, so asking for the model did not add the weapon.
    EXPECT_EQ(BG_FindWeaponIndexForName("no_such_gun"), 0);

    CScrHarness::CallResult players = H().Call("getlocalplayers", {});
    ASSERT_EQ(players.returned.size(), 1u);
    EXPECT_EQ(GetArraySize(kInst, players.returned[0].u.pointerValue), 1u);
    Release(players);
}

// After the client, the index, the effect id, the repeat time and the position, the arguments are
// optional and read in order: cull distance, forward, up, fraction and count. A later one can be
// given only with those before it.
TEST_F(CScrEntities, LoopedEffectsTakeTheirOrientationFromTheArguments)
{
    ASSERT_EQ(IntOf("spawnfakeent", {Int(0)}), 0);
    // Forward alone: the angles of forward.
    EXPECT_EQ(ErrorOf("playloopedfx", {Int(0), Int(0), Int(3), Float(0.5f), Vec(1, 2, 3), Float(100.0f), Vec(0, 1, 0)}),
              "");
    EXPECT_EQ(Fake(0).nextState.eType, ET_LOOP_FX);
    EXPECT_EQ(Fake(0).nextState.un1, 3);
    // Forward along +y is a yaw of 90 degrees.
    EXPECT_NEAR(Fake(0).pose.angles[1], 90.0f, 1e-3f);
    // The repeat time is given in seconds and kept in milliseconds: 0.5 becomes 500.
    EXPECT_EQ(CScr_LoopFx(&Fake(0)).period, 500);
    EXPECT_FLOAT_EQ(CScr_LoopFx(&Fake(0)).cullDist, 100.0f);
    // No count was passed, so this is the default.
    EXPECT_EQ(CScr_LoopFx(&Fake(0)).count, 64);
    // Forward and up: up pointing along -x rolls nothing but pitches the axis.
    EXPECT_EQ(ErrorOf("playloopedfx", {Int(0), Int(0), Int(3), Float(0.5f), Vec(1, 2, 3), Float(0.0f), Vec(0, 0, 1),
                                       Vec(-1, 0, 0), Float(2.0f), Int(7)}),
              "");
    // Forward straight up is a pitch of -90, which may be stored as 270; normalizing makes both
    // forms compare equal.
    EXPECT_NEAR(AngleNormalize180(Fake(0).pose.angles[0]), -90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(CScr_LoopFx(&Fake(0)).fraction, 1.0f); // held within 0..1
    EXPECT_EQ(CScr_LoopFx(&Fake(0)).count, 7);

    EXPECT_EQ(ErrorOf("playloopedfx", {Int(0), Int(0), Int(3), Float(0.5f), Vec(0, 0, 0), Float(0.0f), Vec(0, 0, 0)}),
              "playLoopedFx called with (0 0 0) forward direction (effect = not successfully loaded)\n");
    // 0.0004 seconds is 0.4 ms, less than the smallest period that whole milliseconds can hold.
    EXPECT_EQ(ErrorOf("playloopedfx", {Int(0), Int(0), Int(3), Float(0.0004f), Vec(0, 0, 0)}),
              "playLoopedFx called with repeat < 0.001 seconds (effect = not successfully loaded)\n");
    // The up vector has length 2, so the check has to compare directions and not the raw vectors.
    EXPECT_EQ(ErrorOf("playloopedfx",
                      {Int(0), Int(0), Int(3), Float(0.5f), Vec(0, 0, 0), Float(0.0f), Vec(0, 0, 1), Vec(0, 0, -2)}),
              "forward and up vectors are the same direction or exact opposite directions");
    // The id's range is checked apart from whether the effect is loaded: id 3 is accepted above
    // although the messages call its effect not loaded.
    EXPECT_EQ(ErrorOf("playloopedfx", {Int(0), Int(0), Int(196), Float(0.5f), Vec(0, 0, 0)}),
              "CScr_PlayFX: invalid effect id 196");
}

TEST_F(CScrEntities, LoopSoundsOfClientOnlyEntitiesCheckTheirFades)
{
    ASSERT_EQ(IntOf("spawnfakeent", {Int(0)}), 0);
    SoundRunningScope sound;
    // 33 is just past the limit and 32, used next, is the limit itself and allowed. The refused
    // call must fail before anything is queued.
    EXPECT_EQ(ErrorOf("playloopsound", {Int(0), Int(0), CScrHarness::Str("amb_loop"), Float(33.0f)}),
              "playloopsound: invalid fade value 33.000000. it must be between 0 and 32 seconds.");
    EXPECT_TRUE(CScrTest_QueuedSounds().empty());
    EXPECT_EQ(ErrorOf("playloopsound", {Int(0), Int(0), CScrHarness::Str("amb_loop"), Float(32.0f)}), "");
    std::vector<CScrQueuedSound> sounds = CScrTest_QueuedSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].type, static_cast<uint32_t>(SND_COMMAND_PLAY));
    EXPECT_EQ(sounds[0].alias, "amb_loop");
    // The sound belongs to entity number 1024, not to index 0 that the script passed.
    EXPECT_EQ(sounds[0].entHandle, CG_MakeSoundEntHandle(0, 1024));
    // Fades are given in seconds and queued in milliseconds: 32 becomes 32000.
    EXPECT_EQ(sounds[0].fade, 32000);
    EXPECT_EQ(Fake(0).loopSoundFade, 32000);

    // A zero fade stops without a fade-out call; a fade plays the alias with the negated fade.
    EXPECT_EQ(ErrorOf("stoploopsound", {Int(0), Int(0), Float(0.0f)}), "");
    // Reading the queue does not empty it, so the one entry is still the first play; the stop only
    // cleared the entity's loop sound.
    EXPECT_EQ(CScrTest_QueuedSounds().size(), 1u);
    EXPECT_EQ(Fake(0).loopSound, 0u);
    // Playing again, so that the fade-out has a loop to fade.
    EXPECT_EQ(ErrorOf("playloopsound", {Int(0), Int(0), CScrHarness::Str("amb_loop")}), "");
    EXPECT_EQ(ErrorOf("stoploopsound", {Int(0), Int(0), Float(33.0f)}),
              "stoploopsound: invalid fade value 33.000000. it must be between 0 and 32 seconds.");
    EXPECT_EQ(ErrorOf("stoploopsound", {Int(0), Int(0), Float(1.5f)}), "");
    sounds = CScrTest_QueuedSounds();
    // The two plays and the fade-out; the stop with the refused fade of 33 added nothing.
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[2].type, static_cast<uint32_t>(SND_COMMAND_PLAY));
    EXPECT_EQ(sounds[2].alias, "amb_loop");
    EXPECT_EQ(sounds[2].fade, -1500);
    EXPECT_EQ(Fake(0).loopSound, 0u);
}

TEST_F(CScrEntities, PlanesTakeTheirTeamAndModel)
{
    // The rows cover each team name, a name in capitals, a model written as "*" and its index, and
    // an index that is refused.
    const struct {
        const char *team;
        int number;
        const char *model;
        int expectedTeam; // -1: refused
        int expectedModel;
    } cases[] = {
        {"free", 3, "", 0, 0},
        {"axis", 3, "*7", 2, 7},
        {"allies", 1, "*7", 1, 7},
        {"AXIS", 0, "", 2, 0},
        {"allies", 0, "*600", -1, 0},
    };
    for (const auto &c : cases) {
        CScrHarness::CallResult plane =
            H().Call("spawnplane", {Int(0), Vec(1, 2, 3), CScrHarness::Str(c.model), CScrHarness::Str(c.team),
                                    Int(c.number), CScrHarness::Str("compass_plane")});
        // A refused plane returns no entity, so the checks on its state further down must be
        // skipped.
        if (c.expectedTeam < 0) {
            EXPECT_NE(plane.error, "") << c.model;
            EXPECT_TRUE(plane.returned.empty());
            Release(plane);
            continue;
        }
        const int entnum = EntityOf(plane);
        Release(plane);
        ASSERT_GE(entnum, 1024) << c.team;
        const centity_t *cent = CG_GetEntity(0, entnum);
        // Number and team share one field, the team in the low four bits: axis with number 3 gives
        // (3 << 4) | 2 = 50.
        EXPECT_EQ(cent->nextState.lerp.faction.teamAndOwnerIndex, (c.number << 4) | c.expectedTeam) << c.team;
        EXPECT_EQ(cent->nextState.index, c.expectedModel) << c.team;
        EXPECT_FLOAT_EQ(cent->pose.origin[2], 3.0f);
        EXPECT_TRUE(cent->flags & CSCR_CENT_FLAG_COMPASS_ICON) << c.team;
    }
}

// bullettracer launches a moving tracer for the local client; getmapcenter answers the map's.
TEST_F(CScrEntities, BulletTracersFlyAndTheMapCentreIsTheMaps)
{
    // Starts with no active local entities, so the counts below are only those of the tracers
    // launched here.
    CG_InitLocalEntities(0);
    localEntity_t *active[CG_LOCAL_ENTITY_COUNT];
    // The local player's weapon without a tracer, and no default tracer loaded: nothing flies.
    EXPECT_EQ(ErrorOf("bullettracer", {Vec(0, 0, 0), Vec(1000, 0, 0)}), "");
    EXPECT_EQ(CG_GetActiveLocalEntities(0, active, CG_LOCAL_ENTITY_COUNT), 0);
    static Material material = {};
    TracerDef def = {};
    def.material = &material;
    def.drawInterval = 1;
    def.speed = 7500.0f;
    WeaponDef *weaponDef = BG_GetWeaponDef(H().Globals().predictedPlayerState.weapon);
    // The weapon definition is shared with the rest of the client game. Its tracer is put back
    // right after the call, before the ASSERT that could leave the test early.
    TracerDef *const kept = weaponDef->tracerType;
    weaponDef->tracerType = &def;
    EXPECT_EQ(ErrorOf("bullettracer", {Vec(0, 0, 0), Vec(1500, 0, 0)}), "");
    weaponDef->tracerType = kept;
    ASSERT_EQ(CG_GetActiveLocalEntities(0, active, CG_LOCAL_ENTITY_COUNT), 1);
    EXPECT_EQ(active[0]->leType, LE_MOVING_TRACER);
    // The tracer lives as long as its flight: 1500 units at 7500 units a second take 0.2 s, or 200
    // ms.
    EXPECT_EQ(active[0]->endTime - active[0]->pos.trTime, 200);
    CG_InitLocalEntities(0);

    const vec3_t centre = {100.0f, -200.0f, 300.0f};
    // The client builtin answers from the server's own state, so the test sets it there and clears
    // it again at the end.
    Vec3Copy(centre, svs.mapCenter);
    CScrHarness::CallResult answer = H().Call("getmapcenter", {});
    ASSERT_EQ(answer.returned.size(), 1u);
    EXPECT_FLOAT_EQ(answer.returned[0].u.vectorValue[1], -200.0f);
    EXPECT_FLOAT_EQ(answer.returned[0].u.vectorValue[2], 300.0f);
    Release(answer);
    Vec3Clear(svs.mapCenter);
}

TEST_F(CScrEntities, ClientOnlyEntitiesLinkAndDelete)
{
    ASSERT_EQ(IntOf("spawnfakeent", {Int(0)}), 0);
    CgameGlobals &cg = H().Globals();
    cg.predictedPlayerEntity.flags |= CENT_FLAG_NEXT_VALID;
    EXPECT_EQ(MethodErrorOf("linkto", 1024, {Ent(5)}), "");
    EXPECT_EQ(CG_GetLinkParent(0, 1024), 5);
    // Naming 'tag_origin' is only reported in the console output; the call raises no script error.
    EXPECT_EQ(MethodErrorOf("linkto", 1024, {Ent(5), CScrHarness::Str("tag_origin")}), "");
    EXPECT_NE(H().Prints().find("LinkTo: Should not be called using 'tag_origin'."), std::string::npos);
    // The entity the method is called on must be client-only; the parent need not be, as entity 5
    // was accepted as one above.
    EXPECT_EQ(MethodErrorOf("linkto", 5, {Ent(1024)}), "LinkTo: Only works on fake entities\n");
    EXPECT_EQ(MethodErrorOf("unlink", 5, {}), "Unlink: Only works on fake entities\n");
    EXPECT_EQ(MethodErrorOf("unlink", 1024, {}), "");
    EXPECT_EQ(CG_GetLinkParent(0, 1024), ENTITYNUM_NONE);

    // delete waits for the frame's end; forcedelete frees at once.
    EXPECT_EQ(MethodErrorOf("delete", 1024, {}), "");
    EXPECT_TRUE(CG_FakeEntInUse(0, 0));
    // This is the step that carries out the waiting deletes; until it runs, the entity keeps its
    // index and still counts as in use.
    CScr_FreePendingFakeEnts(0);
    EXPECT_FALSE(CG_FakeEntInUse(0, 0));
    EXPECT_NE(MethodErrorOf("delete", 1024, {}), ""); // no longer in use
    ASSERT_EQ(IntOf("spawnfakeent", {Int(0)}), 0);
    EXPECT_EQ(MethodErrorOf("forcedelete", 1024, {}), "");
    EXPECT_FALSE(CG_FakeEntInUse(0, 0));
}

// The scripts' third-person call ends the script's third person, and cg_fov follows the
// first-person default.
TEST_F(CScrEntities, TheScriptsThirdPersonCallPutsTheFieldOfViewBack)
{
    // The dvar may already be registered by other code, so it is looked up first and registered
    // here only when absent.
    const dvar_t *fov = Dvar_FindByName("cg_fov");
    if (!fov)
        fov = Dvar_RegisterFloat("cg_fov", 65.0f, 1.0f, 160.0f, 0, "test");
    ASSERT_TRUE(cg_fov_default);
    // Dvars outlive the test, so both values are kept and put back at the end.
    const float savedDefault = Dvar_GetFloat(cg_fov_default);
    const float savedFov = Dvar_GetFloat(fov);
    // 70 differs both from the 65 used at registration and from the 123 set below, so finding it
    // in cg_fov shows that it came from cg_fov_default.
    Dvar_SetFloat(cg_fov_default, 70.0f);
    CgameGlobals &cg = H().Globals();
    cg.thirdPersonByScript = 1;
    Dvar_SetFloat(fov, 123.0f);
    EXPECT_EQ(ErrorOf("setthirdperson", {Int(0)}), "");
    EXPECT_EQ(cg.thirdPersonByScript, 0);
    EXPECT_EQ(Dvar_GetFloat(fov), 70.0f);
    Dvar_SetFloat(cg_fov_default, savedDefault);
    Dvar_SetFloat(fov, savedFov);
}
