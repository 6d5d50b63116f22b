#pragma once
// The scripts a multiplayer map's game start loads, as compiled object files: the struct and
// delete scripts, the game-mode scripts, the dog's animation scripts, the game type "tdm" with
// its "_callbacksetup" (every callback but CodeCallback_GlassSmash), the sample map's level
// script and the team set of the faction "usa". The callbacks leave traces the tests read natively:
// - CodeCallback_StartGameType: the crate (getent "crate" by targetname) gets health
//   randomintrange(40, 41), targetname toupper(getsubstr("xfixturey", 1, 8)) and origin
//   (randomintrange(7, 8), size of strtok("b,,a", ","), size of arraysort of the script brush
//   models). It first starts a thread that sets the crate's count to 1, calls randomint(0) and
//   then sets the crate's dmg to 1.
// - CodeCallback_PlayerConnect: the player's targetname becomes "connected".
// - CodeCallback_MenuResponse: the map's "mp_tdm_spawn" points become the allies' and the
//   player's origin that of the point getsortedspawnpoints chooses for it.
// - CodeCallback_PlayerDamage: level.damage_mod is its means-of-death parameter, level.damage_attacker
//   whether its attacker is defined, level.damage_amount its damage and level.damage_hitloc its
//   hit-location name, level.damage_dflags its damage flags and level.damage_weapon its weapon name.
// - CodeCallback_VehicleDamage: level.vehicledamage_damage, vehicledamage_mod and
//   vehicledamage_underneath as received; then it finishes the hit with finishvehicledamage.
// - CodeCallback_PlayerMelee: level.melee_damage, level.melee_weapon and level.melee_shield its
//   damage, weapon name and shield flag, level.melee_attacker whether its attacker is defined.
// - CodeCallback_PlayerKilled: level.killed_mod and level.killed_deathanimduration its means-of-death
//   and death-animation-length parameters.
// - CodeCallback_HostMigration: level.hostmigrations is 1 after its first run, 2 after more.
// Also the game type list and description files, for either way the list is read.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/scr_bytecode_assembler.h"

using GameScriptFile = std::pair<std::string, std::vector<uint8_t>>;

class GscObjWriter;

// Pieces of fixture scripts that tests write in the tree's manner.
namespace gsc_fixture {
// A function that takes params and does nothing.
void Empty(GscObjWriter &w, const std::string &name, const std::vector<std::string> &params = {});
// <value on the stack> -> level.<field>
void AssignToLevel(GscObjWriter &w, const char *field);
// Pushes the bound parameter name of params; locals count back from the last bound parameter.
void PushParam(GscObjWriter &w, const std::vector<std::string> &params, const char *name);
// The start of CodeCallback_MenuResponse(params): the player's sessionstate becomes "playing".
void BeginMenuResponse(GscObjWriter &w, const std::vector<std::string> &params);
// self <name>(<arguments already pushed>); the result is dropped.
void CallOnSelf(GscObjWriter &w, const char *name, int argc);
// Jumps to the returned label (to be bound after the branch) unless the bound parameter
// "response" equals text.
ScrAssembler::Label IfResponse(GscObjWriter &w, const std::vector<std::string> &params, const char *text);
// Pushes the vector (x, y, z).
void PushVector(ScrAssembler &a, const float *v);
// Pushes level.<field>.
void PushLevelField(GscObjWriter &w, const char *field);
// A call of the builtin function with the arguments already pushed.
void CallBuiltin(GscObjWriter &w, const char *name, int argc);
// level.<field> = getent(<name>, "targetname");
void GetEntByName(GscObjWriter &w, const char *name, const char *field);
} // namespace gsc_fixture

// Puts a file of the same asset name in place of the tree's own (a fixture's level script), or
// adds one the tree does not have.
void GameScriptTree_Override(const GameScriptFile &file);

// The scripts every game start of the mode loads whatever the game type and map: the struct and
// delete scripts, the game-mode scripts and the animation scripts, each doing nothing but the
// persistence callback's traces.
std::vector<GameScriptFile> GameScriptTree_ModeFiles(bool zombies = false);

// The object files by asset name ("maps/mp/gametypes/tdm.gsc"); the zombies mode's have its
// folders ("gametypes_zm", "maps/mp/zombies/_zm.gsc") and the zombie and zombie-dog animation
// scripts in place of the dog's.
std::vector<GameScriptFile> GameScriptTree_Files(bool zombies = false);

// The game type list "maps/mp/gametypes/_gametypes.txt" naming the types, and the description
// file of one ("maps/mp/gametypes/<name>.txt").
std::string GameScriptTree_GameTypeList(const std::vector<std::string> &names);
std::string GameScriptTree_Description(const std::string &description, bool team);

// Registers the files in the asset registry as a loaded zone (slot 1), with the registry's
// default script for missing names: what a start-up that loaded the game's zones leaves.
void GameScriptTree_Register(bool zombies = false);
// Registers object files in the asset registry: in a fresh registry as the loaded zone named
// zoneName (slot 1), or beside what it holds.
void GameScriptTree_RegisterFiles(const std::vector<GameScriptFile> &files, const char *zoneName, bool freshRegistry);
