#pragma once
// The zombies game type's "_callbacksetup" the actor end-to-end tests put in place of the script
// tree's: every callback does nothing but
// - CodeCallback_ActorDamage: level.actordamage_<name> for its attacker, damage, mod, weapon and
//   hitloc as received;
// - CodeCallback_ActorKilled: level.actorkilled_<name> for each of its eight parameters
//   (inflictor, attacker, damage, mod, weapon, dir, hitloc, timeoffset).
#include <string>
#include <vector>

#include "support/game_script_tree.h"

inline const std::vector<std::string> kActorKilledParams = {"inflictor", "attacker", "damage", "mod",
                                                            "weapon",    "dir",      "hitloc", "timeoffset"};

GameScriptFile ActorGameScripts_CallbackSetup();
