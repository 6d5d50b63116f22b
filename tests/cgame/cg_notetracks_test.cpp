// Animation notes of client entities: gun-hand and clip commands of players in any letter case,
// sound and rumble notes by prefix, footstep notes into the footstep queue.
#include <gtest/gtest.h>

#include "cgame/cg_footsteps.h"
#include "cgame/cg_main.h"
#include "cgame/cg_rumble.h"
#include "game/g_scr_const.h"
#include "cgame/cg_notetracks.h"
#include "support/cg_harness.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_objfile.h"

#include <string>
#include <vector>
#include "support/rumble_files.h"
#include "support/engine_env.h"
#include "xanim/xanim_clientnotify.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_dobj.h"
#include "support/cl_debug_capture.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "universal/com_vector.h"
#include "xanim/xanim_test_support.h"

#include <optional>

namespace {

// Hands hand-built animation notes to CG_HandleEntityNoteTrack and reads back the state they
// change: hand and clip fields of a player, active rumbles, queued footsteps and level variables
// of a client script. Note fills in just the text and notifyType, so a test whose note must be
// found in the footstep bone map sets noteName itself. A footstep note is first queued, and
// CG_ProcessFootstepEvents then acts on the queue. g_boneMap and g_boneMapCount are globals
// pointed at a table the test owns, so the old values must be put back before that table goes
// away.
XAnimClientNotify Note(const char *text, unsigned int notifyType = 1)
{
    XAnimClientNotify note{};
    note.noteText = text;
    note.notifyType = notifyType;
    return note;
}

TEST(CgNoteTracksTest, PlayerHandCommandsMatchInAnyCase)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    // Entity 4 and clientinfo[4] go together: the number of a player entity is also the client
    // index whose hands the test reads.
    centity_t *cent = CG_GetEntity(0, 4);
    cent->nextState.number = 4;
    cent->nextState.eType = ET_PLAYER;
    cgameGlob->time = 700;
    struct Case {
        const char *note;
        bool left;
        bool attached;
        bool onLeft;
    } cases[] = {
        {"ANIM_GUNHAND = \"LEFT\"", true, false, false},
        {"Attach Clip Left", true, true, true},
        {"detach CLIP left", true, false, false},
        {"Drop Clip", true, true, false},
        {"anim_gunhand = \"right\"", false, true, false},
    };
    // The rows share one clientinfo and build on each other, so their order matters. "Drop Clip"
    // expects left still true from the first row, and the last row expects attached still true
    // from "Drop Clip" while left turns false.
    for (const Case &c : cases) {
        XAnimClientNotify note = Note(c.note);
        // Cleared for each row, so the 1 expected below comes from this note and not from an
        // earlier one.
        cgameGlob->bgs.clientinfo[4].dobjDirty = 0;
        CG_HandleEntityNoteTrack(&note, 4, cgameGlob, cent, 0);
        const clientinfo_t *hands = &cgameGlob->bgs.clientinfo[4];
        EXPECT_EQ(hands->leftHandGun, c.left) << c.note;
        EXPECT_EQ(hands->clipAttached, c.attached) << c.note;
        EXPECT_EQ(hands->clipOnLeftHand, c.onLeft) << c.note;
        EXPECT_EQ(cgameGlob->bgs.clientinfo[4].dobjDirty, 1) << c.note;
    }
    // The drop is stamped with cgameGlob->time, and the gun-hand note that follows it leaves the
    // stamp alone.
    EXPECT_EQ(cgameGlob->bgs.clientinfo[4].clipDropTime, 700) << "what the clip drop reads";
    // A note without the command flag, or on a non-player, changes nothing.
    XAnimClientNotify plain = Note("attach clip left", 0);
    // The same text with notifyType 1 set clipOnLeftHand in the second row, and the table ends
    // with it false, so a true here could come only from this note.
    CG_HandleEntityNoteTrack(&plain, 4, cgameGlob, cent, 0);
    EXPECT_FALSE(cgameGlob->bgs.clientinfo[4].clipOnLeftHand);
}

TEST(CgNoteTracksTest, RumbleAndFootstepNotesByPrefix)
{
    CgHarness harness;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    centity_t *cent = CG_GetEntity(0, 60);
    cent->nextState.number = 60;
    cent->nextState.eType = ET_ACTOR;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    // Rumble notes start the named rumble on the entity; the actor takes broadcast ones only.
    cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
    cgameGlob->nextSnap->ps.clientNum = cgameGlob->clientNum;
    cgameGlob->time = 1000; // a rumble started at 0 or before is a free slot
    RumbleFiles_Add(harness, 1, "damage_heavy", {1.0f, 400.0f, false, true});
    RumbleFiles_Add(harness, 2, "x", {1.0f, 400.0f, false, true});
    // Runs once both rumble files are added; the numbers 1 and 2 given to them are the ones
    // CG_GetRumbleInfo is asked for below.
    CG_RegisterRumbles(0);
    EnginePrintCapture rumblePrints;
    // Four notes make two rumbles. The first has the prefix but no name and gives the one message,
    // "RMBNT#x" shows that the prefix matches in any case, and "rumble" lacks the prefix.
    for (const char *text : {"rmbnt#", "rmbnt#damage_heavy", "RMBNT#x", "rumble"}) {
        XAnimClientNotify note = Note(text, 0);
        CG_HandleEntityNoteTrack(&note, 60, cgameGlob, cent, 0);
    }
    EXPECT_EQ(rumblePrints.Count("A rumble without a name is not played"), 1);
    const ActiveRumble *active = CG_GetActiveRumbles(0);
    EXPECT_EQ(active[0].rumbleInfo, CG_GetRumbleInfo(0, 1));
    EXPECT_EQ(active[1].rumbleInfo, CG_GetRumbleInfo(0, 2));
    EXPECT_EQ(active[1].entityNum, 60);
    // Rumbles started here carry the time 1000, so a zero start shows that the third slot was not
    // taken.
    EXPECT_EQ(active[2].startTime, 0);
    CG_StopAllRumbles(0);
    cgameGlob->nextSnap = nullptr;

    EnginePrintCapture prints;
    // Footstep notes work with notifyType 0, as they are known by their prefix, here with a
    // capital letter.
    XAnimClientNotify step = Note("Footstep_left_small", 0);
    CG_HandleEntityNoteTrack(&step, 60, cgameGlob, cent, 0);
    EXPECT_EQ(CG_GetFootstepEventCount(0), 1);
    EXPECT_TRUE(prints.Saw("Unknown note track string Footstep_left_small - could not convert to bone index.\n"));
    EXPECT_EQ(CG_GetFootstepEvent(0, 0)->firstTag, 0) << "an unknown note takes the default bone";
    // A note of the game's footstep bone map steps on its bone.
    BoneNotetrackPair map[] = {{501, 601}, {502, 602}};
    BoneNotetrackPair *const savedMap = g_boneMap;
    const int savedCount = g_boneMapCount;
    g_boneMap = map;
    g_boneMapCount = 2;
    XAnimClientNotify mapped = Note("footstep_right_large", 0);
    // The map is searched by this number, not by the text.
    mapped.noteName = 502;
    CG_HandleEntityNoteTrack(&mapped, 60, cgameGlob, cent, 0);
    // Put back before the ASSERT below, which leaves the test on failure and would keep the global
    // pointing at a dead local array.
    g_boneMap = savedMap;
    g_boneMapCount = savedCount;
    ASSERT_EQ(CG_GetFootstepEventCount(0), 2);
    EXPECT_EQ(CG_GetFootstepEvent(0, 1)->firstTag, 602);
    EXPECT_EQ(CG_GetFootstepEvent(0, 1)->secondTag, 502) << "the note goes with it";
    // The capture covers both steps, so a count of one means the mapped note raised no message.
    EXPECT_EQ(prints.Count("could not convert to bone index"), 1);
    cent->flags &= ~CENT_FLAG_NEXT_VALID;
    CG_ClearFootsteps(0);
}

} // namespace

namespace {

// An actor whose ankle stands 4 units above its origin, with the game's footstep map naming that
// bone for its note.
class CgNoteTrackFootstepTest : public XAnimTest {
protected:
    static constexpr int kActor = 61;
    InMemoryModel model{2, "cg_notetrack_footstep_model"};
    std::vector<DObjModel> models;
    // Optional, so that SetUp and TearDown decide when it lives: it is made before the base
    // fixture's SetUp and goes after its TearDown.
    std::optional<CgHarness> harness;
    std::optional<SkelMemoryScope> skelMemory;
    // A member, because g_boneMap points at it from SetUp until TearDown.
    BoneNotetrackPair map[1] = {};
    BoneNotetrackPair *savedMap = nullptr;
    int savedCount = 0;

    void SetUp() override
    {
        harness.emplace();
        XAnimTest::SetUp();
        Com_InitDObj();
        model.NameBones({"tag_origin", "j_ankle_le"});
        // The rotation is a 16-bit quaternion with 32767 for one, so the bone is not turned. Its
        // height of 4 adds to the entity's 8 to give the 12 the test expects.
        model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, 4.0f});
        models.push_back({});
        models[0].model = model.Get();
        // The object is filed under the entity's number, and TearDown frees it by the same number.
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, kActor, 0), nullptr);
        skelMemory.emplace();
        centity_t *cent = CG_GetEntity(0, kActor);
        cent->nextState.number = kActor;
        cent->nextState.eType = ET_ACTOR;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        cent->scriptLooks.surfaceOverride = 5;
        Vec3Set(cent->pose.origin, 100.0f, -20.0f, 8.0f);
        // With no rotation the ankle stays straight above the origin, so x remains 100.
        Vec3Set(cent->pose.angles, 0.0f, 0.0f, 0.0f);
        map[0] = {static_cast<uint16_t>(Intern("footstep_left_large")), static_cast<uint16_t>(Intern("j_ankle_le"))};
        savedMap = g_boneMap;
        savedCount = g_boneMapCount;
        g_boneMap = map;
        g_boneMapCount = 1;
    }
    void TearDown() override
    {
        g_boneMap = savedMap;
        g_boneMapCount = savedCount;
        CG_ClearFootsteps(0);
        centity_t *cent = CG_GetEntity(0, kActor);
        cent->flags &= ~CENT_FLAG_NEXT_VALID;
        cent->scriptLooks.surfaceOverride = 0;
        // From here things go in the reverse of the order SetUp made them.
        skelMemory.reset();
        Com_SafeClientDObjFree(kActor, 0);
        Com_ShutdownDObj();
        model.ReleaseNames();
        XAnimTest::TearDown();
        harness.reset();
    }
};

// The step sounds at the note's bone, and the note (no bone of the model) leaves the posture to
// the speed: a standing actor walks, it does not crawl.
TEST_F(CgNoteTrackFootstepTest, AnActorsNoteStepSoundsAtItsBoneAndStandsWhereItIs)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    ASSERT_TRUE(cgameGlob);
    XAnimClientNotify note = Note("footstep_left_large", 0);
    note.noteName = map[0].notetrack;
    // With this on, the processed step leaves a debug string, whose text and origin show the
    // chosen posture and place.
    EngineEnv_SetInt("cg_footprintsDebug", 1);
    TestDebug_ClearStrings();
    CG_HandleEntityNoteTrack(&note, kActor, cgameGlob, CG_GetEntity(0, kActor), 0);
    CG_ProcessFootstepEvents(0, cgameGlob);
    // Switched off before the ASSERT, which could otherwise leave it on for later tests.
    EngineEnv_SetInt("cg_footprintsDebug", 0);
    ASSERT_EQ(TestDebug_StringCount(), 1);
    EXPECT_STREQ(TestDebug_Strings()[0].text, "Walk");
    EXPECT_FLOAT_EQ(TestDebug_Strings()[0].origin[0], 100.0f);
    EXPECT_FLOAT_EQ(TestDebug_Strings()[0].origin[2], 12.0f) << "at the ankle, not the origin";
    TestDebug_ClearStrings();
}

} // namespace

namespace {

// CodeCallback_SoundNotify(localclientnum, ent, note) keeps the number of the entity in
// level.soundnotified and the local client plus 5 in level.soundclient (a parameter in the wrong
// place makes no number there).
GameScriptFile SoundNotifyCallbacks()
{
    return CgHarness_CallbacksScript([](GscObjWriter &w, const std::string &function) {
        if (function != "CodeCallback_SoundNotify")
            return false;
        const std::vector<std::string> params = {"localclientnum", "ent", "note"};
        w.Export(function, static_cast<int>(params.size()));
        w.BindParams(params);
        gsc_fixture::PushParam(w, params, "localclientnum");
        // Local client 0 is stored as 5, which cannot be mistaken for a plain zero.
        w.Code().PushInt(5);
        w.Code().Op(OP_Add);
        gsc_fixture::AssignToLevel(w, "soundclient");
        // The marker has to be on the stack before the entity the method is called on;
        // getentitynumber itself takes no parameters.
        w.Code().Op(OP_PushCallMarker);
        gsc_fixture::PushParam(w, params, "ent");
        w.Import(GSC_IMPORT_METHOD_CALL, "getentitynumber", "", 0);
        gsc_fixture::AssignToLevel(w, "soundnotified");
        w.Code().Op(OP_End);
        return true;
    });
}

// A script note's callback takes the local client first, then the entity, then the note.
TEST(CgNoteTracksTest, AScriptNotesCallbackTakesTheLocalClientTheEntityAndTheNote)
{
    CgHarness::Options options;
    options.scripts = {SoundNotifyCallbacks()};
    CgHarness harness(options);
    harness.Init(0);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    centity_t *cent = CG_GetEntity(0, 40);
    cent->nextState.number = 40;
    cent->nextState.eType = ET_GENERAL;
    cent->flags |= CENT_FLAG_NEXT_VALID;
    XAnimClientNotify note = Note("scr_wave");
    CG_HandleEntityNoteTrack(&note, 40, cgameGlob, cent, 0);
    // Read before Shutdown, while the client script's level still exists.
    EXPECT_EQ(40, harness.ClientLevelInt("soundnotified"));
    EXPECT_EQ(5, harness.ClientLevelInt("soundclient"));
    harness.Shutdown();
}

} // namespace
