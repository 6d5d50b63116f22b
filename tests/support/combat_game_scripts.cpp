/*
 * Assembles, opcode by opcode, the game type script a combat test's server runs, along with its
 * two weapon files, and reads back what that script recorded. A menu response spawns and arms a
 * player, while the damage and melee callbacks copy their parameters into level fields. The level
 * readers at the end fetch those fields from the server's script instance, so they tell something
 * only after the matching callback has run.
 */
#include "support/combat_game_scripts.h"

#include "clientscript/scr_entity.h"
#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "clientscript/scr_stringlist.h"
#include "support/combat_fixtures.h"
#include "support/scr_gscobj_writer.h"

namespace {

using gsc_fixture::AssignToLevel;
using gsc_fixture::BeginMenuResponse;
using gsc_fixture::CallOnSelf;
using gsc_fixture::Empty;
using gsc_fixture::IfResponse;
using gsc_fixture::PushParam;

// Emits a call on no object. The caller must already have pushed a call marker and then argc
// arguments, the last argument first.
void CallFunction(GscObjWriter &w, const char *name, int argc)
{
    w.Import(GSC_IMPORT_FUNCTION_CALL, name, "", argc);
}

void StartGameType(GscObjWriter &w)
{
    w.Export("CodeCallback_StartGameType");
    w.Code().Op(OP_CheckParams);
    for (const char *weapon : {kCombatRifle, kCombatKnife}) {
        w.Code().Op(OP_PushCallMarker);
        w.PushString(weapon);
        CallFunction(w, "precacheitem", 1);
        // The call leaves its result on the stack; dropping it keeps the stack level for the next
        // weapon.
        w.Code().Op(OP_Pop);
    }
    w.Code().Op(OP_End);
}

// getsortedspawnpoints("allies", "allies", 0, self)[0].<field>
void PushChosenPointField(GscObjWriter &w, const char *field)
{
    ScrAssembler &a = w.Code();
    // This zero is the array index, not an argument. It lies below the call marker and stays there
    // until OP_EvalArray uses it on the returned array.
    a.Op(OP_PushZero);
    a.Op(OP_PushCallMarker);
    // Arguments go on in reverse: self is the fourth, the zero after it the third, and the two
    // team names come last.
    a.Op(OP_PushSelf);
    a.Op(OP_PushZero);
    w.PushString("allies");
    w.PushString("allies");
    CallFunction(w, "getsortedspawnpoints", 4);
    a.Op(OP_EvalArray);
    // The chosen element is made the current object, which the field read below works on.
    a.Op(OP_SelectObject);
    w.StringOperand(OP_PushField, field, GSC_STRING_CANONICAL);
}

// The rest of every spawn: health, the two weapons, the rifle in hand.
void ArmAndEnd(GscObjWriter &w)
{
    // Ends the script function itself, so a branch that calls this must emit nothing after it.
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    a.PushInt(100);
    CallOnSelf(w, "setmaxhealth", 1);
    for (const char *weapon : {kCombatRifle, kCombatKnife}) {
        a.Op(OP_PushCallMarker);
        w.PushString(weapon);
        CallOnSelf(w, "giveweapon", 1);
    }
    a.Op(OP_PushCallMarker);
    w.PushString(kCombatRifle);
    CallOnSelf(w, "switchtoweaponimmediate", 1);
    a.Op(OP_End);
}

// self spawn(origin, (0, yaw, 0)), then armed.
void SpawnAtAndArm(GscObjWriter &w, const float *origin, float yaw)
{
    ScrAssembler &a = w.Code();
    a.Op(OP_PushCallMarker);
    // The angles are pushed ahead of the origin because the first argument has to be on top.
    a.Op(OP_PushVector);
    a.Vec3(0.0f, yaw, 0.0f);
    a.Op(OP_PushVector);
    a.Vec3(origin[0], origin[1], origin[2]);
    CallOnSelf(w, "spawn", 2);
    ArmAndEnd(w);
}

// Each test yields a label that is bound just after its branch, so a mismatch falls to the next
// test. For "west" the first two tests jump on and the third spawns the player at kCombatWest with
// yaw 0. An unknown response passes all three and reaches the final OP_End without spawning
// anyone.
void MenuResponse(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    const std::vector<std::string> params = {"menu", "response"};
    BeginMenuResponse(w, params);

    const ScrAssembler::Label notSpawnPoint = IfResponse(w, params, "spawnpoint");
    // addspawnpoints("allies", getentarray("mp_tdm_spawn", "classname"));
    a.Op(OP_PushCallMarker);
    // The second marker opens the inner getentarray call. Its result stays on the stack as the
    // second argument of addspawnpoints, whose own marker lies beneath.
    a.Op(OP_PushCallMarker);
    w.PushString("classname");
    w.PushString("mp_tdm_spawn");
    CallFunction(w, "getentarray", 2);
    w.PushString("allies");
    CallFunction(w, "addspawnpoints", 2);
    a.Op(OP_Pop);
    // self spawn(<chosen>.origin, <chosen>.angles);
    a.Op(OP_PushCallMarker);
    // Angles come first, again because arguments are pushed in reverse. Both reads nest inside the
    // marker of the spawn call.
    PushChosenPointField(w, "angles");
    PushChosenPointField(w, "origin");
    CallOnSelf(w, "spawn", 2);
    ArmAndEnd(w);

    a.Bind(notSpawnPoint);
    const ScrAssembler::Label notEast = IfResponse(w, params, "east");
    SpawnAtAndArm(w, kCombatEast, 180.0f);
    a.Bind(notEast);
    const ScrAssembler::Label notWest = IfResponse(w, params, "west");
    SpawnAtAndArm(w, kCombatWest, 0.0f);
    a.Bind(notWest);
    a.Op(OP_End);
}

// level.<prefix><name> = <name> for each of names.
void StoreParams(GscObjWriter &w, const std::vector<std::string> &params, const std::string &prefix,
                 const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        // The name is looked up among the bound parameters, so every stored name must also be in
        // params.
        PushParam(w, params, name.c_str());
        AssignToLevel(w, (prefix + name).c_str());
    }
}

// Parameters are bound by position, so the order matters and the list's size is the exported
// parameter count, here 11. Renaming one also means changing the names given to StoreParams.
const std::vector<std::string> kDamageParams = {"inflictor", "attacker", "damage", "dflags", "mod", "weapon",
                                               "point", "dir", "hitloc", "timeoffset", "boneindex"};
// Shared by the killed and last stand callbacks, which are both empty but still declare these nine
// parameters.
const std::vector<std::string> kKilledParams = {"inflictor", "attacker", "damage", "mod", "weapon",
                                               "dir", "hitloc", "timeoffset", "deathanimduration"};
const std::vector<std::string> kMeleeParams = {"attacker", "damage", "weapon", "point", "dir", "part", "shield"};

// Only records the hit and calls no damage function. Each call overwrites the fields, so the level
// shows the latest hit: "mod" is found in level.damage_mod.
void PlayerDamage(GscObjWriter &w)
{
    w.Export("CodeCallback_PlayerDamage", static_cast<int>(kDamageParams.size()));
    w.BindParams(kDamageParams);
    StoreParams(w, kDamageParams, "damage_", {"attacker", "mod", "weapon", "hitloc", "damage"});
    w.Code().Op(OP_End);
}

// The separate prefix keeps a swing's values from overwriting those of a damage callback, as both
// store attacker, damage and weapon.
void PlayerMelee(GscObjWriter &w)
{
    w.Export("CodeCallback_PlayerMelee", static_cast<int>(kMeleeParams.size()));
    w.BindParams(kMeleeParams);
    StoreParams(w, kMeleeParams, "melee_", {"attacker", "damage", "weapon"});
    w.Code().Op(OP_End);
}

} // namespace

GameScriptFile CombatGameScripts_CallbackSetup()
{
    const std::string name = "maps/mp/gametypes/_callbacksetup.gsc";
    GscObjWriter w(name);
    StartGameType(w);
    // Connecting does nothing in script; a player is spawned only by a menu response.
    Empty(w, "CodeCallback_PlayerConnect");
    Empty(w, "CodeCallback_PlayerDisconnect");
    MenuResponse(w);
    PlayerDamage(w);
    PlayerMelee(w);
    Empty(w, "CodeCallback_PlayerKilled", kKilledParams);
    Empty(w, "CodeCallback_PlayerLastStand", kKilledParams);
    for (const char *callback : {"CodeCallback_FinalizeInitialization", "CodeCallback_PlayerMigrated",
                                 "CodeCallback_HostMigration", "CodeCallback_HostMigrationSave",
                                 "CodeCallback_PreHostMigrationSave"})
        Empty(w, callback);
    return {name, w.Build()};
}

// The file names end in the same constants the script precaches and gives, so script and files
// stay matched. The fixtures supply the damage fields and this adds what a carried weapon needs;
// the rifle starts with 90 rounds in reserve for a clip of 30.
std::vector<std::pair<std::string, std::string>> CombatGameScripts_WeaponFiles()
{
    WeaponFields rifle = CombatWeapon_Rifle();
    rifle.insert(rifle.end(), {{"inventoryType", "primary"},
                               {"fireType", "Full Auto"},
                               {"fireTime", "0.1"},
                               {"clipSize", "30"},
                               {"maxAmmo", "90"},
                               {"startAmmo", "90"}});
    WeaponFields knife = CombatWeapon_Knife();
    // A melee swing needs the weapon's melee animation named.
    knife.insert(knife.end(), {{"inventoryType", "melee"}, {"meleeAnim", "e2e_knife_swing"}});
    return {{std::string("main_shared/weapons/mp/") + kCombatRifle, WeaponDef_WeaponFile(rifle)},
            {std::string("main_shared/weapons/mp/") + kCombatKnife, WeaponDef_WeaponFile(knife)}};
}

VariableValue CombatGameScripts_LevelField(const char *name)
{
    const unsigned int id = FindVariable(SCRIPTINSTANCE_SERVER, gScrVarPub[SCRIPTINSTANCE_SERVER].levelId,
                                         Scr_GetCanonicalStringIndex(name, true));
    VariableValue value = Scr_EvalVariable(SCRIPTINSTANCE_SERVER, id);
    // Gives back the reference taken by the evaluation. The caller gets a borrowed value: a string
    // or object in it is held by the level field, so read it before the field changes.
    Scr_RemoveRefToValue(SCRIPTINSTANCE_SERVER, &value);
    return value;
}

std::string CombatGameScripts_LevelString(const char *name)
{
    const VariableValue value = CombatGameScripts_LevelField(name);
    // A field of another type, such as a number, also reads as "", so an empty result does not
    // prove that the field is unset.
    return value.type == VAR_STRING ? SL_ConvertToString(value.u.stringValue) : "";
}

bool CombatGameScripts_LevelFieldIsPlayer(const char *name, int clientNum)
{
    const VariableValue value = CombatGameScripts_LevelField(name);
    // The client number serves as the entity number, and the script ids are compared, so a field
    // holding any other entity gives false.
    return value.type == VAR_POINTER && value.u.pointerValue == GetEntityId(SCRIPTINSTANCE_SERVER, clientNum, 0, 0);
}
