// The client scripts' post-process stage, entity looks, entity queries and touch triggers, called
// as the client VM calls them in the client-script harness.
#include <gtest/gtest.h>

#include <string>

#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_weapon_fire.h"
#include "cgame/cg_main.h"
#include "cgame/cg_trigger_notifies.h"
#include "cgame/cscr_appearance.h"
#include "cgame/cscr_triggers.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_trajectory.h"
#include "cgame/cscr_harness_test_support.h"
#include "support/cscr_harness.h"
#include "support/engine_env.h"
#include "universal/com_vector.h"

using namespace cscr_harness_test;

namespace {

// Calls the builtins for filters, shader constants, entity looks, motion, rumbles and triggers,
// then checks the client game state they changed or the value or error they returned. The tests
// write entity and snapshot fields directly in place of data from a server, so those fields have
// to be set before the builtin that reads them is called. The trigger fixture builds on this one
// and adds a trigger maker and a direct touch check against a player-sized box. Script values that
// a test takes from a result hold references and are released by that test.
class CScrLooks : public CScrHarnessTest {
protected:
    static constexpr int kEnt = 5;
    centity_t &Cent(int n = kEnt) { return *CG_GetEntity(0, n); }
    CScrFilterState &Filters() { return H().Globals().scriptFilters; }
    static VariableValue S(const char *text) { return CScrHarness::Str(text); }
    // Two snapshots 100 ms apart, at 1000 and 1100.
    void TwoSnapshots()
    {
        CgameGlobals &cg = H().Globals();
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(cg.nextSnap);
        cg.activeSnapshots[0].serverTime = 1000;
        cg.activeSnapshots[1].serverTime = 1100;
        // The player state is copied into both snapshots while nextSnap still points at its
        // source. Redirecting nextSnap first would lose that source.
        cg.activeSnapshots[1].ps = cg.activeSnapshots[0].ps = cg.nextSnap->ps;
        cg.snap = &cg.activeSnapshots[0];
        cg.nextSnap = &cg.activeSnapshots[1];
    }
};

TEST_F(CScrLooks, FilterIndexesAreCheckedAndBitFlagsChangeOneBit)
{
    // Filter 7, pass 3 and 400 quads are the highest accepted values. Each of the three refused
    // calls below goes one past a single one of these bounds.
    EXPECT_EQ(MethodErrorOf("set_filter_pass_quads", kEnt, {Int(7), Int(3), Int(400)}), "");
    EXPECT_EQ(Filters().passes[7][3].quads, 400);
    const std::string usage =
        "USAGE: ent set_filter_pass_quads( <filterindex 0-3>, <passindex 0-15>, <passquads 0-400> )\n";
    EXPECT_EQ(MethodErrorOf("set_filter_pass_quads", kEnt, {Int(7), Int(4), Int(1)}), usage);
    EXPECT_EQ(MethodErrorOf("set_filter_pass_quads", kEnt, {Int(8), Int(0), Int(1)}), usage);
    EXPECT_EQ(MethodErrorOf("set_filter_pass_quads", kEnt, {Int(0), Int(0), Int(401)}), usage);

    // With all bits set, clearing bit 5 (0x20) must give 0xFFFFFFDF, which shows that the other 31
    // bits are untouched.
    Filters().flags[2] = 0xFFFFFFFFu;
    EXPECT_EQ(MethodErrorOf("set_filter_bit_flag", kEnt, {Int(2), Int(5), Int(0)}), "");
    EXPECT_EQ(Filters().flags[2], 0xFFFFFFDFu);
    // Any non-zero value counts as on: 7 sets bit 5 again, just as 1 would.
    EXPECT_EQ(MethodErrorOf("set_filter_bit_flag", kEnt, {Int(2), Int(5), Int(7)}), "");
    EXPECT_EQ(Filters().flags[2], 0xFFFFFFFFu);
    // The flags word has 32 bits, so 31 is the last valid bit number.
    EXPECT_NE(MethodErrorOf("set_filter_bit_flag", kEnt, {Int(2), Int(32), Int(1)}), "");

    // Overlay 0, material 9 and sort 0 are all within the ranges in the text. The call fails
    // because no material was set at index 9, and the usage text gets that reason appended.
    EXPECT_EQ(MethodErrorOf("set_overlay_material", kEnt, {Int(0), Int(9), Int(0)}),
              "USAGE: ent set_overlay_material( <overlayIndex 0-3>, <materialindex 0-63>, <sortindex 0-2> ) - no "
              "material at that index\n");
    EXPECT_NE(MethodErrorOf("set_filter_pass_constant", kEnt, {Int(0), Int(0), Int(16), Float(1.0f)}), "");
}

TEST_F(CScrLooks, MapShaderConstantWithoutValuesStoresZeros)
{
    // The old value 9 makes the check meaningful: slot 2 has to be written with zeros, not merely
    // left as it was.
    Cent().scriptLooks.shaderConstants.values[2][0] = 9.0f;
    EXPECT_EQ(IntOfMethod("mapshaderconstant", kEnt, {Int(0), Int(2), S("weaponParam1")}), 1);
    const GfxShaderConstantSet &set = Cent().scriptLooks.shaderConstants;
    // Slot n is marked in use by bit n of the mask, so slot 2 sets 1 << 2, which is 4.
    EXPECT_TRUE(set.usedMask & (1u << 2));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.values[2][i], 0.0f) << i;
    // An unknown constant name is an ordinary result of 0, while a slot out of range, as in the
    // next call, raises a script error.
    EXPECT_EQ(IntOfMethod("mapshaderconstant", kEnt, {Int(0), Int(3), S("noSuchConstant"), Float(1.0f)}), 0);
    EXPECT_NE(MethodErrorOf("mapshaderconstant", kEnt, {Int(0), Int(7), S("weaponParam1")}), "");
}

// On the local player the constants go to its predicted entity (self) and to the set the view
// model is drawn with, its snapshot entity's.
TEST_F(CScrLooks, ShaderConstantsOfTheLocalPlayerReachTheViewModelsSet)
{
    CgameGlobals &cg = H().Globals();
    const int player = cg.clientNum;
    // The rest of the test relies on the snapshot's player being the local player.
    ASSERT_EQ(cg.nextSnap->ps.clientNum, player);
    EXPECT_EQ(IntOfMethod("mapshaderconstant", player, {Int(0), Int(1), S("weaponParam1"), Float(0.5f),
                                                        Float(0.25f)}), 1);
    // This is a reference to the live set, so the checks after setshaderconstant see its new
    // values without fetching the set again.
    const GfxShaderConstantSet &viewModel = Cent(player).scriptLooks.shaderConstants;
    EXPECT_TRUE(viewModel.usedMask & (1u << 1));
    EXPECT_EQ(viewModel.values[1][0], 0.5f);
    EXPECT_EQ(viewModel.values[1][1], 0.25f);
    EXPECT_TRUE(cg.predictedPlayerEntity.scriptLooks.shaderConstants.usedMask & (1u << 1));

    EXPECT_EQ(MethodErrorOf("setshaderconstant", player, {Int(0), Int(1), Float(1), Float(2), Float(3), Float(4)}),
              "");
    EXPECT_EQ(viewModel.values[1][3], 4.0f);
    EXPECT_EQ(cg.predictedPlayerEntity.scriptLooks.shaderConstants.values[1][3], 4.0f);
    // Another entity's constants stay its own.
    const int other = player + 1;
    // The 9s go to the next entity's slot 1. The view model's first value must remain the 1 stored
    // by the player's own call above.
    EXPECT_EQ(MethodErrorOf("setshaderconstant", other, {Int(0), Int(1), Float(9), Float(9), Float(9), Float(9)}), "");
    EXPECT_EQ(viewModel.values[1][0], 1.0f);
}

TEST_F(CScrLooks, SetModelScaleAndAttachmentsOnScriptMovers)
{
    // The type is set first because the scale builtin refuses entities that are not script movers,
    // as entity 6 shows below.
    Cent().nextState.eType = ET_SCRIPTMOVER;
    Cent().nextState.index = 7;
    // A name of the form "*3" refers to a model by number, so the old index 7 becomes 3.
    EXPECT_EQ(MethodErrorOf("setmodel", kEnt, {S("*3")}), "");
    EXPECT_EQ(Cent().nextState.index, 3);
    EXPECT_EQ(MethodErrorOf("setmodel", kEnt, {S("")}), "");
    EXPECT_EQ(Cent().nextState.index, 0);

    EXPECT_EQ(CScr_GetEntityScale(&Cent()), 1.0f) << "no scale set";
    EXPECT_EQ(MethodErrorOf("setscale", kEnt, {Float(2.5f)}), "");
    // The scale is held in 16 bits, with 10.0 stored as 65535 below, so 2.5 comes back only
    // approximately and needs a tolerance.
    EXPECT_NEAR(CScr_GetEntityScale(&Cent()), 2.5f, 1e-4f);
    EXPECT_EQ(MethodErrorOf("setscale", kEnt, {Float(10.0f)}), "");
    EXPECT_EQ(Cent().scriptLooks.scale, 65535);
    EXPECT_NE(MethodErrorOf("setscale", kEnt, {Float(10.5f)}), "") << "would wrap the 16-bit scale";
    EXPECT_NE(MethodErrorOf("setscale", kEnt, {Float(-1.0f)}), "");
    // The two refused calls must leave the last accepted scale in place.
    EXPECT_EQ(Cent().scriptLooks.scale, 65535);

    Cent(6).nextState.eType = ET_GENERAL;
    EXPECT_EQ(MethodErrorOf("setscale", 6, {Float(1.0f)}), "Can only set scale on script movers");

    // A model the local client has not precached is ignored without an error.
    EXPECT_EQ(MethodErrorOf("attach", kEnt, {S("not_precached"), S("tag_head")}), "");
    EXPECT_EQ(Cent().scriptLooks.attachModels[0], 0);

    // Hidden by the script, drawn again after show; a weapon's brass request shares no bit with it.
    Cent().flags |= CENT_FLAG_BRASS_RIGHT;
    EXPECT_FALSE(CG_IsEntityHidden(&Cent()));
    EXPECT_EQ(MethodErrorOf("hide", kEnt, {}), "");
    EXPECT_TRUE(CG_IsEntityHidden(&Cent()));
    EXPECT_EQ(MethodErrorOf("show", kEnt, {}), "");
    EXPECT_FALSE(Cent().scriptLooks.hidden);
    EXPECT_FALSE(CG_IsEntityHidden(&Cent()));
    Cent().flags &= ~CENT_FLAG_BRASS_RIGHT;

    // The view-model render flag: on client-only entities in use, reaching their scene add.
    EXPECT_NE(MethodErrorOf("setviewmodelrenderflag", kEnt, {Int(1)}), "");
    // spawnfakeent returns an index among the client-only entities, which are numbered after the
    // snapshot entities, so the offset turns it into an entity number.
    const int fake = CG_MAX_SNAPSHOT_ENTITIES + IntOf("spawnfakeent", {Int(0)});
    EXPECT_EQ(MethodErrorOf("setviewmodelrenderflag", fake, {Int(1)}), "");
    EXPECT_EQ(CScr_GetEntityRenderFlags(&Cent(fake)), 0x40000000u);
    EXPECT_EQ(MethodErrorOf("setviewmodelrenderflag", fake, {Int(0)}), "");
    EXPECT_EQ(CScr_GetEntityRenderFlags(&Cent(fake)), 0u);
}

// Speeds come from where the entity stands at the two snapshots (a missile's trajectory, not its
// launch point), and for vehicles from their networked motion along their facing.
TEST_F(CScrLooks, SpeedsFollowTheSnapshotsAndAVehiclesFacing)
{
    centity_t &cent = Cent();
    CgameGlobals &cg = H().Globals();
    TwoSnapshots();
    cg.frameInterpolation = 0.5f;
    // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value. A
    // speed of -1 stands for a call that returned nothing, and the float is read before Release
    // clears the result.
    auto speedOf = [&]() {
        CScrHarness::CallResult r = H().CallMethod("getspeed", Self(kEnt), {});
        EXPECT_EQ(r.returned.size(), 1u) << r.error;
        const float speed = r.returned.empty() ? -1.0f : r.returned[0].u.floatValue;
        Release(r);
        return speed;
    };
    // A missile flying 200 units/s along y from one launch point: both snapshots carry that point.
    cent.nextState.eType = ET_MISSILE;
    // With trTime 900, the missile is at y = 20 at time 1000 and y = 40 at time 1100. That is 20
    // units in 0.1 s, or 200 per second, whereas comparing the two equal bases would give 0.
    for (trajectory_t *tr : {&cent.prevState.pos, &cent.nextState.lerp.pos}) {
        *tr = trajectory_t{};
        tr->trType = TR_LINEAR;
        tr->trTime = 900;
        Vec3Set(tr->trBase, 0.0f, 0.0f, 0.0f);
        Vec3Set(tr->trDelta, 0.0f, 200.0f, 0.0f);
    }
    EXPECT_NEAR(speedOf(), 200.0f, 0.01f);
    CScrHarness::CallResult type = H().CallMethod("getmovementtype", Self(kEnt), {});
    ASSERT_EQ(type.returned.size(), 1u);
    // 200 units per second counts as "sprint"; the next test gets "run" at 150.
    EXPECT_STREQ(SL_ConvertToString(type.returned[0].u.stringValue), "sprint");
    Release(type);

    // A vehicle without a physics vehicle facing +x, its delta half-way from (100, 0) to
    // (300, 400): 200 along its facing; its velocity is the interpolated delta itself.
    cent.nextState.eType = ET_VEHICLE;
    Vec3Set(cent.pose.angles, 0.0f, 0.0f, 0.0f);
    Vec3Set(cent.prevState.pos.trDelta, 100.0f, 0.0f, 0.0f);
    Vec3Set(cent.nextState.lerp.pos.trDelta, 300.0f, 400.0f, 0.0f);
    // Half-way between the two deltas is (200, 200), whose length is about 283. The expected 200
    // is its part along the +x facing, so a plain length would fail here.
    EXPECT_NEAR(speedOf(), 200.0f, 0.01f);
    CScrHarness::CallResult velocity = H().CallMethod("getvelocity", Self(kEnt), {});
    ASSERT_EQ(velocity.returned.size(), 1u);
    EXPECT_NEAR(velocity.returned[0].u.vectorValue[0], 200.0f, 0.01f);
    EXPECT_NEAR(velocity.returned[0].u.vectorValue[1], 200.0f, 0.01f);
    Release(velocity);
}

TEST_F(CScrLooks, MovementTypeBulletTraceAndStance)
{
    centity_t &cent = Cent();
    CgameGlobals &cg = H().Globals();
    TwoSnapshots();
    // This must equal the gap that TwoSnapshots leaves between the server times. 150 units per
    // second over 100 ms is then a step of 15 units.
    const int dt = 100;
    cent.prevState.pos.trBase[0] = 0.0f;
    cent.nextState.lerp.pos.trBase[0] = 150.0f * static_cast<float>(dt) / 1000.0f;
    CScrHarness::CallResult r = H().CallMethod("getmovementtype", Self(kEnt), {});
    ASSERT_EQ(r.returned.size(), 1u);
    EXPECT_STREQ(SL_ConvertToString(r.returned[0].u.stringValue), "run");
    Release(r);
    cent.nextState.lerp.pos.trBase[0] = 0.0f;
    r = H().CallMethod("getmovementtype", Self(kEnt), {});
    EXPECT_STREQ(SL_ConvertToString(r.returned[0].u.stringValue), "");
    Release(r);

    // The trace runs through empty space high above the map, so it ends at its full length:
    // fraction 1 and the end point as position.
    CScrHarness::CallResult trace = H().Call("bullettrace", {Vec(0, 0, 100000), Vec(10, 0, 100000), Int(0), Int(0)});
    ASSERT_EQ(trace.error, "");
    ASSERT_EQ(trace.returned.size(), 1u);
    const unsigned int array = trace.returned[0].u.pointerValue;
    VariableValue fraction = Element(array, "fraction");
    EXPECT_EQ(fraction.u.floatValue, 1.0f);
    VariableValue position = Element(array, "position");
    EXPECT_EQ(position.u.vectorValue[0], 10.0f);
    VariableValue entity = Element(array, "entity");
    EXPECT_EQ(entity.type, VAR_UNDEFINED);
    VariableValue surface = Element(array, "surfacetype");
    EXPECT_STREQ(SL_ConvertToString(surface.u.stringValue), "none");
    // Each element was fetched with a reference of its own, so the four are released separately
    // from the array that trace holds.
    for (VariableValue *v : {&fraction, &position, &entity, &surface})
        Scr_RemoveRefToValue(kInst, v);
    Release(trace);

    // The stance is taken from the predicted player state, the one thing changed here, even though
    // the method is called on kEnt.
    cg.predictedPlayerState.pm_flags |= PMF_DUCKED;
    r = H().CallMethod("getstance", Self(kEnt), {Int(0)});
    EXPECT_STREQ(SL_ConvertToString(r.returned[0].u.stringValue), "crouch");
    Release(r);
}

TEST_F(CScrLooks, RumblesAreFoundByNameOrIndexAndTheFirstIsNone)
{
    // Config strings 1010 and 1011 are rumbles 0 and 1, and they must be set before a name can be
    // found.
    H().Game().SetConfigString(1010, "rumble_zero");
    H().Game().SetConfigString(1011, "Rumble_One");
    // The name is present at index 0, yet it is refused like an unknown one, because index 0 means
    // no rumble.
    EXPECT_EQ(MethodErrorOf("playrumbleonentity", kEnt, {Int(0), S("rumble_zero")}),
              "unknown rumble name 'rumble_zero'");
    EXPECT_EQ(MethodErrorOf("playrumbleonentity", kEnt, {Int(0), Int(0)}), "unknown rumble name ''");
    // The lower-case name finds "Rumble_One", so letter case does not matter.
    EXPECT_EQ(MethodErrorOf("playrumblelooponentity", kEnt, {Int(0), S("rumble_one")}), "");
    EXPECT_TRUE(Cent().flags & 0x1000);
    // The loop was started by name and is stopped by index 1. The cleared flag shows that both
    // refer to the same rumble.
    EXPECT_EQ(MethodErrorOf("stoprumble", kEnt, {Int(0), Int(1)}), "");
    EXPECT_FALSE(Cent().flags & 0x1000);
}

// A trigger at the origin with the shape flags; the player box is (-15,-15,0)..(15,15,70).
class CScrTriggers : public CScrLooks {
protected:
    // The shape bits are added to whatever flags the entity already has. The bounds are relative
    // to the entity's origin, and radius is also the half width of a box trigger. A non-zero minZ
    // lifts the base off the origin, which a cylinder does not accept.
    centity_t &Trigger(int n, uint32_t shape, float radius, float height, float minZ = 0.0f)
    {
        centity_t &t = Cent(n);
        t.nextState.number = n;
        t.flags |= CENT_FLAG_CLIENT_TRIGGER | shape;
        Vec3Set(t.pose.u.general.mins, -radius, -radius, minZ);
        Vec3Set(t.pose.u.general.maxs, radius, radius, height);
        return t;
    }
    static bool Touches(const centity_t &trigger, float x)
    {
        const vec3_t mins = {x - 15.0f, -15.0f, 0.0f}, maxs = {x + 15.0f, 15.0f, 70.0f};
        return CG_TriggerTouchesBox(0, mins, maxs, &trigger);
    }
};

TEST_F(CScrTriggers, CylinderTouchesByTheBoxEdgeAndRefusesABadBase)
{
    const centity_t &cylinder = Trigger(20, CG_CENT_FLAG_CYLINDER_TRIGGER, 50.0f, 100.0f);
    // At x = 60 the player box begins at 45, inside the radius of 50. At x = 66 it begins at 51,
    // just outside.
    EXPECT_TRUE(Touches(cylinder, 60.0f)) << "the centre is outside the radius, the edge inside";
    EXPECT_FALSE(Touches(cylinder, 66.0f));
    const centity_t &raised = Trigger(21, CG_CENT_FLAG_CYLINDER_TRIGGER, 50.0f, 100.0f, 5.0f);
    // The capture has to exist before the touch check that prints the message.
    EnginePrintCapture prints;
    EXPECT_FALSE(Touches(raised, 0.0f)) << "a cylinder not based at its origin touches nothing";
    EXPECT_TRUE(prints.Saw("cylinder trigger 21 does not start at its origin (mins z 5)\n"));
    // The change is made on a copy, so the real trigger keeps its flag. The copy is still a
    // cylinder and the box stands at its centre, so the missing trigger flag alone decides the
    // result.
    centity_t plain = cylinder;
    plain.flags &= ~CENT_FLAG_CLIENT_TRIGGER;
    EXPECT_FALSE(Touches(plain, 0.0f));
}

// A box of half width 10 standing on its origin: turned by 45 degrees its corner reaches further.
TEST_F(CScrTriggers, OrientedBoxesTouchInTheirOwnFrame)
{
    centity_t &box = Trigger(25, CENT_FLAG_TRIGGER_BOX, 10.0f, 50.0f);
    const struct {
        float yaw;
        float x;
        bool touches;
    } cases[] = {{0.0f, 24.0f, true}, {0.0f, 30.0f, false}, {45.0f, 30.0f, true}, {45.0f, 40.0f, false}};
    for (const auto &c : cases) {
        box.pose.angles[1] = c.yaw;
        EXPECT_EQ(Touches(box, c.x), c.touches) << c.yaw << " " << c.x;
    }
}

TEST_F(CScrTriggers, IsTouchingRefusesTwoShapesAndTeamThreeActorsTouchNothing)
{
    Trigger(20, CG_CENT_FLAG_CYLINDER_TRIGGER, 50.0f, 100.0f);
    // This solid value makes entity 22 a brush entity, so the call below pairs a cylinder with a
    // brush and is refused.
    Cent(22).nextState.solid = static_cast<int32_t>(CG_SOLID_BMODEL);
    EXPECT_EQ(MethodErrorOf("istouching", 20, {Ent(22)}),
              "istouching cannot be called on 2 brush/cylinder/box entities");
    // Entity 23 is a player and has no trigger shape of its own, so it may be tested against
    // either of the others.
    Cent(23).nextState.eType = ET_PLAYER;
    EXPECT_EQ(IntOfMethod("istouching", 23, {Ent(20)}), 1);
    EXPECT_EQ(IntOfMethod("istouching", 23, {Ent(22)}), 0) << "a brush entity that is no trigger";

    // An actor standing in the linked trigger touches it, unless it is of team 3.
    centity_t &trigger = Cent(20);
    // The trigger is marked valid and given its solid value before it is linked, so that
    // CG_DoTouchTriggers can find it.
    trigger.flags |= CENT_FLAG_NEXT_VALID;
    trigger.nextState.solid = static_cast<int32_t>(CG_SOLID_BMODEL);
    // With every class bit set, the mask excludes no kind of entity, which leaves the team as the
    // one difference between the two passes.
    trigger.scriptLooks.triggerClassMask = 0xFFFFFFFFu;
    CG_LinkEntity(0, 20);
    centity_t &actor = Cent(24);
    actor.nextState.number = 24;
    actor.nextState.eType = ET_ACTOR;
    for (const int team : {1, 3}) {
        // The queue is emptied on each pass. Otherwise the notify from team 1 would still be
        // counted when team 3 expects 0.
        CG_ClearTriggerNotifies();
        actor.nextState.lerp.u.actor.team = team;
        CG_DoTouchTriggers(&actor, 0);
        EXPECT_EQ(CG_GetQueuedTriggerNotifyCount(), team == 3 ? 0 : 1) << "team " << team;
    }
    CG_ClearTriggerNotifies();
    CG_UnlinkEntity(0, 20);
}

} // namespace

namespace {

// istouching takes the entity of self's number: on the local player its snapshot entity, not
// the predicted one.
TEST_F(CScrTriggers, IsTouchingTakesTheEntityOfTheNumber)
{
    Trigger(20, CG_CENT_FLAG_CYLINDER_TRIGGER, 50.0f, 100.0f);
    CgameGlobals &cg = H().Globals();
    const int player = cg.clientNum;
    Cent(player).nextState.eType = ET_PLAYER;
    Vec3Set(Cent(player).pose.origin, 0.0f, 0.0f, 0.0f);
    // The two copies of the player stand on opposite sides of the question: the snapshot entity in
    // the cylinder, the predicted one 1000 units away. Swapping them below must flip the answer,
    // which shows which copy is used.
    Vec3Set(cg.predictedPlayerEntity.pose.origin, 1000.0f, 0.0f, 0.0f);
    EXPECT_EQ(IntOfMethod("istouching", player, {Ent(20)}), 1);
    Vec3Set(Cent(player).pose.origin, 1000.0f, 0.0f, 0.0f);
    Vec3Set(cg.predictedPlayerEntity.pose.origin, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(IntOfMethod("istouching", player, {Ent(20)}), 0);
}

TEST_F(CScrTriggers, TheTagCacheAnswersOncePerClientTime)
{
    centity_t &cent = Cent();
    cent.nextState.number = kEnt;
    // SL_GetString takes a reference on the string, given back by SL_RemoveRefToString at the end
    // of the test.
    const unsigned int tag = SL_GetString("tag_origin", 0);
    CScrTagCache cache{};
    // No entity has number -1, so the cache cannot match and the tag has to be looked up, which
    // fails without a model.
    cache.entnum = -1;
    EXPECT_EQ(CScr_GetCachedTagMatrix(&cent, tag, &cache, false), 0) << "no model, no error asked";
    // The cache is filled by hand with the current client time, this entity and this tag. The
    // entity still has no model, so the answer 1 can come only from the cache.
    cache = {CG_GetClientTime(0), kEnt, tag, {}, {}};
    EXPECT_EQ(CScr_GetCachedTagMatrix(&cent, tag, &cache, false), 1) << "found already this client time";
    SL_RemoveRefToString(tag);
}

} // namespace
