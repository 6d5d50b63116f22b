#pragma once
// The game type's "_callbacksetup" the combat and spawn end-to-end tests put in place of the
// script tree's, and the weapon files its game start precaches from the game folder:
// - CodeCallback_StartGameType: precacheitem of the rifle and the knife.
// - CodeCallback_MenuResponse(menu, response): "spawnpoint" makes the map's "mp_tdm_spawn"
//   points the allies' and spawns the player at the origin and angles of the one
//   getsortedspawnpoints chooses; "east" spawns it at kCombatEast facing -x, anything else at
//   kCombatWest facing +x. Then setmaxhealth(100), the rifle and the knife by giveweapon and
//   switchtoweaponimmediate to the rifle.
// - CodeCallback_PlayerDamage: level.damage_attacker, damage_mod, damage_weapon, damage_hitloc
//   and damage_damage as received (the victim keeps its health).
// - CodeCallback_PlayerMelee: level.melee_attacker, melee_damage and melee_weapon as received.
#include <string>
#include <utility>
#include <vector>

#include "clientscript/scr_variable.h"
#include "support/game_script_tree.h"

inline constexpr char kCombatRifle[] = "e2e_rifle_mp";
inline constexpr char kCombatKnife[] = "e2e_knife_mp";
inline constexpr float kCombatWest[3] = {-64.0f, 0.0f, 0.0f};
inline constexpr float kCombatEast[3] = {0.0f, 0.0f, 0.0f};

GameScriptFile CombatGameScripts_CallbackSetup();
// The weapon files by game-folder path ("main_shared/weapons/mp/<name>").
std::vector<std::pair<std::string, std::string>> CombatGameScripts_WeaponFiles();

// What the scripts left in level.<name> (its reference dropped), as a string ("" when it holds
// none), and whether it holds the entity of clientNum.
VariableValue CombatGameScripts_LevelField(const char *name);
std::string CombatGameScripts_LevelString(const char *name);
bool CombatGameScripts_LevelFieldIsPlayer(const char *name, int clientNum);
