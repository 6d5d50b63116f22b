/*
 * Writes a compiled script object with one export for each callback and returns it together with
 * its script path. Most exports have an empty body; the two actor callbacks get code that copies
 * parameters into level fields, and the damage one then passes its parameters on to the engine.
 * The parameter lists give both the declared count and the names that pushes refer to, so a list
 * and its callback change together.
 */
#include "support/actor_game_scripts.h"

#include "clientscript/scr_opcodes.h"
#include "support/scr_gscobj_writer.h"

using gsc_fixture::AssignToLevel;
using gsc_fixture::Empty;
using gsc_fixture::PushParam;

namespace {

// Arguments are bound by position, so the order matters as much as the names. The list serves both
// the player and the actor damage callback.
const std::vector<std::string> kDamageParams = {"inflictor", "attacker", "damage", "dflags", "mod", "weapon",
                                               "point", "dir", "hitloc", "timeoffset", "boneindex"};
const std::vector<std::string> kPlayerKilledParams = {"inflictor", "attacker", "damage", "mod", "weapon",
                                                     "dir", "hitloc", "timeoffset", "deathanimduration"};

// Emits one push and one assignment for each name, for example level.actordamage_mod from the
// prefix "actordamage_" and "mod". Every entry of names must also be in params, where PushParam
// looks it up.
void Store(GscObjWriter &w, const std::vector<std::string> &params, const std::string &prefix,
           const std::vector<std::string> &names)
{
    for (const std::string &name : names) {
        PushParam(w, params, name.c_str());
        AssignToLevel(w, (prefix + name).c_str());
    }
}

void ActorDamage(GscObjWriter &w)
{
    w.Export("CodeCallback_ActorDamage", static_cast<int>(kDamageParams.size()));
    w.BindParams(kDamageParams);
    Store(w, kDamageParams, "actordamage_", {"attacker", "damage", "mod", "weapon", "hitloc"});
    // self finishactordamage(<the eleven parameters>);
    w.Code().Op(OP_PushCallMarker);
    // Arguments are pushed from last to first, so "inflictor" is pushed last, directly before the
    // call.
    for (auto it = kDamageParams.rbegin(); it != kDamageParams.rend(); ++it)
        PushParam(w, kDamageParams, it->c_str());
    gsc_fixture::CallOnSelf(w, "finishactordamage", static_cast<int>(kDamageParams.size()));
    // Without this the emitted body would have no end of its own after the call.
    w.Code().Op(OP_End);
}

void ActorKilled(GscObjWriter &w)
{
    w.Export("CodeCallback_ActorKilled", static_cast<int>(kActorKilledParams.size()));
    w.BindParams(kActorKilledParams);
    // The list is passed twice: as the bound parameters and as the names to store, so all of them
    // are recorded.
    Store(w, kActorKilledParams, "actorkilled_", kActorKilledParams);
    w.Code().Op(OP_End);
}

} // namespace

GameScriptFile ActorGameScripts_CallbackSetup()
{
    // The same path goes to the writer and into the result, so the object and the file entry agree
    // on the name.
    const std::string name = "maps/mp/gametypes_zm/_callbacksetup.gsc";
    GscObjWriter w(name);
    for (const char *callback : {"CodeCallback_StartGameType", "CodeCallback_PlayerConnect",
                                 "CodeCallback_PlayerDisconnect", "CodeCallback_FinalizeInitialization",
                                 "CodeCallback_PlayerMigrated", "CodeCallback_HostMigration",
                                 "CodeCallback_HostMigrationSave", "CodeCallback_PreHostMigrationSave"})
        Empty(w, callback);
    Empty(w, "CodeCallback_MenuResponse", {"menu", "response"});
    Empty(w, "CodeCallback_PlayerDamage", kDamageParams);
    Empty(w, "CodeCallback_PlayerKilled", kPlayerKilledParams);
    Empty(w, "CodeCallback_PlayerLastStand", kPlayerKilledParams);
    Empty(w, "CodeCallback_PlayerMelee", {"attacker", "damage", "weapon", "point", "dir", "part", "shield"});
    // These two are the only callbacks here with a body that does something.
    ActorDamage(w);
    ActorKilled(w);
    Empty(w, "CodeCallback_VehicleDamage", {"inflictor", "attacker", "damage", "dflags", "mod", "weapon", "point",
                                            "dir", "hitloc", "timeoffset", "underneath", "model", "part"});
    Empty(w, "CodeCallback_VehicleRadiusDamage", {"inflictor", "attacker", "damage", "inner", "outer", "dflags", "mod",
                                                  "weapon", "origin", "radius", "conecos", "conedir", "timeoffset"});
    return {name, w.Build()};
}
