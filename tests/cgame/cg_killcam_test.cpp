// The kill camera in the room map: which entity it follows from the snapshots and how, the
// easing after a change, the target's aim point, the look axes, the explosive camera's stop and
// the turret camera; the missile camera's speed shake and its hold after the missile is gone.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_killcam.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_missile_camera.h"
#include "cgame/cg_trace.h"
#include "cgame/cg_view.h"
#include "bgame/bg_trajectory.h"
#include "clientscript/scr_opcodes.h"
#include "qcommon/dvar.h"
#include "support/bsp_writer.h"
#include "support/cg_harness.h"
#include "support/cg_snapshot_feed.h"
#include "support/game_script_tree.h"
#include "support/scr_gscobj_writer.h"
#include "support/engine_test_env.h"
#include "support/xanim_writer.h"
#include "support/xmodel_in_memory.h"
#include "xanim/xanim_test_support.h"
#include "universal/com_vector.h"
#include "vehicle/vehicle_def.h"

namespace {

// The entity number that stands for no entity in killCamEntity, killCamTargetEntity,
// viewlocked_entNum and groundEntityNum. Number 0 names a real entity, so a field left at 0 would
// not mean "nothing".
constexpr int kNone = 1023;
// The number of the entity the camera aims at. It differs from the followed entities' numbers
// (300, 400, 500), so one test can place both.
constexpr int kTarget = 5;

// Calls the kill camera's functions directly, without running client frames. A test places
// entities and player state in the next snapshot, lets Update choose what is followed, and may
// then call CG_UpdateKillCamTracking for the positions, CG_CalcKillCamView for the view and
// CG_UpdateKillCamLerp for the easing. Each step reads what the one before it left in cg.
class CgKillCamTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The client records must be allocated before cg can be fetched, and the room map is
        // loaded before the entity collision world is cleared for it.
        EngineEnv_InitCore();
        CG_AllocLocalClientRecords();
        m_scope.emplace();
        m_scope->LoadMap(BspMapBuilder::Room().Write());
        CG_ClearEntityCollWorld(0);
        CG_SetCollTreeLocalClient(0);
        cg = CG_GetLocalClientGlobals(0);
        // The two snapshots use different slots, so what a test writes through Ps() or Place
        // changes the next one and leaves the current one alone.
        cg->snap = &cg->activeSnapshots[1];
        cg->nextSnap = &cg->activeSnapshots[0];
        // time, oldTime and frametime agree with each other (10000 - 9950 = 50). A test that moves
        // one of them has to move the others too, since the easing and the velocity depend on the
        // frame's length.
        cg->time = 10000;
        cg->oldTime = 9950;
        cg->frametime = 50;
        Ps().killCamEntity = kNone;
        Ps().killCamTargetEntity = kNone;
        cg->predictedPlayerState.clientNum = 0;
        // Remembers where the test's own weapons begin, so that TearDown removes those and keeps
        // the ones registered earlier.
        m_firstWeapon = BG_GetNumWeapons();
    }
    void TearDown() override
    {
        // The global table points into m_variants, which dies with the fixture, so each entry the
        // test added is cleared and the last index is moved back. With 3 weapons before the test
        // and 2 added, entries 3 and 4 become null and the last index is 2 again.
        for (int index = m_firstWeapon; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_firstWeapon - 1;
        // Undoes SetUp in reverse: the client records go before the map they were used with.
        CG_FreeLocalClientRecords();
        m_scope.reset();
    }
    // The player state as the server sent it in the next snapshot. The kill camera takes its
    // entity, target and deltaTime from here, not from predictedPlayerState.
    player_state_t &Ps() { return cg->nextSnap->ps; }
    // An entity of the next snapshot.
    centity_t *Place(int num, int eType, float x = 0.0f, float y = 0.0f, float z = 64.0f)
    {
        // Writes into the live client entity and returns it. Fields not set here, such as the
        // weapon, the turret flags or the pose angles, keep their earlier values when a number is
        // placed again.
        centity_t *cent = CG_GetEntity(0, num);
        cent->nextState.number = num;
        cent->nextState.eType = static_cast<int16_t>(eType);
        // No ground entity means the entity is in the air; a missile then counts as KC_ENT_MOVING
        // until a test gives it a ground entity.
        cent->nextState.groundEntityNum = kNone;
        // The type is held twice and both copies matter: the snapshot's state decides how an
        // entity is followed, while the tracking of the target checks the type in the pose.
        cent->pose.eType = static_cast<uint8_t>(eType);
        // This flag marks the entity as present in the next snapshot. Clearing it is how the tests
        // make an entity leave.
        cent->flags |= CENT_FLAG_NEXT_VALID;
        Vec3Set(cent->pose.origin, x, y, z);
        return cent;
    }
    // Copies the definition into the fixture, because the registry keeps the address of the
    // variant and the variant that of the definition; the caller's local may go away at once. A
    // test can add at most kWeapons definitions, one for each name.
    Weapon AddWeapon(const WeaponDef &def)
    {
        m_defs[m_weaponCount] = def;
        m_variants[m_weaponCount].szInternalName = kWeaponNames[m_weaponCount];
        m_variants[m_weaponCount].weapDef = &m_defs[m_weaponCount];
        const int index = BG_RegisterWeaponVariantDef(&m_variants[m_weaponCount]);
        ++m_weaponCount;
        return BG_MakeWeapon(index);
    }
    // One snapshot's kill-camera update, following entity e.
    void Update(int e, int deltaTime = 2000)
    {
        // Both fields are set before the call because the update reads them from the next
        // snapshot. A deltaTime other than 0 means a kill camera is running, and 0 ends it,
        // whatever entity is named.
        Ps().deltaTime = deltaTime;
        Ps().killCamEntity = e;
        CG_UpdateKillCamState(0);
    }

    static constexpr int kWeapons = 10;
    static constexpr const char *kWeaponNames[kWeapons] = {"kc_a_mp", "kc_b_mp", "kc_c_mp", "kc_d_mp", "kc_e_mp",
                                                        "kc_f_mp", "kc_g_mp", "kc_h_mp", "kc_i_mp", "kc_j_mp"};
    std::optional<BspLoadScope> m_scope;
    CgameGlobals *cg = nullptr;
    int m_firstWeapon = 0;
    int m_weaponCount = 0;
    // The storage behind the entries that AddWeapon puts in the global table; it has to stay at
    // the same address until TearDown has cleared them.
    WeaponVariantDef m_variants[kWeapons]{};
    WeaponDef m_defs[kWeapons]{};
};

TEST_F(CgKillCamTest, TheKillCamStartsAndEndsWithTheSnapshotsDeltaTime)
{
    // The snapshot's weaponIdleTime carries the kill camera's start time, which is why 4321 comes
    // back in killCamStartTime below.
    Ps().weaponIdleTime = 4321;
    // The smoke of grenades is played again as the kill camera starts and as it ends.
    EnginePrintCapture prints;
    Update(kNone);
    EXPECT_EQ(cg->inKillCam, 1);
    EXPECT_EQ(Ps().weapAnimLeft, 88);
    EXPECT_EQ(cg->killCamStartTime, 4321);
    EXPECT_EQ(prints.Count("Playing smoke grenades at time"), 1);
    EXPECT_FALSE(CG_IsKillCamActive(0)); // nothing followed yet
    // A second snapshot with deltaTime still non-zero is no new start, so the smoke is not played
    // again and the count stays at 1.
    Update(kNone);
    EXPECT_EQ(prints.Count("Playing smoke grenades at time"), 1);
    // With deltaTime 0 the running kill camera ends: inKillCam drops, wasInKillCam records that
    // there was one, and the smoke is played for the second time.
    Update(kNone, 0);
    EXPECT_EQ(cg->inKillCam, 0);
    EXPECT_EQ(cg->wasInKillCam, 1);
    EXPECT_EQ(prints.Count("Playing smoke grenades at time"), 2);
}

// The arguments of one client field callback that the test checks.
struct HeardField {
    int entityNum;
    int newValue;
    int flags;
};
// Held outside the fixture because the callback is a plain function with no object to store into.
// It keeps its content between tests, so a test clears it before counting.
std::vector<HeardField> s_heardFields;
void HearField(int entityNum, int, int newValue, int, int flags, const char *)
{
    s_heardFields.push_back({entityNum, newValue, flags});
}

TEST_F(CgKillCamTest, TheEndAnnouncesTheEntitiesClientFieldsAgainAsOnAReset)
{
    // The client field functions work on the state behind the global bgs, so it is pointed at this
    // client's copy first and set back to null at the end.
    bgs = &cg->bgs;
    BG_InitClientFields();
    BG_RegisterClientField(CLIENT_FIELD_SET_SCRIPTMOVER, "kc_door", 1, 3, CLIENT_FIELD_TYPE_INT, 0, false, false);
    BG_FinalizeClientFields();
    // Fields are registered, then finalized, and only then given their callback and looked up.
    BG_SetClientFieldCodeCallback(CLIENT_FIELD_SET_SCRIPTMOVER, "kc_door", HearField, false);
    const ClientField *door = BG_FindClientField(CLIENT_FIELD_SET_SCRIPTMOVER, "kc_door", true);
    ASSERT_NE(door, nullptr);
    centity_t *mover = Place(200, ET_SCRIPTMOVER);
    centity_t *item = Place(201, ET_ITEM);
    BG_SetClientFieldInt(door, &mover->nextState.lerp, 5);
    // The replay left the same value in the current motion: a reset announces it all the same.
    mover->prevState = mover->nextState.lerp;
    cg->nextSnap->numEntities = 2;
    // The snapshot holds its own copies of the entity states, so they are made after the field was
    // set to 5; an earlier copy would lack the value.
    cg->nextSnap->entities[0] = mover->nextState;
    cg->nextSnap->entities[1] = item->nextState;

    s_heardFields.clear();
    Update(kNone);
    EXPECT_TRUE(s_heardFields.empty()) << "nothing at the start";
    Update(kNone, 0);
    // One call and not two: the item shares the snapshot but has no fields of the script mover
    // set.
    ASSERT_EQ(s_heardFields.size(), 1u) << "the mover's field, once; the item has no client fields";
    EXPECT_EQ(s_heardFields[0].entityNum, 200);
    EXPECT_EQ(s_heardFields[0].newValue, 5);
    // The initial-snapshot flag tells the callback that this is a repeated full announcement and
    // not a change from one value to another.
    EXPECT_TRUE(s_heardFields[0].flags & CLIENT_FIELD_CHANGE_INITIAL_SNAP);
    EXPECT_EQ(bgs->clientFields.queueCount, 0) << "handled before killcam_end";
    // The field data is part of bgs, so the shutdown comes before the pointer is cleared.
    BG_ShutdownClientFields();
    bgs = nullptr;
}

// A player corpse whose legs play one of two death animations, the second looping.
class CgKillCamCorpseTest : public XAnimTest {
protected:
    // Ties three things together that the end of a kill camera needs: a corpse entity in the next
    // snapshot, its corpseinfo entry, and an animation tree whose times can be read back.
    void SetUp() override
    {
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        cg = CG_GetLocalClientGlobals(0);
        cg->snap = &cg->activeSnapshots[1];
        cg->nextSnap = &cg->activeSnapshots[0];
        cg->nextSnap->ps.killCamEntity = kNone;
        Load("kc_death", XAnimFileWriter().Frames(4));
        Load("kc_death_loop", XAnimFileWriter().Frames(4).Looping());
        // The list puts a root at index 0, so "kc_death" is animation 1 and "kc_death_loop" is
        // animation 2; the tests pass these numbers.
        m_anims = FlatList({"kc_death", "kc_death_loop"});
        m_model.NameBones({"root", "b1"});
        m_obj = Object(m_model.Get(), m_anims, 18);
        // The root and both animations get full weight with a goal time of 0, so they count at
        // once without any frame being run.
        XAnimSetGoalWeightNoParents(m_obj, 0, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        XAnimSetGoalWeightNoParents(m_obj, 1, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        XAnimSetGoalWeightNoParents(m_obj, 2, 1.0f, 0.0f, 1.0f, 0, 0, false, -1);
        clientinfo_t &ci = CG_GetLocalClientStatics(0)->corpseinfo[0];
        ci.infoValid = 1;
        // The entry only borrows the tree of m_obj. Entity 18 and corpseinfo[0] belong together
        // here, so changing one number means changing the other.
        ci.pXAnimTree = m_obj->tree;
        centity_t *corpse = CG_GetEntity(0, 18);
        corpse->nextState.number = 18;
        corpse->nextState.eType = ET_PLAYER_CORPSE;
        corpse->flags |= CENT_FLAG_NEXT_VALID;
        cg->nextSnap->numEntities = 1;
        // Copied last, when number and type are set, since the snapshot's list does not follow
        // later changes to the entity.
        cg->nextSnap->entities[0] = corpse->nextState;
    }
    void TearDown() override
    {
        // The borrowed tree is taken out of the entry before the records are freed and before the
        // base class tears down its own objects.
        CG_GetLocalClientStatics(0)->corpseinfo[0].pXAnimTree = nullptr;
        CG_FreeLocalClientRecords();
        m_model.ReleaseNames();
        XAnimTest::TearDown();
    }
    // The legs' time after a kill camera that starts and ends with the legs on anim.
    float LegsTimeAfterTheKillCam(int anim)
    {
        // Bit 0x400 sits beside the animation's index and is not part of it: 1 | 0x400 is 1025 and
        // still means animation 1, whose time is read below without the bit.
        CG_GetLocalClientStatics(0)->corpseinfo[0].legs.animationNumber = anim | 0x400;
        cg->nextSnap->ps.deltaTime = 2000;
        CG_UpdateKillCamState(0);
        // The second update, with deltaTime 0, is the end of the kill camera, and that is where
        // the legs' time is set.
        cg->nextSnap->ps.deltaTime = 0;
        CG_UpdateKillCamState(0);
        return XAnimGetTime(m_obj->tree, static_cast<unsigned int>(anim));
    }
    CgameGlobals *cg = nullptr;
    InMemoryModel m_model;
    XAnim_s *m_anims = nullptr;
    DObj *m_obj = nullptr;
};

TEST_F(CgKillCamCorpseTest, AtTheEndACorpsesOneOffLegsAnimationShowsItsLastPose)
{
    // Time runs from 0 to 1 over an animation, so 1 is the last pose. The body then lies still and
    // does not play its death again after the replay.
    EXPECT_EQ(LegsTimeAfterTheKillCam(1), 1.0f);
    EXPECT_EQ(LegsTimeAfterTheKillCam(2), 0.0f) << "a looping one goes on where it was";
    // A legs number past the corpse's tree is left alone.
    CG_GetLocalClientStatics(0)->corpseinfo[0].legs.animationNumber = 900 | 0x400;
    cg->nextSnap->ps.deltaTime = 2000;
    CG_UpdateKillCamState(0);
    cg->nextSnap->ps.deltaTime = 0;
    // Index 900 has no node in a tree of three, so the end has to check the number before it
    // touches the tree. The kill camera must still end normally.
    CG_UpdateKillCamState(0);
    EXPECT_EQ(cg->inKillCam, 0);
}

TEST_F(CgKillCamTest, AnEntityThatLeftTheSnapshotIsNotFollowedAgainWhenItsNumberReturns)
{
    centity_t *mover = Place(300, ET_SCRIPTMOVER);
    Update(300);
    EXPECT_EQ(cg->killCamFollowedEntityNum, 300);
    EXPECT_EQ(cg->killCamEntityType, KC_SCRIPTED);
    EXPECT_TRUE(CG_IsKillCamActive(0));
    // The entity drops out of the snapshot while killCamEntity still names it, so it moves from
    // followed to gone.
    mover->flags &= ~CENT_FLAG_NEXT_VALID;
    Update(300);
    EXPECT_EQ(cg->killCamFollowedEntityNum, kNone);
    EXPECT_EQ(cg->killCamGoneEntityNum, 300);
    // The number is in the snapshot again but may by now belong to another entity, so the gone
    // number blocks it for as long as the server keeps naming 300.
    mover->flags |= CENT_FLAG_NEXT_VALID;
    Update(300);
    EXPECT_EQ(cg->killCamFollowedEntityNum, kNone);
    EXPECT_EQ(cg->killCamLastEntityNum, kNone);
    // Following nothing forgets the gone entity; another kill-camera entity is followed again.
    Update(kNone);
    EXPECT_EQ(cg->killCamGoneEntityNum, kNone);
    EXPECT_EQ(cg->killCamLastEntityNum, kNone);
    CG_UpdateKillCamTracking(0); // 1023 names no entity to track
    Update(300);
    EXPECT_EQ(cg->killCamFollowedEntityNum, 300);
    // A number from the server outside the entities follows nothing.
    Update(5000);
    EXPECT_EQ(cg->killCamFollowedEntityNum, kNone);
    EXPECT_EQ(cg->killCamEntityType, KC_NO_ENTITY);
}

TEST_F(CgKillCamTest, ATurretIsFollowedUnlessItsFlagsOrItsUseByThePlayerSayOtherwise)
{
    // flags are the turret's own flags, used says whether the player's view is locked to it, and
    // followed is the expected outcome.
    struct Case {
        int flags;
        bool used;
        bool followed;
    };
    // Flags 0x20 and 0x08 each forbid following, and so does use by the player, but 0x80 outweighs
    // them all: 0xA8 is 0x80 + 0x20 + 0x08 and is followed even while used. Flag 0x40 has no say.
    const Case cases[] = {
        {0x00, false, true}, {0x00, true, false}, {0x80, true, true},   {0x20, false, false},
        {0x08, false, false}, {0xA8, true, true}, {0x40, false, true},
    };
    for (const Case &c : cases) {
        // Makes the next Update a new start, so an entity followed or lost in one case does not
        // carry over into the next.
        cg->inKillCam = 0;
        centity_t *turret = Place(400, ET_TURRET);
        turret->nextState.lerp.u.turret.flags = c.flags;
        // Use by the player is given by two fields that are set together: bit 0x100 in eFlags, and
        // the turret's number as the entity the view is locked to.
        Ps().eFlags = c.used ? 0x100 : 0;
        Ps().viewlocked_entNum = c.used ? 400 : kNone;
        Update(400);
        EXPECT_EQ(cg->killCamFollowedEntityNum, c.followed ? 400 : kNone) << c.flags << " " << c.used;
        EXPECT_EQ(cg->killCamEntityType, c.followed ? KC_TURRET : KC_NO_ENTITY) << c.flags << " " << c.used;
    }
}

TEST_F(CgKillCamTest, OnlyAChangeAfterTheFirstEntityEasesTheViewFor300Msec)
{
    Place(300, ET_SCRIPTMOVER);
    Place(301, ET_ACTOR);
    Update(300);
    // The first entity followed has no earlier kill camera view to ease from, so no end time is
    // set.
    EXPECT_EQ(cg->killCamLerpEndTime, 0);
    cg->time = 10500;
    Update(300);
    EXPECT_EQ(cg->killCamLerpEndTime, 0);
    Update(301);
    // The change from 300 to 301 happens at time 10500, and 300 ms of easing give 10800. The
    // update before it, at the same time but with the entity unchanged, set nothing.
    EXPECT_EQ(cg->killCamLerpEndTime, 10800);
    EXPECT_EQ(cg->killCamEntityType, KC_ACTOR);
}

TEST_F(CgKillCamTest, AMissileIsFollowedByTheKindItsWeaponGivesAndNotWithoutAWeaponDefinition)
{
    // The first six fields go into the weapon's definition, onGround into the entity's state; kind
    // and rest are the expected results.
    struct Case {
        int weaponClass, weaponType, impactType, guided, inventory, stickiness;
        bool onGround;
        int kind, rest;
    };
    // The rest state is independent of the kind: no ground entity gives KC_ENT_MOVING, and on the
    // ground stickiness 1 gives a wall, 3 the ground and 0 an entity. In the last two rows guided
    // type 4 is the same and the inventory type alone turns artillery into an explosive.
    const Case cases[] = {
        {6, 0, 0, 0, 0, 0, false, KC_ROCKET, KC_ENT_MOVING},
        {6, 0, 0, 7, 0, 0, false, KC_GUIDED_ROCKET, KC_ENT_MOVING},
        {0, 2, 0, 0, 0, 0, false, KC_PROJECTILE, KC_ENT_MOVING},
        {0, 0, 15, 0, 0, 1, true, KC_PROJECTILE, KC_ENT_STUCK_WALL},
        {5, 1, 0, 0, 1, 3, true, KC_EXPLOSIVE, KC_ENT_STUCK_GROUND},
        {5, 1, 0, 0, 1, 0, true, KC_EXPLOSIVE, KC_ENT_ON_ENTITY},
        {0, 0, 0, 4, 0, 0, false, KC_ARTILLERY, KC_ENT_MOVING},
        {0, 0, 0, 4, 1, 0, false, KC_EXPLOSIVE, KC_ENT_MOVING},
    };
    int num = 500;
    for (const Case &c : cases) {
        WeaponDef def{};
        def.weaponClass = c.weaponClass;
        def.weaponType = c.weaponType;
        def.impactType = c.impactType;
        def.guidedMissileType = c.guided;
        def.inventoryType = c.inventory;
        def.stickiness = c.stickiness;
        centity_t *missile = Place(num, ET_MISSILE);
        missile->nextState.weapon = AddWeapon(def);
        // Any ground entity other than 1023 counts as resting, so the number 0 will do.
        missile->nextState.groundEntityNum = static_cast<int16_t>(c.onGround ? 0 : kNone);
        Update(num);
        EXPECT_EQ(cg->killCamFollowedEntityNum, num);
        EXPECT_EQ(cg->killCamEntityType, c.kind) << num;
        EXPECT_EQ(cg->killCamEntityRestState, c.rest) << num;
        // Each missile gets a number of its own, so every case is a change to a new entity and the
        // kind has to be worked out again.
        ++num;
    }
    // A weapon index the client has no definition for.
    centity_t *unknown = Place(num, ET_MISSILE);
    unknown->nextState.weapon = BG_MakeWeapon(250);
    Update(num);
    EXPECT_EQ(cg->killCamFollowedEntityNum, kNone);
    EXPECT_EQ(cg->killCamEntityType, KC_NO_ENTITY);
}

TEST_F(CgKillCamTest, TheTargetIsAimedAtHalfItsHeadHeightOr50WithoutAHeadAndOnlyAPlayerOrActor)
{
    Place(300, ET_SCRIPTMOVER, 10.0f, 20.0f, 30.0f);
    centity_t *target = Place(kTarget, ET_PLAYER, -40.0f, 50.0f, 0.0f);
    // Pitch and roll are set to values other than 0 to show that the tracking clears them in the
    // target's pose and keeps the yaw.
    Vec3Set(target->pose.angles, 20.0f, 90.0f, 5.0f);
    Ps().killCamTargetEntity = kTarget;
    Update(300);
    CG_UpdateKillCamTracking(0);
    EXPECT_EQ(cg->killCamEntityOrigin[2], 30.0f);
    EXPECT_EQ(cg->killCamTargetOrigin[0], -40.0f);
    // The target stands at z = 0 and has no head bone to measure, so the fixed 50 is added: 0 +
    // 50. Its x is taken over unchanged.
    EXPECT_EQ(cg->killCamTargetOrigin[2], 50.0f); // no model instance: no "j_head"
    EXPECT_EQ(target->pose.angles[0], 0.0f);
    EXPECT_EQ(target->pose.angles[1], 90.0f);
    EXPECT_EQ(target->pose.angles[2], 0.0f);
    // A target that is neither leaves the aim point as it was.
    target->pose.eType = ET_MISSILE;
    target->pose.origin[0] = 100.0f;
    CG_UpdateKillCamTracking(0);
    EXPECT_EQ(cg->killCamTargetOrigin[0], -40.0f);
}

TEST_F(CgKillCamTest, TheEasingMovesAShareOfTheFrameAndWithFrametime0TheViewStays)
{
    Place(300, ET_SCRIPTMOVER);
    // The state is written directly, without Update, so that no change of entity sets an easing
    // end time of its own.
    cg->inKillCam = 1;
    cg->killCamEntityType = KC_SCRIPTED;
    cg->killCamFollowedEntityNum = kNone; // no velocity: the goal is the current view
    Vec3Set(cg->killCamPrevViewOrigin, -60.0f, 60.0f, 80.0f);
    Vec3Set(cg->killCamPrevViewAngles, 0.0f, 170.0f, 0.0f);
    struct Case {
        int frametime;
        float x, yaw;
    };
    // From the previous view (-60, yaw 170) towards this frame's (40, yaw -170, the short way).
    const Case cases[] = {{0, -60.0f, 170.0f}, {50, -50.0f, 172.0f}, {250, -10.0f, 180.0f}};
    for (const Case &c : cases) {
        cg->time = 10000;
        cg->oldTime = 10000 - c.frametime;
        cg->frametime = c.frametime;
        // Counted from oldTime, so 500 ms are left at the start of the frame in every case,
        // whatever its length.
        cg->killCamLerpEndTime = cg->oldTime + 500;
        Vec3Set(cg->refdef.vieworg, 40.0f, 60.0f, 80.0f);
        Vec3Set(cg->refdefViewAngles, 0.0f, -170.0f, 0.0f);
        // Set again for each case because the easing stores its result here.
        Vec3Set(cg->killCamPrevViewOrigin, -60.0f, 60.0f, 80.0f);
        Vec3Set(cg->killCamPrevViewAngles, 0.0f, 170.0f, 0.0f);
        CG_UpdateKillCamLerp(0);
        EXPECT_NEAR(cg->refdef.vieworg[0], c.x, 1e-3f) << c.frametime;
        // Both yaws are brought into one range first, since the same direction may come back as
        // 180 or -180.
        EXPECT_NEAR(AngleNormalize360(cg->refdefViewAngles[1]), AngleNormalize360(c.yaw), 1e-3f) << c.frametime;
        // The eased view becomes the starting point of the next frame, so the easing goes on from
        // what was shown.
        EXPECT_EQ(cg->killCamPrevViewOrigin[0], cg->refdef.vieworg[0]);
    }
}

TEST_F(CgKillCamTest, TheBlendedLookFollowsTheBisectorWhenCloseAndTheTargetWhenFarApart)
{
    const vec3_t camera = {0.0f, 0.0f, 0.0f};
    struct Case {
        float apartDeg;
        float forwardYawDeg;
    };
    // Target straight ahead; the explosive the given angle to the left.
    const Case cases[] = {{5.0f, 2.5f}, {19.0f, 9.5f}, {70.0f, 0.0f}};
    for (const Case &c : cases) {
        const float a = DegToRad(c.apartDeg);
        const vec3_t target = {100.0f, 0.0f, 0.0f};
        const vec3_t second = {100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f};
        vec3_t axis[3];
        // The returned value is the distance from the camera to the first point, the target, here
        // 100 whatever the angle to the second.
        EXPECT_NEAR(CG_KillCamBlendLookAxis(target, second, camera, axis), 100.0f, 1e-3f);
        EXPECT_NEAR(RadToDeg(std::atan2(axis[0][1], axis[0][0])), c.forwardYawDeg, 1e-2f) << c.apartDeg;
        EXPECT_TRUE(Vec3IsNormalized(axis[2]));
    }
    // Between 10 and 30 degrees of half-angle the look turns from 10 degrees off the target
    // back onto it: at 40 degrees apart (20 of half-angle) it lies between.
    const vec3_t target = {100.0f, 0.0f, 0.0f};
    const vec3_t second = {100.0f * std::cos(DegToRad(40.0f)), 100.0f * std::sin(DegToRad(40.0f)), 0.0f};
    vec3_t axis[3];
    CG_KillCamBlendLookAxis(target, second, camera, axis);
    const float yaw = RadToDeg(std::atan2(axis[0][1], axis[0][0]));
    EXPECT_GT(yaw, 0.5f);
    EXPECT_LT(yaw, 10.0f);
    // The look-at axis of a point straight below turns about the x axis' left vector.
    const vec3_t below = {0.0f, 0.0f, -50.0f};
    EXPECT_EQ(CG_KillCamLookAtAxis(below, camera, axis), 50.0f);
    EXPECT_EQ(axis[1][0], 1.0f);
    EXPECT_TRUE(Vec3IsNormalized(axis[2]));
}

TEST_F(CgKillCamTest, AProjectileNearTheTargetStopsItsCameraOncePerKillCam)
{
    centity_t *missile = Place(500, ET_MISSILE, -60.0f, 60.0f, 80.0f);
    WeaponDef def{};
    // Weapon type 2 makes the missile a KC_PROJECTILE, the kind whose camera can stop near the
    // target.
    def.weaponType = 2;
    missile->nextState.weapon = AddWeapon(def);
    Place(kTarget, ET_PLAYER, 60.0f, 60.0f, 0.0f);
    Ps().killCamTargetEntity = kTarget;
    Update(500);
    ASSERT_EQ(cg->killCamEntityType, KC_PROJECTILE);
    // Plays one frame: the clock moves on, the missile is put at x, then tracking, view and easing
    // run in that order, because each uses the previous one's result. oldTime is taken before time
    // is advanced.
    auto frame = [&](float x, int frametime) {
        cg->frametime = frametime;
        cg->oldTime = cg->time;
        cg->time += frametime;
        missile->pose.origin[0] = x;
        CG_UpdateKillCamTracking(0);
        CG_CalcKillCamView(cg->killCamEntityType, 0);
        CG_UpdateKillCamLerp(0);
    };
    frame(-60.0f, 50); // 134 units from the aim point, but no earlier frame yet
    EXPECT_EQ(cg->killCamStoppedTime, 0);
    // The missile's speed comes from two tracked positions, so the second frame is the first that
    // can stop the camera. From -60 to -50 in 50 ms is 0.2 units per ms.
    frame(-50.0f, 50);
    const int stopped = cg->time;
    EXPECT_EQ(cg->killCamStoppedTime, stopped);
    EXPECT_NEAR(cg->killCamStoppedVel[0], 0.2f, 1e-5f); // 10 units in 50 ms
    EXPECT_GT(cg->killCamStoppedDecelTime, 0.0f);
    // Away and back again: the stop of this kill camera stands.
    frame(-120.0f, 50);
    frame(-40.0f, 50);
    EXPECT_EQ(cg->killCamStoppedTime, stopped);
    // A new kill camera may stop again; a stop with frametime 0 keeps the reference at rest.
    Update(kNone, 0);
    Update(500);
    EXPECT_EQ(cg->killCamStoppedTime, 0);
    frame(-50.0f, 50);
    // A frame of 0 ms moved the missile but has no length to divide by, so the speed is 0 and no
    // time to slow down is needed. The clock stands still, yet the stop is still recorded at
    // cg->time.
    frame(-40.0f, 0);
    EXPECT_EQ(cg->killCamStoppedTime, cg->time);
    EXPECT_EQ(cg->killCamStoppedVel[0], 0.0f);
    EXPECT_EQ(cg->killCamStoppedDecelTime, 0.0f);
}

TEST_F(CgKillCamTest, TheTurretCameraLooksAlongTheBarrelWhereverTheTargetIs)
{
    centity_t *turret = Place(400, ET_TURRET, 0.0f, -60.0f, 40.0f);
    // The barrel's direction is the turret's own angles plus its aim: pitch 0 + 10 and yaw 30 + 20
    // give the 10 and 50 expected below.
    Vec3Set(turret->pose.angles, 0.0f, 30.0f, 0.0f);
    turret->pose.u.turret.aimPitch = 10.0f;
    turret->pose.u.turret.aimYaw = 20.0f;
    // The target stands well off the barrel's line, so a camera that turned towards it would fail
    // the angle checks.
    Place(kTarget, ET_PLAYER, -60.0f, 60.0f, 0.0f);
    Ps().killCamTargetEntity = kTarget;
    Update(400);
    ASSERT_EQ(cg->killCamEntityType, KC_TURRET);
    CG_UpdateKillCamTracking(0);
    CG_CalcKillCamView(KC_TURRET, 0);
    EXPECT_NEAR(cg->refdefViewAngles[0], 10.0f, 1e-4f);
    EXPECT_NEAR(cg->refdefViewAngles[1], 50.0f, 1e-4f);
    vec3_t axis[3];
    const vec3_t barrel = {10.0f, 50.0f, 0.0f};
    AnglesToAxis(barrel, axis);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(cg->refdef.viewaxis[0][i], axis[0][i], 1e-5f);
    // The camera stands behind the turret (back offset -75) and 75 units up, inside the room.
    const float yaw = DegToRad(50.0f);
    // The back offset follows the yaw only: x is -75 * cos(50), about -48.2, and z is 40 + 75 =
    // 115. Had the pitch of 10 degrees been used as well, both values would miss the tolerance.
    EXPECT_NEAR(cg->refdef.vieworg[0], -75.0f * std::cos(yaw), 0.5f);
    EXPECT_NEAR(cg->refdef.vieworg[2], 115.0f, 0.5f);
    // A microwave turret (flag 0x80) uses its own distances.
    turret->nextState.lerp.u.turret.flags = 0x80;
    EXPECT_EQ(CG_GetTurretKillCamBackOffset(0), -20.0f);
    EXPECT_EQ(CG_GetTurretKillCamFov(0), 100.0f);
}

TEST_F(CgKillCamTest, TheCollisionSafePositionStaysInFrontOfWhatItHits)
{
    const vec3_t start = {0.0f, 60.0f, 64.0f};
    const vec3_t open = {-60.0f, 60.0f, 64.0f};
    vec3_t out;
    // Nothing stands between start and the wanted position, so that position comes back unchanged.
    EXPECT_TRUE(CG_KillCamClipCameraPosition(open, out, start, kNone));
    EXPECT_EQ(out[0], -60.0f);
    // Past the west wall (inner face x = -128): the box ends in front of it.
    const vec3_t beyond = {-200.0f, 60.0f, 64.0f};
    EXPECT_TRUE(CG_KillCamClipCameraPosition(beyond, out, start, kNone));
    // The wanted x of -200 lies beyond the wall. The result stays short of the face at -128
    // because a box and not a point is moved, but by less than 8 units. The call still returns
    // true, as a shortened position can be used.
    EXPECT_GT(out[0], -128.0f);
    EXPECT_LT(out[0], -120.0f);
}

// Every kind places a finite view inside the room that looks towards the target.
TEST_F(CgKillCamTest, EachKindLooksAtTheTargetFromInsideTheRoom)
{
    VehicleDef def{};
    def.killcamDist = 60.0f;
    def.killcamZDist = 20.0f;
    def.killcamMinDist = 10.0f;
    def.killcamFOV = 55.0f;
    def.killcamNearBlur = 4.0f;
    def.killcamFarBlurEnd = 100.0f;
    Destructible record{};
    // The table keeps the address of this local definition, so it is cleared before the test
    // returns.
    const int defIndex = BG_AddVehicleDef(&def);
    struct Case {
        int eType;
        int kind;
        bool destructible;
    };
    // The two ET_GENERAL rows differ only in the destructible pointer: with a record the entity is
    // KC_DESTRUCTIBLE, without one KC_SCRIPTED.
    const Case cases[] = {
        {ET_HELICOPTER, KC_HELICOPTER, false}, {ET_GENERAL, KC_DESTRUCTIBLE, true}, {ET_GENERAL, KC_SCRIPTED, false},
        {ET_ACTOR, KC_ACTOR, false},           {ET_VEHICLE, KC_VEHICLE, false},
    };
    Place(kTarget, ET_PLAYER, 60.0f, 60.0f, 0.0f);
    Ps().killCamTargetEntity = kTarget;
    for (const Case &c : cases) {
        cg->inKillCam = 0;
        centity_t *cent = Place(300, c.eType, -60.0f, 60.0f, 40.0f);
        Vec3Clear(cent->pose.angles);
        cent->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint8_t>(defIndex);
        cent->destructible = c.destructible ? &record : nullptr;
        Update(300);
        // The record is a local and empty, and its presence matters only while Update chooses the
        // kind. The pointer is taken out at once so that nothing later reads it.
        cent->destructible = nullptr;
        ASSERT_EQ(cg->killCamEntityType, c.kind) << c.kind;
        CG_UpdateKillCamTracking(0);
        CG_CalcKillCamView(c.kind, 0);
        const float *o = cg->refdef.vieworg;
        EXPECT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2])) << c.kind;
        vec3_t toTarget;
        Vec3Sub(cg->killCamTargetOrigin, o, toTarget);
        // A positive dot product means that the target lies in front of the camera, less than 90
        // degrees off its forward axis.
        EXPECT_GT(Vec3Dot(toTarget, cg->refdef.viewaxis[0]), 0.0f) << c.kind;
        EXPECT_TRUE(Vec3IsNormalized(cg->refdef.viewaxis[2])) << c.kind;
        EXPECT_GT(cg->refdef.dof.farEnd, cg->refdef.dof.farStart) << c.kind;
    }
    // A vehicle that left the snapshot is still placed with its last definition.
    CG_GetEntity(0, 300)->flags &= ~CENT_FLAG_NEXT_VALID;
    EXPECT_EQ(CG_GetKillCamVehicleDef(0), &def);
    BG_ClearVehicleDefs();
}

// The server's values: a stored field of view past the dvars' range, positions that are not
// numbers and target numbers outside the entities.
TEST_F(CgKillCamTest, ServerValuesOutOfRangeReachNoAssertionAndNoView)
{
    centity_t *mover = Place(300, ET_SCRIPTMOVER, -60.0f, 60.0f, 80.0f);
    // Far above what the view can use. At 250 degrees the half-angle is 125 and its tangent
    // negative, which would turn the projection round; held at 160 the half-angle is 80 and the
    // tangent positive.
    mover->nextState.un2.moverState.fov = 250;
    Place(kTarget, ET_PLAYER, 60.0f, 60.0f, 0.0f);
    Ps().killCamTargetEntity = kTarget;
    Update(300);
    CG_UpdateKillCamTracking(0);
    CG_CalcKillCamView(KC_SCRIPTED, 0);
    EXPECT_NEAR(cg->refdef.fov_x, 160.0f, 1e-3f);
    EXPECT_GT(cg->refdef.tanHalfFovX, 0.0f);
    // A NaN compares false with everything and would spread through each later calculation of the
    // view, so the tracking drops the new position and keeps y = 60 from the call before.
    mover->pose.origin[1] = NAN;
    CG_UpdateKillCamTracking(0);
    EXPECT_EQ(cg->killCamEntityOrigin[1], 60.0f) << "the last position stands";
    CG_CalcKillCamView(KC_SCRIPTED, 0);
    EXPECT_TRUE(std::isfinite(cg->refdef.vieworg[1]));
    // A negative number would index in front of the entities. The target is ignored and the aim
    // point keeps its last x of 60.
    Ps().killCamTargetEntity = -7;
    Update(300);
    CG_UpdateKillCamTracking(0);
    EXPECT_EQ(cg->killCamTargetOrigin[0], 60.0f);
}

// The missile camera's shake: the speed share f by the range and the missile's speed.
class CgMissileCameraTest : public CgKillCamTest {
protected:
    void SetUp() override
    {
        CgKillCamTest::SetUp();
        // The dvar outlives a single test and may already be registered by other code, so it is
        // looked up first and registered only if that finds nothing.
        m_range = Dvar_FindByName("cameraShakeRemoteMissile_SpeedRange");
        if (!m_range)
            m_range = Dvar_RegisterVec2("cameraShakeRemoteMissile_SpeedRange", 1000.0f, 4000.0f, 0.0f, FLT_MAX, 0x80,
                                        "Remote missile-cam, range of missile speed to scale the shaking.");
    }
    void TearDown() override
    {
        // Puts the range back to its default, since the tests change a value that the whole
        // process shares.
        Dvar_Reset(m_range, DVAR_SOURCE_INTERNAL);
        CgKillCamTest::TearDown();
    }
    const dvar_t *m_range = nullptr;
};

TEST_F(CgMissileCameraTest, TheShakeScalesWithSpeedBetweenTheRangesEnds)
{
    struct Case {
        float lo, hi, speed, f;
    };
    // The share is the speed, held between the range's ends, divided by the maximum: 2000 / 4000
    // is 0.5, and 0 is raised to 1000, giving 0.25. With both ends at 3000 the maximum becomes
    // 3001.
    const Case cases[] = {
        {1000.0f, 4000.0f, 0.0f, 0.25f},           // below the minimum: min / max
        {1000.0f, 4000.0f, 2000.0f, 0.5f},
        {1000.0f, 4000.0f, 9000.0f, 1.0f},
        {3000.0f, 3000.0f, 0.0f, 3000.0f / 3001.0f}, // no range: the maximum is the minimum + 1
        {3000.0f, 3000.0f, 5000.0f, 1.0f},
    };
    centity_t *missile = Place(600, ET_MISSILE);
    cg->refdef.time = 1234;
    // The default missile angles and frequencies.
    const float angles[3] = {0.05f, 0.7f, 0.07f}, freqs[3] = {42.0f, 0.7f, 100.0f};
    // The shake's phase is the view's time in seconds times pi: 1.234 s gives about 3.877. For the
    // yaw, sin(0.7 * 3.877) * 0.7 is about 0.29, and a share of 0.25 leaves about 0.073 degrees.
    const float t = 1234 * 0.001f * 3.141593f;
    for (const Case &c : cases) {
        Dvar_SetVec2(m_range, c.lo, c.hi);
        // The missile's speed is the length of its trajectory's velocity; its position plays no
        // part.
        Vec3Set(missile->nextState.lerp.pos.trDelta, c.speed, 0.0f, 0.0f);
        // Cleared for each case, so that the angles afterwards are the shake alone and not the sum
        // of several cases.
        Vec3Clear(cg->refdefViewAngles);
        RemoteEyesShake(cg, missile);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cg->refdefViewAngles[i], std::sin(freqs[i] * t) * angles[i] * c.f, 1e-6f)
                << c.lo << " " << c.hi << " " << c.speed << " " << i;
    }
}

TEST_F(CgMissileCameraTest, TheViewHoldsWhereTheMissileWasLastSeen)
{
    centity_t *missile = Place(600, ET_MISSILE, 10.0f, 20.0f, 30.0f);
    Vec3Set(missile->pose.angles, 5.0f, 45.0f, 0.0f);
    // The missile camera finds its entity through the predicted player state's view lock, not
    // through killCamEntity.
    cg->predictedPlayerState.viewlocked_entNum = 600;
    CG_CalcMissileCameraView(0);
    EXPECT_EQ(cg->refdef.vieworg[1], 20.0f);
    EXPECT_EQ(cg->refdefViewAngles[1], 45.0f);
    // The number now belongs to something other than a missile. Its y is moved to 99 and the view
    // cleared, so the old 20 and 45 can only come from what the camera stored on the call before.
    missile->nextState.eType = ET_GENERAL;
    missile->pose.origin[1] = 99.0f;
    Vec3Clear(cg->refdef.vieworg);
    Vec3Clear(cg->refdefViewAngles);
    CG_CalcMissileCameraView(0);
    EXPECT_EQ(cg->refdef.vieworg[1], 20.0f);
    EXPECT_EQ(cg->refdefViewAngles[1], 45.0f);
    // A linked view of an entity outside the snapshot gives no origin.
    cg->predictedPlayerState.linkFlags = 1 << 2;
    missile->flags &= ~CENT_FLAG_NEXT_VALID;
    EXPECT_FALSE(CG_UpdateLinkedView(0));
}

} // namespace

// Through the client game's frames over fed snapshots: the snapshot whose deltaTime turns non-zero
// runs killcam_begin of the client scripts, the view follows the grenade (kind 4) without ending
// inside solid, and killcam_end runs when deltaTime is 0 again.
namespace {

// Builds a client script that stores the time each callback was called with in a level variable,
// so that a test can tell both that it ran and when.
GameScriptFile KillCamCallbacks()
{
    return CgHarness_CallbacksScript([](GscObjWriter &w, const std::string &function) {
        // The harness asks for each callback by name. Null, for a name other than these two, makes
        // the function return false, which says that no body was written here.
        const char *field = function == "killcam_begin" ? "killcambegin"
                            : function == "killcam_end" ? "killcamend"
                                                        : nullptr;
        if (!field)
            return false;
        // level.<field> = time
        const std::vector<std::string> params = {"localclientnum", "time"};
        // The export's parameter count of 2 has to match the names in params, which give each
        // argument its place.
        w.Export(function, 2);
        w.BindParams(params);
        gsc_fixture::PushParam(w, params, "time");
        gsc_fixture::AssignToLevel(w, field);
        w.Code().Op(OP_End);
        return true;
    });
}

TEST(CgKillCamFrame, TheSnapshotsStartAndEndTheKillCamAndTheViewFollowsTheGrenade)
{
    CgHarness::Options options;
    options.scripts = {KillCamCallbacks()};
    CgHarness harness(options);
    harness.Init(0);
    // Read after the harness has started, so that the cleanup at the end removes the grenade
    // alone.
    const int firstWeapon = BG_GetNumWeapons();
    WeaponDef grenadeDef{};
    // Weapon type 1 is what makes the missile a KC_EXPLOSIVE, expected further down.
    grenadeDef.weaponType = 1;
    WeaponVariantDef grenade{};
    grenade.szInternalName = "kc_frag_mp";
    grenade.weapDef = &grenadeDef;
    const Weapon weapon = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&grenade));

    CgSnapshotFeed feed;
    // Adds the same grenade at a new x to each snapshot. Number, weapon and trajectory type stay
    // equal, so the client sees one entity in motion.
    const auto addGrenade = [&](CgFedSnapshot &s, float x) {
        entity_state_t &es = feed.AddEntity(s, 300, ET_MISSILE, x);
        es.lerp.pos.trBase[1] = 60.0f;
        es.lerp.pos.trBase[2] = 40.0f;
        // The position is interpolated between the snapshots' base positions, so the grenade moves
        // in the frames at 130, 140 and 149 and the camera has to keep up with it.
        es.lerp.pos.trType = TR_INTERPOLATE;
        es.weapon = weapon;
        es.groundEntityNum = ENTITYNUM_NONE;
    };
    // Couples the followed entity to deltaTime, as in a replay: 300 while it runs and none
    // otherwise. No target is named, so the camera has only the grenade to go by.
    const auto killCam = [](CgFedSnapshot &s, int deltaTime) {
        s.ps.deltaTime = deltaTime;
        s.ps.killCamEntity = deltaTime ? 300 : ENTITYNUM_NONE;
        s.ps.killCamTargetEntity = ENTITYNUM_NONE;
    };
    CgFedSnapshot &first = feed.Add(100);
    killCam(first, 0);
    addGrenade(first, -80.0f);
    // With only the snapshot of time 100 there is no kill camera yet, and the level variable still
    // reads 0 because no callback has run.
    ASSERT_EQ(CG_DrawActiveFrame(0, 100, 0, 0, 0, 1), 1);
    CgameGlobals *cg = CG_GetLocalClientGlobals(0);
    EXPECT_EQ(cg->inKillCam, 0);
    EXPECT_EQ(harness.ClientLevelInt("killcambegin"), 0);

    CgFedSnapshot &second = feed.Add(150);
    killCam(second, 5000);
    addGrenade(second, -60.0f);
    // The frame at 120 lies between the snapshots at 100 and 150. The kill camera starts as soon
    // as the later one becomes the next snapshot, so killcam_begin gets the frame's time, 120, and
    // not 150.
    ASSERT_EQ(CG_DrawActiveFrame(0, 120, 0, 0, 0, 1), 1);
    EXPECT_EQ(cg->inKillCam, 1);
    EXPECT_EQ(cg->killCamEntityType, KC_EXPLOSIVE);
    EXPECT_EQ(harness.ClientLevelInt("killcambegin"), 120);
    for (const int time : {130, 140, 149}) {
        ASSERT_EQ(CG_DrawActiveFrame(0, time, 0, 0, 0, 1), 1);
        const centity_t *cent = CG_GetEntity(0, 300);
        // The tracked origin must equal the pose of the same frame; a camera that tracked before
        // the entities moved would lag by one frame.
        EXPECT_EQ(cg->killCamEntityOrigin[0], cent->pose.origin[0]) << time;
        // The view is reached from the grenade and does not start inside solid.
        TraceResults trace;
        // A fraction of 1 means that the line from the grenade to the camera meets nothing, so no
        // wall stands between them.
        CG_TracePoint(nullptr, cent->pose.origin, cg->refdef.vieworg, &trace, ENTITYNUM_NONE, 1, false, false,
                      false);
        EXPECT_FALSE(trace.startsolid) << time;
        EXPECT_EQ(trace.fraction, 1.0f) << time;
        EXPECT_GT(Vec3Distance(cg->refdef.vieworg, cent->pose.origin), 1.0f) << "placed behind it";
    }

    CgFedSnapshot &third = feed.Add(200);
    killCam(third, 0);
    addGrenade(third, -40.0f);
    // The snapshot of time 200 has deltaTime 0 and is the next one at 160, so the end comes with
    // this frame, before time 200 is reached.
    ASSERT_EQ(CG_DrawActiveFrame(0, 160, 0, 0, 0, 1), 1);
    EXPECT_EQ(cg->inKillCam, 0);
    EXPECT_EQ(harness.ClientLevelInt("killcamend"), 160);

    // The grenade's definitions are locals of this test, so the entity's model instance and the
    // table entry go before the harness shuts down.
    CG_FreeEntityDObj(0, 300);
    bg_weaponVariantDefs[firstWeapon] = nullptr;
    bg_lastParsedWeaponIndex = firstWeapon - 1;
    harness.Shutdown();
}

} // namespace
