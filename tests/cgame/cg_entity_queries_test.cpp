// What the physics, ragdolls, effects, tracers and dynamic entities read of the client game's
// entities and view: the client game's own records while it runs, nothing where none exist.
#include <gtest/gtest.h>

#include "bgame/bg_movers.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_attacker.h"
#include "cgame/cg_main.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_physics_entity.h"
#include "cgame/cg_ragdoll_queries.h"
#include "gfx_d3d/r_dpvs.h"
#include "physics/phys_assets.h"
#include "support/cg_harness.h"
#include "xanim/xmodel.h"

namespace {

// Runs the query functions against a live client game and checks both their answers and what they
// return when there is nothing to answer from. The harness supplies the client game's state, SetUp
// points it at a first snapshot, and Place puts entities into the records by hand. Tests then vary
// one condition per table row, such as the snapshot, the view mode or the weapon index. Shared
// tables and globals that a test fills are reset at its end. One test near the end does without
// the fixture, so that no client game exists at all.
class CgEntityQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
    }
    // Writes the record directly instead of going through a snapshot. The valid flag is set or
    // cleared explicitly, so the outcome does not depend on what the record held before. Only x
    // and the yaw of 90 are set; the other coordinates and angles stay as they were.
    centity_t *Place(int number, float x, bool inSnapshot)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        cent->pose.origin[0] = x;
        cent->pose.angles[1] = 90.0f;
        if (inSnapshot)
            cent->flags |= CENT_FLAG_NEXT_VALID;
        else
            cent->flags &= ~CENT_FLAG_NEXT_VALID;
        return cent;
    }

    // As a member it is constructed before SetUp runs, which is why SetUp can already ask for the
    // client's globals, and it is destroyed after TearDown.
    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

} // namespace

// Entities 40 and 41 both have a filled record and differ in the valid flag, so the refusal of 41
// comes from the flag and not from missing data.
TEST_F(CgEntityQueriesTest, AnEntitysPlacementFlagsAndGroundComeFromItsRecordWhileItIsValid)
{
    centity_t *present = Place(40, 12.0f, true);
    present->nextState.groundEntityNum = 7;
    // Added with OR because an assignment would drop the valid flag that Place has just set.
    present->flags |= 1u << 23;
    Place(41, 30.0f, false);
    struct Case {
        int localClientNum;
        int number;
        bool valid;
        const char *what;
    };
    const Case cases[] = {
        {0, 40, true, "in the next snapshot"},
        {0, 41, false, "not in the next snapshot"},
        {0, CG_MAX_SNAPSHOT_ENTITIES + 3, false, "a client-only entity not in use"},
        {0, -1, false, "a negative number"},
        {0, CG_MAX_ENTITIES, false, "past the last entity"},
        {1, 40, false, "another local client"},
    };
    for (const Case &c : cases) {
        vec3_t origin = {-1.0f, -1.0f, -1.0f};
        vec3_t angles = {};
        EXPECT_EQ(CG_GetEntityOriginAndAngles(c.localClientNum, c.number, origin, angles), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(origin[0], 12.0f) << c.what;
            EXPECT_EQ(angles[1], 90.0f) << c.what;
        }
    }
    // The handles past the entities address the view model's pose.
    const struct {
        int handle;
        const cpose_t *pose;
    } poses[] = {
        {40, &present->pose},
        {CG_MAX_ENTITIES, &cgameGlob->viewModelPose},
        {CG_POSE_HANDLES - 1, &cgameGlob->viewModelPose},
        {CG_POSE_HANDLES, nullptr},
        {-1, nullptr},
    };
    for (const auto &p : poses)
        EXPECT_EQ(CG_GetPose(0, p.handle), p.pose) << p.handle;
    EXPECT_EQ(CG_GetEntityFlags(0, 40) & (1u << 23), 1u << 23);
    EXPECT_EQ(CG_GetEntityGroundEntity(0, 40), 7);
    // A number that names no entity yields 1023 as its ground, not 0, which would look like a real
    // entity number.
    EXPECT_EQ(CG_GetEntityGroundEntity(0, -5), 1023);
    EXPECT_FALSE(CG_EntityHasDestructible(0, 40)) << "no destructible record";
    // A mover's position history answers for a past time; an entity without one has none.
    vec3_t at;
    // Asked before any history is created, so this covers the entity without one.
    EXPECT_FALSE(CG_GetEntityHistoryPosition(0, 40, 100, at));
    const vec3_t start = {0.0f, 0.0f, 0.0f};
    const vec3_t later = {0.0f, 0.0f, 80.0f};
    PosHistory *history = BG_CreateClientPositionHistory(0, present);
    ASSERT_NE(history, nullptr);
    // The history starts at time 100 at height 0 and gains a second entry at time 200 at height
    // 80. Both queries use exactly these times, so each must return its entry unchanged.
    PosHistory_Init(history, start, start, 100);
    PosHistory_Add(history, later, start, 200);
    ASSERT_TRUE(CG_GetEntityHistoryPosition(0, 40, 200, at));
    EXPECT_FLOAT_EQ(at[2], 80.0f);
    ASSERT_TRUE(CG_GetEntityHistoryPosition(0, 40, 100, at));
    EXPECT_FLOAT_EQ(at[2], 0.0f);
    // Histories are kept per local client and not in this test's locals, so they are emptied here.
    BG_ClearClientPositionHistories(0);
}

TEST_F(CgEntityQueriesTest, TheClockViewPlayerAndPredictedEntityAreTheClientGames)
{
    cgameGlob->time = 4321;
    cgameGlob->frametime = 16;
    cgameGlob->refdef.vieworg[2] = 60.0f;
    cgameGlob->refdef.viewaxis[0][1] = 1.0f;
    cgameGlob->predictedPlayerState.origin[0] = -8.0f;
    cgameGlob->predictedPlayerState.clientNum = 3;
    EXPECT_EQ(CG_GetClientTime(0), 4321);
    EXPECT_EQ(CG_GetFrameTime(0), 16);
    vec3_t origin, forward;
    ASSERT_TRUE(CG_GetViewOriginAndForward(0, origin, forward));
    EXPECT_EQ(origin[2], 60.0f);
    EXPECT_EQ(forward[1], 1.0f);
    ASSERT_TRUE(CG_GetLocalPlayerOrigin(0, origin));
    EXPECT_EQ(origin[0], -8.0f);
    EXPECT_EQ(CG_GetPredictedPlayerEntNum(0), 3);
    // Before the first snapshot nothing is predicted and no view exists.
    snapshot_t *snap = cgameGlob->snap;
    // The view and the predicted state still hold the values set above, so the refusals below can
    // come only from the missing snapshot.
    cgameGlob->snap = nullptr;
    EXPECT_EQ(CG_GetPredictedPlayerEntNum(0), -1);
    EXPECT_FALSE(CG_GetViewOriginAndForward(0, origin, forward));
    EXPECT_FALSE(CG_GetLocalPlayerOrigin(0, origin));
    cgameGlob->snap = snap;
}

// The kill camera's replay delay of the newest snapshot; none before the first one.
TEST_F(CgEntityQueriesTest, TheSnapshotTimeOffsetIsTheNewestSnapshotsViewDelay)
{
    snapshot_t *current = &cgameGlob->activeSnapshots[0];
    snapshot_t *next = &cgameGlob->activeSnapshots[1];
    // The next snapshot decides whenever there is one, even if the current one has a delay: 2000
    // now and 0 next gives 0. Without it the current one decides. A negative delay becomes 0,
    // which keeps -1 free to mean that there is no snapshot.
    const struct Case {
        snapshot_t *snap;
        snapshot_t *nextSnap;
        int currentDelay;
        int nextDelay;
        int offset;
        const char *what;
    } cases[] = {
        {nullptr, nullptr, 0, 0, -1, "no snapshot yet"},
        {current, nullptr, 0, 0, 0, "the first snapshot, live"},
        {current, nullptr, 1500, 0, 1500, "only the current one"},
        {current, next, 0, 2000, 2000, "the kill camera starts with the next one"},
        {current, next, 2000, 0, 0, "and ends with it"},
        {current, next, 0, -300, 0, "a bad server value counts as live"},
    };
    for (const Case &c : cases) {
        cgameGlob->snap = c.snap;
        cgameGlob->nextSnap = c.nextSnap;
        // Written through the local pointers because the client's own snapshot pointers are null
        // in some rows. Both delays are set each time, so none carries over from the row before.
        current->ps.deltaTime = c.currentDelay;
        next->ps.deltaTime = c.nextDelay;
        EXPECT_EQ(CG_GetSnapshotTimeOffset(0), c.offset) << c.what;
    }
    EXPECT_EQ(CG_GetSnapshotTimeOffset(1), -1) << "only local client 0 runs";
    cgameGlob->snap = current;
    cgameGlob->nextSnap = nullptr;
    current->ps.deltaTime = next->ps.deltaTime = 0;
}

// Covers moving an entity through its record and the early refusals of the area query.
TEST_F(CgEntityQueriesTest, AMovedLightAndABadAreaBoxAreHandledWithoutTheTree)
{
    Place(42, 0.0f, true);
    const vec3_t to = {5.0f, 6.0f, 7.0f};
    const vec3_t facing = {0.0f, 45.0f, 0.0f};
    CG_SetEntityOriginAndAngles(0, 42, to, facing);
    // This number is one past the last entity and must be ignored rather than written to.
    CG_SetEntityOriginAndAngles(0, CG_MAX_ENTITIES, to, facing);
    vec3_t origin, angles;
    ASSERT_TRUE(CG_GetEntityOriginAndAngles(0, 42, origin, angles));
    EXPECT_EQ(origin[1], 6.0f);
    EXPECT_EQ(angles[1], 45.0f);
    int list[4];
    const vec3_t mins = {0.0f, 0.0f, 0.0f};
    const vec3_t inverted = {-1.0f, 0.0f, 0.0f};
    // Comparisons with NaN are false, so a check that only looks for min > max would let this box
    // through.
    const vec3_t notANumber = {__builtin_nanf(""), 0.0f, 0.0f};
    EXPECT_EQ(CG_AreaEntities(0, mins, inverted, list, 4, -1), 0);
    EXPECT_EQ(CG_AreaEntities(0, notANumber, mins, list, 4, -1), 0);
    // The box is valid here; it is the list's capacity of 0 that forces an empty result.
    EXPECT_EQ(CG_AreaEntities(0, mins, mins, list, 0, -1), 0);
}

// Client 2 is the local player. The view sits at height 64 and his entity at x 100, so the eye
// position tells which source was used. Both have a yaw of 90, so in his two rows the axes cannot
// tell them apart.
TEST_F(CgEntityQueriesTest, AnAttackerLooksFromTheLocalViewInFirstPersonElseFromItsEntity)
{
    cgameGlob->predictedPlayerState.clientNum = 2;
    cgameGlob->refdef.vieworg[2] = 64.0f;
    cgameGlob->refdefViewAngles[1] = 90.0f;
    Place(2, 100.0f, true);
    Place(5, 300.0f, true)->pose.angles[1] = 0.0f;
    struct Case {
        int entNum;
        int thirdPerson;
        float eyeX;
        float eyeZ;
        float forwardX;
        float forwardY;
        const char *what;
    };
    const Case cases[] = {
        {2, 0, 0.0f, 64.0f, 0.0f, 1.0f, "the local player in first person: the view"},
        {2, 1, 100.0f, 0.0f, 0.0f, 1.0f, "in third person: the entity (its angles 90 too)"},
        {5, 0, 300.0f, 0.0f, 1.0f, 0.0f, "another player: his entity"},
    };
    for (const Case &c : cases) {
        cgameGlob->renderingThirdPerson = c.thirdPerson;
        float eye[3];
        float axes[3][3];
        CG_GetAttackerEyePosition(0, c.entNum, eye);
        CG_GetAttackerViewAxes(0, c.entNum, axes);
        // The eye is copied straight from its source and compared exactly. The axes come from
        // sines and cosines, where a yaw of 90 need not give an exact 0, hence the tolerance.
        EXPECT_EQ(eye[0], c.eyeX) << c.what;
        EXPECT_EQ(eye[2], c.eyeZ) << c.what;
        EXPECT_NEAR(axes[0][0], c.forwardX, 1e-6f) << c.what;
        EXPECT_NEAR(axes[0][1], c.forwardY, 1e-6f) << c.what;
        // Right is forward turned 90 degrees clockwise seen from above.
        EXPECT_NEAR(axes[1][0], c.forwardY, 1e-6f) << c.what;
        EXPECT_NEAR(axes[1][1], -c.forwardX, 1e-6f) << c.what;
        EXPECT_NEAR(axes[2][2], 1.0f, 1e-6f) << c.what;
    }
    cgameGlob->renderingThirdPerson = 0;
}

// Registers a rifle and a knife whose bayonet mark makes it the melee weapon. Asked for a melee
// weapon, the query returns the held one if it is marked, otherwise the marked alternate,
// otherwise null.
TEST_F(CgEntityQueriesTest, AnAttackerSwingsTheWeaponItHoldsOrItsAlternateToMelee)
{
    const int first = BG_GetNumWeapons();
    WeaponDef rifleDef{};
    WeaponDef knifeDef{};
    knifeDef.bayonet = 1;
    WeaponVariantDef rifle{};
    rifle.szInternalName = "cg_attacker_rifle_mp";
    rifle.weapDef = &rifleDef;
    WeaponVariantDef knife{};
    knife.szInternalName = "cg_attacker_knife_mp";
    knife.weapDef = &knifeDef;
    const int rifleIndex = BG_RegisterWeaponVariantDef(&rifle);
    const int knifeIndex = BG_RegisterWeaponVariantDef(&knife);
    // Set after registration because the knife's index is not known earlier.
    rifle.altWeaponIndex = knifeIndex;
    cgameGlob->predictedPlayerState.clientNum = 2;
    // The local player predicts the knife while his entity below carries the rifle, so an answer
    // taken from the wrong source is noticed.
    cgameGlob->predictedPlayerState.weapon = BG_MakeWeapon(knifeIndex);
    Place(2, 0.0f, true)->nextState.weapon = BG_MakeWeapon(rifleIndex); // the snapshot's, not predicted
    Place(5, 0.0f, true)->nextState.weapon = BG_MakeWeapon(rifleIndex);
    Place(6, 0.0f, true)->nextState.weapon = BG_MakeWeapon(knifeIndex + 40); // nothing registered there
    struct Case {
        int entNum;
        const WeaponDef *held;
        const WeaponDef *melee;
        const char *what;
    };
    const Case cases[] = {
        {2, &knifeDef, &knifeDef, "the local player: his predicted weapon"},
        {5, &rifleDef, &knifeDef, "another player: his entity's, the alternate to melee"},
        {6, nullptr, nullptr, "an unknown networked weapon"},
        {CG_MAX_ENTITIES, nullptr, nullptr, "no such entity"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.held, CG_GetAttackerWeapon(0, c.entNum)) << c.what;
        EXPECT_EQ(c.melee, CG_GetAttackerMeleeWeapon(0, c.entNum)) << c.what;
    }
    rifle.altWeaponIndex = 0;
    // Index 0 stands for no alternate. The rifle itself has no bayonet mark, so it is not returned
    // in its place.
    EXPECT_EQ(nullptr, CG_GetAttackerMeleeWeapon(0, 5)) << "no alternate: nothing swings";
    for (int number : {2, 5, 6})
        CG_GetEntity(0, number)->nextState.weapon = Weapon{};
    cgameGlob->predictedPlayerState.weapon = Weapon{};
    // The registered definitions are locals of this test, so their table slots must be emptied
    // before they go out of scope. Moving the last index back to first - 1 makes the next
    // registration start at the same slot again.
    bg_weaponVariantDefs[rifleIndex] = nullptr;
    bg_weaponVariantDefs[knifeIndex] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

// The index byte 0xFF means "not given": in a full table slot 255 has a record, which an entity
// state's 0xFF must not reach.
TEST_F(CgEntityQueriesTest, ANotGivenWeaponFromTheSnapshotIsNoWeaponEvenInAFullTable)
{
    // The first free slot, kept so that the cleanup at the end removes just what this test added.
    const int first = BG_GetNumWeapons();
    WeaponDef rifleDef{};
    WeaponVariantDef rifle{};
    rifle.szInternalName = "cg_attacker_rifle_mp";
    rifle.weapDef = &rifleDef;
    // One definition fills all the remaining slots, and the assertion confirms that indices are
    // handed out one by one without a gap.
    for (int index = first; index < MAX_WEAPONS; ++index)
        ASSERT_EQ(index, BG_RegisterWeaponVariantDef(&rifle));
    // Slots 0xFF and 0xFE lead to the same definition, so only the index value itself can make the
    // two answers differ.
    Place(7, 0.0f, true)->nextState.weapon = BG_MakeWeapon(0xFF);
    Place(8, 0.0f, true)->nextState.weapon = BG_MakeWeapon(0xFE);
    EXPECT_EQ(nullptr, CG_GetAttackerWeapon(0, 7));
    EXPECT_EQ(&rifleDef, CG_GetAttackerWeapon(0, 8)) << "the slot below is a weapon";
    for (int number : {7, 8})
        CG_GetEntity(0, number)->nextState.weapon = Weapon{};
    // The table would otherwise keep pointers to this test's local definition, and it would stay
    // full for later registrations.
    for (int index = first; index < MAX_WEAPONS; ++index)
        bg_weaponVariantDefs[index] = nullptr;
    bg_lastParsedWeaponIndex = first - 1;
}

// The preset a bullet push uses comes from the entity's model instance (see the physics entity
// tests); here only which handles count as an object.
TEST_F(CgEntityQueriesTest, ABulletFindsTheEntitysPhysicsObjectOnlyForARealHandle)
{
    centity_t *cent = Place(40, 0.0f, true);
    // Both 0 and -1 count as having no object, so a check for non-zero alone would wrongly accept
    // -1.
    struct Case {
        int32_t id;
        bool hasObject;
    } cases[] = {{0x5000, true}, {0, false}, {-1, false}};
    for (const Case &c : cases) {
        cent->pose.physObjId = c.id;
        EXPECT_EQ(c.hasObject, CG_GetEntityPhysObj(0, 40) != PHYS_OBJ_ID_NULL) << c.id;
    }
    EXPECT_EQ(nullptr, CG_GetEntityModelPreset(0, 40)) << "no model instance: no preset";
    // An entity number out of range gives the same null handle as an entity without an object.
    EXPECT_EQ(PHYS_OBJ_ID_NULL, CG_GetEntityPhysObj(0, CG_MAX_ENTITIES));
    cent->pose.physObjId = 0;
}

TEST_F(CgEntityQueriesTest, ARagdollIsInViewWhereTheRenderersViewOfTheClientSeesIt)
{
    // The view: everything with y up to 100.
    DpvsViewState &view = dpvsGlob.views[0][SCENE_VIEW_CAMERA];
    // The plane's distance for a point is 100 - y. With a limit of -100, y 190 gives -90 and still
    // counts as in view, while y 210 gives -110 and is outside.
    view.frustumPlanes[0] = DpvsClipPlane{{0.0f, -1.0f, 0.0f}, 100.0f, {}, 0};
    view.frustumPlaneCount = 1;
    struct Case {
        float y;
        bool outside;
    } cases[] = {{50.0f, false}, {190.0f, false}, {210.0f, true}};
    for (const Case &c : cases) {
        const vec3_t point = {0.0f, c.y, 0.0f};
        EXPECT_EQ(c.outside, CG_IsPointOutsideView(0, point, -100.0f)) << c.y << ": a margin of 100 outside";
    }
    // The view state is global and outlives the test, so the plane is switched off again.
    view.frustumPlaneCount = 0;
}

// Uses a plain TEST so that no harness is built. Each query must then fall back to a fixed answer:
// false, null, 0 or -1, depending on what it returns.
TEST(CgEntityQueriesWithoutClientGame, NothingIsAvailable)
{
    // The rest proves something only if no client game is left over from elsewhere, so that is
    // established first.
    ASSERT_EQ(CG_GetLocalClientGlobals(0), nullptr);
    vec3_t origin, angles;
    EXPECT_FALSE(CG_GetEntityOriginAndAngles(0, 40, origin, angles));
    EXPECT_FALSE(CG_GetViewOriginAndForward(0, origin, angles));
    EXPECT_FALSE(CG_GetLocalPlayerOrigin(0, origin));
    vec3_t axis[3];
    EXPECT_FALSE(CG_DObjGetWorldTagMatrix(0, 40, 1u, axis, origin));
    EXPECT_EQ(CG_GetPose(0, 40), nullptr);
    EXPECT_EQ(CG_GetPose(0, CG_MAX_ENTITIES), nullptr) << "nor the view model's";
    EXPECT_EQ(CG_GetEntityFlags(0, 40), 0u);
    EXPECT_EQ(CG_GetClientTime(0), 0);
    EXPECT_EQ(CG_GetFrameTime(0), 0);
    EXPECT_EQ(CG_GetPredictedPlayerEntNum(0), -1);
    EXPECT_EQ(CG_GetSnapshotTimeOffset(0), -1);
    // Starts at 1 so that the zero expected below shows that the function really wrote the
    // position.
    float eye[3] = {1.0f, 1.0f, 1.0f};
    float axes[3][3];
    CG_GetAttackerEyePosition(0, 2, eye);
    CG_GetAttackerViewAxes(0, 2, axes);
    EXPECT_EQ(eye[0], 0.0f);
    EXPECT_EQ(axes[1][1], 1.0f) << "the identity";
    EXPECT_EQ(CG_GetAttackerWeapon(0, 2), nullptr);
    // Without a view a point counts as outside, so callers treat it as not visible.
    EXPECT_TRUE(CG_IsPointOutsideView(0, origin, 0.0f)) << "no view";
    int list[2];
    EXPECT_EQ(CG_AreaEntities(0, origin, origin, list, 2, -1), 0);
}

// The client side's world-interface answers: players and dogs are not pushed; a vehicle's
// definition is only given for the local client's own player.
TEST_F(CgEntityQueriesTest, PushableEntitiesAndTheVehicleLookupForTheLocalPlayer)
{
    // One entity is reused with a changing type and species. Species matters for actors: 1 is
    // refused and 2 is accepted.
    centity_t *cent = Place(43, 0.0f, true);
    struct Case {
        int eType;
        int species;
        bool pushable;
    } cases[] = {
        {ET_PLAYER, 0, false},
        {ET_ACTOR, 1, false},
        {ET_ACTOR, 2, true},
        {ET_SCRIPTMOVER, 0, true},
    };
    for (const Case &c : cases) {
        cent->nextState.eType = c.eType;
        cent->nextState.lerp.u.actor.species = c.species;
        EXPECT_EQ(CG_EntityIsPushable(0, 43), c.pushable) << c.eType << " " << c.species;
    }
    EXPECT_FALSE(CG_EntityIsPushable(0, CG_MAX_ENTITIES));
    // Entity 43 was pushable in the last row, so this refusal is due to the other local client.
    EXPECT_FALSE(CG_EntityIsPushable(1, 43));
    // Besides undoing the table's changes, this makes the entity a non-vehicle, which the second
    // lookup below relies on.
    cent->nextState.eType = ET_GENERAL;
    cent->nextState.lerp.u.actor.species = 0;

    cgameGlob->clientNum = 4;
    // A non-null marker that is never dereferenced. Finding null afterwards shows that the lookup
    // clears the output even when it refuses.
    const VehicleDef *def = reinterpret_cast<const VehicleDef *>(1);
    EXPECT_EQ(CG_GetVehicleDefForClient(5, 43, &def), 0u);
    EXPECT_EQ(def, nullptr) << "another client's player";
    // The first call has already cleared the pointer, so the marker is set again; otherwise the
    // second check would pass without the function doing anything. This time the client matches,
    // and the entity's type is the reason for the refusal.
    def = reinterpret_cast<const VehicleDef *>(1);
    EXPECT_EQ(CG_GetVehicleDefForClient(4, 43, &def), 0u);
    EXPECT_EQ(def, nullptr) << "not a vehicle";
}
