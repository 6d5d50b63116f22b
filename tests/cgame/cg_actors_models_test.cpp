// Actors' model instances over their records' trees and their scene adds: an actor built from its
// model index, its instance dropped (the tree kept, its animations cleared) when the index turns
// 0, and corpses lit by stance and flagged while ragdolls.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "EffectsCore/fx_marks.h"
#include "EffectsCore/fx_marks_test_support.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_harness_test_support.h"
#include "clientscript/scr_linker.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "gfx_d3d/r_test_support.h"
#include "gfx_d3d/rb_shader_constants.h"
#include "support/cscr_harness.h"
#include "qcommon/com_dobj.h"
#include "support/cg_scene_frame.h"
#include "support/engine_test_env.h"
#include "support/xanim_writer.h"
#include "universal/com_vector.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

// Entity number in the snapshot, separate from the actor's record number below: an ET_ACTOR entity
// reaches its record through lerp.u.actor.index.actorNum, which a test has to set to kActorNum
// itself.
constexpr int kActor = 40;
constexpr int kActorNum = 3;
constexpr int kCorpse = 55; // corpse record 1
// The eFlags bit that marks a corpse dead. A corpse without it is not drawn, so a test that
// assigns eFlags has to put the bit back.
constexpr int kDead = 1 << 18;

// Fixture with one actor record and one corpse record, each owning a one-animation tree, and a
// two-bone model shared by both entities. The fixture owns the trees and the records just point at
// them, so a test may drop or rebuild an instance without losing its tree.
class CgActorModelsTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        // The renderer's frame first: what its start registers outlives the animation scope.
        m_frame.emplace();
        XAnimPoseTest::SetUp();
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        m_model.NameBones({"tag_origin", "j_spine4"});
        Load("idle", XAnimFileWriter().Frames(11));
        // The list's root takes index 0, so "idle" is animation 1, the index the tests pass to the
        // XAnim calls.
        m_anims = FlatList({"idle"});
        // Slot 1 matches the nextState.index of 1 that Entity() sets. Index 0 means no model, so
        // the slot can't be 0.
        CG_GetLocalClientStatics(0)->gameModels[1] = m_model.Get();
        // Two trees over the same animations, so that comparing an instance's tree with a pointer
        // tells whether it was built from the actor's record or the corpse's.
        m_actorTree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
        m_corpseTree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
        CG_GetLocalClientGlobals(0)->actorinfo[kActorNum].pAnimTree = m_actorTree;
        CG_GetLocalClientStatics(0)->actorCorpseInfo[1].pAnimTree = m_corpseTree;
    }
    void TearDown() override
    {
        // Instances go before the trees they refer to, and the trees before the DObj system and
        // the client records shut down. The loop covers both entities whatever the test built;
        // some tests end with an instance already dropped.
        for (int entnum : {kActor, kCorpse})
            Com_SafeClientDObjFree(entnum, 0);
        XAnimFreeTree(m_actorTree, XAnimTestTreeFree);
        XAnimFreeTree(m_corpseTree, XAnimTestTreeFree);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
        XAnimPoseTest::TearDown();
        // Last, mirroring SetUp, where the renderer's frame is opened before the animation scope.
        m_frame.reset();
    }
    // One frame of a handler on the entity: what it added to the emptied scene.
    static std::vector<SceneDObjAdd> Frame(void (*handler)(int, centity_t *), centity_t *cent)
    {
        return CgScene_HandlerFrame(handler, cent);
    }
    // Fills in a snapshot entity that is valid and has a model, at height 100, the base of the
    // lighting heights checked below. It leaves actorNum and enemy alone, so tests that depend on
    // them set them.
    static centity_t *Entity(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->nextState.index = 1;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        if (eType == ET_ACTOR_CORPSE)
            cent->nextState.lerp.eFlags = kDead;
        Vec3Set(cent->pose.origin, 10.0f, 20.0f, 100.0f);
        return cent;
    }

    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    XAnimTree *m_actorTree = nullptr;
    XAnimTree *m_corpseTree = nullptr;
    std::optional<RendererFrameScope> m_frame;
};

TEST_F(CgActorModelsTest, AnActorWhoseModelIndexTurnsZeroLosesItsInstanceButKeepsItsTree)
{
    centity_t *actor = Entity(kActor, ET_ACTOR);
    actor->nextState.lerp.u.actor.index.actorNum = kActorNum;
    actor->nextState.lerp.u.actor.enemy = ENTITYNUM_NONE;
    actor->prevState.u.actor.enemy = ENTITYNUM_NONE;
    // The snapshot step builds the instance; the frame handler further down then draws that same
    // instance.
    CG_ActorNewSnapshot(0, actor);
    DObj *obj = Com_GetClientDObj(kActor, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetTree(obj), m_actorTree);
    EXPECT_EQ(DObjGetModel(obj, 0), m_model.Get());
    EXPECT_EQ(actor->lastLinkedOrigin[0], 131072.0f);
    // Unchanged, the instance is kept.
    CG_ActorNewSnapshot(0, actor);
    EXPECT_EQ(Com_GetClientDObj(kActor, 0), obj);

    std::vector<SceneDObjAdd> adds = Frame(CG_Actor, actor);
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entnum, kActor);
    EXPECT_EQ(adds[0].obj, obj);
    EXPECT_EQ(adds[0].renderFlags, 0x400004u);
    // 132 is the origin's height of 100 plus 32, the lighting offset of an upright actor.
    EXPECT_EQ(adds[0].lightingOrigin[2], 132.0f);
    EXPECT_EQ(actor->pose.u.actor.proneType, 1);
    // Outside the camera's view (everything up to y = 0 seen) it is not drawn; back inside it is.
    DpvsViewState &view = dpvsGlob.views[0][SCENE_VIEW_CAMERA];
    // The plane keeps points where -y >= 0. With radius R, an origin at y = R + 21 puts the
    // nearest side at y = 21, wholly outside; an origin at y = R - 1 puts it at -1, just inside.
    view.frustumPlanes[0] = DpvsClipPlane{{0.0f, -1.0f, 0.0f}, 0.0f, {0, 4, 8}, 0}; // far corner: the mins
    view.frustumPlaneCount = 1;
    Vec3Set(actor->pose.origin, 10.0f, 20.0f + DObjGetRadius(obj) + 1.0f, 100.0f);
    EXPECT_TRUE(Frame(CG_Actor, actor).empty()) << "culled";
    Vec3Set(actor->pose.origin, 10.0f, DObjGetRadius(obj) - 1.0f, 100.0f);
    EXPECT_EQ(Frame(CG_Actor, actor).size(), 1u) << "its bounds reach into the view";
    // Without planes nothing is culled, so the empty scene at the end of the test can come just
    // from the missing instance.
    view.frustumPlaneCount = 0;
    Vec3Set(actor->pose.origin, 10.0f, 20.0f, 100.0f);

    // Puts animation 1 into the tree first. Without an entry to lose, the later check that the
    // tree was cleared would pass on a tree that had never played anything.
    XAnimSetGoalWeightNoParents(obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
    ASSERT_NE(XAnimFindInfo(m_actorTree, 1), 0u);
    actor->nextState.index = 0;
    CG_ActorNewSnapshot(0, actor);
    EXPECT_EQ(Com_GetClientDObj(kActor, 0), nullptr);
    EXPECT_EQ(CG_GetLocalClientGlobals(0)->actorinfo[kActorNum].pAnimTree, m_actorTree);
    EXPECT_EQ(XAnimFindInfo(m_actorTree, 1), 0u);
    EXPECT_TRUE(Frame(CG_Actor, actor).empty());
}

TEST_F(CgActorModelsTest, SevenAttachmentNamesGiveSixAttachments)
{
    cg_actor_info_t &info = CG_GetLocalClientGlobals(0)->actorinfo[kActorNum];
    for (int k = 0; k < CG_CLIENT_ATTACHMENTS; ++k) {
        std::snprintf(info.attachModelNames[k], sizeof(info.attachModelNames[k]), "cg_actor_att%d", k);
        std::snprintf(info.attachTagNames[k], sizeof(info.attachTagNames[k]), "j_spine4");
    }
    // A seventh name lies beyond the record's six slots: the name list of the record ends there
    // whatever follows it.
    info.newModels = 1;
    centity_t *actor = Entity(kActor, ET_ACTOR);
    actor->nextState.lerp.u.actor.index.actorNum = kActorNum;
    CG_ActorNewSnapshot(0, actor);
    const DObj *obj = Com_GetClientDObj(kActor, 0);
    ASSERT_NE(obj, nullptr);
    // The body counts as a model too: 1 + 6 = 7.
    EXPECT_EQ(DObjGetNumModels(obj), 1 + CG_CLIENT_ATTACHMENTS);
    EXPECT_EQ(info.newModels, 0);
    // An empty name ends the list.
    info.attachModelNames[2][0] = 0;
    info.newModels = 1;
    CG_ActorNewSnapshot(0, actor);
    EXPECT_EQ(DObjGetNumModels(Com_GetClientDObj(kActor, 0)), 3);
    for (int k = 0; k < CG_CLIENT_ATTACHMENTS; ++k)
        info.attachModelNames[k][0] = info.attachTagNames[k][0] = 0;
}

// Across a rebuild the impact marks stay on the models that stay; those on a model that went go,
// and all of them when the actor loses its instance.
TEST_F(CgActorModelsTest, ARebuiltActorKeepsOnlyTheMarksOfTheModelsThatStay)
{
    // Starts from no live marks, since the counts below are absolute.
    FX_InitMarksSystem(0);
    cg_actor_info_t &info = CG_GetLocalClientGlobals(0)->actorinfo[kActorNum];
    for (int k = 0; k < 2; ++k) {
        std::snprintf(info.attachModelNames[k], sizeof(info.attachModelNames[k]), "cg_actor_mark_att%d", k);
        std::snprintf(info.attachTagNames[k], sizeof(info.attachTagNames[k]), "j_spine4");
    }
    info.newModels = 1;
    centity_t *actor = Entity(kActor, ET_ACTOR);
    actor->nextState.lerp.u.actor.index.actorNum = kActorNum;
    CG_ActorNewSnapshot(0, actor);
    ASSERT_EQ(DObjGetNumModels(Com_GetClientDObj(kActor, 0)), 3);
    const float origin[3] = {10.0f, 20.0f, 100.0f};
    // One mark for each model, with the model's index in the low bits of the context: 0 is the
    // body, 1 is att0 and 2 is att1.
    for (uint8_t model = 0; model < 3; ++model)
        FxTest_AddMark(1, origin, 1.0f, FxTest_Context(MARK_MODEL_TYPE_ENT_MODEL | model, kActor));
    ASSERT_EQ(FxTest_LiveMarks(), 3);

    // Drops att0 and moves att1 from slot 1 to slot 0, so its model index falls from 2 to 1. The
    // marks of the body and of att1 survive, which makes 2. Matching by index alone would leave
    // just the body's, as index 1 now holds a different model and index 2 is gone.
    info.attachModelNames[0][0] = 0;
    std::snprintf(info.attachModelNames[0], sizeof(info.attachModelNames[0]), "cg_actor_mark_att1");
    info.attachModelNames[1][0] = 0;
    info.newModels = 1;
    CG_ActorNewSnapshot(0, actor);
    ASSERT_EQ(DObjGetNumModels(Com_GetClientDObj(kActor, 0)), 2);
    EXPECT_EQ(FxTest_LiveMarks(), 2) << "the mark on the model that went goes";
    EXPECT_TRUE(FxTest_MarksConsistent());

    actor->nextState.index = 0;
    CG_ActorNewSnapshot(0, actor);
    EXPECT_EQ(FxTest_LiveMarks(), 0);
    for (int k = 0; k < CG_CLIENT_ATTACHMENTS; ++k)
        info.attachModelNames[k][0] = info.attachTagNames[k][0] = 0;
    // The marks outlive the fixture's own state, so they are emptied here for the next test.
    FX_InitMarksSystem(0);
}

TEST_F(CgActorModelsTest, CorpsesAreLitByStanceAndFlaggedWhileRagdolls)
{
    centity_t *corpse = Entity(kCorpse, ET_ACTOR_CORPSE);
    struct Case {
        int eFlags;
        bool ragdoll;
        float lightZ;
        uint32_t renderFlags;
    };
    // With the origin at height 100, bit 3 lights the corpse 12 above it, bit 2 lights it 20
    // above, and neither bit 32 above. The ragdoll case differs in its render flags by the added
    // bit 0x4.
    const Case cases[] = {{1 << 3, false, 112.0f, 0x400000u}, {1 << 2, false, 120.0f, 0x400000u},
                          {0, true, 132.0f, 0x400004u}};
    // The values the corpse's infrared and sonar looks write: the scene draws with a copy of them.
    GfxShaderConstantSet *constants = &corpse->scriptLooks.shaderConstants;
    // One constant with distinct values, so that the byte comparison below can't succeed on two
    // empty sets.
    R_ShaderConstantSetSetFloat4(constants, R_ShaderConstantSetAddConstant(constants, "scriptVector7"), 1, 2, 3, 4);
    for (const Case &c : cases) {
        // Overwrites the flags Entity() gave, hence the dead bit again; without it the scene would
        // stay empty.
        corpse->nextState.lerp.eFlags = c.eFlags | kDead;
        corpse->pose.isRagdoll = c.ragdoll ? 1 : 0;
        const std::vector<SceneDObjAdd> adds = Frame(CG_ActorCorpse, corpse);
        ASSERT_EQ(adds.size(), 1u) << c.eFlags;
        EXPECT_EQ(adds[0].entnum, kCorpse) << c.eFlags;
        EXPECT_EQ(adds[0].lightingOrigin[2], c.lightZ) << c.eFlags;
        EXPECT_EQ(adds[0].renderFlags, c.renderFlags) << c.eFlags;
        ASSERT_NE(adds[0].constants, nullptr) << c.eFlags;
        EXPECT_EQ(std::memcmp(adds[0].constants, constants, sizeof(*constants)), 0) << "its infrared and sonar values";
    }
    *constants = GfxShaderConstantSet{};
    corpse->pose.isRagdoll = 0;
    // No snapshot step ran in this test: the frame handler itself built the instance, on the tree
    // of the corpse's record.
    EXPECT_EQ(DObjGetTree(Com_GetClientDObj(kCorpse, 0)), m_corpseTree);
}

TEST_F(CgActorModelsTest, AfterTheKillCameraACorpseIsPosedFromItsRecordAtOnce)
{
    centity_t *corpse = Entity(kCorpse, ET_ACTOR_CORPSE);
    centity_t *actor = Entity(kActor, ET_ACTOR);
    // Called directly because the test needs just the instance it builds, not what it adds to the
    // scene.
    CG_ActorCorpse(0, corpse);
    ASSERT_TRUE(Com_GetClientDObj(kCorpse, 0));
    // The kill camera's end frees every instance of the snapshot.
    Com_SafeClientDObjFree(kCorpse, 0);
    CG_ReposeActorCorpse(0, corpse);
    const DObj *obj = Com_GetClientDObj(kCorpse, 0);
    ASSERT_TRUE(obj) << "rebuilt before the next frame draws it";
    EXPECT_EQ(DObjGetTree(obj), m_corpseTree);
    // The rebuild leaves no model change pending, so the next frame has no reason to build the
    // instance again.
    EXPECT_EQ(CG_GetLocalClientStatics(0)->actorCorpseInfo[1].newModels, 0);
    // The actor has a valid model index as well, so it is the entity's type that keeps an instance
    // from being built.
    CG_ReposeActorCorpse(0, actor);
    EXPECT_FALSE(Com_GetClientDObj(kActor, 0)) << "only corpses";
}

constexpr char kLevelScript[] = "clientscripts/mp/mp_room.csc";

// A watcher counting the "enemy" notifies of an entity in level.enemies.
CScrHarness::Options EnemyWatcher()
{
    GscObjWriter w(kLevelScript);
    {
        // Left empty: the test starts "watch" itself, so that it can pass the entity.
        GscFunction f(w, "main");
        f.End();
    }
    {
        GscFunction f(w, "watch", {"ent"});
        // The count has to be an integer before the loop adds to it, and the test reads it as one.
        f.SetLevel("enemies", f.Int(0));
        // Waiting again after each notify is what would make a second, unwanted notify show up as
        // a count of 2.
        f.Forever([&] {
            f.WaitTill(f.Local("ent"), "enemy");
            f.SetLevel("enemies", f.Binary(OP_Add, f.LevelField("enemies"), f.Int(1)));
        });
        f.End();
    }
    CScrHarness::Options options;
    options.scripts.push_back({kLevelScript, w.Build()});
    return options;
}

class CgActorEnemyTest : public cscr_harness_test::CScrHarnessTest {
protected:
    CScrHarness::Options HarnessOptions() override { return EnemyWatcher(); }
};

TEST_F(CgActorEnemyTest, AnEnemyChangeFromFiveToNoneNotifiesOnce)
{
    using cscr_harness_test::kInst;
    centity_t *actor = CG_GetEntity(0, kActor);
    actor->nextState.number = kActor;
    actor->nextState.eType = ET_ACTOR;
    actor->nextState.lerp.u.actor.index.actorNum = kActorNum;
    // The spawn counts as announced from the start; the last step clears that flag to show that
    // enemy changes are not notified without it.
    actor->flags |= CENT_FLAG_NEXT_VALID | CENT_FLAG_SPAWN_NOTIFIED;
    unsigned int key = 0;
    const char *handle = Scr_GetFunctionHandle(kInst, "clientscripts/mp/mp_room", "watch", &key, true);
    ASSERT_TRUE(handle);
    // The argument is pushed before the thread starts, and the count of 1 passed to Scr_ExecThread
    // matches it. The thread runs up to its first wait, which has to happen before the first
    // snapshot, as a notify with nobody waiting is lost. Freeing the returned id does not end the
    // waiting thread.
    Scr_AddEntityNum(kInst, kActor, CLASS_NUM_ENTITY, 0);
    Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, 1));
    // Snapshots: 5 to none, none again, then the spawn not yet announced.
    actor->prevState.u.actor.enemy = 5;
    actor->nextState.lerp.u.actor.enemy = ENTITYNUM_NONE;
    CG_ActorNewSnapshot(0, actor);
    // Lets the woken watcher run, so that the count is up to date when it is read.
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("enemies"), 1);
    // Previous and next enemy are now equal, so there is no change to notify and the count stays
    // at 1.
    actor->prevState.u.actor.enemy = ENTITYNUM_NONE;
    CG_ActorNewSnapshot(0, actor);
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("enemies"), 1);
    actor->flags &= ~CENT_FLAG_SPAWN_NOTIFIED;
    // A real change, from none to 7, yet the count stays at 1 because the spawn flag was cleared.
    actor->nextState.lerp.u.actor.enemy = 7;
    CG_ActorNewSnapshot(0, actor);
    Scr_RunCurrentThreads(kInst);
    EXPECT_EQ(H().LevelInt("enemies"), 1);
}

} // namespace
