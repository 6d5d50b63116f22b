// Entity events that reach the off-hand and weapon selection, the client's input, physics
// objects, ragdoll bodies, destructibles, poses, dynamic entities and breakable glass: each
// event is run through the dispatcher and its effect read back from its owner.
#include <gtest/gtest.h>

#include <cstdint>

#include "bgame/bg_event_numbers.h"
#include "bgame/bg_vehicle_defs.h"
#include "cgame/cg_autosims.h"
#include "cgame/cg_destructible.h"
#include "cgame/cg_event.h"
#include "cgame/cg_event_handlers.h"
#include "cgame/cg_main.h"
#include "cgame/cg_weapon_switch.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "client/client.h"
#include "glass/glass_assets.h"
#include "glass/glass_client.h"
#include "glass/glass_renderer.h"
#include "physics/phys_objects.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "support/cg_bullet_fixture.h"
#include "support/cg_harness.h"
#include "support/engine_env.h"
#include "vehicle/vehicle_def.h"
#include "xanim/xmodel.h"

namespace {

// Checks which owner an entity event reaches and what it changes there. A test prepares an entity
// and the state the event is to act on, Run() stores the parameter and calls the dispatcher, and
// the test then reads the selection, record, pose or captured print. Some events act on the entity
// they arrive on, others on a target named by its otherEntityNum. Much of the state belongs to the
// client or to globals, and objects on the stack are reached through handles in poses, so tests
// undo their changes before they end.
constexpr int kSelf = 3;

// Sets up a running client whose shown, predicted and local player are all kSelf. The harness is a
// member, so it is built before SetUp uses the client globals and destroyed after TearDown has
// cleared the event state.
class CgEventOwnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cgameGlob = CG_GetLocalClientGlobals(0);
        // A fatal failure here makes gtest skip the test body, which uses the pointer unchecked.
        ASSERT_TRUE(cgameGlob);
        cgameGlob->snap = &cgameGlob->activeSnapshots[0];
        cgameGlob->nextSnap = &cgameGlob->activeSnapshots[1];
        cgameGlob->nextSnap->ps.clientNum = kSelf;
        // The next snapshot's player is the one whose view is shown.
        cgameGlob->nextSnap->ps.otherFlags = 1 << 2;
        cgameGlob->predictedPlayerState.clientNum = kSelf;
        cgameGlob->clientNum = kSelf;
        cgameGlob->time = 5000;
        // Has to agree with the 18 in Entity(), which treats lower numbers as players.
        EngineEnv_SetInt("com_maxclients", 18);
        CG_ClearOffhandSelection(0);
    }
    void TearDown() override
    {
        CG_ClearEventState(0);
        CG_ClearOffhandSelection(0);
        // Disabled destructible labels stay until they are enabled again, so a test that fails
        // halfway must not leave them to the next.
        CG_DestructibleEnableAllPieces(0);
        CG_ClearAutoSims();
        cgameGlob->nextSnap->ps.otherFlags = 0;
    }
    centity_t *Entity(int number, int eType)
    {
        centity_t *cent = CG_GetEntity(0, number);
        cent->nextState.number = number;
        // A player's entity carries its own number as client number, 9 for entity 9; other
        // entities, such as 60, get 0.
        cent->nextState.clientNum = static_cast<uint8_t>(number < 18 ? number : 0);
        cent->nextState.eType = static_cast<int16_t>(eType);
        return cent;
    }
    void Run(centity_t *cent, int event, int parm)
    {
        // The parameter travels in the entity's next state and is not an argument of the
        // dispatcher, so it must be written before the call.
        cent->nextState.eventParm = parm;
        CG_EntityEvent(0, cent, event);
    }
    static uint32_t Selected() { return static_cast<uint32_t>(CG_GetSelectedWeaponIndex(0)); }
    // Two weapons made for the same slot differ in name alone, which lets a test see which of them
    // the slot gives.
    static WeaponDef Offhand(int slot)
    {
        WeaponDef def{};
        def.offhandClass = 1;
        def.offhandSlot = slot;
        def.inventoryType = 1;
        return def;
    }

    CgHarness harness;
    CgameGlobals *cgameGlob = nullptr;
};

TEST_F(CgEventOwnersTest, OffhandSwitchesPickupsAndAnEmptyOffhandChangeTheSelection)
{
    CgTestWeapon frag(Offhand(1), "cg_test_frag_mp");
    CgTestWeapon semtex(Offhand(1), "cg_test_semtex_mp");
    centity_t *self = Entity(kSelf, ET_PLAYER);
    centity_t *other = Entity(9, ET_PLAYER);

    // Only the shown player's own switch selects.
    Run(other, EV_SWITCH_OFFHAND, static_cast<int>(semtex.weapon().weaponData));
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, 0u);
    Run(self, EV_SWITCH_OFFHAND, static_cast<int>(semtex.weapon().weaponData));
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, semtex.weapon().weaponData);

    // The selected semtex is empty: the slot's first weapon, a frag with two left, takes over.
    player_state_t &ps = cgameGlob->predictedPlayerState;
    // The frag is held first with two rounds; the semtex gets no ammunition, so it cannot be
    // chosen again.
    ps.heldWeapons[0].weapon = frag.weapon();
    ps.ammoInClip[0] = 2;
    ps.heldWeapons[1].weapon = semtex.weapon();
    Run(self, EV_EMPTY_OFFHAND, 0);
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, frag.weapon().weaponData);

    // A picked-up off-hand weapon is selected only when none is, or the primary off-hand is up.
    ps.weapon = semtex.weapon();
    Run(self, EV_ITEM_PICKUP, 0);
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, frag.weapon().weaponData);
    CG_ClearOffhandSelection(0);
    Run(self, EV_ITEM_PICKUP, 0);
    EXPECT_EQ(CG_GetOffhandSelection(0).weaponData, semtex.weapon().weaponData);
    // Resetting the whole state drops the held weapons and ammunition but also the player's
    // number, which is therefore written back.
    ps = player_state_t{};
    ps.clientNum = kSelf;
}

TEST_F(CgEventOwnersTest, APickedUpWeaponIsSelectedOnlyWithoutASelection)
{
    CgTestWeapon rifle(WeaponDef{}, "cg_test_rifle_mp");
    CgTestWeapon pistol(WeaponDef{}, "cg_test_pistol_mp");
    centity_t *self = Entity(kSelf, ET_PLAYER);
    // An empty weapon means no selection, the condition for the first pickup to choose the rifle.
    // The second pickup finds the rifle selected and leaves the pistol unselected.
    CG_SelectWeapon(0, Weapon{});
    cgameGlob->predictedPlayerState.weapon = rifle.weapon();
    Run(self, EV_ITEM_PICKUP, 0);
    EXPECT_EQ(Selected(), rifle.weapon().weaponData);
    cgameGlob->predictedPlayerState.weapon = pistol.weapon();
    Run(self, EV_ITEM_PICKUP, 0);
    EXPECT_EQ(Selected(), rifle.weapon().weaponData);
    CG_SelectWeapon(0, Weapon{});
    cgameGlob->predictedPlayerState.weapon = Weapon{};
}

TEST_F(CgEventOwnersTest, ForcedProneLeavesACarriedKillstreakForTheLastPrimaryAndResetsAds)
{
    WeaponDef streakDef{};
    // The weapon both blocks going prone and is a carried killstreak, so a forced prone has to put
    // it away.
    streakDef.blocksProne = true;
    streakDef.isCarriedKillstreakWeapon = true;
    CgTestWeapon streak(streakDef, "cg_test_streak_mp");
    CgTestWeapon rifle(WeaponDef{}, "cg_test_rifle_mp");
    centity_t *self = Entity(kSelf, ET_PLAYER);
    // The weapon in hand is set in the next snapshot, not in the predicted state, since the switch
    // is judged by the former.
    cgameGlob->nextSnap->ps.weapon = streak.weapon();
    cg_weapon_switch_t *state = CG_GetWeaponSwitchState(0);
    ASSERT_TRUE(state);
    // This is the weapon the switch falls back on; without it the event would have no rifle to
    // select.
    state->lastPrimaryWeapon = rifle.weapon();
    Run(self, EV_STANCE_FORCE_PRONE, 0);
    EXPECT_EQ(Selected(), rifle.weapon().weaponData);

    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    cl->adsToggled = 1;
    Run(self, EV_RESET_ADS, 0);
    EXPECT_EQ(cl->adsToggled, 0);
    state->lastPrimaryWeapon = Weapon{};
    CG_SelectWeapon(0, Weapon{});
    cgameGlob->nextSnap->ps.weapon = Weapon{};
}

// The buoyancy events write the physics object's record itself; the record lives on the stack,
// whose addresses read as negative handles.
TEST_F(CgEventOwnersTest, BuoyancyEventsWriteTheTargetsPhysicsObject)
{
    // The parameter is in thousandths: 880 * 500 / 1000 = 440, and -1000 turns the sign. 2000000 *
    // 2000000 / 1000 is 4000000000, beyond 32 bits, so the result stops at the largest or smallest
    // value instead of wrapping.
    struct Case {
        int32_t before;
        int parm;
        int32_t after;
    } cases[] = {{880, 500, 440}, {880, -1000, -880}, {2000000, 2000000, INT32_MAX}, {-2000000, 2000000, INT32_MIN}};
    phys_user_data body{};
    centity_t *floater = Entity(60, ET_GENERAL);
    floater->pose.physObjId = static_cast<int32_t>(reinterpret_cast<intptr_t>(&body));
    centity_t *event = Entity(61, ET_GENERAL);
    // The event arrives on entity 61, which has no physics object; the one changed belongs to
    // entity 60, named here.
    event->nextState.otherEntityNum = 60;
    for (const Case &c : cases) {
        // Written anew for each case, since the event scales the stored value and the results
        // would otherwise build on each other.
        body.floatRate = c.before;
        Run(event, EV_SCALE_BUOYANCY, c.parm);
        EXPECT_EQ(body.floatRate, c.after) << c.before << " " << c.parm;
    }
    Run(event, EV_DISABLE_DEPTH_BUOYANCY_ADJUSTMENTS, 0);
    EXPECT_EQ(body.flags, 8u);
    // The body goes out of scope with the test, so the entity must not keep a handle to it.
    floater->pose.physObjId = 0;
}

TEST_F(CgEventOwnersTest, RagdollEventsFlagTheBodyAndABoltPinsItsBone)
{
    RagdollBody body{};
    body.references = 1;
    centity_t *actor = Entity(70, ET_ACTOR);
    // Entity() fills the type of the next state; the pose has a type of its own that has to be set
    // as well.
    actor->pose.eType = ET_ACTOR;
    actor->pose.isRagdoll = 1;
    actor->pose.ragdollHandle = static_cast<int32_t>(reinterpret_cast<intptr_t>(&body));
    Run(actor, EV_IMMEDIATE_RAGDOLL, 0);
    // Compares the whole flag word, so a further flag set by the event would fail too.
    EXPECT_EQ(body.flags, static_cast<uint32_t>(RAGDOLL_FLAG_NO_INITIAL_VELOCITY));

    centity_t *bolt = Entity(71, ET_GENERAL);
    // Entity 70 owns the ragdoll and the bolt is the sender. The request left in the body holds
    // the bolt's number, 71, and its index, 9.
    bolt->nextState.otherEntityNum = 70;
    bolt->nextState.index = 9;
    Run(bolt, EV_BOLT_IMPALE, 0);
    EXPECT_EQ(body.tieRequest.entityNum, 71);
    EXPECT_EQ(body.tieRequest.parameter, 9);
    // Removes the handle to the body on the stack together with the ragdoll mark.
    actor->pose = cpose_t{};
}

TEST_F(CgEventOwnersTest, DisablePiecesKeepsTheLabelsUntilAnEventWithoutOne)
{
    centity_t *event = Entity(80, ET_GENERAL);
    // Labels add up: the second event must not enable what the first one disabled. A parameter of
    // 0 names no label and enables them all.
    Run(event, EV_DESTRUCTIBLE_DISABLE_PIECES, 300);
    Run(event, EV_DESTRUCTIBLE_DISABLE_PIECES, 301);
    EXPECT_TRUE(CG_IsDestructibleLabelDisabled(0, 300));
    EXPECT_TRUE(CG_IsDestructibleLabelDisabled(0, 301));
    Run(event, EV_DESTRUCTIBLE_DISABLE_PIECES, 0);
    EXPECT_FALSE(CG_IsDestructibleLabelDisabled(0, 300));
    EXPECT_FALSE(CG_IsDestructibleLabelDisabled(0, 301));
}

TEST_F(CgEventOwnersTest, WetnessReachesTheTargetsPose)
{
    struct Case {
        // The low seven bits are the amount out of 127 and bit 128 is the sign: 255 gives -127 /
        // 127 = -1, and 64 gives about 0.504.
        int parm;
        float wetness;
    } cases[] = {{127, 1.0f}, {127 | 128, -1.0f}, {64, 64.0f / 127.0f}, {0, 0.0f}};
    centity_t *event = Entity(90, ET_GENERAL);
    event->nextState.otherEntityNum = 91;
    for (const Case &c : cases) {
        // 0.5 is none of the expected results, so an event that never reached the target fails in
        // each case, including the one that expects 0.
        CG_GetEntity(0, 91)->pose.wetness = 0.5f;
        Run(event, EV_SETWETNESS, c.parm);
        EXPECT_NEAR(CG_GetEntity(0, 91)->pose.wetness, c.wetness, 1e-6f) << c.parm;
    }
}

TEST_F(CgEventOwnersTest, ADynamicEntityOfAModelWithoutPhysicsIsNotMade)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    // A zeroed model has no physics preset, which is what the event refuses.
    XModel model{};
    model.name = "cg_test_crate";
    XModel *saved = cgs->gameModels[5];
    cgs->gameModels[5] = &model;
    centity_t *event = Entity(95, ET_GENERAL);
    event->nextState.index = 5;
    EnginePrintCapture prints;
    Run(event, EV_CREATE_DYNENT, 0);
    // The slot gets its old model back before the local one goes out of scope.
    cgs->gameModels[5] = saved;
    EXPECT_EQ(prints.Count("Script spawning dyn ent with model with no physPreset cg_test_crate\n"), 1);
}

// The gunner events fire the weapon of their slot in the vehicle's definition; "3A" shares slot 2.
TEST_F(CgEventOwnersTest, GunnerEventsFireTheDefinitionsWeaponOfTheirSlot)
{
    CgTestWeapon gun(WeaponDef{}, "cg_test_gunner_mp");
    VehicleDef def{};
    // Slot 2 alone has a weapon; the other slots keep index 0, which counts as none.
    def.gunnerWeaponIndex[2] = static_cast<int16_t>(BG_GetWeaponIndex(gun.weapon()));
    BG_ClearVehicleDefs();
    const int index = BG_AddVehicleDef(&def);
    centity_t *vehicle = Entity(600, ET_VEHICLE);
    vehicle->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint16_t>(index);
    vehicle->nextState.weapon = gun.weapon();
    EnginePrintCapture prints;
    Run(vehicle, EV_FIRE_GUNNER_3A, 1023);
    EXPECT_EQ(prints.Count("without a gunner weapon ignored"), 0);
    // The first slot is empty, so this event is refused with a message. The capture still holds
    // the prints of the earlier event, and the total of 1 covers both.
    Run(vehicle, EV_FIRE_GUNNER_1, 1023);
    EXPECT_EQ(prints.Count("Gunner event EV_FIRE_GUNNER_1 without a gunner weapon ignored"), 1);
    // The entity must not keep an index into the definition table that is cleared next.
    vehicle->nextState = entity_state_t{};
    BG_ClearVehicleDefs();
}

// A melee swing reaches the breakable glass over the melee range, or the bayonet range for a
// weapon with a bayonet.
TEST_F(CgEventOwnersTest, AMeleeSwingReachesTheGlassOverItsWeaponsRange)
{
    const float mins[3] = {-4096.0f, -4096.0f, -4096.0f};
    const float maxs[3] = {4096.0f, 4096.0f, 4096.0f};
    Glasses set{};
    set.shardCount = 8;
    set.physicsCount = 4;
    set.sharedMemorySize = 64 * 1024;
    set.groupCount = 2;
    set.meshIndexCount = 96;
    set.meshVertexCount = 48;
    GlassesClient *glasses = GlassCl_Create(nullptr, 0, GlassRenderer_Create(&set, mins, maxs));
    ASSERT_TRUE(glasses && glasses->renderer);
    // The melee event finds the glass through this global, so the test's own set takes its place
    // for the two swings.
    GlassesClient *saved = clGlasses;
    clGlasses = glasses;
    // The reaches go back to their defaults at the end: later tests swing at their defaults.
    const dvar_t *meleeRange = EngineEnv_SetFloat("player_meleeRange", 64.0f);
    const dvar_t *bayonetRange = EngineEnv_SetFloat("player_bayonetRange", 90.0f);
    WeaponDef knifeDef{};
    CgTestWeapon knife(knifeDef, "cg_test_knife_mp");
    WeaponDef bayonetDef{};
    bayonetDef.bayonet = 1;
    CgTestWeapon bayonet(bayonetDef, "cg_test_bayonet_mp");
    centity_t *swinger = Entity(12, ET_GENERAL);
    // The order matters below: the knife's swing becomes action 0 and the bayonet's action 1.
    for (const Weapon weapon : {knife.weapon(), bayonet.weapon()}) {
        swinger->nextState.weapon = weapon;
        Run(swinger, EV_FIRE_MELEE, 0);
    }
    swinger->nextState.weapon = Weapon{};
    // The global and both ranges go back before the assertion on the write count, which leaves the
    // test when it fails.
    clGlasses = saved;
    Dvar_Reset(meleeRange, DVAR_SOURCE_INTERNAL);
    Dvar_Reset(bayonetRange, DVAR_SOURCE_INTERNAL);
    const GlassRenderer *renderer = glasses->renderer;
    // Exactly one action per swing; the count is checked before the two entries are read.
    ASSERT_EQ(renderer->writeCount, 2u);
    EXPECT_EQ(renderer->actions[0].type, GLASS_ACTION_MELEE);
    EXPECT_FLOAT_EQ(renderer->actions[0].values[0], 64.0f);
    EXPECT_FLOAT_EQ(renderer->actions[1].values[0], 90.0f);
    // The renderer is reached through this set, so the set is destroyed after the last read.
    GlassCl_Destroy(glasses);
}

} // namespace
