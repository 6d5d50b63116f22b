// Client script footstep-family callbacks, static-model hiding, entity character indexes,
// height-lock volumes, ragdoll launches, rumbles and attachments, through the client-script
// harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "bgame/bg_pmove.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_scripts.h"
#include "cgame/cscr_footsteps.h"
#include "cgame/cscr_harness_test_support.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_opcodes.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_world.h"
#include "gfx_d3d/r_smodel_settings.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_sessionmode.h"
#include "ragdoll/ragdoll.h"
#include "support/cscr_harness.h"
#include "support/rumble_files.h"
#include "support/gsc_function_writer.h"
#include "support/scr_gscobj_writer.h"
#include "vehicle/vehicle_path.h"
#include "xanim/xmodel.h"

using namespace cscr_harness_test;

namespace {

// Held without the extension: the script file and its writer add ".csc", while the callback
// overrides take the bare name.
constexpr char kLevelFile[] = "clientscripts/mp/mp_room";
constexpr int kEnt = 5;

// The level script: an empty main and one function per callback shape that keeps its arguments
// in level fields (a_lc, a_ent, a_surface, a_0..a_3) and counts its runs in level.a_runs.
CScrScriptFile LevelWithRecorders()
{
    GscObjWriter w(std::string(kLevelFile) + ".csc");
    {
        // main gives a_runs an integer before a recorder adds 1 to it, so the count after the
        // first callback is exactly 1.
        GscFunction f(w, "main");
        f.SetLevel("a_runs", f.Int(0));
        f.End();
    }
    // Builds one recorder. The parameter list is pushed in the order the arguments are expected to
    // arrive: lc, ent, then surface if asked for, then v0 upwards. A value passed in the wrong
    // order therefore lands in the wrong level field and fails a check.
    const auto recorder = [&w](const char *name, bool surface, int values) {
        std::vector<std::string> params = {"lc", "ent"};
        if (surface)
            params.push_back("surface");
        for (int i = 0; i < values; ++i)
            params.push_back("v" + std::to_string(i));
        GscFunction f(w, name, params);
        f.SetLevel("a_lc", f.Local("lc"));
        // The entity is kept as its number, so a test can compare it through LevelInt.
        f.SetLevel("a_ent", f.Method(f.Local("ent"), "getentitynumber"));
        if (surface)
            f.SetLevel("a_surface", f.Local("surface"));
        for (int i = 0; i < values; ++i)
            f.SetLevel("a_" + std::to_string(i), f.Local("v" + std::to_string(i)));
        // The count goes up after the arguments have been stored, so a higher a_runs means the
        // fields before it were written by that run too.
        f.SetLevel("a_runs", f.Binary(OP_Add, f.LevelField("a_runs"), f.Int(1)));
        f.End();
    };
    // Six parameters for "step", seven for "playerstep" and four for "short". Because "short" has
    // no surface, it leaves a_surface as an earlier run set it.
    recorder("step", true, 3);
    recorder("playerstep", true, 4);
    recorder("short", false, 2);
    return {std::string(kLevelFile) + ".csc", w.Build()};
}

class CScrSteps : public CScrOneScriptTest {
protected:
    CScrScriptFile Script() override { return LevelWithRecorders(); }
    // Returns the entity itself, not a copy, so whatever a test writes here is what the callbacks
    // and methods then see.
    centity_t &Cent(int n = kEnt) { return *CG_GetEntity(0, n); }
    static VariableValue S(const char *text) { return CScrHarness::Str(text); }

    std::string LevelString(const char *field)
    {
        VariableValue value = H().LevelValue(field);
        // The text is copied into a std::string before the value's reference is released, since
        // the script string may go away with its last reference.
        const std::string text = value.type == VAR_STRING ? SL_ConvertToString(value.u.stringValue) : "<none>";
        Scr_RemoveRefToValue(kInst, &value);
        return text;
    }
};

TEST_F(CScrSteps, FootstepFamilyCallbacksGetTheirArgumentsInOrderAsSmallInts)
{
    Cent().nextState.number = kEnt;
    {
        CScrCallbackOverride jump(CG_SCRIPT_PLAYER_JUMP, kLevelFile, "step");
        // 0x1FF does not fit in 8 bits: 0x1FF & 0xFF is 0xFF, so the script must see 255 and not
        // 511. The neighbours 1 and 2 show that the extra bit does not spill into them.
        const int values[3] = {1, 0x1FF, 2};
        CScr_FootstepEventCallback(0, CG_SCRIPT_PLAYER_JUMP, &Cent(), 20, values);
    }
    EXPECT_EQ(H().LevelInt("a_runs"), 1);
    EXPECT_EQ(H().LevelInt("a_lc"), 0);
    EXPECT_EQ(H().LevelInt("a_ent"), kEnt);
    // Surface number 20 reaches the script as its name, not as a number.
    EXPECT_EQ(LevelString("a_surface"), "water");
    EXPECT_EQ(H().LevelInt("a_0"), 1);
    EXPECT_EQ(H().LevelInt("a_1"), 0xFF) << "each value is passed as its low 8 bits";
    EXPECT_EQ(H().LevelInt("a_2"), 2);

    {
        // The short family carries no surface and here just two values, so a_0 and a_1 are the
        // fields this run replaces; a_2 still holds the jump's 2.
        CScrCallbackOverride foliage(CG_SCRIPT_PLAYER_FOLIAGE, kLevelFile, "short");
        const int values[2] = {0, 1};
        CScr_ShortEventCallback(0, CG_SCRIPT_PLAYER_FOLIAGE, &Cent(), values);
    }
    EXPECT_EQ(H().LevelInt("a_runs"), 2);
    EXPECT_EQ(H().LevelInt("a_0"), 0);
    EXPECT_EQ(H().LevelInt("a_1"), 1);

    // A callback the scripts did not load runs nothing and leaves no argument behind.
    const char *saved = cg_scriptHandles.callbacks[CG_SCRIPT_PLAYER_JUMP];
    // The slot is cleared by hand and put back straight after the call, because later callbacks
    // share the same table. With no handle a_runs must stay at 2.
    cg_scriptHandles.callbacks[CG_SCRIPT_PLAYER_JUMP] = nullptr;
    const int values[3] = {};
    CScr_FootstepEventCallback(0, CG_SCRIPT_PLAYER_JUMP, &Cent(), 0, values);
    cg_scriptHandles.callbacks[CG_SCRIPT_PLAYER_JUMP] = saved;
    EXPECT_EQ(H().LevelInt("a_runs"), 2);
}

TEST_F(CScrSteps, ALandingRunsThePlayerFootstepCallbackAndZombiesQuietStepsDropTheLastValue)
{
    // Held for the whole test, because both the direct calls and the landing event at the end must
    // reach this recorder.
    CScrCallbackOverride land(CG_SCRIPT_PLAYER_LAND, kLevelFile, "playerstep");
    Cent().nextState.number = kEnt;
    // The last value is 7, so a dropped value, which reads 0, cannot be mistaken for the one
    // passed.
    const int values[4] = {0, 1, 1, 7};
    CScr_PlayerFootstepEventCallback(0, CG_SCRIPT_PLAYER_LAND, &Cent(), 0, values);
    EXPECT_EQ(H().LevelInt("a_runs"), 1);
    EXPECT_EQ(LevelString("a_surface"), "default");
    EXPECT_EQ(H().LevelInt("a_3"), 7);

    CgameGlobals &cg = H().Globals();
    const int savedFlags = cg.predictedPlayerState.pm_flags;
    // The flag is tried alone first. a_3 stays 7 then, which shows that the drop to 0 in the next
    // call needs the session mode as well as the flag.
    cg.predictedPlayerState.pm_flags |= 0x200000;
    CScr_PlayerFootstepEventCallback(0, CG_SCRIPT_PLAYER_LAND, &Cent(), 1, values);
    EXPECT_EQ(H().LevelInt("a_3"), 7) << "only a zombies session drops it";
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    CScr_PlayerFootstepEventCallback(0, CG_SCRIPT_PLAYER_LAND, &Cent(), 1, values);
    // Session mode and player flags are shared state, so both go back before the landing event
    // below, which then runs outside zombies.
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
    cg.predictedPlayerState.pm_flags = savedFlags;
    EXPECT_EQ(H().LevelInt("a_3"), 0);
    // The third value still arrives as 1, so the drop is limited to the last one.
    EXPECT_EQ(H().LevelInt("a_2"), 1);

    // The entity event's landing reaches the same callback with (localView, quiet, pain, loud).
    CG_PlayerLandEvent(0, &Cent(), true, 2, false, true);
    // Three direct calls came before, so the event brings the count to 4; a higher number would
    // mean one landing ran the callback twice.
    EXPECT_EQ(H().LevelInt("a_runs"), 4);
    EXPECT_EQ(H().LevelInt("a_0"), 1);
    EXPECT_EQ(H().LevelInt("a_1"), 0);
    EXPECT_EQ(H().LevelInt("a_2"), 1);
}

TEST_F(CScrSteps, StaticModelsHideAndShowByACheckedIndex)
{
    GfxStaticModelDrawInst insts[2] = {};
    // Two low bits are set beforehand so the test can tell adding the hidden bit from overwriting
    // the word: 0x3 with the top bit added is 0x80000003.
    insts[1].flags = 0x3;
    // The whole visibility block is copied, since the count and the draw-instance pointer are both
    // replaced below.
    const GfxWorldDpvs saved = s_world.dpvs;
    GfxWorld *const savedWorld = rgp.world;
    rgp.world = &s_world;
    s_world.dpvs.smodelCount = 2;
    s_world.dpvs.smodelDrawInsts = insts;
    EXPECT_EQ(ErrorOf("hidestaticmodel", {Int(1)}), "");
    // Hiding twice must leave the model hidden; a toggle would clear the bit again on the second
    // call.
    EXPECT_EQ(ErrorOf("hidestaticmodel", {Int(1)}), "");
    EXPECT_EQ(insts[1].flags, 0x80000003u);
    EXPECT_EQ(insts[0].flags, 0u);
    EXPECT_EQ(ErrorOf("unhidestaticmodel", {Int(1)}), "");
    EXPECT_EQ(insts[1].flags, 0x3u) << "only the hidden bit goes";
    // With a count of 2 the valid indexes are 0 and 1, so 2 is the first one past the end. The
    // negative and the largest int cover both far sides of the range check.
    for (int bad : {2, -1, 0x7FFFFFFF}) {
        EXPECT_NE(ErrorOf("hidestaticmodel", {Int(bad)}), "") << bad;
        EXPECT_NE(ErrorOf("unhidestaticmodel", {Int(bad)}), "") << bad;
    }
    // insts lives on this test's stack, so the world must stop pointing at it before the test
    // returns.
    s_world.dpvs = saved;
    rgp.world = savedWorld;
    // Runs after the restore on purpose: with the harness's own world back in place even index 0
    // is refused.
    EXPECT_NE(ErrorOf("hidestaticmodel", {Int(0)}), "") << "no world, no static model";
}

TEST_F(CScrSteps, CharacterIndexComesFromTheTypeWordOfMoversAndActors)
{
    struct Case {
        int eType;
        int16_t aiType;
        int expected;
    };
    // The index comes from the high byte: 0x0305 >> 8 is 3, and the low 5 plays no part. 0x0F00 >>
    // 8 is 15, yet 7 is expected, the most three bits can hold. The last two rows carry a non-zero
    // word but have other entity types, so they give 0.
    const Case cases[] = {
        {ET_SCRIPTMOVER, 0x0305, 3}, {ET_ACTOR, 0x0712, 7},  {ET_ACTOR_CORPSE, 0x0200, 2},
        {ET_ACTOR, 0x0F00, 7},       {ET_GENERAL, 0x0300, 0}, {ET_PLAYER, 0x0300, 0},
    };
    for (const Case &c : cases) {
        Cent().nextState.eType = c.eType;
        // The union is cleared for each case, so a type word left by the previous one cannot be
        // read through another member.
        Cent().nextState.lerp.u.anonymous = {};
        if (c.eType == ET_SCRIPTMOVER)
            Cent().nextState.lerp.u.scriptMover.aiType = c.aiType;
        else
            Cent().nextState.lerp.u.actor.aiType = c.aiType;
        EXPECT_EQ(IntOfMethod("getcharacterindex", kEnt, {}), c.expected) << c.eType << " " << c.aiType;
    }
}

TEST_F(CScrSteps, HeightLockVolumesHoldOnlyEnabledOnesInXAndY)
{
    vec3_t mins, maxs;
    CM_ModelBounds(0, mins, maxs);
    // The patch sits at the origin, so the bounds of collision model 0 can be used unshifted to
    // place the entity. It starts disabled to get the first answer.
    heli_height_lock_patches[0] = {0, {0.0f, 0.0f, 0.0f}, 0, 0};
    num_heli_height_lock_patches = 1;
    Cent().pose.origin[0] = (mins[0] + maxs[0]) * 0.5f;
    Cent().pose.origin[1] = (mins[1] + maxs[1]) * 0.5f;
    // Far above the top, so a test that looked at height would call the entity outside.
    Cent().pose.origin[2] = maxs[2] + 1000.0f;
    const int disabled = IntOfMethod("isinsideheightlock", kEnt, {});
    heli_height_lock_patches[0].enabled = 1;
    const int aboveButInside = IntOfMethod("isinsideheightlock", kEnt, {});
    // One unit past the edge in x while y stays in the middle, so x alone takes the entity out.
    Cent().pose.origin[0] = maxs[0] + 1.0f;
    const int beside = IntOfMethod("isinsideheightlock", kEnt, {});
    // The answers are kept in locals, so the shared patch list is emptied before they are judged.
    num_heli_height_lock_patches = 0;
    heli_height_lock_patches[0] = {};
    EXPECT_EQ(disabled, 0);
    EXPECT_EQ(aboveButInside, 1) << "height is ignored";
    EXPECT_EQ(beside, 0);
}

TEST_F(CScrSteps, LaunchRagdollStartsTheRagdollAndLaunchesAValidOne)
{
    Cent().nextState.number = kEnt;
    // A zero handle means the entity holds no ragdoll, which makes the launch start one.
    Cent().pose.ragdollHandle = 0;
    Cent().pose.isRagdoll = 0;
    EXPECT_EQ(MethodErrorOf("launchragdoll", kEnt, {Vec(1, 2, 3)}), "");
    EXPECT_TRUE(Cent().pose.isRagdoll) << "the ragdoll was started";
    // A held body of four bones takes the launch, spread over its bones, for its next step.
    auto body = std::make_unique<RagdollBody>();
    body->references = 1;
    // The launch is divided by the bone count: (4, 8, 12) over 4 bones is (1, 2, 3), which is what
    // the pending impulse must hold.
    body->numBones = 4;
    Cent().pose.ragdollHandle = Ragdoll_BodyToHandle(body.get());
    Cent().pose.isRagdoll = 0;
    EXPECT_EQ(MethodErrorOf("launchragdoll", kEnt, {Vec(4, 8, 12)}), "");
    EXPECT_FALSE(Cent().pose.isRagdoll) << "a held ragdoll is not started again";
    ASSERT_EQ(body->pendingImpulseCount, 1);
    EXPECT_EQ(body->pendingHitLocations[0], 0);
    EXPECT_FLOAT_EQ(body->pendingImpulses[0][0], 1.0f);
    EXPECT_FLOAT_EQ(body->pendingImpulses[0][2], 3.0f);
    // One component that is not a number refuses the whole launch, and the pending count stays at
    // 1.
    EXPECT_NE(MethodErrorOf("launchragdoll", kEnt, {Vec(1, NAN, 3)}), "");
    EXPECT_EQ(body->pendingImpulseCount, 1);
    // The body is freed when the test ends, so the shared entity must not keep a handle to it.
    Cent().pose.ragdollHandle = 0;
    Cent().pose.isRagdoll = 0;
}

TEST_F(CScrSteps, RumblesPlayLoopAndStopOnTheEntityByTheirConfigName)
{
    // Added before the rumbles are registered, so registration finds it under index 2. The
    // mixed-case name is later asked for in lower and upper case, which shows that case does not
    // matter.
    RumbleFiles_Add(H().Game(), 2, "Rumble_Two", {1.0f, 500.0f, false, true});
    CG_RegisterRumbles(0);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    // Makes the local client the player of the next snapshot, which the harness's empty state does
    // not give by itself.
    cgameGlob->nextSnap->ps.clientNum = cgameGlob->clientNum;
    cgameGlob->time = 1000; // a rumble started at 0 or before is a free slot
    Cent().nextState.number = kEnt;
    Cent().flags |= CENT_FLAG_NEXT_VALID;
    Cent().nextState.lerp.eFlags |= 0x1000;
    const ActiveRumble *active = CG_GetActiveRumbles(0);
    EXPECT_EQ(MethodErrorOf("playrumbleonentity", kEnt, {Int(0), S("rumble_two")}), "");
    EXPECT_EQ(active[0].rumbleInfo, CG_GetRumbleInfo(0, 2));
    EXPECT_EQ(active[0].entityNum, kEnt);
    EXPECT_EQ(active[0].loop, 0);
    cgameGlob->time += 1;
    // The rumble is named by its index here instead of its text. The first one still plays, so
    // this one takes the second slot.
    EXPECT_EQ(MethodErrorOf("playrumblelooponentity", kEnt, {Int(0), Int(2)}), "");
    EXPECT_EQ(active[1].loop, 1);
    EXPECT_EQ(MethodErrorOf("stoprumble", kEnt, {Int(0), S("RUMBLE_TWO")}), "");
    EXPECT_LE(active[0].startTime, 0) << "the first of that name on the entity stops";
    EXPECT_GT(active[1].startTime, 0);
    // Index 48 is refused with an error, and the third slot must still be free afterwards.
    EXPECT_NE(MethodErrorOf("playrumbleonentity", kEnt, {Int(0), Int(48)}), "");
    EXPECT_LE(active[2].startTime, 0) << "a refused rumble plays nothing";
    CG_StopAllRumbles(0);
    // The flag and the snapshot pointer are undone by hand because the entity and the globals
    // outlive the calls made here.
    Cent().nextState.lerp.eFlags &= ~0x1000;
    cgameGlob->nextSnap = nullptr;
}

TEST_F(CScrSteps, AThirdAttachmentIsRefusedWithTheModelAndTag)
{
    XModel model{};
    model.name = "prop_lamp";
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    XModel *saved = cgs->gameModels[2];
    // The model goes into slot 2 of the client's model table, which is why the attachments below
    // are expected to hold 2 and not a pointer.
    cgs->gameModels[2] = &model;
    Cent().nextState.eType = ET_SCRIPTMOVER;
    EXPECT_EQ(MethodErrorOf("attach", kEnt, {S("prop_lamp"), S("tag_a")}), "");
    // Without a tag the model goes on "tag_origin", checked below through the second attachment's
    // tag.
    EXPECT_EQ(MethodErrorOf("attach", kEnt, {S("prop_lamp")}), "");
    // Both attachment slots are taken by now. The message is kept so it can be checked after the
    // model table is restored.
    const std::string third = MethodErrorOf("attach", kEnt, {S("prop_lamp"), S("tag_c")});
    cgs->gameModels[2] = saved;
    EXPECT_EQ(Cent().scriptLooks.attachModels[0], 2);
    EXPECT_EQ(Cent().scriptLooks.attachModels[1], 2);
    EXPECT_STREQ(SL_ConvertToString(Cent().scriptLooks.attachTags[1]), "tag_origin");
    EXPECT_EQ(third, "failed to attach model 'prop_lamp' to tag 'tag_c'");
}

} // namespace
