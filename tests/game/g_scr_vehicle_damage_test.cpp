// Damage to script vehicles: the kinds of damage a vehicle takes, the grenade splash from
// underneath, finishvehicledamage's health floor, pain and death and its ejection of teammates,
// the vehicle as a sentient with a scripted target; and, with the game type's callbacks loaded,
// the damage routine handing a hit to CodeCallback_VehicleDamage, which finishes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/g_callback_game_test.h"
#include "game/g_combat.h"
#include "game/g_destructible.h"
#include "game/g_hitloc.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_const.h"
#include "game/g_scr_native_support.h"
#include "game/g_scr_vehicle_occupants.h"
#include "game/g_scr_vehicle_damage.h"
#include "game/g_vehicle_occupants.h"
#include "game/g_vehicle_seats.h"
#include "game/g_vehicle_test_support.h"
#include "game/g_vehicle_threat.h"
#include "game/sentient.h"
#include "game/sentient_info.h"

namespace {

// Names of the notifies heard since the last clear, oldest first. The list outlives a single test,
// so SetUp empties it after the spawn, and a test empties it again just before a step whose
// notifies it checks.
std::vector<std::string> s_notifies;

// Keeps the text instead of the string's number, so tests can compare with literals. The object's
// number is ignored: a notify on any object lands in the same list.
void RecordNotify(unsigned int, unsigned int stringValue)
{
    s_notifies.emplace_back(SL_ConvertToString(stringValue));
}

// Place of the first notify of that name, or -1 when it was never heard. Since -1 is less than any
// place, a test of order must first make sure that the earlier notify is there at all.
int Index(const char *name)
{
    const auto it = std::find(s_notifies.begin(), s_notifies.end(), name);
    return it == s_notifies.end() ? -1 : static_cast<int>(it - s_notifies.begin());
}

// Four wheels plus a driver's seat, one gunner's seat and a tag to enter by at x = 150. Tests that
// seat a player put him at (150, 0), on the entry tag and so within the 160 units that Define
// allows.
std::vector<VehicleTestWheel> Tags()
{
    std::vector<VehicleTestWheel> tags = VehicleTestModel::FourWheels();
    tags.push_back({"tag_driver", 0.0f, 0.0f, 30.0f});
    tags.push_back({"tag_gunner1", -10.0f, 0.0f, 30.0f});
    tags.push_back({"tag_enter_left", 150.0f, 0.0f, 0.0f});
    return tags;
}

// Fills in only the fields named here and leaves the others as they are. The damage permissions
// are not among them, so a definition that starts zeroed lets through only the kinds that need no
// permission.
void Define(VehicleDef *def)
{
    def->name = "test_car";
    def->type = VEH_TYPE_4_WHEEL;
    def->isDrivable = 1;
    def->numberOfGunners = 1;
    def->numberOfSeats = 2;
    def->driverControlledGunPos = -1;
    def->enterRadiusDriver = 160.0f;
    def->enterRadiusGunner[0] = 160.0f;
}

// Calls the natives without a game type's scripts, so finishvehicledamage works on the car
// directly and no callback stands between. Method returns the script error's text, which is why an
// empty string means that the call was accepted.
class VehicleDamageMethodTest : public VehicleGameTestOf<ScrNativeGameTest> {
protected:
    void SetUp() override
    {
        ScrNativeGameTest::SetUp();
        StartVehicles(Tags(), RecordNotify);
        // Comes before the spawn, which asks for a vehicle by the name that Define writes.
        Define(&m_def);
        m_car = SpawnTestVehicle("test_car");
        Scr_SetString(&m_car->classname, scr_const.script_vehicle);
        m_car->health = 100;
        m_car->takedamage = 1;
        // Comes last, so notifies raised while the car was being set up can't be taken for those
        // of a test.
        s_notifies.clear();
    }
    // finishvehicledamage(inflictor, attacker, damage, 0, mod, "none", point, dir, "none", 0, 0, 0, "", eject).
    std::string Finish(game_entity_t *attacker, int damage, bool eject = false, int dflags = 0, int modelIndex = 0)
    {
        // The attacker is passed as the inflictor too. Health is not put back between calls, so
        // each hit starts from what the one before left: from 100, a hit of 30 leaves 70.
        return Method(m_car, "finishvehicledamage",
                      {E(attacker), E(attacker), I(damage), I(dflags), S("MOD_RIFLE_BULLET"), S("none"), V(1, 2, 3),
                       V(2, 0, 0), S("none"), I(0), I(1), I(modelIndex), S(""), I(eject ? 1 : 0)});
    }
    // Asks with a default weapon, so the answer turns on the means of death, the damage flags, the
    // definition and whoever is in the car.
    bool Immune(int mod, int dflags = 0) const { return VEH_IsImmuneToDamage(m_car, mod, dflags, Weapon{}); }

    game_entity_t *m_car = nullptr;
};

TEST_F(VehicleDamageMethodTest, KindsOfDamageTheDefinitionLetsThrough)
{
    EXPECT_TRUE(Immune(MOD_MELEE)) << "never";
    // With the permissions on, a refusal of melee can't be put down to a missing one.
    m_def.bulletDamage = m_def.grenadeDamage = m_def.projectileDamage = m_def.projectileSplashDamage = 1;
    m_def.heavyExplosiveDamage = m_def.remoteControl = 1;
    m_def.cameraMode = 4;
    EXPECT_TRUE(Immune(MOD_MELEE)) << "not even with every kind allowed";
    EXPECT_TRUE(Immune(MOD_FALLING));
    // The definition must be zeroed first, because Define would leave the permissions set above
    // switched on. The car reads m_def itself, so the change counts from the next question on.
    m_def = {};
    Define(&m_def);
    // Explosive and gas damage get through with no permission set, while the bullets below are
    // refused in the same state.
    EXPECT_FALSE(Immune(MOD_EXPLOSIVE));
    EXPECT_FALSE(Immune(MOD_GAS));
    EXPECT_TRUE(Immune(MOD_RIFLE_BULLET));
    EXPECT_TRUE(Immune(MOD_RIFLE_BULLET, 0x2)) << "armour piercing needs the definition's leave";
    m_def.armorPiercingDamage = 1;
    // Flag and permission are needed together: the flag alone was refused two lines up.
    // bulletDamage is still 0 here, so an ordinary bullet, as in the pistol case that follows,
    // stays refused.
    EXPECT_FALSE(Immune(MOD_RIFLE_BULLET, 0x2));
    EXPECT_TRUE(Immune(MOD_PISTOL_BULLET));
    EXPECT_TRUE(Immune(MOD_CRUSH));
    m_def.cameraMode = 4; // horse
    EXPECT_FALSE(Immune(MOD_CRUSH));
    // The camera mode set for the crush case is still 4, so this also shows that it does not open
    // the car to burning; remoteControl does that.
    EXPECT_TRUE(Immune(MOD_BURNED));
    m_def.remoteControl = 1;
    EXPECT_FALSE(Immune(MOD_BURNED));
    EXPECT_TRUE(Immune(MOD_PROJECTILE_SPLASH));

    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    // The god mode case needs a real occupant in the driver's seat. Explosive damage was let
    // through above, so only the driver's flag can account for the refusal that follows.
    ASSERT_TRUE(VEH_LinkPlayer(m_car, driver, VEH_POS_DRIVER, true));
    driver->flags |= FL_GODMODE;
    EXPECT_TRUE(Immune(MOD_EXPLOSIVE)) << "the driver's god mode covers the vehicle";
    driver->flags &= ~FL_GODMODE;
    VEH_PlayerExitVehicle(driver, VEH_UNLINK_NORMAL, "test");

    // The script method takes flags, means of death and weapon name, and returns 1 for immune. The
    // driver has left and his flag is cleared, so the 0 for explosive damage below comes from the
    // definition alone.
    EXPECT_EQ("", Method(m_car, "isvehicleimmunetodamage", {I(0), S("MOD_MELEE"), S("none")}));
    EXPECT_EQ(1, ResultInt());
    EXPECT_EQ("", Method(m_car, "isvehicleimmunetodamage", {I(0), S("MOD_EXPLOSIVE"), S("none")}));
    EXPECT_EQ(0, ResultInt());
}

TEST_F(VehicleDamageMethodTest, GrenadeSplashCloseUnderTheHullCountsAsFromUnderneath)
{
    Vec3Set(m_car->r.maxs, 100.0f, 60.0f, 40.0f);
    // With the car at the world's origin, each point in the table is also its offset from the car.
    Vec3Set(m_car->vehicle->phys.origin, 0.0f, 0.0f, 0.0f);
    struct Case {
        float x;
        float z;
        int mod;
        int expected;
    };
    // The limit is 48^2 = 2304. The first point gives 400 + 900 = 1300 and counts; the second
    // gives 400 + 2500 = 2900 and does not. The last is only 40 away, 1600, so distance would let
    // it pass and its height alone rules it out.
    const Case cases[] = {
        {30.0f, -20.0f, MOD_GRENADE_SPLASH, 1},  // 20^2 + 30^2 < 48^2
        {50.0f, -20.0f, MOD_GRENADE_SPLASH, 0},  // too far out
        {30.0f, -20.0f, MOD_GRENADE, 0},         // not a splash
        {0.0f, 40.0f, MOD_GRENADE_SPLASH, 0},    // above the hull's middle
    };
    for (const Case &c : cases) {
        const vec3_t point = {c.x, 0.0f, c.z};
        // Starts at 0 for each case, so a 1 from the case before can't carry over.
        int underneath = 0;
        VEH_CheckUnderneathHit(m_car, nullptr, nullptr, point, c.mod, Weapon{}, &underneath);
        EXPECT_EQ(c.expected, underneath) << c.x << " " << c.z;
    }
    int underneath = 0;
    VEH_CheckUnderneathHit(m_car, nullptr, nullptr, nullptr, MOD_GRENADE_SPLASH, Weapon{}, &underneath);
    EXPECT_EQ(0, underneath) << "no point";
}

TEST_F(VehicleDamageMethodTest, AKillingBlowStopsAtMinus999AfterTheDamageNotify)
{
    game_entity_t *attacker = Player(0, 500.0f, 0.0f);
    EXPECT_EQ("", Finish(attacker, 30));
    EXPECT_EQ(70, m_car->health);
    EXPECT_EQ(-1, Index("death"));
    // 10 - 2000 would be -1990; the floor brings it to -999. The list is emptied next, so the
    // notify of the first, harmless hit can't stand in for this one's.
    m_car->health = 10;
    s_notifies.clear();
    EXPECT_EQ("", Finish(attacker, 2000));
    EXPECT_EQ(-999, m_car->health);
    // Needed before the comparison below: were the damage notify missing, its index of -1 would
    // let any death notify pass as the later one.
    ASSERT_GE(Index("damage"), 0);
    EXPECT_GT(Index("death"), Index("damage"));
    EXPECT_TRUE(m_car->flags & FL_VEHICLE_FREED) << "the die callback ran";
    s_notifies.clear();
    // A second blow on the wreck must neither lower its health nor announce its death again. The
    // call itself still succeeds, as does the one below with a damage of 0.
    EXPECT_EQ("", Finish(attacker, 50));
    EXPECT_EQ(-999, m_car->health) << "a dead vehicle takes no more";
    EXPECT_EQ(-1, Index("death"));
    EXPECT_EQ("", Finish(attacker, 0));
}

// A hit on an attached model is the destructible's: none of it reaches the vehicle's health
// unless the damage flags skip the destructible.
TEST_F(VehicleDamageMethodTest, TheDestructibleTakesTheHitUnlessTheFlagsSkipIt)
{
    // Builds the smallest destructible there is, one piece with 100 health, out of locals. The car
    // only borrows a pointer to the record.
    DestructiblePiece piece = {};
    piece.health = 100;
    DestructibleDef def = {};
    def.numPieces = 1;
    def.pieces = &piece;
    DestructiblePieceState state = {};
    Destructible record = {};
    record.entNum = m_car->s.number;
    record.ddef = &def;
    record.pieceArray = &state;
    record.pieceCount = 1;
    m_car->destructible = &record;
    game_entity_t *attacker = Player(0, 500.0f, 0.0f);
    EXPECT_EQ("", Finish(attacker, 30, false, 0, 1));
    EXPECT_EQ(100, m_car->health);
    // Same hit and same model index, with only the damage flags changed to 1. 100 - 30 = 70 also
    // shows that the first hit had left the car's health whole.
    EXPECT_EQ("", Finish(attacker, 30, false, 1, 1));
    EXPECT_EQ(70, m_car->health) << "the full damage";
    // The record is a local of this test while the car lives on until the fixture is torn down, so
    // the pointer has to go before the function returns.
    m_car->destructible = nullptr;
}

TEST_F(VehicleDamageMethodTest, EjectTeammatesOnAKillingBlowLeavesTheAttackerIn)
{
    game_entity_t *driver = Player(0, 150.0f, 0.0f);
    game_entity_t *gunner = Player(1, 150.0f, 0.0f);
    ASSERT_TRUE(VEH_LinkPlayer(m_car, driver, VEH_POS_DRIVER, true));
    ASSERT_TRUE(VEH_LinkPlayer(m_car, gunner, VEH_POS_MIN_GUNNER, true));
    // Asks for ejection, but 100 - 20 = 80 leaves the car alive, so the driver keeps his seat.
    EXPECT_EQ("", Finish(gunner, 20, true));
    EXPECT_EQ(driver->s.number, VEH_GetOccupantEntNum(m_car->vehicle, VEH_POS_DRIVER)) << "not a killing blow";
    // Keeps the death itself from emptying the seats. What happens to the driver after the next
    // hit is then the work of the eject argument alone.
    m_car->vehicle->flags |= VEH_FLAG_DONT_EJECT_OCCUPANTS_ON_DEATH;
    EXPECT_EQ("", Finish(gunner, 500, true));
    EXPECT_EQ(ENTITYNUM_NONE, VEH_GetOccupantEntNum(m_car->vehicle, VEH_POS_DRIVER)) << "ejected";
    EXPECT_EQ(gunner->s.number, VEH_GetOccupantEntNum(m_car->vehicle, VEH_POS_MIN_GUNNER)) << "the attacker stays";
    // The attacker is still seated in the wreck, so the test takes him out itself.
    VEH_PlayerExitVehicle(gunner, VEH_UNLINK_NORMAL, "test");
}

TEST_F(VehicleDamageMethodTest, ASentientVehicleTakesAScriptedTarget)
{
    game_entity_t *target = Player(0, 500.0f, 0.0f);
    const std::string notSentient = "entity " + std::to_string(m_car->s.number) + " is not a sentient\n";
    EXPECT_EQ(notSentient, Method(m_car, "vehsetentitytarget", {E(target)}));
    EXPECT_EQ(notSentient, Method(m_car, "vehclearentitytarget", {}));
    // Set before makesentient, because the new sentient takes its team from the vehicle.
    m_car->vehicle->team = 2;
    EXPECT_EQ("", Method(m_car, "makesentient", {}));
    sentient_t *sentient = m_car->vehicle->sentient;
    ASSERT_NE(nullptr, sentient);
    EXPECT_EQ(sentient, m_car->sentient);
    EXPECT_EQ(2, sentient->eTeam);
    EXPECT_FLOAT_EQ(0.574f, m_car->vehicle->fovCosine);
    EXPECT_EQ(100, m_car->vehicle->sightLatency);
    // Counts the slots in use across the whole table. A second makesentient that took another slot
    // would show up as one more, even if the car's pointer had not changed.
    const auto inUse = [] {
        return std::count_if(std::begin(g_sentients), std::end(g_sentients),
                             [](const sentient_t &s) { return s.inuse != 0; });
    };
    const auto before = inUse();
    EXPECT_EQ("", Method(m_car, "makesentient", {}));
    EXPECT_EQ(sentient, m_car->sentient) << "a second call keeps the one it has";
    EXPECT_EQ(before, inUse());

    EXPECT_EQ("", Method(m_car, "vehsetentitytarget", {E(target), F(0.5f)}));
    EXPECT_EQ(target, sentient->scriptTargetEnt.ent());
    EXPECT_FALSE(sentient->targetEnt.isDefined()) << "below weight 1 the threats decide";
    EXPECT_EQ("", Method(m_car, "vehsetentitytarget", {E(target), F(3.0f)}));
    // The weight of 3 is held to 1, which is also the weight at which the scripted target becomes
    // the enemy at once.
    EXPECT_FLOAT_EQ(1.0f, sentient->entityTargetThreat);
    EXPECT_EQ(target, sentient->targetEnt.ent()) << "at weight 1 the enemy at once";
    EXPECT_EQ("", Method(m_car, "vehclearentitytarget", {}));
    EXPECT_FALSE(sentient->scriptTargetEnt.isDefined());
    EXPECT_FALSE(sentient->targetEnt.isDefined());
}

// The car faces +x; an enemy straight behind it is never seen afresh, so a 1 comes from the
// vehicle's record of him.
TEST_F(VehicleDamageMethodTest, SightMethodsReuseTheRecordWhileItIsRecent)
{
    game_entity_t *enemy = Player(0, -100.0f, 0.0f);
    const std::string notSentient = "entity " + std::to_string(m_car->s.number) + " is not a sentient\n";
    EXPECT_EQ(notSentient, Method(m_car, "vehcansee", {E(enemy)}));
    EXPECT_EQ("", Method(m_car, "makesentient", {}));
    Sentient_SetTeam(m_car->sentient, 1);
    // The test gives the enemy his sentient by hand and so frees it by hand at the end. The two
    // teams differ, 1 against 2.
    enemy->sentient = Sentient_Alloc(enemy);
    Sentient_SetTeam(enemy->sentient, 2);
    // A reference into the car's own record of this enemy: the test ages the record through it and
    // later reads back what the sight methods wrote.
    sentient_info_t &info = *VEH_GetSightInfo(m_car->vehicle, enemy->sentient);
    info.VisCache.iLastUpdateTime = info.VisCache.iLastVisTime = level.time - 200;
    info.VisCache.bVisible = 1;

    EXPECT_EQ("", Method(m_car, "vehcansee", {E(enemy)}));
    EXPECT_EQ(1, ResultInt()) << "200 ms old: within the default latency of 250";
    // One second is 1000 ms, and the last sighting is 200 ms old, so it still counts.
    EXPECT_EQ("", Method(m_car, "vehseenrecently", {E(enemy), F(1.0f)}));
    EXPECT_EQ(1, ResultInt());
    EXPECT_EQ("", Method(m_car, "vehcansee", {E(enemy), I(50)}));
    EXPECT_EQ(0, ResultInt()) << "older than 50 ms: looked at again";
    EXPECT_EQ(0, info.VisCache.bVisible);
    // Now 500 ms old against a limit of 0.2 s, or 200 ms, so the sighting is no longer recent.
    info.VisCache.iLastUpdateTime = info.VisCache.iLastVisTime = level.time - 500;
    EXPECT_EQ("", Method(m_car, "vehseenrecently", {E(enemy), F(0.2f)}));
    EXPECT_EQ(0, ResultInt());

    info.VisCache.iLastVisTime = level.time;
    // Weight 1 fills both the scripted target and the current enemy, so the call below has both to
    // clear. The time of the last sighting was set to now just above, so that a 0 afterwards shows
    // the record was wiped.
    Sentient_SetScriptTarget(m_car->sentient, enemy, 1.0f, 0);
    ASSERT_EQ(enemy, m_car->sentient->targetEnt.ent());
    EXPECT_EQ("", Method(m_car, "vehclearenemy", {I(0), I(0)}));
    EXPECT_FALSE(m_car->sentient->targetEnt.isDefined());
    EXPECT_FALSE(m_car->sentient->scriptTargetEnt.isDefined()) << "the scripted target was that enemy";
    EXPECT_EQ(0, VEH_GetSightInfo(m_car->vehicle, enemy->sentient)->VisCache.iLastVisTime) << "record cleared";
    Sentient_Free(enemy->sentient);
}

// With the game type's scripts loaded: its vehicle damage callback finishes the hit.
class VehicleDamageCallbackTest : public VehicleGameTestOf<CallbackGameTest> {
protected:
    void SetUp() override
    {
        CallbackGameTest::SetUp();
        // No recorder is passed: these tests judge by the callback's fields and the car's health.
        StartVehicles(Tags(), nullptr);
        Define(&m_def);
        m_car = SpawnTestVehicle("test_car");
        Scr_SetString(&m_car->classname, scr_const.script_vehicle);
        m_car->health = 100;
        m_car->takedamage = 1;
    }
    void Hit(int damage, int mod, const vec3_t point)
    {
        const vec3_t dir = {1.0f, 0.0f, 0.0f};
        // No inflictor and no attacker. The means of death and the point are what the tests vary
        // to steer the immunity check and the underneath check.
        G_DamageEntity(m_car, nullptr, nullptr, dir, point, damage, 0, mod, Weapon{0}, HITLOC_NONE, 0, 0, 0, 0);
    }

    game_entity_t *m_car = nullptr;
};

TEST_F(VehicleDamageCallbackTest, TheGameTypesCallbackFinishesTheHitAndMeleeNeverReachesIt)
{
    // Without this permission the bullet would be refused before the callback, and the fields
    // below would not be written.
    m_def.bulletDamage = 1;
    const vec3_t side = {200.0f, 0.0f, 0.0f};
    Hit(30, MOD_RIFLE_BULLET, side);
    EXPECT_EQ(30, FieldInt("vehicledamage_damage"));
    EXPECT_EQ("MOD_RIFLE_BULLET", LevelString("vehicledamage_mod"));
    EXPECT_EQ(0, FieldInt("vehicledamage_underneath"));
    EXPECT_EQ(70, m_car->health) << "finishvehicledamage applied it";

    Hit(40, MOD_MELEE, side);
    // The field still holds the bullet's 30 and not 40, so the callback did not run a second time.
    EXPECT_EQ(30, FieldInt("vehicledamage_damage")) << "immune: no callback";
    EXPECT_EQ(70, m_car->health);

    m_def.grenadeDamage = 1;
    const float *origin = m_car->vehicle->phys.origin;
    // Straight below the origin by 5 units: 5^2 = 25 is far within 48^2, so the splash counts as
    // from underneath. 70 - 20 then leaves 50.
    const vec3_t below = {origin[0], origin[1], origin[2] - 5.0f};
    Hit(20, MOD_GRENADE_SPLASH, below);
    EXPECT_EQ(1, FieldInt("vehicledamage_underneath"));
    EXPECT_EQ(50, m_car->health);
}

} // namespace

namespace {

// finishvehicleradiusdamage as a script calls it on the car, from a blast at point whose cone
// faces coneDir; the game type's vehicle damage callback then finishes what got through.
void RadiusDamage(game_entity_t *car, const vec3_t point, const vec3_t coneDir)
{
    constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
    scrVmPub_t &vm = gScrVmPub[kInst];
    // Arguments last first: cone direction, cone cosine, radius, point, weapon, mod, flags, min,
    // max, damage, attacker, inflictor.
    Scr_AddVector(kInst, coneDir);
    // A cosine of 0.5 makes a cone of 60 degrees to either side of its direction.
    Scr_AddFloat(kInst, 0.5f);
    Scr_AddFloat(kInst, 256.0f);
    Scr_AddVector(kInst, point);
    Scr_AddString(kInst, "none");
    Scr_AddString(kInst, "MOD_EXPLOSIVE");
    Scr_AddInt(kInst, 0);
    Scr_AddFloat(kInst, 10.0f);
    Scr_AddFloat(kInst, 40.0f);
    Scr_AddInt(kInst, 40);
    Scr_AddUndefined(kInst);
    Scr_AddUndefined(kInst);
    // Turns the values just pushed into the parameters of a call: the native reads them from the
    // out count, and the in count must be 0 before it pushes anything itself.
    vm.outparamcount = vm.inparamcount;
    vm.inparamcount = 0;
    ++vm.function_count;
    VehCmd_FinishVehicleRadiusDamage({static_cast<uint16_t>(car->s.number), CLASS_NUM_ENTITY, 0});
    --vm.function_count;
    // Releases the arguments, so that the next call starts with an empty list.
    Scr_ClearOutParams(kInst);
}

TEST_F(VehicleDamageCallbackTest, RadiusDamageFromABlastFacingAwayDoesNothing)
{
    const vec3_t at = {-80.0f, -80.0f, 0.0f};
    G_SetEntityOrigin(m_car, at);
    // The physics origin is moved along with the entity's, so both give the same place for the
    // car.
    Vec3Copy(at, m_car->vehicle->phys.origin);
    // From here the car's origin lies at (0, -120, -20), about 122 units off and inside the radius
    // of 256. Against a cone facing +y the cosine is about -0.99, well under 0.5; against one
    // facing -y it is +0.99. Only the direction changes between the two calls.
    const vec3_t point = {-80.0f, 40.0f, 20.0f};
    const vec3_t away = {0.0f, 1.0f, 0.0f};
    RadiusDamage(m_car, point, away);
    EXPECT_EQ(100, m_car->health) << "unexposed";
    const vec3_t toward = {0.0f, -1.0f, 0.0f};
    RadiusDamage(m_car, point, toward);
    EXPECT_EQ(40, FieldInt("vehicledamage_damage")) << "fully exposed, the damage as given";
    EXPECT_EQ(60, m_car->health);
}

} // namespace
