// The frame of an actor's animation on the client: a zombies actor or corpse plays the animation of
// its anim-state definition's state on its instance, frame after frame as the snapshot's state
// word changes; a dog outside the zombies mode plays the dogs' states; snapshot values naming no
// definition, another tree or another species play nothing. Corpses that are not dead, or that
// the film took over and no longer match their actor, are not drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bgame/bg_actor_animstate.h"
#include "bgame/bg_animstate_defs.h"
#include "bgame/bg_event_numbers.h"
#include "cgame/cg_actors.h"
#include "cgame/cg_animtrees.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_main.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "demo/demo_playback.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_sessionmode.h"
#include "support/animstatedef_fixtures.h"
#include "support/cg_scene_frame.h"
#include "support/engine_test_env.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "support/xanim_writer.h"
#include "universal/com_vector.h"
#include "xanim/xanim_pose_test_support.h"

namespace {

constexpr int kActor = 40;
constexpr int kActorNum = 3;
constexpr int kCorpse = 55; // corpse record 1
constexpr int kAiType = 7;
constexpr int kDead = 1 << 18;
constexpr int kSpeciesDog = 1;

enum : unsigned int {
    ZM_IDLE = 1,
    ZM_WALK = 2,
    ZM_RUN = 3,
    ZM_ATTACK = 4,
};

class CgActorAnimTest : public XAnimPoseTest {
protected:
    void SetUp() override
    {
        // The renderer's frame first: what its start registers outlives the animation scope.
        m_frame.emplace();
        XAnimPoseTest::SetUp();
        EngineEnv_InitCore();
        LocTest_SetFastFiles(false);
        CG_AllocLocalClientRecords();
        Com_InitDObj();
        m_model.NameBones({"tag_origin", "j_spine4"});
        for (const char *name : {"zm_idle", "zm_walk", "zm_run", "zm_attack"})
            Load(name, XAnimFileWriter().Frames(11).Looping());
        m_anims = FlatList({"zm_idle", "zm_walk", "zm_run", "zm_attack"});
        m_otherAnims = FlatList({"zm_attack", "zm_run", "zm_walk", "zm_idle"});
        Write("animstatedefs/zm_good.asd", kAnimStateDefGood);
        BG_PrecacheAnimStateDef(kAiType, m_anims, "zm_good");
        BG_LoadAnimStateDefs(Hunk_AllocXAnimPrecache);
        CG_GetLocalClientStatics(0)->gameModels[1] = m_model.Get();
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        cgameGlob->bgs.getDObj = Com_GetClientDObj;
        m_saved = {demo.state, demo.playback, demo.playbackInited};
    }
    void TearDown() override
    {
        demo.state = m_saved.state;
        demo.playback = m_saved.playback;
        demo.playbackInited = m_saved.playbackInited;
        Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);
        for (int entnum : {kActor, kCorpse})
            Com_SafeClientDObjFree(entnum, 0);
        for (XAnimTree *tree : m_trees) {
            XAnimClearTree(tree);
            XAnimFreeTree(tree, XAnimTestTreeFree);
        }
        BG_ShutdownEntityAnimStates();
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
        LocTest_SetFastFiles(true);
        XAnimPoseTest::TearDown();
        m_frame.reset();
    }
    XAnimTree *Tree(XAnim_s *anims)
    {
        m_trees.push_back(XAnimCreateTree(anims, XAnimTestTreeAlloc));
        return m_trees.back();
    }
    static centity_t *Entity(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->nextState.eType = static_cast<int16_t>(eType);
        cent->nextState.index = 1;
        cent->nextState.lerp.u.actor.aiType = kAiType;
        cent->nextState.lerp.u.actor.enemy = ENTITYNUM_NONE;
        cent->prevState.u.actor.enemy = ENTITYNUM_NONE;
        if (eType == ET_ACTOR_CORPSE)
            cent->nextState.lerp.eFlags = kDead;
        else
            cent->nextState.lerp.u.actor.index.actorNum = kActorNum;
        cent->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(cent->pose.origin, 10.0f, 20.0f, 100.0f);
        return cent;
    }
    static void SetState(centity_t *cent, int stateWord, int subState)
    {
        cent->nextState.un2.animState.state = static_cast<int16_t>(stateWord);
        cent->nextState.un2.animState.subState = static_cast<uint8_t>(subState);
    }
    // One client frame of the handler, in the client's shared-game state.
    static std::vector<SceneDObjAdd> Frame(void (*handler)(int, centity_t *), centity_t *cent)
    {
        return CgScene_HandlerFrame(handler, cent, true);
    }
    static float WeightAfterBlend(int entnum, unsigned int anim)
    {
        DObj *obj = Com_GetClientDObj(entnum, 0);
        XAnimUpdateWeightsObj(obj, 0.2f);
        return XAnimGetWeight(DObjGetTree(obj), anim);
    }
    cg_actor_info_t &ActorRecord() { return CG_GetLocalClientGlobals(0)->actorinfo[kActorNum]; }
    cg_actor_info_t &CorpseRecord() { return CG_GetLocalClientStatics(0)->actorCorpseInfo[1]; }

    struct SavedDemo {
        int32_t state;
        DemoPlayback *playback;
        int32_t playbackInited;
    } m_saved = {};
    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    XAnim_s *m_otherAnims = nullptr;
    std::vector<XAnimTree *> m_trees;
    std::optional<RendererFrameScope> m_frame;
};

TEST_F(CgActorAnimTest, AZombiesActorPlaysItsStatesAnimationFrameAfterFrame)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    ActorRecord().pAnimTree = Tree(m_anims);
    centity_t *actor = Entity(kActor, ET_ACTOR);
    CG_ResetActorEntity(0, CG_GetLocalClientGlobals(0), actor);
    ASSERT_TRUE(Com_GetClientDObj(kActor, 0));
    ASSERT_EQ(DObjGetTree(Com_GetClientDObj(kActor, 0)), ActorRecord().pAnimTree) << "the definition's tree is kept";
    // The snapshots' state words, frame by frame: (state | toggle, sub-state) and what then plays.
    const struct {
        int stateWord;
        int subState;
        unsigned int playing;
        unsigned int stopped;
    } frames[] = {
        {0x100 | 1, 1, ZM_RUN, ZM_IDLE},   // move, fast
        {0x100 | 1, 1, ZM_RUN, ZM_IDLE},   // unchanged: still running
        {2, 0, ZM_ATTACK, ZM_RUN},         // attack
        {0, 1, ZM_WALK, ZM_ATTACK},        // IDLE's second sub-state
        {0x100 | 1, 3, ZM_ATTACK, ZM_WALK}, // move, the second fast one
    };
    for (const auto &f : frames) {
        SetState(actor, f.stateWord, f.subState);
        const std::vector<SceneDObjAdd> adds = Frame(CG_Actor, actor);
        ASSERT_EQ(adds.size(), 1u) << "drawn every frame";
        EXPECT_EQ(adds[0].entnum, kActor);
        EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(kActor, f.playing)) << std::hex << f.stateWord;
        EXPECT_FLOAT_EQ(0.0f, WeightAfterBlend(kActor, f.stopped)) << std::hex << f.stateWord;
        EXPECT_EQ(ActorRecord().animApplied.stateWord, f.stateWord);
    }

    // The tree was cleared (a reset): the state playing is played again though the word is the same.
    XAnimClearTree(ActorRecord().pAnimTree);
    CG_ResetActorEntity(0, CG_GetLocalClientGlobals(0), actor);
    Frame(CG_Actor, actor);
    EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(kActor, ZM_ATTACK));

    // Its corpse plays its own record's state in the same way.
    CorpseRecord().pAnimTree = Tree(m_anims);
    centity_t *corpse = Entity(kCorpse, ET_ACTOR_CORPSE);
    SetState(corpse, 2, 0);
    Frame(CG_ActorCorpse, corpse);
    ASSERT_TRUE(Com_GetClientDObj(kCorpse, 0));
    EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(kCorpse, ZM_ATTACK));
    EXPECT_EQ(CorpseRecord().animApplied.stateWord, 2);
}

TEST_F(CgActorAnimTest, SnapshotValuesThatNameNoDefinitionOrAnotherTreePlayNothing)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    const struct {
        const char *what;
        int aiType;
        bool otherTree;
        int stateWord;
        int subState;
    } cases[] = {
        {"an aiType without a definition", 9, false, 2, 0},
        {"an aiType past the table", 0x7FFF, false, 2, 0},
        {"a tree over other animations", kAiType, true, 2, 0},
        {"a state outside the definition", kAiType, false, 0x100 | 60, 0},
        {"a sub-state outside the state", kAiType, false, 2, 200},
    };
    for (const auto &c : cases) {
        ActorRecord() = cg_actor_info_t{};
        ActorRecord().pAnimTree = Tree(c.otherTree ? m_otherAnims : m_anims);
        centity_t *actor = Entity(kActor, ET_ACTOR);
        actor->nextState.lerp.u.actor.aiType = static_cast<int16_t>(c.aiType);
        // A reset would give the actor its definition's tree; the other tree is a record's own.
        if (c.otherTree)
            CG_ActorNewSnapshot(0, actor);
        else
            CG_ResetActorEntity(0, CG_GetLocalClientGlobals(0), actor);
        ASSERT_TRUE(Com_GetClientDObj(kActor, 0)) << c.what;
        SetState(actor, c.stateWord, c.subState);
        Frame(CG_Actor, actor);
        const XAnimTree *tree = DObjGetTree(Com_GetClientDObj(kActor, 0));
        for (unsigned int anim = ZM_IDLE; anim <= ZM_ATTACK; ++anim)
            EXPECT_EQ(0u, XAnimFindInfo(tree, anim)) << c.what;
        EXPECT_EQ(ActorRecord().animApplied.applied, 0) << c.what;
        Com_SafeClientDObjFree(kActor, 0);
    }
}

TEST_F(CgActorAnimTest, OutsideZombiesOnlyADogPlaysTheDogsStates)
{
    for (const char *name : kDogAnimNames)
        Load(name, XAnimFileWriter().Frames(11).Looping(DogAnimLoops(name)));
    BG_CreateDogAnims(Hunk_AllocXAnimPrecache);
    ASSERT_TRUE(BG_GetDogAnims());
    constexpr int kPainMain = 18;
    constexpr unsigned int kRunPain = 4;
    const struct {
        int species;
        bool dogTree;
        bool plays;
    } cases[] = {{kSpeciesDog, true, true}, {0, true, false}, {kSpeciesDog, false, false}};
    for (const auto &c : cases) {
        ActorRecord() = cg_actor_info_t{};
        ActorRecord().pAnimTree = Tree(c.dogTree ? BG_GetDogAnims() : m_anims);
        centity_t *actor = Entity(kActor, ET_ACTOR);
        actor->nextState.lerp.u.actor.species = c.species;
        CG_ActorNewSnapshot(0, actor);
        ASSERT_TRUE(Com_GetClientDObj(kActor, 0));
        Actor_SetAnimState(&actor->nextState, kPainMain, 0);
        Frame(CG_Actor, actor);
        EXPECT_EQ(c.plays, ActorRecord().animApplied.applied == 1) << c.species << c.dogTree;
        if (c.plays) {
            EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(kActor, kRunPain));
        }
        Com_SafeClientDObjFree(kActor, 0);
    }
}

TEST_F(CgActorAnimTest, ACorpseNotMarkedDeadOrThatTheFilmHidesIsSkipped)
{
    CorpseRecord().pAnimTree = Tree(m_anims);
    CorpseRecord().actorIndex = kActorNum;
    ActorRecord().pAnimTree = Tree(m_anims);
    std::memcpy(CorpseRecord().name, "zombie_a", 8);
    std::memcpy(ActorRecord().name, "zombie_a", 8);
    DemoPlayback playback{};
    for (int32_t &index : playback.corpseAnimIndex)
        index = -1;
    const struct {
        const char *what;
        int eFlags;
        bool playing;
        int filmAnimIndex; // -1: the film holds none for the corpse
        bool actorReused;
        bool drawn;
    } cases[] = {
        {"a dead corpse", kDead, false, -1, false, true},
        {"not marked dead", 0, false, -1, false, false},
        {"in a film that did not take it over", kDead, true, -1, true, true},
        {"taken over, still its actor's body", kDead, true, 5, false, true},
        {"taken over, its actor reused", kDead, true, 5, true, false},
        {"taken over, outside playback", kDead, false, 5, true, true},
    };
    for (const auto &c : cases) {
        centity_t *corpse = Entity(kCorpse, ET_ACTOR_CORPSE);
        corpse->nextState.lerp.eFlags = c.eFlags;
        corpse->renderFlags = 0;
        playback.corpseAnimIndex[1] = c.filmAnimIndex;
        demo.state = c.playing ? DEMO_STATE_PLAYING : m_saved.state;
        demo.playback = c.playing ? &playback : nullptr;
        demo.playbackInited = c.playing ? 1 : 0;
        ActorRecord().name[0] = c.actorReused ? 0 : 'z';
        const std::vector<SceneDObjAdd> adds = Frame(CG_ActorCorpse, corpse);
        EXPECT_EQ(c.drawn, adds.size() == 1u) << c.what;
        if (!c.drawn) {
            EXPECT_FALSE(Com_GetClientDObj(kCorpse, 0)) << c.what << ": not even built";
        }
        Com_SafeClientDObjFree(kCorpse, 0);
    }
    demo.state = m_saved.state;
    demo.playback = nullptr;
    demo.playbackInited = 0;
    // Demo_IsActorCorpseHidden looks only at the eight corpse records.
    playback.corpseAnimIndex[1] = 5;
    demo.state = DEMO_STATE_PLAYING;
    demo.playback = &playback;
    demo.playbackInited = 1;
    for (int index : {-1, 8, 1000})
        EXPECT_FALSE(Demo_IsActorCorpseHidden(0, index)) << index;
}

} // namespace

namespace {

// A corpse's reset: made from its actor it takes the actor's models on a tree of its own posed as
// the actor was, and the actor's ragdoll; a record already holding that actor's body is kept; one
// holding another actor's takes the new one; the film's corpses and numbers outside the corpse
// slots, or naming no actor, leave the records as they are.
TEST_F(CgActorAnimTest, ACorpseResetTakesItsActorsBodyOnceOnItsOwnTree)
{
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    cg_actor_info_t &actor = ActorRecord();
    actor.pAnimTree = Tree(m_anims);
    actor.actorIndex = kActorNum;
    actor.entityNum = kActor;
    std::strcpy(actor.model, "zm_body");
    std::strcpy(actor.attachModelNames[0], "zm_head");
    std::strcpy(actor.attachTagNames[0], "j_spine4");
    centity_t *actorEnt = Entity(kActor, ET_ACTOR);
    CG_ResetActorEntity(0, CG_GetLocalClientGlobals(0), actorEnt);
    std::memcpy(actor.name, "zombie_a", 8);
    SetState(actorEnt, 2, 0); // attacking as it dies
    Frame(CG_Actor, actorEnt);
    ASSERT_FLOAT_EQ(1.0f, WeightAfterBlend(kActor, ZM_ATTACK));
    actorEnt->pose.isRagdoll = 1;
    actorEnt->pose.ragdollHandle = -1; // a ragdoll not yet given a body

    // Created from the actor: its models, a tree of its own over the definition's animations, posed
    // as the actor's, and the actor's ragdoll.
    centity_t *corpse = Entity(kCorpse, ET_ACTOR_CORPSE);
    corpse->nextState.lerp.u.actor.index.actorNum = kActorNum;
    corpse->nextState.lerp.eFlags |= 0x10;
    corpse->nextState.eventSequence = 9;
    CG_SetPreviousEventSequenceValue(corpse, 3);
    CG_ResetEntity(0, corpse, false);
    cg_actor_info_t &record = CorpseRecord();
    XAnimTree *tree = record.pAnimTree;
    ASSERT_TRUE(tree);
    EXPECT_NE(tree, actor.pAnimTree);
    EXPECT_EQ(XAnimGetAnims(tree), m_anims);
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(tree, ZM_ATTACK)) << "posed as the actor was";
    EXPECT_STREQ(record.model, "zm_body");
    EXPECT_STREQ(record.attachModelNames[0], "zm_head");
    EXPECT_EQ(record.actorIndex, kActorNum);
    EXPECT_EQ(record.newModels, 1);
    EXPECT_EQ(CG_GetPreviousEventSequence(corpse), 0) << "its events are all new";
    EXPECT_TRUE(corpse->pose.isRagdoll);
    EXPECT_FALSE(actorEnt->pose.isRagdoll) << "the ragdoll went to the corpse";
    EXPECT_TRUE(CG_ActorCorpseMatchesActor(0, 1));
    SetState(corpse, 0x100 | 1, 1);
    Frame(CG_ActorCorpse, corpse);
    ASSERT_TRUE(Com_GetClientDObj(kCorpse, 0));
    EXPECT_EQ(DObjGetTree(Com_GetClientDObj(kCorpse, 0)), tree) << "plays from its own tree";
    EXPECT_FLOAT_EQ(1.0f, WeightAfterBlend(kCorpse, ZM_RUN));
    EXPECT_FLOAT_EQ(1.0f, XAnimGetWeight(actor.pAnimTree, ZM_ATTACK)) << "the actor's tree is not touched";

    // Reset again for the same actor, not being created: the record is kept.
    std::strcpy(actor.model, "zm_reused");
    record.newModels = 0;
    corpse->nextState.lerp.eFlags &= ~0x10;
    corpse->nextState.events[9 & 3] = EV_ENT_SPAWNED_SENTINEL; // newest: aligned to 9 by either queue scheme
    CG_ResetEntity(0, corpse, false);
    EXPECT_STREQ(record.model, "zm_body");
    EXPECT_EQ(record.pAnimTree, tree);
    EXPECT_EQ(record.newModels, 0);
    EXPECT_EQ(CG_GetPreviousEventSequence(corpse), 9);

    // Naming another actor: that actor's body is taken, on the same tree.
    cg_actor_info_t &other = CG_GetLocalClientGlobals(0)->actorinfo[kActorNum + 1];
    std::strcpy(other.model, "zm_other");
    other.entityNum = ENTITYNUM_NONE;
    corpse->nextState.lerp.u.actor.index.actorNum = kActorNum + 1;
    CG_ResetEntity(0, corpse, false);
    EXPECT_STREQ(record.model, "zm_other");
    EXPECT_EQ(record.actorIndex, kActorNum + 1);
    EXPECT_EQ(record.pAnimTree, tree);
    EXPECT_EQ(record.newModels, 1);

    // Held by the film, outside the corpse slots, or naming no actor: no record changes.
    DemoPlayback playback{};
    for (int32_t &index : playback.corpseAnimIndex)
        index = -1;
    playback.corpseAnimIndex[1] = 5;
    std::vector<cg_actor_info_t> before(std::begin(CG_GetLocalClientStatics(0)->actorCorpseInfo),
                                        std::end(CG_GetLocalClientStatics(0)->actorCorpseInfo));
    const struct {
        const char *what;
        int number;
        int actorNum;
        bool film;
    } kept[] = {
        {"the film's corpse", kCorpse, kActorNum, true},
        {"entity 53", 53, kActorNum, false},
        {"entity 62", 62, kActorNum, false},
        {"actor 32", kCorpse, 32, false},
        {"actor -1", kCorpse, -1, false},
    };
    for (const auto &c : kept) {
        demo.state = c.film ? DEMO_STATE_PLAYING : m_saved.state;
        demo.playback = c.film ? &playback : nullptr;
        demo.playbackInited = c.film ? 1 : 0;
        centity_t *cent = Entity(c.number, ET_ACTOR_CORPSE);
        cent->nextState.lerp.eFlags |= 0x10;
        cent->nextState.lerp.u.actor.index.actorNum = c.actorNum;
        cent->nextState.eventSequence = 4;
        CG_SetPreviousEventSequenceValue(cent, 2);
        CG_ResetEntity(0, cent, false);
        for (int i = 0; i < CG_MAX_ACTOR_CORPSES; ++i) {
            EXPECT_EQ(0, std::memcmp(&before[i], &CG_GetLocalClientStatics(0)->actorCorpseInfo[i], sizeof(before[i])))
                << c.what << ", record " << i;
        }
        if (c.film) {
            EXPECT_EQ(CG_GetPreviousEventSequence(cent), 2) << "the film's corpse is left alone";
        }
    }
    demo.state = m_saved.state;
    demo.playback = nullptr;
    demo.playbackInited = 0;

    // A tree over other animations is replaced, with the instance built on it.
    Com_SafeClientDObjFree(kCorpse, 0);
    XAnimFreeTree(record.pAnimTree, Hunk_FreeXAnimClient);
    record.pAnimTree = XAnimCreateTree(m_otherAnims, Hunk_AllocXAnimClient);
    Frame(CG_ActorCorpse, corpse);
    ASSERT_TRUE(Com_GetClientDObj(kCorpse, 0));
    corpse->nextState.lerp.u.actor.index.actorNum = kActorNum;
    CG_ResetEntity(0, corpse, false);
    EXPECT_FALSE(Com_GetClientDObj(kCorpse, 0));
    ASSERT_TRUE(record.pAnimTree);
    EXPECT_EQ(XAnimGetAnims(record.pAnimTree), m_anims);
    XAnimFreeTree(record.pAnimTree, Hunk_FreeXAnimClient);
    record.pAnimTree = nullptr;
}

} // namespace
