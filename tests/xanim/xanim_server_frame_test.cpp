// End to end: an animation list built from loose fixture files (useFastFile off), played on the
// server's model instance of an entity, advanced by the game frame's two passes (the weights for
// every entity, then each entity's time with its note tracks), with the notes reaching the
// entity's script object as notifies once its update is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "qcommon/com_dobj.h"
#include "server/sv_game.h"
#include "xanim_test_support.h"

namespace {

struct DeliveredNote {
    unsigned int object;
    std::string notify;
    std::string note;
    float animTime; // the playing anim's time when the notify arrived
};

std::vector<DeliveredNote> s_delivered;
// Pool index of the info whose time RecordNotify samples. The test sets it before the first frame,
// because each notify reads g_xAnimInfo through it.
unsigned int s_watchedInfo;
std::vector<std::string> s_callbackNotes;

void RecordNotify(unsigned int objectId, unsigned int stringValue)
{
    // The note's name travels as the notify's argument, which is on top of the script stack while
    // the listener runs. An argument of another type is recorded as an empty name.
    const VariableValue *top = gScrVmPub[SCRIPTINSTANCE_SERVER].top;
    const std::string note = top->type == VAR_STRING ? SL_ConvertToString(top->u.stringValue) : "";
    s_delivered.push_back({objectId, SL_ConvertToString(stringValue), note,
                           g_xAnimInfo[s_watchedInfo].state.currentAnimTime});
}

// Second route for the same notes: the frame update gets this as its callback, so the test can
// compare the names seen here with those that went through the script notify.
void NoteReached(game_entity_t *, unsigned int note)
{
    s_callbackNotes.push_back(SL_ConvertToString(note));
}

// The server script instance with its game system and entity class, over the process's own
// string pool (the loose files and their strings live there too).
class XAnimServerFrameTest : public XAnimTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it restarts the animation system and takes the
        // baseline of string references. Whatever the script state below adds must be gone again
        // before the base tear-down compares that count.
        XAnimTest::SetUp();
        Scr_InitVariables(kServer);
        Scr_InitClassMap(kServer);
        Scr_InitInstanceState(kServer);
        gScrVarPub[kServer].bInited = 1;
        Scr_InitSystem(kServer, SCR_SYS_GAME);
        Scr_SetClassMap(kServer, CLASS_NUM_ENTITY);
        s_delivered.clear();
        s_callbackNotes.clear();
        Scr_RegisterNotifyListener(kServer, RecordNotify);
        Com_InitDObj();
    }
    void TearDown() override
    {
        // The test frees this object itself when it runs to its end; the call here covers a fatal
        // assertion that leaves early. It comes before the object layer is shut down.
        Com_SafeServerDObjFree(kEntity);
        Com_ShutdownDObj();
        gScrVmPub[kServer].notifyCallback = nullptr;
        Scr_FreeEntityNum(kServer, kEntity, CLASS_NUM_ENTITY);
        Scr_ShutdownSystem(kServer, SCR_SYS_GAME, false);
        for (int classnum = 0; classnum < CLASS_NUM_COUNT; ++classnum)
            Scr_RemoveClassMap(kServer, classnum);
        // A value left in the temporary variable would show up in the counts checked below, so it
        // is released first.
        FreeValue(kServer, gScrVarPub[kServer].tempVariable);
        gScrVarPub[kServer].tempVariable = 0;
        gScrVarPub[kServer].bInited = 0;
        EXPECT_EQ(gScrVarPub[kServer].numScriptObjects, 0);
        EXPECT_EQ(gScrVarPub[kServer].numScriptValues, 0);
        XAnimTest::TearDown();
    }

    static constexpr scriptInstance_t kServer = SCRIPTINSTANCE_SERVER;
    static constexpr int kEntity = 5;
};

} // namespace

TEST_F(XAnimServerFrameTest, ListFromLooseFilesPlaysOnAServerObjectAndNotifiesItsEntity)
{
    XModelFixture::WriteTwoBoneModel(m_fs, "main_shared/");
    XAnimFileWriter walk;
    // Eleven frames span ten intervals, so at 10 frames a second the animation lasts 1 s, and the
    // notes on frames 2 and 7 fall at 2/10 = 0.2 and 7/10 = 0.7 of it.
    walk.Frames(11).Framerate(10).Note("step_left", 2).Note("step_right", 7);
    walk.Part({"tag_upper", XAnimRotKeys::ZOnly({0, 1000, 0})});
    walk.Part({"tag_origin", XAnimRotKeys::None(), XAnimTransKeys::Const({0, 0, 1})});
    Write("xanim/pb_walk", walk.Bytes());

    // The animtree precache finds every animation first; a missing one becomes "void".
    EnginePrintCapture prints;
    for (const char *name : {"pb_walk", "pb_missing"})
        ASSERT_NE(XAnimFindOrLoadParts(name, Hunk_AllocXAnimPrecache), nullptr);
    XAnim_s *anims = XAnimCreateAnims("player", 3, 0, Hunk_AllocXAnimPrecache);
    XAnimBlend(anims, 0, "root", 1, 2, 0);
    XAnimCreate(anims, 1, "pb_walk");
    XAnimCreate(anims, 2, "pb_missing");
    XAnimProcessListFlags(anims);
    EXPECT_TRUE(prints.Saw("WARNING: Couldn't find xanim 'pb_missing', using default xanim 'void' instead\n"));

    XModel *model = XModelPrecache(XModelFixture::kModel, XModelTestAlloc, XModelTestAllocColl);
    ASSERT_FALSE(XModelBad(model));
    DObjModel dobjModel = {};
    dobjModel.model = model;
    XAnimTree *tree = XAnimCreateTree(anims, XAnimTestTreeAlloc);
    DObj *obj = Com_ServerDObjCreate(&dobjModel, 1, tree, kEntity);
    ASSERT_NE(obj, nullptr);
    game_entity_t ent = {};
    ent.s.number = kEntity;
    const unsigned int entity = GetEntityId(kServer, kEntity, CLASS_NUM_ENTITY, 0);

    const unsigned int notify = Intern("walk_done");
    // A goal time of 0 gives full weight at once. The notify name passed here is the one each
    // delivered note must carry.
    EXPECT_EQ(XAnimSetGoalWeight(obj, 1, 1.0f, 0.0f, 1.0f, notify, 0, false, kEntity), XANIM_ERROR_NONE);
    XAnimSetGoalWeightNoParents(obj, 2, 1.0f, 0.2f, 1.0f, 0, 0, false, kEntity);
    EXPECT_TRUE(prints.Saw("Could not load xanim \"pb_missing\".\n"));
    s_watchedInfo = XAnimFindInfo(tree, 1);
    const std::vector<uint8_t> mapping = [&] {
        // The mapping is a string of raw bytes: 20 bytes of bone bits, the number of parts, then
        // one object bone index for each part. So 2, 0, 1 means two parts, on bones 0 and 1.
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(SL_ConvertToString(g_xAnimInfo[s_watchedInfo].animToModel));
        return std::vector<uint8_t>(bytes + 20, bytes + 23);
    }();
    EXPECT_EQ(mapping, (std::vector<uint8_t>{2, 0, 1})) << "the still tag_origin is part 0, the rotating tag_upper 1";

    // 25 steps of 0.05 s make 1.25 s, a quarter second more than the animation lasts. Exactly
    // three notifies then also show that no note repeats while it stands at its end.
    for (int frame = 0; frame < 25; ++frame) {
        SV_DObjInitServerTime(&ent, 0.05f);
        G_UpdateEntityAnimation(&ent, true, NoteReached);
    }

    ASSERT_EQ(s_delivered.size(), 3u);
    const char *notes[] = {"step_left", "step_right", "end"};
    const float times[] = {0.2f, 0.7f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s_delivered[i].object, entity) << i;
        EXPECT_EQ(s_delivered[i].notify, "walk_done") << i;
        EXPECT_EQ(s_delivered[i].note, notes[i]) << i;
        // The time is sampled after the step, so it may already lie beyond the note; the tolerance
        // absorbs the rounding of repeated 0.05 additions.
        EXPECT_GE(s_delivered[i].animTime, times[i] - 1e-6f) << "delivered once the update had moved past " << notes[i];
    }
    EXPECT_EQ(s_callbackNotes, (std::vector<std::string>{"step_left", "step_right", "end"}));
    EXPECT_EQ(XAnimGetTime(tree, 1), 1.0f);
    EXPECT_EQ(XAnimGetWeight(tree, 2), 1.0f) << "the default blended in over 0.2 s";

    // The object goes before the tree it plays, the same order as in XAnimTestEnv::FreeObject.
    Com_SafeServerDObjFree(kEntity);
    XAnimFreeTree(tree, XAnimTestTreeFree);
}
