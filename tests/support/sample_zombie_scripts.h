#pragma once
// The sample zombies game's scripts, as compiled object files: the game type "zrounds" with its
// callbacks, the zombie type of the map's spawners ("aitype/zombie_walker"), the zombies'
// animation scripts and the level script of the zombies sample map.
// - Settings, read as each round starts (the defaults set when empty): "scr_zm_zombies" (zombies
//   in the first round, 3), "scr_zm_zombies_more" (more each round, 2), "scr_zm_zombies_alive"
//   (at most that many at once, 8), "scr_zm_spawn_interval" (seconds between spawns, 1),
//   "scr_zm_round_delay" (seconds before each round, 5), "scr_zm_zombie_health" (100),
//   "scr_zm_zombie_damage" (a zombie's blow, 20), "scr_zm_repair_interval" (seconds between two
//   boards a survivor puts back, 1.5) and "scr_bots" (as in "dm").
// - Players and bots play as survivors ("allies"): at the map's "zm_player_spawn" points with
//   the rifle and the pistol; bots roam the "survivor_roam" nodes and shoot the nearest zombie
//   they see, and a bot that is the living survivor nearest to a barrier with a board off and no
//   zombie at it goes to the room's node at that barrier to mend it. A survivor killed is down until the next round begins; when every one is down the
//   game is over and 5 s later the map restarts.
// - Each round spawns its zombies ("axis") one by one from the map's spawners. A zombie walks the
//   path graph to the nearest "window_spot"; there it tears the boards off the nearest barrier one
//   by one (each piece "targetted_by_zombie", then "opening" until the barrier's own think makes
//   it "open"), then goes through after the nearest living survivor and strikes it while within
//   64 units, once a second. A survivor within 192 units of a barrier no zombie stands at puts
//   back one open board every "scr_zm_repair_interval" ("closing" until the barrier makes it
//   "closed"). A round ends when all of its zombies are dead.
// - The game log: "ZR;<round>;<zombies>" as a round begins, "ZA;<zombie>;<x y z>" as a zombie
//   reaches its window, "ZB;<barrier>;<piece>;open" and "...;closed" as a board comes off or goes
//   back, "ZK;<zombie>;<attacker number>;<attacker name>;<weapon>;<means of death>;<hit location>"
//   for each zombie killed (attacker -1 when no player), "ZD;<number>;<name>" as a survivor goes
//   down, "ZE;<round>" as a round ends and "ZG;<round>" when the game is over (numbers are entity
//   numbers).
#include <string>
#include <vector>

#include "support/game_script_tree.h"

inline constexpr char kSampleZombiesGameType[] = "zrounds";
inline constexpr char kSampleZombiesRifle[] = "sample_rifle_zm";
inline constexpr char kSampleZombiesPistol[] = "sample_pistol_zm";
// The zombie type of the spawners' class: its model, animation tree and animation state
// definition, and the animations of the tree (standing, walking 96 units a second, dying).
inline constexpr char kSampleZombieType[] = "zombie_walker";
inline constexpr char kSampleZombieModel[] = "zombie_walker_body";
inline constexpr char kSampleZombieIdleAnim[] = "zombie_walker_idle";
inline constexpr char kSampleZombieWalkAnim[] = "zombie_walker_walk";
inline constexpr char kSampleZombieDeathAnim[] = "zombie_walker_death";
inline constexpr float kSampleZombieWalkSpeed = 96.0f;

// The game type's script and its callbacks ("maps/mp/gametypes_zm/zrounds.gsc" and
// "_callbacksetup.gsc").
std::vector<GameScriptFile> SampleZombieScripts_GameType();
// The zombie type's script ("aitype/zombie_walker.gsc": main gives the zombie its model and the
// team "axis", precache precaches the model and the animation state definition).
GameScriptFile SampleZombieScripts_ActorType();
// The zombies' animation scripts ("maps/mp/animscripts/zm_<member>.gsc"): the move script plays
// the state "walk", the combat, stop and pain scripts "idle", the death script "death" for half a
// second; the others do nothing.
std::vector<GameScriptFile> SampleZombieScripts_AnimScripts();
// The zombie type's animation tree text ("animtrees/zombie_walker.atr") and animation state
// definition ("animstatedefs/zombie_walker.asd").
std::string SampleZombieScripts_AnimTree();
std::string SampleZombieScripts_AnimStateDef();
