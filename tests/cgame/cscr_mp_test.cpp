// The multiplayer client builtins called as the client VM calls them in the client-script
// harness: effects and screen effects, player and entity queries, radar, cameras, scramblers and
// objectives, fog and colour banks, gumps, client fields and box weapons.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <limits>
#include <string>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "EffectsCore/fx_system_test_support.h"
#include "qcommon/cm_local.h"
#include "bgame/bg_clientfields.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_camera.h"
#include "cgame/cg_camera_extra.h"
#include "cgame/cg_main.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_harness_test_support.h"
#include "cgame_mp/cg_names_mp.h"
#include "cgame/cscr_methods.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cscr_mp_fog.h"
#include "cgame/cscr_mp_fx.h"
#include "cgame/cscr_mp_queries.h"
#include "clientscript/scr_stringlist.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_indicators_mp.h"
#include "cgame_mp/hud_fixture.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_weapon_screens.h"
#include "game/g_csindex.h"
#include "gfx_d3d/r_material.h"
#include "game/g_scr_const.h"
#include "support/asset_registry_reset.h"
#include "support/cscr_animated_entity.h"
#include "support/cscr_harness.h"
#include "support/fx_live_effects.h"
#include "support/ui_draw_recorder.h"
#include "qcommon/com_sessionmode.h"
#include "universal/com_vector.h"

using namespace cscr_harness_test;
using ::testing::HasSubstr;

namespace {

// Fixture of the tests below: makers for script values, shortcuts to local client 0's entities and
// script state, and weapons registered on demand. The tests write straight into the client's own
// entities, globals and tables, and its TearDown puts back nothing but the weapon table before
// handing over to the base. A test that changes anything else which must not last restores it
// itself.
class CScrMP : public CScrHarnessTest {
protected:
    static constexpr int kEnt = 5;
    static VariableValue S(const char *text) { return CScrHarness::Str(text); }
    // Stands for an argument the script leaves undefined; value-initialising it zeroes the type as
    // well as the union.
    static VariableValue Undef() { return VariableValue{}; }
    centity_t &Cent(int n = kEnt) { return *CG_GetEntity(0, n); }
    CScrMPState &State() { return H().Globals().scriptMP; }
    // Only a call that returns exactly one float gives its value. Anything else becomes -12345,
    // which no caller expects, so the comparison fails instead of reading the union as the wrong
    // type. The float is copied out before Release lets the result go.
    float FloatOfMethod(const char *name, int self)
    {
        CScrHarness::CallResult r = H().CallMethod(name, Self(self), {});
        EXPECT_EQ(r.error, "") << name;
        const float value = r.returned.size() == 1 && r.returned[0].type == VAR_FLOAT ? r.returned[0].u.floatValue
                                                                                       : -12345.0f;
        Release(r);
        return value;
    }
    // m_weapons is nonzero only once Weapon() has registered something, so a test without weapons
    // leaves the table alone. The registered variants are members of this object, so the table has
    // to be cleared before the object is destroyed.
    void TearDown() override
    {
        // The test's weapons go with it: later tests load their own table.
        if (m_weapons)
            BG_ClearWeaponDefs();
        CScrHarnessTest::TearDown();
    }
    // A weapon of that name, registered for this test.
    int Weapon(const char *name)
    {
        // Asking twice for one name gives the same index and uses up no slot. Index 0 counts as
        // not found, which is why the test is for more than 0.
        if (const int found = BG_FindWeaponIndexForName(name); found > 0)
            return found;
        // Slots are handed out in turn, so one test can register four different names. A fifth
        // would come back to slot 0 (4 % 4) and overwrite the variant registered first.
        WeaponVariantDef &variant = m_variants[m_weapons++ % 4];
        variant = {};
        variant.szInternalName = name;
        // All variants of a test share this one definition, so a change to m_weaponDef reaches
        // every weapon registered here.
        variant.weapDef = &m_weaponDef;
        return BG_RegisterWeaponVariantDef(&variant);
    }

    WeaponDef m_weaponDef{};
    WeaponVariantDef m_variants[4]{};
    int m_weapons = 0;
};

TEST_F(CScrMP, MultiplayerFunctionsCheckTheLocalClient)
{
    const std::string localClient1 =
        "Trying to get a local client index for a client '1' that is not a local client.";
    struct Case {
        const char *name;
        std::vector<VariableValue> args;
    };
    // Each row passes 1 where the local client number belongs. The entity in the playfxontag row
    // has been given no model, which is an error of its own, yet the expected message is the one
    // about the client: the client number is checked before the rest.
    const Case cases[] = {
        {"isads", {Int(1)}},
        {"getcurrentweapon", {Int(1)}},
        {"playfxontag", {Int(1), Int(3), Ent(kEnt), S("tag_origin")}},
        {"setlutvolumeactivebank", {Int(1), Int(2)}},
        {"objective_add", {Int(1), Int(0), S("active")}},
        {"sethidegumpalpha", {Int(1)}},
        {"setextracamentity", {Int(1), Ent(kEnt)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf(c.name, c.args), localClient1) << c.name;
    // These two calls take their argument without the local client check, so no such error is
    // raised.
    EXPECT_EQ(ErrorOf("allowroundanimation", {Int(1)}), "");
    EXPECT_EQ(IntOf("getrope", {S("rope_bridge")}), -1) << "no rope of the level has that name";
    // The rim gate: another local client does nothing and raises nothing.
    EXPECT_EQ(ErrorOf("setrimintensity", {Int(1), Float(-1.0f)}), "");
}

TEST_F(CScrMP, EffectsCheckTheirIdEntityAndShellShockDuration)
{
    // The limit lies between these two ids. 196 is refused for its number, while 195 passes that
    // check and gets as far as the entity, which has no model yet and is refused for that.
    EXPECT_THAT(ErrorOf("playfxontag", {Int(0), Int(196), Ent(kEnt), S("tag_origin")}),
                HasSubstr("CScr_PlayFX: invalid effect id 196"));
    EXPECT_THAT(ErrorOf("playfxontag", {Int(0), Int(195), Ent(kEnt), S("tag_origin")}),
                HasSubstr("either not in the snapshot for the client or dobj does not exist yet"));
    {
        // The block bounds the life of the model and of the effect definition. The live effects
        // are read inside it, while spark, which they point to, still exists.
        CScrAnimatedEntity animated(kEnt);
        ASSERT_TRUE(animated.GiveModel());
        FxTestDef spark("test/spark");
        spark.AddElem(FX_ELEM_TYPE_SPRITE_BILLBOARD, false, 1, 5000).flags |= FX_ELEM_RUN_RELATIVE_TO_EFFECT;
        // A reference to the table's own pointer: assigning to slot changes what effect id 195
        // plays, and saved holds what was there.
        FxEffectDef *&slot = CG_GetLocalClientStatics(0)->fxs[195];
        FxEffectDef *const saved = slot;
        slot = spark.Def();
        // The entity in the snapshot, so that the effect has something to follow.
        const centity_t savedEnt = Cent();
        Cent().flags |= CENT_FLAG_NEXT_VALID;
        Cent().nextState.number = kEnt;
        Cent().nextState.eType = ET_SCRIPTMOVER;
        // The tag is found although its name is written in mixed case.
        const int handle = IntOf("playfxontag", {Int(0), Int(195), Ent(kEnt), S("TAG_Origin")});
        EXPECT_NE(handle, 0) << "the running effect's handle";
        // The table entry and the entity go back before the checks. The ASSERT below leaves the
        // test when it fails, and the table would otherwise keep pointing at spark after the block
        // has ended.
        slot = saved;
        // Just the three members written above are restored, not the whole entity, so whatever
        // else the call changed in it stays.
        Cent().flags = savedEnt.flags;
        Cent().nextState.number = savedEnt.nextState.number;
        Cent().nextState.eType = savedEnt.nextState.eType;
        const std::vector<FxLiveEffect> live = FxTest_LiveEffects();
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0].def, spark.Def());
        EXPECT_EQ(live[0].boltEntity, kEnt) << "it follows the entity";
        EXPECT_EQ(static_cast<int>(live[0].handle), handle) << "deletefx ends it by this handle";
    }

    // The shock's name sits in the config strings in another case than the calls use, and the
    // first call still finds it. The limits are inclusive: 60 passes, 60.001 and -0.001 do not. A
    // name in none of the strings is reported as not precached.
    H().Game().SetConfigString(CS_SHELLSHOCKS + 3, "Frag_Grenade_MP");
    EXPECT_EQ(MethodErrorOf("shellshock", kEnt, {Int(0), S("frag_grenade_mp"), Float(60.0f)}), "");
    EXPECT_EQ(MethodErrorOf("shellshock", kEnt, {Int(0), S("frag_grenade_mp"), Float(60.001f)}),
              "duration 60.001 should be >= 0 and <= 60");
    EXPECT_EQ(MethodErrorOf("shellshock", kEnt, {Int(0), S("frag_grenade_mp"), Float(-0.001f)}),
              "duration -0.001 should be >= 0 and <= 60");
    EXPECT_EQ(MethodErrorOf("shellshock", kEnt, {Int(0), S("concussion_mp"), Float(1.0f)}),
              "shellshock 'concussion_mp' was not precached.  You need to precache it in the server script before "
              "calling it on the client.\n");

    EXPECT_EQ(ErrorOf("setrimintensity", {Int(0), Float(-0.5f)}),
              "setRimIntensity: intensity must be greater or equal to 0");
    // Sixteen values, 0 to 15: 16 is refused and 15 writes the last one.
    EXPECT_EQ(ErrorOf("setgenericscenevalue", {Int(0), Int(16), Float(1.0f)}),
              "SetGenericSceneValue: index must range from 0-15");
    EXPECT_EQ(ErrorOf("setgenericscenevalue", {Int(0), Int(15), Float(2.5f)}), "");
    EXPECT_EQ(State().genericSceneValues[15], 2.5f);
    EXPECT_EQ(ErrorOf("setburn", {Int(0), Float(-1.0f)}), "Time must be positive");
    // Both numbers are bad here and the message is about the time, so the time is checked before
    // the blur. The next call has a good time and reaches the blur check.
    EXPECT_EQ(ErrorOf("setblurbylocalclientnum", {Int(0), Float(-1.0f), Float(-1.0f)}), "Time must be positive");
    EXPECT_EQ(ErrorOf("setblurbylocalclientnum", {Int(0), Float(-1.0f), Float(1.0f)}),
              "Blur value must be greater than 0");
    EXPECT_EQ(ErrorOf("playviewmodelfx", {Int(0), Int(3), S("")}), "PlayViewmodelFX(): unable to find viewmodel tag.\n");
    EXPECT_EQ(IntOfMethod("hastacticalmaskoverlay", kEnt, {}), 0);

    EXPECT_EQ(MethodErrorOf("overridelightingorigin", kEnt, {Int(3)}), "");
    EXPECT_EQ(MethodErrorOf("setrenderinthirdpersonspectate", kEnt, {Int(2)}), "");
    // The mask keeps the two bits these methods control. The argument 3 sets the first and 2
    // leaves the second clear, so a nonzero argument is not by itself enough to switch the second
    // on.
    EXPECT_EQ(Cent().renderFlags & (CSCR_RENDER_OVERRIDE_LIGHTING_ORIGIN | CSCR_RENDER_THIRD_PERSON_SPECTATE),
              CSCR_RENDER_OVERRIDE_LIGHTING_ORIGIN);
}

TEST_F(CScrMP, SpawnFxMakesAnEffectEntityEvenWithAZeroForward)
{
    CScrHarness::CallResult r = H().Call("spawnfx", {Int(0), Int(4), Vec(1, 2, 3), Float(0.0f)});
    ASSERT_EQ(r.error, "");
    const int plain = EntityOf(r);
    Release(r);
    // An entity made on the client takes a number at or above the snapshot's range, so it cannot
    // share a number with one the server sends.
    ASSERT_GE(plain, CG_MAX_SNAPSHOT_ENTITIES);
    EXPECT_EQ(CG_GetEntity(0, plain)->nextState.eType, ET_FX);
    // The effect entity carries its effect id in un1.
    EXPECT_EQ(CG_GetEntity(0, plain)->nextState.un1, 4);

    // A zero forward vector gives no direction to play along. It is reported in the console print
    // checked below, but the entity is made all the same.
    r = H().Call("spawnfx", {Int(0), Int(4), Vec(1, 2, 3), Float(0.0f), Vec(0, 0, 0)});
    EXPECT_EQ(r.error, "");
    EXPECT_GE(EntityOf(r), CG_MAX_SNAPSHOT_ENTITIES);
    Release(r);
    EXPECT_THAT(H().Prints(), HasSubstr("playFx called with (0 0 0) forward direction"));
    // Id 0 is refused as well, which together with the limit of 195 makes the usable ids 1 to 195.
    EXPECT_THAT(ErrorOf("spawnfx", {Int(0), Int(0), Vec(1, 2, 3), Float(0.0f)}),
                HasSubstr("CScr_PlayFX: invalid effect id 0"));
}

TEST_F(CScrMP, SwimmingNotifiesKeepNoReferenceToTheirNames)
{
    // The counter lives in the string table's debug block. Without the block there is nothing to
    // compare, and the next line would read through a null pointer.
    ASSERT_TRUE(gScrStringDebugGlob);
    const int before = gScrStringDebugGlob->totalRefCount;
    // Six notifies in all. One reference kept by each would leave the total six higher, and a
    // reference kept by either kind alone would leave it three higher.
    for (int i = 0; i < 3; ++i) {
        CG_NotifySwimming(0, kEnt, true);
        CG_NotifySwimming(0, kEnt, false);
    }
    EXPECT_EQ(gScrStringDebugGlob->totalRefCount, before);
}

TEST_F(CScrMP, PlayerQueries)
{
    // Two separate checks: entity 18 is no local player, whatever client number is passed, while
    // player 0 is one and fails on the client number 1.
    EXPECT_EQ(MethodErrorOf("hasperk", 18, {Int(0), S("specialty_fastreload")}),
              "hasperk() can only be called on local players 18");
    EXPECT_EQ(MethodErrorOf("hasperk", 0, {Int(1), S("specialty_fastreload")}),
              "player hasperk(<localClientNum>, <perk>): localClientNum out of range");
    EXPECT_EQ(MethodErrorOf("hasperk", 0, {Int(0), S("specialty_nothing")}), "Unknown perk: specialty_nothing\n");
    EXPECT_EQ(IntOf("hasweapon", {Int(0), S("no_such_weapon_mp")}), 0);
    EXPECT_EQ(IntOf("gettotalammo", {Int(0), S("no_such_weapon_mp")}), 0);

    // The queries below answer from the predicted player state, so the test sets its members
    // directly instead of running a snapshot.
    player_state_t &ps = H().Globals().predictedPlayerState;
    const int rifle = Weapon("cscr_rifle_mp");
    const int knife = Weapon("cscr_knife_mp");
    ps.weapon = BG_MakeWeapon(rifle);
    ps.meleeWeapon = BG_MakeWeapon(knife);
    // In this weapon state the two queries differ: the plain one still names the held rifle, the
    // one including melee names the knife.
    ps.weaponstate = 20;
    for (const char *name : {"getcurrentweapon", "getcurrentweaponincludingmelee"}) {
        CScrHarness::CallResult r = H().Call(name, {Int(0)});
        ASSERT_EQ(r.returned.size(), 1u) << name;
        EXPECT_STREQ(SL_ConvertToString(r.returned[0].u.stringValue),
                     std::string(name) == "getcurrentweapon" ? "cscr_rifle_mp" : "cscr_knife_mp");
        Release(r);
    }
    // This bit makes the player a spectator. A second argument of 1 narrows the question to third
    // person, so the same state answers 1 without it and 0 with it until renderingThirdPerson is
    // set.
    ps.otherFlags = 0x02;
    H().Globals().renderingThirdPerson = 0;
    EXPECT_EQ(IntOf("isspectating", {Int(0)}), 1);
    EXPECT_EQ(IntOf("isspectating", {Int(0), Int(1)}), 0) << "following in first person is not counted";
    H().Globals().renderingThirdPerson = 1;
    EXPECT_EQ(IntOf("isspectating", {Int(0), Int(1)}), 1);
    ps.otherFlags = 0;
    EXPECT_EQ(IntOf("isspectating", {Int(0)}), 0);
    // A quarter of the way into the aim already counts as aiming.
    ps.fWeaponPosFrac = 0.25f;
    EXPECT_EQ(IntOf("isads", {Int(0)}), 1);
    ps.pm_flags |= 0x800000;
    EXPECT_EQ(IntOf("iscameraspiketoggled", {Int(0)}), 1);

    // A general entity is neither actor, vehicle nor helicopter, so each of the three methods
    // refuses it with its own message.
    Cent().nextState.eType = ET_GENERAL;
    EXPECT_EQ(MethodErrorOf("getanimstate", kEnt, {}), "GetAnimState() can only be called on actors");
    EXPECT_EQ(MethodErrorOf("getvehiclehealth", kEnt, {}), "GetVehicleHealth() can only be called on vehicles");
    EXPECT_EQ(MethodErrorOf("gethelidamagestate", kEnt, {}), "GetHeliDamageState() can only be called on helicopters");
    // Both read the second flag word, as the game's own builtins do: a talking, teleported
    // player is neither burning nor remote controlling.
    Cent().nextState.lerp.eFlags = EF_TALKING | EF_TELEPORT_BIT;
    EXPECT_EQ(IntOfMethod("isburning", kEnt, {}), 0);
    EXPECT_EQ(IntOfMethod("isremotecontrolling", kEnt, {}), 0);
    // Every assignment replaces the whole word, so one bit is tried at a time. 0x200000 means
    // burning and not remote controlling; 0x2 and 0x10000000 each mean remote controlling on their
    // own.
    Cent().nextState.lerp.eFlags2 = 0x200000;
    EXPECT_EQ(IntOfMethod("isburning", kEnt, {}), 1);
    EXPECT_EQ(IntOfMethod("isremotecontrolling", kEnt, {}), 0);
    Cent().nextState.lerp.eFlags2 = 0x2;
    EXPECT_EQ(IntOfMethod("isremotecontrolling", kEnt, {}), 1);
    Cent().nextState.lerp.eFlags2 = 0x10000000;
    EXPECT_EQ(IntOfMethod("isremotecontrolling", kEnt, {}), 1);
    Cent().nextState.lerp.eFlags2 = 0;
    EXPECT_EQ(MethodErrorOf("equipflashlight", kEnt, {}), "You can only call EquipFlashlight on players.");
    // The local client views its player: the snapshot's own player.
    H().Globals().nextSnap->ps.otherFlags |= 4;
    // The method is then called on the client's own number, which now matches the player in the
    // snapshot. Without the match the entity would not be the player being viewed.
    H().Globals().nextSnap->ps.clientNum = H().Globals().clientNum;
    EXPECT_EQ(MethodErrorOf("equipflashlight", H().Globals().clientNum, {}), "");
    EXPECT_EQ(State().flashlight, 1);
}

TEST_F(CScrMP, UseWeaponModelClearsWithAnEmptyModelAndRefusesOtherEntities)
{
    // The weapon has to be registered first: a name missing from the table is an error in itself,
    // as the call with no_such_weapon_mp shows.
    Weapon("cscr_rifle_mp");
    Cent().nextState.eType = ET_GENERAL;
    CScrHarness::CallResult r = H().CallMethod("useweaponmodel", Self(kEnt), {S("cscr_rifle_mp"), S("")});
    EXPECT_EQ(r.error, "SetModel can only be called on a script mover\n");
    Release(r);
    Cent().nextState.eType = ET_SCRIPTMOVER;
    // Marker values: an empty model name has to bring the index from 9 to 0 and leave the hidden
    // parts as they are.
    Cent().nextState.index = 9;
    Cent().hidePartBits[0] = 0x1234;
    EXPECT_EQ(MethodErrorOf("useweaponmodel", kEnt, {S("cscr_rifle_mp"), S("")}), "");
    EXPECT_EQ(Cent().nextState.index, 0);
    EXPECT_EQ(Cent().hidePartBits[0], 0x1234u) << "no hide tags are applied";
    // A star and a number name a model by index, so "*3" becomes index 3. The optional third
    // argument ends up in renderOptions.
    EXPECT_EQ(MethodErrorOf("useweaponmodel", kEnt, {S("cscr_rifle_mp"), S("*3"), Int(7)}), "");
    EXPECT_EQ(Cent().nextState.index, 3);
    EXPECT_EQ(Cent().nextState.renderOptions, 7) << "the options the weapon looks draw with";
    EXPECT_EQ(MethodErrorOf("useweaponmodel", kEnt, {S("no_such_weapon_mp")}),
              "useweaponmodel called with unknown weapon name no_such_weapon_mp\n");
    // The number after the star has to be a usable model index; 99999 is refused.
    EXPECT_NE(MethodErrorOf("useweaponmodel", kEnt, {S("cscr_rifle_mp"), S("*99999")}), "");
}

// A player's name fade lands in the record the overhead names draw with; other entities have none.
TEST_F(CScrMP, NameFadesGoToThePlayersOverheadFadeRecord)
{
    cg_overhead_fade_t *fades = CG_GetOverheadFade(0);
    ASSERT_TRUE(fades);
    // Starts at full alpha so that the 0.25 written by the method shows as a change.
    fades[3].alphaScale = 1.0f;
    EXPECT_EQ(MethodErrorOf("setalphafadeforname", 3, {Float(0.25f)}), "");
    EXPECT_EQ(fades[3].alphaScale, 0.25f);
    EXPECT_EQ(MethodErrorOf("setalphafadeforname", 300, {Float(0.5f)}), "") << "no player: nothing kept";
    // Not a number is refused and the earlier 0.25 stays. Stored, it would spread into whatever is
    // multiplied by it.
    EXPECT_NE(MethodErrorOf("setalphafadeforname", 3, {Float(std::numeric_limits<float>::quiet_NaN())}), "");
    EXPECT_EQ(fades[3].alphaScale, 0.25f);
    fades[3].alphaScale = 1.0f;
}

// The map's calibration is the one the tactical insertion read-out turns view positions with.
TEST_F(CScrMP, MapCalibrationReachesTheTacticalInsertionReadOut)
{
    // The arguments are x, y, longitude, latitude, while the read-out gives latitude first. The
    // position asked for is the calibration point itself, so no distance is added and the two
    // angles come back as given: 52.5 and 13.4.
    EXPECT_EQ(ErrorOf("setmaplatlong", {Float(1000.0f), Float(2000.0f), Float(13.4f), Float(52.5f)}), "");
    float latitude = 0.0f, longitude = 0.0f;
    CG_TacticalInsertionLatLong(0, 1000.0f, 2000.0f, &latitude, &longitude);
    EXPECT_FLOAT_EQ(latitude, 52.5f);
    EXPECT_FLOAT_EQ(longitude, 13.4f);
    // Puts the calibration back to zero so that it does not reach later tests.
    CG_SetMapLatLong(0, 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(CScrMP, ObjectivesCheckIndexStateAndCountAndChangeNothingOnError)
{
    EXPECT_EQ(ErrorOf("objective_add", {Int(0), Int(4), S("active"), Vec(1.7f, -2.5f, 3)}), "");
    // A copy taken before the refused calls, to compare with afterwards.
    const CScrObjective before = State().objectives[4];
    EXPECT_EQ(before.state, CSCR_OBJST_ACTIVE);
    // Origins are kept as whole numbers cut towards zero: 1.7 becomes 1 and -2.5 becomes -2, not
    // -3.
    EXPECT_EQ(before.origin[0], 1);
    EXPECT_EQ(before.origin[1], -2);
    EXPECT_EQ(before.entNum, ENTITYNUM_NONE);

    EXPECT_EQ(ErrorOf("objective_add", {Int(0), Int(32), S("active")}),
              "index 32 is an illegal objective index. Valid indexes are 0 to 31\n");
    EXPECT_EQ(ErrorOf("objective_add", {Int(0), Int(-1), S("active")}),
              "index -1 is an illegal objective index. Valid indexes are 0 to 31\n");
    EXPECT_EQ(ErrorOf("objective_add", {Int(0), Int(4), S("current")}),
              "Illegal objective state \"current\". Valid states are \"empty\", \"invisible\", \"current\", "
              "\"active\"\n");
    // Compares every byte of the record, so members the test does not name are covered too.
    EXPECT_EQ(std::memcmp(&before, &State().objectives[4], sizeof(before)), 0);

    // The parameter count has to match exactly: five are refused and the same call with a sixth is
    // taken.
    EXPECT_EQ(ErrorOf("objective_onentity", {Int(0), Int(4), Ent(kEnt), Int(1), Int(0)}),
              "Expected 6 parameters, received 5\n");
    EXPECT_EQ(ErrorOf("objective_onentity", {Int(0), Int(4), Ent(kEnt), Int(1), Int(0), Int(3)}), "");
    EXPECT_EQ(State().objectives[4].entNum, kEnt);
    EXPECT_EQ(State().objectives[4].icons[1].flags, CSCR_OBJICON_ON_ENTITY | CSCR_OBJICON_ENTITY_C);
    EXPECT_EQ(ErrorOf("objective_flipicon", {Int(0), Int(4), Int(1)}), "");
    EXPECT_EQ(ErrorOf("objective_flipicon", {Int(0), Int(4)}), "Expected 3 parameters, received 2\n");
    EXPECT_TRUE(State().objectives[4].icons[0].flags & CSCR_OBJICON_FLIPPED);
    // The empty state also takes the objective off its entity. After the delete that follows, the
    // icon flags are zero, including the flipped bit set above.
    EXPECT_EQ(ErrorOf("objective_state", {Int(0), Int(4), S("empty")}), "");
    EXPECT_EQ(State().objectives[4].entNum, ENTITYNUM_NONE);
    EXPECT_EQ(ErrorOf("objective_delete", {Int(0), Int(4)}), "");
    EXPECT_EQ(State().objectives[4].icons[0].flags, 0);
}

TEST_F(CScrMP, RadarCamerasScramblersAndFlags)
{
    EXPECT_EQ(ErrorOf("setextracamentity", {Int(0), Ent(kEnt)}), "");
    EXPECT_EQ(State().extraCamEntity, kEnt);
    // An undefined entity is no error here: it detaches the camera, leaving ENTITYNUM_NONE.
    EXPECT_EQ(ErrorOf("setextracamentity", {Int(0), Undef()}), "");
    EXPECT_EQ(State().extraCamEntity, ENTITYNUM_NONE);
    // The setting is kept as on or off, so 5 reads back as 1.
    EXPECT_EQ(ErrorOf("setextracamstatic", {Int(0), Int(5)}), "");
    EXPECT_EQ(IntOf("getextracamstatic", {Int(0)}), 1);
    // Camera indexes run from 0 to 3; 4 is the first one refused.
    EXPECT_EQ(MethodErrorOf("isextracam", kEnt, {Int(4)}), "IsExtraCam: camIndex out of range: 4");
    EXPECT_EQ(MethodErrorOf("isextracam", kEnt, {Int(3)}), "");
    // The client game's scripted extra cameras follow: slot 3 shows the entity once asked for.
    EXPECT_EQ(MethodErrorOf("setmultiextracamactive", kEnt, {Int(1)}), "");
    const float savedX = Cent().pose.origin[0];
    // The update copies the entity's place into slot 3, so a moved x that turns up in origins[3]
    // shows the slot really follows this entity.
    Cent().pose.origin[0] = 64.0f;
    CG_UpdateScriptExtraCams(0);
    const cg_script_extra_cams_t &cams = H().Globals().scriptExtraCam;
    EXPECT_EQ(cams.active, 1);
    EXPECT_EQ(cams.curCameraIndex, 3);
    EXPECT_EQ(cams.origins[3][0], 64.0f);
    Cent().pose.origin[0] = savedX;
    // Resets the scripted cameras, so the checks on the single extra camera below start without
    // them.
    CG_InitScriptExtraCams(0);
    // With the camera spike up, the active extra camera is the weapon's extra camera.
    player_state_t &ps = H().Globals().predictedPlayerState;
    const int savedWeapFlags = ps.weapFlags;
    ps.weapFlags |= CG_WEAPFLAGS_CAMERA_SPIKE;
    EXPECT_EQ(ErrorOf("setextracamactive", {Int(0), Int(1)}), "");
    EXPECT_TRUE(CG_IsDollyExtraCamActive(0));
    EXPECT_EQ(ErrorOf("setextracamactive", {Int(0), Int(0)}), "");
    EXPECT_FALSE(CG_IsDollyExtraCamActive(0));
    ps.weapFlags = savedWeapFlags;
    EXPECT_EQ(ErrorOf("setextracamorigin", {Int(0), Vec(1, 2, 3)}), "");
    EXPECT_EQ(ErrorOf("setextracamangles", {Int(0), Vec(0, 90, 0)}), "");
    EXPECT_EQ(H().Globals().extraCamOrigin[2], 3.0f) << "the place the extra camera views from";
    EXPECT_EQ(H().Globals().extraCamAngles[1], 90.0f);

    struct Case {
        float amount;
        int scrambled;
    };
    // The entity counts as scrambled from somewhere between 0.01 and 0.02, not from the first
    // amount above zero. The last row goes back to 0 after 1.0 to show that the state follows the
    // amount and does not stick.
    for (const Case c : {Case{0.01f, 0}, Case{0.02f, 1}, Case{1.0f, 1}, Case{0.0f, 0}}) {
        EXPECT_EQ(MethodErrorOf("setenemyscrambleramount", kEnt, {Float(c.amount)}), "");
        EXPECT_EQ(IntOfMethod("isscrambled", kEnt, {}), c.scrambled) << c.amount;
    }
    EXPECT_EQ(MethodErrorOf("setfriendlyscrambleramount", kEnt, {Float(1.5f)}), "float value must be between 0 and 1");
    EXPECT_EQ(MethodErrorOf("setfriendlyscrambleramount", kEnt, {Float(0.5f)}), "");
    EXPECT_EQ(FloatOfMethod("getfriendlyscrambleramount", kEnt), 0.5f);

    EXPECT_EQ(ErrorOf("setlocalradarposition", {Int(0), Vec(10, 20, 30)}), "");
    EXPECT_EQ(ErrorOf("setlocalradarenabled", {Int(0), Int(1)}), "");
    const CompassRadarState *radar = CG_CompassGetRadarState(0);
    EXPECT_TRUE(radar->localRadarOn);
    EXPECT_EQ(radar->localRadarCentre[1], 20.0f);

    EXPECT_EQ(ErrorOf("setflagasaway", {Int(0), Int(2), Int(1)}), "");
    EXPECT_EQ(ErrorOf("setflagasaway", {Int(0), Int(3), Int(1)}), "");
    EXPECT_EQ(State().flagAway[0], 0);
    EXPECT_EQ(State().flagAway[1], 1);
    // Takes the entity out of the snapshot. The method form is called on an entity and needs it
    // valid, unlike the function form above, which names the flag by number.
    Cent().flags &= ~CENT_FLAG_NEXT_VALID;
    EXPECT_EQ(MethodErrorOf("setflagasaway", kEnt, {Int(0), Int(1)}), "SetFlagAsAway must be called on a valid entity");
}

TEST_F(CScrMP, ClientFogAndBanks)
{
    // Everything but the halfway height is fixed, so the differences between the calls below come
    // from it alone.
    const auto fog = [&](float halfwayHeight) {
        return ErrorOf("setclientvolumetricfog", {Float(10), Float(200), Float(halfwayHeight), Float(3), Float(4),
                                                  Float(5), Float(6), Float(7)});
    };
    EXPECT_EQ(fog(0.5f), "");
    // A height of 0.5 gives 0 here, not its reciprocal 2, while the height of 2 below gives 1/2.
    EXPECT_EQ(CScr_GetClientFog()[5], 0.0f);
    EXPECT_EQ(CScr_GetClientFog()[7], 1.0f) << "the short form's defaults";
    EXPECT_EQ(fog(2.0f), "");
    // The values are not stored in the order of the arguments. Slot 1 holds the fifth argument, 4;
    // slot 6 holds the fourth, 3; slots 4 and 5 hold the reciprocals of the halfway distance and
    // height, 1/200 and 1/2.
    EXPECT_EQ(CScr_GetClientFog()[0], 10.0f);
    EXPECT_EQ(CScr_GetClientFog()[1], 4.0f);
    EXPECT_EQ(CScr_GetClientFog()[4], 1.0f / 200.0f);
    EXPECT_EQ(CScr_GetClientFog()[5], 0.5f);
    EXPECT_EQ(CScr_GetClientFog()[6], 3.0f);
    EXPECT_EQ(fog(-1.0f), "setClientVolFog: halfwayHeight must be greater or equal to 0");
    EXPECT_EQ(CScr_GetClientFog()[5], 0.5f) << "a refused fog changes nothing";
    EXPECT_EQ(ErrorOf("setclientvolumetricfog", {Float(10), Float(0), Float(1), Float(3), Float(4), Float(5), Float(6),
                                                 Float(7)}),
              "setClientVolFog: halfwayDist must be greater than 0");
    // The smallest positive float is above zero, but one divided by it is far beyond the float
    // range and becomes infinity, so it is refused like zero.
    EXPECT_EQ(ErrorOf("setclientvolumetricfog", {Float(10), Float(1e-45f), Float(1), Float(3), Float(4), Float(5),
                                                 Float(6), Float(7)}),
              "setClientVolFog: halfwayDist must be greater than 0")
        << "its reciprocal is no number";
    // Nine arguments are neither the short form of eight nor a complete longer form.
    EXPECT_NE(ErrorOf("setclientvolumetricfog", {Float(10), Float(200), Float(1), Float(3), Float(4), Float(5), Float(6),
                                                 Float(7), Float(8)}),
              "");
    EXPECT_EQ(ErrorOf("switchtoclientvolumetricfog", {Int(0), Int(1)}),
              "Incorrect number of parameters\nUSAGE: SwitchToClientVolumetricFog(localClientNum)\n");
    EXPECT_EQ(ErrorOf("switchtoclientvolumetricfog", {Int(0)}), "");

    // Neither setter refuses its value, but neither keeps it as given: bank 9 reads back as 1 and
    // script index 4 as 3. Callers should not expect to read back what they set.
    EXPECT_EQ(ErrorOf("setlutvolumeactivebank", {Int(0), Int(9)}), "");
    EXPECT_EQ(CG_GetLutVolumeActiveBank(0), 1);
    EXPECT_EQ(ErrorOf("setlutscriptindex", {Int(0), Int(4)}), "");
    EXPECT_EQ(CG_GetLutScriptIndex(0), 3);
    // Both go back to 0 so that they do not reach later tests.
    CG_SetLutVolumeActiveBank(0, 0);
    CG_SetLutScriptIndex(0, 0);
    EXPECT_EQ(ErrorOf("setworldfogactivebank", {Int(0), Int(0)}), "");
    EXPECT_EQ(IntOf("getworldfogscriptid", {Int(0)}), -1);
}

TEST_F(CScrMP, GumpsRefuseBadSlotsAndNamesAndTheFadeStarts)
{
    // An empty name with a good slot is accepted without an error, while slots 4 and -1 are out of
    // range. Flushing slot 2 raises nothing although this test loaded nothing into it.
    EXPECT_EQ(ErrorOf("loadgump", {S(""), Int(1)}), "");
    EXPECT_NE(ErrorOf("loadgump", {S("gump_a"), Int(4)}), "");
    // A semicolon separates console commands, so a name holding one would end the load command and
    // begin another.
    EXPECT_NE(ErrorOf("loadgump", {S("gump_a;quit"), Int(1)}), "") << "the name goes into a console command";
    EXPECT_NE(ErrorOf("flushgump", {Int(-1)}), "");
    EXPECT_EQ(ErrorOf("flushgump", {Int(2)}), "");
    H().Globals().time = 777;
    EXPECT_EQ(ErrorOf("sethidegumpalpha", {Int(0), Vec(1, 2, 3)}), "");
    // The alpha starts at 1, so the gump is still fully shown when the fade begins.
    EXPECT_EQ(State().gumpHideActive, 1);
    EXPECT_EQ(State().gumpHideAlpha, 1.0f);
    EXPECT_EQ(State().gumpHideVector[2], 3.0f);
}

TEST_F(CScrMP, ClientFieldsAndBoxWeapons)
{
    // Each of these three calls has one bad argument, so the message shows which check refused it:
    // the bit count, the set name or the type name.
    EXPECT_EQ(ErrorOf("registerclientfield", {S("scriptmover"), S("cf_a"), Int(1), Int(33), S("int"), Int(0)}),
              "RegisterClientField can only accept bit ranges between 1 and 32.  33 requested.");
    EXPECT_EQ(ErrorOf("registerclientfield", {S("nosuchset"), S("cf_a"), Int(1), Int(3), S("int"), Int(0)}),
              "nosuchset not a valid name for a clientfield set.");
    EXPECT_EQ(ErrorOf("registerclientfield", {S("scriptmover"), S("cf_a"), Int(1), Int(3), S("double"), Int(0)}),
              "Unknown type passed to BG_GetClientFieldTypeFromTypeName");
    // The level's start laid the fields out: no registration after it drops the client game.
    EXPECT_NE(ErrorOf("registerclientfield", {S("scriptmover"), S("cf_a"), Int(1), Int(3), S("int"), Int(0)}), "");

    // An entity type without a field set is both printed and raised as a script error. As a script
    // mover the entity has a set, so the next call fails on the field's name instead.
    Cent().nextState.eType = ET_GENERAL;
    EXPECT_EQ(ErrorOf("codegetclientfield", {Ent(kEnt), S("cf_a")}), "Unknown client field set.");
    EXPECT_THAT(H().Prints(), HasSubstr("Unknown ent type 0 in CScr_GetFieldSetForEntityType.\n"));
    Cent().nextState.eType = ET_SCRIPTMOVER;
    EXPECT_NE(ErrorOf("codegetclientfield", {Ent(kEnt), S("cf_missing")}), "") << "a missing field is refused";

    // The model lives on this test's stack, so the table slot has to be given back before the test
    // returns.
    XModel model{};
    model.name = "p_box_gun";
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    XModel *saved = cgs->gameModels[2];
    cgs->gameModels[2] = &model;
    Weapon("cscr_rifle_mp");
    EXPECT_EQ(ErrorOf("resetzombieboxweapons", {}), "");
    // One more than the list can hold. The extra weapon raises no error and is not stored, so the
    // count stays at CSCR_BOX_WEAPONS.
    for (int i = 0; i < CSCR_BOX_WEAPONS + 1; ++i)
        EXPECT_EQ(ErrorOf("addzombieboxweapon", {S("cscr_rifle_mp"), S("p_box_gun"), Int(1)}), "") << i;
    // A full list returns before the weapon is looked up, so the unknown name goes unnoticed.
    // After the reset below the same call raises the error.
    EXPECT_EQ(ErrorOf("addzombieboxweapon", {S("no_such_weapon_mp"), S("p_box_gun"), Int(1)}), "")
        << "a full list takes nothing";
    int count = 0;
    const CScrBoxWeapon *list = CScr_GetBoxWeapons(&count);
    EXPECT_EQ(count, CSCR_BOX_WEAPONS);
    // Reads the 32nd entry, so this index has to stay below CSCR_BOX_WEAPONS if the capacity
    // changes.
    EXPECT_EQ(list[31].modelIndex, 2);
    EXPECT_EQ(list[31].flag, 1);
    EXPECT_EQ(list[31].weaponIndex, BG_FindWeaponIndexForName("cscr_rifle_mp")) << "the box shows it by its index";
    EXPECT_EQ(ErrorOf("resetzombieboxweapons", {}), "");
    EXPECT_EQ(ErrorOf("addzombieboxweapon", {S("no_such_weapon_mp"), S("p_box_gun"), Int(1)}),
              "AddZombieBoxWeapon: Failed to find weapon no_such_weapon_mp");
    cgs->gameModels[2] = saved;
    // count still holds the full list's number from above. Reading 0 shows both that the reset
    // emptied the list and that the refused weapon added nothing.
    CScr_GetBoxWeapons(&count);
    EXPECT_EQ(count, 0);
}

// A team the scripts give a revive icon of its own has its players that need help marked with it,
// though it is not the local player's team; the icons go with the client game.
TEST_F(CScrMP, ATeamsOwnReviveIconMarksItsPlayersUntilTheClientGameGoes)
{
    // The icon comes from a fast file; the harness runs the loose road around the call.
    Material axisIcon{};
    AssetRegistryTest_LinkMaterial(&axisIcon, "hud_revive_axis");
    EngineEnv_SetBool("useFastFile", true);
    // The team names a server's game start makes constant.
    const scr_const_t savedConsts = scr_const;
    // The name is made only when the constant is not already there, and then the reference belongs
    // to this test.
    if (!scr_const.axis)
        scr_const.axis = static_cast<uint16_t>(SL_GetString("axis", 0));
    EXPECT_EQ(ErrorOf("setteamreviveicon", {S("axis"), S("hud_revive_axis")}), "");
    // The reference has to be dropped before the constants are restored: after that scr_const.axis
    // is 0 again and the string's id is lost.
    if (!savedConsts.axis)
        SL_RemoveRefToString(scr_const.axis);
    scr_const = savedConsts;
    EngineEnv_SetBool("useFastFile", false);
    // Team 2 is the axis, the one given an icon; team 1 has none and returns null.
    const Material *icon = CScr_GetTeamReviveIcon(2);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(CScr_GetTeamReviveIcon(1), nullptr);

    CgameGlobals &cg = H().Globals();
    HudClient_LookDownX(cg);
    cg.clientinfo[0].infoValid = 1;
    // The local player is on team 1, so the axis player below is no teammate and can be marked
    // only because of the icon.
    cg.clientinfo[0].team = 1;
    // Two bleeding players ahead: one of the axis, one of a team without an icon of its own.
    for (const auto &[client, team] : {std::pair{1, 2}, std::pair{2, 3}}) {
        centity_t &player = Cent(client);
        player.flags |= CENT_FLAG_NEXT_VALID;
        player.nextState.eType = ET_PLAYER;
        // Ahead of a view that looks down the x axis, so that the marker falls on the screen.
        Vec3Set(player.pose.origin, 200.0f, 0.0f, -74.0f);
        cg.clientinfo[client].infoValid = 1;
        cg.clientinfo[client].team = team;
        // A moment in the past, but never 0: at time 500 it is 499, at time 0 or 1 it is 1.
        cg.clientinfo[client].lastStandStartTime = cg.time > 1 ? cg.time - 1 : 1;
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, true);
    {
        // The recorder covers just this one call, so its single draw can only come from the
        // markers.
        UiDrawRecorder draws;
        CG_DrawTeammateStatusMarkers(0);
        ASSERT_EQ(draws.Draws().size(), 1u) << "the axis player only";
        EXPECT_EQ(draws.Draws()[0].material, icon);
    }
    Com_SessionMode_SetMode(SESSIONMODE_ZOMBIES, false);

    // The client game is shut down here, ahead of TearDown, because the loss of the icon is what
    // is checked next.
    H().Game().Shutdown();
    EXPECT_EQ(CScr_GetTeamReviveIcon(2), nullptr);
    for (int client : {1, 2})
        Cent(client).flags &= ~CENT_FLAG_NEXT_VALID;
}

// One placed model dynamic entity named "crate" in the map for a test.
class CScrMPDynEnt : public CScrMP {
protected:
    // After the base is up, the map's lists of model dynamic entities are pointed at the fixture's
    // one-element arrays and both counts are set to 1, so id 0 is the only one that exists. The
    // old pointers and counts are kept for TearDown.
    void SetUp() override
    {
        CScrMP::SetUp();
        m_crate = SL_GetString("crate", 0);
        // The definition stores the bare string id; the reference that keeps the name alive is the
        // one held through m_crate.
        m_defs[0].targetname = static_cast<uint16_t>(m_crate);
        std::memcpy(m_savedCount, cm.dynEntCount, sizeof(m_savedCount));
        m_savedDefs = cm.dynEntDefList[DYNENT_DRAW_MODEL];
        m_savedClients = cm.dynEntClientList[DYNENT_DRAW_MODEL];
        m_savedPoses = cm.dynEntPoseList[DYNENT_DRAW_MODEL];
        m_savedPlaced = cm.dynEntPlacedModelCount;
        cm.dynEntPlacedModelCount = 1;
        cm.dynEntCount[DynEntGetClientCollType(DYNENT_DRAW_MODEL)] = 1;
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = m_defs;
        cm.dynEntClientList[DYNENT_DRAW_MODEL] = m_clients;
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = m_poses;
    }
    void TearDown() override
    {
        // The map gets its own lists back before the base shuts the client down, so nothing there
        // works on the fixture's arrays, which are about to go. The name's reference is dropped
        // once no list uses it.
        std::memcpy(cm.dynEntCount, m_savedCount, sizeof(m_savedCount));
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = m_savedDefs;
        cm.dynEntClientList[DYNENT_DRAW_MODEL] = m_savedClients;
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = m_savedPoses;
        cm.dynEntPlacedModelCount = m_savedPlaced;
        SL_RemoveRefToString(m_crate);
        CScrMP::TearDown();
    }
    // Makes a script value for a dynamic entity and takes a reference for it. The id is not
    // checked, so DynEnt(1) gives a value for an entity the map does not have, which is how a test
    // gets one refused.
    static VariableValue DynEnt(int id)
    {
        VariableValue value{};
        value.type = VAR_POINTER;
        value.u.pointerValue = GetEntityId(kInst, id, CLASS_NUM_DYNENTITY, 0);
        Scr_AddRefToObject(kInst, value.u.pointerValue);
        return value;
    }

    DynEntityDef m_defs[1] = {};
    DynEntityClient m_clients[1] = {};
    DynEntityPose m_poses[1] = {};
    unsigned int m_crate = 0;
    uint16_t m_savedCount[DYNENT_COLL_COUNT] = {};
    DynEntityDef *m_savedDefs = nullptr;
    DynEntityClient *m_savedClients = nullptr;
    DynEntityPose *m_savedPoses = nullptr;
    uint16_t m_savedPlaced = 0;
};

TEST_F(CScrMPDynEnt, DynamicEntitiesAreFoundCheckedAndSpawnedFromPrecachedModels)
{
    CScrHarness::CallResult r = H().Call("getdynent", {S("crate")});
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.returned.size(), 1u);
    // The entity behind the returned object is looked up while the result is still held; Release
    // gives up the reference.
    const scr_entref_t ref = Scr_GetEntityIdRef(kInst, r.returned[0].u.pointerValue);
    EXPECT_EQ(ref.classnum, CLASS_NUM_DYNENTITY);
    EXPECT_EQ(ref.entnum, 0);
    Release(r);
    EXPECT_EQ(ErrorOf("getdynent", {S("barrel")}), "getdynent, failed to find dyn ent with targetname barrel.");

    // An ordinary entity is a script object too, so the builtin has to check its class and not
    // just that it was given an object.
    EXPECT_EQ(ErrorOf("launchdynent", {Ent(kEnt), Vec(0, 0, 1)}), "not a dynamic entity");
    EXPECT_EQ(ErrorOf("setdynentenabled", {DynEnt(1)}), "not a dynamic entity") << "an id the map has none for";
    // Both bits start set, so finding them clear shows that the call without a flag disabled the
    // entity.
    m_clients[0].flags = DYNENT_CL_VISIBLE | DYNENT_CL_SOLID;
    EXPECT_EQ(ErrorOf("setdynentenabled", {DynEnt(0)}), "");
    EXPECT_EQ(m_clients[0].flags & (DYNENT_CL_VISIBLE | DYNENT_CL_SOLID), 0u) << "disabled without a flag";

    XModel model{};
    model.name = "p_crate";
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    XModel *saved = cgs->gameModels[3];
    cgs->gameModels[3] = &model;
    // The name in capitals finds p_crate, so the error is about the missing physics preset and not
    // about the model. The three results are kept until the table slot is restored, and checked
    // after that.
    const std::string noPreset = ErrorOf("spawndynent", {S("P_CRATE"), Vec(0, 0, 0), Vec(0, 0, 0)});
    const std::string missing = ErrorOf("spawndynent", {S("p_barrel"), Vec(0, 0, 0), Vec(0, 0, 0)});
    CScrHarness::CallResult launched =
        H().Call("createdynentandlaunch", {Int(0), S("p_barrel"), Vec(0, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0),
                                           Vec(0, 0, 0)});
    cgs->gameModels[3] = saved;
    EXPECT_EQ(noPreset,
              "spawndynent, failed to spawn P_CRATE dyn ent because no physPreset is specified in the xmodel GDT.");
    EXPECT_EQ(missing, "spawndynent, failed to find model p_barrel.");
    EXPECT_EQ(launched.error, "model 'p_barrel' not precached\n");
    Release(launched);
}

TEST_F(CScrMPDynEnt, LaunchingADestructibleThatNeverMovesDoesNothing)
{
    EngineAssertCapture asserts;
    // This type never moves, so a launch has to end without making a physics body, raising a
    // script error or tripping an assert.
    m_defs[0].type = DYNENT_TYPE_DESTRUCT;
    m_clients[0].flags = DYNENT_CL_VISIBLE | DYNENT_CL_SOLID;
    EXPECT_EQ(ErrorOf("launchdynent", {DynEnt(0), Vec(0, 0, 500)}), "");
    EXPECT_EQ(m_clients[0].physObjId, nullptr) << "no body made for it";
    EXPECT_EQ(asserts.Count(), 0);
}

TEST_F(CScrMP, MendedProgramErrorsAreScriptErrors)
{
    EXPECT_NE(ErrorOf("getgametypesetting", {S("no_such_setting")}), "");
    // Client 0 is a valid local client number, but it is no longer in a game. That is a separate
    // check with a message of its own, unlike the one for client 1.
    H().Game().Client().ActivateLocalClient(0, CA_DISCONNECTED);
    EXPECT_EQ(ErrorOf("isads", {Int(0)}), "Local client 0 is not in game.");
    EXPECT_EQ(ErrorOf("getcurrentweapon", {Int(0)}), "Local client 0 is not in game.");
}

} // namespace
