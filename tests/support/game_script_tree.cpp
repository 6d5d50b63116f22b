/*
 * Assembles the bytecode of a small set of game scripts, pairs each image with its file name and
 * adds the pairs to the asset registry. Each emitter appends opcodes to a GscObjWriter, and since
 * values travel over the script stack, the order of the calls is the order of execution. Most
 * callbacks with a body copy their parameters into level fields, where a run's effect can be read
 * back. Overrides collect in a process-long list that GameScriptTree_Files merges in, so they must
 * be added before the tree is built or registered.
 */
#include "support/game_script_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "clientscript/scr_objfile.h"
#include "clientscript/scr_opcodes.h"
#include "database/db_assettypes.h"
#include "database/db_registry.h"
#include "database/db_zones.h"
#include "support/asset_registry_reset.h"
#include "support/scr_gscobj_writer.h"

namespace gsc_fixture {

void Empty(GscObjWriter &w, const std::string &name, const std::vector<std::string> &params)
{
    w.Export(name, static_cast<int>(params.size()));
    // A function opens with exactly one of the two: OP_CheckParams when it takes nothing, the
    // binding of its names when it takes parameters.
    if (params.empty())
        w.Code().Op(OP_CheckParams);
    else
        w.BindParams(params);
    w.Code().Op(OP_End);
}

// level.<field> = the value on top of the stack. The caller pushes that value first; the selection
// and field reference emitted here only name the target for OP_Assign.
void AssignToLevel(GscObjWriter &w, const char *field)
{
    w.Code().Op(OP_SelectLevel);
    w.StringOperand(OP_FieldRef, field, GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
}

// Pushes a parameter by its distance from the last one. With {"menu", "response"}, "response" is 2
// - 1 - 1 = 0 and "menu" is 2 - 1 - 0 = 1. A name that isn't in the list leaves index 0, the last
// parameter, so the spelling must match the bound list.
void PushParam(GscObjWriter &w, const std::vector<std::string> &params, const char *name)
{
    int index = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i] == name)
            index = static_cast<int>(params.size() - 1 - i);
    }
    w.Code().Op(OP_PushLocal);
    w.Code().U8(static_cast<unsigned int>(index));
}

// Finishes a method call as a statement: the caller has already pushed the call marker and argc
// arguments, self goes on top of them, and the result is dropped so that the stack is level again.
void CallOnSelf(GscObjWriter &w, const char *name, int argc)
{
    w.Code().Op(OP_PushSelf);
    w.Import(GSC_IMPORT_METHOD_CALL, name, "", argc);
    w.Code().Op(OP_Pop);
}

// Opens an "if (response == text)" whose body the caller emits next. The returned label is where a
// mismatch jumps to, so the caller has to place it after the body. The list must hold a parameter
// named "response".
ScrAssembler::Label IfResponse(GscObjWriter &w, const std::vector<std::string> &params, const char *text)
{
    ScrAssembler &a = w.Code();
    const ScrAssembler::Label skip = a.NewLabel();
    PushParam(w, params, "response");
    w.PushString(text);
    a.Op(OP_Equal);
    a.Op(OP_JumpIfFalse);
    a.Jump16(skip);
    return skip;
}

// Starts the menu callback with self.sessionstate = "playing" and leaves the function open: the
// caller adds the rest and the closing OP_End. The export declares two parameters, so the list
// needs two names.
void BeginMenuResponse(GscObjWriter &w, const std::vector<std::string> &params)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_MenuResponse", 2);
    w.BindParams(params);
    w.PushString("playing");
    a.Op(OP_SelectSelf);
    w.StringOperand(OP_FieldRef, "sessionstate", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
}

void PushVector(ScrAssembler &a, const float *v)
{
    a.Op(OP_PushVector);
    a.Vec3(v[0], v[1], v[2]);
}

void PushLevelField(GscObjWriter &w, const char *field)
{
    // Reading takes the object from the stack: level is pushed, then selected, and only then can
    // OP_PushField fetch from it.
    w.Code().Op(OP_PushLevel);
    w.Code().Op(OP_SelectObject);
    w.StringOperand(OP_PushField, field, GSC_STRING_CANONICAL);
}

// Expects a call marker and then argc arguments, pushed last to first. The result stays on the
// stack, so each use has to assign it, pass it on or pop it.
void CallBuiltin(GscObjWriter &w, const char *name, int argc)
{
    w.Import(GSC_IMPORT_FUNCTION_CALL, name, "", argc);
}

// level.<field> = getent(name, "targetname"). The key is pushed before the name because the first
// argument goes on last.
void GetEntByName(GscObjWriter &w, const char *name, const char *field)
{
    w.Code().Op(OP_PushCallMarker);
    w.PushString("targetname");
    w.PushString(name);
    CallBuiltin(w, "getent", 2);
    AssignToLevel(w, field);
}

} // namespace gsc_fixture

namespace {

using gsc_fixture::AssignToLevel;
using gsc_fixture::Empty;
using gsc_fixture::PushParam;

// Builds a file whose listed functions take no parameters and return at once, enough for a lookup
// by name to succeed.
GameScriptFile File(const std::string &name, const std::vector<std::string> &functions)
{
    GscObjWriter w(name);
    for (const std::string &function : functions)
        Empty(w, function);
    return {name, w.Build()};
}

using gsc_fixture::CallBuiltin;

// <value on the stack> -> level.<crate field>
void AssignToCrate(GscObjWriter &w, const char *field)
{
    w.Code().Op(OP_SelectLevel);
    // level.crate is read as a value and then selected, so that the field reference below lands on
    // the crate and not on level. The crate must have been assigned before.
    w.StringOperand(OP_PushField, "crate", GSC_STRING_CANONICAL);
    w.Code().Op(OP_SelectObject);
    w.StringOperand(OP_FieldRef, field, GSC_STRING_CANONICAL);
    w.Code().Op(OP_Assign);
}

// Leaves an open call: a CallBuiltin with two arguments has to follow.
void PushCrates(GscObjWriter &w)
{
    w.Code().Op(OP_PushCallMarker);
    w.PushString("targetname");
    w.PushString("crate");
}

void StartGameType(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_StartGameType");
    a.Op(OP_CheckParams);
    // precacheshellshock("fixture_shock");
    a.Op(OP_PushCallMarker);
    w.PushString("fixture_shock");
    CallBuiltin(w, "precacheshellshock", 1);
    a.Op(OP_Pop);
    // thread failing();
    a.Op(OP_PushCallMarker);
    // The thread starts before level.crate is assigned. That works because failing() waits before
    // it first touches the crate.
    w.Import(GSC_IMPORT_THREAD_CALL, "failing", "", 0);
    a.Op(OP_Pop);
    // level.crate = getent("crate", "targetname");
    PushCrates(w);
    CallBuiltin(w, "getent", 2);
    // Has to come before the first AssignToCrate, which reads this field to find its target.
    AssignToLevel(w, "crate");
    // level.crate.health = randomintrange(40, 41);
    a.Op(OP_PushCallMarker);
    a.PushInt(41);
    // The upper bound is exclusive, so 40 is the only possible result and the health is
    // predictable.
    a.PushInt(40);
    CallBuiltin(w, "randomintrange", 2);
    AssignToCrate(w, "health");
    // level.crate.targetname = toupper(getsubstr("xfixturey", 1, 8));
    a.Op(OP_PushCallMarker);
    // The outer marker belongs to toupper, this one to getsubstr, whose result becomes toupper's
    // only argument. Characters 1 to 7 of "xfixturey" are "fixture", so the targetname ends up as
    // "FIXTURE".
    a.Op(OP_PushCallMarker);
    a.PushInt(8);
    a.PushInt(1);
    w.PushString("xfixturey");
    CallBuiltin(w, "getsubstr", 3);
    CallBuiltin(w, "toupper", 1);
    AssignToCrate(w, "targetname");
    // level.crate.origin = (randomintrange(7, 8), strtok("b,,a", ",").size,
    //                       arraysort(getentarray("script_brushmodel", "classname"), (0, 0, 0)).size);
    // The vector takes its last component first.
    a.Op(OP_PushCallMarker);
    // These zeros form arraysort's second argument, which goes on the stack before the array.
    a.Op(OP_PushZero);
    a.Op(OP_PushZero);
    a.Op(OP_PushZero);
    a.Op(OP_MakeVector);
    a.Op(OP_PushCallMarker);
    w.PushString("classname");
    w.PushString("script_brushmodel");
    CallBuiltin(w, "getentarray", 2);
    CallBuiltin(w, "arraysort", 2);
    // Leaves the z component on the stack beneath the calls that follow; the strtok size lands
    // above it as y and the random number, which can only be 7, as x.
    a.Op(OP_Size);
    a.Op(OP_PushCallMarker);
    w.PushString(",");
    w.PushString("b,,a");
    CallBuiltin(w, "strtok", 2);
    a.Op(OP_Size);
    a.Op(OP_PushCallMarker);
    a.PushInt(8);
    a.PushInt(7);
    CallBuiltin(w, "randomintrange", 2);
    a.Op(OP_MakeVector);
    AssignToCrate(w, "origin");
    a.Op(OP_End);

    // failing(): a frame into the match (past the start, where a developer's error would end
    // it) level.crate's count is 1, randomint(0) raises its error, then its dmg is 1.
    w.Export("failing");
    a.Op(OP_CheckParams);
    a.PushFloat(0.05f);
    a.Op(OP_Wait);
    a.PushInt(1);
    AssignToCrate(w, "count");
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushZero);
    CallBuiltin(w, "randomint", 1);
    a.Op(OP_Pop);
    // Reached only if the thread goes on after the error. A count of 1 without a dmg of 1 thus
    // means that the error ended the thread.
    a.PushInt(1);
    AssignToCrate(w, "dmg");
    a.Op(OP_End);
}

void PlayerConnect(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_PlayerConnect");
    a.Op(OP_CheckParams);
    w.PushString("connected");
    // The string is already on the stack; selecting self makes the connecting player the target,
    // so its targetname shows that the callback ran.
    a.Op(OP_SelectSelf);
    w.StringOperand(OP_FieldRef, "targetname", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
    a.Op(OP_End);
}

// CodeCallback_MenuResponse(menu, response): the map's "mp_tdm_spawn" points are the allies',
// and the player stands at the one getsortedspawnpoints chooses for it.
void MenuResponse(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_MenuResponse", 2);
    w.BindParams({"menu", "response"});
    // addspawnpoints("allies", getentarray("mp_tdm_spawn", "classname"));
    a.Op(OP_PushCallMarker);
    // Nested call: the outer marker is addspawnpoints', this one getentarray's. The array it
    // returns is the second argument, hence "allies" is pushed after it.
    a.Op(OP_PushCallMarker);
    w.PushString("classname");
    w.PushString("mp_tdm_spawn");
    CallBuiltin(w, "getentarray", 2);
    w.PushString("allies");
    CallBuiltin(w, "addspawnpoints", 2);
    a.Op(OP_Pop);
    // self.origin = getsortedspawnpoints("allies", "allies", 0, self)[0].origin;
    a.Op(OP_PushZero);
    a.Op(OP_PushCallMarker);
    a.Op(OP_PushSelf);
    a.Op(OP_PushZero);
    w.PushString("allies");
    w.PushString("allies");
    CallBuiltin(w, "getsortedspawnpoints", 4);
    a.Op(OP_EvalArray);
    // The chosen spawn point is selected just long enough to push its origin; self is selected
    // afterwards as the target of the assignment.
    a.Op(OP_SelectObject);
    w.StringOperand(OP_PushField, "origin", GSC_STRING_CANONICAL);
    a.Op(OP_SelectSelf);
    w.StringOperand(OP_FieldRef, "origin", GSC_STRING_CANONICAL);
    a.Op(OP_Assign);
    a.Op(OP_End);
}

// The damage parameters in their order; the means of death is the fifth.
const std::vector<std::string> kDamageParams = {"inflictor", "attacker", "damage", "dflags", "mod", "weapon",
                                               "point", "dir", "hitloc", "timeoffset", "boneindex"};

void PlayerDamage(GscObjWriter &w)
{
    ScrAssembler &a = w.Code();
    w.Export("CodeCallback_PlayerDamage", static_cast<int>(kDamageParams.size()));
    w.BindParams(kDamageParams);
    // "mod" is the fifth of eleven parameters, so PushParam emits index 11 - 1 - 4 = 6.
    PushParam(w, kDamageParams, "mod");
    AssignToLevel(w, "damage_mod");
    PushParam(w, kDamageParams, "attacker");
    // Replaces the attacker on the stack with a true or false value, so the level field doesn't
    // hold the entity itself.
    a.Op(OP_IsDefined);
    AssignToLevel(w, "damage_attacker");
    PushParam(w, kDamageParams, "damage");
    AssignToLevel(w, "damage_amount");
    PushParam(w, kDamageParams, "hitloc");
    AssignToLevel(w, "damage_hitloc");
    PushParam(w, kDamageParams, "dflags");
    AssignToLevel(w, "damage_dflags");
    PushParam(w, kDamageParams, "weapon");
    AssignToLevel(w, "damage_weapon");
    a.Op(OP_End);
}

// level.vehicledamage_<name> = <name> for the damage, means of death and underneath flag; then
// self finishvehicledamage(<the thirteen parameters>, 0): the game type finishes the hit without
// ejecting teammates.
void VehicleDamage(GscObjWriter &w)
{
    const std::vector<std::string> params = {"inflictor", "attacker", "damage", "dflags", "mod", "weapon", "point",
                                             "dir", "hitloc", "timeoffset", "underneath", "model", "part"};
    w.Export("CodeCallback_VehicleDamage", static_cast<int>(params.size()));
    w.BindParams(params);
    for (const char *name : {"damage", "mod", "underneath"}) {
        PushParam(w, params, name);
        AssignToLevel(w, (std::string("vehicledamage_") + name).c_str());
    }
    w.Code().Op(OP_PushCallMarker);
    w.Code().Op(OP_PushZero);
    // The extra 0 is the fourteenth argument and was pushed first; walking the names backwards
    // then puts "inflictor" on top as the first. The argument count below is 13 + 1 to match.
    for (auto it = params.rbegin(); it != params.rend(); ++it)
        PushParam(w, params, it->c_str());
    gsc_fixture::CallOnSelf(w, "finishvehicledamage", static_cast<int>(params.size()) + 1);
    w.Code().Op(OP_End);
}

// level.radius_<name> = <name> for a few of the radius damage's parameters; the cone direction
// as whether it is defined.
void VehicleRadiusDamage(GscObjWriter &w)
{
    const std::vector<std::string> params = {"inflictor", "attacker", "damage", "inner", "outer", "dflags", "mod",
                                             "weapon", "origin", "radius", "conecos", "conedir", "timeoffset"};
    w.Export("CodeCallback_VehicleRadiusDamage", static_cast<int>(params.size()));
    w.BindParams(params);
    for (const char *name : {"damage", "outer", "mod", "weapon", "radius", "timeoffset"}) {
        // The list order alone decides the index: of the thirteen names "damage" gives 13 - 1 - 2
        // = 10 and "timeoffset", the last, gives 0.
        PushParam(w, params, name);
        AssignToLevel(w, (std::string("radius_") + name).c_str());
    }
    PushParam(w, params, "conedir");
    w.Code().Op(OP_IsDefined);
    AssignToLevel(w, "radius_conedir");
    w.Code().Op(OP_End);
}

// level.melee_<name> = <name> for the damage and the weapon name; the attacker as whether it is
// defined.
void PlayerMelee(GscObjWriter &w)
{
    const std::vector<std::string> params = {"attacker", "damage", "weapon", "point", "dir", "part", "shield"};
    w.Export("CodeCallback_PlayerMelee", static_cast<int>(params.size()));
    w.BindParams(params);
    for (const char *name : {"damage", "weapon", "shield"}) {
        PushParam(w, params, name);
        AssignToLevel(w, (std::string("melee_") + name).c_str());
    }
    PushParam(w, params, "attacker");
    w.Code().Op(OP_IsDefined);
    AssignToLevel(w, "melee_attacker");
    w.Code().Op(OP_End);
}

// level.killed_<name> = <name> for the means of death and the death animation's length.
void PlayerKilled(GscObjWriter &w, const std::vector<std::string> &params)
{
    // The caller's list must contain both names read below, since PushParam falls back to the last
    // parameter for an unknown one.
    w.Export("CodeCallback_PlayerKilled", static_cast<int>(params.size()));
    w.BindParams(params);
    for (const char *name : {"mod", "deathanimduration"}) {
        PushParam(w, params, name);
        AssignToLevel(w, (std::string("killed_") + name).c_str());
    }
    w.Code().Op(OP_End);
}

// level.hostmigrations = isdefined(level.hostmigrations) + 1: 1 after the first run, 2 after more.
void HostMigration(GscObjWriter &w)
{
    w.Export("CodeCallback_HostMigration", 0);
    w.Code().Op(OP_CheckParams);
    gsc_fixture::PushLevelField(w, "hostmigrations");
    // Turns the field into 0 or 1 before the addition, so an undefined field is never added to and
    // the result can't pass 2.
    w.Code().Op(OP_IsDefined);
    w.Code().PushInt(1);
    w.Code().Op(OP_Add);
    AssignToLevel(w, "hostmigrations");
    w.Code().Op(OP_End);
}

// level.challenge_<name> = <name> for each of the completed challenge's parameters.
GameScriptFile Persistence(const std::string &folder)
{
    const std::string name = "maps/mp/" + folder + "/_persistence.gsc";
    GscObjWriter w(name);
    const std::vector<std::string> params = {"reward", "target", "row", "table", "type", "index", "xpgroup"};
    w.Export("CodeCallback_ChallengeComplete", static_cast<int>(params.size()));
    w.BindParams(params);
    for (const std::string &param : params) {
        PushParam(w, params, param.c_str());
        AssignToLevel(w, ("challenge_" + param).c_str());
    }
    w.Code().Op(OP_End);
    for (const char *function :
         {"CodeCallback_GunChallengeComplete", "CodeCallback_OnAddPlayerStat", "CodeCallback_OnAddWeaponStat",
          "giveContractRewards"})
        Empty(w, function);
    return {name, w.Build()};
}

// Puts all the callbacks into one object. The emitters share the writer, so each must close its
// function with OP_End before the next one exports.
GameScriptFile CallbackSetup(const std::string &folder)
{
    const std::string name = "maps/mp/" + folder + "/_callbacksetup.gsc";
    GscObjWriter w(name);
    StartGameType(w);
    PlayerConnect(w);
    MenuResponse(w);
    PlayerDamage(w);
    // Serves both the killed and the last-stand callback; the actor's version below is the same
    // list without the final entry. The means of death is fourth here but fifth in the damage
    // list.
    const std::vector<std::string> killed = {"inflictor", "attacker", "damage", "mod", "weapon",
                                             "dir", "hitloc", "timeoffset", "deathanimduration"};
    Empty(w, "CodeCallback_PlayerDisconnect");
    PlayerKilled(w, killed);
    PlayerMelee(w);
    Empty(w, "CodeCallback_ActorDamage", kDamageParams);
    Empty(w, "CodeCallback_ActorKilled", {"inflictor", "attacker", "damage", "mod", "weapon", "dir", "hitloc",
                                          "timeoffset"});
    VehicleDamage(w);
    VehicleRadiusDamage(w);
    Empty(w, "CodeCallback_PlayerLastStand", killed);
    Empty(w, "CodeCallback_FinalizeInitialization");
    Empty(w, "CodeCallback_PlayerMigrated");
    HostMigration(w);
    Empty(w, "CodeCallback_HostMigrationSave");
    Empty(w, "CodeCallback_PreHostMigrationSave");
    return {name, w.Build()};
}

// One animation-script set: a file per member, each with its main.
void AddAnimScriptSet(std::vector<GameScriptFile> *files, const std::string &prefix, bool withScripted)
{
    // The prefix goes straight in front of the member: "zm_" gives
    // maps/mp/animscripts/zm_combat.gsc. A set is nine files, or ten with the scripted one.
    for (const char *member : {"combat", "death", "init", "pain", "move", "stop", "flashed", "jump", "turn"})
        files->push_back(File("maps/mp/animscripts/" + prefix + member + ".gsc", {"main"}));
    if (withScripted)
        files->push_back(File("maps/mp/animscripts/" + prefix + "scripted.gsc", {"main"}));
}

} // namespace

// Function-local, so the list is created on first use and then lasts for the process. Entries add
// up from one test to the next in the same process.
static std::vector<GameScriptFile> &Overrides()
{
    static std::vector<GameScriptFile> s_overrides;
    return s_overrides;
}

void GameScriptTree_Override(const GameScriptFile &file)
{
    Overrides().push_back(file);
}

// The mode's scripts in their order, with the game type's and map's before the animation scripts.
static std::vector<GameScriptFile> TreeFiles(bool zombies, bool withGameType)
{
    // The mode decides this folder, which file exports the destructible callback, and which
    // animation sets are added; the other names are shared.
    const std::string folder = zombies ? "gametypes_zm" : "gametypes";
    std::vector<GameScriptFile> files = {
        File("codescripts/delete.gsc", {"main"}),
        File("codescripts/struct.gsc", {"initstructs", "createstruct", "findstruct"}),
        File(zombies ? "maps/mp/zombies/_zm.gsc" : "maps/mp/_destructible.gsc", {"CodeCallback_DestructibleEvent"}),
        File("maps/mp/" + folder + "/_spawning.gsc", {"CodeCallback_UpdateSpawnPoints"}),
        Persistence(folder),
        File("maps/mp/" + folder + "/_rank.gsc", {"CodeCallback_RankUp"}),
        File("maps/mp/_medals.gsc", {"CodeCallback_Medal"}),
    };
    if (withGameType) {
        files.push_back(File("maps/mp/" + folder + "/tdm.gsc", {"main"}));
        files.push_back(File("maps/mp/mp_room.gsc", {"main"}));
        files.push_back(File("maps/mp/teams/_teamset_usa.gsc", {"main"}));
        files.push_back(CallbackSetup(folder));
    }
    if (zombies) {
        AddAnimScriptSet(&files, "zm_", true);
        AddAnimScriptSet(&files, "zm_dog_", false);
    } else {
        AddAnimScriptSet(&files, "dog_", false);
    }
    return files;
}

// Leaves out the game type's and the map's scripts, and doesn't apply the overrides.
std::vector<GameScriptFile> GameScriptTree_ModeFiles(bool zombies)
{
    return TreeFiles(zombies, false);
}

std::vector<GameScriptFile> GameScriptTree_Files(bool zombies)
{
    std::vector<GameScriptFile> files = TreeFiles(zombies, true);
    for (const GameScriptFile &override : Overrides()) {
        const auto same = std::find_if(files.begin(), files.end(),
                                       [&](const GameScriptFile &file) { return file.first == override.first; });
        // A known name keeps its place in the order and only its image changes; a new name goes to
        // the end. Overrides are applied in the order they were added, so the last one for a name
        // wins.
        if (same != files.end())
            same->second = override.second;
        else
            files.push_back(override);
    }
    return files;
}

// One name per line, each with its newline: {"tdm", "dm"} gives "tdm\ndm\n", and an empty list
// gives an empty text.
std::string GameScriptTree_GameTypeList(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += name + "\n";
    return text;
}

// The description in quotes, followed by the word team for team modes: "Room" with team set
// becomes "\"Room\" team" and a newline.
std::string GameScriptTree_Description(const std::string &description, bool team)
{
    return "\"" + description + "\"" + (team ? " team\n" : "\n");
}

void GameScriptTree_RegisterFiles(const std::vector<GameScriptFile> &files, const char *zoneName, bool freshRegistry)
{
    // The asset records keep pointers to the images and names: they stay for the process.
    static std::vector<std::unique_ptr<AlignedImage>> s_images;
    // Held through pointers because the vector moves its elements when it grows, and a short
    // string may keep its characters inside the string object; a c_str() handed out earlier would
    // then dangle.
    static std::vector<std::unique_ptr<std::string>> s_names;
    // A fresh registry is emptied and given one loaded zone in slot 1, with g_zoneIndex set to it
    // before any asset is added. Otherwise the files join what is already registered and zoneName
    // goes unused.
    if (freshRegistry) {
        AssetRegistryTest_Reset();
        std::memset(g_zoneNames, 0, sizeof(g_zoneNames));
        std::snprintf(g_zoneNames[1].name, sizeof(g_zoneNames[1].name), "%s", zoneName);
        g_zoneNames[1].flags = 0x8000;
        g_zoneNames[1].state = XZONE_LOADED;
        g_zoneIndex = 1;
        DB_SyncXAssets();
    }
    for (const GameScriptFile &file : files) {
        s_images.push_back(std::make_unique<AlignedImage>(file.second));
        s_names.push_back(std::make_unique<std::string>(file.first));
        // Points into the two static lists just extended and not into the caller's file, which may
        // be gone once this function returns.
        ScriptParseTree tree = {s_names.back()->c_str(), s_images.back()->Size(), s_images.back()->Data()};
        XAssetHeader header;
        header.scriptParseTree = &tree;
        DB_AddXAsset(ASSET_TYPE_SCRIPTPARSETREE, &header);
    }
}

void GameScriptTree_Register(bool zombies)
{
    std::vector<GameScriptFile> files = GameScriptTree_Files(zombies);
    // An object without any exported function, added after the overrides are merged and therefore
    // not replaceable by them.
    files.push_back({"common_scripts/default.gsc", GscObjWriter("common_scripts/default.gsc").Build()});
    GameScriptTree_RegisterFiles(files, "gamescripts", true);
}
