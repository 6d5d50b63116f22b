// Players and corpses each frame: the stance sets the height the body is lit from, the body
// fades in over two seconds, corpse entities 18 .. 21 take their own corpse info, and a player
// seen through his own eyes is not drawn.
#include <gtest/gtest.h>

#include "gfx_d3d/r_scene.h"

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "bgame/bg_animscript.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_bmodel.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_players.h"
#include "support/bsp_writer.h"
#include "cgame/cg_player_weapon.h"
#include "bgame/bg_player_model.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_weapon_minigun.h"
#include "client/cl_skel.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "support/cg_harness.h"
#include "support/cg_scene_frame.h"
#include "support/phys_game_world.h"
#include "support/phys_geom_ids_reset.h"
#include "support/skel_memory_scope.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim_test_support.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"

namespace {

// An animation tree of a record's own, over a list of one blend node that plays nothing.
class OwnTree {
public:
    // The list is a zeroed byte buffer the size of one XAnim_s, viewed through a cast, with size
    // set to 1 before the tree is created from it.
    OwnTree()
    {
        m_list.assign(sizeof(XAnim_s), 0);
        XAnim_s *anims = reinterpret_cast<XAnim_s *>(m_list.data());
        anims->size = 1;
        m_tree = XAnimCreateTree(anims, XAnimTestTreeAlloc);
    }
    // The destructor body runs before the members are destroyed, so the bytes of m_list still
    // exist while the tree is freed.
    ~OwnTree() { XAnimFreeTree(m_tree, XAnimTestTreeFree); }
    // Copying is deleted because two objects holding the same m_tree would both free it.
    OwnTree(const OwnTree &) = delete;
    OwnTree &operator=(const OwnTree &) = delete;
    XAnimTree_s *Get() const { return m_tree; }

private:
    // Backing storage for the XAnim_s that m_tree was created from; it has to stay in place,
    // unresized, for as long as the tree lives.
    std::vector<uint8_t> m_list;
    XAnimTree_s *m_tree = nullptr;
};

// The height is added to the z of the pose origin, while x and y pass through unchanged. Bit 2 of
// eFlags selects the crouching height and bit 3 the prone one; with both set the prone height is
// expected, so 100 + 12 = 112.
TEST(CgPlayersTest, PlayersAreLitFromAHeightByStance)
{
    struct Case {
        const char *stance;
        int32_t eFlags;
        float height;
    } cases[] = {
        {"standing", 0, 32.0f},
        {"crouching", 1 << 2, 20.0f},
        {"prone", 1 << 3, 12.0f},
        {"prone wins over crouching", (1 << 2) | (1 << 3), 12.0f},
    };
    for (const Case &c : cases) {
        centity_t cent{};
        Vec3Set(cent.pose.origin, 10.0f, -4.0f, 100.0f);
        cent.nextState.lerp.eFlags = c.eFlags;
        vec3_t origin;
        CG_GetPlayerLightingOrigin(&cent, origin);
        EXPECT_EQ(origin[0], 10.0f) << c.stance;
        EXPECT_EQ(origin[1], -4.0f) << c.stance;
        EXPECT_EQ(origin[2], 100.0f + c.height) << c.stance;
    }
}

// The calls share one entity and depend on their order, because the first asking call stores its
// time in fadeInStartTime and later ones measure from it. From a start at 5000, time 6000 gives
// 1000 / 2000 = 0.5, and 8000 would give 1.5 but is held at 1.
TEST(CgPlayersTest, TheBodyFadesInOverTwoSecondsWhileAskedAndStartsAgainAfter)
{
    centity_t cent{};
    cent.nextState.lerp.eFlags2 = 1 << 21;
    EXPECT_EQ(CG_UpdatePlayerFade(&cent, 5000), 0.0f);
    EXPECT_EQ(CG_UpdatePlayerFade(&cent, 6000), 0.5f);
    EXPECT_EQ(CG_UpdatePlayerFade(&cent, 8000), 1.0f) << "three seconds stays full";
    cent.nextState.lerp.eFlags2 = 0;
    // Once nothing asks for the fade the stored start goes back to 0, which is why the next
    // request at 9000 starts from 0 again and reaches 500 / 2000 = 0.25 at 9500.
    EXPECT_EQ(CG_UpdatePlayerFade(&cent, 8100), 0.0f);
    EXPECT_EQ(cent.fadeInStartTime, 0);
    cent.flags = 1u << 8; // the entity's own fade asks too
    EXPECT_EQ(CG_UpdatePlayerFade(&cent, 9000), 0.0f);
    EXPECT_EQ(CG_UpdatePlayerFade(&cent, 9500), 0.25f);
}

// Fixture for tests that run entity code on a client with real DObjs. SetUp builds the harness,
// the DObj strings, the skeleton memory and the renderer frame in that order, and TearDown frees
// the objects first and then takes the rest apart.
class CgPlayersFrameTest : public ::testing::Test {
protected:
    CgHarness harness;
    InMemoryModel model{5, "cg_players_model"};
    // Entity numbers whose client DObjs TearDown frees. A test that creates an object without Body
    // has to add its number here itself.
    std::vector<int> entities;
    // True when this fixture set up the DObj strings, and so has to shut them down too.
    bool ownsStrings = false;
    // The two scopes are optionals so that SetUp can start them after harness.Init and TearDown
    // can end them before harness.Shutdown, instead of following the fixture's own construction
    // and destruction.
    std::optional<SkelMemoryScope> skelMemory;
    std::optional<RendererFrameScope> frame;

    void SetUp() override
    {
        harness.Init();
        // A nonzero g_empty means the strings are already set up; initialising them here as well
        // would leave TearDown shutting down something this fixture doesn't own.
        ownsStrings = !g_empty;
        if (ownsStrings)
            DObj_InitStrings();
        skelMemory.emplace();
        model.NameBones({"tag_origin", "j_head", "j_helmet", "tag_flash", "tag_player"});
        frame.emplace();
        CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
        // The tests read and write the player state through nextSnap, so it must point at a
        // snapshot slot before any of them runs. Client 0 is the local player unless a test
        // changes it.
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap->ps.clientNum = 0;
    }
    void TearDown() override
    {
        // The objects go first, while the model, its bone names and the DObj strings they were
        // built with still exist.
        for (int entnum : entities)
            Com_SafeClientDObjFree(entnum, 0);
        frame.reset();
        skelMemory.reset();
        if (ownsStrings)
            DObj_ShutdownStrings();
        harness.Shutdown();
        model.ReleaseNames();
    }
    // Prepares an entity at (64, 32, 8) with a DObj of the fixture's five-bone model. Entity
    // numbers past the client slots get client number 0. The creation is checked with EXPECT
    // because a gtest ASSERT returns void and can't be used in a function that returns a pointer.
    centity_t *Body(int entnum, int eType, int32_t eFlags)
    {
        centity_t *cent = CG_GetEntity(0, entnum);
        cent->nextState.number = entnum;
        cent->nextState.eType = eType;
        cent->nextState.clientNum = static_cast<uint8_t>(entnum < CG_MAX_CLIENTS ? entnum : 0);
        cent->nextState.lerp.eFlags = eFlags;
        Vec3Set(cent->pose.origin, 64.0f, 32.0f, 8.0f);
        DObjModel models[1] = {};
        models[0].model = model.Get();
        EXPECT_NE(Com_ClientDObjCreate(models, 1, nullptr, entnum, 0), nullptr);
        // Listed even if a test frees the object early; TearDown then simply calls the safe free
        // once more for that number.
        entities.push_back(entnum);
        return cent;
    }
    // One client frame of the handler, in the client's shared-game state.
    static std::vector<SceneDObjAdd> Frame(void (*handler)(int, centity_t *), centity_t *cent)
    {
        return CgScene_HandlerFrame(handler, cent, true);
    }
};

TEST_F(CgPlayersFrameTest, CorpseEntitiesDrawWithTheirOwnCorpseInfo)
{
    // The slot is the entity number less 18, so 21 gives 3; the neighbours 17 and 22 and the
    // client entity 0 give -1.
    const std::pair<int, int> slots[] = {{18, 0}, {19, 1}, {20, 2}, {21, 3}, {17, -1}, {22, -1}, {0, -1}};
    for (const auto &[entnum, slot] : slots)
        EXPECT_EQ(CG_GetCorpseIndex(entnum), slot) << entnum;

    // Corpse record 3 holds a body of its own, the record before it another: corpse entity 21 is
    // rebuilt from record 3 on its tree and drawn.
    InMemoryModel bodies[2] = {InMemoryModel{1, "cg_players_corpse_3"}, InMemoryModel{1, "cg_players_corpse_2"}};
    // Static storage lets the lambda below use the array without capturing it, and a lambda
    // without captures is what converts to a plain function pointer.
    static XModel *s_bodies[2];
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    OwnTree trees[2];
    for (int k = 0; k < 2; ++k) {
        bodies[k].NameBones({"tag_origin"});
        s_bodies[k] = bodies[k].Get();
        // Counts down from record 3, so k = 0 fills record 3 and k = 1 fills record 2. With a
        // different body in each, picking the neighbouring record would show up as the wrong
        // model.
        clientinfo_t &record = cgs->corpseinfo[3 - k];
        record.infoValid = 1;
        // Marks the record's object as out of date. Body gives entity 21 the fixture's own model,
        // so finding s_bodies[0] in the drawn object shows that it was rebuilt.
        record.dobjDirty = 1;
        std::strcpy(record.model, s_bodies[k]->name);
        record.pXAnimTree = trees[k].Get();
    }
    // Kept so that the client's own lookup can be put back at the end; the replacement finds just
    // the two bodies of this test by name.
    const auto registerModel = cgameGlob->bgs.registerModel;
    cgameGlob->bgs.registerModel = [](const char *name) -> XModel * {
        for (XModel *body : s_bodies) {
            if (!std::strcmp(name, body->name))
                return body;
        }
        return nullptr;
    };
    // Bit 18 is the dead flag and bit 3 the prone one. Without bit 18 the corpse isn't drawn, as
    // the last case shows with eFlags 0.
    constexpr int32_t kDeadProne = (1 << 18) | (1 << 3);
    std::vector<SceneDObjAdd> adds = Frame(CG_Corpse, Body(21, ET_PLAYER_CORPSE, kDeadProne));
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entnum, 21);
    ASSERT_EQ(adds[0].obj, Com_GetClientDObj(21, 0));
    EXPECT_EQ(DObjGetModel(adds[0].obj, 0), s_bodies[0]) << "the body of corpse record 3";
    EXPECT_EQ(DObjGetTree(adds[0].obj), trees[0].Get());
    EXPECT_EQ(adds[0].renderFlags, 0x400000u);
    // Body places the entity at z = 8, and 8 + 12 = 20.
    EXPECT_EQ(adds[0].lightingOrigin[2], 20.0f) << "a prone corpse is lit from 12 units up";

    // A corpse entity outside the corpse slots, or one no longer dead, is not drawn.
    EXPECT_TRUE(Frame(CG_Corpse, Body(22, ET_PLAYER_CORPSE, kDeadProne)).empty());
    EXPECT_TRUE(Frame(CG_Corpse, Body(18, ET_PLAYER_CORPSE, 0)).empty());

    // The object uses this test's bodies and trees, which end with the test body, before TearDown
    // runs. It therefore has to be freed here and not left to the fixture.
    Com_SafeClientDObjFree(21, 0);
    cgameGlob->bgs.registerModel = registerModel;
    for (int k = 0; k < 2; ++k) {
        // Clearing the record also drops its pointer to a tree that is about to be destroyed with
        // the local array.
        cgs->corpseinfo[3 - k] = clientinfo_t{};
        bodies[k].ReleaseNames();
    }
}

TEST_F(CgPlayersFrameTest, APlayerSeenThroughHisOwnEyesIsNotDrawnButOthersAre)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Three settings put the view in client 5's own eyes: the snapshot's client number, bit 1 of
    // otherFlags, and third person off. Switching the last one alone makes the same body draw
    // further down.
    cgameGlob->nextSnap->ps.clientNum = 5;
    cgameGlob->nextSnap->ps.otherFlags = 1 << 1;
    cgameGlob->renderingThirdPerson = 0;
    // Each client's record has a tree of its own: a drawn player's entity takes its client's.
    OwnTree trees[2];
    for (int k = 0; k < 2; ++k)
        cgameGlob->bgs.clientinfo[5 + k].pXAnimTree = trees[k].Get();
    centity_t *self = Body(5, ET_PLAYER, 0);
    centity_t *other = Body(6, ET_PLAYER, 1 << 2);
    // A second into its fade-in.
    cgameGlob->time = 5000;
    // Bit 8 of the entity's flags asks for the fade. With the start at 4000 and the time at 5000
    // the fade is 1000 / 2000 = 0.5, which reaches the scene as charredAmount.
    other->flags |= 1u << 8;
    other->fadeInStartTime = 4000;
    // Both players are handed to the scene between one clear and one read, so the single add
    // proves that client 5 was left out and not merely drawn in another frame.
    Scene_Clear();
    CG_Player(0, self);
    CG_Player(0, other);
    std::vector<SceneDObjAdd> adds = Scene_DObjAdds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entnum, 6);
    EXPECT_EQ(adds[0].obj, Com_GetClientDObj(6, 0));
    EXPECT_EQ(adds[0].renderFlags, 0x400004u);
    // The entity stands at z = 8, so 8 + 20 = 28.
    EXPECT_EQ(adds[0].lightingOrigin[2], 28.0f) << "crouching: 20 units up";
    EXPECT_EQ(adds[0].charredAmount, 0.5f) << "halfway through its fade";
    EXPECT_EQ(other->tree, trees[1].Get()) << "client 6's record";
    EXPECT_EQ(other->pose.eType, ET_PLAYER);
    EXPECT_EQ(other->pose.u.player.control, nullptr) << "no valid client info, no root control";

    // In third person the local player's body draws too; hidden and dead players do not.
    cgameGlob->renderingThirdPerson = 1;
    Scene_Clear();
    CG_Player(0, self);
    // Bit 5 hides a player and bit 18 marks him dead. Of the three players passed in here, just
    // client 5 should add an object.
    CG_Player(0, Body(7, ET_PLAYER, 1 << 5));
    CG_Player(0, Body(8, ET_PLAYER, 1 << 18));
    adds = Scene_DObjAdds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].entnum, 5);
    EXPECT_EQ(self->tree, trees[0].Get());
    // The trees are locals and are freed when the test body ends, so the client records and the
    // entities must let go of them before the fixture's TearDown runs.
    for (int k = 0; k < 2; ++k)
        cgameGlob->bgs.clientinfo[5 + k].pXAnimTree = nullptr;
    self->tree = other->tree = nullptr;
}

TEST_F(CgPlayersFrameTest, ACorpseTakesItsPlayersInfoOnceAndKeepsItsOwnTree)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    clientinfo_t &player = cgameGlob->bgs.clientinfo[3];
    player.infoValid = 1;
    player.clientNum = 3;
    std::strcpy(player.model, "body_a");
    std::strcpy(player.attachModelNames[0], "head_a");
    // Record 3 comes from the entity number, 21 - 18; the client number 3 picks the player to copy
    // from. The two agree here by choice of values, not by rule.
    clientinfo_t &corpse = cgs->corpseinfo[3];
    XAnimTree_s *tree = corpse.pXAnimTree;
    centity_t *cent = CG_GetEntity(0, 21);
    cent->nextState.number = 21;
    cent->nextState.clientNum = 3;

    // Not being created: another player's (or no) record takes the info without attachments.
    CG_ResetCorpseInfo(0, cent);
    EXPECT_STREQ(corpse.model, "body_a");
    EXPECT_STREQ(corpse.attachModelNames[0], "");
    EXPECT_EQ(corpse.pXAnimTree, tree);
    EXPECT_EQ(corpse.dobjDirty, 1);
    // The same client again: kept as it is.
    std::strcpy(player.model, "body_b");
    CG_ResetCorpseInfo(0, cent);
    EXPECT_STREQ(corpse.model, "body_a");
    // Being created: the player's record with its attachments, the corpse's tree kept.
    cent->nextState.lerp.eFlags = 1 << 4;
    CG_ResetCorpseInfo(0, cent);
    EXPECT_STREQ(corpse.model, "body_b");
    EXPECT_STREQ(corpse.attachModelNames[0], "head_a");
    EXPECT_EQ(corpse.pXAnimTree, tree);
    EXPECT_TRUE(cent->flags & CENT_FLAG_SPAWN_NOTIFIED);
    // A corpse entity outside 18 .. 21 or of a client number past 17 touches no record.
    const clientinfo_t before = corpse;
    cent->nextState.clientNum = 200;
    CG_ResetCorpseInfo(0, cent);
    EXPECT_EQ(std::memcmp(&before, &corpse, sizeof(corpse)), 0);
}

TEST_F(CgPlayersFrameTest, RigidBodiesFollowTheLivingBodyAndTheProneFeetOnlyWithTheirHull)
{
    // This test starts and stops physics itself, so it must not find it already running.
    ASSERT_FALSE(Phys_IsInited());
    Phys_Init();
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->bgs.clientinfo[6].infoValid = 1;
    cgameGlob->bgs.clientinfo[6].legs.yawAngle = 10.0f;
    // The dvar may or may not be registered when this test runs, so it is created when the lookup
    // finds nothing. Setting it explicitly afterwards makes the starting value the same either
    // way.
    const dvar_t *hull = Dvar_FindVar("cg_proneFeetCollisionHull");
    if (!hull)
        hull = Dvar_RegisterBool("cg_proneFeetCollisionHull", true, 0x80, "");
    Dvar_SetBool(hull, true);
    centity_t *cent = Body(6, ET_PLAYER, 1 << 3);
    // A reference into the pose, so each check below reads the handles as the latest update left
    // them. A handle of 0 means there is no rigid body.
    ClientEntityPosePlayer &player = cent->pose.u.player;
    CG_UpdatePlayerRigidBodies(0, cent);
    EXPECT_NE(player.bodyRigidBody, 0);
    ASSERT_NE(player.proneFeetRigidBody, 0) << "prone with the hull on";
    vec3_t feet, axis[3];
    // The pose stores the handle as an integer; it is widened through intptr_t before being turned
    // back into the physics object's pointer type.
    Phys_ObjGetTransform(reinterpret_cast<physObjId>(static_cast<intptr_t>(player.proneFeetRigidBody)), feet, axis);
    EXPECT_NEAR(feet[0], cent->pose.origin[0] - 40.0f, 1e-3f) << "40 units behind along the legs' yaw";
    EXPECT_NEAR(feet[1], cent->pose.origin[1], 1e-3f);

    Dvar_SetBool(hull, false);
    // The same prone entity is updated again with the dvar off: the feet that already exist must
    // be removed, not just left out of a new build.
    CG_UpdatePlayerRigidBodies(0, cent);
    EXPECT_NE(player.bodyRigidBody, 0);
    EXPECT_EQ(player.proneFeetRigidBody, 0) << "no feet without the hull, even prone";
    Dvar_SetBool(hull, true);

    // This assignment replaces the prone bit as well as setting the dead one, and the update then
    // drops both bodies.
    cent->nextState.lerp.eFlags = 1 << 18; // dead
    CG_UpdatePlayerRigidBodies(0, cent);
    EXPECT_EQ(player.bodyRigidBody, 0);
    EXPECT_EQ(player.proneFeetRigidBody, 0);
    // The release takes them too.
    cent->nextState.lerp.eFlags = 0;
    // Brings the body back first, so that the release below has something to take away.
    CG_UpdatePlayerRigidBodies(0, cent);
    EXPECT_NE(player.bodyRigidBody, 0);
    // Body fills in nextState.eType but not the type in the pose, so it is set by hand before the
    // release, which is given nothing but the entity.
    cent->pose.eType = ET_PLAYER;
    CG_ReleasePlayerRigidBodies(cent);
    EXPECT_EQ(player.bodyRigidBody, 0);
    // Physics is shut down after the bodies have been released, and the id counter then goes back
    // to 1 so that the ids used here don't carry over into later tests.
    Phys_Shutdown();
    GjkIdsTest_SetNext(1);
}

// Move type 26 is the slide. A due effect sets the next time from the current time and not from
// the time it was due: at 1006 the result is 1006 + 5 = 1011, although the effect was due at 1005.
TEST_F(CgPlayersFrameTest, ASlidingPlayerRaisesDustEveryFiveMillisecondsUntilHeStops)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[6];
    ci.moveType = 26;
    centity_t *cent = Body(6, ET_PLAYER, 0);
    cgameGlob->time = 1000;
    CG_Player(0, cent);
    EXPECT_EQ(cent->nextSlideEffectTime, 1005);
    cgameGlob->time = 1004;
    CG_Player(0, cent);
    EXPECT_EQ(cent->nextSlideEffectTime, 1005) << "not due yet";
    cgameGlob->time = 1006;
    CG_Player(0, cent);
    EXPECT_EQ(cent->nextSlideEffectTime, 1011);
    // Leaving the slide sets the time to 0, so the next slide raises dust on its first frame.
    ci.moveType = 0;
    CG_Player(0, cent);
    EXPECT_EQ(cent->nextSlideEffectTime, 0);
}

// At time 1000 a drop at 950 is 50 ms old and is kept, while one at 850 is 150 ms old and is
// cleared. The case at 900 sits on the limit: an age of exactly 100 ms is already forgotten. A
// drop time of 0 stands for no drop and stays 0.
TEST_F(CgPlayersFrameTest, AClipLetGoMoreThan100MillisecondsAgoIsForgotten)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cgameGlob->time = 1000;
    centity_t *cent = Body(6, ET_PLAYER, 0);
    DObj *obj = Com_GetClientDObj(6, 0);
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[6];
    const std::pair<int, int> cases[] = {{0, 0}, {900, 0}, {850, 0}, {950, 950}, {999, 999}};
    for (const auto &[dropTime, after] : cases) {
        ci.clipDropTime = dropTime;
        // No weapon, so no clip model: a recent drop waits for one.
        CG_DropPlayerClip(obj, &ci, 0, cent, Weapon{});
        EXPECT_EQ(ci.clipDropTime, after) << dropTime;
    }
}

// Velocity is the move from prevState to nextState divided by the time between the snapshots, then
// limited in length. 5 units in 50 ms make 100 units a second; 50 units would make 1000 and are
// cut to the 190 of g_speed. Equal snapshot times give zero, not a division by zero.
TEST_F(CgPlayersFrameTest, TheClipVelocityIsTheSnapshotsMotionAtMostPlayerSpeed)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    const dvar_t *speed = Dvar_FindVar("g_speed");
    if (!speed)
        speed = Dvar_RegisterInt("g_speed", 190, INT_MIN, INT_MAX, 0, "Player speed");
    // The dvar outlives this test, so its value is saved here and restored at the end.
    const int savedSpeed = Dvar_GetInt(speed);
    Dvar_SetInt(speed, 190);
    // SetUp points nextSnap at slot 0. The current snapshot needs another slot, or writing one
    // server time would overwrite the other.
    cgameGlob->snap = &cgameGlob->activeSnapshots[1];
    centity_t cent{};
    Vec3Set(cent.prevState.pos.trBase, 0.0f, 0.0f, 0.0f);
    struct Case {
        const char *what;
        int snapTime, nextTime;
        float moved; // along x between the snapshots
        float expected;
    } cases[] = {
        {"walking", 1000, 1050, 5.0f, 100.0f},
        {"faster than g_speed", 1000, 1050, 50.0f, 190.0f},
        {"both snapshots at one time", 1000, 1000, 50.0f, 0.0f},
        {"standing", 1000, 1050, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        cgameGlob->snap->serverTime = c.snapTime;
        cgameGlob->nextSnap->serverTime = c.nextTime;
        Vec3Set(cent.nextState.lerp.pos.trBase, c.moved, 0.0f, 0.0f);
        vec3_t velocity;
        CG_GetPlayerSnapshotVelocity(velocity, 0, &cent);
        EXPECT_FLOAT_EQ(velocity[0], c.expected) << c.what;
        EXPECT_EQ(velocity[1], 0.0f) << c.what;
    }
    Dvar_SetInt(speed, savedSpeed);
}

} // namespace

namespace {

// The box is turned about the model's own origin and then moved. A yaw of 90 takes (x, y) to (-y,
// x), so x spans -2 to 2 and y spans -10 to 30. A pitch of 90 points forward straight down: x from
// -10 to 30 becomes z from 10 to -30, and the old height 0 to 8 becomes x.
TEST(CgBModelBoundsTest, ATurnedBrushModelIsBoundedByItsTurnedCorners)
{
    const vec3_t mins = {-10.0f, -2.0f, 0.0f};
    const vec3_t maxs = {30.0f, 2.0f, 8.0f};
    struct Case {
        const char *what;
        vec3_t angles;
        vec3_t expectedMins, expectedMaxs; // about the origin
    } cases[] = {
        {"unturned", {0.0f, 0.0f, 0.0f}, {-10.0f, -2.0f, 0.0f}, {30.0f, 2.0f, 8.0f}},
        {"a quarter turn of yaw", {0.0f, 90.0f, 0.0f}, {-2.0f, -10.0f, 0.0f}, {2.0f, 30.0f, 8.0f}},
        {"a half turn of yaw", {0.0f, 180.0f, 0.0f}, {-30.0f, -2.0f, 0.0f}, {10.0f, 2.0f, 8.0f}},
        {"pitched down a quarter", {90.0f, 0.0f, 0.0f}, {0.0f, -2.0f, -30.0f}, {8.0f, 2.0f, 10.0f}},
    };
    // An origin away from zero tells a turn about the model's origin from one about the world's.
    const vec3_t origin = {100.0f, -50.0f, 16.0f};
    for (const Case &c : cases) {
        vec3_t outMins, outMaxs;
        CG_BModelWorldBounds(mins, maxs, origin, c.angles, outMins, outMaxs);
        for (int i = 0; i < 3; ++i) {
            // For the quarter turn of yaw, the lowest x is 100 - 2 = 98. The tolerance covers
            // rounding in the rotation.
            EXPECT_NEAR(outMins[i], origin[i] + c.expectedMins[i], 1e-4f) << c.what << " " << i;
            EXPECT_NEAR(outMaxs[i], origin[i] + c.expectedMaxs[i], 1e-4f) << c.what << " " << i;
        }
    }
}

} // namespace

namespace {

// The pose controller turns a held minigun's barrel to the player's spin: the barrel bone of a
// model on the player's pose takes the roll the minigun spin has reached.
TEST_F(CgPlayersFrameTest, AHeldMinigunsBarrelRollsWithThePlayersSpin)
{
    InMemoryModel gun{2, "cg_players_minigun"};
    gun.NameBones({"tag_origin", "j_barrel"});
    WeaponDef def{};
    def.fireType = 7; // minigun
    WeaponVariantDef variant{};
    variant.szInternalName = "cgp_minigun_mp";
    variant.weapDef = &def;
    // The variant is expected at the index equal to the count before it was registered. The
    // cleanup relies on that when it clears this one slot and sets the last index back to first -
    // 1.
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&variant);
    ASSERT_EQ(first, index);

    constexpr int kClient = 5;
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    cg_client_info_t &ci = cgameGlob->clientinfo[kClient];
    ci.infoValid = 1;
    // Entity numbers start at 0, so a zeroed field would name entity 0 as the vehicle.
    ci.attachedVehEntNum = ENTITYNUM_NONE;
    centity_t *cent = CG_GetEntity(0, kClient);
    cent->nextState.number = kClient;
    cent->nextState.clientNum = kClient;
    cent->nextState.weapon = BG_MakeWeapon(index);
    cent->pose = cpose_t{};
    cent->pose.eType = ET_PLAYER;
    clientControl_t control{};
    cent->pose.u.player.control = &control;
    DObjModel models[1] = {};
    models[0].model = gun.Get();
    DObj *obj = Com_ClientDObjCreate(models, 1, nullptr, kClient, 0);
    ASSERT_NE(obj, nullptr);
    // Listed straight after creation so that TearDown still frees the object if a later ASSERT
    // leaves the test early; the normal path frees it by hand and takes the number off again.
    entities.push_back(kClient);
    uint32_t partBits[DOBJ_PART_BITS_WORDS];
    // With all bits set, the pose is asked for every bone, the barrel included.
    for (uint32_t &word : partBits)
        word = 0xFFFFFFFFu;

    CgWeaponSpin *spin = CG_GetWeaponSpin(0, kClient);
    ASSERT_NE(spin, nullptr);
    for (float angle : {0.0f, 90.0f}) {
        // A new skeleton frame for each angle makes the pose be worked out again; otherwise the
        // second pass could be handed the matrices of the first.
        CL_StartSkelFrame(0);
        spin->barrelAngle = angle;
        const DObjAnimMat *mat = CG_DObjCalcPose(&cent->pose, obj, partBits);
        ASSERT_NE(mat, nullptr);
        // Roll is the third angle. The barrel is compared as mat[1] because j_barrel is the second
        // bone named in the model.
        const vec3_t roll = {0.0f, 0.0f, angle};
        float expected[4];
        AnglesToQuat(roll, expected);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(mat[1].quat[i], expected[i], 1e-4f) << "barrel at " << angle << ", " << i;
    }

    // The spin is kept by client outside this test's locals, so it is cleared along with the
    // client info.
    CG_ResetWeaponSpins(0);
    ci = cg_client_info_t{};
    // The object is freed before gun's names are released and before gun itself goes out of scope.
    Com_SafeClientDObjFree(kClient, 0);
    entities.pop_back();
    // The table holds a pointer to a local variant, so the slot is emptied and the last index
    // wound back before the test returns.
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
    gun.ReleaseNames();
}

// The held weapon in the sample room's east wall: a visible weapon is tested again only 100 to
// 199 ms later, a hidden one every frame, and a loose model that failed to load never.
TEST_F(CgPlayersFrameTest, AVisibleWeaponWaitsForItsRetestAHiddenOneIsTestedEveryFrame)
{
    InMemoryModel gun{1, "cg_players_vis_rifle"};
    gun.NameBones({"tag_origin"});
    gun.Get()->mins[0] = -5.0f;
    gun.Get()->maxs[0] = 15.0f; // 20 units along the hand
    XModel *worlds[2] = {gun.Get(), nullptr};
    WeaponDef def{};
    def.worldModel = worlds;
    WeaponVariantDef variant{};
    variant.szInternalName = "cgp_vis_rifle_mp";
    variant.weapDef = &def;
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&variant);
    ASSERT_EQ(first, index);

    InMemoryModel body{2, "cg_players_vis_body"};
    body.NameBones({"tag_origin", "tag_weapon_right"});
    constexpr int kClient = 7;
    centity_t *cent = CG_GetEntity(0, kClient);
    cent->nextState.number = kClient;
    cent->nextState.clientNum = kClient;
    cent->nextState.weapon = BG_MakeWeapon(index);
    DObjModel models[1] = {};
    models[0].model = body.Get();
    ASSERT_NE(Com_ClientDObjCreate(models, 1, nullptr, kClient, 0), nullptr);
    entities.push_back(kClient);
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // The eye behind the east wall: a weapon buried past 3 units hides.
    constexpr float wall = static_cast<float>(BSP_ROOM_HALF_SIZE);
    Vec3Set(cgameGlob->refdef.vieworg, wall + static_cast<float>(BSP_ROOM_WALL) + 8.0f, 40.0f, 64.0f);
    cg_client_info_t &ci = cgameGlob->clientinfo[kClient];
    // The bone ends up at wall - 15 + buried. The gun reaches 15 units ahead of it, so its front
    // end is at wall + buried: with 10 it stands 10 units inside the wall, past the 3 that still
    // show.
    const auto place = [&](float buried) {
        // The hand bone stands 5 units ahead of the weapon's back end.
        Vec3Set(cent->pose.origin, wall - 20.0f + buried + 5.0f, 40.0f, 64.0f);
        CL_StartSkelFrame(0); // the skeleton follows the moved pose
    };
    // Runs one visibility update at the given time and reports whether the weapon is now hidden.
    // The decision stays in ci between calls, so a frame that skips the test reports the earlier
    // result.
    const auto frame = [&](int time) {
        cgameGlob->time = time;
        CG_UpdateWeaponVisibility(0, cent);
        return ci.weaponHiddenByGeometry != 0;
    };
    place(0.0f);
    EXPECT_FALSE(frame(1000));
    // The first test ran at 1000, so the wait of 100 to 199 ms puts the next one between 1100 and
    // 1199.
    EXPECT_GE(ci.nextWeaponVisibilityCheck, 1100);
    EXPECT_LT(ci.nextWeaponVisibilityCheck, 1200);
    place(10.0f);
    EXPECT_FALSE(frame(1050)) << "not yet tested again";
    // Runs at exactly the stored time, which shows that the retest is due on that millisecond and
    // not one later.
    EXPECT_TRUE(frame(ci.nextWeaponVisibilityCheck)) << "the retest finds it buried";
    EXPECT_EQ(ci.newModels, 1);
    // newModels is raised when the visibility changes. It is cleared by hand so that the next
    // check sees the change back to visible and not the mark left by the first.
    ci.newModels = 0;
    place(0.0f);
    EXPECT_FALSE(frame(cgameGlob->time + 1)) << "a hidden weapon is tested every frame";
    EXPECT_EQ(ci.newModels, 1);

    // A loose model that failed to load is not tested: buried, it stays shown.
    const dvar_t *useFastFile = Dvar_FindVar("useFastFile");
    // The bad flag matters here for models loaded as loose files, so the test requires useFastFile
    // to exist and be off.
    ASSERT_TRUE(useFastFile && !Dvar_GetBool(useFastFile));
    gun.Get()->bad = 1;
    place(10.0f);
    // Zero makes the test due at once, so a weapon that stays shown isn't merely waiting for its
    // next check.
    ci.nextWeaponVisibilityCheck = 0;
    EXPECT_FALSE(frame(5000));
    gun.Get()->bad = 0;
    ci.nextWeaponVisibilityCheck = 0;
    // Same place and a due test, but with the flag cleared: now it hides, so the flag alone kept
    // it shown before.
    EXPECT_TRUE(frame(5001));

    // The body's build takes the decisions: the held weapon hidden by the torso animation or in
    // the wall, the offhand drawn.
    cent->flags |= CENT_FLAG_NEXT_VALID;
    // bgs is a global pointer to the current shared-game state. The build is called directly here,
    // so the pointer is aimed at this client's state and put back afterwards.
    bgs_t *const savedBgs = bgs;
    bgs = &cgameGlob->bgs;
    clientinfo_t &built = cgameGlob->bgs.clientinfo[kClient];
    // Either reason is enough to hide the held weapon, and the offhand follows its own flag: the
    // second case hides the one and draws the other at the same time.
    struct Case {
        uint8_t byAnim, byGeometry, offhand;
        bool hidden;
    } cases[] = {{0, 1, 0, true}, {1, 0, 1, true}, {0, 0, 1, false}, {0, 0, 0, false}};
    for (const Case &c : cases) {
        ci.weaponHiddenByAnim = c.byAnim;
        ci.weaponHiddenByGeometry = c.byGeometry;
        ci.offhandShown = c.offhand;
        CG_UpdatePlayerDObj(0, cent);
        EXPECT_EQ(built.usePartBits, c.hidden) << int(c.byAnim) << int(c.byGeometry);
        EXPECT_EQ(built.secondWeaponShown, c.offhand != 0);
    }
    bgs = savedBgs;
    cent->flags &= ~CENT_FLAG_NEXT_VALID;
    // The record stays in the client's state after this test, so the marks of the last build are
    // cleared.
    built.usePartBits = false;
    built.secondWeaponShown = false;

    ci = cg_client_info_t{};
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
    gun.ReleaseNames();
    body.ReleaseNames();
}

// A rocket launcher taken while the entity carries its clip keeps the clip attached; a clip
// change a note track left pending rebuilds the body once and is forgotten.
TEST_F(CgPlayersFrameTest, ARocketLaunchersClipStaysAttachedAndPendingClipChangesRebuildTheBody)
{
    WeaponDef launcherDef{};
    // Weapon class 6 is the rocket launcher for the clip rule below.
    launcherDef.weaponClass = 6;
    WeaponVariantDef launcher{};
    launcher.szInternalName = "cgp_launcher_mp";
    launcher.weapDef = &launcherDef;
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&launcher);
    ASSERT_EQ(first, index);
    constexpr int kClient = 9;
    clientinfo_t &ci = CG_GetLocalClientGlobals(0)->bgs.clientinfo[kClient];
    // The weapon change is given the record and not the entity, yet its result depends on entity
    // 9's flags, so the record must carry its client number.
    ci.clientNum = kClient;
    centity_t *cent = CG_GetEntity(0, kClient);
    CG_PlayerWeaponChanged(0, &ci, BG_MakeWeapon(index));
    EXPECT_FALSE(ci.clipAttached) << "the entity carries no clip";
    // Bit 10 of eFlags2 says that the entity carries the clip. The three calls show that both
    // conditions are needed: launcher without the bit, bit without the launcher, then both.
    cent->nextState.lerp.eFlags2 = 1 << 10;
    CG_PlayerWeaponChanged(0, &ci, Weapon{0});
    EXPECT_FALSE(ci.clipAttached) << "no launcher";
    CG_PlayerWeaponChanged(0, &ci, BG_MakeWeapon(index));
    EXPECT_TRUE(ci.clipAttached);

    ci.dobjDirty = 0;
    ci.clipDropTime = 1234;
    // clipAttached is still true from the launcher above. The call clears it together with the
    // drop time and marks the body for a rebuild.
    CG_ApplyPendingModelChanges(0, kClient);
    EXPECT_EQ(ci.dobjDirty, 1);
    EXPECT_FALSE(ci.clipAttached);
    EXPECT_EQ(ci.clipDropTime, 0);
    ci.dobjDirty = 0;
    ci.clipDropTime = 55;
    // Now clipAttached is false and the drop time is 55. Nothing changes, so a drop time by itself
    // doesn't count as a pending change.
    CG_ApplyPendingModelChanges(0, kClient);
    EXPECT_EQ(ci.dobjDirty, 0) << "nothing pending: nothing changes";
    EXPECT_EQ(ci.clipDropTime, 55);
    CG_ApplyPendingModelChanges(0, 18); // no client slot: ignored

    ci = clientinfo_t{};
    cent->nextState.lerp.eFlags2 = 0;
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

// The body's weapon pieces follow its model list: the held weapon's model in the hand slot, the
// stowed weapon's in the stowed slot; each build starts the list again.
TEST_F(CgPlayersFrameTest, TheBodyRecordsItsHeldAndStowedWeaponPieces)
{
    InMemoryModel gun{1, "cg_players_rifle"};
    gun.NameBones({"tag_origin"});
    XModel *worlds[2] = {gun.Get(), nullptr};
    WeaponDef def{};
    def.worldModel = worlds;
    WeaponVariantDef variant{};
    variant.szInternalName = "cgp_rifle_mp";
    variant.weapDef = &def;
    const int first = BG_GetNumWeapons();
    const int index = BG_RegisterWeaponVariantDef(&variant);
    ASSERT_EQ(first, index);
    const Weapon rifle = BG_MakeWeapon(index);

    constexpr int kClient = 4;
    bgs_t &state = CG_GetLocalClientGlobals(0)->bgs;
    clientinfo_t &ci = state.clientinfo[kClient];
    ci.weapon = rifle;
    entity_state_t es{};
    es.number = kClient;
    riotshield_model_t shield{0, 0, -1};
    int stowedIndex = -1;
    DObjModel models[BG_MAX_PLAYER_MODELS] = {};
    // Place 0 is the body, so the held weapon goes to place 1 and the stowed pieces follow from
    // place 2.
    models[0].model = model.Get();
    // The shared game builds inside the frame, with the client's state current; its models come
    // by name, here the rifle's from memory.
    static XModel *s_gun;
    s_gun = gun.Get();
    // The build runs against a copy, so the replaced model lookup never reaches the client's own
    // state. The global pointer is set for just these two calls.
    bgs_t building = state;
    building.registerModel = [](const char *) { return s_gun; };
    bgs = &building;
    const int held = state.addHeldWeaponModel(models, 1, &ci, 0);
    // Starts from the count the held weapon returned. Both calls append to the same array, and
    // their order decides the bits in the masks below.
    const int count = state.addWeaponModels(models, held, &es, &shield, rifle, &stowedIndex);
    bgs = nullptr;
    ASSERT_EQ(held, 2);
    ASSERT_GE(count, 3);
    const WeaponDobjInfo *pieces = CG_GetBodyWeaponPieces(kClient);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(pieces->numModelMasks, 2);
    EXPECT_EQ(pieces->modelMasks[0].slot, WEAPON_SLOT_HAND);
    EXPECT_EQ(pieces->modelMasks[0].modelMask, 1u << 1);
    EXPECT_EQ(pieces->modelMasks[0].def, &def);
    EXPECT_EQ(pieces->modelMasks[1].slot, WEAPON_SLOT_STOWED);
    // Covers every model added after the first two. With a count of 3 this is (8 - 1) & ~3 = 4,
    // which is bit 2 alone.
    EXPECT_EQ(pieces->modelMasks[1].modelMask, ((1u << count) - 1) & ~3u);

    // Drawn, the weapon in hand glows with the player's heat and the stowed one shows none.
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(0);
    // Another client is made the local player so that client 4 is drawn as someone else; it goes
    // back to 0 once the overrides have been read.
    cgameGlob->nextSnap->ps.clientNum = 9;
    centity_t *body = Body(kClient, ET_PLAYER, 0);
    // The heat is a byte, and its full value 255 is expected as 1.0 in the override.
    body->nextState.lerp.u.player.weaponHeat = 255;
    Scene_Clear();
    CG_Player(0, body);
    const std::vector<SceneDObjAdd> adds = Scene_DObjAddsOf(kClient);
    ASSERT_EQ(adds.size(), 1u);
    // Starting from -1 tells a missing override from one whose heat is 0, which is the value
    // expected for the stowed weapon.
    float heldHeat = -1.0f;
    float stowedHeat = -1.0f;
    // The overrides form a list linked by index, starting at the head kept in the scene add; a
    // negative index ends it.
    for (int at = adds[0].overrideHead; at >= 0;) {
        const GfxTextureOverride *record = R_GetTextureOverride(at);
        if (record->modelMask == pieces->modelMasks[0].modelMask)
            heldHeat = record->value[0];
        if (record->modelMask == pieces->modelMasks[1].modelMask)
            stowedHeat = record->value[0];
        at = record->next;
    }
    EXPECT_FLOAT_EQ(1.0f, heldHeat);
    EXPECT_EQ(0.0f, stowedHeat);
    cgameGlob->nextSnap->ps.clientNum = 0;

    // No weapon in the hand: the next build lists nothing.
    ci.weapon = Weapon{0};
    // The count passed in comes back unchanged when nothing is added, and the pieces recorded by
    // the previous build are gone.
    EXPECT_EQ(state.addHeldWeaponModel(models, 1, &ci, 0), 1);
    EXPECT_EQ(CG_GetBodyWeaponPieces(kClient)->numModelMasks, 0);
    EXPECT_EQ(CG_GetBodyWeaponPieces(22), nullptr);
    // The tag names are the shared game's constant strings: the list holds no reference of its own.
    ci = clientinfo_t{};
    bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
    gun.ReleaseNames();
}

// Bits 20 to 26 of the options move down to bits 13 to 19, and the low seven bits of the
// camouflage fill the bottom. With 1 << 20 and 5 the result is 0x2000 | 5; a camouflage of 0xFF is
// cut to 0x7F.
TEST(CgPlayersTest, AStowedWeaponsOptionsKeepTheOwnersHighBitsAndTakeItsCamouflage)
{
    struct Case {
        uint32_t options;
        uint8_t camo;
        uint32_t packed;
    } cases[] = {
        {0u, 0, 0u},
        {0u, 0xFF, 0x7Fu},
        {1u << 20, 5, (1u << 13) | 5u},
        {0x7Fu << 20, 0, 0x7Fu << 13},
        // Above 20 bits nothing is kept; the low 20 bits of the owner's word are dropped.
        {0xFFFFFFFFu, 0, 0xFE000u},
        {0x000FFFFFu, 1, 1u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CG_PackRenderOptions(c.options, c.camo), c.packed) << std::hex << c.options << " " << int(c.camo);
}

} // namespace

namespace {

// A player list of "main" over "torso" and "legs", each over one animation.
class CgPlayerResetTest : public XAnimTest {
protected:
    void SetUp() override
    {
        // The base class is set up first, since the animations are loaded right after it.
        XAnimTest::SetUp();
        Load("reset_stand", XAnimFileWriter().Frames(11).Looping(true));
        Load("reset_run", XAnimFileWriter().Frames(11).Looping(true));
        m_anims = XAnimCreateAnimList("multiplayer", 5, Hunk_AllocXAnimPrecache);
        // Each blend names its first child and the number of children: main takes nodes 1 and 2,
        // torso takes node 3, and legs takes node 4. That makes five nodes, the size the list is
        // created with.
        XAnimBlend(m_anims, 0, "main", 1, 2, 0);
        XAnimBlend(m_anims, 1, "torso", 3, 1, 0);
        XAnimBlend(m_anims, 2, "legs", 4, 1, 0);
        XAnimCreate(m_anims, 3, "reset_stand");
        XAnimCreate(m_anims, 4, "reset_run");
        XAnimProcessListFlags(m_anims);
        m_data.animList = m_anims;
        // These indices must match the nodes built above, because the reset code finds the root,
        // torso and legs through them.
        m_data.rootAnimIndex = 0;
        m_data.torsoAnimIndex = 1;
        m_data.legsAnimIndex = 2;
        m_model.NameBones({"tag_origin"});
        m_tree = XAnimCreateTree(m_anims, XAnimTestTreeAlloc);
        DObjModel models[1] = {};
        models[0].model = m_model.Get();
        m_obj = Com_ClientDObjCreate(models, 1, m_tree, kEntity, 0);
        m_glob = std::make_unique<CgameGlobals>();
        m_glob->bgs.animData = &m_data;
    }
    void TearDown() override
    {
        // The object was created on the tree, so it is freed before the tree is.
        Com_SafeClientDObjFree(kEntity, 0);
        XAnimFreeTree(m_tree, XAnimTestTreeFree);
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // A node without an info record in the tree isn't playing, and it is reported as weight 0.
    float Goal(unsigned int anim) const
    {
        const unsigned int info = XAnimFindInfo(m_tree, anim);
        return info ? XAnimGetInfo(info)->state.goalWeight : 0.0f;
    }

    // Used both as the entity number and as the client number, so the DObj, the entity and the
    // client record all belong together.
    static constexpr int kEntity = 2;
    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    XAnimTree_s *m_tree = nullptr;
    DObj *m_obj = nullptr;
    anim_data_t m_data{};
    std::unique_ptr<CgameGlobals> m_glob;
};

TEST_F(CgPlayerResetTest, AResetLivingBodyStartsFromTheTorsoNodeAndItsOwnAngles)
{
    ASSERT_NE(m_obj, nullptr);
    CgameGlobals *cgameGlob = m_glob.get();
    clientinfo_t &ci = cgameGlob->bgs.clientinfo[kEntity];
    ci.pXAnimTree = m_tree;
    auto body = std::make_unique<centity_t>();
    centity_t *cent = body.get();
    cent->nextState.number = kEntity;
    cent->nextState.clientNum = kEntity;
    // Each run starts from the opposite of what a living reset should leave: legs at full weight,
    // torso at 0 and all body angles zero. Any value the reset skips therefore stays visible.
    const auto reset = [&](int32_t eFlags) {
        cent->nextState.lerp.eFlags = eFlags;
        XAnimSetGoalWeightFull(m_obj, m_data.legsAnimIndex, 1.0f, 0.0f, 1.0f, 0, 0, false, kEntity);
        XAnimSetGoalWeightFull(m_obj, m_data.torsoAnimIndex, 0.0f, 0.0f, 1.0f, 0, 0, false, kEntity);
        ci.legs.yawAngle = ci.torso.yawAngle = ci.torso.pitchAngle = 0.0f;
        Vec3Set(ci.playerAngles, 10.0f, 90.0f, 0.0f);
        ci.clipDropTime = 500;
        ci.clipAttached = true;
        // The clip state is checked inside the helper because it is cleared for living and dead
        // bodies alike, unlike the animation weights and the angles.
        EXPECT_FALSE(CG_ResetPlayerEntity(0, cgameGlob, cent, true));
        EXPECT_EQ(ci.clipDropTime, 0);
        EXPECT_FALSE(ci.clipAttached);
    };
    reset(0);
    EXPECT_EQ(Goal(m_data.rootAnimIndex), 1.0f) << "raised again as the torso's parent";
    EXPECT_EQ(Goal(m_data.torsoAnimIndex), 1.0f);
    EXPECT_EQ(Goal(m_data.legsAnimIndex), 0.0f);
    // playerAngles holds a pitch of 10 and a yaw of 90. The yaw goes to both legs and torso, the
    // pitch to the torso.
    EXPECT_EQ(ci.legs.yawAngle, 90.0f);
    EXPECT_EQ(ci.torso.yawAngle, 90.0f);
    EXPECT_EQ(ci.torso.pitchAngle, 10.0f);
    // A dead body keeps its animation and its lerp records.
    reset(1 << 18);
    EXPECT_EQ(Goal(m_data.legsAnimIndex), 1.0f);
    EXPECT_EQ(Goal(m_data.torsoAnimIndex), 0.0f);
    EXPECT_EQ(ci.legs.yawAngle, 0.0f);
}

} // namespace
